/*
 * Exercises the operation stage: how fixtures are added, inserted, replaced and removed; which
 * fixture kinds get hole displacement and clearance records; and the binary record a stage writes
 * and reads. The helpers build terms, write a stage into a QByteArray, and read one back or patch
 * an int32 in place. The reading tests rely on the record layout shown by the offsets: a current
 * byte, a name as a 4-byte length plus the text plus one more byte, a fixture count, the fixtures,
 * a part count with its parts, a gravity file name stored like the name, and 12 gravity bytes.
 */
#include "scene/nyOperationStage.h"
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

// Makes a term of kind T for the given hole with the given name. The tests pass it to a stage and
// never delete it themselves.
template <class T> T* fixtureIn(int holeIndex, const char* name = "F")
{
    auto* term = new T;
    term->holeIndex = holeIndex;
    term->name = name;
    return term;
}

// Gives t count parts, where part i runs from (i, 0, 1) to (i, 0, 0). A count of 2 yields parts 0
// and 1.
void setParts(nyThroughConnectionTerm& t, int count)
{
    for (int i = 0; i < count; ++i) {
        t.partIndices.append(i);
        t.posStart.append(nyV3d{float(i), 0, 1});
        t.posEnd.append(nyV3d{float(i), 0, 0});
    }
}

// A failed write is flagged as a test failure, but whatever bytes reached the buffer are still
// returned.
QByteArray binaryOf(const nyOperationStage& stage)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(stage.writeBinary(&buffer));
    return buffer.data();
}

bool readStage(const QByteArray& bytes, nyOperationStage& stage)
{
    // The bytes are copied because QBuffer needs a QByteArray it can point at without const.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return stage.readBinary(&buffer);
}

// Overwrites the four bytes at offset with value, written by nyBinaryIo, and returns the changed
// copy. The caller's bytes stay as they were.
QByteArray patched(QByteArray bytes, int offset, qint32 value)
{
    QBuffer patch(&bytes);
    patch.open(QIODevice::ReadWrite);
    patch.seek(offset);
    nyBinaryIo::writeInt32(&patch, value);
    return bytes;
}

// A stage with one fixture of every kind a stage holds, parts and a gravity load.
void fillStage(nyOperationStage& stage)
{
    stage.setName("Stage 2");
    stage.setCurrent(true);
    auto* rivet = fixtureIn<nyRivetTerm>(3, "SmallRivet");
    setParts(*rivet, 2);
    rivet->forceZ = 50.0f;
    stage.addFixture(rivet);
    auto* fastener = fixtureIn<nyFastenerTerm>(5, "41-32-00-17-");
    setParts(*fastener, 1);
    fastener->color = nyArgb(255, 0, 0);
    stage.addFixture(fastener);
    auto* drill = fixtureIn<nyDrillTerm>(7, "SmallDrill");
    setParts(*drill, 2);
    drill->partForces = {-25.0f, 0.0f};
    stage.addFixture(drill);
    auto* clamp = new nyClampTerm;
    setParts(*clamp, 2);
    clamp->forces = {{0, 0, 5}, {0, 0, -5}};
    clamp->thickness = 2.5f;
    stage.addFixture(clamp);
    auto* probe = new nyProbeTerm;
    probe->name = "Probe01";
    stage.addFixture(probe);
    // The black fix gets hole index -1, so it is tied to no hole.
    auto* blackFix = fixtureIn<nyBlackFixTerm>(-1, "03");
    blackFix->forceZ = 9.0f;
    stage.addFixture(blackFix);
    // Parts, gravity file and gravity are set last so a round trip can check them after the
    // fixtures.
    stage.setStageParts({0, 1, 2});
    stage.setGravityLoadFile("gravity.txt");
    stage.setGravity({0.0f, 0.0f, -9.81f});
    stage.setGravityOn(true);
}

} // namespace

TEST(nyOperationStageTest, InsertedKindsGetHoleRecords)
{
    nyOperationStage stage;
    EXPECT_TRUE(stage.name().isEmpty());
    EXPECT_FALSE(stage.isCurrent());
    stage.addFixture(new nyClampTerm);
    stage.addFixture(new nyProbeTerm);
    // Clamps, probes and black fixes never create hole records, even when a hole index is set, as
    // the two checks below show.
    stage.addFixture(fixtureIn<nyBlackFixTerm>(4));
    EXPECT_TRUE(stage.holeDisplacements().isEmpty());
    EXPECT_TRUE(stage.holeClearances().isEmpty());

    stage.addFixture(fixtureIn<nyRivetTerm>(1));
    stage.addFixture(fixtureIn<nyFastenerTerm>(2));
    stage.addFixture(fixtureIn<nyDrillTerm>(3));
    ASSERT_EQ(stage.fixtureCount(), 6);
    // Each of the rivet, fastener and drill added one displacement and one clearance record, in
    // the order they were added, for holes 1, 2 and 3.
    ASSERT_EQ(stage.holeDisplacements().size(), 3);
    ASSERT_EQ(stage.holeClearances().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const nyHoleDisplacement* d = stage.holeDisplacements()[i];
        const nyHoleClearance* c = stage.holeClearances()[i];
        EXPECT_EQ(d->hole, i + 1);
        EXPECT_EQ(d->tangent1, 0.0);
        EXPECT_EQ(d->tangent2, 0.0);
        EXPECT_EQ(c->hole, i + 1);
        EXPECT_EQ(c->shift1, 0.0);
        EXPECT_EQ(c->shift2, 0.0);
        // A new clearance record starts at 1000, free, with both shifts at zero.
        EXPECT_EQ(c->clearance, 1000.0);
        EXPECT_TRUE(c->free);
    }
    // holeClearance(hole) looks records up by hole number, not by position: hole 2 is the record
    // at index 1. A hole with no record gives null.
    EXPECT_EQ(stage.holeClearance(2), stage.holeClearances()[1]);
    EXPECT_EQ(stage.holeClearance(9), nullptr);

    // Writes into the record added last, here the one for hole 3 from the drill.
    stage.setLastHoleDisplacement(0.5, -0.25);
    EXPECT_EQ(stage.lastHoleDisplacement()->hole, 3);
    EXPECT_EQ(stage.lastHoleDisplacement()->tangent1, 0.5);
    EXPECT_EQ(stage.lastHoleDisplacement()->tangent2, -0.25);

    // insertTerm places a term without records.
    auto* inserted = fixtureIn<nyFastenerTerm>(8);
    stage.insertTerm(1, inserted);
    EXPECT_EQ(stage.fixture(1), inserted);
    EXPECT_EQ(stage.holeClearances().size(), 3);
    auto* last = new nyProbeTerm;
    // An index past the end appends the term rather than failing.
    stage.insertTerm(100, last);
    EXPECT_EQ(stage.terms().last(), last);
}

// Checks which clearance record goes when a fixture is removed, and that displacement records are
// only dropped by an explicit clear.
TEST(nyOperationStageTest, RemovingFixturesAndRecords)
{
    nyOperationStage stage;
    stage.addFixture(fixtureIn<nyFastenerTerm>(4, "first"));
    stage.addFixture(fixtureIn<nyFastenerTerm>(4, "second"));
    stage.addFixture(new nyClampTerm);
    ASSERT_EQ(stage.holeClearances().size(), 2);
    // Different values make it possible to tell which of the two hole-4 records survives.
    stage.holeClearances()[0]->clearance = 1.0;
    stage.holeClearances()[1]->clearance = 2.0;

    // Removing the second fastener of hole 4 removes the first clearance record of that hole.
    stage.removeFixture(1);
    ASSERT_EQ(stage.fixtureCount(), 2);
    EXPECT_EQ(stage.fixture(0)->name, "first");
    ASSERT_EQ(stage.holeClearances().size(), 1);
    EXPECT_EQ(stage.holeClearances()[0]->clearance, 2.0);
    // The displacement records are not touched by removeFixture.
    EXPECT_EQ(stage.holeDisplacements().size(), 2);

    // A clamp takes no record with it.
    stage.removeFixture(1);
    EXPECT_EQ(stage.holeClearances().size(), 1);

    // Removing a hole that has no record changes nothing.
    stage.removeHoleClearance(99);
    EXPECT_EQ(stage.holeClearances().size(), 1);
    stage.removeHoleClearance(4);
    EXPECT_TRUE(stage.holeClearances().isEmpty());

    stage.addFixture(fixtureIn<nyDrillTerm>(6));
    // Clearing the fixtures also empties the clearance records. The three displacement records,
    // from the two fasteners and the drill, stay until clearHoleDisplacements.
    stage.clearFixtures();
    EXPECT_EQ(stage.fixtureCount(), 0);
    EXPECT_TRUE(stage.holeClearances().isEmpty());
    EXPECT_EQ(stage.holeDisplacements().size(), 3);
    stage.clearHoleDisplacements();
    EXPECT_TRUE(stage.holeDisplacements().isEmpty());
}

// The records a solve reads are those a stage read afresh has: one per rivet, fastener and
// drill for its hole. Records that stay keep what earlier solutions wrote into them.
TEST(nyOperationStageTest, ClearancesFollowTheInstalledFixtures)
{
    nyOperationStage stage;
    stage.addFixture(fixtureIn<nyFastenerTerm>(1, "kept"));
    stage.addFixture(fixtureIn<nyFastenerTerm>(2, "removed"));
    ASSERT_EQ(stage.holeClearances().size(), 2);
    // These values stand for what a solution wrote into the hole-1 record, and must survive
    // matching.
    stage.holeClearances()[0]->clearance = 0.0;
    stage.holeClearances()[0]->free = false;
    stage.holeClearances()[0]->shift1 = 0.2;
    // A fixture put back by insertion, as an undo does, comes without its record; a record of
    // a hole whose fixture went another way stays behind.
    stage.insertTerm(0, fixtureIn<nyRivetTerm>(3, "inserted"));
    stage.insertTerm(1, fixtureIn<nyDrillTerm>(1, "second in hole 1"));
    stage.insertTerm(0, new nyClampTerm);
    // The list is now clamp, rivet 3, drill 1, "kept" in hole 1 and "moved" in hole 5. The
    // replaced hole-2 fastener is handed back and deleted here.
    delete stage.replaceFixture(4, fixtureIn<nyFastenerTerm>(5, "moved"));
    // Two more records of hole 1, which holds two fixtures now.
    QVector<nyHoleClearance> records;
    for (const nyHoleClearance* c : stage.holeClearances())
        records << *c;
    nyHoleClearance extra;
    extra.hole = 1;
    records << extra << extra;
    // The stage now holds four clearance records: hole 1, hole 2 and two more for hole 1.
    stage.setHoleRecords({}, records);

    // Matching keeps one record per rivet, fastener or drill of each hole, keeping the earliest
    // records. Hole 1 has two fixtures and three records, so it keeps two. Holes 3 and 5 had none
    // and get fresh ones. Hole 2's record goes.
    stage.matchHoleClearances();
    QVector<int> holes;
    for (const nyHoleClearance* c : stage.holeClearances())
        holes << c->hole;
    // Hole 1 keeps its first record (as a solution left it) and one more for its second
    // fixture, holes 3 and 5 get new ones, hole 2 has none left.
    EXPECT_EQ(holes, (QVector<int>{1, 1, 3, 5}));
    const nyHoleClearance* kept = stage.holeClearance(1);
    ASSERT_NE(kept, nullptr) << "hole 1 has no clearance record";
    EXPECT_FALSE(kept->free);
    EXPECT_EQ(kept->shift1, 0.2);
    for (int hole : {3, 5}) {
        const nyHoleClearance* made = stage.holeClearance(hole);
        ASSERT_NE(made, nullptr) << "hole " << hole << " has no clearance record";
        EXPECT_TRUE(made->free && made->clearance == 1000.0 && made->shift1 == 0.0 &&
                    made->shift2 == 0.0)
            << hole;
    }
    // Matching again changes nothing.
    stage.matchHoleClearances();
    // Four records remain, and the hole-1 record is the same object as before.
    EXPECT_EQ(stage.holeClearances().size(), 4);
    EXPECT_EQ(stage.holeClearance(1), kept);
}

TEST(nyOperationStageTest, SetFixturesCopiesTheInsertedKinds)
{
    nyOperationStage source;
    fillStage(source);
    // A hole term is added to show that setFixtures skips it.
    source.addFixture(new nyHoleTerm);

    nyOperationStage copy;
    copy.addFixture(fixtureIn<nyFastenerTerm>(11, "old"));
    // The old fastener in hole 11 is replaced by copies, but its clearance record is kept.
    copy.setFixtures(source.terms());
    // Rivet, fastener, drill, clamp and probe; the black fix and the hole are left out.
    ASSERT_EQ(copy.fixtureCount(), 5);
    const int expected[] = {FIXTURE_RIVET, FIXTURE_FASTENER, FIXTURE_DRILL, FIXTURE_CLAMP,
                            FIXTURE_PROBE};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(copy.fixture(i)->type, expected[i]);
        // Each copy is a separate object that compares equal to its source.
        EXPECT_NE(copy.fixture(i), source.fixture(i));
        EXPECT_TRUE(copy.fixture(i)->isEqual(source.fixture(i))) << i;
    }
    EXPECT_EQ(static_cast<nyFixtureTerm*>(copy.fixture(1))->color, nyArgb(255, 0, 0));
    EXPECT_EQ(static_cast<nyDrillTerm*>(copy.fixture(2))->partForces,
              QVector<float>({-25.0f, 0.0f}));
    // The old record stays; the copies add theirs.
    ASSERT_EQ(copy.holeClearances().size(), 4);
    EXPECT_EQ(copy.holeClearances()[0]->hole, 11);
    // After the old hole-11 record come those for the rivet (3), fastener (5) and drill (7), so
    // index 3 is the drill's.
    EXPECT_EQ(copy.holeClearances()[3]->hole, 7);

    // A stage can be set from its own list.
    copy.setFixtures(copy.terms());
    // Passing the stage its own term list still leaves the same five fixtures.
    EXPECT_EQ(copy.fixtureCount(), 5);
}

TEST(nyOperationStageTest, UpdatesFastenersFromTheLibraryByName)
{
    nyOperationStage stage;
    auto* tilted = fixtureIn<nyFastenerTerm>(1, "Shared");
    tilted->normal = {0.0f, 0.6f, 0.8f};
    tilted->length = 33.0f;
    stage.addFixture(tilted);
    auto* rivet = fixtureIn<nyRivetTerm>(2, "Shared");
    stage.addFixture(rivet);
    auto* other = fixtureIn<nyFastenerTerm>(3, "Unknown");
    stage.addFixture(other);

    nyDrillTerm libraryDrill;
    libraryDrill.name = "Shared";
    libraryDrill.diameter = 6.5f;
    libraryDrill.forceN = 100.0f;
    libraryDrill.color = nyArgb(1, 2, 3);
    libraryDrill.length = 99.0f;
    nyFastenerTerm second;
    second.name = "Shared";
    second.forceN = 7.0f;
    // The drill comes first in the list, so the fastener takes its values from the drill even
    // though the second entry is a fastener of the same name. The first entry whose name matches
    // is used, whatever its kind.
    stage.updateFastenersFromLibrary({&libraryDrill, &second});

    EXPECT_EQ(tilted->diameter, 6.5f);
    EXPECT_EQ(tilted->forceN, 100.0f);
    EXPECT_EQ(tilted->color, nyArgb(1, 2, 3));
    // The length is not taken from the library, so the fastener keeps its own 33.
    EXPECT_EQ(tilted->length, 33.0f);
    EXPECT_FLOAT_EQ(tilted->forceX, 0.0f);
    EXPECT_FLOAT_EQ(tilted->forceY, 60.0f);
    // The force components are forceN times the fastener's normal: 100 × (0, 0.6, 0.8) = (0, 60,
    // 80).
    EXPECT_FLOAT_EQ(tilted->forceZ, 80.0f);
    // Rivets are not touched, nor fasteners without an entry.
    EXPECT_EQ(rivet->diameter, 1.0f);
    EXPECT_EQ(rivet->forceN, 0.0f);
    EXPECT_EQ(other->diameter, 1.0f);
}

TEST(nyOperationStageTest, EmptyStageRecord)
{
    nyOperationStage stage;
    const QByteArray bytes = binaryOf(stage);
    // Current byte 1, empty name 4 + 1, fixture count 4, part count 4, empty gravity file name 4 +
    // 1, gravity 12.
    EXPECT_EQ(bytes.size(), 1 + 5 + 4 + 4 + 5 + 12);
    EXPECT_EQ(bytes.size(), 31);
    nyOperationStage back;
    ASSERT_TRUE(readStage(bytes, back));
    EXPECT_FALSE(back.isCurrent());
    EXPECT_TRUE(back.name().isEmpty());
    EXPECT_EQ(back.fixtureCount(), 0);
    EXPECT_TRUE(back.stageParts().isEmpty());
}

TEST(nyOperationStageTest, StageRoundTrip)
{
    nyOperationStage stage;
    fillStage(stage);
    // Both values are set only to show that they are not carried through the record.
    stage.holeClearances()[0]->clearance = 0.1;
    stage.setLastHoleDisplacement(1.0, 2.0);

    nyOperationStage back;
    ASSERT_TRUE(readStage(binaryOf(stage), back));
    EXPECT_TRUE(back.isCurrent());
    EXPECT_EQ(back.name(), "Stage 2");
    EXPECT_EQ(back.stageParts(), QVector<int>({0, 1, 2}));
    EXPECT_EQ(back.gravityLoadFile(), "gravity.txt");
    EXPECT_EQ(back.gravity().z, -9.81f);
    EXPECT_FALSE(back.gravityOn()); // not saved
    ASSERT_EQ(back.fixtureCount(), stage.fixtureCount());
    for (int i = 0; i < stage.fixtureCount(); ++i) {
        EXPECT_TRUE(back.fixture(i)->isEqual(stage.fixture(i))) << i;
        // Each term read back has index -1, whatever it had before writing.
        EXPECT_EQ(back.fixture(i)->index, -1) << i;
    }
    // The rivet was only given forceZ = 50, yet reads back with forceN 50; the black fix below
    // reads back 9 the same way.
    EXPECT_EQ(static_cast<nyFixtureTerm*>(back.fixture(0))->forceN, 50.0f);
    EXPECT_EQ(static_cast<nyFixtureTerm*>(back.fixture(1))->color, nyArgb(255, 0, 0));
    EXPECT_EQ(static_cast<nyDrillTerm*>(back.fixture(2))->partForces,
              QVector<float>({-25.0f, 0.0f}));
    EXPECT_EQ(static_cast<nyClampTerm*>(back.fixture(3))->thickness, 2.5f);
    EXPECT_EQ(static_cast<nyFixtureTerm*>(back.fixture(5))->forceN, 9.0f);
    // The hole records are rebuilt afresh.
    ASSERT_EQ(back.holeClearances().size(), 3);
    EXPECT_EQ(back.holeClearances()[0]->hole, 3);
    EXPECT_EQ(back.holeClearances()[0]->clearance, 1000.0);
    EXPECT_EQ(back.lastHoleDisplacement()->tangent1, 0.0);

    // Any non-zero byte is current.
    QByteArray bytes = binaryOf(stage);
    // Byte 0 holds the current flag.
    bytes[0] = char(7);
    nyOperationStage seven;
    ASSERT_TRUE(readStage(bytes, seven));
    EXPECT_TRUE(seven.isCurrent());
}

TEST(nyOperationStageTest, NoGravityFileMeansNoGravity)
{
    nyOperationStage stage;
    stage.setGravity({1.0f, 2.0f, 3.0f});
    const QByteArray bytes = binaryOf(stage);
    // The record still ends in the 12 gravity bytes, matched against a fixed byte string.
    EXPECT_EQ(bytes.right(12), QByteArray::fromHex("0000803f0000004000004040"));
    nyOperationStage back;
    ASSERT_TRUE(readStage(bytes, back));
    EXPECT_TRUE(back.gravityLoadFile().isEmpty());
    // With no gravity file name, reading leaves the gravity at zero even though the record holds a
    // vector.
    EXPECT_EQ(back.gravity().x, 0.0f);
    EXPECT_EQ(back.gravity().y, 0.0f);
    EXPECT_EQ(back.gravity().z, 0.0f);
}

TEST(nyOperationStageTest, HostileRecordsAreRejected)
{
    nyOperationStage stage;
    stage.setName("S");
    stage.setStageParts({4});
    const QByteArray bytes = binaryOf(stage); // current, name "S", 0 fixtures, 1 part, ...
    // With the name "S" taking 4 + 2 bytes, the fixture count is at 7 and the part count at 11.
    // The gravity name length is at 19, after the part count and the single part 4.
    const int nameLengthAt = 1;
    const int fixtureCountAt = 1 + 4 + 2;
    const int partCountAt = fixtureCountAt + 4;
    const int gravityNameAt = partCountAt + 4 + 4;
    struct Case
    {
        int offset;
        qint32 value;
        const char* what;
    };
    // Each case overwrites one length or count. Negative values, int32 maximum values and counts
    // that claim more items than the bytes hold must all fail the read.
    const Case cases[] = {
        {nameLengthAt, -1, "negative name length"},
        {nameLengthAt, 2147483647, "oversized name length"},
        {fixtureCountAt, -1, "negative fixture count"},
        {fixtureCountAt, 2147483647, "oversized fixture count"},
        {fixtureCountAt, 1, "fixture count beyond the record"},
        {partCountAt, -1, "negative part count"},
        {partCountAt, 2147483647, "oversized part count"},
        {partCountAt, 6, "part count beyond the record"},
        {gravityNameAt, -1, "negative gravity name length"},
        {gravityNameAt, 13, "gravity name beyond the record"},
    };
    for (const Case& c : cases) {
        nyOperationStage back;
        EXPECT_FALSE(readStage(patched(bytes, c.offset, c.value), back)) << c.what;
    }
    nyOperationStage good;
    // The unpatched bytes read fine, so each failure above comes from the patched value alone.
    EXPECT_TRUE(readStage(bytes, good));
}

TEST(nyOperationStageTest, BadFixtureRecordsFailTheStage)
{
    // A stage holding one probe: its type code follows the fixture count.
    nyOperationStage stage;
    stage.addFixture(new nyProbeTerm);
    const QByteArray bytes = binaryOf(stage);
    // The current byte, the empty name (5 bytes) and the fixture count come before the first
    // fixture's type code.
    const int typeAt = 1 + 5 + 4;
    // A hole type is refused inside a stage, as are the unknown codes 7 and -1.
    for (qint32 type : {qint32(FIXTURE_HOLE), 7, -1}) {
        nyOperationStage back;
        EXPECT_FALSE(readStage(patched(bytes, typeAt, type), back)) << type;
        // A refused first fixture leaves the stage with no fixtures.
        EXPECT_EQ(back.fixtureCount(), 0);
    }

    // A clamp without parts is written but refused on reading, after the fixtures before it.
    nyOperationStage withClamp;
    withClamp.addFixture(fixtureIn<nyFastenerTerm>(1));
    withClamp.addFixture(new nyClampTerm);
    nyOperationStage back;
    EXPECT_FALSE(readStage(binaryOf(withClamp), back));
    // The fastener read before the clamp stays in the stage even though the read as a whole fails.
    EXPECT_EQ(back.fixtureCount(), 1);
}

TEST(nyOperationStageTest, TruncatedStageRecordsFail)
{
    nyOperationStage stage;
    fillStage(stage);
    const QByteArray bytes = binaryOf(stage);
    // Every prefix shorter than the full record, including the empty one, must fail.
    for (int cut = 0; cut < bytes.size(); ++cut) {
        nyOperationStage back;
        EXPECT_FALSE(readStage(bytes.left(cut), back)) << "cut at " << cut;
    }
}

TEST(nyOperationStageTest, ShortWritesAreReported)
{
    nyOperationStage stage;
    fillStage(stage);
    const QByteArray bytes = binaryOf(stage);
    for (int capacity = 0; capacity < bytes.size(); ++capacity) {
        nyLimitedDevice device(capacity);
        // For every capacity below the full record size, writeBinary must report failure rather
        // than success.
        EXPECT_FALSE(stage.writeBinary(&device)) << "capacity " << capacity;
    }
}
