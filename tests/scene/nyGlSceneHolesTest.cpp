/*
 * Tests for the scene's bookkeeping of holes and fixtures. Holes live in m_scene.m_holes and
 * fixtures in the current nyOperationStage, linked in both directions by each fixture's holeIndex
 * and each hole's installedFixture pointer. Each test starts from five holes and one current
 * stage. nyRecordingServices records the calculation state the scene reports and nyScriptedDialogs
 * captures the message boxes it shows. The tests check that installing, inserting and adding take
 * copies and leave the caller's prototype alone, and that refusals change nothing and raise no
 * mark. They also check that removals and hole deletions keep every stage's references consistent,
 * and that ranges, distances, moves, glyphs and hole links take their numbers from the holes.
 */
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlCone.h"
#include "scene/nyGlSphere.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Five holes through parts 0 and 1 with the display-frame normal (0, 1, 0), sizes 1.0 .. 1.4,
// sub-areas 10 .. 14 and one complex node each, and one empty current stage.
class SceneHoles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each hole gets distinct per-index values (pivot cell 100 + i, complex nodes 20 + i and
        // 30 + i, pivot x = i). A fixture's copied fields therefore show which hole they came
        // from.
        for (int i = 0; i < 5; ++i) {
            auto* h = new nyHoleTerm;
            h->name = QString("H%1").arg(i);
            h->size = 1.0f + 0.1f * i;
            h->normal = {0.0f, 1.0f, 0.0f};
            h->subAreaIndex = 10 + i;
            h->pivotPartIndex = 0;
            h->pivotCellIndex = 100 + i;
            h->pivotPosition = {float(i), 0.0f, 0.0f};
            h->uTexCoord = 0.25f;
            h->vTexCoord = 0.75f;
            h->partIndices = {0, 1};
            h->posStart = {{float(i), 0.0f, 0.0f}, {float(i), 0.0f, 1.0f}};
            h->posEnd = {{float(i), 0.0f, 1.0f}, {float(i), 0.0f, 2.0f}};
            h->netComplexNodes = {20 + i, 30 + i};
            m_scene.m_holes.append(h);
        }
        m_stage = new nyOperationStage;
        // The stage is made current in two ways: through the scene's m_currentStage index and
        // through the stage's own flag.
        m_scene.appendStage(m_stage);
        m_scene.m_currentStage = 0;
        m_stage->setCurrent(true);
        // Setup itself may report state, so its marks are cleared before any test looks at them.
        clearMarks();
    }

    void clearMarks()
    {
        m_services.m_calls.clear();
        // -1 stands for "no state reported"; expectMarked compares against it.
        m_services.m_lastCalcState = -1;
        m_scene.m_needsComputation = false;
    }

    // The calculation state shown since the last clearMarks (-1: none) with the flag set.
    void expectMarked(int state)
    {
        EXPECT_EQ(m_services.m_lastCalcState, state);
        EXPECT_TRUE(m_scene.m_needsComputation);
    }

    void expectUnmarked()
    {
        // Unmarked means no service call at all and the computation flag still clear.
        EXPECT_TRUE(m_services.m_calls.isEmpty());
        EXPECT_FALSE(m_scene.m_needsComputation);
    }

    static std::unique_ptr<nyFixtureTerm> prototype(int type, const QString& name, float forceN)
    {
        // createTerm's result is cast without a check, so type must name a fixture kind. The pivot
        // (9, 9, 9) matches no hole, so a copy that took the hole's pivot instead would show.
        std::unique_ptr<nyFixtureTerm> t(static_cast<nyFixtureTerm*>(createTerm(type)));
        t->name = name;
        t->forceN = forceN;
        t->diameter = 0.8f;
        t->pivotPosition = {9.0f, 9.0f, 9.0f};
        return t;
    }

    // Returns null when the stage entry at i is not an nyFixtureTerm.
    nyFixtureTerm* fixtureAt(int i) { return dynamic_cast<nyFixtureTerm*>(m_stage->fixture(i)); }

    nyRecordingServices m_services; // installed before the scene reports its state
    nyScriptedDialogs m_dialogs;
    // Members are built in declaration order, so the services and dialogs exist before the scene
    // is constructed and outlive it on teardown.
    nyNetScene m_scene{nullptr};
    nyOperationStage* m_stage = nullptr;
};

} // namespace

TEST_F(SceneHoles, LookupsByIndexAndPointer)
{
    EXPECT_EQ(m_scene.hole(0), m_scene.m_holes[0]);
    EXPECT_EQ(m_scene.hole(4), m_scene.m_holes[4]);
    // hole() returns null outside [0, 5) rather than indexing out of range.
    EXPECT_EQ(m_scene.hole(-1), nullptr);
    EXPECT_EQ(m_scene.hole(5), nullptr);
    nyHoleTerm stranger;
    // A pointer not in the list maps to -1, and the result keeps the order of the query.
    EXPECT_EQ(m_scene.holeIndices({m_scene.m_holes[3], &stranger, m_scene.m_holes[0]}),
              QVector<int>({3, -1, 0}));

    // The prototype's unique_ptr deletes it at the end of the statement, so the stage must hold
    // its own copy.
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "A", 1.0f).get(), 2));
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_RIVET, "B", 1.0f).get(), 4));
    EXPECT_EQ(m_scene.stageFixtureCount(), 2);
    EXPECT_EQ(m_scene.stageFixture(1), m_stage->fixture(1));
    EXPECT_EQ(m_scene.stageFixture(2), nullptr);
    EXPECT_EQ(m_scene.stageFixture(-1), nullptr);
    EXPECT_EQ(m_scene.fixtureIndices({m_stage->fixture(1), nullptr, m_stage->fixture(0)}),
              QVector<int>({1, -1, 0}));

    std::unique_ptr<nyThroughConnectionTerm> copy(m_stage->fixture(1)->clone());
    // A clone matches by value at stage index 1; changing the name alone breaks the match.
    EXPECT_EQ(m_scene.equalStageFixtureIndex(copy.get()), 1);
    copy->name = "other";
    EXPECT_EQ(m_scene.equalStageFixtureIndex(copy.get()), -1);

    EXPECT_EQ(m_scene.holeOfComplexNode(33), m_scene.m_holes[3]);
    EXPECT_EQ(m_scene.holeOfComplexNode(99), nullptr);
    m_scene.m_holes[4]->netComplexNodes = {21};
    // Hole 4 now also lists node 21, and the lookup returns hole 1 because it scans holes in list
    // order.
    EXPECT_EQ(m_scene.holeOfComplexNode(21), m_scene.m_holes[1]); // the first in hole order
    EXPECT_EQ(m_scene.firstHoleOfSubArea(12), m_scene.m_holes[2]);
    EXPECT_EQ(m_scene.firstHoleOfSubArea(-1), nullptr);

    // A replaced fixture is handed back to the caller, not deleted.
    nyThroughConnectionTerm* previous = m_stage->fixture(0);
    auto* clamp = new nyClampTerm;
    m_scene.setStageFixture(0, clamp);
    EXPECT_EQ(m_stage->fixture(0), clamp);
    // Index 2 is past the two stage entries, so the call leaves the stage as it was.
    m_scene.setStageFixture(2, previous); // beyond the stage: nothing
    EXPECT_EQ(m_scene.stageFixtureCount(), 2);
    // Putting the original back hands the clamp out of the stage again, so the test can delete it
    // here.
    m_scene.setStageFixture(0, previous);
    delete clamp;
}

TEST_F(SceneHoles, NoCurrentStageMeansNoInstalledFixtures)
{
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "A", 1.0f).get(), 0));
    const nyThroughConnectionTerm* installed = m_stage->fixture(0);
    // The fixture stays in the stage, but with no current stage every scene query below sees
    // nothing and every change is refused.
    m_scene.m_currentStage = -1;
    clearMarks();

    EXPECT_EQ(m_scene.stageFixtureCount(), 0);
    EXPECT_EQ(m_scene.stageFixture(0), nullptr);
    EXPECT_EQ(m_scene.stageFixtureIndex(installed), -1);
    EXPECT_TRUE(m_scene.fastenersNamed("A").isEmpty());
    EXPECT_FALSE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "B", 1.0f).get(), 1));
    EXPECT_FALSE(m_scene.installDefaultFastener(0, 1));
    EXPECT_FALSE(m_scene.setHoleFastened(1, true));
    EXPECT_FALSE(m_scene.removeStageFixture(0, false));
    EXPECT_FALSE(m_scene.removeFastenerNamed("A"));
    EXPECT_FALSE(m_scene.setFastenerForce(0, 3.0f));
    nyClampTerm clamp;
    EXPECT_FALSE(m_scene.addTerm(&clamp));
    EXPECT_FALSE(m_scene.insertTerm(&clamp, 0));
    EXPECT_FALSE(m_scene.removeEqualFixture(installed));
    // The stage itself still holds its one fixture after all the refused calls.
    EXPECT_EQ(m_stage->fixtureCount(), 1);
    expectUnmarked();
    // A stale index counts as no stage as well.
    m_scene.m_currentStage = 3;
    EXPECT_EQ(m_scene.stageFixtureCount(), 0);
}

TEST_F(SceneHoles, InstallFixtureSeatsACopyInTheHole)
{
    auto proto = prototype(FIXTURE_FASTENER, "M6", 4.0f);
    // Hole 3's normal is deliberately not unit length, so the force below shows it is used
    // unnormalized.
    m_scene.m_holes[3]->normal = {1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_RIVET, "R", 1.0f).get(), 0));
    clearMarks();

    // Hole 3 follows the rivet in hole 0, so the copy lands at stage position 1 and its index
    // field becomes 1.
    ASSERT_TRUE(m_scene.installFixture(proto.get(), 3));
    ASSERT_EQ(m_stage->fixtureCount(), 2);
    nyFixtureTerm* f = fixtureAt(1);
    ASSERT_NE(f, proto.get());
    EXPECT_EQ(f->type, int(FIXTURE_FASTENER));
    EXPECT_EQ(f->name, "M6");
    EXPECT_EQ(f->diameter, 0.8f);
    EXPECT_EQ(f->index, 1);
    EXPECT_EQ(f->holeIndex, 3);
    EXPECT_EQ(f->subAreaIndex, 13);
    EXPECT_EQ(f->partIndices, m_scene.m_holes[3]->partIndices);
    EXPECT_EQ(f->posStart, m_scene.m_holes[3]->posStart);
    EXPECT_EQ(f->posEnd, m_scene.m_holes[3]->posEnd);
    // Display frame (a, b, c) to model frame (c, a, b); the force follows the normal.
    EXPECT_EQ(f->normal, (nyV3d{3.0f, 1.0f, 2.0f}));
    // The force is forceN times the model-frame normal: 4 * (3, 1, 2) = (12, 4, 8).
    EXPECT_EQ(f->forceX, 12.0f);
    EXPECT_EQ(f->forceY, 4.0f);
    EXPECT_EQ(f->forceZ, 8.0f);
    EXPECT_EQ(f->forceT, 0.0f);
    EXPECT_EQ(m_scene.m_holes[3]->installedFixture, f);
    // Installing adds a clearance record naming hole 3 after the rivet's record.
    ASSERT_EQ(m_stage->holeClearances().size(), 2);
    EXPECT_EQ(m_stage->holeClearances().last()->hole, 3);
    // A plain install reports calculation state 1.
    expectMarked(1);
    EXPECT_EQ(proto->holeIndex, -1); // the prototype stays with the caller, unchanged
}

TEST_F(SceneHoles, InstallFixtureRefusals)
{
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "A", 1.0f).get(), 1));
    nyFixtureTerm* occupant = fixtureAt(0);
    clearMarks();

    auto fastener = prototype(FIXTURE_FASTENER, "B", 1.0f);
    nyClampTerm clamp;
    nyProbeTerm probe;
    nyBlackFixTerm blackFix;
    nyHoleTerm hole;
    struct Case
    {
        const char* what;
        const nyThroughConnectionTerm* proto;
        int hole;
    };
    // The cases cover out-of-range and occupied holes, term kinds that cannot be installed in a
    // hole, and a null prototype. Each must leave the one-fixture stage and both hole pointers as
    // they were.
    const Case cases[] = {{"negative hole", fastener.get(), -1},
                          {"hole past the end", fastener.get(), 5},
                          {"occupied hole", fastener.get(), 1},
                          {"clamp", &clamp, 2},
                          {"probe", &probe, 2},
                          {"black fix", &blackFix, 2},
                          {"hole as prototype", &hole, 2},
                          {"no prototype", nullptr, 2}};
    for (const Case& c : cases) {
        EXPECT_FALSE(m_scene.installFixture(c.proto, c.hole)) << c.what;
        EXPECT_EQ(m_stage->fixtureCount(), 1) << c.what;
    }
    EXPECT_EQ(m_scene.m_holes[1]->installedFixture, occupant);
    EXPECT_EQ(m_scene.m_holes[2]->installedFixture, nullptr);
    expectUnmarked();
}

TEST_F(SceneHoles, DefaultFastenerComesFromTheLibraryOrTheDefaults)
{
    nyFixtureTerm* entry = m_scene.m_fixtureLibrary.addEntry(FIXTURE_RIVET);
    entry->name = "HL10";
    entry->forceN = 5.0f;
    entry->diameter = 4.8f;
    m_scene.m_holes[2]->defaultFastenerName = "HL10";
    m_scene.m_holes[4]->defaultFastenerName = "unknown";

    // The first argument becomes the fixture's index field (7 here), and the hole's name selects
    // the library entry.
    ASSERT_TRUE(m_scene.installDefaultFastener(7, 2));
    nyFixtureTerm* f = fixtureAt(0);
    EXPECT_EQ(f->type, int(FIXTURE_RIVET)); // the entry's own kind
    EXPECT_EQ(f->name, "HL10");
    EXPECT_EQ(f->index, 7);
    EXPECT_EQ(f->diameter, 4.8f);
    EXPECT_EQ(f->holeIndex, 2);
    EXPECT_EQ(f->subAreaIndex, 12);
    // Pivot part, cell, position and texture coordinates are copied from hole 2, not from the
    // library entry.
    EXPECT_EQ(f->pivotPartIndex, 0);
    EXPECT_EQ(f->pivotCellIndex, 102);
    EXPECT_EQ(f->pivotPosition, (nyV3d{2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(f->uTexCoord, 0.25f);
    EXPECT_EQ(f->vTexCoord, 0.75f);
    // Hole 2's display normal (0, 1, 0) becomes model (0, 0, 1), so the entry's force of 5 lands
    // entirely on z.
    EXPECT_EQ(f->normal, (nyV3d{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(f->forceZ, 5.0f);
    EXPECT_EQ(f->forceX, 0.0f);
    EXPECT_EQ(m_scene.m_holes[2]->installedFixture, f);
    // Default installation reports state 2, while installFixture reports 1.
    expectMarked(2);

    // A name missing from the library, or none at all, gives a default fastener of that name.
    nyFastenerTerm defaults;
    struct Case
    {
        int hole;
        QString name;
    };
    for (const Case& c : {Case{4, "unknown"}, Case{0, ""}}) {
        // Appending at the current count puts each default fastener last, where fixtureAt(count -
        // 1) finds it.
        ASSERT_TRUE(m_scene.installDefaultFastener(m_stage->fixtureCount(), c.hole));
        nyFixtureTerm* d = fixtureAt(m_stage->fixtureCount() - 1);
        EXPECT_EQ(d->type, int(FIXTURE_FASTENER));
        EXPECT_EQ(d->name, c.name);
        EXPECT_EQ(d->diameter, defaults.diameter);
        EXPECT_EQ(d->forceN, defaults.forceN);
        EXPECT_EQ(d->holeIndex, c.hole);
    }

    clearMarks();
    EXPECT_FALSE(m_scene.installDefaultFastener(9, 2)); // occupied
    EXPECT_FALSE(m_scene.installDefaultFastener(9, 5));
    EXPECT_FALSE(m_scene.installDefaultFastener(9, -1));
    // After the refused calls, only the three fasteners installed above remain.
    EXPECT_EQ(m_stage->fixtureCount(), 3);
    expectUnmarked();
}

TEST_F(SceneHoles, SetHoleFastenedFillsAndEmptiesHoles)
{
    // "none" names no library entry, so a default fastener is installed.
    m_scene.m_holes[1]->defaultFastenerName = "none";
    ASSERT_TRUE(m_scene.setHoleFastened(1, true));
    ASSERT_EQ(m_stage->fixtureCount(), 1);
    nyThroughConnectionTerm* first = m_stage->fixture(0);
    EXPECT_EQ(m_scene.m_holes[1]->installedFixture, first);
    // The new fixture's index is its stage position, 0.
    EXPECT_EQ(first->index, 0);
    expectMarked(2);

    // An occupied hole keeps its fixture; the call still succeeds and marks the change.
    clearMarks();
    EXPECT_TRUE(m_scene.setHoleFastened(1, true));
    EXPECT_EQ(m_stage->fixtureCount(), 1);
    EXPECT_EQ(m_scene.m_holes[1]->installedFixture, first);
    expectMarked(2);

    clearMarks();
    EXPECT_TRUE(m_scene.setHoleFastened(1, false));
    EXPECT_EQ(m_stage->fixtureCount(), 0);
    EXPECT_EQ(m_scene.m_holes[1]->installedFixture, nullptr);
    expectMarked(2);

    clearMarks();
    // Emptying an empty hole returns false and marks nothing, while filling a filled hole returns
    // true.
    EXPECT_FALSE(m_scene.setHoleFastened(1, false)); // already empty
    EXPECT_FALSE(m_scene.setHoleFastened(5, true));
    EXPECT_FALSE(m_scene.setHoleFastened(-1, false));
    expectUnmarked();
}

TEST_F(SceneHoles, InsertTermPlacesCopiesByKind)
{
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "A", 1.0f).get(), 0));
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "B", 1.0f).get(), 1));
    nyFixtureTerm* previous = fixtureAt(1);
    clearMarks();

    // A drill naming hole 1 overwrites the hole's pointer and goes in at position 0.
    auto drill = prototype(FIXTURE_DRILL, "D", 2.0f);
    // The drill's own index 42 is kept rather than renumbered to its position.
    drill->holeIndex = 1;
    drill->index = 42;
    ASSERT_TRUE(m_scene.insertTerm(drill.get(), 0));
    ASSERT_EQ(m_stage->fixtureCount(), 3);
    auto* d = dynamic_cast<nyDrillTerm*>(m_stage->fixture(0));
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d, drill.get());
    EXPECT_EQ(d->index, 42);
    // Hole 1's sub-area 11 and model normal are taken over, and forceN 2 goes to z.
    EXPECT_EQ(d->subAreaIndex, 11);
    EXPECT_EQ(d->normal, (nyV3d{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(d->forceZ, 2.0f);
    EXPECT_EQ(d->partIndices, QVector<int>({0, 1}));
    // The force is given to the first listed part only; the second part gets 0.
    EXPECT_EQ(d->partForces, QVector<float>({2.0f, 0.0f}));
    // Hole 1 now points at the drill even though B was installed there. B itself stays in the
    // stage, pushed to position 2.
    EXPECT_EQ(m_scene.m_holes[1]->installedFixture, d);
    EXPECT_EQ(m_stage->fixture(2), previous);
    expectMarked(1);

    // A fixture naming no hole is inserted but stays out of the hole relation.
    drill->holeIndex = 17;
    ASSERT_TRUE(m_scene.insertTerm(drill.get(), 3)); // the bound itself appends
    EXPECT_EQ(m_stage->fixtureCount(), 4);
    for (const nyHoleTerm* h : m_scene.m_holes)
        EXPECT_NE(h->installedFixture, m_stage->fixture(3));

    nyClampTerm clamp;
    clamp.name = "C";
    // A clamp goes into the fixture list at the given position, with no hole involved.
    ASSERT_TRUE(m_scene.insertTerm(&clamp, 1));
    EXPECT_EQ(m_stage->fixture(1)->name, "C");

    // Holes go into the hole list at the position, empty whatever the original held.
    nyHoleTerm extra;
    extra.name = "X";
    extra.installedFixture = previous;
    // The hole is inserted at index 2 of the hole list, and the old hole 2 ("H2") moves to index
    // 3.
    ASSERT_TRUE(m_scene.insertTerm(&extra, 2));
    ASSERT_EQ(m_scene.m_holes.size(), 6);
    EXPECT_EQ(m_scene.m_holes[2]->name, "X");
    EXPECT_EQ(m_scene.m_holes[2]->installedFixture, nullptr);
    EXPECT_EQ(m_scene.m_holes[3]->name, "H2");

    clearMarks();
    EXPECT_FALSE(m_scene.insertTerm(&extra, 7)); // bound: the hole count
    EXPECT_FALSE(m_scene.insertTerm(&extra, -1));
    // Six fails because five fixtures are present; hole insertion allows up to six because six
    // holes are present.
    EXPECT_FALSE(m_scene.insertTerm(&clamp, 6)); // bound: the fixture count
    EXPECT_FALSE(m_scene.insertTerm(nullptr, 0));
    EXPECT_EQ(m_scene.m_holes.size(), 6);
    EXPECT_EQ(m_stage->fixtureCount(), 5);
    expectUnmarked();
}

TEST_F(SceneHoles, AddTermAppendsRenumberedCopies)
{
    nyClampTerm clamp;
    clamp.name = "old";
    // Adding the same clamp twice gives two separate copies.
    ASSERT_TRUE(m_scene.addTerm(&clamp));
    ASSERT_TRUE(m_scene.addTerm(&clamp));
    // The added copies are renamed from their kind and 1-based stage position with two digits,
    // ignoring the original name "old".
    EXPECT_EQ(m_stage->fixture(0)->name, "Clamp01");
    EXPECT_EQ(m_stage->fixture(1)->name, "Clamp02");
    EXPECT_EQ(m_stage->fixture(1)->index, 1);
    expectMarked(1);

    // A rivet goes to the stage only, in no hole.
    auto rivet = prototype(FIXTURE_RIVET, "R", 1.0f);
    rivet->holeIndex = 0;
    ASSERT_TRUE(m_scene.addTerm(rivet.get()));
    // The number counts all stage entries, not just rivets, so the third entry becomes Rivet03
    // even though it is the first rivet.
    EXPECT_EQ(m_stage->fixture(2)->name, "Rivet03");
    EXPECT_EQ(m_scene.m_holes[0]->installedFixture, nullptr);

    nyHoleTerm hole;
    ASSERT_TRUE(m_scene.addTerm(&hole));
    ASSERT_EQ(m_scene.m_holes.size(), 6);
    // A hole is numbered by its place in the hole list (06), and its index field is set to 3.
    EXPECT_EQ(m_scene.m_holes[5]->name, "Hole06");
    EXPECT_EQ(m_scene.m_holes[5]->index, 3);
    EXPECT_EQ(m_stage->fixtureCount(), 3);
}

TEST_F(SceneHoles, RemoveStageFixtureEmptiesTheHole)
{
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "A", 1.0f).get(), 3));
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "B", 1.0f).get(), 4));
    struct Case
    {
        bool show;
        int state;
    };
    // With show false the removal reports state 1, and with show true state 2; both cases remove
    // stage entry 0.
    for (const Case& c : {Case{false, 1}, Case{true, 2}}) {
        clearMarks();
        ASSERT_TRUE(m_scene.removeStageFixture(0, c.show));
        expectMarked(c.state);
    }
    EXPECT_EQ(m_stage->fixtureCount(), 0);
    EXPECT_EQ(m_scene.m_holes[3]->installedFixture, nullptr);
    EXPECT_EQ(m_scene.m_holes[4]->installedFixture, nullptr);
    // Both holes are emptied, and their clearance records leave with the fasteners.
    EXPECT_TRUE(m_stage->holeClearances().isEmpty());

    clearMarks();
    // Removal from an empty stage, or at -1, fails without a mark.
    EXPECT_FALSE(m_scene.removeStageFixture(0, true));
    EXPECT_FALSE(m_scene.removeStageFixture(-1, true));
    expectUnmarked();
}

TEST_F(SceneHoles, RemoveEqualFixtureMatchesPlacementExactly)
{
    nyClampTerm clamp;
    clamp.partIndices = {0};
    clamp.posStart = {{1.0f, 2.0f, 3.0f}};
    clamp.posEnd = {{1.0f, 2.0f, 4.0f}};
    nyProbeTerm probe;
    probe.partIndices = {1};
    probe.posStart = {{5.0f, 2.0f, 3.0f}};
    probe.posEnd = {{5.0f, 2.0f, 3.0f}};
    ASSERT_TRUE(m_scene.addTerm(&clamp));
    ASSERT_TRUE(m_scene.addTerm(&probe));
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "F", 1.0f).get(), 2));

    // Fields outside the compared set do not matter; those inside do.
    std::unique_ptr<nyThroughConnectionTerm> probeCopy(m_stage->fixture(1)->clone());
    // selected and pivotPosition are changed on this copy only; the test expects them to be
    // ignored by the match.
    probeCopy->selected = true;
    probeCopy->pivotPosition = {7.0f, 7.0f, 7.0f};
    std::unique_ptr<nyThroughConnectionTerm> moved(m_stage->fixture(1)->clone());
    moved->posEnd[0].z = 3.5f;
    std::unique_ptr<nyThroughConnectionTerm> renamed(m_stage->fixture(1)->clone());
    renamed->name = "Probe09";
    std::unique_ptr<nyThroughConnectionTerm> nan(m_stage->fixture(1)->clone());
    nan->normal.y = std::numeric_limits<float>::quiet_NaN();
    // The stage's probe gets a NaN in the same field as the nan copy, so an exact float comparison
    // fails in both directions.
    m_stage->fixture(1)->normal.y = std::numeric_limits<float>::quiet_NaN();

    clearMarks();
    EXPECT_FALSE(m_scene.removeEqualFixture(moved.get()));
    EXPECT_FALSE(m_scene.removeEqualFixture(renamed.get()));
    EXPECT_FALSE(m_scene.removeEqualFixture(nan.get())); // a NaN never matches, not even itself
    // Even the otherwise matching copy fails while the stage's probe holds the NaN.
    EXPECT_FALSE(m_scene.removeEqualFixture(probeCopy.get()));
    EXPECT_EQ(m_stage->fixtureCount(), 3);
    m_stage->fixture(1)->normal.y = 0.0f;
    probeCopy->normal.y = 0.0f;
    // A probe is removed without marking: its callers do that.
    EXPECT_TRUE(m_scene.removeEqualFixture(probeCopy.get()));
    EXPECT_EQ(m_stage->fixtureCount(), 2);
    expectUnmarked();

    std::unique_ptr<nyThroughConnectionTerm> clampCopy(m_stage->fixture(0)->clone());
    // Removing the clamp reports state 1, unlike the probe.
    EXPECT_TRUE(m_scene.removeEqualFixture(clampCopy.get()));
    expectMarked(1);

    // A fastener removed this way leaves no pointer to it behind in its hole.
    std::unique_ptr<nyThroughConnectionTerm> fastenerCopy(m_stage->fixture(0)->clone());
    EXPECT_TRUE(m_scene.removeEqualFixture(fastenerCopy.get()));
    EXPECT_EQ(m_scene.m_holes[2]->installedFixture, nullptr);
    EXPECT_EQ(m_stage->fixtureCount(), 0);
}

TEST_F(SceneHoles, RemoveFastenerNamedTakesTheFirstFastener)
{
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_RIVET, "N", 1.0f).get(), 0));
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "N", 1.0f).get(), 1));
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "N", 1.0f).get(), 2));
    // Only fastener-kind entries are listed, so the rivet of the same name at stage index 0 is
    // left out.
    EXPECT_EQ(m_scene.fastenersNamed("N"), QVector<int>({1, 2}));
    clearMarks();

    // The first fastener in stage order (index 1, in hole 1) goes, while the rivet at index 0
    // stays.
    ASSERT_TRUE(m_scene.removeFastenerNamed("N"));
    expectMarked(1);
    EXPECT_EQ(m_stage->fixtureCount(), 2);
    EXPECT_EQ(m_stage->fixture(0)->type, int(FIXTURE_RIVET));
    EXPECT_EQ(m_scene.m_holes[1]->installedFixture, nullptr);
    EXPECT_NE(m_scene.m_holes[2]->installedFixture, nullptr);
    EXPECT_TRUE(m_scene.removeFastenerNamed("N"));
    clearMarks();
    EXPECT_FALSE(m_scene.removeFastenerNamed("N")); // only the rivet is left
    expectUnmarked();
}

TEST_F(SceneHoles, FastenerForceFollowsItsOwnNormal)
{
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "F", 1.0f).get(), 0));
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_RIVET, "R", 1.0f).get(), 1));
    nyFixtureTerm* f = fixtureAt(0);
    f->normal = {0.0f, 0.6f, 0.8f};
    f->forceT = 3.0f;
    clearMarks();

    // The force is forceN times the fixture's own unit normal, here 10 * (0, 0.6, 0.8) = (0, 6,
    // 8). The tangential part is reset to 0.
    ASSERT_TRUE(m_scene.setFastenerForce(0, 10.0f));
    EXPECT_EQ(f->forceN, 10.0f);
    EXPECT_EQ(f->forceT, 0.0f);
    EXPECT_EQ(f->forceX, 0.0f);
    EXPECT_FLOAT_EQ(f->forceY, 6.0f);
    EXPECT_FLOAT_EQ(f->forceZ, 8.0f);
    expectMarked(1);

    clearMarks();
    EXPECT_FALSE(m_scene.setFastenerForce(1, 10.0f)); // a rivet
    // Index 2 is past the two stage entries.
    EXPECT_FALSE(m_scene.setFastenerForce(2, 10.0f));
    EXPECT_EQ(fixtureAt(1)->forceN, 1.0f);
    expectUnmarked();
}

TEST_F(SceneHoles, FastenersInHolesOfDiameter)
{
    m_scene.m_holes[0]->size = 2.0f;
    // A difference of 5e-7 still counts as diameter 2, while 3e-6 does not. The matching tolerance
    // lies between the two.
    m_scene.m_holes[1]->size = 2.0f + 5e-7f;
    m_scene.m_holes[2]->size = 2.0f + 3e-6f;
    m_scene.m_holes[3]->size = 2.0f;
    for (int h : {0, 1, 2})
        ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "F", 1.0f).get(), h));
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_DRILL, "D", 1.0f).get(), 3));
    // The drill in hole 3 has a matching size but is not a fastener.
    EXPECT_EQ(m_scene.fastenersInHolesOfDiameter(2.0f), QVector<int>({0, 1}));
    EXPECT_TRUE(m_scene.fastenersInHolesOfDiameter(9.0f).isEmpty());
    // A fastener whose hole index names no hole has no hole size.
    fixtureAt(0)->holeIndex = 12;
    EXPECT_EQ(m_scene.fastenersInHolesOfDiameter(2.0f), QVector<int>({1}));
}

TEST_F(SceneHoles, DeleteHoleRefusesOccupiedHolesAndRenumbers)
{
    for (int h : {0, 3, 4})
        ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "F", 1.0f).get(), h));
    nyClampTerm clamp;
    ASSERT_TRUE(m_scene.addTerm(&clamp));
    clearMarks();

    for (int occupied : {0, 3, 4})
        EXPECT_FALSE(m_scene.deleteHole(m_scene.m_holes[occupied]));
    nyHoleTerm stranger;
    // A hole that is not in the list and a null pointer are both refused.
    EXPECT_FALSE(m_scene.deleteHole(&stranger));
    EXPECT_FALSE(m_scene.deleteHole(nullptr));
    EXPECT_EQ(m_scene.m_holes.size(), 5);
    expectUnmarked();

    // Hole 2 is free, so it goes. The later holes each move down one index.
    ASSERT_TRUE(m_scene.deleteHole(m_scene.m_holes[2]));
    ASSERT_EQ(m_scene.m_holes.size(), 4);
    EXPECT_EQ(m_scene.m_holes[2]->name, "H3");
    EXPECT_EQ(fixtureAt(0)->holeIndex, 0);
    // The fasteners in holes 3 and 4 are renumbered to 2 and 3, and the hole pointers follow them.
    EXPECT_EQ(fixtureAt(1)->holeIndex, 2);
    EXPECT_EQ(fixtureAt(2)->holeIndex, 3);
    EXPECT_EQ(m_scene.m_holes[2]->installedFixture, fixtureAt(1));
    expectMarked(1);

    // Without a current stage the stage still holds its holes; a free one may go.
    m_scene.m_currentStage = -1;
    // Hole 0 is still occupied by the stage's fastener, even with the scene's current index set to
    // -1.
    EXPECT_FALSE(m_scene.deleteHole(m_scene.m_holes[0]));
    EXPECT_TRUE(m_scene.deleteHole(m_scene.m_holes[1]));
    EXPECT_EQ(m_scene.m_holes.size(), 3);
}

TEST_F(SceneHoles, DeleteHoleKeepsEveryStageInItsHoles)
{
    // The current stage holds a fastener in hole 0; a second stage a drill in hole 2 and a
    // fastener in hole 3, a third a rivet in hole 4, each with its hole records.
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "C0", 1.0f).get(), 0));
    auto* second = new nyOperationStage;
    auto* third = new nyOperationStage;
    // addFixture puts the fixture straight into the stage and bypasses the scene, so no hole
    // pointer is set; only the fixture's holeIndex names the hole.
    const auto place = [this](nyOperationStage* stage, int type, const char* name, int hole) {
        std::unique_ptr<nyFixtureTerm> t = prototype(type, name, 1.0f);
        t->holeIndex = hole;
        stage->addFixture(t.release());
    };
    place(second, FIXTURE_DRILL, "D2", 2);
    place(second, FIXTURE_FASTENER, "F3", 3);
    place(third, FIXTURE_RIVET, "R4", 4);
    m_scene.appendStage(second);
    m_scene.appendStage(third);
    // A fastener taken out of hole 1 leaves its displacement record, the stage's history.
    place(third, FIXTURE_FASTENER, "Gone1", 1);
    // Stage entry 1 of the third stage is Gone1, the fastener just placed. Removing it leaves a
    // displacement record naming hole 1.
    third->removeFixture(1);
    const nyHoleDisplacement* history = third->holeDisplacements().at(1);
    ASSERT_EQ(history->hole, 1);

    // What every fixture and record of every stage names, as the hole itself (null: none).
    const auto named = [this] {
        QVector<const nyHoleTerm*> out;
        for (const nyOperationStage* stage : qAsConst(m_scene.m_stages)) {
            for (int k = 0; k < stage->fixtureCount(); ++k)
                out << m_scene.hole(static_cast<nyFixtureTerm*>(stage->fixture(k))->holeIndex);
            for (const nyHoleDisplacement* r : stage->holeDisplacements())
                out << m_scene.hole(r->hole);
            for (const nyHoleClearance* r : stage->holeClearances())
                out << m_scene.hole(r->hole);
        }
        return out;
    };

    struct Case
    {
        const char* what;
        int hole;
        bool deleted;
    };
    const Case cases[] = {
        {"a hole of the current stage", 0, false},
        {"a drill's hole of another stage", 2, false},
        {"a fastener's hole of another stage", 3, false},
        {"a hole of a third stage only", 4, false},
        {"a hole no stage holds", 1, true},
    };
    // The cases run in order on the same scene, with hole 1 last. The indices of the earlier cases
    // are therefore still valid when each one runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QVector<nyHoleTerm*> holesBefore = m_scene.m_holes;
        QVector<const nyHoleTerm*> before = named();
        EXPECT_EQ(m_scene.deleteHole(m_scene.m_holes[c.hole]), c.deleted);
        if (!c.deleted) {
            EXPECT_EQ(m_scene.m_holes, holesBefore);
        } else {
            EXPECT_EQ(m_scene.m_holes.size(), holesBefore.size() - 1);
            // The history of the deleted hole names none; all else the same holes as before.
            before.replace(before.indexOf(holesBefore[c.hole]), nullptr);
        }
        EXPECT_EQ(named(), before);
    }
    // The history record now holds -1 instead of naming a shifted hole.
    EXPECT_EQ(history->hole, -1);
}

TEST_F(SceneHoles, AttachFollowsTheHoleIndicesOfTheCurrentStage)
{
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "A", 1.0f).get(), 0));
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "B", 1.0f).get(), 1));
    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_FASTENER, "C", 1.0f).get(), 2));
    fixtureAt(0)->holeIndex = 4;
    fixtureAt(1)->holeIndex = 4; // a later fixture with the same hole wins
    fixtureAt(2)->holeIndex = 99;
    nyClampTerm clamp;
    ASSERT_TRUE(m_scene.addTerm(&clamp));

    // Each fixture in the current stage claims the hole named by its holeIndex. Holes 0..2, set by
    // the installs above, lose their pointers, and index 99 is skipped.
    m_scene.attachStageFixturesToHoles();
    EXPECT_EQ(m_scene.m_holes[4]->installedFixture, fixtureAt(1));
    for (int h : {0, 1, 2, 3})
        EXPECT_EQ(m_scene.m_holes[h]->installedFixture, nullptr);

    m_scene.m_currentStage = -1;
    m_scene.attachStageFixturesToHoles();
    // With no current stage, every hole's pointer is cleared.
    EXPECT_EQ(m_scene.m_holes[4]->installedFixture, nullptr);
}

TEST_F(SceneHoles, RangesCountRivetsFastenersAndBlackFixes)
{
    float min = 0.0f, max = 0.0f;
    m_scene.fixtureDiameterRange(min, max);
    // With nothing counted, min and max keep their starting values of 3.4e38 and -3.4e38.
    EXPECT_EQ(min, 3.4e38f);
    EXPECT_EQ(max, -3.4e38f);

    ASSERT_TRUE(m_scene.installFixture(prototype(FIXTURE_DRILL, "D", 50.0f).get(), 0));
    nyClampTerm clamp;
    nyProbeTerm probe;
    ASSERT_TRUE(m_scene.addTerm(&clamp));
    ASSERT_TRUE(m_scene.addTerm(&probe));
    // Drills, clamps and probes are not counted in either range.
    m_scene.fixtureDiameterRange(min, max);
    EXPECT_EQ(min, 3.4e38f);
    EXPECT_EQ(max, -3.4e38f);
    m_scene.fixtureForceRange(min, max);
    EXPECT_EQ(min, 3.4e38f);
    EXPECT_EQ(max, -3.4e38f);

    auto rivet = prototype(FIXTURE_RIVET, "R", -2.0f);
    rivet->diameter = 3.0f;
    auto fastener = prototype(FIXTURE_FASTENER, "F", 7.0f);
    fastener->diameter = 5.0f;
    ASSERT_TRUE(m_scene.installFixture(rivet.get(), 1));
    ASSERT_TRUE(m_scene.installFixture(fastener.get(), 2));
    auto* blackFix = new nyBlackFixTerm;
    blackFix->diameter = 4.0f;
    blackFix->forceN = 1.0f;
    // The black fix is added straight to the stage, so it sits in no hole, yet it still counts.
    m_stage->addFixture(blackFix);

    m_scene.fixtureDiameterRange(min, max);
    EXPECT_EQ(min, 3.0f);
    EXPECT_EQ(max, 5.0f);
    m_scene.fixtureForceRange(min, max);
    // Force ranges use forceN as given, so the rivet's negative -2 is the minimum.
    EXPECT_EQ(min, -2.0f);
    EXPECT_EQ(max, 7.0f);

    // With a stiffness the computed forces count, never below 0: without nets there are none.
    m_scene.m_stiffness = 1.0f;
    m_scene.fixtureForceRange(min, max);
    EXPECT_EQ(min, 0.0f);
    EXPECT_EQ(max, 0.0f);
}

TEST_F(SceneHoles, HoleDistanceIsTheLongestVectorOnASharedPart)
{
    nyHoleTerm* a = m_scene.m_holes[0];
    nyHoleTerm* b = m_scene.m_holes[1];
    a->partIndices = {0, 1};
    a->posStart = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}};
    b->partIndices = {1, 2, 0};
    b->posStart = {{3.0f, 0.0f, 1.0f}, {9.0f, 9.0f, 9.0f}, {1.0f, 0.0f, 0.0f}};
    // The two holes share parts 0 and 1. On part 1 the difference is (0,0,5) - (3,0,1) = (-3,0,4),
    // which is 5 long; on part 0 it is only (-1,0,0). The longer one wins, taken as first minus
    // second.
    EXPECT_EQ(m_scene.holeDistance(0, 1), (nyV3d{-3.0f, 0.0f, 4.0f}));
    EXPECT_EQ(m_scene.holeDistance(1, 0), (nyV3d{3.0f, 0.0f, -4.0f}));

    // 3.4e36 in every component means no distance: the same hole twice, no shared part, or an
    // index out of range.
    const nyV3d none{3.4e36f, 3.4e36f, 3.4e36f};
    EXPECT_EQ(m_scene.holeDistance(0, 0), none);
    b->partIndices = {2, 3, 4};
    EXPECT_EQ(m_scene.holeDistance(0, 1), none);
    EXPECT_EQ(m_scene.holeDistance(0, 7), none);
    EXPECT_EQ(m_scene.holeDistance(-1, 0), none);
}

TEST_F(SceneHoles, MoveSelectedHolesAlongTheirNormals)
{
    nyHoleTerm* moved = m_scene.m_holes[1];
    nyHoleTerm* other = m_scene.m_holes[2];
    moved->glyphMatrices = {nyMatrix4Float(), nyMatrix4Float()};
    moved->glyphMatrices[1].m[13] = 1.0f;

    // Below 1e-5 nothing happens, not even the warning.
    m_scene.moveSelectedHoles(1, 5e-6f);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());

    m_scene.moveSelectedHoles(1, 2.0f);
    // Without a selection, one warning is shown with an Ok button.
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "warning");
    EXPECT_EQ(m_dialogs.m_shown[0].title, "Warning");
    EXPECT_EQ(m_dialogs.m_shown[0].text, "No holes are selected");
    EXPECT_EQ(m_dialogs.m_shown[0].buttons, QMessageBox::Ok);

    moved->selected = true;
    other->selected = true;
    // The other hole lies on parts 0 and 3, so a move on part 1 leaves it alone.
    other->partIndices = {0, 3}; // not on part 1: stays
    const QVector<nyV3d> otherStart = other->posStart;
    const QVector<nyV3d> movedEnd = moved->posEnd;
    m_scene.moveSelectedHoles(1, 2.0f);
    EXPECT_EQ(m_dialogs.m_shown.size(), 1);
    // Display (0, 2, 0) on the glyph; model (0, 0, 2) on the entry point and on the exit: the
    // fastening map keeps one point per part, so both go (a moved entry alone would open as
    // another hole than the one saved).
    EXPECT_EQ(moved->glyphMatrices[1].m[12], 0.0f);
    // Only glyph 1, which belongs to part 1, moves, by display (0, 2, 0): y goes from 1 to 3.
    EXPECT_EQ(moved->glyphMatrices[1].m[13], 3.0f);
    EXPECT_EQ(moved->glyphMatrices[1].m[14], 0.0f);
    EXPECT_EQ(moved->glyphMatrices[0].m[13], 0.0f);
    EXPECT_EQ(moved->posStart[1], (nyV3d{1.0f, 0.0f, 3.0f}));
    EXPECT_EQ(moved->posStart[0], (nyV3d{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(moved->posEnd[1], (movedEnd[1] + nyV3d{0.0f, 0.0f, 2.0f}));
    EXPECT_EQ(moved->posEnd[0], movedEnd[0]);
    EXPECT_EQ(other->posStart, otherStart);

    // A hole without glyph placements still moves its entry point.
    moved->glyphMatrices.clear();
    // Part 0 is shared by both selected holes, so both entry points drop by 1 in model z.
    m_scene.moveSelectedHoles(0, -1.0f);
    EXPECT_EQ(moved->posStart[0], (nyV3d{1.0f, 0.0f, -1.0f}));
    EXPECT_EQ(other->posStart[0], (nyV3d{2.0f, 0.0f, -1.0f}));
}

TEST_F(SceneHoles, HoleGlyphsFollowTheSceneSize)
{
    // The scene box runs from the origin to (300, 0, 400), which gives a diagonal of 500.
    m_scene.m_sceneBox.extend(nyV3d{0.0f, 0.0f, 0.0f});
    m_scene.m_sceneBox.extend(nyV3d{300.0f, 0.0f, 400.0f}); // diagonal 500
    nyHoleTerm* h = m_scene.m_holes[0];
    h->size = 2.0f;
    auto* kept = new nyGlCone;
    auto* spare = new nyGlCone;
    spare->setShape(nyV3d{0.0f, 0.0f, 0.0f}, nyV3d{0.0f, 1.0f, 0.0f}, 7.0f);
    h->glyphs = {kept};
    m_scene.m_holes[1]->glyphs = {new nyGlCone, new nyGlCone, spare};

    // Hole 0 has two parts, so its one existing cone is kept and a second one is added.
    m_scene.buildHoleGlyphs(0.5f);
    EXPECT_EQ(m_scene.m_glyphSize, 0.5f);
    ASSERT_EQ(h->glyphs.size(), 2);
    EXPECT_EQ(h->glyphs[0], kept);
    for (nyGlCone* cone : h->glyphs) {
        // The cone radius is diagonal * 0.001 * glyph size * hole size = 500 * 0.001 * 0.5 * 2 =
        // 0.5, and the tip height is 0.15 * glyph size.
        EXPECT_FLOAT_EQ(cone->m_radius, 500.0f * 0.001f * 0.5f * 2.0f);
        EXPECT_FLOAT_EQ(cone->m_tip.y, 0.15f * 0.5f);
        EXPECT_EQ(cone->m_base, (nyV3d{0.0f, 0.0f, 0.0f}));
        EXPECT_TRUE(cone->hasPickCache());
    }
    EXPECT_EQ(m_scene.m_holes[1]->glyphs.size(), 3);
    EXPECT_EQ(spare->m_radius, 7.0f); // beyond the part count: left alone
    ASSERT_NE(m_scene.m_ballMarker, nullptr);
    ASSERT_NE(m_scene.m_pointMarker, nullptr);
    for (nyGlSphere* marker : {m_scene.m_ballMarker, m_scene.m_pointMarker}) {
        // The marker radius is diagonal * 0.01 * glyph size = 500 * 0.01 * 0.5 = 2.5, and at size
        // 1 it becomes 5.
        EXPECT_FLOAT_EQ(marker->m_radius, 500.0f * 0.01f * 0.5f);
        EXPECT_EQ(marker->m_slices, 16);
        EXPECT_TRUE(marker->hasPickCache());
    }

    // The markers are reused on a second build.
    nyGlSphere* ball = m_scene.m_ballMarker;
    m_scene.buildHoleGlyphs(1.0f);
    EXPECT_EQ(m_scene.m_ballMarker, ball);
    EXPECT_FLOAT_EQ(ball->m_radius, 5.0f);
}

TEST(SceneHoleGlyphs, AnEmptySceneBoxGivesFiniteGlyphs)
{
    nyRecordingServices services;
    nyNetScene scene(nullptr);
    auto* h = new nyHoleTerm;
    h->partIndices = {0};
    h->posStart = {{0.0f, 0.0f, 0.0f}};
    h->posEnd = {{0.0f, 0.0f, 1.0f}};
    scene.m_holes.append(h);
    // No point was ever added to the scene box, and the glyph and marker radii must still come out
    // finite.
    scene.buildHoleGlyphs(1.0f);
    ASSERT_EQ(h->glyphs.size(), 1);
    EXPECT_TRUE(std::isfinite(h->glyphs[0]->m_radius));
    EXPECT_TRUE(std::isfinite(scene.m_ballMarker->m_radius));
}

TEST(SceneHoleLinks, LinksKeepNamingTheSameHolesWhenHolesMoveUp)
{
    nyRecordingServices services;
    nyNetScene scene(nullptr);
    for (float size : {1.0f, 2.0f, 1.0f, 2.0f}) {
        auto* h = new nyHoleTerm;
        h->size = size;
        scene.m_holes.append(h);
    }
    // The holes have two distinct sizes, so there are two links; the size-2 link lists holes 1 and
    // 3.
    scene.buildFastenerHoleLinks();
    ASSERT_EQ(scene.m_fastenerHoleLinks.size(), 2);
    const nyHoleTerm* lastOfSize2 = scene.m_holes[3];

    ASSERT_TRUE(scene.deleteHole(scene.m_holes[1]));
    // After hole 1 is deleted, the old hole 3 is now index 2, and the link follows it.
    EXPECT_EQ(scene.m_fastenerHoleLinks[1].holes, QVector<qint32>({2}));
    EXPECT_EQ(scene.m_holes[2], lastOfSize2);

    nyHoleTerm inserted;
    inserted.size = 1.0f;
    ASSERT_TRUE(scene.insertTerm(&inserted, 0));
    // Inserting at 0 shifts the old indices up by one (0, 1 to 1, 2). The new size-1 hole is
    // appended to its link as 0.
    EXPECT_EQ(scene.m_fastenerHoleLinks[0].holes, QVector<qint32>({1, 2, 0}));
    EXPECT_EQ(scene.m_fastenerHoleLinks[1].holes, QVector<qint32>({3}));
    // Every index in every link must name a hole of that link's size.
    for (const nyFastenerHoleLink& link : scene.m_fastenerHoleLinks)
        for (qint32 k : link.holes)
            EXPECT_EQ(scene.m_holes[k]->size, link.size) << "hole " << k;
}
