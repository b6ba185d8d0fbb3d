// The FFE, Clamp, Probe, Hole and Operations tabs of the workspace on small in-memory scenes:
// what the fills show (texts, ids, order, check and enabled states, icons) and what clicks,
// right clicks and the stage menu do to the scene.

#include "nyHoleSceneBuilder.h"
#include "nyRecordingServices.h"
#include "nySampleProject.h"
#include "nySampleWriter.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTreeLines.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"
#include "scene/nySceneGroup.h"
#include "commands/nyUndoWindow.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyRenameStage.h"
#include "ui/nyWinDialogFixtureSelect.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWork.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace nyHoleSceneBuilder;

// One line per item, depth first, with the items' ids.
using Lines = nyTreeLines;

// Passes nyTreeIds::Shown, so each line carries the item's id. Several items share a text, and the
// id is how the expected lines tell them apart. In these lines "[x]" and "[ ]" show a check box's
// state, and a trailing "~" marks an item that is not enabled.
Lines dump(const QTreeWidget* tree)
{
    return treeLines(tree, nyTreeIds::Shown);
}

// Gives the lines of one item and everything under it, with the item's own line first. The tests
// drop that first line with from(..., 1) when they only want the rows below a parent.
Lines dump(const QTreeWidgetItem* item)
{
    return treeLines(item, nyTreeIds::Shown);
}

// The lines from the n-th on.
Lines from(const Lines& lines, size_t n)
{
    // std::min clamps n, so asking for lines past the end gives an empty list instead of an
    // iterator beyond end().
    return Lines(lines.begin() + std::min(n, lines.size()), lines.end());
}

// The first item of the tree with the id, depth first; null when none.
QTreeWidgetItem* findId(QTreeWidget* tree, int id)
{
    // QTreeWidgetItemIterator walks every item depth first and reads null after the last one. Ids
    // repeat across parents (the hole group 200001 and hole H1 200001), so the first match in that
    // order wins.
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == id)
            return *it;
    // Items without Qt::UserRole data read 0 through toInt(), so a search for id 0 can also stop
    // at such an item.
    return nullptr;
}

bool sameIcon(const QIcon& a, const QIcon& b)
{
    // QIcon has no equality operator, so both icons are rendered at 32x32 and the images are
    // compared. Two null icons also compare equal, which is why the hole test checks isNull()
    // separately.
    return a.pixmap(32, 32).toImage() == b.pixmap(32, 32).toImage();
}

// Library E0 .. E3 (fasteners, E3 red), parts "Skin" and "Frame", holes H0 .. H5 of diameters
// 4.8 (H0 .. H2) and 6.4 (H3 .. H5), and one current stage holding, by position:
// 0 a rivet named E3 (H0), 1 a fastener E3 (H1), 2 a clamp C1, 3 a probe P1, 4 a fastener E3
// (H4), 5 a fastener named after no entry (H5), 6 a drill named E0 (H2).
class WorkspaceTreesTest : public ::testing::Test
{
protected:
    // The order of the placements below gives the stage positions listed above the class. Moving
    // one line shifts the fixture ids that every test expects, such as 40001 and 40004.
    void SetUp() override
    {
        // Entry indices follow this list, so "E3" is entry 3. That entry's set item carries id
        // 10003 in the FFE tree.
        for (const char* name : {"E0", "E1", "E2", "E3"})
            m_scene.m_fixtureLibrary.addEntry(FIXTURE_FASTENER)->name = name;
        // Entry 3 becomes opaque red. The first test reads this colour back from the centre pixel
        // of the set item's icon.
        m_scene.m_fixtureLibrary.entry(3)->color = 0xffff0000u;
        m_scene.m_project.partCount = 2;
        m_scene.m_project.partNames[0] = "Skin";
        m_scene.m_project.partNames[1] = "Frame";
        // Two groups named like the two parts. The stage rows later print these names, Skin and
        // Frame, for part indices 0 and 1.
        m_scene.m_groups << new nySceneGroup("Skin") << new nySceneGroup("Frame");
        // h < 3 picks 4.8 for H0..H2 and 6.4 for H3..H5. This gives the Hole tree two diameter
        // groups of three holes each.
        for (int h = 0; h < 6; ++h)
            m_scene.m_holes << makeHole(QString("H%1").arg(h), {0, 1}, h < 3 ? 4.8f : 6.4f);
        m_scene.buildFastenerHoleLinks();
        // m_stage is stage 0 of the scene and starts as the current one. StageTreeTest later moves
        // the current stage to 1 but keeps using m_stage for stage 0.
        m_stage = addCurrentStage(m_scene);

        // A rivet that takes entry E3's name. The Fastener tree lists it under no set, yet
        // selecting the E3 set still highlights it.
        auto* rivet = makeFixture<nyRivetTerm>("E3", 0);
        placeInHole(m_scene, rivet);
        auto* first = makeFixture<nyFastenerTerm>("E3", 1, 4.8f);
        // Shown as "F = 12.5 daN" on the fastener's line.
        first->forceN = 12.5f;
        placeInHole(m_scene, first);
        auto* clamp = new nyClampTerm;
        clamp->name = "C1";
        // Parts 0 and 1 are listed by name on the clamp's "Parts" row, as "Skin Frame ".
        clamp->partIndices = {0, 1};
        // Printed with three decimals on the "Direction (x y z), m" row. The probe sets no normal
        // and prints 0, 0, 1.
        clamp->normal = nyV3d{0.0f, -1.0f, 0.5f};
        m_stage->addFixture(clamp);
        auto* probe = new nyProbeTerm;
        probe->name = "P1";
        probe->partIndices = {1};
        // Printed as "0.25" on the probe's "Result" row.
        probe->result = 0.25f;
        m_stage->addFixture(probe);
        auto* second = makeFixture<nyFastenerTerm>("E3", 4, 6.4f);
        second->forceN = 300.0f;
        // The fastener's own green. The right-click signal sends this colour, not entry E3's red.
        second->color = 0xff00ff00u;
        placeInHole(m_scene, second);
        // "X9" names no library entry, so this fastener appears under no set in the Fastener tree.
        placeInHole(m_scene, makeFixture<nyFastenerTerm>("X9", 5));
        // A drill named like entry E0. No E0 set appears, because only the fasteners are grouped
        // under entries.
        auto* drill = new nyDrillTerm;
        drill->name = "E0";
        drill->holeIndex = 2;
        placeInHole(m_scene, drill);

        // Points every fill of m_dock at m_scene. TearDown resets it to null, so no later test
        // reaches this fixture's scene once it is destroyed.
        nyWinWork::overrideScene(&m_scene);
    }

    void TearDown() override { nyWinWork::overrideScene(nullptr); }

    QTreeWidget* holeTree() { return m_dock.m_treeHole; }
    QTreeWidget* clampTree() { return m_dock.m_treeClamp; }
    QTreeWidget* probeTree() { return m_dock.m_treeProbe; }

    // Sets the item's check box as a click on it does, then runs the click.
    void clickCheck(QTreeWidgetItem* item, bool on)
    {
        // The box is set before handleItemClick runs, and the handler follows that state.
        // clickCheck(item, false) therefore always ends with the flag cleared, whatever it was
        // before.
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        m_dock.handleItemClick(item, 0);
    }

    // The indices of highlighted holes, in ascending order. An empty result means no hole is
    // highlighted.
    QVector<int> highlightedHoles() const
    {
        QVector<int> list;
        for (int h = 0; h < m_scene.m_holes.size(); ++h)
            if (m_scene.m_holes[h]->highlighted)
                list << h;
        return list;
    }

    nyRecordingServices m_services;
    // The members are destroyed in reverse order, so m_dock goes before m_scene and m_services.
    // TearDown has already cleared the scene override by then.
    nyNetScene m_scene{nullptr};
    nyOperationStage* m_stage = nullptr;
    nyWinWork m_dock{nullptr};
};

TEST_F(WorkspaceTreesTest, FastenerTreeGroupsTheInstalledFastenersByLibraryEntry)
{
    // With tension colouring on, the Tension row shows checked and Diameter shows disabled ("~").
    m_scene.m_colorByTension = true;
    m_dock.fillFastenerTree();
    // m_filling must be false again after a fill. Clicks that arrive later are then handled and
    // not taken for the fill's own changes.
    EXPECT_FALSE(m_dock.m_filling);
    QTreeWidget* tree = m_dock.ffeTree();
    EXPECT_EQ(tree->columnCount(), 1);
    EXPECT_EQ(tree->headerItem()->text(0), "Fastener tree");
    // No set for E0 (only a drill of that name), none for the rivet or the unknown name.
    EXPECT_EQ(dump(tree),
              Lines({"Inlay FFE #0", "  Fasteners visible #1 [x]", "  Rivets visible #0 [x]",
                     "  Drills visible #4 [x]", "Color by #10", "  Diameter #11 [ ] ~",
                     "  Tension #12 [x]", "E3 #10003 [x]", "  H1, F = 12.5 daN, D = 4.8 mm #40001",
                     "  H4, F = 300 daN, D = 6.4 mm #40004"}));
    // Index 2 is the first set, after the two fixed parents "Inlay FFE" and "Color by".
    QTreeWidgetItem* set = tree->topLevelItem(2);
    // Set items can be selected and checked. Their box switches the library entry's visibility.
    EXPECT_EQ(set->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // The set's icon is painted in the entry's colour, so the centre of a 16x16 rendering is pure
    // red.
    EXPECT_EQ(set->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(255, 0, 0));
    EXPECT_TRUE(sameIcon(set->child(0)->icon(0), fixtureTypeIcon(FIXTURE_FASTENER)));
    // Fixed parents keep a new item's flags, without a check box.
    EXPECT_EQ(tree->topLevelItem(0)->flags(), QTreeWidgetItem().flags());
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->flags(),
              Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);

    // An entry switched off shows unchecked; a fastener whose hole is gone loses the hole name.
    m_scene.m_fixtureLibrary.entry(3)->visible = false;
    // Hole 17 does not exist among the six holes. The line keeps its force and diameter but starts
    // with an empty hole name.
    static_cast<nyFixtureTerm*>(m_stage->fixture(4))->holeIndex = 17;
    m_dock.fillFastenerTree();
    // from(..., 7) skips the seven fixed lines: "Inlay FFE" with its three rows, then "Color by"
    // with its two.
    EXPECT_EQ(from(dump(tree), 7), Lines({"E3 #10003 [ ]", "  H1, F = 12.5 daN, D = 4.8 mm #40001",
                                          "  , F = 300 daN, D = 6.4 mm #40004"}));
}

TEST_F(WorkspaceTreesTest, ClampAndProbeTreesListTheirTermsWithPartsAndDirection)
{
    // Probe visibility is turned off before the fill, so "Probes visible" shows unchecked.
    m_scene.m_kindVisible[FIXTURE_PROBE] = false;
    m_dock.fillFastenerTree();
    m_dock.fillProbeTree();
    EXPECT_EQ(dump(clampTree()), Lines({"Inlay Clamps #0", "  Clamps visible #2 [x]", "C1 #10002",
                                        "  Parts #128 ~ | Skin Frame ",
                                        "  Direction (x y z), m #32 ~ |  0.000, -1.000,  0.500"}));
    // Two columns. dump() prints the value column after " | ".
    EXPECT_EQ(clampTree()->columnCount(), 2);
    EXPECT_TRUE(sameIcon(clampTree()->topLevelItem(1)->icon(0), fixtureTypeIcon(FIXTURE_CLAMP)));
    // Child rows are selectable but not enabled, which is what the trailing "~" in the dump
    // reflects.
    EXPECT_EQ(clampTree()->topLevelItem(1)->child(0)->flags(), Qt::ItemIsSelectable);
    EXPECT_EQ(dump(probeTree()), Lines({"Inlay Probe #0", "  Probes visible #3 [ ]", "P1 #50000003",
                                        "  Parts #128 ~ | Frame ",
                                        "  Direction (x y z), m #32 ~ |  0.000,  0.000,  1.000",
                                        "  Result #2048 ~ | 0.25"}));
    EXPECT_TRUE(sameIcon(probeTree()->topLevelItem(1)->icon(0), fixtureTypeIcon(FIXTURE_PROBE)));
}

TEST_F(WorkspaceTreesTest, WithoutACurrentStageTheFixtureTabsHoldOnlyTheirFixedItems)
{
    // -1 leaves the scene without a current stage. The fills then still build their fixed parents.
    m_scene.setCurrentStage(-1);
    m_dock.fillFastenerTree();
    m_dock.fillProbeTree();
    // Two fixed parents in the FFE tab ("Inlay FFE" and "Color by") and one ("Inlay ...") in the
    // Clamp and Probe tabs.
    EXPECT_EQ(m_dock.ffeTree()->topLevelItemCount(), 2);
    EXPECT_EQ(clampTree()->topLevelItemCount(), 1);
    EXPECT_EQ(probeTree()->topLevelItemCount(), 1);
}

TEST_F(WorkspaceTreesTest, FillsWithoutAProjectLeaveTheTreesAsTheyAre)
{
    m_dock.fillFastenerTree();
    m_dock.fillHoleTree();
    const Lines ffe = dump(m_dock.ffeTree());
    const Lines holes = dump(holeTree());
    // With no scene set, every fill returns without touching its tree. The change to entry 3 is
    // therefore not shown.
    nyWinWork::overrideScene(nullptr);
    m_scene.m_fixtureLibrary.entry(3)->visible = false;
    m_dock.fillFastenerTree();
    m_dock.fillHoleTree();
    m_dock.fillProbeTree();
    m_dock.fillStageTree();
    EXPECT_EQ(dump(m_dock.ffeTree()), ffe);
    EXPECT_EQ(dump(holeTree()), holes);
    // The Probe and Operations trees were never filled while the scene was set, so they stay
    // empty.
    EXPECT_EQ(probeTree()->topLevelItemCount(), 0);
    EXPECT_EQ(m_dock.operationTree()->topLevelItemCount(), 0);
    EXPECT_FALSE(m_dock.m_filling);
}

TEST_F(WorkspaceTreesTest, HoleTreeGroupsTheHolesByDiameter)
{
    // Link 1 belongs to the second diameter group, so "Diameter = 6.4" shows unchecked.
    m_scene.m_linkVisible[1] = false;
    // The flag is only set by the first fillHoleTree.
    EXPECT_FALSE(m_scene.m_treesFilled);
    m_dock.fillHoleTree();
    // The hole glyphs wait for this tab.
    EXPECT_TRUE(m_scene.m_treesFilled);
    // The Hole tree has one column, unlike the Clamp and Probe trees.
    EXPECT_EQ(holeTree()->columnCount(), 1);
    EXPECT_EQ(holeTree()->headerItem()->text(0), "Hole tree");
    EXPECT_EQ(
        dump(holeTree()),
        Lines({"Inlay Hole #0", "  Holes visible #5 [x]", "Color by #10",
               "  Residual eccentricity #21 [ ]", "  Initial eccentricity #22 [ ]",
               "  Initial tangential gap #23 [ ]", "Diameter = 4.8 #200000 [x]",
               "  H0, D = 4.8 mm #200000", "  H1, D = 4.8 mm #200001", "  H2, D = 4.8 mm #200002",
               "Diameter = 6.4 #200001 [ ]", "  H3, D = 6.4 mm #400003", "  H4, D = 6.4 mm #400004",
               "  H5, D = 6.4 mm #400005"}));
    // Each hole line carries the hole-type icon.
    EXPECT_TRUE(
        sameIcon(holeTree()->topLevelItem(2)->child(0)->icon(0), fixtureTypeIcon(FIXTURE_HOLE)));
    // Makes sure the comparison above was not between two empty icons, which sameIcon would also
    // call equal.
    EXPECT_FALSE(holeTree()->topLevelItem(2)->child(0)->icon(0).isNull());
}

TEST_F(WorkspaceTreesTest, HoleColourModeStatesForEveryMode)
{
    // Each mode with the "Color by" rows it must give. In modes 0 to 2 the chosen row is checked
    // and the other two are disabled. In mode 3 nothing is checked and all rows are enabled.
    const struct
    {
        int mode;
        Lines rows;
    } cases[] = {
        {0,
         {"  Residual eccentricity #21 [x]", "  Initial eccentricity #22 [ ] ~",
          "  Initial tangential gap #23 [ ] ~"}},
        {1,
         {"  Residual eccentricity #21 [ ] ~", "  Initial eccentricity #22 [x]",
          "  Initial tangential gap #23 [ ] ~"}},
        {2,
         {"  Residual eccentricity #21 [ ] ~", "  Initial eccentricity #22 [ ] ~",
          "  Initial tangential gap #23 [x]"}},
        {3,
         {"  Residual eccentricity #21 [ ]", "  Initial eccentricity #22 [ ]",
          "  Initial tangential gap #23 [ ]"}},
    };
    for (const auto& c : cases) {
        m_scene.m_holeColorMode = c.mode;
        m_dock.fillHoleTree();
        // from(..., 1) drops the "Color by" line itself, leaving its three rows.
        EXPECT_EQ(from(dump(holeTree()->topLevelItem(1)), 1), c.rows) << c.mode;
    }
}

TEST_F(WorkspaceTreesTest, ClicksOnCheckBoxesSetTheSceneFlags)
{
    m_dock.fillFastenerTree();
    m_dock.fillHoleTree();
    m_dock.fillProbeTree();
    QTreeWidget* ffe = m_dock.ffeTree();

    // Visibility of every kind with a check box, by its id.
    const struct
    {
        QTreeWidget* tree;
        int id;
    } kinds[] = {{ffe, FIXTURE_FASTENER},
                 {ffe, FIXTURE_DRILL},
                 {clampTree(), FIXTURE_CLAMP},
                 {probeTree(), FIXTURE_PROBE},
                 {holeTree(), FIXTURE_HOLE}};
    // Each visibility row is switched off and then on. Both directions must reach m_kindVisible at
    // the kind's index.
    for (const auto& k : kinds) {
        QTreeWidgetItem* item = k.tree->topLevelItem(0)->child(0);
        // The drill row is the third child of "Inlay FFE", after the fastener and rivet rows.
        if (k.id == FIXTURE_DRILL)
            item = k.tree->topLevelItem(0)->child(2);
        // The visibility rows carry the kind constant as their id. This assert keeps the loop from
        // checking the wrong row.
        ASSERT_EQ(item->data(0, Qt::UserRole).toInt(), k.id);
        clickCheck(item, false);
        EXPECT_FALSE(m_scene.m_kindVisible[k.id]) << k.id;
        clickCheck(item, true);
        EXPECT_TRUE(m_scene.m_kindVisible[k.id]) << k.id;
    }
    // The rivet row carries id 0 in the dump, yet it switches the rivet kind only. The fastener
    // flag stays on.
    QTreeWidgetItem* rivets = ffe->topLevelItem(0)->child(1);
    clickCheck(rivets, false);
    EXPECT_FALSE(m_scene.m_kindVisible[FIXTURE_RIVET]);
    EXPECT_TRUE(m_scene.m_kindVisible[FIXTURE_FASTENER]);

    // "Diameter" and "Tension" disable each other.
    QTreeWidgetItem* diameter = findId(ffe, 11);
    QTreeWidgetItem* tension = findId(ffe, 12);
    clickCheck(diameter, true);
    EXPECT_TRUE(m_scene.m_colorByDiameter);
    EXPECT_TRUE(tension->isDisabled());
    clickCheck(diameter, false);
    EXPECT_FALSE(m_scene.m_colorByDiameter);
    EXPECT_FALSE(tension->isDisabled());
    clickCheck(tension, true);
    EXPECT_TRUE(m_scene.m_colorByTension);
    EXPECT_TRUE(diameter->isDisabled());
    // Checking Tension does not bring Diameter colouring back.
    EXPECT_FALSE(m_scene.m_colorByDiameter);

    // A set item switches its library entry; a diameter group its link.
    clickCheck(findId(ffe, 10003), false);
    EXPECT_FALSE(m_scene.m_fixtureLibrary.entry(3)->visible);
    // Top-level item 3 is the 6.4 group. Unchecking it clears link 1 only, leaving {true, false}.
    clickCheck(holeTree()->topLevelItem(3), false);
    EXPECT_EQ(m_scene.m_linkVisible, QVector<bool>({true, false}));
}

TEST_F(WorkspaceTreesTest, HoleColourModeChoiceAndUncheckingBackToNone)
{
    m_dock.fillHoleTree();
    QTreeWidgetItem* initial = findId(holeTree(), 22);
    // As read from the tests, the mode is the row id minus 21: 21 gives 0, 22 gives 1, 23 gives 2,
    // and 3 means none.
    clickCheck(initial, true);
    EXPECT_EQ(m_scene.m_holeColorMode, 1);
    EXPECT_TRUE(findId(holeTree(), 21)->isDisabled());
    EXPECT_TRUE(findId(holeTree(), 23)->isDisabled());
    // A refill shows the same states.
    m_dock.fillHoleTree();
    EXPECT_EQ(from(dump(holeTree()->topLevelItem(1)), 1),
              Lines({"  Residual eccentricity #21 [ ] ~", "  Initial eccentricity #22 [x]",
                     "  Initial tangential gap #23 [ ] ~"}));
    // Unchecking the chosen row resets the mode to 3, the state with no colouring, and enables all
    // three rows again.
    clickCheck(findId(holeTree(), 22), false);
    EXPECT_EQ(m_scene.m_holeColorMode, 3);
    EXPECT_FALSE(findId(holeTree(), 21)->isDisabled());
    EXPECT_FALSE(findId(holeTree(), 23)->isDisabled());
    clickCheck(findId(holeTree(), 23), true);
    EXPECT_EQ(m_scene.m_holeColorMode, 2);
}

TEST_F(WorkspaceTreesTest, HoleItemsHighlightTheirHoleAndOtherClicksClearIt)
{
    m_dock.fillFastenerTree();
    m_dock.fillHoleTree();
    m_dock.fillProbeTree();
    // Hole ids are 200000 plus the hole index under the first group and 400000 plus it under the
    // second. 400004 is therefore H4, and the click highlights only that hole.
    m_dock.handleItemClick(findId(holeTree(), 400004), 0);
    EXPECT_EQ(highlightedHoles(), QVector<int>({4}));
    // A new hole click replaces the previous highlight rather than adding to it.
    m_dock.handleItemClick(findId(holeTree(), 200002), 0);
    EXPECT_EQ(highlightedHoles(), QVector<int>({2}));
    // A diameter group (id 200001, like hole 1 under group 0) highlights no hole.
    m_dock.handleItemClick(holeTree()->topLevelItem(3), 0);
    EXPECT_TRUE(highlightedHoles().isEmpty());
    m_dock.handleItemClick(findId(holeTree(), 200002), 0);
    // Another column does nothing.
    m_dock.handleItemClick(findId(holeTree(), 200001), 1);
    EXPECT_EQ(highlightedHoles(), QVector<int>({2}));

    // A clamp or probe item changes no flag but clears the highlights.
    bool kinds[FIXTURE_TYPE_COUNT];
    // A copy of every kind's visibility, compared at the end to show that these clicks changed
    // none of them.
    std::copy(m_scene.m_kindVisible, m_scene.m_kindVisible + FIXTURE_TYPE_COUNT, kinds);
    m_dock.handleItemClick(findId(clampTree(), 10002), 0);
    EXPECT_TRUE(highlightedHoles().isEmpty());
    m_dock.handleItemClick(findId(holeTree(), 200001), 0);
    m_dock.handleItemClick(probeTree()->topLevelItem(1), 0);
    // The clamp's "Parts" row (id 128) is disabled, yet a click on it still clears the highlights.
    m_dock.handleItemClick(findId(clampTree(), 128), 0);
    EXPECT_TRUE(highlightedHoles().isEmpty());
    EXPECT_TRUE(std::equal(kinds, kinds + FIXTURE_TYPE_COUNT, m_scene.m_kindVisible));
    EXPECT_EQ(m_scene.m_holeColorMode, 3);
    EXPECT_TRUE(m_scene.m_fixtureLibrary.entry(3)->visible);
}

TEST_F(WorkspaceTreesTest, FastenerOfAHighLibraryEntryIsNeverTakenForAHole)
{
    // With twenty entries, entry 19's fastener at stage position 1 gets the id 200001, which
    // in the Hole tree would name hole 1.
    for (int k = 4; k < 20; ++k)
        m_scene.m_fixtureLibrary.addEntry(FIXTURE_FASTENER)->name = QString("E%1").arg(k);
    // Renaming fixture 1 moves it under the E19 set, where it gets id 200001.
    m_stage->fixture(1)->name = "E19";
    m_dock.fillFastenerTree();
    QTreeWidgetItem* item = findId(m_dock.ffeTree(), 200001);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->parent()->text(0), "E19");
    // A highlight set beforehand. The empty result then shows that the click cleared it and
    // highlighted neither hole 1 nor any other hole.
    m_scene.m_holes[3]->highlighted = true;
    m_dock.handleItemClick(item, 0);
    EXPECT_TRUE(highlightedHoles().isEmpty());
}

TEST_F(WorkspaceTreesTest, RightClickOnAFastenerAsksForItsForceDistribution)
{
    m_dock.fillFastenerTree();
    // Records each forceHistogramRequested emission with its arguments.
    QSignalSpy spy(&m_dock, &nyWinWork::forceHistogramRequested);
    // 40004 is the fastener at stage position 4, which sits in hole 4. Both integer arguments
    // therefore read 4 in this case.
    m_dock.handleFastenerRightClick(findId(m_dock.ffeTree(), 40004), 0);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 4);
    EXPECT_EQ(spy[0][1].toInt(), 4);
    // The colour sent is the fastener's own, not its entry's.
    EXPECT_EQ(spy[0][2].value<QColor>(), QColor(0, 255, 0));
    // A set item, another column, a fixture index beyond the stage: nothing.
    m_dock.handleFastenerRightClick(findId(m_dock.ffeTree(), 10003), 0);
    m_dock.handleFastenerRightClick(findId(m_dock.ffeTree(), 40001), 1);
    // The item is kept while the stage shrinks, to click it after its fixture is gone.
    QTreeWidgetItem* stale = findId(m_dock.ffeTree(), 40004);
    // Removal goes from the highest position down, so each index still names the intended fixture.
    // Four fixtures remain, and index 4 lies beyond the stage.
    for (int i : {6, 5, 4})
        m_scene.removeStageFixture(i, false);
    m_dock.handleFastenerRightClick(stale, 0);
    // None of the three clicks emitted, so the count is still the single earlier emission.
    EXPECT_EQ(spy.size(), 1);
}

TEST_F(WorkspaceTreesTest, CurrentFastenerItemHighlightsItsFixtures)
{
    m_dock.fillFastenerTree();
    QTreeWidget* tree = m_dock.ffeTree();
    QTreeWidgetItem* child = findId(tree, 40004);
    // Called as the tree calls it on a current-item change, with the new item and the previous
    // one. The new item becomes selected.
    m_dock.onItemChangedFastener(child, nullptr);
    EXPECT_TRUE(child->isSelected());
    for (int i = 0; i < m_stage->fixtureCount(); ++i)
        EXPECT_EQ(m_stage->fixture(i)->highlighted, i == 4) << i;

    // A set item highlights every fixture of its name (the rivet named E3 too).
    QTreeWidgetItem* set = findId(tree, 10003);
    m_dock.onItemChangedFastener(set, child);
    // The previous item loses its selection when the current one changes.
    EXPECT_FALSE(child->isSelected());
    EXPECT_TRUE(set->isSelected());
    for (int i = 0; i < m_stage->fixtureCount(); ++i)
        EXPECT_EQ(m_stage->fixture(i)->highlighted, i == 0 || i == 1 || i == 4) << i;

    // A fixed item only clears them.
    m_dock.onItemChangedFastener(tree->topLevelItem(0), set);
    for (int i = 0; i < m_stage->fixtureCount(); ++i)
        EXPECT_FALSE(m_stage->fixture(i)->highlighted) << i;
}

// The window as the stage edits reach it: the test's scene, an undo stack and the script
// lines written.
class StageUndoWindow : public nyUndoWindow
{
public:
    // Registers this object as the window that stage edits reach. The destructor unregisters it
    // before the object goes away.
    explicit StageUndoWindow(nyNetScene* scene) : m_scene(scene) { install(this); }
    ~StageUndoWindow() override { install(nullptr); }
    nyNetScene* scene() const override { return m_scene; }
    // Keeps each script line in order so the tests can compare them. The return value is always 0.
    int appendScriptLine(const QString& line) override
    {
        m_lines << line;
        return 0;
    }
    // QUndoStack::push runs the command's redo(), so the edit itself happens during this call.
    void pushCommand(QUndoCommand* command) override { m_stack.push(command); }

    nyNetScene* m_scene;
    QUndoStack m_stack;
    QStringList m_lines;
};

// Three stages: "Tacking" (parts 0 and 1, a gravity load that is on), an unnamed one
// (part 1 only, current) and "Final", with a gravity file in the test folder giving (0, 0, -2).
class StageTreeTest : public WorkspaceTreesTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so m_stage already exists as stage 0 with its seven fixtures.
        WorkspaceTreesTest::SetUp();
        m_stage->setName("Tacking");
        m_stage->setStageParts({0, 1});
        // A file name is recorded, but the gravity below is set directly. The stage row shows
        // "Gravity (0.5; 0; -9.81)".
        m_stage->setGravityLoadFile("load.txt");
        m_stage->setGravity(nyV3d{0.5f, 0.0f, -9.81f});
        m_stage->setGravityOn(true);
        // The stage is left without a name and is shown as "Stage#1".
        auto* second = new nyOperationStage;
        second->setStageParts({1});
        // The second stage's only fixture is an E1 fastener in hole 3. The FFE tab shows the E1
        // set while this stage is current.
        second->addFixture(makeFixture<nyFastenerTerm>("E1", 3));
        m_scene.appendStage(second);
        auto* third = new nyOperationStage;
        third->setName("Final");
        QFile file(m_dir.file("gravity.txt"));
        file.open(QIODevice::WriteOnly);
        // Value 2 along direction (0, 0, -1). Once the stage is made current its gravity reads (0,
        // 0, -2); before that its row shows (0; 0; 0).
        file.write("Value = 2\r\nDirection = 0 0 -1\r\n");
        file.close();
        third->setGravityLoadFile(m_dir.file("gravity.txt"));
        m_scene.appendStage(third);
        m_scene.setCurrentStage(1);
        // Called after the current stage changes, so the holes are set up for stage 1's fixtures.
        m_scene.attachStageFixturesToHoles();
        // Cleared so each test can see whether its edit sets the computation pending.
        m_scene.m_needsComputation = false;
        // The Operations tree lies in the dock, so that its menu refills the dock's trees.
        m_tree = m_dock.operationTree();
    }

    QStringList stageNames() const
    {
        QStringList names;
        for (const nyOperationStage* stage : m_scene.m_stages)
            names << stage->name();
        return names;
    }

    nyTestDir m_dir;
    nyScriptedDialogs m_dialogs;
    nyWinTreeOperation* m_tree = nullptr;
    // Declared last, so it is constructed after the base's scene and destroyed before it.
    StageUndoWindow m_undo{&m_scene};
};

TEST_F(StageTreeTest, FillListsEveryStageWithItsCountsAndLoad)
{
    m_dock.fillStageTree();
    EXPECT_EQ(m_tree->headerItem()->text(0), "Sequential stages");
    EXPECT_EQ(m_tree->headerItem()->text(1), "Value");
    // Stage 0's counts, worked from SetUp: fasteners at positions 1, 4 and 5 give 3, with one
    // drill and one rivet. The clamp and the probe are not counted. "Final" has no parts set and
    // shows no part rows.
    EXPECT_EQ(dump(m_tree), Lines({"Tacking #0",
                                   "  Skin #0 | included in computations",
                                   "  Frame #100 | included in computations",
                                   "  Number of holes #1000 | 6",
                                   "  Number of fasteners #1000 | 3",
                                   "  Number of drills #2000 | 1",
                                   "  Number of rivets #3000 | 1",
                                   "  External load #4000 [x] | Gravity (0.5; 0; -9.81)",
                                   "Stage#1 #1",
                                   "  Frame #0 | included in computations",
                                   "  Number of holes #1001 | 6",
                                   "  Number of fasteners #1001 | 1",
                                   "  Number of drills #2001 | 0",
                                   "  Number of rivets #3001 | 0",
                                   "  External load #4001 [ ] | No load",
                                   "Final #2",
                                   "  Number of holes #1002 | 6",
                                   "  Number of fasteners #1002 | 0",
                                   "  Number of drills #2002 | 0",
                                   "  Number of rivets #3002 | 0",
                                   "  External load #4002 [ ] | Gravity (0; 0; 0)"}));
    // Rows are enabled only: they cannot be selected, nor their load box be checked by hand.
    EXPECT_EQ(m_tree->topLevelItem(0)->child(6)->flags(), Qt::ItemIsEnabled);
    EXPECT_EQ(m_tree->topLevelItem(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // The current stage is selected, after every refill; nothing is expanded.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_FALSE(m_tree->topLevelItem(0)->isSelected());
        EXPECT_TRUE(m_tree->topLevelItem(1)->isSelected());
        EXPECT_FALSE(m_tree->topLevelItem(1)->isExpanded());
        m_dock.fillStageTree();
    }
}

TEST_F(StageTreeTest, ExternalLoadRowSwitchesTheLoadAndSetsTheCalculationPending)
{
    m_dock.fillStageTree();
    // Row 4000 is stage 0's "External load". A click switches that stage's gravity off even though
    // stage 1 is current.
    m_dock.onItemClickOperations(findId(m_tree, 4000), 0);
    EXPECT_FALSE(m_scene.m_stages[0]->gravityOn());
    EXPECT_TRUE(m_scene.m_needsComputation);
    // The services receive calculation state 1 on this change.
    EXPECT_EQ(m_services.m_lastCalcState, 1);
    // The tree is refilled, so a fresh lookup of the row shows the new state.
    EXPECT_EQ(findId(m_tree, 4000)->checkState(0), Qt::Unchecked);
    // The current stage stays current and selected.
    EXPECT_EQ(m_scene.m_currentStage, 1);
    EXPECT_TRUE(m_tree->topLevelItem(1)->isSelected());

    m_scene.m_needsComputation = false;
    m_dock.onItemClickOperations(findId(m_tree, 4000), 0);
    EXPECT_TRUE(m_scene.m_stages[0]->gravityOn());
    EXPECT_TRUE(m_scene.m_needsComputation);
    EXPECT_EQ(findId(m_tree, 4000)->checkState(0), Qt::Checked);

    // Other rows change nothing.
    m_scene.m_needsComputation = false;
    // Row 1001 is stage 1's "Number of holes". Clicking it changes no load and sets nothing
    // pending.
    m_dock.onItemClickOperations(findId(m_tree, 1001), 0);
    EXPECT_FALSE(m_scene.m_needsComputation);
    EXPECT_TRUE(m_scene.m_stages[0]->gravityOn());
}

TEST_F(StageTreeTest, ClickingAStageMakesItCurrentAndReloadsItsGravity)
{
    m_dock.fillStageTree();
    m_dock.fillFastenerTree();
    // The current stage: nothing changes, the tabs are refilled.
    m_dock.onItemClickOperations(m_tree->topLevelItem(1), 0);
    EXPECT_EQ(m_scene.m_currentStage, 1);
    EXPECT_FALSE(m_scene.m_needsComputation);
    EXPECT_EQ(m_dock.ffeTree()->topLevelItem(2)->text(0), "E1");

    // Another stage, selected by the click.
    m_tree->topLevelItem(2)->setSelected(true);
    m_dock.onItemClickOperations(m_tree->topLevelItem(2), 0);
    EXPECT_EQ(m_scene.m_currentStage, 2);
    EXPECT_TRUE(m_scene.m_stages[2]->isCurrent());
    EXPECT_FALSE(m_scene.m_stages[1]->isCurrent());
    // Becoming current reads the stage's gravity file, giving (0, 0, -2).
    EXPECT_EQ(m_scene.m_stages[2]->gravity().z, -2.0f);
    // "Final" has no fixtures, so only the two fixed parents remain.
    EXPECT_EQ(m_dock.ffeTree()->topLevelItemCount(), 2);
    EXPECT_TRUE(m_tree->topLevelItem(2)->isSelected());
    EXPECT_EQ(findId(m_tree, 4002)->text(1), "Gravity (0; 0; -2)");

    // The first stage: its fixtures are listed, its holes hold them.
    m_tree->topLevelItem(0)->setSelected(true);
    m_dock.onItemClickOperations(m_tree->topLevelItem(0), 0);
    EXPECT_EQ(m_scene.m_currentStage, 0);
    EXPECT_EQ(findId(m_dock.ffeTree(), 40004)->text(0), "H4, F = 300 daN, D = 6.4 mm");
    // Back on stage 0, hole 4 again holds that stage's fixture at position 4.
    EXPECT_EQ(m_scene.m_holes[4]->installedFixture, m_stage->fixture(4));
    EXPECT_EQ(clampTree()->topLevelItem(1)->text(0), "C1");
}

TEST_F(StageTreeTest, DeletingAsksFirstAndMovesTheCurrentStage)
{
    m_dock.fillStageTree();
    m_dock.fillFastenerTree();
    // No keeps the stages.
    m_tree->m_menuStage = 1;
    m_dialogs.answer(int(QMessageBox::No));
    // Answering No keeps all three stages. The one question box shown is the only dialog.
    m_tree->m_actionDelete->trigger();
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "question");
    EXPECT_EQ(m_dialogs.m_shown[0].title, "Stage deletion");
    EXPECT_EQ(m_dialogs.m_shown[0].text, "\n Are you sure you want to delete the stage?\n");
    EXPECT_EQ(m_dialogs.m_shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(m_scene.m_stages.size(), 3);

    // Deleting the current stage makes stage 0 current, and the tabs show its fixtures.
    m_dialogs.answer(int(QMessageBox::Yes));
    m_tree->m_actionDelete->trigger();
    EXPECT_EQ(stageNames(), QStringList({"Tacking", "Final"}));
    EXPECT_EQ(m_scene.m_currentStage, 0);
    EXPECT_EQ(m_tree->topLevelItemCount(), 2);
    EXPECT_TRUE(m_tree->topLevelItem(0)->isSelected());
    EXPECT_EQ(m_dock.ffeTree()->topLevelItem(2)->text(0), "E3");

    // Deleting the rest leaves no current stage and empty fixture tabs.
    for (int left = 2; left > 0; --left) {
        m_tree->m_menuStage = left - 1;
        m_dialogs.answer(int(QMessageBox::Yes));
        m_tree->m_actionDelete->trigger();
    }
    EXPECT_TRUE(m_scene.m_stages.isEmpty());
    EXPECT_EQ(m_scene.m_currentStage, -1);
    EXPECT_EQ(m_tree->topLevelItemCount(), 0);
    EXPECT_EQ(m_dock.ffeTree()->topLevelItemCount(), 2);
    EXPECT_EQ(clampTree()->topLevelItemCount(), 1);
    // With no stage left, the holes hold no fixture.
    EXPECT_EQ(m_scene.m_holes[1]->installedFixture, nullptr);
}

TEST_F(StageTreeTest, CopyAppendsAStageOfTheSameName)
{
    m_dock.fillStageTree();
    m_tree->m_menuStage = 0;
    // The copy is appended last under the same name and is not made current. The current stage
    // stays 1 and nothing is set pending.
    m_tree->m_actionCopy->trigger();
    EXPECT_EQ(stageNames(), QStringList({"Tacking", "", "Final", "Tacking"}));
    EXPECT_EQ(m_scene.m_stages[3]->fixtureCount(), m_stage->fixtureCount());
    EXPECT_FALSE(m_scene.m_stages[3]->isCurrent());
    EXPECT_EQ(m_scene.m_currentStage, 1);
    EXPECT_FALSE(m_scene.m_needsComputation);
    ASSERT_EQ(m_tree->topLevelItemCount(), 4);
    EXPECT_EQ(m_tree->topLevelItem(3)->text(0), "Tacking");
    // Row 1003 is "Number of holes" of the new fourth stage.
    EXPECT_EQ(findId(m_tree, 1003)->text(1), "6");
}

TEST_F(StageTreeTest, RenameTakesTheEditedNameEvenAnEmptyOne)
{
    m_dock.fillStageTree();
    QString typed;
    QString title;
    // Replaces running the dialog. The hook types the text, ends the editing and returns the
    // dialog's result, which the editing's end has already set.
    nyDialogRunner::install([&](QDialog& dialog) {
        title = dialog.windowTitle();
        auto* edit = dialog.findChild<QLineEdit*>("m_name");
        edit->setText(typed);
        emit edit->editingFinished();
        return dialog.result();
    });
    m_tree->m_menuStage = 0;
    // An empty name is taken as typed. The stage row then falls back to "Stage#" and the index.
    typed = "";
    m_tree->m_actionRename->trigger();
    EXPECT_EQ(title, "Rename stage");
    EXPECT_EQ(stageNames(), QStringList({"", "", "Final"}));
    EXPECT_EQ(m_tree->topLevelItem(0)->text(0), "Stage#0");

    m_tree->m_menuStage = 2;
    typed = "Riveting";
    m_tree->m_actionRename->trigger();
    EXPECT_EQ(stageNames(), QStringList({"", "", "Riveting"}));
    EXPECT_EQ(m_tree->topLevelItem(2)->text(0), "Riveting");
    EXPECT_FALSE(m_scene.m_needsComputation);
    // Removes the hook so later dialogs run normally.
    nyDialogRunner::install({});
}

// Every stage edit of the tab is one undo step that writes the script line repeating it, and its
// Undo gives back the stages, the current one and the holes' fixtures as they were.
TEST_F(StageTreeTest, EachStageEditIsOneUndoStepWithItsScriptLines)
{
    // A snapshot of every stage's name, fixture count and current flag, the current index, and
    // each hole's fixture name or "-". Undo must restore all of them.
    const auto state = [&] {
        QStringList lines;
        for (const nyOperationStage* stage : m_scene.m_stages)
            lines << QString("%1 %2 %3").arg(stage->name()).arg(stage->fixtureCount())
                         .arg(stage->isCurrent());
        lines << QString("current %1").arg(m_scene.m_currentStage);
        for (const nyHoleTerm* h : m_scene.m_holes)
            lines << QString("hole %1").arg(h->installedFixture ? h->installedFixture->name
                                                                : QString("-"));
        return lines;
    };
    nyDialogRunner::install([](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>("m_name");
        // The comma and quotes show how the name is escaped in the script line.
        edit->setText("Drilled, \"final\"");
        emit edit->editingFinished();
        return dialog.result();
    });
    struct Case
    {
        const char* what;
        std::function<void()> act;
        QStringList lines;     // written by the edit
        QStringList undoLines; // written by its Undo
    };
    // The cases run in order on one scene. Each one is undone at the end, so every case starts
    // from the same stages.
    const std::vector<Case> cases = {
        {"click",
         [&] {
             m_dock.fillStageTree();
             m_tree->topLevelItem(0)->setSelected(true);
             m_dock.onItemClickOperations(m_tree->topLevelItem(0), 0);
         },
         {"SetCurrentStage(0);"},
         {"SetCurrentStage(1);"}},
        {"copy",
         [&] {
             m_tree->m_menuStage = 0;
             m_tree->m_actionCopy->trigger();
         },
         {"CopyStage(0);"},
         {"RemoveLastStage();", "SetCurrentStage(1);"}},
        {"rename",
         [&] {
             m_tree->m_menuStage = 2;
             m_tree->m_actionRename->trigger();
         },
         {"RenameStage(2, \"Drilled, \\\"final\\\"\");"},
         {"RenameStage(2, \"Final\");"}},
        {"delete current",
         [&] {
             m_tree->m_menuStage = 1;
             m_dialogs.answer(int(QMessageBox::Yes));
             m_tree->m_actionDelete->trigger();
         },
         {"DeleteStage(1);"},
         {"RestoreStage(1);", "SetCurrentStage(1);"}},
    };
    // For each case: one edit gives one undo command with its script lines. Undo restores the
    // snapshot and writes its own lines, and redo gives back the edited state.
    for (const Case& c : cases) {
        m_dock.fillStageTree();
        const QStringList before = state();
        m_undo.m_lines.clear();
        c.act();
        EXPECT_NE(state(), before) << c.what;
        EXPECT_EQ(m_undo.m_stack.count(), 1) << c.what;
        EXPECT_FALSE(m_undo.m_stack.isClean()) << c.what;
        EXPECT_EQ(m_undo.m_lines, c.lines) << c.what;
        const QStringList after = state();
        m_undo.m_lines.clear();
        m_undo.m_stack.undo();
        EXPECT_EQ(state(), before) << c.what;
        EXPECT_EQ(m_undo.m_lines, c.undoLines) << c.what;
        m_undo.m_stack.redo();
        EXPECT_EQ(state(), after) << c.what;
        // The final undo and clear leave the scene and an empty stack for the next case.
        m_undo.m_stack.undo();
        m_undo.m_stack.clear();
    }
    nyDialogRunner::install({});
}

TEST(RenameStage, FormAndEndingsOfTheEditing)
{
    nyNetScene scene(nullptr);
    auto* stage = new nyOperationStage;
    stage->setName("Old");
    scene.appendStage(stage);

    nyRenameStage dialog(0, nullptr);
    // The form's object name, size, label and field geometry are checked exactly as built.
    EXPECT_EQ(dialog.objectName(), "Stage_Rename");
    EXPECT_EQ(dialog.size(), QSize(317, 63));
    EXPECT_EQ(dialog.m_form.label_5->text(), "New stage name");
    EXPECT_EQ(dialog.m_form.m_name->geometry(), QRect(110, 20, 181, 20));
    EXPECT_TRUE(dialog.m_newName.isEmpty());

    // Without a project the name is kept and the dialog stays open.
    dialog.m_form.m_name->setText("New");
    emit dialog.m_form.m_name->editingFinished();
    EXPECT_EQ(dialog.m_newName, "New");
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(stage->name(), "Old");

    nyWinWork::overrideScene(&scene);
    // With the scene set, ending the same editing accepts the dialog and renames stage 0 to the
    // stored "New".
    emit dialog.m_form.m_name->editingFinished();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(stage->name(), "New");

    // No stage, or one beyond the list: rejected, nothing renamed.
    for (int index : {-1, 1}) {
        nyRenameStage other(index, nullptr);
        other.m_form.m_name->setText("Other");
        emit other.m_form.m_name->editingFinished();
        EXPECT_EQ(other.result(), int(QDialog::Rejected)) << index;
    }
    EXPECT_EQ(stage->name(), "New");
    nyWinWork::overrideScene(nullptr);
}

// Escape and the window's close leave the name as it was, also when a text was typed or the
// field was emptied: the field's focus leaving as the dialog hides is no end of the editing.
TEST(RenameStage, EscapeAndCloseKeepTheName)
{
    nyNetScene scene(nullptr);
    auto* stage = new nyOperationStage;
    stage->setName("Old");
    scene.appendStage(stage);
    nyWinWork::overrideScene(&scene);
    for (const bool escape : {true, false}) {
        // Each way of closing is tried with no text typed and with "Typed". SCOPED_TRACE names the
        // combination in any failure.
        for (const QString typed : {QString(), QStringLiteral("Typed")}) {
            SCOPED_TRACE((escape ? "Escape, " : "close, ") + typed.toStdString());
            nyRenameStage dialog(0, nullptr);
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            dialog.m_form.m_name->setFocus();
            // Processes the activation and focus events so the field really has focus before the
            // keys are sent.
            QApplication::processEvents();
            ASSERT_TRUE(dialog.m_form.m_name->hasFocus());
            QTest::keyClicks(dialog.m_form.m_name, typed);
            if (escape)
                QTest::keyClick(dialog.m_form.m_name, Qt::Key_Escape);
            else
                dialog.close();
            // Lets the focus change from the hiding dialog arrive. This end of the field's focus
            // must not rename the stage.
            QApplication::processEvents();
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
            EXPECT_EQ(stage->name(), "Old");
        }
    }
    nyWinWork::overrideScene(nullptr);
}

} // namespace

namespace {

// The sample lap joint opened as the program opens it: every tab shows it.
TEST(WorkspaceSample, TheTabsListTheSampleProject)
{
    nyTestDir dir;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    nySampleLayout layout;
    layout.columns = 16;
    layout.rows = 4;
    // Returns the project's path, or an empty string on failure.
    const QString project = writeSampleProject(dir.file("sample"), layout);
    ASSERT_FALSE(project.isEmpty());
    nyNetScene scene(nullptr);
    // openProject gives 0 on success.
    ASSERT_EQ(scene.openProject(project), 0);
    ASSERT_TRUE(scene.loadFixtureLibrary(project));
    nyWinWork::overrideScene(&scene);
    // Only the Geometry and Initial gap fills are called below, yet the test expects the
    // Operations, FFE and Hole tabs to be filled as well.
    nyWinWork dock(nullptr);
    dock.fillGeometryTree();
    dock.fillInitGapTree();

    const QStringList stages = sampleStageNames();
    ASSERT_EQ(dock.operationTree()->topLevelItemCount(), stages.size());
    for (int i = 0; i < stages.size(); ++i)
        EXPECT_EQ(dock.operationTree()->topLevelItem(i)->text(0), stages[i]);
    const QVector<QPoint> holes = sampleHoles(layout);
    // "Number of holes" is the fifth row from the end of a stage, before the fastener, drill,
    // rivet and load rows, as in the stage tree test.
    QTreeWidgetItem* holeRows = dock.operationTree()->topLevelItem(0)->child(
        dock.operationTree()->topLevelItem(0)->childCount() - 5);
    EXPECT_EQ(holeRows->text(0), "Number of holes");
    EXPECT_EQ(holeRows->text(1), QString::number(holes.size()));

    // The current stage's fasteners, each under its library entry; the holes by diameter.
    int fasteners = 0;
    QTreeWidget* ffe = dock.ffeTree();
    // Starts at 2 to skip "Inlay FFE" and "Color by". Every later top-level item is a set whose
    // children are fasteners.
    for (int i = 2; i < ffe->topLevelItemCount(); ++i)
        fasteners += ffe->topLevelItem(i)->childCount();
    EXPECT_EQ(fasteners, sampleFastenedHoles(layout, scene.m_currentStage).size());
    EXPECT_GT(fasteners, 0);
    int listed = 0;
    // Likewise skips "Inlay Hole" and "Color by". Each diameter group's children are its holes,
    // and together they cover every hole.
    for (int i = 2; i < dock.m_treeHole->topLevelItemCount(); ++i)
        listed += dock.m_treeHole->topLevelItem(i)->childCount();
    EXPECT_EQ(listed, holes.size());
    // Parts and the net on the Geometry tab.
    ASSERT_NE(dock.m_partsRoot, nullptr);
    EXPECT_EQ(dock.m_partsRoot->childCount(), 2);
    // The second top-level item of the Geometry tree holds the calculation nets.
    EXPECT_EQ(dock.m_treeGeometry->topLevelItem(1)->text(0), "Calculation nets");
    EXPECT_GE(dock.m_treeGeometry->topLevelItem(1)->childCount(), 1);
    nyWinWork::overrideScene(nullptr);
}

} // namespace
