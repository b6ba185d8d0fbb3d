#include "scene/nyHoleFiles.h"
#include "nyHoleSceneBuilder.h"
#include "nyNetBuilder.h"

#include <gtest/gtest.h>

using namespace nyHoleSceneBuilder;

TEST(HoleNodeIds, PairsOfTheStackOnTheCurrentNet)
{
    nyNetScene scene(nullptr);
    nyCalcNet* net = nyTestNet(scene, 0);
    // Three parts stacked at each hole: the ids of nodes 0-1 and 1-2, four numbers a hole.
    QVector<qint32> stackA, stackB;
    for (int p = 0; p < 3; ++p) {
        stackA << nyTestAddNode(scene, net, p, 100 + p);
        stackB << nyTestAddNode(scene, net, p, 200 + p);
    }
    const int a = nyTestAddStack(scene, net, stackA, {}, {});
    const int b = nyTestAddStack(scene, net, stackB, {}, {});
    // A stack with a missing node: only the pair of valid nodes is written.
    const int partial = nyTestAddStack(scene, net, {nyTestAddNode(scene, net, 0, 300), -1}, {}, {});

    auto hole = [&](const QVector<int>& parts, const QVector<int>& complexNodes) {
        nyHoleTerm* h = makeHole("H", parts, 2.0f);
        h->netComplexNodes = complexNodes;
        scene.m_holes << h;
    };
    hole({0, 1, 2}, {a});
    hole({0, 1, 2}, {});     // no complex node on the net
    hole({0}, {b});          // one pierced part: no pair
    hole({0, 1, 2}, {b});
    hole({0, 1, 2}, {partial}); // pair 0-1 has a missing node, pair 1-2 lies beyond the list

    EXPECT_EQ(holeNodeIdText(scene), QByteArray("100 101 101 102 200 201 201 202 "));
}

TEST(HoleNodeIds, NothingWithoutNets)
{
    nyNetScene scene(nullptr);
    scene.m_holes << makeHole("H", {0, 1}, 2.0f);
    EXPECT_TRUE(holeNodeIdText(scene).isEmpty());
}

TEST(TangentialGapFile, CountsLinesOfEightFields)
{
    nyTestDir dir;
    dir.write("gaps.txt", "1 2 3 4 5 6 7 8\r\n1\t2 3  4 5 6 7\n\n1 2 3 4 5 6 7 8 9\r");
    EXPECT_EQ(readTangentialGapFile(dir.file("gaps.txt")), 2);
    EXPECT_EQ(readTangentialGapFile(dir.file("missing.txt")), -1);
}
