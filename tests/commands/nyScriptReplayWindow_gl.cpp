// The script log closes the loop: changes made through undo commands in the real window are
// written to the log, and the log run again from the Script tab, after the project was opened
// afresh, gives the same fixtures. The window creates the GL view, so this runs under Xvfb.

#include "app/nyWinMain.h"
#include "commands/nyUndoCommands.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogScript.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyRecordingServices.h"
#include "nyTestProject.h"
#include "nyWindowTest.h"

#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

class ScriptReplayWindowTest : public nyWindowTest
{
protected:
    // The current stage as a fixture list file.
    QByteArray fixtureFile(const QString& name)
    {
        nyNetScene* scene = m_window->view()->scene();
        const QString path = m_dir.file(name);
        if (!scene || !scene->saveInstalledFixtures(path))
            return QByteArray();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ScriptReplayWindowTest, RecordedLogReplaysToTheSameFixtures)
{
    nyTestProjectLayout layout;
    layout.columns = 4;
    layout.rows = 3;
    for (int i = 0; i < 8; ++i)
        layout.holes << QPoint(i % 4, i / 4);
    layout.fastenedHoles = {0, 1};
    const nyTestProject project = writeTestProject(m_dir.file("project"), layout);
    ASSERT_FALSE(project.projectFile.isEmpty());

    nyWinMain& w = makeWindow();
    // After the window's own provider, so that it answers every dialog.
    scriptDialogs();
    w.setTempPath(m_dir.file("temp"));
    w.onActionOpenProject(project.projectFile);
    nyNetScene* scene = w.view()->scene();
    ASSERT_NE(scene, nullptr);
    const QString logPath = w.scriptLog().path();
    ASSERT_FALSE(logPath.isEmpty());

    // As the window would push them: fasteners from the library and into selected holes,
    // new forces, a set deleted, and one step undone.
    const nyFixtureTerm* entry = scene->m_fixtureLibrary.find("TF-32");
    ASSERT_NE(entry, nullptr);
    const int library = scene->m_fixtureLibrary.indexOf("TF-32");
    QUndoStack* stack = w.undoStack();
    stack->push(new nyCommandAddFFE(entry, 3, library));
    stack->push(new nyCommandAddFFE(entry, 5, library));
    stack->push(new nyCommandSelectSet({2, 6}, SELECTION_MODE_HOLE_GROUP, true));
    stack->push(new nyCommandAddFFEToSelected(nullptr));
    nyFastenerTerm forces;
    forces.forceN = 250.0f;
    stack->push(
        new nyCommandModiFixtureSet({0, 2, 4}, nyCommandModiFixtureSet::MASK_FORCE, forces));
    stack->push(new nyCommandDelFixtureSet({1, 3}));
    stack->push(new nyCommandDelFixtureSet({0}));
    stack->undo();
    ASSERT_EQ(scene->stageFixtureCount(), 4);
    const QByteArray recorded = fixtureFile("recorded.dat");
    ASSERT_FALSE(recorded.isEmpty());

    // The log as recorded; opening the project again starts a new one.
    const QByteArray log = fileBytes(logPath);
    ASSERT_TRUE(log.startsWith("// Log was created at ")) << log.toStdString();
    ASSERT_TRUE(log.contains("\r\nOpenNyr(\"")) << log.toStdString();
    ASSERT_TRUE(log.contains("\r\nAddFixtureSet(")) << log.toStdString();
    ASSERT_TRUE(m_dir.write("replay.js", log));
    w.onActionOpenProject(project.projectFile);
    ASSERT_NE(w.view()->scene(), nullptr);
    const QByteArray fresh = fileBytes(logPath);
    EXPECT_NE(fixtureFile("fresh.dat"), recorded);

    // Run from the Script tab: Open, then Run.
    nyDialogScript* runner = w.workspace()->scriptRunner();
    ASSERT_NE(runner, nullptr);
    m_dialogs->answer(m_dir.file("replay.js"));
    QTest::mouseClick(runner->m_buttonOpen, Qt::LeftButton);
    QTest::mouseClick(runner->m_buttonRun, Qt::LeftButton);
    EXPECT_EQ(runner->m_lineStatus->text(), "Script executed successfully");

    // OpenNyr opened the project again without starting a new log, and the script commands
    // wrote nothing to it.
    EXPECT_EQ(fileBytes(logPath), fresh);
    EXPECT_EQ(fixtureFile("replayed.dat"), recorded);
}

} // namespace

namespace {

// A script that would loop for minutes, started from the Script tab: the window keeps repainting
// and answering, and Escape typed into the window stops the script instead of closing the window.
TEST_F(ScriptReplayWindowTest, EscapeInTheWindowStopsAnEndlessScript)
{
    nyWinMain& w = makeWindow();
    nyScriptedDialogs& dialogs = scriptDialogs();
    nyRecordingServices exitRecorder;
    nyDialogScript* runner = w.workspace()->scriptRunner();
    ASSERT_NE(runner, nullptr);
    ASSERT_TRUE(
        m_dir.write("endless.js", "var spins = 0;\nwhile (spins < 3e8) { spins = spins + 1; }\n"));
    dialogs.answer(m_dir.file("endless.js"));
    runner->onButtonOpen();
    ASSERT_EQ(runner->lines().size(), 2);

    int paintsDuringRun = 0;
    bool runningWhenEscaped = false;
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] {
        ++paintsDuringRun;
        w.view()->repaint();
    });
    repaint.start(20);
    QTimer::singleShot(300, [&] {
        runningWhenEscaped = runner->isRunning();
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    runner->onButtonRun();
    repaint.stop();

    EXPECT_TRUE(runningWhenEscaped);
    EXPECT_GE(paintsDuringRun, 3);
    EXPECT_FALSE(runner->isRunning());
    EXPECT_EQ(runner->m_lineStatus->text().toStdString(),
              ("Script stopped by the user: file = " + m_dir.file("endless.js")).toStdString());
    EXPECT_EQ(runner->currentRow(), 1);
    // The window was not closed: no close question, no exit.
    EXPECT_EQ(exitRecorder.m_exitCode, -1);
    for (const nyScriptedDialogs::Shown& shown : dialogs.m_shown)
        EXPECT_NE(shown.title, "SIMULATOR");
}

} // namespace
