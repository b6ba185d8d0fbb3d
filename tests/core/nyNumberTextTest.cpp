#include "core/nyNumberText.h"

#include "nyNumberFormatScope.h"
#include "nySourceScan.h"

#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <iterator>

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

// A setting read back from its file is a number read: text through the rule, a stored number
// finite in its type, whole for an int; anything else gives the fallback.
TEST(NumberText, SettingsValuesReadThroughTheRule)
{
    struct VariantCase
    {
        QVariant value;
        nyNumberRead asFloat;
        nyNumberRead asDouble;
        nyNumberRead asInt;
        double read; // as a double
    };
    const VariantCase cases[] = {
        {QVariant(QStringLiteral("12")), R, R, R, 12.0},
        {QVariant(QStringLiteral(" 1.5 ")), R, R, N, 1.5},
        {QVariant(QStringLiteral("nan")), F, F, F, 0.0},
        {QVariant(QStringLiteral("1e39")), F, R, F, 1e39},
        {QVariant(QStringLiteral("3000000000")), R, R, F, 3e9},
        {QVariant(QStringLiteral("abc")), N, N, N, 0.0},
        {QVariant(QByteArray("-2")), R, R, R, -2.0},
        {QVariant(12), R, R, R, 12.0},
        {QVariant(0.25f), R, R, N, 0.25},
        {QVariant(std::nan("")), F, F, F, 0.0},
        {QVariant(1e39), F, R, F, 1e39},
        {QVariant(), N, N, N, 0.0},
        {QVariant(QStringList{"1"}), N, N, N, 0.0},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        float f = -7.0f;
        double d = -7.0;
        int i = -7;
        EXPECT_EQ(readVariantNumber(c.value, f), c.asFloat);
        EXPECT_EQ(readVariantNumber(c.value, d), c.asDouble);
        EXPECT_EQ(readVariantNumber(c.value, i), c.asInt);
        EXPECT_EQ(d, c.asDouble == R ? c.read : 0.0);
        EXPECT_EQ(f, c.asFloat == R ? float(c.read) : 0.0f);
        EXPECT_EQ(i, c.asInt == R ? int(c.read) : 0);
        EXPECT_EQ(variantNumberOr(c.value, 4.5f), c.asFloat == R ? float(c.read) : 4.5f);
        EXPECT_EQ(variantNumberOr(c.value, 4.5), c.asDouble == R ? c.read : 4.5);
        EXPECT_EQ(variantNumberOr(c.value, 4), c.asInt == R ? int(c.read) : 4);
    }
}

namespace {

// A conversion of text (or of a value that may hold text) to a number, found in a source.
struct Conversion
{
    QString file;
    int line; // 1-based
    QString function; // the function whose body holds it, empty outside any
    QString call;     // the call that converts
    QString text;     // the line as written
};

// Every conversion to a number in the sources, by the calls that do it rather than by the
// forms they are written in: C's and the standard library's conversions of text of any number
// type (strto*, wcsto*, ato*, std::sto*, every *scanf, from_chars) and every input stream,
// which reads numbers by its own locale rules; Qt's conversions of text to a floating-point
// number (of a string, a byte array, a variant or a locale); every conversion of a script value
// (which holds text as often as a number) and of a QVariant (a setting read back from its
// file holds text). Qt's integer conversions of text are exact, in the C form always and
// refused out of range: they are not counted.
QVector<Conversion> rawConversions(const nySourceFile& file)
{
    static const QRegularExpression raw(QStringLiteral(
        "(\\b(?:std::)?(?:strto(?:f|d|ld|l|ll|ul|ull|q|uq|imax|umax)|wcsto\\w+|"
        "ato(?:f|i|l|ll)|sto(?:i|l|ul|ll|ull|f|d|ld))\\s*\\(|"
        "\\b\\w*scanf\\w*\\s*\\(|\\bfrom_chars\\b|"
        "\\bstd::(?:basic_)?(?:w?io|w?i|w)?(?:string|f)?stream\\b|\\bstd::w?cin\\b|"
        "\\bQTextStream\\b|"
        "(?:\\.|->)\\s*to(?:Double|Float|Real)\\s*\\(|"
        "(?:\\.|->)\\s*to(?:Number|Integer|Int32|UInt32|UInt16)\\s*\\(|"
        "\\bqscriptvalue_cast\\s*<|"
        "\\b(?:qvariant_cast|value|qVariantValue)\\s*<\\s*(?:double|float|qreal|int|uint|long|"
        "qlonglong|qulonglong|qint\\d+|quint\\d+|short|ushort|unsigned(?:\\s+\\w+)?|size_t)"
        "\\s*>)"));
    // An integer conversion of a QVariant: of the value of a setting or a map under a key, of
    // an item's data or an object's property, or of a variable declared QVariant.
    static const QRegularExpression variantInt(QStringLiteral(
        "(?:\\bvalue\\s*\\(\\s*(?:\"|QString|QLatin1String|[\\w:]*(?:key|Key|KEY)\\b)|"
        "\\b(?:data|property|toVariant|defaultValue|userData|currentData|itemData)\\s*\\()"
        "[^;]*\\)\\s*\\.\\s*(to(?:Int|UInt|LongLong|ULongLong|Short|UShort))\\s*\\("));
    static const QRegularExpression namedInt(
        QStringLiteral("\\b(\\w+)\\s*\\.\\s*(to(?:Int|UInt|LongLong|ULongLong))\\s*\\("));
    QVector<Conversion> found;
    // A statement may run over lines: each line is read with the ones before it to its start.
    QString statement;
    for (int i = 0; i < file.code.size(); ++i) {
        const QString& code = file.code.at(i);
        statement = statement.isEmpty() ? code : statement + ' ' + code;
        QString call;
        int column = 0;
        const QRegularExpressionMatch m = raw.match(code);
        if (m.hasMatch()) {
            call = m.captured(1);
            column = m.capturedStart(1);
        } else if (variantInt.match(statement).hasMatch()) {
            call = "QVariant::" + variantInt.match(statement).captured(1);
        }
        for (auto it = namedInt.globalMatch(code); call.isEmpty() && it.hasNext();) {
            const QRegularExpressionMatch named = it.next();
            const QRegularExpression declared("\\bQVariant\\s*&?\\s+" +
                                              QRegularExpression::escape(named.captured(1)) +
                                              "\\b");
            for (int k = i; k >= 0 && call.isEmpty(); --k)
                if (declared.match(file.code.at(k)).hasMatch()) {
                    call = "QVariant::" + named.captured(2);
                    column = named.capturedStart(1);
                }
        }
        if (!call.isEmpty())
            found.append(Conversion{file.path, i + 1, file.enclosingFunction(i, column),
                                    call.simplified(), file.lines[i].trimmed()});
        if (!call.isEmpty() || code.contains(';') || code.contains('{') || code.contains('}'))
            statement.clear();
    }
    return found;
}

// The places allowed to convert: a source with its reason, or one function of it.
struct AllowedPlace
{
    const char* file;
    const char* function; // empty: the whole file
    const char* reason;
};

const AllowedPlace kAllowedPlaces[] = {
    // The one place for text: the rule.
    {"core/nyNumberText.cpp", "", "the rule itself"},
    // The one place for a script's arguments: the argument reader, which narrows reals through
    // the rule (narrowNumber) and takes integers only from numbers.
    {"commands/nyScriptCommands.cpp", "nyScriptArguments::real",
     "a script's real argument, narrowed through the rule"},
    {"commands/nyScriptCommands.cpp", "nyScriptArguments::number",
     "a script's integer argument, taken only from a number"},
    {"commands/nyScriptCommands.cpp", "nyScriptArguments::unsignedNumber",
     "a script's unsigned argument (a colour), taken only from a number"},
    // Result codes, which the program's commands return as numbers.
    {"commands/nyScriptManager.cpp", "nyScriptManagerBase::evaluate",
     "a script's result, converted only when it is a number: the result code"},
    {"commands/nyScriptManager.cpp", "runAndLog",
     "a command's result code, converted only when it is a number"},
    // Formats with number forms of their own.
    {"core/nyTokenizer.cpp", "",
     "from_chars on the C decimal form only, out-of-range values read 0: the record tokens"},
    {"core/nyStlMesh.cpp", "",
     "from_chars for the leading number, as atof reads STL coordinates; what is no finite "
     "float is refused through the rule"},
    {"fem/bdf/nyBdfField.cpp", "",
     "Nastran's own field forms; refuses what lies beyond the float range or is no number"},
    {"fem/export/nyBdfFieldWriters.cpp", "",
     "strtod of the writer's own formatted text, to pick the shortest exact form"},
};

// Whether the place is allowed; its key (file, or file and function) goes into used.
bool allowedConversion(const Conversion& c, QSet<QString>& used)
{
    for (const AllowedPlace& place : kAllowedPlaces) {
        if (c.file != QLatin1String(place.file) ||
            (*place.function && c.function != QLatin1String(place.function)))
            continue;
        used << QString(place.file) + " " + place.function;
        return true;
    }
    return false;
}

} // namespace

// Numbers that users type or files give are read through the one rule above. A raw Qt or C
// conversion of text to a number anywhere else in the program is a place that would let nan,
// inf or a float overflow in again, or read a German "1.000" as a thousand.
TEST(NumberText, TheProgramReadsFloatingPointTextOnlyThroughTheRule)
{
    // Single conversions elsewhere, by the text of their line, each with its reason.
    const std::pair<QString, QString> allowedLineList[] = {
        {"ui/nyWinWorkItems.h: const int v = item->data(0, Qt::UserRole).toInt(&ok);",
         "the id the workspace itself stored in its item"},
        {"ui/nyCustomizeMultinet.cpp: multinet->m_order[i] = item->data(Qt::UserRole).toInt();",
         "the net index the dialog itself stored in its item"},
        {"ui/nyCustomizeMultinet.cpp: if (nyCalcNet* net = "
         "multinet->m_nets.value(item->data(Qt::UserRole).toInt(), nullptr))",
         "the net index the dialog itself stored in its item"},
    };
    // A key written twice would hide one of its entries.
    QSet<QString> places;
    for (const AllowedPlace& place : kAllowedPlaces) {
        const QString key = QString(place.file) + " " + place.function;
        EXPECT_FALSE(places.contains(key)) << qPrintable(key) << " is allowed twice";
        EXPECT_TRUE(*place.reason) << qPrintable(key) << " needs a reason";
        places << key;
    }
    QMap<QString, QString> allowedLines;
    for (const auto& [line, reason] : allowedLineList)
        allowedLines.insert(line, reason);
    EXPECT_EQ(size_t(allowedLines.size()), std::size(allowedLineList)) << "a line is allowed twice";
    const QVector<nySourceFile> sources = programSourceFiles();
    ASSERT_TRUE(std::any_of(sources.cbegin(), sources.cend(), [](const nySourceFile& f) {
        return f.path == QLatin1String("core/nyNumberText.h");
    }));
    QStringList found;
    QSet<QString> seenAllowed;
    for (const nySourceFile& file : sources) {
        for (const Conversion& c : rawConversions(file)) {
            const QString text = c.file + ": " + c.text;
            if (allowedConversion(c, seenAllowed))
                continue;
            if (allowedLines.contains(text))
                seenAllowed << text;
            else
                found << QString("%1:%2: %3 in %4: %5")
                             .arg(c.file)
                             .arg(c.line)
                             .arg(c.call, c.function.isEmpty() ? "(no function)" : c.function,
                                  c.text);
        }
    }
    EXPECT_TRUE(found.isEmpty())
        << "the number rule: read these numbers with readNumber or readVariantNumber "
           "(core/nyNumberText.h), a script's arguments with nyScriptArguments:\n"
        << found.join(QLatin1Char('\n')).toStdString();
    // An entry of the lists that no longer converts anything is stale.
    for (const QString& place : places)
        EXPECT_TRUE(seenAllowed.contains(place)) << place.toStdString() << " is stale";
    for (auto it = allowedLines.cbegin(); it != allowedLines.cend(); ++it)
        EXPECT_TRUE(seenAllowed.contains(it.key())) << it.key().toStdString() << " is stale";
}

// The check itself, over made-up sources: each line converts a number another way.
TEST(NumberText, TheCheckFindsEveryRawConversion)
{
    const QStringList raw = {
        "    const double d = text.toDouble(&ok);",
        "    const float f = field.toFloat();",
        "    const qreal r = token.toReal();",
        "    x = strtod(p, &end);",
        "    x = std::stof(s);",
        "    std::from_chars(b, e, x);",
        "    sscanf(line, \"%f\", &x);",
        "    QTextStream in(&file);",
        "    std::istringstream in(text);",
        "    const float a = appSettings().value(\"kld_light_angle\", 0.0f).toFloat();",
        "    const double e = appSettings().value(QStringLiteral(\"eps\"), 0.001)\n"
        "                         .toDouble(&known);",
        "    const int w = appSettings().value(\"wheel\", 12).toInt();",
        "    const int w = appSettings()\n        .value(QStringLiteral(\"wheel\"), 12)\n        "
        ".toInt();",
        "    const int w = settings.value(kWheelKey).toUInt();",
        "    const int v = item->data(0, Qt::UserRole).toInt(&ok);",
        "    const qint64 v = object->property(\"count\").toLongLong();",
        "    const double v = appSettings().value(\"eps\").value<double>();",
        "    const float v = qvariant_cast<float>(variant);",
        "    const int v = appSettings().value(\"n\").value<int>();",
        "    const QVariant stored = appSettings().value(\"n\");\n    const int n = "
        "stored.toInt();",
        "    const long double x = strtold(p, &end);",
        "    const long double x = std::stold(s);",
        "    const long n = std::strtol(p, &end, 10);",
        "    const int n = atoi(p);",
        "    const int n = std::stoi(s);",
        "    std::stringstream in(text);\n    in >> x;",
        "    std::wistringstream in(text);",
        "    std::ifstream in(name);\n    in >> x;",
        "    std::cin >> x;",
        "    fscanf(f, \"%lf\", &x);",
        "    std::sscanf(line, \"%d\", &n);",
        "    const double x = c->argument(1).toNumber();",
        "    const int n = value.toInt32();",
        "    const quint32 n = context->argument(3).toUInt32();",
        "    const double x = qscriptvalue_cast<double>(value);",
        "    const double x = QLocale().toDouble(text);",
        "    const double x = locale->toDouble(text, &ok);",
    };
    for (const QString& text : raw) {
        nySourceFile file;
        file.path = "ui/nyMadeUp.cpp";
        file.lines = ("void nyMadeUp::read()\n{\n" + text + "\n}").split('\n');
        file.code = file.lines;
        EXPECT_FALSE(rawConversions(file).isEmpty()) << qPrintable(text);
    }
    // ... and these read through the rule, or convert no typed or stored number.
    const QStringList fine = {
        "    readNumber(text, value);",
        "    const float a = variantNumberOr(appSettings().value(\"kld_light_angle\", 0.0f), "
        "0.0f);",
        "    const int n = tokens.value(2).size();",
        "    const bool on = appSettings().value(\"kld_light_on\", true).toBool();",
        "    const QString name = appSettings().value(\"Data path\").toString();",
        "    std::ostringstream out;\n    out << x;",
        "    const char* t = strtok(line, \" \");",
        "    const int n = token.toInt(&ok, 10);",
    };
    for (const QString& text : fine) {
        nySourceFile file;
        file.path = "ui/nyMadeUp.cpp";
        file.lines = ("void nyMadeUp::read()\n{\n" + text + "\n}").split('\n');
        file.code = file.lines;
        EXPECT_TRUE(rawConversions(file).isEmpty()) << qPrintable(text);
    }
}
