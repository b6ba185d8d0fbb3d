// The script log closes the loop: changes made through undo commands in the real window are
// written to the log, and the log run again from the Script tab, after the project was opened
// afresh, gives the same fixtures. The window creates the GL view, so this runs under Xvfb.

#include "app/nyWinMain.h"
#include "commands/nyScriptLog.h"
#include "commands/nyScriptManager.h"
#include "commands/nyTermText.h"
#include "commands/nyUndoCommands.h"
#include "core/nyAppSettings.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyDialogScript.h"
#include "ui/nyWinDialogArrangeNumber.h"
#include "ui/nyWinDialogFFEUpdate.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyRecordingServices.h"
#include "nyTestProject.h"
#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScriptEngine>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

class ScriptReplayWindowTest : public nyWindowTest
{
protected:
    // A project of one net of 4 x 3 nodes with holes at the first eight nodes, those listed
    // fastened.
    nyTestProject writeProject(const QVector<int>& fastened)
    {
        nyTestProjectLayout layout;
        layout.columns = 4;
        layout.rows = 3;
        for (int i = 0; i < 8; ++i)
            layout.holes << QPoint(i % 4, i / 4);
        layout.fastenedHoles = fastened;
        return writeTestProject(m_dir.file("project"), layout);
    }
    // A new window with scripted dialogs, opened on the project; its scene (null when the
    // opening failed).
    nyNetScene* openInNewWindow(const nyTestProject& project)
    {
        nyWinMain& w = makeWindow();
        // After the window's own provider, so that it answers every dialog.
        scriptDialogs();
        w.setTempPath(m_dir.file("temp"));
        w.onActionOpenProject(project.projectFile);
        return w.view()->scene();
    }
    // Runs a script file from the Script tab (Open, then Run); the status line it ends with.
    QString runFromScriptTab(const QString& name, const QByteArray& text)
    {
        if (!m_dir.write(name, text))
            return "cannot write " + name;
        nyDialogScript* runner = m_window->workspace()->scriptRunner();
        m_dialogs->answer(m_dir.file(name));
        QTest::mouseClick(runner->m_buttonOpen, Qt::LeftButton);
        QTest::mouseClick(runner->m_buttonRun, Qt::LeftButton);
        return runner->m_lineStatus->text();
    }
    // The titles of the question boxes shown so far.
    QStringList questions() const
    {
        QStringList titles;
        for (const nyScriptedDialogs::Shown& shown : m_dialogs->m_shown)
            if (shown.kind == "question")
                titles << shown.title;
        return titles;
    }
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
    const nyTestProject project = writeProject({0, 1});
    ASSERT_FALSE(project.projectFile.isEmpty());
    nyNetScene* scene = openInNewWindow(project);
    nyWinMain& w = *m_window;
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

    // OpenNyr opened the project again without starting a new log, and each command of the
    // script wrote its line to it, as it stood: the log replays the script's changes too.
    // (Empty lines of the log are no rows of the script.)
    const auto rows = [](const QByteArray& text) {
        return QString::fromUtf8(text).split("\r\n", Qt::SkipEmptyParts);
    };
    EXPECT_EQ(rows(fileBytes(logPath)), rows(fresh) + rows(log).mid(1));
    EXPECT_EQ(fixtureFile("replayed.dat"), recorded);
}

} // namespace

namespace {

// A script that would loop for minutes, started from the Script tab: the window keeps answering
// (its view paints, its events are handled, again and again) while the script runs, and Escape
// typed into the window stops the script instead of closing the window.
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

    // Each answer of the window queues the next one, so that the answers follow each other
    // through the event loop while the script runs; the last one types Escape.
    constexpr int kAnswers = 3;
    QStringList answers;
    std::function<void()> answer = [&] {
        answers << (runner->isRunning() ? "running" : "not running");
        w.view()->repaint();
        if (answers.size() < kAnswers)
            QTimer::singleShot(0, answer);
        else
            QTest::keyClick(&w, Qt::Key_Escape);
    };
    QTimer::singleShot(0, answer);
    runner->onButtonRun();

    EXPECT_EQ(answers, QStringList({"running", "running", "running"}));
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

namespace {

// A change made by a script is an unsaved change: opening another project, through the dialog
// or a recent file, first offers to save it, as after the same change made with the mouse.
TEST_F(ScriptReplayWindowTest, ScriptChangesAreOfferedForSavingBeforeAnotherOpening)
{
    const nyTestProject project = writeProject({0, 1, 2});
    ASSERT_FALSE(project.projectFile.isEmpty());
    nyWinMain& w = makeWindow();
    scriptDialogs();
    w.setTempPath(m_dir.file("temp"));
    m_dialogs->answer(project.projectFile);
    w.onActionOpenProject();
    ASSERT_NE(w.view()->scene(), nullptr);
    EXPECT_FALSE(w.hasUnsavedChanges());

    // Nothing changed: no question.
    m_dialogs->m_shown.clear();
    m_dialogs->answer(project.projectFile);
    w.onActionOpenProject();
    EXPECT_TRUE(questions().isEmpty());

    EXPECT_EQ(runFromScriptTab("change.js", "DeleteFFE(0);\r\n"), "Script executed successfully");
    EXPECT_EQ(w.view()->scene()->stageFixtureCount(), 2);
    EXPECT_TRUE(w.hasUnsavedChanges());
    m_dialogs->m_shown.clear();
    m_dialogs->answer(project.projectFile);
    m_dialogs->answer(QMessageBox::No);
    w.onActionOpenProject(); // the question is answered No: the project opens afresh
    EXPECT_EQ(questions(), QStringList{"Save project"});
    EXPECT_EQ(w.view()->scene()->stageFixtureCount(), 3);
    EXPECT_FALSE(w.hasUnsavedChanges());

    // The same through the first recent file.
    QAction* recent = nullptr;
    for (QAction* a : w.menuBar()->actions().first()->menu()->actions())
        if (a->text().startsWith("&1 "))
            recent = a;
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(runFromScriptTab("change.js", "DeleteFFE(0);\r\n"), "Script executed successfully");
    m_dialogs->m_shown.clear();
    m_dialogs->answer(QMessageBox::No);
    recent->trigger();
    EXPECT_EQ(questions(), QStringList{"Save project"});
    EXPECT_EQ(w.view()->scene()->stageFixtureCount(), 3);

    // Once saved, they are no longer unsaved.
    EXPECT_EQ(runFromScriptTab("change.js", "DeleteFFE(0);\r\n"), "Script executed successfully");
    m_dialogs->answer(QMessageBox::Yes);
    w.onActionSaveProject();
    EXPECT_FALSE(w.hasUnsavedChanges());
}

// A change from the Script tab leaves an undo stack that is still true: the steps recorded
// before it (stage positions of a model the script has changed) are gone, so Undo cannot remove
// the script's fixture in place of the tool's; a step made after the script undoes itself.
TEST_F(ScriptReplayWindowTest, UndoAfterAScriptChangeNeverRemovesTheScriptsFixture)
{
    const nyTestProject project = writeProject({});
    ASSERT_FALSE(project.projectFile.isEmpty());
    nyNetScene* scene = openInNewWindow(project);
    ASSERT_NE(scene, nullptr);
    nyWinMain& w = *m_window;
    const nyFixtureTerm* entry = scene->m_fixtureLibrary.find("TF-32");
    ASSERT_NE(entry, nullptr);
    w.undoStack()->push(new nyCommandAddFFE(entry, 1, 0));
    ASSERT_NE(scene->m_holes[1]->installedFixture, nullptr);

    EXPECT_EQ(runFromScriptTab("change.js", "DeleteFFE(0); AddFFE(\"TF-32\", 0, 0, 3);\r\n"),
              "Script executed successfully");
    ASSERT_EQ(scene->m_holes[1]->installedFixture, nullptr);
    ASSERT_NE(scene->m_holes[3]->installedFixture, nullptr);
    const QByteArray afterScript = fixtureFile("script.fix");
    ASSERT_FALSE(afterScript.isEmpty());

    w.onActionUndo();
    EXPECT_EQ(fixtureFile("undone.fix"), afterScript);
    EXPECT_NE(scene->m_holes[3]->installedFixture, nullptr);
    EXPECT_TRUE(w.hasUnsavedChanges());
    w.onActionRedo();
    EXPECT_EQ(fixtureFile("redone.fix"), afterScript);

    w.undoStack()->push(new nyCommandAddFFE(entry, 5, 0));
    EXPECT_NE(scene->m_holes[5]->installedFixture, nullptr);
    w.onActionUndo();
    EXPECT_EQ(fixtureFile("again.fix"), afterScript);
    EXPECT_TRUE(w.hasUnsavedChanges());
}

// A script running from the Script tab stops when the user opens another project (through the
// dialog or a recent file) meanwhile: none of its later lines reach the new project.
TEST_F(ScriptReplayWindowTest, OpeningAnotherProjectStopsTheRunningScript)
{
    const nyTestProject first = writeProject({0, 1, 2});
    nyTestProjectLayout layout;
    layout.columns = 4;
    layout.rows = 3;
    for (int i = 0; i < 8; ++i)
        layout.holes << QPoint(i % 4, i / 4);
    layout.fastenedHoles = {0, 1, 2, 3, 4, 5};
    const nyTestProject second = writeTestProject(m_dir.file("second"), layout);
    ASSERT_FALSE(first.projectFile.isEmpty());
    ASSERT_FALSE(second.projectFile.isEmpty());
    ASSERT_NE(openInNewWindow(first), nullptr);
    nyWinMain& w = *m_window;
    // The script waits until the other project is open, then deletes fixtures.
    const QByteArray script =
        "var opened = false; while (!opened) {} DeleteFFE(0); DeleteFFE(0);\r\n";

    for (const bool recentFile : {false, true}) {
        SCOPED_TRACE(recentFile ? "recent file" : "dialog");
        w.onActionOpenProject(first.projectFile);
        ASSERT_EQ(w.view()->scene()->projectPath(), first.projectFile);
        appSettings().setValue("kld_recentFileList5", QStringList{second.projectFile});
        w.updateRecentFileActions();
        QAction* recent = nullptr;
        for (QAction* a : w.menuBar()->actions().first()->menu()->actions())
            if (a->text().startsWith("&1 "))
                recent = a;
        ASSERT_NE(recent, nullptr);

        nyDialogScript* runner = w.workspace()->scriptRunner();
        bool done = false;
        QTimer opener;
        QObject::connect(&opener, &QTimer::timeout, [&] {
            if (done || !runner->isRunning())
                return;
            done = true;
            if (recentFile) {
                recent->trigger();
            } else {
                m_dialogs->answer(second.projectFile);
                trigger("Open project");
            }
            w.scriptManager()->engine()->globalObject().setProperty("opened", true);
        });
        opener.start(20);
        const QString status = runFromScriptTab("wait.js", script);
        opener.stop();

        EXPECT_TRUE(done);
        EXPECT_EQ(status, "Script stopped by the user: file = " + m_dir.file("wait.js"));
        nyNetScene* scene = w.view()->scene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->projectPath(), second.projectFile);
        EXPECT_EQ(scene->stageFixtureCount(), 6);
        EXPECT_FALSE(w.hasUnsavedChanges());
    }
}

// A group edit of drills made in the window (a new force for one part to drill) is logged so
// that running the logged line gives the same drills.
TEST_F(ScriptReplayWindowTest, ALoggedDrillGroupEditReplaysToTheLiveForces)
{
    const nyTestProject project = writeProject({});
    ASSERT_FALSE(project.projectFile.isEmpty());
    nyNetScene* scene = openInNewWindow(project);
    nyWinMain& w = *m_window;
    ASSERT_NE(scene, nullptr);
    for (int h : {1, 3}) {
        nyDrillTerm drill;
        ASSERT_TRUE(scene->installFixture(&drill, h));
    }
    ASSERT_EQ(scene->stageFixtureCount(), 2);
    const auto drill = [&](int position) {
        return dynamic_cast<nyDrillTerm*>(scene->stageFixture(position));
    };
    ASSERT_NE(drill(0), nullptr);
    ASSERT_NE(drill(1), nullptr);
    ASSERT_EQ(drill(0)->partForces.size(), 2);
    drill(0)->partForces = {7.0f, 2.0f};
    drill(1)->partForces = {9.0f, 3.0f};
    const auto forces = [&] {
        return QVector<QVector<float>>{drill(0)->partForces, drill(1)->partForces};
    };
    const QVector<QVector<float>> before = forces();

    // The second part to drill gets 5 on both; the first keeps each drill's own force.
    nyDialogRunner::install([](QDialog& dialog) {
        auto* ffe = qobject_cast<nyWinDialogFFEUpdate*>(&dialog);
        if (!ffe)
            return 0;
        ffe->m_comboPartToDrill->setCurrentIndex(1);
        ffe->m_forceNormal->setText("5");
        ffe->onPressedOK();
        return dialog.result();
    });
    w.editTermSet({drill(0), drill(1)});
    const QVector<QVector<float>> live = forces();
    ASSERT_EQ(live, (QVector<QVector<float>>{{7.0f, 5.0f}, {9.0f, 5.0f}}));

    QFile log(w.scriptLog().path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = nyScriptLog::decodeText(log.readAll()).split("\r\n");
    const int at = lines.indexOf(QRegularExpression("^ModifyFixtureSet\\(.*"));
    ASSERT_GE(at, 0) << lines.join("\n").toStdString();

    w.onActionUndo();
    ASSERT_EQ(forces(), before);
    EXPECT_EQ(runFromScriptTab("edit.js", lines[at].toUtf8() + "\r\n"),
              "Script executed successfully");
    EXPECT_EQ(forces(), live) << lines[at].toStdString();
}

} // namespace

namespace {

// Undo and Redo across an automatic arrangement write lines that replay to the live model: a
// clamp added before the arrangement and deleted after it, both steps undone and redone, is
// gone on the replay too.
TEST_F(ScriptReplayWindowTest, UndoAndRedoAcrossAnArrangementReplayToTheLiveModel)
{
    const nyTestProject project = writeProject({0, 1});
    ASSERT_FALSE(project.projectFile.isEmpty());
    nyNetScene* scene = openInNewWindow(project);
    nyWinMain& w = *m_window;
    ASSERT_NE(scene, nullptr);
    QUndoStack* stack = w.undoStack();
    stack->push(new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, 9));
    const int clampAt = scene->stageFixtureCount() - 1;
    ASSERT_EQ(scene->stageFixture(clampAt)->type, FIXTURE_CLAMP);
    stack->push(new nyCommandDelFixture(scene->stageFixture(0)));
    nyDialogRunner::install([](QDialog& dialog) {
        auto* arrange = qobject_cast<nyWinDialogArrangeNumber*>(&dialog);
        if (!arrange)
            return 0;
        arrange->m_form.m_spinNumFasteners->setValue(1);
        arrange->m_form.m_buttonArrange->click();
        return arrange->result();
    });
    const int before = scene->stageFixtureCount();
    w.onActionArrangeByNumber();
    nyDialogRunner::install(nullptr);
    ASSERT_EQ(scene->stageFixtureCount(), before + 1);
    ASSERT_EQ(stack->count(), 3);
    nyThroughConnectionTerm* clamp = nullptr;
    for (int i = 0; i < scene->stageFixtureCount(); ++i)
        if (scene->stageFixture(i)->type == FIXTURE_CLAMP)
            clamp = scene->stageFixture(i);
    ASSERT_NE(clamp, nullptr);
    stack->push(new nyCommandDelFixture(clamp));
    w.onActionUndo();
    w.onActionUndo();
    w.onActionRedo();
    w.onActionRedo();
    const QStringList live = nyWindowSession::modelText(scene);
    for (int i = 0; i < scene->stageFixtureCount(); ++i)
        EXPECT_NE(scene->stageFixture(i)->type, FIXTURE_CLAMP);

    const QByteArray log = fileBytes(w.scriptLog().path());
    w.onActionOpenProject(project.projectFile);
    ASSERT_NE(nyWindowSession::modelText(w.view()->scene()), live);
    EXPECT_EQ(runFromScriptTab("replay.js", log), "Script executed successfully")
        << log.toStdString();
    EXPECT_EQ(nyWindowSession::modelText(w.view()->scene()).join("\n").toStdString(),
              live.join("\n").toStdString());
}

// A line that no longer fits the model (a deletion of a fixture that is not there) stops the
// run at that line, named in the status, and writes nothing to the log.
TEST_F(ScriptReplayWindowTest, ARefusedLineIsNoSuccessAndNamesTheLine)
{
    const nyTestProject project = writeProject({0, 1});
    ASSERT_FALSE(project.projectFile.isEmpty());
    nyNetScene* scene = openInNewWindow(project);
    ASSERT_NE(scene, nullptr);
    const QString fastener = writeConnectionTermText(scene->stageFixture(0), "Fixture", true);
    const QByteArray line = "DeleteFixture('FIXTURE_FASTENER', " + fastener.toUtf8() + ");";
    const QString status = runFromScriptTab("twice.js", line + "\r\n" + line + "\r\n" +
                                                            "DeleteFFE(0);\r\n");
    EXPECT_TRUE(status.startsWith("Line 2 refused, no fixture of the current stage equals the "
                                  "description: DeleteFixture("))
        << status.toStdString();
    // The first line did its work; the third was not run.
    EXPECT_EQ(scene->stageFixtureCount(), 1);
    const QByteArray log = fileBytes(m_window->scriptLog().path());
    EXPECT_EQ(log.count("DeleteFixture("), 1) << log.toStdString();
}

} // namespace

namespace {

// Every stage's fixtures and every hole of the scene as their binary records: the floats to the
// last bit.
QByteArray modelBits(const nyNetScene* scene)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    for (const nyOperationStage* stage : scene->m_stages)
        for (const nyThroughConnectionTerm* term : stage->terms())
            term->writeBinary(&buffer);
    for (const nyHoleTerm* hole : scene->m_holes)
        hole->writeBinary(&buffer);
    return bytes;
}

// A hole moved twice carries its fastener to a place that six digits do not give back (0.5
// and then -0.6 along the normal leave it at -0.100000024). The undo of an arrangement logs the
// stage's fixtures as they stand; the replay gives them back to the last bit.
TEST_F(ScriptReplayWindowTest, FixturesLoggedByAToolRunReplayToTheLastBit)
{
    const nyTestProject project = writeProject({0, 1, 2});
    ASSERT_FALSE(project.projectFile.isEmpty());
    nyNetScene* scene = openInNewWindow(project);
    nyWinMain& w = *m_window;
    ASSERT_NE(scene, nullptr);
    QUndoStack* stack = w.undoStack();
    ASSERT_GE(scene->m_holes.size(), 3);
    const nyHoleTerm* hole = scene->m_holes[2];
    ASSERT_FALSE(hole->partIndices.isEmpty());
    const int part = hole->partIndices.first();
    stack->push(new nyCommandMoveHoles(part, 0.5f, {2}));
    stack->push(new nyCommandMoveHoles(part, -0.6f, {2}));
    const nyThroughConnectionTerm* moved = hole->installedFixture;
    ASSERT_NE(moved, nullptr);
    const float z = moved->posStart.first().z;
    ASSERT_NE(z, std::strtof(QByteArray::number(double(z), 'g', 6).constData(), nullptr)) << z;

    nyDialogRunner::install([](QDialog& dialog) {
        auto* arrange = qobject_cast<nyWinDialogArrangeNumber*>(&dialog);
        if (!arrange)
            return 0;
        arrange->m_form.m_spinNumFasteners->setValue(1);
        arrange->m_form.m_buttonArrange->click();
        return arrange->result();
    });
    const int before = scene->stageFixtureCount();
    w.onActionArrangeByNumber();
    nyDialogRunner::install(nullptr);
    ASSERT_EQ(scene->stageFixtureCount(), before + 1);
    w.onActionUndo();
    ASSERT_EQ(scene->stageFixtureCount(), before);
    const QByteArray live = modelBits(scene);

    const QByteArray log = fileBytes(w.scriptLog().path());
    ASSERT_TRUE(log.contains("\r\nRestoreAllFixtures(")) << log.toStdString();
    w.onActionOpenProject(project.projectFile);
    ASSERT_NE(w.view()->scene(), nullptr);
    ASSERT_NE(modelBits(w.view()->scene()), live);
    EXPECT_EQ(runFromScriptTab("replay.js", log), "Script executed successfully");
    const nyNetScene* replayed = w.view()->scene();
    ASSERT_GE(replayed->m_holes.size(), 3);
    ASSERT_NE(replayed->m_holes[2]->installedFixture, nullptr);
    EXPECT_EQ(replayed->m_holes[2]->installedFixture->posStart.first().z, z);
    EXPECT_TRUE(modelBits(replayed) == live);
}

} // namespace
