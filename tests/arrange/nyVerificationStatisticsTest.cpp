#include "arrange/nyGapVerificationResult.h"
#include "arrange/nyVerificationCurve.h"
#include "arrange/nyVerifyInNodesTable.h"

#include "nyLogCapture.h"
#include "nyNetBuilder.h"
#include "nyRecordingServices.h"
#include "nyTestDir.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

using Counts = QVector<qint32>;
using Gaps = QVector<float>;

TEST(CountGapsBelowBounds, CumulativeBinsAndTotals)
{
    struct Row
    {
        const char* name;
        Gaps gaps;
        Gaps bounds;
        Counts counts;
    };
    const Row rows[] = {
        {"a gap on a bound counts under it; negative under every bound; NaN nowhere",
         {-0.5f, 0.1f, 0.15f, 0.2f, 0.25f, kNaN},
         {0.1f, 0.2f},
         {2, 4, 1}},
        {"no gaps", {}, {0.1f, 0.2f}, {0, 0, 0}},
        {"only NaN", {kNaN, kNaN}, {0.1f, 0.2f, 0.3f}, {0, 0, 0, 0}},
        {"above the last bound only in the last bin",
         {5.0f, 0.3f},
         {0.1f, 0.2f, 0.3f},
         {0, 0, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Counts counts{7, 7, 7, 7, 7, 7};
        Counts totals(row.counts.size(), 1);
        countGapsBelowBounds(row.gaps, row.bounds, counts, totals);
        EXPECT_EQ(counts, row.counts);
        for (int k = 0; k < totals.size(); ++k)
            EXPECT_EQ(totals[k], row.counts[k] + 1);
    }
    // Totals shorter than the bins grow.
    Counts counts, totals;
    countGapsBelowBounds({0.15f}, {0.1f, 0.2f}, counts, totals);
    EXPECT_EQ(totals, (Counts{0, 1, 0}));
}

// Parts Skin, Frame and Doubler; the base net holds the stacks c0 skin/frame, c1 frame/skin,
// c2 doubler/frame and c3 skin/frame/doubler, with the current gaps 0.05, 0.15, 0.3 and
// (0.2, 0.05). The data folder is the temporary current folder.
class VerificationStatistics : public ::testing::Test
{
protected:
    VerificationStatistics()
    {
        m_services.m_dataPath = m_dir.path();
        m_scene.m_project.partCount = 3;
        m_scene.m_project.partNames[0] = "Skin";
        m_scene.m_project.partNames[1] = "Frame";
        m_scene.m_project.partNames[2] = "Doubler";
        m_scene.m_boundGaps = {0.1f, 0.2f};
        nyCalcNet* net = nyTestNet(m_scene, 0);
        const QVector<QVector<qint32>> stacks = {{0, 1}, {1, 0}, {2, 1}, {0, 1, 2}};
        int id = 1;
        for (const QVector<qint32>& parts : stacks) {
            QVector<qint32> nodes;
            for (const qint32 p : parts)
                nodes.append(nyTestAddNode(m_scene, net, p, id++));
            nyTestAddStack(m_scene, net, nodes, {}, {});
        }
        setGaps({0.05f, 0.15f, 0.3f, 0.2f, 0.05f});
    }

    // The current gaps of all pairs in table order.
    void setGaps(const Gaps& gaps)
    {
        int i = 0;
        for (int c = 0; c < m_scene.m_complexNodes.size(); ++c) {
            nyComplexNode stack = m_scene.complexNode(c);
            for (nyNodePairGap& pair : stack.m_pairs)
                pair.gap = gaps.value(i++);
            m_scene.setComplexNode(c, stack);
        }
    }

    // The values of a gap file in table order; empty when it does not fit the model.
    Gaps gapFile(const QString& path) const
    {
        Gaps all;
        for (const QVector<float>& stack : m_scene.readGapBin(path))
            all += stack;
        return all;
    }

    Gaps initialGaps() const
    {
        nyGapField field;
        m_scene.initialGapField(field);
        Gaps all;
        for (const QVector<float>& stack : field)
            all += stack;
        return all;
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyNetScene m_scene{nullptr};
};

} // namespace

TEST_F(VerificationStatistics, TableAndShortLinesByteForByte)
{
    nyGapVerificationResult all(&m_scene, false);
    ASSERT_EQ(all.m_binCount, 3);

    // 0.05, 0.05 under 0.1; four under 0.2; 0.3 above.
    all.update();
    EXPECT_EQ(all.m_gaps, (Gaps{0.05f, 0.15f, 0.3f, 0.2f, 0.05f}));
    EXPECT_EQ(all.m_stepCounts, (Counts{2, 4, 1}));
    all.writeShortLine(m_dir.file("short.txt"), "file_1.bin");
    EXPECT_EQ(m_dir.read("short.txt"), QByteArray(" file_1.bin All_slots N = 5\r\n"
                                                  "    40.00    80.00\r\n"));

    setGaps({0.5f, 0.5f, 0.01f, 0.5f, 0.5f});
    all.update();
    EXPECT_EQ(all.m_totals, (Counts{3, 5, 5}));
    all.writeShortLine(m_dir.file("short.txt"), "file_2.bin");
    EXPECT_TRUE(m_dir.read("short.txt")
                    .endsWith(" file_2.bin All_slots N = 5\r\n"
                              "    20.00    20.00\r\n"));

    // N = the last two totals = 10.
    all.writeTableLine(m_dir.file("table.txt"));
    EXPECT_EQ(m_dir.read("table.txt"), QByteArray("      All_slots       30.00    50.00\r\n"));

    // The example of the table format: totals 3, 9, 3.
    all.m_totals = {3, 9, 3};
    all.writeTableLine(m_dir.file("example.txt"));
    EXPECT_EQ(m_dir.read("example.txt"), QByteArray("      All_slots       25.00    75.00\r\n"));

    // An empty result writes nothing.
    nyGapVerificationResult empty;
    empty.update();
    empty.writeTableLine(m_dir.file("empty.txt"));
    empty.writeShortLine(m_dir.file("empty.txt"), "x");
    EXPECT_FALSE(QFile::exists(m_dir.file("empty.txt")));
}

TEST_F(VerificationStatistics, DefaultBoundsGiveFiftySevenColumns)
{
    m_scene.m_boundGaps = nyNetScene::defaultBoundGaps();
    nyGapVerificationResult all(&m_scene, false);
    EXPECT_EQ(all.m_binCount, 58);
    all.update();
    all.writeTableLine(m_dir.file("table.txt"));
    const QList<QByteArray> columns = m_dir.read("table.txt").trimmed().split(' ');
    QList<QByteArray> values;
    for (const QByteArray& c : columns)
        if (!c.isEmpty() && c != "All_slots")
            values.append(c);
    ASSERT_EQ(values.size(), 57);
    for (int k = 1; k < values.size(); ++k)
        EXPECT_LE(values[k - 1].toDouble(), values[k].toDouble()) << k;
    EXPECT_EQ(values.last(), QByteArray("100.00"));
}

TEST_F(VerificationStatistics, SlotsMatchPartWordsInEitherOrderAndCase)
{
    struct Row
    {
        QString first, second;
        Gaps gaps;
    };
    const Row rows[] = {
        {"skin", "FRAME", {0.05f, 0.15f, 0.2f}},
        {"oubl", "fram", {0.3f, 0.05f}},
        {"wing", "spar", {}},
    };
    for (const Row& row : rows) {
        nyGapVerificationResult slot(&m_scene, row.first, row.second, false);
        slot.update();
        EXPECT_EQ(slot.m_gaps, row.gaps) << qPrintable(row.first);
    }
    // A slot that matched nothing prints not-a-number.
    nyGapVerificationResult none(&m_scene, "wing", "spar", false);
    none.update();
    none.writeTableLine(m_dir.file("table.txt"));
    EXPECT_EQ(m_dir.read("table.txt"), QByteArray("      wing/spar    nan    nan\r\n"));
    none.writeShortLine(m_dir.file("short.txt"), "f.bin");
    EXPECT_EQ(m_dir.read("short.txt"), QByteArray(" f.bin wing/spar N = 0\r\n    nan    nan\r\n"));
}

TEST_F(VerificationStatistics, TrialNodesAndEmptyHoles)
{
    m_scene.m_useTrialNodes = true;
    m_scene.m_trialNodeIds = {3, 1, 2};

    // Hole 0 empty on c2, hole 1 holds a fastener on c3, hole 2 has no node on the net, hole 3
    // an index outside the table, hole 4 a stack the trial nodes leave out.
    nyFastenerTerm fastener;
    const QVector<QVector<int>> holeNodes = {{2}, {3}, {}, {99}, {0}};
    for (int h = 0; h < holeNodes.size(); ++h) {
        auto* hole = new nyHoleTerm;
        hole->netComplexNodes = holeNodes[h];
        if (h == 1)
            hole->installedFixture = &fastener;
        m_scene.m_holes.append(hole);
    }

    nyLogCapture log;
    nyGapVerificationResult all(&m_scene, true);
    all.update();
    EXPECT_EQ(all.m_gaps, (Gaps{0.15f, 0.3f, 0.2f, 0.05f}));
    EXPECT_EQ(all.m_holeGaps, Gaps{0.3f});
    EXPECT_EQ(all.m_holeTotals, (Counts{0, 0, 1}));
    EXPECT_EQ(log.lines(), (QStringList{" Hole0", " Hole1", " Hole2", " Hole3", " Hole4"}));

    all.writeTableLine(m_dir.file("table.txt"));
    EXPECT_EQ(m_dir.read("table.txt"), QByteArray("      All_slots       25.00    75.00\r\n"
                                                  "Holes_All_slots       0.00    0.00\r\n"));

    // A slot result takes the holes' pairs by the same rule.
    nyGapVerificationResult slot(&m_scene, "frame", "doubler", true);
    slot.update();
    EXPECT_EQ(slot.m_gaps, (Gaps{0.3f, 0.05f}));
    EXPECT_EQ(slot.m_holeGaps, Gaps{0.3f});
}

TEST_F(VerificationStatistics, PointTableAccumulatesAndSavesSevenGapFiles)
{
    // Two files with "Mean" in their name count as earlier runs; others do not.
    const QString folder = m_dir.file("cloud/Verify in nodes/");
    ASSERT_TRUE(QDir().mkpath(folder + "Mean folder"));
    ASSERT_TRUE(m_dir.write("cloud/Verify in nodes/Ver0 Mean numFE=0.bin", "x"));
    ASSERT_TRUE(m_dir.write("cloud/Verify in nodes/notes Mean.txt", "x"));
    ASSERT_TRUE(m_dir.write("cloud/Verify in nodes/Ver0 mean.bin", "x"));

    // Two installed fixtures.
    auto* stage = new nyOperationStage;
    stage->addFixture(new nyFastenerTerm);
    stage->addFixture(new nyFastenerTerm);
    m_scene.appendStage(stage);
    m_scene.m_currentStage = 0;
    stage->setCurrent(true);

    // Positions: c0, c2 and the two pairs of c3; c1 is left out.
    m_scene.m_useTrialNodes = true;
    m_scene.m_trialNodeIds = {0, 2, 3};
    nyVerifyInNodesTable table(&m_scene, m_dir.file("cloud"));
    EXPECT_EQ(table.m_folder, folder);
    EXPECT_EQ(table.m_runNumber, 2);

    setGaps({0.05f, 9.0f, 0.3f, 0.2f, 0.05f});
    table.accumulate();
    setGaps({0.5f, 9.0f, -1.0f, 0.35f, kNaN});
    table.accumulate();
    EXPECT_EQ(table.m_accumulations, 2);
    ASSERT_EQ(table.m_sum.size(), 4);

    // Counts per threshold 0.05, 0.1, 0.2, 0.3, 0.4 and position; halved when saved.
    const float counts[5][4] = {
        {1, 1, 2, 0}, {1, 1, 2, 0}, {1, 1, 1, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}};
    const Gaps mean = {(0.05f + 0.5f) / 2, 0.3f / 2, (0.2f + 0.35f) / 2, 0.05f / 2};
    const Gaps max = {0.5f, 0.3f, 0.35f, 0.05f};
    // The statistic at the positions, 0 at c1, in table order.
    auto inTable = [](const Gaps& p) { return Gaps{p[0], 0.0f, p[1], p[2], p[3]}; };
    auto share = [&](int k) {
        Gaps p;
        for (int j = 0; j < 4; ++j)
            p.append(counts[k][j] / 2.0f);
        return inTable(p);
    };

    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save); // a second save does not divide again
        table.saveAsGapFiles();
        const QStringList names = {"Ver2 Perc b=0.05 numFE=2.bin", "Ver2 Perc b=0.1 numFE=2.bin",
                                   "Ver2 Perc b=0.2 numFE=2.bin",  "Ver2 Mean numFE=2.bin",
                                   "Ver2 Perc b=0.3 numFE=2.bin",  "Ver2 Perc b=0.4 numFE=2.bin",
                                   "Ver2 Max numFE=2.bin"};
        const QVector<Gaps> expected = {share(0), share(1), share(2),    inTable(mean),
                                        share(3), share(4), inTable(max)};
        for (int i = 0; i < names.size(); ++i) {
            const Gaps values = gapFile(folder + names[i]);
            ASSERT_EQ(values.size(), 5) << qPrintable(names[i]);
            for (int j = 0; j < 5; ++j)
                EXPECT_FLOAT_EQ(values[j], expected[i][j]) << qPrintable(names[i]) << " " << j;
        }
        // The last statistic written stays in the scene's initial gaps.
        EXPECT_EQ(initialGaps(), inTable(max));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3 + 7);

    // The next run counts this run's mean file.
    EXPECT_EQ(nyVerifyInNodesTable(&m_scene, m_dir.file("cloud")).m_runNumber, 3);
}

// A project of two nets: the per-point statistics cover the stacks of the current net only, and
// every other stack gets 0 in every file, whatever initial gap the last gap file left there.
// Each file is checked against the statistics computed here from the gaps of the solutions.
TEST_F(VerificationStatistics, PointTableOfSeveralNetsHoldsStatisticsOnly)
{
    // A further net with the stacks c4 skin/frame and c5 frame/doubler.
    nyCalcNet* further = nyTestNet(m_scene, 1);
    const int c4 = nyTestAddStack(
        m_scene, further,
        {nyTestAddNode(m_scene, further, 0, 11), nyTestAddNode(m_scene, further, 1, 12)}, {}, {});
    const int c5 = nyTestAddStack(
        m_scene, further,
        {nyTestAddNode(m_scene, further, 1, 13), nyTestAddNode(m_scene, further, 2, 14)}, {}, {});
    ASSERT_EQ(c5, c4 + 1);
    const int pairs = 7; // c0 1, c1 1, c2 1, c3 2, c4 1, c5 1

    // The current gaps of two solutions in table order, and a last gap file's initial gaps.
    const QVector<Gaps> solutions = {{0.05f, 0.15f, 0.3f, 0.2f, 0.05f, 0.45f, 0.12f},
                                     {0.5f, 0.01f, 0.25f, 0.35f, 0.0f, 0.07f, 0.41f}};
    const float lastFile = 0.61f;
    const float thresholds[] = {0.05f, 0.1f, 0.2f, 0.3f, 0.4f};

    struct Case
    {
        const char* name;
        bool furtherCurrent;
        int first, count; // the current net's pairs in table order
    };
    const Case cases[] = {{"the base net current", false, 0, 5},
                          {"the further net current", true, 5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        further->m_active = c.furtherCurrent;
        ASSERT_EQ(m_scene.m_multinet->currentNet(),
                  c.furtherCurrent ? further : m_scene.m_multinet->m_baseNet);
        nyGapField field;
        m_scene.initialGapField(field);
        for (QVector<float>& stack : field)
            stack.fill(lastFile);
        m_scene.setInitialGapField(field);

        const QString cloud = m_dir.file(QString("cloud %1").arg(c.furtherCurrent));
        nyVerifyInNodesTable table(&m_scene, cloud);
        for (const Gaps& gaps : solutions) {
            setGaps(gaps);
            table.accumulate();
        }
        table.saveAsGapFiles();

        // The statistic of each pair of the current net over the solutions; 0 elsewhere.
        const auto expected = [&](const std::function<float(const Gaps&)>& statistic) {
            Gaps values(pairs, 0.0f);
            for (int j = c.first; j < c.first + c.count; ++j) {
                Gaps series;
                for (const Gaps& gaps : solutions)
                    series << gaps[j];
                values[j] = statistic(series);
            }
            return values;
        };
        const auto share = [&](float t) {
            return expected([t](const Gaps& series) {
                float above = 0.0f;
                for (const float v : series)
                    above += v > t ? 1.0f : 0.0f;
                return above / float(series.size());
            });
        };
        const QVector<std::pair<QString, Gaps>> files = {
            {"Ver0 Perc b=0.05 numFE=0.bin", share(thresholds[0])},
            {"Ver0 Perc b=0.1 numFE=0.bin", share(thresholds[1])},
            {"Ver0 Perc b=0.2 numFE=0.bin", share(thresholds[2])},
            {"Ver0 Mean numFE=0.bin", expected([](const Gaps& series) {
                 float sum = 0.0f;
                 for (const float v : series)
                     sum += v;
                 return sum / float(series.size());
             })},
            {"Ver0 Perc b=0.3 numFE=0.bin", share(thresholds[3])},
            {"Ver0 Perc b=0.4 numFE=0.bin", share(thresholds[4])},
            {"Ver0 Max numFE=0.bin", expected([](const Gaps& series) {
                 return *std::max_element(series.cbegin(), series.cend());
             })},
        };
        for (const auto& [name, values] : files) {
            const Gaps read = gapFile(cloud + "/Verify in nodes/" + name);
            ASSERT_EQ(read.size(), pairs) << qPrintable(name);
            for (int j = 0; j < pairs; ++j)
                EXPECT_FLOAT_EQ(read[j], values[j]) << qPrintable(name) << " pair " << j;
        }
    }
}

TEST_F(VerificationStatistics, PointTableWithoutAccumulationWritesNothing)
{
    nyVerifyInNodesTable table(&m_scene, m_dir.file("new cloud"));
    EXPECT_EQ(table.m_runNumber, 0);
    EXPECT_TRUE(QDir(m_dir.file("new cloud/Verify in nodes")).exists());
    const Gaps before = initialGaps();
    table.saveAsGapFiles();
    EXPECT_TRUE(QDir(m_dir.file("new cloud/Verify in nodes")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(initialGaps(), before);
}

TEST_F(VerificationStatistics, CurveAccumulatesWritesAndReadsBack)
{
    nyVerificationCurve curve(m_dir.file("any cloud"));
    EXPECT_EQ(curve.m_file, m_dir.path() + "/gaps_TEST/Verify_results/results_data.txt");

    // Before any accumulation: the empty record, which cannot be read back.
    ASSERT_TRUE(curve.write());
    EXPECT_EQ(m_dir.read("gaps_TEST/Verify_results/results_data.txt"), QByteArray("0 0 0\r\n\r\n"));
    nyVerificationCurve reader;
    EXPECT_FALSE(readVerificationCurveTable(reader));

    curve.accumulate({});
    EXPECT_TRUE(curve.m_points.isEmpty());
    // 0 falls into point 1 (centre above 0), 2.0 into the last point; a negative value
    // changes nothing; 2.5 counts without a bin.
    curve.accumulate({0.0f, 2.0f, -0.5f, 2.5f, 0.015f});
    ASSERT_EQ(curve.m_points.size(), 202);
    EXPECT_LT(curve.m_points[0].x, 0.0f);
    EXPECT_GT(curve.m_points[1].x, 0.0f);
    EXPECT_EQ(curve.m_points[1].y, 1.0f);
    EXPECT_EQ(curve.m_points[201].y, 1.0f);
    float binned = 0.0f;
    for (const nyVerificationCurve::Point& p : curve.m_points)
        binned += p.y;
    EXPECT_EQ(binned, 3.0f);
    EXPECT_EQ(curve.m_count, 4.0f);
    EXPECT_FLOAT_EQ(curve.m_sum, 4.515f);
    EXPECT_FLOAT_EQ(curve.m_sumSquares, 10.250225f);

    // The y values accumulate over calls.
    curve.accumulate({0.001f});
    EXPECT_EQ(curve.m_points[1].y, 2.0f);

    ASSERT_TRUE(curve.write());
    const QByteArray bytes = m_dir.read("gaps_TEST/Verify_results/results_data.txt");
    // The sums as floats in the fewest digits from 6 that give them back.
    EXPECT_TRUE(bytes.startsWith("4.516 10.250226 5\r\n")) << bytes.left(40).constData();
    EXPECT_EQ(bytes.count("\r\n"), 2);
    EXPECT_FALSE(bytes.endsWith("\n"));
    ASSERT_TRUE(readVerificationCurveTable(reader));
    EXPECT_EQ(reader.m_count, 5.0f);
    ASSERT_EQ(reader.m_points.size(), 202);
    for (int k = 0; k < 202; ++k) {
        EXPECT_EQ(reader.m_points[k].y, curve.m_points[k].y) << k;
        EXPECT_NEAR(reader.m_points[k].x, curve.m_points[k].x, 1e-5f) << k;
    }

    // A second write replaces the record.
    curve.accumulate({1.0f});
    ASSERT_TRUE(curve.write());
    EXPECT_EQ(m_dir.read("gaps_TEST/Verify_results/results_data.txt").count("\r\n"), 2);
    ASSERT_TRUE(readVerificationCurveTable(reader));
    EXPECT_EQ(reader.m_count, 6.0f);
}

// A cloud of thousands of gap files gives more values than a float counts (2^24): the count and
// the bin counts go on one by one, the sums keep their digits, and the file gives them back, so
// that the curve drawn from it ends at 1.
TEST_F(VerificationStatistics, CurveCountsAndSumsBeyondWhatAFloatHolds)
{
    const double tenth = double(0.1f);
    nyVerificationCurve curve;
    // A million tenths: single-precision sums drift by more than a percent.
    const QVector<float> tenths(1000, 0.1f);
    for (int i = 0; i < 1000; ++i)
        curve.accumulate(tenths);
    EXPECT_EQ(curve.m_count, 1000000);
    EXPECT_NEAR(double(curve.m_sum), 1e6 * tenth, 1e-9 * 1e6 * tenth);
    EXPECT_NEAR(double(curve.m_sumSquares), 1e6 * tenth * tenth, 1e-9 * 1e6 * tenth * tenth);

    // Past 2^24 values (the state of a long run, set directly), each value still counts: an
    // even batch, which a float would still sum exactly, then a single value, which makes the
    // counts odd numbers that no float holds.
    const int bin = 11; // the tenth's bin: (0.0995, 0.1094]
    ASSERT_EQ(curve.m_points[bin].y, 1000000);
    curve.m_count = 1 << 24;
    curve.m_points[bin].y = 1 << 24;
    curve.accumulate(tenths);
    EXPECT_EQ(curve.m_count, (1 << 24) + 1000);
    EXPECT_EQ(curve.m_points[bin].y, (1 << 24) + 1000);
    curve.accumulate({0.1f});
    EXPECT_EQ(curve.m_count, (1 << 24) + 1001);
    EXPECT_EQ(curve.m_points[bin].y, (1 << 24) + 1001);

    ASSERT_TRUE(curve.write());
    const QByteArray bytes = m_dir.read("gaps_TEST/Verify_results/results_data.txt");
    EXPECT_TRUE(bytes.split('\r').value(0).endsWith(" 16778217")) << bytes.left(60).constData();
    nyVerificationCurve reader;
    ASSERT_TRUE(readVerificationCurveTable(reader));
    EXPECT_EQ(reader.m_count, (1 << 24) + 1001);
    EXPECT_EQ(reader.m_points[bin].y, (1 << 24) + 1001);
    double binned = 0.0;
    for (const nyVerificationCurve::Point& p : reader.m_points)
        binned += double(p.y);
    EXPECT_EQ(binned / double(reader.m_count), 1.0);
    EXPECT_NEAR(double(reader.m_sum) / 1001001.0, tenth, 1e-7 * tenth);
}

// Results files as written before the count was exact keep reading; a count that is not a whole
// number of values is refused, and the curve keeps what it held.
TEST_F(VerificationStatistics, CurveReaderTakesWholeCountsOnly)
{
    const struct
    {
        const char* head;
        bool reads;
        qint64 count;
    } cases[] = {
        {"4.516 10.2502 5", true, 5},
        {"1.6e+06 170000 1.67772e+07", true, 16777200},
        {"1 2 16778216", true, 16778216},
        {"1 2 2.5", false, 0},
        {"1 2 -3", false, 0},
        {"1 2 1e300", false, 0},
    };
    ASSERT_TRUE(QDir().mkpath(m_dir.file("gaps_TEST/Verify_results")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        ASSERT_TRUE(m_dir.write("gaps_TEST/Verify_results/results_data.txt",
                                QByteArray(c.head) + "\r\n0.1 0.2 \r\n3 2 \r\n"));
        nyVerificationCurve curve;
        curve.m_count = 7;
        curve.m_points = {{0.5f, 9.0}};
        EXPECT_EQ(readVerificationCurveTable(curve), c.reads);
        EXPECT_EQ(curve.m_count, c.reads ? c.count : 7);
        EXPECT_EQ(curve.m_points.size(), c.reads ? 2 : 1);
    }
}
