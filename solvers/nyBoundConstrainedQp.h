#pragma once

#include "solvers/nyDenseMatrix.h"

#include <vector>

// The core of the gradient projection method: solves
//   minimise 1/2 z'Az + b'z  subject to  l <= z <= u
// for a dense symmetric positive definite m x m matrix A by projected search: a step on the
// free variables (conjugate gradients first, then the exact free-set factor), its projection
// onto the box, a search along the projected path with backtracking, and an active-set update,
// until the root-mean-square projected gradient is below tolerance. Bounds of -1e300 and
// +1e300 mean none; w, when given, holds the kink weights of soft bounds (see nyGpmKernels.h).

// Trials the core makes before it gives up.
constexpr int nyGpmTrialLimit = 1000;

// Runs the core from its own start point. z receives the solution (sized to m); active
// receives i for every variable at its lower bound and i + m for one at its upper bound (a
// variable whose bounds are closer than 1e-10 once, by the sign of its gradient). Returns true
// when converged, false when the trial limit ended the run (z is then the last accepted point).
// Every trial counts towards the limit, each retry of the backtracking along the projected step
// included. trialCount, when given, receives the number of trials made.
bool solveBoundConstrainedQp(double tolerance, const nyDenseMatrix& A, const std::vector<double>& b,
                             const std::vector<double>& l, const std::vector<double>& u,
                             std::vector<double>& z, std::vector<int>& active,
                             const std::vector<double>* w = nullptr, int* trialCount = nullptr);

// The two-part form: variables p (part 0) and q (part 1), c of each, with blocks K0 and K1
// (c x c), linear term b = (b_p, b_q) and bounds l_i <= p_i - q_i <= u_i (the first c values
// of l and u). Solved through y = (p - q, q) with the matrix [[K0, K0], [K0, K0 + K1]] and the
// linear term (b_p, b_p + b_q). z receives (p, q); active is the core's list for y.
bool solveTwoPartBoundedQp(double tolerance, const std::vector<const nyDenseMatrix*>& blocks,
                           const std::vector<double>& b, const std::vector<double>& l,
                           const std::vector<double>& u, std::vector<double>& z,
                           std::vector<int>& active);
