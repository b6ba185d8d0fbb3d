#pragma once

#include "solvers/nyDenseMatrix.h"

#include <vector>

// Program error code: a block of a block-diagonal matrix is not positive definite.
constexpr int nyErrorNotPositiveDefinite = 108;

// Block-diagonal symmetric positive definite matrices: a list of block sizes and a list of
// square dense blocks (only their lower triangles are read), block b covering the global
// indices from the sum of the sizes before it.
//
// Packed factor L (nyDenseMatrix with rows = n, n(n+3)/2 values): the lower triangle row by
// row, entry (r, j) at r(r+1)/2 + j, followed by n spare values (left 0). Only the entries from
// the start of a row's own block up to its diagonal are written.

// Factorises the blocks into the zero-filled packed factor (n = sum of sizes). Returns 0, or
// nyErrorNotPositiveDefinite when a block is not positive definite (the factor is then partly
// written): a pivot of row i of a block of order d must lie above d eps A(i, i), so that a
// block singular to working precision (two equal rows) is refused whatever its scale. Each block is
// factorised by LAPACK's dpotrf on a copy of its lower triangle: many or small blocks are shared
// among threads (dynamic schedule, chunk 1), few large ones are taken in turn with the library's
// own threads. The result agrees with the plain formulas to rounding, whatever the thread count.
int choleskyBlocks(const std::vector<int>& sizes, const std::vector<nyDenseMatrix*>& blocks,
                   nyDenseMatrix& packed);

// True when the diagonal of every block of the packed factor comes from a pivot that
// choleskyBlocks accepts for these blocks: finite, and L(i, i)^2 above d eps A(i, i). A factor
// read from a cache that an older rule wrote for a singular block fails it.
bool factorPivotsAccepted(const std::vector<int>& sizes, const std::vector<nyDenseMatrix*>& blocks,
                          const nyDenseMatrix& packed);

// Fills the zero-filled n x n inverse with L^-1, block by block (dtrtri in place).
void invertPackedFactor(const std::vector<int>& sizes, const nyDenseMatrix& packed,
                        nyDenseMatrix& inverse);

// out = (L^-1)^T L^-1 for the n x n inverse factor (dlauum); out is n x n.
void inverseFromInverseFactor(int n, const nyDenseMatrix& inverse, nyDenseMatrix& out);

// out = A^-1 for a symmetric positive definite n x n A (only its lower triangle is read).
// Returns 0, or nyErrorNotPositiveDefinite with out unchanged.
int invertSpdMatrix(int n, const nyDenseMatrix& A, nyDenseMatrix& out);

// choleskyBlocks for a structure in which block c (c >= 1) overlaps block c - 1 by s indices:
// offsets from block c on are reduced by s, and block c contributes only its local rows
// s..d-1 (the s x s upper-left corner of block c is not used). Blocks c - 1 and c are
// factorised as one merged block, the blocks in turn.
int choleskyBlocksOverlap(const std::vector<int>& sizes, const std::vector<nyDenseMatrix*>& blocks,
                          nyDenseMatrix& packed, int s, int c);

// invertPackedFactor for the overlapping structure: blocks c - 1 and c are inverted as one
// block of size sizes[c-1] + sizes[c] - s. The blocks in turn.
void invertPackedFactorOverlap(const std::vector<int>& sizes, const nyDenseMatrix& packed,
                               nyDenseMatrix& inverse, int s, int c);
