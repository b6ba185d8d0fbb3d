/*
 * Reads numbers from text, byte strings and QVariant settings under one rule. readNumber passes
 * trimmed text to readAny, which tries the C decimal form through readC and only then the non-'.'
 * user locales through readLocale. The float and int variants read a double first and then narrow
 * or range-check it. The process shares two pieces of state: a C numeric locale created once, and
 * a capped list of non-finite texts that noteNonFiniteRead fills and takeNonFiniteReads empties.
 */
#include "core/nyNumberText.h"

#include <QLocale>
#include <QVariant>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// [sign] nan, inf or infinity in any case.
bool isNonFiniteWord(const QByteArray& text)
{
    // Only one leading sign is stripped, so "-INF", "+nan" and "Infinity" match but "--inf" does
    // not.
    QByteArray word = text.toLower();
    if (word.startsWith('+') || word.startsWith('-'))
        word.remove(0, 1);
    return word == "nan" || word == "inf" || word == "infinity";
}

// strtod in the C format whatever LC_NUMERIC the process runs under.
locale_t cNumericLocale()
{
    // The locale is created on the first call and kept for the whole process.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return locale;
}

nyNumberRead readC(const QByteArray& trimmed, double& value)
{
    // This check comes before isCDecimalText because that test rejects these words, and they must
    // give NotFinite rather than NoNumber.
    if (isNonFiniteWord(trimmed))
        return nyNumberRead::NotFinite;
    // The strict pre-check means strtod_l never reads only part of the text: "0x10", "1.5abc" and
    // "1 2" all give NoNumber.
    if (!isCDecimalText(trimmed.constData()))
        return nyNumberRead::NoNumber;
    errno = 0;
    // errno is cleared so that an ERANGE seen afterwards comes from this call; "1e400" overflows
    // to NotFinite, while "1e-400" underflows and is Read.
    const double v = strtod_l(trimmed.constData(), nullptr, cNumericLocale());
    // ERANGE also marks an underflow, which reads as the tiny number or 0.
    if (!std::isfinite(v) || (errno == ERANGE && std::fabs(v) >= DBL_MAX))
        return nyNumberRead::NotFinite;
    value = v;
    return nyNumberRead::Read;
}

nyNumberRead readLocale(const QLocale& base, const QString& text, double& value)
{
    QLocale locale = base;
    // Text with grouping separators is refused rather than read with the groups joined.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(text, &ok);
    if (!ok)
        return nyNumberRead::NoNumber;
    if (!std::isfinite(v))
        return nyNumberRead::NotFinite;
    value = v;
    return nyNumberRead::Read;
}

nyNumberRead readAny(const QString& text, double& value)
{
    value = 0.0;
    const QString trimmed = text.trimmed();
    const nyNumberRead c = readC(trimmed.toLatin1(), value);
    // A C-format Read or NotFinite result is final, so "inf" never reaches the locales, and empty
    // text cannot be read by any locale.
    if (c != nyNumberRead::NoNumber || trimmed.isEmpty())
        return c;
    // Only text the C format cannot read is tried in the user's formats.
    for (const QLocale& locale : {QLocale(), QLocale::system()}) {
        if (locale.decimalPoint() == QLatin1Char('.'))
            continue;
        const nyNumberRead r = readLocale(locale, trimmed, value);
        if (r != nyNumberRead::NoNumber)
            return r;
    }
    return nyNumberRead::NoNumber;
}

nyNumberRead narrowed(nyNumberRead r, double wide, float& value)
{
    value = 0.0f;
    if (r != nyNumberRead::Read)
        return r;
    // Only magnitudes above FLT_MAX need a check: one that rounds down to FLT_MAX is Read, while
    // 1e39 rounds to inf and gives NotFinite.
    if (std::fabs(wide) > double(FLT_MAX)) {
        // A double that rounds to FLT_MAX still fits; only what rounds to inf is refused.
        const float f = float(wide);
        if (!std::isfinite(f))
            return nyNumberRead::NotFinite;
    }
    value = float(wide);
    return nyNumberRead::Read;
}

} // namespace

nyNumberRead readNumber(const QString& text, double& value)
{
    const nyNumberRead r = readAny(text, value);
    if (r != nyNumberRead::Read)
        value = 0.0;
    return r;
}

nyNumberRead readNumber(const QString& text, float& value)
{
    double wide = 0.0;
    const nyNumberRead r = readNumber(text, wide);
    return narrowed(r, wide, value);
}

nyNumberRead readNumber(const QByteArray& text, double& value)
{
    // Each byte becomes one Latin-1 character before the text rule is applied.
    return readNumber(QString::fromLatin1(text), value);
}

nyNumberRead readNumber(const QByteArray& text, float& value)
{
    return readNumber(QString::fromLatin1(text), value);
}

nyNumberRead narrowNumber(double wide, float& value)
{
    // A non-finite double goes straight to NotFinite through narrowed, which leaves value at 0.
    return narrowed(std::isfinite(wide) ? nyNumberRead::Read : nyNumberRead::NotFinite, wide,
                    value);
}

bool readsAsNumber(const QString& text, float& value)
{
    return readNumber(text, value) == nyNumberRead::Read;
}

bool readsAsNumber(const QString& text, double& value)
{
    return readNumber(text, value) == nyNumberRead::Read;
}

float numberOrZero(const QString& text)
{
    float value = 0.0f;
    // The result is ignored on purpose, because value is 0 on every result other than Read.
    readNumber(text, value);
    return value;
}

namespace {

// Text as text, numbers as numbers: a string setting reads through the rule, a stored number
// only has to be finite.
nyNumberRead readVariantWide(const QVariant& variant, double& value)
{
    value = 0.0;
    // Strings and byte arrays go through the text rule, the listed numeric types only need to be
    // finite, and any other type, including bool, is NoNumber.
    switch (variant.userType()) {
    case QMetaType::QString:
        return readNumber(variant.toString(), value);
    case QMetaType::QByteArray:
        return readNumber(variant.toByteArray(), value);
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const double wide = variant.toDouble();
        if (!std::isfinite(wide))
            return nyNumberRead::NotFinite;
        value = wide;
        return nyNumberRead::Read;
    }
    default:
        return nyNumberRead::NoNumber;
    }
}

} // namespace

nyNumberRead readVariantNumber(const QVariant& variant, double& value)
{
    return readVariantWide(variant, value);
}

nyNumberRead readVariantNumber(const QVariant& variant, float& value)
{
    double wide = 0.0;
    const nyNumberRead r = readVariantWide(variant, wide);
    return narrowed(r, wide, value);
}

nyNumberRead readVariantNumber(const QVariant& variant, int& value)
{
    value = 0;
    double wide = 0.0;
    const nyNumberRead r = readVariantWide(variant, wide);
    if (r != nyNumberRead::Read)
        return r;
    // The range is checked before wholeness: 3e9 gives NotFinite, 2.5 gives NoNumber, and the
    // string "7" gives 7.
    if (wide < double(INT_MIN) || wide > double(INT_MAX))
        return nyNumberRead::NotFinite;
    if (std::trunc(wide) != wide)
        return nyNumberRead::NoNumber;
    value = int(wide);
    return nyNumberRead::Read;
}

double variantNumberOr(const QVariant& variant, double fallback)
{
    double value = 0.0;
    return readVariantNumber(variant, value) == nyNumberRead::Read ? value : fallback;
}

float variantNumberOr(const QVariant& variant, float fallback)
{
    float value = 0.0f;
    return readVariantNumber(variant, value) == nyNumberRead::Read ? value : fallback;
}

int variantNumberOr(const QVariant& variant, int fallback)
{
    int value = 0;
    return readVariantNumber(variant, value) == nyNumberRead::Read ? value : fallback;
}

namespace {
QStringList& nonFiniteReads()
{
    // A single list is shared by every reader in the process.
    static QStringList reads;
    return reads;
}
} // namespace

void noteNonFiniteRead(const QByteArray& text)
{
    // A damaged file could hold millions; a few name the problem.
    if (nonFiniteReads().size() < 20)
        nonFiniteReads().append(QString::fromLatin1(text));
}

QStringList takeNonFiniteReads()
{
    QStringList reads;
    // The swap hands the collected texts to the caller and leaves the store empty for the next
    // opening.
    reads.swap(nonFiniteReads());
    return reads;
}

double doubleOrZero(const QString& text)
{
    double value = 0.0;
    readNumber(text, value);
    return value;
}

// A left-to-right scan: "-.5e3" and "5." pass, while ".", "1e", "1e+" and "1 " fail, so callers
// must trim blanks first.
bool isCDecimalText(const char* p)
{
    if (*p == '+' || *p == '-')
        ++p;
    int mantissaDigits = 0;
    while (isDigit(*p)) {
        ++p;
        ++mantissaDigits;
    }
    if (*p == '.') {
        ++p;
        while (isDigit(*p)) {
            ++p;
            ++mantissaDigits;
        }
    }
    // Digits on either side of the point count, so ".e5" and "+" are rejected here.
    if (mantissaDigits == 0)
        return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!isDigit(*p))
            return false;
        while (isDigit(*p))
            ++p;
    }
    // The whole string must be consumed for the text to pass.
    return *p == '\0';
}
