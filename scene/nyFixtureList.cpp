#include "scene/nyFixtureList.h"

#include "core/nyTextFile.h"
#include "core/nyTokenizer.h"
#include "scene/nyTermTextRecord.h"
#include "scene/nyThroughConnectionTerm.h"

#include <QFile>

int readTermType(const char* cursor)
{
    using namespace nyTermTextRecord;
    if (!expectKey(cursor, "type"))
        return -1;
    return fixtureTypeFromName(QString::fromLatin1(readToken(cursor)));
}

bool readFixtureCount(const char*& cursor, int& count)
{
    using namespace nyTermTextRecord;
    count = 0;
    if (!expectKey(cursor, "numFixtures"))
        return false;
    const QByteArray token = readNameToken(cursor);
    if (token.isEmpty() || token.size() > 10)
        return false;
    for (const char c : token)
        if (c < '0' || c > '9')
            return false;
    bool ok = false;
    count = token.toInt(&ok);
    return ok;
}

bool readFixtureListText(const QByteArray& text, QList<nyThroughConnectionTerm*>& terms,
                         const nyKindFilter& accept)
{
    using namespace nyTermTextRecord;
    // constData() is zero-terminated; a zero byte inside the file ends the text there.
    const char* cursor = text.constData();
    int count = 0;
    if (!readFixtureCount(cursor, count))
        return false;
    // The count is not trusted for allocation: each record must be found in the text.
    for (int i = 0; i < count; ++i) {
        const int type = readTermType(cursor);
        if (type < 0 || (accept && !accept(type)))
            return false;
        nyThroughConnectionTerm* term = createTerm(type);
        if (!term)
            return false;
        const char* next = cursor;
        if (!term->readText(cursor, next)) {
            delete term; // partly filled: not handed out
            return false;
        }
        terms.append(term);
        cursor = next;
    }
    return true;
}

bool readFixtureListFile(const QString& path, QList<nyThroughConnectionTerm*>& terms,
                         const nyKindFilter& accept)
{
    // A zero byte would end the records silently: the file is refused (logged with its name).
    QByteArray text;
    if (readTextFileBytes(path, text) != nyTextRead::Done)
        return false;
    return readFixtureListText(text, terms, accept);
}

void writeFixtureList(QIODevice* device, const QList<nyThroughConnectionTerm*>& terms)
{
    device->write("numFixtures=" + QByteArray::number(terms.size()) + "\r\n");
    for (const nyThroughConnectionTerm* term : terms)
        term->writeText(device);
}
