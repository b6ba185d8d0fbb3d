// The one place where the problem set makes the problem of the free-parts mode.

#include "nets/nyQuadraticProblemSet.h"

#include "solvers/nyQuadraticProblemFreePart.h"

nyQuadraticProblem* createFreePartProblem()
{
    return new nyQuadraticProblemFreePart;
}
