// Arrangement by probability as a user reaches it: a project open in the main window, a cloud
// generated for it, the dialog opened from the window's action and run to its result box with
// the real solver and the real progress window. The window creates the GL view, so this runs
// under Xvfb.

#include "app/nyWinMain.h"
#include "arrange/nyRandomGapCloud.h"
#include "core/nyDialogs.h"
#include "core/nyRandom.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyWinDialogArrangeProb.h"
#include "view/nyGlWidget.h"

#include "nyScriptedDialogs.h"
#include "nyTestProject.h"
#include "nyWindowTest.h"

#include <QDir>
#include <QSettings>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

using ArrangeProbWindowTest = nyWindowTest;

TEST_F(ArrangeProbWindowTest, GeneratedCloudRunsToTheResultBox)
{
    nyTestProjectLayout layout;
    layout.columns = 6;
    layout.rows = 2;
    for (int c = 0; c < 6; ++c)
        layout.holes << QPoint(c, 0);
    layout.gapField = [](int, int, int, int) { return 0.3; };
    const nyTestProject project = writeTestProject(m_dir.file("project"), layout);
    ASSERT_FALSE(project.projectFile.isEmpty());

    nyWinMain& w = openWindow(project.projectFile);
    nyScriptedDialogs& dialogs = scriptDialogs();
    nyNetScene* scene = w.view()->scene();
    ASSERT_NE(scene, nullptr);
    const int before = scene->stageFixtureCount();

    // A cloud of 8 random initial gaps between the two plates, from a fixed seed so that every
    // run arranges over the same cloud.
    setRandomSeedClock([] { return QTime(0, 0, 0, 1); });
    struct ClockReset {
        ~ClockReset() { setRandomSeedClock(nullptr); }
    } clockReset;
    nyGapSlotSettings slot;
    slot.upPart = 0;
    slot.lowPart = 1;
    slot.alpha = 3.0f;
    slot.beta = 3.0f;
    slot.amplitude = 1.0f;
    slot.tests = 8;
    slot.cloud = true;
    ASSERT_TRUE(generateGapCloud(*scene, slot));
    const QString folder = w.dataPath() + "/gaps_TEST/" +
                           gapCloudFolderName(scene->partName(0), scene->partName(1), slot);
    ASSERT_EQ(QDir(folder).entryList({"*.bin"}, QDir::Files).size(), 8) << folder.toStdString();

    int opened = 0;
    nyDialogRunner::install([&](QDialog& dialog) {
        auto* arrange = qobject_cast<nyWinDialogArrangeProb*>(&dialog);
        if (!arrange)
            return 0;
        ++opened;
        arrange->m_form.m_gapLimit->setValue(0.05);
        arrange->m_form.m_probLimit->setValue(0.9);
        dialogs.answer(folder);
        arrange->m_form.m_buttonArrange->click();
        // The dialog stays open after its run.
        EXPECT_TRUE(arrange->m_form.m_buttonClose->hasFocus() || !arrange->isVisible());
        return arrange->result();
    });
    w.onActionArrangeByProbability();
    EXPECT_EQ(opened, 1);
    ASSERT_FALSE(dialogs.m_shown.isEmpty());
    const auto& last = dialogs.m_shown.last();
    EXPECT_EQ(last.kind + "|" + last.title, "information|Result") << last.text.toStdString();
    EXPECT_TRUE(last.text.startsWith("The gap is less than 0.05 mm with estimated probability "))
        << last.text.toStdString();
    EXPECT_GT(scene->stageFixtureCount(), before) << last.text.toStdString();
    EXPECT_TRUE(QFile::exists(w.dataPath() + "/gaps_TEST/Arrange_by_probability_Out.txt"));
    // The run is one undo step, which takes out every fastener it placed.
    ASSERT_EQ(w.undoStack()->count(), 1);
    w.undoStack()->undo();
    EXPECT_EQ(scene->stageFixtureCount(), before);
}

} // namespace
