// Seeded random editing sessions in the real main window: after every step the change counts as
// unsaved, and at the end of every segment Undo and Redo walk the history exactly, the script
// log replays to the same model and Save gives it back on the next opening. A failure names the
// seed and the step, which bench_window_session runs again for as long as one likes.

#include "app/nyWinMain.h"
#include "commands/nyUndoCommands.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyDialogScript.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyTestProject.h"
#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace {

class WindowSessionTest : public nyWindowTest
{
protected:
    // A project of one net of 4 x 3 nodes with holes at its first eight nodes, two of them
    // fastened, opened in a new window with scripted dialogs.
    QString openProject() { return openLayoutProject(nyWindowSession::projectLayout()); }
};

// Each stage edit of the window is a change to save: Open asks first.
TEST_F(WindowSessionTest, StageEditsCountAsUnsavedAndOpenAsksFirst)
{
    const QString project = openProject();
    ASSERT_FALSE(project.isEmpty());
    nyWinMain& w = *m_window;
    nyWinWork* work = w.workspace();
    nyWinTreeOperation* stages = work->operationTree();
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"create",
         [&] {
             QAction* create = w.getHorToolBar()->action("Create empty stage");
             create->setEnabled(true);
             create->trigger();
         }},
        {"copy",
         [&] {
             stages->m_menuStage = 0;
             stages->m_actionCopy->trigger();
         }},
        {"make current",
         [&] {
             work->fillStageTree();
             QTreeWidgetItem* item = stages->topLevelItem(scene()->m_stages.size() - 1);
             stages->clearSelection();
             item->setSelected(true);
             work->onItemClickOperations(item, 0);
         }},
        {"delete",
         [&] {
             stages->m_menuStage = 0;
             m_dialogs->answer(int(QMessageBox::Yes));
             stages->m_actionDelete->trigger();
         }},
    };
    for (const auto& [what, edit] : edits) {
        // Each from a project opened afresh with two stages.
        w.onActionOpenProject(project);
        if (scene()->m_stages.size() < 2) {
            stages->m_menuStage = 0;
            stages->m_actionCopy->trigger();
            m_dialogs->answer(int(QMessageBox::Yes));
            w.onActionSaveProject();
            w.onActionOpenProject(project);
        }
        ASSERT_FALSE(w.hasUnsavedChanges()) << what;
        const QStringList before = nyWindowSession::modelText(scene());
        edit();
        ASSERT_NE(nyWindowSession::modelText(scene()), before) << what;
        EXPECT_TRUE(w.hasUnsavedChanges()) << what;
        // Open asks to save (answered No: the project opens as saved).
        m_dialogs->m_shown.clear();
        m_dialogs->answer(project);
        m_dialogs->answer(int(QMessageBox::No));
        w.onActionOpenProject();
        QStringList titles;
        for (const nyScriptedDialogs::Shown& shown : m_dialogs->m_shown)
            if (shown.kind == "question")
                titles << shown.title;
        EXPECT_EQ(titles, QStringList{"Save project"}) << what;
        EXPECT_EQ(nyWindowSession::modelText(scene()), before) << what;
    }
}

// The log replays stage edits: a fastener added on a stage made current, a stage renamed,
// copied and deleted, and one of them undone, give the live model on the project opened afresh.
TEST_F(WindowSessionTest, ALogWithStageEditsReplaysToTheLiveModel)
{
    const QString project = openProject();
    ASSERT_FALSE(project.isEmpty());
    nyWindowSession session(*m_window, *m_dialogs, project, 1);
    session.m_segment = 1000; // the checks once, at the end
    // Fixed steps, each as the random session takes it.
    nyWinMain& w = *m_window;
    nyWinWork* work = w.workspace();
    nyWinTreeOperation* stages = work->operationTree();
    QAction* create = w.getHorToolBar()->action("Create empty stage");
    create->setEnabled(true);
    create->trigger();
    ASSERT_EQ(scene()->m_stages.size(), 2);
    ASSERT_EQ(scene()->m_currentStage, 1);
    w.undoStack()->push(new nyCommandAddFFE(scene()->m_fixtureLibrary.entry(0), 5, 0));
    stages->m_menuStage = 0;
    stages->m_actionCopy->trigger();
    work->fillStageTree();
    stages->clearSelection();
    stages->topLevelItem(0)->setSelected(true);
    work->onItemClickOperations(stages->topLevelItem(0), 0);
    stages->m_menuStage = 1;
    m_dialogs->answer(int(QMessageBox::Yes));
    stages->m_actionDelete->trigger();
    w.onActionUndo(); // the deletion
    stages->m_menuStage = 1;
    m_dialogs->answer(int(QMessageBox::Yes));
    stages->m_actionDelete->trigger();
    const QStringList live = nyWindowSession::modelText(scene());

    const QByteArray log = [&] {
        QFile file(w.scriptLog().path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_TRUE(log.contains("\r\nCreateStage(\"EmptyStage\");\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("\r\nRestoreStage(1);\r\n")) << log.toStdString();
    ASSERT_TRUE(m_dir.write("replay.js", log));
    w.onActionOpenProject(project);
    ASSERT_NE(nyWindowSession::modelText(scene()), live);
    nyDialogScript* runner = w.workspace()->scriptRunner();
    m_dialogs->answer(m_dir.file("replay.js"));
    runner->onButtonOpen();
    runner->onButtonRun();
    EXPECT_EQ(runner->m_lineStatus->text(), "Script executed successfully");
    EXPECT_EQ(nyWindowSession::modelText(scene()), live);
}

// The session's kinds come from the window: every action of its menus, tool bars and context
// menus, and every button of a dialog that acts on the project, is drawn by the session or
// accounted for with its reason.
TEST_F(WindowSessionTest, EveryActionOfTheWindowIsDrawnOrAccountedFor)
{
    ASSERT_FALSE(openProject().isEmpty());
    const QStringList keys = nyWindowSession::windowActionKeys(*m_window);
    for (const QString& key : keys)
        EXPECT_EQ(keys.count(key), 1) << "two actions are keyed \"" << key.toStdString() << "\"";
    EXPECT_EQ(nyWindowSession::keysListedTwice(), QStringList()) << "listed twice";
    ASSERT_TRUE(keys.contains("Load fastenings"));
    ASSERT_TRUE(keys.contains("Customize: Test solvers"));
    const QMap<QString, QString> drawn = nyWindowSession::drawnActions();
    const QMap<QString, QString> unchanging = nyWindowSession::unchangingActions();
    const QStringList kinds = nyWindowSession::kinds();
    for (const QString& key : keys) {
        const int lists = int(drawn.contains(key)) + int(unchanging.contains(key));
        EXPECT_EQ(lists, 1) << "action \"" << key.toStdString()
                            << "\": drawn by the session, or listed as changing nothing Save "
                               "writes, with its reason";
    }
    for (auto it = drawn.cbegin(); it != drawn.cend(); ++it) {
        EXPECT_TRUE(keys.contains(it.key())) << it.key().toStdString();
        EXPECT_TRUE(kinds.contains(it.value())) << it.value().toStdString();
    }
    // The lists name only what the window has (a new window lists no recent project).
    for (const QString& key : unchanging.keys())
        EXPECT_TRUE(keys.contains(key) || key == "recent project") << key.toStdString();
}

// The keys themselves, over a made-up window: an action in a menu, one in a tool bar, one in
// both (once), a context menu's entry, an entry of a context menu without a parent, two actions
// of one text in two places (told apart by their place), and two in one place (a key met
// twice).
TEST(WindowActionKeys, EveryActionIsFoundAndTwoOfOneTextAreToldApart)
{
    QMainWindow window;
    QMenu* tools = window.menuBar()->addMenu("&Tools");
    QToolBar* bar = window.addToolBar("Calculate Tool Bar");
    tools->addAction("Arrange by &number");
    bar->addAction("Calculate");
    tools->addAction("Calculate");
    QAction* both = tools->addAction("Plot statistics");
    bar->addAction(both);
    auto* tree = new QTreeWidget(&window);
    auto* copy = new QAction("Copy", tree);
    tree->addAction(copy);
    // A context menu made without a parent, as a tree keeps it to exec it.
    std::unique_ptr<QMenu> loose(new QMenu);
    loose->addAction("Clear all");
    QMenu* file = window.menuBar()->addMenu("&File");
    file->addAction("Export");
    file->addAction("Export");
    file->addSeparator();

    QStringList keys;
    for (const auto& action : nyWindowSession::windowActions(window))
        keys << action.first;
    keys.sort();
    EXPECT_EQ(keys,
              (QStringList{"Arrange by number", "Calculate (Calculate Tool Bar)",
                           "Calculate (Tools)", "Calculate Tool Bar", "Clear all", "Copy",
                           "Export (File)", "Export (File)", "File", "Plot statistics", "Tools"}));
}

// A few hundred random steps over every kind, from three seeds.
TEST_F(WindowSessionTest, RandomSessionsLoseNoWork)
{
    QMap<QString, int> taken;
    for (quint32 seed : {7u, 9u, 19u}) {
        const QString project = openProject();
        ASSERT_FALSE(project.isEmpty());
        nyWindowSession session(*m_window, *m_dialogs, project, seed);
        session.m_knownOpen = nyWindowSession::knownOpen();
        session.m_segment = 25;
        EXPECT_EQ(session.run(125).toStdString(), "");
        for (auto it = session.m_taken.cbegin(); it != session.m_taken.cend(); ++it)
            taken[it.key()] += it.value();
    }
    // Every kind was taken, but those known to leave a wrong model behind.
    for (const QString& kind : nyWindowSession::kinds())
        if (!nyWindowSession::knownOpen().contains(kind))
            EXPECT_GT(taken.value(kind), 0) << kind.toStdString();
}

} // namespace
