/*
 * Tests the gap stencil: its point, master, slave and quadrangle lists with their accessors,
 * clear, the binary record made by write and taken back by read, and findStencil lookup by part
 * pair. The helpers write a stencil into an in-memory QBuffer and read bytes back from one, so
 * every record test runs without files. The exact-bytes test fixes the record layout:
 * little-endian 32-bit integers and floats, each name stored as a length, its bytes and one zero
 * byte, and point numbers counted from 1. The damaged-record test patches that layout at fixed
 * offsets.
 */
#include "tests/gaps/nyStencilTestSupport.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Pair (3, 7): point 1 master "A" + e-acute at (1, 2, 3) on node 5 with gap 0.5, point 2 slave
// without a name at (0, 0, -4), one quadrangle (tag 6) whose known list holds point 1.
void fillSmallStencil(nyGapStencil& s)
{
    // The part pair is what clear keeps and what the record starts with.
    s.m_part1 = 3;
    s.m_part2 = 7;
    fillStencil(s,
                {stgPoint(1, 2, 3, QString::fromLatin1("A\xe9"), 0.5f, 5),
                 stgPoint(0, 0, -4, QString(), -100.0f)},
                {true, false});
    // Corners are point numbers counted from 1, as the record shows, so corners 1 2 2 1 name the
    // two points only.
    nyStgQuadrangle q = stgQuadrangle(s, 1, 2, 2, 1, 6);
    q.known = {1};
    s.addQuadrangle(q);
}

// A failed write is reported as a test failure, but the bytes written so far are still returned.
QByteArray recordOf(const nyGapStencil& s)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(s.write(buffer));
    return buffer.data();
}

// The result is whether read accepted the record; the buffer holds exactly the given bytes.
bool readRecord(nyGapStencil& s, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return s.read(buffer);
}

// The ASSERTs on the counts stop the comparison before it indexes past the shorter list.
void expectSameStencil(const nyGapStencil& a, const nyGapStencil& b)
{
    EXPECT_EQ(a.m_part1, b.m_part1);
    EXPECT_EQ(a.m_part2, b.m_part2);
    ASSERT_EQ(a.m_pointCount, b.m_pointCount);
    for (int i = 0; i < a.m_pointCount; ++i) {
        const nyStgPoint p = a.point(i), q = b.point(i);
        EXPECT_EQ(p.node, q.node);
        EXPECT_EQ(p.position(), q.position());
        EXPECT_EQ(p.name, q.name);
        EXPECT_EQ(p.gap, q.gap);
    }
    EXPECT_EQ(a.m_masterPoints, b.m_masterPoints);
    EXPECT_EQ(a.m_slavePoints, b.m_slavePoints);
    ASSERT_EQ(a.m_quadrangles.size(), b.m_quadrangles.size());
    for (int i = 0; i < a.m_quadrangles.size(); ++i) {
        const nyStgQuadrangle p = a.quadrangle(i), q = b.quadrangle(i);
        EXPECT_EQ(p.tag, q.tag);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(p.corners[c], q.corners[c]);
        EXPECT_EQ(p.known, q.known);
    }
}

} // namespace

TEST(nyGapStencil, AccessorsFollowTheListsAndRefuseOutOfRangeIndices)
{
    nyGapStencil s;
    EXPECT_EQ(s.m_pointCount, 0);
    EXPECT_FALSE(s.m_trigSideA || s.m_trigSideB || s.m_sideCurves);
    fillStencil(s,
                {stgPoint(0, 0, 0, "M1", 1.0f), stgPoint(1, 0, 0, "S1", 2.0f),
                 stgPoint(2, 0, 0, "M2", 3.0f)},
                {true, false, true});
    // Master numbers are positions among all points counted from 1, so points 0 and 2 become 1 and
    // 3.
    EXPECT_EQ(s.m_masterPoints, QVector<int>({1, 3}));
    // masterPoint and slavePoint take a 0-based index into their own list, so masterPoint(1) is
    // point 2.
    EXPECT_EQ(s.masterPoint(1).name, "M2");
    EXPECT_EQ(s.slavePoint(0).name, "S1");
    EXPECT_TRUE(s.hasMasterPoint(3));
    EXPECT_FALSE(s.hasMasterPoint(2));

    // Master 1 is point index 2, and the node is written through as well.
    s.setMasterPoint(1, stgPoint(5, 6, 7, "moved", 9.0f, 4));
    EXPECT_EQ(s.point(2).name, "moved");
    EXPECT_EQ(s.point(2).node, 4);
    s.setSlavePoint(0, stgPoint(0, 0, 0, "slave", -1.0f));
    EXPECT_EQ(s.point(1).name, "slave");

    // Out of range: refused or a default copy, never a crash.
    EXPECT_FALSE(s.setPoint(3, stgPoint(0, 0, 0, "x", 0)));
    EXPECT_FALSE(s.setPoint(-1, stgPoint(0, 0, 0, "x", 0)));
    // A point past the end comes back as a default with gap -100, and a default master has node
    // -1.
    EXPECT_EQ(s.point(3).gap, -100.0f);
    EXPECT_EQ(s.masterPoint(5).node, -1);
    // Index 7 is out of range, so no point changes.
    s.setMasterPoint(7, stgPoint(0, 0, 0, "x", 0));
    EXPECT_EQ(s.point(0).name, "M1");

    // Changing the count resets every point to the default, with an empty name and gap -100,
    // instead of keeping the first two.
    s.setPointCount(2);
    EXPECT_EQ(s.m_pointCount, 2);
    EXPECT_EQ(s.point(0).name, QString());
    EXPECT_EQ(s.point(0).gap, -100.0f);
}

TEST(nyGapStencil, ClearEmptiesEverythingButThePartPair)
{
    nyGapStencil s;
    fillSmallStencil(s);
    // The side data is set only to show that clear releases it.
    s.m_trigSideA = std::make_unique<nyTrigPolynom>();
    s.m_sideCurves = std::make_unique<nyStgSideCurvePair>();
    s.clear();
    EXPECT_EQ(s.m_pointCount, 0);
    EXPECT_TRUE(s.m_points.isEmpty());
    EXPECT_TRUE(s.m_masterPoints.isEmpty() && s.m_slavePoints.isEmpty());
    EXPECT_TRUE(s.m_quadrangles.isEmpty());
    EXPECT_FALSE(s.m_trigSideA || s.m_trigSideB || s.m_sideCurves);
    EXPECT_EQ(s.m_part1, 3);
    EXPECT_EQ(s.m_part2, 7);
}

TEST(nyGapStencil, RecordHasTheExactBytes)
{
    nyGapStencil s;
    fillSmallStencil(s);
    const QByteArray expected = QByteArray::fromHex(
        // part1, part2, point count
        "03000000"
        "07000000"
        "02000000"
        // point 1: node 5, (1, 2, 3), name length 2, "A" e-acute, zero byte, gap 0.5
        "05000000"
        "0000803f"
        "00000040"
        "00004040"
        "02000000"
        "41e900"
        "0000003f"
        // point 2: node -1, (0, 0, -4), empty name as length 0 and one zero byte, gap -100
        "ffffffff"
        "00000000"
        "00000000"
        "000080c0"
        "00000000"
        "00"
        "0000c8c2"
        // one master (1), one slave (2)
        "01000000"
        "01000000"
        "01000000"
        "02000000"
        // one quadrangle: tag 6, corners 1 2 2 1, one known point (1)
        "01000000"
        "06000000"
        "01000000"
        "02000000"
        "02000000"
        "01000000"
        "01000000"
        "01000000");
    // Comparing hex strings makes a mismatch print readable bytes.
    EXPECT_EQ(recordOf(s).toHex().toStdString(), expected.toHex().toStdString());
}

TEST(nyGapStencil, RecordRoundTripReproducesTheStencil)
{
    nyGapStencil s;
    fillSmallStencil(s);
    s.addQuadrangle(stgQuadrangle(s, 2, 1, 1, 2, 11));
    nyGapStencil back;
    // Trig data is set before reading to show that read leaves it alone, because the record does
    // not carry it.
    back.m_trigSideA = std::make_unique<nyTrigPolynom>();
    ASSERT_TRUE(readRecord(back, recordOf(s)));
    expectSameStencil(s, back);
    // Reading leaves the prepared data to the caller.
    EXPECT_TRUE(back.m_trigSideA != nullptr);
}

TEST(nyGapStencil, PointNamesOutsideLatin1ComeBackExactly)
{
    nyGapStencil s;
    s.m_part1 = 0;
    s.m_part2 = 1;
    // These names are Cyrillic, a numero sign, CJK, a control character followed by a percent
    // sign, and a name with a space; each one must come back unchanged.
    const QStringList names = {QString::fromUtf8("Точка 1"), QString::fromUtf8("№7"),
                               QString::fromUtf8("螺栓"), QStringLiteral("\x7f%41"),
                               QStringLiteral("two words")};
    QVector<nyStgPoint> points;
    for (int i = 0; i < names.size(); ++i)
        points << stgPoint(i, 0, 0, names[i], 0.1f * i);
    fillStencil(s, points, QVector<bool>(names.size(), true));
    nyGapStencil back;
    ASSERT_TRUE(readRecord(back, recordOf(s)));
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(back.point(i).name, names[i]);
}

TEST(nyGapStencil, DamagedRecordsAreRefusedAndLeaveTheStencilUnchanged)
{
    nyGapStencil source;
    fillSmallStencil(source);
    const QByteArray good = recordOf(source);

    // Each case overwrites four bytes at the offset with a little-endian integer and keeps the
    // rest of the good record.
    auto withInt = [&](int offset, qint32 value) {
        QByteArray bytes = good;
        qToLittleEndian<qint32>(value, bytes.data() + offset);
        return bytes;
    };
    // Offsets: point count 8, first name length 28, master count 64, first master 68, first
    // slave 76, quadrangle count 80, first corner 88, known 108.
    const struct
    {
        // For example, the offset 28 is 12 header bytes, 4 for the node and 12 for the position.
        // The master count at 64 follows the two points, of 23 and 25 bytes.
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut inside a point", good.left(30)},
        {"cut before the quadrangles", good.left(80)},
        {"cut inside the last known list", good.left(good.size() - 1)},
        {"negative point count", withInt(8, -1)},
        {"point count beyond the file", withInt(8, 1000000000)},
        {"name beyond the file", withInt(28, 100000)},
        {"negative name length", withInt(28, -5)},
        {"master count beyond the file", withInt(64, 1 << 30)},
        {"master number 0", withInt(68, 0)},
        {"slave number beyond the points", withInt(76, 3)},
        {"negative quadrangle count", withInt(80, -2)},
        {"corner beyond the points", withInt(88, 3)},
        {"known number 0", withInt(108, 0)},
    };
    // Each target starts filled, so a refused read must leave its single point, its master list
    // and its part pair unchanged.
    for (const auto& c : cases) {
        nyGapStencil target;
        target.m_part1 = 1;
        target.m_part2 = 2;
        fillStencil(target, {stgPoint(9, 9, 9, "keep", 4.0f)}, {true});
        EXPECT_FALSE(readRecord(target, c.bytes)) << c.what;
        EXPECT_EQ(target.m_part1, 1) << c.what;
        EXPECT_EQ(target.m_pointCount, 1) << c.what;
        EXPECT_EQ(target.point(0).name, "keep") << c.what;
        EXPECT_EQ(target.m_masterPoints, QVector<int>({1})) << c.what;
        EXPECT_TRUE(target.m_quadrangles.isEmpty()) << c.what;
    }
    // The unchanged record still reads.
    nyGapStencil target;
    // The good record still reads, which shows that each refusal came from its damage.
    EXPECT_TRUE(readRecord(target, good));
}

TEST(nyGapStencil, FindStencilTakesThePairInEitherOrderAndTheFirstMatch)
{
    // b and c hold the same pair in opposite order. findStencil returns 1, the first match, for
    // either order, and -1 when nothing matches or the list is empty.
    nyGapStencil a, b, c;
    a.m_part1 = 1;
    a.m_part2 = 2;
    b.m_part1 = 3;
    b.m_part2 = 7;
    c.m_part1 = 7;
    c.m_part2 = 3;
    const QVector<nyGapStencil*> list = {&a, &b, &c};
    EXPECT_EQ(findStencil(list, 3, 7), 1);
    EXPECT_EQ(findStencil(list, 7, 3), 1);
    EXPECT_EQ(findStencil(list, 2, 1), 0);
    EXPECT_EQ(findStencil(list, 1, 3), -1);
    EXPECT_EQ(findStencil({}, 1, 2), -1);
}
