/*
 * Checks the binary record of each through-connection term kind. writeBinary writes a
 * little-endian type code, then a length-prefixed name, the normal, the pivot, the sub-area and a
 * part list, then a tail that depends on the kind. readBinary is called after the type code has
 * been read and createTerm has chosen the kind, and it must give back exactly the recorded fields.
 * The tests pin record sizes and one layout byte for byte, and round-trip each kind. They also
 * feed in cut records, patched counts and short-capacity devices, so that each failure is reported
 * and a cut record leaves the base fields at their constructed values.
 */
#include "core/nyBinaryIo.h"
#include "nyLimitedDevice.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyProbeTerm.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using TermPtr = std::unique_ptr<nyThroughConnectionTerm>;

// Serialises a term, type code included, into an in-memory buffer. A failed write is counted as a
// test failure, but whatever bytes were written are still returned.
QByteArray binaryOf(const nyThroughConnectionTerm& term)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(term.writeBinary(&buffer));
    return buffer.data();
}

// Reads a record as the stage reader does: the type code, then the term of that kind reads the
// rest. Null when the record is refused; remainingAfter gets the bytes left unread.
TermPtr readRecord(const QByteArray& bytes, qint64* remainingAfter = nullptr)
{
    // QBuffer needs a non-const array, so the caller's bytes are copied first.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    qint32 type = -1;
    if (!nyBinaryIo::readInt32(&buffer, type))
        return nullptr;
    // createTerm gives null for a code that no kind answers to, and that case is passed on as a
    // refused record.
    TermPtr term(createTerm(type));
    if (!term || !term->readBinary(&buffer))
        return nullptr;
    // A value of zero means readBinary consumed exactly the bytes that writeBinary produced, no
    // more and no less.
    if (remainingAfter)
        *remainingAfter = nyBinaryIo::remaining(&buffer);
    return term;
}

// Exact comparison with no tolerance, because a round trip through the record must return the very
// float values that were written.
bool sameV3d(const nyV3d& a, const nyV3d& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Base fields the record keeps, with two pierced parts; the others set away from their
// defaults so that their loss shows.
void fillBase(nyThroughConnectionTerm& t)
{
    t.name = "Term7";
    t.normal = {0.0f, 0.6f, 0.8f};
    t.pivotPosition = {1.0f, -2.0f, 3.5f};
    t.subAreaIndex = 4;
    // Two parts, so each size below counts two 28-byte part entries: a 4-byte index plus start and
    // end points of 12 bytes each.
    t.partIndices = {3, 1};
    t.posStart = {{1, 2, 3}, {4, 5, 6}};
    t.posEnd = {{1, 2, 2.5f}, {4, 5, 5.5f}};
    t.index = 9;
    t.pivotPartIndex = 2;
    t.pivotCellIndex = 11;
    t.uTexCoord = 0.5f;
    t.geometryType = 2;
    t.selected = true;
    t.fieldMask = 0x5;
    t.netComplexNodes = {8};
}

void expectBaseKept(const nyThroughConnectionTerm& a, const nyThroughConnectionTerm& b)
{
    EXPECT_EQ(b.type, a.type);
    EXPECT_EQ(b.name, a.name);
    EXPECT_TRUE(sameV3d(b.normal, a.normal));
    EXPECT_TRUE(sameV3d(b.pivotPosition, a.pivotPosition));
    EXPECT_EQ(b.subAreaIndex, a.subAreaIndex);
    EXPECT_EQ(b.partIndices, a.partIndices);
    ASSERT_EQ(b.posStart.size(), a.posStart.size());
    for (int i = 0; i < a.posStart.size(); ++i) {
        EXPECT_TRUE(sameV3d(b.posStart[i], a.posStart[i]));
        EXPECT_TRUE(sameV3d(b.posEnd[i], a.posEnd[i]));
    }
    // Not in the record: the constructor's defaults.
    EXPECT_EQ(b.index, -1);
    EXPECT_EQ(b.pivotPartIndex, -1);
    EXPECT_EQ(b.pivotCellIndex, -1);
    EXPECT_EQ(b.uTexCoord, -1.0f);
    EXPECT_EQ(b.geometryType, 0);
    EXPECT_FALSE(b.selected);
    EXPECT_EQ(b.fieldMask, 0u);
    EXPECT_TRUE(b.netComplexNodes.isEmpty());
}

} // namespace

TEST(nyTermBinaryRecordTest, RecordSizes)
{
    nyFastenerTerm fastener;
    fastener.name = "A";
    fastener.partIndices = {0};
    fastener.posStart = {{0, 0, 0}};
    fastener.posEnd = {{0, 0, 0}};
    // One part and a one-letter name: type 4, name count 4, the character plus a zero byte 2,
    // normal 12, pivot 12, sub-area 4, part count 4, one part 28, then the fixture tail 36 (a
    // 12-byte force vector and six 4-byte fields), 106 in all.
    EXPECT_EQ(binaryOf(fastener).size(), 4 + 4 + 2 + 12 + 12 + 4 + 4 + 28 + 36);
    EXPECT_EQ(binaryOf(fastener).size(), 106);

    struct Case
    {
        int type;
        int expected; // with the name "A" and the two parts of fillBase
    };
    // Base with two parts: 4+4+2+12+12+4+4+56 = 98 bytes; each kind adds its own tail on top of
    // this.
    const int base = 4 + 4 + 2 + 12 + 12 + 4 + 4 + 2 * 28;
    // Probe and hole add nothing, and rivet and black fix share the fastener's 36-byte tail. A
    // drill adds a count, one float per part and five 4-byte fields. A clamp adds a count, one
    // vector per part, and then its result and thickness.
    const Case cases[] = {
        {FIXTURE_PROBE, base},
        {FIXTURE_HOLE, base},
        {FIXTURE_RIVET, base + 36},
        {FIXTURE_BLACKFIX, base + 36},
        {FIXTURE_DRILL, base + 4 + 2 * 4 + 20},
        {FIXTURE_CLAMP, base + 4 + 2 * 12 + 8},
    };
    for (const Case& c : cases) {
        TermPtr term(createTerm(c.type));
        fillBase(*term);
        // fillBase names the term Term7; renaming it to a single letter keeps the name part at the
        // 2 bytes the expected sizes assume.
        term->name = "A";
        EXPECT_EQ(binaryOf(*term).size(), c.expected) << c.type;
    }
}

TEST(nyTermBinaryRecordTest, FastenerLayoutByteForByte)
{
    nyFastenerTerm f;
    f.name = "AB";
    f.normal = {0, 0, 1};
    f.subAreaIndex = -1;
    f.forceZ = 2.0f;
    f.diameter = 1.0f;
    f.length = 0.5f;
    f.holeIndex = 3;
    f.color = 0x80ff0000u;
    // The name is written as its count, 2, then the two characters and a zero byte. The force is
    // forceX, forceY and forceZ, and the colour 0x80ff0000 is written low byte first. With no
    // parts the count is 0 and no part entries follow.
    const QByteArray expected = QByteArray::fromHex("01000000"                 // type
                                                    "02000000414200"           // name
                                                    "00000000000000000000803f" // normal
                                                    "000000000000000000000000" // pivot
                                                    "ffffffff"                 // sub-area
                                                    "00000000"                 // parts
                                                    "000000000000000000000040" // force
                                                    "00000000"                 // pressure
                                                    "0000003f"                 // length
                                                    "00000000"                 // thickness
                                                    "0000803f"                 // diameter
                                                    "03000000"                 // hole index
                                                    "0000ff80");               // colour
    EXPECT_EQ(binaryOf(f).toHex().toStdString(), expected.toHex().toStdString());
}

TEST(nyTermBinaryRecordTest, FixtureRoundTrip)
{
    for (int type : {FIXTURE_RIVET, FIXTURE_FASTENER, FIXTURE_BLACKFIX}) {
        TermPtr term(createTerm(type));
        // Rivet, fastener and black fix share nyFixtureTerm's record, so a single cast serves
        // every type code in the loop.
        auto& f = static_cast<nyFixtureTerm&>(*term);
        fillBase(f);
        f.normal = {0, 0, 1};
        f.forceX = 1.5f;
        f.forceY = -2.0f;
        f.forceZ = 139.996f;
        f.pressure = 0.9f;
        f.length = 20.0f;
        f.thickness = 300.0f;
        f.diameter = 3.2f;
        f.holeIndex = 17;
        f.color = 0x80102030u;
        // forceT, rigidity and visible are set away from their defaults so that their absence from
        // the record shows: they read back as 0, 0 and true.
        f.forceT = 4.0f;
        f.rigidity = 0.3f;
        f.visible = false;

        qint64 left = -1;
        TermPtr back = readRecord(binaryOf(f), &left);
        ASSERT_TRUE(back) << type;
        EXPECT_EQ(left, 0);
        expectBaseKept(f, *back);
        const auto& b = static_cast<const nyFixtureTerm&>(*back);
        EXPECT_EQ(b.forceX, 1.5f);
        EXPECT_EQ(b.forceY, -2.0f);
        EXPECT_EQ(b.forceZ, 139.996f); // the vector as stored
        EXPECT_EQ(b.forceN, 140.0f);   // derived and snapped
        EXPECT_EQ(b.pressure, 0.9f);
        EXPECT_EQ(b.length, 20.0f);
        EXPECT_EQ(b.thickness, 300.0f);
        EXPECT_EQ(b.diameter, 3.2f);
        EXPECT_EQ(b.holeIndex, 17);
        EXPECT_EQ(b.color, 0x80102030u); // alpha kept, unlike the text record
        EXPECT_EQ(b.forceT, 0.0f);
        EXPECT_EQ(b.rigidity, 0.0f);
        EXPECT_TRUE(b.visible);
    }
}

TEST(nyTermBinaryRecordTest, DrillRoundTrip)
{
    nyDrillTerm d;
    fillBase(d);
    // fillBase gave two parts, so two per-part forces are written, each as a float.
    d.partForces = {30.0f, 50.0f};
    d.forceZ = 50.0f;
    d.forceN = 50.0f;
    d.pressure = 0.2f;
    d.length = 10.0f;
    d.thickness = 400.0f;
    d.diameter = 1.0f;
    d.holeIndex = 2;
    d.color = nyArgb(1, 2, 3);
    TermPtr back = readRecord(binaryOf(d));
    ASSERT_TRUE(back);
    expectBaseKept(d, *back);
    const auto& b = static_cast<const nyDrillTerm&>(*back);
    EXPECT_EQ(b.partForces, QVector<float>({30.0f, 50.0f}));
    // Neither the force vector nor the colour is in a drill's record.
    EXPECT_EQ(b.forceZ, 0.0f);
    EXPECT_EQ(b.forceN, 0.0f);
    EXPECT_EQ(b.color, nyArgb(170, 170, 31));
    EXPECT_EQ(b.pressure, 0.2f);
    EXPECT_EQ(b.length, 10.0f);
    EXPECT_EQ(b.thickness, 400.0f);
    EXPECT_EQ(b.diameter, 1.0f);
    EXPECT_EQ(b.holeIndex, 2);

    // A short force list is padded with zeros so that the record reads back.
    d.partForces = {30.0f};
    back = readRecord(binaryOf(d));
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<const nyDrillTerm&>(*back).partForces, QVector<float>({30.0f, 0.0f}));
}

TEST(nyTermBinaryRecordTest, ClampRoundTripAndRejectedCounts)
{
    nyClampTerm c;
    fillBase(c);
    c.forces = {{0, 0, 5}, {1, 2, 3}};
    c.result = 3.4e38f;
    c.thickness = 2.5f;
    TermPtr back = readRecord(binaryOf(c));
    ASSERT_TRUE(back);
    expectBaseKept(c, *back);
    const auto& b = static_cast<const nyClampTerm&>(*back);
    ASSERT_EQ(b.forces.size(), 2);
    EXPECT_TRUE(sameV3d(b.forces[1], nyV3d{1, 2, 3}));
    EXPECT_EQ(b.result, 3.4e38f);
    EXPECT_EQ(b.thickness, 2.5f);

    // A clamp without parts writes a force count of 0, which cannot be read back.
    nyClampTerm empty;
    EXPECT_FALSE(readRecord(binaryOf(empty)));

    // A force count above the part count, or negative, is refused.
    const QByteArray bytes = binaryOf(c);
    // The clamp's tail ends with result and thickness (8 bytes), after two 12-byte vectors and
    // their 4-byte count. With a 98-byte base the record is 134 bytes, so the count sits at
    // 134-8-24-4 = 98.
    const int countAt = bytes.size() - 8 - 2 * 12 - 4;
    // Besides a count above the part count and a negative one, 0 is tried: that is the count a
    // clamp with no parts writes.
    for (qint32 count : {3, -1, 0}) {
        QByteArray damaged = bytes;
        QBuffer patch(&damaged);
        patch.open(QIODevice::ReadWrite);
        patch.seek(countAt);
        nyBinaryIo::writeInt32(&patch, count);
        EXPECT_FALSE(readRecord(damaged)) << count;
    }
}

TEST(nyTermBinaryRecordTest, ProbeAndHoleKeepOnlyTheBase)
{
    nyProbeTerm probe;
    fillBase(probe);
    probe.result = 12.0f;
    TermPtr back = readRecord(binaryOf(probe));
    ASSERT_TRUE(back);
    expectBaseKept(probe, *back);
    // A probe's result is not recorded, so it reads back as the constructed 3.4e38f; a hole's gap
    // and size likewise come back as -1 and 0.1.
    EXPECT_EQ(static_cast<const nyProbeTerm&>(*back).result, 3.4e38f);

    nyHoleTerm hole;
    fillBase(hole);
    hole.gap = 0.2f;
    hole.size = 5.0f;
    back = readRecord(binaryOf(hole));
    ASSERT_TRUE(back);
    expectBaseKept(hole, *back);
    EXPECT_EQ(static_cast<const nyHoleTerm&>(*back).gap, -1.0f);
    EXPECT_EQ(static_cast<const nyHoleTerm&>(*back).size, 0.1f);
}

// Every cut of a record fails, and the term read into stays as constructed.
TEST(nyTermBinaryRecordTest, TruncatedRecordsFailWithoutFillingTheTerm)
{
    // Clamp and drill get force lists that match fillBase's two parts, so that their complete
    // tails are present to be cut.
    for (int type : {FIXTURE_RIVET, FIXTURE_FASTENER, FIXTURE_CLAMP, FIXTURE_PROBE, FIXTURE_DRILL,
                     FIXTURE_HOLE, FIXTURE_BLACKFIX}) {
        TermPtr term(createTerm(type));
        fillBase(*term);
        if (type == FIXTURE_CLAMP)
            static_cast<nyClampTerm&>(*term).forces = {{0, 0, 1}, {0, 0, 2}};
        if (type == FIXTURE_DRILL)
            static_cast<nyDrillTerm&>(*term).partForces = {1.0f, 2.0f};
        const QByteArray bytes = binaryOf(*term);
        // Cuts run from 4, which holds only the type code and leaves an empty body, up to one byte
        // short of the full record.
        for (int cut = 4; cut < bytes.size(); ++cut) {
            QByteArray data = bytes.left(cut);
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            // Skips the type code, which readRecord would otherwise consume, so readBinary sees
            // the truncated body directly.
            buffer.seek(4);
            TermPtr fresh(createTerm(type));
            ASSERT_FALSE(fresh->readBinary(&buffer)) << type << " cut at " << cut;
            EXPECT_EQ(fresh->name, "NONAME");
            EXPECT_TRUE(fresh->partIndices.isEmpty());
            EXPECT_EQ(fresh->subAreaIndex, -1);
        }
    }
}

TEST(nyTermBinaryRecordTest, HostileLengthsAreRefused)
{
    nyFastenerTerm f;
    fillBase(f);
    f.name = "N";
    const QByteArray bytes = binaryOf(f);
    // The name count follows the type code at byte 4. The part count follows type 4, name count 4,
    // name 2, normal 12, pivot 12 and sub-area 4, so it sits at byte 38.
    const int nameLengthAt = 4;
    const int partCountAt = 4 + 4 + 2 + 12 + 12 + 4;
    struct Case
    {
        int offset;
        qint32 value;
    };
    // Negative, extreme and merely oversized counts are each tried; for example, 1000 claims far
    // more name bytes than this 134-byte record holds.
    const Case cases[] = {
        {nameLengthAt, -1},         {nameLengthAt, -2147483647 - 1},
        {nameLengthAt, 2147483647}, {nameLengthAt, 1000},
        {partCountAt, -1},          {partCountAt, 2147483647},
        {partCountAt, 3}, // one part more than the bytes hold
    };
    for (const Case& c : cases) {
        QByteArray damaged = bytes;
        QBuffer patch(&damaged);
        patch.open(QIODevice::ReadWrite);
        patch.seek(c.offset);
        nyBinaryIo::writeInt32(&patch, c.value);
        EXPECT_FALSE(readRecord(damaged)) << c.offset << " = " << c.value;
    }
}

TEST(nyTermBinaryRecordTest, ReadingAppendsToTheLists)
{
    nyRivetTerm r;
    fillBase(r);
    const QByteArray bytes = binaryOf(r);
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(4);
    // A term that already holds one part, to see whether reading replaces its lists or extends
    // them.
    nyRivetTerm used;
    used.partIndices = {7};
    used.posStart = {{0, 0, 0}};
    used.posEnd = {{0, 0, 0}};
    ASSERT_TRUE(used.readBinary(&buffer));
    // The recorded parts 3 and 1 are added after the existing 7 instead of replacing it.
    EXPECT_EQ(used.partIndices, QVector<int>({7, 3, 1}));
}

TEST(nyTermBinaryRecordTest, ShortWritesAreReported)
{
    // Every capacity below the record size must make writeBinary report failure, and a device of
    // exactly that size must end up holding the same bytes that binaryOf produced.
    for (int type : {FIXTURE_RIVET, FIXTURE_CLAMP, FIXTURE_PROBE, FIXTURE_DRILL}) {
        TermPtr term(createTerm(type));
        fillBase(*term);
        const int size = binaryOf(*term).size();
        for (int capacity = 0; capacity < size; ++capacity) {
            nyLimitedDevice device(capacity);
            EXPECT_FALSE(term->writeBinary(&device)) << type << " capacity " << capacity;
        }
        nyLimitedDevice enough(size);
        EXPECT_TRUE(term->writeBinary(&enough));
        EXPECT_EQ(enough.written(), binaryOf(*term));
    }
}
