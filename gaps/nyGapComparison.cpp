/*
 * Compares gap fields read from two folders of .bin files and appends their figures to a text log.
 * compareGapFolders lists both folders and pairs the files by position, or pairs every file with a
 * single second file. It reads each pair through the model, turns it into figures with
 * compareGapFields, writes one log line per pair and folds the figures into a running summary with
 * foldGapComparison. The header, file lines and summary share one figure layout, so the columns
 * line up under the header. Any failure stops the run at once and returns the path that stopped
 * it.
 */
#include "gaps/nyGapComparison.h"

#include "core/nyDialogs.h"
#include "core/nyRunFiles.h"
#include "core/nyTextFile.h"
#include "gaps/nyBestFitText.h"
#include "gaps/nyGapFileNames.h"
#include "nets/nyNetModel.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

const QString crlf = QStringLiteral("\r\n");

// Formats one figure with nyBestFitText::gText, so every column of the log uses the same number
// text.
QString g(double value)
{
    return nyBestFitText::gText(value);
}

// The figures with their separators, without a name column.
QString figures(const nyGapComparison& c)
{
    // The order here must match the column names written by gapComparisonHeader, from L2_norm to
    // Min2; a file line puts the name in front and the summary line does not.
    return g(c.l2Norm) + QStringLiteral("  ") + g(c.linfNorm) + QStringLiteral("  ") +
           g(c.deltaMax) + QStringLiteral("    ") + g(c.deltaMin) + QStringLiteral("  ") +
           g(c.max1) + QStringLiteral("  ") + g(c.max2) + QStringLiteral("  ") + g(c.min1) +
           QStringLiteral("  ") + g(c.min2);
}

} // namespace

nyGapComparison compareGapFields(const nyGapField& first, const nyGapField& second)
{
    nyGapComparison c;
    double sum = 0.0;
    // The count starts at 1: the norm of n differences is divided by n + 1, as logs made
    // earlier were.
    int count = 1;
    // Entries are paired by index only while both fields have one; entries of first past the end
    // of second are not compared and do not count.
    for (int i = 0; i < first.size(); ++i) {
        if (i >= second.size())
            break;
        const QVector<float>& a = first.at(i);
        const QVector<float>& b = second.at(i);
        // Values are paired up to the shorter entry, so the tail of a longer entry is ignored.
        // Example: a = {1, 3} and b = {2, 1} give differences -1 and 2, Linf 2, sum 5, count 3 and
        // L2 sqrt(5) / 3 ≈ 0.745; Max1 3, Max2 2, DeltaMax 1, DeltaMin 0.
        const int n = std::min(a.size(), b.size());
        for (int k = 0; k < n; ++k) {
            c.max1 = std::max(c.max1, a.at(k));
            c.min1 = std::min(c.min1, a.at(k));
            c.max2 = std::max(c.max2, b.at(k));
            c.min2 = std::min(c.min2, b.at(k));
            const float d = a.at(k) - b.at(k);
            c.linfNorm = std::max(c.linfNorm, std::fabs(d));
            sum += double(d) * double(d);
            ++count;
        }
    }
    // L2_norm = sqrt(sum) / count
    c.l2Norm = std::sqrt(sum) / count;
    // When nothing was compared, the extremes keep their start values, so both deltas come out 0
    // and L2 is 0 / 1.
    c.deltaMax = std::fabs(c.max1 - c.max2);
    c.deltaMin = std::fabs(c.min1 - c.min2);
    return c;
}

// The summary's start values (zero norms, extreme sentinels) lose to any pair, so the first fold
// copies that pair's figures. The summary's DeltaMax and DeltaMin are the largest per-pair deltas,
// not the difference of the summary's own extremes.
void foldGapComparison(nyGapComparison& summary, const nyGapComparison& pair)
{
    summary.l2Norm = std::max(summary.l2Norm, pair.l2Norm);
    summary.linfNorm = std::max(summary.linfNorm, pair.linfNorm);
    summary.deltaMax = std::max(summary.deltaMax, pair.deltaMax);
    summary.deltaMin = std::max(summary.deltaMin, pair.deltaMin);
    summary.max1 = std::max(summary.max1, pair.max1);
    summary.max2 = std::max(summary.max2, pair.max2);
    summary.min1 = std::min(summary.min1, pair.min1);
    summary.min2 = std::min(summary.min2, pair.min2);
}

QString gapComparisonHeader(const QString& firstFolder, const QString& secondFolder)
{
    return QStringLiteral("New comparison:") + crlf + firstFolder + crlf + secondFolder + crlf +
           QStringLiteral("FileName  L2_norm  Linf_norm  DeltaMax  DeltaMin  Max1  Max2  Min1  "
                          "Min2") +
           crlf;
}

QString gapComparisonLine(const QString& name, const nyGapComparison& c)
{
    return name + QStringLiteral("  ") + figures(c) + crlf;
}

QString gapComparisonSummary(const nyGapComparison& summary)
{
    return QStringLiteral("Summary:") + crlf + figures(summary) + crlf + crlf;
}

nyGapCompareResult compareGapFolders(const nyNetModel& model, const QString& firstFolder,
                                     const QString& secondFolder, const QString& logFile,
                                     const std::function<void(int, int)>& progress,
                                     QString* failedFile)
{
    // Records the path that stopped the comparison only when the caller asked for it;
    // DifferentCounts returns without this and leaves failedFile untouched.
    auto failed = [failedFile](nyGapCompareResult result, const QString& path) {
        if (failedFile)
            *failedFile = path;
        return result;
    };
    const QStringList first = gapBinFiles(firstFolder);
    const QStringList second = gapBinFiles(secondFolder);
    if (first.isEmpty() || second.isEmpty())
        return failed(nyGapCompareResult::NoFiles, first.isEmpty() ? firstFolder : secondFolder);
    // A second folder of one file is the reference for every file of the first, even when the
    // first also holds only one file.
    const bool againstOne = second.size() == 1;
    if (!againstOne && first.size() != second.size())
        return nyGapCompareResult::DifferentCounts;

    // The block reaches the log whole, when every pair was compared.
    nyRunFiles run;
    // The header is written before any pair is read, and every later step can still fail and
    // return early.
    if (!writeTextFile(gapComparisonHeader(firstFolder, secondFolder), logFile, false))
        return failed(nyGapCompareResult::LogNotWritten, logFile);
    nyGapComparison summary;

    auto report = [&progress](int phase, int value) {
        if (progress)
            progress(phase, value);
    };
    // Progress phases: 0 at the start, 2 with a value from 0 to 254 before each pair, 1 at the end
    // or on any failure after this point.
    report(0, 0);
    const int n = first.size();
    for (int i = 0; i < n; ++i) {
        // Scales the pair index to 0..254: with n = 4 the values are 0, 63, 127 and 191.
        report(2, i * 255 / n);
        const QString firstPath = firstFolder + QLatin1Char('/') + first.at(i);
        const QString secondPath = secondFolder + QLatin1Char('/') + second.at(againstOne ? 0 : i);
        const nyGapField a = model.readGapBin(firstPath);
        // The second file is read only when the first one gave data, so an unreadable first file
        // is reported under its own path.
        const nyGapField b = a.isEmpty() ? nyGapField() : model.readGapBin(secondPath);
        if (a.isEmpty() || b.isEmpty()) {
            report(1, 0);
            return failed(nyGapCompareResult::Unreadable, a.isEmpty() ? firstPath : secondPath);
        }
        const nyGapComparison pair = compareGapFields(a, b);
        if (!writeTextFile(gapComparisonLine(first.at(i), pair), logFile, false)) {
            report(1, 0);
            return failed(nyGapCompareResult::LogNotWritten, logFile);
        }
        foldGapComparison(summary, pair);
    }
    // Done needs both the summary write and run.keep() to succeed; otherwise the log path is
    // reported as not written.
    const bool written =
        writeTextFile(gapComparisonSummary(summary), logFile, false) && run.keep();
    report(1, 0);
    return written ? nyGapCompareResult::Done : failed(nyGapCompareResult::LogNotWritten, logFile);
}

// Done matches no branch and shows nothing; every other result opens one box, and the
// DifferentCounts box does not use failedFile.
void reportGapComparison(QWidget* parent, nyGapCompareResult result, const QString& failedFile)
{
    // A comparison that stops part way leaves the log as it was: say which file.
    if (result == nyGapCompareResult::NoFiles)
        nyDialogs::noGapFiles(parent, QStringLiteral("Warning"), failedFile);
    else if (result == nyGapCompareResult::DifferentCounts)
        nyDialogs::warning(parent, QStringLiteral("Warning"),
                           QStringLiteral("Different number of gaps in two folders"));
    else if (result == nyGapCompareResult::Unreadable)
        nyDialogs::critical(parent, QStringLiteral("Error"),
                            QStringLiteral("Cannot read gap from file:\r\n") + failedFile);
    else if (result == nyGapCompareResult::LogNotWritten)
        nyDialogs::critical(parent, QStringLiteral("Error while saving to file"),
                            QStringLiteral("Can't write file:\r\n") + failedFile);
}
