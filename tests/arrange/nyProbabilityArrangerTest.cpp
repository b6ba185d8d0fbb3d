#include "arrange/nyProbabilityArranger.h"
#include "nyArrangeTestFixture.h"
#include "scene/nyHoleTerm.h"
#include "ui/nyWinDialogArrangeProb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

// What the run did with its progress window; it reports "Abort" from the cancelAt-th look at
// its cancel state on (0: never).
struct nyProgressRecord
{
    bool made = false;
    QWidget* parent = nullptr;
    int cancelAt = 0;
    int checks = 0;
    bool canceled = false;
    bool hidden = false;
    QVector<int> values;
};

// The run's progress window for tests, writing into a record that outlives it.
struct nyScriptedProgress : public nyArrangeAbortProgress
{
    explicit nyScriptedProgress(nyProgressRecord& record) : r(record) {}
    bool wasCanceled() override
    {
        ++r.checks;
        if (r.cancelAt > 0 && r.checks >= r.cancelAt)
            r.canceled = true;
        return r.canceled;
    }
    void setValue(int value) override { r.values << value; }
    void cancel() override { r.hidden = true; }

    nyProgressRecord& r;
};

const char* const kFull = "\r\nFull results are in \"Arrange_by_probability_Out.txt\" and "
                          "\"Arrange_by_probability_Verification.txt\"";

// The probability arrangement over a generated plate pair: the fake solve gives row 0 a gap
// of m_open at every column without a fastener within one column, 0 elsewhere; row 1 is 0.
// So with 6 columns each fastener closes up to three columns of row 0.
class nyProbabilityArrangerTest : public nyArrangeTest
{
protected:
    nyProbabilityArrangerTest()
    {
        m_gapAt = [this](int column, const QVector<int>& installed) {
            for (int h : installed)
                if (std::abs(h - column) <= 1)
                    return 0.0f;
            return m_open;
        };
        nyWinDialogArrangeProb::setProgressFactory([this](QWidget* parent) {
            m_progress.made = true;
            m_progress.parent = parent;
            return std::unique_ptr<nyArrangeAbortProgress>(
                std::make_unique<nyScriptedProgress>(m_progress));
        });
    }
    ~nyProbabilityArrangerTest() override
    {
        nyWinDialogArrangeProb::setProgressFactory(nullptr);
        probabilityStopFlag = false;
    }

    // Opens a project of parts stacked plates (names set afterwards when given).
    void openParts(int parts, const QVector<double>& gaps, const QStringList& names = {})
    {
        nyTestProjectLayout layout;
        layout.partCount = parts;
        layout.columns = gaps.size();
        layout.rows = 2;
        for (int c = 0; c < gaps.size(); ++c)
            layout.holes << QPoint(c, 0);
        layout.gapField = [gaps](int, int, int column, int row) {
            return row == 0 ? gaps.value(column) : 0.0;
        };
        openLayout(layout, "project");
        ASSERT_FALSE(HasFatalFailure());
        for (int i = 0; i < names.size(); ++i)
            m_scene->m_project.partNames[i] = names[i];
    }

    // A cloud folder of count gap files (the solve ignores their gaps; they must only fit).
    QString writeCloud(int count, int columns = 6)
    {
        const QString folder = m_dir.file("cloud");
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i)
            writeCloudFile(folder + "/" + QChar('a' + i) + ".bin",
                           QVector<float>(columns, 0.5f + 0.1f * float(i)));
        return folder;
    }

    // Two gap bounds, so that the verification lines stay short.
    void writeBounds()
    {
        QDir().mkpath(m_dir.path() + "/gaps_TEST");
        QFile file(m_dir.path() + "/gaps_TEST/boundsVerifyGap.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0.1 0.3\r\n");
    }

    QString gapsTestFile(const QString& name) const
    {
        QFile file(m_dir.path() + "/gaps_TEST/" + name);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(file.readAll());
    }
    // The log without its clock.
    QString outLog() const
    {
        QString text = gapsTestFile("Arrange_by_probability_Out.txt");
        text.replace(QRegularExpression("[0-9]{2}:[0-9]{2}:[0-9]{2}"), "hh:mm:ss");
        text.replace(QRegularExpression("[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}"), "dd.MM.yy");
        return text;
    }

    // The dialog, pressed with the folder answered (and an item first when given).
    std::unique_ptr<nyWinDialogArrangeProb> press(const QString& folder, double probability,
                                                  bool twoGroups = false)
    {
        auto dialog = std::make_unique<nyWinDialogArrangeProb>(m_scene.get(), &m_mainWindow);
        dialog->m_form.m_probLimit->setValue(probability);
        dialog->m_form.m_chkTwoGroups->setChecked(twoGroups);
        m_dialogs.answer(folder);
        dialog->onPressedArrange();
        return dialog;
    }

    float m_open = 0.5f;
    nyProgressRecord m_progress;
};

} // namespace

TEST(nyKernelDensity2D, EpanechnikovWithItsRangeAndBandwidthFallBacks)
{
    const QVector<nyV3d> square = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}};
    struct Case {
        const char* name;
        float px, py;
        QVector<nyV3d> samples;
        double expected;
    } cases[] = {
        // One sample: no range, both bandwidths fall back to n^-0.2 = 1.
        {"one sample at its point", 0, 0, {{0, 0, 7}}, 0.5625},
        {"one sample half a bandwidth off", 0.5f, 0, {{0, 0, 0}}, 0.421875},
        // Several: h = 100 * 0.2 * 4^-0.2 on both axes.
        {"square at a corner", 0, 0, square, 0.0006121058648175875},
        {"square near a corner", 5, -5, square, 0.0004861368618997765},
        {"square in the middle, out of reach", 50, 50, square, 0.0},
        // A range above 10000 takes the factor 0.1 instead of 0.2.
        {"range above 10000", 100, 0, {{0, 0, 0}, {20000, 0, 0}}, 0.00018494369408762068},
        // 0.004 * 0.2 * 2^-0.2 is below 0.001: the bandwidth falls back to 2^-0.2.
        {"bandwidth below its floor", 0.5f, 0.1f, {{0, 0, 0}, {0.004f, 0, 0}}, 0.49274303565127703},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(kernelDensity2D(c.px, c.py, c.samples, 0.2f), c.expected,
                    1e-5 * std::max(1e-3, c.expected))
            << c.name;
    EXPECT_EQ(maxOfFloats({3, -1, 7, 2}), 7.0f);
    EXPECT_EQ(minOfFloats({3, -1, 7, 2}), -1.0f);
}

TEST_F(nyProbabilityArrangerTest, InstallAtMaxGapTakesTheFreeHoleOfHighestDensityFirstOnTies)
{
    open(QVector<double>(6, 0.5));
    nyProbabilityArranger a(m_scene.get(), 1, m_dir.path(), 0, 0.2f, 0.95f, nullptr);
    ASSERT_EQ(a.m_candidateHoles, QVector<qint32>({0, 1, 2, 3, 4, 5}));
    int hole = -1;
    // Worst positions at holes 2 and 4 equally: a tie, the first candidate wins.
    a.m_worstPositions = {{20, 0, 0}, {40, 0, 0}};
    ASSERT_TRUE(a.installAtMaxGap(hole));
    EXPECT_EQ(hole, 2);
    // Hole 4 twice: it leads.
    a.m_worstPositions = {{20, 0, 0}, {40, 0, 0}, {40, 0, 0}};
    ASSERT_TRUE(a.installAtMaxGap(hole));
    EXPECT_EQ(hole, 4);
    // A fastener put in since the arranger was made takes the hole out.
    ASSERT_TRUE(m_scene->installDefaultFastener(m_scene->stageFixtureCount(), 4));
    ASSERT_TRUE(a.installAtMaxGap(hole));
    EXPECT_EQ(hole, 2);
    // Nothing free: "No empty holes" and false.
    a.m_candidateHoles = {4};
    EXPECT_FALSE(a.installAtMaxGap(hole));
    EXPECT_EQ(hole, -1);
    EXPECT_TRUE(outLog().endsWith("No empty holes\r\n\r\n")) << outLog().toStdString();
}

TEST_F(nyProbabilityArrangerTest, ArrangesUntilTheLevelWithItsLogVerificationAndResultBox)
{
    open(QVector<double>(6, 0.5));
    writeBounds();
    const QString folder = writeCloud(2);
    auto dialog = press(folder, 0.95);

    // 12 pairs, 6 at 0 on row 1: 50 %, then each fastener closes row 0 a column pair further.
    EXPECT_EQ(installedHoles(), QVector<int>({0, 2, 4}));
    EXPECT_EQ(boxes(), QStringList({"dir|Choose Directory with initial gaps|",
                                    "information|Result|The gap is less than 0.2 mm with "
                                    "estimated probability 100%" +
                                        QString(kFull)}));
    EXPECT_EQ(dialog->m_form.m_iterNumber->text(), "3");
    EXPECT_EQ(dialog->m_form.m_prob->text(), "100%");
    EXPECT_EQ(dialog->m_form.m_progressBar->value(), 100);
    EXPECT_EQ(m_progress.values, QVector<int>({1, 2, 3, 4}));
    EXPECT_TRUE(m_progress.hidden);
    EXPECT_EQ(m_progress.parent, &m_mainWindow);
    EXPECT_EQ(dialog->m_mainPart, 0); // two parts: nobody asked

    EXPECT_EQ(gapsTestFile("Arrange_by_probability_Verification.txt"),
              "\r\nNEW TEST\r\nBoundGaps:  0.1      0.3      \r\n"
              "0     50.00   50.00   \r\n"
              "1     66.67   66.67   \r\n"
              "2     83.33   83.33   \r\n"
              "3     100.00   100.00   \r\n");
    const QString log = outLog();
    EXPECT_TRUE(log.startsWith("\r\n======================================\r\n\r\n"
                               "NEW TEST BEGIN  hh:mm:ss folder: " +
                               folder +
                               "\r\n\r\n"
                               "Number of preinstalled fasteners:0\r\n"
                               "\r\ndd.MM.yy  hh:mm:ss\r\n"
                               "Approximate probability that gap less than 0.2 mm is 50%\r\n"
                               "Put fastner to hole0\r\n"
                               "1 fasteners are installed\r\n"
                               "Hole indexes:\r\n"
                               "0 \r\n"))
        << log.toStdString();
    EXPECT_TRUE(log.endsWith("Approximate probability that gap less than 0.2 mm is 100%\r\n"
                             "\r\nArrangement stops correctly, given level of probability is "
                             "reached\r\n"
                             "Result fastener arrangement with 3 fasteners:\r\n"
                             "Hole indexes:\r\n"
                             "0 2 4 \r\n"))
        << log.toStdString();
    // The dialog puts the initial gap back and stays open.
    EXPECT_TRUE(m_scene->m_needsComputation);
    EXPECT_FALSE(dialog->m_form.m_progressBar->isEnabled());
}

TEST_F(nyProbabilityArrangerTest, RequiredProbabilityZeroPlacesNothing)
{
    open(QVector<double>(6, 0.5));
    auto dialog = press(writeCloud(2), 0.0);
    EXPECT_EQ(m_solves, 0);
    EXPECT_TRUE(installedHoles().isEmpty());
    EXPECT_EQ(boxes().value(1), "information|Result|The gap is less than 0.2 mm with estimated "
                                "probability 0%" +
                                    QString(kFull));
    EXPECT_EQ(dialog->m_form.m_progressBar->value(), 100);
}

TEST_F(nyProbabilityArrangerTest, NoWorstPositionGivesOneAndEndsWithoutAFastener)
{
    open(QVector<double>(6, 0.1));
    m_open = 0.15f; // every hole gap at or below the required 0.2
    auto dialog = press(writeCloud(2), 1.0);
    EXPECT_TRUE(installedHoles().isEmpty());
    EXPECT_TRUE(outLog().contains("Test cannot find next slave position, all gaps in holes are "
                                  "less 0.2\r\nApproximate probability that gap less than 0.2 "
                                  "mm is 100%\r\n"))
        << outLog().toStdString();
    EXPECT_EQ(boxes().value(1), "information|Result|The gap is less than 0.2 mm with estimated "
                                "probability 100%" +
                                    QString(kFull));
}

TEST_F(nyProbabilityArrangerTest, CountedGapTotalOfZeroGivesZeroAndSaysSo)
{
    open(QVector<double>(6, 0.5));
    const QString folder = writeCloud(1);
    nyProbabilityArranger a(m_scene.get(), 1, folder, 0, 0.2f, 0.95f, nullptr);
    // The gap gatherings take no node at all, while the holes still see their gaps.
    m_scene->m_useTrialNodes = true;
    m_scene->m_trialNodeIds.clear();
    float probability = -1.0f;
    EXPECT_EQ(evaluateGapCloudForProbability(a, probability), PROBABILITY_STEP_DONE);
    EXPECT_EQ(probability, 0.0f);
    EXPECT_EQ(a.m_worstPositions.size(), 1);
    EXPECT_TRUE(outLog().contains("No gap was counted: the probability is taken as 0\r\n"));
}

TEST_F(nyProbabilityArrangerTest, TwoGroupsShareNoHoleAndTheRunIsOneUndoStep)
{
    open(QVector<double>(6, 0.5));
    auto dialog = press(writeCloud(2), 0.95, true);
    // A takes 0, B (alone with its own fasteners) would take 0 as well: it is gone from its
    // candidates, so B takes 1; then A 2 (B's hole 1 left A's list), and so on.
    const QString log = outLog();
    EXPECT_TRUE(log.contains("\r\n  Results for firts group:\r\nHole indexes:\r\n0 2 4 \r\n"
                             "\r\n  Results for second group:\r\nHole indexes:\r\n1 3 5 \r\n"))
        << log.toStdString();
    // The stage holds group B's arrangement.
    EXPECT_EQ(installedHoles(), QVector<int>({1, 3, 5}));
    EXPECT_EQ(boxes().value(1), "information|Result|The gap is less than 0.2 mm with estimated "
                                "probabilities 100% and 100%." +
                                    QString(kFull));
    // The run is one undo step, whose Undo gives back the stage from before the run.
    ASSERT_EQ(m_stack.count(), 1);
    m_stack.undo();
    EXPECT_TRUE(installedHoles().isEmpty());
    m_stack.redo();
    EXPECT_EQ(installedHoles(), QVector<int>({1, 3, 5}));
}

TEST_F(nyProbabilityArrangerTest, AbortEndsTheRunWithTheLastEstimate)
{
    open(QVector<double>(6, 0.5));
    // Checks: before step 1, after its file; before step 2, after its file -> Abort.
    m_progress.cancelAt = 4;
    auto dialog = press(writeCloud(1), 0.95);
    EXPECT_EQ(installedHoles(), QVector<int>({0}));
    // Aborted during the evaluation: the interrupted estimate, 0.
    EXPECT_EQ(boxes().value(1), "information|Result|The gap is less than 0.2 mm with estimated "
                                "probability 0%" +
                                    QString(kFull));
    EXPECT_TRUE(m_progress.hidden);
}

TEST_F(nyProbabilityArrangerTest, MainPartIsAskedAboveTwoPartsAndEqualNamesTakeTheLater)
{
    openParts(3, QVector<double>(4, 0.5), {"Skin", "Frame", "Frame"});
    m_dialogs.answer(QString("Frame"));
    auto dialog = press(writeCloud(1, 4), 0.0);
    ASSERT_GE(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "item");
    EXPECT_EQ(m_dialogs.m_shown[0].title, "Choose the main part");
    EXPECT_EQ(dialog->m_mainPart, 2);

    // Cancelling the choice abandons the run with the bar left enabled.
    auto second = std::make_unique<nyWinDialogArrangeProb>(m_scene.get(), &m_mainWindow);
    m_dialogs.m_answers.clear();
    second->onPressedArrange();
    EXPECT_EQ(second->m_mainPart, -1);
    EXPECT_TRUE(second->m_form.m_progressBar->isEnabled());
}

TEST_F(nyProbabilityArrangerTest, ErrorBoxesForAnEmptyFolderAndAFileThatDoesNotFit)
{
    open(QVector<double>(6, 0.5));
    const QString empty = m_dir.file("empty");
    QDir().mkpath(empty);
    press(empty, 0.95);
    EXPECT_EQ(boxes().value(1), "critical|Error|Cannot  read gaps from this folder");
    EXPECT_FALSE(m_progress.made); // no run started

    m_dialogs.m_shown.clear();
    const QString bad = m_dir.file("bad");
    QDir().mkpath(bad);
    QFile file(bad + "/a.bin");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a gap file");
    file.close();
    press(bad, 0.95);
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_EQ(boxes().last(), "critical|Error|Cannot  read gaps from this folder");
    EXPECT_TRUE(installedHoles().isEmpty());
}

// A contact solve that fails on a cloud file fails the step: the error box, no estimate and
// no fastener, in one group and in two; the failure is logged with the file.
TEST_F(nyProbabilityArrangerTest, AFailedSolveFailsTheRunWithNothingInstalled)
{
    for (const bool twoGroups : {false, true}) {
        SCOPED_TRACE(twoGroups ? "two groups" : "one group");
        m_dialogs.m_shown.clear();
        open(QVector<double>(6, 0.5));
        writeBounds();
        QDir(m_dir.path() + "/gaps_TEST").remove("Arrange_by_probability_Verification.txt");
        // The first file of the first step cannot be solved; the second could be.
        nyMultinet::setSolveHook([this](nyMultinet&, nyCalcNet& net) {
            fakeSolve(net);
            return m_solves != 1;
        });
        auto dialog = press(writeCloud(2), 0.95, twoGroups);

        EXPECT_TRUE(installedHoles().isEmpty());
        EXPECT_EQ(m_solves, 1);
        EXPECT_EQ(boxes().value(1), "critical|Error|Some error occurs during arrangement. See "
                                    "details in \"Arrange_by_probability_Out.txt\"");
        EXPECT_EQ(boxes().size(), 2);
        // A failed run writes no table: only the log that the box names.
        EXPECT_FALSE(QFile::exists(m_dir.path() + "/gaps_TEST/Arrange_by_probability_Verification.txt"));
        const QString log = outLog();
        EXPECT_TRUE(log.endsWith("The contact problem cannot be solved for the gap file " +
                                 m_dir.file("cloud") + "/a.bin\r\n"))
            << log.toStdString();
        EXPECT_FALSE(log.contains("Approximate probability"));
        EXPECT_FALSE(dialog->m_form.m_buttonStop->isEnabled());
    }
}

const char* const kNoHoles = "No empty hole is left for a further fastener: the required "
                             "probability is not reached\r\n";

// A level out of reach (column 2 of row 0 stays open whatever is installed): the run places a
// fastener in every hole and ends there as a run that succeeded, in one group and in two. Its
// fasteners stay as one undo step, the verification table keeps its lines, and the dialog shows
// the arrangement the model holds.
TEST_F(nyProbabilityArrangerTest, RunningOutOfHolesKeepsTheRunsFasteners)
{
    for (const bool twoGroups : {false, true}) {
        SCOPED_TRACE(twoGroups ? "two groups" : "one group");
        m_dialogs.m_shown.clear();
        m_stack.clear();
        open(QVector<double>(3, 0.5));
        writeBounds();
        QDir(m_dir.path() + "/gaps_TEST").remove("Arrange_by_probability_Verification.txt");
        QDir(m_dir.path() + "/gaps_TEST").remove("Arrange_by_probability_Out.txt");
        m_gapAt = [this](int column, const QVector<int>& installed) {
            for (int h : installed)
                if (std::abs(h - column) <= 1 && column != 2)
                    return 0.0f;
            return m_open;
        };
        auto dialog = press(writeCloud(2, 3), 0.95, twoGroups);

        const QVector<int> holes = installedHoles();
        ASSERT_FALSE(holes.isEmpty());
        ASSERT_EQ(boxes().size(), 2);
        EXPECT_TRUE(boxes()[1].startsWith("information|Result|The gap is less than 0.2 mm"))
            << boxes()[1].toStdString();
        EXPECT_TRUE(boxes()[1].endsWith("%\r\n" + QString(kNoHoles) + QString(kFull).mid(2)) ||
                    boxes()[1].endsWith("%.\r\n" + QString(kNoHoles) + QString(kFull).mid(2)))
            << boxes()[1].toStdString();
        // The fastener number is the model's.
        EXPECT_EQ(dialog->m_form.m_iterNumber->text(), QString::number(holes.size()));
        const QString log = outLog();
        EXPECT_TRUE(log.contains("No empty holes\r\n\r\nArrangement stops, there is no empty "
                                 "hole for a further fastener: the given level of probability "
                                 "is not reached\r\nResult fastener arrangement with "))
            << log.toStdString();
        const QString table = gapsTestFile("Arrange_by_probability_Verification.txt");
        if (!twoGroups) {
            // Every hole, and the estimate of all three: 5 of 6 pairs closed.
            EXPECT_EQ(holes, QVector<int>({0, 1, 2}));
            EXPECT_EQ(dialog->m_form.m_prob->text(), "83.3333%");
            EXPECT_TRUE(log.endsWith("with 3 fasteners:\r\nHole indexes:\r\n0 2 1 \r\n"))
                << log.toStdString();
            // One line per evaluation: none, then one, two and three fasteners.
            EXPECT_EQ(table.count("\r\n"), 3 + 4) << table.toStdString();
            EXPECT_TRUE(table.endsWith("3     83.33   83.33   \r\n")) << table.toStdString();
        } else {
            // The stage holds the second group's arrangement, as after every two-group run.
            const QRegularExpression second("second group:\r\nHole indexes:\r\n([0-9 ]*)\r\n");
            const QRegularExpressionMatch m = second.match(log);
            ASSERT_TRUE(m.hasMatch()) << log.toStdString();
            QVector<int> logged;
            for (const QString& h : m.captured(1).split(' ', Qt::SkipEmptyParts))
                logged << h.toInt();
            std::sort(logged.begin(), logged.end());
            EXPECT_EQ(holes, logged);
            EXPECT_FALSE(table.isEmpty());
        }
        // One undo step, which takes every fastener of the run out, and Redo puts them back.
        ASSERT_EQ(m_stack.count(), 1);
        m_stack.undo();
        EXPECT_TRUE(installedHoles().isEmpty());
        m_stack.redo();
        EXPECT_EQ(installedHoles(), holes);
    }
}

// A solve that fails after fasteners were placed undoes the run: the model holds what it held
// before, and the box, the log and the dialog say so, in one group and in two.
TEST_F(nyProbabilityArrangerTest, AFailureAfterFastenersUndoesTheRunAndSaysSo)
{
    for (const bool twoGroups : {false, true}) {
        SCOPED_TRACE(twoGroups ? "two groups" : "one group");
        m_dialogs.m_shown.clear();
        m_stack.clear();
        open(QVector<double>(6, 0.5), {5});
        QDir(m_dir.path() + "/gaps_TEST").remove("Arrange_by_probability_Out.txt");
        // The step after the first fastener (the second, or group B's first) cannot solve.
        nyMultinet::setSolveHook([this](nyMultinet&, nyCalcNet& net) {
            fakeSolve(net);
            return m_solves != 3;
        });
        auto dialog = press(writeCloud(2), 0.95, twoGroups);

        EXPECT_EQ(installedHoles(), QVector<int>({5}));
        EXPECT_EQ(m_stack.count(), 0);
        EXPECT_EQ(boxes().value(1), "critical|Error|Some error occurs during arrangement. See "
                                    "details in \"Arrange_by_probability_Out.txt\"\r\n"
                                    "The fasteners this run installed are taken out again.");
        const QString log = outLog();
        EXPECT_TRUE(log.endsWith("The arrangement is undone: the fasteners of this run are taken "
                                 "out again, 1 fasteners stay as before the run\r\n"))
            << log.toStdString();
        // The model's arrangement: its one fastener, and in one group the estimate of it (the
        // first step's); the two groups never evaluated it alone.
        EXPECT_EQ(dialog->m_form.m_iterNumber->text(), "1");
        EXPECT_EQ(dialog->m_form.m_prob->text(), twoGroups ? "" : "66.6667%");
    }
}

// Stop is enabled while a run goes on and ends it between two gap files, like "Abort": the
// result box with the interrupted estimate, nothing installed, Stop disabled again.
TEST_F(nyProbabilityArrangerTest, StopIsEnabledDuringTheRunAndEndsIt)
{
    open(QVector<double>(6, 0.5));
    nyWinDialogArrangeProb dialog(m_scene.get(), &m_mainWindow);
    QPushButton* stop = dialog.m_form.m_buttonStop;
    EXPECT_FALSE(stop->isEnabled());
    bool enabledDuringRun = false;
    m_onSolve = [&](int solve) {
        if (solve != 1)
            return;
        enabledDuringRun = stop->isEnabled();
        // A disabled button takes no click.
        stop->click();
    };
    dialog.m_form.m_probLimit->setValue(0.95);
    m_dialogs.answer(writeCloud(3));
    dialog.onPressedArrange();

    EXPECT_TRUE(enabledDuringRun);
    EXPECT_TRUE(probabilityStopFlag);
    // The first file was solved; the rest of the cloud was not read.
    EXPECT_EQ(m_solves, 1);
    EXPECT_TRUE(installedHoles().isEmpty());
    EXPECT_EQ(boxes().value(1), "information|Result|The gap is less than 0.2 mm with estimated "
                                "probability 0%" +
                                    QString(kFull));
    EXPECT_FALSE(stop->isEnabled());
    // A new run starts with the flag cleared.
    m_onSolve = nullptr;
    m_dialogs.answer(m_dir.file("cloud"));
    dialog.onPressedArrange();
    EXPECT_EQ(installedHoles(), QVector<int>({0, 2, 4}));
}

// A log or verification table that cannot be written (a folder in its place) ends the run
// with "Can't write " and the file, and no result box, in one group and in two.
TEST_F(nyProbabilityArrangerTest, AnUnwritableLogOrTableEndsTheRunWithTheFileNamed)
{
    for (const char* name : {"Arrange_by_probability_Verification.txt",
                             "Arrange_by_probability_Out.txt"}) {
        for (const bool twoGroups : {false, true}) {
            SCOPED_TRACE(std::string(name) + (twoGroups ? ", two groups" : ", one group"));
            m_dialogs.m_shown.clear();
            open(QVector<double>(6, 0.5));
            writeBounds();
            const QString blocked = m_dir.path() + "/gaps_TEST/" + name;
            QFile::remove(blocked);
            ASSERT_TRUE(QDir().mkpath(blocked));
            press(writeCloud(2), 0.95, twoGroups);
            EXPECT_EQ(boxes().mid(1), QStringList{"warning|Error|Can't write " + blocked});
            EXPECT_TRUE(installedHoles().isEmpty());
            QDir(blocked).removeRecursively();
        }
    }
}
