#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QIODevice;
class nyThroughConnectionTerm;

// Fixture list files: the line "numFixtures=" with the record count, then one text record per
// term. Used by the fixture library and by the installed-fixtures file of a project.

// Tells whether a list may hold a term of this kind code.
using nyKindFilter = std::function<bool(int type)>;

// The kind code of the text record starting at cursor, without moving it: the first token must
// be exactly "type" and the second a type name; -1 otherwise.
int readTermType(const char* cursor);

// Reads the head of a list, "numFixtures" and the record count, moving cursor past it. False
// when the key is missing or the count is not a whole number from 0 to the largest int: a
// count of "-4" or "99999999999" is a damaged file, not an empty list.
bool readFixtureCount(const char*& cursor, int& count);

// Reads the records of a list held in memory. Each term read is appended to terms, owned by the
// caller, also those read before a failure (the record that fails is not). False when the text
// does not start with "numFixtures" and a valid count (readFixtureCount), a record's type is unknown or refused by the filter (no
// filter accepts every kind), or a record fails to read. Text after the last counted record is
// ignored.
bool readFixtureListText(const QByteArray& text, QList<nyThroughConnectionTerm*>& terms,
                         const nyKindFilter& accept = nyKindFilter());

// Reads the whole file, then its records as readFixtureListText does; false also when the file
// cannot be opened or read whole.
bool readFixtureListFile(const QString& path, QList<nyThroughConnectionTerm*>& terms,
                         const nyKindFilter& accept = nyKindFilter());

// Writes "numFixtures=" + the count + CR LF and each term's text record in order.
void writeFixtureList(QIODevice* device, const QList<nyThroughConnectionTerm*>& terms);
