#pragma once

#include "nets/nyCalcNet.h"

#include <QVector>

// The per-hole force lists of a net by value, so that a force computation that stops can give
// the net back the forces it showed before, instead of zeros or partial sums.
struct nyHoleForceLists
{
    explicit nyHoleForceLists(const nyCalcNet& net)
        : forces(net.m_holeForces), mean(net.m_holeMeanForces), max(net.m_holeMaxForces),
          counts(net.m_holeForceCounts)
    {
    }

    // Puts the lists back into net.
    void restore(nyCalcNet& net) const
    {
        net.m_holeForces = forces;
        net.m_holeMeanForces = mean;
        net.m_holeMaxForces = max;
        net.m_holeForceCounts = counts;
    }

    QVector<float> forces, mean, max;
    QVector<qint32> counts;
};
