#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Bulk-data merge files: a copy of an input deck's cards up to its end (or its first contact
// constraint set) with new cards appended, written beside the input.

// What the merge appends and where the copy of the input stops.
enum class nyBdfMergeKind {
    ContactForces,     // "_contForce.bdf"; the copy stops at the first "ENDDATA" line
    ContactConstraints // "_contact.bdf"; the copy stops at the first "MPCADD" or "ENDDATA" line
};

// The output name: input with its file's ".bdf" suffix (any letter case) replaced by the kind's
// suffix; folders keep their names. A file not ending in ".bdf" gets the suffix appended, so
// that the merge never writes over its input.
QString bdfMergeFileName(const QString& input, nyBdfMergeKind kind);

// The input's lines before the stop line, empty lines dropped, each ended with CR LF. Only a
// card line stops the copy: one whose card name (columns 1 to 8 without "*", exact letter case)
// is the word; comments naming it are copied. Any line end is accepted in the input.
QByteArray bdfMergeHead(const QByteArray& input, nyBdfMergeKind kind);

// Reads input whole and replaces output by its head followed by cards. False, nothing written,
// when the input cannot be read or the output cannot be written.
bool writeBdfMerge(const QString& input, const QString& output, nyBdfMergeKind kind,
                   const QByteArray& cards);
// The same with cards made from the head that the output will carry; false, nothing written,
// when makeCards fails.
bool writeBdfMerge(const QString& input, const QString& output, nyBdfMergeKind kind,
                   const std::function<bool(const QByteArray& head, QByteArray& cards)>& makeCards);

class nyNetScene;

// The two merges of a contact solution into a copy of the input deck (output replaced whole).
// Forces: the head, then the scene's contact-force deck. Constraints: the head, then the
// scene's contact-constraint deck without the model's MPC equations that the head already
// carries, itself or through its INCLUDE files, so that each appears once. False, nothing
// written, when the input cannot be read, a card cannot be made or the output not written.
bool writeContactForceMerge(const nyNetScene& scene, const QString& input, const QString& output);
bool writeContactConstraintMerge(const nyNetScene& scene, const QString& input,
                                 const QString& output);
