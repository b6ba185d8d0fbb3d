#pragma once

#include "core/nyV3d.h"

// One triangle of a drawable's picking cache: 41 floats, precomputed so that a ray pick is a
// linear scan without touching the mesh arrays.
struct nyGlPickTriangle
{
    // Recomputes centroid, radii, unit normal and edge normals from a, b and c.
    void update();

    nyV3d a, b, c;
    // Vertex normals of a, b, c; zero when the mesh has no normals.
    nyV3d normalA, normalB, normalC;
    nyV3d centroid;
    // Largest squared distance from the centroid to a vertex, and its square root.
    float radiusSquared;
    float radius;
    // unit((b - a) x (c - b)); the scene's part picking reads it.
    nyV3d normal;
    // (b - a) x normal, (c - b) x normal, (a - c) x normal; not normalised.
    nyV3d edgeNormalAB, edgeNormalBC, edgeNormalCA;
    // Texture coordinates of a, b, c (u, v each); zero without texture coordinates.
    float texCoords[6];
};

static_assert(sizeof(nyGlPickTriangle) == 41 * sizeof(float), "a pick record is 41 floats");
