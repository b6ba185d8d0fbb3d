/*
 * Tests the undo commands that add clamps, probes and fixture units, and that select sets of holes
 * or fixtures. The nyUndoCommandTest fixture builds a scene with open(); judging by the counts,
 * the second list names holes that start with a fastener. Commands are pushed on m_stack, and
 * m_services records in order the tree fills, script log lines, calc states and repaints they
 * cause. m_window keeps the written lines and the log file, and m_dialogs the message boxes shown.
 * Each test checks the scene change, the exact line written for replay and the call order, then
 * the same for undo and redo.
 */
#include "commands/nyUndoCommands.h"
#include "nyUndoTestFixture.h"
#include "scene/nyClampTerm.h"
#include "scene/nyProbeTerm.h"
#include "ui/nyToolBar.h"

#include <QFile>

namespace {

// The calls with each script line cut to its command name, for order checks.
QStringList shape(const QStringList& calls)
{
    // A call such as log AddFFE("TF-32", 3, 0, 1); becomes log AddFFE; other calls are kept whole.
    QStringList out;
    for (const QString& c : calls)
        out << (c.startsWith("log ") ? c.left(c.indexOf('(')) : c);
    return out;
}

// The calls after the leading calc states that the scene operations show themselves.
QStringList afterLeadingStates(const QStringList& calls)
{
    int i = 0;
    // For example {"calcState 1", "calcState 2", "tree x"} gives {"tree x"}; an all-state list
    // gives an empty one.
    while (i < calls.size() && calls[i].startsWith("calcState"))
        ++i;
    return calls.mid(i);
}

class nyUndoAddTest : public nyUndoCommandTest
{
protected:
    // Net node of part on the base net with the grid position (column + 4 * row).
    int node(int part, int position) const
    {
        // The node id is 10000 * part + position + 1, so part 0 at position 5 has id 6 and part 1
        // at position 0 has id 10001.
        return m_scene->findNetNode(part, 10000 * part + position + 1);
    }
};

TEST_F(nyUndoAddTest, ClampLineThroughTwoPartsAndItsUndo)
{
    ASSERT_TRUE(open({QPoint(0, 0)}, {0}));
    const int before = fixtureCount();
    const int n = node(0, 5);
    ASSERT_GE(n, 0);
    const nyV3d p = m_scene->m_netNodes.at(n).m_position;
    // The point is formatted as the term texts write a Vector3, so it can be matched inside the
    // expected line.
    const QString point = QString("Vector3(%1, %2, %3)").arg(p.x).arg(p.y).arg(p.z);

    auto* command = new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, n);
    EXPECT_EQ(command->text(), "Add clamp/probe");
    m_stack.push(command);

    ASSERT_EQ(fixtureCount(), before + 1);
    // Both points of the clamp are the one node's position, with one index per pierced part.
    const QString expected = QString("AddClampProbe(\"FIXTURE_CLAMP\", %1, \"Normal(0, 0, 1)\", "
                                     "\"Points(%2, %2)\", \"Indices(0, 1)\");")
                                 .arg(before)
                                 .arg(point);
    EXPECT_EQ(lastLine(), expected);
    // Trees, line, pending, repaint.
    EXPECT_EQ(shape(afterLeadingStates(m_services.m_calls)),
              QStringList({"tree fillStageTree", "tree fillFastenerTree", "tree fillProbeTree",
                           "log AddClampProbe", "calcState 1", "repaint"}));
    // The new clamp sits at the former fixture count, i.e. at the end of the stage.
    const auto* clamp = dynamic_cast<const nyClampTerm*>(m_scene->stageFixture(before));
    ASSERT_NE(clamp, nullptr);
    EXPECT_EQ(clamp->partIndices, QVector<int>({0, 1}));
    // A force per part, zero, as a clamp read from a file or replayed from the line has: the
    // clamp dialog has a force to set for each part.
    ASSERT_EQ(clamp->forces.size(), 2);
    for (const nyV3d& force : clamp->forces)
        EXPECT_TRUE(force.x == 0.0f && force.y == 0.0f && force.z == 0.0f);
    EXPECT_EQ(clamp->netComplexNodes, QVector<int>({n}));
    EXPECT_TRUE(m_scene->m_needsComputation);

    clearCalls();
    m_stack.undo();
    EXPECT_EQ(fixtureCount(), before);
    // Undo writes the delete line with the same stage position that the add line used.
    EXPECT_EQ(lastLine(), QString("DeleteClampProbe(%1);").arg(before));
    EXPECT_EQ(shape(afterLeadingStates(m_services.m_calls)),
              QStringList({"tree fillStageTree", "tree fillFastenerTree", "tree fillProbeTree",
                           "log DeleteClampProbe", "calcState 1", "repaint"}));

    // Redo builds the same pierced parts and points, not a doubled list.
    m_stack.redo();
    const auto* again = dynamic_cast<const nyClampTerm*>(m_scene->stageFixture(before));
    ASSERT_NE(again, nullptr);
    // Only two part indices and two start points after redo show the lists were rebuilt, not
    // appended to.
    EXPECT_EQ(again->partIndices, QVector<int>({0, 1}));
    EXPECT_EQ(again->posStart.size(), 2);
    EXPECT_EQ(lastLine(), expected);

    // The line reaches the log file with its line end.
    QFile log(m_window.m_log.path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log file ends with the line plus a CR LF line end.
    EXPECT_TRUE(log.readAll().endsWith(expected.toLatin1() + "\r\n"));
}

TEST_F(nyUndoAddTest, SecondClampAtANodeIsRefusedButAProbeIsTaken)
{
    ASSERT_TRUE(open({QPoint(0, 0)}));
    const int n = node(0, 6);
    m_stack.push(new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, n));
    const int count = fixtureCount();
    clearCalls();

    auto* second = new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, n);
    // A second clamp at the same node adds nothing, makes no calls at all and keeps stage position
    // -1.
    m_stack.push(second);
    EXPECT_EQ(fixtureCount(), count);
    EXPECT_TRUE(m_services.m_calls.isEmpty()) << m_services.m_calls.join("|").toStdString();
    EXPECT_EQ(second->stagePosition(), -1);
    // Its undo removes nothing and writes no line (a replay refuses a position of -1).
    m_stack.undo();
    EXPECT_EQ(fixtureCount(), count);
    EXPECT_TRUE(m_window.m_lines.isEmpty()) << m_window.m_lines.join("|").toStdString();
    // Nor after the first clamp was undone and redone: the second is still the one refused.
    m_stack.undo();
    EXPECT_EQ(fixtureCount(), count - 1);
    m_stack.redo();
    m_stack.redo();
    EXPECT_EQ(fixtureCount(), count);
    EXPECT_EQ(second->stagePosition(), -1);
    clearCalls();
    m_stack.undo();
    EXPECT_EQ(fixtureCount(), count);
    EXPECT_TRUE(m_window.m_lines.isEmpty()) << m_window.m_lines.join("|").toStdString();
    m_stack.redo();

    // A probe at the node that already has a clamp is accepted.
    m_stack.push(new nyCommandAddClampProbe(FIXTURE_PROBE, 0, n));
    ASSERT_EQ(fixtureCount(), count + 1);
    const auto* probe = dynamic_cast<const nyProbeTerm*>(m_scene->stageFixture(count));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->type, FIXTURE_PROBE);
    // A new probe's result starts at 3.4e38.
    EXPECT_EQ(probe->result, 3.4e38f);
    EXPECT_TRUE(lastLine().startsWith(QString("AddClampProbe(\"FIXTURE_PROBE\", %1, ").arg(count)));
}

TEST_F(nyUndoAddTest, ClampWithoutANodeChangesNothing)
{
    ASSERT_TRUE(open({QPoint(0, 0)}));
    const int count = fixtureCount();
    // -1 and the node count are just outside the valid range of node indices.
    for (int bad : {-1, m_scene->m_netNodes.size()}) {
        auto* command = new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, bad);
        m_stack.push(command);
        EXPECT_EQ(fixtureCount(), count);
        EXPECT_EQ(command->stagePosition(), -1);
        EXPECT_TRUE(m_window.m_lines.isEmpty());
    }
}

TEST_F(nyUndoAddTest, WithoutASceneNothingHappens)
{
    ASSERT_TRUE(open({QPoint(0, 0), QPoint(1, 0)}));
    m_scene->m_holes[0]->selected = true;
    nyNetScene* scene = m_window.m_scene;
    // With the window's scene detached, none of the commands below touches the scene, which stays
    // reachable through the local pointer.
    m_window.m_scene = nullptr;
    const nyFixtureTerm* entry = scene->m_fixtureLibrary.find("TF-32");
    ASSERT_NE(entry, nullptr);
    m_stack.push(new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, node(0, 1)));
    m_stack.push(new nyCommandAddFFE(entry, 1, 0));
    m_stack.push(new nyCommandAddFFEToSelected(entry));
    m_stack.push(new nyCommandAddFFEToSet({0}));
    m_stack.push(new nyCommandSelectSet({0}, SELECTION_MODE_HOLE_GROUP, false));
    m_stack.undo();
    m_stack.undo();
    EXPECT_EQ(scene->stageFixtureCount(), 0);
    EXPECT_TRUE(scene->m_holes[0]->selected);
    EXPECT_TRUE(m_services.m_calls.isEmpty()) << m_services.m_calls.join("|").toStdString();
}

TEST_F(nyUndoAddTest, SelectSetSkipsMissingIndicesAndRestoresTheFlags)
{
    ASSERT_TRUE(open({QPoint(0, 0), QPoint(1, 0), QPoint(2, 0)}));
    m_scene->m_holes[1]->selected = true;
    // Index 7 names no hole and is skipped, so there are two old states for three indices.
    auto* command = new nyCommandSelectSet({2, 1, 7}, SELECTION_MODE_HOLE_GROUP, true);
    EXPECT_EQ(command->text(), "Select group of fixtures/holes");
    m_stack.push(command);
    EXPECT_FALSE(m_scene->m_holes[0]->selected);
    EXPECT_TRUE(m_scene->m_holes[1]->selected);
    EXPECT_TRUE(m_scene->m_holes[2]->selected);
    EXPECT_EQ(m_services.m_calls,
              QStringList({"selectionMode 1",
                           "log SelectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Select\", "
                           "\"SelectedIndicies(2, 1, 7)\", \"OldSelectedStates(true, false)\");"}));
    // Selecting changes no calc state.
    EXPECT_TRUE(m_services.callsStartingWith("calcState").isEmpty());

    clearCalls();
    m_stack.undo();
    EXPECT_TRUE(m_scene->m_holes[1]->selected);
    EXPECT_FALSE(m_scene->m_holes[2]->selected);
    // The undo line repeats the redo's word.
    EXPECT_EQ(
        m_services.m_calls,
        QStringList({"selectionMode 1",
                     "log DeselectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Select\", "
                     "\"DeselectedIndicies(2, 1, 7)\", \"OldSelectedStates(true, false)\");"}));

    // Fixtures of the stage in the other modes.
    m_stack.push(new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, node(0, 3)));
    // In clamp group mode the indices refer to stage fixtures; only fixture 0 exists, so one old
    // state is logged.
    auto* deselect = new nyCommandSelectSet({0, 3}, SELECTION_MODE_CLAMP_GROUP, false);
    EXPECT_EQ(deselect->text(), "Unselect group of fixtures/holes");
    m_scene->stageFixture(0)->selected = true;
    m_stack.push(deselect);
    EXPECT_FALSE(m_scene->stageFixture(0)->selected);
    EXPECT_TRUE(lastLine().startsWith("SelectSet(\"SELECTION_MODE_CLAMP_GROUP\", \"Deselect\", "
                                      "\"SelectedIndicies(0, 3)\", \"OldSelectedStates(true)\""));
    m_stack.undo();
    EXPECT_TRUE(m_scene->stageFixture(0)->selected);
}

TEST_F(nyUndoAddTest, AddFFEInstallsAndUndoRemovesIt)
{
    ASSERT_TRUE(open({QPoint(0, 0), QPoint(1, 0)}, {0}));
    const nyFixtureTerm* entry = m_scene->m_fixtureLibrary.find("TF-32");
    ASSERT_NE(entry, nullptr);
    const int count = fixtureCount();
    auto* command = new nyCommandAddFFE(entry, 1, 0);
    EXPECT_EQ(command->text(), "Add fixture unit TF-32");
    m_stack.push(command);
    ASSERT_EQ(fixtureCount(), count + 1);
    // The new stage fixture is the one installed in hole 1.
    EXPECT_EQ(m_scene->m_holes[1]->installedFixture, m_scene->stageFixture(count));
    EXPECT_EQ(lastLine(), QString("AddFFE(\"TF-32\", %1, 0, 1);").arg(count));
    // Unlike the clamp command, the log line comes last, after the repaint.
    EXPECT_EQ(shape(afterLeadingStates(m_services.m_calls)),
              QStringList({"tree fillStageTree", "tree fillFastenerTree", "calcState 1", "repaint",
                           "log AddFFE"}));

    clearCalls();
    m_stack.undo();
    EXPECT_EQ(fixtureCount(), count);
    EXPECT_EQ(m_scene->m_holes[1]->installedFixture, nullptr);
    EXPECT_NE(m_scene->m_holes[0]->installedFixture, nullptr);
    // Undo refills only the fastener tree.
    EXPECT_EQ(shape(afterLeadingStates(m_services.m_calls)),
              QStringList({"tree fillFastenerTree", "calcState 1", "repaint", "log DeleteFFE"}));
    EXPECT_EQ(lastLine(), QString("DeleteFFE(%1);").arg(count));
}

TEST_F(nyUndoAddTest, AddFFEIntoAnOccupiedHoleRemovesNothingOnUndo)
{
    ASSERT_TRUE(open({QPoint(0, 0), QPoint(1, 0)}, {0, 1}));
    const nyFixtureTerm* entry = m_scene->m_fixtureLibrary.find("TF-32");
    const int count = fixtureCount();
    auto* command = new nyCommandAddFFE(entry, 1, 0);
    m_stack.push(command);
    EXPECT_EQ(fixtureCount(), count);
    // The hole is occupied, so nothing is added and the stage position stays -1.
    EXPECT_EQ(command->stagePosition(), -1);
    m_stack.undo();
    // The fixture that was already there stays.
    EXPECT_EQ(fixtureCount(), count);
    EXPECT_NE(m_scene->m_holes[1]->installedFixture, nullptr);
    // Unlike a refused clamp, the undo still writes a line, with position -1.
    EXPECT_EQ(lastLine(), "DeleteFFE(-1);");
}

TEST_F(nyUndoAddTest, AddFFEToSelectedCallsPerRunOfOneDefaultFastenerInHoleOrder)
{
    ASSERT_TRUE(open({QPoint(0, 0), QPoint(1, 0), QPoint(2, 0), QPoint(3, 0), QPoint(0, 1)}));
    nyFixtureTerm* a = m_scene->m_fixtureLibrary.addEntry(FIXTURE_FASTENER);
    a->name = "B";
    a->diameter = 5.0f;
    nyFixtureTerm* b = m_scene->m_fixtureLibrary.addEntry(FIXTURE_FASTENER);
    b->name = "A";
    b->diameter = 4.0f;
    // Hole 2 has no default fastener and hole 4 is left unselected; the library names B and A have
    // diameters 5 and 4.
    const QStringList defaults = {"B", "A", "", "B", "A"};
    for (int i = 0; i < 5; ++i) {
        m_scene->m_holes[i]->defaultFastenerName = defaults[i];
        m_scene->m_holes[i]->selected = i != 4; // hole 4 is not selected
    }
    auto* command = new nyCommandAddFFEToSelected(nullptr);
    EXPECT_EQ(command->text(), "Insert FFE into selected holes");
    m_stack.push(command);

    // The recorded holes include hole 2, which received nothing.
    EXPECT_EQ(command->holeIndices(), QVector<int>({0, 1, 2, 3}));
    EXPECT_EQ(m_scene->m_holes[2]->installedFixture, nullptr);
    EXPECT_EQ(m_scene->m_holes[4]->installedFixture, nullptr);
    ASSERT_NE(m_scene->m_holes[0]->installedFixture, nullptr);
    EXPECT_EQ(m_scene->m_holes[0]->installedFixture->name, "B");
    EXPECT_EQ(m_scene->m_holes[1]->installedFixture->name, "A");
    // Three fixtures: holes 0, 1 and 3.
    EXPECT_EQ(fixtureCount(), 3);

    // The holes as the window filled them, one call for each run of one name (hole 2 has no
    // default and ends no run), so that a replay fills them in the same stage order.
    const QString text = lastLine();
    const QStringList calls = text.split("\r\n");
    // Three calls joined by CR LF, plus an empty part after the final CR LF.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_TRUE(calls[0].startsWith("AddFFEToSelected(\"B\", \"Fixture(diameter: 5, "))
        << calls[0].toStdString();
    EXPECT_TRUE(calls[0].endsWith(", \"HoleIndices(0)\");"));
    EXPECT_TRUE(calls[1].startsWith("AddFFEToSelected(\"A\", \"Fixture(diameter: 4, "));
    EXPECT_TRUE(calls[1].endsWith(", \"HoleIndices(1)\");"));
    EXPECT_TRUE(calls[2].startsWith("AddFFEToSelected(\"B\", \"Fixture(diameter: 5, "));
    EXPECT_TRUE(calls[2].endsWith(", \"HoleIndices(3)\");"));
    EXPECT_EQ(calls[3], "");
    EXPECT_EQ(shape(afterLeadingStates(m_services.m_calls)),
              QStringList({"tree fillStageTree", "tree fillFastenerTree", "log AddFFEToSelected"}));
    // The pending state comes before the two tree fills and the log line, i.e. fourth from the
    // end.
    EXPECT_EQ(m_services.m_calls.value(m_services.m_calls.size() - 4), "calcState 1");

    // In the log file the calls end with an empty line.
    QFile log(m_window.m_log.path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().endsWith(", \"HoleIndices(3)\");\r\n\r\n"));

    m_stack.undo();
    EXPECT_EQ(fixtureCount(), 0);
    for (const nyHoleTerm* h : m_scene->m_holes)
        EXPECT_EQ(h->installedFixture, nullptr);
    // Undo writes a single call covering every recorded hole, under the name NONAME.
    EXPECT_EQ(lastLine(), "DeleteFFEFromSelected(\"NONAME\", \"HoleIndices(0, 1, 2, 3)\");");
}

TEST_F(nyUndoAddTest, AddFFEToSelectedWithAMissingLibraryFastenerWarnsAndKeepsWhatWentIn)
{
    ASSERT_TRUE(open({QPoint(0, 0), QPoint(1, 0), QPoint(2, 0)}));
    // GONE is not in the library, so filling stops at hole 1: hole 0 is filled, hole 2 is not
    // reached.
    const QStringList defaults = {"TF-32", "GONE", "TF-32"};
    for (int i = 0; i < 3; ++i) {
        m_scene->m_holes[i]->defaultFastenerName = defaults[i];
        m_scene->m_holes[i]->selected = true;
    }
    auto* command = new nyCommandAddFFEToSelected(nullptr);
    m_stack.push(command);
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "warning");
    EXPECT_EQ(m_dialogs.m_shown[0].title, "NOTIFICATION: ");
    EXPECT_EQ(m_dialogs.m_shown[0].text, "There are no fasteners for some holes\r\n");
    EXPECT_EQ(m_dialogs.m_shown[0].buttons, QMessageBox::Ok);
    EXPECT_NE(m_scene->m_holes[0]->installedFixture, nullptr);
    EXPECT_EQ(m_scene->m_holes[2]->installedFixture, nullptr);
    // After the warning, no line is written for the add.
    EXPECT_TRUE(m_window.m_lines.isEmpty());
    // The recorded holes end with the hole that failed.
    EXPECT_EQ(command->holeIndices(), QVector<int>({0, 1}));

    m_stack.undo();
    EXPECT_EQ(fixtureCount(), 0);
    EXPECT_EQ(lastLine(), "DeleteFFEFromSelected(\"NONAME\", \"HoleIndices(0, 1)\");");
}

TEST_F(nyUndoAddTest, AddFFEToSelectedWithADrillPrototypeWritesOneCall)
{
    ASSERT_TRUE(open({QPoint(0, 0), QPoint(1, 0)}));
    nyDrillTerm drill;
    drill.name = "D-4";
    drill.diameter = 4.0f;
    m_scene->m_holes[1]->selected = true;
    // With a prototype, the drill is used for the selected hole, and the call carries the
    // prototype's name.
    m_stack.push(new nyCommandAddFFEToSelected(&drill));
    ASSERT_NE(m_scene->m_holes[1]->installedFixture, nullptr);
    EXPECT_EQ(m_scene->m_holes[1]->installedFixture->type, FIXTURE_DRILL);
    EXPECT_TRUE(lastLine().startsWith("AddFFEToSelected(\"D-4\", \"Fixture(diameter: 4, "));
    EXPECT_TRUE(lastLine().endsWith(", \"HoleIndices(1)\");"));
}

TEST_F(nyUndoAddTest, AddFFEToSetLeavesRunningAndItsUndoPending)
{
    ASSERT_TRUE(open({QPoint(0, 0), QPoint(1, 0), QPoint(2, 0)}, {1}));
    auto* command = new nyCommandAddFFEToSet({2, 0, 1});
    EXPECT_EQ(command->text(), "Insert FFE into set of holes");
    const int count = fixtureCount();
    m_stack.push(command);
    // Hole 1 already held a fastener, so only holes 2 and 0 gain one.
    EXPECT_EQ(fixtureCount(), count + 2);
    // This command leaves the calculation running, shown as calcState 2, while its undo leaves it
    // pending.
    EXPECT_EQ(m_services.m_lastCalcState, CALC_STATE_RUNNING);
    EXPECT_EQ(lastLine(), "AddFFEToSet(\"HoleIndices(2, 0, 1)\");");
    EXPECT_EQ(shape(m_services.m_calls.mid(m_services.m_calls.size() - 4)),
              QStringList({"calcState 2", "tree fillStageTree", "tree fillFastenerTree",
                           "log AddFFEToSet"}));

    m_stack.undo();
    // Whatever each listed hole holds goes, the fastener that was there before included.
    EXPECT_EQ(fixtureCount(), 0);
    EXPECT_EQ(m_services.m_lastCalcState, CALC_STATE_PENDING);
    EXPECT_EQ(lastLine(), "DeleteFFEFromSet(\"HoleIndices(2, 0, 1)\");");
}

TEST_F(nyUndoAddTest, AddFFEToSetWithoutTheLibraryFastenerStopsAtThatHole)
{
    ASSERT_TRUE(open({QPoint(0, 0), QPoint(1, 0), QPoint(2, 0)}));
    // The set is filled in the order 1, 0, 2: hole 1 is filled, hole 0 has no default and stops
    // the fill, and hole 2 is never reached.
    m_scene->m_holes[0]->defaultFastenerName = "";
    m_stack.push(new nyCommandAddFFEToSet({1, 0, 2}));
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    // The warning text here ends with a full stop, unlike that of the selected-holes command.
    EXPECT_EQ(m_dialogs.m_shown[0].text, "There are no fasteners for some holes.\r\n");
    EXPECT_NE(m_scene->m_holes[1]->installedFixture, nullptr);
    EXPECT_EQ(m_scene->m_holes[2]->installedFixture, nullptr);
    EXPECT_TRUE(m_window.m_lines.isEmpty());
}

} // namespace
