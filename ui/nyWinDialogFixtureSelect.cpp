/*
 * Builds a tree of the library entries of one fixture type, each with diameter, length and force
 * rows under it, and lets the user take one. The position among that type's entries chosen last is
 * kept per type in a file-level array and made current when the dialog next opens. On Select, the
 * current item is walked up to its top-level row and mapped back to the entry's index in the whole
 * library. It is then checked against the hole size before the index and name are stored and the
 * dialog is accepted.
 */
#include "ui/nyWinDialogFixtureSelect.h"

#include "scene/nyFixtureLibrary.h"
#include "scene/nyFixtureTerm.h"
#include "ui/nyIconTable.h"

#include <QErrorMessage>

namespace {
// One remembered position per fixture type, all 0 at start; types outside 0..FIXTURE_TYPE_COUNT-1
// read as 0 and are not stored.
int s_lastChoice[FIXTURE_TYPE_COUNT] = {};

// Library entries of a type in library order, with their positions in the whole list.
QList<int> entriesOfType(const nyFixtureLibrary* library, int type)
{
    QList<int> positions;
    // A null library gives an empty list; e.g. library types R, F, R give positions {0, 2} for R.
    for (int i = 0; library && i < library->count(); ++i) {
        if (library->entry(i)->type == type)
            positions.append(i);
    }
    return positions;
}
} // namespace

QIcon fixtureTypeIcon(int type)
{
    switch (type) {
    case FIXTURE_RIVET:
        return QIcon(loadIcon32(31)); // ":ico_rivet.png"
    case FIXTURE_FASTENER:
        return QIcon(loadIcon32(30)); // ":ico_fastener.png"
    case FIXTURE_CLAMP:
        return QIcon(loadIcon32(32)); // ":ico_clamp.png"
    case FIXTURE_PROBE:
        return QIcon(loadIcon32(2)); // ":ico_probe.png"
    case FIXTURE_DRILL:
        return QIcon(loadIcon32(33)); // ":ico_swirl.png"
    case FIXTURE_HOLE:
        return QIcon(loadIcon32(84)); // ":ico_hole.png"
    default:
        return QIcon();
    }
}

int nyWinDialogFixtureSelect::lastChoice(int type)
{
    return type >= 0 && type < FIXTURE_TYPE_COUNT ? s_lastChoice[type] : 0;
}

void nyWinDialogFixtureSelect::setLastChoice(int type, int position)
{
    if (type >= 0 && type < FIXTURE_TYPE_COUNT)
        s_lastChoice[type] = position;
}

nyWinDialogFixtureSelect::nyWinDialogFixtureSelect(float holeSize, nyFixtureLibrary* library,
                                                   int fixtureType, QWidget* parent)
    : QDialog(parent), m_holeSize(holeSize), m_library(library), m_type(fixtureType),
      m_errorMessage(new QErrorMessage(this))
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_treeElements->setHeaderLabels({QStringLiteral("Fastening"), QStringLiteral("Value")});
    m_treeElements->setColumnWidth(0, 200);
    m_treeElements->setColumnWidth(1, 50);

    // The hole size row is hidden for clamps, drills and the no-hole value, though its text is set
    // either way.
    const bool showHole =
        fixtureType != FIXTURE_CLAMP && fixtureType != FIXTURE_DRILL && holeSize != kNoHole;
    m_labelHoleSize->setVisible(showHole);
    m_lineHoleSize->setVisible(showHole);
    m_lineHoleSize->setText(QString::asprintf("%5.3f", double(holeSize)));

    const QIcon icon = fixtureTypeIcon(fixtureType);
    // Top-level rows follow the type's entries in library order, so row a stands for entry
    // entriesOfType()[a], which onPressedSelect relies on.
    for (int i : entriesOfType(library, fixtureType)) {
        const nyFixtureTerm* entry = library->entry(i);
        auto* item = new QTreeWidgetItem(m_treeElements, {entry->name});
        item->setIcon(0, icon);
        new QTreeWidgetItem(item, {QStringLiteral("Diameter, mm"),
                                   QString::asprintf("%6.3f", double(entry->diameter))});
        new QTreeWidgetItem(item, {QStringLiteral("Length, mm"),
                                   QString::asprintf("%5.3f", double(entry->length))});
        new QTreeWidgetItem(
            item, {QStringLiteral("Force, kg"), QString::asprintf("%5.3f", double(entry->forceZ))});
    }
    // The remembered position is used when it is below the library's whole count; topLevelItem
    // returns null past the last row, and then no item is made current.
    const int last = lastChoice(fixtureType);
    QTreeWidgetItem* current = last < (library ? library->count() : 0)
                                   ? m_treeElements->topLevelItem(last)
                                   : m_treeElements->topLevelItem(0);
    if (current)
        m_treeElements->setCurrentItem(current);

    connect(m_buttonSelect, &QPushButton::pressed, this,
            &nyWinDialogFixtureSelect::onPressedSelect);
}

void nyWinDialogFixtureSelect::onPressedSelect()
{
    QTreeWidgetItem* item = m_treeElements->currentItem();
    if (!item) {
        done(-1);
        return;
    }
    // A click on a child value row still selects its entry, because the walk climbs to the
    // top-level row.
    while (item->parent())
        item = item->parent();
    const int a = m_treeElements->indexOfTopLevelItem(item);
    // The position is remembered before the checks below, even when the entry is then refused.
    setLastChoice(m_type, a);
    const QList<int> positions = entriesOfType(m_library, m_type);
    if (a < 0 || a >= positions.size()) {
        done(-1);
        return;
    }
    const int j = positions.at(a);
    const nyFixtureTerm* entry = m_library->entry(j);
    // Only rivets, fasteners and drills must fit the hole; e.g. hole 4 and diameter 4.8 shows "4.8
    // > 4" and the dialog stays open, while with kNoHole every diameter fits.
    const bool inHole = entry->type == FIXTURE_RIVET || entry->type == FIXTURE_FASTENER ||
                        entry->type == FIXTURE_DRILL;
    if (inHole && m_holeSize < entry->diameter) {
        m_errorMessage->showMessage(
            QStringLiteral("Inner Diameter should be less then Hole Size.") + QLatin1Char(' ') +
            QString::number(double(entry->diameter), 'g', 6) + QStringLiteral(" > ") +
            QString::number(double(m_holeSize), 'g', 6));
        return;
    }
    m_selectedIndex = j;
    m_selectedName = entry->name;
    done(QDialog::Accepted);
}
