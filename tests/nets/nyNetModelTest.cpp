#include "tests/nets/nyNetTestModel.h"
#include "tests/support/nyRecordingServices.h"

#include <gtest/gtest.h>

namespace {

using V = nyNetTestModel;

// The base net and two further nets, each with two-part stacks (parts 0 over 1) whose single
// pair has the gap given; in a further net a stack counts for the extremes only when its first
// node lies on a quadrangle of that net of more than one cell.
class NetSweepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = model.net(0);
        net1 = model.net(1);
        net2 = model.net(2);
        net1->m_active = true;
        stack(base, 0.5f);
        stack(base, 2.0f);
        const int counted = stack(net1, 7.0f);
        const int smallQuad = stack(net1, 0.05f);
        const int otherNetsQuad = stack(net1, 9.0f);
        const int inactive = stack(net2, 100.0f);
        model.addQuadrangle(net1, 3, 2, {firstNode(counted)});
        model.addQuadrangle(net1, 2, 2, {firstNode(smallQuad)});
        model.addQuadrangle(net2, 3, 3, {firstNode(otherNetsQuad), firstNode(inactive)});
    }

    int stack(nyCalcNet* net, float gap)
    {
        const int a = model.addNode(net, 0, nextId++);
        const int b = model.addNode(net, 1, nextId++);
        return model.addStack(net, {a, b}, {gap}, {10.0f});
    }
    int firstNode(int stack) const { return model.complexNode(stack).m_nodes[0]; }

    nyNetTestModel model;
    nyCalcNet* base = nullptr;
    nyCalcNet* net1 = nullptr;
    nyCalcNet* net2 = nullptr;
    int nextId = 1;
};

} // namespace

TEST(MultinetTest, NetAddressingAndTheCurrentNet)
{
    nyMultinet multinet;
    EXPECT_EQ(multinet.net(0), nullptr);
    EXPECT_EQ(multinet.currentNet(), nullptr);
    multinet.m_baseNet = new nyCalcNet;
    for (int i = 1; i <= 3; ++i) {
        nyCalcNet* net = new nyCalcNet;
        net->m_index = i;
        multinet.appendNet(net);
    }
    multinet.resetOrder();
    EXPECT_EQ(multinet.m_order, QVector<qint32>({0, 1, 2}));
    EXPECT_EQ(multinet.net(0), multinet.m_baseNet);
    EXPECT_EQ(multinet.net(3)->m_index, 3);
    EXPECT_EQ(multinet.net(4), nullptr);
    EXPECT_EQ(multinet.net(-1), nullptr);

    // No further net active: the base net is current, number 0.
    EXPECT_EQ(multinet.currentNet(), multinet.m_baseNet);
    EXPECT_EQ(multinet.currentNetNumber(), 0);
    // The first active further net in the order list.
    multinet.m_nets[0]->m_active = true;
    multinet.m_nets[2]->m_active = true;
    multinet.m_order = {2, 0, 1};
    EXPECT_EQ(multinet.orderedNet(0)->m_index, 3);
    EXPECT_EQ(multinet.currentNet()->m_index, 3);
    EXPECT_EQ(multinet.currentNetNumber(), 1);
    multinet.m_nets[2]->m_active = false;
    EXPECT_EQ(multinet.currentNet()->m_index, 1);
    EXPECT_EQ(multinet.currentNetNumber(), 2);
}

TEST_F(NetSweepTest, ExtremesOverTheActiveNets)
{
    EXPECT_FLOAT_EQ(model.maxNetValue(0), 7.0f);
    EXPECT_FLOAT_EQ(model.minNetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(model.maxValueBetweenParts(0, 0, {1}), 7.0f);
    EXPECT_FLOAT_EQ(model.minValueBetweenParts(0, 1, {0}), 0.5f);
    EXPECT_EQ(model.currentNetNumber(), 1);

    net2->m_active = true;
    EXPECT_FLOAT_EQ(model.maxNetValue(0), 100.0f);
    EXPECT_EQ(model.currentNetNumber(), 1);

    net1->m_active = false;
    net2->m_active = false;
    EXPECT_FLOAT_EQ(model.maxNetValue(0), 2.0f);
    EXPECT_EQ(model.currentNetNumber(), 0);

    // Nothing active, the base net included: the start values.
    base->m_active = false;
    EXPECT_EQ(model.maxNetValue(0), -100.0f);
    EXPECT_EQ(model.minNetValue(0), 1e9f);
    EXPECT_EQ(model.maxValueBetweenParts(0, 0, {1}), -100.0f);
    EXPECT_EQ(model.minValueBetweenParts(0, 0, {1}), 1e9f);
}

TEST_F(NetSweepTest, PairValuesPassOverStacksWithoutThePartners)
{
    // No stack holds part 5: the minimum ignores the "no value" answers.
    EXPECT_EQ(model.minValueBetweenParts(0, 0, {5}), 1e9f);
    EXPECT_EQ(model.maxValueBetweenParts(0, 0, {5}), -100.0f);
    // Node quantities between parts: every counted stack has zero displacements.
    EXPECT_EQ(model.maxValueBetweenParts(3, 0, {1}), 0.0f);
}

TEST_F(NetSweepTest, PartPairExtremesOfTheVisibleParts)
{
    const QVector<QVector<qint32>> partners = {{1}, {}, {0}};
    EXPECT_FLOAT_EQ(model.maxPartPairValue(0, {true, true, false}, partners, 3), 7.0f);
    EXPECT_FLOAT_EQ(model.minPartPairValue(0, {true, true, false}, partners, 3), 0.5f);
    // No part both visible and showing partners.
    EXPECT_EQ(model.minPartPairValue(0, {false, true, false}, partners, 3), 1e9f);
    EXPECT_EQ(model.maxPartPairValue(0, {false, true, false}, partners, 3), -100.0f);
    EXPECT_EQ(model.minPartPairValue(0, {true, true, true}, {{}, {}, {}}, 3), 1e9f);
    // Parts beyond the part count are not evaluated.
    EXPECT_EQ(model.minPartPairValue(0, {true, true, true}, partners, 0), 1e9f);

    // A minimum below 1e-4 in size is returned as 0.
    nyComplexNode c = model.complexNode(0);
    c.setCurrentGap(0, 0.00005f);
    model.setComplexNode(0, c);
    EXPECT_EQ(model.minPartPairValue(0, {true, true, true}, partners, 3), 0.0f);
}

TEST(NetModelTest, StackOfANodeInANetAndPartnerLoad)
{
    nyNetTestModel model;
    nyCalcNet* base = model.net(0);
    nyCalcNet* net1 = model.net(1);
    const int a = model.addNode(base, 0, 1);
    const int b = model.addNode(base, 1, 1);
    const int lone = model.addNode(base, 0, 2);
    const int inBase = model.addStack(base, {a, b}, {0.0f}, {0.0f});
    const int inNet1 = model.addStack(net1, {a, b}, {0.0f}, {0.0f});
    EXPECT_EQ(model.complexNodeIndexOfNode(a, 0), inBase);
    EXPECT_EQ(model.complexNodeIndexOfNode(b, 1), inNet1);
    EXPECT_EQ(model.complexNodeIndexOfNode(a, 2), -1);
    EXPECT_EQ(model.complexNodeIndexOfNode(lone, 0), -1);
    EXPECT_EQ(model.complexNodeIndexOfNode(99, 0), -1);

    nyNetNode record = model.m_netNodes.at(b);
    record.m_normal = V::v(0, 0, -1);
    record.m_appliedLoad = V::v(1, 2, 3);
    model.setNetNode(b, record);
    EXPECT_TRUE(model.subtractPartnerLoad(a, 1, 1, 2.5f));
    const nyV3d load = model.m_netNodes.at(b).m_appliedLoad;
    EXPECT_FLOAT_EQ(load.x, 1.0f);
    EXPECT_FLOAT_EQ(load.y, 2.0f);
    EXPECT_FLOAT_EQ(load.z, 5.5f);

    const QVector<nyNetNode> before = model.m_netNodes.records();
    EXPECT_TRUE(model.subtractPartnerLoad(a, 1, -1, 2.5f)); // no partner: nothing to do
    EXPECT_FALSE(model.subtractPartnerLoad(lone, 0, 1, 2.5f));
    EXPECT_FALSE(model.subtractPartnerLoad(a, 0, 3, 2.5f));
    for (int i = 0; i < model.m_netNodes.size(); ++i)
        EXPECT_EQ(model.m_netNodes.at(i).m_appliedLoad, before[i].m_appliedLoad);
}

TEST(NetModelTest, TableAccessorsAndLookups)
{
    nyNetTestModel model;
    nyCalcNet* base = model.net(0);
    const int a = model.addNode(base, 0, 7, V::v(0, 0, 0), 1);
    const int b = model.addNode(base, 1, 7, V::v(0, 0, 0), 1);
    const int c = model.addNode(base, 1, 8, V::v(0, 0, 0), 1);
    EXPECT_EQ(model.findNetNodeById(7), a);
    EXPECT_EQ(model.findNetNode(1, 7), b);
    EXPECT_EQ(model.findNetNode(2, 7), -1);

    const int s1 = model.addStack(base, {a, b}, {0.1f}, {0.0f}, 1);
    const int s2 = model.addStack(base, {-1, c}, {0.2f}, {0.0f}, 1);
    EXPECT_EQ(model.findComplexNode(1, 1, 7).m_index, s1);
    EXPECT_EQ(model.findComplexNode(2, 1, 7).m_index, -1);
    // An unknown node id looks for -1: the stack with a missing node.
    EXPECT_EQ(model.findComplexNode(1, 0, 99).m_index, s2);
    const nyComplexNode none = model.findComplexNode(3, 0, 99);
    EXPECT_EQ(none.m_index, -1);
    EXPECT_EQ(none.m_subAreaId, -1);
    EXPECT_TRUE(none.m_nodes.isEmpty());

    // Registering a stack with a node needs both indices valid.
    model.addComplexNodeToNetNode(c, s1);
    model.addComplexNodeToNetNode(c, 5);
    model.addComplexNodeToNetNode(-1, s1);
    model.addComplexNodeToNetNode(9, s1);
    EXPECT_EQ(model.m_netNodes.at(c).m_complexNodes, QVector<qint32>({s2, s1}));
}

TEST(NetModelTest, HoleQueries)
{
    EXPECT_EQ(nyNetModel::minHoleDistance({}), 3.4e38f);
    EXPECT_EQ(nyNetModel::minHoleDistance({V::v(1, 2, 3)}), 3.4e38f);
    EXPECT_FLOAT_EQ(
        nyNetModel::minHoleDistance({V::v(0, 0, 0), V::v(10, 0, 0), V::v(10, 3, 4), V::v(0, 0, 6)}),
        5.0f);

    const QVector<float> holeGaps = {0.5f, 2.0f, -10.0f, 2.0f, 3.0f, -20.0f};
    auto gapOf = [&](int hole) { return holeGaps[hole]; };
    float gap = 0.0f;
    // Candidates name holes; only positions whose marker is -1 are open.
    EXPECT_EQ(nyNetModel::holeWithLargestGap({0, 1, 3, 4}, {-1, -1, -1, 0}, gap, gapOf), 1);
    EXPECT_FLOAT_EQ(gap, 2.0f); // hole 1 before hole 3 among equal gaps
    EXPECT_EQ(nyNetModel::holeWithLargestGap({0, 1, 3, 4}, {0, 0, 0, -1}, gap, gapOf), 3);
    EXPECT_FLOAT_EQ(gap, 3.0f);
    // Gaps of -10 or less are never chosen; no open entry gives -1 and -10.
    EXPECT_EQ(nyNetModel::holeWithLargestGap({2, 5}, {-1, -1}, gap, gapOf), -1);
    EXPECT_EQ(gap, -10.0f);
    gap = 0.0f;
    EXPECT_EQ(nyNetModel::holeWithLargestGap({0, 1}, {1, 2}, gap, gapOf), -1);
    EXPECT_EQ(gap, -10.0f);
}

TEST(NetModelTest, ComputationStateShownForTheFlag)
{
    nyRecordingServices services;
    struct Case
    {
        bool flag;
        bool mark;
        int state;
    };
    // The mark shows the running state whatever the flag, also when it is clear.
    const Case cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 2}, {false, true, 2}};
    for (const Case& k : cases) {
        services.m_calls.clear();
        nyNetModel::showComputationState(k.flag, k.mark);
        EXPECT_EQ(services.m_calls, QStringList({QString("calcState %1").arg(k.state)}));
    }
}

TEST(NetModelTest, NearestNetNodeOfAPart)
{
    nyNetTestModel model;
    model.addNode(nullptr, 1, 1, V::v(0, 0, 0));    // part 1 nearest, far in the table
    model.addNode(nullptr, 2, 2, V::v(5, 0, 0));    // other part, nearer than every part-1 node
    model.addNode(nullptr, 1, 3, V::v(10, 0, 0));   // part 1, 4 away
    model.addNode(nullptr, 1, 4, V::v(6, 4, 0));    // part 1, 4 away as well, later in the table
    model.addNode(nullptr, 1, 5, V::v(6, 0, 4.5f)); // part 1, 4.5 away
    EXPECT_EQ(model.nearestNetNodeOfPart(V::v(6, 0, 0), 1), 2);
    EXPECT_EQ(model.nearestNetNodeOfPart(V::v(6, 0, 0), 2), 1);
    EXPECT_EQ(model.nearestNetNodeOfPart(V::v(1, 0, 0), 1), 0);
    EXPECT_EQ(model.nearestNetNodeOfPart(V::v(6, 0, 0), 3), -1);
}
