#include "nets/nyNetGapLists.h"
#include "tests/nets/nyNetTestModel.h"

#include <gtest/gtest.h>

namespace {

using V = nyNetTestModel;

// Two stacks of three parts (0 over 1 over 2) in 3-D and one two-part stack of 1-D nodes of
// parts 0 and 1, in the base net.
class GapListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net = model.net(0);
        model.m_solve3d = true;
        for (int s = 0; s < 2; ++s) {
            const int a = model.addNode(net, 0, 10 * s + 1, V::v(0, 0, 0), 0, true);
            const int b = model.addNode(net, 1, 10 * s + 2, V::v(0, 0, 0), 0, true);
            const int c = model.addNode(net, 2, 10 * s + 3, V::v(0, 0, 0), 0, true);
            // Tangential displacements: a (0.3, 0.4, 0), b 0, c (s, 0, 0): largest slip 0.5,
            // then 1 for the second stack.
            model.setResults(a, V::v(0.3f, 0.4f, 0.7f));
            model.setResults(c, V::v(float(s), 0, -0.2f));
            stacks.append(model.addStack(net, {a, b, c}, {0.1f + s, 0.2f + s}, {1.0f, 2.0f}));
        }
        const int d = model.addNode(net, 0, 31);
        const int e = model.addNode(net, 1, 32);
        stacks.append(model.addStack(net, {d, e}, {-1.0f}, {0.5f}));
    }

    nyNetTestModel model;
    nyCalcNet* net = nullptr;
    QVector<int> stacks;
};

} // namespace

TEST_F(GapListsTest, GapsOfPairsAwayFromTheExcludedPart)
{
    QVector<float> list = {42.0f};
    // No node has part -1: every pair's gap, appended after what the list held; -1 stays.
    collectNetGaps(*net, list, -1);
    EXPECT_EQ(list, QVector<float>({42.0f, 0.1f, 0.2f, 1.1f, 1.2f, -1.0f}));

    list.clear();
    collectNetGaps(*net, list, 2);
    EXPECT_EQ(list, QVector<float>({0.1f, 1.1f, -1.0f}));
    list.clear();
    collectNetGaps(*net, list, 0);
    EXPECT_EQ(list, QVector<float>({0.2f, 1.2f}));
}

TEST_F(GapListsTest, GapsAndSlipsRunInStepOverThreeDStacks)
{
    QVector<float> gaps = {9.0f};
    QVector<float> slips = {9.0f};
    collectNetGapsAndSlips(*net, gaps, slips);
    EXPECT_EQ(gaps, QVector<float>({0.1f, 0.2f, 1.1f, 1.2f, -1.0f}));
    // Each three-part stack gives its largest slip once per pair; the 1-D stack none.
    ASSERT_EQ(slips.size(), 4);
    EXPECT_FLOAT_EQ(slips[0], 0.5f);
    EXPECT_FLOAT_EQ(slips[1], 0.5f);
    EXPECT_FLOAT_EQ(slips[2], 1.0f);
    EXPECT_FLOAT_EQ(slips[3], 1.0f);

    // Without the 3-D computation no slips are collected.
    model.m_solve3d = false;
    collectNetGapsAndSlips(*net, gaps, slips);
    EXPECT_EQ(gaps.size(), 5);
    EXPECT_TRUE(slips.isEmpty());
}

TEST_F(GapListsTest, PairsWithANodeOfUnknownPartAreLeftOut)
{
    nyNetNode record = model.m_netNodes.at(model.complexNode(stacks[0]).m_nodes[2]);
    record.m_part = -1;
    model.setNetNode(model.complexNode(stacks[0]).m_nodes[2], record);
    QVector<float> gaps, slips;
    collectNetGapsAndSlips(*net, gaps, slips);
    EXPECT_EQ(gaps, QVector<float>({0.1f, 1.1f, 1.2f, -1.0f}));
    EXPECT_EQ(slips.size(), 3);
}

TEST_F(GapListsTest, TrialNodesRestrictBothLists)
{
    model.m_useTrialNodes = true;
    QVector<float> list = {7.0f};
    QVector<float> gaps, slips = {3.0f};
    // An empty trial list takes nothing; the gap list keeps what it held.
    collectNetGaps(*net, list, -1);
    collectNetGapsAndSlips(*net, gaps, slips);
    EXPECT_EQ(list, QVector<float>({7.0f}));
    EXPECT_TRUE(gaps.isEmpty());
    EXPECT_TRUE(slips.isEmpty());

    model.m_trialNodeIds = {stacks[2], stacks[1]};
    list.clear();
    collectNetGaps(*net, list, -1);
    // Net order, not trial-list order.
    EXPECT_EQ(list, QVector<float>({1.1f, 1.2f, -1.0f}));
    collectNetGapsAndSlips(*net, gaps, slips);
    EXPECT_EQ(gaps, list);
    EXPECT_EQ(slips.size(), 2);
}
