/*
 * Tests the monitor-point code: the six point kinds and their component names, building and
 * searching point lists, and reading text and binary monitor-point files. It also covers splitting
 * files between nets, computing weighted values over a net's part nodes, the fixed-size binary
 * record and report lines. Local helpers describe a file as blocks of points in type-code order
 * and render it as text or binary, so both formats are tested with the same content. Reads go
 * through a temporary folder, and each file is read as net 0 of a one-file list.
 */
#include "core/nyErrorTexts.h"
#include "nets/nyMonitorPointBase.h"
#include "nets/nyMonitorPointFile.h"
#include "nyNetTestModel.h"
#include "nyTestBytes.h"
#include "nyTestData.h"
#include "nyTestDir.h"

#include <QBuffer>
#include <limits>

#include <gtest/gtest.h>

namespace {

using nyTestBytes::putFloat;
using nyTestBytes::putInt32;
using nyTestBytes::putText;

// Owns a list of points for a test.
struct PointList
{
    // Frees every point the reader appended, so a test that fails early still releases its points.
    ~PointList() { deleteMonitorPoints(points); }
    nyMonitorPointList points;
};

// One point of a monitor-point file.
struct FilePoint
{
    QByteArray name;
    // Position written as the point's "pos" record and expected in m_position.
    float x, y, z;
    int part;
    // All weights of the point, node by node; their count is the block's perNode times the file's
    // node count.
    QVector<float> weights;
};

// One kind block of a monitor-point file.
struct FileBlock
{
    QByteArray kind;
    // Weights per net node, written as the block's "params" value; it is omitted for an empty
    // block.
    int perNode;
    QVector<FilePoint> points;
};

// Six empty blocks in type-code order.
QVector<FileBlock> emptyBlocks()
{
    QVector<FileBlock> blocks;
    // The reader expects one block per type, in this order, even when a block has no points.
    for (int t = 0; t < monitorPointTypeCount; ++t)
        blocks.append(FileBlock{monitorPointTypeName(t).toLatin1(), 0, {}});
    return blocks;
}

QByteArray textFile(int nodeCount, const QVector<FileBlock>& blocks)
{
    // Lines end in CRLF; numDOF is always written as 6, and only the node count varies.
    QByteArray t = "CalcNetNumNodes = " + QByteArray::number(nodeCount) + "\r\nnumDOF = 6\r\n";
    for (const FileBlock& b : blocks) {
        t += "type " + b.kind + "\r\ncount " + QByteArray::number(b.points.size()) + "\r\n";
        // An empty block has only its type and count lines, with no params line.
        if (b.points.isEmpty())
            continue;
        t += "params " + QByteArray::number(b.perNode) + "\r\n";
        for (const FilePoint& p : b.points) {
            t += "name " + p.name + "\r\npos " + QByteArray::number(p.x) + ", " +
                 QByteArray::number(p.y) + ", " + QByteArray::number(p.z) + "\r\npart " +
                 QByteArray::number(p.part) + "\r\n";
            // Weights are tab-separated on one line, with a trailing tab before the line end.
            for (float w : p.weights)
                t += QByteArray::number(w) + "\t";
            t += "\r\n";
        }
    }
    return t;
}

// Binary form of the same layout: header ints, then per block the kind text, point count and, for
// non-empty blocks, perNode, followed by name, position, part and weights per point.
QByteArray binaryFile(int nodeCount, const QVector<FileBlock>& blocks)
{
    QByteArray b;
    putInt32(b, nodeCount);
    putInt32(b, 6);
    for (const FileBlock& k : blocks) {
        putText(b, k.kind);
        putInt32(b, k.points.size());
        if (k.points.isEmpty())
            continue;
        putInt32(b, k.perNode);
        for (const FilePoint& p : k.points) {
            putText(b, p.name);
            putFloat(b, p.x);
            putFloat(b, p.y);
            putFloat(b, p.z);
            putInt32(b, p.part);
            for (float w : p.weights)
                putFloat(b, w);
        }
    }
    return b;
}

// A file of two nodes: a node point "N1" (2 weights per node) and two rod points.
QVector<FileBlock> sampleBlocks()
{
    // With two nodes, N1 needs 2 × 2 = 4 weights and each rod point 1 × 2 = 2, which matches the
    // vectors below.
    QVector<FileBlock> blocks = emptyBlocks();
    blocks[MP_NODE].perNode = 2;
    blocks[MP_NODE].points = {FilePoint{"N1", 1.5f, -2.0f, 3.25f, 1, {1, 2, 3, 4}}};
    blocks[MP_ROD].perNode = 1;
    blocks[MP_ROD].points = {FilePoint{"R1", 0, 0, 0, 0, {5, 6}},
                             FilePoint{"R2", 1, 1, 1, 2, {7, 8}}};
    return blocks;
}

int readFile(nyMonitorPointList& points, const nyTestDir& dir, const QString& name,
             const QByteArray& bytes)
{
    dir.write(name, bytes);
    // Reads the file as net 0 of a one-file list; 0 means success.
    return readMonitorPointFile(points, 0, {dir.file(name)});
}

} // namespace

TEST(MonitorPointTest, KindsHaveTheirNamesAndComponents)
{
    // Value counts per type code, in the same order as the type names below.
    const int counts[] = {12, 40, 28, 4, 10, 8};
    const char* types[] = {"MP_NODE", "MP_3D", "MP_2D", "MP_ROD", "MP_BAR", "MP_BEAM"};
    for (int t = 0; t < monitorPointTypeCount; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(monitorPointTypeName(t), QString(types[t]));
        std::unique_ptr<nyMonitorPointBase> p(createMonitorPoint(t));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->m_type, t);
        EXPECT_EQ(p->m_valueCount, counts[t]);
        EXPECT_EQ(int(p->m_values.size()), counts[t]);
        EXPECT_EQ(p->m_name, QString("NA"));
        EXPECT_EQ(p->m_id, -1);
        EXPECT_EQ(p->m_part, -1);
        EXPECT_EQ(p->m_netNodeCount, -1);
        for (int i = 0; i < counts[t]; ++i)
            EXPECT_FALSE(monitorPointComponentName(t, i).isEmpty()) << i;
        // fillValueIndices sets value i to i, which later tests use to tell untouched values from
        // computed ones.
        p->fillValueIndices();
        for (int i = 0; i < counts[t]; ++i)
            EXPECT_EQ(p->m_values[size_t(i)], float(i));
    }

    EXPECT_EQ(monitorPointComponentName(MP_NODE, 11), QString("Moment about global Oz axis"));
    // The stress names of a solid end in a space, its strain names do not.
    EXPECT_EQ(monitorPointComponentName(MP_3D, 0), QString("xx stress component "));
    EXPECT_EQ(monitorPointComponentName(MP_3D, 5), QString("yz stress component "));
    EXPECT_EQ(monitorPointComponentName(MP_3D, 20), QString("xx strain component"));
    EXPECT_EQ(monitorPointComponentName(MP_3D, 39), QString("Von Mises strain"));
    EXPECT_EQ(monitorPointComponentName(MP_2D, 3), QString("Principal stress A angle"));
    EXPECT_EQ(monitorPointComponentName(MP_2D, 17), QString("Principal stress B angle"));
    EXPECT_EQ(monitorPointComponentName(MP_2D, 27), QString("Von Misses strain B"));
    EXPECT_EQ(monitorPointComponentName(MP_ROD, 3), QString("Torsional strain component"));
    EXPECT_EQ(monitorPointComponentName(MP_BAR, 0), QString("Axial force"));
    EXPECT_EQ(monitorPointComponentName(MP_BEAM, 0),
              QString("Maximum of normal stress component in A"));
    EXPECT_EQ(monitorPointComponentName(MP_BEAM, 7),
              QString("Minimum of normal strain component in B"));
    // Type codes outside 0..5 give an empty name instead of failing.
    EXPECT_TRUE(monitorPointComponentName(6, 0).isEmpty());
    EXPECT_TRUE(monitorPointComponentName(-1, 0).isEmpty());
}

TEST(MonitorPointTest, AppendFindAndDelete)
{
    nyMonitorPointList points;
    EXPECT_EQ(appendMonitorPoint(points, MP_BAR), 0);
    // An unknown type code returns 37 and appends nothing, so only the bar point ends up in the
    // list.
    EXPECT_EQ(appendMonitorPoint(points, 6), 37);
    EXPECT_EQ(appendMonitorPoint(points, -1), 37);
    ASSERT_EQ(points.size(), 1);
    EXPECT_NE(dynamic_cast<nyMonitorPointBar*>(points[0]), nullptr);
    points[0]->m_name = "B";
    EXPECT_EQ(findMonitorPoint(points, "B"), points[0]);
    // Name lookup is case-sensitive.
    EXPECT_EQ(findMonitorPoint(points, "b"), nullptr);
    destroyMonitorPointList(points);
    EXPECT_TRUE(points.isEmpty());
}

TEST(MonitorPointTest, TextAndBinaryFilesGiveTheSamePoints)
{
    nyTestDir dir;
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        PointList list;
        const QVector<FileBlock> blocks = sampleBlocks();
        // Both formats are written from the same blocks, so every expectation below holds for
        // each.
        const int r = binary ? readFile(list.points, dir, "mp.bnr", binaryFile(2, blocks))
                             : readFile(list.points, dir, "mp.txt", textFile(2, blocks));
        ASSERT_EQ(r, 0);
        ASSERT_EQ(list.points.size(), 3);
        const nyMonitorPointBase* n1 = list.points[0];
        EXPECT_NE(dynamic_cast<const nyMonitorPointNode*>(n1), nullptr);
        EXPECT_EQ(n1->m_name, QString("N1"));
        EXPECT_EQ(n1->m_netNodeCount, 2);
        EXPECT_EQ(n1->m_position.x, 1.5f);
        EXPECT_EQ(n1->m_position.y, -2.0f);
        EXPECT_EQ(n1->m_position.z, 3.25f);
        EXPECT_EQ(n1->m_part, 1);
        EXPECT_EQ(n1->m_params, (QVector<float>{1, 2, 3, 4}));
        // Values are index-filled after reading, so component 11 holds 11.
        EXPECT_EQ(n1->m_values[11], 11.0f);
        EXPECT_EQ(list.points[1]->m_type, int(MP_ROD));
        EXPECT_EQ(list.points[2]->m_name, QString("R2"));
        EXPECT_EQ(list.points[2]->m_part, 2);
        EXPECT_EQ(list.points[2]->m_params, (QVector<float>{7, 8}));
    }
}

TEST(MonitorPointTest, BadFilesFailWithThree)
{
    nyTestDir dir;
    struct Case
    {
        const char* what;
        QByteArray bytes;
        // Points are applied one by one, so a failure keeps every point read before it.
        int applied; // points in the list afterwards
    };
    QVector<FileBlock> swapped = sampleBlocks();
    // Swaps two empty blocks that come after every point, so all three points are applied before
    // the out-of-order type name fails.
    std::swap(swapped[MP_BAR], swapped[MP_BEAM]);
    QVector<FileBlock> missing = sampleBlocks();
    // Drops the last block, which is empty, so all points are read before the file ends too early.
    missing.removeLast();
    QByteArray noParams = textFile(2, sampleBlocks());
    noParams.replace("params", "param");
    QByteArray badHeader = textFile(2, sampleBlocks());
    badHeader.replace("CalcNetNumNodes", "calcNetNumNodes");
    QByteArray shortWeights = textFile(2, sampleBlocks());
    // Cuts the text where the MP_3D block begins, so N1's weight line is the end of the file.
    shortWeights.chop(shortWeights.size() - shortWeights.indexOf("type MP_3D"));
    shortWeights.chop(6); // the last weight of N1 is gone
    QByteArray hugeCount = textFile(2, emptyBlocks());
    hugeCount.replace("CalcNetNumNodes = 2", "CalcNetNumNodes = 2000000000");
    // Node count 2e9 with 1000 weights per node asks for 2e12 weights while the file holds four
    // numbers; the reader must fail with no point applied.
    hugeCount.replace("type MP_ROD\r\ncount 0", "type MP_ROD\r\ncount 1\r\nparams 1000\r\n"
                                                "name X pos 0 0 0 part 0 1 2 3");
    // Numbers that are no finite float: N1 is the first point, R2 the last.
    const QByteArray sample = textFile(2, sampleBlocks());
    ASSERT_TRUE(sample.contains("pos 1.5, -2, 3.25\r\n") && sample.contains("1\t2\t3\t4\t") &&
                sample.contains("7\t8\t"));
    const QVector<Case> cases = {
        {"position beyond the float range", QByteArray(sample).replace("pos 1.5,", "pos 1e39,"), 0},
        {"position nan", QByteArray(sample).replace("-2, 3.25", "-2, nan"), 0},
        {"weight inf", QByteArray(sample).replace("1\t2\t3", "1\tinf\t3"), 0},
        {"weight beyond the double range", QByteArray(sample).replace("7\t8", "7\t-1e400"), 2},
        {"blocks out of order", textFile(2, swapped), 3},
        {"missing block", textFile(2, missing), 3},
        {"params keyword", noParams, 0},
        {"header keyword", badHeader, 0},
        {"weights cut short", shortWeights, 0},
        {"count beyond the file", hugeCount, 0},
        {"negative count", textFile(2, emptyBlocks()).replace("count 0", "count -1"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PointList list;
        EXPECT_EQ(readFile(list.points, dir, "bad.txt", c.bytes), 3);
        EXPECT_EQ(list.points.size(), c.applied);
    }

    // Binary: a wrong kind name, a truncated record, a count beyond the file.
    QByteArray wrongKind = binaryFile(2, sampleBlocks());
    // MP_2D comes after the node block and before the rod block, so only N1 is applied before the
    // bad kind name.
    wrongKind.replace("MP_2D", "MP_2X");
    const QByteArray whole = binaryFile(2, sampleBlocks());
    QByteArray huge;
    // Node count 2,000,000 times 1000 weights for each of 1,000,000 points, with no point data
    // following.
    putInt32(huge, 2000000);
    putInt32(huge, 6);
    putText(huge, "MP_NODE");
    putInt32(huge, 1000000);
    putInt32(huge, 1000);
    QVector<FileBlock> nanWeight = sampleBlocks();
    // The NaN is in R2, the last point, so two points are applied.
    nanWeight[MP_ROD].points[1].weights[1] = std::numeric_limits<float>::quiet_NaN();
    QVector<FileBlock> infPosition = sampleBlocks();
    infPosition[MP_NODE].points[0].y = -std::numeric_limits<float>::infinity();
    const QVector<Case> binaryCases = {
        {"binary weight nan", binaryFile(2, nanWeight), 2},
        {"binary position inf", binaryFile(2, infPosition), 0},
        {"binary kind name", wrongKind, 1},
        // The cut falls in the last (empty) block, after every point was applied.
        {"binary truncated", whole.left(whole.size() - 3), 3},
        {"binary counts beyond the file", huge, 0},
        // A 28-byte header whose node count, weights per node and point count multiply far
        // beyond 64 bits.
        {"binary counts overflowing", nyTestData::bytes("monitor_overflowing_counts.bnr"), 0},
    };
    for (const Case& c : binaryCases) {
        SCOPED_TRACE(c.what);
        PointList list;
        EXPECT_EQ(readFile(list.points, dir, "bad.bnr", c.bytes), 3);
        EXPECT_EQ(list.points.size(), c.applied);
    }

    PointList list;
    // A file that does not exist gives 1, and so does index 1 of a one-file list.
    EXPECT_EQ(readMonitorPointFile(list.points, 0, {dir.file("none.txt")}), 1);
    EXPECT_EQ(readMonitorPointFile(list.points, 1, {dir.file("bad.txt")}), 1);
}

TEST(MonitorPointTest, ANameNamesOnePointAndLongNamesAreCut)
{
    nyTestDir dir;
    PointList list;
    QVector<FileBlock> blocks = emptyBlocks();
    const QByteArray longName = "P234567890123456789012345678901234567890";
    blocks[MP_NODE].perNode = 1;
    // The long name has 40 characters and is stored cut to 31.
    blocks[MP_NODE].points = {FilePoint{"SAME", 0, 0, 0, 0, {1}},
                              FilePoint{longName, 0, 0, 0, 0, {2}}};
    blocks[MP_BEAM].perNode = 1;
    // The beam record has the same name as the first node point, so it updates that point instead
    // of adding a third.
    blocks[MP_BEAM].points = {FilePoint{"SAME", 9, 9, 9, 3, {4}}};
    ASSERT_EQ(readFile(list.points, dir, "dup.txt", textFile(1, blocks)), 0);
    ASSERT_EQ(list.points.size(), 2);
    // The later record updates the point, which keeps the kind of its first appearance.
    EXPECT_EQ(list.points[0]->m_type, int(MP_NODE));
    EXPECT_EQ(list.points[0]->m_part, 3);
    EXPECT_EQ(list.points[0]->m_params, QVector<float>{4});
    // Names keep their first 31 characters.
    EXPECT_EQ(list.points[1]->m_name, QString::fromLatin1(longName.left(31)));

    // A second file of the same net updates the same points.
    blocks = emptyBlocks();
    blocks[MP_ROD].perNode = 0;
    // perNode 0 gives no weights, so the update below empties the point's params.
    blocks[MP_ROD].points = {FilePoint{"SAME", 0, 0, 0, 5, {}}};
    ASSERT_EQ(readFile(list.points, dir, "dup2.bnr", binaryFile(1, blocks)), 0);
    EXPECT_EQ(list.points.size(), 2);
    EXPECT_EQ(list.points[0]->m_part, 5);
    EXPECT_TRUE(list.points[0]->m_params.isEmpty());
}

TEST(MonitorPointTest, NetsOwnTheirShareOfTheFiles)
{
    nyTestDir dir;
    QVector<FileBlock> a = emptyBlocks();
    a[MP_ROD].perNode = 0;
    a[MP_ROD].points = {FilePoint{"A", 0, 0, 0, 0, {}}};
    QVector<FileBlock> b = a;
    b[MP_ROD].points[0].name = "B";
    dir.write("a.txt", textFile(1, a));
    dir.write("b.txt", textFile(1, b));
    dir.write("bad.txt", "numDOF 1");
    const QVector<QString> files = {dir.file("a.txt"), dir.file("b.txt"), dir.file("bad.txt"),
                                    dir.file("a.txt"), dir.file("b.txt")};

    // Two nets, five files: two per net, the fifth belongs to none.
    PointList net0;
    // Five files over two nets gives two files per net: net 0 reads a.txt and b.txt, and the fifth
    // file is left over.
    EXPECT_EQ(loadNetMonitorPoints(net0.points, 0, 2, files), 0);
    ASSERT_EQ(net0.points.size(), 2);
    EXPECT_EQ(net0.points[1]->m_name, QString("B"));

    PointList net1;
    // Net 1 starts with bad.txt; the error code is 19, the failing path is kept in currentFileName
    // and no point is kept.
    EXPECT_EQ(loadNetMonitorPoints(net1.points, 1, 2, files), 19);
    EXPECT_EQ(currentFileName, dir.file("bad.txt"));
    EXPECT_TRUE(net1.points.isEmpty());

    // Fewer files than nets, no files, no nets: nothing to load.
    PointList none;
    // Two files for three nets leave no file for net 1, which is not an error.
    EXPECT_EQ(loadNetMonitorPoints(none.points, 1, 3, files.mid(0, 2)), 0);
    EXPECT_EQ(loadNetMonitorPoints(none.points, 0, 1, {}), 0);
    EXPECT_EQ(loadNetMonitorPoints(none.points, 0, 0, files), 0);
    EXPECT_TRUE(none.points.isEmpty());
}

TEST(MonitorPointTest, ValuesAreWeightedSumsOverThePartNodes)
{
    nyNetTestModel model;
    nyCalcNet* net = model.net(0);
    const int n0 = model.addNode(net, 1, 10);
    // A node of part 0 does not count toward points of part 1, so the weights below apply to n0
    // and n1 only, in that order.
    model.addNode(net, 0, 11); // another part: not summed
    const int n1 = model.addNode(net, 1, 12);
    // s = -10 (load . normal) - (force . normal), normal (0, 0, 1)
    nyNetNode r = model.m_netNodes.at(n0);
    r.m_appliedLoad = nyV3d{5, 0, 0.5f}; // s0 = -5 - 2 = -7
    r.m_force = nyV3d{0, 0, 2};
    model.setNetNode(n0, r);
    r = model.m_netNodes.at(n1);
    r.m_force = nyV3d{1, 1, -3}; // s1 = 3
    model.setNetNode(n1, r);

    PointList list;
    appendMonitorPoint(list.points, MP_ROD); // 4 components
    appendMonitorPoint(list.points, MP_ROD);
    nyMonitorPointBase* p = list.points[0];
    p->m_part = 1;
    // Node 0 weights 1..4, node 1 only its first two: the rest count as 0.
    p->m_params = {1, 2, 3, 4, 10, 20};
    nyMonitorPointBase* unweighted = list.points[1];
    unweighted->m_part = 1;
    // A point with no weights keeps its index-filled values through the computation.
    unweighted->fillValueIndices();

    computeMonitorValues(list.points, *net, model);
    EXPECT_FLOAT_EQ(p->m_values[0], -7.0f + 30.0f);
    EXPECT_FLOAT_EQ(p->m_values[1], -14.0f + 60.0f);
    EXPECT_FLOAT_EQ(p->m_values[2], -21.0f);
    EXPECT_FLOAT_EQ(p->m_values[3], -28.0f);
    EXPECT_EQ(unweighted->m_values, (std::vector<float>{0, 1, 2, 3}));

    // Extra weights are ignored.
    p->m_params.resize(20);
    p->m_params.fill(1.0f);
    computeMonitorValues(list.points, *net, model);
    EXPECT_FLOAT_EQ(p->m_values[3], -4.0f);
}

TEST(MonitorPointTest, BinaryRecordRoundTrip)
{
    nyMonitorPoint2D p;
    p.m_id = 17;
    // The name has non-ASCII Latin-1 characters and is longer than 31 characters, so the record
    // stores its Latin-1 bytes cut to 31.
    p.m_name = QString::fromLatin1("Gr\xfc\xdf"
                                   "e_0123456789012345678901234567890");
    p.m_params = {1.5f, -2.5f};
    p.m_highlighted = true;
    p.m_part = 4;
    p.fillValueIndices();

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(p.write(&buffer));
    // Record layout: 4 + 4 bytes, a 32-byte name at offset 8, a 4-byte weight count at offset 40,
    // two 4-byte weights, 1 flag byte, a 4-byte part and the 28 float values of MP_2D.
    EXPECT_EQ(buffer.size(), 4 + 4 + 32 + 4 + 8 + 1 + 4 + 28 * 4);
    // The name field: 31 characters, then zero bytes.
    EXPECT_EQ(buffer.data().mid(8, 32), p.m_name.toLatin1().left(31) + QByteArray(1, '\0'));

    nyMonitorPoint2D q;
    buffer.seek(0);
    ASSERT_TRUE(q.read(&buffer));
    EXPECT_EQ(q.m_type, int(MP_2D));
    EXPECT_EQ(q.m_id, 17);
    EXPECT_EQ(q.m_name, p.m_name.left(31));
    EXPECT_EQ(q.m_params, p.m_params);
    EXPECT_TRUE(q.m_highlighted);
    EXPECT_EQ(q.m_part, 4);
    EXPECT_EQ(q.m_values, p.m_values);

    // A short record and a weight count beyond the record leave the point unchanged.
    for (const int cut : {3, 40, 60}) {
        QBuffer shortRecord;
        shortRecord.setData(buffer.data().left(buffer.size() - cut));
        shortRecord.open(QIODevice::ReadOnly);
        nyMonitorPoint2D r;
        EXPECT_FALSE(r.read(&shortRecord)) << cut;
        EXPECT_EQ(r.m_name, QString("NA"));
        EXPECT_EQ(r.m_id, -1);
    }
    QByteArray hugeCount = buffer.data();
    // Offset 40 is the weight count, which was 2; changing its outer bytes gives a count that the
    // rest of the record cannot hold.
    hugeCount[40] = '\xff';
    hugeCount[43] = '\x7f';
    QBuffer huge(&hugeCount);
    huge.open(QIODevice::ReadOnly);
    EXPECT_FALSE(q.read(&huge));
}

TEST(MonitorPointTest, ReportLines)
{
    nyMonitorPointRod p;
    p.m_name = "R1";
    p.m_position = nyV3d{1.0f, -0.004f, 123.456f};
    p.fillValueIndices();
    // Component 0 keeps its index value 0, and component 2 gets a small negative number to show
    // the exponent form.
    p.m_values[2] = -0.00012345f;
    const nyMonitorQuantityFilter ticked = [](int type, int k) {
        return type == MP_ROD && (k == 0 || k == 2);
    };
    // The line is the name and the position to two decimals, then each ticked component as name =
    // value in %e form, two spaces apart, ending in CRLF.
    EXPECT_EQ(monitorReportLine(p, ticked),
              QByteArray("R1  1.00  0.00  123.46  Axial stress component = 0.000000e+00  "
                         "Axial strain component = -1.234500e-04\r\n"));
    EXPECT_EQ(monitorReportLine(p, [](int, int) { return false; }),
              QByteArray("R1  1.00  0.00  123.46\r\n"));

    nyTestDir dir;
    // The same point twice: the report is the concatenation of each point's line.
    nyMonitorPointList points{&p, &p};
    ASSERT_TRUE(writeMonitorReport(points, dir.file("report.txt"), ticked));
    EXPECT_EQ(dir.read("report.txt"), monitorReportLine(p, ticked) + monitorReportLine(p, ticked));
    // An empty list writes an empty file and still succeeds.
    ASSERT_TRUE(writeMonitorReport({}, dir.file("empty.txt"), ticked));
    EXPECT_TRUE(dir.read("empty.txt").isEmpty());
    // A file that cannot be created makes the write return false.
    EXPECT_FALSE(writeMonitorReport(points, dir.file("no/such/folder/r.txt"), ticked));
}
