/*
 * Fills the derived fields of a pick triangle from its corners: a bounding sphere about the
 * centroid, a unit normal, and edge normals that lie in the plane and point away from the
 * triangle.
 */
#include "scene/nyGlPickTriangle.h"

#include <algorithm>
#include <cmath>

void nyGlPickTriangle::update()
{
    centroid = (a + b + c) * 0.3333333f;
    radiusSquared = 0.0f;
    radiusSquared = std::max(radiusSquared, lengthSquared(a - centroid));
    radiusSquared = std::max(radiusSquared, lengthSquared(b - centroid));
    radiusSquared = std::max(radiusSquared, lengthSquared(c - centroid));
    radius = std::sqrt(radiusSquared);
    normal = unit(cross(b - a, c - b));
    edgeNormalAB = cross(b - a, normal);
    edgeNormalBC = cross(c - b, normal);
    edgeNormalCA = cross(a - c, normal);
}
