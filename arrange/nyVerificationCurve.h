#pragma once

#include <QString>
#include <QVector>

// The distribution of the gaps computed over a verification run: 202 equal bins between -0.01
// and 2.0 mm with the running count, sum and sum of squares of the non-negative gaps. Written to
// one fixed results file under the data folder, which the statistics plot reads back.
class nyVerificationCurve
{
public:
    struct Point
    {
        float x = 0.0f; // bin centre
        float y = 0.0f; // number of values in the bin
    };

    nyVerificationCurve();
    // The gap-cloud folder does not enter the file location: every run writes the same file.
    explicit nyVerificationCurve(const QString& cloudFolder);

    // Adds the non-negative values to the bins and to count, sum and sum of squares; values
    // above the upper end count but enter no bin. An empty list changes nothing.
    void accumulate(const QVector<float>& values);
    // Rewrites the results file whole (creating its folder): sum, sum of squares and count;
    // the bin centres; the bin counts.
    bool write() const;

    int m_binCount = 202;
    float m_lower = -0.01f;
    float m_upper = 2.0f;
    QString m_folder; // batchTestFolder() + "Verify_results/"
    QString m_file;   // m_folder + "results_data.txt"
    QVector<Point> m_points;
    float m_count = 0.0f;
    float m_sum = 0.0f;
    float m_sumSquares = 0.0f;
};

// Fills the curve's points, count, sum and sum of squares from its results file. False when the
// file cannot be opened, holds fewer than three non-empty lines, a first line of fewer than three
// fields, or centre and count lines of different lengths; the points are then left as they
// were. A field that is not a number reads as 0.
bool readVerificationCurveTable(nyVerificationCurve& curve);
