#pragma once

#include "solvers/nyDenseMatrix.h"
#include "solvers/nyNodePair.h"

#include <vector>

// The dual active-set method of Goldfarb and Idnani for
//   minimise 1/2 x^T K x + f^T x  subject to  x_a - x_b >= c_i  for every pair (a, b)
// (a side of -1 left out), K block-diagonal with dense blocks. It starts at the unconstrained
// minimum, adds the most violated constraint, takes primal and dual steps, drops constraints
// whose multipliers would turn negative, and keeps the factors of the working set up to date
// (see nyActiveSetKernels.h): the packed Cholesky storage holds the active triangle, updated
// by plane rotations, and J = L^-T Q is kept as its active columns only while the run goes on
// (a new constraint's free direction is a projection, not a rotation of all of G); at the end
// the inverse factor store receives the whole J^T. Once half of the variables are active (the
// bounds of the dual form), the store receives the whole J^T at once and the run goes on with
// rotations of its free columns, which then cost less than the projection. Every run ends
// with a verification pass that recomputes the solution from the final active set.

// Result of a run. Every value but nyASM_CONVERGED means the solution is not to be trusted.
enum nyActiveSetResult {
    nyASM_CONVERGED = 0,  // no constraint violated beyond the tolerance
    nyASM_STEP_LIMIT = 1, // more than 100000 constraint additions
    nyASM_STAGNATION = 2, // the objective stopped growing significantly in the verification pass
    nyASM_INFEASIBLE = 3, // a violated constraint cannot be added (no free direction and no
                          // blocking multiplier); the constraint is reported separately
    nyASM_BAD_INPUT = 4   // sizes or pair indices do not fit the problem; nothing was changed
};

// Solves the problem with n variables and m constraints (pairs, c: at least m entries), the
// first meq of them equalities, linear term f, and the blocks of K with their sizes. packed
// (n(n+3)/2 values) and inverse (n x n) hold L and L^-1 on a cold start, or the working state
// of an earlier run on a warm start; both are overwritten with the working state. x receives
// the solution (n values; resized when shorter). q, activeIndices and activeValues receive the
// active set and its multipliers (the arrays are grown to min(n, m) entries when shorter).
// With cold false, q and the first q indices and values are the starting active set.
// failedConstraint, when given, receives the constraint that could not be added on
// nyASM_INFEASIBLE, else -1.
int activeSetSolve(int n, int m, int meq, const std::vector<nyNodePair>& pairs,
                   const std::vector<double>& c, const std::vector<double>& f,
                   const std::vector<nyDenseMatrix*>& blocks, const std::vector<int>& blockSizes,
                   nyDenseMatrix& packed, nyDenseMatrix& inverse, std::vector<double>& x, int& q,
                   std::vector<int>& activeIndices, std::vector<double>& activeValues, bool cold,
                   int* failedConstraint = nullptr);

// The same on the overlapped layout of the free-parts mode: block overlapBlock (>= 1) begins
// overlap variables before the end of the block before it (the shared variables; the s x s
// leading corner of that block is not used), so n = sum of the sizes - overlap. No equality
// constraints; every run starts cold. The restart threshold is 0.001 of the running scale
// instead of 0.01.
int activeSetSolveOverlap(int n, int m, const std::vector<nyNodePair>& pairs,
                          const std::vector<double>& c, const std::vector<double>& f,
                          const std::vector<nyDenseMatrix*>& blocks,
                          const std::vector<int>& blockSizes, nyDenseMatrix& packed,
                          nyDenseMatrix& inverse, std::vector<double>& x, int& q,
                          std::vector<int>& activeIndices, std::vector<double>& activeValues,
                          int overlap, int overlapBlock, int* failedConstraint = nullptr);
