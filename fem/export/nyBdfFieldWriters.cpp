#include "fem/export/nyBdfFieldWriters.h"

#include <charconv>
#include <cmath>
#include <cstring>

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

QString bdfRealTextNoE(float value)
{
    QString text = QString::asprintf("%.6e", double(value));
    text.remove(QLatin1Char('e'), Qt::CaseInsensitive);
    return text;
}

namespace {

// One way of writing a real in 8 columns.
struct nySmallRealText
{
    char text[kSmallChars + 1] = {};
    int length = 0;
    double error = 0.0;  // distance of the written number from the value
    int significant = 0; // digits shown from the first non-zero one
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
    out.error = std::fabs(written - value);
    out.significant = significantDigits(buffer, e);
    return true;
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
    // Otherwise the form that comes closest to the value; among equally close ones the one
    // showing more digits, then the fixed form.
    nySmallRealText best;
    bool found = false;
    auto consider = [&](const nySmallRealText& candidate) {
        if (!found || candidate.error < best.error ||
            (candidate.error == best.error && candidate.significant > best.significant)) {
            best = candidate;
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
    if (!found)
        return false;
    std::memset(text, ' ', kSmallChars);
    std::memcpy(text, best.text, size_t(best.length));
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
    const double v = value == 0.0f ? 0.0 : double(value); // a negative zero is written as 0
    QByteArray text = QString::asprintf("%.6e", v).toLatin1();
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
