/*
 * Converts the field texts of bulk-data cards to typed values and back: blank tests, integer and
 * real parsing with the implicit exponent, the %g-style real text, and the keyword table of union
 * fields. nyBdfField::fill switches on the kind code fixed at construction and stores through the
 * virtual setters, which do nothing in the base and store only in the derived type that overrides
 * them. text and appendText turn the stored value back into text, and a blank integer or real
 * gives nothing. equals and hashKey group fields by kind and value, and hashKey has to give equal
 * keys wherever equals holds, so any change to one must be matched in the other.
 */
#include "fem/bdf/nyBdfField.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool isWhite(char c)
{
    // The same six characters std::isspace accepts in the "C" locale, without any dependence on
    // the current locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

const QString* bdfKeywordValues()
{
    // Built once on first call; index 0 is the empty keyword, so a union left at BDF_KEYWORD_EMPTY
    // writes no text.
    static const QString values[BDF_KEYWORD_COUNT] = {QString(), QStringLiteral("NO"),
                                                      QStringLiteral("YES"), QStringLiteral("YESA"),
                                                      QStringLiteral("THRU")};
    return values;
}

QString bdfKeywordText(int index)
{
    // An index outside 0 to 4 gets a marker text instead of a read past the table.
    if (index < 0 || index >= BDF_KEYWORD_COUNT)
        return QStringLiteral("Bad PTR");
    return bdfKeywordValues()[index];
}

nyBdfText bdfTrimmed(nyBdfText text)
{
    size_t first = 0;
    size_t last = text.size();
    // Both ends move inward and stop at the first non-white character; an all-white text ends as
    // an empty view ("  12 " gives "12").
    while (first < last && isWhite(text[first]))
        ++first;
    while (last > first && isWhite(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

bool bdfIsBlank(nyBdfText text)
{
    for (char c : text) {
        if (!isWhite(c))
            return false;
    }
    return true;
}

bool parseBdfInt(nyBdfText text, int& value)
{
    // Trimming first accepts surrounding blanks, while an inner blank still fails the digit test
    // below ("1 2" is refused).
    text = bdfTrimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A lone sign or an empty text has no digits and is refused.
    if (i == text.size())
        return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int32_t>::max())
        return false;
    value = int(signedValue);
    return true;
}

float parseBdfReal(nyBdfText text, bool& error)
{
    error = false;
    text = bdfTrimmed(text);
    // Every character adds at most two (an implicit exponent adds the E).
    QVarLengthArray<char, 64> accumulated;
    bool numberStarted = false;
    bool exponentSeen = false;
    bool pointSeen = false;
    bool blankSeen = false;
    for (char c : text) {
        // After trimming, any blank is an inner one, so the next non-blank character after it ends
        // the parse with an error ("1 5", "- 5").
        if (blankSeen && c != ' ') {
            error = true;
            return 0.0f;
        }
        if (c >= '0' && c <= '9') {
            numberStarted = true;
            accumulated.append(c);
        } else if (c == '.') {
            if (pointSeen || exponentSeen) {
                error = true;
                return 0.0f;
            }
            pointSeen = true;
            accumulated.append(c);
        } else if (c == 'E' || c == 'e') {
            if (exponentSeen) {
                error = true;
                return 0.0f;
            }
            exponentSeen = true;
            accumulated.append(c);
        } else if (c == '+' || c == '-') {
            // A sign before any digit starts the number; a sign right after E only joins the
            // exponent; any other sign opens an implicit exponent.
            if (!numberStarted) {
                numberStarted = true;
            } else if (!exponentSeen) {
                // 1.5-3 is 1.5E-3.
                accumulated.append('E');
                exponentSeen = true;
            }
            accumulated.append(c);
        } else if (c == ' ') {
            if (numberStarted || exponentSeen || pointSeen) {
                blankSeen = true;
                accumulated.append(c);
            }
        } else {
            error = true;
            return 0.0f;
        }
    }

    // Every non-blank character either appends or fails, so nothing accumulated means the trimmed
    // text was empty.
    if (accumulated.isEmpty())
        return 0.0f;
    const char* first = accumulated.constData();
    const char* last = first + accumulated.size();
    // std::from_chars does not take a leading "+", so it is skipped here ("+2.5" reads as 2.5).
    if (*first == '+')
        ++first;
    // A text that forms no number ("1.5E", ".", "-", "E5", "1-") or lies beyond the float range
    // is refused: read as 0 it would move a grid or thin a shell without a word. The float
    // conversion rounds once, so the float maximum's own text reads as the maximum.
    float value = 0.0f;
    const std::from_chars_result result = std::from_chars(first, last, value);
    // A stop before the end marks a text that is no number: "1-" becomes "1E-", from_chars reads
    // only the "1", and the text is refused.
    if (first == last || result.ptr != last) {
        error = true;
        return 0.0f;
    }
    // Worked cases: "1e-50" is out of float range but reads as a double with |wide| < 1, so it
    // gives the nearest float; "1e-400" fails as a double too, and its negative exponent gives a
    // zero that keeps the sign; "1e50" reads as a double of 1 or more and is refused.
    if (result.ec == std::errc::result_out_of_range) {
        // Too small for a float is read as the nearest float (zero or a subnormal); too large
        // is refused.
        double wide = 0.0;
        const std::from_chars_result wideResult = std::from_chars(first, last, wide);
        const bool wideRead = wideResult.ec == std::errc();
        const char* exponent =
            std::find_if(first, last, [](char c) { return c == 'E' || c == 'e'; });
        const bool negativeExponent =
            exponent != last && exponent + 1 != last && exponent[1] == '-';
        const bool tiny = wideRead ? std::fabs(wide) < 1.0 : negativeExponent;
        if (!tiny) {
            error = true;
            return 0.0f;
        }
        return wideRead ? float(wide) : (*first == '-' ? -0.0f : 0.0f);
    }
    // Any other conversion error, and any non-finite value, is refused, so the result is always
    // finite.
    if (result.ec != std::errc() || !std::isfinite(value)) {
        error = true;
        return 0.0f;
    }
    return value;
}

int bdfGeneralChars(double value, char* buffer)
{
    // -0.0 compares equal to 0.0, so both zeros write "0".
    if (value == 0.0) {
        buffer[0] = '0';
        return 1;
    }
    if (std::isnan(value)) {
        std::memcpy(buffer, "nan", 3);
        return 3;
    }
    if (std::isinf(value)) {
        std::memcpy(buffer, value < 0 ? "-inf" : "inf", value < 0 ? 4 : 3);
        return value < 0 ? 4 : 3;
    }
    // The C library rounds a tie at the seventh digit to even, Qt away from zero. A seventh
    // digit of 5 may be such a tie: Qt's own formatter answers then.
    char seven[32];
    const std::to_chars_result digits =
        std::to_chars(seven, seven + sizeof seven, value, std::chars_format::scientific, 6);
    // seven holds "d.dddddde±xx" with a leading "-" for a negative value, so index first + 7 is
    // the seventh significant digit: 0.1234565 gives "1.234565e-01", where seven[7] is '5' and Qt
    // formats the value.
    const int first = value < 0 ? 1 : 0;
    if (digits.ec == std::errc() && seven[first + 7] == '5') {
        const QByteArray text = QString::asprintf("%g", value).toLatin1();
        // The copy is capped at the buffer's room of BDF_GENERAL_CHARS_MAX characters.
        const int length = qMin(text.size(), BDF_GENERAL_CHARS_MAX);
        std::memcpy(buffer, text.constData(), size_t(length));
        return length;
    }
    // Precision 6 in general format picks fixed or exponent notation the way printf's %g does,
    // e.g. 1e-05 and 123457.
    const std::to_chars_result result = std::to_chars(
        buffer, buffer + BDF_GENERAL_CHARS_MAX, value, std::chars_format::general, 6);
    return int(result.ptr - buffer);
}

namespace {

// The real's text form (bdfRealText) into buffer; its length.
int realChars(float value, char* buffer)
{
    int length = bdfGeneralChars(double(value), buffer);
    // A whole value gets a trailing point so that it reads back as a real: 5.0 gives "5" and then
    // "5."; "1e+10" is left as it is.
    if (!std::memchr(buffer, '.', size_t(length)) && !std::memchr(buffer, 'e', size_t(length)))
        buffer[length++] = '.';
    return length;
}

void appendInt(int32_t value, QByteArray& out)
{
    // 16 bytes hold any int32 text, which is at most 11 characters.
    char buffer[16];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, int(result.ptr - buffer));
}

void appendReal(float value, QByteArray& out)
{
    // One byte more than bdfGeneralChars writes, for the point realChars may append.
    char buffer[BDF_GENERAL_CHARS_MAX + 1];
    out.append(buffer, realChars(value, buffer));
}

} // namespace

QString bdfRealText(float value)
{
    char buffer[BDF_GENERAL_CHARS_MAX + 1];
    return QString::fromLatin1(buffer, realChars(value, buffer));
}

void bdfAppendLatin1(const QString& text, QByteArray& out)
{
    const int start = out.size();
    // The buffer grows by one byte per UTF-16 unit, which is then written in place.
    out.resize(start + text.size());
    char* to = out.data() + start;
    for (const QChar c : text)
        *to++ = c.unicode() > 0xff ? '?' : char(c.unicode());
}

// The base setters do nothing, so fill can call setInt, setReal or setKeyword on any field and
// only a type that overrides them stores the value.
void nyBdfField::setText(nyBdfText) {}
void nyBdfField::setReal(float) {}
void nyBdfField::setInt(int32_t) {}
QString nyBdfField::text() const
{
    return QString();
}
void nyBdfField::appendText(QByteArray& out) const
{
    bdfAppendLatin1(text(), out);
}
void nyBdfField::setKeyword(int32_t) {}
void nyBdfField::setValueKind(int32_t) {}

namespace {

bool realsEqual(float a, float b)
{
    // The difference is taken in float; at magnitudes of 2^-15 and above this tolerance is below
    // the float spacing, so only the same float passes.
    return double(std::fabs(a - b)) < 1e-12;
}

// The hash of a real under realsEqual. Two different floats of magnitude 2^-15 or more lie at
// least 2^-38 apart, so only smaller ones can be equal without being the same float: all of
// them share one key.
size_t realKey(float value)
{
    // 1e-5 is below 2^-15 (about 3.05e-5) and gets key 0, as do +0 and -0, which realsEqual calls
    // equal.
    if (std::fabs(value) < 0x1p-15f)
        return 0;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

size_t nyBdfField::hashKey() const
{
    // The kind sits above bit 40 and a union's sub-kind at bit 32, apart from the low 32 bits of
    // the value.
    const size_t kind = size_t(m_kind) << 40;
    switch (m_kind) {
    case BDF_FIELD_INT:
        return kind ^ size_t(uint32_t(static_cast<const nyBdfFieldInt&>(*this).value()));
    case BDF_FIELD_REAL:
        return kind ^ realKey(static_cast<const nyBdfFieldFloat&>(*this).value());
    case BDF_FIELD_STRING:
        return kind ^ size_t(qHash(static_cast<const nyBdfFieldString&>(*this).value()));
    case BDF_FIELD_UNION: {
        const auto& u = static_cast<const nyBdfFieldUnion&>(*this);
        // A real is keyed through realKey so that union hashes agree with the tolerance of
        // realsEqual.
        const size_t value = u.valueKind() == BDF_UNION_REAL ? realKey(u.realValue())
                                                             : size_t(uint32_t(u.intValue()));
        return kind ^ (size_t(uint32_t(u.valueKind())) << 32) ^ value;
    }
    default:
        return kind;
    }
}

bool nyBdfField::equals(const nyBdfField& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case BDF_FIELD_INT:
        return static_cast<const nyBdfFieldInt&>(*this).value() ==
               static_cast<const nyBdfFieldInt&>(other).value();
    case BDF_FIELD_REAL: {
        const auto& a = static_cast<const nyBdfFieldFloat&>(*this);
        const auto& b = static_cast<const nyBdfFieldFloat&>(other);
        // A blank real and a written -999999. hold the same float but compare unequal through
        // isBlank.
        return a.isBlank() == b.isBlank() && realsEqual(a.value(), b.value());
    }
    case BDF_FIELD_STRING:
        return static_cast<const nyBdfFieldString&>(*this).value() ==
               static_cast<const nyBdfFieldString&>(other).value();
    case BDF_FIELD_UNION: {
        const auto& a = static_cast<const nyBdfFieldUnion&>(*this);
        const auto& b = static_cast<const nyBdfFieldUnion&>(other);
        if (a.valueKind() != b.valueKind())
            return false;
        // Keyword and integer sub-kinds both compare the value word as an integer.
        if (a.valueKind() == BDF_UNION_REAL)
            return realsEqual(a.realValue(), b.realValue());
        return a.intValue() == b.intValue();
    }
    default:
        // A field of no known kind holds no value and equals any other field of the same kind.
        return true;
    }
}

bool nyBdfField::fill(nyBdfText text)
{
    switch (m_kind) {
    case BDF_FIELD_INT: {
        // A blank integer or real leaves the field as it is (the blank mark after construction)
        // and is accepted.
        if (bdfIsBlank(text))
            return true;
        int value = 0;
        if (!parseBdfInt(text, value))
            return false;
        setInt(value);
        return true;
    }
    case BDF_FIELD_REAL: {
        if (bdfIsBlank(text))
            return true;
        bool error = false;
        const float value = parseBdfReal(text, error);
        if (error)
            return false;
        // Marked as written, so a -999999. that the card gave stays a value and not the blank
        // mark.
        static_cast<nyBdfFieldFloat*>(this)->setWrittenReal(value);
        return true;
    }
    case BDF_FIELD_STRING:
        setText(text);
        return true;
    case BDF_FIELD_UNION: {
        if (bdfIsBlank(text)) {
            setKeyword(BDF_KEYWORD_EMPTY);
            return true;
        }
        int intValue = 0;
        // The integer reading is tried first, so "12" is stored as an integer and only "12." or
        // "1.2-3" as a real.
        if (parseBdfInt(text, intValue)) {
            setValueKind(BDF_UNION_INT);
            setInt(intValue);
            return true;
        }
        bool error = false;
        const float realValue = parseBdfReal(text, error);
        if (!error) {
            setValueKind(BDF_UNION_REAL);
            setReal(realValue);
            return true;
        }
        const nyBdfText word = bdfTrimmed(text);
        const QString* keywords = bdfKeywordValues();
        for (int index = 0; index < BDF_KEYWORD_COUNT; ++index) {
            // The comparison is exact and case-sensitive: "THRU" matches index 4, while "thru" is
            // refused.
            if (keywords[index] == QLatin1String(word.data(), int(word.size()))) {
                setKeyword(index);
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

QString nyBdfFieldInt::text() const
{
    // An integer field has no written flag, so a -999999 that the card gave also writes as blank.
    return m_value == BDF_BLANK_INT ? QString() : QString::number(m_value);
}

QString nyBdfFieldFloat::text() const
{
    return isBlank() ? QString() : bdfRealText(m_value);
}

void nyBdfFieldInt::appendText(QByteArray& out) const
{
    if (m_value != BDF_BLANK_INT)
        appendInt(m_value, out);
}

void nyBdfFieldFloat::appendText(QByteArray& out) const
{
    if (!isBlank())
        appendReal(m_value, out);
}

void nyBdfFieldString::setText(nyBdfText text)
{
    // Each byte becomes one character, so the text keeps its Latin-1 bytes.
    m_text = QString::fromLatin1(text.data(), int(text.size()));
}

QString nyBdfFieldUnion::text() const
{
    switch (m_valueKind) {
    case BDF_UNION_INT:
        return QString::number(m_word);
    case BDF_UNION_REAL:
        return bdfRealText(realValue());
    default:
        // The keyword sub-kind: the empty keyword writes nothing, and a word outside 0 to 4 writes
        // the "Bad PTR" marker.
        return m_word == BDF_KEYWORD_EMPTY ? QString() : bdfKeywordText(m_word);
    }
}

void nyBdfFieldUnion::appendText(QByteArray& out) const
{
    switch (m_valueKind) {
    case BDF_UNION_INT:
        appendInt(m_word, out);
        return;
    case BDF_UNION_REAL:
        appendReal(realValue(), out);
        return;
    default:
        if (m_word != BDF_KEYWORD_EMPTY)
            bdfAppendLatin1(bdfKeywordText(m_word), out);
    }
}
