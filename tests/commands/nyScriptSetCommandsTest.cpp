/*
 * Drives the script's fixture and hole set commands through run() and the undo stack, then checks
 * the stage's fixtures, the holes and the calls that m_services records. The nyScriptSetTest
 * helpers give each fixture its own force, read those forces back as a fingerprint of the stage,
 * build the three set arguments (types, indices, terms) from stage positions, and check that holes
 * and fixtures point at each other. Most tests open a scene with openScene, run script text, then
 * compare forces, hole indices and hole names. The replay tests keep m_window's logged lines,
 * reopen the same project, evaluate each line and expect the saved fixture file to match byte for
 * byte. nyDrillSetTest turns fixtures into drills to check forces per part.
 */
#include "commands/nyUndoCommands.h"
#include "nyHardNames.h"
#include "nyScriptCommandsTest.h"

#include "commands/nyUndoWindow.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyProbeTerm.h"

#include <QUndoStack>

namespace {

// One script call and the code run() must return for it, so that a single loop can check many
// failing calls.
struct CodeCase
{
    QString call;
    int code;
};

// Holds the force fingerprint, the argument builder and the hole check that the set tests share.
class nyScriptSetTest : public nyScriptCommandTest
{
protected:
    // Gives each fixture a force of its own, so that the fixtures can be told apart.
    void distinguishForces()
    {
        // Forces rise from 100 by stage position, so fixtures 0 to 5 carry 100 to 105, and
        // forces() then shows which positions survived an edit.
        for (int i = 0; i < fixtureCount(); ++i)
            if (nyFixtureTerm* f = fixture(i)) {
                f->forceN = 100.0f + i;
                // forceZ is kept equal to the normal's z times forceN, the same relation the
                // mask-512 edit is expected to keep.
                f->forceZ = f->normal.z * f->forceN;
            }
    }
    // One entry per stage position, with -1 where fixture(i) gives null, as it does for the probe
    // in the delete-all test.
    QVector<float> forces() const
    {
        QVector<float> out;
        for (int i = 0; i < fixtureCount(); ++i)
            out << (fixture(i) ? fixture(i)->forceN : -1.0f);
        return out;
    }
    // The stage's fixtures at positions as script arguments: types, then terms.
    QString fixtureSetArguments(const QVector<int>& positions) const
    {
        // The same terms feed both the type list and the term list, so both lists match the
        // indices in count and order.
        QVector<nyThroughConnectionTerm*> terms;
        for (int p : positions)
            terms << m_scene->stageFixture(p);
        QStringList indices;
        for (int p : positions)
            indices << QString::number(p);
        // Three script arguments in the order the set commands take them; positions {1, 3, 4} give
        // the type list, "Indices(1, 3, 4)" and the fixture list.
        return writeFixtureTypeListText(terms, "FixtureTypes") + ", \"Indices(" +
               indices.join(", ") + ")\", " + writeTermListText(terms, "Fixtures", "Fixture");
    }
    // Every hole and fixture relation holds: each installed fixture is the stage's and sits in
    // the hole its hole index names.
    void expectHolesAgree() const
    {
        // Walks the holes, not the fixtures, so a fixture that sits in no hole is not checked
        // here.
        for (int i = 0; i < m_scene->m_holes.size(); ++i) {
            const nyFixtureTerm* f = m_scene->m_holes[i]->installedFixture;
            if (!f)
                continue;
            // The hole's index is streamed with the failure so that the report names the hole.
            EXPECT_GE(m_scene->stageFixtureIndex(f), 0) << i;
            EXPECT_EQ(f->holeIndex, i);
        }
    }
};

TEST_F(nyScriptSetTest, ArgumentFailuresOfTheSetCommands)
{
    // Four holes and three fixtures, in holes 0 to 2; all but one of the calls below are rejected.
    ASSERT_TRUE(openScene(holes(4), {0, 1, 2}));
    // A default fastener only supplies well-formed type and term text; it is never installed.
    nyFastenerTerm fastener;
    const QVector<nyThroughConnectionTerm*> one = {&fastener};
    const QString types = writeFixtureTypeListText(one, "FixtureTypes");
    // Two types for a one-fixture list, so the type count and the term count disagree.
    const QString two = "\"FixtureTypes(FIXTURE_FASTENER, FIXTURE_FASTENER)\"";
    const QString fixtures = writeTermListText(one, "Fixtures", "Fixture");
    const QString text = writeFixtureTermText(&fastener, "Fixture", true);
    nyHoleTerm hole;
    const QString holes =
        writeTermListText(QVector<nyThroughConnectionTerm*>{&hole}, "Holes", "Hole");
    const QString i = "\"Indices(0)\"";
    // One past the last stage position, the first index out of range.
    const QString position = QString::number(fixtureCount());
    // In this table a wrongly typed argument returns one more than its position: a number as the
    // first argument gives 2, a number as the fourth gives 5. A wrong argument count returns 1,
    // malformed or mismatched list text returns 13, the kinds FIXTURE_BLACKFIX and FIXTURE_NONE in
    // the modify calls return 15, and positions -1 and fixtureCount() return 16. An empty Holes()
    // list is accepted with 0 even with FIXTURE_PIN.
    const CodeCase cases[] = {
        {"DeleteFixtureSet(" + types + ", " + i + ")", 1},
        {"DeleteFixtureSet(1, " + i + ", " + fixtures + ")", 2},
        {"DeleteFixtureSet(\"Types(FIXTURE_FASTENER)\", " + i + ", " + fixtures + ")", 13},
        {"AddFixtureSet(" + types + ", 0, " + fixtures + ")", 3},
        {"AddFixtureSet(" + types + ", \"Indices(0\", " + fixtures + ")", 13},
        {"ClearHolesSet(" + types + ", " + i + ", 1)", 4},
        {"ClearHolesSet(" + two + ", " + i + ", " + fixtures + ")", 13},
        {"FillHolesSet(\"FixtureTypes(FIXTURE_SCREW)\", " + i + ", " + fixtures + ")", 13},
        {"DeleteHolesSet(\"FIXTURE_HOLE\", " + i + ", \"Holes(Hole(1))\")", 13},
        {"AddHolesSet(\"FIXTURE_PIN\", " + i + ", " + holes + ")", 13},
        {"AddHolesSet(\"FIXTURE_PIN\", " + i + ", \"Holes()\")", 0},
        {"DeleteAllFixtures(1)", 1},
        {"RestoreAllFixtures(" + types + ")", 1},
        {"RestoreAllFixtures(1, " + fixtures + ")", 2},
        {"RestoreAllFixtures(\"FixtureTypes\", " + fixtures + ")", 13},
        {"RestoreAllFixtures(" + types + ", 1)", 3},
        {"RestoreAllFixtures(" + two + ", " + fixtures + ")", 13},
        {"RestoreAllFixtures(" + types + ", " + fixtures + ", 1)", 4},
        {"RestoreAllFixtures(" + types + ", " + fixtures + ", \"Indices(\")", 13},
        {"RestoreAllFixtures(" + types + ", " + fixtures + ", " + i + ", " + i + ")", 1},
        {"ModifyFixtureSet(\"FIXTURE_FASTENER\", 2, " + text + ")", 1},
        {"ModifyFixtureSet(1, 2, " + text + ", " + i + ")", 2},
        {"ModifyFixtureSet(\"FIXTURE_FASTENER\", \"2\", " + text + ", " + i + ")", 3},
        {"ModifyFixtureSet(\"FIXTURE_FASTENER\", 2, 1, " + i + ")", 4},
        {"ModifyFixtureSet(\"FIXTURE_BLACKFIX\", 2, " + text + ", " + i + ")", 15},
        // A description that lacks an item is rejected with 4, not 8.
        {"ModifyFixtureSet(\"FIXTURE_FASTENER\", 2, \"Fixture(1, 2, 3)\", " + i + ")", 4},
        {"ModifyFixtureSet(\"FIXTURE_FASTENER\", 2, " + text + ", 0)", 5},
        {"ModifyFixtureSet(\"FIXTURE_FASTENER\", 2, " + text + ", \"Index(0)\")", 13},
        {"RollbackFixtureSet(\"FIXTURE_FASTENER\", " + fixtures + ")", 1},
        {"RollbackFixtureSet(1, " + fixtures + ", " + i + ")", 2},
        {"RollbackFixtureSet(\"FIXTURE_FASTENER\", 1, " + i + ")", 3},
        {"RollbackFixtureSet(\"FIXTURE_NONE\", " + fixtures + ", " + i + ")", 13},
        {"RollbackFixtureSet(\"FIXTURE_FASTENER\", " + fixtures + ", 1)", 4},
        {"RollbackFixtureSet(\"FIXTURE_FASTENER\", " + fixtures + ", \"Indices(\")", 13},
        {"ModifyFixture(0, \"FIXTURE_FASTENER\")", 1},
        {"ModifyFixture(\"0\", \"FIXTURE_FASTENER\", " + text + ")", 2},
        {"ModifyFixture(0, 1, " + text + ")", 3},
        {"ModifyFixture(0, \"FIXTURE_FASTENER\", 1)", 4},
        {"ModifyFixture(0, \"FIXTURE_NONE\", " + text + ")", 15},
        {"ModifyFixture(" + position + ", \"FIXTURE_FASTENER\", " + text + ")", 16},
        {"ModifyFixture(-1, \"FIXTURE_FASTENER\", " + text + ")", 16},
        {"RollbackFixture(" + position + ", \"FIXTURE_FASTENER\", " + text + ")", 16},
    };
    // Fingerprint taken before the loop; no call in the table, the accepted empty one included,
    // may change a force or the hole count.
    const QVector<float> before = forces();
    for (const CodeCase& c : cases)
        EXPECT_EQ(run(c.call), c.code) << c.call.toStdString();
    EXPECT_EQ(forces(), before);
    EXPECT_EQ(m_scene->m_holes.size(), 4);
}

TEST_F(nyScriptSetTest, DeleteFixtureSetFromTheLastPositionAndAddFixtureSetPutsThemBack)
{
    // Six holes, each holding one fixture, so stage position and hole index are the same here.
    ASSERT_TRUE(openScene(holes(6), {0, 1, 2, 3, 4, 5}));
    distinguishForces();
    // Built once and reused by the add, so the add puts back exactly what the delete took.
    const QString arguments = fixtureSetArguments({1, 3, 4});
    m_services.m_calls.clear();
    // Positions name the stage as it stood before the call: removing 1, 3 and 4 leaves 0, 2 and 5,
    // whose forces are 100, 102 and 105.
    EXPECT_EQ(run("DeleteFixtureSet(" + arguments + ")"), SCRIPT_OK);
    EXPECT_EQ(forces(), QVector<float>({100, 102, 105}));
    EXPECT_EQ(holeFixture(1), nullptr);
    EXPECT_EQ(holeFixture(4), nullptr);

    // The same positions now say where each term goes back, which restores 100 to 105 in order.
    EXPECT_EQ(run("AddFixtureSet(" + arguments + ")"), SCRIPT_OK);
    EXPECT_EQ(forces(), QVector<float>({100, 101, 102, 103, 104, 105}));
    // Hole 3 must hold the re-added fixture at stage position 3.
    EXPECT_EQ(holeFixture(3), fixture(3));
    expectHolesAgree();
}

TEST_F(nyScriptSetTest, SetsOutOfOrderOrOfUnequalLengthTouchOnlyWhatTheyName)
{
    ASSERT_TRUE(openScene(holes(6), {0, 1, 2, 3, 4, 5}));
    distinguishForces();
    nyFastenerTerm fastener;
    const QVector<nyThroughConnectionTerm*> one = {&fastener};
    const QString types = writeFixtureTypeListText(one, "FixtureTypes");
    const QString fixtures = writeTermListText(one, "Fixtures", "Fixture");
    // Unsorted, repeated and missing positions: exactly the named fixtures go.
    EXPECT_EQ(
        run("DeleteFixtureSet(" + types + ", \"Indices(4, 1, 3, 4, 17, -2)\", " + fixtures + ")"),
        SCRIPT_OK);
    // In Indices(4, 1, 3, 4, 17, -2) the repeated 4 counts once, and 17 and -2 lie outside six
    // positions, so only 1, 3 and 4 go and 100, 102, 105 remain.
    EXPECT_EQ(forces(), QVector<float>({100, 102, 105}));

    // More positions than terms: the terms go in, the spare positions are passed over.
    fastener.forceN = 7.0f;
    // Written again after the force is set to 7, so the term list carries 7.
    const QString seven = writeTermListText(one, "Fixtures", "Fixture");
    // One term with three positions: it goes in at the first position, 1, while 0 and 2 are passed
    // over, giving 100, 7, 102, 105.
    EXPECT_EQ(run("AddFixtureSet(" + types + ", \"Indices(1, 0, 2)\", " + seven + ")"), SCRIPT_OK);
    EXPECT_EQ(forces(), QVector<float>({100, 7, 102, 105}));
    // A position past the stage's end is refused.
    EXPECT_EQ(run("AddFixtureSet(" + types + ", \"Indices(9)\", " + seven + ")"), SCRIPT_OK);
    // The call still returns SCRIPT_OK; only the unchanged count of 4 shows that nothing was
    // added.
    EXPECT_EQ(fixtureCount(), 4);

    // Holes: unsorted and repeated indices delete exactly the named empty holes.
    EXPECT_EQ(run("ClearHolesSet(" + types + ", \"Indices(0, 2, 5)\", " + fixtures + ")"),
              SCRIPT_OK);
    // Hole 3's name is kept so the hole can be found again once holes 0 and 2 below it are
    // deleted.
    const QString hole3 = m_scene->m_holes[3]->name;
    EXPECT_EQ(run("DeleteHolesSet(\"FIXTURE_HOLE\", \"Indices(2, 0, 2, 30)\", \"Holes()\")"),
              SCRIPT_OK);
    // Six holes less 2 and 0 (the repeated 2 and the 30 are ignored) leaves four, and the former
    // hole 3 moves down two places to index 1.
    ASSERT_EQ(m_scene->m_holes.size(), 4);
    EXPECT_EQ(m_scene->m_holes[1]->name, hole3);
    expectHolesAgree();
}

TEST_F(nyScriptSetTest, HoleSetsKeepOccupiedHolesAndPutHolesBack)
{
    // Five holes, with fixtures only in holes 2 and 4.
    ASSERT_TRUE(openScene(holes(5), {2, 4}));
    // Terms of holes 1 and 3 as they are now, so the add can bring back their names and sizes.
    QVector<nyThroughConnectionTerm*> deleted = {m_scene->m_holes[1], m_scene->m_holes[3]};
    const QString holesText = writeTermListText(deleted, "Holes", "Hole");
    const QStringList names = {m_scene->m_holes[0]->name, m_scene->m_holes[1]->name,
                               m_scene->m_holes[2]->name, m_scene->m_holes[3]->name,
                               m_scene->m_holes[4]->name};
    const float size = m_scene->m_holes[1]->size;

    // Hole 2 still holds a fixture and stays; 1 and 3 go, and the fixtures follow their holes.
    EXPECT_EQ(run("DeleteHolesSet(\"FIXTURE_HOLE\", \"Indices(1, 2, 3)\", " + holesText + ")"),
              SCRIPT_OK);
    // Of indices 1, 2 and 3 only the empty holes 1 and 3 go; 5 - 2 = 3 holes remain, and the
    // former hole 2 is now index 1.
    ASSERT_EQ(m_scene->m_holes.size(), 3);
    EXPECT_EQ(m_scene->m_holes[1]->name, names[2]);
    // The fixture from hole 2 now names hole 1 and the one from hole 4 names hole 2: each hole
    // index drops by the number of deleted holes below it.
    EXPECT_EQ(fixture(0)->holeIndex, 1);
    EXPECT_EQ(fixture(1)->holeIndex, 2);

    EXPECT_EQ(run("AddHolesSet(\"FIXTURE_HOLE\", \"Indices(1, 3)\", " + holesText + ")"),
              SCRIPT_OK);
    // Indices 1 and 3 are places in the final list, so inserting there restores all five original
    // names in order.
    ASSERT_EQ(m_scene->m_holes.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_scene->m_holes[i]->name, names[i]) << i;
    EXPECT_EQ(m_scene->m_holes[3]->size, size);
    // The fixtures name their own holes again.
    EXPECT_EQ(fixture(0)->holeIndex, 2);
    EXPECT_EQ(fixture(1)->holeIndex, 4);
    // Fixtures are attached to holes again by their hole indices before each hole's fixture is
    // read.
    m_scene->attachStageFixturesToHoles();
    EXPECT_EQ(holeFixture(2), fixture(0));
    EXPECT_EQ(holeFixture(4), fixture(1));
    // The link of the diameter holds every hole again.
    int linked = 0;
    for (const nyFastenerHoleLink& link : m_scene->m_fastenerHoleLinks)
        linked += link.holes.size();
    EXPECT_EQ(linked, 5);
}

TEST_F(nyScriptSetTest, ClearAndFillHolesSet)
{
    // Fixtures in holes 1, 3 and 7 take forces 100, 101 and 102 in stage order.
    ASSERT_TRUE(openScene(holes(8), {1, 3, 7}));
    distinguishForces();
    const nyFixtureTerm* inHole7 = holeFixture(7);
    // A clone of hole 7's fixture outlives the fixture's removal, so the fill can bring it back
    // with force 102 and hole index 7.
    std::unique_ptr<nyThroughConnectionTerm> copy7(inHole7->clone());
    // Indices(2) differs from the clone's own hole index of 7.
    const QString arguments =
        writeFixtureTypeListText(QVector<nyThroughConnectionTerm*>{copy7.get()}, "FixtureTypes") +
        ", \"Indices(2)\", " +
        writeTermListText(QVector<nyThroughConnectionTerm*>{copy7.get()}, "Fixtures", "Fixture");

    // Keeps only the type-list prefix and puts Indices(0, 7, 3, 70) in its place: holes 7 and 3
    // are cleared, while the empty hole 0 and the out-of-range 70 change nothing.
    EXPECT_EQ(run("ClearHolesSet(" + arguments.left(arguments.indexOf("\"Indices")) +
                  "\"Indices(0, 7, 3, 70)\", " +
                  writeTermListText(QVector<nyThroughConnectionTerm*>{copy7.get()}, "Fixtures",
                                    "Fixture") +
                  ")"),
              SCRIPT_OK);
    // Only the fixture in hole 1 remains.
    ASSERT_EQ(fixtureCount(), 1);
    EXPECT_EQ(fixture(0)->holeIndex, 1);
    EXPECT_EQ(holeFixture(7), nullptr);

    // The fixture goes into hole 7, its own hole index, though the list says 2.
    EXPECT_EQ(run("FillHolesSet(" + arguments + ")"), SCRIPT_OK);
    // FillHolesSet appends: the refilled fixture is stage position 1 and sits in hole 7, as its
    // term says.
    ASSERT_EQ(fixtureCount(), 2);
    EXPECT_EQ(holeFixture(7), fixture(1));
    EXPECT_EQ(holeFixture(2), nullptr);
    EXPECT_EQ(fixture(1)->forceN, 102.0f);
}

TEST_F(nyScriptSetTest, DeleteAllAndRestoreAllFixtures)
{
    // Three holes with fixtures in 0 and 2, plus a probe added by script as the third stage item.
    ASSERT_TRUE(openScene(holes(3), {0, 2}));
    ASSERT_EQ(run("AddClampProbe('FIXTURE_PROBE', 0, 'Normal(0, 0, 1)', 'Points()', "
                  "'Indices()')"),
              SCRIPT_OK);
    // fixture(2) gives null for the probe, so only positions 0 and 1 get forces 100 and 101.
    distinguishForces();
    QVector<nyThroughConnectionTerm*> all;
    // Every stage item, the probe included, so the restore text covers all three.
    for (int i = 0; i < fixtureCount(); ++i)
        all << m_scene->stageFixture(i);
    const QString arguments = writeFixtureTypeListText(all, "FixtureTypes") + ", " +
                              writeTermListText(all, "Fixtures", "Fixture");

    // The extra argument is refused with SCRIPT_BAD_ARGUMENT_COUNT and removes nothing.
    EXPECT_EQ(run("DeleteAllFixtures(1)"), SCRIPT_BAD_ARGUMENT_COUNT);
    EXPECT_EQ(fixtureCount(), 3);
    m_services.m_calls.clear();
    EXPECT_EQ(run("DeleteAllFixtures()"), SCRIPT_OK);
    EXPECT_EQ(fixtureCount(), 0);
    for (const nyHoleTerm* h : m_scene->m_holes)
        EXPECT_EQ(h->installedFixture, nullptr);
    // Only the tree, repaint and updateGL calls are compared, in their order; all other recorded
    // calls are filtered out.
    EXPECT_EQ(m_services.m_calls.filter(QRegularExpression("^(tree|repaint|updateGL)")),
              QStringList({"tree fillFastenerTree", "tree fillStageTree", "tree fillProbeTree",
                           "repaint", "updateGL"}));

    m_services.m_calls.clear();
    EXPECT_EQ(run("RestoreAllFixtures(" + arguments + ")"), SCRIPT_OK);
    ASSERT_EQ(fixtureCount(), 3);
    // Without positions the restore appends in list order, so the forces come back as 100, 101 and
    // -1 for the probe.
    EXPECT_EQ(forces(), QVector<float>({100, 101, -1}));
    EXPECT_EQ(holeFixture(2), fixture(1));
    EXPECT_EQ(m_scene->stageFixture(2)->type, FIXTURE_PROBE);
    // The restore refills the stage tree before the fastener tree, the reverse of the delete's
    // order.
    EXPECT_EQ(m_services.m_calls.filter(QRegularExpression("^(tree|repaint|updateGL)")),
              QStringList({"tree fillStageTree", "tree fillFastenerTree", "tree fillProbeTree",
                           "repaint", "updateGL"}));

    // With the stage positions, as the undo of removing every fixture writes it, each comes back
    // at its position with its own name; the list without them appends and numbers anew.
    QVector<nyThroughConnectionTerm*> probeFirst = {m_scene->stageFixture(2),
                                                    m_scene->stageFixture(0),
                                                    m_scene->stageFixture(1)};
    // A new name, so the check below can tell that the probe came back with its own name rather
    // than a fresh one.
    probeFirst[0]->name = "Probe on top";
    const QString placed = writeFixtureTypeListText(probeFirst, "FixtureTypes") + ", " +
                           writeTermListText(probeFirst, "Fixtures", "Fixture") +
                           ", \"Indices(0, 1, 2)\"";
    // The stage is emptied first, so the restore starts from no fixtures.
    ASSERT_EQ(run("DeleteAllFixtures()"), SCRIPT_OK);
    EXPECT_EQ(run("RestoreAllFixtures(" + placed + ")"), SCRIPT_OK);
    ASSERT_EQ(fixtureCount(), 3);
    EXPECT_EQ(m_scene->stageFixture(0)->type, FIXTURE_PROBE);
    EXPECT_EQ(m_scene->stageFixture(0)->name, "Probe on top");
    // Indices(0, 1, 2) put the probe first, so the forces read -1, 100, 101 and fixture 2 sits in
    // hole 2.
    EXPECT_EQ(forces(), QVector<float>({-1, 100, 101}));
    EXPECT_EQ(holeFixture(2), fixture(2));
}

TEST_F(nyScriptSetTest, ModifyFixtureSetAppliesTheMaskedFields)
{
    // Four holes, fixtures in 0 to 2, with forces 100 to 102 once distinguishForces has run.
    ASSERT_TRUE(openScene(holes(4), {0, 1, 2}));
    distinguishForces();
    // The description holds the new values; the mask of each call picks which of them apply.
    nyFastenerTerm description;
    description.diameter = 6.5f;
    description.forceN = 300.0f;
    const QString text = writeFixtureTermText(&description, "Fixture", true);
    // Fixture 1's diameter, which the first call must leave alone.
    const float diameter = fixture(1)->diameter;

    // Mask 2: diameters only.
    m_services.m_calls.clear();
    // Mask 2 with Indices(0, 2, 9): fixtures 0 and 2 get diameter 6.5, position 9 is ignored, and
    // the description's force of 300 is not applied.
    EXPECT_EQ(run("ModifyFixtureSet('FIXTURE_FASTENER', 2, " + text + ", 'Indices(0, 2, 9)')"),
              SCRIPT_OK);
    EXPECT_EQ(fixture(0)->diameter, 6.5f);
    EXPECT_EQ(fixture(2)->diameter, 6.5f);
    EXPECT_EQ(fixture(1)->diameter, diameter);
    EXPECT_EQ(forces(), QVector<float>({100, 101, 102}));

    // Mask 512 on fasteners: the force along each fastener's own normal.
    EXPECT_EQ(run("ModifyFixtureSet('FIXTURE_FASTENER', 512, " + text + ", 'Indices(1)')"),
              SCRIPT_OK);
    // Mask 512 sets forceN to 300 and computes forceZ from fixture 1's own normal, leaving its
    // diameter alone.
    EXPECT_EQ(fixture(1)->forceN, 300.0f);
    EXPECT_EQ(fixture(1)->forceZ, fixture(1)->normal.z * 300.0f);
    EXPECT_EQ(fixture(1)->diameter, diameter);

    // Mask 4: the kind changes, the fixture keeps its values and its hole.
    nyRivetTerm rivet;
    // Mask 4 with a rivet description replaces fixture 2 by a nyRivetTerm at the same position.
    EXPECT_EQ(run("ModifyFixtureSet('FIXTURE_RIVET', 4, " +
                  writeFixtureTermText(&rivet, "Fixture", true) + ", 'Indices(2)')"),
              SCRIPT_OK);
    ASSERT_NE(dynamic_cast<nyRivetTerm*>(fixture(2)), nullptr);
    EXPECT_EQ(fixture(2)->type, FIXTURE_RIVET);
    // The replacement keeps force 102, hole 2 and its stage position.
    EXPECT_EQ(fixture(2)->forceN, 102.0f);
    EXPECT_EQ(fixture(2)->holeIndex, 2);
    EXPECT_EQ(holeFixture(2), fixture(2));
}

TEST_F(nyScriptSetTest, ModifyFixtureSetForceOnADrillByItsPart)
{
    // Two holes and no fixtures; a single drill is installed by hand into hole 0.
    ASSERT_TRUE(openScene(holes(2)));
    nyDrillTerm drill;
    drill.name = "D";
    ASSERT_TRUE(m_scene->installFixture(&drill, 0));
    auto* installed = dynamic_cast<nyDrillTerm*>(fixture(0));
    ASSERT_NE(installed, nullptr);
    // The installed drill spans parts 0 and 1, so partForces has two entries that a force edit may
    // change.
    ASSERT_EQ(installed->partIndices, QVector<int>({0, 1}));
    // Part forces before the edits, compared entry by entry below.
    const QVector<float> before = installed->partForces;

    nyDrillTerm description;
    description.forceN = 80.0f;
    description.partIndex = 5; // a part that the drill does not pierce
    // Part 5 is not among the drill's parts, so the edit leaves every part force as it was.
    EXPECT_EQ(run("ModifyFixtureSet('FIXTURE_DRILL', 512, " +
                  writeFixtureTermText(&description, "Fixture", true) + ", 'Indices(0)')"),
              SCRIPT_OK);
    EXPECT_EQ(installed->partForces, before);

    description.partIndex = 1;
    // Part 1 is one of them: the second entry becomes 80 while the first keeps its old value.
    EXPECT_EQ(run("ModifyFixtureSet('FIXTURE_DRILL', 512, " +
                  writeFixtureTermText(&description, "Fixture", true) + ", 'Indices(0)')"),
              SCRIPT_OK);
    ASSERT_EQ(installed->partForces.size(), 2);
    EXPECT_EQ(installed->partForces[0], before[0]);
    EXPECT_EQ(installed->partForces[1], 80.0f);
}

TEST_F(nyScriptSetTest, ModifyFixtureSetOnHolesMovesTheLinkAndThePositions)
{
    // Three holes, none of them occupied.
    ASSERT_TRUE(openScene(holes(3)));
    nyHoleTerm description;
    // Copying hole 1 gives every field a valid value; the installed fixture is then cleared from
    // the copy.
    description.copyFrom(m_scene->m_holes[1]);
    description.installedFixture = nullptr;
    description.name = "Renamed";
    description.size = 4.8f;
    ASSERT_FALSE(description.posStart.isEmpty());
    // The first start position moves 1 in x, and an extra part is appended to both position lists.
    description.posStart[0].x += 1.0f;
    description.posStart.append(nyV3d{9.0f, 9.0f, 9.0f}); // more parts than the hole has
    description.posEnd.append(nyV3d{9.0f, 9.0f, 9.0f});
    const QString text = writeHoleTermText(&description, "Hole", true);
    // Hole 1's part count and first x before any edit.
    const int parts = m_scene->m_holes[1]->posStart.size();
    const float x0 = m_scene->m_holes[1]->posStart[0].x;
    const QString name0 = m_scene->m_holes[0]->name;

    // Mask 2 applies only the size: hole 1 becomes 4.8, hole 0 keeps its name, the new name is not
    // taken, and position 7 is ignored.
    EXPECT_EQ(run("ModifyFixtureSet('FIXTURE_HOLE', 2, " + text + ", 'Indices(1, 7)')"), SCRIPT_OK);
    EXPECT_EQ(m_scene->m_holes[1]->size, 4.8f);
    EXPECT_EQ(m_scene->m_holes[0]->name, name0);
    EXPECT_NE(m_scene->m_holes[1]->name, "Renamed");
    // A link for size 4.8 exists after the edit and lists hole 1 alone, and the link found by hole
    // 0's size no longer lists it.
    const int link = m_scene->fastenerHoleLinkIndex(4.8f);
    ASSERT_GE(link, 0);
    EXPECT_EQ(m_scene->m_fastenerHoleLinks[link].holes, QVector<qint32>({1}));
    const int oldLink = m_scene->fastenerHoleLinkIndex(m_scene->m_holes[0]->size);
    ASSERT_GE(oldLink, 0);
    EXPECT_FALSE(m_scene->m_fastenerHoleLinks[oldLink].holes.contains(1));

    // Mask 80 applies the name and start positions: the first x moves by 1, but the part count
    // stays the hole's own, so the appended extra part is dropped.
    EXPECT_EQ(run("ModifyFixtureSet('FIXTURE_HOLE', 80, " + text + ", 'Indices(1)')"), SCRIPT_OK);
    EXPECT_EQ(m_scene->m_holes[1]->name, "Renamed");
    EXPECT_EQ(m_scene->m_holes[1]->posStart.size(), parts);
    EXPECT_EQ(m_scene->m_holes[1]->posStart[0].x, x0 + 1.0f);
}

TEST_F(nyScriptSetTest, RollbackFixtureSetCopiesTermsUpToTheShorterList)
{
    // Three fixtures with forces 100 to 102; the first two are cloned before all three forces are
    // overwritten with 1, 2 and 3.
    ASSERT_TRUE(openScene(holes(3), {0, 1, 2}));
    distinguishForces();
    std::unique_ptr<nyThroughConnectionTerm> old0(fixture(0)->clone());
    std::unique_ptr<nyThroughConnectionTerm> old1(fixture(1)->clone());
    fixture(0)->forceN = 1.0f;
    fixture(1)->forceN = 2.0f;
    fixture(2)->forceN = 3.0f;
    const QString terms = writeTermListText(
        QVector<nyThroughConnectionTerm*>{old0.get(), old1.get()}, "Fixtures", "Fixture");
    // Two terms for three indices: positions 0 and 1 get back 100 and 101, and position 2 has no
    // term and keeps 3.
    EXPECT_EQ(run("RollbackFixtureSet('FIXTURE_FASTENER', " + terms + ", 'Indices(0, 1, 2)')"),
              SCRIPT_OK);
    EXPECT_EQ(forces(), QVector<float>({100, 101, 3}));
    expectHolesAgree();
}

TEST_F(nyScriptSetTest, ModifyKeepsThePositionAndRollbackTakesIt)
{
    // Four holes with fixtures in 0 to 2, so hole 3 is free for the move below.
    ASSERT_TRUE(openScene(holes(4), {0, 1, 2}));
    nyFastenerTerm description;
    // A copy of fixture 2 with index 9 and force 55, to show which fields each call applies.
    description.copyFrom(fixture(2));
    description.index = 9;
    description.forceN = 55.0f;
    const QString text = writeFixtureTermText(&description, "Fixture", true);
    // The term text carries no colour: the replayed edit keeps the fastener's own.
    const quint32 color = 0xff123456u;
    // Set after the text was written, so a kept colour can only come from the live fixture.
    fixture(2)->color = color;

    m_services.m_calls.clear();
    // ModifyFixture applies the force of 55 but keeps the stage index 2 instead of the
    // description's 9.
    EXPECT_EQ(run("ModifyFixture(2, 'FIXTURE_FASTENER', " + text + ")"), SCRIPT_OK);
    EXPECT_EQ(fixture(2)->forceN, 55.0f);
    EXPECT_EQ(fixture(2)->index, 2);
    EXPECT_EQ(fixture(2)->color, color);
    // After a single modify the hole, fastener and probe trees are refilled and the view is
    // redrawn; the filter also admits calcState, and none is expected.
    EXPECT_EQ(m_services.m_calls.filter(QRegularExpression("^(tree|repaint|updateGL|calcState)")),
              QStringList({"tree fillHoleTree", "tree fillFastenerTree", "tree fillProbeTree",
                           "repaint", "updateGL"}));
    // RollbackFixture also applies the description's index of 9.
    EXPECT_EQ(run("RollbackFixture(2, 'FIXTURE_FASTENER', " + text + ")"), SCRIPT_OK);
    EXPECT_EQ(fixture(2)->index, 9);
    EXPECT_EQ(fixture(2)->color, color);

    // A description naming another hole moves the fixture there, and the holes follow.
    description.holeIndex = 3;
    // holeIndex 3 in the description moves fixture 2 from hole 2 into the free hole 3.
    EXPECT_EQ(run("ModifyFixture(2, 'FIXTURE_FASTENER', " +
                  writeFixtureTermText(&description, "Fixture", true) + ")"),
              SCRIPT_OK);
    EXPECT_EQ(holeFixture(3), fixture(2));
    EXPECT_EQ(holeFixture(2), nullptr);

    // Another kind: the fixture becomes one of the description's kind.
    nyProbeTerm probe;
    // A probe description at position 1 turns that stage item into a nyProbeTerm and leaves hole 1
    // empty.
    EXPECT_EQ(
        run("ModifyFixture(1, 'FIXTURE_PROBE', " + writeProbeTermText(&probe, "Probe", true) + ")"),
        SCRIPT_OK);
    ASSERT_NE(dynamic_cast<nyProbeTerm*>(m_scene->stageFixture(1)), nullptr);
    EXPECT_EQ(m_scene->stageFixture(1)->type, FIXTURE_PROBE);
    EXPECT_EQ(holeFixture(1), nullptr);
    expectHolesAgree();

    // A hole description has no place in the stage: nothing changes.
    nyHoleTerm hole;
    // The call returns SCRIPT_OK, yet fixture 0 stays a fastener.
    EXPECT_EQ(
        run("ModifyFixture(0, 'FIXTURE_HOLE', " + writeHoleTermText(&hole, "Hole", true) + ")"),
        SCRIPT_OK);
    EXPECT_EQ(fixture(0)->type, FIXTURE_FASTENER);
}

// The script log that the undo commands write, run again on the project as it was opened,
// gives the same fixtures.
TEST_F(nyScriptSetTest, UndoCommandLinesReplayToTheSameFixtures)
{
    // Eight holes with fixtures in 0 and 1; the project path is kept to check that the reopen
    // finds the same file.
    ASSERT_TRUE(openScene(holes(8), {0, 1}));
    const QString project = m_project.projectFile;

    // A mix of add, select, set-modify, delete and clear commands with undos in between, so the
    // log holds lines for both doing and undoing.
    m_stack.push(new nyCommandAddFFE(m_scene->m_fixtureLibrary.entry(0), 3, 0));
    m_stack.push(new nyCommandAddFFE(m_scene->m_fixtureLibrary.entry(0), 5, 0));
    m_stack.push(new nyCommandSelectSet({2, 4, 6}, SELECTION_MODE_HOLE_GROUP, true));
    m_stack.push(new nyCommandAddFFEToSelected(nullptr));
    m_stack.push(new nyCommandAddFFEToSet({7}));
    nyFastenerTerm forces;
    forces.forceN = 250.0f;
    m_stack.push(
        new nyCommandModiFixtureSet({0, 2, 4}, nyCommandModiFixtureSet::MASK_FORCE, forces));
    m_stack.push(new nyCommandDelFixtureSet({1, 3}));
    m_stack.push(new nyCommandClearHolesSet({6}));
    m_stack.push(new nyCommandDelHolesSet({6}));
    // Undoes the hole delete and the clear; delete-all is then done and undone, and a single
    // fixture edit ends the sequence.
    m_stack.undo();
    m_stack.undo();
    m_stack.push(new nyCommandDelAllFixtures);
    m_stack.undo();
    nyFastenerTerm edited;
    edited.copyFrom(fixture(1));
    edited.forceN = 77.0f;
    m_stack.push(new nyCommandModFixture(1, &edited));
    // The file written from the final state, which the replay must reproduce byte for byte.
    const QByteArray expected = fixtureFile("recorded.dat");
    ASSERT_FALSE(expected.isEmpty());
    const QStringList lines = m_window.m_lines;
    // These steps must log at least 14 lines.
    ASSERT_GE(lines.size(), 14);

    // The project as saved before the changes, opened again.
    closeScene();
    m_manager.m_scene = nullptr;
    ASSERT_TRUE(openScene(holes(8), {0, 1}));
    ASSERT_EQ(m_project.projectFile, project);
    // Each line must evaluate to an empty string; the first one that does not stops the test and
    // is printed.
    for (const QString& line : lines)
        ASSERT_EQ(m_manager.evaluate(line, "log.js"), "") << line.toStdString();
    EXPECT_EQ(fixtureFile("replayed.dat"), expected);
}

// The deletions whose undo puts terms back at their places (a fixture, a hole, the fixtures of
// cleared holes) write lines that put them back at the same places when the log is replayed;
// the old three-argument lines still append.
TEST_F(nyScriptSetTest, PutBackLinesReplayToTheSamePlaces)
{
    // Fixtures in holes 0, 5, 1 and 6, so stage order differs from hole order.
    ASSERT_TRUE(openScene(holes(8), {0, 5, 1, 6}));
    // Hole names in order, used to check that holes come back at the same indices.
    const auto holeNames = [this] {
        QStringList out;
        for (const nyHoleTerm* h : m_scene->m_holes)
            out << h->name;
        return out;
    };
    // Three deletions whose undo puts terms back in place: a stage fixture, hole 2, and the
    // fixtures of holes 0 and 5.
    m_stack.push(new nyCommandDelFixture(m_scene->stageFixture(1)));
    m_stack.push(new nyCommandDelFixture(m_scene->m_holes[2]));
    m_stack.push(new nyCommandClearHolesSet({0, 5}));
    // All three are undone, which returns to the opened state saved as the reference.
    m_stack.undo();
    m_stack.undo();
    m_stack.undo();
    const QByteArray opened = fixtureFile("opened.dat");
    // Two redos followed by two undos must give back exactly the opened file.
    m_stack.redo();
    m_stack.redo();
    m_stack.undo();
    m_stack.undo();
    EXPECT_EQ(fixtureFile("undone.dat"), opened);
    // A full redo and undo of all three must also return to the opened file.
    m_stack.redo();
    m_stack.redo();
    m_stack.redo();
    m_stack.undo();
    m_stack.undo();
    m_stack.undo();
    const QByteArray expected = fixtureFile("recorded.dat");
    EXPECT_EQ(expected, opened);
    const QStringList names = holeNames();
    const QStringList lines = m_window.m_lines;

    closeScene();
    m_manager.m_scene = nullptr;
    ASSERT_TRUE(openScene(holes(8), {0, 5, 1, 6}));
    for (const QString& line : lines)
        ASSERT_EQ(m_manager.evaluate(line, "log.js"), "") << line.toStdString();
    // Replaying the log on a fresh open gives the same file and the same hole names in the same
    // order.
    EXPECT_EQ(fixtureFile("replayed.dat"), expected);
    EXPECT_EQ(holeNames(), names);

    // A line of three arguments appends the fastener, as before.
    const QString text = writeConnectionTermText(m_scene->stageFixture(0), "Fixture", true);
    // DeleteFixture followed by a three-argument AddFixture appends the fastener at the end of the
    // stage, still in hole 0.
    ASSERT_EQ(run("DeleteFixture('FIXTURE_FASTENER', " + text + ")"), SCRIPT_OK);
    ASSERT_EQ(run("AddFixture('FIXTURE_FASTENER', 0, " + text + ")"), SCRIPT_OK);
    EXPECT_EQ(fixture(fixtureCount() - 1)->holeIndex, 0);
    // Five arguments are refused with SCRIPT_BAD_ARGUMENT_COUNT.
    EXPECT_EQ(run("AddFixture('FIXTURE_FASTENER', 0, " + text + ", 0, 1)"),
              SCRIPT_BAD_ARGUMENT_COUNT);
}

// Each command that changes fixtures or holes rebuilds trees, repaints the window, redraws the
// 3-D view and counts as an unsaved change, as the fixture commands run from a script do.
TEST_F(nyScriptSetTest, EveryChangingSetCommandRedrawsRefreshesAndCountsAsUnsaved)
{
    // Positions 1 and 2 serve the fixture set calls, fixture 0 the rollback, and hole 3 the hole
    // calls.
    ASSERT_TRUE(openScene(holes(4), {0, 1, 2}));
    const QString fixtures = fixtureSetArguments({1, 2});
    nyFastenerTerm description;
    description.diameter = 6.5f;
    const QString text = writeFixtureTermText(&description, "Fixture", true);
    const QString oldFixture = writeTermListText(
        QVector<nyThroughConnectionTerm*>{m_scene->stageFixture(0)}, "Fixtures", "Fixture");
    const QString holeArguments =
        "\"FIXTURE_HOLE\", \"Indices(3)\", " +
        writeTermListText(QVector<nyThroughConnectionTerm*>{m_scene->m_holes[3]}, "Holes", "Hole");
    // Clear and fill, delete and add, and hole delete and hole add come in pairs, so each pair
    // ends where it began.
    const QString calls[] = {
        "ClearHolesSet(" + fixtures + ")",
        "FillHolesSet(" + fixtures + ")",
        "ModifyFixtureSet('FIXTURE_FASTENER', 2, " + text + ", 'Indices(0)')",
        "RollbackFixtureSet('FIXTURE_FASTENER', " + oldFixture + ", 'Indices(0)')",
        "DeleteFixtureSet(" + fixtures + ")",
        "AddFixtureSet(" + fixtures + ")",
        "DeleteHolesSet(" + holeArguments + ")",
        "AddHolesSet(" + holeArguments + ")",
        "DeleteClampProbe(2)",
    };
    for (const QString& call : calls) {
        m_services.m_calls.clear();
        ASSERT_EQ(run(call), SCRIPT_OK) << call.toStdString();
        const QStringList calls = m_services.m_calls;
        EXPECT_FALSE(m_services.callsStartingWith("tree").isEmpty()) << call.toStdString();
        // Each of the three steps must appear among the recorded calls of that command.
        for (const char* step : {"repaint", "updateGL", "unsaved"})
            EXPECT_TRUE(calls.contains(step)) << call.toStdString() << ": " << step;
    }
    // The script-run edits leave the undo stack marked as not clean.
    EXPECT_FALSE(m_stack.isClean());
}

// The forces of a drill group edit as the group dialog hands them over: the parts of all the
// drills with a force each, the chosen part's one new.
class nyDrillSetTest : public nyScriptSetTest
{
protected:
    // Turns the fixtures at positions into drills with the given force on each of their parts.
    void makeDrills(const QVector<int>& positions, const QVector<QVector<float>>& forces)
    {
        // For each position the old term is cloned before replaceWithKind swaps in a drill, and
        // its values are then copied into the drill.
        for (int k = 0; k < positions.size(); ++k) {
            std::unique_ptr<nyThroughConnectionTerm> old(fixture(positions[k])->clone());
            auto* drill = dynamic_cast<nyDrillTerm*>(
                nyUndoSteps::replaceWithKind(m_scene.get(), positions[k], FIXTURE_DRILL));
            ASSERT_NE(drill, nullptr);
            drill->copyFrom(old.get());
            // Set after copyFrom, so the drill is tagged FIXTURE_DRILL whatever copyFrom carried
            // over.
            drill->type = FIXTURE_DRILL;
            drill->partForces = forces[k];
        }
        // Fixtures are attached to holes again after the replacements.
        m_scene->attachStageFixturesToHoles();
    }
    QVector<QVector<float>> partForces(const QVector<int>& positions) const
    {
        QVector<QVector<float>> out;
        for (int p : positions) {
            const auto* drill = dynamic_cast<const nyDrillTerm*>(m_scene->stageFixture(p));
            // A lone -1 marks a position that holds no drill.
            out << (drill ? drill->partForces : QVector<float>{-1.0f});
        }
        return out;
    }
};

TEST_F(nyDrillSetTest, ALoggedDrillGroupEditReplaysToTheLiveForces)
{
    ASSERT_TRUE(openScene(holes(3), {0, 1, 2}));
    // Drills at 0 and 1 with part forces {10, 20} and {12, 20}: the second parts agree and the
    // first parts differ.
    makeDrills({0, 1}, {{10.0f, 20.0f}, {12.0f, 20.0f}});
    const QVector<int> parts = fixture(0)->partIndices;
    ASSERT_EQ(parts.size(), 2);
    const QVector<QVector<float>> before = partForces({0, 1});

    // The first part to 7, the other as both drills have it; no part named in the record.
    nyDrillTerm record;
    record.partIndices = parts;
    record.partForces = {7.0f, 20.0f};
    record.forceN = 7.0f;
    // MASK_FORCE with the record gives every drill's parts {7, 20}, as the live forces asserted
    // below show.
    m_stack.push(new nyCommandModiFixtureSet({0, 1}, nyCommandModiFixtureSet::MASK_FORCE, record));
    const QVector<QVector<float>> live = partForces({0, 1});
    ASSERT_EQ(live, (QVector<QVector<float>>{{7.0f, 20.0f}, {7.0f, 20.0f}}));
    // The logged line of that edit, replayed after an undo.
    const QString line = lastLine();
    ASSERT_TRUE(line.startsWith("ModifyFixtureSet(")) << line.toStdString();

    m_stack.undo();
    // The undo restores {10, 20} and {12, 20}.
    ASSERT_EQ(partForces({0, 1}), before);
    EXPECT_EQ(m_manager.evaluate(line, "log.js"), "") << line.toStdString();
    EXPECT_EQ(partForces({0, 1}), live) << line.toStdString();

    // A line of the form written before (no per-part forces): the force goes to its part.
    m_stack.undo();
    // Older form: PartForces(...) is removed and partIndex changes from -1 to the first part, so
    // only that part gets 7 while the second keeps 20, and both drills again end at {7, 20}.
    QString older = line;
    older.replace(QRegularExpression("PartForces\\([^)]*\\), "), "");
    older.replace("partIndex: -1", "partIndex: " + QString::number(parts[0]));
    // Makes sure the rewrite really changed the line.
    ASSERT_NE(older, line);
    EXPECT_EQ(m_manager.evaluate(older, "log.js"), "") << older.toStdString();
    EXPECT_EQ(partForces({0, 1}), (QVector<QVector<float>>{{7.0f, 20.0f}, {7.0f, 20.0f}}));
}

// Every name the window accepts comes back from the script log as it was: through the log file
// (as the runner reads it) and the replay of the line that puts the fixture back.
TEST_F(nyScriptSetTest, NamesComeBackFromTheLogUnchanged)
{
    // Two holes with two fixtures; fixture 0 takes each name below in turn.
    ASSERT_TRUE(openScene(holes(2), {0, 1}));
    // UTF-8 byte names, commas, colons, list-like text, quotes, a backslash, percent signs, an
    // unmatched parenthesis and the empty string, each of which must come back unchanged.
    const QString names[] = {
        QString::fromUtf8("\xd0\xa1\xd0\xba\xd0\xbe\xd0\xb1\xd0\xb0-7 \xe2\x82\xac"),
        QString::fromUtf8("Caf\xc3\xa9"),
        "Fast, ener",
        "name: A",
        "Fixtures(1)",
        "x PivotPosition(1, 2, 3) ConnectionTerm(",
        "say \"hi\"",
        "back\\slash",
        "50% a%2Cb %",
        "",
        "a)",
    };
    QStringList all(std::begin(names), std::end(names));
    // The shared hard names and the names with control characters are added to the list.
    for (const nyHardName& hard : hardNames() + controlCharacterNames())
        all << hard.name;
    for (const QString& name : all) {
        fixture(0)->name = name;
        // Deleting and then undoing logs the line that puts the fixture back.
        m_stack.push(new nyCommandDelFixtureSet({0}));
        m_stack.undo(); // logs the line that puts it back
        const QString logged = lastLine();
        ASSERT_TRUE(logged.startsWith("AddFixtureSet(")) << logged.toStdString();
        // The log file is read back as raw bytes, as the runner reads it.
        QFile file(m_window.m_log.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // A NUL byte would make the whole log unreadable to the Script tab.
        ASSERT_FALSE(bytes.contains('\0')) << name.toStdString();
        // Decoded and split on CRLF; the last line must equal the line just logged.
        const QStringList lines = nyScriptLog::decodeText(bytes).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(lines.last(), logged) << name.toStdString();

        // Fixture 0 is removed directly, so only the replayed line can bring it back.
        m_scene->removeStageFixture(0, false);
        ASSERT_EQ(m_manager.evaluate(lines.last(), "log.js"), "") << name.toStdString();
        // The replay restores the count of two and the exact name.
        ASSERT_EQ(fixtureCount(), 2);
        EXPECT_EQ(fixture(0)->name, name);
        // Clearing the stack keeps each name's delete and undo apart from the next name's.
        m_stack.clear();
    }
}

} // namespace
