// Edits made in the real main window are true steps of the undo history and of the script log:
// each Undo gives back the whole model as it was before the step (fixtures in their order, with
// their names, forces and places), each Redo the model after it, and the log run on the project
// opened afresh gives the live model. The window creates the GL view, so this runs under Xvfb.

#include "app/nyWinMain.h"
#include "commands/nyUndoCommands.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyDialogScript.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinDialogFFEUpdate.h"
#include "ui/nyWinDialogHoleUpdate.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyTestProject.h"
#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class EditHistoryWindowTest : public nyWindowTest
{
protected:
    // The session's project (one net of 4 x 3 nodes, holes at its first eight nodes, holes 0 and
    // 1 fastened) opened in a new window with scripted dialogs; false when it did not open.
    bool openProject()
    {
        m_project = openLayoutProject(nyWindowSession::projectLayout());
        if (m_project.isEmpty())
            return false;
        m_models = {model()};
        return true;
    }

    // The whole model as text, one line of it per stage, fixture and hole.
    std::string model() const
    {
        return nyWindowSession::modelText(scene()).join("\n").toStdString();
    }
    QUndoStack* stack() const { return m_window->undoStack(); }

    // Takes one step of the user's (which must add steps to the history) and records the model
    // after it.
    void step(const std::string& what, const std::function<void()>& action)
    {
        const int index = stack()->index();
        action();
        ASSERT_GT(stack()->index(), index) << what;
        ASSERT_EQ(stack()->index(), stack()->count()) << what;
        m_models.resize(index + 1);
        m_models.resize(stack()->index() + 1);
        m_models[size_t(stack()->index())] = model();
        m_steps.resize(stack()->index() + 1);
        m_steps[stack()->index()] = what;
    }

    // Undo down to the opened project, then Redo up to the last step: after each the whole model
    // is the one recorded at that index of the history (a step of several commands is checked
    // where it ends).
    void walkHistory()
    {
        for (int i = stack()->index(); i > 0; --i) {
            m_window->onActionUndo();
            if (!m_models[size_t(i - 1)].empty()) {
                EXPECT_EQ(model(), m_models[size_t(i - 1)]) << "undo of " << stepName(i);
            }
        }
        for (size_t i = 1; i < m_models.size(); ++i) {
            m_window->onActionRedo();
            if (!m_models[i].empty()) {
                EXPECT_EQ(model(), m_models[i]) << "redo of " << stepName(int(i));
            }
        }
    }
    std::string stepName(int i) const { return i < int(m_steps.size()) ? m_steps[size_t(i)] : ""; }

    // The script log run from the Script tab on the project opened afresh gives the live model.
    void replayLog()
    {
        const std::string live = model();
        QFile file(m_window->scriptLog().path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray log = file.readAll();
        ASSERT_TRUE(m_dir.write("replay.js", log));
        m_window->onActionOpenProject(m_project);
        ASSERT_EQ(model(), m_models[0]);
        nyDialogScript* runner = m_window->workspace()->scriptRunner();
        m_dialogs->answer(m_dir.file("replay.js"));
        runner->onButtonOpen();
        ASSERT_FALSE(runner->lines().isEmpty());
        runner->onButtonRun();
        EXPECT_EQ(runner->m_lineStatus->text(), "Script executed successfully");
        EXPECT_EQ(model(), live) << log.toStdString();
    }

    // Calculate forces as the user answers it: Ok, then a gap of 0.03.
    void calculateForces()
    {
        m_dialogs->answer(int(QMessageBox::Ok));
        m_dialogs->answer(0.03);
        m_window->onActionCalculateForces();
    }

    // The view's click on the hole or fixture index (holes below 10000) in single selection
    // with no edit tool: its edit dialog, answered by answer.
    void editPicked(int index, const std::function<int(QDialog&)>& answer)
    {
        nyToolBar* bar = m_window->getHorToolBar();
        bar->onActionSelectionMode(SELECTION_MODE_SINGLE);
        bar->setEditTool(EDIT_TOOL_NONE);
        nyDialogRunner::install(answer);
        m_window->editFixture(index);
        nyDialogRunner::install(nullptr);
    }

    // The positions of the current stage's rivets, fasteners and drills.
    QVector<int> holeKindPositions() const
    {
        QVector<int> positions;
        for (int i = 0; i < scene()->stageFixtureCount(); ++i)
            if (scene()->stageFixture(i)->isFastenerKind())
                positions << i;
        return positions;
    }

    QString m_project;
    std::vector<std::string> m_models; // by index of the undo history; 0 as opened
    std::vector<std::string> m_steps;
};

// Remove fastenings, undone, gives the stage back in its order with its names, so that the
// steps before it undo on their own fixtures: a clamp added, forces calculated (and a group
// force edit), then every fixture removed.
TEST_F(EditHistoryWindowTest, UndoOfRemoveFastenings)
{
    for (const bool groupEdit : {false, true}) {
        SCOPED_TRACE(groupEdit ? "with a group force edit" : "forces calculated");
        ASSERT_TRUE(openProject());
        m_steps.clear();
        step("add clamp", [&] {
            stack()->push(new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, 6));
        });
        step("calculate forces", [&] { calculateForces(); });
        if (groupEdit)
            step("group force edit", [&] {
                nyFastenerTerm record;
                record.forceN = 480.0f;
                stack()->push(new nyCommandModiFixtureSet(
                    holeKindPositions(), nyCommandModiFixtureSet::MASK_FORCE, record));
            });
        ASSERT_EQ(scene()->stageFixture(0)->type, FIXTURE_FASTENER);
        ASSERT_EQ(scene()->stageFixture(2)->type, FIXTURE_CLAMP);
        step("remove fastenings", [&] { trigger("Remove fastenings"); });
        ASSERT_EQ(scene()->stageFixtureCount(), 0);

        walkHistory();
        replayLog();
    }
}

// The label boxes of the group fixture dialog change nothing when the dialog is closed (Escape
// or the window's close button); accepted, the labels the user changed are part of the
// dialog's one step, which Undo takes back and the log replays. A box that not every fixture
// shows ticked, left untouched, changes no label. The single hole dialog's labels, accepted,
// are a step too.
TEST_F(EditHistoryWindowTest, GroupLabelBoxesAreOnlyTheAcceptedDialogsStep)
{
    ASSERT_TRUE(openProject());
    const QVector<int> positions = holeKindPositions();
    ASSERT_EQ(positions.size(), 2);
    const auto group = [&](const QVector<int>& at) {
        QList<nyThroughConnectionTerm*> terms;
        for (int i : at)
            terms << scene()->stageFixture(i);
        return terms;
    };
    const auto labels = [&](int i) { return scene()->stageFixture(positions[i])->fieldMask; };
    // Runs the group dialog of the fixtures at: sets the boxes (-1 leaves one alone), then
    // ends it with end.
    const auto edit = [&](const QVector<int>& at, int forceBox, int valueBox,
                          const std::function<void(nyWinDialogFFEUpdate&)>& end) {
        nyDialogRunner::install([&](QDialog& dialog) {
            auto* ffe = qobject_cast<nyWinDialogFFEUpdate*>(&dialog);
            if (!ffe)
                return 0;
            if (forceBox >= 0)
                ffe->m_checkForceNormal->setChecked(forceBox != 0);
            if (valueBox >= 0)
                ffe->m_checkResult->setChecked(valueBox != 0);
            dialog.show();
            end(*ffe);
            return dialog.result();
        });
        m_window->editTermSet(group(at));
        nyDialogRunner::install(nullptr);
    };

    const struct
    {
        const char* name;
        std::function<void(nyWinDialogFFEUpdate&)> end;
    } closings[] = {
        {"Escape", [](nyWinDialogFFEUpdate& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"window closed", [](nyWinDialogFFEUpdate& d) { d.close(); }},
    };
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.name);
        edit(positions, 1, 1, closing.end);
        EXPECT_EQ(labels(0), 0u);
        EXPECT_EQ(labels(1), 0u);
        EXPECT_EQ(stack()->count(), 0);
        EXPECT_EQ(model(), m_models[0]);
    }

    const auto ok = [](nyWinDialogFFEUpdate& d) { d.onPressedOK(); };
    step("force label on the first", [&] { edit({positions[0]}, 1, -1, ok); });
    EXPECT_EQ(labels(0), 0x08u);
    EXPECT_EQ(labels(1), 0u);
    step("value label on both", [&] { edit(positions, -1, 1, ok); });
    EXPECT_EQ(labels(0), 0x808u);
    EXPECT_EQ(labels(1), 0x800u);
    step("value label off both", [&] { edit(positions, -1, 0, ok); });
    EXPECT_EQ(labels(0), 0x08u);
    EXPECT_EQ(labels(1), 0u);
    // The single hole dialog's label boxes mark its clone; Update gives them to the hole.
    step("name label on an empty hole", [&] {
        editPicked(4, [](QDialog& dialog) {
            auto* hole = qobject_cast<nyWinDialogHoleUpdate*>(&dialog);
            if (!hole)
                return 0;
            hole->m_checkName->setChecked(true);
            hole->onPressedUpdate();
            return dialog.result();
        });
    });
    EXPECT_EQ(scene()->hole(4)->fieldMask, 0x40u);

    walkHistory();
    replayLog();
}

// A drill removed with its edit dialog's Remove comes back by Undo with its own per-part
// forces; a fixture moved to another hole takes that hole's places, as a deletion and its undo
// give them back; a set of holes deleted (one of them holding a fastener, which stays) replays
// to the same holes.
TEST_F(EditHistoryWindowTest, UndoGivesBackWhatAStepTook)
{
    ASSERT_TRUE(openProject());
    // A drill in the project's library, as its editor adds one.
    nyFixtureLibrary& library = scene()->m_fixtureLibrary;
    library.addEntry(FIXTURE_DRILL)->name = "D-5";
    ASSERT_TRUE(library.save(QFileInfo(m_project).absolutePath() + "/fixlib.dat"));
    m_window->onActionOpenProject(m_project);
    m_models = {model()};
    const int drillEntry = scene()->m_fixtureLibrary.indexOf("D-5");
    ASSERT_GE(drillEntry, 0);
    step("add drill", [&] {
        // As the view's click with the drill tool builds it.
        nyDrillTerm drill;
        drill.copyFrom(scene()->m_fixtureLibrary.entry(drillEntry));
        drill.index = scene()->stageFixtureCount();
        stack()->push(new nyCommandAddFFE(&drill, 3, drillEntry));
    });
    const int drillAt = scene()->stageFixtureCount() - 1;
    auto* drill = dynamic_cast<nyDrillTerm*>(scene()->stageFixture(drillAt));
    ASSERT_NE(drill, nullptr);
    ASSERT_EQ(drill->partForces.size(), 2);
    step("drill forces", [&] {
        nyDrillTerm record;
        record.partIndices = drill->partIndices;
        record.partForces = {50.0f, 20.0f};
        stack()->push(
            new nyCommandModiFixtureSet({drillAt}, nyCommandModiFixtureSet::MASK_FORCE, record));
    });
    ASSERT_EQ(dynamic_cast<nyDrillTerm*>(scene()->stageFixture(drillAt))->partForces,
              (QVector<float>{50.0f, 20.0f}));
    step("drill removed in its dialog", [&] {
        editPicked(10000 + drillAt, [](QDialog& dialog) {
            auto* edit = qobject_cast<nyWinDialogFFEUpdate*>(&dialog);
            if (!edit)
                return 0;
            edit->onPressedRemove();
            return dialog.result();
        });
    });
    ASSERT_EQ(scene()->stageFixtureCount(), drillAt);
    m_window->onActionUndo();
    EXPECT_EQ(model(), m_models[2]);
    m_window->onActionRedo();

    // The fastener of hole 0 moved to the empty hole 5, then deleted and put back.
    step("fastener moved", [&] {
        std::unique_ptr<nyThroughConnectionTerm> moved(scene()->stageFixture(0)->clone());
        dynamic_cast<nyFixtureTerm*>(moved.get())->holeIndex = 5;
        stack()->push(new nyCommandModFixture(0, moved.get()));
    });
    const nyThroughConnectionTerm* fastener = scene()->stageFixture(0);
    ASSERT_EQ(scene()->hole(5)->installedFixture, fastener);
    EXPECT_EQ(fastener->posStart, scene()->hole(5)->posStart);
    EXPECT_EQ(fastener->posEnd, scene()->hole(5)->posEnd);
    step("moved fastener deleted",
         [&] { stack()->push(new nyCommandDelFixture(scene()->stageFixture(0))); });
    m_window->onActionUndo();
    EXPECT_EQ(model(), m_models[4]);
    m_window->onActionRedo();

    // Holes 2, 1 and 6: hole 1 holds a fastener and stays.
    step("holes deleted", [&] { stack()->push(new nyCommandDelHolesSet({2, 1, 6})); });
    ASSERT_EQ(scene()->m_holes.size(), 6);

    walkHistory();
    // Undone, then the log replayed.
    m_window->onActionUndo();
    replayLog();
}

// A fixture list keeps each fixture's own places when it lands in a hole that lies elsewhere
// (the list was written before a hole went): Remove fastenings and Undo give the loaded stage
// back as it was, not with the fixtures moved to their holes' places, and the log replays it.
TEST_F(EditHistoryWindowTest, UndoKeepsTheLoadedPlacesOfFixtures)
{
    ASSERT_TRUE(openProject());
    // The fasteners of holes 0 and 1 as a fixture list, written by the window.
    m_dialogs->answer(m_dir.file("set.dat"));
    trigger("Save current fastenings");
    ASSERT_TRUE(QFile::exists(m_dir.file("set.dat")));
    // Hole 0 emptied and deleted: the list's hole 1 is now the hole that was 2.
    step("hole 0 cleared",
         [&] { stack()->push(new nyCommandDelFixture(scene()->stageFixture(0))); });
    step("hole 0 deleted", [&] { stack()->push(new nyCommandDelHolesSet({0})); });
    step("load fastenings", [&] {
        m_dialogs->answer(m_dir.file("set.dat"));
        trigger("Load fastenings");
    });
    const nyHoleTerm* h = scene()->hole(1);
    ASSERT_NE(h->installedFixture, nullptr);
    ASSERT_NE(h->installedFixture->posStart, h->posStart); // the list's places, not the hole's
    step("remove fastenings", [&] { trigger("Remove fastenings"); });

    walkHistory();
    replayLog();
}

// Delete on the only stage leaves a project without stages, which Save and Save As write and
// which opens again as it was saved.
TEST_F(EditHistoryWindowTest, AProjectWithoutStagesIsSavedAndOpensAgain)
{
    ASSERT_TRUE(openProject());
    nyWinWork* work = m_window->workspace();
    nyWinTreeOperation* stages = work->operationTree();
    stages->m_menuStage = 0;
    m_dialogs->answer(int(QMessageBox::Yes));
    stages->m_actionDelete->trigger();
    ASSERT_TRUE(scene()->m_stages.isEmpty());
    ASSERT_EQ(scene()->m_currentStage, -1);
    // A change made without a stage is kept too.
    step("hole deleted", [&] { stack()->push(new nyCommandDelFixture(scene()->m_holes[7])); });
    const std::string saved = model();

    const auto failures = [&] {
        int count = 0;
        for (const nyScriptedDialogs::Shown& shown : m_dialogs->m_shown)
            count += shown.kind == "critical";
        return count;
    };
    m_dialogs->answer(int(QMessageBox::Yes));
    m_window->onActionSaveProject();
    EXPECT_EQ(failures(), 0);
    EXPECT_FALSE(m_window->hasUnsavedChanges());
    m_window->onActionOpenProject(m_project);
    EXPECT_EQ(model(), saved);

    const QString copy = m_dir.file("copy/project.nyr");
    ASSERT_TRUE(QDir().mkpath(m_dir.file("copy")));
    m_dialogs->answer(copy);
    m_window->onActionSaveProjectAs();
    EXPECT_EQ(failures(), 0);
    m_window->onActionOpenProject(copy);
    EXPECT_EQ(model(), saved);

    // A stage made afresh takes fixtures again, and the project saves with it.
    QAction* create = m_window->getHorToolBar()->action("Create empty stage");
    create->setEnabled(true);
    create->trigger();
    ASSERT_EQ(scene()->m_stages.size(), 1);
    stack()->push(new nyCommandAddFFE(scene()->m_fixtureLibrary.entry(0), 2, 0));
    const std::string withStage = model();
    m_dialogs->answer(int(QMessageBox::Yes));
    m_window->onActionSaveProject();
    EXPECT_EQ(failures(), 0);
    m_window->onActionOpenProject(copy);
    EXPECT_EQ(model(), withStage);
}

} // namespace
