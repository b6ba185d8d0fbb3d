/*
 * Routes every dialog of the program through one nyDialogProvider. The free functions in nyDialogs
 * ask provider(), which returns the provider set by install() if there is one, else a
 * function-local default whose methods open the real Qt dialogs. install(nullptr) returns to the
 * real dialogs. The helpers at the end build fixed message texts and pick warning or critical for
 * them, and reportRunFailure reads a run's outcome to choose among those helpers.
 */
#include "core/nyDialogs.h"

#include "core/nyTextFile.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>

namespace {
// Not owned here: install() only stores the pointer, so the caller keeps the provider alive while
// it is installed and uninstalls it before destroying it, or provider() would hand out a dangling
// reference.
nyDialogProvider* s_installed = nullptr;
}

nyDialogProvider::~nyDialogProvider() = default;

QMessageBox::StandardButton nyDialogProvider::message(QMessageBox::Icon icon, QWidget* parent,
                                                      const QString& title, const QString& text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton)
{
    // The box runs modally, and the exec() result is cast back to the standard button that closed
    // it.
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int nyDialogProvider::messageWithButtons(QMessageBox::Icon icon, QWidget* parent,
                                         const QString& title, const QString& text,
                                         const QStringList& buttonTexts, int defaultIndex,
                                         int escapeIndex)
{
    // Buttons get ActionRole so that the answer is their position in buttonTexts and not a
    // standard button.
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QList<QPushButton*> buttons;
    for (const QString& t : buttonTexts)
        buttons.append(box.addButton(t, QMessageBox::ActionRole));
    // An index outside the list is ignored, leaving the box without a chosen default or escape
    // button.
    if (defaultIndex >= 0 && defaultIndex < buttons.size())
        box.setDefaultButton(buttons[defaultIndex]);
    if (escapeIndex >= 0 && escapeIndex < buttons.size())
        box.setEscapeButton(buttons[escapeIndex]);
    box.exec();
    // indexOf gives -1 when no listed button was clicked, as when clickedButton is null, and the
    // answer falls back to escapeIndex, which is itself -1 when no escape button was named.
    const int pressed = buttons.indexOf(static_cast<QPushButton*>(box.clickedButton()));
    return pressed >= 0 ? pressed : escapeIndex;
}

int nyDialogProvider::messageWithDetails(QMessageBox::Icon icon, QWidget* parent,
                                         const QString& title, const QString& text,
                                         const QString& informativeText,
                                         const QString& detailedText,
                                         const QStringList& buttonTexts,
                                         const QVector<QMessageBox::ButtonRole>& roles,
                                         int escapeIndex)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setInformativeText(informativeText);
    box.setDetailedText(detailedText);
    QList<QPushButton*> buttons;
    // Roles pair with buttons by position; buttons past the end of roles get ActionRole, so three
    // texts and one role give that role, then ActionRole twice.
    for (int i = 0; i < buttonTexts.size(); ++i)
        buttons.append(box.addButton(buttonTexts.at(i), i < roles.size()
                                                            ? roles.at(i)
                                                            : QMessageBox::ActionRole));
    // No default button is set, so the box picks one from the roles.
    if (escapeIndex >= 0 && escapeIndex < buttons.size())
        box.setEscapeButton(buttons[escapeIndex]);
    box.exec();
    const int pressed = buttons.indexOf(static_cast<QPushButton*>(box.clickedButton()));
    return pressed >= 0 ? pressed : escapeIndex;
}

QString nyDialogProvider::getOpenFileName(QWidget* parent, const QString& caption,
                                          const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList nyDialogProvider::getOpenFileNames(QWidget* parent, const QString& caption,
                                               const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString nyDialogProvider::getSaveFileName(QWidget* parent, const QString& caption,
                                          const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString nyDialogProvider::getExistingDirectory(QWidget* parent, const QString& caption,
                                               const QString& dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

int nyDialogProvider::getInt(QWidget* parent, const QString& title, const QString& label,
                             int value, int minValue, int maxValue, int step, bool* ok)
{
    return QInputDialog::getInt(parent, title, label, value, minValue, maxValue, step, ok);
}

double nyDialogProvider::getDouble(QWidget* parent, const QString& title, const QString& label,
                                   double value, double minValue, double maxValue, int decimals,
                                   bool* ok)
{
    return QInputDialog::getDouble(parent, title, label, value, minValue, maxValue, decimals, ok);
}

QString nyDialogProvider::getText(QWidget* parent, const QString& title, const QString& label,
                                  const QString& text, bool* ok)
{
    // Always an unmasked line edit.
    return QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, ok);
}

QString nyDialogProvider::getItem(QWidget* parent, const QString& title, const QString& label,
                                  const QStringList& items, int current, bool editable, bool* ok)
{
    return QInputDialog::getItem(parent, title, label, items, current, editable, ok);
}

QColor nyDialogProvider::getColor(const QColor& initial, QWidget* parent, const QString& title)
{
    return QColorDialog::getColor(initial, parent, title);
}

// The real provider shows nothing here and answers -1.
int nyDialogProvider::defaultFasteners(QWidget*)
{
    return -1;
}

namespace nyDialogs {

nyDialogProvider& provider()
{
    // Built on first use and kept until exit, so provider() has a provider to return even when
    // none was installed.
    static nyDialogProvider s_real;
    return s_installed ? *s_installed : s_real;
}

void install(nyDialogProvider* p)
{
    // Takes effect for every later call.
    s_installed = p;
}

QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    return provider().message(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    return provider().message(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton information(QWidget* parent, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    return provider().message(QMessageBox::Information, parent, title, text, buttons,
                              defaultButton);
}

QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    return provider().message(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

int messageWithButtons(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                       const QString& text, const QStringList& buttonTexts, int defaultIndex,
                       int escapeIndex)
{
    return provider().messageWithButtons(icon, parent, title, text, buttonTexts, defaultIndex,
                                         escapeIndex);
}

int messageWithDetails(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                       const QString& text, const QString& informativeText,
                       const QString& detailedText, const QStringList& buttonTexts,
                       const QVector<QMessageBox::ButtonRole>& roles, int escapeIndex)
{
    return provider().messageWithDetails(icon, parent, title, text, informativeText,
                                         detailedText, buttonTexts, roles, escapeIndex);
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter)
{
    return provider().getOpenFileName(parent, caption, dir, filter);
}

QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                             const QString& filter)
{
    return provider().getOpenFileNames(parent, caption, dir, filter);
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter)
{
    return provider().getSaveFileName(parent, caption, dir, filter);
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    return provider().getExistingDirectory(parent, caption, dir);
}

int getInt(QWidget* parent, const QString& title, const QString& label, int value, int minValue,
           int maxValue, int step, bool* ok)
{
    return provider().getInt(parent, title, label, value, minValue, maxValue, step, ok);
}

double getDouble(QWidget* parent, const QString& title, const QString& label, double value,
                 double minValue, double maxValue, int decimals, bool* ok)
{
    return provider().getDouble(parent, title, label, value, minValue, maxValue, decimals, ok);
}

QString getText(QWidget* parent, const QString& title, const QString& label, const QString& text,
                bool* ok)
{
    return provider().getText(parent, title, label, text, ok);
}

QString getItem(QWidget* parent, const QString& title, const QString& label,
                const QStringList& items, int current, bool editable, bool* ok)
{
    return provider().getItem(parent, title, label, items, current, editable, ok);
}

QColor getColor(const QColor& initial, QWidget* parent, const QString& title)
{
    return provider().getColor(initial, parent, title);
}

int defaultFasteners(QWidget* parent)
{
    return provider().defaultFasteners(parent);
}

void cannotWrite(QWidget* parent, const QString& title, const QString& fileName)
{
    // The text names the file, e.g. "Can't write out.txt".
    warning(parent, title, QStringLiteral("Can't write ") + fileName);
}

QString memberNotSolvedText(const QString& fileName)
{
    return QStringLiteral("The contact problem cannot be solved for the gap file ") + fileName;
}

void memberNotSolved(QWidget* parent, const QString& title, const QString& fileName)
{
    critical(parent, title, memberNotSolvedText(fileName));
}

void noGapFiles(QWidget* parent, const QString& title, const QString& folder)
{
    // The \r\n puts the folder on a line of its own.
    warning(parent, title, QStringLiteral("Cannot read gap from folder:\r\n") + folder);
}

bool reportRunFailure(QWidget* parent, const QString& title, const nyRunOutput& out)
{
    // A member that could not be solved is reported before, and instead of, a file that failed to
    // write when a run has both; false means the run reported neither and no dialog was shown.
    if (!out.notSolvedMember().isEmpty())
        memberNotSolved(parent, title, out.notSolvedMember());
    else if (!out.failedFile().isEmpty())
        cannotWrite(parent, title, out.failedFile());
    else
        return false;
    return true;
}

} // namespace nyDialogs
