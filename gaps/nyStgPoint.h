#pragma once

#include "core/nyV3d.h"

#include <QString>
#include <QtGlobal>

// One stg point of a gap stencil: a named position with a gap value. Master points carry
// measured gaps; slave points get theirs from the masters. The letters "A", "B", "C", "D" in
// the name put the point on a side of the stencil's region. Plain record, copied by value.
struct nyStgPoint
{
    // Index in the scene's net-node table of the node of the stencil's part nearest to the
    // point; -1 when none.
    qint32 node = -1;
    // Position in model coordinates.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Point name.
    QString name;
    // Gap value.
    float gap = -100.0f;

    // The position as a vector.
    nyV3d position() const { return nyV3d{x, y, z}; }
};
