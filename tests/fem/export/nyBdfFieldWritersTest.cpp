#include "fem/export/nyBdfFieldWriters.h"

#include "fem/bdf/nyBdfField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <string>
#include <utility>
#include <vector>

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

// What the program's reader gives back for a real field text; a text beyond the float range
// reads as 0.
double readBack(const QByteArray& text)
{
    bool error = true;
    const float back = parseBdfReal(nyBdfText(text.constData(), size_t(text.size())), error);
    EXPECT_FALSE(error) << text.constData();
    return double(back);
}

// 10^scale for the scales of float values and their digits, -60 to 45.
long double powerOfTen(int scale)
{
    static const std::vector<long double> powers = [] {
        std::vector<long double> p;
        for (int k = -60; k <= 45; ++k)
            p.push_back(std::pow(10.0L, k));
        return p;
    }();
    return powers.at(size_t(scale + 60));
}

// The smallest distance from value of any real that a field of width columns (8 or 16) can
// hold, found without the writer. A form is an optional minus sign, digits with one point
// somewhere among them, and then no exponent, an exponent after E ("E7", "E-7") or the short
// exponent ("+7", "-7"). Its number is a mantissa M of its digits times 10^scale; for every
// digit count and scale near the value the two mantissas around it are tried when some form of
// that many digits and that scale fits in width characters. Each is read back with strtod and taken to a float; beyond the float
// range it counts as 0, as the reader gives it.
double nearestWritableDistance(float value, int width = 8)
{
    const double target = double(value);
    const long double magnitude = std::fabs(static_cast<long double>(target));
    if (magnitude == 0)
        return 0.0;
    const int sign = value < 0.0f ? 1 : 0;
    // The fewest characters an exponent takes over the three ways of writing it.
    auto exponentChars = [](int exponent) {
        if (exponent == 0)
            return 0; // the plain decimal
        const int digits = std::abs(exponent) >= 10 ? 2 : 1;
        const int shortForm = 1 + digits;                      // "+7", "-7"
        const int withE = 1 + (exponent < 0 ? 1 : 0) + digits; // "E7", "E-7"
        return shortForm < withE ? shortForm : withE;
    };
    const int decade = int(std::floor(std::log10(magnitude)));
    double best = std::numeric_limits<double>::infinity();
    // From the most digits down: a form that reads back exactly ends the search.
    for (int digits = width - 1; digits >= 1 && best > 0.0; --digits) {
        long long limit = 1;
        for (int i = 0; i < digits; ++i)
            limit *= 10;
        for (int scale = decade - digits - 1; scale <= decade + 1; ++scale) {
            // after digits behind the point: the exponent is scale + after.
            bool anyForm = false;
            for (int after = 0; after <= digits && !anyForm; ++after)
                anyForm = sign + digits + 1 + exponentChars(scale + after) <= width;
            if (!anyForm)
                continue;
            const long double ratio = magnitude / powerOfTen(scale);
            for (const long double m : {std::floor(ratio), std::ceil(ratio)}) {
                if (m < 1 || m >= limit)
                    continue;
                // The number as a C text: the mantissa's digits, "e" and the scale.
                const std::string text = (sign ? "-" : "") +
                                         std::to_string(static_cast<long long>(m)) + "e" +
                                         std::to_string(scale);
                const double d = std::strtod(text.c_str(), nullptr);
                const double back = std::fabs(d) > double(FLT_MAX) ? 0.0 : double(float(d));
                best = std::min(best, std::fabs(back - target));
            }
        }
    }
    return best;
}

// The small real reads back, through the program's reader, as near to the value as any real an
// 8-column field can hold, over the float range and at its edges.
TEST(BdfSmallReal, ReadsBackAsNearAsAnyEightColumnForm)
{
    std::vector<float> values = {FLT_MAX,
                                 std::nextafter(FLT_MAX, 0.0f),
                                 3.4025e38f,
                                 3.4e38f,
                                 FLT_MIN,
                                 FLT_TRUE_MIN,
                                 2 * FLT_TRUE_MIN,
                                 1e-40f,
                                 7.77e-39f,
                                 9999999.99f,
                                 1.5e15f,
                                 0.1234567f,
                                 1e-5f,
                                 5e-5f};
    // The decades where shifting the point shortens the exponent.
    for (int exponent : {-11, -10, 9, 10, 11, 12, 13, 14})
        for (float mantissa : {1.0f, 1.2345678f, 2.2241599f, 5.5555555f, 9.9999f, 9.99999f})
            values.push_back(mantissa * std::pow(10.0f, float(exponent)));
    // Log-spaced over the whole float range, denormals included.
    const int steps = 200000;
    const double low = std::log(double(FLT_TRUE_MIN));
    const double high = std::log(double(FLT_MAX));
    for (int i = 0; i <= steps; ++i)
        values.push_back(float(std::exp(low + (high - low) * i / steps)) * (i % 2 ? -1 : 1));
    const size_t edges = values.size() - size_t(steps) - 1;
    for (size_t i = 0; i < edges; ++i)
        values.push_back(-values[i]);

    int misses = 0;
    for (const float value : values) {
        if (!std::isfinite(value) || value == 0.0f)
            continue;
        const QByteArray text = smallReal(value);
        ASSERT_EQ(text.size(), 8) << value;
        const double distance = std::fabs(readBack(text) - double(value));
        const double nearest = nearestWritableDistance(value);
        if (distance != nearest && ++misses <= 20)
            ADD_FAILURE() << std::setprecision(9) << value << " written \"" << text.constData()
                          << "\" is " << distance << " off, a form " << nearest << " off exists";
    }
    EXPECT_EQ(misses, 0);
}

TEST(BdfSmallReal, TheNearestFormWhereTheExponentOrTheRangeLimitsTheDigits)
{
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        // Digits before the point, or a point before them, keep the exponent to one digit.
        {-2.2241599e10f, "-22.24+9"},
        {2.2241599e10f, "22.242+9"},
        {1.2345678e13f, "12346.+9"},
        {1.2345678e-10f, ".12346-9"},
        {-1.2345678e-10f, "-.1235-9"},
        // The rounded form would lie beyond the float range and read back as 0.
        {3.4025e38f, "3.402+38"},
        {FLT_MAX, "3.402+38"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(smallReal(c.value), QByteArray(c.text)) << c.text;
        EXPECT_NE(readBack(c.text), 0.0) << c.text;
    }
}

// Floats over their whole range, denormals and the range's edges included, with both signs:
// a stride through the bit patterns of the positive floats and their negatives.
std::vector<float> floatSweep(int count)
{
    std::vector<float> values = {FLT_MAX, std::nextafter(FLT_MAX, 0.0f), FLT_MIN, FLT_TRUE_MIN,
                                 1.0f,    std::nextafter(1.0f, 2.0f),    0.1f,    123.456f};
    const uint32_t last = 0x7f7fffffu; // FLT_MAX
    for (int i = 1; i <= count; ++i) {
        const uint32_t bits = uint32_t(uint64_t(last) * uint64_t(i) / uint64_t(count));
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    const size_t positives = values.size();
    for (size_t i = 0; i < positives; ++i)
        values.push_back(-values[i]);
    return values;
}

// The 16-column real (and its text without E) reads back, through the program's reader, as near
// to the value as any real 16 columns hold: every float exactly.
TEST(BdfLargeReal, ReadsBackAsNearAsAnySixteenColumnForm)
{
    int misses = 0;
    for (const float value : floatSweep(100000)) {
        if (value == 0.0f)
            continue;
        QByteArray text;
        ASSERT_TRUE(bdfAppendLargeReal(text, value)) << value;
        ASSERT_EQ(text.size(), 16) << value;
        const QByteArray noE = bdfRealTextNoE(value).toLatin1();
        ASSERT_LE(noE.size(), 16) << value;
        const double nearest = nearestWritableDistance(value, 16);
        for (const QByteArray& written : {text, noE}) {
            const double distance = std::fabs(readBack(written) - double(value));
            if (distance != nearest && ++misses <= 20)
                ADD_FAILURE() << std::setprecision(9) << value << " written \""
                              << written.constData() << "\" is " << distance << " off, a form "
                              << nearest << " off exists";
        }
    }
    EXPECT_EQ(misses, 0);
}

TEST(BdfLargeReal, SixDecimalsWhereTheyGiveTheFloatBack)
{
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        {123.456f, "1.234560e+02    "},
        {-0.5f, "-5.000000e-01   "},
        {0.0f, "0.000000e+00    "},
        {-0.0f, "0.000000e+00    "},
        {0.1f, "1.000000e-01    "},
        {FLT_TRUE_MIN, "1.401298e-45    "},
        // Seven significant digits name another float: eight or nine are written.
        {std::nextafter(1.0f, 2.0f), "1.0000001e+00   "},
        {1014618432.0f, "1.01461843e+09  "},
        {16777215.0f, "1.6777215e+07   "},
        {-123.456789f, "-1.2345679e+02  "},
        // The float maximum rounded to nine digits lies beyond it; the digit below stays inside.
        {FLT_MAX, "3.40282346e+38  "},
        {-FLT_MAX, "-3.40282346e+38 "},
    };
    for (const auto& c : cases) {
        QByteArray out;
        EXPECT_TRUE(bdfAppendLargeReal(out, c.value));
        EXPECT_EQ(out, QByteArray(c.text)) << c.text;
    }
    EXPECT_EQ(bdfRealTextNoE(1014618432.0f), QStringLiteral("1.01461843+09"));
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
