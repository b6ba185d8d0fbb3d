#pragma once

#include "core/nyV3d.h"

#include <QString>

// A new term of kind T (a rivet, fastener or drill) in hole, through both parts of the test
// project at (10, 10, 0), as the stage files place it; owned by the caller.
template <class T> T* throughBothParts(int hole, const QString& name)
{
    T* term = new T;
    term->name = name;
    term->holeIndex = hole;
    term->partIndices = {0, 1};
    term->posStart = {nyV3d{10, 10, 0}, nyV3d{10, 10, 0}};
    term->posEnd = term->posStart;
    return term;
}
