#include "core/nyNumberText.h"

#include "nyNumberFormatScope.h"
#include "nySourceScan.h"

#include <QLocale>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <clocale>
#include <gtest/gtest.h>

namespace {

// Runs the body with QLocale's default and LC_NUMERIC set to German, then restores both.
class GermanLocale : public nyNumberFormatScope
{
public:
    GermanLocale() : nyNumberFormatScope(german(), germanNumeric) {}
};

struct Case
{
    const char* text;
    nyNumberRead floatRead;
    float floatValue;
    nyNumberRead doubleRead;
    double doubleValue;
};

const nyNumberRead R = nyNumberRead::Read;
const nyNumberRead N = nyNumberRead::NoNumber;
const nyNumberRead F = nyNumberRead::NotFinite;

// Readings that hold in every locale.
const Case kCases[] = {
    {"1.5", R, 1.5f, R, 1.5},
    {" -2.25e1 ", R, -22.5f, R, -22.5},
    {"+3", R, 3.0f, R, 3.0},
    {".5", R, 0.5f, R, 0.5},
    {"1.000", R, 1.0f, R, 1.0}, // C first: never a thousands group
    {"nan", F, 0.0f, F, 0.0},
    {"-NaN", F, 0.0f, F, 0.0},
    {"inf", F, 0.0f, F, 0.0},
    {"-inf", F, 0.0f, F, 0.0},
    {"Infinity", F, 0.0f, F, 0.0},
    {"1e39", F, 0.0f, R, 1e39}, // finite as a double, inf as a float
    {"-1e39", F, 0.0f, R, -1e39},
    {"3.4028234e38", R, FLT_MAX, R, 3.4028234e38},
    {"1e400", F, 0.0f, F, 0.0},
    {"1e-400", R, 0.0f, R, 0.0}, // an underflow is a tiny number, not an error
    {"", N, 0.0f, N, 0.0},
    {"  ", N, 0.0f, N, 0.0},
    {"abc", N, 0.0f, N, 0.0},
    {"0x10", N, 0.0f, N, 0.0},
    {"1e", N, 0.0f, N, 0.0},
    {"1.5abc", N, 0.0f, N, 0.0},
    {"1,5,5", N, 0.0f, N, 0.0},
};

void expectCases(const char* locale)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(locale) + " \"" + c.text + "\"");
        float f = -7.0f;
        double d = -7.0;
        EXPECT_EQ(readNumber(QString::fromLatin1(c.text), f), c.floatRead);
        EXPECT_EQ(f, c.floatValue);
        EXPECT_EQ(readNumber(QString::fromLatin1(c.text), d), c.doubleRead);
        EXPECT_EQ(d, c.doubleValue);
        // Files give bytes: the same reading.
        EXPECT_EQ(readNumber(QByteArray(c.text), f), c.floatRead);
        EXPECT_EQ(f, c.floatValue);
        EXPECT_EQ(numberOrZero(QString::fromLatin1(c.text)), c.floatValue);
        EXPECT_TRUE(std::isfinite(numberOrZero(QString::fromLatin1(c.text))));
    }
}

} // namespace

TEST(NumberText, CFormatFirstAndFiniteAfterNarrowing)
{
    expectCases("C");
    // A decimal comma is no C number, and the C locale offers nothing else.
    float f = -1.0f;
    EXPECT_EQ(readNumber(QStringLiteral("1,5"), f), nyNumberRead::NoNumber);
    EXPECT_EQ(f, 0.0f);
}

// A number held as a double (a script's number) is taken for a float by the same rule.
TEST(NumberText, DoublesNarrowedByTheRule)
{
    const struct
    {
        double wide;
        nyNumberRead read;
        float value;
    } cases[] = {
        {1.5, nyNumberRead::Read, 1.5f},
        {-1e-30, nyNumberRead::Read, -1e-30f},
        {3.4e38, nyNumberRead::Read, 3.4e38f},
        {double(FLT_MAX), nyNumberRead::Read, FLT_MAX},
        {std::nan(""), nyNumberRead::NotFinite, 0.0f},
        {HUGE_VAL, nyNumberRead::NotFinite, 0.0f},
        {-HUGE_VAL, nyNumberRead::NotFinite, 0.0f},
        {1e39, nyNumberRead::NotFinite, 0.0f},
        {-3.5e38, nyNumberRead::NotFinite, 0.0f},
    };
    for (const auto& c : cases) {
        float value = -7.0f;
        EXPECT_EQ(narrowNumber(c.wide, value), c.read) << c.wide;
        EXPECT_EQ(value, c.value) << c.wide;
    }
}

TEST(NumberText, GermanLocaleReadsAsCAndDecimalCommasStillRead)
{
    const GermanLocale german;
    expectCases("German");
    // Only what C cannot read is read in the user's format.
    float f = 0.0f;
    EXPECT_EQ(readNumber(QStringLiteral("1,5"), f), nyNumberRead::Read);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(readNumber(QStringLiteral("-2,5e1"), f), nyNumberRead::Read);
    EXPECT_EQ(f, -25.0f);
    EXPECT_EQ(readNumber(QStringLiteral("1e39"), f), nyNumberRead::NotFinite);
    EXPECT_EQ(readNumber(QStringLiteral("1,0e39"), f), nyNumberRead::NotFinite);
    // A group separator is never taken: "1.000,5" would otherwise read 1000.5.
    EXPECT_EQ(readNumber(QStringLiteral("1.000,5"), f), nyNumberRead::NoNumber);
}

// Numbers that users type or files give are read through the one rule above. A raw Qt or C
// conversion of text to a floating-point number anywhere else in the program is a place that
// would let nan, inf or a float overflow in again, or read a German "1.000" as a thousand.
TEST(NumberText, TheProgramReadsFloatingPointTextOnlyThroughTheRule)
{
    // Conversions that are no reading of a typed or file number, each with its reason.
    const QMap<QString, QString> allowed = {
        {"core/nyNumberText.cpp", "the rule itself"},
        {"core/nyTokenizer.cpp",
         "from_chars on the C decimal form only, out-of-range values read 0: the record tokens"},
        {"core/nyStlMesh.cpp",
         "from_chars for the leading number, as atof reads STL coordinates; what is no "
         "finite float is refused through the rule"},
        {"fem/bdf/nyBdfField.cpp",
         "Nastran's own field forms; refuses what lies beyond the float range or is no number"},
        {"fem/export/nyBdfFieldWriters.cpp",
         "strtod of the writer's own formatted text, to pick the shortest exact form"},
        {"fem/model/nyBdfModel.cpp", "a settings value (QVariant), not typed text"},
        {"ui/nyCustomizeLight.cpp", "a settings value (QVariant), not typed text"},
        {"ui/nyWinDialogCustomize.cpp", "a settings value (QVariant), not typed text"},
    };
    // Text streams (Qt's and the standard library's) read numbers by their own locale rules.
    const QRegularExpression raw(QStringLiteral(
        "(\\.toDouble\\(|\\.toFloat\\(|\\bstrto[fd]\\w*\\(|\\bato[f]\\(|\\bsscanf\\(|"
        "std::stod\\(|std::stof\\(|\\bfrom_chars\\(|\\bQTextStream\\b|"
        "std::(i|if|istring)stream\\b)"));
    const QVector<nySourceFile> sources = programSourceFiles();
    ASSERT_TRUE(std::any_of(sources.cbegin(), sources.cend(), [](const nySourceFile& f) {
        return f.path == QLatin1String("core/nyNumberText.h");
    }));
    QStringList found;
    QStringList seenAllowed;
    for (const nySourceFile& file : sources) {
        // Comments and the insides of literals blanked: a match is code.
        for (int i = 0; i < file.code.size(); ++i) {
            if (!raw.match(file.code[i]).hasMatch())
                continue;
            if (allowed.contains(file.path))
                seenAllowed << file.path;
            else
                found
                    << QString("%1:%2: %3").arg(file.path).arg(i + 1).arg(file.lines[i].trimmed());
        }
    }
    EXPECT_TRUE(found.isEmpty()) << "read these numbers with readNumber (core/nyNumberText.h):\n"
                                 << found.join(QLatin1Char('\n')).toStdString();
    // An entry of the list that no longer converts anything is stale.
    for (auto it = allowed.cbegin(); it != allowed.cend(); ++it)
        EXPECT_TRUE(seenAllowed.contains(it.key())) << it.key().toStdString() << " is stale";
}
