#pragma once

#include <QString>
#include <QVector>

// Writes text to a file in Latin-1, line ends as the text holds them (callers put CR LF in
// themselves). replace true empties or creates the file (the old file stays whole until the new
// one is complete); false appends, creating a missing file. false when the file cannot be
// opened or written; callers of dumps and reports may ignore it.
bool writeTextFile(const QString& text, const QString& fileName, bool replace);

// Appends one block of a cumulative histogram to a text file: a line with the label in a
// column of 17, " N = " and the total count together in a column of 12, and " \t gMax=" with
// gMaxText when that has more than 3 characters; then a line of the running percentages of the
// counts, each after four blanks with two decimals ("nan" throughout when all counts are 0).
void appendHistogramText(const QVector<int>& counts, const QString& label, const QString& fileName,
                         const QString& gMaxText);

// The histogram block that appendHistogramText appends.
QString histogramText(const QVector<int>& counts, const QString& label, const QString& gMaxText);
