#include "fem/bdf/nyBdfField.h"

#include "core/nyRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct RealCase
{
    const char* text;
    float value;
};

TEST(BdfRealSyntax, ReadsNastranForms)
{
    const RealCase cases[] = {
        {"1.5-3", 0.0015f}, {"-2.+4", -20000.0f}, {"1.-3", 0.001f},    {".5-3", 0.0005f},
        {"-.5", -0.5f},     {"1.5E-3", 0.0015f},  {"1.5e-3", 0.0015f}, {"  2.5  ", 2.5f},
        {"7", 7.0f},        {"+3.25", 3.25f},     {"1.5+2", 150.0f},   {"-1.5E+2", -150.0f},
    };
    for (const RealCase& c : cases) {
        bool error = true;
        EXPECT_FLOAT_EQ(parseBdfReal(c.text, error), c.value) << c.text;
        EXPECT_FALSE(error) << c.text;
    }
}

TEST(BdfRealSyntax, ForbiddenCharactersSetTheErrorAndGiveZero)
{
    const char* cases[] = {"1.5D3", "1.5 3", "1..5", "1E5.0", "1E5E2", "12,5", "abc", "1.5\t3"};
    for (const char* text : cases) {
        bool error = false;
        EXPECT_EQ(parseBdfReal(text, error), 0.0f) << text;
        EXPECT_TRUE(error) << text;
    }
}

// A text that forms no number, or a value beyond the float range, is refused: read as 0 it
// would move a grid or thin a shell without a word.
TEST(BdfRealSyntax, TextsThatFormNoNumberOrOverflowAreRefused)
{
    const char* refused[] = {
        "5-", "1+2+3", "E",      ".",       "1e39", "1.5E", "+",   "1.5E+",         "-",
        "E5", "1-",    "1.0+39", "-1.E+40", "+.",   "-.E1", "1.E", "3.4028236E+38", "1.+99999"};
    for (const char* text : refused) {
        bool error = false;
        EXPECT_EQ(parseBdfReal(text, error), 0.0f) << text;
        EXPECT_TRUE(error) << text;
    }
    // Blank texts are the callers' blank fields: 0 without error.
    for (const char* text : {"", "   "}) {
        bool error = true;
        EXPECT_EQ(parseBdfReal(text, error), 0.0f) << text;
        EXPECT_FALSE(error) << text;
    }
}

TEST(BdfRealSyntax, FloatLimitsReadAsTheNearestFloat)
{
    const struct
    {
        const char* text;
        float value;
    } cases[] = {
        {"3.40282347E+38", std::numeric_limits<float>::max()},
        {"-3.40282347+38", -std::numeric_limits<float>::max()},
        {"1.17549435E-38", std::numeric_limits<float>::min()},
        // Below the smallest float: the nearest float, zero.
        {"1.-50", 0.0f},
        {"-1.E-99999", -0.0f},
        // The blank mark's own value is a value like any other.
        {"-999999.", -999999.0f},
    };
    for (const auto& c : cases) {
        bool error = true;
        EXPECT_EQ(parseBdfReal(c.text, error), c.value) << c.text;
        EXPECT_FALSE(error) << c.text;
    }
}

TEST(BdfIntegerField, AcceptsSignAndSurroundingBlanksOnly)
{
    struct Case
    {
        const char* text;
        bool accepted;
        int value;
    };
    const Case cases[] = {
        {"12", true, 12},
        {"+12", true, 12},
        {" 12 ", true, 12},
        {"-7", true, -7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, int(-2147483648LL)},
        {"2147483648", false, 0},
        {"12.0", false, 0},
        {"1E3", false, 0},
        {"1 2", false, 0},
        {"+", false, 0},
        {"--1", false, 0},
    };
    for (const Case& c : cases) {
        nyBdfFieldInt field;
        EXPECT_EQ(field.fill(c.text), c.accepted) << c.text;
        EXPECT_EQ(field.value(), c.accepted ? c.value : BDF_BLANK_INT) << c.text;
    }
    nyBdfFieldInt blank;
    EXPECT_TRUE(blank.fill(""));
    EXPECT_EQ(blank.value(), BDF_BLANK_INT);
    EXPECT_EQ(blank.text(), QString());
}

TEST(BdfUnionField, SubKindFollowsTheText)
{
    struct Case
    {
        const char* text;
        int valueKind;
        int intValue;    // sub-kinds 1 and 3
        float realValue; // sub-kind 2
    };
    const Case cases[] = {
        {"12", BDF_UNION_INT, 12, 0},
        {"1.5", BDF_UNION_REAL, 0, 1.5f},
        {"1.5-3", BDF_UNION_REAL, 0, 0.0015f},
        {"YES", BDF_UNION_KEYWORD, BDF_KEYWORD_YES, 0},
        {"THRU", BDF_UNION_KEYWORD, BDF_KEYWORD_THRU, 0},
        {"NO", BDF_UNION_KEYWORD, 1, 0},
        {"YESA", BDF_UNION_KEYWORD, 3, 0},
        {"", BDF_UNION_KEYWORD, BDF_KEYWORD_EMPTY, 0},
    };
    for (const Case& c : cases) {
        nyBdfFieldUnion field;
        ASSERT_TRUE(field.fill(c.text)) << c.text;
        EXPECT_EQ(field.valueKind(), c.valueKind) << c.text;
        if (c.valueKind == BDF_UNION_REAL)
            EXPECT_FLOAT_EQ(field.realValue(), c.realValue) << c.text;
        else
            EXPECT_EQ(field.intValue(), c.intValue) << c.text;
    }
    // Keywords are case-sensitive; other words, and texts that form no number, are refused.
    for (const char* text : {"yes", "GRID", "Thru", "E", "1-", "1.0+39"}) {
        nyBdfFieldUnion field;
        EXPECT_FALSE(field.fill(text)) << text;
    }
}

// A card that writes the blank mark's value has written a value: the field is not blank, its
// text is the value and it differs from a field the card left blank.
TEST(BdfRealField, AWrittenBlankValueIsAValue)
{
    nyBdfFieldFloat written;
    ASSERT_TRUE(written.fill("-999999."));
    EXPECT_FALSE(written.isBlank());
    EXPECT_EQ(written.value(), BDF_BLANK_REAL);
    EXPECT_EQ(written.text(), QStringLiteral("-999999."));

    nyBdfFieldFloat blank;
    ASSERT_TRUE(blank.fill("  "));
    EXPECT_TRUE(blank.isBlank());
    EXPECT_EQ(blank.text(), QString());
    EXPECT_FALSE(written.equals(blank));
    EXPECT_FALSE(blank.equals(written));
    EXPECT_EQ(written.hashKey(), blank.hashKey()); // a shared key is allowed, equality decides

    // Set by the program rather than read, the blank value is the blank mark again.
    written.setReal(BDF_BLANK_REAL);
    EXPECT_TRUE(written.isBlank());
}

TEST(BdfFieldText, RealsIntegersAndUnions)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {123456.0f, "123456."}, {1234567.0f, "1.23457e+06"},
        {0.0001f, "0.0001"},    {0.00001f, "1e-05"},
        {5.0f, "5."},           {0.5f, "0.5"},
        {1000000.0f, "1e+06"},  {-2.5f, "-2.5"},
        {0.0f, "0."},
    };
    for (const Case& c : cases) {
        nyBdfFieldFloat field;
        field.setReal(c.value);
        EXPECT_EQ(field.text(), QString::fromLatin1(c.text)) << c.text;
    }
    nyBdfFieldFloat blankReal;
    EXPECT_EQ(blankReal.text(), QString());

    nyBdfFieldInt integer;
    integer.setInt(-42);
    EXPECT_EQ(integer.text(), QStringLiteral("-42"));

    // A union has no blank test for its numbers.
    nyBdfFieldUnion unionReal;
    unionReal.setValueKind(BDF_UNION_REAL);
    unionReal.setReal(-999999.0f);
    EXPECT_EQ(unionReal.text(), QStringLiteral("-999999."));
    nyBdfFieldUnion unionInt;
    unionInt.setValueKind(BDF_UNION_INT);
    unionInt.setInt(BDF_BLANK_INT);
    EXPECT_EQ(unionInt.text(), QStringLiteral("-999999"));
    nyBdfFieldUnion keyword;
    EXPECT_EQ(keyword.text(), QString());
    keyword.setKeyword(BDF_KEYWORD_YESA);
    EXPECT_EQ(keyword.text(), QStringLiteral("YESA"));
    keyword.setKeyword(9);
    EXPECT_EQ(keyword.text(), QStringLiteral("Bad PTR"));
    EXPECT_EQ(bdfKeywordText(-1), QStringLiteral("Bad PTR"));
    EXPECT_EQ(bdfKeywordText(4), QStringLiteral("THRU"));

    nyBdfFieldString text;
    text.fill("AB C");
    EXPECT_EQ(text.text(), QStringLiteral("AB C"));
}

// The fast number form must give the bytes Qt's "%g" gives, which the recognised-records log was
// written with: ties at the seventh digit round away from zero there (the C library rounds them
// to even), and negative zero and not-a-number carry no sign.
TEST(BdfFieldText, GeneralFormMatchesQtFormatting)
{
    auto general = [](double value) {
        char buffer[BDF_GENERAL_CHARS_MAX];
        return QString::fromLatin1(buffer, bdfGeneralChars(value, buffer));
    };
    const double special[] = {0.0,
                              -0.0,
                              std::nan(""),
                              -std::nan(""),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              -430492.5,  // a tie: -430493
                              2678.125,   // a tie: 2678.13
                              1234565.0,  // a tie in exponent form: 1.23457e+06
                              0.1234565,  // no tie in binary
                              1e-45,
                              3.4028234663852886e38,
                              0.0001,
                              0.00001,
                              999999.5,
                              123456.5};
    for (double v : special)
        EXPECT_EQ(general(v), QString::asprintf("%g", v)) << v;

    nyRandomGenerator random(20261214);
    int ties = 0;
    for (int i = 0; i < 200000; ++i) {
        const quint32 bits = quint32(random.draw()) << 17 ^ quint32(random.draw()) << 2 ^
                             quint32(random.draw() & 3);
        float value;
        if (i % 2 == 0) {
            std::memcpy(&value, &bits, sizeof value);
        } else {
            // Dyadic values with few digits hold the ties.
            value = float(int(bits % 2000001) - 1000000) / float(1 << (bits % 13));
        }
        const QString expected = QString::asprintf("%g", double(value));
        const QString text = general(double(value));
        if (text != expected) {
            ADD_FAILURE() << qPrintable(expected) << " written as " << qPrintable(text);
            break;
        }
        char c[32];
        std::snprintf(c, sizeof c, "%g", double(value));
        ties += expected != QLatin1String(c) && std::isfinite(value) && value != 0.0f;
        nyBdfFieldFloat field;
        field.setReal(value);
        QByteArray bytes;
        field.appendText(bytes);
        EXPECT_EQ(QString::fromLatin1(bytes), field.text());
    }
    EXPECT_GT(ties, 20); // the sweep reached ties, where the C library differs from Qt
}

TEST(BdfFieldEquality, KindsSubKindsAndRealTolerance)
{
    nyBdfFieldFloat one, almostOne, alsoOne;
    one.setReal(1.0f);
    almostOne.setReal(1.0000001f);
    alsoOne.setReal(1.0f);
    EXPECT_FALSE(one.equals(almostOne));
    EXPECT_TRUE(one.equals(alsoOne));

    nyBdfFieldUnion unionInt, unionReal;
    unionInt.fill("1");
    unionReal.fill("1.0");
    EXPECT_FALSE(unionInt.equals(unionReal));
    nyBdfFieldUnion unionInt2;
    unionInt2.fill("1");
    EXPECT_TRUE(unionInt.equals(unionInt2));

    nyBdfFieldInt integer;
    integer.setInt(1);
    EXPECT_FALSE(integer.equals(unionInt));

    nyBdfFieldString a, b;
    a.fill("K");
    b.fill("k");
    EXPECT_FALSE(a.equals(b));
    b.fill("K");
    EXPECT_TRUE(a.equals(b));
}

// Equal records are found through a hash of their fields: every pair of equal fields must share
// a key, also reals that differ by less than the tolerance, around the magnitude below which
// different floats can be that close. Unequal values of ordinary size get different keys, or
// the look-up would degrade to comparing everything.
TEST(BdfFieldEquality, EqualFieldsShareTheirHashKey)
{
    const float boundary = std::ldexp(1.0f, -15);
    std::vector<float> values = {
        0.0f,  -0.0f, 1e-30f, -1e-30f, 1e-13f,   5e-13f,    2e-12f,
        7e-6f, 1.0f,  1.5f,   2.0f,    70000.0f, -70000.0f, std::numeric_limits<float>::infinity()};
    for (float v = std::ldexp(1.0f, -18); v < std::ldexp(1.0f, -13); v *= 1.5f)
        values.push_back(v);
    for (float around : {boundary, std::ldexp(1.0f, -16), std::ldexp(1.0f, -17)}) {
        float below = around, above = around;
        for (int step = 0; step < 4; ++step) {
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, 1.0f);
            values.push_back(below);
            values.push_back(above);
            values.push_back(-below);
        }
    }
    int equalPairs = 0;
    for (float a : values) {
        for (float b : values) {
            nyBdfFieldFloat fa, fb;
            fa.setReal(a);
            fb.setReal(b);
            nyBdfFieldUnion ua, ub;
            ua.setValueKind(BDF_UNION_REAL);
            ub.setValueKind(BDF_UNION_REAL);
            ua.setReal(a);
            ub.setReal(b);
            if (fa.equals(fb)) {
                ++equalPairs;
                EXPECT_EQ(fa.hashKey(), fb.hashKey()) << a << " " << b;
                EXPECT_EQ(ua.hashKey(), ub.hashKey()) << a << " " << b;
            }
        }
    }
    EXPECT_GT(equalPairs, int(values.size())); // some pairs of different floats were equal

    std::vector<size_t> keys;
    for (float v : {1.0f, 1.5f, 2.0f, 70000.0f, -70000.0f, 1e-3f})
        keys.push_back([v] {
            nyBdfFieldFloat f;
            f.setReal(v);
            return f.hashKey();
        }());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());

    // Kinds and sub-kinds take part in the key as in the equality.
    nyBdfFieldInt integer;
    integer.setInt(1);
    nyBdfFieldUnion unionInt;
    unionInt.fill("1");
    nyBdfFieldString a, b;
    a.fill("K");
    b.fill("K");
    EXPECT_EQ(a.hashKey(), b.hashKey());
    EXPECT_NE(integer.hashKey(), unionInt.hashKey());
}

} // namespace
