/*
 * Tests the text conversions shared by script lines, records and project files. Reals are written
 * in general notation with the fewest digits that read back to the same float. Numbers and the
 * names of fixture types, selection modes and geometry types are read back, and vectors, matrices
 * and their lists are written and read. Each test writes with one function and reads with its
 * pair, then checks the exact text and, for malformed input, the result and what the reader left
 * in its output.
 */
#include "commands/nyScriptText.h"
#include "core/nyTokenizer.h"
#include "scene/nyTermTextRecord.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Converts to std::string so that EXPECT_EQ compares and prints plain text.
std::string s(const QString& text)
{
    return text.toStdString();
}

TEST(nyScriptText, RealsInGeneralNotation)
{
    // With six significant digits as the default, 1234560 gives "1.23456e+06" because its seventh
    // digit is zero, while 123456.7f needs a seventh digit to read back as the same float.
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        {0.5f, "0.5"},         {1.0f, "1"},           {-2.0f, "-2"},
        {0.00001f, "1e-05"},   {3.4e38f, "3.4e+38"},  {-0.0f, "0"},
        {0.0001f, "0.0001"},   {123456.0f, "123456"}, {1234560.0f, "1.23456e+06"},
        {100000.0f, "100000"}, {1.5e-7f, "1.5e-07"},
        // Where six digits would move the float, the fewest that give it back.
        {123456.7f, "123456.7"}, {1234567.0f, "1234567"}, {-0.099999994f, "-0.099999994"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(scriptRealText(c.value)), c.text) << c.value;
}

// A real written to a log line, a record or a project file reads back as the same float, to
// the bit, through every reader of the program: the script's and the records' tokenizer.
TEST(nyScriptText, RealsReadBackToTheBit)
{
    // The values sit at edges: the extremes, subnormals such as FLT_TRUE_MIN, both zeros, and
    // 16777217.0f, which as a float is 16777216 because 2^24+1 does not fit the 24-bit
    // significand.
    const float values[] = {
        -0.099999994f, 0.1f, -0.1f, 1e-7f, 123456.79f, 16777217.0f, 0.30000001f, 2.0f / 3.0f,
        FLT_MAX, -FLT_MAX, FLT_MIN, std::nextafter(FLT_MIN, 0.0f), FLT_TRUE_MIN,
        -FLT_TRUE_MIN, FLT_EPSILON, 1.0f + FLT_EPSILON, 3.4e38f, 0.0f, -0.0f, 100.0f / 3.0f,
        std::nextafter(-0.1f, 0.0f), std::nextafter(1e-5f, 1.0f), 9.99999944e-11f};
    // Compares raw bit patterns, so a -0.0f read where 0.0f is expected fails even though the two
    // compare equal.
    const auto bits = [](float f) {
        quint32 b = 0;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    for (float value : values) {
        // A negative zero is written as 0 and comes back as the zero it equals.
        const float expected = value == 0.0f ? 0.0f : value;
        const QString text = scriptRealText(value);
        EXPECT_EQ(bits(scriptRealFromText(text)), bits(expected)) << s(text);
        // The records' reader keeps 15 bytes of a token: every text fits.
        const QByteArray record = nyTermTextRecord::formatReal(value);
        EXPECT_LE(record.size(), 15) << record.constData();
        // Preset to -1 so that a reader which leaves its output untouched shows up as a mismatch.
        float read = -1.0f;
        readTokenFloat(record.constData(), read);
        EXPECT_EQ(bits(read), bits(expected)) << record.constData();
        EXPECT_EQ(record, text.toLatin1());
    }
    // A seeded sweep over the whole range of float bit patterns.
    quint32 state = 19u;
    for (int i = 0; i < 20000; ++i) {
        // Linear congruential step that wraps modulo 2^32 through unsigned overflow; each state is
        // reused as a float's bits, so the sweep is deterministic and covers exponents across the
        // range.
        state = state * 1664525u + 1013904223u;
        float value = 0.0f;
        std::memcpy(&value, &state, sizeof value);
        // Infinities, NaNs and zeros are skipped; the zeros and their sign are covered above.
        if (!std::isfinite(value) || value == 0.0f)
            continue;
        const QByteArray record = nyTermTextRecord::formatReal(value);
        float read = 0.0f;
        readTokenFloat(record.constData(), read);
        // ASSERT stops at the first failing pattern instead of reporting thousands.
        ASSERT_EQ(bits(read), bits(value)) << record.constData();
        ASSERT_EQ(bits(scriptRealFromText(QString::fromLatin1(record))), bits(value))
            << record.constData();
    }
}

TEST(nyScriptText, NumbersRead)
{
    // Out-of-range values, non-numbers, trailing characters, a decimal comma, nan, inf and the
    // empty text all read as 0; surrounding blanks and a leading "+" are accepted.
    const struct
    {
        const char* text;
        float value;
    } reals[] = {
        {" 2.5 ", 2.5f}, {"-3.4e+38", -3.4e38f}, {"1e+39", 0.0f}, {"-1e+39", 0.0f},
        {"abc", 0.0f},   {"1,5", 0.0f},          {"1.5x", 0.0f},  {"nan", 0.0f},
        {"inf", 0.0f},   {"+7", 7.0f},           {"", 0.0f},
    };
    for (const auto& c : reals)
        EXPECT_EQ(scriptRealFromText(c.text), c.value) << c.text;

    // 2147483648 is one past INT_MAX, so it reads as 0 rather than wrapping.
    const struct
    {
        const char* text;
        int value;
    } ints[] = {
        {" 42 ", 42}, {"-2147483648", INT_MIN}, {"2147483648", 0}, {"1.5", 0}, {"x", 0},
    };
    for (const auto& c : ints)
        EXPECT_EQ(scriptIntFromText(c.text), c.value) << c.text;
    // The unsigned reader accepts up to 2^32-1; a negative value or 2^32 gives 0.
    EXPECT_EQ(scriptUIntFromText("4294967295"), 4294967295u);
    EXPECT_EQ(scriptUIntFromText("-1"), 0u);
    EXPECT_EQ(scriptUIntFromText("4294967296"), 0u);
}

TEST(nyScriptText, NameTables)
{
    // A type outside the table writes the undefined name, but reading that name gives -1 here and
    // 0 for selection modes and geometry types.
    EXPECT_EQ(s(fixtureTypeToScriptName(1)), "FIXTURE_FASTENER");
    EXPECT_EQ(s(fixtureTypeToScriptName(6)), "Fixture type undefined"); // a black fix
    EXPECT_EQ(s(fixtureTypeToScriptName(-1)), "Fixture type undefined");
    EXPECT_EQ(fixtureTypeFromScriptName("Fixture type undefined"), -1);
    EXPECT_EQ(fixtureTypeFromScriptName("FIXTURE_HOLE"), 5);
    // Reading is exact: neither case folding nor trimming applies.
    EXPECT_EQ(fixtureTypeFromScriptName("fixture_hole"), -1);
    EXPECT_EQ(fixtureTypeFromScriptName(" FIXTURE_HOLE"), -1);

    EXPECT_EQ(s(selectionModeToScriptName(4)), "SELECTION_MODE_CLAMP_GROUP");
    EXPECT_EQ(s(selectionModeToScriptName(5)), "Scene selection mode undefined");
    EXPECT_EQ(s(selectionModeToScriptName(-1)), "Scene selection mode undefined");
    EXPECT_EQ(selectionModeFromScriptName("SELECTION_MODE_FFE_GROUP"), 2);
    EXPECT_EQ(selectionModeFromScriptName("Scene selection mode undefined"), 0);

    EXPECT_EQ(s(geometryTypeToScriptName(3)), "3D");
    EXPECT_EQ(s(geometryTypeToScriptName(9)), "Undefined geometry type");
    EXPECT_EQ(geometryTypeFromScriptName("2D"), 2);
    EXPECT_EQ(geometryTypeFromScriptName("4D"), 0);

    EXPECT_EQ(s(quotedFixtureTypeName(2)), "\"FIXTURE_CLAMP\"");
    EXPECT_EQ(s(quotedSelectionModeName(1)), "\"SELECTION_MODE_HOLE_GROUP\"");
}

TEST(nyScriptText, PointWrittenAndReadBack)
{
    const QString text = writeVector3Text({2.5f, 0.00001f, -2.0f}, "Normal", true);
    EXPECT_EQ(s(text), "\"Normal(2.5, 1e-05, -2)\"");
    // Preset to 9s so that an unread coordinate would show.
    nyV3d p = {9, 9, 9};
    ASSERT_TRUE(readVector3Text(text, "Normal", p, true));
    EXPECT_EQ(p.x, 2.5f);
    EXPECT_EQ(p.y, 0.00001f);
    EXPECT_EQ(p.z, -2.0f);
    // A coordinate that six digits would round comes back as it was.
    ASSERT_TRUE(readVector3Text(writeVector3Text({1.2345678f, 0, 0}, "P", false), "P", p, false));
    EXPECT_EQ(p.x, 1.2345678f);
    // A coordinate beyond the float range reads as 0.
    ASSERT_TRUE(readVector3Text("P(1e+39, 1, 2)", "P", p, false));
    EXPECT_EQ(p.x, 0.0f);
}

TEST(nyScriptText, FlatReadersRefuseMalformedTexts)
{
    const char* refused[] = {
        "Normal(1, 2)",            // two coordinates
        "Normal(1, 2, 3, 4)",      // four
        "Normal (1, 2, 3)",        // a blank before "("
        "Normal(1, Normal(2, 3))", // nested
        "Normal(1, 2, 3))",        // a second ")"
        "Normal(1,2, 3)",          // a comma without a blank joins two items
        "Point(1, 2, 3)",          // another name
    };
    // Each refused text must leave p at 7, 8, 9: nothing is written unless the whole text parses.
    for (const char* text : refused) {
        nyV3d p = {7, 8, 9};
        EXPECT_FALSE(readVector3Text(text, "Normal", p, false)) << text;
        EXPECT_TRUE(p.x == 7 && p.y == 8 && p.z == 9) << text;
    }
    // What stands before the name stays with the first item.
    nyV3d p = {7, 8, 9};
    EXPECT_TRUE(readVector3Text("xNormal(1, 2, 3)", "Normal", p, false));
    // The first item becomes "xNormal(1", which is no number and reads as 0, yet the call
    // succeeds.
    EXPECT_TRUE(p.x == 0 && p.y == 2 && p.z == 3);
    // So do quotes that this call keeps.
    EXPECT_TRUE(readVector3Text("\"Normal(1, 2, 3)\"", "Normal", p, false));
    // The leading quote spoils the first item and the trailing quote the last, so x and z read 0.
    EXPECT_TRUE(p.x == 0 && p.y == 2 && p.z == 0);

    nyMatrix4Float m;
    m.m[0] = 5;
    // A matrix needs sixteen items; three are refused and m keeps its preset entry.
    EXPECT_FALSE(readMatrix4Text("Matrix4(1, 2, 3)", "Matrix4", m));
    EXPECT_EQ(m.m[0], 5.0f);
}

TEST(nyScriptText, IntAndBoolLists)
{
    QVector<int> values = {9};
    EXPECT_EQ(s(writeIntListText({}, "Indices", false)), "Indices()");
    ASSERT_TRUE(readIntListText("Indices()", "Indices", values));
    EXPECT_TRUE(values.isEmpty());

    ASSERT_TRUE(readIntListText("Indices(1,2)", "Indices", values));
    // Without a blank after the comma, "1,2" is a single item and reads as 0.
    EXPECT_EQ(values, QVector<int>{0}); // one item that is no number

    const QString quoted = writeIntListText({3, -1, 7}, "HoleIndices", true);
    EXPECT_EQ(s(quoted), "\"HoleIndices(3, -1, 7)\"");
    QVector<int> unquoted;
    ASSERT_TRUE(readIntListText(quoted, "HoleIndices", values));
    ASSERT_TRUE(readIntListText("HoleIndices(3, -1, 7)", "HoleIndices", unquoted));
    EXPECT_EQ(values, (QVector<int>{3, -1, 7}));
    EXPECT_EQ(unquoted, values);

    // An unsigned -1 is written as 4294967295, which does not read back as an int.
    const QString uints = writeUIntListText({-1, 3}, "Indices");
    EXPECT_EQ(s(uints), "\"Indices(4294967295, 3)\"");
    // 4294967295 exceeds INT_MAX, so the int reader gives 0 for it.
    ASSERT_TRUE(readIntListText(uints, "Indices", values));
    EXPECT_EQ(values, (QVector<int>{0, 3}));

    EXPECT_EQ(s(writeBoolListText({true, false}, "OldSelectedStates")),
              "\"OldSelectedStates(true, false)\"");
    QVector<bool> flags;
    ASSERT_TRUE(readBoolListText("OldSelectedStates(true, True,  true, false, true)",
                                 "OldSelectedStates", flags));
    // Only the exact item "true" is true: "True" differs in case and the double blank leaves "
    // true" with a leading blank.
    EXPECT_EQ(flags, (QVector<bool>{true, false, false, false, true}));
    EXPECT_FALSE(readBoolListText("States(true)", "OldSelectedStates", flags));
    // A wrong list name is refused and the earlier five flags stay.
    EXPECT_EQ(flags.size(), 5);
}

TEST(nyScriptText, PointListsFillDefaultsFromTheFailingItem)
{
    const QVector<nyV3d> points = {{1, 2, 3}, {4.5f, -5, 6}};
    const QString text = writeVector3ListText(points, "Points", true);
    EXPECT_EQ(s(text), "\"Points(Vector3(1, 2, 3), Vector3(4.5, -5, 6))\"");
    QVector<nyV3d> read;
    ASSERT_TRUE(readVector3ListText(text, "Points", "Vector3", read));
    ASSERT_EQ(read.size(), 2);
    EXPECT_TRUE(read[1].x == 4.5f && read[1].y == -5 && read[1].z == 6);

    ASSERT_FALSE(readVector3ListText("Points(Vector3(1, 2, 3), Vector3(4, 5), Vector3(7, 8, 9))",
                                     "Points", "Vector3", read));
    // The failing second item and every item after it are zero, while the first keeps what it
    // read.
    ASSERT_EQ(read.size(), 3);
    EXPECT_TRUE(read[0].x == 1 && read[0].y == 2 && read[0].z == 3);
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(read[i].x == 0 && read[i].y == 0 && read[i].z == 0) << i;

    // An empty list, and malformed brackets, leave the output as it was.
    const QVector<nyV3d> before = read;
    EXPECT_TRUE(readVector3ListText("Points()", "Points", "Vector3", read));
    EXPECT_FALSE(readVector3ListText("Points(Vector3(1, 2, 3)xy", "Points", "Vector3", read));
    EXPECT_FALSE(readVector3ListText("Points(", "Points", "Vector3", read));
    EXPECT_FALSE(readVector3ListText("Points(x", "Points", "Vector3", read));
    EXPECT_FALSE(readVector3ListText("Points(Points()", "Points", "Vector3", read));
    EXPECT_EQ(read.size(), before.size());
}

TEST(nyScriptText, MatrixListsFillIdentityFromTheFailingItem)
{
    nyMatrix4Float a;
    for (int i = 0; i < 16; ++i)
        a.m[i] = float(i) - 0.25f;
    const QString text = writeMatrix4ListText({a, a}, "Orientations");
    EXPECT_TRUE(text.startsWith("Orientations(Matrix4(-0.25, 0.75, 1.75,"));
    QVector<nyMatrix4Float> read;
    ASSERT_TRUE(readMatrix4ListText(text, "Orientations", "Matrix4", read));
    ASSERT_EQ(read.size(), 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(read[1].m[i], a.m[i]);

    QString broken = text;
    // ", 13.75" is entry 14 of the second matrix; removing its last occurrence leaves that matrix
    // fifteen items.
    broken.replace(broken.lastIndexOf(", 13.75"), 7, ""); // the second matrix loses an item
    ASSERT_FALSE(readMatrix4ListText(broken, "Orientations", "Matrix4", read));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].m[5], a.m[5]);
    // The second matrix, where reading failed, equals a default-constructed nyMatrix4Float, while
    // the first keeps its values.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(read[1].m[i], nyMatrix4Float().m[i]);
}

} // namespace
