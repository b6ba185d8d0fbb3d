/*
 * Tests nyCalcNet against a nyNetTestModel that each test fills with nodes, stacks (complex nodes)
 * and quadrangles. The tests check which nodes count as computed in absolute and relative mode,
 * and with which fixed parts. They check the lookups by part, id and sub area, the complex-node
 * and quadrangle queries, and the nearest-node searches with and without a search tree. Several
 * tests rebuild the expected answer with a plain loop over the model's records, so an indexed
 * result must match it exactly, including which of several equal candidates comes first.
 */
#include "core/nyRandom.h"
#include "nets/nyKdTreeSet.h"
#include "tests/nets/nyNetTestModel.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using V = nyNetTestModel;

// Linear searches exactly as the lookups are defined, for comparison with the indexed ones.
int linearFindNodeIndex(const nyNetModel& m, const QVector<qint32>& nodes, int part, int id)
{
    for (const qint32 i : nodes) {
        const nyNetNode& n = m.m_netNodes.at(i);
        if (n.m_id == id && (n.m_part == part || n.m_part < 0))
            return i;
    }
    return -1;
}

// Unlike the node lookup, the part must match exactly here, so a node with part -1 never matches a
// real part. The result is the position within list, not a model index.
int linearFindNodeInList(const nyNetModel& m, const QVector<qint32>& list, int id, int part,
                         int subArea)
{
    for (int k = 0; k < list.size(); ++k) {
        const nyNetNode& n = m.m_netNodes.at(list[k]);
        if (n.m_id == id && n.m_part == part && n.m_subArea == subArea)
            return k;
    }
    return -1;
}

// Finds the net node first, then the first complex node in net order whose sub area matches and
// whose stack holds it. If no node is found, n is -1, which only matches a stack that holds a -1
// entry.
int linearFindComplexNodeOfNode(const nyNetModel& m, const nyCalcNet& net, int subArea, int part,
                                int id)
{
    const int n = linearFindNodeIndex(m, net.nodes(), part, id);
    for (int k = 0; k < net.complexNodeCount(); ++k) {
        const nyComplexNode& c = m.m_complexNodes.at(net.complexNodeIndex(k));
        if (c.m_subAreaId == subArea && c.m_nodes.contains(n))
            return k;
    }
    return -1;
}

float distance(const nyV3d& a, const nyV3d& b)
{
    return length(a - b);
}

// A net of parts 0 (free), 1 (fixed) and 2 (free); 3-D nodes are marked with *:
// net order: 0:p0* 1:p1 2:p2* 3:p0 4:p2 5:p1* 6:p2 7:p0*
class ComputedNodesTest : public ::testing::Test
{
protected:
    // The nodes go into an empty model in net order, so each node's index equals its position and
    // its id is 100 plus that position.
    void SetUp() override
    {
        net = model.net(0);
        const int parts[] = {0, 1, 2, 0, 2, 1, 2, 0};
        const bool is3D[] = {true, false, true, false, false, true, false, true};
        for (int i = 0; i < 8; ++i)
            model.addNode(net, parts[i], 100 + i, V::v(float(i), 0, 0), 0, is3D[i]);
    }

    nyNetTestModel model;
    nyCalcNet* net = nullptr;
};

} // namespace

// With degrees of freedom, each 3-D node appears three times in a row, so absolute mode with
// nothing fixed gives 4 plain + 4 × 3 = 16 entries.
TEST_F(ComputedNodesTest, ListsAndCountsPerMode)
{
    struct Case
    {
        const char* name;
        bool absolute;
        QVector<qint32> fixed;
        QVector<qint32> nodes;
        QVector<qint32> dofs;
        int count;
        int countDofs;
    };
    // In relative mode the expected counts are not the list sizes. With part 1 fixed, the 6 free
    // nodes give a count of 3 and 12 degrees of freedom, the same as in absolute mode. With
    // nothing fixed, 8 free nodes give 4 and 16.
    const Case cases[] = {
        {"absolute, no fixed parts",
         true,
         {},
         {0, 1, 2, 3, 4, 5, 6, 7},
         {0, 0, 0, 1, 2, 2, 2, 3, 4, 5, 5, 5, 6, 7, 7, 7},
         8,
         16},
        {"absolute, part 1 fixed",
         true,
         {1},
         {0, 2, 3, 4, 6, 7},
         {0, 0, 0, 2, 2, 2, 3, 4, 6, 7, 7, 7},
         6,
         12},
        // Relative: part 0 once each, the other free nodes with their degrees of freedom.
        {"relative, part 1 fixed", false, {1}, {0, 3, 7}, {0, 2, 2, 2, 3, 4, 6, 7}, 3, 12},
        // Part 0 counts as free in relative mode even when it is listed as fixed.
        {"relative, parts 0 and 1 fixed",
         false,
         {0, 1},
         {0, 3, 7},
         {0, 2, 2, 2, 3, 4, 6, 7},
         3,
         12},
        {"relative, no fixed parts",
         false,
         {},
         {0, 3, 7},
         {0, 1, 2, 2, 2, 3, 4, 5, 5, 5, 6, 7},
         4,
         16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share one net and only switch the mode and fixed parts, so every query must
        // follow the current model settings.
        model.m_absolute = k.absolute;
        model.m_fixedParts = k.fixed;
        EXPECT_EQ(net->computedNodeIndices(false), k.nodes);
        EXPECT_EQ(net->computedNodeIndices(true), k.dofs);
        EXPECT_EQ(net->computedNodeCount(false), k.count);
        EXPECT_EQ(net->computedNodeCount(true), k.countDofs);
        // The copies must come in the order of the plain index list; their ids reveal which node
        // each one is.
        const QVector<nyNetNode> copies = net->computedNodes();
        ASSERT_EQ(copies.size(), k.nodes.size());
        for (int i = 0; i < copies.size(); ++i)
            EXPECT_EQ(copies[i].m_id, 100 + k.nodes[i]);
    }
}

// Parts alternate 0 and 1 with no fixed parts, so all seven nodes are free and the expected count
// is 3.
TEST(CalcNetTest, RelativeCountOfSevenFreeNodesIsThree)
{
    nyNetTestModel model;
    model.m_absolute = false;
    nyCalcNet* net = model.net(0);
    for (int i = 0; i < 7; ++i)
        model.addNode(net, i % 2, i);
    EXPECT_EQ(net->computedNodeCount(false), 3);
}

TEST(CalcNetTest, NodeLookups)
{
    nyNetTestModel model;
    nyCalcNet* net = model.net(0);
    // The fifth argument is the sub area, 3 for a, b and c and 4 for d, as the list lookups below
    // show.
    const int a = model.addNode(net, 1, 5, V::v(0, 0, 0), 3);
    const int b = model.addNode(net, -1, 6, V::v(0, 0, 0), 3);
    const int c = model.addNode(net, 2, 6, V::v(0, 0, 0), 3);
    const int d = model.addNode(net, 2, 5, V::v(0, 0, 0), 4);
    // A node without a part matches whatever part is asked; the first in net order wins.
    EXPECT_EQ(net->findNodeIndex(1, 5), a);
    // b has part -1 and comes before c, so it shadows c for part 2 and answers for any part, even
    // 7 or -5.
    EXPECT_EQ(net->findNodeIndex(2, 6), b);
    EXPECT_EQ(net->findNodeIndex(7, 6), b);
    EXPECT_EQ(net->findNodeIndex(-5, 6), b);
    EXPECT_EQ(net->findNodeIndex(2, 5), d);
    EXPECT_EQ(net->findNodeIndex(1, 9), -1);

    // The list lookup needs the exact part, so b is skipped and c is found at position 2. It finds
    // nothing for id 5 because d's sub area is 4.
    EXPECT_EQ(net->findNodeInList(net->nodes(), 6, 2, 3), 2);
    EXPECT_EQ(net->findNodeInList(net->nodes(), 5, 2, 3), -1);
    // The result is the position in the given list, so c at position 1 gives 1 and not c's model
    // index.
    EXPECT_EQ(net->findNodeInList({d, c}, 6, 2, 3), 1);

    EXPECT_EQ(net->partNodeIndices(2, false), QVector<qint32>({c, d}));
    nyNetNode record = model.m_netNodes.at(c);
    record.m_is3D = true;
    // The record is changed through setNetNode, so the net sees the node as 3-D and repeats it
    // three times with degrees of freedom.
    model.setNetNode(c, record);
    EXPECT_EQ(net->partNodeIndices(2, true), QVector<qint32>({c, c, c, d}));
}

TEST(CalcNetTest, ComplexNodeOfNodeAndQuadrangles)
{
    nyNetTestModel model;
    nyCalcNet* net = model.net(0);
    const int a = model.addNode(net, 0, 1);
    const int b = model.addNode(net, 1, 1);
    const int c = model.addNode(net, 0, 2);
    // Stacks 0, 1 and 2 have sub areas 5, 4 and 5. a and b sit in both stacks 1 and 2, which only
    // the sub area tells apart.
    model.addStack(net, {c}, {}, {}, 5);
    model.addStack(net, {a, b}, {0.1f}, {0.0f}, 4);
    model.addStack(net, {a, b}, {0.1f}, {0.0f}, 5);
    // b (part 1, id 1) in sub area 5 is found in stack 2. No stack has sub area 6, so that lookup
    // gives -1.
    EXPECT_EQ(net->findComplexNodeOfNode(5, 1, 1), 2);
    EXPECT_EQ(net->findComplexNodeOfNode(4, 0, 1), 1);
    EXPECT_EQ(net->findComplexNodeOfNode(6, 0, 1), -1);
    EXPECT_EQ(net->complexNodeCount(), 3);
    EXPECT_EQ(net->complexNodeIndex(1), 1);

    nyNetQuadrangle* q0 = model.addQuadrangle(net, 2, 2, {a, c, c, a});
    EXPECT_EQ(q0->m_nodes, QVector<qint32>({a, c})); // repeated nodes are stored once
    // The quadrangle parts are set through the returned pointers after creation, so
    // quadranglesOfPart has to read the current values.
    q0->m_part = 1;
    model.addQuadrangle(net, 2, 2, {b})->m_part = 0;
    model.addQuadrangle(net, 2, 2, {b})->m_part = 1;
    // The results are the quadrangles' positions in the net, 0 and 2, which are the two of part 1.
    EXPECT_EQ(net->quadranglesOfPart(1), QVector<qint32>({0, 2}));
    EXPECT_EQ(net->quadranglesOfPart(3), QVector<qint32>());
}

// The indexed lookups must answer exactly what a search from the start answers, also with
// repeated keys and after records change their keys.
TEST(CalcNetTest, IndexedLookupsMatchLinearSearchesOnDataWithDuplicates)
{
    nyNetTestModel model;
    nyCalcNet* net = model.net(0);
    // A fixed seed makes every run draw the same data, so a failing round repeats.
    nyRandomGenerator random(7);
    auto draw = [&](int n) { return random.draw() % n; };

    for (int round = 0; round < 6; ++round) {
        // Grow: new nodes with few distinct keys (many duplicates), some without a part,
        // some listed twice in the net.
        for (int i = 0; i < 150; ++i) {
            // Parts -1 to 2 and only 25 ids across 900 nodes give many equal keys. About one node
            // in ten is appended a second time, so it appears twice in net order.
            const int part = draw(4) - 1;
            const int node = model.addNode(net, part, draw(25), V::v(0, 0, 0), draw(3));
            if (draw(10) == 0)
                net->appendNode(node);
        }
        for (int i = 0; i < 40; ++i) {
            QVector<qint32> stack;
            for (int k = 0; k < 1 + draw(3); ++k)
                stack.append(draw(8) == 0 ? -1 : draw(model.m_netNodes.size()));
            model.addStack(net, stack, {}, {}, draw(3));
        }
        // Change the keys of some records, and the stacks of some complex nodes.
        for (int i = 0; i < 20; ++i) {
            const int n = draw(model.m_netNodes.size());
            nyNetNode record = model.m_netNodes.at(n);
            record.m_id = draw(25);
            record.m_part = draw(4) - 1;
            model.setNetNode(n, record);
            const int c = draw(model.m_complexNodes.size());
            nyComplexNode stack = model.complexNode(c);
            stack.m_subAreaId = draw(3);
            stack.m_nodes.append(draw(model.m_netNodes.size()));
            model.setComplexNode(c, stack);
        }

        const QVector<qint32> nodes = net->nodes();
        // Part -2, id -1 and id 25 never occur, so the queries also cover keys that must not be
        // found.
        for (int part = -2; part < 4; ++part) {
            for (int id = -1; id < 26; ++id) {
                SCOPED_TRACE(
                    QString("round %1 part %2 id %3").arg(round).arg(part).arg(id).toStdString());
                ASSERT_EQ(net->findNodeIndex(part, id),
                          linearFindNodeIndex(model, nodes, part, id));
                // The model-wide lookup is compared with an exact match on part and id over all
                // records. Unlike the net lookup, it gives part -1 no wildcard role.
                ASSERT_EQ(model.findNetNode(part, id), [&] {
                    for (int i = 0; i < model.m_netNodes.size(); ++i)
                        if (model.m_netNodes.at(i).m_part == part &&
                            model.m_netNodes.at(i).m_id == id)
                            return i;
                    return -1;
                }());
                for (int subArea = -1; subArea < 3; ++subArea) {
                    ASSERT_EQ(net->findNodeInList(net->nodes(), id, part, subArea),
                              linearFindNodeInList(model, nodes, id, part, subArea));
                    ASSERT_EQ(net->findComplexNodeOfNode(subArea, part, id),
                              linearFindComplexNodeOfNode(model, *net, subArea, part, id));
                }
            }
        }
        // findNetNodeById must give the lowest model index with that id, whatever its part.
        for (int id = -1; id < 26; ++id) {
            int expected = -1;
            for (int i = 0; i < model.m_netNodes.size() && expected < 0; ++i)
                if (model.m_netNodes.at(i).m_id == id)
                    expected = i;
            ASSERT_EQ(model.findNetNodeById(id), expected);
        }
    }
}

TEST(CalcNetTest, NearestNodeQueriesMatchBruteForce)
{
    nyNetTestModel model;
    nyCalcNet* net = model.net(0);
    nyRandomGenerator random(11);
    // The z coordinate is later scaled by 0.1, so the nodes lie close to a plane.
    auto coordinate = [&] { return float(random.draw()) / 327.67f; };
    for (int i = 0; i < 400; ++i)
        model.addNode(net, i % 3, i, V::v(coordinate(), coordinate(), coordinate() * 0.1f), i % 2);

    // Ties keep the earlier node in net order, because only a strictly shorter distance replaces
    // best. A subArea of -1 means any sub area.
    auto bruteNearest = [&](const nyV3d& p, int part, const QVector<qint32>& allowed, int subArea) {
        int best = -1;
        for (const qint32 i : net->nodes()) {
            const nyNetNode& n = model.m_netNodes.at(i);
            if (n.m_part != part || !allowed.contains(i) ||
                (subArea != -1 && n.m_subArea != subArea))
                continue;
            if (best < 0 ||
                distance(p, n.m_position) < distance(p, model.m_netNodes.at(best).m_position))
                best = i;
        }
        return best;
    };

    const QVector<qint32> all = net->nodes();
    QVector<qint32> some;
    // The candidate list holds every seventh node, so the candidate searches must skip nearer
    // nodes that are not listed.
    for (int i = 0; i < all.size(); i += 7)
        some.append(all[i]);

    // The same queries run first without a tree and then after buildSearchTree(3), so both search
    // paths must give the brute-force answers.
    for (const bool withTree : {false, true}) {
        if (withTree)
            net->buildSearchTree(3);
        SCOPED_TRACE(withTree ? "tree" : "linear");
        for (int q = 0; q < 200; ++q) {
            const nyV3d p = V::v(coordinate(), coordinate(), coordinate() * 0.1f);
            const int part = q % 4; // part 3 has no nodes
            const int expected = bruteNearest(p, part, all, -1);
            const int got = net->nearestNode(p, part);
            if (expected < 0) {
                EXPECT_EQ(got, -1);
                continue;
            }
            ASSERT_GE(got, 0);
            EXPECT_EQ(model.m_netNodes.at(got).m_part, part);
            // Distances are compared instead of indices, so an equally near node also passes. The
            // candidate searches below must return the exact index.
            EXPECT_FLOAT_EQ(distance(p, model.m_netNodes.at(got).m_position),
                            distance(p, model.m_netNodes.at(expected).m_position));
            EXPECT_EQ(net->nearestCandidateNode(p, part, some, -1),
                      bruteNearest(p, part, some, -1));
            EXPECT_EQ(net->nearestCandidateNode(p, part, some, 1), bruteNearest(p, part, some, 1));
        }
    }
    // After the tree is built, the net holds one node copy per net node, in net order, each
    // pointing back to its model index.
    ASSERT_EQ(net->m_nodeCopies.size(), all.size());
    EXPECT_EQ(net->m_nodeCopies[5]->m_sceneIndex, all[5]);
    EXPECT_EQ(net->nearestCandidateNode(V::v(0, 0, 0), 0, {}, -1), -1);
}

TEST(CalcNetTest, NearestNodesWithGapTakesTheNearestWithAKnownInitialGap)
{
    nyNetTestModel model;
    nyCalcNet* net = model.net(0);
    nyCalcNet* other = model.net(1);
    // Part 0 nodes at x = 0 .. 5, each stacked with a part 1 node; the pair of the node at
    // x = 1 has no initial gap, the node at x = 2 has its stack only in another net, the node
    // at x = 4 has a stack without pairs.
    QVector<qint32> top;
    for (int i = 0; i < 6; ++i) {
        top.append(model.addNode(net, 0, i, V::v(float(i), 0, 0)));
        const int bottom = model.addNode(net, 1, i, V::v(float(i), 0, 0));
        // A pair with initial gap -5000 counts as having no known initial gap, as the comment
        // above and the expectations below state.
        const float initial = i == 1 ? -5000.0f : 0.5f;
        if (i == 4)
            model.addStack(net, {top[i]}, {}, {});
        else
            model.addStack(i == 2 ? other : net, {top[i], bottom}, {-1}, {initial});
    }
    const nyV3d p = V::v(-0.5f, 0, 0);
    // A count of 0 still yields the nearest node, so the search seems to take one more round than
    // its first argument.
    EXPECT_EQ(net->nearestNodesWithGap(0, p, 0, 0), QVector<qint32>({top[0]}));
    // Four rounds take the nodes at x = 0 .. 3; only 0 and 3 qualify.
    EXPECT_EQ(net->nearestNodesWithGap(3, p, 0, 0), QVector<qint32>({top[0], top[3]}));
    EXPECT_EQ(net->nearestNodesWithGap(10, p, 0, 0), QVector<qint32>({top[0], top[3], top[5]}));
    EXPECT_EQ(net->nearestNodesWithGap(10, p, 0, 1), QVector<qint32>());
    // Relative mode: only the nodes of part 0 are computed nodes.
    model.m_absolute = false;
    EXPECT_EQ(net->nearestNodesWithGap(10, p, 1, 0), QVector<qint32>());
}
