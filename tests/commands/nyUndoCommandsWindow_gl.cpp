// The undo commands in the real main window: they find the view's scene, the Calculate button
// and the script log through nyWinMain::instance() each time they run. The window creates the
// GL view, so this runs under Xvfb.

#include "app/nyWinMain.h"
#include "commands/nyUndoCommands.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyToolBar.h"
#include "view/nyGlWidget.h"

#include "nyTestProject.h"
#include "nyWindowTest.h"

#include <QFile>
#include <QSettings>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

using UndoWindowTest = nyWindowTest;

// Reads the whole file, or gives an empty array when it cannot be opened, so a missing log fails
// the endsWith check below instead of stopping the test.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(UndoWindowTest, CommandsReachTheWindowsSceneButtonAndLog)
{
    nyTestProjectLayout layout;
    layout.holes = {QPoint(0, 0), QPoint(1, 0), QPoint(2, 0)};
    const nyTestProject project = writeTestProject(m_dir.file("project"), layout);
    ASSERT_FALSE(project.projectFile.isEmpty());

    nyWinMain& w = openWindow(project.projectFile);
    nyNetScene* scene = w.view()->scene();
    ASSERT_NE(scene, nullptr);
    // The log is started before any command runs, so every line the commands write below lands in
    // the file read at the end.
    ASSERT_EQ(w.scriptLog().start(project.projectFile, m_dir.path()), 0);
    QToolButton* button = w.getHorToolBar()->calculateButton();
    // Counts are kept relative to what the project already holds.
    const int count = scene->stageFixtureCount();

    // Holes 2 and 1 get one fixture each, so the count grows by two; the log line keeps the order
    // given here.
    w.undoStack()->push(new nyCommandAddFFEToSet({2, 1}));
    EXPECT_EQ(scene->stageFixtureCount(), count + 2);
    EXPECT_NE(scene->m_holes[2]->installedFixture, nullptr);
    EXPECT_EQ(button->styleSheet(), "background-color: rgb(255, 174, 201);");

    // Undo goes through the window's action, not the stack directly, so the window's own handling
    // is exercised too.
    w.onActionUndo();
    EXPECT_EQ(scene->stageFixtureCount(), count);
    EXPECT_EQ(scene->m_holes[2]->installedFixture, nullptr);
    EXPECT_EQ(button->styleSheet(), "background-color: rgb(181, 230, 29);");

    w.undoStack()->push(new nyCommandDelAllFixtures);
    EXPECT_EQ(scene->stageFixtureCount(), 0);

    const QByteArray log = fileBytes(w.scriptLog().path());
    // The undo is written as its own inverse line with the same indices rather than dropped from
    // the log; the leading CRLF pins the first expected line to the start of a line.
    EXPECT_TRUE(log.endsWith("\r\nAddFFEToSet(\"HoleIndices(2, 1)\");\r\n"
                             "DeleteFFEFromSet(\"HoleIndices(2, 1)\");\r\n"
                             "DeleteAllFixtures();\r\n"))
        << log.toStdString();
}

// The window's Undo and Redo after the user made another stage current change the stage the
// step was made on; the current stage keeps its fixtures and stays current.
TEST_F(UndoWindowTest, UndoAfterAStageSwitchChangesTheStageOfTheStep)
{
    nyTestProjectLayout layout;
    layout.holes = {QPoint(0, 0), QPoint(1, 0), QPoint(2, 0), QPoint(3, 0)};
    // Hole 2 is left empty so that the fixture added at hole 2 below has a free place on either
    // stage.
    layout.fastenedHoles = {0, 1, 3};
    const nyTestProject project = writeTestProject(m_dir.file("project"), layout);
    ASSERT_FALSE(project.projectFile.isEmpty());
    nyWinMain& w = openWindow(project.projectFile);
    nyNetScene* scene = w.view()->scene();
    ASSERT_NE(scene, nullptr);
    // The copy starts with the same fixtures, so both stage counts begin equal.
    scene->copyStage(0);
    ASSERT_EQ(scene->m_stages.size(), 2);
    const nyFixtureTerm* entry = scene->m_fixtureLibrary.find("TF-32");
    ASSERT_NE(entry, nullptr);
    const auto counts = [&] {
        return QVector<int>{scene->m_stages[0]->fixtureCount(), scene->m_stages[1]->fixtureCount()};
    };

    for (const int made : {0, 1}) {
        SCOPED_TRACE(made);
        const int other = 1 - made;
        // The holes show a stage's fixtures only after attachStageFixturesToHoles, so both calls
        // are made at every switch.
        scene->setCurrentStage(made);
        scene->attachStageFixturesToHoles();
        const QVector<int> before = counts();
        w.undoStack()->push(new nyCommandAddFFE(entry, 2, 0));
        const QVector<int> after = counts();
        ASSERT_EQ(after[made], before[made] + 1);

        scene->setCurrentStage(other);
        scene->attachStageFixturesToHoles();
        w.onActionUndo();
        EXPECT_EQ(counts(), before);
        EXPECT_EQ(scene->m_currentStage, other);
        // The other stage has no fixture at hole 2 but does at hole 3, so these checks show the
        // holes follow the current stage, not the undone one.
        EXPECT_EQ(scene->m_holes[2]->installedFixture, nullptr);
        EXPECT_NE(scene->m_holes[3]->installedFixture, nullptr);
        w.onActionRedo();
        EXPECT_EQ(counts(), after);
        EXPECT_EQ(scene->m_holes[2]->installedFixture, nullptr);

        scene->setCurrentStage(made);
        scene->attachStageFixturesToHoles();
        // Undoing on its own stage too leaves both counts as before, so the next round starts from
        // the same state.
        w.onActionUndo();
        EXPECT_EQ(counts(), before);
    }
}

} // namespace
