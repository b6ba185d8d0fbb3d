#pragma once

#include "solvers/nyGpmBitSet.h"

// Kernels of the gradient projection method on the box-constrained problem
//   minimise 1/2 z'Az + b'z  subject to  l <= z <= u
// with m variables. A bound of -1e300 or +1e300 means "no bound". The optional kink weights w
// (one per variable, null for none) select how a variable's bounds act: w_i < 0 hard (the
// variable stays in its box), w_i > 0 soft (it may leave the box and the objective grows by
// w_i per unit outside), w_i = 0 exempt from the projection of steps.

// The value that stands for "no lower bound" and, negated, for "no upper bound".
constexpr double nyGpmNoBound = 1e300;

// y = A x for a dense row-major rows x cols matrix; rows are split statically over the OpenMP
// threads and each row's dot product is summed in column order, so y does not depend on the
// thread count.
void parallelMatVec(int rows, int cols, const double* A, const double* x, double* y);

// x . x over n values.
double squaredNorm(const double* x, int n);

// The start point: the bound point h_i (u_i when finite, else l_i when finite, else 0) for
// every variable, or 0 everywhere when 0 lies in every box and every |b_i| <= 1e-12.
void gpmStartPoint(int m, const double* b, const double* l, const double* u, double* z);

// z_i = max(min(z_i, u_i), l_i) for every variable with a hard bound (no weights or w_i < 0).
void gpmClampToBounds(int m, const double* l, const double* u, const double* w, double* z);

// The projected gradient at z from Az: g_i = b_i + (Az)_i, then zeroed for a variable whose
// bound binds with the gradient pointing strictly outwards, and shifted by the kink weight of a
// soft bound that the variable sits on or beyond. J receives the binding variables; inside is
// set for the variables strictly inside their box (or at a bound with the gradient pointing
// inwards) and cleared for those on or beyond a soft kink; a binding variable keeps its bit.
void gpmProjectedGradient(int m, const double* b, const double* Az, const double* l,
                          const double* u, const double* w, const double* z, double* g,
                          nyGpmBitSet& J, nyGpmBitSet& inside);

// z = x0 - alpha d, each variable kept at the bound it would cross: a variable in inside is
// clipped to its box, one on or beyond a kink stops at the kink it would pass back over.
// Variables with w_i = 0 are not clipped.
void gpmProjectedStep(int m, const double* x0, const double* d, double alpha, const double* l,
                      const double* u, const double* w, const nyGpmBitSet& inside, double* z);

// f(x0) - f(z) from Ax0 and Az, including the kink terms of soft bounds.
double gpmDecrease(int m, const double* b, const double* l, const double* u, const double* w,
                   const double* x0, const double* Ax0, const double* z, const double* Az);
