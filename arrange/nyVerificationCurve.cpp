#include "arrange/nyVerificationCurve.h"

#include "core/nyNumberText.h"
#include "arrange/nyVerifySettings.h"
#include "core/nyRunFiles.h"
#include "core/nyTextFile.h"
#include "scene/nyTermTextRecord.h"

#include <QDir>
#include <QFile>

#include <cmath>

nyVerificationCurve::nyVerificationCurve()
{
    m_folder = batchTestFolder() + QStringLiteral("Verify_results/");
    m_file = m_folder + QStringLiteral("results_data.txt");
}

nyVerificationCurve::nyVerificationCurve(const QString& /*cloudFolder*/) : nyVerificationCurve() {}

void nyVerificationCurve::accumulate(const QVector<float>& values)
{
    if (values.isEmpty())
        return;
    if (m_points.isEmpty())
        m_points.fill(Point(), m_binCount);
    const float step = (m_upper - m_lower) / float(m_binCount);
    QVector<double> edges(m_binCount + 1);
    for (int i = 0; i <= m_binCount; ++i)
        edges[i] = double(i) * double(step) + double(m_lower);
    QVector<int> added(m_binCount, 0);
    for (float value : values) {
        const double v = value;
        if (!(v >= 0.0))
            continue;
        // Bin i (1 .. bin count) holds e_(i-1) < v <= e_i: a first guess from the step, then
        // settled against the edges themselves.
        if (edges[0] < v && v <= edges[m_binCount]) {
            int i = int(std::ceil((v - double(m_lower)) / double(step)));
            i = qBound(1, i, m_binCount);
            while (i > 1 && v <= edges[i - 1])
                --i;
            while (i < m_binCount && v > edges[i])
                ++i;
            added[i - 1] += 1;
        }
        m_count += 1;
        m_sum += v;
        m_sumSquares += v * v;
    }
    for (int k = 0; k < m_binCount && k < m_points.size(); ++k) {
        m_points[k].x = float((edges[k] + edges[k + 1]) / 2.0);
        m_points[k].y += double(added[k]);
    }
}

namespace {

// Largest whole number a double holds exactly, and so the largest count the file keeps.
constexpr double kLargestExactCount = 9007199254740992.0; // 2^53

// value in "%g" form with the fewest significant digits from 6 on that read back to it exactly:
// six-digit text wherever that was exact, so a count up to 999999 reads as it always did.
QString exactText(double value)
{
    QString text;
    for (int digits = 6; digits <= 17; ++digits) {
        text = QString::asprintf("%.*g", digits, value);
        double read = 0.0;
        if (!std::isfinite(value) ||
            (readNumber(text.toLatin1(), read) == nyNumberRead::Read && read == value))
            break;
    }
    return text;
}

// A sum as the float nearest it, in the fewest digits from 6 to 9 that give that float back (the
// form of every real the program reads back); a sum beyond the float range keeps its digits.
QString sumText(double value)
{
    const float rounded = float(value);
    if (!std::isfinite(rounded))
        return exactText(value);
    return QString::fromLatin1(nyTermTextRecord::formatReal(rounded));
}

} // namespace

bool nyVerificationCurve::write() const
{
    nyRunFiles::makePath(m_folder);
    QString text =
        sumText(m_sum) + ' ' + sumText(m_sumSquares) + ' ' + exactText(double(m_count)) + "\r\n";
    for (const Point& p : m_points)
        text += reportReal(p.x) + ' ';
    text += "\r\n";
    for (const Point& p : m_points)
        text += exactText(p.y) + ' ';
    return writeTextFile(text, m_file, true);
}

namespace {

QList<QByteArray> fields(const QByteArray& line)
{
    QList<QByteArray> out;
    for (const QByteArray& f : line.split(' ')) {
        for (const QByteArray& g : f.split('\t')) {
            if (!g.isEmpty())
                out.append(g);
        }
    }
    return out;
}

// A field as a float, 0 when it is no number; false when it is nan, inf or beyond the float
// range, which no curve of the program holds.
bool number(const QByteArray& field, float& value)
{
    return readNumber(field, value) != nyNumberRead::NotFinite;
}

bool number(const QByteArray& field, double& value)
{
    return readNumber(field, value) != nyNumberRead::NotFinite;
}

// The count field: a whole number from 0 to 2^53 (files of every version write a whole number,
// in six digits before the count was exact); false for anything else.
bool countNumber(const QByteArray& field, qint64& count)
{
    double value = 0.0;
    if (!number(field, value) || value < 0.0 || value > kLargestExactCount ||
        std::floor(value) != value)
        return false;
    count = qint64(value);
    return true;
}

} // namespace

bool readVerificationCurveTable(nyVerificationCurve& curve)
{
    QFile file(curve.m_file);
    if (!openRegularFile(file))
        return false;
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    QList<QByteArray> lines;
    for (const QByteArray& piece : bytes.split('\n')) {
        for (const QByteArray& line : piece.split('\r')) {
            if (!line.isEmpty())
                lines.append(line);
        }
    }
    if (lines.size() < 3)
        return false;
    const QList<QByteArray> head = fields(lines.at(0));
    if (head.size() < 3)
        return false;
    const QList<QByteArray> xs = fields(lines.at(1));
    const QList<QByteArray> ys = fields(lines.at(2));
    if (xs.size() != ys.size())
        return false;
    // A damaged table leaves the curve as it was.
    double sum = 0.0, sumSquares = 0.0;
    qint64 count = 0;
    if (!number(head.at(0), sum) || !number(head.at(1), sumSquares) ||
        !countNumber(head.at(2), count))
        return false;
    QVector<nyVerificationCurve::Point> points;
    for (int i = 0; i < xs.size(); ++i) {
        nyVerificationCurve::Point p;
        if (!number(xs.at(i), p.x) || !number(ys.at(i), p.y))
            return false;
        points.append(p);
    }
    curve.m_sum = sum;
    curve.m_sumSquares = sumSquares;
    curve.m_count = count;
    curve.m_points = points;
    return true;
}
