/*
 * Checks the model objects that are built from parsed bulk-data card records: grid nodes, CORD1
 * and CORD2 coordinate systems, MAT materials and property groups. Each test first turns field
 * texts into a record with the card helper. It hands that record to fillFemNode or to a model
 * object's build, then checks whether the record is accepted, which values were derived, which
 * fixed-column text writeCard produces and how a binary record round-trips through a QBuffer.
 * Every binary read starts 4 bytes in, past the type word, because the caller reads that word.
 */
#include "fem/bdf/nyBdfCards.h"
#include "fem/model/nyCoordSystem.h"
#include "fem/model/nyFemGroup.h"
#include "fem/model/nyFemMaterial.h"
#include "fem/model/nyFemNode.h"

#include "nyTestDir.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace {

// A card record parsed from its field texts (entry 0 the card name).
template <typename Card> std::unique_ptr<Card> card(std::initializer_list<const char*> list)
{
    auto record = std::make_unique<Card>();
    const nyBdfFieldTexts texts(list.begin(), list.end());
    // A parse failure is a non-fatal expectation that names the card, so the record is still
    // returned and the calling test goes on with it.
    EXPECT_TRUE(record->parse(texts)) << list.begin()[0];
    return record;
}

// ---- grid points ----

TEST(FemNode, GridCoordinatesAndPermanentConstraints)
{
    // One row per GRID record: the field texts, whether fillFemNode accepts them and, when it
    // does, the expected constraint mask.
    struct Case
    {
        std::initializer_list<const char*> texts;
        bool accepted;
        int mask;
    };
    // Each component digit d sets bit 1 << (d - 1), so "246" gives 2 + 8 + 32 = 42 and "123456"
    // gives 63. A blank or absent CD gives mask 0. A blank inside the text, a digit above 6, a
    // nonzero CP, an id of 0 and a blank id are all refused.
    const Case cases[] = {
        {{"GRID", "4", "", "1.0", "", "3.0", "", "123456"}, true, 63},
        {{"GRID", "4", "0", "1.0", "", "3.0", "", "246"}, true, 2 + 8 + 32},
        {{"GRID", "4", "", "1.0", "", "3.0"}, true, 0},
        {{"GRID", "4", "", "1.0", "", "3.0", "", "1 3"}, false, 0},
        {{"GRID", "4", "", "1.0", "", "3.0", "", "7"}, false, 0},
        {{"GRID", "4", "5", "1.0", "", "3.0"}, false, 0}, // a CP the reader did not convert
        {{"GRID", "0", "", "1.0"}, false, 0},
        {{"GRID", "", "", "1.0"}, false, 0},
    };
    for (const Case& c : cases) {
        const auto grid = card<nyBdfElementGrid>(c.texts);
        nyFemNode node;
        // The record text in the message identifies which row failed.
        EXPECT_EQ(fillFemNode(node, *grid), c.accepted) << qPrintable(grid->recordText());
        if (c.accepted) {
            EXPECT_EQ(node.gridId, 4);
            EXPECT_EQ(node.x, 1.0f);
            // A blank X2 field reads as 0.
            EXPECT_EQ(node.y, 0.0f);
            EXPECT_EQ(node.z, 3.0f);
            EXPECT_EQ(node.constraintMask, c.mask);
        }
    }
    // An empty component text is valid, because it means no constraint. A text of "0" is not
    // valid.
    EXPECT_TRUE(isComponentText(QString()));
    EXPECT_TRUE(isComponentText(QStringLiteral("165")));
    EXPECT_FALSE(isComponentText(QStringLiteral("0")));
    nyFemNode node;
    // A non-digit adds nothing. The later check shows only '4' set a bit, giving 1 << 3 = 8.
    EXPECT_FALSE(node.addComponent(QLatin1Char('x')));
    EXPECT_TRUE(node.addComponent(QLatin1Char('4')));
    EXPECT_EQ(node.constraintMask, 8);
}

// ---- coordinate systems ----

TEST(CoordSystem, Cord1Checks)
{
    // With both triples given, the second CID (13) and grids 4 to 6 are kept. Triple index 2 is
    // past the end and returns null. A CORD1 system has no points() because grids define it, not
    // coordinates.
    nyCoordSystem1 both(COORD_CORD1R);
    ASSERT_TRUE(both.build(
        *card<nyBdfElementCord1R>({"CORD1R", "12", "1", "2", "3", "13", "4", "5", "6"})));
    EXPECT_EQ(both.name(), QStringLiteral("CORD1R12"));
    EXPECT_EQ(both.id(), 12);
    EXPECT_EQ(both.secondId(), 13);
    EXPECT_EQ(both.gridTriple(1)[0], 4);
    EXPECT_EQ(both.gridTriple(1)[2], 6);
    EXPECT_EQ(both.gridTriple(2), nullptr);
    EXPECT_EQ(both.points(), nullptr);

    nyCoordSystem1 one(COORD_CORD1C);
    ASSERT_TRUE(one.build(*card<nyBdfElementCord1C>({"CORD1C", "3", "1", "2", "3"})));
    // With one triple, the second id and the first slot of the second grid triple both read -1.
    EXPECT_EQ(one.secondId(), -1);
    EXPECT_EQ(one.gridIds()[3], -1);

    const std::initializer_list<const char*> failing[] = {
        {"CORD1R", "12", "1", "1", "3"},                      // G1A = G2A
        {"CORD1R", "12", "1", "2", "3", "", "4", "5", "6"},   // CIDB blank, G1B given
        {"CORD1R", "12", "1", "2", "3", "13", "4", "4", "6"}, // second triple repeats a grid
        {"CORD1R", "12", "1", "2", "3", "-1", "4", "5", "6"}, // CIDB not positive
        {"CORD1R", "0", "1", "2", "3"},                       // CID not positive
        {"CORD1R", "12", "1", "2"},                           // G3A missing
    };
    // Each failing record gets a fresh system, and the field count labels the failure.
    for (const auto& texts : failing) {
        nyCoordSystem1 system(COORD_CORD1R);
        EXPECT_FALSE(system.build(*card<nyBdfElementCord1R>(texts))) << texts.size();
    }
}

TEST(CoordSystem, Cord2Checks)
{
    nyCoordSystem2 system(COORD_CORD2R);
    ASSERT_TRUE(system.build(*card<nyBdfElementCord2R>(
        {"CORD2R", "12", "", "1.0", "0.0", "0.0", "", "", "", "0.0", "0.0", "1.0"})));
    // A blank RID is stored as reference 0.
    EXPECT_EQ(system.secondId(), 0);
    // points() holds nine floats: A, B and C, three coordinates each. p[8] is C's z.
    const float* p = system.points();
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[3], 0.0f); // all of B blank: the origin
    EXPECT_EQ(p[8], 1.0f);

    const std::initializer_list<const char*> failing[] = {
        {"CORD2R", "12", "3", "1.0", "0.0", "0.0", "0.", "0.", "1.", "1.", "1.", "0."}, // RID 3
        {"CORD2R", "12", "", "1.0", "0.0", "0.0", "0.", "0.", "1.", "1.", "0.", "0."},  // A = C
        {"CORD2R", "12", "0", "1.0", "2.0", "3.0", "1.", "2.", "3.", "0.", "0.", "1."}, // A = B
        {"CORD2R", "12"},                                                               // all 0
        {"CORD2R", "-2", "", "1.0", "0.0", "0.0", "0.", "0.", "1.", "1.", "1.", "0."},
    };
    for (const auto& texts : failing) {
        nyCoordSystem2 bad(COORD_CORD2R);
        EXPECT_FALSE(bad.build(*card<nyBdfElementCord2R>(texts))) << texts.size();
    }
}

TEST(CoordSystem, BinaryRecordsRoundTrip)
{
    nyCoordSystem2 system(COORD_CORD2R);
    ASSERT_TRUE(system.build(*card<nyBdfElementCord2R>(
        {"CORD2R", "12", "", "1.0", "2.0", "3.0", "4.", "5.", "6.", "7.", "8.", "10."})));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(system.writeBinary(&buffer));
    // In both records the name part is one byte longer than the name itself: "CORD2R12" takes 9
    // and "CORD1S2" takes 8. The tail is 9 floats × 4 = 36 bytes for CORD2 and 6 grid ids × 4 = 24
    // bytes for CORD1.
    EXPECT_EQ(buffer.size(), 65); // 4 + 4 + 9 + 4 + 4 + 4 + 36

    buffer.seek(4); // the caller reads the type
    nyCoordSystem2 copy(COORD_CORD2R);
    ASSERT_TRUE(copy.readBinary(&buffer));
    EXPECT_EQ(copy.name(), QStringLiteral("CORD2R12"));
    EXPECT_EQ(copy.id(), 12);
    EXPECT_EQ(copy.points()[8], 10.0f);

    nyCoordSystem1 grids(COORD_CORD1S);
    ASSERT_TRUE(grids.build(*card<nyBdfElementCord1S>({"CORD1S", "2", "7", "8", "9"})));
    QBuffer gridBuffer;
    gridBuffer.open(QIODevice::ReadWrite);
    grids.writeBinary(&gridBuffer);
    EXPECT_EQ(gridBuffer.size(), 4 + 4 + 8 + 4 + 4 + 4 + 24);

    // A truncated record is refused.
    QByteArray shortRecord = buffer.data().mid(4, 30);
    // These 30 bytes start after the type word and stop partway through the point floats, so
    // readBinary has to report the short read.
    QBuffer truncated(&shortRecord);
    truncated.open(QIODevice::ReadOnly);
    nyCoordSystem2 partial(COORD_CORD2R);
    EXPECT_FALSE(partial.readBinary(&truncated));
}

// ---- materials ----

TEST(FemMaterial, Mat1CompletionForEachPair)
{
    struct Case
    {
        const char* e;
        const char* g;
        const char* nu;
        bool completes;
        float expectedE, expectedG, expectedNu;
    };
    // Worked rows. E 2600 with NU 0.3 gives G = 2600 / (2 × 1.3) = 1000. G 1000 with NU 0.3 gives
    // E = 2 × 1000 × 1.3 = 2600. E with G gives NU = 2600 / (2 × 1000) − 1 = 0.3. With only one
    // given value, complete() fails and the values stay as parsed, with zeros where blank.
    const Case cases[] = {
        {"2600.", "", "0.3", true, 2600.0f, 2600.0f / ((0.3f + 1.0f) * 2.0f), 0.3f},
        {"", "1000.", "0.3", true, 2.0f * 1000.0f * 1.3f, 1000.0f, 0.3f},
        {"2600.", "1000.", "", true, 2600.0f, 1000.0f, 2600.0f / 1000.0f * 0.5f - 1.0f},
        {"2600.", "1000.", "0.", true, 2600.0f, 1000.0f, 0.3f},  // NU = 0 counts as missing
        {"2600.", "1000.", "0.4", true, 2600.0f, 1000.0f, 0.4f}, // all given: kept
        {"2600.", "", "", false, 2600.0f, 0.0f, 0.0f},
        {"", "", "0.3", false, 0.0f, 0.0f, 0.3f},
    };
    for (const Case& c : cases) {
        nyFemMaterial1 material;
        // build succeeds even when complete() later reports that a pair is missing.
        ASSERT_TRUE(material.build(*card<nyBdfElementMat1>({"MAT1", "12", c.e, c.g, c.nu})));
        EXPECT_EQ(material.complete(), c.completes) << c.e << " " << c.g << " " << c.nu;
        EXPECT_FLOAT_EQ(material.values()[0], c.expectedE);
        EXPECT_FLOAT_EQ(material.values()[1], c.expectedG);
        EXPECT_FLOAT_EQ(material.values()[2], c.expectedNu);
    }
    // Confirms the rows agree with each other: E 2600 and NU 0.3 give exactly the G 1000 used in
    // the other rows.
    EXPECT_FLOAT_EQ(2600.0f / ((0.3f + 1.0f) * 2.0f), 1000.0f);
}

TEST(FemMaterial, BuildNamesLabelsAndCardBytes)
{
    nyFemMaterial1 mat1;
    ASSERT_TRUE(mat1.build(*card<nyBdfElementMat1>({"MAT1", "7", "2.0+5", "8.0+4", "0.25"})));
    EXPECT_EQ(mat1.name(), QStringLiteral("Material7"));
    QByteArray out;
    mat1.writeCard(out);
    // MAT1 is written in large-field form, with 16-column fields and exponents written without an
    // 'E' ("2.000000+05"). A "*" continuation line with a blank field follows it.
    EXPECT_EQ(out, QByteArray("MAT1*   7               2.000000+05     8.000000+04     "
                              "2.500000-01     \r\n*                       \r\n"));
    EXPECT_EQ(mat1.labels().size(), 3);
    EXPECT_EQ(mat1.labels()[0], QStringLiteral("E  (Pa)"));

    nyFemMaterial1 zeroId;
    // An id of 0 is refused.
    EXPECT_FALSE(zeroId.build(*card<nyBdfElementMat1>({"MAT1", "0", "1."})));

    // MAT9: the 21 stiffness terms and RHO.
    nyBdfFieldTexts texts = {"MAT9", "31"};
    QList<QByteArray> numbers;
    for (int i = 1; i <= 22; ++i)
        numbers << QByteArray::number(i) + '.';
    for (const QByteArray& n : numbers)
        texts.emplace_back(n.constData(), size_t(n.size()));
    nyBdfElementMat9 record;
    ASSERT_TRUE(record.parse(texts));
    nyFemMaterial9 mat9;
    ASSERT_TRUE(mat9.build(record));
    EXPECT_EQ(mat9.name(), QStringLiteral("Material31"));
    ASSERT_EQ(mat9.valueCount(), 22);
    // The 22nd value, RHO, is the last slot, so values()[21] is 22.
    EXPECT_EQ(mat9.values()[21], 22.0f);
    EXPECT_EQ(mat9.labels().size(), 22);
    EXPECT_EQ(mat9.labels()[1], QStringLiteral("S12 (Pa)"));
    EXPECT_EQ(mat9.labels()[20], QStringLiteral("S66 (Pa)"));

    nyFemMaterial8 mat8;
    // Labels are available before build, on an empty object.
    EXPECT_EQ(mat8.labels()[2], QStringLiteral("Nu12    "));
    nyFemMaterial2 mat2;
    EXPECT_EQ(mat2.labels()[6], QStringLiteral("Mass Density (Pa)"));

    // Binary record: kind, name, id, count, values; read back after the kind.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    mat1.writeBinary(&buffer);
    // The trailing 16 bytes are four 4-byte values: a MAT1 record carries four values, one more
    // than this test checks.
    EXPECT_EQ(buffer.size(), 4 + 4 + 10 + 4 + 4 + 16);
    buffer.seek(4);
    nyFemMaterial1 copy;
    ASSERT_TRUE(copy.readBinary(&buffer));
    EXPECT_EQ(copy.id(), 7);
    EXPECT_EQ(copy.values()[2], 0.25f);
    buffer.seek(4);
    nyFemMaterial8 tooSmall; // 7 values, the record holds 4: accepted
    EXPECT_TRUE(tooSmall.readBinary(&buffer));
}

// ---- property groups ----

TEST(FemGroup, BuildChecks)
{
    nyTestDir dir;
    struct Case
    {
        std::unique_ptr<nyFemGroup> group;
        std::unique_ptr<nyBdfElementAbstract> record;
        bool builds;
        const char* what;
    };
    // Each row pairs a fresh group with a record the helper must parse, so any refusal comes from
    // build. Worked beam rows: I1 2, I2 3 and I12 3 give 9 > 6 and are refused, while I12 2 gives
    // 4 ≤ 6 and builds. A negative shell offset builds, but a negative PROD mass field is refused.
    Case cases[] = {
        {std::make_unique<nyFemGroupShell>(),
         card<nyBdfElementPShell>({"PSHELL", "5", "3", "-0.1"}), false, "negative thickness"},
        {std::make_unique<nyFemGroupShell>(),
         card<nyBdfElementPShell>({"PSHELL", "5", "3", "1.", "0"}), false, "MID2 0"},
        {std::make_unique<nyFemGroupShell>(),
         card<nyBdfElementPShell>({"PSHELL", "5", "3", "1.", "", "", "", "", "", "-0.5"}), true,
         "negative offset"},
        {std::make_unique<nyFemGroupRod>(),
         card<nyBdfElementPRod>({"PROD", "1", "2", "1.0", "", "", "-1.0"}), false,
         "negative rod mass"},
        {std::make_unique<nyFemGroupRod>(),
         card<nyBdfElementPRod>({"PROD", "1", "2", "1.0", "", "", "2.0"}), true, "rod mass"},
        {std::make_unique<nyFemGroupSolid>(), card<nyBdfElementPSolid>({"PSOLID", "1", "0"}), false,
         "solid without material"},
        {std::make_unique<nyFemGroupSolid>(), card<nyBdfElementPSolid>({"PSOLID", "1", "2", "-1"}),
         false, "negative CORDM"},
        {std::make_unique<nyFemGroupBeam>(),
         card<nyBdfElementPbeam>({"PBEAM", "1", "2", "1.", "2.", "3.", "3."}), false,
         "I12 squared above I1 I2"},
        {std::make_unique<nyFemGroupBeam>(),
         card<nyBdfElementPbeam>({"PBEAM", "1", "2", "1.", "2.", "3.", "2."}), true, "beam"},
        {std::make_unique<nyFemGroupBeam>(),
         card<nyBdfElementPbeam>({"PBEAM", "1", "2", "1.", "2.", "3.", "2.", "", "", "",
                                  "",      "",  "",  "",   "",   "",   "",   "", "", "1.0"}),
         false, "end B without SO"},
        {std::make_unique<nyFemGroupBush>(),
         card<nyBdfElementPBush>({"PBUSH", "3", "K", "1.", "2.", "3.", "", "5.", "6.", "", "RCV",
                                  "1.", "1.", "1.", "1."}),
         false, "bush missing K4"},
        {std::make_unique<nyFemGroupBush>(),
         card<nyBdfElementPBush>({"PBUSH", "3", "K", "1.", "2.", "3.", "4.", "5.", "6.", "", "RCV",
                                  "1.", "1.", "1.", "1."}),
         true, "bush"},
        {std::make_unique<nyFemGroupFast>(),
         card<nyBdfElementPFast>({"PFAST", "4", "0.", "", "", "1.", "1.", "1."}), false,
         "fastener diameter 0"},
        {std::make_unique<nyFemGroupFast>(), card<nyBdfElementPFast>({"PFAST", "4", "5.", "-2"}),
         false, "MCID below -1"},
        {std::make_unique<nyFemGroupFast>(), card<nyBdfElementPFast>({"PFAST", "4", "5.", "", "2"}),
         false, "MFLAG 2"},
        {std::make_unique<nyFemGroupBar>(), card<nyBdfElementPBar>({"PBAR", "4", "2", "1.", "-1."}),
         false, "negative I1"},
    };
    // The row's description labels a mismatch.
    for (Case& c : cases)
        EXPECT_EQ(c.group->build(*c.record), c.builds) << c.what;
}

TEST(FemGroup, ParametersNamesAndWarningsFile)
{
    nyTestDir dir;
    // A warnings file from before is written first, and it must be gone after a clean shell build.
    ASSERT_TRUE(dir.write(QStringLiteral("__BDFreadWarnings.log"), "old"));
    nyFemGroupShell shell;
    ASSERT_TRUE(shell.build(*card<nyBdfElementPShell>({"PSHELL", "5", "3", "1.0", "", "", "4"})));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("__BDFreadWarnings.log"))));
    // The id is zero-padded to two digits: 5 gives "Group05", 7 gives "Group07", and 1234 stays
    // "Group1234".
    EXPECT_EQ(shell.name(), QStringLiteral("Group05"));
    // The integers are MID1 to MID4, with a blank MID read as -1. Here MID1 is 3 and MID3 is 4.
    EXPECT_EQ(shell.integers(), QVector<int32_t>({3, -1, 4, -1}));
    EXPECT_EQ(shell.reals()[0], 1.0f);

    nyFemGroupRod rod;
    ASSERT_TRUE(
        rod.build(*card<nyBdfElementPRod>({"PROD", "1234", "2", "1.5", "0.5", "0.25", "9."})));
    EXPECT_EQ(rod.name(), QStringLiteral("Group1234"));
    // The reals are A, J and C. The sixth field (9.) is not among them.
    EXPECT_EQ(rod.reals(), QVector<float>({1.5f, 0.5f, 0.25f}));

    nyFemGroupBar bar;
    ASSERT_TRUE(bar.build(
        *card<nyBdfElementPBar>({"PBAR", "7", "2", "1.", "2.", "3.", "4.", "", "", "0.5", "0.5"})));
    EXPECT_EQ(bar.valueCount(), 6);
    EXPECT_EQ(bar.name(), QStringLiteral("Group07"));

    nyFemGroupBeam beam;
    ASSERT_TRUE(beam.build(*card<nyBdfElementPbeam>(
        {"PBEAM", "1", "2", "1.", "2.", "3.", "0.5", "",   "",   "",   "",
         "",      "",  "",  "",   "",   "",   "YES", "1.", "1.", "2.", "3."})));
    // The SO keyword is recognised, and reals end with the last given field, so reals[17] is 3.
    EXPECT_EQ(beam.so(), BDF_KEYWORD_YES);
    EXPECT_EQ(beam.valueCount(), 18);
    EXPECT_EQ(beam.reals()[17], 3.0f);

    nyFemGroupFast fast;
    ASSERT_TRUE(fast.build(*card<nyBdfElementPFast>({"PFAST", "4", "5.", "", "1", "10."})));
    // A blank MID and a blank MCID both read -1. reals[1] is the field after the diameter.
    EXPECT_EQ(fast.materialId(), -1);
    EXPECT_EQ(fast.mcid(), -1);
    EXPECT_EQ(fast.mflag(), 1);
    EXPECT_EQ(fast.reals()[1], 10.0f);
}

TEST(FemGroup, CardBytes)
{
    nyTestDir dir;
    // MID1 = MID2 = MID3 = MID4 and only T: four values after MID1, 12I/T**3 left empty.
    nyFemGroupShell shell;
    ASSERT_TRUE(shell.build(
        *card<nyBdfElementPShell>({"PSHELL", "5", "3", "1.0", "3", "", "3", "", "", "", "", "3"})));
    QByteArray out;
    shell.writeCard(out);
    // Reals are written with four decimals in 8 columns, and a line ends with CR LF.
    EXPECT_EQ(out, QByteArray("PSHELL  5       3       1.0000  3               3       \r\n"));

    // An offset needs the continuation line.
    nyFemGroupShell offset;
    ASSERT_TRUE(offset.build(
        *card<nyBdfElementPShell>({"PSHELL", "12", "2", "0.5", "", "", "", "", "", "-0.25"})));
    out.clear();
    offset.writeCard(out);
    // The first line is padded to all eight fields so that Z1 can begin the continuation line.
    EXPECT_EQ(out, QByteArray("PSHELL  12      2       0.5000                                  "
                              "        \r\n        -0.2500 \r\n"));

    nyFemGroupSolid solid;
    ASSERT_TRUE(solid.build(*card<nyBdfElementPSolid>({"PSOLID", "2", "9", "4"})));
    out.clear();
    solid.writeCard(out);
    EXPECT_EQ(out, QByteArray("PSOLID  2       9       4       \r\n"));

    nyFemGroupRod rod;
    ASSERT_TRUE(rod.build(*card<nyBdfElementPRod>({"PROD", "3", "9", "2.5", "", "0.125"})));
    out.clear();
    rod.writeCard(out);
    // PROD ids are right-aligned in their 8 columns, and so are PBAR ids, while PSHELL and PSOLID
    // ids are left-aligned. A blank J becomes 8 blanks.
    EXPECT_EQ(out, QByteArray("PROD           3       92.5000          0.1250  \r\n"));

    nyFemGroupBush bush;
    ASSERT_TRUE(
        bush.build(*card<nyBdfElementPBush>({"PBUSH", "8", "K", "1.", "2.", "3.", "4.", "5.", "6.",
                                             "", "RCV", "1.", "1.", "1.", "1."})));
    out.clear();
    bush.writeCard(out);
    // The continuation line starts with two blank 8-column fields before "RCV".
    EXPECT_EQ(out, QByteArray("PBUSH   8       K       1.0000  2.0000  3.0000  4.0000  5.0000  "
                              "6.0000  \r\n                RCV     1.0000  1.0000  1.0000  "
                              "1.0000  \r\n"));

    nyFemGroupBar bar;
    ASSERT_TRUE(bar.build(*card<nyBdfElementPBar>({"PBAR", "4", "2", "1.", "2.", "3.", "4.", "", "",
                                                   "0.5", "", "", "", "", "", "", "", "7."})));
    out.clear();
    bar.writeCard(out);
    // C1 (0.5) fills the first continuation line, padded to full width. The 7.0 value needs a
    // second continuation line.
    EXPECT_EQ(out, QByteArray("PBAR           4       21.0000  2.0000  3.0000  4.0000  \r\n"
                              "        0.5000                                                  "
                              "        \r\n        7.0000  \r\n"));
}

TEST(FemGroup, BinaryRecords)
{
    nyFemGroupSolid solid;
    ASSERT_TRUE(solid.build(*card<nyBdfElementPSolid>({"PSOLID", "2", "9", "4"})));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    solid.writeBinary(&buffer);
    // type, name "Group02", id, 1 integer, 0 reals, two further fields, CORDM.
    EXPECT_EQ(buffer.size(), 4 + 4 + 8 + 4 + 4 + 4 + 4 + 4 + 4 + 4);
    buffer.seek(4);
    nyFemGroupSolid copy;
    ASSERT_TRUE(copy.readBinary(&buffer));
    // MID and CORDM come back from the record that the solid wrote.
    EXPECT_EQ(copy.materialId(), 9);
    EXPECT_EQ(copy.cordm(), 4);
    buffer.seek(4);
    nyFemGroupRod rod; // one integer like a solid but three reals: refused
    EXPECT_FALSE(rod.readBinary(&buffer));
}

} // namespace
