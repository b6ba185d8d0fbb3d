#include "scene/nyTermTextRecord.h"

#include "core/nyNumberText.h"
#include "core/nyTokenizer.h"

#include <QIODevice>

#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <locale.h>

namespace nyTermTextRecord {

namespace {

// The process locale follows the environment (Qt sets it from LANG), so printf is run under a
// C locale of its own to keep the decimal point a '.'.
locale_t cNumericLocale()
{
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Whether both ways the program reads a real give the finite value back from text, to the bit:
// the record readers and the reader of typed numbers.
bool readsBackExactly(const char* text, float value)
{
    float read = 0.0f;
    readTokenFloat(text, read);
    float typed = 0.0f;
    if (readNumber(QByteArray(text), typed) != nyNumberRead::Read)
        return false;
    return std::memcmp(&read, &value, sizeof value) == 0 &&
           std::memcmp(&typed, &value, sizeof value) == 0;
}

// Three reals as x, y and z, each token cut at 15 bytes like every real.
const char* readV3d(const char* cursor, nyV3d& value)
{
    cursor = readTokenFloat(cursor, value.x);
    cursor = readTokenFloat(cursor, value.y);
    return readTokenFloat(cursor, value.z);
}

} // namespace

QByteArray formatReal(float value)
{
    if (value == 0.0f)
        value = 0.0f; // drops the sign of a negative zero
    char buffer[64];
    const locale_t previous = uselocale(cNumericLocale());
    // Six digits as long as they give the float back, so text that was exact stays as it was
    // written before; more only where fewer would move the value (nine always give it back).
    // nan and inf are written as they are.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof(buffer), "%.*g", digits, double(value));
        if (!std::isfinite(value) || readsBackExactly(buffer, value))
            break;
    }
    uselocale(previous);
    return QByteArray(buffer);
}

QByteArray formatRoundedReal(float value)
{
    if (value == 0.0f)
        value = 0.0f;
    char buffer[64];
    const locale_t previous = uselocale(cNumericLocale());
    std::snprintf(buffer, sizeof(buffer), "%g", double(value));
    uselocale(previous);
    return QByteArray(buffer);
}

QByteArray formatVector(const nyV3d& value)
{
    return formatReal(value.x) + ", " + formatReal(value.y) + ", " + formatReal(value.z);
}

QByteArray formatColor(quint32 argb)
{
    return QByteArray::number((argb >> 16) & 0xff) + ", " + QByteArray::number((argb >> 8) & 0xff) +
           ", " + QByteArray::number(argb & 0xff);
}

void writeLine(QIODevice* device, const char* key, const QByteArray& value)
{
    QByteArray line(key);
    line += '=';
    line += value;
    line += "\r\n";
    device->write(line);
}

QByteArray readToken(const char*& cursor)
{
    char buffer[kMaxTokenLength + 1];
    cursor = nextToken(cursor, buffer, sizeof(buffer));
    return QByteArray(buffer);
}

QByteArray readNameToken(const char*& cursor)
{
    const auto separator = [](char c) {
        return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == '=';
    };
    while (*cursor != '\0' && separator(*cursor))
        ++cursor;
    const char* start = cursor;
    while (*cursor != '\0' && !separator(*cursor))
        ++cursor;
    return QByteArray(start, int(cursor - start));
}

QByteArray peekToken(const char* cursor)
{
    return readToken(cursor);
}

bool expectKey(const char*& cursor, const char* key)
{
    return readToken(cursor) == key;
}

bool readKeyInt(const char*& cursor, const char* key, int& value)
{
    if (!expectKey(cursor, key))
        return false;
    cursor = readTokenInt(cursor, value);
    return true;
}

bool readKeyFloat(const char*& cursor, const char* key, float& value)
{
    if (!expectKey(cursor, key))
        return false;
    cursor = readTokenFloat(cursor, value);
    return true;
}

bool readKeyV3d(const char*& cursor, const char* key, nyV3d& value)
{
    if (!expectKey(cursor, key))
        return false;
    cursor = readV3d(cursor, value);
    return true;
}

} // namespace nyTermTextRecord
