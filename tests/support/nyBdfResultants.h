#pragma once

#include "fem/bdf/nyBdfReader.h"

#include <QMap>

#include <array>
#include <utility>
#include <vector>

// The force on each grid id, x, y and z.
using nyBdfResultants = QMap<int, std::array<double, 3>>;

// The resultant force on each grid of load case id as a solver reads the deck: the LOAD card of
// that id with its scales over the load sets it combines, or else the set itself; each FORCE
// card of a set adds its scale times its direction to its grid.
inline nyBdfResultants bdfLoadResultants(const nyBdfLoadTable& table, int id)
{
    std::vector<std::pair<double, int>> sets{{1.0, id}};
    for (const nyBdfLoadCombination& load : table.combinations) {
        if (load.setId != id)
            continue;
        sets.clear();
        for (const auto& term : load.terms)
            sets.push_back({double(load.scale) * double(term.first), term.second});
    }
    nyBdfResultants sum;
    for (const auto& set : sets) {
        for (const nyBdfForceCard& force : table.forces) {
            if (force.setId != set.second)
                continue;
            std::array<double, 3>& r = sum[force.gridId];
            for (int c = 0; c < 3; ++c)
                r[size_t(c)] +=
                    set.first * double(force.scale) * double(force.direction[size_t(c)]);
        }
    }
    return sum;
}
