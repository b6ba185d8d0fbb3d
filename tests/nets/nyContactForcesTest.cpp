#include "core/nyAppLog.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "solvers/nyQuadraticProblem.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Fastener forces, node forces and pressures on generated projects of two plates with
// stiffness k I each (k = 1000), part 0 over part 1. With zero loads, closing a pair of
// initial gap g down to the target gap x takes the multiplier lambda = (g - x) / (1/k + 1/k)
// = 500 (g - x) when g > x, else 0; a fastener's force is lambda / 10, rounded.

namespace {

constexpr double halfStiffness = 500.0; // 1 / (1/k0 + 1/k1)

// Initial gap of the pair at grid (column, row): the holes' nodes get their own values.
double gapAt(int column, int row)
{
    if (row == 0 && column == 0)
        return 0.248; // lambda 124 at target 0: force 12.4
    if (row == 0 && column == 2)
        return 0.632; // lambda 316 at target 0: force 31.6
    return 0.02 + 0.01 * (column + 3 * row);
}

class ContactForcesTest : public ::testing::Test
{
protected:
    ContactForcesTest()
    {
        m_services.m_dataPath = m_dir.path();
        m_previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    ~ContactForcesTest() override { nyAppLog::setFileName(m_previousLog); }

    // Two 3 x 3 plates, holes of diameter 4.8 at grid (0, 0) and (2, 0) holding fasteners
    // when fastened.
    nyTestProjectLayout layout(bool threeD, bool fastened) const
    {
        nyTestProjectLayout l;
        l.threeD = threeD;
        l.holes = {QPoint(0, 0), QPoint(2, 0)};
        l.holeDiameter = 4.8;
        if (fastened)
            l.fastenedHoles = {0, 1};
        l.gapField = [](int, int, int column, int row) { return gapAt(column, row); };
        return l;
    }

    void open(const nyTestProjectLayout& l, bool threeD)
    {
        const nyTestProject project = writeTestProject(m_dir.file("p"), l);
        ASSERT_FALSE(project.projectFile.isEmpty());
        m_scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(m_scene->openProject(project.projectFile), 0);
        m_scene->m_threeD = threeD;
        ASSERT_NE(m_scene->m_problemSet->find(0, 0, threeD, 0), nullptr);
    }

    nyQuadraticProblemSet& set() { return *m_scene->m_problemSet; }
    nyCalcNet* baseNet() { return m_scene->m_multinet->net(0); }

    // The multiplier closing the pair of node n's stack down to the target gap.
    double expectedLambda(int n, float target) const
    {
        const nyNetNode& node = m_scene->m_netNodes.at(n);
        const int column = int(std::lround(node.m_position.x / 10.0f));
        const int row = int(std::lround(node.m_position.y / 10.0f));
        return std::max(0.0, halfStiffness * (gapAt(column, row) - double(target)));
    }

    QStringList logLines() const
    {
        QFile f(m_dir.file("app.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    QString m_previousLog;
    std::unique_ptr<nyNetScene> m_scene;
};

} // namespace

TEST(FastenerForceRounding, HalvesGoAwayFromZero)
{
    struct Case
    {
        double multiplier;
        float force;
    };
    for (const Case& c : {Case{124, 12}, Case{316, 32}, Case{25, 3}, Case{-25, -3}, Case{5, 1},
                          Case{-5, -1}, Case{24.9, 2}, Case{-24.9, -2}, Case{0, 0}})
        EXPECT_EQ(nyQuadraticProblemSet::fastenerForceFromMultiplier(c.multiplier), c.force)
            << c.multiplier;
}

TEST_F(ContactForcesTest, FastenersOfOneDiameterReportTheLargestForce)
{
    for (const bool threeD : {false, true}) {
        SCOPED_TRACE(threeD ? "3-D" : "2-D");
        open(layout(threeD, true), threeD);
        nyCalcNet* net = baseNet();
        const QVector<QPair<float, float>> forces = set().computeFastenerForces(0, 0.0f);
        ASSERT_EQ(forces.size(), 1);
        EXPECT_FLOAT_EQ(forces[0].first, 4.8f);
        EXPECT_EQ(forces[0].second, 32.0f);
        EXPECT_EQ(net->m_holeForces, (QVector<float>{12.0f, 32.0f}));
        EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
    }
}

TEST_F(ContactForcesTest, EveryFormulationGivesTheSameForces)
{
    nyTestProjectLayout l = layout(false, true);
    l.flexibilityFiles = true;
    open(l, false);
    // The dual and relative problems with their matrices, as the Customize page leaves them.
    nyQuadraticProblemSet& s = set();
    if (!s.find(0, 0, false, 1)) {
        ASSERT_TRUE(s.addRelativeProblem(0, false));
    }
    m_dialogs.answer(QMessageBox::Yes);
    ASSERT_TRUE(s.buildRelativeMatrices(0, false));
    ASSERT_TRUE(s.find(0, 1, false, 0)->loadMatrices());
    ASSERT_TRUE(s.find(0, 0, false, 1)->loadMatrices());
    m_dialogs.m_shown.clear();

    struct Case
    {
        const char* what;
        nyProblemType type;
        bool relative;
        nySolverMethod method;
    };
    for (const Case& c : {Case{"primal, active set", nyPRIMAL, false, nyASM},
                          Case{"primal, gradient projection", nyPRIMAL, false, nyGPM},
                          Case{"relative, active set", nyPRIMAL, true, nyASM},
                          Case{"relative, gradient projection", nyPRIMAL, true, nyGPM},
                          Case{"dual (always gradient projection)", nyDUAL, false, nyLM}}) {
        SCOPED_TRACE(c.what);
        m_scene->m_problemType = c.type;
        m_scene->m_relative = c.relative;
        m_scene->m_solverMethod = c.method;
        const QVector<QPair<float, float>> forces = s.computeFastenerForces(0, 0.0f);
        ASSERT_EQ(forces.size(), 1);
        EXPECT_EQ(forces[0].second, 32.0f);
        EXPECT_EQ(baseNet()->m_holeForces, (QVector<float>{12.0f, 32.0f}));
        const QVector<qint32> list = baseNet()->computedNodeIndices(false);
        const QVector<QPair<float, float>> nodeForces = s.computeNodeForces(0, 0.0f);
        ASSERT_EQ(nodeForces.size(), list.size());
        for (int k = 0; k < list.size(); ++k)
            EXPECT_NEAR(nodeForces[k].second, expectedLambda(list[k], 0.0f), 1e-2) << k;
    }
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

TEST_F(ContactForcesTest, TargetGapLowersTheForce)
{
    // lambda = 500 (0.632 - 0.1) = 266 and 500 (0.248 - 0.1) = 74.
    open(layout(false, true), false);
    const QVector<QPair<float, float>> forces = set().computeFastenerForces(0, 0.1f);
    ASSERT_EQ(forces.size(), 1);
    EXPECT_EQ(forces[0].second, 27.0f);
    EXPECT_EQ(baseNet()->m_holeForces, (QVector<float>{7.0f, 27.0f}));
}

TEST_F(ContactForcesTest, RepeatedComputationsAccumulateMeanMaximumAndCount)
{
    open(layout(false, true), false);
    nyCalcNet* net = baseNet();
    net->m_holeMeanForces.fill(0.0f, 2);
    net->m_holeMaxForces.fill(0.0f, 2);
    net->m_holeForceCounts.fill(0, 2);

    set().computeFastenerForces(0, 0.0f);
    set().computeFastenerForces(0, 0.1f);

    EXPECT_EQ(net->m_holeForces, (QVector<float>{7.0f, 27.0f}));
    EXPECT_EQ(net->m_holeMeanForces, (QVector<float>{19.0f, 59.0f}));
    EXPECT_EQ(net->m_holeMaxForces, (QVector<float>{12.0f, 32.0f}));
    EXPECT_EQ(net->m_holeForceCounts, (QVector<qint32>{2, 2}));
}

TEST_F(ContactForcesTest, WithoutFastenersNothingIsComputed)
{
    open(layout(false, false), false);
    nyCalcNet* net = baseNet();
    net->m_holeForces = {5.0f};
    net->m_holeMeanForces = {6.0f, 6.0f};
    net->m_holeForceCounts = {1, 1};

    EXPECT_TRUE(set().computeFastenerForces(0, 0.0f).isEmpty());

    EXPECT_EQ(net->m_holeForces, QVector<float>{5.0f});
    EXPECT_EQ(net->m_holeMeanForces, (QVector<float>{6.0f, 6.0f}));
    EXPECT_EQ(net->m_holeForceCounts, (QVector<qint32>{1, 1}));
}

TEST_F(ContactForcesTest, NodeForcesCloseEveryPairDownToTheTarget)
{
    for (const bool threeD : {false, true}) {
        for (const float target : {0.0f, 0.05f}) {
            SCOPED_TRACE(
                QString("%1 target %2").arg(threeD ? "3-D" : "2-D").arg(target).toStdString());
            open(layout(threeD, true), threeD);
            const QVector<qint32> list = baseNet()->computedNodeIndices(false);
            const QVector<QPair<float, float>> forces = set().computeNodeForces(0, target);
            ASSERT_EQ(forces.size(), list.size());
            ASSERT_EQ(list.size(), 18);
            for (int k = 0; k < list.size(); ++k) {
                const nyNetNode& node = m_scene->m_netNodes.at(list[k]);
                EXPECT_EQ(forces[k].first, float(node.m_part)) << k;
                EXPECT_NEAR(forces[k].second, expectedLambda(list[k], target), 1e-3) << k;
            }
        }
    }
}

TEST_F(ContactForcesTest, NodeForcesWithoutSolvingRepeatTheLastNodeForceComputation)
{
    open(layout(false, true), false);
    // Before any node-force computation there is nothing to repeat.
    const QVector<QPair<float, float>> before = set().computeNodeForces(0, -1.0f);
    ASSERT_EQ(before.size(), 18);
    for (const auto& f : before)
        EXPECT_EQ(f.second, 0.0f);

    const QVector<QPair<float, float>> computed = set().computeNodeForces(0, 0.0f);
    // An ordinary calculation in between leaves other multipliers in the problem.
    m_scene->m_needsComputation = true;
    ASSERT_TRUE(m_scene->m_multinet->solveAllNets());
    set().computeFastenerForces(0, 0.0f);

    EXPECT_EQ(set().computeNodeForces(0, -1.0f), computed);
}

TEST_F(ContactForcesTest, PressureIsTheNodeForceOverTheAreaWeight)
{
    open(layout(false, true), false);
    const QVector<qint32> list = baseNet()->computedNodeIndices(false);
    // A node without area in the net.
    const int bare = list.at(4);
    nyNetNode record = m_scene->m_netNodes.at(bare);
    record.m_areaWeights[0] = 0.0;
    m_scene->setNetNode(bare, record);

    set().computePressure(0);

    for (const qint32 n : list) {
        const nyNetNode& node = m_scene->m_netNodes.at(n);
        if (n == bare) {
            EXPECT_EQ(node.m_pressure, 0.0f);
            continue;
        }
        ASSERT_GT(node.m_areaWeights.value(0), 0.0) << n;
        EXPECT_NEAR(node.m_pressure, expectedLambda(n, 0.0f) / node.m_areaWeights[0], 1e-3) << n;
    }
    const QString id = QString::number(m_scene->m_netNodes.at(bare).m_id);
    EXPECT_TRUE(logLines().contains("Pressure: node " + id + " of part " +
                                    QString::number(record.m_part) +
                                    " has no area in net 0; its pressure is set to 0"));
}
