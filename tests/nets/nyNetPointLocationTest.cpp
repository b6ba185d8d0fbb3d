#include "nets/nyNetPointLocation.h"
#include "nyBilinearReference.h"
#include "nyNetSceneNetBuilder.h"
#include "nyTestGroups.h"
#include "scene/nyGlGeo.h"
#include "scene/nySceneGroup.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

nyV3d v(float x, float y, float z)
{
    return nyV3d{x, y, z};
}

// Base net with two unit quadrangles of part 0 side by side (ids 10 and 11, x from 0 to 2,
// y from 0 to 1) and, stacked over the first one, quadrangle 20 of part 1 (z = 0.1) and 30 of
// part 2 (z = 0.2): 10 -> 20 -> 30 by fifth links, 30 -> 20 -> 10 by sixth links. Sub-area 0
// holds parts 0, 1, 2; sub-area 1 parts 0 and 1.
class QuadrangleSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nyCalcNet* base = b.net(0);
        q10 = b.grid(base, 0, 10, 0, 0, 2, 2);
        q11 = b.grid(base, 0, 11, 1, 0, 2, 2);
        q20 = b.grid(base, 1, 20, 0, 0, 2, 2, 1, 1, 0.1f);
        q30 = b.grid(base, 2, 30, 0, 0, 2, 2, 1, 1, 0.2f);
        q10->m_links[4] = 20;
        q20->m_links[4] = 30;
        q30->m_links[5] = 20;
        q20->m_links[5] = 10;
        scene.m_groups << nyMakeTestSubArea(0, {0, 1, 2}) << nyMakeTestSubArea(1, {0, 1});
    }

    int atPoint(int part, const QVector<qint32>& others, const nyV3d& p,
                nyNetQuadrangle** found = nullptr)
    {
        return scene.findQuadrangleAtPoint(part, others, 0, p, found);
    }

    nyNetScene scene{nullptr};
    nyNetSceneNetBuilder b{scene};
    nyNetQuadrangle* q10 = nullptr;
    nyNetQuadrangle* q11 = nullptr;
    nyNetQuadrangle* q20 = nullptr;
    nyNetQuadrangle* q30 = nullptr;
};

} // namespace

TEST_F(QuadrangleSearch, PointInsideAQuadrangleTakesIt)
{
    nyNetQuadrangle* found = nullptr;
    EXPECT_EQ(atPoint(0, {}, v(0.25f, 0.5f, 0.5f), &found), 0);
    EXPECT_EQ(found, q10);
    // Both boxes hold it; the first in list order does not hold it by its local coordinates.
    EXPECT_EQ(atPoint(0, {}, v(1.5f, 0.5f, 0), &found), 1);
    EXPECT_EQ(found, q11);
    // On the common bottom line, inside the second quadrangle: not snapped onto the first
    // quadrangle's edge.
    EXPECT_EQ(atPoint(0, {}, v(1.5f, 0.0005f, 0), &found), 1);
    EXPECT_EQ(found, q11);
}

TEST_F(QuadrangleSearch, PointOutsideTakesTheNearestClampedPointAndTheLaterOnATie)
{
    nyNetQuadrangle* found = nullptr;
    // Distances 2 (to (1, 0.5)) and 1 (to (2, 0.5)).
    EXPECT_EQ(atPoint(0, {}, v(3, 0.5f, 0), &found), 1);
    // Distances 1 (to (0.5, 1)) and about 1.12 (to (1, 1)).
    EXPECT_EQ(atPoint(0, {}, v(0.5f, 2, 0), &found), 0);
    // Both clamp to the shared corner (1, 1) at distance 2: the later candidate wins.
    EXPECT_EQ(atPoint(0, {}, v(1, 3, 0), &found), 1);
    EXPECT_EQ(found, q11);
}

TEST_F(QuadrangleSearch, NothingFoundGivesMinusOneAndNoQuadrangle)
{
    nyNetQuadrangle* found = q10;
    // Beyond the tolerance box in x (10) and in z (1).
    EXPECT_EQ(atPoint(0, {}, v(12.5f, 0.5f, 0), &found), -1);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(atPoint(0, {}, v(0.5f, 0.5f, 1.5f)), -1);
    // A part without quadrangles, a net that does not exist.
    EXPECT_EQ(atPoint(5, {}, v(0.5f, 0.5f, 0)), -1);
    EXPECT_EQ(scene.findQuadrangleAtPoint(0, {}, 3, v(0.5f, 0.5f, 0), &found), -1);
    // The tolerance box is the scene's.
    scene.m_quadTolerance[0] = 0.5f;
    EXPECT_EQ(atPoint(0, {}, v(3, 0.5f, 0)), -1);
    EXPECT_EQ(atPoint(0, {}, v(2.5f, 0.5f, 0)), 1);
}

TEST_F(QuadrangleSearch, OtherPartsKeepOnlyQuadranglesWhoseStackReachesThem)
{
    nyNetQuadrangle* found = nullptr;
    // Quadrangle 11 holds the point but has no stack; 10 is the nearest that reaches part 2.
    EXPECT_EQ(atPoint(0, {2}, v(1.5f, 0.5f, 0), &found), 0);
    EXPECT_EQ(found, q10);
    EXPECT_EQ(atPoint(0, {7}, v(1.5f, 0.5f, 0), &found), -1);
    // From the top down through the sixth links.
    EXPECT_EQ(atPoint(2, {0}, v(0.5f, 0.5f, 0.2f), &found), 3);
    EXPECT_EQ(found, q30);
}

TEST_F(QuadrangleSearch, StackChainsFollowBothLinksAndStopAtALoop)
{
    const nyCalcNet* base = scene.m_multinet->m_baseNet;
    EXPECT_EQ(base->stackQuadrangles(q10), (QVector<nyNetQuadrangle*>{q20, q30}));
    EXPECT_EQ(base->stackQuadrangles(q20), (QVector<nyNetQuadrangle*>{q30, q10}));
    EXPECT_TRUE(base->stackQuadrangles(q11).isEmpty());
    EXPECT_TRUE(base->quadrangleStackReachesParts(q10, {5, 2}));
    EXPECT_FALSE(base->quadrangleStackReachesParts(q10, {0}));
    EXPECT_FALSE(base->quadrangleStackReachesParts(q10, {}));

    // Links read from a file that loop: each chain ends where it would come round again.
    q30->m_links[4] = 10;
    q10->m_links[5] = 10;
    EXPECT_EQ(base->stackQuadrangles(q10), (QVector<nyNetQuadrangle*>{q20, q30}));
    q30->m_links[4] = 20;
    EXPECT_EQ(base->stackQuadrangles(q10), (QVector<nyNetQuadrangle*>{q20, q30}));
    // An unknown id ends a chain.
    q10->m_links[4] = 99;
    EXPECT_TRUE(base->stackQuadrangles(q10).isEmpty());
    // The first quadrangle of an id is the one a link names.
    EXPECT_EQ(base->quadrangleById(20), q20);
    EXPECT_EQ(base->quadrangleById(-1), nullptr);
}

// A quadrangle is inner unless one of its first four links names a quadrangle that its net
// lacks (a neighbour in another net); negative links and the stack links do not count.
TEST_F(QuadrangleSearch, InnerQuadranglesBorderNoOtherNet)
{
    nyCalcNet* base = b.net(0);
    for (nyNetQuadrangle* q : {q10, q11, q20, q30})
        for (int k = 0; k < 4; ++k)
            q->m_links[k] = -1;
    EXPECT_EQ(base->innerQuadrangleIds(), QVector<qint32>({10, 11, 20, 30}));
    q10->m_links[1] = 11;
    q11->m_links[3] = 10;
    q30->m_links[4] = 99; // a stack link is not a neighbour
    EXPECT_EQ(base->innerQuadrangleIds(), QVector<qint32>({10, 11, 20, 30}));
    nyCalcNet* further = b.net(1);
    nyNetQuadrangle* q99 = b.grid(further, 0, 99, 2, 0, 2, 2);
    q11->m_links[0] = 99;
    EXPECT_EQ(further->innerQuadrangleIds(), QVector<qint32>()); // its links name id 0
    for (int k = 0; k < 4; ++k)
        q99->m_links[k] = -1;
    EXPECT_EQ(base->innerQuadrangleIds(), QVector<qint32>({10, 20, 30}));
    EXPECT_EQ(further->innerQuadrangleIds(), QVector<qint32>({99}));
}

TEST_F(QuadrangleSearch, StackInSubAreaNeedsEveryStackedPartInIt)
{
    const nyCalcNet* base = scene.m_multinet->m_baseNet;
    EXPECT_TRUE(base->quadrangleStackInSubArea(q10, 0));
    EXPECT_FALSE(base->quadrangleStackInSubArea(q10, 1)); // part 2 is not in sub-area 1
    EXPECT_FALSE(base->quadrangleStackInSubArea(q10, 4)); // no such sub-area
    // No stack at all: true inside an existing sub-area.
    EXPECT_TRUE(base->quadrangleStackInSubArea(q11, 1));
}

namespace {

// Six shared nodes of part 0, (0..2, 0..1), carrying quadrangle A (id 1) = 0 1 4 3 and B
// (id 2) = 1 2 5 4; the nodes of B's right column lie in sub-area sideSubArea.
class NearNodeSearch : public ::testing::Test
{
protected:
    void build(int sideSubArea)
    {
        nyCalcNet* base = b.net(0);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                n.append(b.node(base, 0, v(float(c), float(r), 0), c == 2 ? sideSubArea : 0));
        a = b.quadrangle(base, 0, 1, 2, 2, {n[0], n[1], n[3], n[4]});
        bq = b.quadrangle(base, 0, 2, 2, 2, {n[1], n[2], n[4], n[5]});
    }

    nyNetScene scene{nullptr};
    nyNetSceneNetBuilder b{scene};
    QVector<qint32> n;
    nyNetQuadrangle* a = nullptr;
    nyNetQuadrangle* bq = nullptr;
};

} // namespace

TEST_F(NearNodeSearch, QuadranglesOfTheNearestNodeAndTheirPositionInItsList)
{
    build(0);
    nyNetQuadrangle* found = nullptr;
    // Nearest node 1, whose list is A, B; B holds the point.
    EXPECT_EQ(scene.findQuadrangleNearNode(0, {}, 0, v(1.2f, 0.1f, 0), &found), 1);
    EXPECT_EQ(found, bq);
    // Nearest node 0, whose list is A only.
    EXPECT_EQ(scene.findQuadrangleNearNode(0, {}, 0, v(0.1f, 0.1f, 0), &found), 0);
    EXPECT_EQ(found, a);
    EXPECT_EQ(scene.findQuadrangleNearNode(3, {}, 0, v(0.1f, 0.1f, 0), &found), -1);
    EXPECT_EQ(found, nullptr);
}

TEST_F(NearNodeSearch, WithoutOtherPartsTheCornersMustShareTheNodesSubArea)
{
    build(4);
    nyNetQuadrangle* found = nullptr;
    // B has corners in sub-area 4: A, the nearest by its clamped point, is taken.
    EXPECT_EQ(scene.findQuadrangleNearNode(0, {}, 0, v(1.2f, 0.1f, 0), &found), 0);
    EXPECT_EQ(found, a);
    // Nearest node 2 lies in sub-area 4 and lists B only, whose other corners do not.
    EXPECT_EQ(scene.findQuadrangleNearNode(0, {}, 0, v(1.9f, 0.1f, 0), &found), -1);
    EXPECT_EQ(found, nullptr);
}

TEST_F(NearNodeSearch, OnlyTheNetsOwnQuadranglesAndWithOtherPartsTheStackTest)
{
    build(0);
    // A quadrangle of a further net over the same nodes comes first in node 1's list.
    nyCalcNet* further = b.net(1);
    nyNetQuadrangle* foreign = b.quadrangle(further, 0, 7, 2, 2, {n[1], n[2], n[4], n[5]});
    nyNetNode node1 = scene.m_netNodes.at(n[1]);
    node1.m_quadrangles = {foreign, a, bq};
    scene.setNetNode(n[1], node1);
    nyNetQuadrangle* found = nullptr;
    EXPECT_EQ(scene.findQuadrangleNearNode(0, {}, 0, v(1.2f, 0.1f, 0), &found), 2);
    EXPECT_EQ(found, bq);

    // With other parts the stack decides: only A reaches part 1.
    b.grid(scene.m_multinet->m_baseNet, 1, 5, 0, 0, 2, 2, 1, 1, 0.1f);
    a->m_links[4] = 5;
    EXPECT_EQ(scene.findQuadrangleNearNode(0, {1}, 0, v(1.2f, 0.1f, 0), &found), 1);
    EXPECT_EQ(found, a);
}

namespace {

// A 3 x 3 grid of part 0 with unit spacing at the origin: four cells.
class CellSearch : public ::testing::Test
{
protected:
    void SetUp() override { q = b.grid(b.net(0), 0, 1, 0, 0, 3, 3, 1, 1, 0, 0, &nodes); }

    // The grid positions of the found cell's nodes, or empty when none is found.
    QVector<int> cellAt(const nyV3d& p, const nyNetQuadrangle* quadrangle = nullptr)
    {
        int cell[4];
        nyV3d corners[4];
        if (!findCellInQuadrangle(scene, p, quadrangle ? quadrangle : q, cell, corners))
            return {};
        QVector<int> positions;
        for (int k = 0; k < 4; ++k) {
            positions.append(nodes.indexOf(cell[k]));
            EXPECT_EQ(corners[k], scene.m_netNodes.at(cell[k]).m_position);
        }
        return positions;
    }

    nyNetScene scene{nullptr};
    nyNetSceneNetBuilder b{scene};
    nyNetQuadrangle* q = nullptr;
    QVector<qint32> nodes;
};

} // namespace

TEST_F(CellSearch, CellsByCornerByLocalCoordinatesAndByDistance)
{
    struct Case
    {
        const char* name;
        nyV3d p;
        QVector<int> cell;
    };
    const Case cases[] = {
        // The centre node is a corner of all four cells: the first of the scan.
        {"on the centre node", v(1, 1, 0), {0, 1, 4, 3}},
        {"near the centre node", v(1.000004f, 1, 0), {0, 1, 4, 3}},
        {"inside cell (1, 0)", v(1.5f, 0.5f, 0), {1, 2, 5, 4}},
        {"inside cell (0, 1)", v(0.3f, 1.6f, 0.4f), {3, 4, 7, 6}},
        // On the bottom line inside cell (1, 0), not snapped onto cell (0, 0).
        {"bottom line of cell (1, 0)", v(1.5f, 0.0005f, 0), {1, 2, 5, 4}},
        {"outside, nearest cell (1, 0)", v(2.5f, 0.4f, 0), {1, 2, 5, 4}},
        // Cells (1, 0) and (1, 1) both at distance 0.5: the later of the scan.
        {"outside, tie", v(2.5f, 1, 0), {4, 5, 8, 7}},
        {"beyond the tolerance box", v(2.5f, 1, 3), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellAt(c.p), c.cell) << c.name;
}

TEST_F(CellSearch, SingleCellQuadrangleTakesItsCellForAnOutsidePoint)
{
    QVector<qint32> single;
    nyNetQuadrangle* one = b.grid(b.net(0), 1, 2, 0, 0, 2, 2, 1, 1, 0, 0, &single);
    int cell[4];
    nyV3d corners[4];
    ASSERT_TRUE(findCellInQuadrangle(scene, v(1.5f, 2.5f, 0), one, cell, corners));
    EXPECT_EQ(QVector<qint32>(cell, cell + 4),
              (QVector<qint32>{single[0], single[1], single[3], single[2]}));
    EXPECT_FALSE(findCellInQuadrangle(scene, v(15, 2.5f, 0), one, cell, corners));
}

TEST_F(CellSearch, MalformedOrMissingQuadranglesHoldNoCell)
{
    int cell[4];
    nyV3d corners[4];
    EXPECT_FALSE(findCellInQuadrangle(scene, v(0.5f, 0.5f, 0), nullptr, cell, corners));
    q->m_blueNodeCount = 4; // 9 nodes cannot fill 3 x 4
    EXPECT_FALSE(findCellInQuadrangle(scene, v(0.5f, 0.5f, 0), q, cell, corners));
    q->m_blueNodeCount = 3;
    q->m_nodes[4] = 1000; // not in the node table
    EXPECT_FALSE(findCellInQuadrangle(scene, v(0.5f, 0.5f, 0), q, cell, corners));
}

TEST(CellLocalCoords, DistanceRatiosInTheCellPlane)
{
    float u = -1, w = -1;
    const nyV3d rectangle[4] = {v(0, 0, 0), v(2, 0, 0), v(2, 1, 0), v(0, 1, 0)};
    ASSERT_TRUE(cellLocalCoords(rectangle, v(0.5f, 0.25f, 3), u, w));
    EXPECT_NEAR(u, 0.25f, 1e-6f);
    EXPECT_NEAR(w, 0.25f, 1e-6f);

    // A trapezoid: (2, 1) is as far from the left side as from the right one, and half-way up.
    const nyV3d trapezoid[4] = {v(0, 0, 0), v(4, 0, 0), v(3, 2, 0), v(1, 2, 0)};
    cellLocalCoords(trapezoid, v(2, 1, 0), u, w);
    EXPECT_NEAR(u, 0.5f, 1e-6f);
    EXPECT_NEAR(w, 0.5f, 1e-6f);
    // Distances 1 / sqrt(5) from the left side and 5 / sqrt(5) from the right one.
    cellLocalCoords(trapezoid, v(1, 1, 0), u, w);
    EXPECT_NEAR(u, 1.0f / 6.0f, 1e-5f);

    // The same rectangle turned into a tilted plane far from the origin.
    nyV3d tilted[4];
    const nyV3d e1 = v(0.6f, 0.8f, 0), e2 = v(0, 0, 1);
    for (int k = 0; k < 4; ++k)
        tilted[k] = v(100, 50, 20) + rectangle[k].x * e1 + rectangle[k].y * e2;
    const nyV3d p = v(100, 50, 20) + 1.5f * e1 + 0.75f * e2 + 0.2f * cross(e1, e2);
    cellLocalCoords(tilted, p, u, w);
    EXPECT_NEAR(u, 0.75f, 1e-4f);
    EXPECT_NEAR(w, 0.75f, 1e-4f);

    // Coincident corners give 0, never NaN.
    const nyV3d point[4] = {v(1, 1, 1), v(1, 1, 1), v(1, 1, 1), v(1, 1, 1)};
    cellLocalCoords(point, v(2, 2, 2), u, w);
    EXPECT_EQ(u, 0.0f);
    EXPECT_EQ(w, 0.0f);
}

TEST(PointOverQuad, ProjectionAlongTheQuadranglesNormal)
{
    // A unit square in the tilted plane through (5, 5, 5) spanned by e1 and e2.
    const nyV3d o = v(5, 5, 5), e1 = v(0.6f, 0, 0.8f), e2 = v(0, 1, 0);
    const nyV3d n = cross(e1, e2);
    const nyV3d quad[4] = {o, o + e1, o + e1 + e2, o + e2};
    EXPECT_TRUE(isPointOverQuad(o + 0.5f * e1 + 0.5f * e2 + 3.0f * n, quad));
    EXPECT_TRUE(isPointOverQuad(o + 0.5f * e1 - 2.0f * n, quad));
    EXPECT_TRUE(isPointOverQuad(o + 0.5f * e1, quad)); // on an edge
    EXPECT_FALSE(isPointOverQuad(o + 1.2f * e1 + 0.5f * e2, quad));
    EXPECT_FALSE(isPointOverQuad(o - 0.1f * e2 + n, quad));
}

TEST(QuadrangleNormal, BlendOfTheCornerNormals)
{
    nyNetScene scene{nullptr};
    nyNetSceneNetBuilder b{scene};
    QVector<qint32> nodes;
    nyNetQuadrangle* q = b.grid(b.net(0), 0, 1, 0, 0, 2, 2, 1, 1, 0, 0, &nodes);
    const nyV3d normals[4] = {v(0, 0, 1), v(1, 0, 0), v(0, 0, 1), v(0, 0, 1)};
    for (int k = 0; k < 4; ++k) {
        nyNetNode record = scene.m_netNodes.at(nodes[k]);
        record.m_normal = normals[k];
        scene.setNetNode(nodes[k], record);
    }
    // Corner order C0, C1, C2, C3 = grid positions 0, 1, 3, 2.
    const nyV3d atC1 = quadrangleNormalAt(q, 1, 0, scene);
    EXPECT_NEAR(atC1.x, 1, 1e-6f);
    EXPECT_NEAR(atC1.z, 0, 1e-6f);
    const nyV3d middle = quadrangleNormalAt(q, 0.5f, 0.5f, scene); // (0.25, 0, 0.75) scaled
    EXPECT_NEAR(middle.x, 0.25f / std::sqrt(0.625f), 1e-5f);
    EXPECT_NEAR(middle.z, 0.75f / std::sqrt(0.625f), 1e-5f);
    EXPECT_EQ(quadrangleNormalAt(nullptr, 0.5f, 0.5f, scene), v(0, 0, 0));
}

namespace {

// Part 0 over part 1 on a 10 x 10 single-cell quadrangle in the base net, stacked node by node,
// with the current gaps 1, 2, 4, 3 at the corners C0 .. C3; further nets 1 and 2 with the same
// geometry and gaps 10, 20, 40, 30 and 100, 200, 400, 300. Net 1 starts active, net 2 not.
class ValueAtPoint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            const float scale = std::pow(10.0f, float(i));
            addLayer(b.net(i), {1 * scale, 2 * scale, 3 * scale, 4 * scale});
        }
        b.net(1)->m_active = true;
    }

    // Quadrangles of parts 0 and 1 linked as a stack; gaps in grid order (C0, C1, C3, C2).
    void addLayer(nyCalcNet* net, const QVector<float>& gaps)
    {
        QVector<qint32> lower, upper;
        nyNetQuadrangle* q0 = b.grid(net, 0, 1, 0, 0, 2, 2, 10, 10, 0, 0, &lower);
        b.grid(net, 1, 2, 0, 0, 2, 2, 10, 10, 0, 0, &upper);
        q0->m_links[4] = 2;
        for (int k = 0; k < 4; ++k)
            b.stack(net, {lower[k], upper[k]}, {gaps[k]});
        layers.append(lower);
    }

    bool at(const nyV3d& p, float& value, const QVector<qint32>& others = {1}, int corner = -1)
    {
        return scene.netValueAtPoint(0, others, p, 0, value, corner);
    }

    nyNetScene scene{nullptr};
    nyNetSceneNetBuilder b{scene};
    QVector<QVector<qint32>> layers;
};

} // namespace

TEST_F(ValueAtPoint, InterpolatesOverTheCellOfTheLastActiveNet)
{
    float value = 0;
    ASSERT_TRUE(at(v(5, 4, 0), value));
    EXPECT_NEAR(value, nyBilinearReference(0.5f, 0.4f, 10, 20, 40, 30), 1e-4f);
    ASSERT_TRUE(at(v(0, 10, 0), value));
    EXPECT_NEAR(value, 30.0f, 1e-5f);

    // Net 2 active: it comes first; both inactive: the base net.
    b.net(2)->m_active = true;
    ASSERT_TRUE(at(v(2.5f, 7.5f, 0), value));
    EXPECT_NEAR(value, nyBilinearReference(0.25f, 0.75f, 100, 200, 400, 300), 1e-3f);
    b.net(1)->m_active = b.net(2)->m_active = false;
    ASSERT_TRUE(at(v(2.5f, 7.5f, 0), value));
    EXPECT_NEAR(value, nyBilinearReference(0.25f, 0.75f, 1, 2, 4, 3), 1e-5f);
    // The base net counts even when inactive.
    b.net(0)->m_active = false;
    EXPECT_TRUE(at(v(2.5f, 7.5f, 0), value));
}

TEST_F(ValueAtPoint, NetsThatYieldNothingArePassedToTheNextLower)
{
    float value = 0;
    // Net 1's corner C2 has no complex node in net 1.
    nyNetNode record = scene.m_netNodes.at(layers[1][3]);
    record.m_complexNodes.clear();
    scene.setNetNode(layers[1][3], record);
    ASSERT_TRUE(at(v(5, 5, 0), value));
    EXPECT_NEAR(value, 2.5f, 1e-5f);

    // No quadrangle of the part around the point in any net.
    EXPECT_FALSE(at(v(50, 50, 0), value));
    EXPECT_EQ(value, -1e10f);
    // Partners that no stack reaches.
    EXPECT_FALSE(at(v(5, 5, 0), value, {4}));
    EXPECT_EQ(value, -1e10f);
    // Without a multinet.
    nyNetScene empty{nullptr};
    value = 0;
    EXPECT_FALSE(empty.netValueAtPoint(0, {1}, v(5, 5, 0), 0, value, -1));
    EXPECT_EQ(value, -1e10f);
}

TEST_F(ValueAtPoint, CornerWithoutAValueCountsAsZero)
{
    // The base net's C1 stack loses the node of part 1: no value between the parts there.
    const int c = scene.complexNodeIndexOfNode(layers[0][1], 0);
    nyComplexNode stack = scene.complexNode(c);
    stack.m_nodes = {layers[0][1]};
    stack.m_parts = {0};
    stack.m_pairs.clear();
    scene.setComplexNode(c, stack);
    b.net(1)->m_active = false;
    float value = 0;
    ASSERT_TRUE(at(v(5, 0, 0), value));
    EXPECT_NEAR(value, nyBilinearReference(0.5f, 0, 1, 0, 4, 3), 1e-5f);
}

TEST_F(ValueAtPoint, MeshCornersUseThePartMeshMap)
{
    nyCalcNet* net1 = b.net(1);
    // Corner 0 of part 0's mesh lies on quadrangle 0, corner 1 on none.
    net1->m_partMeshMaps = {{0, -1}};
    float value = 0;
    ASSERT_TRUE(at(v(5, 4, 0), value, {1}, 0));
    EXPECT_NEAR(value, nyBilinearReference(0.5f, 0.4f, 10, 20, 40, 30), 1e-4f);
    ASSERT_TRUE(at(v(5, 4, 0), value, {1}, 1)); // falls back to the near-node search
    EXPECT_NEAR(value, nyBilinearReference(0.5f, 0.4f, 10, 20, 40, 30), 1e-4f);
    ASSERT_TRUE(at(v(5, 4, 0), value, {1}, 7)); // beyond the map: the same
    EXPECT_NEAR(value, nyBilinearReference(0.5f, 0.4f, 10, 20, 40, 30), 1e-4f);

    // A mapped quadrangle whose stack does not reach the partners skips the net.
    net1->quadrangleById(1)->m_links[4] = -1;
    ASSERT_TRUE(at(v(5, 4, 0), value, {1}, 0));
    EXPECT_NEAR(value, nyBilinearReference(0.5f, 0.4f, 1, 2, 4, 3), 1e-5f);
}

TEST(PartMeshMap, EveryTriangleCornerGetsItsQuadrangle)
{
    nyNetScene scene{nullptr};
    nyNetSceneNetBuilder b{scene};
    nyCalcNet* base = b.net(0);
    b.grid(base, 1, 1, 0, 0, 2, 2, 10, 10);  // part 1
    b.grid(base, 0, 2, 0, 0, 2, 2, 10, 10);  // part 0, position 1
    b.grid(base, 0, 3, 10, 0, 2, 2, 10, 10); // part 0, position 2

    nyGlGeo mesh(nyGlGeo::DRAW_TRIANGLES);
    ASSERT_TRUE(mesh.allocate(4, 2, 0, false));
    // Model points (5, 5, 0), (15, 5, 0), (50, 50, 0), (15, 9, 0.5), stored in the display
    // frame as (y, z, x).
    const float display[] = {5, 0, 5, 5, 0, 15, 50, 0, 50, 9, 0.5f, 15};
    std::copy(display, display + 12, mesh.m_vertices.begin());
    const int triangles[] = {0, 1, 2, 3, 0, 9};
    std::copy(triangles, triangles + 6, mesh.m_triangles.begin());

    base->mapPartMesh(&mesh, 0);
    base->mapPartMesh(nullptr, 1);
    ASSERT_EQ(base->m_partMeshMaps.size(), 2);
    EXPECT_EQ(base->m_partMeshMaps[0], (QVector<qint32>{1, 2, -1, 2, 1, -1}));
    EXPECT_TRUE(base->m_partMeshMaps[1].isEmpty());
}
