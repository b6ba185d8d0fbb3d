#include "core/nyBoundingBox.h"

namespace {
// Grows a float or double box so that it holds p.
template <class Box, class Point>
void extendBox(Box& b, const Point& p)
{
    if (p.x < b.minX)
        b.minX = p.x;
    if (p.x > b.maxX)
        b.maxX = p.x;
    if (p.y < b.minY)
        b.minY = p.y;
    if (p.y > b.maxY)
        b.maxY = p.y;
    if (p.z < b.minZ)
        b.minZ = p.z;
    if (p.z > b.maxZ)
        b.maxZ = p.z;
}
} // namespace

void nyBoundingBox::extend(const nyV3d& p)
{
    extendBox(*this, p);
}

void nyBoundingBoxDouble::extend(const nyV3dDouble& p)
{
    extendBox(*this, p);
}

void nyBoundingBoxDouble::sweep(const nyV3dDouble& v)
{
    if (isEmpty())
        return;
    // Both moved corners come from the box before it grows.
    const nyV3dDouble movedMin = nyV3dDouble{minX, minY, minZ} + v;
    const nyV3dDouble movedMax = nyV3dDouble{maxX, maxY, maxZ} + v;
    extend(movedMin);
    extend(movedMax);
}

void nyBoundingBoxDouble::transform(const nyMatrix4Double& m)
{
    if (isEmpty())
        return;
    const double ex = maxX - minX, ey = maxY - minY, ez = maxZ - minZ;

    // The image of the minimum corner, then the box swept along the image of each edge.
    nyV3dDouble corner{minX, minY, minZ};
    m.transformPoint(corner);
    minX = maxX = corner.x;
    minY = maxY = corner.y;
    minZ = maxZ = corner.z;

    const auto nonZero = [](double e) { return e > 1e-200 || e < -1e-200; };
    if (nonZero(ex))
        sweep({ex * m[0], ex * m[1], ex * m[2]});
    if (nonZero(ey))
        sweep({ey * m[4], ey * m[5], ey * m[6]});
    if (nonZero(ez))
        sweep({ez * m[8], ez * m[9], ez * m[10]});
}
