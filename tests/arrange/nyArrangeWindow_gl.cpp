// The arrangement in the real main window: the chosen holes reach the window's undo stack as
// one command, which the window's Undo takes back. The window creates the GL view, so this runs
// under Xvfb.

#include "app/nyWinMain.h"
#include "arrange/nyArrangeTask.h"
#include "commands/nyUndoStageCommands.h"
#include "core/nyDialogs.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyWinDialogArrangeNumber.h"
#include "view/nyGlWidget.h"

#include "nyScriptedDialogs.h"
#include "nyTestProject.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QMap>
#include <QPushButton>
#include <QSettings>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

using ArrangeWindowTest = nyWindowTest;

// Two rows of four stacks, a hole over each stack of the first row with the first fastened, and
// a gap that grows along that row.
nyTestProjectLayout rowOfFourHoles()
{
    nyTestProjectLayout layout;
    layout.columns = 4;
    layout.rows = 2;
    layout.holes = {QPoint(0, 0), QPoint(1, 0), QPoint(2, 0), QPoint(3, 0)};
    layout.fastenedHoles = {0};
    layout.gapField = [](int, int, int column, int row) {
        return row == 0 ? 0.1 + 0.1 * column : 0.05;
    };
    return layout;
}

TEST_F(ArrangeWindowTest, ArrangementIsOneUndoStepOfTheWindow)
{
    const nyTestProject project = writeTestProject(m_dir.file("project"), rowOfFourHoles());
    ASSERT_FALSE(project.projectFile.isEmpty());

    nyWinMain& w = openWindow(project.projectFile);
    nyNetScene* scene = w.view()->scene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(w.scriptLog().start(project.projectFile, m_dir.path()), 0);
    w.undoStack()->clear();
    const int before = scene->stageFixtureCount();

    EXPECT_EQ(scene->startArrangeByNumber(false, 2, 10.0f, 0, 0, -1.0f, false, QString()),
              ARRANGE_BY_NUMBER_DONE);

    // The two holes of largest gap, after the pre-installed fastener.
    EXPECT_EQ(scene->stageFixtureCount(), before + 2);
    EXPECT_NE(scene->m_holes[2]->installedFixture, nullptr);
    EXPECT_NE(scene->m_holes[3]->installedFixture, nullptr);
    EXPECT_EQ(w.undoStack()->count(), 1);
    w.undoStack()->undo();
    EXPECT_EQ(scene->stageFixtureCount(), before);
    EXPECT_NE(scene->m_holes[0]->installedFixture, nullptr);
    EXPECT_EQ(scene->m_holes[3]->installedFixture, nullptr);
}

// The user's road: "Arrange by number" opens the dialog, the run adds the fasteners asked for
// as one step, Undo takes them away; without default fasteners the dialog does not open.
TEST_F(ArrangeWindowTest, ArrangeByNumberActionRunsTheDialog)
{
    nyTestProjectLayout layout;
    layout.columns = 4;
    layout.rows = 2;
    layout.holes = {QPoint(0, 0), QPoint(1, 0), QPoint(2, 0), QPoint(3, 0)};
    layout.gapField = [](int, int, int column, int row) {
        return row == 0 ? 0.1 + 0.1 * column : 0.05;
    };
    const nyTestProject project = writeTestProject(m_dir.file("project"), layout);
    ASSERT_FALSE(project.projectFile.isEmpty());

    nyWinMain& w = openWindow(project.projectFile);
    // The window installed its own boxes; the test answers them.
    nyScriptedDialogs& dialogs = scriptDialogs();
    nyNetScene* scene = w.view()->scene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(w.scriptLog().start(project.projectFile, m_dir.path()), 0);
    w.undoStack()->clear();
    const int before = scene->stageFixtureCount();

    int opened = 0;
    nyDialogRunner::install([&](QDialog& dialog) {
        auto* arrange = qobject_cast<nyWinDialogArrangeNumber*>(&dialog);
        if (!arrange)
            return 0;
        ++opened;
        EXPECT_EQ(nyWinDialogArrangeNumber::instance, arrange);
        arrange->m_form.m_spinNumFasteners->setValue(2);
        arrange->m_form.m_buttonArrange->click();
        return arrange->result();
    });
    w.onActionArrangeByNumber();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(nyWinDialogArrangeNumber::instance, nullptr);
    EXPECT_EQ(scene->stageFixtureCount(), before + 2);
    EXPECT_NE(scene->m_holes[2]->installedFixture, nullptr);
    EXPECT_NE(scene->m_holes[3]->installedFixture, nullptr);
    ASSERT_EQ(w.undoStack()->count(), 1);
    w.undoStack()->undo();
    EXPECT_EQ(scene->stageFixtureCount(), before);

    // A hole diameter without a library fastener: the default-fastener dialog is offered, then
    // the warning, and no arrangement dialog.
    ASSERT_FALSE(scene->m_fastenerHoleLinks.isEmpty());
    scene->m_fastenerHoleLinks[0].fastenerName = "NoSuchFastener";
    dialogs.m_shown.clear();
    w.onActionArrangeByNumber();
    w.onActionArrangeByGap();
    EXPECT_EQ(opened, 1);
    QStringList shown;
    for (const auto& s : dialogs.m_shown)
        shown << s.kind + "|" + s.title + "|" + s.text;
    const QString warning = "warning|Error|Not all holes have default fasteners.";
    EXPECT_EQ(shown, (QStringList{"defaultFasteners||", warning, "defaultFasteners||", warning}));
    nyDialogRunner::install(nullptr);
}

// The window's arrangement actions (every action whose text names an arrangement, from the
// window's own actions), with every stage deleted through the stage tree's command: each refuses
// with a box that names the missing stage, opens no dialog and changes nothing.
TEST_F(ArrangeWindowTest, EveryArrangementActionRefusesWithoutACurrentStage)
{
    // Actions that name an arrangement but arrange nothing themselves.
    const QMap<QString, QString> excluded = {
        {"Verify arrangement for gap cloud",
         "verifies the installed arrangement over a gap cloud; it places no fastener for good "
         "(its fastener sets go again at the end of the run)"},
    };
    const QStringList covered = {"Arrange by number", "Arrange by gap", "Arrange by probability"};

    const nyTestProject project = writeTestProject(m_dir.file("project"), rowOfFourHoles());
    ASSERT_FALSE(project.projectFile.isEmpty());
    nyWinMain& w = openWindow(project.projectFile);
    nyScriptedDialogs& dialogs = scriptDialogs();
    nyNetScene* scene = w.view()->scene();
    ASSERT_NE(scene, nullptr);
    while (!scene->m_stages.isEmpty())
        w.undoStack()->push(new nyCommandStage(nyCommandStage::REMOVE, 0));
    ASSERT_EQ(scene->netCurrentStage(), nullptr);
    const int steps = w.undoStack()->count();

    // Whatever dialog opens is run as the user would: Arrange pressed.
    QStringList opened;
    nyDialogRunner::install([&](QDialog& dialog) {
        opened << dialog.objectName();
        if (auto* button = dialog.findChild<QPushButton*>("m_buttonArrange"))
            button->click();
        return dialog.result();
    });
    QStringList found;
    for (QAction* action : w.findChildren<QAction*>()) {
        const QString text = action->text();
        if (!text.contains("arrang", Qt::CaseInsensitive) || found.contains(text))
            continue;
        found << text;
        if (excluded.contains(text))
            continue;
        EXPECT_TRUE(covered.contains(text))
            << text.toStdString()
            << " names an arrangement: test it here or leave it out with "
               "its reason";
        SCOPED_TRACE(text.toStdString());
        dialogs.m_shown.clear();
        opened.clear();
        action->setEnabled(true);
        action->trigger();
        QStringList shown;
        for (const auto& s : dialogs.m_shown)
            shown << s.kind + "|" + s.title + "|" + s.text;
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_TRUE(shown[0].startsWith("critical|Error log|There is no current stage"))
            << shown[0].toStdString();
        EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
        EXPECT_TRUE(scene->m_stages.isEmpty());
        for (const nyHoleTerm* hole : scene->m_holes)
            EXPECT_EQ(hole->installedFixture, nullptr);
        EXPECT_EQ(w.undoStack()->count(), steps);
    }
    for (const QString& text : covered)
        EXPECT_TRUE(found.contains(text)) << text.toStdString() << " is no action of the window";
    for (auto it = excluded.cbegin(); it != excluded.cend(); ++it)
        EXPECT_TRUE(found.contains(it.key())) << it.key().toStdString()
                                              << " is left out but no "
                                                 "action of the window";
    nyDialogRunner::install(nullptr);
}

} // namespace
