/*
 * Shows one table row per fastener-hole link of the scene, with the link's hole diameter and its
 * fastener name, and lets a double click on the fastener column replace that name with an entry
 * picked from the fixture library. A single click records the row that a later double click acts
 * on. Each change is written straight into the scene's link, and fill() then rebuilds the table.
 * Finish asks the scene to apply the default fastener names and closes with 0.
 */
#include "ui/nyWinDialogDefaultFasteners.h"

#include "scene/nyGlScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyWinDialogFixtureSelect.h"

nyWinDialogDefaultFasteners::nyWinDialogDefaultFasteners(nyGlScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Hole diameter"), QStringLiteral("Default fastener")});
    fill();
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            &nyWinDialogDefaultFasteners::onCellDoubleClicked);
    connect(m_table, &QTableWidget::cellClicked, this, &nyWinDialogDefaultFasteners::onCellClicked);
    connect(m_btnFinish, &QPushButton::pressed, this, &nyWinDialogDefaultFasteners::onFinish);
}

void nyWinDialogDefaultFasteners::fill()
{
    m_table->clearContents();
    if (!m_scene) {
        m_table->setRowCount(0);
        return;
    }
    const QVector<nyFastenerHoleLink>& links = m_scene->m_fastenerHoleLinks;
    m_table->setRowCount(links.size());
    const QIcon icon = fixtureTypeIcon(FIXTURE_FASTENER);
    for (int r = 0; r < links.size(); ++r) {
        const nyFastenerHoleLink& link = links.at(r);
        m_table->setItem(r, 0,
                         new QTableWidgetItem(QStringLiteral("Hole diameter ") +
                                              QString::number(double(link.size), 'g', 6) +
                                              QStringLiteral(" mm")));
        // A name the library does not find is shown empty, so the cell shows only names the
        // library knows; e.g. size 6.35 with an unknown name gives "Hole diameter 6.35 mm" beside
        // a blank cell.
        const QString name =
            m_scene->m_fixtureLibrary.find(link.fastenerName) ? link.fastenerName : QString();
        m_table->setItem(r, 1, new QTableWidgetItem(icon, name));
    }
}

void nyWinDialogDefaultFasteners::onCellClicked(int row, int /*col*/)
{
    m_row = row;
}

void nyWinDialogDefaultFasteners::onCellDoubleClicked(int /*row*/, int col)
{
    // The row comes from the last single click, not from this signal's row argument; m_row starts
    // at -1, so a double click with no earlier click does nothing.
    if (!m_scene || m_row < 0 || m_row >= m_scene->m_fastenerHoleLinks.size() || col != 1)
        return;
    const int r = m_row;
    nyWinDialogFixtureSelect select(m_scene->m_fastenerHoleLinks.at(r).size,
                                    &m_scene->m_fixtureLibrary, FIXTURE_FASTENER, this);
    if (nyDialogRunner::run(select) != QDialog::Accepted)
        return;
    // The selection dialog may have run events: look the link up again.
    if (r >= m_scene->m_fastenerHoleLinks.size())
        return;
    // The chosen name goes into the link itself, then fill() rebuilds every row so the cell shows
    // it.
    m_scene->m_fastenerHoleLinks[r].fastenerName = select.selectedName();
    fill();
}

void nyWinDialogDefaultFasteners::onFinish()
{
    if (m_scene)
        m_scene->applyDefaultFastenerNames();
    done(0);
}
