#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "solvers/nySolverDriver.h"
#include "ui/nyWinDialogPlot.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

// Forces over a gap cloud on two stacked plates of stiffness k I (k = 1000) with zero load, so
// that each pair is independent: closing a pair of initial gap g to delta takes the multiplier
// 500 (g - delta), a fastener force of 50 (g - delta) daN, rounded. Holes of diameter 4.8 at
// grid (0, 0) and (2, 0), both fastened (one fastener group).

namespace {

QVector<QPair<int, int>> s_progress;
// Runs at every progress call, after it is recorded, when set.
std::function<void()> s_onProgress;
void recordProgress(int phase, int value)
{
    s_progress.append(qMakePair(phase, value));
    if (s_onProgress)
        s_onProgress();
}

class ForcesOverCloudTest : public ::testing::Test
{
protected:
    ForcesOverCloudTest()
    {
        m_services.m_dataPath = m_dir.path();
        m_services.m_mainWindow = &m_window;
        QDir(m_dir.path()).mkdir("gaps_TEST");
        QDir(m_dir.path()).mkdir("cloud");
        s_progress.clear();
    }
    ~ForcesOverCloudTest() override { s_onProgress = nullptr; }

    void open(bool threeD = false)
    {
        nyTestProjectLayout l;
        l.threeD = threeD;
        l.holes = {QPoint(0, 0), QPoint(2, 0)};
        l.holeDiameter = 4.8;
        l.fastenedHoles = {0, 1};
        l.gapField = [](int, int, int, int) { return 0.02; };
        const nyTestProject project = writeTestProject(m_dir.file("p"), l);
        ASSERT_FALSE(project.projectFile.isEmpty());
        m_scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(m_scene->openProject(project.projectFile), 0);
        ASSERT_TRUE(m_scene->loadFixtureLibrary(project.projectFile));
        m_scene->attachStageFixturesToHoles();
        m_scene->m_threeD = threeD;
        ASSERT_EQ(m_scene->stageFixtureCount(), 2);
    }

    // A gap file of the model: first at hole 0's stack, second at hole 1's, 0.02 elsewhere.
    void writeGapFile(const QString& name, float first, float second)
    {
        nyGapField before;
        m_scene->initialGapField(before);
        nyGapField field = before;
        for (int i = 0; i < m_scene->m_complexNodes.size(); ++i) {
            const nyComplexNode c = m_scene->complexNode(i);
            if (c.m_nodes.isEmpty() || c.m_nodes[0] < 0)
                continue;
            const nyV3d& p = m_scene->m_netNodes.at(c.m_nodes[0]).m_position;
            const int column = qRound(p.x / 10.0f), row = qRound(p.y / 10.0f);
            const float g = row == 0 && column == 0   ? first
                            : row == 0 && column == 2 ? second
                                                      : 0.02f;
            for (float& v : field[i])
                v = g;
        }
        m_scene->setInitialGapField(field);
        ASSERT_TRUE(m_scene->saveRandomGapToBinFile(m_dir.file("cloud/" + name), true));
        m_scene->setInitialGapField(before);
    }

    // Three members (listed a.bin, B.bin, c.bin) and files that are not: a gap file whose name
    // ends in upper-case ".BIN" (which the gap reader refuses) and a text file.
    void writeCloud()
    {
        writeGapFile("c.bin", 0.2f, 0.8f);     // forces 5, 35
        writeGapFile("a.bin", 0.248f, 0.632f); // forces 7, 27
        writeGapFile("B.bin", 0.4f, 0.1f);     // forces 15, 0
        writeGapFile("X.BIN", 0.3f, 0.3f);
        m_dir.write("cloud/notes.txt", "not a gap file");
    }

    QString text(const QString& name) const { return QString::fromLatin1(m_dir.read(name)); }

    // The per-hole lists of an earlier forces computation, as a display shows them.
    struct Lists
    {
        QVector<float> forces, mean, max;
        QVector<qint32> counts;
        bool operator==(const Lists& o) const
        {
            return forces == o.forces && mean == o.mean && max == o.max && counts == o.counts;
        }
    };
    Lists lists() const
    {
        return {net()->m_holeForces, net()->m_holeMeanForces, net()->m_holeMaxForces,
                net()->m_holeForceCounts};
    }
    Lists giveEarlierLists()
    {
        net()->m_holeForces = {4, 6};
        net()->m_holeMeanForces = {3, 5};
        net()->m_holeMaxForces = {4, 6};
        net()->m_holeForceCounts = {2, 2};
        return lists();
    }
    QString series(int hole) const
    {
        return text(QString("gaps_TEST/Forces_histograms/forces_in_hole_%1.txt").arg(hole));
    }
    nyCalcNet* net() const { return m_scene->m_multinet->net(0); }
    QStringList boxes() const
    {
        QStringList shown;
        for (const auto& s : m_dialogs.m_shown)
            shown << s.kind + "|" + s.title + "|" + s.text;
        return shown;
    }
    QString tableLine(int hole, const QString& mean, const QString& max) const
    {
        const nyV3d& p = m_scene->m_holes.at(hole)->pivotPosition;
        const QString s = "       ";
        return QString::number(hole) + s + QString::number(p.x, 'g', 6) + s +
               QString::number(p.y, 'g', 6) + s + QString::number(p.z, 'g', 6) + s + mean + s +
               max + "\r\n";
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    QWidget m_window;
    std::unique_ptr<nyNetScene> m_scene;
};

TEST_F(ForcesOverCloudTest, WritesTheLogBlockTheSeriesAndTheTable)
{
    open();
    writeCloud();
    nyGapField before;
    m_scene->initialGapField(before);
    const QString folder = m_dir.file("cloud");

    m_scene->calculateForcesForGapCloud(recordProgress, folder, m_dir.file("forces"), 0.1f);

    const QString block = "\r\n\r\nNEW TEST:\r\n" + folder +
                          "\r\nDelta = 0.1\r\nNumFast = 2\r\nd 4.8  \r\n"
                          "a.bin  27.000\r\nB.bin  15.000\r\nc.bin  35.000\r\n";
    EXPECT_EQ(text("gaps_TEST/_forces_INFO.txt"), block);
    // Each file's own force, in file order (not the running maximum 7 15 15 / 27 27 35).
    EXPECT_EQ(series(0), "7 15 5 ");
    EXPECT_EQ(series(1), "27 0 35 ");
    // Mean = sum / files; ".txt" added to the table name.
    EXPECT_EQ(net()->m_holeMeanForces, (QVector<float>{9.0f, 62.0f / 3.0f}));
    EXPECT_EQ(net()->m_holeMaxForces, (QVector<float>{15.0f, 35.0f}));
    EXPECT_EQ(net()->m_holeForceCounts, (QVector<qint32>{3, 3}));
    EXPECT_EQ(text("forces.txt"), "HoleId,  X,  Y,  Z,  MeanForce,  MaxForce:\r\n" +
                                      tableLine(0, "9", "15") + tableLine(1, "20.6667", "35"));
    EXPECT_EQ(s_progress, (QVector<QPair<int, int>>{{0, 0}, {2, 85}, {2, 170}, {2, 256}, {1, 0}}));
    EXPECT_EQ(boxes(), QStringList{"information|Calculate forces for cloud of gaps|Forces are "
                                   "calculated"});
    // The initial gaps as before the run, the model to be computed, the fixtures unchanged.
    nyGapField after;
    m_scene->initialGapField(after);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(m_scene->m_needsComputation);
    EXPECT_EQ(m_scene->stageFixtureCount(), 2);

    // A second run appends a block but starts the series afresh; a table name holding ".txt"
    // anywhere is used unchanged; a stray file in the series folder goes.
    m_dir.write("gaps_TEST/Forces_histograms/forces_in_hole_7.txt", "1 2 ");
    m_scene->calculateForcesForGapCloud(nullptr, folder, m_dir.file("t.txt.out"), 0.1f);
    EXPECT_EQ(text("gaps_TEST/_forces_INFO.txt"), block + block);
    EXPECT_EQ(series(0), "7 15 5 ");
    EXPECT_FALSE(QFile::exists(m_dir.file("gaps_TEST/Forces_histograms/forces_in_hole_7.txt")));
    EXPECT_TRUE(QFile::exists(m_dir.file("t.txt.out")));
    EXPECT_FALSE(QFile::exists(m_dir.file("t.txt.out.txt")));
}

TEST_F(ForcesOverCloudTest, ThreeDModeAddsTheTangentialGapToTheDeltaLine)
{
    open(true);
    writeGapFile("one.bin", 0.248f, 0.632f);
    m_scene->calculateForcesForGapCloud(nullptr, m_dir.file("cloud"), m_dir.file("t"), 0.0f);
    EXPECT_EQ(text("gaps_TEST/_forces_INFO.txt"),
              "\r\n\r\nNEW TEST:\r\n" + m_dir.file("cloud") +
                  "\r\nDelta = 0, Tau = 0.2\r\nNumFast = 2\r\nd 4.8  \r\none.bin  32.000\r\n");
    // One file: the mean is that file's force.
    EXPECT_EQ(series(1), "32 ");
    EXPECT_EQ(net()->m_holeMeanForces, (QVector<float>{12.0f, 32.0f}));
}

TEST_F(ForcesOverCloudTest, HolesWithoutFastenerGetZeroes)
{
    open();
    ASSERT_TRUE(m_scene->removeStageFixture(1, false));
    writeGapFile("a.bin", 0.248f, 0.632f);
    writeGapFile("b.bin", 0.4f, 0.9f);
    m_scene->calculateForcesForGapCloud(nullptr, m_dir.file("cloud"), m_dir.file("t"), 0.0f);
    const bool firstKept = m_scene->m_holes.at(0)->installedFixture != nullptr;
    EXPECT_EQ(series(firstKept ? 1 : 0), "0 0 ");
    EXPECT_EQ(net()->m_holeMeanForces.at(firstKept ? 1 : 0), 0.0f);
    EXPECT_EQ(net()->m_holeMaxForces.at(firstKept ? 1 : 0), 0.0f);
}

TEST_F(ForcesOverCloudTest, AnEmptyCloudWarnsAndWritesNothing)
{
    open();
    m_dir.write("cloud/notes.txt", "x");
    m_dir.write("cloud/x.bin.old", "x");
    m_scene->calculateForcesForGapCloud(recordProgress, m_dir.file("cloud"), m_dir.file("t"), 0.0f);
    EXPECT_EQ(boxes(), QStringList{"warning|Choose folder|Cannot  read gap from this folder"});
    EXPECT_FALSE(QFile::exists(m_dir.file("gaps_TEST/_forces_INFO.txt")));
    EXPECT_FALSE(QFile::exists(m_dir.file("t.txt")));
    EXPECT_TRUE(s_progress.isEmpty());
}

// A table that cannot be written is reported in place of "Forces are calculated".
TEST_F(ForcesOverCloudTest, ATableThatCannotBeWrittenIsReported)
{
    open();
    writeGapFile("a.bin", 0.248f, 0.632f);
    const QString table = m_dir.file("missing/forces");
    m_scene->calculateForcesForGapCloud(nullptr, m_dir.file("cloud"), table, 0.0f);
    EXPECT_EQ(boxes(), QStringList{"critical|Calculate forces for cloud of gaps|Cannot write the "
                                   "table of forces to " +
                                   table + ".txt"});
    EXPECT_FALSE(QFile::exists(table + ".txt"));
    // A run without its table is no result: its log block and histograms are not written.
    EXPECT_FALSE(QFile::exists(m_dir.file("gaps_TEST/_forces_INFO.txt")));
    EXPECT_EQ(series(0), "");
}

TEST_F(ForcesOverCloudTest, AnUnreadableFileEndsTheRunWithTheGapsRestored)
{
    open();
    writeGapFile("a.bin", 0.248f, 0.632f);
    m_dir.write("cloud/b.bin", "truncated");
    writeGapFile("c.bin", 0.2f, 0.8f);
    nyGapField before;
    m_scene->initialGapField(before);
    const Lists earlier = giveEarlierLists();

    m_scene->calculateForcesForGapCloud(recordProgress, m_dir.file("cloud"), m_dir.file("t"), 0.0f);

    // The forces shown are those from before the run, not the sums of the file it computed.
    EXPECT_TRUE(lists() == earlier);
    // A run that fails writes nothing: no log, histogram or table, and no final box.
    EXPECT_FALSE(QFile::exists(m_dir.file("gaps_TEST/_forces_INFO.txt")));
    EXPECT_EQ(series(0), "");
    EXPECT_FALSE(QFile::exists(m_dir.file("t.txt")));
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "critical");
    EXPECT_TRUE(m_dialogs.m_shown[0].text.contains("b.bin"));
    // The mend: the saved gaps back and the progress stopped.
    nyGapField after;
    m_scene->initialGapField(after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(s_progress, (QVector<QPair<int, int>>{{0, 0}, {2, 85}, {1, 0}}));
}

// A force computation that fails on a member (here the combination that the solvers refuse,
// chosen once the first file was computed) ends the run there: nothing is written (no log
// line, series value or table, also none for the files before it) and no "Forces are
// calculated"; the solver's box and one box naming the file; the gaps put back.
TEST_F(ForcesOverCloudTest, AFailedForceComputationEndsTheRunWithoutTable)
{
    open();
    writeGapFile("a.bin", 0.248f, 0.632f);
    writeGapFile("b.bin", 0.2f, 0.8f);
    writeGapFile("c.bin", 0.4f, 0.1f);
    nyGapField before;
    m_scene->initialGapField(before);
    const Lists earlier = giveEarlierLists();
    s_onProgress = [this] {
        if (s_progress.last().first != 2)
            return;
        m_scene->m_relative = true;
        m_scene->m_solverMethod = nyIPM;
    };

    m_scene->calculateForcesForGapCloud(recordProgress, m_dir.file("cloud"), m_dir.file("t"), 0.0f);

    EXPECT_FALSE(QFile::exists(m_dir.file("gaps_TEST/_forces_INFO.txt")));
    EXPECT_EQ(series(0), "");
    EXPECT_EQ(series(1), "");
    EXPECT_FALSE(QFile::exists(m_dir.file("t.txt")));
    EXPECT_EQ(boxes(),
              (QStringList{"warning|Warning|" + solveStatusWarningText(),
                           "critical|Calculate forces for cloud of gaps|The forces cannot "
                           "be computed for the gap file " +
                               m_dir.file("cloud") + "/b.bin: no table of forces is written."}));
    EXPECT_TRUE(lists() == earlier);
    nyGapField after;
    m_scene->initialGapField(after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(s_progress, (QVector<QPair<int, int>>{{0, 0}, {2, 85}, {1, 0}}));
}

// "Force info" plots the forces each run wrote, read from the log the runs appended: gap files
// whose names hold blanks (one and two in a row), and two runs over the same folder with the
// same Delta and fastener count, so that both cases read alike, but other gaps.
TEST_F(ForcesOverCloudTest, ForceInfoPlotsTheForcesOfTheChosenRun)
{
    open();
    const QString folder = m_dir.file("cloud");
    // One fastener group (both holes 4.8): a file's force is the larger of 50 (g - 0.1).
    struct File
    {
        const char* name;
        float first, second;
    };
    const File runs[2][3] = {
        {{"m1 first.bin", 2.96f, 0.1f},
         {"m2  two blanks.bin", 0.2f, 1.4f},
         {"m3.bin", 0.1f, 2.34f}},
        {{"m1 first.bin", 1.1f, 0.1f}, {"m2  two blanks.bin", 0.1f, 0.5f}, {"m3.bin", 0.9f, 0.1f}},
    };
    const QVector<float> forces[2] = {{143, 65, 112}, {50, 20, 40}};
    for (const auto& run : runs) {
        for (const File& f : run)
            writeGapFile(f.name, f.first, f.second);
        m_scene->calculateForcesForGapCloud(nullptr, folder, m_dir.file("t"), 0.1f);
    }
    // What the runs wrote: each file's force on its line, after its full name.
    const QString log = text("gaps_TEST/_forces_INFO.txt");
    ASSERT_TRUE(log.contains("m1 first.bin  143.000\r\nm2  two blanks.bin  65.000\r\n"
                             "m3.bin  112.000\r\n"))
        << log.toStdString();
    ASSERT_TRUE(log.contains("m1 first.bin  50.000\r\nm2  two blanks.bin  20.000\r\n"
                             "m3.bin  40.000\r\n"));

    nyWinDialogPlot dialog(m_scene.get(), nullptr);
    dialog.plotTypeBox()->setCurrentIndex(2);
    ASSERT_EQ(dialog.caseBox()->count(), 2);
    const QString key = folder + ", Delta = 0.1, NumFast = 2";
    EXPECT_EQ(dialog.caseBox()->itemText(0), key);
    EXPECT_EQ(dialog.caseBox()->itemText(1), key);
    for (const int run : {1, 0}) {
        SCOPED_TRACE(run);
        dialog.caseBox()->setCurrentIndex(run);
        dialog.updateButton()->click();
        ASSERT_EQ(dialog.plot()->plottableCount(), 1);
        auto* bars = qobject_cast<QCPBars*>(dialog.plot()->plottable(0));
        ASSERT_NE(bars, nullptr);
        QVector<double> keys, counts, wantedKeys, wantedCounts;
        QVector<float> range;
        for (auto it = bars->data()->constBegin(); it != bars->data()->constEnd(); ++it) {
            keys << it->key;
            counts << it->value;
        }
        computeHistogram(forces[run], 50, wantedKeys, wantedCounts, range);
        EXPECT_EQ(keys, wantedKeys);
        EXPECT_EQ(counts, wantedCounts);
    }
}

} // namespace
