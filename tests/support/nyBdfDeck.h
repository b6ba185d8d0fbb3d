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

// One CQUAD4 (id 1) over grids 11 to 14 of the unit square, its PSHELL 5 and MAT1 1, by parts
// and whole.
inline const QByteArray kGrids = deck({line8({"GRID", "11", "", "0.0", "0.0", "0.0"}),
                                       line8({"GRID", "12", "", "1.0", "0.0", "0.0"}),
                                       line8({"GRID", "13", "", "1.0", "1.0", "0.0"}),
                                       line8({"GRID", "14", "", "0.0", "1.0", "0.0"})});
inline const QByteArray kMaterial = deck({line8({"MAT1", "1", "70000.", "", "0.3"})});
inline const QByteArray kGroup = deck({line8({"PSHELL", "5", "1", "1.0", "1"})});
inline const QByteArray kElement = deck({line8({"CQUAD4", "1", "5", "11", "12", "13", "14"})});
inline const QByteArray kModel = kGrids + kMaterial + kGroup + kElement;
