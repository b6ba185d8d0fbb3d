// The view tool bar, offscreen: a main window that is constructed but not set up (no GL view)
// is its parent; the scene comes from the workspace's scene override.

#include "ui/nyLeftToolBar.h"
#include "app/nyWinMain.h"
#include "gaps/nyGapStencil.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyWinWork.h"

#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "tests/gaps/nyBestFitTestScene.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture shared by every test below: each test gets a fresh window, bar, scene and temporary data
// folder, and the bar's gap cloud runs are replaced by recorders, so no real verification or force
// run happens and each test reads what would have run from m_calls.
class ViewToolBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window is constructed but never set up, so it has no GL view; it only lends the bar
        // its data path, project file name and newScene signal.
        m_window = std::make_unique<nyWinMain>();
        m_window->setDataPath(m_dir.path());
        // The interpolation tests expect the stencil file joint_initGapStencil.bin in the data
        // folder, built from this name.
        m_window->setProjectFileName("joint.nyr");
        // Parented to the window, so Qt deletes the bar with the window; m_bar is never deleted by
        // hand.
        m_bar = new nyLeftToolBar(m_window.get());
        // The bar reaches this scene only through the workspace override set on the next line, not
        // through the window.
        m_scene = std::make_unique<nyNetScene>(nullptr);
        // Undone in TearDown, because m_scene is destroyed with the fixture and a later test would
        // otherwise find a pointer to a deleted scene.
        nyWinWork::overrideScene(m_scene.get());
        // Each recorder writes folders and files relative to the temporary folder, so the expected
        // strings do not depend on where that folder lives; for example, <dir>/gapsToVerify/A with
        // perHole true is recorded as "verify gapsToVerify/A 1".
        nyGapCloudRuns runs;
        runs.readSettings = [this](nyNetScene*) { m_calls << "read"; };
        runs.verify = [this](nyNetScene*, const QString& folder, bool perHole) {
            m_calls << QString("verify %1 %2")
                           .arg(QDir(m_dir.path()).relativeFilePath(folder))
                           .arg(perHole);
            // False by default, so a verification fails unless a test sets m_verifyAnswer, and
            // only a success goes on to the plot question.
            return m_verifyAnswer;
        };
        runs.verifyByOrder = [this](nyNetScene*, const QString& folder) {
            m_calls << "byOrder " + QDir(m_dir.path()).relativeFilePath(folder);
            // The order verification always reports success, so the tests only see whether it was
            // chosen over the plain one.
            return true;
        };
        // The delta is widened to double before formatting, so 0.25f prints as "0.25", as the
        // forces test expects.
        runs.forces = [this](nyNetScene*, const QString& folder, const QString& file, float delta) {
            m_calls << QString("forces %1 %2 %3")
                           .arg(QDir(m_dir.path()).relativeFilePath(folder))
                           .arg(QDir(m_dir.path()).relativeFilePath(file))
                           .arg(double(delta));
        };
        // Installed before any test triggers an action, so every gap cloud run in the tests goes
        // through these recorders.
        m_bar->setGapCloudRuns(runs);
    }

    // Clears the override so nothing reaches m_scene after the fixture destroys it.
    void TearDown() override { nyWinWork::overrideScene(nullptr); }

    // Texts in actionList order, so a comparison with a full list also checks the order.
    QStringList enabledTexts() const
    {
        QStringList texts;
        for (QAction* a : m_bar->actionList())
            if (a->isEnabled())
                texts << a->text();
        return texts;
    }

    QStringList checkedTexts() const
    {
        QStringList texts;
        for (QAction* a : m_bar->actionList())
            if (a->isChecked())
                texts << a->text();
        return texts;
    }

    // Each dialog shown through the scripted dialogs as "kind title", e.g. "dir Choose Directory
    // with initial gaps", so one comparison checks which dialogs appeared and in what order.
    QStringList shownKinds() const
    {
        QStringList kinds;
        for (const nyScriptedDialogs::Shown& s : m_dialogs.m_shown)
            kinds << s.kind + " " + s.title;
        return kinds;
    }

    // Declared first so it is destroyed last, after the window and scene that used paths inside
    // it.
    nyTestDir m_dir;
    std::unique_ptr<nyWinMain> m_window;
    nyLeftToolBar* m_bar = nullptr;
    std::unique_ptr<nyNetScene> m_scene;
    nyScriptedDialogs m_dialogs;
    QStringList m_calls;
    // Returned by the recorded verify run.
    bool m_verifyAnswer = false;
};

// The first half runs before any newScene, so it sees the bar exactly as constructed.
TEST_F(ViewToolBarTest, StartsDisabledAndANewSceneEnablesAndResetsItsChecks)
{
    EXPECT_EQ(m_bar->objectName(), "View Tool Bar");
    EXPECT_EQ(m_bar->orientation(), Qt::Vertical);
    EXPECT_FALSE(m_bar->isMovable());
    EXPECT_EQ(m_bar->allowedAreas(), Qt::LeftToolBarArea);
    // The view's actions on the bar, the result actions on its second column ("|").
    QToolBar* column = m_bar->resultColumn();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->orientation(), Qt::Vertical);
    EXPECT_FALSE(column->isMovable());
    EXPECT_EQ(column->allowedAreas(), Qt::LeftToolBarArea);
    QStringList order;
    // A null entry between the bar's actions and the column's prints as "|", and separators print
    // as "-", so one joined string checks both bars' contents and order at once.
    for (QAction* a : m_bar->actions() + QList<QAction*>{nullptr} + column->actions())
        order << (!a ? "|" : a->isSeparator() ? "-" : a->text());
    // Compared as joined std::string so a failure prints the whole order in one readable line.
    EXPECT_EQ(order.join(", ").toStdString(), QStringList({"Camera rotate",
                                                           "Camera pan",
                                                           "-",
                                                           "Camera save",
                                                           "Camera load",
                                                           "-",
                                                           "Camera isometric",
                                                           "Camera front",
                                                           "Camera back",
                                                           "Camera top",
                                                           "Camera bottom",
                                                           "Camera left",
                                                           "Camera right",
                                                           "-",
                                                           "Perspective/Orthogonal projection",
                                                           "-",
                                                           "Camera Zoom to fit model",
                                                           "|",
                                                           "No texture",
                                                           "Texture rainbow",
                                                           "Texture binary",
                                                           "Rainbow balls",
                                                           "Vectors on/off",
                                                           "Global scale range",
                                                           "Local scale range",
                                                           "User scale range",
                                                           "Display info",
                                                           "-",
                                                           "Monitor points",
                                                           "-",
                                                           "Interpolate initial gap",
                                                           "-",
                                                           "Verify arrangement for gap cloud",
                                                           "-",
                                                           "Calculate forces for gap cloud"})
                                                  .join(", ")
                                                  .toStdString());
    EXPECT_EQ(m_bar->action("Camera pan")->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_EQ(m_bar->action("Camera Zoom to fit model")->shortcut(), QKeySequence("Ctrl+Z"));
    // Not every action has a status tip: Camera save has none, while Rainbow balls repeats its
    // text.
    EXPECT_TRUE(m_bar->action("Camera save")->statusTip().isEmpty());
    EXPECT_EQ(m_bar->action("Rainbow balls")->statusTip(), "Rainbow balls");

    // Before any scene every action and both groups are disabled; only the defaults Camera rotate
    // and No texture are checked.
    EXPECT_EQ(enabledTexts(), QStringList());
    EXPECT_FALSE(m_bar->navigationGroup()->isEnabled());
    EXPECT_FALSE(m_bar->presetGroup()->isEnabled());
    EXPECT_EQ(checkedTexts(), QStringList({"Camera rotate", "No texture"}));

    // Checks set by hand before a new scene: afterwards Display info is cleared, Monitor points
    // stays checked and User scale range becomes checked.
    m_bar->action("Display info")->setChecked(true);
    m_bar->action("Monitor points")->setChecked(true);
    // Emitting the window's signal directly is how every test below enables the bar.
    emit m_window->newScene();
    QStringList all;
    for (QAction* a : m_bar->actionList())
        all << a->text();
    EXPECT_EQ(enabledTexts(), all);
    EXPECT_EQ(checkedTexts(),
              QStringList({"Camera rotate", "No texture", "User scale range", "Monitor points"}));
}

TEST_F(ViewToolBarTest, DisplayInfoAndMonitorPointsToggleTheSceneFlags)
{
    emit m_window->newScene();
    m_bar->action("Display info")->trigger();
    // Each trigger flips the scene flag, true and then back to false.
    EXPECT_TRUE(m_scene->m_showFasteningInfo);
    m_bar->action("Display info")->trigger();
    EXPECT_FALSE(m_scene->m_showFasteningInfo);
    m_bar->action("Monitor points")->trigger();
    EXPECT_TRUE(m_scene->m_showMonitorPoints);
    // Without a project nothing changes (and nothing breaks).
    nyWinWork::overrideScene(nullptr);
    m_bar->action("Monitor points")->trigger();
    EXPECT_TRUE(m_scene->m_showMonitorPoints);
}

TEST_F(ViewToolBarTest, InterpolationWarnsWithoutStencilsAndWritesTheStencilFileOnce)
{
    emit m_window->newScene();
    QAction* interpolate = m_bar->action("Interpolate initial gap");
    // With no stencils in the scene the action only warns; the text uses \r\n line breaks.
    interpolate->trigger();
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "warning");
    EXPECT_EQ(m_dialogs.m_shown[0].title, "Warning");
    EXPECT_EQ(m_dialogs.m_shown[0].text, "No stg points.\r\nReload stg template");
    // The action is checkable but is left unchecked after every run, whether it warned or
    // interpolated.
    EXPECT_FALSE(interpolate->isChecked());

    // A stencil between parts 0 and 1, with no points, is enough to get past the warning.
    auto* stencil = new nyGapStencil;
    stencil->m_part1 = 0;
    stencil->m_part2 = 1;
    m_scene->addStencil(stencil);
    interpolate->trigger();
    // Data path, then the project's base name with "_initGapStencil.bin".
    const QString expected = m_dir.path() + "/joint_initGapStencil.bin";
    EXPECT_EQ(m_scene->m_stencilFileName, expected);
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_FALSE(interpolate->isChecked());
    // A successful run shows no further dialog, so the count stays at the one warning.
    EXPECT_EQ(m_dialogs.m_shown.size(), 1);

    // A second press interpolates again but writes no file.
    QFile::remove(expected);
    // The file was removed to show whether this run writes it again: it does not, and the scene
    // keeps the name.
    interpolate->trigger();
    EXPECT_FALSE(QFileInfo::exists(expected));
    EXPECT_EQ(m_scene->m_stencilFileName, expected);
}

TEST_F(ViewToolBarTest, InterpolationKeepsNoNameForAStencilFileThatCouldNotBeWritten)
{
    emit m_window->newScene();
    m_scene->addStencil(new nyGapStencil);
    // A data path inside a folder that does not exist makes the stencil write fail; the scene must
    // then keep an empty name, and the later run with a valid path writes the file and sets the
    // name.
    m_window->setDataPath(m_dir.file("missing/folder"));
    m_bar->action("Interpolate initial gap")->trigger();
    EXPECT_TRUE(m_scene->m_stencilFileName.isEmpty());
    m_window->setDataPath(m_dir.path());
    m_bar->action("Interpolate initial gap")->trigger();
    EXPECT_EQ(m_scene->m_stencilFileName, m_dir.path() + "/joint_initGapStencil.bin");
}

TEST_F(ViewToolBarTest, InterpolationSaysHowManyPairsTheStencilsDidNotReach)
{
    // Two stacks of parts 0 and 1, one under the stencil's square and one far beside it.
    nyBestFitTestScene model;
    nyCalcNet* net = model.net(0);
    model.m_scene.m_project.partCount = 2;
    model.m_scene.m_project.absoluteDisplacement = true;
    // One stack at x = 5 lies inside the 10 by 10 square stencil, the other at x = 500 lies far
    // outside; each pairs a part 0 node and a part 1 node at the same point with initial gap 0.25.
    for (const float x : {5.0f, 500.0f}) {
        const int a = model.addNode(net, 0, int(x), nyV3d{x, 5, 0});
        const int b = model.addNode(net, 1, int(x) + 1, nyV3d{x, 5, 0});
        model.addStack({net}, {a, b}, {0.25f});
    }
    auto* stencil = new nyGapStencil;
    stencil->m_part1 = 0;
    stencil->m_part2 = 1;
    stencil->setPointCount(4);
    const float corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i) {
        nyStgPoint p;
        p.x = corners[i][0];
        p.y = corners[i][1];
        p.gap = 0.05f;
        stencil->setPoint(i, p);
        // Points are stored at indexes 0 to 3 but numbered as master points 1 to 4; the quadrangle
        // below uses the same 1-based numbers.
        stencil->addMasterPoint(i + 1);
    }
    nyStgQuadrangle q;
    for (int i = 0; i < 4; ++i)
        q.corners[i] = i + 1;
    q.known = {1, 2, 3, 4};
    stencil->addQuadrangle(q);
    model.m_scene.addStencil(stencil);
    model.m_scene.addStencilFlag();
    // The bar works on this model's scene rather than the fixture's m_scene; TearDown clears the
    // override.
    nyWinWork::overrideScene(&model.m_scene);
    emit m_window->newScene();

    m_bar->action("Interpolate initial gap")->trigger();
    // The stack inside the square takes the stencil's 0.05, the one outside keeps its 0.25, and
    // the warning counts that one unreached pair.
    EXPECT_FLOAT_EQ(model.initialGap(0, 0), 0.05f);
    EXPECT_FLOAT_EQ(model.initialGap(1, 0), 0.25f);
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "warning");
    EXPECT_EQ(m_dialogs.m_shown[0].title, "Interpolate initial gap");
    EXPECT_EQ(m_dialogs.m_shown[0].text, "Contact pairs not reached by the stencils: 1.\r\nThey "
                                         "keep their previous initial gap.");
    EXPECT_FALSE(m_bar->action("Interpolate initial gap")->isChecked());
}

TEST_F(ViewToolBarTest, VerificationRunsTheSubFoldersOfGapsToVerifyInCaseInsensitiveOrder)
{
    emit m_window->newScene();
    // Sub-folders are created in the order b, A, c; the runs must come out as A, b, c.
    for (const char* sub : {"gapsToVerify/b", "gapsToVerify/A", "gapsToVerify/c"})
        QDir().mkpath(m_dir.file(sub));
    // Queues the answer for the folder dialog; the scripted dialogs hand out queued answers in the
    // order dialogs are shown.
    m_dialogs.answer(m_dir.file("gapsToVerify"));
    m_bar->action("Verify arrangement for gap cloud")->trigger();
    // Settings are read once before the folder runs, and every sub-folder is verified with perHole
    // true.
    EXPECT_EQ(m_calls, QStringList({"read", "verify gapsToVerify/A 1", "verify gapsToVerify/b 1",
                                    "verify gapsToVerify/c 1"}));
    EXPECT_EQ(shownKinds(), QStringList({"dir Choose Directory with initial gaps"}));
    // The run also creates gaps_TEST in the data folder.
    EXPECT_TRUE(QDir(m_dir.file("gaps_TEST")).exists());
}

// A "gapsToVerify" folder without sub-folders has nothing to verify: it says so.
TEST_F(ViewToolBarTest, GapsToVerifyWithoutSubFoldersSaysSo)
{
    emit m_window->newScene();
    QDir().mkpath(m_dir.file("gapsToVerify"));
    // A plain file in gapsToVerify is not a gap folder, so the folder counts as having none.
    ASSERT_TRUE(m_dir.write("gapsToVerify/a.bin", "a file, no folder"));
    m_dialogs.answer(m_dir.file("gapsToVerify"));
    m_bar->action("Verify arrangement for gap cloud")->trigger();
    // Settings are still read, but no verify run happens.
    EXPECT_EQ(m_calls, QStringList({"read"}));
    EXPECT_EQ(shownKinds(),
              QStringList({"dir Choose Directory with initial gaps", "warning Choose folder"}));
    EXPECT_EQ(m_dialogs.m_shown.last().text,
              "There is no gap folder to verify in:\r\n" + m_dir.file("gapsToVerify"));
}

TEST_F(ViewToolBarTest, VerificationOfOneCloudAsksForThePlotOnlyAfterSuccess)
{
    emit m_window->newScene();
    QDir().mkpath(m_dir.file("cloud"));

    // Cancelled folder choice: nothing runs.
    m_bar->action("Verify arrangement for gap cloud")->trigger();
    // With no answer queued the folder dialog counts as cancelled; settings are read before it,
    // but nothing is verified.
    EXPECT_EQ(m_calls, QStringList({"read"}));

    // A failed verification asks nothing more.
    m_calls.clear();
    m_dialogs.m_shown.clear();
    m_dialogs.answer(m_dir.file("cloud"));
    m_bar->action("Verify arrangement for gap cloud")->trigger();
    EXPECT_EQ(m_calls, QStringList({"read", "verify cloud 1"}));
    // After a failed verification only the folder dialog was shown.
    EXPECT_EQ(shownKinds(), QStringList({"dir Choose Directory with initial gaps"}));

    // A successful one asks whether to plot.
    m_verifyAnswer = true;
    m_dialogs.m_shown.clear();
    m_dialogs.answer(m_dir.file("cloud"));
    // Two answers queued: the folder, then No for the plot question.
    m_dialogs.answer(QMessageBox::No);
    m_bar->action("Verify arrangement for gap cloud")->trigger();
    ASSERT_EQ(m_dialogs.m_shown.size(), 2);
    EXPECT_EQ(m_dialogs.m_shown[1].title, "Visualisation");
    EXPECT_EQ(m_dialogs.m_shown[1].text, "Do you want to plot the result for all slots?");
    EXPECT_EQ(m_dialogs.m_shown[1].buttons, QMessageBox::Yes | QMessageBox::No);

    // Yes opens the statistics plot on the verification results.
    QStringList asked;
    // The plot is a QDialog run through nyDialogRunner, not the scripted dialogs, so this hook
    // records its class name and rejects it, which keeps the test from blocking.
    nyDialogRunner::install([&asked](QDialog& dialog) {
        asked << QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);
    });
    m_dialogs.m_shown.clear();
    m_dialogs.answer(m_dir.file("cloud"));
    m_dialogs.answer(QMessageBox::Yes);
    m_bar->action("Verify arrangement for gap cloud")->trigger();
    // Removed right away, since the hook captures the local list asked by reference.
    nyDialogRunner::install(nullptr);
    // Still two scripted dialogs: the plot dialog is not counted among them.
    EXPECT_EQ(m_dialogs.m_shown.size(), 2);
    EXPECT_EQ(asked, QStringList{"nyWinDialogPlot"});

    // Fastener-order mode asks first; Cancel runs nothing, Yes the order verification.
    m_scene->m_ffeOrderMode = true;
    m_calls.clear();
    m_dialogs.m_shown.clear();
    m_dialogs.answer(m_dir.file("cloud"));
    m_dialogs.answer(QMessageBox::Cancel);
    m_bar->action("Verify arrangement for gap cloud")->trigger();
    EXPECT_EQ(m_calls, QStringList({"read"}));
    ASSERT_EQ(m_dialogs.m_shown.size(), 2);
    // The order question is the second dialog, after the folder choice.
    EXPECT_EQ(m_dialogs.m_shown[1].title, "FFE order");
    EXPECT_EQ(m_dialogs.m_shown[1].buttons, QMessageBox::Yes | QMessageBox::Cancel);
    m_dialogs.answer(m_dir.file("cloud"));
    m_dialogs.answer(QMessageBox::Yes);
    m_bar->action("Verify arrangement for gap cloud")->trigger();
    // m_calls was not cleared between the two runs, hence the two "read" entries.
    EXPECT_EQ(m_calls, QStringList({"read", "read", "byOrder cloud"}));
}

TEST_F(ViewToolBarTest, ForcesForAGapCloudAskForTheGapTheFolderAndTheTable)
{
    emit m_window->newScene();
    // Cancelling the gap input asks nothing else.
    m_bar->action("Calculate forces for gap cloud")->trigger();
    // The gap is asked first, as a double; cancelling it ends the run before settings are read, so
    // nothing is recorded.
    EXPECT_EQ(shownKinds(), QStringList({"double Forces calculation"}));
    EXPECT_EQ(m_dialogs.m_shown[0].text, "The gap should be reduced to ... [mm]:");
    EXPECT_TRUE(m_calls.isEmpty());

    m_dialogs.m_shown.clear();
    // Three answers for the three dialogs in order: the gap, the folder and the results file.
    m_dialogs.answer(0.25);
    m_dialogs.answer(m_dir.file("cloud"));
    m_dialogs.answer(m_dir.file("gaps_TEST/Forces_results/table.txt"));
    m_bar->action("Calculate forces for gap cloud")->trigger();
    EXPECT_EQ(shownKinds(),
              QStringList({"double Forces calculation", "dir Choose Directory with initial gaps",
                           "save Save Forces Results As..."}));
    EXPECT_EQ(m_calls, QStringList({"forces cloud gaps_TEST/Forces_results/table.txt 0.25"}));
    // The run creates the Forces_results folder under gaps_TEST in the data folder.
    EXPECT_TRUE(QDir(m_dir.file("gaps_TEST/Forces_results")).exists());
}

} // namespace
