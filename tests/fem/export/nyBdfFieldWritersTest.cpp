#include "fem/export/nyBdfFieldWriters.h"

#include "fem/bdf/nyBdfField.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

QByteArray smallReal(float value)
{
    QByteArray out;
    bdfAppendSmallReal(out, value);
    return out;
}

TEST(BdfSmallReal, MostSignificantDigitsRounded)
{
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        // The 4-decimal fixed form wherever it fits and gives the value back.
        {0.0f, "0.0000  "},
        {-0.0f, "0.0000  "},
        {0.5f, "0.5000  "},
        {-0.5f, "-0.5000 "},
        {123.456f, "123.4560"},
        {1234567.0f, "1234567."},
        {-999999.0f, "-999999."},
        {12345678.0f, "1.2346+7"},
        {9999999.99f, "1.0000+7"},
        {1.5e15f, "1.500+15"},
        {-1.5e15f, "-1.50+15"},
        {-3.4e38f, "-3.40+38"},
        {3.4e38f, "3.400+38"},
        {1e20f, "1.000+20"},
        // Digits beyond the 4 decimals are kept, and the last one shown is rounded, not cut.
        {0.1234567f, ".1234567"},
        {-0.1234567f, "-.123457"},
        {-2345.678f, "-2345.68"},
        {1234.5679f, "1234.568"},
        {-1234567.0f, "-1.235+6"},
        {-999999.5f, "-1.000+6"},
        // Small values keep their digits instead of becoming zero.
        {1.2345e-7f, "1.2345-7"},
        {0.00004f, "4.0000-5"},
        {-0.00004f, "-4.000-5"},
        {1e-30f, "1.000-30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(smallReal(c.value), QByteArray(c.text)) << c.text;
}

TEST(BdfSmallReal, NonFiniteValuesAreRefused)
{
    for (float value : {INFINITY, -INFINITY, NAN}) {
        QByteArray out = "x";
        EXPECT_FALSE(bdfAppendSmallReal(out, value)) << value;
        EXPECT_FALSE(bdfAppendLargeReal(out, value)) << value;
        EXPECT_FALSE(bdfAppendRealOrBlank(out, value)) << value;
        int counter = 7;
        EXPECT_FALSE(bdfAppendRealField(out, value, 2, counter)) << value;
        EXPECT_EQ(counter, 7);
        EXPECT_EQ(out, QByteArray("x"));
    }
}

TEST(BdfSmallReal, ReadsBackCloseAndNeverZeroOverTheFloatRange)
{
    for (int exponent = -45; exponent <= 38; ++exponent) {
        for (float mantissa : {1.0f, 1.2345678f, 3.4f, 9.99999f, 5.5555f}) {
            for (float sign : {1.0f, -1.0f}) {
                const float value = sign * mantissa * std::pow(10.0f, float(exponent));
                if (!std::isfinite(value) || value == 0.0f)
                    continue;
                const QByteArray text = smallReal(value);
                ASSERT_EQ(text.size(), 8) << value;
                bool error = true;
                const float back = parseBdfReal(nyBdfText(text.constData(), 8), error);
                EXPECT_FALSE(error) << text.constData();
                EXPECT_NE(back, 0.0f) << value << " " << text.constData();
                // At least three significant digits survive in 8 columns.
                EXPECT_LE(std::fabs(double(back) - double(value)), 5e-3 * std::fabs(double(value)))
                    << value << " " << text.constData();
            }
        }
    }
    EXPECT_EQ(smallReal(FLT_MAX).size(), 8);
    EXPECT_EQ(smallReal(-FLT_MAX).size(), 8);
    EXPECT_EQ(smallReal(FLT_TRUE_MIN), QByteArray("1.401-45"));
}

TEST(BdfFieldWriters, LargeRealsAndTextsWithoutE)
{
    QByteArray out;
    bdfAppendLargeReal(out, 123.456f);
    EXPECT_EQ(out, QByteArray("1.234560e+02    "));
    out.clear();
    bdfAppendLargeReal(out, -0.5f);
    EXPECT_EQ(out, QByteArray("-5.000000e-01   "));
    EXPECT_EQ(bdfRealTextNoE(123.456f), QStringLiteral("1.234560+02"));
    EXPECT_EQ(bdfRealTextNoE(-2.5e-7f), QStringLiteral("-2.500000-07"));
}

TEST(BdfFieldWriters, BlankThresholds)
{
    const struct
    {
        float value;
        const char* text;
    } reals[] = {{1e-5f, "        "},
                 {0.0f, "        "},
                 {-1e-5f, "        "},
                 {2e-5f, "2.0000-5"},
                 {1.0f, "1.0000  "}};
    for (const auto& c : reals) {
        QByteArray out;
        bdfAppendRealOrBlank(out, c.value);
        EXPECT_EQ(out, QByteArray(c.text)) << c.value;
    }
    const struct
    {
        int value;
        const char* text;
    } ints[] = {{0, "        "}, {-5, "        "}, {7, "7       "}, {123456789, "123456789"}};
    for (const auto& c : ints) {
        QByteArray out;
        bdfAppendIntOrBlank(out, c.value);
        EXPECT_EQ(out, QByteArray(c.text)) << c.value;
    }
}

TEST(BdfFieldWriters, CountedFieldsAndContinuations)
{
    // The counter at 7 with start 2: the field ends the line, the next line opens with two
    // empty fields.
    QByteArray out;
    int counter = 7;
    bdfAppendIntField(out, -3, 2, counter);
    EXPECT_EQ(out, QByteArray("-3      \r\n                "));
    EXPECT_EQ(counter, 2);
    bdfAppendRealField(out, 0.5f, 2, counter);
    EXPECT_EQ(counter, 3);
    EXPECT_TRUE(out.endsWith("                0.5000  "));

    // Start 0: the continuation line holds the empty continuation field and 8 counted fields.
    QByteArray deck;
    int fields = 4;
    for (int i = 1; i <= 12; ++i)
        bdfAppendIntField(deck, i, 0, fields);
    EXPECT_EQ(deck, QByteArray("1       2       3       4       \r\n        "
                               "5       6       7       8       9       10      11      12      "
                               "\r\n        "));
    EXPECT_EQ(fields, 0);

    // Start 1 behaves like start 0 for the empty fields; a counter above 8 never breaks.
    QByteArray one;
    int c1 = 7;
    bdfAppendIntField(one, 1, 1, c1);
    EXPECT_EQ(one, QByteArray("1       \r\n        "));
    EXPECT_EQ(c1, 1);
    QByteArray wide;
    int c9 = 9;
    bdfAppendIntField(wide, 123456789, 2, c9);
    EXPECT_EQ(wide, QByteArray("123456789"));
    EXPECT_EQ(c9, 10);
}

} // namespace
