#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;

// Reading the force files of the main window's force actions: per-hole result forces, forces
// for the installed fixtures and forces by hole diameter. All three read their file the same
// way and share the row rules below.

// The fields of every non-empty line of a force file: the bytes up to the first zero byte,
// taken as 8-bit text, cut into lines at CR and LF (empty lines dropped) and into fields at
// tabs and blanks (empty fields dropped, so a line of blanks has none). False when the file
// cannot be read.
bool readForceFileFields(const QString& path, QVector<QStringList>& lines);

// A field as a decimal integer (C locale); false when it does not convert completely.
bool forceFieldInt(const QString& field, int& value);
// A field as a finite float (C locale); false when it does not convert completely.
bool forceFieldFloat(const QString& field, float& value);

// A force as it is applied to a fixture: rounded to a whole number, halves away from zero.
float wholeForce(double force);

// What the row rules make of one row of a force table.
enum class nyForceRow {
    Used,    // hole and force(s) read
    Skipped, // a row that is neither data nor a fault (a header on line 0 included)
    Wrong,   // the read fails at this row: "Wrong format in line " + the line number
};

// A row whose hole index, mean and maximum force are all wanted: field 1 the hole index, the
// next-to-last field the mean, the last field the maximum. line is the 0-based number of the
// row among the file's non-empty lines.
nyForceRow readBothForcesRow(const QStringList& fields, int line, int& hole, float& mean,
                             float& maximum);
// A row of which only the mean (maxWanted false) or the maximum force is wanted.
nyForceRow readOneForceRow(const QStringList& fields, int line, bool maxWanted, int& hole,
                           float& force);

// Applies readOneForceRow to every row, appending the hole index and force of every used one.
// False after the "Error" box "Wrong format in line " + i (parented to parent); true otherwise.
bool readForceRows(QWidget* parent, const QVector<QStringList>& lines, bool maxWanted,
                   QVector<int>& holes, QVector<float>& forces);

// One force list on one line: field k gives the entry (k, field k). False, with nothing
// appended, when a field is not a number.
bool readForceLine(const QStringList& fields, QVector<int>& holes, QVector<float>& forces);
