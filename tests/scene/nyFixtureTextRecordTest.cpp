/*
 * Tests the text record format of fixture terms: writing single records and whole lists, reading
 * them back, and refusing malformed input. A record is a run of key=value lines ended by CR LF,
 * starting with type and name. Its keys come in a fixed order, and which lines appear depends on
 * the kind. A list starts with numFixtures and its count. readFixtureListText appends the terms it
 * builds to the caller's list even when it later fails, so TermList owns them and deletes them at
 * scope end. Further tests cover copyHolePartStack on a read drill, the type reader readTermType,
 * a kind filter and reading a whole file.
 */
#include "nyTestDir.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureList.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyProbeTerm.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Terms read by a list, deleted with the holder.
struct TermList
{
    // Owns whatever readFixtureListText appended, including terms from a read that later failed.
    QList<nyThroughConnectionTerm*> terms;
    ~TermList() { qDeleteAll(terms); }
    // dynamic_cast to a reference throws when the term is not of kind T, so a wrong kind fails the
    // test.
    template <class T> T& at(int i) { return dynamic_cast<T&>(*terms.at(i)); }
};

QByteArray recordOf(const nyThroughConnectionTerm& term)
{
    // writeText must report success; the bytes it wrote into the buffer are returned.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(term.writeText(&buffer));
    return buffer.data();
}

QByteArray listOf(const QList<nyThroughConnectionTerm*>& terms)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The list form puts numFixtures=N before the records, as the first test shows.
    writeFixtureList(&buffer, terms);
    return buffer.data();
}

// Lines joined with CR LF, the last one included.
QByteArray crlf(std::initializer_list<const char*> lines)
{
    QByteArray text;
    for (const char* line : lines)
        text += QByteArray(line) + "\r\n";
    return text;
}

// Uses exact float equality, so read-back coordinates must match to the bit.
bool sameV3d(const nyV3d& a, const nyV3d& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Sets a single part 0 with one start point and one end point.
void setOnePart(nyThroughConnectionTerm& t, nyV3d start, nyV3d end)
{
    t.partIndices = {0};
    t.posStart = {start};
    t.posEnd = {end};
}

// The first entry of the built-in fixture library.
void makeLibraryFastener(nyFastenerTerm& f)
{
    f.name = "41-32-00-17-";
    setOnePart(f, {1.1f, 1.6f, 0.41f}, {1.1f, 1.6f, 0.41f});
    f.forceZ = 140.0f;
    f.pressure = 0.9f;
    f.thickness = 300.0f;
    f.length = 20.0f;
    f.diameter = 3.2f;
    f.holeIndex = 0;
}

// Expected bytes for makeLibraryFastener. The untouched normal and pivot appear as 0, 0, 1 and 0,
// 0, 0, and forceZ = 140 is written as force=0, 0, 140. The colour line holds the default colour
// that a read uses when the line is absent.
const QByteArray kLibraryFastenerRecord =
    crlf({"type=FASTENER", "name=41-32-00-17-", "normal=0, 0, 1", "pivotPosition=0, 0, 0",
          "numParts=1", "partIndex=0", "posStart=1.1, 1.6, 0.41", "posEnd=1.1, 1.6, 0.41",
          "force=0, 0, 140", "pressure=0.9", "thickness=300", "length=20", "diameter=3.2",
          "holeIndex=0", "color=170, 170, 31"});

} // namespace

TEST(FixtureTextRecord, WritesTheLibraryExampleByteForByte)
{
    nyFastenerTerm fastener;
    makeLibraryFastener(fastener);
    EXPECT_EQ(recordOf(fastener), kLibraryFastenerRecord);

    QList<nyThroughConnectionTerm*> list = {&fastener};
    // A list of one term is numFixtures=1 followed by that same record.
    EXPECT_EQ(listOf(list), "numFixtures=1\r\n" + kLibraryFastenerRecord);
}

TEST(FixtureTextRecord, RecordLinesOfTheOtherKinds)
{
    nyDrillTerm drill;
    drill.name = "D";
    drill.partIndices = {0, 1};
    drill.posStart = {{0, 0, 0}, {0, 0, 1}};
    drill.posEnd = {{0, 0, 1}, {0, 0, 2}};
    drill.partForces = {30, 50};
    // Instead of a force vector, the drill writes one force line per part along its normal. Then
    // come its default length 10, diameter 1 and holeIndex -1, with no colour line.
    EXPECT_EQ(recordOf(drill),
              crlf({"type=DRILL", "name=D", "normal=0, 0, 1", "pivotPosition=0, 0, 0", "numParts=2",
                    "partIndex=0", "posStart=0, 0, 0", "posEnd=0, 0, 1", "partIndex=1",
                    "posStart=0, 0, 1", "posEnd=0, 0, 2", "force=0, 0, 30", "force=0, 0, 50",
                    "pressure=0", "thickness=0", "length=10", "diameter=1", "holeIndex=-1"}));

    nyClampTerm clamp;
    clamp.name = "C";
    clamp.normal = {0, -1, 0};
    setOnePart(clamp, {1e-7f, -25, 0.5f}, {0, 0, 0});
    clamp.forces = {{0, -12.5f, 1234567}};
    clamp.thickness = 2.5f;
    // The clamp record ends with its force vectors and its thickness. 1e-7 is written in exponent
    // form and 1234567 in full.
    EXPECT_EQ(recordOf(clamp),
              crlf({"type=CLAMP", "name=C", "normal=0, -1, 0", "pivotPosition=0, 0, 0",
                    "numParts=1", "partIndex=0", "posStart=1e-07, -25, 0.5", "posEnd=0, 0, 0",
                    "force=0, -12.5, 1234567", "thickness=2.5"}));

    nyProbeTerm probe;
    probe.name = "P";
    // A probe with no parts stops after numParts=0.
    EXPECT_EQ(recordOf(probe), crlf({"type=PROBE", "name=P", "normal=0, 0, 1",
                                     "pivotPosition=0, 0, 0", "numParts=0"}));

    // A negative zero is written as 0 (a drill on a reversed normal with an unloaded part).
    nyDrillTerm reversed;
    reversed.normal = {0, 0, -1};
    setOnePart(reversed, {0, 0, 0}, {0, 0, 0});
    reversed.partForces = {0};
    // A normal of 0, 0, -1 times a force of 0 would give -0, but the record shows 0.
    EXPECT_TRUE(recordOf(reversed).contains("\r\nforce=0, 0, 0\r\n"));
    EXPECT_TRUE(recordOf(reversed).contains("\r\nnormal=0, 0, -1\r\n"));
}

TEST(FixtureTextRecord, EveryKindReadsBack)
{
    nyRivetTerm rivet;
    nyFastenerTerm fastener;
    nyBlackFixTerm blackFix;
    nyDrillTerm drill;
    nyClampTerm clamp;
    nyProbeTerm probe;
    nyHoleTerm hole;
    QList<nyThroughConnectionTerm*> written = {&rivet, &fastener, &blackFix, &drill,
                                               &clamp, &probe,    &hole};
    // n numbers both the name and the per-kind values, so each term differs from the others.
    int n = 1;
    for (nyThroughConnectionTerm* t : written) {
        t->setNumberedName(n);
        t->normal = {0.6f, 0.0f, 0.8f};
        t->pivotPosition = {1.5f, -2.25f, 3.0f};
        t->partIndices = {2, 0};
        t->posStart = {{1, 2, 3}, {4, 5, 6}};
        t->posEnd = {{1, 2, 2.5f}, {4, 5, 5.5f}};
        // Only fixture terms carry force, pressure, thickness, length, diameter, hole index and
        // colour.
        if (auto* f = dynamic_cast<nyFixtureTerm*>(t)) {
            f->forceX = 0.6f * 100.0f;
            f->forceY = 0.0f;
            f->forceZ = 0.8f * 100.0f;
            f->pressure = 0.9f + n;
            f->thickness = 3.5f;
            f->length = 12.0f + n;
            f->diameter = 4.8f;
            f->holeIndex = 10 + n;
            f->color = nyArgb(10 * n, 20, 30);
        }
        ++n;
    }
    drill.partForces = {30, 50};
    clamp.forces = {{1, 2, 3}, {-4, 5.5f, 0}};
    clamp.thickness = 7.25f;
    // Fields the record does not hold.
    probe.result = 1.0f;
    hole.size = 5.0f;
    fastener.forceAbs = 3.0f;

    TermList read;
    // Round trip through the list text; every kind must read back as its own type.
    ASSERT_TRUE(readFixtureListText(listOf(written), read.terms));
    ASSERT_EQ(read.terms.size(), written.size());
    for (int i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        const nyThroughConnectionTerm& in = *written[i];
        const nyThroughConnectionTerm& out = *read.terms[i];
        EXPECT_EQ(out.type, in.type);
        EXPECT_EQ(out.name, in.name);
        EXPECT_TRUE(sameV3d(out.normal, in.normal));
        EXPECT_TRUE(sameV3d(out.pivotPosition, in.pivotPosition));
        EXPECT_EQ(out.partIndices, in.partIndices);
        ASSERT_EQ(out.posStart.size(), 2);
        ASSERT_EQ(out.posEnd.size(), 2);
        // Only posStart[1] and posEnd[0] are compared, after the sizes are checked above.
        EXPECT_TRUE(sameV3d(out.posStart[1], in.posStart[1]));
        EXPECT_TRUE(sameV3d(out.posEnd[0], in.posEnd[0]));
        if (const auto* f = dynamic_cast<const nyFixtureTerm*>(&in)) {
            const auto& g = dynamic_cast<const nyFixtureTerm&>(out);
            EXPECT_EQ(g.pressure, f->pressure);
            EXPECT_EQ(g.thickness, f->thickness);
            EXPECT_EQ(g.length, f->length);
            EXPECT_EQ(g.diameter, f->diameter);
            EXPECT_EQ(g.holeIndex, f->holeIndex);
        }
    }
    // The rivet, fastener and black fixture keep their colour.
    for (int i : {0, 1, 2}) {
        const auto& f = read.at<nyFixtureTerm>(i);
        EXPECT_EQ(f.color, dynamic_cast<nyFixtureTerm*>(written[i])->color);
        // As written, to the bit (0.6f * 100 is no 60).
        EXPECT_EQ(f.forceX, 0.6f * 100.0f);
        EXPECT_EQ(f.forceZ, 0.8f * 100.0f);
        // The force (60, 0, 80) has magnitude 100.
        EXPECT_EQ(f.forceN, 100.0f); // derived on reading
        EXPECT_EQ(f.forceAbs, 0.0f); // not in the record
    }
    // The drill's lines are its per-part forces along the normal; it keeps no colour.
    const auto& d = read.at<nyDrillTerm>(3);
    EXPECT_EQ(d.partForces, QVector<float>({30, 50}));
    // forceN 50 is the last part's force, taken from partForces {30, 50}.
    EXPECT_EQ(d.forceN, 50.0f);
    // The drill gets the default colour because its record has no colour line.
    EXPECT_EQ(d.color, nyArgb(170, 170, 31));
    const auto& c = read.at<nyClampTerm>(4);
    ASSERT_EQ(c.forces.size(), 2);
    EXPECT_TRUE(sameV3d(c.forces[1], {-4, 5.5f, 0}));
    EXPECT_EQ(c.thickness, 7.25f);
    // The probe result and the hole size are not in the record, so the read terms carry defaults
    // instead of 1.0 and 5.0.
    EXPECT_EQ(read.at<nyProbeTerm>(5).result, 3.4e38f);
    EXPECT_EQ(read.at<nyHoleTerm>(6).size, 0.1f);
    // Written again, the terms give the same bytes.
    EXPECT_EQ(listOf(read.terms), listOf(written));
}

TEST(FixtureTextRecord, ADrillMovedAfterItsRecordIsReadStartsAsTheLiveOne)
{
    // Placed through two parts, the drill's force sits on the first one; its record keeps the
    // per-part forces, not the normal force (read back as the last part's).
    nyDrillTerm live;
    // The live drill's force 40 lies on the first part, and its second part has 0.
    live.partIndices = {2, 0};
    live.posStart = {{1, 2, 3}, {4, 5, 6}};
    live.posEnd = {{1, 2, 2.5f}, {4, 5, 5.5f}};
    live.normal = {0, 0, 1};
    live.forceN = 40.0f;
    live.partForces = {40.0f, 0.0f};
    TermList read;
    ASSERT_TRUE(readFixtureListText(listOf({&live}), read.terms));
    ASSERT_EQ(read.terms.size(), 1);
    auto& reopened = read.at<nyDrillTerm>(0);
    // The reopened drill's forceN comes from the last part, 0, not 40; only partForces match the
    // live drill.
    ASSERT_EQ(reopened.partForces, live.partForces);

    // Moved to a hole through other parts: the same start either way.
    nyHoleTerm other;
    other.partIndices = {1, 3, 4};
    other.posStart = other.posEnd = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}};
    // copyHolePartStack fits both drills to the three-part hole. The first part keeps its 40 and
    // the new parts get 0, giving the same result for both drills.
    copyHolePartStack(&live, &other);
    copyHolePartStack(&reopened, &other);
    EXPECT_EQ(live.partForces, QVector<float>({40, 0, 0}));
    EXPECT_EQ(reopened.partForces, live.partForces);
}

TEST(FixtureTextRecord, EdgeCasesOfReading)
{
    // Without a colour line the default colour is used and the next record still reads.
    QByteArray noColor = kLibraryFastenerRecord;
    // Without its colour line, the first record must not consume the second record's lines.
    noColor.replace("color=170, 170, 31\r\n", "");
    QByteArray withColor = kLibraryFastenerRecord;
    withColor.replace("color=170, 170, 31", "color=255, 0, 0");
    {
        TermList read;
        ASSERT_TRUE(readFixtureListText("numFixtures=2\r\n" + noColor + withColor, read.terms));
        ASSERT_EQ(read.terms.size(), 2);
        EXPECT_EQ(read.at<nyFastenerTerm>(0).color, nyArgb(170, 170, 31));
        EXPECT_EQ(read.at<nyFastenerTerm>(1).color, nyArgb(255, 0, 0));
    }
    // A colour with an alpha reads back opaque.
    {
        nyRivetTerm rivet;
        // Alpha 0x80 with red 0xff; reading gives alpha 0xff.
        rivet.color = 0x80ff0000u;
        TermList read;
        ASSERT_TRUE(readFixtureListText(listOf({&rivet}), read.terms));
        EXPECT_EQ(read.at<nyRivetTerm>(0).color, 0xffff0000u);
    }
    // Forces near a whole number are snapped; others are kept.
    for (const auto& [line, forceN] :
         {std::pair<const char*, float>{"force=0, 0, 139.996", 140.0f},
          std::pair<const char*, float>{"force=0, 0, 139.98", 139.98f}}) {
        // 139.996 is 0.004 from 140 and snaps to it; 139.98 is 0.02 away and is kept.
        QByteArray text = kLibraryFastenerRecord;
        text.replace("force=0, 0, 140", line);
        TermList read;
        ASSERT_TRUE(readFixtureListText("numFixtures=1\r\n" + text, read.terms));
        EXPECT_EQ(read.at<nyFastenerTerm>(0).forceN, forceN);
    }
    // No parts: no part lines, empty lists.
    {
        nyFastenerTerm none;
        // A default fastener has no parts, so its record lists none.
        const QByteArray text = recordOf(none);
        EXPECT_FALSE(text.contains("partIndex"));
        TermList read;
        ASSERT_TRUE(readFixtureListText("numFixtures=1\r\n" + text, read.terms));
        EXPECT_EQ(read.terms[0]->partCount(), 0);
        EXPECT_TRUE(read.terms[0]->posStart.isEmpty());
    }
    // A non-numeric value reads as 0; a hand-edited colour is combined without clipping.
    {
        QByteArray text = kLibraryFastenerRecord;
        text.replace("diameter=3.2", "diameter=abc");
        text.replace("color=170, 170, 31", "color=1, 256, 2");
        TermList read;
        ASSERT_TRUE(readFixtureListText("numFixtures=1\r\n" + text, read.terms));
        EXPECT_EQ(read.at<nyFastenerTerm>(0).diameter, 0.0f);
        // Each channel is shifted into place and ORed without clipping. 256 << 8 is 0x10000, which
        // lands on red's lowest bit, so the result is 0xff010002.
        EXPECT_EQ(read.at<nyFastenerTerm>(0).color, 0xff000000u | (1u << 16) | (256u << 8) | 2u);
    }
    // Names are kept whole, also beyond 30 characters (a cut name is another fixture).
    {
        nyProbeTerm p30, p40;
        // Names of 30 and 40 characters both survive the round trip.
        p30.name = QString(30, QLatin1Char('a'));
        p40.name = QString(40, QLatin1Char('b'));
        TermList read;
        ASSERT_TRUE(readFixtureListText(listOf({&p30, &p40}), read.terms));
        EXPECT_EQ(read.terms[0]->name, p30.name);
        EXPECT_EQ(read.terms[1]->name, p40.name);
    }
    // Latin-1 names pass byte for byte.
    {
        nyProbeTerm p;
        // The two bytes above 0x7f must appear in the record as single bytes.
        p.name = QString::fromLatin1("Bohrung\xe4\xdf");
        EXPECT_TRUE(recordOf(p).contains("name=Bohrung\xe4\xdf\r\n"));
        TermList read;
        ASSERT_TRUE(readFixtureListText(listOf({&p}), read.terms));
        EXPECT_EQ(read.terms[0]->name, p.name);
    }
    // Text after the last counted record is ignored; a zero count reads nothing.
    {
        TermList read;
        // Only numFixtures records are read, so trailing text is never parsed.
        EXPECT_TRUE(readFixtureListText(
            "numFixtures=1\r\n" + kLibraryFastenerRecord + "garbage here", read.terms));
        EXPECT_EQ(read.terms.size(), 1);
        TermList none;
        // A count of 0 reads nothing, even when a record follows.
        EXPECT_TRUE(readFixtureListText("numFixtures=0\r\n" + kLibraryFastenerRecord, none.terms));
        EXPECT_TRUE(none.terms.isEmpty());
    }
}

TEST(FixtureTextRecord, MalformedRecordsAreRefused)
{
    const QByteArray good = kLibraryFastenerRecord;
    auto replaced = [&](const char* from, const char* to) {
        QByteArray text = good;
        text.replace(from, to);
        return text;
    };
    nyDrillTerm drill;
    // The drill record has no colour line, so this extra line stands where the next record's type
    // line should be.
    QByteArray drillWithColor = recordOf(drill) + "color=1, 2, 3\r\n";
    // Every row must fail. readBeforeFailure counts the records read before the bad one: two for a
    // count of 3 with two records, and one for the drill before the stray colour line.
    const struct
    {
        const char* what;
        QByteArray text;
        int readBeforeFailure;
    } rows[] = {
        {"lower-case type", "numFixtures=1\r\n" + replaced("type=FASTENER", "type=rivet"), 0},
        {"unknown type", "numFixtures=1\r\n" + replaced("type=FASTENER", "type=SCREW"), 0},
        {"first key not type", "numFixtures=1\r\n" + replaced("type=FASTENER", "kind=FASTENER"), 0},
        {"missing key", "numFixtures=1\r\n" + replaced("pressure=0.9\r\n", ""), 0},
        {"misspelled key", "numFixtures=1\r\n" + replaced("normal=", "Normal="), 0},
        {"keys out of order",
         "numFixtures=1\r\n" + replaced("length=20\r\ndiameter=3.2", "diameter=3.2\r\nlength=20"),
         0},
        {"blank in name", "numFixtures=1\r\n" + replaced("name=41-32", "name=41 32"), 0},
        {"comma in name", "numFixtures=1\r\n" + replaced("name=41-32", "name=41,32"), 0},
        {"empty name", "numFixtures=1\r\n" + replaced("name=41-32-00-17-", "name="), 0},
        {"more parts than written", "numFixtures=1\r\n" + replaced("numParts=1", "numParts=3"), 0},
        {"count beyond the records", "numFixtures=3\r\n" + good + good, 2},
        {"colour after a drill", "numFixtures=2\r\n" + drillWithColor + good, 1},
        {"no numFixtures", "numfixtures=1\r\n" + good, 0},
        {"empty file", QByteArray(), 0},
        {"cut record", "numFixtures=1\r\n" + good.left(good.indexOf("holeIndex")), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TermList read;
        // Each row is refused, and the list keeps exactly the terms read before the failure.
        EXPECT_FALSE(readFixtureListText(row.text, read.terms));
        EXPECT_EQ(read.terms.size(), row.readBeforeFailure);
    }
    // An over-long key is cut to 30 characters and so no longer matches.
    TermList longKey;
    EXPECT_FALSE(readFixtureListText(
        "numFixtures=1\r\n" + replaced("pivotPosition=", "pivotPositionxxxxxxxxxxxxxxxxxxxxxxx="),
        longKey.terms));
}

TEST(FixtureTextRecord, TermTypeAndKindFilter)
{
    // readTermType looks only at a leading type line. Key and value are case-sensitive, and
    // anything else, including empty text, gives -1.
    EXPECT_EQ(readTermType("type=DRILL\r\nname=x"), FIXTURE_DRILL);
    EXPECT_EQ(readTermType("type=BLACKFIX"), FIXTURE_BLACKFIX);
    EXPECT_EQ(readTermType("type=HOLE"), FIXTURE_HOLE);
    EXPECT_EQ(readTermType("Type=HOLE"), -1);
    EXPECT_EQ(readTermType("type=Hole"), -1);
    EXPECT_EQ(readTermType(""), -1);

    // A list that admits only inserted kinds refuses a clamp and keeps what it read before.
    nyRivetTerm rivet;
    nyClampTerm clamp;
    const QByteArray text = listOf({&rivet, &clamp});
    // Admits only rivets, fasteners and drills.
    const auto insertedOnly = [](int type) {
        return type == FIXTURE_RIVET || type == FIXTURE_FASTENER || type == FIXTURE_DRILL;
    };
    TermList read;
    // The filter refuses the clamp, so the read fails but keeps the rivet read before it.
    EXPECT_FALSE(readFixtureListText(text, read.terms, insertedOnly));
    ASSERT_EQ(read.terms.size(), 1);
    EXPECT_EQ(read.terms[0]->type, FIXTURE_RIVET);
    TermList all;
    // Without a filter, both kinds read.
    EXPECT_TRUE(readFixtureListText(text, all.terms));
    EXPECT_EQ(all.terms.size(), 2);
}

TEST(FixtureTextRecord, ReadsWholeFiles)
{
    nyTestDir dir;
    ASSERT_TRUE(dir.write("fixlib.dat", "numFixtures=1\r\n" + kLibraryFastenerRecord));
    TermList read;
    // A file holding the same list text reads the same way.
    ASSERT_TRUE(readFixtureListFile(dir.file("fixlib.dat"), read.terms));
    ASSERT_EQ(read.terms.size(), 1);
    EXPECT_EQ(read.terms[0]->name, "41-32-00-17-");
    TermList missing;
    // A missing file fails and adds no terms.
    EXPECT_FALSE(readFixtureListFile(dir.file("absent.dat"), missing.terms));
    EXPECT_TRUE(missing.terms.isEmpty());
}
