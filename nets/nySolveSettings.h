#pragma once

#include "solvers/nyProblemType.h"
#include "solvers/nySolverMethod.h"

// The settings that steer one contact computation, as the project model holds them; the
// defaults are those of a new model.
struct nySolveSettings
{
    // Formulation solved: nyPRIMAL or nyDUAL.
    nyProblemType problemType = nyPRIMAL;
    // Solution method.
    nySolverMethod solverMethod = nyASM;
    // The primal formulation uses the net's relative problem.
    bool relative = false;
    // The 3-D problems with the tangential constraints at the holes.
    bool solve3d = false;
    // 2-D: start from the state saved by the previous primal solution.
    bool refineLast = false;
    // 3-D: repeat the solution while a fastener's free state changes.
    bool friction = false;
    // 3-D: record the hole displacement of the last installed fastener after each solution.
    bool recordHoleDisplacement = false;
    // Tangential fixing of the parts at fasteners and at drills.
    bool fixFasteners = true;
    bool fixDrills = false;
    // Default tangential gap at a hole without shift.
    float tangentialGap = 0.2f;
    // "Stiffness" of the project: above 0 a second pass runs with released stencil fasteners.
    float stiffness = 0.0f;
    // Part marked "Free"; not -1: the free-parts mode solves the nets.
    int freePart = -1;
    // Every further net is computed, not only the active ones.
    bool computeAllNets = false;
};
