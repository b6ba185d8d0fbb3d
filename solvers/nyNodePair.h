#pragma once

#include <cstdint>

// The two variable (node) indices that one contact constraint couples. -1 on a side means that
// side has no variable. The constraint's incidence row is +1 at first and -1 at second, a side
// of -1 being omitted.
struct nyNodePair
{
    int32_t first = -1;
    int32_t second = -1;

    bool operator==(const nyNodePair& other) const
    {
        return first == other.first && second == other.second;
    }
    bool operator!=(const nyNodePair& other) const { return !(*this == other); }
};
