/*
 * Builds two groups, one for the data folder and one for the temp folder, each with a line edit
 * and a "Pick folder" button. The data edit starts from the host's data path. The temp edit starts
 * from the "Temp path" setting, or from the host's temp path when that setting is empty. A folder
 * picked in a dialog is stored in the settings at once. A temp folder is also passed to the host
 * and to the application log through setTempFolder.
 */
#include "ui/nyCustomizeFolders.h"

#include "core/nyAppLog.h"
#include "core/nyAppSettings.h"
#include "core/nyDialogs.h"
#include "ui/nyCustomizeHost.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// One group: label, line edit and "Pick folder".
void addFolderGroup(QWidget* page, QVBoxLayout* layout, const QString& title,
                    const QString& label, QLineEdit*& edit, QPushButton*& button)
{
    // The label spans both columns of row 0, and row 1 holds the edit and its button.
    auto* box = new QGroupBox(title, page);
    auto* grid = new QGridLayout(box);
    edit = new QLineEdit(box);
    button = new QPushButton(QObject::tr("Pick folder"), box);
    grid->addWidget(new QLabel(label, box), 0, 0, 1, 2);
    grid->addWidget(edit, 1, 0);
    grid->addWidget(button, 1, 1);
    layout->addWidget(box);
}

} // namespace

nyCustomizeFolders::nyCustomizeFolders(nyCustomizeHost& host, QWidget* parent)
    : QDialog(parent), m_host(host)
{
    setWindowTitle(tr("Application folders"));
    auto* layout = new QVBoxLayout(this);
    addFolderGroup(this, layout, tr("Data storage"), tr("Path to model data"), m_editData,
                   m_buttonData);
    addFolderGroup(this, layout, tr("Temporary data storage"), tr("Path to temp"), m_editTemp,
                   m_buttonTemp);
    layout->addStretch(1);

    m_editData->setText(m_host.dataPath());
    const QString temp = appSettings().value("Temp path").toString();
    m_editTemp->setText(temp.isEmpty() ? m_host.tempPath() : temp);
    connect(m_buttonData, &QPushButton::pressed, this, &nyCustomizeFolders::onPressedData);
    connect(m_buttonTemp, &QPushButton::pressed, this, &nyCustomizeFolders::onPressedTemp);
}

QString nyCustomizeFolders::resolvedFolder(const QString& text)
{
    // Text made only of whitespace counts as empty too. For example, "  " gives the current
    // directory, while "out" resolves against the current directory to <current>/out.
    if (text.trimmed().isEmpty())
        return QDir::current().absolutePath();
    return QDir(text).absolutePath();
}

void nyCustomizeFolders::setTempFolder(const QString& folder)
{
    appSettings().setValue("Temp path", folder);
    m_editTemp->setText(folder);
    m_host.setTempPath(folder);
    // The steps run in order: the setting is stored, the edit updated, the host told, and then the
    // log file name is set under the new folder.
    nyAppLog::createFileName(folder);
}

void nyCustomizeFolders::onPressedData()
{
    const QString folder = nyDialogs::getExistingDirectory(
        this, tr("Choose Directory with model data"), m_editData->text());
    // An empty result means the picker was cancelled, and nothing is stored.
    if (folder.isEmpty())
        return;
    // Only the setting and the edit change here; unlike the temp folder, the host is not told.
    appSettings().setValue("Data path", folder);
    m_editData->setText(folder);
}

void nyCustomizeFolders::onPressedTemp()
{
    const QString folder = nyDialogs::getExistingDirectory(
        this, tr("Choose Directory for temp data"), m_editTemp->text());
    if (!folder.isEmpty())
        setTempFolder(folder);
}
