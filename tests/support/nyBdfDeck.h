#pragma once

#include <QByteArray>

#include <initializer_list>

// Builders of small Nastran decks for the bulk-data tests.

// One small-field line: the card name and each field padded to 8 columns.
inline QByteArray line8(std::initializer_list<const char*> fields)
{
    QByteArray line;
    for (const char* field : fields)
        line += QByteArray(field).leftJustified(8, ' ');
    return line;
}

// The lines joined, each ended with CR LF.
inline QByteArray deck(std::initializer_list<QByteArray> lines)
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    return text;
}
