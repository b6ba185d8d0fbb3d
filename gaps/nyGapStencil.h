#pragma once

#include "core/nyV3d.h"
#include "gaps/nyStgInterpolationSettings.h"
#include "gaps/nyStgPoint.h"
#include "gaps/nyStgQuadrangle.h"
#include "gaps/nyStgSideCurve.h"
#include "gaps/nyTrigPolynom.h"

#include <QString>
#include <QVector>
#include <QtGlobal>
#include <functional>
#include <memory>

class QIODevice;

// The interpolated gap of a position that no stencil quadrangle can take.
constexpr float nyNoStencilGap = -5000.0f;

// Whether a position lies over a quadrangle (four corners in cyclic order), the test the
// stencil interpolation falls back on for positions off the quadrangles' surface.
using nyPointOverQuadTest = std::function<bool(const nyV3d& position, const nyV3d corners[4])>;

// The measured initial gap between two stacked parts (one slot of the assembly), described by
// named stg points: master points carry measured gaps, slave points get theirs from the
// masters, and quadrangles with stg points as corners cover the contact region. The part pair
// is unordered. Points are numbered from 1 in the lists and quadrangles; point number k is
// element k - 1 of m_points.
//
// Binary record (little-endian): int32 part1, int32 part2, int32 n, n point entries
// {int32 node, 3 x float32 x y z, int32 L, L Latin-1 bytes of the name and a zero byte,
// float32 gap}, int32 m, m x int32 master numbers, int32 s, s x int32 slave numbers, int32 q,
// q quadrangle entries {int32 tag, 4 x int32 corners, int32 k, k x int32 known numbers}.
class nyGapStencil
{
public:
    // No points, empty lists, no polynomials or side curves, parts -1.
    nyGapStencil() = default;
    nyGapStencil(const nyGapStencil&) = delete;
    nyGapStencil& operator=(const nyGapStencil&) = delete;
    ~nyGapStencil();

    // Accessors (i 0-based). The copies are default points or quadrangles when i, or the point
    // number that a list entry names, is out of range.

    // Copy of point i.
    nyStgPoint point(int i) const;
    // Copy of the point whose number is master entry i.
    nyStgPoint masterPoint(int i) const;
    // Copy of the point whose number is slave entry i.
    nyStgPoint slavePoint(int i) const;
    // Copy of quadrangle i.
    nyStgQuadrangle quadrangle(int i) const;
    // Appends a point number to the master list.
    void addMasterPoint(int number) { m_masterPoints.append(number); }
    // Appends a point number to the slave list.
    void addSlavePoint(int number) { m_slavePoints.append(number); }
    // Appends a copy of the quadrangle.
    void addQuadrangle(const nyStgQuadrangle& quadrangle) { m_quadrangles.append(quadrangle); }
    // True when the number is in the master list.
    bool hasMasterPoint(int number) const { return m_masterPoints.contains(number); }
    // Overwrites every field of the point that master entry i names; nothing when either is
    // out of range.
    void setMasterPoint(int i, const nyStgPoint& point);
    // Overwrites every field of the point that slave entry i names; nothing when either is out
    // of range.
    void setSlavePoint(int i, const nyStgPoint& point);
    // Replaces the points by n default points (none for n <= 0).
    void setPointCount(int n);
    // Overwrites point i; false, nothing changed, when i is not a point index.
    bool setPoint(int i, const nyStgPoint& point);
    // Empties the points, the master, slave and quadrangle lists, and destroys the polynomials
    // and side curves. The part pair stays.
    void clear();
    // True when the stencil's pair is (partA, partB) in either order.
    bool joinsParts(int partA, int partB) const;
    // True when number names a point (1..m_pointCount).
    bool isPointNumber(int number) const
    {
        return number >= 1 && number <= m_pointCount && number <= m_points.size();
    }

    // Binary record.

    // Writes the record at the device's position; false when the device refuses a write.
    bool write(QIODevice& device) const;
    // Replaces the part pair, points, master and slave lists and quadrangles by the record at
    // the device's position. A record that does not fit in what remains of the device, or
    // whose counts are negative or whose point numbers name no point, is refused: false, the
    // stencil unchanged. Polynomials and side curves are not touched.
    bool read(QIODevice& device);

    // Interpolation.

    // The gap at the position for interpolation type 0 (linear), 1 (trigonometric) or 2
    // (spline), or nyNoStencilGap when no quadrangle can take it. tolerance enlarges each
    // quadrangle's box per axis; overQuad decides, for a position outside every box, which
    // quadrangles it lies over. Quadrangles with a corner that names no point are passed over.
    float interpolate(const nyV3d& position, int type, const nyV3d& tolerance,
                      const nyPointOverQuadTest& overQuad) const;
    // Recovers the slave values, then, when settings are given (a current scene exists),
    // builds the polynomials (type 1) or side curves (type 2) that the settings' type needs.
    void prepareInterpolation(const nyStgInterpolationSettings* settings);
    // Overwrites the gap of every slave point that a quadrangle with known corners reaches,
    // quadrangle by quadrangle in list order; logs each quadrangle left without a known corner.
    void recoverSlaveValues();
    // Position of the first quadrangle with two corners closer than 1e-6; -1 when none.
    int findDegenerateQuadrangle() const;
    // Fits both side polynomials with n harmonics; false, and no polynomial kept, when either
    // side cannot be fitted.
    bool prepareTrigInterpolation(int n);
    // The master points (master-list order) whose name contains the letter (case-sensitive),
    // sorted ascending by x (stable).
    QVector<nyStgPoint> sidePoints(const QString& letter) const;
    // The polynomial fitted to sidePoints(letter); null when it cannot be fitted.
    std::unique_ptr<nyTrigPolynom> fitTrigPolynom(const QString& letter, int n) const;
    // Builds the side curves from the master points (names with "B" or "D" on the second side,
    // else names with "A" or "C" on the first); false, and no curves kept, when a side is
    // empty or a curve cannot be built.
    bool prepareSplineInterpolation(const nyStgInterpolationSettings& settings);

    // First part index of the pair.
    qint32 m_part1 = -1;
    // Second part index of the pair.
    qint32 m_part2 = -1;
    // Number of stg points.
    qint32 m_pointCount = 0;
    // The stg points; point number k is element k - 1.
    QVector<nyStgPoint> m_points;
    // 1-based numbers of the master points, in file order.
    QVector<int> m_masterPoints;
    // 1-based numbers of the slave points, in file order.
    QVector<int> m_slavePoints;
    // The quadrangles, in file order.
    QVector<nyStgQuadrangle> m_quadrangles;
    // Side A polynomial of the trigonometric mode; null when not prepared.
    std::unique_ptr<nyTrigPolynom> m_trigSideA;
    // Side B polynomial of the trigonometric mode; null when not prepared.
    std::unique_ptr<nyTrigPolynom> m_trigSideB;
    // Side curves of the spline mode; null when not prepared.
    std::unique_ptr<nyStgSideCurvePair> m_sideCurves;

private:
    // The corner positions and gaps of a quadrangle; false when a corner names no point.
    bool cornerData(const nyStgQuadrangle& quadrangle, nyV3d positions[4], float gaps[4]) const;
    // The value of step 2 of the interpolation at (u, v) of a quadrangle: the blend of the side
    // polynomials at x for type 1 with both polynomials, else the bilinear value.
    float quadrangleValue(int type, float x, float u, float v, const float gaps[4]) const;
};

// Index of the first stencil whose pair is (partA, partB) in either order; -1 when none.
int findStencil(const QVector<nyGapStencil*>& stencils, int partA, int partB);
