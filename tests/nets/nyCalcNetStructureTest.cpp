/*
 * Tests how nyCalcNet::readStructure turns a structure file into model nodes and quadrangles, and
 * how copyBaseNetComplexNodes gives a further net copies of the base net's stacks. The helpers
 * build file text. NodeRecord feeds structureText, which writes the header, one comma-separated
 * record per node and an optional quadrangle section, while quadText writes one quadrangle record
 * with its keys in a fixed order. The fixture writes the text into a test directory and reads it
 * into a chosen net. snapshot turns every node and net into text, so that a failed read can be
 * shown to have changed nothing. Reading net 0 first and net 1 after it is how the tests give a
 * further net a base net to fall back on.
 */
#include "core/nyErrorTexts.h"
#include "nets/nyKdTreeSet.h"
#include "tests/support/nyLogCapture.h"
#include "tests/nets/nyNetTestModel.h"
#include "tests/support/nyRecordingServices.h"
#include "tests/support/nyTestDir.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// One node record of a structure file.
struct NodeRecord
{
    int id;
    nyV3d position;
    nyV3d normal;
    nyV3d tangent;
    // Written after the vectors in the order sub-area, auxId, part, though the header line names
    // none of them; flag3d is written only when the header announces a 3D_flag column.
    int subArea;
    int auxId;
    int part;
    int flag3d;
};

// Nine significant digits are enough to give back any float exactly, so the reader parses the same
// float the record holds.
QByteArray num(double v)
{
    return QByteArray::number(v, 'g', 9);
}

// A structure file: header with the optional columns, the node records, then quadSection.
QByteArray structureText(const QVector<NodeRecord>& nodes, bool tangent, bool flag3d,
                         const QByteArray& quadSection = QByteArray(), int announced = -1)
{
    // A negative announced count falls back to the real record count; a larger one, such as 6 for
    // five records, lets a test announce records the file never holds.
    QByteArray out = "NumNodes = " + QByteArray::number(announced < 0 ? nodes.size() : announced);
    out += "\r\nNodeCoordinates\r\nNodeId X Y Z Nx Ny Nz";
    if (tangent)
        out += " Tau_X Tau_Y Tau_Z";
    if (flag3d)
        out += " 3D_flag";
    out += "\r\n";
    for (const NodeRecord& n : nodes) {
        // Fields are joined by ", ", while the header's column names are joined by single spaces.
        out += QByteArray::number(n.id) + ", " + num(n.position.x) + ", " + num(n.position.y) +
               ", " + num(n.position.z) + ", " + num(n.normal.x) + ", " + num(n.normal.y) + ", " +
               num(n.normal.z);
        if (tangent)
            out += ", " + num(n.tangent.x) + ", " + num(n.tangent.y) + ", " + num(n.tangent.z);
        out += ", " + QByteArray::number(n.subArea) + ", " + QByteArray::number(n.auxId) + ", " +
               QByteArray::number(n.part);
        if (flag3d)
            out += ", " + QByteArray::number(n.flag3d);
        out += "\r\n";
    }
    // The quadrangle section is appended exactly as given, so an empty one leaves a file of node
    // records only.
    return out + quadSection;
}

// A quadrangle record in the usual key order.
QByteArray quadText(int id, int part, int red, int blue, const QVector<int>& ids,
                    const QByteArray& links = "1, 2, 3, 4, -1, -1")
{
    // The keys come in one fixed order: QuadrangleId, QuadSet, PartId, isRight, QuadLinks,
    // QuadParts, RedDivision and BlueDivision, then the node ids on one line.
    QByteArray out = "QuadrangleId = " + QByteArray::number(id) + "\r\nQuadSet = 7\r\n";
    out += "PartId = " + QByteArray::number(part) + "\r\nisRight = 1\r\n";
    out += "QuadLinks = " + links + "\r\nQuadParts = 2, 0, 1\r\n";
    out += "RedDivision = " + QByteArray::number(red) +
           "\r\nBlueDivision = " + QByteArray::number(blue) + "\r\n";
    // The ids are separated by spaces and only the last is followed by CRLF, so an empty id list
    // writes no id line at all.
    for (int k = 0; k < ids.size(); ++k)
        out += QByteArray::number(ids[k]) + (k + 1 < ids.size() ? " " : "\r\n");
    return out;
}

// The node lies in the z = 0 plane with its normal along z and its tangent along x, and auxId is
// 100 + id; node(31, 7, 0, 1), for example, gives auxId 131.
NodeRecord node(int id, float x, float y, int part, int subArea = 1)
{
    return NodeRecord{id, {x, y, 0}, {0, 0, 1}, {1, 0, 0}, subArea, 100 + id, part, 0};
}

// A grid of columns x rows nodes of one part, ids first, first + 1, ... row by row, spaced dx
// and dy.
QVector<NodeRecord> gridNodes(int columns, int rows, int first, int part, float dx, float dy)
{
    // Row e, column f gets id first + e * columns + f at (f * dx, e * dy); in gridNodes(3, 2, 1,
    // 0, 1, 1), id 5 is row 1, column 1, at (1, 1).
    QVector<NodeRecord> nodes;
    for (int e = 0; e < rows; ++e)
        for (int f = 0; f < columns; ++f)
            nodes.append(node(first + e * columns + f, f * dx, e * dy, part));
    return nodes;
}

QVector<int> ids(const QVector<NodeRecord>& nodes)
{
    QVector<int> out;
    for (const NodeRecord& n : nodes)
        out.append(n.id);
    return out;
}

// Everything a structure read may change, as text, for checking that a failed read changed
// nothing.
QStringList snapshot(const nyNetTestModel& model)
{
    // Each node line records part, id, x, y, the area weights and the number of quadrangles; the
    // weights catch any recomputation that a failed read leaves behind.
    QStringList out;
    for (const nyNetNode& n : model.m_netNodes) {
        QStringList weights;
        for (const double w : n.m_areaWeights)
            weights << QString::number(w);
        out << QString("node %1 %2 %3 %4 w %5 q %6")
                   .arg(n.m_part)
                   .arg(n.m_id)
                   .arg(n.m_position.x)
                   .arg(n.m_position.y)
                   .arg(weights.join(','))
                   .arg(n.m_quadrangles.size());
    }
    // Index m_nets.size() is asked for as well, and every index for which net() returns null is
    // skipped.
    for (int i = 0; i <= model.m_multinet->m_nets.size(); ++i) {
        const nyCalcNet* net = model.m_multinet->net(i);
        if (!net)
            continue;
        QStringList nodes;
        for (const qint32 k : net->nodes())
            nodes << QString::number(k);
        out << QString("net %1 nodes %2 quads %3 tree %4")
                   .arg(i)
                   .arg(nodes.join(','))
                   .arg(net->m_quadrangles.size())
                   .arg(net->m_searchTree != nullptr);
    }
    return out;
}

class StructureFileTest : public ::testing::Test
{
protected:
    // The part names matter to the reader: the search-tree test shows a project without them gets
    // no tree.
    void SetUp() override { model.m_partNames = QStringList({"Skin", "Frame", "Stringer"}); }

    // netCount sets the length of each node's area-weight vector: 3 in the header test and 2 in
    // the grid tests.
    int read(nyCalcNet* net, const QByteArray& text, int netCount = 2)
    {
        dir.write("net.txt", text);
        return net->readStructure(dir.file("net.txt"), netCount);
    }

    // Reads a 2 x 2 grid of part 0 and its quadrangle into net 0, the base net; 0 when read.
    int readBaseNet()
    {
        // Ids 1 to 4 on a unit square; RedDivision and BlueDivision of 1 make one 2 x 2 quadrangle
        // over all four nodes.
        const QVector<NodeRecord> base = gridNodes(2, 2, 1, 0, 1, 1);
        return read(model.net(0),
                    structureText(base, false, false, quadText(1, 0, 1, 1, ids(base))));
    }

    nyTestDir dir;
    nyRecordingServices services;
    nyNetTestModel model;
};

// The tolerance of 1e-6 allows for the rounding of normalised vectors such as sqrt(0.5).
void expectV3d(const nyV3d& actual, const nyV3d& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6) << what;
}

} // namespace

TEST_F(StructureFileTest, ReadsNodeRecordsForEveryHeaderForm)
{
    // The record starts at token 10, 13 with "Tau_X", 14 with "3D_flag" too, 11 with
    // "3D_flag" alone; a misplaced start shifts every field of both records.
    struct Case
    {
        bool tangent;
        bool flag3d;
    };
    // Every combination of the two optional columns is covered, including a 3D_flag with no
    // tangent columns.
    for (const Case& k :
         {Case{false, false}, Case{true, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(QString("tangent %1 flag %2").arg(k.tangent).arg(k.flag3d).toStdString());
        nyNetTestModel m;
        nyCalcNet* net = m.net(0);
        const QVector<NodeRecord> nodes = {
            NodeRecord{41, {1.5f, -2, 3}, {0, 0, 2}, {0, 3, 0}, 5, 77, 1, 1},
            NodeRecord{42, {4, 5, 6}, {0, 2, 0}, {0, 0, -4}, 6, 78, 2, 0}};
        dir.write("h.txt", structureText(nodes, k.tangent, k.flag3d));
        ASSERT_EQ(net->readStructure(dir.file("h.txt"), 3), 0);
        ASSERT_EQ(m.m_netNodes.size(), 2);
        EXPECT_EQ(net->nodes(), QVector<qint32>({0, 1}));

        const nyNetNode& a = m.m_netNodes.at(0);
        EXPECT_EQ(a.m_id, 41);
        expectV3d(a.m_position, {1.5f, -2, 3}, "position");
        // The written normal (0, 0, 2) comes back at unit length.
        expectV3d(a.m_normal, {0, 0, 1}, "normal normalised");
        // With no tangent columns, the tangent is derived from the normal: (0, 0, 1) gives (1, 0,
        // 0) and (0, 2, 0) gives (-1, 0, 0). With them, the written (0, 3, 0) is normalised to (0,
        // 1, 0).
        expectV3d(a.m_tangent, k.tangent ? nyV3d{0, 1, 0} : nyV3d{1, 0, 0}, "tangent");
        EXPECT_EQ(a.m_subArea, 5);
        EXPECT_EQ(a.m_auxId, 77);
        EXPECT_EQ(a.m_part, 1);
        // Node 41's flag is 1, but it reads as 3D only when the header announces the column.
        EXPECT_EQ(a.m_is3D, k.flag3d);
        // Three slots for the three nets, all zero because the file holds no quadrangles.
        EXPECT_EQ(a.m_areaWeights, QVector<double>(3, 0.0));

        const nyNetNode& b = m.m_netNodes.at(1);
        EXPECT_EQ(b.m_id, 42);
        expectV3d(b.m_position, {4, 5, 6}, "second position");
        expectV3d(b.m_tangent, k.tangent ? nyV3d{0, 0, -1} : nyV3d{-1, 0, 0}, "second tangent");
        EXPECT_EQ(b.m_part, 2);
        EXPECT_FALSE(b.m_is3D);
    }
}

TEST_F(StructureFileTest, MakesTangentsFromNormals)
{
    struct Case
    {
        nyV3d normal;
        nyV3d tangent;
    };
    const float s = std::sqrt(0.5f);
    // In each non-zero case the expected tangent is perpendicular to the normal and of unit
    // length; a zero normal gives a zero tangent.
    const QVector<Case> cases = {{{0, 1, 0}, {-1, 0, 0}},
                                 {{1, 0, 0}, {0, 0, -1}},
                                 {{0, 0, 3}, {1, 0, 0}},
                                 {{0, -1, 0}, {1, 0, 0}},
                                 {{1, 0, 1}, {s, 0, -s}},
                                 {{0, 0, 0}, {0, 0, 0}},
                                 {{0.1f, 0.995f, 0}, {-0.9949876f, 0.0999988f, 0}}};
    QVector<NodeRecord> nodes;
    for (int i = 0; i < cases.size(); ++i)
        nodes.append(NodeRecord{i + 1, {float(i), 0, 0}, cases[i].normal, {}, 1, 0, 0, 0});
    ASSERT_EQ(read(model.net(0), structureText(nodes, false, false)), 0);
    for (int i = 0; i < cases.size(); ++i)
        expectV3d(model.m_netNodes.at(i).m_tangent, cases[i].tangent,
                  QString("case %1").arg(i).toUtf8().constData());
}

TEST_F(StructureFileTest, ReadsQuadranglesAndCountsTheirNodeIds)
{
    // Part 0: a 3 x 2 grid (RedDivision 2, BlueDivision 1: six ids); part 1: a 2 x 2 grid
    // whose record lists one id twice (stored once, counted twice).
    QVector<NodeRecord> nodes = gridNodes(3, 2, 1, 0, 1, 1);
    nodes += gridNodes(2, 2, 1, 1, 1, 1);
    const QByteArray quads = quadText(11, 0, 2, 1, {1, 2, 3, 4, 5, 6}, "1, 2, 3, 4, 1, -1") +
                             quadText(12, 1, 1, 1, {1, 2, 2, 4}, "5, 6, 7, 8, -1, 0");
    nyCalcNet* net = model.net(0);
    ASSERT_EQ(read(net, structureText(nodes, false, false, quads)), 0);

    ASSERT_EQ(net->m_quadrangles.size(), 2);
    const nyNetQuadrangle* q = net->m_quadrangles[0];
    EXPECT_EQ(q->m_id, 11);
    EXPECT_EQ(q->m_part, 0);
    // The counts are the divisions plus one: RedDivision 2 gives 3 nodes and BlueDivision 1 gives
    // 2.
    EXPECT_EQ(q->m_redNodeCount, 3);
    EXPECT_EQ(q->m_blueNodeCount, 2);
    // These are indices into the model's node list: the part-0 grid takes indices 0 to 5 in file
    // order.
    EXPECT_EQ(q->m_nodes, QVector<qint32>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(QVector<qint32>(q->m_links, q->m_links + 6), QVector<qint32>({1, 2, 3, 4, 1, -1}));
    EXPECT_EQ(q->m_net, net);

    const nyNetQuadrangle* r = net->m_quadrangles[1];
    EXPECT_EQ(r->m_id, 12);
    EXPECT_EQ(r->m_part, 1);
    // The part-1 ids 1, 2, 2 and 4 map to indices 6, 7, 7 and 9; the repeated id is stored once.
    EXPECT_EQ(r->m_nodes, QVector<qint32>({6, 7, 9}));
    EXPECT_EQ(QVector<qint32>(r->m_links, r->m_links + 6), QVector<qint32>({5, 6, 7, 8, -1, 0}));

    // Every node knows the quadrangles that list it, once each.
    EXPECT_EQ(model.m_netNodes.at(0).m_quadrangles,
              QVector<nyNetQuadrangle*>({net->m_quadrangles[0]}));
    EXPECT_EQ(model.m_netNodes.at(7).m_quadrangles,
              QVector<nyNetQuadrangle*>({net->m_quadrangles[1]}));
    // Index 8 is the part-1 node with id 3, which quadrangle 12 does not list.
    EXPECT_TRUE(model.m_netNodes.at(8).m_quadrangles.isEmpty());
}

TEST_F(StructureFileTest, AreaWeightsOfAThreeByThreeGrid)
{
    // Cells of 2 x 3: the first cell's area 6 times 0.5 times the node's share.
    const QVector<NodeRecord> nodes = gridNodes(3, 3, 1, 0, 2, 3);
    nyCalcNet* net = model.net(0);
    ASSERT_EQ(read(net, structureText(nodes, false, false, quadText(1, 0, 2, 2, ids(nodes)))), 0);
    // Each cell's area of 6 gives 3 to each of its corners: a corner node lies in one cell (3), an
    // edge node in two (6) and the centre in four (12). Slot 0 belongs to net 0.
    const double expected[] = {3, 6, 3, 6, 12, 6, 3, 6, 3};
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(model.m_netNodes.at(i).m_areaWeights.size(), 2);
        EXPECT_DOUBLE_EQ(model.m_netNodes.at(i).m_areaWeights[0], expected[i]) << i;
    }
}

TEST_F(StructureFileTest, AreaWeightsOfALargeGridAddUpToTwiceItsArea)
{
    // Each cell's four corners get 0.5 * area each: the weights sum to twice the area.
    const int columns = 60, rows = 50;
    const QVector<NodeRecord> nodes = gridNodes(columns, rows, 1000, 2, 0.5f, 0.25f);
    nyCalcNet* net = model.net(0);
    ASSERT_EQ(read(net, structureText(nodes, false, false,
                                      quadText(3, 2, columns - 1, rows - 1, ids(nodes)))),
              0);
    double sum = 0;
    for (const nyNetNode& n : model.m_netNodes)
        sum += n.m_areaWeights[0];
    // 59 x 49 cells of 0.5 x 0.25 = 0.125 each, so the weights sum to 2 x 2891 x 0.125 = 722.75.
    EXPECT_NEAR(sum, 2.0 * (columns - 1) * (rows - 1) * 0.125, 1e-6);
}

TEST_F(StructureFileTest, FurtherNetKeepsKnownNodesAndFallsBackToBaseWeights)
{
    // Base net: a 3 x 3 grid of part 0. Net 1: node 5 (the centre) again with another
    // position, node 1 (a corner) on a 2 x 2 quadrangle of net 1, and a new node.
    const QVector<NodeRecord> base = gridNodes(3, 3, 1, 0, 2, 3);
    ASSERT_EQ(
        read(model.net(0), structureText(base, false, false, quadText(1, 0, 2, 2, ids(base)))), 0);

    // Ids 5 and 1 of part 0 already exist in the base net, so only ids 20, 21 and 22 add nodes: 9
    // + 3 = 12.
    QVector<NodeRecord> further = {node(5, 50, 50, 0), node(1, 40, 40, 0), node(20, 1, 0, 0),
                                   node(21, 0, 2, 0), node(22, 1, 2, 0)};
    nyCalcNet* net1 = model.net(1);
    ASSERT_EQ(
        read(net1, structureText(further, false, false, quadText(2, 0, 1, 1, {1, 20, 21, 22}))), 0);

    EXPECT_EQ(model.m_netNodes.size(), 12);
    // Net 1 lists the reused base-net indices 4 and 0 in file order, then the new nodes 9, 10 and
    // 11.
    EXPECT_EQ(net1->nodes(), QVector<qint32>({4, 0, 9, 10, 11}));
    const nyNetNode& centre = model.m_netNodes.at(4);
    expectV3d(centre.m_position, {2, 3, 0}, "first file's position stays");
    // On no quadrangle of net 1: its weight in net 0.
    EXPECT_DOUBLE_EQ(centre.m_areaWeights[1], 12.0);
    // A corner of a 1 x 2 cell of net 1 (the quadrangle's first cell spans (0,0), (1,0),
    // (0,2)).
    const nyNetNode& corner = model.m_netNodes.at(0);
    // The corner keeps its base-net weight of 3 in slot 0; in slot 1, net 1's cell spans (0,0) to
    // (1,2), an area of 2, and half of it gives 1.
    EXPECT_DOUBLE_EQ(corner.m_areaWeights[0], 3.0);
    EXPECT_DOUBLE_EQ(corner.m_areaWeights[1], 1.0);
    EXPECT_EQ(corner.m_quadrangles.size(), 2);
    // Node id 20 was never in net 0, so its slot 0 stays 0.
    EXPECT_EQ(model.m_netNodes.at(9).m_areaWeights, QVector<double>({0.0, 1.0}));
}

TEST_F(StructureFileTest, SearchTreeOnlyAboveOneHundredNodes)
{
    // 100 nodes is the largest count that still gets no tree; 101 gets the tree and one node copy
    // per node.
    for (const int count : {100, 101}) {
        SCOPED_TRACE(count);
        nyNetTestModel m;
        m.m_partNames = QStringList({"Skin", "Frame"});
        nyCalcNet* net = m.net(0);
        QVector<NodeRecord> nodes;
        for (int i = 0; i < count; ++i)
            nodes.append(node(i + 1, float(i % 10), float(i / 10), i % 2));
        dir.write("t.txt", structureText(nodes, false, false));
        ASSERT_EQ(net->readStructure(dir.file("t.txt"), 1), 0);
        EXPECT_EQ(net->m_searchTree != nullptr, count > 100);
        EXPECT_EQ(net->m_nodeCopies.size(), count > 100 ? count : 0);
        // Either way the nearest node of part 1 to (3.2, 4.1) is id 44 (index 43).
        EXPECT_EQ(net->nearestNode(nyV3d{3.2f, 4.1f, 0}, 1), 43);
    }
    // A project without parts gets no tree.
    nyNetTestModel m;
    QVector<NodeRecord> nodes;
    for (int i = 0; i < 101; ++i)
        nodes.append(node(i + 1, float(i), 0, 0));
    dir.write("t.txt", structureText(nodes, false, false));
    ASSERT_EQ(m.net(0)->readStructure(dir.file("t.txt"), 1), 0);
    EXPECT_EQ(m.net(0)->m_searchTree, nullptr);
}

TEST_F(StructureFileTest, ReportsLoadingProgress)
{
    ASSERT_EQ(readBaseNet(), 0);
    // Each call is recorded as text: the phase, then the value.
    const QStringList calls = services.callsStartingWith("loadingProgress");
    ASSERT_GE(calls.size(), 6);
    // Nodes: 255 i / (3 n) for i = 0..3, then the quadrangle section from its first token.
    EXPECT_EQ(calls.mid(0, 6),
              QStringList({"loadingProgress 0 0", "loadingProgress 2 0", "loadingProgress 2 21",
                           "loadingProgress 2 42", "loadingProgress 2 63", "loadingProgress 1 0"}));
    EXPECT_EQ(calls.at(6), "loadingProgress 0 0");
    EXPECT_EQ(calls.last(), "loadingProgress 1 0");
}

TEST_F(StructureFileTest, BadFilesGiveTheirCodeAndChangeNothing)
{
    // The base net is read first; each bad file is then read into net 1.
    ASSERT_EQ(readBaseNet(), 0);
    nyCalcNet* net1 = model.net(1);
    const QStringList before = snapshot(model);

    // Node 1 belongs to part 0 and reuses a base-net id, so a failed read could also touch a
    // base-net node; snapshot would show that.
    const QVector<NodeRecord> nodes = {node(1, 9, 9, 0), node(30, 0, 0, 1), node(31, 1, 0, 1),
                                       node(32, 0, 1, 1), node(33, 1, 1, 1)};
    const QByteArray good = structureText(nodes, false, false);
    const QByteArray quad = quadText(5, 1, 1, 1, {30, 31, 32, 33});
    QByteArray cutRecord = good;
    // The last record, "33, 1, 1, 0, 0, 0, 1, 1, 133, 1\r\n", loses 13 bytes. Sub-area, auxId and
    // part are cut, leaving seven of its ten fields and no line end.
    cutRecord.chop(QByteArray(", 1\r\n").size() + 8);

    struct Case
    {
        const char* name;
        QByteArray text;
        int code;
    };
    // In these cases, a broken layout gives 3 and an id that does not resolve to a node of the
    // quadrangle's part within this net gives 7.
    const QVector<Case> cases = {
        {"first token", "NumNode = 1\r\nNodeCoordinates\r\n", 3},
        {"third token", "NumNodes = 1\r\nNodeCoordinate\r\n" + good.mid(good.indexOf("NodeId")), 3},
        {"two tokens", "NumNodes 1", 3},
        {"empty file", "", 3},
        {"fewer records than announced", structureText(nodes, false, false, QByteArray(), 6), 3},
        {"negative count",
         structureText(nodes, false, false, QByteArray(), -2).replace("= 5", "= -2"), 3},
        {"record cut short", cutRecord, 3},
        {"node of another part", good + quadText(5, 1, 1, 1, {30, 31, 1, 33}), 7},
        {"unknown node id", good + quadText(5, 1, 1, 1, {30, 31, 32, 99}), 7},
        {"quadrangle node of another net", good + quadText(5, 0, 1, 1, {1, 2, 3, 4}), 7},
        {"ids run past the end", good + quad.left(quad.size() - 5), 3},
        {"links run past the end",
         good + "QuadrangleId 5 QuadSet 0 PartId 1 isRight 0 QuadLinks 1 2 3", 3},
        {"key before the first quadrangle", good + "PartId 1\r\n" + quad, 3},
        {"key after a complete quadrangle", good + quad + "RedDivision 1\r\n", 3},
        {"incomplete quadrangle followed by another",
         good + "QuadrangleId 4 QuadSet 0 PartId 1\r\n" + quad, 3},
        {"negative division", good + quadText(5, 1, -1, 1, {30, 31}), 3},
        {"part count past the end", good + "QuadrangleId 5 QuadSet 0 PartId 1 QuadParts 9 1", 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(read(net1, k.text), k.code);
        // Comparing after every case also shows that one failed read leaves nothing behind for the
        // next one.
        EXPECT_EQ(snapshot(model), before);
    }
    // A file that does not exist gives 1.
    EXPECT_EQ(net1->readStructure(dir.file("missing.txt"), 2), 1);
    EXPECT_EQ(snapshot(model), before);

    // The progress bar is not left showing after a failure.
    EXPECT_EQ(services.callsStartingWith("loadingProgress").last(), "loadingProgress 1 0");

    // The good file still reads after all that.
    EXPECT_EQ(read(net1, good + quad), 0);
    EXPECT_EQ(net1->nodes().size(), 5);
    EXPECT_EQ(net1->m_quadrangles.size(), 1);
}

// A coordinate, normal or tangent that is no finite float (nan, inf, beyond the float range)
// never reads as 0: the file is refused as damaged, the log names it and the record's line, and
// the model keeps what it held.
TEST_F(StructureFileTest, NumbersNotFiniteAsFloatsAreRefusedNamingTheLine)
{
    ASSERT_EQ(readBaseNet(), 0);
    nyCalcNet* net1 = model.net(1);
    const QStringList before = snapshot(model);

    // Node 31's record, the second of the file, carries the bad token in one column.
    const QVector<NodeRecord> nodes = {node(30, 0, 0, 1), node(31, 7, 0, 1), node(32, 0, 1, 1),
                                       node(33, 1, 1, 1)};
    const QByteArray good =
        structureText(nodes, true, false) + quadText(5, 1, 1, 1, {30, 31, 32, 33});
    // The fields are id, x, y, z, the normal, the tangent, sub-area, auxId and part, so index 1 is
    // x and index 9 is the tangent's z.
    const QByteArray record = "31, 7, 0, 0, 0, 0, 1, 1, 0, 0, 1, 131, 1";
    ASSERT_TRUE(good.contains(record + "\r\n"));
    struct Column
    {
        const char* name;
        int index; // of the comma-separated field in the record
    };
    const Column columns[] = {{"x", 1}, {"z", 3}, {"normal y", 5}, {"tangent z", 9}};
    for (const Column& column : columns) {
        // 3.5e38 is a finite double above the largest float, and 1e400 is beyond even the double
        // range.
        for (const char* bad : {"1e39", "-1e39", "3.5e38", "1e400", "nan", "-inf"}) {
            SCOPED_TRACE(std::string(column.name) + " " + bad);
            QList<QByteArray> fields = record.split(',');
            // The leading space keeps the ", " separator once the fields are joined again.
            fields[column.index] = QByteArray(" ") + bad;
            const QByteArray line = fields.join(',');
            nyLogCapture log;
            setLastFailedFileName(QString());
            EXPECT_EQ(read(net1, QByteArray(good).replace(record, line)), 3);
            EXPECT_EQ(snapshot(model), before);
            EXPECT_EQ(log.lines(), QStringList("Format error: number out of range in " +
                                               dir.file("net.txt") + ", line \"" +
                                               QString::fromLatin1(line) + "\""));
            EXPECT_EQ(currentFileName, dir.file("net.txt"));
        }
    }
    // The largest float and a number that underflows still read.
    QByteArray edge = good;
    // 3.4028234e38 still rounds to the largest finite float, and 1e-60 underflows to a float zero
    // without being refused.
    edge.replace(record, "31, 3.4028234e38, 1e-60, 0, 0, 0, 1, 1, 0, 0, 1, 131, 1");
    ASSERT_EQ(read(net1, edge), 0);
    const int i = model.m_netNodes.find(1, 31);
    ASSERT_GE(i, 0);
    EXPECT_EQ(model.m_netNodes.at(i).m_position.x, 3.4028234e38f);
    EXPECT_EQ(model.m_netNodes.at(i).m_position.y, 0.0f);
}

TEST_F(StructureFileTest, FurtherNetCopiesTheBaseNetComplexNodes)
{
    nyCalcNet* base = model.net(0);
    const int a = model.addNode(base, 0, 1);
    const int b = model.addNode(base, 1, 2);
    const int c = model.addNode(base, 2, 3);
    model.addStack(base, {a, b, c}, {0.5f, -1.0f}, {0.25f, 0.75f}, 4);
    // This stack holds a node slot of -1 ahead of b.
    model.addStack(base, {-1, b}, {0.1f}, {0.2f}, 4);
    nyCalcNet* net1 = model.net(1);
    // The net-1 stack is added before the copy, so it takes index 2 and the copies follow at 3 and
    // 4.
    const int own = model.addStack(net1, {a, c}, {}, {1.0f}, 5);

    net1->copyBaseNetComplexNodes();

    ASSERT_EQ(model.m_complexNodes.size(), 5);
    // The copies go after the net's own stacks and keep the base net's order.
    EXPECT_EQ(net1->complexNodes(), QVector<qint32>({own, 3, 4}));
    for (int k = 0; k < 2; ++k) {
        const nyComplexNode& original = model.m_complexNodes.at(k);
        const nyComplexNode& copy = model.m_complexNodes.at(3 + k);
        EXPECT_EQ(copy.m_index, 3 + k);
        EXPECT_EQ(copy.m_net, net1);
        EXPECT_EQ(copy.m_subAreaId, 4);
        EXPECT_EQ(copy.m_nodes, original.m_nodes);
        EXPECT_EQ(copy.m_parts, original.m_parts);
        // The pairs and their initial gaps; a computed gap of the base net is none of the
        // further net's.
        ASSERT_EQ(copy.m_pairs.size(), original.m_pairs.size());
        for (int j = 0; j < copy.m_pairs.size(); ++j) {
            EXPECT_EQ(copy.m_pairs[j].nodeA, original.m_pairs[j].nodeA);
            EXPECT_EQ(copy.m_pairs[j].nodeB, original.m_pairs[j].nodeB);
            EXPECT_EQ(copy.m_pairs[j].initialGap, original.m_pairs[j].initialGap);
            // A base-net gap such as 0.5 is not carried over: each copy starts with no current
            // gap.
            EXPECT_EQ(copy.m_pairs[j].gap, nyNoCurrentGap);
        }
    }
    // Each node covered by a copy gets that copy's index appended after the stacks it already
    // held.
    EXPECT_EQ(model.m_netNodes.at(a).m_complexNodes, QVector<qint32>({0, own, 3}));
    EXPECT_EQ(model.m_netNodes.at(b).m_complexNodes, QVector<qint32>({0, 1, 3, 4}));
    // Of b's stacks 0, 1, 3 and 4, only the copies belong to net 1, and the lookup gives the first
    // of them.
    EXPECT_EQ(model.complexNodeIndexOfNode(b, 1), 3);

    // The base net itself copies nothing.
    base->copyBaseNetComplexNodes();
    EXPECT_EQ(model.m_complexNodes.size(), 5);
}
