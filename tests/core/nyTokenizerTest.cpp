#include "core/nyTokenizer.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(Tokenizer, KeyValueRecordLine)
{
    const char text[] = "a=1, 2.5\r\n";
    char buffer[32];
    const char* p = nextToken(text, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "a");
    EXPECT_EQ(p, text + 1); // at the '=' after the token
    int i = -1;
    p = readTokenInt(p, i);
    EXPECT_EQ(i, 1);
    float f = -1;
    p = readTokenFloat(p, f);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(*p, '\r');

    // At the end: 0, the position of the terminating zero, and again on every further read.
    const char* end = text + std::strlen(text);
    i = -1;
    p = readTokenInt(p, i);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(p, end);
    i = -1;
    f = -1;
    EXPECT_EQ(readTokenInt(p, i), end);
    EXPECT_EQ(readTokenFloat(p, f), end);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(f, 0.0f);
    buffer[0] = 'x';
    EXPECT_EQ(nextToken(p, buffer, sizeof buffer), end);
    EXPECT_STREQ(buffer, "");
}

TEST(Tokenizer, SeparatorsAreExactlySix)
{
    // TAB LF CR space ',' '=' separate; ';', vertical tab and bytes above 127 do not.
    const char text[] = "\t\n\r ,=normal=0, 0,\t1 x;y \v\xe9z";
    const char* expected[] = {"normal", "0", "0", "1", "x;y", "\v\xe9z", ""};
    const char* p = text;
    char buffer[16];
    for (const char* token : expected) {
        p = nextToken(p, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, token);
    }
}

TEST(Tokenizer, LongTokenIsCutAndPassedOver)
{
    const char text[] = "abcdef x";
    char buffer[4];
    const char* p = nextToken(text, buffer, 4);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(p, text + 6);
    p = nextToken(p, buffer, 4);
    EXPECT_STREQ(buffer, "x");

    // A buffer of one byte receives only the terminating zero; the token is still skipped.
    char one[1] = {'q'};
    EXPECT_EQ(nextToken(text, one, 1), text + 6);
    EXPECT_EQ(one[0], '\0');
}

TEST(Tokenizer, IntegerTokens)
{
    const struct
    {
        const char* text;
        int value;
    } table[] = {
        {"42", 42},
        {"-17", -17},
        {"+8", 8},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 0},         // does not fit 32 bits
        {"12345678901234567", 0},  // cut to 15 digits, which do not fit either
        {"123456789012345000", 0}, // likewise
        {"abc", 0},
        {"12abc", 0},
        {"1.5", 0},
        {"1e3", 0},
        {"-", 0},
        {"+-3", 0},
        {"--3", 0},
        {"", 0},
    };
    for (const auto& row : table) {
        int value = -99;
        const char* end = readTokenInt(row.text, value);
        EXPECT_EQ(value, row.value) << row.text;
        EXPECT_EQ(end, row.text + std::strlen(row.text)) << row.text;
    }
    // Only the first 15 bytes count: the 16th digit and beyond are ignored.
    int value = 0;
    readTokenInt("0000000000001234", value);
    EXPECT_EQ(value, 123);
}

TEST(Tokenizer, FloatTokens)
{
    const struct
    {
        const char* text;
        float value;
    } table[] = {
        {"1.5e3", 1500.0f},
        {"2.5", 2.5f},
        {"-0.25", -0.25f},
        {"+3", 3.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1E-2", 0.01f},
        {"7e+1", 70.0f},
        {"1e39", 0.0f}, // does not fit a
                        // float
        {"abc", 0.0f},
        {"1.5x", 0.0f},
        {"1e", 0.0f},
        {".", 0.0f},
        {"inf", 0.0f},
        {"nan", 0.0f},
        {"0x10", 0.0f},
        {"", 0.0f},
    };
    for (const auto& row : table) {
        float value = -99.0f;
        const char* end = readTokenFloat(row.text, value);
        EXPECT_EQ(value, row.value) << row.text;
        EXPECT_EQ(end, row.text + std::strlen(row.text)) << row.text;
    }
    // Cut at 15 bytes: "1.2345678901234e5" keeps "1.2345678901234" and loses the exponent.
    float value = 0;
    readTokenFloat("1.2345678901234e5", value);
    EXPECT_FLOAT_EQ(value, 1.2345678901234f);
}

TEST(Tokenizer, VectorRecord)
{
    // A vector written with comma and blank after its key; the third component is cut at 15
    // bytes, and missing components at the end of the text read 0.
    const char text[] = "normal=0.5, -1e2, 2.0000000000000e3 tail";
    char key[16];
    const char* p = nextToken(text, key, sizeof key);
    EXPECT_STREQ(key, "normal");
    nyV3d v{9, 9, 9};
    p = readTokenV3d(p, v);
    EXPECT_EQ(v.x, 0.5f);
    EXPECT_EQ(v.y, -100.0f);
    EXPECT_EQ(v.z, 2.0f); // not 2000: the exponent lies beyond the 15 bytes
    EXPECT_EQ(*p, ' ');
    p = nextToken(p, key, sizeof key);
    EXPECT_STREQ(key, "tail");

    const char shortText[] = "1 2";
    v = nyV3d{9, 9, 9};
    EXPECT_EQ(readTokenV3d(shortText, v), shortText + 3);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 0.0f);
}
