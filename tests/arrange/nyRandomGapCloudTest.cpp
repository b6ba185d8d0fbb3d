#include "arrange/nyRandomGapCloud.h"
#include "arrange/nyRandomGapField.h"

#include "core/nyRandom.h"

#include "nyLogCapture.h"
#include "nyRecordingServices.h"
#include "nyTestDir.h"
#include "tests/nets/nyNetTestModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>

namespace {

TEST(RandomGapCloud, FolderNames)
{
    struct Row
    {
        QString up, low;
        float amplitude, alpha, beta;
        bool isotropic;
        int tests;
        float terms;
        QString expected;
    };
    const Row rows[] = {
        {"skin", "splice", 5.0f, 0.0025f, 0.0025f, true, 200, 200.0f,
         "randGap_skin_splice_g=5._a=0.0025_n = 200"},
        {"skin", "splice", 0.5f, 0.01f, 0.02f, false, 100, 300.0f,
         "randGap_skin_splice_g=0.5_a=0.010_b=0.020_n = 100_niter=300"},
        // Amplitude 1 keeps its point; terms are truncated, 200.9 counts as 200.
        {"skin", "splice", 1.0f, 0.1f, 0.1f, true, 0, 200.9f,
         "randGap_skin_splice_g=1._a=0.100_n = 0"},
        // A part name ending in zeros loses two of them.
        {"frame100", "web", 2.25f, 0.00001f, 0.5f, true, 5, 200.0f,
         "randGap_frame1_web_g=2.25_a=0.00001_n = 5"},
        // Separators in part names cannot make the name leave its folder.
        {"a/b", "c\\d", 3.0f, 0.2f, 0.2f, true, 1, 150.0f,
         "randGap_a_b_c_d_g=3._a=0.200_n = 1_niter=150"},
        {"..", "web", 3.0f, 0.2f, 0.2f, true, 1, 200.0f, ""},
        {"skin", "x..", 3.0f, 0.2f, 0.2f, true, 1, 200.0f, ""},
    };
    for (const Row& row : rows) {
        nyGapSlotSettings s;
        s.amplitude = row.amplitude;
        s.alpha = row.alpha;
        s.beta = row.beta;
        s.isotropic = row.isotropic;
        s.tests = row.tests;
        s.terms = row.terms;
        EXPECT_EQ(gapCloudFolderName(row.up, row.low, s), row.expected) << qPrintable(row.up);
    }
}

// Parts 0 (web), 1 (skin) and 2 (frame) stacked on the base net.
class GapSlot : public ::testing::Test
{
protected:
    GapSlot()
    {
        m_model.m_partNames = QStringList{"web", "skin", "frame"};
        nyCalcNet* net = m_model.net(0);
        // Stack 0: frame over skin; stack 1: web, frame, skin; stack 2: frame, web, skin (the
        // slot parts not next to each other); stack 3: frame over skin again.
        stack(net, {{2, 1.0f, 2.0f, 4.0f}, {1, 1.0f, 2.0f, 3.0f}}, {0.10f});
        stack(net, {{0, 5.0f, 6.0f, 9.0f}, {2, 5.0f, 6.0f, 8.0f}, {1, 5.0f, 6.0f, 7.0f}},
              {0.30f, 0.20f});
        stack(net, {{2, 8.0f, 1.0f, 2.0f}, {0, 8.0f, 1.0f, 1.0f}, {1, 8.0f, 1.0f, 0.0f}},
              {0.40f, 0.50f});
        stack(net, {{2, 3.0f, -1.0f, 1.0f}, {1, 3.0f, -1.0f, 0.5f}}, {0.60f});
        m_settings.upPart = 2;
        m_settings.lowPart = 1;
        // The run seeds from the time of day; every run here starts from one fixed seed (1),
        // so that its fields can be drawn again.
        setRandomSeedClock([] { return QTime(0, 0, 0, 1); });
    }
    ~GapSlot() override { setRandomSeedClock(nullptr); }

    // A cloud of three fields with alpha = beta, under the data folder of the given services.
    bool generateThreeMemberCloud(nyRecordingServices& services, const nyTestDir& dir,
                                  float alphaBeta, float amplitude)
    {
        services.m_dataPath = dir.path();
        m_settings.cloud = true;
        m_settings.tests = 3;
        m_settings.alpha = m_settings.beta = alphaBeta;
        m_settings.amplitude = amplitude;
        return generateGapCloud(m_model, m_settings);
    }

    struct NodeAt
    {
        int part;
        float x, y, z;
    };
    void stack(nyCalcNet* net, const QVector<NodeAt>& nodes, const QVector<float>& gaps)
    {
        QVector<qint32> indices;
        for (const NodeAt& n : nodes)
            indices.append(m_model.addNode(net, n.part, m_nextId++,
                                           nyNetTestModel::v(n.x, n.y, n.z)));
        m_model.addStack(net, indices, QVector<float>(gaps.size(), -1.0f), gaps);
    }
    QVector<float> initialGaps() const
    {
        QVector<float> all;
        for (int i = 0; i < m_model.m_complexNodes.size(); ++i)
            for (const nyNodePairGap& p : m_model.complexNode(i).m_pairs)
                all.append(p.initialGap);
        return all;
    }

    nyNetTestModel m_model;
    nyGapSlotSettings m_settings;
    int m_nextId = 1;
};

TEST_F(GapSlot, CollectsTheLowerPartsNodesOfJoinedStacksLaidOnTheChosenPlane)
{
    QVector<nyV3d> points;
    QVector<float> gaps;
    ASSERT_TRUE(collectSlotPoints(m_model, m_settings, points, gaps));
    // Stack 2 has no frame-skin pair; the points are the skin's (part 1) nodes.
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(gaps, (QVector<float>{0.10f, 0.20f, 0.60f}));
    EXPECT_EQ(points[1].x, 5.0f);
    EXPECT_EQ(points[1].y, 6.0f);
    EXPECT_EQ(points[1].z, 7.0f);

    // X-Z plane and both shears, against the single-precision hand computation.
    m_settings.axes = GAP_AXES_XZ;
    m_settings.angle1 = 30.0;
    m_settings.angle2 = -12.5;
    QVector<nyV3d> sheared;
    QVector<float> again;
    ASSERT_TRUE(collectSlotPoints(m_model, m_settings, sheared, again));
    const float a1 = float(30.0 * double(3.1415927f) / 180.0);
    const float a2 = float(-12.5 * double(3.1415927f) / 180.0);
    const float x = 5.0f + 7.0f * std::tan(a1);
    EXPECT_EQ(sheared[1].x, x);
    EXPECT_EQ(sheared[1].y, 7.0f + x * std::tan(a2));
    EXPECT_EQ(sheared[1].z, 6.0f);

    m_settings.axes = GAP_AXES_YZ;
    m_settings.angle1 = m_settings.angle2 = 0.0;
    QVector<nyV3d> yz;
    ASSERT_TRUE(collectSlotPoints(m_model, m_settings, yz, again));
    EXPECT_EQ(yz[1].x, 6.0f);
    EXPECT_EQ(yz[1].y, 7.0f);
    EXPECT_EQ(yz[1].z, 5.0f);

    // Web and frame are next to each other only in stack 1; web with itself in none.
    m_settings.upPart = 0;
    m_settings.lowPart = 0;
    QVector<nyV3d> none;
    QVector<float> noGaps;
    EXPECT_FALSE(collectSlotPoints(m_model, m_settings, none, noGaps));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(noGaps.isEmpty());
}

TEST_F(GapSlot, ACloudWritesItsFilesAndLeavesTheModelAsItWas)
{
    nyTestDir dir;
    nyLogCapture log;
    nyRecordingServices services;
    const QVector<float> before = initialGaps();
    m_model.m_needsComputation = false;

    ASSERT_TRUE(generateThreeMemberCloud(services, dir, 0.3f, 2.0f));
    const QString folder = dir.path() + "/gaps_TEST/randGap_frame_skin_g=2._a=0.300_n = 3";
    ASSERT_TRUE(QDir(folder).exists());
    EXPECT_EQ(initialGaps(), before);
    EXPECT_FALSE(m_model.m_needsComputation);
    EXPECT_EQ(services.callsStartingWith("progress").size(), 5);

    // Pairs in order: s0 [frame-skin], s1 [web-frame, frame-skin], s2 [frame-web, web-skin],
    // s3 [frame-skin].
    const int slot[] = {0, 2, 5};
    QVector<QVector<float>> files;
    for (int i = 0; i < 3; ++i) {
        const nyGapField field = m_model.readGapBin(folder + "/testGap_" + QString::number(i) +
                                                    ".bin");
        ASSERT_EQ(field.size(), 4) << i;
        QVector<float> flat;
        for (const auto& values : field)
            for (const float v : values)
                flat.append(v);
        ASSERT_EQ(flat.size(), before.size());
        for (const int k : {1, 3, 4})
            EXPECT_EQ(flat[k], before[k]) << i << " " << k;
        for (const int k : slot)
            EXPECT_NE(flat[k], before[k]) << i << " " << k;
        files.append(flat);
        EXPECT_TRUE(QFile::exists(folder + "/txtgap" + QString::number(i) + "_initgap_net0.dat"));
    }
    EXPECT_NE(files[0], files[1]);
    EXPECT_FALSE(QFile::exists(folder + "/testGap_3.bin"));
}

TEST_F(GapSlot, ASeedWhoseFieldDrewAZeroAmplitudeStillGivesEveryMember)
{
    // Seed 96 draws a 0 where the third field's amplitude is drawn; that field used to be NaN
    // and its file set aside as ".bad", leaving two members.
    setRandomSeedClock([] { return QTime::fromMSecsSinceStartOfDay(96); });
    nyTestDir dir;
    nyLogCapture log;
    nyRecordingServices services;
    ASSERT_TRUE(generateThreeMemberCloud(services, dir, 0.2f, 1.0f));
    const QString folder = dir.path() + "/gaps_TEST/randGap_frame_skin_g=1._a=0.200_n = 3";

    EXPECT_EQ(QDir(folder).entryList({"*.bin"}, QDir::Files).size(), 3);
    EXPECT_TRUE(QDir(folder).entryList({"*.bad"}, QDir::Files).isEmpty());
    for (int i = 0; i < 3; ++i) {
        const nyGapField field =
            m_model.readGapBin(folder + "/testGap_" + QString::number(i) + ".bin");
        ASSERT_EQ(field.size(), 4) << i;
        for (const auto& values : field)
            for (const float v : values)
                EXPECT_TRUE(std::isfinite(v)) << i;
    }
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(GapSlot, ModulationAddsToTheGapBeforeTheRunAndASingleGapStaysAndCalculates)
{
    nyTestDir dir;
    nyLogCapture log;
    nyRecordingServices services;
    services.m_dataPath = dir.path();
    const QVector<float> before = initialGaps();

    // A field of amplitude 0 is 0 everywhere: modulated, the gaps stay; replaced, they are 0.
    m_settings.tests = 1;
    m_settings.addToInitial = true;
    int calculated = 0;
    ASSERT_TRUE(generateGapCloud(m_model, m_settings, [&] { ++calculated; }));
    EXPECT_EQ(initialGaps(), before);
    EXPECT_EQ(calculated, 1);
    EXPECT_TRUE(m_model.m_needsComputation);
    EXPECT_EQ(services.m_lastCalcState, 1);
    EXPECT_FALSE(QDir(dir.path() + "/gaps_TEST").exists());

    m_settings.addToInitial = false;
    ASSERT_TRUE(generateGapCloud(m_model, m_settings, [&] { ++calculated; }));
    QVector<float> expected = before;
    expected[0] = expected[2] = expected[5] = 0.0f;
    EXPECT_EQ(initialGaps(), expected);

    // A slot without points: false, nothing calculated.
    m_settings.upPart = m_settings.lowPart = 0;
    EXPECT_FALSE(generateGapCloud(m_model, m_settings, [&] { ++calculated; }));
    EXPECT_EQ(calculated, 2);
}

// No test makes no cloud: nothing is made, not even the cloud's folder.
TEST_F(GapSlot, NoTestsMakeNothing)
{
    nyTestDir dir;
    nyRecordingServices services;
    services.m_dataPath = dir.path();
    m_settings.cloud = true;
    m_settings.tests = 0;
    m_settings.amplitude = 1.0f;
    m_settings.alpha = 0.1f;
    const QVector<float> before = initialGaps();
    EXPECT_FALSE(generateGapCloud(m_model, m_settings));
    EXPECT_FALSE(QDir(dir.path() + "/gaps_TEST").exists());
    EXPECT_EQ(initialGaps(), before);

    // A refused part name makes nothing either.
    m_settings.tests = 1;
    m_model.m_partNames[2] = "..";
    EXPECT_FALSE(generateGapCloud(m_model, m_settings));
    EXPECT_FALSE(QDir(dir.path() + "/gaps_TEST").exists());
}

TEST_F(GapSlot, EachCloudFileHoldsTheGapBeforeTheRunPlusItsOwnField)
{
    nyTestDir dir;
    nyLogCapture log;
    nyRecordingServices services;
    services.m_dataPath = dir.path();
    m_settings.cloud = true;
    m_settings.addToInitial = true;
    m_settings.tests = 3;
    m_settings.alpha = m_settings.beta = 0.3f;
    m_settings.amplitude = 2.0f;
    const QVector<float> before = initialGaps();
    ASSERT_TRUE(generateGapCloud(m_model, m_settings));
    const QString folder = dir.path() + "/gaps_TEST/randGap_frame_skin_g=2._a=0.300_n = 3";

    // The same fields from a generator seeded as the run was (seed 1).
    QVector<nyV3d> points;
    QVector<float> gaps;
    ASSERT_TRUE(collectSlotPoints(m_model, m_settings, points, gaps));
    nyRandomGenerator reference(1);
    const int slot[] = {0, 2, 5};
    for (int i = 0; i < 3; ++i) {
        QVector<float> field;
        randomGapField(points, 0.3f, 0.3f, 2.0f, field, [&] { return reference.draw(); });
        ASSERT_EQ(field.size(), 3);
        const nyGapField file = m_model.readGapBin(folder + "/testGap_" + QString::number(i) +
                                                   ".bin");
        QVector<float> flat;
        for (const auto& values : file)
            for (const float v : values)
                flat.append(v);
        ASSERT_EQ(flat.size(), before.size());
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(flat[slot[k]], gaps[k] + field[k]) << i << " " << k;
        for (const int k : {1, 3, 4})
            EXPECT_EQ(flat[k], before[k]);
    }
    EXPECT_EQ(initialGaps(), before);
}

} // namespace
