/*
 * Tests a set of k-d trees, one slot per part, over net node pointers: build puts each node in the
 * tree of its part, and nearest returns the closest node of one part. NodeStore keeps the node
 * records at fixed addresses while the trees point at them. checkSubtree and checkSet walk a built
 * tree and check parent links, depth, splitting planes, boxes and the full set of points.
 * statedNearest redoes the query as a plain descent plus full walk, which the random test compares
 * with the tree's own answer and with brute force.
 */
#include "nets/nyKdTreeSet.h"
#include "core/nyRandom.h"

#include <QSet>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

nyV3d v3(float x, float y, float z)
{
    nyV3d v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

// Euclidean distance in float from a query to a node's position; the stated search and the
// brute-force check both use it.
float distance(const nyV3d& q, const nyNetNode* n)
{
    const float dx = q.x - n->m_position.x;
    const float dy = q.y - n->m_position.y;
    const float dz = q.z - n->m_position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Axis 0 is x, 1 is y, and any other value is z.
float coordinate(const nyV3d& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Node records that stay in place while the trees point at them.
class NodeStore
{
public:
    // Each record is heap-allocated, so its pointer stays valid when the vector grows; parts such
    // as -1 or 3 are accepted so that tests can check skipping.
    nyNetNode* add(float x, float y, float z, int part)
    {
        m_nodes.emplace_back(new nyNetNode);
        nyNetNode* n = m_nodes.back().get();
        n->m_position = v3(x, y, z);
        n->m_part = part;
        // The size is read after the append, so ids run from 1 in insertion order.
        n->m_id = int(m_nodes.size());
        return n;
    }
    // Keeps insertion order; tests compare this list with a root's points, so the order matters.
    QVector<nyNetNode*> pointers() const
    {
        QVector<nyNetNode*> out;
        for (const auto& n : m_nodes)
            out.append(n.get());
        return out;
    }

private:
    std::vector<std::unique_ptr<nyNetNode>> m_nodes;
};

// The nearest query exactly as the algorithm is stated: descent, then a full walk of the tree
// (own points, right subtree unless pruned, every left subtree), keeping the candidate list.
// The tree's own query skips more of the tree and must give the same answer.
nyNetNode* statedNearest(const nyKdTreeSet& set, const nyV3d& q, int part)
{
    // A missing tree or an empty root gives nullptr, which the tree's own query must also give.
    const nyKdTree* tree = set.tree(part);
    if (!tree || !tree->root)
        return nullptr;
    // Holds every point whose distance is within 1e-6 of the best found so far; the front entry is
    // the one met first.
    std::vector<nyNetNode*> candidates;
    float best = 0.0f;
    bool hasBest = false;
    for (const nyKdTreeNode* node = tree->root.get(); node;) {
        for (nyNetNode* p : node->points) {
            const float dist = distance(q, p);
            if (!hasBest || dist < best) {
                hasBest = true;
                best = dist;
                candidates = {p};
            } else if (std::fabs(dist - best) < 1e-6) {
                candidates.push_back(p);
            }
            // A point within 1e-6 of the query ends the search, and the current best (the front
            // candidate) is returned.
            if (dist < 1e-6)
                return candidates.front();
        }
        // The difference is taken in double, and only a value below -1e-6 goes left, so a query on
        // or near the plane descends right. Example: split 18.2 and query 18.5 give d = 0.3, so
        // the descent goes right.
        const double d = double(coordinate(q, node->splitAxis)) - double(node->splitValue);
        node = d < -1e-6 ? node->left.get() : node->right.get();
    }
    if (candidates.empty())
        return nullptr;
    // The walk visits a node's own points, then its right subtree if that could hold a nearer
    // point, and then always goes on to the left child. Left subtrees are never pruned. Candidates
    // is not empty here, so best is set.
    std::function<void(const nyKdTreeNode*)> fullSearch = [&](const nyKdTreeNode* node) {
        while (node) {
            for (nyNetNode* p : node->points) {
                const float dist = distance(q, p);
                if (dist < best) {
                    best = dist;
                    candidates = {p};
                } else if (std::fabs(dist - best) < 1e-6) {
                    candidates.push_back(p);
                }
            }
            // The right side is visited when query plus best reaches the plane within 1e-6.
            // Example: query 17.5, best 0.5 and split 18.2 give reach 18.0 and e = -0.2, so the
            // right side is skipped.
            const float reach = coordinate(q, node->splitAxis) + best;
            const double e = double(reach) - double(node->splitValue);
            if (e >= -1e-6)
                fullSearch(node->right.get());
            node = node->left.get();
        }
    };
    fullSearch(tree->root.get());
    return candidates.front();
}

// Checks the shape of a built tree; returns the points of the subtree and the largest depth.
void checkSubtree(const nyKdTreeNode* node, const nyKdTreeNode* parent, int depth,
                  QVector<nyNetNode*>& points, int& maxDepth)
{
    // The parent link and depth must match the walk, and no node may be deeper than 30.
    ASSERT_EQ(node->parent, parent);
    ASSERT_EQ(node->depth, depth);
    ASSERT_LE(depth, 30);
    maxDepth = std::max(maxDepth, depth);

    // An inner node keeps only the points lying on its plane. A leaf may hold 20 or more points
    // only at depth 30 or when all of them lie on its plane, as coincident nodes do.
    const bool split = node->left || node->right;
    bool allOnPlane = true;
    for (const nyNetNode* p : node->points) {
        const double d =
            double(coordinate(p->m_position, node->splitAxis)) - double(node->splitValue);
        allOnPlane = allOnPlane && std::fabs(d) <= 1e-6;
    }
    if (split)
        EXPECT_TRUE(allOnPlane) << "an inner node keeps only the points on its plane";
    else
        EXPECT_TRUE(node->points.size() < 20 || depth >= 30 || allOnPlane)
            << "a leaf of " << node->points.size() << " points at depth " << depth;

    // Marks where this subtree's points start in the shared list, so the box check below covers
    // this node's own points and all its descendants.
    const int firstChildPoint = points.size();
    points += node->points;
    for (int side = 0; side < 2; ++side) {
        const nyKdTreeNode* child = side == 0 ? node->left.get() : node->right.get();
        if (!child)
            continue;
        const int begin = points.size();
        checkSubtree(child, node, depth + 1, points, maxDepth);
        // Every point under the left child must be below the plane by more than 1e-6, and every
        // point under the right child above it by more than 1e-6.
        for (int i = begin; i < points.size(); ++i) {
            const double d = double(coordinate(points[i]->m_position, node->splitAxis)) -
                             double(node->splitValue);
            if (side == 0)
                EXPECT_LT(d, -1e-6);
            else
                EXPECT_GT(d, 1e-6);
        }
    }
    // The node's box must contain every point of its subtree.
    for (int i = firstChildPoint; i < points.size(); ++i) {
        const nyV3d& v = points[i]->m_position;
        EXPECT_TRUE(v.x >= node->box.minX && v.x <= node->box.maxX && v.y >= node->box.minY &&
                    v.y <= node->box.maxY && v.z >= node->box.minZ && v.z <= node->box.maxZ);
    }
}

// Checks every tree of the set against the nodes it was built from; returns the largest depth.
int checkSet(const nyKdTreeSet& set, const QVector<nyNetNode*>& nodes)
{
    // Null entries and nodes of other parts are left out of the expected list. The count check
    // catches a node placed twice, which the set comparison alone would miss.
    int maxDepth = 0;
    for (int part = 0; part < set.slotCount(); ++part) {
        QVector<nyNetNode*> expected;
        for (nyNetNode* n : nodes)
            if (n && n->m_part == part)
                expected.append(n);
        const nyKdTree* tree = set.tree(part);
        if (expected.isEmpty()) {
            // A slot with no nodes has either no tree or a tree without a root.
            EXPECT_TRUE(!tree || !tree->root);
            continue;
        }
        QVector<nyNetNode*> found;
        checkSubtree(tree->root.get(), nullptr, 0, found, maxDepth);
        EXPECT_EQ(found.size(), expected.size());
        EXPECT_EQ(QSet<nyNetNode*>(found.begin(), found.end()),
                  QSet<nyNetNode*>(expected.begin(), expected.end()));
    }
    return maxDepth;
}

} // namespace

// With 19 nodes the root is not split: it keeps them in input order, and its box spans x 0..18 and
// y 0..2.
TEST(KdTreeSetTest, FewerThanTwentyNodesStayInTheRoot)
{
    NodeStore store;
    for (int i = 0; i < 19; ++i)
        store.add(float(i), float(i % 3), 0.0f, 0);
    nyKdTreeSet set(1);
    set.build(store.pointers());

    const nyKdTreeNode* root = set.tree(0)->root.get();
    EXPECT_EQ(root->points, store.pointers());
    EXPECT_EQ(root->left, nullptr);
    EXPECT_EQ(root->right, nullptr);
    EXPECT_EQ(root->depth, 0);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_FLOAT_EQ(root->box.minX, 0.0f);
    EXPECT_FLOAT_EQ(root->box.maxX, 18.0f);
    EXPECT_FLOAT_EQ(root->box.maxY, 2.0f);
}

// The 25 nodes exceed the split threshold but all lie on one plane, so the root stays a leaf.
// Since every extent is zero, the earliest axis (x) is used, giving split value 1. Every query,
// wherever it is, returns the first node.
TEST(KdTreeSetTest, CoincidentNodesStayInTheRootAndTheFirstWins)
{
    NodeStore store;
    for (int i = 0; i < 25; ++i)
        store.add(1.0f, 2.0f, 3.0f, 0);
    nyKdTreeSet set(1);
    set.build(store.pointers());

    const nyKdTreeNode* root = set.tree(0)->root.get();
    EXPECT_EQ(root->points.size(), 25);
    EXPECT_EQ(root->left, nullptr);
    EXPECT_EQ(root->right, nullptr);
    EXPECT_FLOAT_EQ(root->splitValue, 1.0f);
    EXPECT_EQ(set.nearest(v3(1.0f, 2.0f, 3.0f), 0), store.pointers().first());
    EXPECT_EQ(set.nearest(v3(-4.0f, 7.0f, 0.0f), 0), store.pointers().first());
}

// Nodes sit at x = 0..39. The split at 18.2 sends x 0..18 (19 nodes) to a left leaf and 19..39 (21
// nodes) to a right child, which is split again. A query 0.3 past node i must return node i.
TEST(KdTreeSetTest, FortyNodesOnALineSplitAtEighteenPointTwo)
{
    NodeStore store;
    for (int i = 0; i < 40; ++i)
        store.add(float(i), 0.0f, 0.0f, 0);
    nyKdTreeSet set(1);
    set.build(store.pointers());

    const nyKdTreeNode* root = set.tree(0)->root.get();
    EXPECT_EQ(root->splitAxis, 0);
    // k = 7 has balance 2; k = 8 has balance -2 and loses the tie.
    EXPECT_FLOAT_EQ(root->splitValue, 18.2f);
    EXPECT_TRUE(root->points.isEmpty());
    ASSERT_NE(root->left, nullptr);
    ASSERT_NE(root->right, nullptr);
    EXPECT_EQ(root->left->points, store.pointers().mid(0, 19));
    EXPECT_EQ(root->left->left, nullptr);
    EXPECT_EQ(root->left->depth, 1);
    // The right child of 21 nodes is split again; its box keeps every node it was given.
    EXPECT_TRUE(root->right->left || root->right->right);
    EXPECT_FLOAT_EQ(root->right->box.minX, 19.0f);
    EXPECT_FLOAT_EQ(root->right->box.maxX, 39.0f);
    // The root's box is not shrunk when its points move down.
    EXPECT_FLOAT_EQ(root->box.minX, 0.0f);
    EXPECT_FLOAT_EQ(root->box.maxX, 39.0f);
    checkSet(set, store.pointers());

    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(set.nearest(v3(float(i) + 0.3f, 1.0f, -1.0f), 0), store.pointers()[i]);
}

// Each case lays 20 points along one direction, so the extents are 19 times dx, dy and dz. The
// largest extent picks the axis, and the earlier axis wins a tie: {1, 2, 2} gives y.
TEST(KdTreeSetTest, SplitAxisIsTheLongestExtentAndTheEarlierAmongEquals)
{
    struct Case
    {
        float dx, dy, dz;
        int axis;
    };
    const Case cases[] = {
        {1, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 2}, {1, 1, 0, 0},
        {0, 1, 1, 1}, {1, 1, 1, 0}, {1, 2, 2, 1}, {1, 2, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " " << c.dz);
        NodeStore store;
        for (int i = 0; i < 20; ++i)
            store.add(c.dx * i, c.dy * i, c.dz * i, 0);
        nyKdTreeSet set(1);
        set.build(store.pointers());
        EXPECT_EQ(set.tree(0)->root->splitAxis, c.axis);
    }
}

// A null entry and parts -1 and 3 (outside three slots) are skipped. Slot 1 gets no nodes and so
// no tree. Queries on an empty slot or an invalid part, and any query on a set with zero slots,
// give nullptr.
TEST(KdTreeSetTest, EntriesWithoutAValidPartAreSkippedAndGiveNoAnswer)
{
    NodeStore store;
    nyNetNode* a = store.add(0.0f, 0.0f, 0.0f, 0);
    nyNetNode* b = store.add(5.0f, 0.0f, 0.0f, 2);
    store.add(1.0f, 0.0f, 0.0f, -1);
    store.add(1.0f, 0.0f, 0.0f, 3);
    QVector<nyNetNode*> list = store.pointers();
    list.insert(1, nullptr);

    nyKdTreeSet set(3);
    set.build(list);
    EXPECT_EQ(set.slotCount(), 3);
    EXPECT_EQ(set.tree(0)->root->points, QVector<nyNetNode*>({a}));
    EXPECT_EQ(set.tree(1), nullptr);
    EXPECT_EQ(set.tree(2)->root->points, QVector<nyNetNode*>({b}));

    const nyV3d q = v3(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(set.nearest(q, 0), a);
    EXPECT_EQ(set.nearest(q, 2), b);
    EXPECT_EQ(set.nearest(q, 1), nullptr);
    EXPECT_EQ(set.nearest(q, -1), nullptr);
    EXPECT_EQ(set.nearest(q, 3), nullptr);

    nyKdTreeSet none(0);
    none.build(list);
    EXPECT_EQ(none.nearest(q, 0), nullptr);
}

// A second build drops slot 0's tree rather than merging with it.
TEST(KdTreeSetTest, BuildingAgainReplacesTheTrees)
{
    NodeStore first;
    NodeStore second;
    for (int i = 0; i < 30; ++i) {
        first.add(float(i), 0.0f, 0.0f, 0);
        second.add(float(i), 1.0f, 0.0f, 1);
    }
    nyKdTreeSet set(2);
    set.build(first.pointers());
    set.build(second.pointers());
    EXPECT_EQ(set.slotCount(), 2);
    EXPECT_EQ(set.tree(0), nullptr);
    EXPECT_EQ(set.nearest(v3(3.0f, 0.0f, 0.0f), 0), nullptr);
    EXPECT_EQ(set.nearest(v3(3.0f, 0.0f, 0.0f), 1), second.pointers()[3]);
}

// The first node lies 5e-7 from the origin, inside the 1e-6 tolerance, so it ends the query. For
// the query at -1e-5, the distances are 1.05e-5 and 1e-5, so the exact node wins.
TEST(KdTreeSetTest, NodeWithinToleranceMetOnTheWayDownEndsTheQuery)
{
    NodeStore store;
    nyNetNode* near = store.add(5e-7f, 0.0f, 0.0f, 0);
    nyNetNode* exact = store.add(0.0f, 0.0f, 0.0f, 0);
    nyKdTreeSet set(1);
    set.build(store.pointers());
    // The exact node is nearer still but is met after the one within the tolerance.
    EXPECT_EQ(set.nearest(v3(0.0f, 0.0f, 0.0f), 0), near);
    EXPECT_EQ(set.nearest(v3(-1e-5f, 0.0f, 0.0f), 0), exact);
}

// With an unsplit root, the equally distant nodes resolve to the one stored first.
TEST(KdTreeSetTest, EqualDistancesGiveTheNodeMetFirst)
{
    NodeStore store;
    nyNetNode* right = store.add(1.0f, 0.0f, 0.0f, 0);
    nyNetNode* left = store.add(-1.0f, 0.0f, 0.0f, 0);
    nyKdTreeSet set(1);
    set.build(store.pointers());
    EXPECT_EQ(set.nearest(v3(0.0f, 0.0f, 0.0f), 0), right);
    EXPECT_EQ(set.nearest(v3(-0.001f, 5.0f, 0.0f), 0), left);

    // In a split tree the descent comes first: a query just above the plane descends right and
    // meets the right node before the equally distant left one.
    NodeStore line;
    for (int i = 0; i < 40; ++i)
        line.add(float(i), 0.0f, 0.0f, 0);
    nyKdTreeSet lineSet(1);
    lineSet.build(line.pointers());
    // The query 18.5 is equally far from 18 and 19. It lies above 18.2, so the descent goes right
    // and meets 19 first. The query 17.5 goes left, where node 17 comes before node 18 in the
    // leaf.
    EXPECT_EQ(lineSet.nearest(v3(18.5f, 0.0f, 0.0f), 0), line.pointers()[19]);
    EXPECT_EQ(lineSet.nearest(v3(17.5f, 0.0f, 0.0f), 0), line.pointers()[17]);
}

// Random clouds of several kinds, including coincident nodes and exact ties: every answer is
// the one the stated search gives, and it is at the brute-force smallest distance unless a
// node within the tolerance ended the descent.
TEST(KdTreeSetTest, RandomCloudsAgreeWithTheStatedSearchAndBruteForce)
{
    // The fixed seed makes the clouds and queries the same on every run.
    nyRandomGenerator random(20240611);
    const auto unit = [&random]() { return float(random.draw()) / nyRandomGenerator::maxDraw; };
    const auto cell = [&random]() { return random.draw() % 7; };
    // Grid puts coordinates on the integers 0..6, so coincident nodes are common. Flat keeps z at
    // 0. Clusters uses only seven distinct positions, all on one line.
    enum Kind { Uniform, Grid, Flat, Clusters };
    const int partCount = 3;
    for (const Kind kind : {Uniform, Grid, Flat, Clusters}) {
        for (const int nodeCount : {1, 25, 300, 2500}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << nodeCount << " nodes");
            NodeStore store;
            for (int i = 0; i < nodeCount; ++i) {
                const int part = int(random.draw() % partCount);
                switch (kind) {
                case Uniform:
                    store.add(100 * unit(), 50 * unit(), 10 * unit(), part);
                    break;
                case Grid:
                    store.add(float(cell()), float(cell()), float(cell()), part);
                    break;
                case Flat:
                    store.add(10 * unit() - 5, 3 * unit(), 0.0f, part);
                    break;
                case Clusters: {
                    const float c = float(cell());
                    store.add(c, c * 0.5f, 1.0f, part);
                    break;
                }
                }
            }
            const QVector<nyNetNode*> nodes = store.pointers();
            nyKdTreeSet set(partCount);
            set.build(nodes);
            checkSet(set, nodes);

            for (int i = 0; i < 300; ++i) {
                nyV3d q;
                // One query in three sits exactly on an existing node, one sits at half-integer x
                // to make equal distances likely, and one is uniform in a box wider than the
                // clouds.
                if (i % 3 == 0 && nodeCount > 0) {
                    q = nodes[int(random.draw() % nodeCount)]->m_position;
                } else if (i % 3 == 1) {
                    q = v3(float(cell()) - 0.5f, float(cell()), float(cell()));
                } else {
                    q = v3(120 * unit() - 10, 60 * unit() - 5, 20 * unit() - 5);
                }
                for (int part = 0; part < partCount; ++part) {
                    // Starts near the float maximum, so the first node of the part always lowers
                    // it.
                    float bruteBest = 3.4e38f;
                    bool any = false;
                    for (nyNetNode* n : nodes) {
                        if (n->m_part == part) {
                            bruteBest = std::min(bruteBest, distance(q, n));
                            any = true;
                        }
                    }
                    nyNetNode* answer = set.nearest(q, part);
                    ASSERT_EQ(answer, statedNearest(set, q, part));
                    if (!any) {
                        EXPECT_EQ(answer, nullptr);
                        continue;
                    }
                    ASSERT_NE(answer, nullptr);
                    EXPECT_EQ(answer->m_part, part);
                    const float d = distance(q, answer);
                    // The answer is exactly at the brute-force minimum, or else within 1e-6 of the
                    // query, which happens when a close node ended the descent early.
                    EXPECT_TRUE(d == bruteBest || d < 1e-6f) << d << " against " << bruteBest;
                }
            }
        }
    }
}

// The test expects the left chain to end at exactly depth 30, which checkSet must also report.
TEST(KdTreeSetTest, DepthStopsAtThirty)
{
    // Nodes whose spacing grows geometrically: each split cuts off only the few largest, so the
    // tree runs down to the depth limit, where a node keeps 20 nodes or more.
    NodeStore store;
    for (int i = 0; i < 480; ++i)
        store.add(std::pow(1.2f, float(i)), 0.0f, 0.0f, 0);
    nyKdTreeSet set(1);
    set.build(store.pointers());
    EXPECT_EQ(checkSet(set, store.pointers()), 30);

    const nyKdTreeNode* deepest = set.tree(0)->root.get();
    while (deepest->left)
        deepest = deepest->left.get();
    EXPECT_EQ(deepest->depth, 30);
    EXPECT_GE(deepest->points.size(), 20);
    // Each position is distinct, so a query at a node's own position must return that node.
    for (int i = 0; i < 480; i += 7)
        EXPECT_EQ(set.nearest(store.pointers()[i]->m_position, 0), store.pointers()[i]);
}
