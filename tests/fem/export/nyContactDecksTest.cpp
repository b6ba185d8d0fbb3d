#include "scene/nyNetScene.h"

#include "fem/model/nyBdfModel.h"
#include "fem/nyPointProjector.h"

#include "nyBdfDeck.h"
#include "nyNetBuilder.h"
#include "nyTestDir.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// One net with a stack of two nodes (ids 9 and 19, parts 0 and 1) at (3, 3, 0), normals +z.
struct ContactDecks : ::testing::Test
{
    void SetUp() override
    {
        scene.m_project.partCount = 2;
        scene.m_project.partNames[0] = "Skin";
        scene.m_project.partNames[1] = "Frame";
        net = nyTestNet(scene, 0);
        a = nyTestAddNode(scene, net, 0, 9, nyV3d{3, 3, 0});
        b = nyTestAddNode(scene, net, 1, 19, nyV3d{3, 3, 0});
    }

    QByteArray constraintDeck()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        scene.writeContactConstraintCards(&buffer);
        return buffer.data();
    }

    nyTestDir dir;
    nyNetScene scene{nullptr};
    nyCalcNet* net = nullptr;
    int a = -1;
    int b = -1;
};

} // namespace

TEST_F(ContactDecks, ForceCardForANodeOnAGrid)
{
    ASSERT_TRUE(dir.write("plate.bdf", deck({line8({"GRID", "11", "", "0.0", "0.0", "0.0"}),
                                             line8({"GRID", "17", "", "3.0", "3.0", "0.0"}),
                                             line8({"GRID", "12", "", "3.0", "0.0", "0.0"}),
                                             line8({"GRID", "14", "", "0.0", "3.0", "0.0"}),
                                             line8({"MAT1", "1", "70000.", "", "0.3"}),
                                             line8({"PSHELL", "5", "1", "1.0", "1"}),
                                             line8({"CQUAD4", "1", "5", "11", "12", "17",
                                                    "14"})})));
    auto* model = new nyBdfModel;
    ASSERT_TRUE(model->load(dir.file("plate.bdf"))) << qPrintable(model->errorText());
    scene.m_pointProjector = new nyPointProjector(model);
    nyNetNode loaded = scene.m_netNodes.at(a);
    loaded.m_appliedLoad = nyV3d{0, 0, 1};
    scene.setNetNode(a, loaded);
    const QByteArray expected = "LOAD     54      1.      1.       1\r\n"
                                "FORCE*  1               17              0               1.0"
                                "             \r\n"
                                "*       0.000000e+00    0.000000e+00    -1.000000e+01   \r\n";
    // Node b carries no load and gets no card.
    EXPECT_EQ(scene.contactForceCards(), expected);
}

TEST_F(ContactDecks, ConstraintDeckForOneClosedPair)
{
    EXPECT_TRUE(constraintDeck().isEmpty()); // no pair yet
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    const QByteArray gap(16, ' ');
    const QByteArray expected =
        "$ Multipoint Constraints of Group : \r\n"
        "MPCADD  3       1       \r\n"
        "$ MPC Constraints for Points : \r\n"
        "MPC     1       10      3       -1.0000 10      2       0.0000  \r\n" + gap +
        "10      1       0.0000  20      1       0.0000  \r\n" + gap +
        "20      2       0.0000  20      3       1.0000  \r\n" + gap +
        "5550000 3        1.     \r\n"
        "$ Additional nodes for MPC : \r\n"
        "GRID    5550000         3.0000  3.0000  10.0000 \r\n"
        "$ Loads for Load Case : MPC\r\n"
        "SPCADD  2       8       52      \r\n"
        "$ Dummy Force Required to Activate the Enforced Displacements\r\n"
        "FORCE   50      5550000               0..57735  .57735  .57735  \r\n"
        "$ Enforced Displacements for Load Set : MPC\r\n"
        "SPCD    54      5550000 1       0.0000  5550000 2       0.0000  \r\n"
        "SPCD    54      5550000 3       -0.2500 \r\n"
        "$ Displacement Constraints of Load Set : MPC\r\n"
        "SPC1    52      123456  5550000 \r\n"
        "SPC1    8       123456  5550000 \r\n"
        "\r\nENDDATA\r\n";
    EXPECT_EQ(constraintDeck(), expected);
    EXPECT_EQ(scene.m_nextEntityId, 5550000);
}

TEST_F(ContactDecks, WingRuleAndMpcaddContinuation)
{
    // Tilted normals: the mean is used, unless a part of the stack is a wing part.
    nyNetNode na = scene.m_netNodes.at(a);
    na.m_normal = nyV3d{1, 0, 0};
    scene.setNetNode(a, na);
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.0f});
    EXPECT_TRUE(constraintDeck().contains("GRID    5550000         10.0711 3.0000  7.0711  \r\n"));
    scene.m_project.partNames[1] = "wingBox";
    EXPECT_TRUE(constraintDeck().contains("GRID    5550000         3.0000  3.0000  10.0000 \r\n"));

    // Seven ids fill the first line: the eighth continues, and 7 + 8 ids end on an empty
    // continuation line.
    for (int k = 0; k < 14; ++k)
        nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.0f});
    const QByteArray text = constraintDeck();
    EXPECT_TRUE(text.contains("MPCADD  3       1       2       3       4       5       6       "
                              "7       \r\n        8       9       10      11      12      13   "
                              "   14      15      \r\n        \r\n$ MPC"))
        << text.left(300).constData();
    EXPECT_TRUE(text.contains("SPC1    52      123456  5550000 THRU    5550014 \r\n"));
    EXPECT_TRUE(text.contains("SPC1    8         3     5550000 THRU    5550014 \r\n"));
}
