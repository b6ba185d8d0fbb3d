#pragma once

#include "core/nyV3d.h"

#include <QtGlobal>

// One measured point of the three-point gap reset: a point of the pivot part, measured against
// one of its partner parts (the slot part). Read from the "point" lines of a stencil text file.
// Plain record, copied by value.
struct nyGapResetPoint
{
    // Index in the scene's net-node table of the pivot-part node nearest to the point; -1 when
    // the pivot part has no node.
    qint32 node = -1;
    // Part index of the part that is moved.
    qint32 pivotPart = -1;
    // Part index of the partner part measured at this point.
    qint32 slotPart = -1;
    // Measured position in model coordinates.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Normal at the point: from the line, else the normal of the net node.
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    // Not used by the reset; kept at 0.
    float gap = 0.0f;

    // The position as a vector.
    nyV3d position() const { return nyV3d{x, y, z}; }
    // The normal as a vector.
    nyV3d normal() const { return nyV3d{nx, ny, nz}; }
};
