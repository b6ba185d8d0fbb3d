#include "core/nyAppLog.h"
#include "core/nyGeometry.h"
#include "gaps/nyGapStencil.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace {

// Two corners closer than this make a quadrangle degenerate.
constexpr float degenerateCornerDistance = 1e-6f;
// A corner whose projection lies this close to a known point takes that point's gap.
constexpr double coincidentDistance = 1e-6;
// Start of the search for the nearest projection.
constexpr float farDistance = 3.4e38f;

// True when p lies in the box of the corners enlarged by the tolerance (bounds included).
bool inToleranceBox(const nyV3d& p, const nyV3d corners[4], const nyV3d& tolerance)
{
    nyV3d lo = corners[0];
    nyV3d hi = corners[0];
    for (int i = 1; i < 4; ++i) {
        lo = nyV3d{qMin(lo.x, corners[i].x), qMin(lo.y, corners[i].y), qMin(lo.z, corners[i].z)};
        hi = nyV3d{qMax(hi.x, corners[i].x), qMax(hi.y, corners[i].y), qMax(hi.z, corners[i].z)};
    }
    return p.x >= lo.x - tolerance.x && p.x <= hi.x + tolerance.x && p.y >= lo.y - tolerance.y &&
           p.y <= hi.y + tolerance.y && p.z >= lo.z - tolerance.z && p.z <= hi.z + tolerance.z;
}

double distance(const nyV3d& a, const nyV3d& b)
{
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Inverse-distance mean of three known gaps with weights 1 / d_j, d_j the distance of known
// point j from the corner's projection onto the plane of the three. A projection onto a known
// point takes that point's gap.
float inverseDistanceMean(const nyV3d& corner, const nyStgPoint known[3])
{
    nyV3d projection;
    float signedDistance;
    projectPointOnPlane(corner, known[0].position(), known[1].position(), known[2].position(),
                        projection, signedDistance);
    double weightSum = 0.0, valueSum = 0.0;
    for (int j = 0; j < 3; ++j) {
        const double d = distance(known[j].position(), projection);
        if (d < coincidentDistance)
            return known[j].gap;
        weightSum += 1.0 / d;
        valueSum += known[j].gap / d;
    }
    return float(valueSum / weightSum);
}

// (1 - l) g1 + l g2 with l = ((K2 - K1) . (X - K1)) / |K2 - K1|^2, not clamped; the gap of K1
// when the two known points coincide.
float lineValue(const nyV3d& corner, const nyStgPoint& k1, const nyStgPoint& k2)
{
    const nyV3d axis = k2.position() - k1.position();
    const float axisSquared = lengthSquared(axis);
    if (axisSquared == 0.0f)
        return k1.gap;
    const float l = dot(axis, corner - k1.position()) / axisSquared;
    return (1.0f - l) * k1.gap + l * k2.gap;
}

} // namespace

bool nyGapStencil::cornerData(const nyStgQuadrangle& quadrangle, nyV3d positions[4],
                              float gaps[4]) const
{
    for (int i = 0; i < 4; ++i) {
        const int k = quadrangle.corners[i];
        if (!isPointNumber(k))
            return false;
        positions[i] = m_points[k - 1].position();
        gaps[i] = m_points[k - 1].gap;
    }
    return true;
}

float nyGapStencil::quadrangleValue(int type, float x, float u, float v, const float g[4]) const
{
    // (1 - v) A(x) + v B(x)
    if (type == 1 && m_trigSideA && m_trigSideB)
        return (1.0f - v) * m_trigSideA->value(x) + v * m_trigSideB->value(x);
    // (1 - u)(1 - v) g0 + u (1 - v) g1 + u v g2 + (1 - u) v g3
    return (1.0f - u) * (1.0f - v) * g[0] + u * (1.0f - v) * g[1] + u * v * g[2] +
           (1.0f - u) * v * g[3];
}

float nyGapStencil::interpolate(const nyV3d& position, int type, const nyV3d& tolerance,
                                const nyPointOverQuadTest& overQuad) const
{
    // 1. Spline mode with prepared side curves.
    if (type == 2 && m_sideCurves && m_sideCurves->hasCurves())
        return m_sideCurves->interpolate(position);

    // 2. Direct search: the first quadrangle whose box holds the position and in which it has
    // local coordinates.
    nyV3d corners[4];
    float gaps[4];
    for (const nyStgQuadrangle& q : m_quadrangles) {
        if (!cornerData(q, corners, gaps) || !inToleranceBox(position, corners, tolerance))
            continue;
        float u, v;
        if (quadLocalCoords(corners, position, u, v))
            return quadrangleValue(type, position.x, u, v, gaps);
    }

    // 3. Fallback: the nearest projection, on the normal side, onto a quadrangle that the
    // position lies over.
    if (m_quadrangles.isEmpty())
        return nyNoStencilGap;
    int chosen = -1;
    nyV3d chosenProjection{0.0f, 0.0f, 0.0f};
    float best = farDistance;
    for (int i = 0; i < m_quadrangles.size(); ++i) {
        if (!cornerData(m_quadrangles[i], corners, gaps))
            continue;
        if (!overQuad || !overQuad(position, corners))
            continue;
        const nyV3d triangles[2][3] = {{corners[0], corners[1], corners[2]},
                                       {corners[0], corners[2], corners[3]}};
        for (const auto& t : triangles) {
            nyV3d projection;
            float d;
            if (projectPointOnPlane(position, t[0], t[1], t[2], projection, d) && d < best) {
                best = d;
                chosen = i;
                chosenProjection = projection;
            }
        }
    }
    if (chosen < 0)
        return nyNoStencilGap;
    cornerData(m_quadrangles[chosen], corners, gaps);
    float u, v;
    // The coordinates are used whether or not they fall inside the quadrangle.
    quadLocalCoords(corners, chosenProjection, u, v);
    return quadrangleValue(type, position.x, u, v, gaps);
}

void nyGapStencil::prepareInterpolation(const nyStgInterpolationSettings* settings)
{
    recoverSlaveValues();
    if (!settings)
        return;
    if (settings->interpolationType == 1)
        prepareTrigInterpolation(settings->trigDegree);
    else if (settings->interpolationType == 2)
        prepareSplineInterpolation(*settings);
}

void nyGapStencil::recoverSlaveValues()
{
    // 1. Working known lists, one per quadrangle, taken in the stencil's order; the stencil's
    // own lists stay as they are. Every point's quadrangles (once per corner that names it)
    // let a recovered value reach the quadrangles still to come without scanning them all.
    const int count = m_quadrangles.size();
    QVector<QVector<int>> known(count);
    QVector<QVector<int>> quadranglesOfPoint(m_points.size());
    for (int i = 0; i < count; ++i) {
        const nyStgQuadrangle& q = m_quadrangles.at(i);
        known[i] = q.known;
        for (const qint32 c : q.corners)
            if (isPointNumber(c))
                quadranglesOfPoint[c - 1].append(i);
    }

    for (int i = 0; i < count; ++i) {
        // 2b. The quadrangle and its first known points.
        const nyStgQuadrangle& q = m_quadrangles.at(i);
        const QVector<int>& qKnown = known.at(i);
        bool valid = true;
        for (const qint32 c : q.corners)
            valid = valid && isPointNumber(c);
        const int k = qKnown.size();
        if (k >= 4)
            continue;
        for (const int c : qKnown)
            valid = valid && isPointNumber(c);
        if (!valid)
            continue;
        if (k == 0) {
            nyAppLog::appendLine(
                QStringLiteral("The values in slave stg points cannot be recovered for "
                               "quadrangle") +
                QString::number(q.tag + 1) +
                QStringLiteral(". There should be at least one master stg point in each "
                               "quadrangle.\r\n"));
            continue;
        }
        nyStgPoint knownPoints[3];
        for (int j = 0; j < k; ++j)
            knownPoints[j] = m_points[qKnown[j] - 1];

        // 2c. Values of the corners that are not known.
        QVector<int> assigned;
        QVector<float> values;
        for (const qint32 corner : q.corners) {
            if (qKnown.contains(corner) || assigned.contains(corner))
                continue;
            const nyV3d x = m_points[corner - 1].position();
            float value = knownPoints[0].gap;
            if (k == 3)
                value = inverseDistanceMean(x, knownPoints);
            else if (k == 2)
                value = lineValue(x, knownPoints[0], knownPoints[1]);
            assigned.append(corner);
            values.append(value);
        }

        // 2d. Store the values and spread the points to the quadrangles still to come.
        for (int a = 0; a < assigned.size(); ++a) {
            m_points[assigned[a] - 1].gap = values[a];
            for (const int later : quadranglesOfPoint.at(assigned[a] - 1))
                if (later > i)
                    known[later].append(assigned[a]);
        }
    }
}

int nyGapStencil::findDegenerateQuadrangle() const
{
    nyV3d corners[4];
    float gaps[4];
    for (int i = 0; i < m_quadrangles.size(); ++i) {
        if (!cornerData(m_quadrangles[i], corners, gaps))
            continue;
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                if (length(corners[a] - corners[b]) < degenerateCornerDistance)
                    return i;
    }
    return -1;
}

QVector<nyStgPoint> nyGapStencil::sidePoints(const QString& letter) const
{
    QVector<nyStgPoint> side;
    for (int i = 0; i < m_masterPoints.size(); ++i) {
        if (!isPointNumber(m_masterPoints[i]))
            continue;
        const nyStgPoint p = masterPoint(i);
        if (p.name.contains(letter, Qt::CaseSensitive))
            side.append(p);
    }
    std::stable_sort(side.begin(), side.end(),
                     [](const nyStgPoint& a, const nyStgPoint& b) { return a.x < b.x; });
    return side;
}

std::unique_ptr<nyTrigPolynom> nyGapStencil::fitTrigPolynom(const QString& letter, int n) const
{
    return nyTrigPolynom::fit(sidePoints(letter), n);
}

bool nyGapStencil::prepareTrigInterpolation(int n)
{
    m_trigSideA.reset();
    m_trigSideB.reset();
    std::unique_ptr<nyTrigPolynom> sideA = fitTrigPolynom(QStringLiteral("A"), n);
    if (!sideA)
        return false;
    std::unique_ptr<nyTrigPolynom> sideB = fitTrigPolynom(QStringLiteral("B"), n);
    if (!sideB)
        return false;
    m_trigSideA = std::move(sideA);
    m_trigSideB = std::move(sideB);
    return true;
}

bool nyGapStencil::prepareSplineInterpolation(const nyStgInterpolationSettings& settings)
{
    m_sideCurves.reset();
    // The master points by side: "B" or "D" second, else "A" or "C" first, else none.
    QVector<nyV3d> firstPoints, secondPoints;
    QVector<float> firstGaps, secondGaps;
    for (int i = 0; i < m_masterPoints.size(); ++i) {
        if (!isPointNumber(m_masterPoints[i]))
            continue;
        const nyStgPoint p = masterPoint(i);
        if (p.name.contains(QLatin1Char('B')) || p.name.contains(QLatin1Char('D'))) {
            secondPoints.append(p.position());
            secondGaps.append(p.gap);
        } else if (p.name.contains(QLatin1Char('A')) || p.name.contains(QLatin1Char('C'))) {
            firstPoints.append(p.position());
            firstGaps.append(p.gap);
        }
    }
    if (firstPoints.isEmpty() || secondPoints.isEmpty())
        return false;
    auto pair = std::make_unique<nyStgSideCurvePair>();
    pair->build(firstPoints, firstGaps, secondPoints, secondGaps, settings);
    if (!pair->hasCurves())
        return false;
    m_sideCurves = std::move(pair);
    return true;
}
