#pragma once

#include <QStringList>

class nyNetScene;

// Values of an opened project that no field may hold. Files written before every field and
// reader refused them can hold nan or inf (a hole diameter, a fixture force): the project
// still opens, each such value reads as 0, and the user is told which and where from.

// Sets every non-finite value of the holes, the stages' fixtures and the stages' gravity
// vectors to 0; one line per value, naming the file it came from, the term and the value.
QStringList repairNonFiniteValues(nyNetScene& scene);

// The lines of the values a record reader read as 0 because they were not finite numbers
// (takeNonFiniteReads), each named by the file it came from.
QStringList nonFiniteReadLines(const QString& file, const QStringList& texts);

// Logs the lines and shows them in one "Values not finite" box; nothing when there are none.
void reportNonFiniteValues(const QStringList& lines);
