#pragma once

#include "core/nyV3d.h"

// The view shows model coordinates rotated so that the model's z axis points up on the screen:
// a model point (x, y, z) is drawn at (y, z, x). Part meshes and everything the scene draws are
// held in this display frame; picks are turned back into model points before the model sees
// them.

// The display-frame image (y, z, x) of a model point or vector (x, y, z).
inline nyV3d toDisplayFrame(const nyV3d& p)
{
    return nyV3d{p.y, p.z, p.x};
}

// The model point or vector (Z, X, Y) of a display-frame one (X, Y, Z).
inline nyV3d toModelFrame(const nyV3d& p)
{
    return nyV3d{p.z, p.x, p.y};
}
