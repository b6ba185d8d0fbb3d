#pragma once

#include "solvers/nyNodePair.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class nyDenseMatrix;

// One stored non-zero of a sparse row.
struct nySparseEntry
{
    int32_t column = 0;
    double value = 0.0;
};

// A sparse symmetric matrix held as rows of non-zero entries in the order they were appended
// (ascending column for every builder below); both triangles are stored. The same shape holds
// the non-symmetric result of gramInverseTimesIncidence.
class nySparseSymMatrix
{
public:
    nySparseSymMatrix() = default;
    // A matrix of n empty rows.
    explicit nySparseSymMatrix(int n) : rows(std::size_t(n)) {}

    // Number of rows.
    int size() const { return int(rows.size()); }

    // y = A x over the stored entries (x and y hold size() values).
    void multiply(const double* x, double* y) const;

    // Solves A x = b by conjugate gradients from x = 0. r, Ap and p are caller-owned work arrays
    // of size() values; x receives the solution. Stops when |r|^2 <= 1e-12, when |r|^2 <=
    // 1e-26 |b|^2 (a large right-hand side), when p.Ap is not positive or not finite (a
    // singular matrix) or after 10 size() + 100 iterations. Returns true when one of the two
    // residual tests was met.
    bool solveCg(const double* b, double* r, double* Ap, double* p, double* x) const;

    std::vector<std::vector<nySparseEntry>> rows;
};

// The first count pairs of pairs followed by (k, -1) for the node indices k that are the first
// of no pair, ascending, until the list holds total pairs. Node indices of pairs outside
// 0..total-1 are not counted.
std::vector<nyNodePair> completePairList(int total, int count,
                                         const std::vector<nyNodePair>& pairs);

// Gram matrix A = B B^T of the incidence rows b_i of the pairs: A_ij = b_i . b_j.
nySparseSymMatrix buildPairGram(const std::vector<nyNodePair>& pairs);

// The Gram matrix of the pairs named by subset (indices into pairs); row and column indices
// are positions in subset.
nySparseSymMatrix buildSubsetPairGram(const std::vector<nyNodePair>& pairs,
                                      const std::vector<int>& subset);

// S = A^-1 B, one row per pair with node indices as columns, A = B B^T being the Gram matrix
// of the same pairs (from buildPairGram). Entries that cancel below 1e-15 are dropped.
nySparseSymMatrix gramInverseTimesIncidence(const std::vector<nyNodePair>& pairs,
                                            const nySparseSymMatrix& A);

// New n x n matrix S K S^T (n = S.size()), K being block-diagonal with the square blocks in
// order, block l covering the indices from the sum of the sizes before it. The caller owns
// the result.
nyDenseMatrix* blockCongruence(const std::vector<nyDenseMatrix*>& blocks,
                               const nySparseSymMatrix& S);
