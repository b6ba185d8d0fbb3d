#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

// The distribution of the gaps computed over a verification run: 202 equal bins between -0.01
// and 2.0 mm with the running count, sum and sum of squares of the non-negative gaps. Written to
// one fixed results file under the data folder, which the statistics plot reads back. Counts
// are whole numbers and the sums doubles: a cloud of thousands of gap files passes the 2^24
// values beyond which a float stops counting.
class nyVerificationCurve
{
public:
    struct Point
    {
        float x = 0.0f; // bin centre
        double y = 0.0; // number of values in the bin (a whole number)
    };

    nyVerificationCurve();
    // The gap-cloud folder does not enter the file location: every run writes the same file.
    explicit nyVerificationCurve(const QString& cloudFolder);

    // Adds the non-negative values to the bins and to count, sum and sum of squares; values
    // above the upper end count but enter no bin. An empty list changes nothing.
    void accumulate(const QVector<float>& values);
    // Rewrites the results file whole (creating its folder): sum, sum of squares and count;
    // the bin centres; the bin counts. Each number in "%g" form with 6 significant digits
    // where they are exact, more where they would change a count or a sum's float.
    bool write() const;

    int m_binCount = 202;
    float m_lower = -0.01f;
    float m_upper = 2.0f;
    QString m_folder; // batchTestFolder() + "Verify_results/"
    QString m_file;   // m_folder + "results_data.txt"
    QVector<Point> m_points;
    qint64 m_count = 0;
    double m_sum = 0.0;
    double m_sumSquares = 0.0;
};

// Fills the curve's points, count, sum and sum of squares from its results file. False when the
// file cannot be opened, holds fewer than three non-empty lines, a first line of fewer than three
// fields, or centre and count lines of different lengths; the points are then left as they
// were, as they are for a count that is not a whole number from 0 to 2^53. A field that is not a
// number reads as 0.
bool readVerificationCurveTable(nyVerificationCurve& curve);
