#pragma once

#include <cstdint>
#include <vector>

// One entry of a renumbering map: a Nastran identifier and its new 0-based index.
struct nyBdfIdPair
{
    int32_t oldId;
    int32_t newIndex;
};

// A renumbering map: entries sorted by old identifier ascending, no duplicates.
using nyBdfIdMap = std::vector<nyBdfIdPair>;

// The new number of an identifier: its new index plus 1, or 0 when the map is null, empty or
// lacks the identifier.
int32_t bdfIdMapLookup(int32_t id, const nyBdfIdPair* map, int count);
