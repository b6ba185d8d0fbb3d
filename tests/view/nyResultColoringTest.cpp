#include "core/nyAppLog.h"
#include "core/nyDisplayFrame.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyClampTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlSphere.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"
#include "view/nySceneDrawRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Result colouring on a generated two-part joint without a window: the skin (part 0) over the
// frame (part 1) on one 4 x 3 net, 10 apart, with part meshes that follow the grid (all
// junction area). The initial gap grows along the joint: 0.1 + 0.01 x (model x), so the
// "Initial gap" quantity (1) is known at every vertex without a calculation.

namespace {

constexpr int INITIAL_GAP = 1;

QColor colorOf(quint32 argb)
{
    return QColor::fromRgba(argb);
}

// The colour of vertex v of the junction area of a mesh.
QColor junctionColor(const nyGlStl& mesh, int v)
{
    const float* c = &mesh.m_secondColors[3 * size_t(v)];
    return QColor::fromRgbF(c[0], c[1], c[2]);
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1;
}

::testing::AssertionResult sameColor(const QColor& actual, const QColor& expected)
{
    if (near(actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour (" << actual.red() << ", " << actual.green() << ", " << actual.blue()
           << "), expected (" << expected.red() << ", " << expected.green() << ", "
           << expected.blue() << ")";
}

class ResultColoringTest : public ::testing::Test
{
protected:
    ResultColoringTest() : m_previousLog(nyAppLog::fileName())
    {
        m_services.m_dataPath = m_dir.path();
        nyAppLog::setFileName(m_dir.file("app.log"));
        nyTestProjectLayout l;
        l.columns = 4;
        l.rows = 3;
        l.spacing = 10.0;
        l.stiffness = {1000.0, 1000.0};
        l.initialGap = 0.1;
        l.gapSlope = 0.1;
        l.gridMeshes = true;
        l.holes = {QPoint(1, 1), QPoint(2, 1)};
        l.fastenedHoles = {0};
        l.stagesFile = QString();
        m_project = writeTestProject(m_dir.file("joint"), l);
        m_scene = std::make_unique<nyNetScene>(nullptr);
        m_opened = m_scene->openProject(m_project.projectFile);
        m_scene->m_resultQuantity = INITIAL_GAP;
        m_scene->m_rangeMode = 2;
        m_scene->m_userMin[INITIAL_GAP] = 0.1f;
        m_scene->m_userMax[INITIAL_GAP] = 0.5f;
        m_scene->m_userBound[INITIAL_GAP] = 0.04f;
    }
    ~ResultColoringTest() override { nyAppLog::setFileName(m_previousLog); }

    nyGlStl& skin() { return *m_scene->m_partMeshes[0]; }
    // The model x of junction vertex v of the skin (display z).
    float modelX(int v) { return skin().m_secondVertices[3 * size_t(v) + 2]; }
    static float gapAt(float x) { return 0.1f + 0.01f * x; }

    QColor ballColor(int i) const
    {
        const nyGlGeo* ball = m_scene->m_testViewGeos.at(i);
        return QColor::fromRgbF(ball->m_ambientDiffuse[0], ball->m_ambientDiffuse[1],
                                ball->m_ambientDiffuse[2]);
    }
    // Model x of ball i (display z of its translation).
    float ballX(int i) const
    {
        const auto* ball = static_cast<const nyGlSphere*>(m_scene->m_testViewGeos.at(i));
        return ball->m_modelMatrix.m[14];
    }

    QString m_previousLog;
    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    nyTestProject m_project;
    std::unique_ptr<nyNetScene> m_scene;
    int m_opened = -1;
};

} // namespace

TEST(ResultColorRule, RainbowStopsClampingBinaryAndOtherModes)
{
    struct Case
    {
        float value, lo, hi, bound;
        int mode;
        QColor expected;
    };
    const Case cases[] = {
        // The rainbow stops over [0, 1].
        {0.0f, 0.0f, 1.0f, 0.5f, 1, QColor(0, 0, 255)},
        {0.25f, 0.0f, 1.0f, 0.5f, 1, QColor(0, 255, 255)},
        {0.5f, 0.0f, 1.0f, 0.5f, 1, QColor(0, 255, 0)},
        {0.75f, 0.0f, 1.0f, 0.5f, 1, QColor(255, 255, 0)},
        {1.0f, 0.0f, 1.0f, 0.5f, 1, QColor(255, 0, 0)},
        // A value above the user maximum takes the maximum's colour, below the minimum the
        // minimum's.
        {9.0f, 0.0f, 6.0f, 0.04f, 1, QColor(255, 0, 0)},
        {-3.0f, 0.0f, 6.0f, 0.04f, 1, QColor(0, 0, 255)},
        {std::nanf(""), 0.0f, 6.0f, 0.04f, 1, QColor(0, 0, 255)},
        // Binary about the bound.
        {0.03f, 0.0f, 6.0f, 0.04f, 2, QColor(255, 0, 255)},
        {0.05f, 0.0f, 6.0f, 0.04f, 2, QColor(255, 181, 74)},
        {0.04f, 0.0f, 6.0f, 0.04f, 2, QColor(255, 181, 74)},
        // The value is clamped before the bound test: below the range it is the minimum.
        {-1.0f, 0.1f, 6.0f, 0.04f, 2, QColor(255, 181, 74)},
        // Colour mode 0 (or any other) paints red.
        {0.03f, 0.0f, 6.0f, 0.04f, 0, QColor(255, 0, 0)},
        {0.03f, 0.0f, 6.0f, 0.04f, 7, QColor(255, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameColor(colorOf(nySceneDrawRules::resultColor(c.value, c.lo, c.hi, c.bound,
                                                                      c.mode)),
                              c.expected))
            << c.value << " in [" << c.lo << ", " << c.hi << "] mode " << c.mode;
}

TEST(ResultColorRule, EmptyRangesAreWidened)
{
    float hi = 2.0f;
    nySceneDrawRules::widenRange(2.0f, hi, 1e-4f);
    EXPECT_FLOAT_EQ(hi, 2.0001f);
    hi = 1.0f;
    nySceneDrawRules::widenRange(2.0f, hi, 1e-5f);
    EXPECT_FLOAT_EQ(hi, 2.00001f);
    hi = 3.0f;
    nySceneDrawRules::widenRange(2.0f, hi, 1e-4f);
    EXPECT_EQ(hi, 3.0f);
}

TEST_F(ResultColoringTest, PaintedJunctionFollowsTheGapAlongTheJoint)
{
    ASSERT_EQ(m_opened, 0);
    ASSERT_EQ(skin().m_secondTriangleCount, 2 * 3 * 2);
    m_scene->m_textureMode = 1;
    m_scene->addShownPartner(0, 1);
    ASSERT_TRUE(m_scene->paintPartResults(0, m_scene->m_shownPartners[0].partners));
    for (int v = 0; v < skin().m_secondVertexCount; ++v) {
        const float x = modelX(v);
        // 0.1 .. 0.4 over the user range 0.1 .. 0.5.
        const QColor expected = colorOf(nySceneDrawRules::resultColor(gapAt(x), 0.1f, 0.5f, 0.04f, 1));
        EXPECT_TRUE(sameColor(junctionColor(skin(), v), expected)) << "x " << x;
        if (x == 0.0f)
            EXPECT_TRUE(sameColor(junctionColor(skin(), v), QColor(0, 0, 255)));
        if (x == 20.0f)
            EXPECT_TRUE(sameColor(junctionColor(skin(), v), QColor(0, 255, 0)));
    }

    // A lower user maximum clamps the far end to red; binary colours about the bound.
    m_scene->m_userMax[INITIAL_GAP] = 0.3f;
    ASSERT_TRUE(m_scene->paintPartResults(0, {1}));
    for (int v = 0; v < skin().m_secondVertexCount; ++v)
        if (modelX(v) == 30.0f)
            EXPECT_TRUE(sameColor(junctionColor(skin(), v), QColor(255, 0, 0)));
    m_scene->m_textureMode = 2;
    m_scene->m_userBound[INITIAL_GAP] = 0.25f;
    ASSERT_TRUE(m_scene->paintPartResults(0, {1}));
    for (int v = 0; v < skin().m_secondVertexCount; ++v)
        EXPECT_TRUE(sameColor(junctionColor(skin(), v), modelX(v) < 15.0f
                                                            ? QColor(255, 0, 255)
                                                            : QColor(255, 181, 74)))
            << modelX(v);
}

TEST_F(ResultColoringTest, TriangleWithAVertexOffTheNetKeepsItsColours)
{
    ASSERT_EQ(m_opened, 0);
    m_scene->m_textureMode = 1;
    skin().setSecondSurfaceColor(Qt::white);
    // The first corner of the first triangle moves far beyond the net.
    const int first = skin().m_secondTriangles[0];
    skin().m_secondVertices[3 * size_t(first) + 2] += 1000.0f;
    ASSERT_TRUE(m_scene->paintPartResults(0, {1}));
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(sameColor(junctionColor(skin(), skin().m_secondTriangles[size_t(c)]),
                              Qt::white));
    // The next triangle is painted.
    const int other = skin().m_secondTriangles[3];
    EXPECT_FALSE(near(junctionColor(skin(), other), Qt::white));
}

TEST_F(ResultColoringTest, PartnersResetsAndBadPartIndices)
{
    ASSERT_EQ(m_opened, 0);
    const QColor partColor = QColor::fromRgb(m_scene->m_partColors[0]);
    // The junction area shows the part colour once loaded.
    EXPECT_TRUE(sameColor(junctionColor(skin(), 0), partColor));

    m_scene->addShownPartner(0, 1);
    m_scene->addShownPartner(0, 1);
    EXPECT_EQ(m_scene->m_shownPartners[0].partners, QVector<qint32>{1});
    EXPECT_EQ(m_scene->m_shownPartnerCount, 1);

    m_scene->m_textureMode = 1;
    m_scene->repaintPartResults();
    EXPECT_FALSE(near(junctionColor(skin(), 0), partColor));
    EXPECT_TRUE(m_services.m_calls.contains("tree fillProbeTree"));

    // Removing the partner resets the whole junction area; a second removal finds nothing.
    EXPECT_TRUE(m_scene->removeShownPartner(0, 1));
    EXPECT_EQ(m_scene->m_shownPartnerCount, 0);
    for (int v = 0; v < skin().m_secondVertexCount; ++v)
        ASSERT_TRUE(sameColor(junctionColor(skin(), v), partColor)) << v;
    EXPECT_FALSE(m_scene->removeShownPartner(0, 1));
    EXPECT_EQ(m_scene->m_shownPartnerCount, 0);

    // Colouring off paints the part colour; reset does the same for every part.
    m_scene->paintPartResults(0, {1});
    m_scene->m_textureMode = 0;
    EXPECT_TRUE(m_scene->paintPartResults(0, {1}));
    EXPECT_TRUE(sameColor(junctionColor(skin(), 0), partColor));
    m_scene->m_textureMode = 1;
    m_scene->paintPartResults(0, {1});
    m_scene->resetPartColors();
    EXPECT_TRUE(sameColor(junctionColor(skin(), 0), partColor));

    for (int bad : {-1, 2, MAX_PARTS})
        EXPECT_FALSE(m_scene->paintPartResults(bad, {1})) << bad;
}

TEST_F(ResultColoringTest, FixtureValuesAreTheGapsAtTheirPoints)
{
    ASSERT_EQ(m_opened, 0);
    nyOperationStage* stage = m_scene->m_stages.value(m_scene->m_currentStage, nullptr);
    ASSERT_NE(stage, nullptr);
    ASSERT_GE(stage->fixtureCount(), 1);
    auto* fastener = dynamic_cast<nyFixtureTerm*>(stage->fixture(0));
    ASSERT_NE(fastener, nullptr);
    fastener->pressure = -7.0f;
    m_scene->fixtureValuesOnPart(0, {1});
    // The fastener of hole 0 stands at column 1: gap 0.2.
    EXPECT_NEAR(fastener->pressure, 0.2f, 1e-5f);
}

TEST_F(ResultColoringTest, NodeBallsGiveOneBallPerNodeId)
{
    ASSERT_EQ(m_opened, 0);
    m_scene->m_textureMode = 1;
    m_scene->addShownPartner(0, 1);
    m_scene->addShownPartner(1, 0);
    m_scene->showNodeBalls(true);
    EXPECT_EQ(m_scene->m_testViewGeos.size(), 24);

    // A frame node that carries the id of a skin node gets no ball of its own.
    const int frameNode = m_scene->findNetNode(1, 10001);
    ASSERT_GE(frameNode, 0);
    nyNetNode node = m_scene->m_netNodes.at(frameNode);
    node.m_id = 1;
    m_scene->setNetNode(frameNode, node);
    m_scene->showNodeBalls(true);
    EXPECT_EQ(m_scene->m_testViewGeos.size(), 23);

    // Off, or colouring off: the markers are emptied and nothing is built.
    m_scene->showNodeBalls(false);
    EXPECT_TRUE(m_scene->m_testViewGeos.isEmpty());
    m_scene->showNodeBalls(true);
    m_scene->m_textureMode = 0;
    m_scene->showNodeBalls(true);
    EXPECT_TRUE(m_scene->m_testViewGeos.isEmpty());
}

TEST_F(ResultColoringTest, HoleBallsSkipOccupiedHolesForEmptyHoles)
{
    ASSERT_EQ(m_opened, 0);
    m_scene->m_textureMode = 1;
    m_scene->addShownPartner(0, 1);
    std::pair<float, float> range = m_scene->showHoleBalls(true);
    EXPECT_EQ(m_scene->m_testViewGeos.size(), 2);
    EXPECT_FLOAT_EQ(range.first, 0.1f);
    EXPECT_FLOAT_EQ(range.second, 0.5f);
    range = m_scene->showHoleBalls(false);
    ASSERT_EQ(m_scene->m_testViewGeos.size(), 1);
    // The empty hole is hole 1, at column 2.
    EXPECT_FLOAT_EQ(ballX(0), 20.0f);

    // Local range: the extremes of the kept values, widened when they agree.
    m_scene->m_rangeMode = 1;
    range = m_scene->showHoleBalls(false);
    EXPECT_NEAR(range.first, 0.3f, 1e-6f);
    EXPECT_NEAR(range.second, 0.3001f, 1e-6f);

    m_scene->m_textureMode = 0;
    range = m_scene->showHoleBalls(true);
    EXPECT_EQ(range, std::make_pair(0.0f, 0.0f));
    EXPECT_TRUE(m_scene->m_testViewGeos.isEmpty());
}

TEST_F(ResultColoringTest, GlobalBinaryNodeBallsSplitAtTheMiddleHoleBallsAtTheBound)
{
    ASSERT_EQ(m_opened, 0);
    m_scene->m_textureMode = 2;
    m_scene->m_rangeMode = 0;
    m_scene->addShownPartner(0, 1);
    // Gaps 0.1 .. 0.4 over the net: node balls split at 0.25, between x = 10 and x = 20.
    m_scene->showNodeBalls(true);
    ASSERT_EQ(m_scene->m_testViewGeos.size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(sameColor(ballColor(i), ballX(i) < 15.0f ? QColor(255, 0, 255)
                                                             : QColor(255, 181, 74)))
            << ballX(i);
    // Hole balls at gaps 0.2 and 0.3 use the user bound 0.04.
    m_scene->showHoleBalls(true);
    ASSERT_EQ(m_scene->m_testViewGeos.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(sameColor(ballColor(i), QColor(255, 181, 74)));
}

TEST_F(ResultColoringTest, ProbeReadingRoundsHalvesAwayFromZeroAndIgnoresClampsAndProbes)
{
    ASSERT_EQ(m_opened, 0);
    nyOperationStage* stage = m_scene->m_stages.value(m_scene->m_currentStage, nullptr);
    ASSERT_NE(stage, nullptr);
    auto* fastener = dynamic_cast<nyFixtureTerm*>(stage->fixture(0));
    ASSERT_NE(fastener, nullptr);
    nyHoleTerm* hole = m_scene->m_holes[fastener->holeIndex];
    ASSERT_EQ(hole->installedFixture, fastener);
    const int c = hole->netComplexNodes.value(0, -1);
    ASSERT_GE(c, 0);
    nyComplexNode stack = m_scene->complexNode(c);
    stack.m_pairs[0].gap = 0.5f;
    m_scene->setComplexNode(c, stack);
    m_scene->m_stiffness = 10.0f;
    fastener->rigidity = 0.0f;

    struct Case
    {
        float preload;
        double reading;
    };
    // ((0.5 - 0) x 10 + preload) / 10.
    for (const Case& k : {Case{20.0f, 3.0}, Case{-30.0f, -3.0}, Case{21.0f, 3.0}, Case{-31.0f, -3.0}}) {
        fastener->forceAbs = k.preload;
        EXPECT_EQ(m_scene->probeReading(0), k.reading) << k.preload;
    }

    // A clamp and a probe read 0, as do positions outside the stage.
    stage->addFixture(new nyClampTerm);
    stage->addFixture(new nyProbeTerm);
    EXPECT_EQ(m_scene->probeReading(stage->fixtureCount() - 2), 0.0);
    EXPECT_EQ(m_scene->probeReading(stage->fixtureCount() - 1), 0.0);
    EXPECT_EQ(m_scene->probeReading(-1), 0.0);
    EXPECT_EQ(m_scene->probeReading(stage->fixtureCount()), 0.0);
}
