// Changes that menu actions and dialog buttons make to what Save writes, outside the add and
// delete commands: each is an undo step that Undo takes back and the log replays, or at least
// counts as unsaved, so that File > Open asks before it drops the change.

#include "app/nyWinMain.h"
#include "commands/nyUndoCommands.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyCustomizeHoles.h"
#include "ui/nyCustomizeTestSolversMode.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyDialogScript.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyTestProject.h"
#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QUndoStack>

#include <memory>

#include <gtest/gtest.h>

namespace {

class WindowEditHistoryTest : public nyWindowTest
{
protected:
    // The session's project (holes 0 to 7, fasteners in holes 0 and 1) in a new window with
    // scripted dialogs; its project file, empty when it did not open.
    QString openProject() { return openLayoutProject(nyWindowSession::projectLayout()); }
    QStringList model() const { return nyWindowSession::modelText(scene()); }
    // File > Open of the project with the answer No to any save question: the titles of the
    // questions asked.
    QStringList openAsking(const QString& project)
    {
        m_dialogs->m_shown.clear();
        m_dialogs->m_answers.clear();
        m_dialogs->answer(project);
        m_dialogs->answer(int(QMessageBox::No));
        m_window->onActionOpenProject();
        QStringList titles;
        for (const nyScriptedDialogs::Shown& shown : m_dialogs->m_shown)
            if (shown.kind == "question")
                titles << shown.title;
        return titles;
    }
    // Customize opened and closed again, with act run on its page of type Page: how many times
    // the page was found.
    template <class Page, class Act>
    int actOnCustomizePage(Act act)
    {
        int found = 0;
        nyDialogRunner::install([&](QDialog& dialog) {
            if (auto* page = dialog.findChild<Page*>()) {
                act(*page);
                ++found;
            }
            dialog.reject();
            return dialog.result();
        });
        m_window->onActionCustomize();
        nyDialogRunner::install(nullptr);
        return found;
    }
    // The texts of every item of a tree, depth first.
    static QStringList treeText(const QTreeWidget* tree)
    {
        QStringList lines;
        std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item,
                                                                   int depth) {
            lines << QString(depth, ' ') + item->text(0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i), 0);
        return lines;
    }
};

// Load fastenings and Run fastening command are one undo step each, which the log replays;
// a new initial gap from a bin file, a coordinate grid and an stg template count as unsaved.
// Open then asks.
TEST_F(WindowEditHistoryTest, MenuChangesAreUndoStepsOrCountAsUnsaved)
{
    const QString project = openProject();
    ASSERT_FALSE(project.isEmpty());
    nyWinMain& w = *m_window;

    // The files the actions read, made by the window itself from a changed model.
    w.undoStack()->push(new nyCommandAddFFE(scene()->m_fixtureLibrary.entry(0), 5, 0));
    m_dialogs->answer(m_dir.file("set.dat"));
    trigger("Save current fastenings");
    nyGapField gaps;
    scene()->initialGapField(gaps);
    ASSERT_FALSE(gaps.isEmpty());
    ASSERT_FALSE(gaps[0].isEmpty());
    gaps[0][0] += 0.5f;
    scene()->setInitialGapField(gaps);
    m_dialogs->answer(m_dir.file("gap.bin"));
    trigger("Save Init gap to bin file");
    ASSERT_TRUE(QFile::exists(m_dir.file("set.dat")));
    ASSERT_TRUE(QFile::exists(m_dir.file("gap.bin")));
    const QByteArray command = "partName = " + scene()->partName(0).toLatin1() +
                               "\r\nfixtName = " +
                               scene()->m_fixtureLibrary.entry(0)->name.toLatin1() + "\r\n" +
                               scene()->m_holes[6]->name.toLatin1() + "\r\n";
    ASSERT_TRUE(m_dir.write("command.dat", command));
    ASSERT_TRUE(m_dir.write("grid.dat", "NumLines = 1\r\nG1 0 0 0\r\nG1 3 0 0\r\n"));
    // An stg template of one stencil between the two parts.
    ASSERT_TRUE(m_dir.write("template.stg",
                            " method = 0\r\n numSlots = 1\r\n numPoints = 0\r\n"
                            " slotParts1 = 0 1\r\n"
                            " numStencilNodes = 4 : n nodeID x y z GAP point_name\r\n"
                            "  1  0  0  0  0  0.1  p1\r\n  2  0  3  0  0  0.2  p2\r\n"
                            "  3  0  3  2  0  0.3  p3\r\n  4  0  0  2  0  0.4  p4\r\n"
                            " NumQuadrangles = 1\r\n  1  2  3  4\r\n"));

    struct Case
    {
        const char* action;
        QVariantList answers;
        bool undoStep; // the change is an undo step (and replays from the log)
    };
    const std::vector<Case> cases = {
        {"Load fastenings", {m_dir.file("set.dat")}, true},
        {"Run fastening command", {QStringList{m_dir.file("command.dat")}}, true},
        {"Load Init gap from bin file", {m_dir.file("gap.bin")}, false},
        {"Load coordinate grid", {m_dir.file("grid.dat")}, false},
        {"Reset stg template", {QStringList{m_dir.file("template.stg")}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        w.onActionOpenProject(project);
        ASSERT_FALSE(w.hasUnsavedChanges());
        const QStringList before = model();
        const QByteArray outside = nyWinMain::outsideHistoryImage(scene());
        // An answer the last opening did not need must not answer this action's dialog.
        m_dialogs->m_answers.clear();
        m_dialogs->m_shown.clear();
        for (const QVariant& answer : c.answers)
            m_dialogs->answer(answer);
        trigger(c.action);
        // Each file outside the history was read: no box tells of a failure.
        for (const nyScriptedDialogs::Shown& shown : m_dialogs->m_shown)
            EXPECT_TRUE(c.undoStep || (shown.kind != "warning" && shown.kind != "critical"))
                << shown.title.toStdString() << ": " << shown.text.toStdString();
        m_dialogs->m_answers.clear();
        const QStringList after = model();
        ASSERT_TRUE(after != before || nyWinMain::outsideHistoryImage(scene()) != outside);
        EXPECT_TRUE(w.hasUnsavedChanges());
        if (c.undoStep) {
            ASSERT_EQ(w.undoStack()->count(), 1);
            w.onActionUndo();
            EXPECT_EQ(model(), before);
            w.onActionRedo();
            EXPECT_EQ(model(), after);
            EXPECT_EQ(replayLog(project), "Script executed successfully");
            EXPECT_EQ(model(), after);
        } else {
            EXPECT_EQ(openAsking(project), QStringList{"Save project"});
            EXPECT_EQ(model(), before);
            EXPECT_EQ(nyWinMain::outsideHistoryImage(scene()), outside);
        }
        // The project opens again without asking when nothing changed since.
        EXPECT_EQ(openAsking(project).size(), c.undoStep ? 1 : 0);
    }
}

// "Test solvers" with a folder of fixture sets leaves the last set in the stage: one undo step
// after the user's own, which Undo takes back in order; the trees show the set, and the change
// counts as unsaved.
TEST_F(WindowEditHistoryTest, TestSolversWithFixtureSetsIsOneUndoStep)
{
    const QString project = openProject();
    ASSERT_FALSE(project.isEmpty());
    nyWinMain& w = *m_window;
    // A set of two fasteners in holes 2 and 4.
    w.undoStack()->push(new nyCommandDelAllFixtures);
    w.undoStack()->push(new nyCommandAddFFE(scene()->m_fixtureLibrary.entry(0), 2, 0));
    w.undoStack()->push(new nyCommandAddFFE(scene()->m_fixtureLibrary.entry(0), 4, 0));
    ASSERT_TRUE(QDir().mkpath(m_dir.file("project/fixinst")));
    m_dialogs->answer(m_dir.file("project/fixinst/set.dat"));
    trigger("Save current fastenings");
    w.onActionOpenProject(project);
    const QStringList opened = model();

    // The fasteners deleted one at a time, then the test.
    w.undoStack()->push(new nyCommandDelFixture(scene()->stageFixture(0)));
    w.undoStack()->push(new nyCommandDelFixture(scene()->stageFixture(0)));
    const QStringList emptied = model();
    ASSERT_EQ(actOnCustomizePage<nyCustomizeTestSolversMode>(
                  [](nyCustomizeTestSolversMode& page) { page.m_testButton->click(); }),
              1);
    const QStringList tested = model();
    ASSERT_NE(tested, emptied);
    ASSERT_EQ(scene()->stageFixtureCount(), 2);
    EXPECT_TRUE(w.hasUnsavedChanges());

    // The trees show the stage as it is now.
    nyWinWork* work = w.workspace();
    const QStringList fasteners = treeText(work->ffeTree());
    const QStringList stages = treeText(work->operationTree());
    work->fillFastenerTree();
    work->fillStageTree();
    EXPECT_EQ(fasteners, treeText(work->ffeTree()));
    EXPECT_EQ(stages, treeText(work->operationTree()));

    // Undo walks back through the test and both deletions to the project as opened.
    w.onActionUndo();
    EXPECT_EQ(model(), emptied);
    w.onActionUndo();
    w.onActionUndo();
    EXPECT_EQ(model(), opened);
    for (const nyHoleTerm* hole : scene()->m_holes)
        if (hole->installedFixture)
            EXPECT_EQ(scene()->m_holes.value(hole->installedFixture->holeIndex), hole);
    w.onActionRedo();
    w.onActionRedo();
    w.onActionRedo();
    EXPECT_EQ(model(), tested);
}

// Load gravity and Customize > Holes "Move" are undo steps: Undo gives back the stage's former
// load and the holes' former places exactly, Redo the new ones, and the log replays to the
// live model.
TEST_F(WindowEditHistoryTest, GravityLoadAndHoleMoveAreUndoStepsThatReplay)
{
    const QString project = openProject();
    ASSERT_FALSE(project.isEmpty());
    nyWinMain& w = *m_window;
    ASSERT_TRUE(m_dir.write("g1.dat", "Value = 2\r\nDirection = 0 0 -1\r\n"));
    ASSERT_TRUE(m_dir.write("g2.dat", "Value = 3\r\nDirection = 1 0 0\r\n"));
    // The model, with what it does not show to the last bit: the stages' gravity vectors and
    // the holes' entry points and glyph places.
    const auto state = [this] {
        QStringList lines = model();
        const auto bits = [](float v) { return QString::number(double(v), 'g', 9); };
        for (const nyOperationStage* stage : scene()->m_stages)
            lines << "gravity " + bits(stage->gravity().x) + " " + bits(stage->gravity().y) +
                         " " + bits(stage->gravity().z);
        for (const nyHoleTerm* h : scene()->m_holes) {
            QString line = "places";
            for (const nyV3d& p : h->posStart)
                line += " " + bits(p.x) + " " + bits(p.y) + " " + bits(p.z);
            for (const nyMatrix4Float& m : h->glyphMatrices)
                line += " " + bits(m.m[12]) + " " + bits(m.m[13]) + " " + bits(m.m[14]);
            lines << line;
        }
        return lines;
    };
    // Customize > Holes: part, shift, Move.
    const auto move = [&](int part, double shift) {
        ASSERT_EQ(actOnCustomizePage<nyCustomizeHoles>([&](nyCustomizeHoles& page) {
                      page.m_comboPart->setCurrentIndex(part);
                      page.m_spinShift->setValue(shift);
                      page.m_buttonMove->click();
                  }),
                  1);
    };
    struct Case
    {
        const char* what;
        std::function<void()> act;
        int steps; // undo steps the act pushes
    };
    const std::vector<Case> cases = {
        {"Load gravity",
         [&] {
             m_dialogs->answer(m_dir.file("g1.dat"));
             trigger("Load gravity");
             m_dialogs->answer(m_dir.file("g2.dat"));
             trigger("Load gravity");
         },
         2},
        {"Move",
         [&] {
             // Hole 0 holds a fastener, which goes with it.
             w.undoStack()->push(
                 new nyCommandSelectSet({0, 2, 5, 6}, SELECTION_MODE_HOLE_GROUP, true));
             // Within the nets' tolerance: a hole further off its plate finds no net on the
             // next opening.
             move(0, 0.3);
             move(1, -0.4);
             move(0, 0.2);
         },
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.onActionOpenProject(project);
        QStringList after;
        actUndoAndRedo(c.act, c.steps, state, after);
        if (HasFatalFailure())
            return;
        // The log replays to the model to the last bit: an undone move is put back, not moved
        // back (a move and its reverse need not meet in floating point).
        const QStringList live = model();
        EXPECT_EQ(replayLog(project), "Script executed successfully");
        EXPECT_EQ(model(), live);
        EXPECT_EQ(state(), after);
        // A fixture seated in a hole has the hole's part stack, as one seated there again.
        for (const nyHoleTerm* h : scene()->m_holes)
            if (h->installedFixture) {
                EXPECT_TRUE(h->installedFixture->posStart == h->posStart) << h->name.toStdString();
                EXPECT_TRUE(h->installedFixture->posEnd == h->posEnd) << h->name.toStdString();
            }
        // Saved and opened again, the project is the one saved.
        m_dialogs->answer(int(QMessageBox::Yes));
        w.onActionSaveProject();
        w.onActionOpenProject(project);
        EXPECT_EQ(model().join("\n").toStdString(), live.join("\n").toStdString());
    }
}

// Moves undone and the log replayed: the holes and the fasteners in them are where they were to
// the last bit, as the window's undo put them (a move and its reverse need not meet in floating
// point, so the replay puts the places back rather than moving back).
TEST_F(WindowEditHistoryTest, UndoneMovesReplayToThePlacesBefore)
{
    const QString project = openProject();
    ASSERT_FALSE(project.isEmpty());
    nyWinMain& w = *m_window;
    const auto places = [this] {
        const auto bits = [](float v) { return QString::number(double(v), 'g', 9); };
        QStringList lines;
        QVector<const nyThroughConnectionTerm*> terms;
        for (const nyHoleTerm* h : scene()->m_holes)
            terms << h << h->installedFixture;
        for (const nyThroughConnectionTerm* term : terms) {
            QString line = term ? term->name : QString("-");
            if (term)
                for (const QVector<nyV3d>* points : {&term->posStart, &term->posEnd})
                    for (const nyV3d& p : *points)
                        line += " " + bits(p.x) + " " + bits(p.y) + " " + bits(p.z);
            lines << line;
        }
        return lines;
    };
    const QStringList before = places();
    w.undoStack()->push(new nyCommandSelectSet({0, 2, 5, 6}, SELECTION_MODE_HOLE_GROUP, true));
    const double shifts[][2] = {{0, 0.3}, {1, -0.4}, {0, 0.1}, {1, 0.3}, {0, -0.3}, {0, 0.1},
                                {1, 0.2}, {0, 0.2}};
    for (const auto& shift : shifts)
        ASSERT_EQ(actOnCustomizePage<nyCustomizeHoles>([&](nyCustomizeHoles& page) {
                      page.m_comboPart->setCurrentIndex(int(shift[0]));
                      page.m_spinShift->setValue(shift[1]);
                      page.m_buttonMove->click();
                  }),
                  1);
    ASSERT_NE(places(), before);
    while (w.undoStack()->index() > 1)
        w.onActionUndo();
    ASSERT_EQ(places(), before);
    EXPECT_EQ(replayLog(project), "Script executed successfully");
    EXPECT_EQ(places().join("\n").toStdString(), before.join("\n").toStdString());
}

// A fastener read from a fixture file written before its hole was moved sits on its own points:
// deleted and undone, it comes back as it was, not on the hole's new points.
TEST_F(WindowEditHistoryTest, AFixtureOnItsOwnPointsComesBackFromUndoAsItWas)
{
    const QString project = openProject();
    ASSERT_FALSE(project.isEmpty());
    nyWinMain& w = *m_window;
    m_dialogs->answer(m_dir.file("set.dat"));
    trigger("Save current fastenings");
    ASSERT_TRUE(QFile::exists(m_dir.file("set.dat")));
    // Hole 1 moved on part 0, its fastener with it.
    w.undoStack()->push(new nyCommandSelectSet({1}, SELECTION_MODE_HOLE_GROUP, true));
    ASSERT_EQ(actOnCustomizePage<nyCustomizeHoles>([](nyCustomizeHoles& page) {
                  page.m_comboPart->setCurrentIndex(0);
                  page.m_spinShift->setValue(0.4);
                  page.m_buttonMove->click();
              }),
              1);
    // The fasteners as the file has them, on the hole's old points.
    m_dialogs->answer(m_dir.file("set.dat"));
    trigger("Load fastenings");
    const nyThroughConnectionTerm* fastener = scene()->hole(1)->installedFixture;
    ASSERT_NE(fastener, nullptr);
    ASSERT_FALSE(fastener->posStart == scene()->hole(1)->posStart);
    const QStringList before = model();
    w.undoStack()->push(new nyCommandDelFixture(scene()->hole(1)->installedFixture));
    ASSERT_NE(model(), before);
    w.onActionUndo();
    EXPECT_EQ(model().join("\n").toStdString(), before.join("\n").toStdString());
}

// A fastener on its own points (read from a file written before its hole moved) moved to another
// hole and the move undone: it is back on its own points, and the log replays it so, not seated
// on the hole's new points.
TEST_F(WindowEditHistoryTest, AFixtureMovedBackByUndoReplaysOnItsOwnPoints)
{
    const QString project = openProject();
    ASSERT_FALSE(project.isEmpty());
    nyWinMain& w = *m_window;
    m_dialogs->answer(m_dir.file("set.dat"));
    trigger("Save current fastenings");
    ASSERT_TRUE(QFile::exists(m_dir.file("set.dat")));
    w.undoStack()->push(new nyCommandSelectSet({1}, SELECTION_MODE_HOLE_GROUP, true));
    ASSERT_EQ(actOnCustomizePage<nyCustomizeHoles>([](nyCustomizeHoles& page) {
                  page.m_comboPart->setCurrentIndex(0);
                  page.m_spinShift->setValue(-0.4);
                  page.m_buttonMove->click();
              }),
              1);
    m_dialogs->answer(m_dir.file("set.dat"));
    trigger("Load fastenings");
    const nyThroughConnectionTerm* fastener = scene()->hole(1)->installedFixture;
    ASSERT_NE(fastener, nullptr);
    ASSERT_FALSE(fastener->posStart == scene()->hole(1)->posStart);
    ASSERT_EQ(scene()->hole(3)->installedFixture, nullptr);
    const QStringList before = model();
    const int position = scene()->stageFixtureIndex(fastener);
    ASSERT_GE(position, 0);
    std::unique_ptr<nyThroughConnectionTerm> moved(fastener->clone());
    static_cast<nyFixtureTerm*>(moved.get())->holeIndex = 3;
    w.undoStack()->push(new nyCommandModFixture(position, moved.get()));
    ASSERT_EQ(scene()->hole(3)->installedFixture, scene()->stageFixture(position));
    w.onActionUndo();
    ASSERT_EQ(model().join("\n").toStdString(), before.join("\n").toStdString());
    EXPECT_EQ(replayLog(project), "Script executed successfully");
    EXPECT_EQ(model().join("\n").toStdString(), before.join("\n").toStdString());
}

} // namespace
