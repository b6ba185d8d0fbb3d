#pragma once

#include "core/nyMatrix4.h"
#include "core/nyV3d.h"

// Axis-aligned box in single precision. The six floats are in this order because the same
// layout is embedded in the STL mesh record and the kd-tree nodes. A default box is empty:
// minimums at 3.4e38 and maximums at -3.4e38, so that extending it by points gives their box and
// a box that received no point stays empty.
struct nyBoundingBox
{
    static constexpr float emptyMin = 3.4e38f;
    static constexpr float emptyMax = -3.4e38f;

    float minX = emptyMin;
    float minY = emptyMin;
    float minZ = emptyMin;
    float maxX = emptyMax;
    float maxY = emptyMax;
    float maxZ = emptyMax;

    // Grows the box per axis so that it contains point.
    void extend(const nyV3d& point);
    // True when the box holds no point (a minimum above its maximum).
    bool isEmpty() const { return minX > maxX || minY > maxY || minZ > maxZ; }
    // Returns the box to the empty state.
    void setEmpty() { *this = nyBoundingBox(); }
};

static_assert(sizeof(nyBoundingBox) == 6 * sizeof(float), "embedded in binary layouts");

// Axis-aligned box in double precision, the boxes of the camera. It is empty when on some axis
// the minimum exceeds the maximum; sweep and transform leave an empty box unchanged. A default
// box is empty.
struct nyBoundingBoxDouble
{
    double minX = 3.4e38;
    double minY = 3.4e38;
    double minZ = 3.4e38;
    double maxX = -3.4e38;
    double maxY = -3.4e38;
    double maxZ = -3.4e38;

    bool isEmpty() const { return minX > maxX || minY > maxY || minZ > maxZ; }
    void setEmpty() { *this = nyBoundingBoxDouble(); }
    // Grows the box per axis so that it contains point.
    void extend(const nyV3dDouble& point);
    // On a non-empty box: grows it so that it also contains the box moved by vector.
    void sweep(const nyV3dDouble& vector);
    // On a non-empty box: replaces it by the box of its image under matrix. Exact (the box of
    // the eight transformed corners) for an affine matrix; for a projective one only the
    // minimum corner is divided by w.
    void transform(const nyMatrix4Double& matrix);
};
