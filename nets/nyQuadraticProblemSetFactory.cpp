/*
 * Factory pair for the quadratic-problem set: creation returns null for any scene, and deletion
 * does nothing.
 */
#include "nets/nyQuadraticProblemSetFactory.h"

nyQuadraticProblemSet* createQuadraticProblemSet(nyNetScene*)
{
    return nullptr;
}

void deleteQuadraticProblemSet(nyQuadraticProblemSet*) {}
