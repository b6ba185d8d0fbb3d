#pragma once

#include "core/nyV3d.h"

#include <QByteArray>

class QIODevice;

// Pieces of the key=value text record of holes and fixtures: the value formats of the writer
// and the key checks of the reader.
namespace nyTermTextRecord {

// Longest key or name token kept by the reader; the rest of a longer token is skipped.
constexpr int kMaxTokenLength = 30;

// A real like printf "%g" in the C locale with the fewest digits from 6 to 9 that read back to
// the same float (so "%g" text wherever 6 digits are exact); a negative zero is written as "0".
QByteArray formatReal(float value);
// A real like printf "%g" (precision 6) in the C locale, "0" for a negative zero: for reports
// that people read, where six digits are enough.
QByteArray formatRoundedReal(float value);
// Three reals separated by ", ".
QByteArray formatVector(const nyV3d& value);
// The red, green and blue channels of an ARGB colour as integers separated by ", ".
QByteArray formatColor(quint32 argb);

// Writes one line: key, "=", value, CR LF.
void writeLine(QIODevice* device, const char* key, const QByteArray& value);

// Reads the next token (cut to kMaxTokenLength characters) and advances the cursor.
QByteArray readToken(const char*& cursor);
// Reads the next token whole, however long, and advances the cursor (names are not cut).
QByteArray readNameToken(const char*& cursor);
// The next token without advancing the cursor.
QByteArray peekToken(const char* cursor);
// Reads the next token and tells whether it is exactly the key (case-sensitive).
bool expectKey(const char*& cursor, const char* key);

// The key followed by one value of its kind; false when the key does not match.
bool readKeyInt(const char*& cursor, const char* key, int& value);
bool readKeyFloat(const char*& cursor, const char* key, float& value);
bool readKeyV3d(const char*& cursor, const char* key, nyV3d& value);

} // namespace nyTermTextRecord
