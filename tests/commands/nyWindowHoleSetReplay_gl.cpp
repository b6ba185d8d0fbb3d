// Clearing a hole of the sample joint, undoing and redoing it, replays from the log when its
// fastener sits on the places of another hole's fastener: a fixture read from a list or a
// script line keeps its record's places while it stays on its hole's parts, so two fasteners
// may differ in nothing but their hole. The window creates the GL view, so this runs under Xvfb.

#include "app/nyWinMain.h"
#include "commands/nyTermText.h"
#include "commands/nyUndoCommands.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyDialogScript.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class HoleSetReplayWindowTest : public nyWindowTest
{
protected:
    std::string model() const
    {
        return nyWindowSession::modelText(scene()).join('\n').toStdString();
    }
    // The sample joint with four holes, the first, third and fourth fastened, the second empty,
    // opened in a new window; its project file, empty when it did not open.
    QString openSample()
    {
        const QString project = writeSample(22, 4);
        if (project.isEmpty())
            return project;
        nyWinMain& w = makeWindow();
        scriptDialogs();
        w.setTempPath(m_dir.file("temp"));
        w.onActionOpenProject(project);
        nyNetScene* s = scene();
        const bool asLaidOut = s && s->m_holes.size() == 4 && s->hole(0)->installedFixture &&
                               !s->hole(1)->installedFixture && s->hole(2)->installedFixture &&
                               s->hole(3)->installedFixture;
        return asLaidOut ? project : QString();
    }
    // The second hole takes a copy of the first hole's fastener, places and all, from a line run
    // in the Script tab; whether the line ran.
    bool addTwinByScript()
    {
        nyNetScene* s = scene();
        std::unique_ptr<nyThroughConnectionTerm> twin(s->hole(0)->installedFixture->clone());
        static_cast<nyFixtureTerm*>(twin.get())->holeIndex = 1;
        const QVector<nyThroughConnectionTerm*> terms{twin.get()};
        const QString line = "AddFixtureSet(" + writeFixtureTypeListText(terms, "FixtureTypes") +
                             ", \"Indices(" + QString::number(s->stageFixtureCount()) + ")\", " +
                             writeTermListText(terms, "Fixtures", "Fixture") + ");\n";
        if (!m_dir.write("twin.js", line.toUtf8()))
            return false;
        m_dialogs->answer(m_dir.file("twin.js"));
        nyDialogScript* runner = m_window->workspace()->scriptRunner();
        runner->onButtonOpen();
        runner->onButtonRun();
        return runner->m_lineStatus->text() == "Script executed successfully";
    }
    // With the fasteners of holes twin and other on the same places: the twin's hole cleared,
    // the clearing undone and redone, and the log replayed on the project opened afresh.
    void clearUndoRedoAndReplay(const QString& project, int twin, int other)
    {
        nyNetScene* s = scene();
        const nyThroughConnectionTerm* a = s->hole(twin)->installedFixture;
        const nyThroughConnectionTerm* b = s->hole(other)->installedFixture;
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->name, b->name);
        ASSERT_EQ(a->pivotPosition.x, b->pivotPosition.x);
        ASSERT_EQ(a->posStart.size(), b->posStart.size());

        QUndoStack* stack = m_window->undoStack();
        stack->push(new nyCommandClearHolesSet({twin}));
        stack->undo();
        stack->redo();
        ASSERT_EQ(s->hole(twin)->installedFixture, nullptr);
        ASSERT_NE(s->hole(other)->installedFixture, nullptr); // the other hole keeps its own
        const std::string live = model();

        EXPECT_EQ(replayLog(project), "Script executed successfully");
        EXPECT_EQ(model(), live);
    }
};

TEST_F(HoleSetReplayWindowTest, TwinFromAScriptLineReplays)
{
    const QString project = openSample();
    ASSERT_FALSE(project.isEmpty());
    ASSERT_TRUE(addTwinByScript());

    clearUndoRedoAndReplay(project, 1, 0);
}

// The twin deleted alone, as a person does it: the fastener picked in single selection and
// deleted from its edit dialog, then the deletion undone and redone.
TEST_F(HoleSetReplayWindowTest, TwinDeletedAloneReplays)
{
    const QString project = openSample();
    ASSERT_FALSE(project.isEmpty());
    ASSERT_TRUE(addTwinByScript());
    nyNetScene* s = scene();
    const nyThroughConnectionTerm* twin = s->hole(1)->installedFixture;
    const nyThroughConnectionTerm* other = s->hole(0)->installedFixture;
    ASSERT_TRUE(twin && other);
    ASSERT_EQ(twin->name, other->name);
    // The twin comes after the other in the stage, so a lookup by value meets the other first.
    const int position = s->stageFixtureIndex(twin);
    ASSERT_GT(position, s->stageFixtureIndex(other));

    nyToolBar* bar = m_window->getHorToolBar();
    bar->selectionModeCombo()->setCurrentIndex(SELECTION_MODE_SINGLE);
    bar->onActionSelectionMode(SELECTION_MODE_SINGLE);
    bar->setEditTool(EDIT_TOOL_NONE);
    QStringList asked;
    nyDialogRunner::install([&asked](QDialog& dialog) {
        asked << QString::fromLatin1(dialog.metaObject()->className());
        dialog.done(1); // the dialog's Delete
        return 1;
    });
    m_window->editFixture(nyGlScene::FIXTURE_PICK_BASE + position);
    nyDialogRunner::install(nullptr);
    ASSERT_EQ(asked, QStringList{"nyWinDialogFFEUpdate"});
    QUndoStack* stack = m_window->undoStack();
    ASSERT_EQ(stack->text(stack->index() - 1), "Delete fixture");
    stack->undo();
    stack->redo();
    ASSERT_EQ(s->hole(1)->installedFixture, nullptr);
    ASSERT_NE(s->hole(0)->installedFixture, nullptr); // the first hole keeps its own
    const std::string live = model();

    EXPECT_EQ(replayLog(project), "Script executed successfully");
    EXPECT_EQ(model(), live);
}

TEST_F(HoleSetReplayWindowTest, TwinFromFasteningsLoadedAfterAHoleWentReplays)
{
    const QString project = openSample();
    ASSERT_FALSE(project.isEmpty());
    nyNetScene* s = scene();

    // The fastenings as opened, kept in a list; the first and last holes cleared and the empty
    // second hole deleted, so that the third hole's fastener is the second hole's now.
    ASSERT_TRUE(s->saveInstalledFixtures(m_dir.file("set.dat")));
    QUndoStack* stack = m_window->undoStack();
    stack->push(new nyCommandClearHolesSet({0, 3}));
    stack->push(new nyCommandDelHolesSet({1}));
    ASSERT_EQ(s->m_holes.size(), 3);
    ASSERT_NE(s->hole(1)->installedFixture, nullptr);
    ASSERT_EQ(s->hole(2)->installedFixture, nullptr);

    // The list loaded again: its fastener of the third hole goes into the third hole as it is
    // now, on the places it was listed with, those of the second hole's fastener.
    m_dialogs->answer(m_dir.file("set.dat"));
    trigger("Load fastenings");
    // Saved and opened again, the two read alike from the files in all but their holes.
    m_dialogs->answer(int(QMessageBox::Yes));
    m_window->onActionSaveProject();
    ASSERT_FALSE(m_window->hasUnsavedChanges());
    m_window->onActionOpenProject(project);
    ASSERT_NE(scene(), nullptr);

    clearUndoRedoAndReplay(project, 2, 1);
}

} // namespace
