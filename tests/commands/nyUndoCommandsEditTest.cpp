/*
 * Tests for the undo commands that edit the stage and the holes: deleting one fixture, a set of
 * them or all of them, clearing and deleting holes, and modifying one fixture or a set. Each test
 * opens a scene from the fixture with a list of holes and the holes to fasten, then pushes a
 * command on m_stack. It checks the scene, the script line written to the window (lastLine) and
 * the order of the service calls, then undoes and redoes. shape and withoutStates reduce the
 * recorded calls to bare names, so that order checks ignore arguments and calc states.
 */
#include "commands/nyScriptText.h"
#include "commands/nyTermText.h"
#include "commands/nyUndoCommands.h"
#include "nyUndoTestFixture.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyGlCone.h"

#include <QRegularExpression>

#include <functional>

namespace {

// The calls with each script line cut to its command name, for order checks.
QStringList shape(const QStringList& calls)
{
    // Only "log " entries are cut, at their first '(': "log DeleteFixtureSet(...)" becomes "log
    // DeleteFixtureSet". With no '(' indexOf gives -1 and QString::left(-1) keeps the whole
    // string.
    QStringList out;
    for (const QString& c : calls)
        out << (c.startsWith("log ") ? c.left(c.indexOf('(')) : c);
    return out;
}

// The calls that are no calc states, for the order of trees, lines, repaints and redraws (the
// scene operations show calc states of their own between the steps).
QStringList withoutStates(const QStringList& calls)
{
    QStringList out;
    // Runs over shape's output, so the log entries kept here are already cut to their command
    // names.
    for (const QString& c : shape(calls))
        if (!c.startsWith("calcState"))
            out << c;
    return out;
}

// Adds readers of stage and hole state to the shared undo fixture, which supplies open, fixture,
// fixtureCount, lastLine, clearCalls and the stack, scene, window and service records.
class nyUndoEditTest : public nyUndoCommandTest
{
protected:
    // Holes at the first n nodes of the first row(s) of the net.
    static QVector<QPoint> holes(int n)
    {
        QVector<QPoint> out;
        // Row-major rows of four on the net: n = 6 gives (0,0), (1,0), (2,0), (3,0), (0,1), (1,1).
        for (int i = 0; i < n; ++i)
            out << QPoint(i % 4, i / 4);
        return out;
    }
    // Every fixture of the stage as its kind, name, parts and fixture values, in stage order.
    // (A fixture put back into its hole takes the hole's placement on the net, so the
    // placement is not compared.)
    QStringList stageTexts() const
    {
        QStringList out;
        for (int i = 0; i < fixtureCount(); ++i) {
            const nyThroughConnectionTerm* t = m_scene->stageFixture(i);
            // section(..., 0, 0) keeps only the text before the first ", ConnectionTerm(". A stage
            // term for which fixture(i) is null, such as a clamp, adds nothing after its start
            // positions.
            out << QString("%1 %2 ").arg(t->type).arg(t->name) +
                       writeIntListText(t->partIndices, "P", false) +
                       writeVector3ListText(t->posStart, "S", false) +
                       (fixture(i) ? writeFixtureTermText(fixture(i), "X", false)
                                         .section(", ConnectionTerm(", 0, 0)
                                   : QString());
        }
        return out;
    }
    // Hole names in scene order; tests compare hole lists by name, never by pointer.
    QStringList holeNames() const
    {
        QStringList out;
        for (const nyHoleTerm* h : m_scene->m_holes)
            out << h->name;
        return out;
    }
    // Gives each fastener a force of its own, so that the fixtures can be told apart.
    void distinguishForces()
    {
        for (int i = 0; i < fixtureCount(); ++i)
            if (nyFixtureTerm* f = fixture(i)) {
                // Stage position i gets force 100 + i, so position 2 reads 102. A fixture that
                // moves up one place after a deletion shows up by its force.
                f->forceN = 100.0f + i;
                // Keeps forceZ tied to the normal, the same relation the group force edit is
                // expected to keep.
                f->forceZ = f->normal.z * f->forceN;
            }
    }
};

TEST_F(nyUndoEditTest, DeleteFixtureSetPutsThemBackAtTheirPositions)
{
    ASSERT_TRUE(open(holes(6), {0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(fixtureCount(), 6);
    distinguishForces();
    const QStringList before = stageTexts();

    // Indices given out of order; the command is expected to store them ascending as {2, 5}.
    auto* command = new nyCommandDelFixtureSet({5, 2});
    EXPECT_EQ(command->text(), "Delete fixtures set");
    EXPECT_EQ(command->indices(), QVector<int>({2, 5}));
    m_stack.push(command);
    ASSERT_EQ(fixtureCount(), 4);
    // Positions 0, 1, 3 and 4 remain, so position 2 now holds the former position 3, whose force
    // is 103.
    EXPECT_EQ(fixture(2)->forceN, 103.0f);
    EXPECT_EQ(m_scene->m_holes[2]->installedFixture, nullptr);
    const QString line = lastLine();
    EXPECT_TRUE(line.startsWith("DeleteFixtureSet(\"FixtureTypes(FIXTURE_FASTENER, "
                                "FIXTURE_FASTENER)\", \"Indices(2, 5)\", \"Fixtures(Fixture("))
        << line.toStdString();
    // The line writes the deleted fixtures in ascending index order: position 2 (102) before
    // position 5 (105).
    EXPECT_LT(line.indexOf("forceN: 102"), line.indexOf("forceN: 105"));
    EXPECT_EQ(withoutStates(m_services.m_calls),
              QStringList({"log DeleteFixtureSet", "tree fillStageTree", "tree fillFastenerTree",
                           "tree fillProbeTree"}));
    // Checked by position from the end of the full call list, calc states included.
    EXPECT_EQ(m_services.m_calls.value(m_services.m_calls.size() - 5), "calcState 1");

    // Drops the push's calls so that only those of the undo are compared below.
    clearCalls();
    m_stack.undo();
    // Joined into one std::string so that a failure prints both whole stages.
    EXPECT_EQ(stageTexts().join("\n").toStdString(), before.join("\n").toStdString());
    EXPECT_EQ(m_scene->m_holes[2]->installedFixture, m_scene->stageFixture(2));
    EXPECT_EQ(m_scene->m_holes[5]->installedFixture, m_scene->stageFixture(5));
    EXPECT_EQ(shape(m_services.m_calls).first(), "log AddFixtureSet");
    // The undo line is the delete line with only its command name swapped: same types, indices and
    // fixture texts.
    EXPECT_EQ(lastLine(), "AddFixtureSet" + line.mid(QString("DeleteFixtureSet").size()));
    EXPECT_EQ(withoutStates(m_services.m_calls),
              QStringList({"log AddFixtureSet", "tree fillStageTree", "tree fillFastenerTree",
                           "tree fillProbeTree"}));

    m_stack.redo();
    EXPECT_EQ(fixtureCount(), 4);
    // The redo line matches the first line up to "Fixtures(" and again holds two fixtures.
    EXPECT_EQ(lastLine().left(line.indexOf("Fixtures(")), line.left(line.indexOf("Fixtures(")));
    EXPECT_EQ(lastLine().count("Fixture("), 2);
}

TEST_F(nyUndoEditTest, ClearHolesSetSkipsEmptyHolesAndRefillsAtTheirPositions)
{
    // Holes 0, 4 and 1 are fastened; holes 2 and 3 are empty.
    ASSERT_TRUE(open(holes(5), {0, 4, 1}));
    ASSERT_EQ(fixtureCount(), 3);
    distinguishForces();
    const QStringList before = stageTexts();
    // Hole 4's fastener comes before hole 1's in the stage.
    const int positionOf4 = m_scene->stageFixtureIndex(m_scene->m_holes[4]->installedFixture);
    const int positionOf1 = m_scene->stageFixtureIndex(m_scene->m_holes[1]->installedFixture);
    ASSERT_LT(positionOf4, positionOf1);

    // Unsorted, with the empty hole 3 and hole 4 given twice.
    auto* command = new nyCommandClearHolesSet({4, 1, 3, 4});
    EXPECT_EQ(command->text(), "Clear holes set");
    m_stack.push(command);
    // Only hole 0's fastener is left.
    ASSERT_EQ(fixtureCount(), 1);
    EXPECT_EQ(fixture(0)->holeIndex, 0);
    const QString line = lastLine();
    // Indices are sorted with the repeat kept (1, 3, 4, 4), yet only two fixture types are listed:
    // one per fastened hole.
    EXPECT_TRUE(line.startsWith("ClearHolesSet(\"FixtureTypes(FIXTURE_FASTENER, "
                                "FIXTURE_FASTENER)\", \"Indices(1, 3, 4, 4)\", \"Fixtures(Fixture("))
        << line.toStdString();
    // The clear line writes fixtures in hole order: hole 1 before hole 4.
    EXPECT_LT(line.indexOf("holeIndex: 1"), line.indexOf("holeIndex: 4"));
    // Clearing holes refills only the hole tree, where deleting fixtures refills the stage,
    // fastener and probe trees.
    EXPECT_EQ(withoutStates(m_services.m_calls),
              QStringList({"log ClearHolesSet", "tree fillHoleTree"}));

    clearCalls();
    m_stack.undo();
    // Back at their own stage positions, each in its hole.
    EXPECT_EQ(stageTexts(), before);
    EXPECT_EQ(m_scene->m_holes[4]->installedFixture, m_scene->stageFixture(positionOf4));
    EXPECT_EQ(m_scene->m_holes[1]->installedFixture, m_scene->stageFixture(positionOf1));
    EXPECT_EQ(shape(m_services.m_calls).first(), "log FillHolesSet");
    const QString back = lastLine();
    EXPECT_TRUE(back.startsWith("FillHolesSet(\"FixtureTypes(FIXTURE_FASTENER, "
                                "FIXTURE_FASTENER)\", \"Indices(1, 3, 4, 4)\", \"Fixtures(Fixture("))
        << back.toStdString();
    // The fill line writes fixtures in stage order instead (hole 4 first), and ends with their
    // stage positions.
    EXPECT_LT(back.indexOf("holeIndex: 4"), back.indexOf("holeIndex: 1"));
    EXPECT_TRUE(back.endsWith(QString(", \"Indices(%1, %2)\");").arg(positionOf4).arg(positionOf1)))
        << back.toStdString();

    m_stack.redo();
    EXPECT_TRUE(lastLine().startsWith("ClearHolesSet(")) << lastLine().toStdString();
    ASSERT_EQ(fixtureCount(), 1);
}

// Undo of removing every fixture gives the stage back as it was: each fixture at its position
// with its own name (the clamp too), so that the steps before find theirs where they left them.
TEST_F(nyUndoEditTest, DeleteAllFixturesRestoresTheStageInItsOrderAndKeepsOneSetOfCopies)
{
    ASSERT_TRUE(open(holes(3), {0, 1, 2}));
    // The clamp goes in after the three fasteners, at stage position 3.
    m_stack.push(new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, m_scene->findNetNode(0, 8)));
    ASSERT_EQ(fixtureCount(), 4);
    // The clamp between the fasteners: those of holes 1 and 2 put in again after it.
    m_stack.push(new nyCommandDelFixture(fixture(1)));
    m_stack.push(new nyCommandDelFixture(fixture(1)));
    m_stack.push(new nyCommandAddFFE(m_scene->m_fixtureLibrary.entry(0), 1, 0));
    m_stack.push(new nyCommandAddFFE(m_scene->m_fixtureLibrary.entry(0), 2, 0));
    // The stage as text; where on the net a fixture sits is worked out again when it is placed.
    const auto stageText = [&] {
        // Removes every key that starts with "pivot" or ends in "TexCoord", with its value up to
        // the next comma.
        static const QRegularExpression worked("(pivot\\w*|\\w+TexCoord): [^,]*");
        QStringList text;
        for (int i = 0; i < fixtureCount(); ++i)
            text << writeConnectionTermText(m_scene->stageFixture(i), "Fixture", false)
                        .replace(worked, "");
        return text.join("\n").toStdString();
    };
    const std::string before = stageText();
    ASSERT_EQ(m_scene->stageFixture(1)->type, FIXTURE_CLAMP);
    // Clears the set-up calls so the delete-all calls are compared alone.
    clearCalls();

    auto* command = new nyCommandDelAllFixtures;
    EXPECT_EQ(command->text(), "Delete all fixtures");
    m_stack.push(command);
    EXPECT_EQ(fixtureCount(), 0);
    for (const nyHoleTerm* h : m_scene->m_holes)
        EXPECT_EQ(h->installedFixture, nullptr);
    EXPECT_EQ(lastLine(), "DeleteAllFixtures();");
    // Here the trees and updateGL come before the log line, the reverse of the set deletion above.
    EXPECT_EQ(withoutStates(m_services.m_calls),
              QStringList({"tree fillStageTree", "tree fillFastenerTree", "tree fillProbeTree",
                           "updateGL", "log DeleteAllFixtures"}));

    // Two full undo/redo cycles show that copyCount stays at one copy per fixture (4) instead of
    // growing with each cycle.
    for (int cycle = 0; cycle < 2; ++cycle) {
        clearCalls();
        m_stack.undo();
        EXPECT_EQ(command->copyCount(), 4);
        EXPECT_EQ(stageText(), before);
        // The clamp at position 1 has no hole and is skipped; each fastener must again be the
        // fixture of the hole it names.
        for (int i : {0, 2, 3}) {
            ASSERT_NE(fixture(i), nullptr) << i;
            EXPECT_EQ(m_scene->m_holes[fixture(i)->holeIndex]->installedFixture, fixture(i));
        }
        EXPECT_TRUE(lastLine().startsWith("RestoreAllFixtures(\"FixtureTypes(FIXTURE_FASTENER, "
                                          "FIXTURE_CLAMP, FIXTURE_FASTENER, FIXTURE_FASTENER)\", "
                                          "\"Fixtures(Fixture("))
            << lastLine().toStdString();
        // The trailing indices are the stage positions, each fixture back in its own place.
        EXPECT_TRUE(lastLine().endsWith(", \"Indices(0, 1, 2, 3)\");")) << lastLine().toStdString();
        EXPECT_EQ(withoutStates(m_services.m_calls),
                  QStringList({"log RestoreAllFixtures", "tree fillStageTree",
                               "tree fillFastenerTree", "tree fillProbeTree", "updateGL"}));
        m_stack.redo();
        EXPECT_EQ(command->copyCount(), 4);
        EXPECT_EQ(fixtureCount(), 0);
    }
}

TEST_F(nyUndoEditTest, ModifyFastenerIntoDrillAndBack)
{
    ASSERT_TRUE(open(holes(2), {0, 1}));
    nyFixtureTerm* target = fixture(1);
    ASSERT_EQ(target->type, FIXTURE_FASTENER);
    target->forceN = 140.0f;
    nyDrillTerm edited;
    // Copies the fastener's values, force 140 included, before the kind, diameter and name are
    // changed.
    edited.copyFrom(target);
    edited.type = FIXTURE_DRILL;
    edited.diameter = 6.0f;
    edited.name = "Drill-6";

    // The command's text is built from the edited record's name.
    auto* command = new nyCommandModFixture(1, &edited);
    EXPECT_EQ(command->text(), "Modify fixture unit Drill-6");
    m_stack.push(command);
    // The stage object itself is replaced by a nyDrillTerm, not merely retyped, and keeps its
    // hole.
    auto* drill = dynamic_cast<nyDrillTerm*>(m_scene->stageFixture(1));
    ASSERT_NE(drill, nullptr);
    EXPECT_EQ(drill->type, FIXTURE_DRILL);
    EXPECT_EQ(drill->diameter, 6.0f);
    EXPECT_EQ(drill->holeIndex, 1);
    EXPECT_EQ(m_scene->m_holes[1]->installedFixture, drill);
    EXPECT_TRUE(
        lastLine().startsWith("ModifyFixture(1, \"FIXTURE_DRILL\", \"Fixture(diameter: 6, "))
        << lastLine().toStdString();
    // Only the last four calls are compared.
    EXPECT_EQ(withoutStates(m_services.m_calls).mid(withoutStates(m_services.m_calls).size() - 4),
              QStringList({"tree fillFastenerTree", "tree fillHoleTree", "tree fillProbeTree",
                           "log ModifyFixture"}));

    clearCalls();
    m_stack.undo();
    nyThroughConnectionTerm* back = m_scene->stageFixture(1);
    // Undo puts a fastener object back in place of the drill, with the force it had before the
    // edit.
    EXPECT_EQ(dynamic_cast<nyDrillTerm*>(back), nullptr);
    ASSERT_NE(dynamic_cast<nyFastenerTerm*>(back), nullptr);
    EXPECT_EQ(back->type, FIXTURE_FASTENER);
    EXPECT_EQ(fixture(1)->forceN, 140.0f);
    EXPECT_EQ(m_scene->m_holes[1]->installedFixture, back);
    EXPECT_TRUE(lastLine().startsWith("RollbackFixture(1, \"FIXTURE_FASTENER\", \"Fixture("));
    // Rollback adds a repaint that the modify did not have, and logs after the tree refills.
    EXPECT_EQ(withoutStates(m_services.m_calls),
              QStringList({"tree fillHoleTree", "tree fillFastenerTree", "tree fillProbeTree",
                           "repaint", "log RollbackFixture"}));
}

TEST_F(nyUndoEditTest, GroupForceEditOfFastenersChangesForcesOnly)
{
    ASSERT_TRUE(open(holes(3), {0, 1, 2}));
    const QStringList before = stageTexts();
    nyFastenerTerm record;
    record.forceN = 77.0f;
    record.diameter = 9.0f;
    record.name = "Other";
    // Positions given as {2, 0}; the line lists them as (0, 2).
    auto* command = new nyCommandModiFixtureSet({2, 0}, 512, record);
    EXPECT_EQ(command->text(), "Modify fixture FFE set");
    m_stack.push(command);
    // With this mask the test expects only forceN and forceZ to change; diameter, name and kind
    // must stay as they were.
    for (int i : {0, 2}) {
        const nyFixtureTerm* f = fixture(i);
        EXPECT_EQ(f->forceN, 77.0f);
        EXPECT_FLOAT_EQ(f->forceZ, f->normal.z * 77.0f);
        EXPECT_NE(f->diameter, 9.0f);
        EXPECT_NE(f->name, "Other");
        EXPECT_EQ(f->type, FIXTURE_FASTENER);
    }
    // Position 1 is not in the set and keeps its own force.
    EXPECT_NE(fixture(1)->forceN, 77.0f);
    EXPECT_TRUE(lastLine().startsWith("ModifyFixtureSet(\"FIXTURE_RIVET\", 512, \"Fixture("));
    EXPECT_TRUE(lastLine().endsWith(", \"Indices(0, 2)\");"));

    clearCalls();
    m_stack.undo();
    // Undo gives every fixture back its values as read by stageTexts, not only the two that were
    // edited.
    EXPECT_EQ(stageTexts(), before);
    EXPECT_TRUE(lastLine().startsWith("RollbackFixtureSet(\"FIXTURE_RIVET\", \"Fixtures(Fixture("));
    EXPECT_TRUE(lastLine().endsWith(", \"Indices(0, 2)\");"));
    EXPECT_EQ(shape(m_services.m_calls).first(), "log RollbackFixtureSet");
}

TEST_F(nyUndoEditTest, GroupKindEditReplacesTheObjectsAndUndoBringsFastenersBack)
{
    ASSERT_TRUE(open(holes(2), {0, 1}));
    nyRivetTerm record;
    record.diameter = 2.0f;
    // With this mask and a rivet record, both fasteners are expected to become nyRivetTerm objects
    // with the record's diameter, each still in its own hole.
    m_stack.push(new nyCommandModiFixtureSet({0, 1}, 4 | 2, record));
    for (int i : {0, 1}) {
        const nyFixtureTerm* f = fixture(i);
        EXPECT_EQ(f->type, FIXTURE_RIVET);
        EXPECT_NE(dynamic_cast<const nyRivetTerm*>(f), nullptr);
        EXPECT_EQ(f->holeIndex, i);
        EXPECT_EQ(f->diameter, 2.0f);
        EXPECT_EQ(m_scene->m_holes[i]->installedFixture, f);
    }
    // Undo must bring back fastener objects, not only the fastener type value.
    m_stack.undo();
    for (int i : {0, 1}) {
        EXPECT_EQ(fixture(i)->type, FIXTURE_FASTENER);
        EXPECT_NE(dynamic_cast<const nyFastenerTerm*>(fixture(i)), nullptr);
    }
}

TEST_F(nyUndoEditTest, ClampForceEditFollowsThePartsOfTheRecord)
{
    ASSERT_TRUE(open(holes(1)));
    m_stack.push(new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, m_scene->findNetNode(0, 2)));
    auto* clamp = dynamic_cast<nyClampTerm*>(m_scene->stageFixture(0));
    ASSERT_NE(clamp, nullptr);
    // One force per part: part 0 has z 1, part 1 has z 2.
    clamp->forces = {nyV3d{0, 0, 1}, nyV3d{0, 0, 2}};
    nyClampTerm record;
    record.partIndices = {1, 7};
    // The record's forces go by its part indices: -5 is for part 1 and 9 for part 7; the clamp has
    // no part 7.
    record.forces = {nyV3d{0, 0, -5}, nyV3d{0, 0, 9}};
    auto* command = new nyCommandModiFixtureSet({0}, 512, record);
    EXPECT_EQ(command->text(), "Modify fixture clamp set");
    m_stack.push(command);
    EXPECT_EQ(clamp->forces[0].z, 1.0f); // part 0 is not in the record
    EXPECT_EQ(clamp->forces[1].z, -5.0f);
    EXPECT_TRUE(lastLine().startsWith("ModifyFixtureSet(\"FIXTURE_CLAMP\", 512, \"Clamp("));
    m_stack.undo();
    // Read through a fresh cast because undo may hand back another object.
    EXPECT_EQ(dynamic_cast<nyClampTerm*>(m_scene->stageFixture(0))->forces[1].z, 2.0f);
}

TEST_F(nyUndoEditTest, DeleteHolesKeepsTheFastenerOfALaterHole)
{
    // Five holes, and a fastener only in hole 4.
    ASSERT_TRUE(open(holes(5), {4}));
    const QStringList names = holeNames();
    nyFixtureTerm* fastener = fixture(0);
    ASSERT_EQ(fastener->holeIndex, 4);

    auto* command = new nyCommandDelHolesSet({3, 1});
    EXPECT_EQ(command->text(), "Delete holes set");
    m_stack.push(command);
    EXPECT_EQ(holeNames(), QStringList({names[0], names[2], names[4]}));
    // Two earlier holes were removed, so the fastener's hole index drops from 4 to 2.
    EXPECT_EQ(fastener->holeIndex, 2);
    const QString line = lastLine();
    // The deleted indices are written sorted, with one Hole record for each.
    EXPECT_TRUE(line.startsWith("DeleteHolesSet(\"FIXTURE_HOLE\", \"Indices(1, 3)\", "
                                "\"Holes(Hole("))
        << line.toStdString();
    EXPECT_EQ(line.count("Hole("), 2);
    EXPECT_EQ(withoutStates(m_services.m_calls),
              QStringList({"log DeleteHolesSet", "tree fillHoleTree"}));

    clearCalls();
    m_stack.undo();
    // The holes put back are compared by name.
    EXPECT_EQ(holeNames(), names);
    // The holes put back are drawn and picked like the others.
    for (int i : {1, 3})
        EXPECT_EQ(m_scene->m_holes[i]->glyphs.size(), m_scene->m_holes[i]->partCount());
    EXPECT_EQ(fastener->holeIndex, 4);
    EXPECT_EQ(m_scene->m_holes[4]->installedFixture, fastener);
    EXPECT_EQ(lastLine(), "AddHolesSet" + line.mid(QString("DeleteHolesSet").size()));
    EXPECT_EQ(withoutStates(m_services.m_calls),
              QStringList({"log AddHolesSet", "tree fillHoleTree"}));
}

TEST_F(nyUndoEditTest, DeleteHolesWithARepeatedIndexOrAHeldHole)
{
    ASSERT_TRUE(open(holes(5), {4}));
    const QStringList names = holeNames();

    // A repeated index deletes its hole once and no neighbour.
    m_stack.push(new nyCommandDelHolesSet({1, 3, 1}));
    EXPECT_EQ(holeNames(), QStringList({names[0], names[2], names[4]}));
    EXPECT_TRUE(lastLine().startsWith("DeleteHolesSet(\"FIXTURE_HOLE\", \"Indices(1, 3)\", "));
    m_stack.undo();
    EXPECT_EQ(holeNames(), names);

    // A hole that holds a fixture stays, and undo inserts no second copy of it.
    m_stack.push(new nyCommandDelHolesSet({4, 2}));
    EXPECT_EQ(holeNames(), QStringList({names[0], names[1], names[3], names[4]}));
    EXPECT_EQ(lastLine().count("Hole("), 1);
    m_stack.undo();
    EXPECT_EQ(holeNames(), names);
    // The fastener still points at hole 4 after undo, so no extra hole was inserted before it.
    EXPECT_EQ(fixture(0)->holeIndex, 4);
}

TEST_F(nyUndoEditTest, DeleteHolesAndTheirUndoKeepEveryStageInItsHoles)
{
    // The current stage fastens hole 4, another stage hole 3 (with its hole records).
    ASSERT_TRUE(open(holes(5), {4}));
    auto* other = new nyOperationStage;
    // A clone of the current fastener, renamed and moved to hole 3, becomes the only fixture of a
    // second stage.
    auto* fastener = static_cast<nyFixtureTerm*>(fixture(0)->clone());
    fastener->name = "Other";
    fastener->holeIndex = 3;
    other->addFixture(fastener);
    m_scene->appendStage(other);
    // By name: the holes that undo puts back are copies.
    const QStringList names = holeNames();
    // Three references to a hole held by the other stage: its fastener's hole, its displacement
    // record's hole and its clearance record's hole. They must stay together.
    const auto otherHoles = [&] {
        return QVector<int>{fastener->holeIndex, other->holeDisplacements().at(0)->hole,
                            other->holeClearances().at(0)->hole};
    };

    struct Case
    {
        const char* what;
        QVector<int> deleted;
        QVector<int> kept;
    };
    // Deleting holes 0 and 2 moves hole 3 to index 1. Deleting hole 3 alone deletes nothing,
    // because another stage holds it.
    const Case cases[] = {
        {"earlier holes", {0, 2}, {1, 3, 4}},
        {"a hole only the other stage holds", {3}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList expected;
        for (int k : c.kept)
            expected << names[k];
        m_stack.push(new nyCommandDelHolesSet(c.deleted));
        EXPECT_EQ(holeNames(), expected);
        // The expected index is found by name: 1 in the first case, 3 in the second.
        EXPECT_EQ(otherHoles(), QVector<int>(3, holeNames().indexOf(names[3])));
        // The current stage's fastener must still name the hole that was hole 4.
        EXPECT_EQ(holeNames().value(fixture(0)->holeIndex), names[4]);
        m_stack.undo();
        EXPECT_EQ(holeNames(), names);
        // Undo brings all three references of the other stage back to hole 3.
        EXPECT_EQ(otherHoles(), QVector<int>(3, 3));
        EXPECT_EQ(fixture(0)->holeIndex, 4);
    }
}

TEST_F(nyUndoEditTest, HoleDiameterChangeRescalesGlyphsAndMovesTheLink)
{
    ASSERT_TRUE(open(holes(3)));
    nyFastenerHoleLink link;
    link.size = 8.0f;
    link.fastenerName = "F8";
    // A fastener link for size 8, with a visibility flag appended alongside it.
    m_scene->m_fastenerHoleLinks.append(link);
    m_scene->m_linkVisible.append(true);
    nyHoleTerm* h = m_scene->m_holes[1];
    ASSERT_FALSE(h->glyphs.isEmpty());
    const float oldSize = h->size;
    const float oldRadius = h->glyphs[0]->m_radius;
    const QString oldDefault = h->defaultFastenerName;

    nyHoleTerm record;
    record.size = 8.0f;
    record.name = "Renamed";
    // Holes 1 and 2 are edited; the line shows the mask 2 | 64 as 66.
    auto* command = new nyCommandModiFixtureSet({1, 2}, 2 | 64, record);
    EXPECT_EQ(command->text(), "Modify holes set");
    m_stack.push(command);
    EXPECT_EQ(h->size, 8.0f);
    EXPECT_EQ(h->name, "Renamed");
    // The glyph radius scales by new size over old size: a size 4 with radius 1 would give radius
    // 2 at size 8.
    EXPECT_FLOAT_EQ(h->glyphs[0]->m_radius, oldRadius * 8.0f / oldSize);
    // The hole takes its default fastener name from the link that matches its new size.
    EXPECT_EQ(h->defaultFastenerName, "F8");
    const int k = m_scene->fastenerHoleLinkIndex(8.0f);
    ASSERT_GE(k, 0);
    // Both edited holes are entered in the link of size 8.
    EXPECT_TRUE(m_scene->m_fastenerHoleLinks[k].holes.contains(1));
    EXPECT_TRUE(m_scene->m_fastenerHoleLinks[k].holes.contains(2));
    EXPECT_TRUE(lastLine().startsWith("ModifyFixtureSet(\"FIXTURE_HOLE\", 66, \"Hole("));
    EXPECT_TRUE(lastLine().endsWith(", \"Indices(1, 2)\");"));

    m_stack.undo();
    EXPECT_EQ(h->size, oldSize);
    EXPECT_NE(h->name, "Renamed");
    EXPECT_EQ(h->defaultFastenerName, oldDefault);
    // Undo puts back size, name, default fastener and glyph radius.
    EXPECT_FLOAT_EQ(h->glyphs[0]->m_radius, oldRadius);
    // The link of 8, left without holes, is gone; the hole is back in the link of its size.
    EXPECT_LT(m_scene->fastenerHoleLinkIndex(8.0f), 0);
    const int back = m_scene->fastenerHoleLinkIndex(oldSize);
    ASSERT_GE(back, 0);
    EXPECT_TRUE(m_scene->m_fastenerHoleLinks[back].holes.contains(1));
    EXPECT_TRUE(lastLine().startsWith("RollbackFixtureSet(\"FIXTURE_HOLE\", \"Fixtures(Fixture("));
}

TEST_F(nyUndoEditTest, DeleteFixtureAndPutItBack)
{
    ASSERT_TRUE(open(holes(3), {0, 1, 2}));
    distinguishForces();
    nyThroughConnectionTerm* live = m_scene->stageFixture(1);
    // Both texts are taken before the push, while the term is still in the stage. The delete line
    // uses the connection text and the add line uses the whole fixture text.
    const QString liveText = writeConnectionTermText(live, "Fixture", true);
    const QString wholeText = writeFixtureTermText(fixture(1), "Fixture", true);
    auto* command = new nyCommandDelFixture(live);
    EXPECT_EQ(command->text(), "Delete fixture");
    m_stack.push(command);
    EXPECT_EQ(fixtureCount(), 2);
    EXPECT_EQ(m_scene->m_holes[1]->installedFixture, nullptr);
    // The line also names the fastener's hole.
    EXPECT_EQ(m_window.m_lines.first(),
              "DeleteFixture(\"FIXTURE_FASTENER\", " + liveText + ", 1);");
    EXPECT_EQ(withoutStates(m_services.m_calls),
              QStringList({"log DeleteFixture", "tree fillStageTree", "tree fillHoleTree",
                           "tree fillFastenerTree", "tree fillProbeTree"}));

    clearCalls();
    m_stack.undo();
    // Back at its own stage position, and the log line names that position.
    ASSERT_EQ(fixtureCount(), 3);
    // Forces 101 and 102 at positions 1 and 2 show the fastener went back between its old
    // neighbours, not at the end.
    EXPECT_EQ(fixture(1)->forceN, 101.0f);
    EXPECT_EQ(fixture(2)->forceN, 102.0f);
    EXPECT_EQ(m_scene->m_holes[1]->installedFixture, fixture(1));
    // The whole fastener, so that a replay puts back its own values.
    EXPECT_EQ(lastLine(), "AddFixture(\"FIXTURE_FASTENER\", 1, " + wholeText + ", 1);");
    // Undo refills the trees before logging, while the delete logged first.
    EXPECT_EQ(withoutStates(m_services.m_calls),
              QStringList({"tree fillStageTree", "tree fillHoleTree", "tree fillFastenerTree",
                           "tree fillProbeTree", "log AddFixture"}));

    // The next redo deletes the fixture that undo put back.
    m_stack.redo();
    EXPECT_EQ(fixtureCount(), 2);
    EXPECT_EQ(m_scene->m_holes[1]->installedFixture, nullptr);
}

// A hole filled outside the undo stack (a script, a fastening file) keeps undo from putting
// the deleted fastener back; the redo after it touches neither the freed fastener nor the
// newcomer.
TEST_F(nyUndoEditTest, RedoAfterAFailedPutBackLeavesTheNewcomerAlone)
{
    ASSERT_TRUE(open(holes(3), {0, 1, 2}));
    distinguishForces();
    // The prototype is a clone of position 0 (force 100), owned by the test, and only serves as
    // the source for installFixture.
    std::unique_ptr<nyThroughConnectionTerm> prototype(m_scene->stageFixture(0)->clone());
    m_stack.push(new nyCommandDelFixture(m_scene->stageFixture(1)));
    ASSERT_EQ(fixtureCount(), 2);

    // Fills hole 1 directly on the scene, with no command on the stack.
    ASSERT_TRUE(m_scene->installFixture(prototype.get(), 1));
    nyThroughConnectionTerm* newcomer = m_scene->m_holes[1]->installedFixture;
    ASSERT_NE(newcomer, nullptr);
    m_stack.undo();
    // Undo can't put the deleted fastener back; the count is 3 only because of the newcomer.
    EXPECT_EQ(fixtureCount(), 3);
    EXPECT_EQ(m_scene->m_holes[1]->installedFixture, newcomer);

    m_stack.redo();
    // Redo deletes nothing: the newcomer keeps hole 1, and the count stays 3.
    EXPECT_EQ(fixtureCount(), 3);
    EXPECT_EQ(m_scene->m_holes[1]->installedFixture, newcomer);
    // The newcomer sits at stage position 2 with the prototype's force 100.
    EXPECT_EQ(fixture(2)->forceN, 100.0f);
    EXPECT_TRUE(lastLine().startsWith("DeleteFixture(\"FIXTURE_FASTENER\", \"Fixture("));
}

TEST_F(nyUndoEditTest, DeleteHolePutsItBackAtItsIndex)
{
    // Three holes, and a fastener only in hole 2.
    ASSERT_TRUE(open(holes(3), {2}));
    const QStringList names = holeNames();
    const int count = m_scene->m_holes.size();
    // A hole term given to the single-fixture delete removes the hole itself.
    m_stack.push(new nyCommandDelFixture(m_scene->m_holes[0]));
    EXPECT_EQ(m_scene->m_holes.size(), count - 1);
    // The fastener's hole index drops from 2 to 1 with the first hole gone.
    EXPECT_EQ(fixture(0)->holeIndex, 1);
    m_stack.undo();
    ASSERT_EQ(m_scene->m_holes.size(), count);
    EXPECT_EQ(holeNames(), names);
    EXPECT_EQ(m_scene->m_holes[0]->glyphs.size(), m_scene->m_holes[0]->partCount());
    // The fastener of the later hole follows it back up.
    EXPECT_EQ(fixture(0)->holeIndex, 2);
    EXPECT_EQ(m_scene->m_holes[2]->installedFixture, fixture(0));
    // A hole is written with -1 in the stage position field, and its hole index, 0, at the end.
    EXPECT_TRUE(lastLine().startsWith("AddFixture(\"FIXTURE_HOLE\", -1, \"Hole("));
    EXPECT_TRUE(lastLine().endsWith(", 0);")) << lastLine().toStdString();
    m_stack.redo();
    // Redo removes hole 0 again, leaving every name but the first.
    EXPECT_EQ(m_scene->m_holes.size(), count - 1);
    EXPECT_EQ(holeNames(), names.mid(1));
}

// The step before a deletion makes a new term when it is redone: the redone deletion still
// deletes that term, and its undo puts it back where it was.
TEST_F(nyUndoEditTest, DeleteFixtureRedoneAfterTheStepBeforeItDeletesAgain)
{
    struct Case
    {
        const char* name;
        // Each first step puts its term at this position: the clamp and the hole 3 fastener are
        // added after three fasteners, and the edit replaces position 1.
        int position; // of the term the first step makes or replaces
        std::function<QUndoCommand*(nyNetScene*)> first;
    };
    const Case cases[] = {
        {"added clamp", 3,
         [](nyNetScene* scene) {
             return new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, scene->findNetNode(0, 7));
         }},
        {"added fastener", 3,
         [](nyNetScene* scene) {
             return new nyCommandAddFFE(scene->m_fixtureLibrary.entry(0), 3, 0);
         }},
        {"edited fastener", 1,
         [](nyNetScene* scene) {
             nyFastenerTerm edited;
             edited.copyFrom(static_cast<nyFixtureTerm*>(scene->stageFixture(1)));
             edited.forceN = 77.0f;
             edited.forceZ = edited.normal.z * edited.forceN;
             return new nyCommandModFixture(1, &edited);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh scene, so the cases don't see one another's stages.
        ASSERT_TRUE(open(holes(4), {0, 1, 2}));
        distinguishForces();
        m_stack.push(c.first(m_scene.get()));
        const QStringList made = stageTexts();
        ASSERT_NE(m_scene->stageFixture(c.position), nullptr);
        m_stack.push(new nyCommandDelFixture(m_scene->stageFixture(c.position)));
        const QStringList deleted = stageTexts();
        ASSERT_EQ(deleted.size(), made.size() - 1);

        // Both steps are undone and only the first is redone, so the term at the position is now
        // the one this redo made, not the one the delete was built with.
        m_stack.undo();
        m_stack.undo();
        m_stack.redo();
        EXPECT_EQ(stageTexts(), made);
        m_stack.redo();
        EXPECT_EQ(stageTexts(), deleted);
        m_stack.undo();
        // Joined so that a failure prints both whole stages.
        EXPECT_EQ(stageTexts().join("\n").toStdString(), made.join("\n").toStdString());
        m_stack.redo();
        EXPECT_EQ(stageTexts(), deleted);
        // Empties the stack before the next case opens its scene.
        m_stack.clear();
    }
}

TEST_F(nyUndoEditTest, DeleteFixtureThatIsNotInTheStagePutsNothingBack)
{
    ASSERT_TRUE(open(holes(1)));
    m_stack.push(new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, m_scene->findNetNode(0, 2)));
    ASSERT_EQ(fixtureCount(), 1);
    // A clamp that the stage does not hold.
    std::unique_ptr<nyThroughConnectionTerm> stranger(m_scene->stageFixture(0)->clone());
    stranger->name = "Elsewhere";
    m_stack.push(new nyCommandDelFixture(stranger.get()));
    // The delete finds no such term in the stage and removes nothing.
    EXPECT_EQ(fixtureCount(), 1);
    m_stack.undo();
    EXPECT_EQ(fixtureCount(), 1);
    // Nothing went and nothing came back: no line either way, for a replay would delete or
    // add a term of the same text.
    EXPECT_TRUE(m_window.m_lines.filter(QRegularExpression("^(DeleteFixture|AddFixture)\\(")).isEmpty())
        << m_window.m_lines.join("\n").toStdString();
}

// Without a scene nothing is done, and nothing is logged: a line would act in a replay.
TEST_F(nyUndoEditTest, CommandsWithoutASceneWriteNoLine)
{
    ASSERT_TRUE(open(holes(3), {0, 1, 2}));
    m_stack.push(new nyCommandDelFixtureSet({1}));
    nyNetScene* scene = m_window.m_scene;
    // Commands reach the scene through the window, so with this null pointer they find no scene;
    // the local pointer still reads the scene.
    m_window.m_scene = nullptr;
    clearCalls();
    // Undo of the set delete does nothing, so the count stays at the two fixtures the push left.
    m_stack.undo();
    EXPECT_EQ(scene->stageFixtureCount(), 2);
    m_stack.push(new nyCommandDelAllFixtures);
    m_stack.push(new nyCommandModFixture(0, scene->stageFixture(0)));
    // Neither undo nor the two pushes leave any service call: no log, tree refill or redraw.
    EXPECT_TRUE(m_services.m_calls.isEmpty()) << m_services.m_calls.join("\n").toStdString();
    EXPECT_EQ(scene->stageFixtureCount(), 2);
}

} // namespace
