#include "nyArrangeTestFixture.h"

#include "arrange/nyProbabilityArranger.h"
#include "commands/nyUndoStageCommands.h"
#include "gaps/nyGapField.h"
#include "ui/nyArrangeDialogs.h"
#include "ui/nyWinDialogArrangeGap.h"
#include "ui/nyWinDialogArrangeNumber.h"
#include "ui/nyWinDialogArrangeProb.h"

#include <QDir>

#include <memory>

namespace {

using nyArrangeEntriesTest = nyArrangeTest;

TEST_F(nyArrangeEntriesTest, SelectedOnlyWithoutSelectedHolesHasTooFewCandidates)
{
    open({0.1, 0.5, 0.1});
    EXPECT_EQ(m_scene->startArrangeByNumber(true, 1, 10.0f, 0, 1, -1.0f, false, QString()),
              ARRANGE_TOO_FEW_CANDIDATES);
    m_scene->m_holes[2]->selected = true;
    EXPECT_EQ(m_scene->startArrangeByNumber(true, 1, 10.0f, 0, 1, -1.0f, false, QString()),
              ARRANGE_BY_NUMBER_DONE);
    EXPECT_EQ(installedHoles(), QVector<int>({2}));
}

TEST_F(nyArrangeEntriesTest, RemoveLastStageFixturesKeepsThePreInstalled)
{
    open({0.1, 0.5, 0.1, 0.2}, {3});
    m_scene->setHoleFastened(0, true);
    m_scene->setHoleFastened(2, true);
    m_scene->removeLastStageFixtures(1, 0);
    EXPECT_EQ(m_scene->stageFixtureCount(), 3);
    m_scene->removeLastStageFixtures(1, 5); // positions beyond the stage are skipped
    EXPECT_EQ(installedHoles(), QVector<int>({3}));
    EXPECT_TRUE(m_scene->m_needsComputation);
}

// End to end with the real solver on the diagonal-stiffness project: each fastener closes its
// own hole only, so two fasteners go to the two holes of largest initial gap.
TEST_F(nyArrangeEntriesTest, RealSolveByNumberPicksTheTwoLargestGaps)
{
    nyMultinet::setSolveHook(nullptr);
    open({0.10, 0.30, 0.15, 0.25, 0.12}, {}, 0.05);

    EXPECT_EQ(m_scene->startArrangeByNumber(false, 2, 15.0f, 2, 1, -1.0f, false, QString()),
              ARRANGE_BY_NUMBER_DONE);

    EXPECT_EQ(installedHoles(), QVector<int>({1, 3}));
    EXPECT_EQ(m_stack.count(), 1);
    const QString text = logText();
    EXPECT_TRUE(text.contains("  number of fasteners to set = 2\r\n"));
    EXPECT_TRUE(text.contains("  localization radius        = 15\r\n"));
    EXPECT_TRUE(text.contains("\r\n Fasteners are installed in holes: \r\n 2 4\r\n"));
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

// By gap with the real solver: a required gap between two hole gaps installs exactly the
// fasteners of the holes above it, as one undo step.
TEST_F(nyArrangeEntriesTest, RealSolveByGapInstallsTheHolesAboveTheRequiredGap)
{
    nyMultinet::setSolveHook(nullptr);
    open({0.10, 0.30, 0.15, 0.25, 0.12}, {}, 0.05);

    EXPECT_EQ(m_scene->startArrangeByGap(false, 0.2f, 15.0f, 1, 1, false, QString()),
              ARRANGE_BY_GAP_DONE);

    EXPECT_EQ(installedHoles(), QVector<int>({1, 3}));
    EXPECT_EQ(m_stack.count(), 1);
    m_stack.undo();
    EXPECT_TRUE(installedHoles().isEmpty());
}

} // namespace

namespace {

// A progress window that is never cancelled, for the arrangement by probability.
struct nyQuietArrangeProgress : public nyArrangeAbortProgress
{
    bool wasCanceled() override { return false; }
    void setValue(int) override {}
    void cancel() override {}
};

// Every stage deleted, as the stage tree's "Delete stage" allows: a project without a
// current stage, with the user's fastener in hole 1 gone with its stage.
class nyArrangeWithoutStageTest : public nyArrangeTest
{
protected:
    void SetUp() override
    {
        nyWinDialogArrangeProb::setProgressFactory([](QWidget*) {
            return std::unique_ptr<nyArrangeAbortProgress>(
                std::make_unique<nyQuietArrangeProgress>());
        });
        open({0.4, 0.5, 0.6, 0.3}, {1});
        m_cloud = m_dir.file("cloud");
        QDir().mkpath(m_cloud);
        writeCloudFile(m_cloud + "/a.bin", {0.5f, 0.6f, 0.7f, 0.4f});
        while (!m_scene->m_stages.isEmpty())
            m_stack.push(new nyCommandStage(nyCommandStage::REMOVE, 0));
        ASSERT_EQ(m_scene->netCurrentStage(), nullptr);
        m_scene->initialGapField(m_gaps);
        m_steps = m_stack.count();
        m_dialogs.m_shown.clear();
    }
    void TearDown() override
    {
        nyWinDialogArrangeProb::setProgressFactory(nullptr);
        probabilityStopFlag = false;
    }

    // What a refused arrangement leaves: one box that names the missing stage (a folder
    // question aside), no stage, no fastener, no undo step and the initial gaps as they were.
    void expectRefused()
    {
        QStringList shown;
        for (const nyScriptedDialogs::Shown& s : m_dialogs.m_shown)
            if (s.kind != "dir")
                shown << s.kind + "|" + s.title + "|" + s.text;
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_TRUE(shown[0].startsWith("critical|Error log|There is no current stage"))
            << shown[0].toStdString();
        EXPECT_TRUE(m_scene->m_stages.isEmpty());
        EXPECT_TRUE(installedHoles().isEmpty());
        EXPECT_EQ(m_stack.count(), m_steps);
        nyGapField gaps;
        m_scene->initialGapField(gaps);
        EXPECT_EQ(gaps, m_gaps);
        m_dialogs.m_shown.clear();
        m_dialogs.m_answers.clear();
    }

    QString m_cloud;
    nyGapField m_gaps;
    int m_steps = 0;
};

} // namespace

// The dialogs' entry points, taken from the dialogs themselves: every algorithm of each arrange
// dialog's list, with and without the rearrangement and the gap cloud, and the probability
// arrangement with one and two groups; then every entry the dialogs' dispatch reaches, called
// directly. Each refuses with its box and changes nothing.
TEST_F(nyArrangeWithoutStageTest, EveryArrangementRefusesWithoutACurrentStage)
{
    for (const bool byGap : {false, true}) {
        const int algorithms =
            byGap
                ? nyWinDialogArrangeGap(m_scene.get(), nullptr).m_form.m_optimizationLevel->count()
                : nyWinDialogArrangeNumber(m_scene.get(), nullptr)
                      .m_form.m_optimizationLevel->count();
        ASSERT_GT(algorithms, 0);
        for (int algorithm = 0; algorithm < algorithms; ++algorithm) {
            for (const bool rearrange : {false, true}) {
                for (const bool cloud : {false, true}) {
                    SCOPED_TRACE(QString("%1 dialog, algorithm %2, rearrange %3, cloud %4")
                                     .arg(byGap ? "gap" : "number")
                                     .arg(algorithm)
                                     .arg(rearrange)
                                     .arg(cloud)
                                     .toStdString());
                    // The folder, should it be asked for; geodesic parameters left cancelled.
                    m_dialogs.answer(m_cloud);
                    std::unique_ptr<nyWinDialogArrange> dialog;
                    if (byGap) {
                        auto* d = new nyWinDialogArrangeGap(m_scene.get(), nullptr);
                        d->m_form.m_optimizationLevel->setCurrentIndex(algorithm);
                        d->m_form.m_chkUseOldFasteners->setChecked(rearrange);
                        d->m_form.m_chkUseGapCloud->setChecked(cloud);
                        d->m_form.m_spinGap->setValue(0.2);
                        dialog.reset(d);
                        d->m_form.m_buttonArrange->click();
                    } else {
                        auto* d = new nyWinDialogArrangeNumber(m_scene.get(), nullptr);
                        d->m_form.m_optimizationLevel->setCurrentIndex(algorithm);
                        d->m_form.m_chkUseOldFasteners->setChecked(rearrange);
                        d->m_form.m_chkUseGapCloud->setChecked(cloud);
                        d->m_form.m_spinNumFasteners->setValue(2);
                        dialog.reset(d);
                        d->m_form.m_buttonArrange->click();
                    }
                    expectRefused();
                }
            }
        }
    }

    for (const bool twoGroups : {false, true}) {
        SCOPED_TRACE(twoGroups ? "probability, two groups" : "probability, one group");
        m_dialogs.answer(m_cloud);
        nyWinDialogArrangeProb dialog(m_scene.get(), &m_mainWindow);
        dialog.m_form.m_chkTwoGroups->setChecked(twoGroups);
        dialog.m_form.m_buttonArrange->click();
        expectRefused();
        // Its run, as the tools call it.
        dialog.runArrangement(m_cloud, 0, twoGroups);
        expectRefused();
    }

    // The dispatch of the dialogs onto the scene's four entries.
    for (const bool byGap : {false, true}) {
        for (const bool rearrange : {false, true}) {
            SCOPED_TRACE(
                QString("entry by gap %1, rearrange %2").arg(byGap).arg(rearrange).toStdString());
            nyArrangeCall call;
            call.byGap = byGap;
            call.rearrange = rearrange;
            call.numberToSet = 2;
            call.requiredGap = 0.2f;
            call.radius = 10.0f;
            const int code = nyArrangeEntry::call(m_scene.get(), call);
            EXPECT_NE(code, ARRANGE_BY_NUMBER_DONE);
            EXPECT_NE(code, ARRANGE_BY_GAP_DONE);
            expectRefused();
        }
    }
}
