#include "tests/nets/nyNetTestModel.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using V = nyNetTestModel;

// A stack of three nodes of parts 0, 1 and 2 (normals along z) with pair gaps 0.2, 0.3 and
// initial gaps 1, 2, and node results chosen so that every quantity has a distinct extreme.
class StackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net = model.net(0);
        n0 = model.addNode(net, 0, 10);
        n1 = model.addNode(net, 1, 11);
        n2 = model.addNode(net, 2, 12);
        // t0 = (0.3, 0.4, 0), t1 = 0, t2 = (-0.3, 0, 0).
        model.setResults(n0, V::v(0.3f, 0.4f, 0.1f), V::v(3, 4, -5), 1.5f);
        model.setResults(n1, V::v(0, 0, -2), V::v(0, 0, 2), 0.0f);
        model.setResults(n2, V::v(-0.3f, 0, 0.00005f), V::v(0, 0, 0), 0.00002f);
        c = model.addStack(net, {n0, n1, n2}, {0.2f, 0.3f}, {1.0f, 2.0f});
    }

    nyComplexNode stack() const { return model.complexNode(c); }

    nyNetTestModel model;
    nyCalcNet* net = nullptr;
    int n0 = -1, n1 = -1, n2 = -1, c = -1;
};

void expectVector(const nyV3d& actual, const nyV3d& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
    EXPECT_NEAR(actual.z, expected.z, 1e-6);
}

} // namespace

TEST(ComplexNodeTest, NewRecordAndSimpleAccessors)
{
    nyComplexNode c;
    EXPECT_EQ(c.m_index, -1);
    EXPECT_EQ(c.m_subAreaId, -1);
    EXPECT_TRUE(c.m_nodes.isEmpty() && c.m_parts.isEmpty() && c.m_pairs.isEmpty());
    EXPECT_EQ(c.m_net, nullptr);
    // No pairs: the largest current gap is the search start, the gap maximum snaps to 0.
    EXPECT_EQ(c.maxCurrentGap(), -3.4e38f);
    EXPECT_EQ(c.maxValue(0), 0.0f);

    c.appendNodeIndex(7);
    c.appendNodeIndex(9);
    c.appendPartIndex(3);
    EXPECT_EQ(c.nodeAt(0), 7);
    EXPECT_EQ(c.nodeAt(1), 9);
    EXPECT_EQ(c.nodeAt(2), -1);
    EXPECT_EQ(c.nodeAt(-1), -1);
    EXPECT_EQ(c.partIndices(), QVector<qint32>({3}));
}

TEST(ComplexNodeTest, PairGapsAreSetInEitherNodeOrder)
{
    nyComplexNode c;
    c.m_pairs = {{1, 2, 0.1f, 5.0f}, {2, 3, 0.2f, 6.0f}, {2, 1, 0.3f, 7.0f}};
    c.setPairGap(2, 1, 9.0f, true);
    EXPECT_EQ(c.m_pairs[0], (nyNodePairGap{1, 2, 0.1f, 9.0f}));
    EXPECT_EQ(c.m_pairs[1], (nyNodePairGap{2, 3, 0.2f, 6.0f}));
    EXPECT_EQ(c.m_pairs[2], (nyNodePairGap{2, 1, 0.3f, 9.0f}));
    c.setPairGap(1, 2, -1.0f, false);
    EXPECT_EQ(c.m_pairs[0], (nyNodePairGap{1, 2, -1.0f, 9.0f}));
    EXPECT_EQ(c.m_pairs[2], (nyNodePairGap{2, 1, -1.0f, 9.0f}));

    c.setCurrentGap(1, 4.0f);
    c.setCurrentGap(3, 8.0f);
    c.setCurrentGap(-1, 8.0f);
    EXPECT_EQ(c.m_pairs[1].gap, 4.0f);
    EXPECT_EQ(c.maxCurrentGap(), 4.0f);
}

TEST(ComplexNodeTest, PairBetweenPartsUsesTheLastOccurrenceOfEachPart)
{
    nyComplexNode c;
    c.m_nodes = {10, 11, 12};
    c.m_parts = {0, 1, 2};
    c.m_pairs = {{10, 11, 0, 0}, {11, 12, 0, 0}};
    EXPECT_EQ(c.pairIndexBetweenParts(0, 1), 0);
    EXPECT_EQ(c.pairIndexBetweenParts(2, 1), 1);
    EXPECT_EQ(c.pairIndexBetweenParts(0, 2), -1); // no pair joins them
    EXPECT_EQ(c.pairIndexBetweenParts(0, 9), -1);

    // Part 1 twice: its last node (12) counts, and no pair joins 10 and 12.
    c.m_parts = {0, 1, 1};
    EXPECT_EQ(c.pairIndexBetweenParts(0, 1), -1);
    EXPECT_EQ(c.pairIndexBetweenParts(1, 1), -1);
}

TEST(ComplexNodeTest, SortPairsPutsEachPairAtItsFirstNode)
{
    nyComplexNode c;
    c.m_nodes = {5, 6, 7};
    c.m_pairs = {{6, 7, 0.2f, 2.0f}, {5, 6, 0.1f, 1.0f}, {8, 9, 0.5f, 5.0f}};
    c.sortPairsByNodeOrder();
    ASSERT_EQ(c.m_pairs.size(), 3);
    EXPECT_EQ(c.m_pairs[0], (nyNodePairGap{5, 6, 0.1f, 1.0f}));
    EXPECT_EQ(c.m_pairs[1], (nyNodePairGap{6, 7, 0.2f, 2.0f}));
    // Pairs beyond the first n - 1 stay.
    EXPECT_EQ(c.m_pairs[2], (nyNodePairGap{8, 9, 0.5f, 5.0f}));

    // A pair that starts at the last node, or at no stacked node, cannot be placed.
    c.m_pairs = {{7, 6, 0.2f, 2.0f}, {4, 6, 0.1f, 1.0f}};
    c.sortPairsByNodeOrder();
    EXPECT_EQ(c.m_pairs[0], (nyNodePairGap{-1, -1, -1.0f, -1.0f}));
    EXPECT_EQ(c.m_pairs[1], (nyNodePairGap{-1, -1, -1.0f, -1.0f}));

    // Fewer pairs than the stack needs: the list grows to n - 1.
    c.m_pairs = {{6, 7, 0.2f, 2.0f}};
    c.sortPairsByNodeOrder();
    ASSERT_EQ(c.m_pairs.size(), 2);
    EXPECT_EQ(c.m_pairs[1], (nyNodePairGap{6, 7, 0.2f, 2.0f}));
}

TEST_F(StackTest, MaximumAndMinimumOfEveryQuantity)
{
    struct Case
    {
        int quantity;
        float max;
        float min;
    };
    const Case cases[] = {
        {0, 0.5f, 0.2f},  // gap: sum, smallest pair
        {1, 3.0f, 1.0f},  // initial gap
        {2, 0.5f, 0.3f},  // slip of pair 0 (|t0|), of pair 1 (|t2|)
        {3, 0.3f, -0.3f}, // displacement x
        {4, 0.4f, 0.0f},  // displacement y
        {5, 0.1f, -2.0f}, // displacement z
        {6, 0.1f, -2.0f}, // normal displacement
        {7, 2.0f, 0.3f},  // displacement length
        {8, 0.5f, 0.0f},  // tangential displacement length
        {9, 1.5f, 0.0f},  // pressure; 2e-5 snaps to 0
        {10, 5.0f, 0.0f}, // tangential force
        {11, 5.0f, 0.0f}, // absolute normal force
        {12, 0.0f, 0.0f}, // not a complex-node quantity
        {-1, 0.0f, 0.0f},
    };
    const nyComplexNode s = stack();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.quantity);
        EXPECT_NEAR(s.maxValue(k.quantity), k.max, 1e-5);
        EXPECT_NEAR(s.minValue(k.quantity), k.min, 1e-5);
    }
}

TEST_F(StackTest, GapExtremesWithoutCurrentGapsAndNearZero)
{
    nyComplexNode s = stack();
    // Not computed: the maximum shows the initial gap, the minimum the -1 marker.
    s.setCurrentGap(0, -1.0f);
    s.setCurrentGap(1, -1.0f);
    EXPECT_FLOAT_EQ(s.maxValue(0), 3.0f);
    EXPECT_FLOAT_EQ(s.minValue(0), -1.0f);
    // Sums and minimums below 1e-4 in size snap to 0.
    s.setCurrentGap(0, 0.00003f);
    s.setCurrentGap(1, 0.00004f);
    EXPECT_EQ(s.maxValue(0), 0.0f);
    EXPECT_EQ(s.minValue(0), 0.0f);
    // A largest node quantity below 1e-4 in size snaps to 0 as well.
    for (const int n : {n0, n1, n2})
        model.setResults(n, V::v(0, 0, -0.00005f));
    EXPECT_EQ(stack().maxValue(5), 0.0f);
    EXPECT_EQ(stack().minValue(5), 0.0f);
}

TEST_F(StackTest, ExtremesOfAStackWithoutPairs)
{
    nyComplexNode s;
    s.m_net = net;
    s.m_nodes = {n0};
    s.m_parts = {0};
    EXPECT_EQ(s.maxValue(2), -3.4e38f);
    EXPECT_EQ(s.minValue(2), 3.4e38f); // returned as it is
    EXPECT_EQ(s.minValue(0), 0.0f);    // the unset start becomes 0
    EXPECT_FLOAT_EQ(s.maxValue(7), length(V::v(0.3f, 0.4f, 0.1f)));
}

TEST_F(StackTest, TangentialSlip)
{
    const nyComplexNode s = stack();
    expectVector(s.tangentialSlip(0, {}), V::v(0.3f, 0.4f, 0));
    expectVector(s.tangentialSlip(0, {2}), V::v(0.6f, 0.4f, 0));
    // Parts that are not stacked are passed over; the first stacked one counts.
    expectVector(s.tangentialSlip(0, {5, 2, 1}), V::v(0.6f, 0.4f, 0));
    expectVector(s.tangentialSlip(0, {5}), V::v(0, 0, 0));
    expectVector(s.tangentialSlip(7, {}), V::v(0, 0, 0));
    EXPECT_FLOAT_EQ(s.extremeTangentialSlip(true), 0.5f);
    EXPECT_FLOAT_EQ(s.extremeTangentialSlip(false), 0.3f);
}

TEST_F(StackTest, ValueBetweenParts)
{
    const float none = -3.4e38f;
    const float slip02 = std::sqrt(0.6f * 0.6f + 0.4f * 0.4f);
    struct Case
    {
        int part;
        QVector<qint32> others;
        int quantity;
        float expected;
    };
    const Case cases[] = {
        {0, {2}, 0, 0.5f}, // two pairs between positions 0 and 2
        {0, {1}, 0, 0.2f},    {2, {0}, 1, 3.0f},
        {0, {1, 2}, 0, 0.7f}, // each stacked partner adds its pairs
        {0, {5}, 0, none},    {5, {0}, 0, none},
        {0, {}, 0, none},     {0, {0}, 0, none},    // no pair between a part and itself
        {0, {}, 2, 0.5f},                           // own tangential displacement
        {0, {2}, 2, slip02},  {0, {2, 1}, 2, 0.5f}, // the last stacked partner wins
        {0, {5}, 2, none},    {0, {2}, 3, 0.3f},    // own quantity once a partner is stacked
        {0, {}, 3, none},     {1, {0}, 11, 2.0f},
        {0, {9}, 9, none},    {0, {2}, 12, 0.0f},
        {9, {2}, 12, none}, // a part that is not stacked comes first
    };
    const nyComplexNode s = stack();
    for (const Case& k : cases) {
        SCOPED_TRACE(QString("part %1 quantity %2").arg(k.part).arg(k.quantity).toStdString());
        const float v = s.valueBetweenParts(k.part, k.others, k.quantity);
        if (k.expected == none)
            EXPECT_EQ(v, none);
        else
            EXPECT_NEAR(v, k.expected, 1e-5);
    }
}

TEST_F(StackTest, MissingNodeOfAFixedPart)
{
    // Part 1 is fixed and has no node in this stack.
    nyComplexNode s = stack();
    s.m_nodes[1] = -1;
    EXPECT_EQ(s.valueBetweenParts(1, {0}, 3), -3.4e38f);
    // The slip scan stops at the missing node with what it has.
    EXPECT_EQ(s.valueBetweenParts(0, {1}, 2), 0.0f);
    EXPECT_NEAR(s.valueBetweenParts(0, {2, 1}, 2), std::sqrt(0.52f), 1e-5);
    // A fixed part does not move: the slip against it is the node's own.
    expectVector(s.tangentialSlip(0, {1}), V::v(0.3f, 0.4f, 0));
    EXPECT_FLOAT_EQ(s.extremeTangentialSlip(true), 0.5f);
    // Node extremes pass over the missing node.
    EXPECT_FLOAT_EQ(s.minValue(5), 0.0f); // -2 of node 1 is gone; 5e-5 snaps to 0
    EXPECT_FLOAT_EQ(s.maxValue(7), length(V::v(0.3f, 0.4f, 0.1f)));
}
