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
#include "ui/nyDialogScript.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyWindowSession.h"
#include "nyWindowTest.h"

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
    nyNetScene* s = scene();

    // The second hole takes a copy of the first hole's fastener, places and all, from a line run
    // in the Script tab.
    std::unique_ptr<nyThroughConnectionTerm> twin(s->hole(0)->installedFixture->clone());
    static_cast<nyFixtureTerm*>(twin.get())->holeIndex = 1;
    const QVector<nyThroughConnectionTerm*> terms{twin.get()};
    const QString line = "AddFixtureSet(" + writeFixtureTypeListText(terms, "FixtureTypes") +
                         ", \"Indices(" + QString::number(s->stageFixtureCount()) + ")\", " +
                         writeTermListText(terms, "Fixtures", "Fixture") + ");\n";
    ASSERT_TRUE(m_dir.write("twin.js", line.toUtf8()));
    m_dialogs->answer(m_dir.file("twin.js"));
    nyDialogScript* runner = m_window->workspace()->scriptRunner();
    runner->onButtonOpen();
    runner->onButtonRun();
    ASSERT_EQ(runner->m_lineStatus->text(), "Script executed successfully");

    clearUndoRedoAndReplay(project, 1, 0);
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
