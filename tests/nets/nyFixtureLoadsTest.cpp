#include "nets/nyCalcNet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"
#include "solvers/nyQuadraticProblem.h"
#include "tests/nets/nyNetTestModel.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using V = nyNetTestModel;

void expectVector(const nyV3d& actual, const nyV3d& expected, const QString& what,
                  double tolerance = 1e-5)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << qPrintable(what);
    EXPECT_NEAR(actual.y, expected.y, tolerance) << qPrintable(what);
    EXPECT_NEAR(actual.z, expected.z, tolerance) << qPrintable(what);
}

// Two stacked plates on the base net: part 0 is a 3 x 3 grid quadrangle of unit cells at z = 0
// (grid node (row r, column c) at x = c, y = r), part 1 a node under each grid node at z = -1,
// every pair a stack. All normals are +z, all nodes in sub-area 0.
class FixtureLoadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net = model.net(0);
        QVector<qint32> grid;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                top[r][c] = model.addNode(net, 0, 10 * r + c, V::v(float(c), float(r), 0));
                bottom[r][c] =
                    model.addNode(net, 1, 100 + 10 * r + c, V::v(float(c), float(r), -1));
                model.addStack(net, {top[r][c], bottom[r][c]}, {}, {0.0f});
                grid.append(top[r][c]);
            }
        model.addQuadrangle(net, 3, 3, grid)->m_part = 0;
        stage.setStageParts({0, 1});
        model.m_stage = &stage;
    }

    // A fastener through parts 0 and 1 with entry points p and p - z, pressing with 5 daN.
    nyFastenerTerm* fastener(const nyV3d& p, QVector<int> parts = {0, 1})
    {
        auto* f = new nyFastenerTerm;
        f->partIndices = parts;
        for (int i = 0; i < parts.size(); ++i) {
            f->posStart.append(p - V::v(0, 0, float(i)));
            f->posEnd.append(p - V::v(0, 0, float(i) + 1));
        }
        f->subAreaIndex = 0;
        f->forceZ = -5.0f;
        f->forceN = 5.0f;
        return f;
    }

    // A clamp through parts 0 and 1 at p: axis +z, forces (0, 0, -4) on part 0 and
    // (0, 0, 4) on part 1.
    nyClampTerm* clamp(const nyV3d& p)
    {
        auto* c = new nyClampTerm;
        c->partIndices = {0, 1};
        c->posStart = {p, p - V::v(0, 0, 1)};
        c->posEnd = c->posStart;
        c->forces = {V::v(0, 0, -4), V::v(0, 0, 4)};
        return c;
    }

    nyV3d load(int node) const { return model.m_netNodes.at(node).m_appliedLoad; }
    void setLoad(int node, const nyV3d& value)
    {
        nyNetNode record = model.m_netNodes.at(node);
        record.m_appliedLoad = value;
        model.setNetNode(node, record);
    }
    void setSubArea(int node, int subArea)
    {
        nyNetNode record = model.m_netNodes.at(node);
        record.m_subArea = subArea;
        model.setNetNode(node, record);
    }
    // Sum of the applied loads of all nodes.
    nyV3d totalLoad() const
    {
        nyV3d sum = V::v(0, 0, 0);
        for (const nyNetNode& n : model.m_netNodes)
            sum += n.m_appliedLoad;
        return sum;
    }
    bool allLoadsZero() const
    {
        for (const nyNetNode& n : model.m_netNodes)
            if (n.m_appliedLoad != V::v(0, 0, 0))
                return false;
        return true;
    }

    nyNetTestModel model;
    nyOperationStage stage;
    nyCalcNet* net = nullptr;
    int top[3][3];
    int bottom[3][3];
};

TEST_F(FixtureLoadsTest, FastenerOnANodeLoadsThatNodeAloneWithTheReactionBelow)
{
    std::unique_ptr<nyFastenerTerm> f(fastener(V::v(1, 1, 0)));
    const nyFixtureLoad result = net->fixtureLoads(f.get(), 0, V::v(1, 1, 0), 1);

    EXPECT_EQ(result.m_id, -1);
    EXPECT_EQ(result.m_nodes, QVector<int>{top[1][1]});
    EXPECT_EQ(result.m_weights, QVector<double>{1.0});
    expectVector(load(top[1][1]), V::v(0, 0, 5), "loaded node");
    expectVector(load(bottom[1][1]), V::v(0, 0, -5), "reaction on the last part");
    expectVector(totalLoad(), V::v(0, 0, 0), "balance");
}

TEST_F(FixtureLoadsTest, PointOnASideSplitsTheLoadByDistance)
{
    struct Case
    {
        const char* name;
        nyV3d p;
        int nearer;
        int farther;
    } cases[] = {
        // On the quadrangle's outer side (first row).
        {"outer side", V::v(0.3f, 0, 0), top[0][0], top[0][1]},
        // On an inner grid line, reached through the cells round the nearest node.
        {"inner grid line", V::v(1, 0.6f, 0), top[1][1], top[0][1]},
    };
    for (const Case& c : cases) {
        net->clearAppliedLoads();
        std::unique_ptr<nyFastenerTerm> f(fastener(c.p));
        const nyFixtureLoad result = net->fixtureLoads(f.get(), 0, c.p, 1);

        ASSERT_EQ(result.m_nodes.size(), 2) << c.name;
        const int nearerAt = result.m_nodes.indexOf(c.nearer);
        const int fartherAt = result.m_nodes.indexOf(c.farther);
        ASSERT_GE(nearerAt, 0) << c.name;
        ASSERT_GE(fartherAt, 0) << c.name;
        const double wNear = result.m_weights[nearerAt];
        const double wFar = result.m_weights[fartherAt];
        EXPECT_NEAR(wNear + wFar, 1.0, 1e-6) << c.name;
        EXPECT_GT(wNear, wFar) << c.name;
        EXPECT_NEAR(wNear, c.name[0] == 'o' ? 0.7 : 0.6, 1e-5) << c.name;
        expectVector(load(c.nearer), V::v(0, 0, float(5 * wNear)), c.name);
        expectVector(totalLoad(), V::v(0, 0, 0), QString(c.name) + " balance");
    }
}

TEST_F(FixtureLoadsTest, TwoEligibleCornersTakeTheLoadOnTheirSide)
{
    // The upper corners of the first cell belong to another sub-area.
    setSubArea(top[1][0], 1);
    setSubArea(top[1][1], 1);
    const nyV3d p = V::v(0.5f, 0.6f, 0);
    std::unique_ptr<nyFastenerTerm> f(fastener(p));

    const nyFixtureLoad result = net->fixtureLoads(f.get(), 0, p, 1);

    EXPECT_EQ(result.m_nodes, (QVector<int>{top[0][0], top[0][1]}));
    ASSERT_EQ(result.m_weights.size(), 2);
    EXPECT_NEAR(result.m_weights[0], 0.5, 1e-6);
    EXPECT_NEAR(result.m_weights[1], 0.5, 1e-6);
    expectVector(load(top[1][0]), V::v(0, 0, 0), "ineligible corner");
}

TEST_F(FixtureLoadsTest, InsideACellTheWeightsAreBilinearAndCarryTheDirection)
{
    // u = 0.75, v = 0.6 in the first cell, found round the nearest node (1, 1).
    const nyV3d p = V::v(0.75f, 0.6f, 0);
    std::unique_ptr<nyFastenerTerm> f(fastener(p));
    const QVector<int> corners = {top[0][0], top[0][1], top[1][1], top[1][0]};
    const double bilinear[4] = {0.1, 0.3, 0.45, 0.15};
    for (const int d : {1, -1}) {
        net->clearAppliedLoads();
        const nyFixtureLoad result = net->fixtureLoads(f.get(), 0, p, d);
        const QString what = QString("direction %1").arg(d);
        ASSERT_EQ(result.m_nodes, corners) << qPrintable(what);
        double sum = 0.0;
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(result.m_weights[j], bilinear[j] * d, 1e-4) << qPrintable(what);
            sum += result.m_weights[j];
            // Mapped the other way the reaction goes to the first pierced part, the loaded
            // one itself, so only the forward loads show on the nodes.
            if (d == 1)
                expectVector(load(corners[j]), V::v(0, 0, float(5 * bilinear[j])), what, 1e-3);
        }
        EXPECT_NEAR(sum, d, 1e-4) << qPrintable(what);
        expectVector(totalLoad(), V::v(0, 0, 0), what + " balance");
    }
}

TEST_F(FixtureLoadsTest, IneligibleCornerShareIsSpreadOverTheOthers)
{
    // Corner (0, 0) is in another sub-area: its bilinear 0.1 goes a third to each other one.
    setSubArea(top[0][0], 1);
    const nyV3d p = V::v(0.75f, 0.6f, 0);
    std::unique_ptr<nyFastenerTerm> f(fastener(p));
    const nyFixtureLoad result = net->fixtureLoads(f.get(), 0, p, 1);
    ASSERT_EQ(result.m_nodes, (QVector<int>{top[0][1], top[1][1], top[1][0]}));
    const double share = 0.1 / 3;
    EXPECT_NEAR(result.m_weights[0], 0.3 + share, 1e-4);
    EXPECT_NEAR(result.m_weights[1], 0.45 + share, 1e-4);
    EXPECT_NEAR(result.m_weights[2], 0.15 + share, 1e-4);
    expectVector(load(top[0][0]), V::v(0, 0, 0), "ineligible corner");
    expectVector(totalLoad(), V::v(0, 0, 0), "balance");
}

TEST_F(FixtureLoadsTest, PointNearTheQuadrangleBorderFallsBackToTheQuadrangleSearch)
{
    // Too near the outer side for the inside test of the whole quadrangle: the quadrangle
    // search finds it, and the cells round its nearest corner (0, 0) take the load.
    const nyV3d p = V::v(0.5f, 0.2f, 0);
    std::unique_ptr<nyFastenerTerm> f(fastener(p));
    const nyFixtureLoad result = net->fixtureLoads(f.get(), 0, p, 1);
    ASSERT_EQ(result.m_nodes, (QVector<int>{top[0][0], top[0][1], top[1][1], top[1][0]}));
    const double bilinear[4] = {0.4, 0.4, 0.1, 0.1};
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(result.m_weights[j], bilinear[j], 1e-4) << j;
}

TEST_F(FixtureLoadsTest, StiffnessMovesTheReactionToTheLastButOnePart)
{
    // A third part under the second at the centre node.
    const int third = model.addNode(net, 2, 500, V::v(1, 1, -2));
    nyComplexNode stack = model.complexNode(model.complexNodeIndexOfNode(top[1][1], 0));
    stack.appendNodeIndex(third);
    stack.appendPartIndex(2);
    model.setComplexNode(stack.m_index, stack);
    model.addComplexNodeToNetNode(third, stack.m_index);
    std::unique_ptr<nyFastenerTerm> f(fastener(V::v(1, 1, 0), {0, 1, 2}));

    for (const float stiffness : {0.0f, 2.0f}) {
        model.m_stiffness = stiffness;
        net->clearAppliedLoads();
        net->fixtureLoadAtNode(f.get(), 0, V::v(1, 1, 0), 1);
        const int side = stiffness != 0.0f ? bottom[1][1] : third;
        const int other = stiffness != 0.0f ? third : bottom[1][1];
        const QString what = QString("stiffness %1").arg(stiffness);
        expectVector(load(side), V::v(0, 0, -5), what);
        expectVector(load(other), V::v(0, 0, 0), what);
    }
    // Direction -1: the first pierced part takes the reaction, here the loaded node itself.
    net->clearAppliedLoads();
    net->fixtureLoadAtNode(f.get(), 0, V::v(1, 1, 0), -1);
    expectVector(load(top[1][1]), V::v(0, 0, 0), "direction -1");
}

TEST_F(FixtureLoadsTest, ClampDirectionCountsOnlyOnCellsAndEdges)
{
    std::unique_ptr<nyClampTerm> c(clamp(V::v(1, 1, 0)));
    // Nearest-node method: F (-(n . A)) = (0, 0, 4) whatever the direction.
    for (const int d : {1, -1}) {
        net->clearAppliedLoads();
        const nyFixtureLoad result = net->fixtureLoadAtNode(c.get(), 0, V::v(1, 1, 0), d);
        EXPECT_EQ(result.m_weights, QVector<double>{1.0});
        expectVector(load(top[1][1]), V::v(0, 0, 4), QString("at node, direction %1").arg(d));
        expectVector(load(bottom[1][1]), V::v(0, 0, 0), "a clamp has no side part");
    }
    // Edge method, halfway between two nodes: the direction reverses the load.
    for (const int d : {1, -1}) {
        net->clearAppliedLoads();
        const nyFixtureLoad result = net->fixtureLoads(c.get(), 0, V::v(1, 0.5f, 0), d);
        EXPECT_EQ(result.m_nodes.size(), 2);
        expectVector(load(top[0][1]), V::v(0, 0, 2.0f * d), QString("edge, direction %1").arg(d));
        expectVector(load(top[1][1]), V::v(0, 0, 2.0f * d), QString("edge, direction %1").arg(d));
    }
}

TEST_F(FixtureLoadsTest, ReactionThatCannotBePlacedGivesAnEmptyRecordButKeepsTheLoad)
{
    // Part 3 is in no stack.
    std::unique_ptr<nyFastenerTerm> f(fastener(V::v(2, 2, 0), {0, 3}));
    const nyFixtureLoad result = net->fixtureLoadAtNode(f.get(), 0, V::v(2, 2, 0), 1);
    EXPECT_TRUE(result.isEmpty());
    expectVector(load(top[2][2]), V::v(0, 0, 5), "load stays applied");
    // A part without nodes in the net.
    EXPECT_TRUE(net->fixtureLoads(f.get(), 7, V::v(2, 2, 0), 1).isEmpty());
    EXPECT_TRUE(net->fixtureLoadAtNode(f.get(), 7, V::v(2, 2, 0), 1).isEmpty());
}

TEST_F(FixtureLoadsTest, StageMappingClearsOldLoadsAndSkipsProbesAndBlackFixes)
{
    setLoad(top[0][0], V::v(9, 9, 9));
    auto* probe = new nyProbeTerm;
    probe->partIndices = {0};
    probe->posStart = {V::v(1, 1, 0)};
    nyBlackFixTerm* blackFix = new nyBlackFixTerm;
    blackFix->partIndices = {0, 1};
    blackFix->posStart = {V::v(1, 1, 0), V::v(1, 1, -1)};
    blackFix->forceZ = -5;
    blackFix->forceN = 5;
    stage.addFixture(probe);
    stage.addFixture(blackFix);

    EXPECT_TRUE(net->mapStageFixtures());
    EXPECT_TRUE(allLoadsZero());
}

TEST_F(FixtureLoadsTest, StageMappingUsesTheFirstPartTheStageTakesIntoAccount)
{
    // Part 0 is not in the stage: the fastener acts on part 1 at its entry point there, and
    // with a stiffness its reaction goes to part 0.
    model.m_stiffness = 1.0f;
    stage.setStageParts({1});
    stage.addFixture(fastener(V::v(2, 0, 0)));
    // A fastener of parts the stage leaves out is passed over.
    stage.addFixture(fastener(V::v(0, 2, 0), {0, 5}));

    EXPECT_TRUE(net->mapStageFixtures());
    expectVector(load(bottom[0][2]), V::v(0, 0, 5), "loaded part");
    expectVector(load(top[0][2]), V::v(0, 0, -5), "reaction");
    expectVector(load(top[2][0]), V::v(0, 0, 0), "fixture left out");
}

TEST_F(FixtureLoadsTest, StageMappingFailsAtTheFirstFastenerWithoutNodes)
{
    stage.setStageParts({0, 1, 5});
    // Part 5 has no node in the net: no method can place this one.
    stage.addFixture(fastener(V::v(1, 1, 0), {5, 1}));
    stage.addFixture(fastener(V::v(2, 2, 0)));

    EXPECT_FALSE(net->mapStageFixtures());
    EXPECT_TRUE(allLoadsZero()) << "later fixtures are not mapped";

    // Without the unplaceable one, the second fastener is mapped.
    stage.removeFixture(0);
    EXPECT_TRUE(net->mapStageFixtures());
    expectVector(load(top[2][2]), V::v(0, 0, 5), "mapped");
}

TEST_F(FixtureLoadsTest, MappedLoadsReachTheLoadVector)
{
    stage.addFixture(fastener(V::v(2, 2, 0)));
    nyQuadraticProblemSet problems(&model);
    nyQuadraticProblem* p = problems.addBaseProblem(0, false);
    p->m_size = net->computedNodeCount(false);
    p->m_linear.assign(size_t(p->m_size), 1.0);

    problems.resetSolutions();
    ASSERT_TRUE(net->mapStageFixtures());
    problems.assembleLoadVector(0);

    // Ten times the node loads: the pressed node and its stacked partner, nothing else.
    const QVector<qint32> unknowns = net->computedNodeIndices(false);
    for (int i = 0; i < unknowns.size(); ++i) {
        const double expected = unknowns[i] == top[2][2]      ? 50.0
                                : unknowns[i] == bottom[2][2] ? -50.0
                                                              : 0.0;
        EXPECT_DOUBLE_EQ(p->m_linear[size_t(i)], expected) << "unknown " << i;
    }
}

TEST_F(FixtureLoadsTest, DrillLoadsEveryPiercedPartAlongItsAxis)
{
    auto* drill = new nyDrillTerm;
    drill->partIndices = {0, 1};
    drill->posStart = {V::v(2, 1, 0), V::v(2, 1, -1)};
    drill->posEnd = drill->posStart;
    drill->normal = V::v(0, 0, 1);
    drill->partForces = {2.0f, 3.0f};
    drill->subAreaIndex = 0;
    stage.addFixture(drill);
    // The stage leaves the second part out; the drill still loads it.
    stage.setStageParts({0});

    EXPECT_TRUE(net->mapStageFixtures());
    // F (-(n . A)) with A = +z: -partForce along z on each part's node.
    expectVector(load(top[1][2]), V::v(0, 0, -2), "part 0");
    expectVector(load(bottom[1][2]), V::v(0, 0, -3), "part 1");
}

TEST_F(FixtureLoadsTest, ClearingLoadsAndForcesTouchesOnlyThisNet)
{
    nyCalcNet* other = model.net(1);
    const int foreign = model.addNode(other, 0, 999);
    for (const int n : {top[0][0], foreign}) {
        setLoad(n, V::v(1, 2, 3));
        model.setResults(n, V::v(0, 0, 0), V::v(4, 5, 6));
    }
    net->clearAppliedLoads();
    net->clearContactForces();
    expectVector(load(top[0][0]), V::v(0, 0, 0), "own load");
    expectVector(model.m_netNodes.at(top[0][0]).m_force, V::v(0, 0, 0), "own force");
    expectVector(load(foreign), V::v(1, 2, 3), "other net's load");
    expectVector(model.m_netNodes.at(foreign).m_force, V::v(4, 5, 6), "other net's force");
}

} // namespace
