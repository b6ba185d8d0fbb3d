#include "gaps/nyStgSideCurve.h"

#include "core/nyAppLog.h"
#include "gaps/nyCubicSpline.h"

#include <cmath>

namespace {

// Appends the samples P_i + k (P_(i+1) - P_i) / g of one segment for k = 0..last with the gaps
// of gapAt(sample).
template <typename GapAt>
void sampleSegment(const nyV3d& from, const nyV3d& to, int g, int last, GapAt gapAt,
                   QVector<nyV3d>& samples, QVector<float>& values)
{
    const nyV3d span = to - from;
    const float steps = float(g);
    for (int k = 0; k <= last; ++k) {
        // P_i + k (P_(i+1) - P_i) / g
        const nyV3d scaled = span * float(k);
        const nyV3d s = from + nyV3d{scaled.x / steps, scaled.y / steps, scaled.z / steps};
        samples.append(s);
        values.append(gapAt(k, s));
    }
}

// a + b w + c w^2 + d w^3
float cubicAt(const QVector<float>& a, const QVector<float>& b, const QVector<float>& c,
              const QVector<float>& d, int j, float w)
{
    return a[j] + b[j] * w + c[j] * w * w + d[j] * w * w * w;
}

// Parameter of p's foot point on the rung a-b: the ratio of the foot's offset to b - a along the
// first coordinate where the ratio is finite; 1 when none is.
float rungParameter(const nyV3d& p, const nyV3d& a, const nyV3d& b)
{
    const nyV3d ab = b - a;
    const float projection = dot(p - a, ab) / lengthSquared(ab);
    const nyV3d foot = a + ab * projection;
    const float ratios[3] = {(foot.x - a.x) / ab.x, (foot.y - a.y) / ab.y, (foot.z - a.z) / ab.z};
    for (const float t : ratios)
        if (std::isfinite(t))
            return t;
    return 1.0f;
}

// Distance from p to the infinite line through a and b; to a when they coincide.
float distanceToLine(const nyV3d& p, const nyV3d& a, const nyV3d& b)
{
    const nyV3d ab = b - a;
    const float l = length(ab);
    if (l == 0.0f)
        return length(p - a);
    return length(cross(p - a, ab)) / l;
}

} // namespace

void nyStgSideCurve::build(const QVector<nyV3d>& points, const QVector<float>& gaps,
                           const nyStgInterpolationSettings& settings)
{
    samples.clear();
    values.clear();
    const int p = qMin(points.size(), gaps.size());
    if (p < 2)
        return;
    // A grid factor below 1 would divide by zero.
    const int g = qMax(1, settings.splineGridFactor);

    if (p == 2) {
        nyAppLog::appendLine(QStringLiteral("There is two stg points on the side of subarea. "
                                            "Linear interpolation is used between this two "
                                            "points."));
        // The midpoint with the mean gap becomes a third point, so that the side has two
        // segments like a three-point side.
        const nyV3d P[3] = {points[0], (points[0] + points[1]) * 0.5f, points[1]};
        const float y[3] = {gaps[0], (gaps[0] + gaps[1]) * 0.5f, gaps[1]};
        for (int i = 0; i < 2; ++i) {
            // y_i + k (y_(i+1) - y_i) / g
            sampleSegment(
                P[i], P[i + 1], g, g - 1,
                [&](int k, const nyV3d&) { return y[i] + float(k) * (y[i + 1] - y[i]) / float(g); },
                samples, values);
        }
        samples.append(P[2]);
        values.append(y[2]);
        return;
    }

    // The points the spline runs through.
    const bool exclude = settings.excludeBoundPoints != 0;
    const QVector<nyV3d> splinePoints = exclude ? points.mid(1, p - 2) : points.mid(0, p);
    const QVector<float> splineGaps = exclude ? gaps.mid(1, p - 2) : gaps.mid(0, p);
    QVector<float> a, b, c, d;
    const bool built = settings.naturalSpline != 0
                           ? buildNaturalCubicSpline(splinePoints, splineGaps, a, b, c, d)
                           : buildCubicSpline(splinePoints, splineGaps, a, b, c, d);
    if (!built) {
        nyAppLog::appendLine(QStringLiteral("Error occurs during spline interpolation"));
        return;
    }

    samples.reserve((p - 1) * g + 1);
    values.reserve((p - 1) * g + 1);
    for (int i = 0; i + 1 < p; ++i) {
        const int last = i + 2 == p ? g : g - 1;
        if (!exclude) {
            sampleSegment(
                points[i], points[i + 1], g, last,
                [&](int, const nyV3d& s) { return cubicAt(a, b, c, d, i, length(s - points[i])); },
                samples, values);
        } else if (i == 0) {
            // Before P_1: the first cubic, extrapolated backwards.
            sampleSegment(
                points[0], points[1], g, last,
                [&](int, const nyV3d& s) { return cubicAt(a, b, c, d, 0, -length(s - points[1])); },
                samples, values);
        } else if (i == p - 2) {
            // After P_(p-2): the last cubic, which starts at P_(p-3), extrapolated forwards.
            const int j = p - 4;
            sampleSegment(
                points[i], points[i + 1], g, last,
                [&](int, const nyV3d& s) {
                    return cubicAt(a, b, c, d, j, length(s - points[p - 3]));
                },
                samples, values);
        } else {
            // Interior segment P_i..P_(i+1) is spline segment i - 1.
            sampleSegment(
                points[i], points[i + 1], g, last,
                [&](int, const nyV3d& s) {
                    return cubicAt(a, b, c, d, i - 1, length(s - points[i]));
                },
                samples, values);
        }
    }
}

void nyStgSideCurvePair::build(const QVector<nyV3d>& firstPoints, const QVector<float>& firstGaps,
                               const QVector<nyV3d>& secondPoints, const QVector<float>& secondGaps,
                               const nyStgInterpolationSettings& settings)
{
    first.reset();
    second.reset();
    if (firstPoints.size() < 2 || firstGaps.size() < 2 || secondPoints.size() < 2 ||
        secondGaps.size() < 2)
        return;
    auto one = std::make_unique<nyStgSideCurve>();
    one->build(firstPoints, firstGaps, settings);
    if (one->samples.isEmpty())
        return;
    auto two = std::make_unique<nyStgSideCurve>();
    two->build(secondPoints, secondGaps, settings);
    if (two->samples.isEmpty())
        return;
    first = std::move(one);
    second = std::move(two);
}

bool nyStgSideCurvePair::hasCurves() const
{
    return first && second && !first->samples.isEmpty() && !second->samples.isEmpty();
}

float nyStgSideCurvePair::interpolate(const nyV3d& p) const
{
    if (!hasCurves())
        return 0.0f;
    // Only indices below the shorter curve pair up.
    const int rungs = qMin(first->samples.size(), second->samples.size());
    int nearest = 0;
    float best = distanceToLine(p, first->samples[0], second->samples[0]);
    for (int j = 1; j < rungs; ++j) {
        const float distance = distanceToLine(p, first->samples[j], second->samples[j]);
        if (distance < best) {
            best = distance;
            nearest = j;
        }
    }
    const nyV3d& a = first->samples[nearest];
    const nyV3d& b = second->samples[nearest];
    const float gA = first->values[nearest];
    const float gB = second->values[nearest];
    const float t = rungParameter(p, a, b);
    return gA + (gB - gA) * t;
}
