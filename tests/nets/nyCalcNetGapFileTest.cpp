#include "core/nyErrorTexts.h"
#include "tests/nets/nyNetTestModel.h"
#include "tests/support/nyLogCapture.h"
#include "tests/support/nyRecordingServices.h"
#include "tests/support/nyTestData.h"
#include "tests/support/nyTestDir.h"

#include <gtest/gtest.h>

namespace {

using V = nyNetTestModel;

QByteArray header(int subArea, int part1, int part2)
{
    return "SubAreaId = " + QByteArray::number(subArea) +
           "\r\nPartId1 = " + QByteArray::number(part1) +
           "\r\nPartId2 = " + QByteArray::number(part2) + "\r\n";
}

// Base net of sub-area 2 with nodes of parts 0 (ids 10, 11), 1 (ids 20, 21) and 2 (id 30),
// normals along z except node 20's along x.
class GapTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net = model.net(0);
        n10 = model.addNode(net, 0, 10, V::v(1, 2.5f, 0), 2);
        n11 = model.addNode(net, 0, 11, V::v(-0.0f, 123456789.0f, 1e-7f), 2);
        n20 = model.addNode(net, 1, 20, V::v(1, 2.5f, 0.1f), 2);
        n21 = model.addNode(net, 1, 21, V::v(4, 5, 6), 2);
        n30 = model.addNode(net, 2, 30, V::v(1, 2.5f, 0.2f), 2);
        nyNetNode record = model.m_netNodes.at(n20);
        record.m_normal = V::v(1, 0, 0);
        model.setNetNode(n20, record);
        model.m_subAreaParts.insert(2, {0, 1, 2});
    }

    int read(const QByteArray& text, nyCalcNet* target = nullptr)
    {
        dir.write("gap.txt", text);
        return (target ? target : net)->readInitialGap(dir.file("gap.txt"));
    }

    nyTestDir dir;
    nyRecordingServices services;
    nyNetTestModel model;
    nyCalcNet* net = nullptr;
    int n10 = 0, n11 = 0, n20 = 0, n21 = 0, n30 = 0;
};

void expectPair(const nyNodePairGap& pair, int a, int b, float gap, float initialGap)
{
    EXPECT_EQ(pair.nodeA, a);
    EXPECT_EQ(pair.nodeB, b);
    EXPECT_FLOAT_EQ(pair.gap, gap);
    EXPECT_FLOAT_EQ(pair.initialGap, initialGap);
}

} // namespace

TEST_F(GapTextTest, ThreeFieldLineMakesOneComplexNode)
{
    ASSERT_EQ(read(header(2, 0, 1) + "10, 20, 0.3\r\n"), 0);
    ASSERT_EQ(model.m_complexNodes.size(), 1);
    const nyComplexNode& c = model.m_complexNodes.at(0);
    EXPECT_EQ(c.m_index, 0);
    EXPECT_EQ(c.m_subAreaId, 2);
    EXPECT_EQ(c.m_net, net);
    EXPECT_EQ(c.m_nodes, QVector<qint32>({n10, n20}));
    EXPECT_EQ(c.m_parts, QVector<qint32>({0, 1}));
    ASSERT_EQ(c.m_pairs.size(), 1);
    expectPair(c.m_pairs[0], n10, n20, -1.0f, 0.3f);
    EXPECT_EQ(net->complexNodes(), QVector<qint32>({0}));
    EXPECT_EQ(model.m_netNodes.at(n10).m_complexNodes, QVector<qint32>({0}));
    EXPECT_EQ(model.m_netNodes.at(n20).m_complexNodes, QVector<qint32>({0}));
    // Initial gaps only: results are not current.
    EXPECT_TRUE(model.m_needsComputation);
    EXPECT_TRUE(services.callsStartingWith("calcState").isEmpty());
}

TEST_F(GapTextTest, FiveFieldLineSetsCurrentGapAndDisplacements)
{
    ASSERT_EQ(read(header(2, 0, 1) + "10\t20 0.1 0.05 0.3\n"), 0);
    const nyComplexNode& c = model.m_complexNodes.at(0);
    expectPair(c.m_pairs[0], n10, n20, 0.35f, 0.3f);
    // a along node 1's normal (z), b along node 2's (x).
    EXPECT_FLOAT_EQ(model.m_netNodes.at(n10).m_displacement.z, 0.1f);
    EXPECT_FLOAT_EQ(model.m_netNodes.at(n20).m_displacement.x, 0.05f);
    EXPECT_FLOAT_EQ(model.m_netNodes.at(n20).m_displacement.z, 0.0f);
    EXPECT_FALSE(model.m_needsComputation);
    EXPECT_EQ(services.callsStartingWith("calcState"), QStringList({"calcState 0"}));
}

TEST_F(GapTextTest, FieldsBetweenTheIdsAndTheLastThreeAreIgnored)
{
    // Four fields: the third is ignored. Seven: the fields after the ids up to a are ignored.
    ASSERT_EQ(
        read(header(2, 0, 1) + "10 20 99 0.3\r\n" + header(2, 1, 2) + "20 30 7 8 0.2 0.1 0.5\r\n"),
        0);
    ASSERT_EQ(model.m_complexNodes.size(), 1);
    const nyComplexNode& c = model.m_complexNodes.at(0);
    expectPair(c.m_pairs[0], n10, n20, -1.0f, 0.3f);
    expectPair(c.m_pairs[1], n20, n30, 0.6f, 0.5f);
    EXPECT_FLOAT_EQ(model.m_netNodes.at(n20).m_displacement.x, 0.2f);
    EXPECT_FLOAT_EQ(model.m_netNodes.at(n30).m_displacement.z, 0.1f);
}

TEST_F(GapTextTest, StacksGrowByAppending)
{
    // A second block whose first node is the second node of a pair adds the third node; a
    // block whose second node is stacked adds its first node.
    ASSERT_EQ(read(header(2, 0, 1) + "10, 20, 0.3\r\n\r\n" + header(2, 1, 2) +
                   "20, 30, 0.4\r\n\r\n" + header(2, 0, 1) + "11, 21, 0.1\r\n" + header(2, 2, 1) +
                   "30, 21, 0.2\r\n"),
              0);
    ASSERT_EQ(model.m_complexNodes.size(), 2);
    const nyComplexNode& a = model.m_complexNodes.at(0);
    const nyComplexNode& b = model.m_complexNodes.at(1);
    EXPECT_EQ(b.m_nodes, QVector<qint32>({n11, n21}));
    // Node 30 heads the last line and stands in stack 0: node 21 joins stack 0 as well.
    EXPECT_EQ(a.m_nodes, QVector<qint32>({n10, n20, n30, n21}));
    EXPECT_EQ(a.m_parts, QVector<qint32>({0, 1, 2, 1}));
    ASSERT_EQ(a.m_pairs.size(), 3);
    expectPair(a.m_pairs[1], n20, n30, -1.0f, 0.4f);
    expectPair(a.m_pairs[2], n30, n21, -1.0f, 0.2f);
    EXPECT_EQ(model.m_netNodes.at(n30).m_complexNodes, QVector<qint32>({0}));
    EXPECT_EQ(model.m_netNodes.at(n21).m_complexNodes, QVector<qint32>({1, 0}));
    EXPECT_EQ(net->complexNodes(), QVector<qint32>({0, 1}));

    // Without the first two lines, node 30 is in no stack and joins the stack of node 21.
    nyNetTestModel other;
    nyCalcNet* otherNet = other.net(0);
    for (const nyNetNode& n : model.m_netNodes) {
        nyNetNode copy = n;
        copy.m_complexNodes.clear();
        other.m_netNodes.append(copy);
        otherNet->appendNode(other.m_netNodes.size() - 1);
    }
    ASSERT_EQ(
        read(header(2, 0, 1) + "11, 21, 0.1\r\n" + header(2, 2, 1) + "30, 21, 0.2\r\n", otherNet),
        0);
    ASSERT_EQ(other.m_complexNodes.size(), 1);
    EXPECT_EQ(other.m_complexNodes.at(0).m_nodes, QVector<qint32>({n11, n21, n30}));
    EXPECT_EQ(other.m_complexNodes.at(0).m_parts, QVector<qint32>({0, 1, 2}));
    expectPair(other.m_complexNodes.at(0).m_pairs[1], n30, n21, -1.0f, 0.2f);
    EXPECT_EQ(other.m_netNodes.at(n30).m_complexNodes, QVector<qint32>({0}));
}

TEST_F(GapTextTest, ReReadingAPairOverwritesBothGaps)
{
    ASSERT_EQ(read(header(2, 0, 1) + "10 20 0.1 0.05 0.3\r\n"), 0);
    ASSERT_EQ(read(header(2, 0, 1) + "10 20 0.7\r\n"), 0);
    ASSERT_EQ(model.m_complexNodes.size(), 1);
    expectPair(model.m_complexNodes.at(0).m_pairs[0], n10, n20, -1.0f, 0.7f);
    // A three-field line leaves the displacements alone.
    EXPECT_FLOAT_EQ(model.m_netNodes.at(n10).m_displacement.z, 0.1f);
    // A stack of another sub-area is a different stack.
    ASSERT_EQ(read(header(3, 0, 1) + "10 20 0.9\r\n"), 0);
    EXPECT_EQ(model.m_complexNodes.size(), 2);
    EXPECT_EQ(model.m_complexNodes.at(1).m_subAreaId, 3);
}

TEST_F(GapTextTest, OnlyTheLastDataLineDecidesWhetherResultsAreCurrent)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        bool needsComputation;
    };
    const QVector<Case> cases = {
        {"short then long", header(2, 0, 1) + "10 20 0.3\r\n11 21 0 0 0.2\r\n", false},
        {"long then short", header(2, 0, 1) + "10 20 0 0 0.3\r\n11 21 0.2\r\n", true},
        {"long then header", header(2, 0, 1) + "10 20 0 0 0.3\r\n" + header(2, 1, 2), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        nyNetTestModel m;
        nyCalcNet* n = m.net(0);
        m.addNode(n, 0, 10);
        m.addNode(n, 0, 11);
        m.addNode(n, 1, 20);
        m.addNode(n, 1, 21);
        dir.write("k.txt", k.text);
        ASSERT_EQ(n->readInitialGap(dir.file("k.txt")), 0);
        EXPECT_EQ(m.m_needsComputation, k.needsComputation);
    }
}

TEST_F(GapTextTest, ReportsProgressPerLine)
{
    QVector<QPair<int, int>> calls;
    dir.write("p.txt", header(2, 0, 1) + "\r\n\r\n10 20 0.3\r\n");
    ASSERT_EQ(
        net->readInitialGap(dir.file("p.txt"),
                            [&](int phase, int value) { calls.append(qMakePair(phase, value)); }),
        0);
    // Four non-empty lines: 255 i / 4.
    const QVector<QPair<int, int>> expected = {{0, 0}, {2, 0}, {2, 63}, {2, 127}, {2, 191}, {1, 0}};
    EXPECT_EQ(calls, expected);
}

TEST_F(GapTextTest, BadLinesGiveTheirCodeAndChangeNothing)
{
    // A good file first, so that there are stacks, gaps and displacements to keep.
    ASSERT_EQ(read(header(2, 0, 1) + "10 20 0.1 0.05 0.3\r\n"), 0);
    const QVector<nyComplexNode> stacks = model.m_complexNodes.records();
    const QVector<nyNetNode> nodes = model.m_netNodes.records();
    model.m_needsComputation = true;

    const QByteArray good = header(2, 0, 1) + "10 20 0.5 0.5 0.9\r\n11 21 0.2\r\n";
    struct Case
    {
        const char* name;
        QByteArray text;
        int code;
        // The line the reader names as holding a number out of range; empty for none.
        QString outOfRange;
    };
    const QVector<Case> cases = {
        {"two tokens that are no header", good + "10 20\r\n", 3, ""},
        {"unknown first node", good + "12 20 0.1\r\n", 7, ""},
        {"unknown second node", good + "10 22 0.1 0.2 0.3\r\n", 7, ""},
        {"node of another part", good + "20 10 0.1\r\n", 7, ""},
        {"data before any part header", "SubAreaId = 2\r\n10 20 0.3\r\n" + good, 7, ""},
        // Out of the float range the gaps are stored in, or no finite number at all: lines
        // that only the range check refuses (their nodes are known, their fields complete), so
        // the check names them.
        {"initial gap beyond the float range", good + "11 21 1e40\r\n", 3, "11 21 1e40"},
        {"initial gap below the float range", good + "11 21 -1e40\r\n", 3, "11 21 -1e40"},
        {"initial gap a double but no float", good + "11 21 3.5e38\r\n", 3, "11 21 3.5e38"},
        {"initial gap nan", good + "11 21 nan\r\n", 3, "11 21 nan"},
        {"initial gap beyond the double range", good + "11 21 1e400\r\n", 3, "11 21 1e400"},
        {"displacement inf", good + "10 20 inf 0.5 0.9\r\n", 3, "10 20 inf 0.5 0.9"},
        {"current gap beyond the float range", good + "10 20 3e38 -3e38 0.9\r\n", 3,
         "10 20 3e38 -3e38 0.9"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        services.m_calls.clear();
        QVector<QPair<int, int>> progress;
        dir.write("bad.txt", k.text);
        nyLogCapture log;
        EXPECT_EQ(net->readInitialGap(
                      dir.file("bad.txt"),
                      [&](int phase, int value) { progress.append(qMakePair(phase, value)); }),
                  k.code);
        if (!k.outOfRange.isEmpty())
            EXPECT_EQ(log.lines(),
                      QStringList("Format error: number out of range in " + dir.file("bad.txt") +
                                  ", line \"" + k.outOfRange + "\""));
        else
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
        // A row read in spite of its fault changes the stacks; the rows after it still show
        // by their code and log line whether the reader refuses them.
        EXPECT_EQ(model.m_complexNodes.size(), stacks.size());
        if (model.m_complexNodes.size() != stacks.size())
            continue;
        for (int i = 0; i < stacks.size(); ++i) {
            const nyComplexNode& c = model.m_complexNodes.at(i);
            EXPECT_EQ(c.m_nodes, stacks[i].m_nodes);
            EXPECT_EQ(c.m_parts, stacks[i].m_parts);
            EXPECT_EQ(c.m_pairs, stacks[i].m_pairs);
            EXPECT_EQ(c.m_subAreaId, stacks[i].m_subAreaId);
        }
        ASSERT_EQ(model.m_netNodes.size(), nodes.size());
        for (int i = 0; i < nodes.size(); ++i) {
            EXPECT_FLOAT_EQ(model.m_netNodes.at(i).m_displacement.x, nodes[i].m_displacement.x);
            EXPECT_FLOAT_EQ(model.m_netNodes.at(i).m_displacement.z, nodes[i].m_displacement.z);
            EXPECT_EQ(model.m_netNodes.at(i).m_complexNodes, nodes[i].m_complexNodes);
        }
        EXPECT_EQ(net->complexNodes(), QVector<qint32>({0}));
        EXPECT_TRUE(model.m_needsComputation);
        EXPECT_TRUE(services.m_calls.isEmpty());
        // The progress display is closed again.
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last(), qMakePair(1, 0));
    }
    EXPECT_EQ(net->readInitialGap(dir.file("missing.txt")), 1);

    // Lines of a single token are skipped.
    EXPECT_EQ(read(header(2, 0, 1) + "lonely\r\n11 21 0.2\r\n"), 0);
    EXPECT_EQ(model.m_complexNodes.size(), 2);
}

TEST_F(GapTextTest, GapFileNames)
{
    model.net(1);
    nyCalcNet* net2 = model.net(2);
    EXPECT_EQ(net2->gapFileName("/d/run", true, true), "/d/run_initgap_net2.txt");
    EXPECT_EQ(net->gapFileName("/d/run", false, false), "/d/run_net0.dat");
    EXPECT_EQ(net->gapFileName("run", true, false), "run_initgap_net0.dat");
    EXPECT_EQ(net2->gapFileName("run", false, true), "run_net2.txt");
}

TEST_F(GapTextTest, WritesInitialAndCurrentGapsByteForByte)
{
    const int s0 = model.addStack(net, {n10, n20, n30}, {0.35f, -1.0f}, {0.3f, 0.000015f}, 2);
    const int s1 = model.addStack(net, {n11, n21}, {-0.0f}, {-0.5f}, 2);
    Q_UNUSED(s0);
    Q_UNUSED(s1);

    ASSERT_TRUE(net->writeGapFile(dir.file("out"), true, true));
    // The file is read back: a real that six digits do not hold (123456789 as a float) gets the
    // digits that give it back; the others are written as "%g" always wrote them.
    EXPECT_EQ(dir.read("out_initgap_net0.txt"),
              QByteArray("SubAreaId = 2\r\nPartId1 = 0\r\nPartId2 = 1\r\n"
                         "10  20 1  2.5  0  1  2.5  0.1  0.3\r\n"
                         "11  21 0  1.2345679e+08  1e-07  4  5  6  -0.5\r\n"
                         "\r\n"
                         "SubAreaId = 2\r\nPartId1 = 1\r\nPartId2 = 2\r\n"
                         "20  30 1  2.5  0.1  1  2.5  0.2  1.5e-05\r\n"
                         "\r\n"));

    ASSERT_TRUE(net->writeGapFile(dir.file("out"), false, false));
    EXPECT_EQ(dir.read("out_net0.dat"), QByteArray("SubAreaId = 2\r\nPartId1 = 0\r\nPartId2 = 1\r\n"
                                                   "10  20 1  2.5  0  1  2.5  0.1  0.35\r\n"
                                                   "11  21 0  1.2345679e+08  1e-07  4  5  6  0\r\n"
                                                   "\r\n"
                                                   "SubAreaId = 2\r\nPartId1 = 1\r\nPartId2 = 2\r\n"
                                                   "20  30 1  2.5  0.1  1  2.5  0.2  -1\r\n"
                                                   "\r\n"));

    // A file that cannot be created.
    EXPECT_FALSE(net->writeGapFile(dir.file("no/such/folder/out"), true, true));
}

TEST_F(GapTextTest, WriterSelectsOnePairPerStackAndPartPair)
{
    // Sub-area 4 parts 0, 2: no stack joins them, so it gets no block.
    model.m_subAreaParts.insert(4, {0, 2});
    model.m_subAreaParts.insert(5, {0, 1});
    const int n12 = model.addNode(net, 0, 12, V::v(0, 0, 0), 4);
    // Two pairs of parts 0-1 in one stack: only the first is written.
    model.addStack(net, {n10, n20, n11, n21}, {}, {0.1f, 0.2f, 0.3f}, 2);
    // The nodes' own sub-area decides, not the stack's: this stack of sub-area 5 is written
    // in the block of sub-area 2, and sub-area 5 gets no block.
    model.addStack(net, {n10, n21}, {}, {0.4f}, 5);
    model.addStack(net, {n12}, {}, {}, 4);

    ASSERT_TRUE(net->writeGapFile(dir.file("sel"), true, true));
    EXPECT_EQ(dir.read("sel_initgap_net0.txt"),
              QByteArray("SubAreaId = 2\r\nPartId1 = 0\r\nPartId2 = 1\r\n"
                         "10  20 1  2.5  0  1  2.5  0.1  0.1\r\n"
                         "10  21 1  2.5  0  4  5  6  0.4\r\n"
                         "\r\n"));
}

TEST_F(GapTextTest, WriterTestsComputedNodesByMode)
{
    // A stack of parts 0-1 and one of parts 1-2.
    model.addStack(net, {n10, n20}, {}, {0.1f}, 2);
    model.addStack(net, {n21, n30}, {}, {0.2f}, 2);
    // Nodes of another net (never computed here) heading a third stack and ending a fourth.
    nyCalcNet* other = model.net(1);
    const int stranger = model.addNode(other, 0, 77, V::v(0, 0, 0), 2);
    const int stranger2 = model.addNode(other, 1, 78, V::v(0, 0, 0), 2);
    model.addStack(net, {stranger, n21}, {}, {0.3f}, 2);
    model.addStack(net, {n11, stranger2}, {}, {0.4f}, 2);

    struct Case
    {
        const char* name;
        bool absolute;
        QVector<qint32> fixed;
        QByteArray expected;
    };
    const QByteArray head01 = "SubAreaId = 2\r\nPartId1 = 0\r\nPartId2 = 1\r\n";
    const QByteArray lineA = "10  20 1  2.5  0  1  2.5  0.1  0.1\r\n";
    const QByteArray lineC = "77  21 0  0  0  4  5  6  0.3\r\n";
    const QByteArray lineD = "11  78 0  1.2345679e+08  1e-07  0  0  0  0.4\r\n";
    const QByteArray block12 = "SubAreaId = 2\r\nPartId1 = 1\r\nPartId2 = 2\r\n"
                               "21  30 4  5  6  1  2.5  0.2  0.2\r\n\r\n";
    const QVector<Case> cases = {
        // Absolute: both nodes must be computed (or fixed).
        {"absolute", true, {}, head01 + lineA + "\r\n" + block12},
        // Relative: only part 0 is computed and the second node is not tested.
        {"relative", false, {}, head01 + lineA + lineD + "\r\n"},
        // A node of a fixed part counts like a computed one.
        {"relative, part 1 fixed", false, {1}, head01 + lineA + lineD + "\r\n" + block12},
        {"absolute, part 0 fixed", true, {0}, head01 + lineA + lineC + "\r\n" + block12},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        model.m_absolute = k.absolute;
        model.m_fixedParts = k.fixed;
        ASSERT_TRUE(net->writeGapFile(dir.file("mode"), true, true));
        EXPECT_EQ(dir.read("mode_initgap_net0.txt"), k.expected);
    }
}

TEST_F(GapTextTest, FurtherNetWriterSkipsTheBaseNetCopies)
{
    model.addStack(net, {n10, n20}, {}, {0.1f}, 2);
    nyCalcNet* net1 = model.net(1);
    nyCalcNet* net2 = model.net(2);
    for (const int n : {n10, n11, n20, n21})
        net2->appendNode(n);
    Q_UNUSED(net1);
    net2->copyBaseNetComplexNodes();
    model.addStack(net2, {n11, n21}, {}, {0.2f}, 2);

    ASSERT_TRUE(net2->writeGapFile(dir.file("f"), true, true));
    EXPECT_EQ(dir.read("f_initgap_net2.txt"),
              QByteArray("SubAreaId = 2\r\nPartId1 = 0\r\nPartId2 = 1\r\n"
                         "11  21 0  1.2345679e+08  1e-07  4  5  6  0.2\r\n\r\n"));
}

// A further net's file may name the nodes of its copies of the base net's stacks, which are
// not its own: the copy takes the row's gap and the base net's stack keeps its own. A node of
// the base net in no copy is still unknown to the further net.
TEST_F(GapTextTest, FurtherNetRowsNamingTheNodesOfItsCopiesSetTheCopies)
{
    const int base = model.addStack(net, {n10, n20}, {}, {0.1f}, 2);
    nyCalcNet* further = model.net(1);
    further->copyBaseNetComplexNodes();
    ASSERT_EQ(further->complexNodeCount(), 1);
    const int copy = further->complexNodeIndex(0);
    ASSERT_NE(copy, base);

    EXPECT_EQ(read(header(2, 0, 1) + "10 20 0.35\r\n", further), 0);
    expectPair(model.m_complexNodes.at(copy).m_pairs.at(0), n10, n20, -1.0f, 0.35f);
    EXPECT_FLOAT_EQ(model.m_complexNodes.at(base).m_pairs.at(0).initialGap, 0.1f);
    EXPECT_EQ(further->complexNodeCount(), 1);

    EXPECT_EQ(read(header(2, 0, 1) + "11 21 0.5\r\n", further), 7);
}

TEST_F(GapTextTest, CarriageReturnsAloneEndLinesToo)
{
    // A committed file with CR-only line ends once read as one line, that is as no gaps.
    ASSERT_EQ(net->readInitialGap(nyTestData::path("initial_gap_cr_only.txt")), 0);
    ASSERT_EQ(model.m_complexNodes.size(), 2);
    expectPair(model.m_complexNodes.at(0).m_pairs.at(0), n10, n20, -1.0f, 0.3f);
    expectPair(model.m_complexNodes.at(1).m_pairs.at(0), n11, n21, -1.0f, 0.4f);
}

TEST_F(GapTextTest, AZeroByteIsAFormatErrorNamingTheFile)
{
    // The committed file once read as done up to its zero byte, dropping the pair after it.
    nyLogCapture log;
    currentFileName.clear();
    const QString path = nyTestData::path("initial_gap_zero_byte.txt");
    EXPECT_EQ(net->readInitialGap(path), 3);
    EXPECT_TRUE(model.m_complexNodes.isEmpty());
    EXPECT_EQ(log.lines(), QStringList{"Format error: zero byte in text file " + path});
    EXPECT_EQ(currentFileName, path);
}
