// The one place where the problem set makes the problem of the free-parts mode.

#include "nets/nyQuadraticProblemSet.h"

#include "solvers/nyQuadraticProblem.h"

nyQuadraticProblem* createFreePartProblem()
{
    // Stand-in until the free-parts problem class exists: a plain problem with the same key
    // fields, so that the set finds it under (net, primal, 2-D, not relative).
    return new nyQuadraticProblem;
}
