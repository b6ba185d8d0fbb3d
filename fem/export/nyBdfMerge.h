#pragma once

#include <QByteArray>
#include <QString>

// Bulk-data merge files: a copy of an input deck's cards up to its end (or its first contact
// constraint set) with new cards appended, written beside the input.

// What the merge appends and where the copy of the input stops.
enum class nyBdfMergeKind {
    ContactForces,     // "_contForce.bdf"; the copy stops at the first "ENDDATA" line
    ContactConstraints // "_contact.bdf"; the copy stops at the first "MPCADD" or "ENDDATA" line
};

// The output name: input with every ".bdf" (any letter case) replaced by the kind's suffix. An
// input without ".bdf" gets the suffix appended, so that the merge never writes over its input.
QString bdfMergeFileName(const QString& input, nyBdfMergeKind kind);

// The input's lines before the stop line (words matched with exact letter case anywhere in the
// line), empty lines dropped, each ended with CR LF. Any line end is accepted in the input.
QByteArray bdfMergeHead(const QByteArray& input, nyBdfMergeKind kind);

// Reads input whole and replaces output by its head followed by cards. False, nothing written,
// when the input cannot be read or the output cannot be written.
bool writeBdfMerge(const QString& input, const QString& output, nyBdfMergeKind kind,
                   const QByteArray& cards);
