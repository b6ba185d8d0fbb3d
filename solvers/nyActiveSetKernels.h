#pragma once

#include "solvers/nyDenseMatrix.h"

#include <vector>

// The linear-algebra steps of the dual active-set method, each working in place on the
// quadratic problem's two factor stores and on the block-diagonal stiffness K.
//
// Inverse factor G = L^-1 (n x n, row-major): column k of J = L^-T is row k of G, so
// J J^T = K^-1 at the start. J's first q columns span the active constraints' directions, the
// others the null space.
//
// Packed storage (n(n+3)/2 values, first the Cholesky factor L): during a solve
//   - row r < q of the active triangle T at r(r+1)/2, entries 0..r (T(r, c));
//   - the pending row of the constraint being added at q(q+1)/2, n entries (row q);
//   - the border row at n(n+1)/2, n entries (row n).
// With q = n the pending row and the border row coincide.

// Views of the two factor stores of one solve; the stores are not owned.
//
// The rows of G may lie further apart than n values and be wider than n (width values are
// rotated together): the method keeps J's active columns in rows of 2n values, J's column
// followed by the same column of the orthogonal factor Q (see nyFactorBase below), so that
// every plane rotation turns both alike. The products read the first n values of a row.
struct nyActiveSetFactors
{
    int n = 0;
    double* G = nullptr;      // inverse factor, n x n row-major
    double* packed = nullptr; // n(n+3)/2 values
    size_t stride = 0;        // distance of G's rows
    int width = 0;            // values of a row that rotations turn

    nyActiveSetFactors() = default;
    nyActiveSetFactors(int order, nyDenseMatrix& inverse, nyDenseMatrix& packedFactor)
        : n(order), G(inverse.data.data()), packed(packedFactor.data.data()), stride(size_t(order)),
          width(order)
    {
    }
    nyActiveSetFactors(int order, double* rows, size_t rowStride, int rowWidth, double* packedData)
        : n(order), G(rows), packed(packedData), stride(rowStride), width(rowWidth)
    {
    }

    // Row r of the packed storage (triangle row, pending row r = q or border row r = n).
    double* row(int r) const { return packed + size_t(r) * size_t(r + 1) / 2; }
    double* border() const { return row(n); }
    // Row k of G, that is column k of J.
    double* jColumn(int k) const { return G + size_t(k) * stride; }
};

// The inverse factor as a run of the method finds it, B (n x n, row-major; L^-1 on a cold
// start, the J^T of an earlier run on a warm start), read but not changed while the run goes
// on: the run's J is B^T Q with an orthogonal Q, of which it keeps the active columns Q1 (and
// J1 = B^T Q1) only. Every row's nonzero values lie in the columns [first, end): L^-1 of a
// block-diagonal K is block lower triangular, and the products skip the zeros.
struct nyFactorBase
{
    int n = 0;
    const double* B = nullptr;
    std::vector<int> first, end;

    nyFactorBase() = default;
    // Finds the nonzero range of every row (one pass over B).
    nyFactorBase(int order, const double* data);
    const double* row(int k) const { return B + size_t(k) * size_t(n); }
};

// w = B n for the normal n of the pair (first, second), a side of -1 left out:
// w_k = B(k, first) - B(k, second).
void baseNormalProduct(const nyFactorBase& B, int first, int second, double* w);
// y = B v (parallel over rows).
void baseProduct(const nyFactorBase& B, const double* v, double* y);
// y = B^T u (parallel over column ranges; every entry sums the rows in order, whatever the
// thread count).
void baseTransposedProduct(const nyFactorBase& B, const double* u, double* y);
// Classical Gram-Schmidt against the q orthonormal rows (stride apart, n values each):
// l = rows v, v -= rows^T l, repeated while a pass removes more than half of what is left (at
// most three passes), l the sum. v keeps its part orthogonal to the rows, l (q values) its
// coordinates along them. Returns the length of what v keeps.
double projectOffRows(const double* rows, size_t stride, int q, int n, double* v, double* l,
                      double* work);
// x[i] += a * v[i] for i < n (a multiply, then an add: the same values on every instruction set).
void addScaledColumn(double* x, const double* v, double a, int n);
// The Euclidean norm of v (n values) without overflow or underflow.
double scaledNorm(const double* v, int n);

// The block structure of K: the dense square blocks, their sizes and offsets. In the
// overlapped layout block ob begins s variables before the end of block ob - 1 (its first s
// local rows and columns are the last s variables of block ob - 1, the shared variables) and
// the offsets from block ob on are reduced by s. With s = 0 it is the plain layout. The blocks
// are not owned.
struct nyBlockLayout
{
    std::vector<nyDenseMatrix*> blocks;
    std::vector<int> sizes;
    std::vector<int> offsets; // one per block
    int overlapBlock = -1;    // ob, or -1 in the plain layout
    int overlap = 0;          // s
    int n = 0;                // number of variables

    nyBlockLayout() = default;
    // Plain layout with ob = -1, or the overlapped layout with s shared variables before
    // block ob >= 1.
    nyBlockLayout(const std::vector<nyDenseMatrix*>& blockList, const std::vector<int>& blockSizes,
                  int ob = -1, int s = 0);
    int count() const { return int(sizes.size()); }
    // Diagonal entry K_jj of variable j (for a shared variable the entry of block ob - 1).
    double diagonal(int j) const;
};

// z = f + K x, block by block (parallel over blocks).
void gradientProduct(const nyBlockLayout& K, const double* x, const double* f, double* z);
// The same on the overlapped layout: every block but ob as above; block ob after the others,
// its rows i >= s in full (coupling with the shared variables included) and its shared rows
// increased by sum_(j>=s) K_ob(i, j) x[o+j] on top of block ob - 1's value.
void gradientProductOverlap(const nyBlockLayout& K, const double* x, const double* f, double* z);

// border[0..q-1] := T^-1 border[0..q-1] by forward substitution (sequential).
void forwardSolveActiveTriangle(const nyActiveSetFactors& F, int q);

// p = J1 y with J1 the first q columns of J and y the border entries 0..q-1; x += p; z += K p.
// work holds n values (p, overwritten); without it the kernel allocates its own.
void rangeSpaceCorrection(const nyActiveSetFactors& F, const nyBlockLayout& K, int q, double* x,
                          double* z, double* work = nullptr);
// The same on the overlapped layout. work holds n values (p, overwritten). The gradient
// receives the whole product of the overlapped K, couplings through the shared variables
// included.
void rangeSpaceCorrectionOverlap(const nyActiveSetFactors& F, const nyBlockLayout& K, int q,
                                 double* x, double* z, double* work);

// border[i] := sum_j G(i, j) v[j] for i < n, that is J^T v.
void borderRowProduct(const nyActiveSetFactors& F, const double* v);

// x[i] -= sum_(k=q)^(n-1) G(k, i) border[k], that is x -= J2 J2^T v for border = J^T v.
void nullSpaceStep(const nyActiveSetFactors& F, int q, double* x);

// Solves T^T r = d for the first q entries of packed row `row` (the pending row q or the
// border row n) by back substitution into r. With test set, the ratio test: among positions
// i < q with r_i t < 0 and A_i >= meq the smallest |u_i / r_i| (the first of equal ones) gives
// the returned position and *ratio = u_i / r_i with its sign. Returns -1 without the test or
// when no position qualifies.
int backSolveAndRatioTest(const nyActiveSetFactors& F, int q, int meq, const int* A, int row,
                          bool test, double t, const double* u, double* r, double* ratio);

// Givens reduction of the pending row q: for k = n-1 down to q+1 the entry k is rotated into
// entry k-1 together with rows k and k-1 of G (J's columns), so that the pending row's norm
// beyond the active directions ends in entry q. Entry k keeps its value. rotations, when given,
// holds 2n values of work space: the angles are then found first and the rotations of G run in
// one parallel region over column chunks.
void reducePendingRow(const nyActiveSetFactors& F, int q, double* rotations = nullptr);

// Drops active position k of q: the weight of constraint A[k] becomes positive again, the
// triangle rows below are rotated up (the first m rows of the packed storage take part, so
// with m = q + 1 the pending row below the triangle is rotated too), J's columns follow and the
// active indices and multipliers move up. The caller then reduces q by one. rotations, when
// given, holds 2n values of work space: the rotations of G then run together, in one parallel
// region over column chunks (the same arithmetic in the same order for every entry).
void removeActiveRow(const nyActiveSetFactors& F, int k, int m, int q, int* A, double* w, double* u,
                     double* rotations = nullptr);

// Pending row q := J^T n for the normal of the pair (first, second): entry k = G(k, first) -
// G(k, second), a side of -1 left out.
void pendingRowOverlap(const nyActiveSetFactors& F, int q, int first, int second);

// sum_j (|x_j K_jj| + |f_j| |x_j|), the scale of the objective at x.
double scaleMeasure(const nyBlockLayout& K, const double* x, const double* f);
// The same on the overlapped layout, each shared variable counted once.
double scaleMeasureOverlap(const nyBlockLayout& K, const double* x, const double* f);

// S = sum_k (x_k - xs_k)(2 f_k + (K (x + xs))_k), twice the growth of the objective from xs to
// x, and U = sum_k |x_k - xs_k| (|2 f_k| + sum_j |K_kj (x_j + xs_j)|), the size of its terms.
void stagnationMeasure(const nyBlockLayout& K, const double* x, const double* xs, const double* f,
                       double& S, double& U);
// The same on the overlapped layout (rows of the overlapped K, each shared row once).
void stagnationMeasureOverlap(const nyBlockLayout& K, const double* x, const double* xs,
                              const double* f, double& S, double& U);
