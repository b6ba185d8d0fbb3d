/*
 * Builds the main window for GL tests and drives it. SetUp points HOME at a folder inside the test
 * directory and empties the settings. Windows are made as main() makes them, and projects are
 * written to disk before they are opened. Scripted dialogs answer the window's boxes. TearDown
 * frees the window before those dialogs and puts HOME back. The seeded fixture fixes the random
 * seed clock before it opens a 12 x 4 sample.
 */
#include "nyWindowTest.h"

#include "app/nyWinMain.h"
#include "core/nyAppSettings.h"
#include "core/nyRandom.h"
#include "core/nyResources.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyDialogScript.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nySampleWriter.h"
#include "nyTestProject.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QUndoStack>

nyWindowTest::nyWindowTest() = default;
nyWindowTest::~nyWindowTest() = default;

void nyWindowTest::SetUp()
{
    nyInitResources();
    QApplication::setQuitOnLastWindowClosed(false);
    // The old HOME is kept so TearDown can restore it, and the settings are cleared only after
    // HOME moves.
    m_oldHome = qgetenv("HOME");
    QDir().mkpath(m_dir.file("home"));
    qputenv("HOME", m_dir.file("home").toLocal8Bit());
    appSettings().clear();
}

void nyWindowTest::TearDown()
{
    m_window.reset();
    m_dialogs.reset();
    nyDialogRunner::install(nullptr);
    qputenv("HOME", m_oldHome);
    appSettings().clear();
    appSettings().sync();
}

nyWinMain& nyWindowTest::makeWindow()
{
    m_window.reset();
    m_window = std::make_unique<nyWinMain>();
    m_window->init();
    m_window->resize(nyWinMain::startSize());
    return *m_window;
}

nyWinMain& nyWindowTest::openWindow(const QString& project)
{
    nyWinMain& window = makeWindow();
    window.setStartProject(project);
    // Calling the intro timer's slot ends the intro at once, which opens the start project set on
    // the line before.
    window.onSignalTimerIntro();
    return window;
}

QString nyWindowTest::writeSample(int columns, int rows)
{
    nySampleLayout layout;
    layout.columns = columns;
    layout.rows = rows;
    return writeSampleProject(m_dir.file("sample"), layout);
}

QString nyWindowTest::openLayoutProject(const nyTestProjectLayout& layout)
{
    const nyTestProject project = writeTestProject(m_dir.file("project"), layout);
    if (project.projectFile.isEmpty())
        return QString();
    nyWinMain& window = makeWindow();
    // This comes after makeWindow, whose init would replace the scripted provider, and before the
    // open, so the boxes the open raises get answers.
    scriptDialogs();
    window.setTempPath(m_dir.file("temp"));
    window.onActionOpenProject(project.projectFile);
    return scene() ? project.projectFile : QString();
}

nyScriptedDialogs& nyWindowTest::scriptDialogs()
{
    // The old one, dropped after the new one is installed, would uninstall it.
    m_dialogs.reset();
    m_dialogs = std::make_unique<nyScriptedDialogs>();
    return *m_dialogs;
}

nyNetScene* nyWindowTest::scene() const
{
    return m_window->view()->scene();
}

void nyWindowTest::trigger(const QString& text)
{
    QAction* action = m_window->getHorToolBar()->action(text);
    ASSERT_NE(action, nullptr) << text.toStdString();
    // A disabled QAction ignores trigger(), so the action is enabled first.
    action->setEnabled(true);
    action->trigger();
}

void nySeededSampleWindowTest::SetUp()
{
    nyWindowTest::SetUp();
    // A clock held at one millisecond past midnight gives the same seed at every run.
    setRandomSeedClock([] { return QTime(0, 0, 0, 1); });
    openWindow(writeSample(12, 4));
}

void nySeededSampleWindowTest::TearDown()
{
    setRandomSeedClock(nullptr);
    nyWindowTest::TearDown();
}

QString nyWindowTest::replayLog(const QString& project)
{
    QFile file(m_window->scriptLog().path());
    // A log that cannot be read gives an empty replay, so the failure shows in the runner's status
    // line.
    const QByteArray log = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (!m_dir.write("replay.js", log))
        return "cannot write the replay";
    m_window->onActionOpenProject(project);
    nyDialogScript* runner = m_window->workspace()->scriptRunner();
    // This answer is queued before onButtonOpen, so the open's file chooser gets the replay's
    // path.
    m_dialogs->answer(m_dir.file("replay.js"));
    runner->onButtonOpen();
    runner->onButtonRun();
    return runner->m_lineStatus->text();
}

void nyWindowTest::actUndoAndRedo(const std::function<void()>& act, int steps,
                                  const std::function<QStringList()>& state, QStringList& after)
{
    nyWinMain& w = *m_window;
    const QStringList before = state();
    act();
    after = state();
    ASSERT_NE(after, before);
    EXPECT_TRUE(w.hasUnsavedChanges());
    // The stack must be empty before act, because its whole count is compared with steps; for
    // steps 2, two undos must reach before.
    ASSERT_EQ(w.undoStack()->count(), steps);
    for (int i = 0; i < steps; ++i)
        w.onActionUndo();
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(w.hasUnsavedChanges());
    for (int i = 0; i < steps; ++i)
        w.onActionRedo();
    EXPECT_EQ(state(), after);
}
