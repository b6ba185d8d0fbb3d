#pragma once

#include <QByteArray>
#include <QString>

// How the names an engineer gives to holes, fixtures, library entries and stages are kept in
// the project's 8-bit files. A name that the file can hold as it is (Latin-1, and in a text
// file one token without blanks, tabs, line ends, commas or "=") is written byte for byte as
// it always was. Any other name (non-Latin-1 letters, blanks, a NUL, an empty name) is written
// as the DEL character (0x7F, which no typed name holds) followed by the name's UTF-8 bytes,
// each byte outside the printable ASCII letters and signs as "%" and two hexadecimal digits.
// Readers take a stored name back with fromStored: only text that starts with DEL and decodes to
// valid UTF-8 is decoded, so names in older files read as before.
namespace nyStoredName {

// The name as one token of a text record or line (never empty, no separators).
QByteArray toToken(const QString& name);
// The name as the text of a binary record (blanks and empty names kept as they are).
QByteArray toBytes(const QString& name);
// The name as the words at the end of a text line, which a reader splits at blanks and tabs
// and joins again with single blanks: a Latin-1 name that comes back so (single blanks between
// words, an empty name too) as it is, any other name as toToken gives it.
QByteArray toWords(const QString& name);
// The name a stored text (its bytes taken as Latin-1) stands for.
QString fromStored(const QString& stored);
QString fromStored(const QByteArray& stored);

} // namespace nyStoredName
