// The FFE, Clamp, Probe and Hole tabs: their fills and the clicks on their items.

#include "ui/nyWinWork.h"

#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"
#include "scene/nySceneGroup.h"
#include "ui/nyWinDialogFixtureSelect.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWorkItems.h"
#include "view/nyGlWidget.h"

using namespace nyWorkItems;

namespace {

// Item ids of the FFE, Clamp, Probe and Hole trees.
constexpr int ID_INLAY = 0;
// Ids 10 to 12 and 21 to 24 lie below ID_FIXTURE_BASE, so onItemChangedFastener and
// handleFastenerRightClick ignore these rows.
constexpr int ID_COLOR_BY = 10;
constexpr int ID_COLOR_BY_DIAMETER = 11;
constexpr int ID_COLOR_BY_TENSION = 12;
constexpr int ID_HOLE_MODE_FIRST = 21; // residual eccentricity; + mode
constexpr int ID_HOLE_MODE_LAST = 24;
// Example: the fastener with stage index f = 5 under library entry k = 2 gets 10000 × 3 + 5 =
// 30005, and 30005 % 10000 gives back 5. A set item's id stays below ID_FIXTURE_SET_END only while
// k < 1000.
constexpr int ID_FIXTURE_BASE = 10000;     // set k: + k; fastener: 10000 (k + 1) + f
constexpr int ID_FIXTURE_SET_END = 11000;  // set items lie below this
// Example: hole h = 7 in group q = 1 gets 200000 × 2 + 7 = 400007, and 400007 % 200000 gives back
// 7. Group items stay below ID_HOLE_GROUP_END while q < 1000.
constexpr int ID_HOLE_GROUP_BASE = 200000; // group q: + q; hole: 200000 (q + 1) + h
constexpr int ID_HOLE_GROUP_END = 201000;
// Probe items are top-level items of their own tree, with id ID_PROBE_BASE + stage index.
constexpr int ID_PROBE_BASE = 50000000;
// The Parts, Direction and Result rows share these fixed ids under every clamp or probe, and their
// flags leave them unchecked, so shownSetting returns -1 for them.
constexpr int ID_PARTS_ROW = 128;
constexpr int ID_DIRECTION_ROW = 32;
constexpr int ID_RESULT_ROW = 2048;

// The hole colour modes 0 to 2 have an item; 3 is none.
constexpr int HOLE_COLOR_NONE = 3;

// Used for the inlay and colour rows, which are not selectable.
constexpr Qt::ItemFlags CHECK_FLAGS = Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
// Library sets and hole groups are also selectable.
constexpr Qt::ItemFlags SET_FLAGS = Qt::ItemIsSelectable | CHECK_FLAGS;

// A visibility or colour item: user-checkable and enabled, checked from the flag.
QTreeWidgetItem* addCheckItem(QTreeWidgetItem* parent, const QString& text, int v, bool on)
{
    // addChild comes from nyWinWorkItems and gives the item its id; the flags set here replace the
    // ones it had.
    QTreeWidgetItem* item = addChild(parent, text, v);
    item->setFlags(CHECK_FLAGS);
    item->setCheckState(0, checkState(on));
    return item;
}

// The fixed rows of a clamp or probe: its pierced parts and its direction.
void addPlacementRows(QTreeWidgetItem* parent, const nyThroughConnectionTerm* term,
                      const nyNetScene* scene)
{
    // Example: indices {0, 2} with groups named A, B, C give "A C ". Indices outside m_groups are
    // skipped rather than read.
    QString parts;
    for (int p : term->partIndices)
        if (p >= 0 && p < scene->m_groups.size())
            parts += scene->m_groups[p]->name() + ' ';
    QTreeWidgetItem* row = addChild(parent, nyWinWork::tr("Parts"), ID_PARTS_ROW);
    // Selectable but not enabled or checkable, so these rows can be selected but never carry a
    // setting.
    row->setFlags(Qt::ItemIsSelectable);
    row->setText(1, parts);
    row = addChild(parent, nyWinWork::tr("Direction (x y z), m"), ID_DIRECTION_ROW);
    row->setFlags(Qt::ItemIsSelectable);
    row->setText(1, QString::asprintf("%6.3f, %6.3f, %6.3f", double(term->normal.x),
                                      double(term->normal.y), double(term->normal.z)));
}

// Gives every other child of the item's parent the opposite of the item's check state as its
// enabled state, so that only one colouring can be chosen at a time.
void enableSiblings(QTreeWidgetItem* item)
{
    // Requires an item with a parent; every caller passes a colour child of a "Color by" row.
    QTreeWidgetItem* parent = item->parent();
    const bool checked = isChecked(item);
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i) != item)
            parent->child(i)->setDisabled(checked);
}

// The type icons of one fill, each loaded once: a fill of thousands of items would otherwise
// load the same image for every item.
class TypeIcons
{
public:
    // Loads an icon on its first request and returns the stored copy later. A type outside 0 to
    // FIXTURE_TYPE_COUNT - 1 gets the empty m_none icon.
    const QIcon& operator()(int type)
    {
        if (type < 0 || type >= FIXTURE_TYPE_COUNT)
            return m_none;
        if (!m_loaded[type]) {
            m_icons[type] = fixtureTypeIcon(type);
            m_loaded[type] = true;
        }
        return m_icons[type];
    }

private:
    QIcon m_icons[FIXTURE_TYPE_COUNT];
    // Zero-initialised, so no icon counts as loaded until it is first requested.
    bool m_loaded[FIXTURE_TYPE_COUNT] = {};
    QIcon m_none;
};

} // namespace

// Shared by every tab's handlers. It does nothing while there is no scene or the scene has no
// view.
void nyWorkItems::repaintView(const nyNetScene* scene)
{
    if (scene && scene->m_view)
        scene->m_view->update();
}

// Rebuilds both the FFE tree and the Clamp tree from the scene. Both trees take their inlay check
// states and colour flags from the scene, so a refill shows the current settings.
void nyWinWork::fillFastenerTree()
{
    const nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    // onCheckChanged returns early while m_filling is set, so check states set while the items are
    // built do not act on the scene.
    FlagGuard filling(m_filling);

    m_treeFfe->clearItems();
    m_treeFfe->clear();
    m_treeFfe->setColumnCount(1);
    m_treeFfe->setHeaderLabels({tr("Fastener tree")});

    QTreeWidgetItem* inlay = addTop(m_treeFfe, tr("Inlay FFE"), ID_INLAY);
    addCheckItem(inlay, tr("Fasteners visible"), FIXTURE_FASTENER,
                 scene->m_kindVisible[FIXTURE_FASTENER]);
    addCheckItem(inlay, tr("Rivets visible"), FIXTURE_RIVET, scene->m_kindVisible[FIXTURE_RIVET]);
    addCheckItem(inlay, tr("Drills visible"), FIXTURE_DRILL, scene->m_kindVisible[FIXTURE_DRILL]);
    QTreeWidgetItem* colorBy = addTop(m_treeFfe, tr("Color by"), ID_COLOR_BY);
    QTreeWidgetItem* diameter =
        addCheckItem(colorBy, tr("Diameter"), ID_COLOR_BY_DIAMETER, scene->m_colorByDiameter);
    QTreeWidgetItem* tension =
        addCheckItem(colorBy, tr("Tension"), ID_COLOR_BY_TENSION, scene->m_colorByTension);
    // The same exclusion enableSiblings applies later on a click: one chosen colouring disables
    // the other.
    if (scene->m_colorByDiameter)
        tension->setDisabled(true);
    if (scene->m_colorByTension)
        diameter->setDisabled(true);

    // One set per library entry with installed fasteners of its name; rivets, drills and
    // fasteners named after no entry are not listed.
    TypeIcons icons;
    const nyFixtureLibrary& library = scene->m_fixtureLibrary;
    for (int k = 0; k < library.count(); ++k) {
        const nyFixtureTerm* entry = library.entry(k);
        const QVector<int> fasteners = scene->fastenersNamed(entry->name);
        if (fasteners.isEmpty())
            continue;
        QTreeWidgetItem* set = addTop(m_treeFfe, entry->name, ID_FIXTURE_BASE + k);
        set->setFlags(SET_FLAGS);
        set->setCheckState(0, checkState(entry->visible));
        // A 16×16 swatch of the entry's colour serves as the set's icon.
        QPixmap swatch(16, 16);
        swatch.fill(QColor::fromRgba(entry->color));
        set->setIcon(0, QIcon(swatch));
        for (int f : fasteners) {
            // fastenersNamed returns stage indices; each one is cast as a nyFixtureTerm because
            // the list holds fasteners.
            const auto* fastener = static_cast<const nyFixtureTerm*>(scene->stageFixture(f));
            const nyHoleTerm* hole = scene->hole(fastener->holeIndex);
            // A fastener without a hole gets an empty name, so its text starts with ", F = ".
            const QString text = (hole ? hole->name : QString()) +
                                 ", F = " + number(fastener->forceN) +
                                 " daN, D = " + number(fastener->diameter) + " mm";
            QTreeWidgetItem* item = addChild(set, text, ID_FIXTURE_BASE * (k + 1) + f);
            item->setIcon(0, icons(fastener->type));
        }
    }

    m_treeClamp->clearItems();
    m_treeClamp->clear();
    QTreeWidgetItem* clampInlay = addTop(m_treeClamp, tr("Inlay Clamps"), ID_INLAY);
    addCheckItem(clampInlay, tr("Clamps visible"), FIXTURE_CLAMP,
                 scene->m_kindVisible[FIXTURE_CLAMP]);
    // Clamps are taken straight from the stage list, one top-level item per clamp. A clamp's id is
    // ID_FIXTURE_BASE + f, so it lies in the same range as a library set's id.
    for (int f = 0; f < scene->stageFixtureCount(); ++f) {
        const nyThroughConnectionTerm* term = scene->stageFixture(f);
        if (term->type != FIXTURE_CLAMP)
            continue;
        QTreeWidgetItem* item = addTop(m_treeClamp, term->name, ID_FIXTURE_BASE + f);
        item->setIcon(0, icons(FIXTURE_CLAMP));
        addPlacementRows(item, term, scene);
    }
}

// Like the clamp tree, plus a Result row read through a nyProbeTerm cast. The cast relies on the
// FIXTURE_PROBE type test just above it.
void nyWinWork::fillProbeTree()
{
    const nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    FlagGuard filling(m_filling);

    m_treeProbe->clearItems();
    m_treeProbe->clear();
    QTreeWidgetItem* inlay = addTop(m_treeProbe, tr("Inlay Probe"), ID_INLAY);
    addCheckItem(inlay, tr("Probes visible"), FIXTURE_PROBE, scene->m_kindVisible[FIXTURE_PROBE]);
    TypeIcons icons;
    for (int f = 0; f < scene->stageFixtureCount(); ++f) {
        const nyThroughConnectionTerm* term = scene->stageFixture(f);
        if (term->type != FIXTURE_PROBE)
            continue;
        QTreeWidgetItem* item = addTop(m_treeProbe, term->name, ID_PROBE_BASE + f);
        item->setIcon(0, icons(FIXTURE_PROBE));
        addPlacementRows(item, term, scene);
        QTreeWidgetItem* result = addChild(item, tr("Result"), ID_RESULT_ROW);
        result->setFlags(Qt::ItemIsSelectable);
        result->setText(1, number(static_cast<const nyProbeTerm*>(term)->result));
    }
}

void nyWinWork::fillHoleTree()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    FlagGuard filling(m_filling);

    m_treeHole->clearItems();
    m_treeHole->clear();
    m_treeHole->setColumnCount(1);
    m_treeHole->setHeaderLabels({tr("Hole tree")});

    QTreeWidgetItem* inlay = addTop(m_treeHole, tr("Inlay Hole"), ID_INLAY);
    addCheckItem(inlay, tr("Holes visible"), FIXTURE_HOLE, scene->m_kindVisible[FIXTURE_HOLE]);
    QTreeWidgetItem* colorBy = addTop(m_treeHole, tr("Color by"), ID_COLOR_BY);
    const QString modes[] = {tr("Residual eccentricity"), tr("Initial eccentricity"),
                             tr("Initial tangential gap")};
    // Example: mode 1 checks "Initial eccentricity" (id 22) and disables ids 21 and 23. Mode 3 or
    // any value outside 0 to 2 leaves all three unchecked and enabled.
    const int mode = scene->m_holeColorMode;
    const bool chosen = mode >= 0 && mode < HOLE_COLOR_NONE;
    for (int m = 0; m < HOLE_COLOR_NONE; ++m) {
        QTreeWidgetItem* item = addCheckItem(colorBy, modes[m], ID_HOLE_MODE_FIRST + m, m == mode);
        item->setDisabled(chosen && m != mode);
    }

    TypeIcons icons;
    // One group per fastener-hole link, labelled with the link's diameter. QVector::value gives
    // false for a link with no visibility entry.
    for (int q = 0; q < scene->m_fastenerHoleLinks.size(); ++q) {
        const nyFastenerHoleLink& link = scene->m_fastenerHoleLinks[q];
        QTreeWidgetItem* group =
            addTop(m_treeHole, tr("Diameter = ") + number(link.size), ID_HOLE_GROUP_BASE + q);
        group->setFlags(SET_FLAGS);
        group->setCheckState(0, checkState(scene->m_linkVisible.value(q)));
        for (int h : link.holes) {
            const nyHoleTerm* hole = scene->hole(h);
            // Hole indices that scene->hole does not resolve are skipped.
            if (!hole)
                continue;
            QTreeWidgetItem* item =
                addChild(group, hole->name + ", D = " + number(hole->size) + " mm",
                         ID_HOLE_GROUP_BASE * (q + 1) + h);
            item->setIcon(0, icons(hole->type));
        }
    }
    // The hole glyphs are drawn once the tab that switches them shows the project.
    scene->m_treesFilled = true;
}

// Returns 0 or 1 for the scene setting a checkable item stands for, or -1 when the item stands for
// none. That covers a missing scene or item, an item that is not user-checkable, and an unknown
// id. A hole group whose index has no entry in m_linkVisible also returns -1.
int nyWinWork::shownSetting(const QTreeWidgetItem* item) const
{
    const nyNetScene* scene = nyWinWork::scene();
    if (!scene || !item || !(item->flags() & Qt::ItemIsUserCheckable))
        return -1;
    const int v = id(item);
    if (item->parent()) {
        if (v >= 0 && v < FIXTURE_TYPE_COUNT)
            return scene->m_kindVisible[v];
        if (v == ID_COLOR_BY_DIAMETER)
            return scene->m_colorByDiameter;
        if (v == ID_COLOR_BY_TENSION)
            return scene->m_colorByTension;
        if (v >= ID_HOLE_MODE_FIRST && v <= ID_HOLE_MODE_LAST)
            return scene->m_holeColorMode == v - ID_HOLE_MODE_FIRST;
    } else if (item->treeWidget() == m_treeFfe && v >= ID_FIXTURE_BASE && v < ID_FIXTURE_SET_END) {
        if (const nyFixtureTerm* entry = scene->m_fixtureLibrary.find(item->text(0)))
            return entry->visible;
    } else if (item->treeWidget() == m_treeHole && v >= ID_HOLE_GROUP_BASE &&
               v < ID_HOLE_GROUP_END) {
        const int q = v - ID_HOLE_GROUP_BASE;
        if (q < scene->m_linkVisible.size())
            return scene->m_linkVisible[q];
    }
    return -1;
}

// Writes the item's check state into the setting shownSetting reports and returns true. It returns
// false, without changing anything, when shownSetting gives -1.
bool nyWinWork::applyCheck(QTreeWidgetItem* item)
{
    nyNetScene* scene = nyWinWork::scene();
    const int v = id(item);
    if (!scene || shownSetting(item) < 0)
        return false;
    if (item->parent()) {
        if (v >= 0 && v < FIXTURE_TYPE_COUNT) {
            scene->m_kindVisible[v] = isChecked(item);
        } else if (v == ID_COLOR_BY_DIAMETER || v == ID_COLOR_BY_TENSION) {
            (v == ID_COLOR_BY_DIAMETER ? scene->m_colorByDiameter : scene->m_colorByTension) =
                isChecked(item);
            enableSiblings(item);
        } else {
            // Example: unchecking "Initial eccentricity" (id 22) first sets the mode to 1.
            // enableSiblings then re-enables the other two, and with no child checked the mode
            // falls to HOLE_COLOR_NONE.
            scene->m_holeColorMode = v - ID_HOLE_MODE_FIRST;
            enableSiblings(item);
            QTreeWidgetItem* parent = item->parent();
            bool any = false;
            for (int i = 0; i < parent->childCount(); ++i)
                any = any || isChecked(parent->child(i));
            if (!any)
                scene->m_holeColorMode = HOLE_COLOR_NONE;
        }
    } else if (item->treeWidget() == m_treeFfe) {
        if (nyFixtureTerm* entry = scene->m_fixtureLibrary.find(item->text(0)))
            entry->visible = isChecked(item);
    } else {
        // Only hole groups reach this branch, and shownSetting has already checked that their
        // index lies inside m_linkVisible.
        scene->m_linkVisible[v - ID_HOLE_GROUP_BASE] = isChecked(item);
    }
    return true;
}

// Handles a click in column 0 of the FFE or Hole tree. Every hole highlight is cleared first, so
// after the click at most the clicked hole stays highlighted.
void nyWinWork::handleItemClick(QTreeWidgetItem* item, int col)
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene || col != 0 || !item)
        return;
    for (nyHoleTerm* hole : scene->m_holes)
        hole->highlighted = false;

    const int v = id(item);
    // Only the Hole tree's own items name holes: fastener ids of high library entries reach
    // the same range.
    if (!applyCheck(item) && item->parent() && item->treeWidget() == m_treeHole &&
        v >= ID_HOLE_GROUP_BASE) {
        // The modulo undoes the hole id encoding: 400007 % 200000 gives hole 7.
        if (nyHoleTerm* hole = scene->hole(v % ID_HOLE_GROUP_BASE))
            hole->highlighted = true;
    }
    repaintView(scene);
}

void nyWinWork::onCheckChanged(QTreeWidgetItem* item, int col)
{
    // Space toggles a box without a click: the setting follows the box whatever toggled it.
    // Only a box that no longer shows its setting acts, so that the enabled states the
    // colourings give their siblings change nothing.
    if (m_filling || col != 0 || !item)
        return;
    // Example: after a click has already applied the check through handleItemClick, the setting
    // equals the box and this returns. A Space toggle leaves them different, so applyCheck runs
    // here.
    const int setting = shownSetting(item);
    if (setting < 0 || setting == int(isChecked(item)))
        return;
    applyCheck(item);
    repaintView(nyWinWork::scene());
}

// A right click on a child whose id is at least ID_FIXTURE_BASE and names a fastener-kind stage
// fixture requests that fastener's force histogram. Inlay and colour rows have lower ids and are
// ignored. The view is repainted in every case that gets past the first test.
void nyWinWork::handleFastenerRightClick(QTreeWidgetItem* item, int col)
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene || col != 0 || !item || !item->parent())
        return;
    const int v = id(item);
    if (v >= ID_FIXTURE_BASE) {
        // Example: 30005 % 10000 gives stage index 5. Stage indices of 10000 or more would not
        // survive this.
        const int f = v % ID_FIXTURE_BASE;
        const nyThroughConnectionTerm* term = scene->stageFixture(f);
        if (term && term->isFastenerKind()) {
            const auto* fixture = static_cast<const nyFixtureTerm*>(term);
            emit forceHistogramRequested(fixture->holeIndex, f, QColor::fromRgba(fixture->color));
        }
    }
    repaintView(scene);
}

// Receives the new and previous current items. It moves the selection to the new one and rebuilds
// the fixture highlights from scratch.
void nyWinWork::onItemChangedFastener(QTreeWidgetItem* item, QTreeWidgetItem* itemOld)
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    if (itemOld)
        itemOld->setSelected(false);
    if (!item)
        return;
    item->setSelected(true);
    const int count = scene->stageFixtureCount();
    for (int i = 0; i < count; ++i)
        scene->stageFixture(i)->highlighted = false;
    const int v = id(item);
    // Inlay and colour rows highlight nothing, but the highlights cleared above stay cleared.
    if (v < ID_FIXTURE_BASE)
        return;
    if (item->parent()) {
        if (nyThroughConnectionTerm* term = scene->stageFixture(v % ID_FIXTURE_BASE))
            term->highlighted = true;
    } else {
        // A top-level item is a library set or a clamp. Every stage fixture whose name equals the
        // item's text is highlighted, so a set lights all of its fasteners.
        for (int i = 0; i < count; ++i)
            if (scene->stageFixture(i)->name == item->text(0))
                scene->stageFixture(i)->highlighted = true;
    }
}
