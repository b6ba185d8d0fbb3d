#pragma once

#include "core/nyAppLog.h"
#include "core/nyGeometry.h"
#include "gaps/nyGapStencil.h"
#include "nyLogCapture.h"
#include "tests/support/nyTestDir.h"

#include <QStringList>

// An stg point.
inline nyStgPoint stgPoint(float x, float y, float z, const QString& name, float gap, int node = -1)
{
    nyStgPoint p;
    p.node = node;
    p.x = x;
    p.y = y;
    p.z = z;
    p.name = name;
    p.gap = gap;
    return p;
}

// A quadrangle of the corners, its known list the corners among the masters.
inline nyStgQuadrangle stgQuadrangle(const nyGapStencil& stencil, int c0, int c1, int c2, int c3,
                                     int tag = 0)
{
    nyStgQuadrangle q;
    q.corners[0] = c0;
    q.corners[1] = c1;
    q.corners[2] = c2;
    q.corners[3] = c3;
    for (const qint32 c : q.corners)
        if (stencil.hasMasterPoint(c))
            q.known.append(c);
    q.tag = tag;
    return q;
}

// Fills a stencil with the points (masters where the flag is set) in order.
inline void fillStencil(nyGapStencil& stencil, const QVector<nyStgPoint>& points,
                        const QVector<bool>& master)
{
    stencil.setPointCount(points.size());
    for (int i = 0; i < points.size(); ++i) {
        stencil.setPoint(i, points[i]);
        if (master.value(i))
            stencil.addMasterPoint(i + 1);
        else
            stencil.addSlavePoint(i + 1);
    }
}

// A stencil between parts 0 and 1 of four master corners with gaps that six digits hold, one
// quadrangle over them; the caller owns it.
inline nyGapStencil* fourCornerStencil()
{
    auto* stencil = new nyGapStencil;
    stencil->m_part1 = 0;
    stencil->m_part2 = 1;
    fillStencil(*stencil,
                {stgPoint(0, 0, 0, "A1", 0.125f), stgPoint(3, 0, 0, "A2", 0.25f),
                 stgPoint(3, 2, 0, "B2", 0.5f), stgPoint(0, 2, 0, "B1", -0.75f)},
                {true, true, true, true});
    stencil->addQuadrangle(stgQuadrangle(*stencil, 1, 2, 3, 4));
    return stencil;
}

// The over-quadrangle test of a horizontal quadrangle: the position's x and y inside the
// corners' x and y.
inline bool overHorizontalQuad(const nyV3d& p, const nyV3d corners[4])
{
    const float point[2] = {p.x, p.y};
    float quad[8];
    for (int i = 0; i < 4; ++i) {
        quad[2 * i] = corners[i].x;
        quad[2 * i + 1] = corners[i].y;
    }
    return pointInQuad2d(point, quad, 0.0f);
}
