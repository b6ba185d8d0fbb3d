#include "fem/export/nyBdfFieldWriters.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

const char kEmptyField[] = "        ";
constexpr int kSmallChars = 8;

void countField(QByteArray& out, int continuationStart, int& fieldCounter)
{
    ++fieldCounter;
    if (fieldCounter != 8)
        return;
    fieldCounter = continuationStart;
    out.append("\r\n");
    out.append(kEmptyField, 8);
    for (int i = 1; i < continuationStart; ++i)
        out.append(kEmptyField, 8);
}

} // namespace

namespace {

// Whether a text reads back as the value: through a double to a float, as the bulk-data reader
// takes it, and straight to a float; never beyond the float range, which a reader refuses.
bool readsBackAs(const char* text, float value)
{
    const double asDouble = std::strtod(text, nullptr);
    return std::fabs(asDouble) <= double(std::numeric_limits<float>::max()) &&
           float(asDouble) == value && std::strtof(text, nullptr) == value;
}

// The exponent form of a value for a 16-column field, with the fewest decimals from 6
// to 8 that reads back as the value: 6 as before wherever they suffice ("1.234560e+02"), 8 (nine
// significant digits) give every float back. Near the float maximum the nine digits rounded up
// would leave the float range; the last digit is then taken one lower ("3.40282346e+38").
QByteArray largeRealText(float value)
{
    const double v = value == 0.0f ? 0.0 : double(value); // a negative zero is written as 0
    char text[32];
    if (!std::isfinite(v)) {
        std::snprintf(text, sizeof text, "%.6e", v);
        return QByteArray(text);
    }
    for (int decimals = 6; decimals <= 7; ++decimals) {
        std::snprintf(text, sizeof text, "%.*e", decimals, v);
        if (readsBackAs(text, value))
            return QByteArray(text);
    }
    std::snprintf(text, sizeof text, "%.8e", v);
    if (std::fabs(std::strtod(text, nullptr)) > double(std::numeric_limits<float>::max())) {
        // Digits one unit lower in the last place, borrowing through nines.
        char* digit = std::strchr(text, 'e') - 1;
        while (*digit == '0' || *digit == '.') {
            if (*digit == '0')
                *digit = '9';
            --digit;
        }
        --*digit;
    }
    return QByteArray(text);
}

} // namespace

QString bdfRealTextNoE(float value)
{
    QString text = QString::fromLatin1(largeRealText(value));
    text.remove(QLatin1Char('e'), Qt::CaseInsensitive);
    return text;
}

namespace {

// One way of writing a real in 8 columns.
struct nySmallRealText
{
    char text[kSmallChars + 1] = {};
    int length = 0;
    double written = 0.0; // the number the text stands for
    double error = 0.0;   // distance of the written number from the value
    int significant = 0;  // digits shown from the first non-zero one
};

int significantDigits(const char* first, const char* last)
{
    int count = 0;
    bool started = false;
    for (const char* c = first; c != last; ++c) {
        if (*c < '0' || *c > '9')
            continue;
        started = started || *c != '0';
        count += started ? 1 : 0;
    }
    return count;
}

// The fixed form with the given decimals, "0." shortened to "." and a point always written;
// false when it is longer than 8 characters.
bool fixedText(double value, int decimals, nySmallRealText& out)
{
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer - 1, value,
                                                 std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return false;
    int n = int(r.ptr - buffer);
    double written = 0.0;
    std::from_chars(buffer, buffer + n, written);
    if (decimals == 0)
        buffer[n++] = '.';
    const int sign = buffer[0] == '-' ? 1 : 0;
    if (buffer[sign] == '0' && buffer[sign + 1] == '.') {
        std::memmove(buffer + sign, buffer + sign + 1, size_t(n - sign - 1));
        --n;
    }
    if (n > kSmallChars)
        return false;
    std::memcpy(out.text, buffer, size_t(n));
    out.length = n;
    out.written = written;
    out.error = std::fabs(written - value);
    out.significant = significantDigits(buffer, buffer + n);
    return true;
}

// The exponent form with the given decimals, written without its letter e and with the
// exponent's leading zeros dropped (1.2345e-07 as 1.2345-7); false when longer than 8.
bool exponentText(double value, int decimals, nySmallRealText& out)
{
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value,
                                                 std::chars_format::scientific, decimals);
    if (r.ec != std::errc())
        return false;
    const int n = int(r.ptr - buffer);
    double written = 0.0;
    std::from_chars(buffer, buffer + n, written);
    const char* e = static_cast<const char*>(std::memchr(buffer, 'e', size_t(n)));
    if (!e)
        return false;
    char text[64];
    int length = int(e - buffer);
    std::memcpy(text, buffer, size_t(length));
    text[length++] = e[1];
    const char* digits = e + 2;
    while (digits + 1 < buffer + n && *digits == '0')
        ++digits;
    const int digitCount = int(buffer + n - digits);
    if (length + digitCount > kSmallChars)
        return false;
    std::memcpy(text + length, digits, size_t(digitCount));
    length += digitCount;
    std::memcpy(out.text, text, size_t(length));
    out.length = length;
    out.written = written;
    out.error = std::fabs(written - value);
    out.significant = significantDigits(buffer, e);
    return true;
}

// A value rounded to a number of significant digits: sign, digits d1 d2 ... and the decimal
// exponent of d1 (the value is d1.d2... times 10 to it).
struct nyDecimalDigits
{
    bool negative = false;
    char digits[kSmallChars] = {};
    int count = 0;
    int exponent = 0;
    double written = 0.0;
};

bool readDigits(const char* first, const char* last, nyDecimalDigits& out)
{
    out.negative = *first == '-';
    out.count = 0;
    const char* c = first + (out.negative ? 1 : 0);
    for (; c != last && *c != 'e'; ++c) {
        if (*c == '.')
            continue;
        if (out.count == kSmallChars)
            return false;
        out.digits[out.count++] = *c;
    }
    if (c == last ||
        std::from_chars(c + 1 + (c[1] == '+' ? 1 : 0), last, out.exponent).ec != std::errc())
        return false;
    return std::from_chars(first, last, out.written).ec == std::errc();
}

// The value rounded to count significant digits (1 to 7).
bool roundedDigits(double value, int count, nyDecimalDigits& out)
{
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value,
                                                 std::chars_format::scientific, count - 1);
    return r.ec == std::errc() && readDigits(buffer, r.ptr, out);
}

// The digits one unit lower in the last place, towards zero; false when that loses the first
// digit.
bool digitsTowardZero(nyDecimalDigits& d)
{
    int i = d.count - 1;
    while (i >= 0 && d.digits[i] == '0')
        d.digits[i--] = '9';
    if (i < 0 || (i == 0 && d.digits[0] == '1'))
        return false;
    --d.digits[i];
    char buffer[32];
    int n = 0;
    if (d.negative)
        buffer[n++] = '-';
    std::memcpy(buffer + n, d.digits, size_t(d.count));
    n += d.count;
    const std::to_chars_result r =
        std::to_chars(buffer + n + 1, buffer + sizeof buffer, d.exponent - d.count + 1);
    buffer[n] = 'e';
    return std::from_chars(buffer, r.ptr, d.written).ec == std::errc();
}

// The digits as a mantissa with `before` digits in front of its point (0 gives ".ddd") and
// the short exponent that makes up for the shift ("1234.+7", ".12345-9"); false when longer
// than 8 or when no exponent is left, which is a fixed form.
bool shiftedText(const nyDecimalDigits& d, int before, double value, nySmallRealText& out)
{
    const int exponent = d.exponent - (before - 1);
    if (exponent == 0)
        return false;
    const int exponentDigits = std::abs(exponent) >= 10 ? 2 : 1;
    const int length = (d.negative ? 1 : 0) + d.count + 1 + 1 + exponentDigits;
    if (length > kSmallChars)
        return false;
    char* c = out.text;
    if (d.negative)
        *c++ = '-';
    std::memcpy(c, d.digits, size_t(before));
    c += before;
    *c++ = '.';
    std::memcpy(c, d.digits + before, size_t(d.count - before));
    c += d.count - before;
    *c++ = exponent < 0 ? '-' : '+';
    c = std::to_chars(c, out.text + sizeof out.text, std::abs(exponent)).ptr;
    out.length = int(c - out.text);
    out.written = d.written;
    out.error = std::fabs(d.written - value);
    out.significant = significantDigits(d.digits, d.digits + d.count);
    return true;
}

// What the reader makes of a written number: beyond the float range it reads 0.
bool withinFloatRange(double written)
{
    return std::fabs(written) <= double(std::numeric_limits<float>::max());
}

// How far the float the reader makes of the written number lies from the value.
double readBackError(double written, double value)
{
    return std::fabs(double(float(written)) - value);
}

} // namespace

bool bdfSmallRealText(float value, char text[8])
{
    if (!std::isfinite(value))
        return false;
    const double v = value == 0.0f ? 0.0 : double(value); // a negative zero is written as 0
    // The fixed form with 4 decimals where it fits and gives the value back exactly: 0.5 is
    // written "0.5000", not ".5000000".
    {
        char buffer[64];
        const std::to_chars_result r =
            std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 4);
        const int n = int(r.ptr - buffer);
        double written = 0.0;
        std::from_chars(buffer, buffer + n, written);
        if (n <= kSmallChars && float(written) == value) {
            std::memset(text, ' ', kSmallChars);
            std::memcpy(text, buffer, size_t(n));
            return true;
        }
    }
    // The plain decimals and the exponent forms with one digit before the point: the form that
    // comes closest to the value, among equally close ones the one showing more digits, then
    // the fixed form. Decks written before keep these texts wherever they read back nearest.
    nySmallRealText usual;
    bool found = false;
    auto consider = [&](const nySmallRealText& candidate) {
        if (!found || candidate.error < usual.error ||
            (candidate.error == usual.error && candidate.significant > usual.significant)) {
            usual = candidate;
            found = true;
        }
    };
    for (int decimals = 7; decimals >= 0; --decimals) {
        nySmallRealText candidate;
        if (fixedText(v, decimals, candidate))
            consider(candidate);
    }
    for (int decimals = 6; decimals >= 1; --decimals) {
        nySmallRealText candidate;
        if (exponentText(v, decimals, candidate))
            consider(candidate);
    }
    // Where the exponent takes two digits, shifting the point shortens it and leaves room for
    // one more digit ("-22.24+9" for -2.2241599e10, ".12346-9" for 1.2345678e-10); near the
    // float maximum the digits rounded up would leave the float range, so those rounded
    // towards zero count instead ("3.402+38"). Nearest is what the reader gives back. From
    // 1e-9 to 1e9 every exponent takes one digit, so no shift makes room.
    const double magnitude = std::fabs(v);
    if (found && magnitude >= 1e-9 && magnitude < 1e9) {
        std::memset(text, ' ', kSmallChars);
        std::memcpy(text, usual.text, size_t(usual.length));
        return true;
    }
    const bool usualFits = found && withinFloatRange(usual.written);
    nySmallRealText nearest = usual;
    double nearestReadBack =
        usualFits ? readBackError(usual.written, v) : std::numeric_limits<double>::infinity();
    auto considerShifted = [&](const nySmallRealText& candidate) {
        const double readBack = readBackError(candidate.written, v);
        if (readBack < nearestReadBack ||
            (readBack == nearestReadBack &&
             (candidate.error < nearest.error ||
              (candidate.error == nearest.error && candidate.significant > nearest.significant)))) {
            nearest = candidate;
            nearestReadBack = readBack;
        }
    };
    for (int count = 1; count <= 7; ++count) {
        nyDecimalDigits digits;
        if (!roundedDigits(v, count, digits))
            continue;
        if (!withinFloatRange(digits.written) && !digitsTowardZero(digits))
            continue;
        // Among equal forms the one nearest the usual single digit before the point.
        for (int shift = 1; shift <= count + 1; ++shift) {
            nySmallRealText candidate;
            if (shiftedText(digits, shift % (count + 1), v, candidate))
                considerShifted(candidate);
        }
    }
    if (!std::isfinite(nearestReadBack))
        return false;
    // The usual text stays unless a shifted form reads back strictly nearer.
    const nySmallRealText& chosen =
        usualFits && readBackError(usual.written, v) == nearestReadBack ? usual : nearest;
    std::memset(text, ' ', kSmallChars);
    std::memcpy(text, chosen.text, size_t(chosen.length));
    return true;
}

bool bdfAppendSmallReal(QByteArray& out, float value)
{
    char text[kSmallChars];
    if (!bdfSmallRealText(value, text))
        return false;
    out.append(text, kSmallChars);
    return true;
}

bool bdfAppendLargeReal(QByteArray& out, float value)
{
    if (!std::isfinite(value))
        return false;
    QByteArray text = largeRealText(value);
    while (text.size() < 16)
        text.append(' ');
    out.append(text);
    return true;
}

bool bdfAppendRealField(QByteArray& out, float value, int continuationStart, int& fieldCounter)
{
    if (!bdfAppendSmallReal(out, value))
        return false;
    countField(out, continuationStart, fieldCounter);
    return true;
}

void bdfAppendIntField(QByteArray& out, int value, int continuationStart, int& fieldCounter)
{
    out.append(QString::asprintf("%-8d", value).toLatin1());
    countField(out, continuationStart, fieldCounter);
}

void bdfAppendIntOrBlank(QByteArray& out, int value)
{
    if (value > 0)
        out.append(QString::asprintf("%-8d", value).toLatin1());
    else
        out.append(kEmptyField, 8);
}

bool bdfAppendRealOrBlank(QByteArray& out, float value)
{
    if (!(float(std::fabs(double(value))) > 1e-5f) && std::isfinite(value)) {
        out.append(kEmptyField, 8);
        return true;
    }
    return bdfAppendSmallReal(out, value);
}
