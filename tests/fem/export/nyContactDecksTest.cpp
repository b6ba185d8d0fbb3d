#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyNetScene.h"
#include "solvers/nyQuadraticProblem.h"

#include "fem/bdf/nyBdfReader.h"
#include "fem/export/nyBdfMerge.h"
#include "fem/model/nyBdfModel.h"
#include "fem/model/nyFemConnector.h"
#include "fem/model/nyFemNode.h"
#include "fem/nyPointProjector.h"

#include "nyBdfDeck.h"
#include "nyNetBuilder.h"
#include "nyTestData.h"
#include "nyTestDir.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <climits>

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

    // modelText written as "model.bdf" and loaded as the scene's model (its point projector
    // keeps it), then merged with the contact constraints into "merged.bdf" (removed first):
    // the model, null when it does not load; merged says whether the merge wrote its deck.
    const nyBdfModel* mergeIntoModel(const QByteArray& modelText, bool& merged)
    {
        merged = false;
        if (!dir.write("model.bdf", modelText))
            return nullptr;
        auto* model = new nyBdfModel;
        if (!model->load(dir.file("model.bdf"))) {
            ADD_FAILURE() << qPrintable(model->errorText());
            delete model;
            return nullptr;
        }
        delete scene.m_pointProjector;
        scene.m_pointProjector = new nyPointProjector(model);
        QFile::remove(dir.file("merged.bdf"));
        merged = writeContactConstraintMerge(scene, dir.file("model.bdf"), dir.file("merged.bdf"));
        return model;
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
    ASSERT_TRUE(dir.write(
        "plate.bdf",
        deck({line8({"GRID", "11", "", "0.0", "0.0", "0.0"}),
              line8({"GRID", "17", "", "3.0", "3.0", "0.0"}),
              line8({"GRID", "12", "", "3.0", "0.0", "0.0"}),
              line8({"GRID", "14", "", "0.0", "3.0", "0.0"}),
              line8({"MAT1", "1", "70000.", "", "0.3"}), line8({"PSHELL", "5", "1", "1.0", "1"}),
              line8({"CQUAD4", "1", "5", "11", "12", "17", "14"})})));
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

    // A loaded node at the origin stands on grid 11 there and gets its card as well.
    const int origin = nyTestAddNode(scene, net, 0, 29, nyV3d{0, 0, 0});
    nyNetNode atOrigin = scene.m_netNodes.at(origin);
    atOrigin.m_force = nyV3d{0, 2, 0};
    scene.setNetNode(origin, atOrigin);
    EXPECT_EQ(scene.contactForceCards(),
              expected + "FORCE*  1               11              0               1.0"
                         "             \r\n"
                         "*       0.000000e+00    -2.000000e+00   0.000000e+00    \r\n");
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
        "MPC     1       10      3       -1.0000 10      2       0.0000  \r\n" +
        gap + "10      1       0.0000  20      1       0.0000  \r\n" + gap +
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
    // 3 + 10 / sqrt(2) and 10 / sqrt(2) with every digit that fits.
    EXPECT_TRUE(constraintDeck().contains("GRID    5550000         10.071073.0000  7.071068\r\n"))
        << constraintDeck().constData();
    scene.m_project.partNames[1] = "wingBox";
    EXPECT_TRUE(constraintDeck().contains("GRID    5550000         3.0000  3.0000  10.0000 \r\n"));

    // Seven ids fill the first line: the eighth continues, and 7 + 8 ids end on an empty
    // continuation line.
    for (int k = 0; k < 14; ++k)
        nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.0f});
    const QByteArray text = constraintDeck();
    EXPECT_TRUE(text.contains("MPCADD  3       1       2       4       5       6       7       "
                              "8       \r\n        9       10      11      12      13      14   "
                              "   15      16      \r\n        \r\n$ MPC"))
        << text.left(300).constData();
    EXPECT_TRUE(text.contains("SPC1    52      123456  5550000 THRU    5550014 \r\n"));
    EXPECT_TRUE(text.contains("SPC1    8         3     5550000 THRU    5550014 \r\n"));
}

namespace {

// The pair of the fixture made three-dimensional (tangent +x), closed, with the net's primal
// 3-D problem holding the given solution (none when empty); node b's part fixed when asked.
QByteArray threeDDeck(const std::vector<double>& solution, bool fixB)
{
    nyNetScene scene(nullptr);
    scene.m_project.partCount = 2;
    scene.m_project.partNames[0] = "Skin";
    scene.m_project.partNames[1] = "Frame";
    scene.m_project.absoluteDisplacement = true;
    scene.m_threeD = true;
    scene.m_tangentialGap = 0.2f;
    if (fixB)
        scene.m_fixedParts = {1};
    nyCalcNet* net = nyTestNet(scene, 0);
    const int a = nyTestAddNode(scene, net, 0, 9, nyV3d{3, 3, 0}, 0, true);
    const int b = nyTestAddNode(scene, net, 1, 19, nyV3d{3, 3, 0}, 0, true);
    for (const int n : {a, b}) {
        nyNetNode node = scene.m_netNodes.at(n);
        node.m_tangent = nyV3d{1, 0, 0};
        scene.setNetNode(n, node);
    }
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    if (!solution.empty())
        scene.m_problemSet->addBaseProblem(net->m_index, true)->m_solution = solution;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    scene.writeContactConstraintCards(&buffer);
    return buffer.data();
}

} // namespace

TEST(ContactDecks3D, PairSlidingBothWaysGivesThreeRecordsWithConsecutiveIds)
{
    // Unknowns: a at 0..2 and b at 3..5 (normal, tangent, normal x tangent). Relative
    // tangential displacements +0.2 and -0.2: both at the limit, one each way.
    const QByteArray text = threeDDeck({0.0, 0.2, -0.1, 0.0, 0.0, 0.1}, false);
    const QByteArray gap(16, ' ');
    EXPECT_TRUE(text.contains("MPCADD  3       1       2       4       \r\n"));
    // Normal record first, then the first and the second tangential direction.
    EXPECT_TRUE(text.contains(gap + "5550000 3        1.     \r\n"));
    EXPECT_TRUE(
        text.contains("MPC     2       10      1       -1.0000 10      2       0.0000  \r\n" + gap +
                      "10      3       0.0000  20      1       1.0000  \r\n" + gap +
                      "20      2       0.0000  20      3       0.0000  \r\n" + gap +
                      "5550001 1        1.     \r\n"))
        << text.constData();
    EXPECT_TRUE(
        text.contains("MPC     4       10      2       -1.0000 10      3       0.0000  \r\n" + gap +
                      "10      1       0.0000  20      1       0.0000  \r\n" + gap +
                      "20      2       1.0000  20      3       0.0000  \r\n" + gap +
                      "5550002 2        1.     \r\n"));
    // Point P 10 along each direction from A.
    EXPECT_TRUE(text.contains("GRID    5550001         13.0000 3.0000  0.0000  \r\n"));
    EXPECT_TRUE(text.contains("GRID    5550002         3.0000  13.0000 0.0000  \r\n"));
    // Sliding +0.2 is held at -(-0.2); sliding -0.2 at -(+0.2), each in its own component.
    EXPECT_TRUE(text.contains("SPCD    54      5550001 1       0.2000  5550001 2       0.0000  "
                              "\r\nSPCD    54      5550001 3       0.0000  \r\n"));
    EXPECT_TRUE(text.contains("SPCD    54      5550002 1       0.0000  5550002 2       -0.2000 "
                              "\r\nSPCD    54      5550002 3       0.0000  \r\n"));
    EXPECT_TRUE(text.contains("SPC1    52      123456  5550000 THRU    5550002 \r\n"));
}

TEST(ContactDecks3D, PairsWithoutATangentialLimitKeepOnlyTheNormalRecord)
{
    const struct
    {
        const char* name;
        std::vector<double> solution;
        bool fixB;
    } cases[] = {
        {"below the limit", {0.0, 0.1, -0.05, 0.0, 0.0, 0.05}, false},
        {"beyond the limit", {0.0, 0.5, 0.0, 0.0, 0.0, 0.0}, false},
        // b's part is fixed: b has no unknowns, so nothing says how far it slid.
        {"node outside the computed list", {0.0, 0.2, -0.2}, true},
        {"no primal 3-D problem", {}, false},
        {"solution too short", {0.0, 0.2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = threeDDeck(c.solution, c.fixB);
        EXPECT_TRUE(text.contains("MPCADD  3       1       \r\n")) << text.constData();
        EXPECT_TRUE(text.contains("SPC1    52      123456  5550000 \r\n"));
        EXPECT_FALSE(text.contains("5550001"));
    }
}

TEST_F(ContactDecks, ModelMpcSetsComeBeforeTheNewIds)
{
    // Sets 7, 4 and 7 again: each set is listed once (a solver's MPCADD names a set, not a
    // card), the new sets start above the largest.
    ASSERT_TRUE(dir.write(
        "mpc.bdf",
        deck({line8({"GRID", "1", "", "0.0", "0.0", "0.0"}),
              line8({"GRID", "2", "", "1.0", "0.0", "0.0"}),
              line8({"GRID", "3", "", "1.0", "1.0", "0.0"}),
              line8({"MAT1", "1", "70000.", "", "0.3"}), line8({"PSHELL", "5", "1", "1.0", "1"}),
              line8({"CTRIA3", "1", "5", "1", "2", "3"}),
              line8({"MPC", "7", "1", "1", "1.0", "2", "1", "-1.0"}),
              line8({"MPC", "4", "1", "2", "1.0", "2", "2", "-1.0"}),
              line8({"MPC", "7", "1", "3", "1.0", "2", "3", "-1.0"})})));
    auto* model = new nyBdfModel;
    ASSERT_TRUE(model->load(dir.file("mpc.bdf"))) << qPrintable(model->errorText());
    ASSERT_EQ(model->mpcConnectors().size(), 3);
    scene.m_pointProjector = new nyPointProjector(model);
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.5f});

    const QByteArray text = constraintDeck();
    const int mpcadd = text.indexOf("MPCADD  3       7       4       8       9       \r\n");
    const int modelCards = text.indexOf("MPC     7       1       1       ");
    const int newCards =
        text.indexOf("$ MPC Constraints for Points : \r\nMPC     8       10      ");
    ASSERT_GE(mpcadd, 0) << text.constData();
    EXPECT_GT(modelCards, mpcadd);
    EXPECT_GT(text.indexOf("MPC     4       1       2       "), modelCards);
    EXPECT_GT(newCards, modelCards);
    EXPECT_TRUE(text.contains("MPC     9       10      "));
    // The additional points keep their own numbering.
    EXPECT_TRUE(text.contains("SPC1    52      123456  5550000 THRU    5550001 \r\n"));
    EXPECT_EQ(scene.m_nextEntityId, 5550000);

    // The merge, which takes the sets from the copy it follows, lists each once as well.
    ASSERT_TRUE(writeContactConstraintMerge(scene, dir.file("mpc.bdf"), dir.file("mpc_c.bdf")));
    EXPECT_TRUE(
        dir.read("mpc_c.bdf").contains("MPCADD  3       7       4       8       9       \r\n"))
        << dir.read("mpc_c.bdf").constData();

    // A projector that lost its model (a failed later load) lists none of the model's sets.
    scene.m_pointProjector->setModel(nullptr);
    EXPECT_TRUE(constraintDeck().startsWith(
        "$ Multipoint Constraints of Group : \r\nMPCADD  3       1       2       \r\n"));
}

TEST_F(ContactDecks, CorpusDeckMergedEndToEnd)
{
    // The corpus' MPC set 3 taken as set 5 and its SPC set 2 as set 7: a set 3 or 2 of the
    // model's own is refused (the deck's MPCADD is 3, its SPCADD 2).
    const QByteArray corpus = nyTestData::bytes("bdf/all_cards.bdf")
                                  .replace("\nMPC     3       9", "\nMPC     5       9")
                                  .replace("\nSPC1    2       ", "\nSPC1    7       ");
    ASSERT_TRUE(corpus.contains("\nMPC     5       9"));
    ASSERT_EQ(corpus.count("\nSPC1    7       "), 2);
    ASSERT_TRUE(dir.write("corpus.BDF", corpus));
    const QString input = dir.file("corpus.BDF");
    auto* model = new nyBdfModel;
    ASSERT_TRUE(model->load(input)) << qPrintable(model->errorText());
    scene.m_pointProjector = new nyPointProjector(model);
    // Node a sits on the corpus grid 18 at (3, 3, 0) and carries a load; the pair is closed.
    nyNetNode loaded = scene.m_netNodes.at(a);
    loaded.m_appliedLoad = nyV3d{0, 0, 1};
    scene.setNetNode(a, loaded);
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});

    // The copy: every non-empty line before the first ENDDATA (the corpus has no MPCADD),
    // each ended with CR LF.
    QByteArray head;
    for (QByteArray line : corpus.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.contains("ENDDATA"))
            break;
        if (!line.isEmpty())
            head += line + "\r\n";
    }
    ASSERT_TRUE(head.contains("MPC     5       9       1       1.0     10      1       -1.0"));

    const QString contact = bdfMergeFileName(input, nyBdfMergeKind::ContactConstraints);
    EXPECT_EQ(contact, dir.file("corpus_contact.bdf"));
    ASSERT_TRUE(writeContactConstraintMerge(scene, input, contact));
    const QByteArray merged = dir.read("corpus_contact.bdf");
    ASSERT_TRUE(merged.startsWith(head));
    const QByteArray cards = merged.mid(head.size());
    // The corpus' set 5 first, then the new set 6; its card, already in the copy, is not
    // written again.
    EXPECT_TRUE(cards.startsWith(QByteArray(bdfContactSectionMarker) +
                                 "\r\n$ Multipoint Constraints of Group : \r\nMPCADD  3       5"
                                 "       6       \r\n$ MPC Constraints for Points : \r\n"))
        << cards.constData();
    EXPECT_EQ(merged.count("\nMPC     5 "), 1);
    EXPECT_TRUE(cards.contains("MPC     6       10      3       -1.0000 "));
    EXPECT_TRUE(cards.endsWith("SPC1    8       123456  5550000 \r\n\r\nENDDATA\r\n"));
    EXPECT_EQ(merged.count("ENDDATA"), 1);

    const QString forces = bdfMergeFileName(input, nyBdfMergeKind::ContactForces);
    EXPECT_EQ(forces, dir.file("corpus_contForce.bdf"));
    ASSERT_TRUE(writeContactForceMerge(scene, input, forces));
    EXPECT_EQ(dir.read("corpus_contForce.bdf"),
              head + "LOAD     54      1.      1.       1\r\n"
                     "FORCE*  1               18              0               1.0"
                     "             \r\n"
                     "*       0.000000e+00    0.000000e+00    -1.000000e+01   \r\n");
    // The input is untouched.
    EXPECT_EQ(dir.read("corpus.BDF"), corpus);
}

// The model's own MPC equations appear once in the merged deck whether they stand in the copied
// head, in a file the head includes, or after the model's MPCADD; the model's MPCADD stays.
// Reloaded, the deck has the model's equations and the new one.
TEST_F(ContactDecks, ModelMpcEquationsAppearOnceWhenReloaded)
{
    const QByteArray grids = deck(
        {line8({"GRID", "1", "", "0.0", "0.0", "0.0"}),
         line8({"GRID", "2", "", "1.0", "0.0", "0.0"}),
         line8({"GRID", "3", "", "1.0", "1.0", "0.0"}),
         line8({"GRID", "10", "", "3.0", "3.0", "0.0"}),
         line8({"GRID", "20", "", "3.0", "3.0", "0.0"}), line8({"MAT1", "1", "70000.", "", "0.3"}),
         line8({"PSHELL", "5", "1", "1.0", "1"}), line8({"CTRIA3", "1", "5", "1", "2", "3"})});
    ASSERT_TRUE(
        dir.write("inc.bdf", deck({line8({"MPC", "4", "1", "2", "1.0", "2", "2", "-1.0"})})));
    ASSERT_TRUE(dir.write(
        "main.bdf", "$ the model's MPCADD set follows its own MPC cards\r\n" + grids +
                        deck({line8({"MPC", "7", "1", "1", "1.0", "2", "1", "-1.0"}),
                              "INCLUDE 'inc.bdf'", line8({"MPCADD", "2", "7", "4", "5"}),
                              line8({"MPC", "5", "1", "3", "1.0", "2", "3", "-1.0"}), "ENDDATA"})));
    const QString input = dir.file("main.bdf");
    auto* model = new nyBdfModel;
    ASSERT_TRUE(model->load(input)) << qPrintable(model->errorText());
    ASSERT_EQ(model->mpcConnectors().size(), 3);
    scene.m_pointProjector = new nyPointProjector(model);
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});

    ASSERT_TRUE(writeContactConstraintMerge(scene, input, dir.file("main_contact.bdf")));
    const QByteArray merged = dir.read("main_contact.bdf");
    EXPECT_TRUE(merged.contains(grids)) << merged.constData();
    EXPECT_TRUE(merged.contains("MPCADD  3       7       5       4       8       \r\n"));
    EXPECT_EQ(merged.count("\nMPC     7 "), 1);
    EXPECT_EQ(merged.count("\nMPC     5 "), 1);    // after the model's MPCADD: in the copy
    EXPECT_FALSE(merged.contains("\nMPC     4 ")); // carried by the INCLUDE line

    nyBdfModel reloaded;
    ASSERT_TRUE(reloaded.load(dir.file("main_contact.bdf"))) << qPrintable(reloaded.errorText());
    QVector<int> sets;
    for (const nyFemConnector* c : reloaded.mpcConnectors())
        sets.append(c->id());
    std::sort(sets.begin(), sets.end());
    EXPECT_EQ(sets, (QVector<int>{4, 5, 7, 8}));
}

// A deck with its own MPCADD before its other cards keeps every card in the merge; the new
// sets lie above every MPC and MPCADD set id of the deck; merging the merged deck again, or a
// deck merged before the section had its marker, leaves one contact section.
TEST_F(ContactDecks, MergingTwiceKeepsTheDeckAndOneContactSection)
{
    const QByteArray own =
        deck({line8({"GRID", "1", "", "0.0", "0.0", "0.0"}),
              line8({"MPCADD", "7", "1", "12"}),
              line8({"GRID", "2", "", "1.0", "0.0", "0.0"}),
              line8({"GRID", "3", "", "1.0", "1.0", "0.0"}),
              line8({"MAT1", "1", "70000.", "", "0.3"}), line8({"PSHELL", "5", "1", "1.0", "1"}),
              line8({"CTRIA3", "1", "5", "1", "2", "3"}),
              line8({"MPC", "1", "1", "1", "1.0", "2", "1", "-1.0"}),
              line8({"FORCE", "9", "3", "0", "1.0", "0.", "0.", "1."}),
              line8({"SPC1", "4", "123", "1"})});
    ASSERT_TRUE(dir.write("own.bdf", own + "ENDDATA\r\n"));
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});

    ASSERT_TRUE(writeContactConstraintMerge(scene, dir.file("own.bdf"), dir.file("once.bdf")));
    const QByteArray once = dir.read("once.bdf");
    ASSERT_TRUE(once.startsWith(own + bdfContactSectionMarker + "\r\n")) << once.constData();
    // The deck's set 1 first, then the new set above the 12 its MPCADD names; its MPC card is
    // in the copy and not written again.
    const QByteArray section = once.mid(own.size());
    EXPECT_TRUE(section.contains("\r\nMPCADD  3       1       13      \r\n$ MPC Constraints"))
        << section.constData();
    EXPECT_TRUE(section.contains("\r\nMPC     13      10      3       -1.0000 "));
    EXPECT_EQ(once.count("MPC     1       1       1"), 1);
    nyBdfModel reloaded;
    ASSERT_TRUE(reloaded.load(dir.file("once.bdf"))) << qPrintable(reloaded.errorText());
    QVector<int> sets;
    for (const nyFemConnector* c : reloaded.mpcConnectors())
        sets.append(c->id());
    EXPECT_EQ(sets, (QVector<int>{1, 13}));

    // Merged again, the section is replaced, not kept as the deck's own.
    ASSERT_TRUE(writeContactConstraintMerge(scene, dir.file("once.bdf"), dir.file("twice.bdf")));
    EXPECT_EQ(dir.read("twice.bdf"), once);

    // A deck merged before there was a marker: the same.
    const QByteArray unmarked = own + section.mid(section.indexOf("$ Multipoint"));
    ASSERT_TRUE(dir.write("unmarked.bdf", unmarked));
    ASSERT_TRUE(
        writeContactConstraintMerge(scene, dir.file("unmarked.bdf"), dir.file("again.bdf")));
    EXPECT_EQ(dir.read("again.bdf"), once);
}

namespace {

// A model deck holding the pair's grids 10 and 20 (ids of nodes 9 and 19) and more grids.
QByteArray pairModel(const QByteArray& extra = QByteArray())
{
    return deck({line8({"GRID", "1", "", "0.0", "0.0", "0.0"}),
                 line8({"GRID", "2", "", "1.0", "0.0", "0.0"}),
                 line8({"GRID", "3", "", "1.0", "1.0", "0.0"}),
                 line8({"GRID", "10", "", "3.0", "3.0", "0.0"}),
                 line8({"GRID", "20", "", "3.0", "3.0", "0.0"}),
                 line8({"MAT1", "1", "70000.", "", "0.3"}), line8({"PSHELL", "5", "1", "1.0", "1"}),
                 line8({"CTRIA3", "1", "5", "1", "2", "3"})}) +
           extra;
}

// The set ids of an MPCADD card of a deck (after its own id), or empty.
QVector<int> mpcaddSets(const QByteArray& text)
{
    const int start = text.indexOf("\nMPCADD  ");
    if (start < 0)
        return {};
    QVector<int> sets;
    const QList<QByteArray> lines = text.mid(start + 1).split('\n');
    for (int k = 0; k < lines.size(); ++k) {
        QByteArray line = lines[k];
        if (k > 0 && !line.startsWith("        "))
            break; // the card's continuation lines start with a blank name field
        if (line.endsWith('\r'))
            line.chop(1);
        line = line.leftJustified(72, ' ');
        for (int column = 8; column < 72; column += 8) {
            bool ok = false;
            const int set = line.mid(column, 8).trimmed().toInt(&ok);
            if (ok)
                sets.append(set);
        }
    }
    if (!sets.isEmpty())
        sets.removeFirst(); // the MPCADD's own id
    return sets;
}

} // namespace

// Whatever sets come before them, the new sets pass over 3, the MPCADD's own id, which run
// decks select; read back, the deck's equations are exactly the sets its MPCADD lists.
TEST_F(ContactDecks, NoNewSetIsTheMpcaddsOwnId)
{
    const struct
    {
        const char* what;
        QByteArray extra; // model cards
        QVector<int> expected;
    } cases[] = {
        {"no model sets", {}, {1, 2, 4, 5}},
        {"model set 1",
         deck({line8({"MPC", "1", "1", "1", "1.0", "2", "1", "-1.0"})}),
         {1, 2, 4, 5, 6}},
        {"model set 2",
         deck({line8({"MPC", "2", "1", "1", "1.0", "2", "1", "-1.0"})}),
         {2, 4, 5, 6, 7}},
        {"model set 5",
         deck({line8({"MPC", "5", "1", "1", "1.0", "2", "1", "-1.0"})}),
         {5, 6, 7, 8, 9}},
    };
    for (int k = 0; k < 4; ++k)
        nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dir.write("model.bdf", pairModel(c.extra)));
        auto* model = new nyBdfModel;
        ASSERT_TRUE(model->load(dir.file("model.bdf"))) << qPrintable(model->errorText());
        delete scene.m_pointProjector;
        scene.m_pointProjector = new nyPointProjector(model);
        const QByteArray text = constraintDeck();
        EXPECT_EQ(mpcaddSets(text), c.expected) << text.constData();
        EXPECT_FALSE(mpcaddSets(text).contains(3));

        ASSERT_TRUE(dir.write("deck.bdf", pairModel() + text));
        nyBdfModel reloaded;
        ASSERT_TRUE(reloaded.load(dir.file("deck.bdf"))) << qPrintable(reloaded.errorText());
        QVector<int> sets;
        for (const nyFemConnector* connector : reloaded.mpcConnectors())
            sets.append(connector->id());
        std::sort(sets.begin(), sets.end());
        EXPECT_EQ(sets, c.expected);
        // Every generated point is a grid of the reloaded model, where the deck put it.
        EXPECT_EQ(reloaded.nodes().size(), 5 + 4);
    }
}

// The generated grid ids run from the next-entity id: one that is not positive, one past the
// 8 columns of a field, or one the model already holds refuses the deck naming the id, and
// nothing is written (the merge writes no file).
TEST_F(ContactDecks, GeneratedIdsOutsideTheirRangeRefuseTheDeck)
{
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.5f});
    const struct
    {
        const char* what;
        int next;
        QByteArray extra;  // model cards
        const char* named; // the id the refusal names; empty when the deck is written
    } cases[] = {
        {"zero", 0, {}, "0"},
        {"negative", -7, {}, "-7"},
        {"past eight columns", 99999999, {}, "100000000"},
        {"near the int range", 2147483646, {}, "2147483647"},
        {"a grid of the model", 5550000,
         deck({line8({"GRID", "5550001", "", "9.0", "9.0", "0.0"})}), "5550001"},
        {"a scalar point of the model", 5550000, deck({line8({"SPOINT", "5550000"})}), "5550000"},
        {"the last ids that fit", 99999998, {}, ""},
        {"next to the model's grids", 5550000,
         deck({line8({"GRID", "5550002", "", "9.0", "9.0", "0.0"})}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dir.write("model.bdf", pairModel(c.extra) + "ENDDATA\r\n"));
        auto* model = new nyBdfModel;
        ASSERT_TRUE(model->load(dir.file("model.bdf"))) << qPrintable(model->errorText());
        delete scene.m_pointProjector;
        scene.m_pointProjector = new nyPointProjector(model);
        scene.m_nextEntityId = c.next;
        QFile::remove(dir.file("merged.bdf"));
        const bool merged =
            writeContactConstraintMerge(scene, dir.file("model.bdf"), dir.file("merged.bdf"));
        const QByteArray text = constraintDeck();
        if (*c.named) {
            EXPECT_TRUE(text.isEmpty()) << text.constData();
            EXPECT_FALSE(merged);
            EXPECT_FALSE(QFile::exists(dir.file("merged.bdf")));
            EXPECT_TRUE(scene.contactDeckRefusal().contains(
                QStringLiteral("the id ") + QLatin1String(c.named) + QStringLiteral(":")))
                << qPrintable(scene.contactDeckRefusal());
            continue;
        }
        EXPECT_TRUE(scene.contactDeckRefusal().isEmpty());
        ASSERT_TRUE(merged);
        // Read back, the generated grids stand where the deck put them, as their own grids.
        nyBdfModel reloaded;
        ASSERT_TRUE(reloaded.load(dir.file("merged.bdf"))) << qPrintable(reloaded.errorText());
        EXPECT_EQ(reloaded.nodes().size(), model->nodes().size() + 2);
        const nyBdfIdMap& grids = reloaded.reader()->idMap(nySPEC_GRID);
        for (int k = 0; k < 2; ++k) {
            const int number = bdfIdMapLookup(c.next + k, grids.data(), int(grids.size()));
            ASSERT_GT(number, 0);
            EXPECT_EQ(reloaded.nodes()[number - 1]->z, 10.0f);
        }
    }
    scene.m_nextEntityId = 5550000;
}

// The pairs' own grid ids (a net node's grid id plus 1) and the new MPC sets (on from the
// model's largest) stand in 8-column fields as well: a node without a grid id, or a grid id or
// new set past 99999999, refuses the deck naming it, and the merge writes nothing. The last
// that fit are written in their fields and read back.
TEST_F(ContactDecks, PairGridsAndNewSetsThatNoFieldHoldsRefuseTheDeck)
{
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    const QByteArray modelMpc = "1       1       1.0     2       1       -1.0";
    const struct
    {
        const char* what;
        int idA; // net node a's grid id
        QByteArray extra;
        const char* refusal; // empty: merged
        const char* mpc;     // the start of the new MPC card
    } cases[] = {
        {"a node without a grid id",
         -1,
         {},
         "The contact deck cannot use the id 0: a net node's grid ids are positive",
         ""},
        {"a grid id past eight columns",
         99999999,
         {},
         "The contact deck cannot use the id 100000000: a card field holds at most 99999999",
         ""},
        {"a grid id at the end of the int range",
         INT_MAX,
         {},
         "The contact deck cannot use the id 2147483647: a card field holds at most 99999999",
         ""},
        {"a new set past eight columns", 9, "MPC     99999999" + modelMpc + "\r\n",
         "The contact deck cannot use the MPC set 100000000: a card field holds at most 99999999",
         ""},
        {"the last grid id that fits", 99999998,
         deck({line8({"GRID", "99999999", "", "3.0", "3.0", "0.0"})}), "",
         "MPC     1       99999999"},
        {"the last set that fits", 9, "MPC     99999998" + modelMpc + "\r\n", "",
         "MPC     9999999910      "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nyNetNode node = scene.m_netNodes.at(a);
        node.m_id = c.idA;
        scene.setNetNode(a, node);
        bool merged = false;
        const nyBdfModel* model = mergeIntoModel(pairModel(c.extra) + "ENDDATA\r\n", merged);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(scene.contactDeckRefusal().toStdString(), std::string(c.refusal));
        const QByteArray direct = constraintDeck();
        EXPECT_EQ(scene.contactDeckRefusal().toStdString(), std::string(c.refusal));
        if (*c.refusal) {
            EXPECT_FALSE(merged);
            EXPECT_FALSE(QFile::exists(dir.file("merged.bdf")));
            EXPECT_TRUE(direct.isEmpty()) << direct.constData();
            continue;
        }
        ASSERT_TRUE(merged);
        const QByteArray text = dir.read("merged.bdf");
        EXPECT_TRUE(text.contains("\n" + QByteArray(c.mpc))) << text.constData();
        nyBdfModel reloaded;
        ASSERT_TRUE(reloaded.load(dir.file("merged.bdf"))) << qPrintable(reloaded.errorText());
        EXPECT_EQ(reloaded.mpcConnectors().size(), model->mpcConnectors().size() + 1);
    }
}

// The merged deck merged again with its own model loaded (as the window does): the generated
// grids of the section that the merge replaces are no clash; the deck comes out the same. A
// grid of the deck's own cards at a generated id still refuses it.
TEST_F(ContactDecks, AMergedDeckMergedAgainWithItsModelLoaded)
{
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    ASSERT_TRUE(dir.write("own.bdf", pairModel() + "ENDDATA\r\n"));
    ASSERT_TRUE(writeContactConstraintMerge(scene, dir.file("own.bdf"), dir.file("once.bdf")));
    auto* model = new nyBdfModel;
    ASSERT_TRUE(model->load(dir.file("once.bdf"))) << qPrintable(model->errorText());
    scene.m_pointProjector = new nyPointProjector(model);
    ASSERT_TRUE(writeContactConstraintMerge(scene, dir.file("once.bdf"), dir.file("twice.bdf")))
        << qPrintable(scene.contactDeckRefusal());
    EXPECT_EQ(dir.read("twice.bdf"), dir.read("once.bdf"));

    ASSERT_TRUE(dir.write("taken.bdf",
                          pairModel(deck({line8({"GRID", "5550000", "", "0.0", "0.0", "0.0"})})) +
                              "ENDDATA\r\n"));
    EXPECT_FALSE(writeContactConstraintMerge(scene, dir.file("taken.bdf"), dir.file("t_c.bdf")));
    EXPECT_TRUE(scene.contactDeckRefusal().contains("the id 5550000:"));
    EXPECT_FALSE(QFile::exists(dir.file("t_c.bdf")));
}

// A model deck that ends in "enddata": the merge's cards come before the end, where the reader
// and a solver read them.
TEST_F(ContactDecks, MergeIntoADeckEndingInLowerCaseEnddata)
{
    ASSERT_TRUE(dir.write("low.bdf", pairModel() + "enddata\r\n"));
    auto* model = new nyBdfModel;
    ASSERT_TRUE(model->load(dir.file("low.bdf"))) << qPrintable(model->errorText());
    scene.m_pointProjector = new nyPointProjector(model);
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    ASSERT_TRUE(writeContactConstraintMerge(scene, dir.file("low.bdf"), dir.file("low_c.bdf")));
    nyBdfModel reloaded;
    ASSERT_TRUE(reloaded.load(dir.file("low_c.bdf"))) << qPrintable(reloaded.errorText());
    EXPECT_EQ(reloaded.nodes().size(), 6);
    ASSERT_EQ(reloaded.mpcConnectors().size(), 1);
    EXPECT_EQ(reloaded.mpcConnectors()[0]->id(), 1);
    EXPECT_EQ(dir.read("low_c.bdf").toUpper().count("ENDDATA"), 1);
}

// The deck's MPCADD 3 is the set run decks select. A model with its own MPC set 3 (which the
// MPCADD would list in itself, or leave out) or its own MPCADD 3 (a second one) is refused
// naming the set, in the merge and in the deck written after the loaded model; nothing is
// written. Other MPCADD ids and sets merge as before.
TEST_F(ContactDecks, AModelWithItsOwnSetOrMpcaddThreeIsRefused)
{
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    const struct
    {
        const char* what;
        QByteArray extra;
        const char* refusal; // empty: merged
    } cases[] = {
        {"own MPC set 3", deck({line8({"MPC", "3", "11", "1", "1.0", "12", "1", "-1.0"})}),
         "The contact deck cannot write its MPCADD 3: the model has an MPC set 3 of its own"},
        {"own MPCADD 3",
         deck({line8({"MPCADD", "3", "1"}),
               line8({"MPC", "1", "11", "1", "1.0", "12", "1", "-1.0"})}),
         "The contact deck cannot write its MPCADD 3: the model has an MPCADD 3 of its own"},
        {"own MPCADD 7 over set 1",
         deck({line8({"MPCADD", "7", "1"}),
               line8({"MPC", "1", "11", "1", "1.0", "12", "1", "-1.0"})}),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool merged = false;
        const nyBdfModel* model = mergeIntoModel(pairModel(c.extra) + "ENDDATA\r\n", merged);
        ASSERT_NE(model, nullptr);
        const QString mergeRefusal = scene.contactDeckRefusal();
        const QByteArray direct = constraintDeck();
        if (*c.refusal) {
            EXPECT_FALSE(merged);
            EXPECT_FALSE(QFile::exists(dir.file("merged.bdf")));
            EXPECT_EQ(mergeRefusal, QLatin1String(c.refusal));
            EXPECT_TRUE(direct.isEmpty()) << direct.constData();
            EXPECT_EQ(scene.contactDeckRefusal(), QLatin1String(c.refusal));
            continue;
        }
        ASSERT_TRUE(merged) << qPrintable(mergeRefusal);
        const QByteArray text = dir.read("merged.bdf");
        EXPECT_EQ(text.count("\nMPCADD  3 "), 1) << text.constData();
        nyBdfModel reloaded;
        ASSERT_TRUE(reloaded.load(dir.file("merged.bdf"))) << qPrintable(reloaded.errorText());
        QVector<int> sets;
        for (const nyFemConnector* connector : reloaded.mpcConnectors())
            sets.append(connector->id());
        EXPECT_FALSE(sets.contains(3));
        EXPECT_TRUE(sets.contains(1));
    }
}

// A model set meets a fixed set of the contact decks through any card of its kind: a load card
// other than FORCE, a LOAD that names the set without a card of it, an SPCADD that combines
// it, an SPC card, a card name in lower case. Each is refused naming the set, in the merge and
// in the deck written after the loaded model; a set of another kind with the same id is none of
// the deck's business.
TEST_F(ContactDecks, ModelSetsOfEveryCardMeetTheFixedSets)
{
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    nyNetNode loaded = scene.m_netNodes.at(a);
    loaded.m_appliedLoad = nyV3d{0, 0, 1};
    scene.setNetNode(a, loaded);
    const struct
    {
        const char* what;
        QByteArray extra;
        bool forceDeck;
        const char* refusal; // empty: merged
    } cases[] = {
        {"a MOMENT of load set 54",
         deck({line8({"MOMENT", "54", "1", "0", "1.", "0.", "0.", "1."})}), true,
         "The contact-force deck cannot write its LOAD 54: the model has a load set 54 of its own"},
        {"a LOAD naming set 54", deck({line8({"LOAD", "7", "1.", "2.", "54"})}), true,
         "The contact-force deck cannot write its LOAD 54: the model has a load set 54 of its own"},
        {"a PLOAD4 of load set 50", deck({line8({"PLOAD4", "50", "1", "2.5"})}), false,
         "The contact deck cannot write its FORCE 50: the model has a load set 50 of its own"},
        {"a GRAV of load set 54", deck({line8({"GRAV", "54", "", "9.81", "0.", "0.", "-1."})}),
         false,
         "The contact deck cannot write its SPCD 54: the model has a load set 54 of its own"},
        {"an SPCADD combining set 2",
         deck({line8({"SPCADD", "9", "2"}), line8({"SPC1", "2", "123", "1"})}), false,
         "The contact deck cannot write its SPCADD 2: the model has an SPC set 2 of its own"},
        {"an SPC of set 8", deck({line8({"SPC", "8", "1", "123", "0."})}), false,
         "The contact deck cannot write its SPC1 8: the model has an SPC set 8 of its own"},
        {"a lower-case spcadd of set 2", deck({line8({"spcadd", "2", "9"})}), false,
         "The contact deck cannot write its SPCADD 2: the model has an SPC set 2 of its own"},
        {"an MPCADD combining set 3", deck({line8({"MPCADD", "9", "3"})}), false,
         "The contact deck cannot write its MPCADD 3: the model has an MPC set 3 of its own"},
        {"load and MPC sets 2 and 8",
         deck({line8({"FORCE", "2", "1", "0", "1.", "1.", "0.", "0."}),
               line8({"MPC", "8", "1", "1", "1.0", "2", "1", "-1.0"})}),
         false, ""},
        {"SPC and MPC sets 54 and 1",
         deck({line8({"SPC1", "54", "123", "1"}),
               line8({"MPC", "1", "1", "1", "1.0", "2", "1", "-1.0"})}),
         true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dir.write("model.bdf", pairModel(c.extra) + "ENDDATA\r\n"));
        auto* model = new nyBdfModel;
        ASSERT_TRUE(model->load(dir.file("model.bdf"))) << qPrintable(model->errorText());
        delete scene.m_pointProjector;
        scene.m_pointProjector = new nyPointProjector(model);
        QFile::remove(dir.file("merged.bdf"));
        const bool merged =
            c.forceDeck
                ? writeContactForceMerge(scene, dir.file("model.bdf"), dir.file("merged.bdf"))
                : writeContactConstraintMerge(scene, dir.file("model.bdf"), dir.file("merged.bdf"));
        const QString mergeRefusal = scene.contactDeckRefusal();
        bool ok = true;
        const QByteArray direct = c.forceDeck ? scene.contactForceCards(&ok) : constraintDeck();
        if (*c.refusal) {
            EXPECT_FALSE(merged);
            EXPECT_FALSE(QFile::exists(dir.file("merged.bdf")));
            EXPECT_EQ(mergeRefusal, QLatin1String(c.refusal));
            EXPECT_TRUE(direct.isEmpty()) << direct.constData();
            EXPECT_EQ(scene.contactDeckRefusal(), QLatin1String(c.refusal));
            continue;
        }
        EXPECT_TRUE(merged) << qPrintable(mergeRefusal);
        EXPECT_TRUE(ok);
        EXPECT_FALSE(direct.isEmpty());
        EXPECT_TRUE(scene.contactDeckRefusal().isEmpty()) << qPrintable(scene.contactDeckRefusal());
    }
}

// Every card of the model's load-set list (the program's own, in either letter case) makes its
// set a load set of the model: set 54 refuses both decks, whose run decks select LOAD 54. The
// list holds each card the contact decks write into a load set, so none of those can drop out.
TEST_F(ContactDecks, EveryLoadSetCardOfTheModelMeetsTheFixedLoadSets)
{
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    nyNetNode loaded = scene.m_netNodes.at(a);
    loaded.m_appliedLoad = nyV3d{0, 0, 1};
    scene.setNetNode(a, loaded);
    QStringList cards;
    for (const char* card : nyBdfModel::loadSetCards())
        cards << QString::fromLatin1(card);
    for (const nyContactDeckSet& set : contactDeckSets)
        if (set.kind == nyBdfSetKind::Load)
            EXPECT_TRUE(cards.contains(QLatin1String(set.card))) << set.card;
    EXPECT_EQ(cards.removeDuplicates(), 0);

    for (const QString& card : cards) {
        for (const QByteArray& name : {card.toLatin1(), card.toLower().toLatin1()}) {
            SCOPED_TRACE(name.constData());
            // The reader reads FORCE, LOAD and SPCD, which need their fields whole; the other
            // cards it keeps as text.
            QByteArray line = line8({name.constData(), "54", "1", "0", "1.", "1.", "0.", "0."});
            if (card == "LOAD")
                line = line8({name.constData(), "54", "1.", "1.", "7"});
            else if (card == "SPCD")
                line = line8({name.constData(), "54", "1", "1", "0.1"});
            ASSERT_TRUE(dir.write("model.bdf", pairModel(deck({line})) + "ENDDATA\r\n"));
            auto* model = new nyBdfModel;
            ASSERT_TRUE(model->load(dir.file("model.bdf"))) << qPrintable(model->errorText());
            delete scene.m_pointProjector;
            scene.m_pointProjector = new nyPointProjector(model);
            QFile::remove(dir.file("merged.bdf"));
            EXPECT_FALSE(
                writeContactForceMerge(scene, dir.file("model.bdf"), dir.file("merged.bdf")));
            EXPECT_EQ(scene.contactDeckRefusal(), "The contact-force deck cannot write its LOAD "
                                                  "54: the model has a load set 54 of its own");
            EXPECT_FALSE(writeContactConstraintMerge(scene, dir.file("model.bdf"),
                                                     dir.file("merged.bdf")));
            EXPECT_EQ(scene.contactDeckRefusal(), "The contact deck cannot write its SPCD 54: the "
                                                  "model has a load set 54 of its own");
            EXPECT_FALSE(QFile::exists(dir.file("merged.bdf")));
        }
    }
}
