#pragma once

#include "gaps/nyGapField.h"

#include <QString>
#include <functional>

class QWidget;

class nyNetModel;

// The comparison of two folders of gap .bin files, appended as a block to a comparison log.

// The figures of one file pair, or the summary over all pairs.
struct nyGapComparison
{
    // sqrt(sum of (a - b)^2) / count, where the count starts at 1.
    double l2Norm = 0.0;
    // Largest |a - b|.
    float linfNorm = 0.0f;
    // |Max1 - Max2| and |Min1 - Min2|.
    float deltaMax = 0.0f;
    float deltaMin = 0.0f;
    // Extremes of the values of the first (1) and the second (2) file.
    float max1 = -3.4e38f;
    float max2 = -3.4e38f;
    float min1 = 3.4e38f;
    float min2 = 3.4e38f;
};

// The figures of a pair of fields: for every entry of first, the values k below the shorter of
// the two entries' lengths, a from first and b from second.
nyGapComparison compareGapFields(const nyGapField& first, const nyGapField& second);
// Folds a pair's figures into the summary: the largest norms, deltas and maxima, the smallest
// minima.
void foldGapComparison(nyGapComparison& summary, const nyGapComparison& pair);

// Lines 1 to 4 of a log block: "New comparison:", both folders and the header, each ended by
// CR LF.
QString gapComparisonHeader(const QString& firstFolder, const QString& secondFolder);
// A file line: the name, then the figures ("%g", two blanks between them, four between DeltaMax
// and DeltaMin), ended by CR LF.
QString gapComparisonLine(const QString& name, const nyGapComparison& c);
// The end of a block: "Summary:", the summary figures as a file line without a name, an empty
// line.
QString gapComparisonSummary(const nyGapComparison& summary);

// How a folder comparison ended.
enum class nyGapCompareResult {
    // Every pair compared and the summary written.
    Done,
    // The second folder holds neither one file nor as many as the first; nothing written.
    DifferentCounts,
    // A folder holds no gap file: there is nothing to compare and nothing is written (a block
    // of the search's start values would read as a result). failedFile names the folder.
    NoFiles,
    // A file could not be read or does not fit the model; the log is left as it was.
    Unreadable,
    // The log could not be written.
    LogNotWritten,
};

// Compares the gap .bin files of two folders (gapBinFiles order): by position, or every file of
// the first with the single file of the second. Appends the block to logFile, whole, once every
// pair was compared; a comparison that fails leaves the log as it was.
// progress (may be empty) gets (0, 0) at the start, (2, i * 255 / n) before pair i and (1, 0)
// at the end, also after a failure once started. failedFile (may be null) receives the path of
// the file that could not be read (Unreadable) or of the log (LogNotWritten).
// The box of a comparison that did not end in Done, as the window shows it: which folder or
// file stopped it (failedFile as compareGapFolders gave it). Nothing for Done.
void reportGapComparison(QWidget* parent, nyGapCompareResult result, const QString& failedFile);

nyGapCompareResult compareGapFolders(const nyNetModel& model, const QString& firstFolder,
                                     const QString& secondFolder, const QString& logFile,
                                     const std::function<void(int, int)>& progress,
                                     QString* failedFile = nullptr);
