#include "nyScriptCommandsTest.h"

#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyProbeTerm.h"

#include <QUndoStack>

namespace {

struct CodeCase
{
    QString call;
    int code;
};

TEST_F(nyScriptCommandTest, EveryCommandWithValidArgumentsAnswersSevenWithoutAProject)
{
    const ValidTexts texts;
    const QStringList calls = texts.calls();
    ASSERT_EQ(calls.size(), 24);
    for (const QString& call : calls)
        EXPECT_EQ(run(call), SCRIPT_NO_SCENE) << call.toStdString();
    // A refused command writes no line.
    EXPECT_TRUE(m_window.m_lines.isEmpty());
    // The same calls change the open project and answer 0, one after the other.
    ASSERT_TRUE(openScene(holes(4), {0, 1}));
    QStringList lines;
    for (const QString& call : calls) {
        EXPECT_EQ(run(call), SCRIPT_OK) << call.toStdString();
        // The fastener DeleteFixture names is none of the project's: it finds nothing to
        // delete and writes no line.
        if (!call.startsWith("DeleteFixture("))
            lines << call + ";";
    }
    // Nothing of it reached the undo stack; each that acted wrote its line, as called, to the
    // script log.
    EXPECT_EQ(m_stack.count(), 0);
    EXPECT_EQ(m_window.m_lines, lines);
}

// Argument count first, then each argument's kind and text in order; the codes of the first
// failure. Run with a project open, so that nothing answers 7 by accident.
TEST_F(nyScriptCommandTest, ArgumentFailuresOfTheProjectAndFixtureCommands)
{
    ASSERT_TRUE(openScene(holes(4), {0, 1}));
    const ValidTexts t;
    const QString n = "\"Normal(0, 0, 1)\"", p = "\"Points(Vector3(1, 2, 0))\"",
                  i = "\"Indices(0)\"";
    nyFastenerTerm unknownKind;
    unknownKind.type = -1;
    const QString unknown = writeConnectionTermText(&unknownKind, "Fixture", true);
    const CodeCase cases[] = {
        {"OpenNyr()", 1},
        {"OpenNyr(1)", 2},
        {"OpenNyr(\"a.nyr\", 1)", 1},
        {"AddClampProbe(\"FIXTURE_CLAMP\", 0, " + n + ", " + p + ")", 1},
        {"AddClampProbe(1, 0, " + n + ", " + p + ", " + i + ")", 2},
        {"AddClampProbe(\"FIXTURE_FASTENER\", 0, " + n + ", " + p + ", " + i + ")", 15},
        {"AddClampProbe(\"FIXTURE_CLAMP\", \"0\", " + n + ", " + p + ", " + i + ")", 3},
        {"AddClampProbe(\"FIXTURE_CLAMP\", 0, 1, " + p + ", " + i + ")", 4},
        {"AddClampProbe(\"FIXTURE_CLAMP\", 0, \"Normal(0, 1)\", " + p + ", " + i + ")", 12},
        {"AddClampProbe(\"FIXTURE_CLAMP\", 0, \"Normal (0, 0, 1)\", " + p + ", " + i + ")", 12},
        {"AddClampProbe(\"FIXTURE_CLAMP\", 0, " + n + ", 1, " + i + ")", 5},
        {"AddClampProbe(\"FIXTURE_CLAMP\", 0, " + n + ", \"Points(Vector3(1, 2))\", " + i + ")",
         13},
        {"AddClampProbe(\"FIXTURE_CLAMP\", 0, " + n + ", " + p + ", undefined)", 6},
        {"AddClampProbe(\"FIXTURE_CLAMP\", 0, " + n + ", " + p + ", \"Parts(0)\")", 13},
        {"DeleteClampProbe()", 1},
        {"DeleteClampProbe(\"0\")", 2},
        {"DeleteClampProbe(-1)", 16},
        {"SelectSet(\"SELECTION_MODE_SINGLE\", \"Select\", \"SelectedIndicies(0)\")", 1},
        {"SelectSet(1, \"Select\", \"SelectedIndicies(0)\", \"OldSelectedStates()\")", 2},
        {"SelectSet(\"m\", true, \"SelectedIndicies(0)\", \"OldSelectedStates()\")", 3},
        {"SelectSet(\"m\", \"Select\", 0, \"OldSelectedStates()\")", 4},
        {"SelectSet(\"m\", \"Select\", \"DeselectedIndicies(0)\", \"OldSelectedStates()\")", 13},
        {"SelectSet(\"m\", \"Select\", \"SelectedIndicies(0)\", {})", 5},
        {"SelectSet(\"m\", \"Select\", \"SelectedIndicies(0)\", \"States(true)\")", 13},
        {"DeselectSet(\"m\", null, \"DeselectedIndicies(0)\", \"OldSelectedStates()\")", 3},
        {"DeselectSet(\"m\", \"x\", \"SelectedIndicies(0)\", \"OldSelectedStates()\")", 13},
        {"AddFFE(\"TF-32\", 0, 0)", 1},
        {"AddFFE(1, 0, 0, 1)", 2},
        {"AddFFE(\"TF-32\", \"0\", 0, 1)", 3},
        {"AddFFE(\"TF-32\", 0, \"0\", 1)", 4},
        {"AddFFE(\"TF-32\", 0, 0, \"1\")", 5},
        {"DeleteFFE()", 1},
        {"DeleteFFE(\"0\")", 2},
        {"AddFFEToSelected(\"TF-32\", " + t.fixture + ")", 1},
        {"AddFFEToSelected(1, " + t.fixture + ", \"HoleIndices(0)\")", 2},
        {"AddFFEToSelected(\"TF-32\", 1, \"HoleIndices(0)\")", 3},
        {"AddFFEToSelected(\"TF-32\", \"Fixture(1, 2)\", \"HoleIndices(0)\")", 8},
        {"AddFFEToSelected(\"TF-32\", " + t.fixture + ", 0)", 4},
        {"AddFFEToSelected(\"TF-32\", " + t.fixture + ", \"HoleIndices(0\")", 13},
        {"DeleteFFEFromSelected(\"HoleIndices(0)\")", 1},
        {"DeleteFFEFromSelected(1, \"HoleIndices(0)\")", 2},
        {"DeleteFFEFromSelected(\"TF-32\", 0)", 3},
        {"DeleteFFEFromSelected(\"TF-32\", \"Holes(0)\")", 13},
        {"AddFFEToSet()", 1},
        {"AddFFEToSet(0)", 2},
        {"AddFFEToSet(\"HoleIndices(0))\")", 13},
        {"DeleteFFEFromSet(\"HoleIndices(0)\", 1)", 1},
        {"DeleteFFEFromSet(0)", 2},
        {"DeleteFFEFromSet(\"Indices(0)\")", 13},
        {"DeleteFixture(\"FIXTURE_FASTENER\")", 1},
        {"DeleteFixture(1, " + t.base + ")", 2},
        {"DeleteFixture(\"FIXTURE_FASTENER\", 1)", 3},
        {"DeleteFixture(\"FIXTURE_FASTENER\", " + t.base + ", \"1\")", 4},
        {"DeleteFixture(\"FIXTURE_FASTENER\", " + t.base + ", 1, 2)", 1},
        {"DeleteFixture(\"FIXTURE_BLACKFIX\", " + t.base + ")", 15},
        {"DeleteFixture(\"FIXTURE_FASTENER\", \"Fixture()\")", 8},
        {"DeleteFixture(\"FIXTURE_FASTENER\", \"Fixture(FIXTURE_FASTENER, a)\")", 8},
        {"AddFixture(\"FIXTURE_FASTENER\", 0)", 1},
        {"AddFixture(1, 0, " + t.base + ")", 2},
        {"AddFixture(\"FIXTURE_FASTENER\", \"0\", " + t.base + ")", 3},
        {"AddFixture(\"FIXTURE_FASTENER\", 0, 1)", 4},
        {"AddFixture(\"fastener\", 0, " + t.base + ")", 15},
        {"AddFixture(\"FIXTURE_FASTENER\", 0, \"Fixture()\")", 8},
        // A text of no known type has no kind to be added as.
        {"AddFixture(\"FIXTURE_FASTENER\", 2, " + unknown + ")", 15},
    };
    const int count = fixtureCount();
    for (const CodeCase& c : cases)
        EXPECT_EQ(run(c.call), c.code) << c.call.toStdString();
    // Every failure came before a change.
    EXPECT_EQ(fixtureCount(), count);
    EXPECT_EQ(m_scene->m_holes.size(), 4);
}

TEST_F(nyScriptCommandTest, OpenNyrClearsTheSceneFirstAndKeepsTheLogGoing)
{
    ASSERT_TRUE(openScene(holes(2)));
    // OpenNyr() answers 1, and the manager's scene is already gone.
    EXPECT_EQ(run("OpenNyr()"), SCRIPT_BAD_ARGUMENT_COUNT);
    EXPECT_EQ(m_manager.m_scene, nullptr);
    EXPECT_TRUE(m_services.callsStartingWith("openProject").isEmpty());

    // A failed opening: the window has deleted the old scene and shows none.
    m_manager.m_scene = m_scene.get();
    m_window.m_openProject = [this](const QString&) { closeScene(); };
    m_services.m_calls.clear();
    EXPECT_EQ(run("OpenNyr(\"missing/none.nyr\")"), SCRIPT_PROJECT_NOT_OPENED);
    EXPECT_EQ(m_services.m_calls,
              QStringList({"scriptLogRecording 0", "openProject missing/none.nyr",
                           "scriptLogRecording 1"}));
    EXPECT_TRUE(m_services.m_scriptLogRecording);
    // AddClampProbe asks the manager, the others the view: both answer 7 now.
    EXPECT_EQ(run("AddClampProbe(\"FIXTURE_PROBE\", 0, \"Normal(0, 0, 1)\", \"Points()\", "
                  "\"Indices()\")"),
              SCRIPT_NO_SCENE);
    EXPECT_EQ(run("DeleteFFE(0)"), SCRIPT_NO_SCENE);

    // A project read while the flag is clear answers 0; the flag is set again after.
    bool recordingWhileOpening = true;
    m_window.m_openProject = [&](const QString&) {
        recordingWhileOpening = m_services.m_scriptLogRecording;
        if (open(holes(3)))
            m_manager.m_scene = m_scene.get();
    };
    EXPECT_EQ(run("OpenNyr(\"again.nyr\")"), SCRIPT_OK);
    EXPECT_FALSE(recordingWhileOpening);
    EXPECT_TRUE(m_services.m_scriptLogRecording);
    EXPECT_EQ(m_manager.m_scene, m_scene.get());
    EXPECT_EQ(m_scene->m_holes.size(), 3);

    // A read project that the later steps take away again (the scene deleted): 14.
    m_window.m_openProject = [&](const QString&) {
        if (open(holes(3)))
            m_manager.m_scene = m_scene.get();
        closeScene();
    };
    EXPECT_EQ(run("OpenNyr(\"again.nyr\")"), SCRIPT_PROJECT_NOT_OPENED);
    EXPECT_EQ(m_manager.m_scene, nullptr);
}

TEST_F(nyScriptCommandTest, AddClampProbeAddsANumberedTermToTheManagersScene)
{
    ASSERT_TRUE(openScene(holes(4), {0, 1, 2, 3}));
    m_services.m_calls.clear();
    EXPECT_EQ(run("AddClampProbe(\"FIXTURE_CLAMP\", 99, \"Normal(0, 0.5, -1)\", "
                  "\"Points(Vector3(1, 2, 0), Vector3(1, 2, -1))\", \"Indices(0, 1)\", \"more\")"),
              SCRIPT_OK);
    ASSERT_EQ(fixtureCount(), 5);
    auto* clamp = dynamic_cast<nyClampTerm*>(m_scene->stageFixture(4));
    ASSERT_NE(clamp, nullptr);
    EXPECT_EQ(clamp->name, "Clamp05");
    EXPECT_EQ(clamp->normal.y, 0.5f);
    EXPECT_EQ(clamp->normal.z, -1.0f);
    EXPECT_EQ(clamp->partIndices, QVector<int>({0, 1}));
    ASSERT_EQ(clamp->posStart.size(), 2);
    EXPECT_EQ(clamp->posStart, clamp->posEnd);
    EXPECT_EQ(clamp->posStart[1].z, -1.0f);
    ASSERT_EQ(clamp->forces.size(), 2);
    EXPECT_EQ(clamp->forces[1].z, 0.0f);
    EXPECT_EQ(clamp->result, 3.4e38f);
    EXPECT_EQ(clamp->thickness, 0.0f);
    QStringList steps = m_services.m_calls.filter(QRegularExpression("^(tree|repaint|updateGL)"));
    EXPECT_EQ(steps, QStringList({"tree fillStageTree", "tree fillFastenerTree",
                                  "tree fillProbeTree", "repaint", "updateGL"}));

    // A probe with an empty part list pierces no part.
    EXPECT_EQ(run("AddClampProbe('FIXTURE_PROBE', 0, 'Normal(0, 0, 1)', 'Points()', "
                  "'Indices()')"),
              SCRIPT_OK);
    auto* probe = dynamic_cast<nyProbeTerm*>(m_scene->stageFixture(5));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->name, "Probe06");
    EXPECT_TRUE(probe->partIndices.isEmpty());
    EXPECT_EQ(probe->result, 3.4e38f);

    // The manager's scene, not the view's, is the one it adds to.
    m_window.m_scene = nullptr;
    EXPECT_EQ(run("AddClampProbe('FIXTURE_PROBE', 0, 'Normal(0, 0, 1)', 'Points()', "
                  "'Indices()')"),
              SCRIPT_OK);
    EXPECT_EQ(fixtureCount(), 7);
    m_window.m_scene = m_scene.get();
    m_manager.m_scene = nullptr;
    EXPECT_EQ(run("AddClampProbe('FIXTURE_PROBE', 0, 'Normal(0, 0, 1)', 'Points()', "
                  "'Indices()')"),
              SCRIPT_NO_SCENE);
}

TEST_F(nyScriptCommandTest, DeletingSingleFixturesByPosition)
{
    ASSERT_TRUE(openScene(holes(3), {0, 1, 2}));
    EXPECT_EQ(run("DeleteClampProbe(-1)"), SCRIPT_BAD_FIXTURE_INDEX);
    EXPECT_EQ(run("DeleteFFE(-1)"), SCRIPT_OK);
    // Positions outside the stage are refused by the scene: nothing changes, still 0.
    EXPECT_EQ(run("DeleteFFE(3)"), SCRIPT_OK);
    EXPECT_EQ(run("DeleteClampProbe(-2)"), SCRIPT_OK);
    EXPECT_EQ(run("DeleteClampProbe(2147483647)"), SCRIPT_OK);
    EXPECT_EQ(fixtureCount(), 3);

    m_services.m_calls.clear();
    EXPECT_EQ(run("DeleteFFE(1)"), SCRIPT_OK);
    EXPECT_EQ(fixtureCount(), 2);
    EXPECT_EQ(holeFixture(1), nullptr);
    EXPECT_EQ(holeFixture(2), fixture(1));
    EXPECT_EQ(m_services.m_calls.filter(QRegularExpression("^(tree|repaint|updateGL)")),
              QStringList({"tree fillStageTree", "tree fillFastenerTree", "tree fillProbeTree",
                           "repaint", "updateGL"}));
    m_services.m_calls.clear();
    EXPECT_EQ(run("DeleteClampProbe(0)"), SCRIPT_OK);
    EXPECT_EQ(fixtureCount(), 1);
    EXPECT_EQ(holeFixture(0), nullptr);
    // As DeleteFFE: the trees, the window and the 3-D view follow, and the change is unsaved.
    EXPECT_EQ(m_services.m_calls.filter(QRegularExpression("^(tree|repaint|updateGL|unsaved)")),
              QStringList({"tree fillStageTree", "tree fillFastenerTree", "tree fillProbeTree",
                           "repaint", "updateGL", "unsaved"}));
}

TEST_F(nyScriptCommandTest, SelectSetActsOnHolesOrFixturesAndSkipsMissingIndices)
{
    ASSERT_TRUE(openScene(holes(4), {0, 1, 2}));
    m_services.m_calls.clear();
    EXPECT_EQ(run("SelectSet('SELECTION_MODE_HOLE_GROUP', 'Select', "
                  "'SelectedIndicies(2, 0, 2, 99, -1)', 'OldSelectedStates(false)')"),
              SCRIPT_OK);
    const bool selectedHoles[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_scene->m_holes[i]->selected, selectedHoles[i]) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(m_scene->stageFixture(i)->selected);
    // A selection counts as a change, as the one made with the mouse does, and is logged with
    // its arguments as given.
    EXPECT_EQ(m_services.m_calls,
              QStringList({"selectionMode 1", "unsaved",
                           "log SelectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Select\", "
                           "\"SelectedIndicies(2, 0, 2, 99, -1)\", \"OldSelectedStates(false)\");"}));

    // Quotes inside the mode text are removed; any action but "Select" clears.
    EXPECT_EQ(run("SelectSet('\"SELECTION_MODE_HOLE_GROUP\"', 'select', 'SelectedIndicies(0)', "
                  "'OldSelectedStates()')"),
              SCRIPT_OK);
    EXPECT_FALSE(m_scene->m_holes[0]->selected);
    EXPECT_TRUE(m_scene->m_holes[2]->selected);

    // Any other mode, known or not, acts on the current stage's fixtures.
    EXPECT_EQ(run("SelectSet('no such mode', 'Select', 'SelectedIndicies(1)', "
                  "'OldSelectedStates()')"),
              SCRIPT_OK);
    EXPECT_TRUE(m_scene->stageFixture(1)->selected);
    EXPECT_FALSE(m_scene->m_holes[1]->selected);
    EXPECT_EQ(m_services.callsStartingWith("selectionMode").last(), "selectionMode 0");
    EXPECT_TRUE(m_services.callsStartingWith("tree").isEmpty());
}

TEST_F(nyScriptCommandTest, DeselectSetRestoresInAscendingTermOrder)
{
    ASSERT_TRUE(openScene(holes(5)));
    m_scene->m_holes[1]->selected = false;
    m_scene->m_holes[3]->selected = true;
    EXPECT_EQ(run("DeselectSet('SELECTION_MODE_HOLE_GROUP', 'Select', "
                  "'DeselectedIndicies(3, 1)', 'OldSelectedStates(true, false)')"),
              SCRIPT_OK);
    EXPECT_TRUE(m_scene->m_holes[1]->selected);
    EXPECT_FALSE(m_scene->m_holes[3]->selected);
    EXPECT_EQ(m_services.callsStartingWith("selectionMode").last(), "selectionMode 1");

    // A state list shorter than the listed terms restores only what it holds.
    m_scene->m_holes[4]->selected = true;
    EXPECT_EQ(run("DeselectSet('SELECTION_MODE_HOLE_GROUP', 'x', 'DeselectedIndicies(4, 1, 3)', "
                  "'OldSelectedStates(false)')"),
              SCRIPT_OK);
    EXPECT_FALSE(m_scene->m_holes[1]->selected);
    EXPECT_FALSE(m_scene->m_holes[3]->selected);
    EXPECT_TRUE(m_scene->m_holes[4]->selected);

    // The mode keeps its quotes here: a quoted name is no name, and the fixtures are meant.
    EXPECT_EQ(run("DeselectSet('\"SELECTION_MODE_HOLE_GROUP\"', 'x', 'DeselectedIndicies(4)', "
                  "'OldSelectedStates(false)')"),
              SCRIPT_OK);
    EXPECT_TRUE(m_scene->m_holes[4]->selected);
    EXPECT_EQ(m_services.callsStartingWith("selectionMode").last(), "selectionMode 0");
}

TEST_F(nyScriptCommandTest, AddFFEInstallsALibraryCopyOnlyIntoAnEmptyHole)
{
    ASSERT_TRUE(openScene(holes(3), {0}));
    ASSERT_GT(m_scene->m_fixtureLibrary.count(), 0);
    const nyFixtureTerm* entry = m_scene->m_fixtureLibrary.entry(0);
    m_services.m_calls.clear();
    EXPECT_EQ(run("AddFFE('x', 5, 0, 2, 'more')"), SCRIPT_OK);
    ASSERT_EQ(fixtureCount(), 2);
    EXPECT_EQ(fixture(1)->name, entry->name);
    EXPECT_EQ(fixture(1)->holeIndex, 2);
    EXPECT_EQ(holeFixture(2), fixture(1));
    EXPECT_EQ(m_services.m_calls.filter(QRegularExpression("^(tree|repaint|updateGL|unsaved)")),
              QStringList({"tree fillStageTree", "tree fillFastenerTree", "tree fillProbeTree",
                           "repaint", "updateGL", "unsaved"}));

    // An occupied hole, or an index that names no hole: 0 and nothing installed.
    const nyFixtureTerm* first = fixture(0);
    EXPECT_EQ(run("AddFFE('x', 0, 0, 0)"), SCRIPT_OK);
    EXPECT_EQ(run("AddFFE('x', 0, 0, 3)"), SCRIPT_OK);
    EXPECT_EQ(run("AddFFE('x', 0, 0, -1)"), SCRIPT_OK);
    EXPECT_EQ(fixtureCount(), 2);
    EXPECT_EQ(holeFixture(0), first);

    // A library index outside the library names no entry: 16, nothing installed.
    const int count = m_scene->m_fixtureLibrary.count();
    EXPECT_EQ(run(QString("AddFFE('x', 0, %1, 1)").arg(count)), SCRIPT_BAD_FIXTURE_INDEX);
    EXPECT_EQ(run("AddFFE('x', 0, -1, 1)"), SCRIPT_BAD_FIXTURE_INDEX);
    EXPECT_EQ(fixtureCount(), 2);
    EXPECT_EQ(holeFixture(1), nullptr);
}

TEST_F(nyScriptCommandTest, AddFFEToSelectedFillsOnlySelectedListedEmptyHoles)
{
    ASSERT_TRUE(openScene(holes(5), {4}));
    for (int i : {0, 2, 4})
        m_scene->m_holes[i]->selected = true;
    nyDrillTerm drill;
    drill.name = "D-5";
    drill.diameter = 5.0f;
    const QString text = writeFixtureTermText(&drill, "Fixture", true);
    EXPECT_EQ(run("AddFFEToSelected('D-5', " + text + ", 'HoleIndices(0, 1, 4, 2, 77)')"),
              SCRIPT_OK);
    // Selected and listed: 0 and 2 (hole order); 1 is not selected, 4 is occupied, 77 absent.
    ASSERT_EQ(fixtureCount(), 3);
    EXPECT_EQ(fixture(1)->holeIndex, 0);
    EXPECT_EQ(fixture(2)->holeIndex, 2);
    EXPECT_EQ(holeFixture(1), nullptr);
    // The kind is the text's own: a drill, read into a fastener and installed as a drill.
    EXPECT_EQ(fixture(1)->type, FIXTURE_DRILL);
    EXPECT_NE(dynamic_cast<nyDrillTerm*>(fixture(1)), nullptr);
    EXPECT_EQ(fixture(1)->diameter, 5.0f);
}

TEST_F(nyScriptCommandTest, DeletingFromHolesIgnoresSelectionAndMissingHoles)
{
    ASSERT_TRUE(openScene(holes(4), {0, 1, 3}));
    EXPECT_EQ(run("DeleteFFEFromSet('HoleIndices(3, 2, 99, -5)')"), SCRIPT_OK);
    ASSERT_EQ(fixtureCount(), 2);
    EXPECT_EQ(holeFixture(3), nullptr);
    EXPECT_EQ(run("DeleteFFEFromSelected('TF-32', 'HoleIndices(0)')"), SCRIPT_OK);
    ASSERT_EQ(fixtureCount(), 1);
    EXPECT_EQ(fixture(0)->holeIndex, 1);
}

TEST_F(nyScriptCommandTest, AddFFEToSetStopsAtAHoleWithoutALibraryFastener)
{
    ASSERT_TRUE(openScene(holes(4)));
    EXPECT_EQ(run("AddFFEToSet('HoleIndices(2, 0, 42)')"), SCRIPT_OK);
    ASSERT_EQ(fixtureCount(), 2);
    EXPECT_EQ(fixture(0)->holeIndex, 2);
    EXPECT_EQ(fixture(0)->name, "TF-32");
    EXPECT_EQ(fixture(1)->holeIndex, 0);

    m_scene->m_holes[3]->defaultFastenerName = "NOT-IN-LIBRARY";
    m_services.m_calls.clear();
    EXPECT_EQ(run("AddFFEToSet('HoleIndices(1, 3)')"), SCRIPT_BAD_FIXTURE_INDEX);
    // The first hole keeps its fastener, which the trees show and which counts as a change.
    ASSERT_EQ(fixtureCount(), 3);
    EXPECT_EQ(holeFixture(1), fixture(2));
    EXPECT_EQ(holeFixture(3), nullptr);
    EXPECT_EQ(m_services.callsStartingWith("tree").size(), 3);
    EXPECT_TRUE(m_services.m_calls.contains("unsaved"));
}

// Two fasteners alike in all but their hole: the line's hole names the one that goes, and a
// line without it takes the first, as older logs expect.
TEST_F(nyScriptCommandTest, DeleteFixtureWithAHoleTakesTheFastenerOnThatHole)
{
    ASSERT_TRUE(openScene(holes(3), {0}));
    std::unique_ptr<nyThroughConnectionTerm> twin(fixture(0)->clone());
    static_cast<nyFixtureTerm*>(twin.get())->holeIndex = 2;
    ASSERT_TRUE(m_scene->insertTerm(twin.get(), 1));
    ASSERT_EQ(fixtureCount(), 2);
    const QString text = writeConnectionTermText(fixture(1), "Fixture", true);
    ASSERT_EQ(text, writeConnectionTermText(fixture(0), "Fixture", true));
    const nyThroughConnectionTerm* first = holeFixture(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(holeFixture(2), nullptr);

    // A hole that holds no such fastener finds nothing.
    EXPECT_EQ(run("DeleteFixture('FIXTURE_FASTENER', " + text + ", 1)"), SCRIPT_OK);
    EXPECT_EQ(fixtureCount(), 2);
    EXPECT_EQ(run("DeleteFixture('FIXTURE_FASTENER', " + text + ", 2)"), SCRIPT_OK);
    ASSERT_EQ(fixtureCount(), 1);
    EXPECT_EQ(holeFixture(2), nullptr);
    EXPECT_EQ(holeFixture(0), first);

    ASSERT_TRUE(m_scene->insertTerm(twin.get(), 1));
    ASSERT_NE(holeFixture(2), nullptr);
    EXPECT_EQ(run("DeleteFixture('FIXTURE_FASTENER', " + text + ")"), SCRIPT_OK);
    ASSERT_EQ(fixtureCount(), 1);
    EXPECT_EQ(holeFixture(0), nullptr);
    EXPECT_NE(holeFixture(2), nullptr);
}

TEST_F(nyScriptCommandTest, DeleteFixtureFindsTheEqualTermByItsKind)
{
    ASSERT_TRUE(openScene(holes(4), {0, 2}));
    ASSERT_EQ(run("AddClampProbe('FIXTURE_CLAMP', 0, 'Normal(0, 0, 1)', "
                  "'Points(Vector3(1, 2, 0))', 'Indices(0)')"),
              SCRIPT_OK);
    ASSERT_EQ(fixtureCount(), 3);

    // A fastener text of the stage's second fixture: it goes, and its hole is emptied.
    const QString fastener = writeConnectionTermText(fixture(1), "Fixture", true);
    m_services.m_calls.clear();
    EXPECT_EQ(run("DeleteFixture('FIXTURE_FASTENER', " + fastener + ")"), SCRIPT_OK);
    ASSERT_EQ(fixtureCount(), 2);
    EXPECT_EQ(holeFixture(2), nullptr);
    EXPECT_EQ(m_services.callsStartingWith("tree"),
              QStringList({"tree fillStageTree", "tree fillHoleTree", "tree fillFastenerTree",
                           "tree fillProbeTree"}));
    // Once gone, the same text finds nothing.
    EXPECT_EQ(run("DeleteFixture('FIXTURE_FASTENER', " + fastener + ")"), SCRIPT_OK);
    EXPECT_EQ(fixtureCount(), 2);

    // A clamp by its text.
    const QString clamp = writeConnectionTermText(m_scene->stageFixture(1), "Fixture", true);
    EXPECT_EQ(run("DeleteFixture('FIXTURE_CLAMP', " + clamp + ")"), SCRIPT_OK);
    EXPECT_EQ(fixtureCount(), 1);

    // A text of no known type removes nothing.
    nyFastenerTerm unknown;
    unknown.copyFrom(fixture(0));
    unknown.type = -1;
    EXPECT_EQ(run("DeleteFixture('FIXTURE_FASTENER', " +
                  writeConnectionTermText(&unknown, "Fixture", true) + ")"),
              SCRIPT_OK);
    EXPECT_EQ(fixtureCount(), 1);

    // A hole text deletes the first equal hole, unless it holds a fixture of the stage. Hole 2
    // lies two thirds along its cell: a log written with six digits rounded that, and its line
    // still finds the hole.
    const float u = m_scene->m_holes[2]->uTexCoord;
    const QString rounded = QString::number(double(u), 'g', 6);
    ASSERT_NE(u, scriptRealFromText(rounded));
    QString emptyHole = writeConnectionTermText(m_scene->m_holes[2], "Fixture", true);
    ASSERT_TRUE(emptyHole.contains("uTexCoord: " + scriptRealText(u) + ","));
    emptyHole.replace("uTexCoord: " + scriptRealText(u) + ",", "uTexCoord: " + rounded + ",");
    const QString fullHole = writeConnectionTermText(m_scene->m_holes[0], "Fixture", true);
    EXPECT_EQ(run("DeleteFixture('FIXTURE_HOLE', " + fullHole + ")"), SCRIPT_OK);
    EXPECT_EQ(m_scene->m_holes.size(), 4);
    const QString thirdName = m_scene->m_holes[3]->name;
    EXPECT_EQ(run("DeleteFixture('FIXTURE_HOLE', " + emptyHole + ")"), SCRIPT_OK);
    ASSERT_EQ(m_scene->m_holes.size(), 3);
    EXPECT_EQ(m_scene->m_holes[2]->name, thirdName);
}

TEST_F(nyScriptCommandTest, AddFixtureByTheTextsKind)
{
    ASSERT_TRUE(openScene(holes(3), {0}));
    nyFastenerTerm fastener;
    fastener.name = "TF-40";
    fastener.forceN = 50.0f;
    m_services.m_calls.clear();
    EXPECT_EQ(run("AddFixture('FIXTURE_FASTENER', 2, " +
                  writeConnectionTermText(&fastener, "Fixture", true) + ")"),
              SCRIPT_OK);
    ASSERT_EQ(fixtureCount(), 2);
    EXPECT_EQ(fixture(1)->name, "TF-40");
    EXPECT_EQ(holeFixture(2), fixture(1));
    // The installed copy takes the hole's stack.
    EXPECT_EQ(fixture(1)->partIndices, m_scene->m_holes[2]->partIndices);
    EXPECT_EQ(m_services.callsStartingWith("tree").size(), 4);

    // An occupied hole refuses, and the command still answers 0.
    EXPECT_EQ(run("AddFixture('FIXTURE_FASTENER', 0, " +
                  writeConnectionTermText(&fastener, "Fixture", true) + ")"),
              SCRIPT_OK);
    EXPECT_EQ(fixtureCount(), 2);

    // A probe goes to the end of the stage with a numbered name; the hole index is not used.
    nyProbeTerm probe;
    EXPECT_EQ(run("AddFixture('FIXTURE_PROBE', 99, " +
                  writeConnectionTermText(&probe, "Fixture", true) + ")"),
              SCRIPT_OK);
    ASSERT_EQ(fixtureCount(), 3);
    EXPECT_EQ(m_scene->stageFixture(2)->name, "Probe03");

    // A hole goes to the end of the holes.
    nyHoleTerm hole;
    EXPECT_EQ(run("AddFixture('FIXTURE_HOLE', 0, " +
                  writeConnectionTermText(&hole, "Fixture", true) + ")"),
              SCRIPT_OK);
    EXPECT_EQ(m_scene->m_holes.size(), 4);
}

} // namespace
