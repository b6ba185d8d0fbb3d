#pragma once

#include "solvers/nyDenseMatrix.h"

#include <functional>
#include <vector>

// Program error code: an LU pivot is below 1e-25 in magnitude.
constexpr int nyErrorLuPivot = 106;

// Progress callback of long kernels: called as progress(2, value).
using nyProgressCallback = std::function<void(int phase, int value)>;

// out = A^-1 for a square n x n A by LU decomposition without pivoting (Doolittle). Returns 0,
// or nyErrorLuPivot (out not written) when a pivot is below 1e-25 in magnitude.
int invertDenseLu(int n, const nyDenseMatrix& A, nyDenseMatrix& out);

// Accurate inverse of an ill-conditioned n x n A (two refinement steps). terms holds on entry
// one zero-filled n x n matrix; on return it holds two matrices {hi, lo} (the second one newly
// created and owned by the caller) with hi + lo = A^-1 to about twice working precision.
// progress may be empty; it receives the values 46, 93, 139, 186 and 232. Returns 0, or
// nyErrorLuPivot when one of the two inner LU inversions failed (the terms then hold
// non-finite or meaningless values).
int accurateInverse(int n, const nyDenseMatrix& A, std::vector<nyDenseMatrix*>& terms,
                    const nyProgressCallback& progress = nyProgressCallback());

// out = X * R as K terms (X and R are multi-term matrices: the sum of their n x n terms). out
// is grown to K matrices (new ones n x n zeros, owned by the caller); existing ones are
// overwritten. For K <= 2 the products run through the library's dgemm on exact slices of the
// factors (a few n x n work matrices, several hundred MB at n = 2048); the results do not
// depend on the thread count.
void accurateProductTerms(int n, int K, const std::vector<nyDenseMatrix*>& X,
                          const std::vector<nyDenseMatrix*>& R, std::vector<nyDenseMatrix*>& out);

// out = R * A rounded to one n x n matrix, each entry summed to K-fold working precision (as
// accurateProductTerms).
void accurateProductRounded(int n, int K, const std::vector<nyDenseMatrix*>& R,
                            const std::vector<nyDenseMatrix*>& A, nyDenseMatrix& out);
