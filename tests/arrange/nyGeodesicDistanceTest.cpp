#include "arrange/nyGeodesicDistance.h"
#include "arrange/nyQuadGraph.h"

#include "nyScriptedDialogs.h"
#include "tests/nets/nyNetTestModel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// A model whose base net holds patches of unit quadrangles, one cell each, linked to their
// left, right, lower and upper neighbours (-1 at the patch border).
class GeodesicNet : public ::testing::Test
{
protected:
    // A columns x rows patch of part with its lower left corner at (x0, y0); quadrangle (c, r)
    // gets id firstId + r * columns + c and comes in that order.
    void patch(int part, int columns, int rows, float x0, float y0, int firstId)
    {
        nyCalcNet* net = m_model.net(0);
        auto id = [&](int c, int r) {
            return c < 0 || r < 0 || c >= columns || r >= rows ? -1 : firstId + r * columns + c;
        };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                auto* q = new nyNetQuadrangle;
                q->m_net = net;
                q->m_id = id(c, r);
                q->m_part = part;
                q->m_redNodeCount = 2;
                q->m_blueNodeCount = 2;
                const int links[6] = {id(c - 1, r), id(c + 1, r), id(c, r - 1), id(c, r + 1), -1,
                                      -1};
                std::copy(links, links + 6, q->m_links);
                for (int b = 0; b < 2; ++b)
                    for (int a = 0; a < 2; ++a)
                        q->addNode(m_model.addNode(
                            net, part, m_nextNodeId++,
                            nyNetTestModel::v(x0 + c + a, y0 + r + b, 0.5f)));
                net->addQuadrangle(q);
            }
    }

    nyNetTestModel m_model;
    nyScriptedDialogs m_dialogs;
    int m_nextNodeId = 1;
};

TEST_F(GeodesicNet, UnitGridDistancesHaveTheirClosedForms)
{
    // 4 x 3 quadrangles; vertex (c, r) is c + 4 r, the source the corner (0, 0).
    patch(0, 4, 3, 0.0f, 0.0f, 10);
    // Each node's value is its x coordinate, so a corner value is the centre's x; the list
    // stops short of the last quadrangle's nodes, whose missing corners count as 0.
    const int valueCount = m_model.m_netNodes.size() - 2;
    QVector<nyNodeValue> values;
    for (int i = 0; i < valueCount; ++i)
        values.append(nyNodeValue{0, m_model.m_netNodes.at(i).m_position.x});

    nyGeodesicDistance geodesic(&m_model);
    const auto records =
        geodesic.distancesForArrangement(0, values.constData(), valueCount, true, 0, 1);
    ASSERT_EQ(records.size(), 12u);
    EXPECT_EQ(geodesic.quadrangleCount(), 12);
    auto at = [&](int c, int r) { return records[size_t(c + 4 * r)]; };
    const float root2 = std::sqrt(2.0f);

    EXPECT_EQ(at(0, 0).distance, 0.0f);
    EXPECT_FLOAT_EQ(at(0, 0).x, 0.5f);
    EXPECT_FLOAT_EQ(at(0, 0).y, 0.5f);
    EXPECT_FLOAT_EQ(at(0, 0).z, 0.5f);
    EXPECT_FLOAT_EQ(at(1, 0).distance, 1.0f);              // edge neighbour
    EXPECT_FLOAT_EQ(at(1, 1).distance, root2);             // diagonal
    EXPECT_FLOAT_EQ(at(2, 0).distance, 2.0f);              // two straight steps
    EXPECT_FLOAT_EQ(at(2, 1).distance, 1.0f + root2);      // knight's move
    EXPECT_FLOAT_EQ(at(3, 2).distance, 1.0f + 2 * root2);  // far corner
    EXPECT_FLOAT_EQ(at(2, 1).cornerValue, 2.5f);
    EXPECT_FLOAT_EQ(at(3, 2).cornerValue, (3.0f + 4.0f) / 4.0f);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());

    // The kept graph: the diagonal is joined, the straight neighbour two steps away is not.
    ASSERT_NE(geodesic.keptGraph(), nullptr);
    EXPECT_TRUE(geodesic.keptGraph()->hasEdge(0, 1));
    EXPECT_TRUE(geodesic.keptGraph()->hasEdge(0, 5));
    EXPECT_FALSE(geodesic.keptGraph()->hasEdge(0, 2));
    EXPECT_FALSE(geodesic.keptGraph()->hasEdge(0, 8));
    const auto plot = geodesic.distancesFromQuadrangle(0, 0);
    ASSERT_EQ(plot.size(), 12u);
    for (size_t j = 0; j < plot.size(); ++j)
        EXPECT_EQ(plot[j].distance, records[j].distance) << j;
}

TEST(QuadGraph, EdgesAreStoredOnceInEachListAndBadEdgesAreIgnored)
{
    nyQuadGraph graph(3);
    graph.addEdge(0, 1, 1.0);
    graph.addEdge(1, 0, 5.0); // exists already
    graph.addEdge(1, 1, 1.0);
    graph.addEdge(-1, 2, 1.0);
    graph.addEdge(2, 3, 1.0);
    ASSERT_EQ(graph.edges(0).size(), 1u);
    ASSERT_EQ(graph.edges(1).size(), 1u);
    EXPECT_EQ(graph.edges(1)[0].neighbour, 0);
    EXPECT_EQ(graph.edges(1)[0].weight, 1.0);
    EXPECT_TRUE(graph.edges(2).empty());

    // Vertex 2 is unreached: the smallest gap is 2 (from vertex 1), and the repair joins it to
    // both reached vertices, which are within 20 times that; the edges stay.
    const QVector<nyV3d> centres{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
    const auto dist = graph.shortestPaths(0, centres, true);
    ASSERT_EQ(dist.size(), 3u);
    EXPECT_FLOAT_EQ(float(dist[2]), std::sqrt(5.0f));
    EXPECT_TRUE(graph.hasEdge(1, 2));
    EXPECT_TRUE(graph.hasEdge(0, 2));
    EXPECT_TRUE(graph.shortestPaths(3, centres, true).empty());
}

TEST(QuadGraph, CoincidingCentresDoNotStallTheRepair)
{
    // Two vertices at the same place and no edge: the smallest gap is 0, and a strict
    // "F m > d" alone would never join them.
    nyQuadGraph graph(2);
    const QVector<nyV3d> centres{{1, 1, 1}, {1, 1, 1}};
    const auto dist = graph.shortestPathsFrom(0, centres);
    ASSERT_EQ(dist.size(), 2u);
    EXPECT_EQ(dist[1], 0.0);
}

TEST_F(GeodesicNet, SeparatePatchesAreJoinedAndAKeptGraphGivesTheSameDistances)
{
    // Two 2 x 2 patches of part 3, 3 apart along x, without links between them.
    patch(3, 2, 2, 0.0f, 0.0f, 1);
    patch(3, 2, 2, 5.0f, 0.0f, 100);
    nyGeodesicDistance geodesic(&m_model);
    const auto first = geodesic.distancesForArrangement(1, nullptr, 0, true, 3, 1);
    ASSERT_EQ(first.size(), 8u);
    for (const auto& r : first)
        EXPECT_LT(r.distance, 1e6f);
    // The repair joins every pair closer than 20 times the gap, so the far patch is reached
    // straight: (1.5, 0.5) to (5.5, 0.5).
    EXPECT_FLOAT_EQ(first[4].distance, 4.0f);

    const auto again = geodesic.distancesForArrangement(1, nullptr, 0, true, 3, 0);
    ASSERT_EQ(again.size(), first.size());
    for (size_t j = 0; j < first.size(); ++j)
        EXPECT_EQ(again[j].distance, first[j].distance) << j;
    const auto other = geodesic.distancesForArrangement(6, nullptr, 0, true, 3, 0);
    ASSERT_EQ(other.size(), 8u);
    EXPECT_EQ(other[6].distance, 0.0f);

    // Released: mode 0 has nothing to compute on.
    EXPECT_TRUE(geodesic.distancesForArrangement(1, nullptr, 0, true, 3, 2).empty());
    EXPECT_TRUE(geodesic.distancesForArrangement(1, nullptr, 0, true, 3, 0).empty());

    // The plot joins only pairs closer than 3 times the gap and still reaches everything.
    const auto plot = geodesic.distancesFromQuadrangle(1, 3);
    ASSERT_EQ(plot.size(), 8u);
    for (const auto& r : plot)
        EXPECT_LT(r.distance, 1e6f);
    EXPECT_TRUE(geodesic.distancesFromQuadrangle(8, 3).empty());
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

TEST_F(GeodesicNet, APartWithoutQuadranglesFallsBackToPartOne)
{
    patch(1, 3, 1, 0.0f, 0.0f, 1);
    nyGeodesicDistance geodesic(&m_model);
    const auto records = geodesic.distancesForArrangement(0, nullptr, 0, true, 7, 1);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_FLOAT_EQ(records[2].distance, 2.0f);
    // The plot has no fall-back.
    EXPECT_TRUE(geodesic.distancesFromQuadrangle(0, 7).empty());
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

TEST_F(GeodesicNet, NoQuadranglesForThePartNorForPartOneWarnsOncePerCall)
{
    patch(2, 2, 2, 0.0f, 0.0f, 1);
    nyGeodesicDistance geodesic(&m_model);
    EXPECT_TRUE(geodesic.distancesForArrangement(0, nullptr, 0, true, 0, 1).empty());
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "warning");
    EXPECT_EQ(m_dialogs.m_shown[0].title, "Error");
    EXPECT_EQ(m_dialogs.m_shown[0].text, "\nComputation net is missing ");
    EXPECT_EQ(m_dialogs.m_shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(geodesic.distancesForArrangement(0, nullptr, 0, true, 0, 0).empty());
    EXPECT_EQ(m_dialogs.m_shown.size(), 2);
}

TEST_F(GeodesicNet, AQuadrangleOfZeroAreaGetsOnlyRepairEdges)
{
    patch(0, 3, 1, 0.0f, 0.0f, 1);
    // Collapse the middle quadrangle onto one point: its neighbours lose the edge to it and
    // are reached around it through the repair (the straight way, 2).
    const nyNetQuadrangle* middle = m_model.net(0)->m_quadrangles.at(1);
    for (const qint32 n : middle->m_nodes) {
        nyNetNode record = m_model.m_netNodes.at(n);
        record.m_position = nyNetTestModel::v(1.5f, 0.5f, 0.5f);
        m_model.setNetNode(n, record);
    }
    nyGeodesicDistance geodesic(&m_model);
    const auto records = geodesic.distancesForArrangement(0, nullptr, 0, true, 0, 1);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_FLOAT_EQ(records[1].distance, 1.0f);
    EXPECT_FLOAT_EQ(records[2].distance, 2.0f);
}

} // namespace
