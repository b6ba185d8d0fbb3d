#include "solvers/nyDenseInverse.h"

#include "solvers/nyLapack.h"
#include "solvers/nyVectorKernels.h"

#include <algorithm>
#include <cmath>
#include <omp.h>

namespace {

constexpr double tinyPivot = 1e-25;

void ensureSquare(nyDenseMatrix& m, int n)
{
    if (m.rows != n || m.cols != n || m.data.size() != size_t(n) * size_t(n)) {
        m.rows = n;
        m.cols = n;
        m.data.assign(size_t(n) * size_t(n), 0.0);
    }
}

bool isSquare(const nyDenseMatrix& m, int n)
{
    return m.rows == n && m.cols == n && m.data.size() == size_t(n) * size_t(n);
}

bool isDiagonal(const nyDenseMatrix& m)
{
    for (int i = 0; i < m.rows; ++i) {
        for (int j = 0; j < m.cols; ++j) {
            if (i != j && m.at(i, j) != 0.0)
                return false;
        }
    }
    return true;
}

// LU decomposition without pivoting of the m x k column-major panel P (leading dimension ld,
// m >= k): the unit lower L below the diagonal, U on and above it. Recursive halves, so that
// almost all the work is a triangular solve and a matrix product of the library. False when a
// pivot is below 1e-25 in magnitude (the panel is then partly eliminated).
bool luPanel(double* P, int m, int k, int ld)
{
    constexpr int leafWidth = 16;
    if (k <= leafWidth) {
        for (int p = 0; p < k; ++p) {
            double* col = P + size_t(p) * size_t(ld);
            const double pivot = col[p];
            if (std::fabs(pivot) < tinyPivot)
                return false;
            for (int i = p + 1; i < m; ++i)
                col[i] /= pivot;
            for (int j = p + 1; j < k; ++j) {
                double* cj = P + size_t(j) * size_t(ld);
                const double u = cj[p];
                for (int i = p + 1; i < m; ++i)
                    cj[i] -= col[i] * u;
            }
        }
        return true;
    }
    const int k1 = k / 2, k2 = k - k1, rest = m - k1;
    if (!luPanel(P, m, k1, ld))
        return false;
    const double one = 1.0, minusOne = -1.0;
    double* A12 = P + size_t(k1) * size_t(ld);
    // A12 := L11^-1 A12, A22 -= A21 A12
    dtrsm_("L", "L", "N", "U", &k1, &k2, &one, P, &ld, A12, &ld, 1, 1, 1, 1);
    dgemm_("N", "N", &rest, &k2, &k1, &minusOne, P + k1, &ld, A12, &ld, &one, A12 + k1, &ld, 1,
           1);
    return luPanel(A12 + k1, rest, k2, ld);
}

} // namespace

int accurateInverse(int n, const nyDenseMatrix& A, std::vector<nyDenseMatrix*>& terms,
                    const nyProgressCallback& progress)
{
    if (n < 0 || !isSquare(A, n) || terms.empty() || !terms[0])
        return nyErrorLuPivot;
    auto report = [&](int value) {
        if (progress)
            progress(2, value);
    };
    nyDenseMatrix& R0 = *terms[0];
    ensureSquare(R0, n);

    // a = |A|_F; B = A / a; R0 = I / a.
    double sumSquares = 0.0;
    for (double x : A.data)
        sumSquares += x * x;
    const double a = std::sqrt(sumSquares);
    nyDenseMatrix B(n, n);
    for (size_t k = 0; k < A.data.size(); ++k)
        B.data[k] = A.data[k] / a;
    for (int i = 0; i < n; ++i)
        R0.at(i, i) = 1.0 / a;

    // C = B^-1
    nyDenseMatrix C(n, n);
    int code = invertDenseLu(n, B, C);
    report(46);
    // R1 = C R0 (one term) takes R0's place.
    if (isDiagonal(R0)) {
        // Every entry of the product has a single non-zero term: the rounded C(i, k) R0(k, k),
        // which is what the one-term accurate product gives.
        std::vector<double> diagonal(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            diagonal[size_t(k)] = R0.at(k, k);
        const double* c = C.data.data();
        double* r = R0.data.data();
#pragma omp parallel for schedule(static)
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < n; ++k)
                r[size_t(i) * size_t(n) + size_t(k)] =
                    c[size_t(i) * size_t(n) + size_t(k)] * diagonal[size_t(k)];
        }
    } else {
        std::vector<nyDenseMatrix*> R1{new nyDenseMatrix(n, n)};
        accurateProductTerms(n, 1, {&C}, {&R0}, R1);
        R0.data.swap(R1[0]->data);
        delete R1[0];
    }
    report(93);
    // B = R1 A, rounded from twice working precision.
    accurateProductRounded(n, 2, {&R0}, {const_cast<nyDenseMatrix*>(&A)}, B);
    report(139);
    // C = B^-1
    const int second = invertDenseLu(n, B, C);
    if (code == 0)
        code = second;
    report(186);
    // {T0, T1} = C R1
    std::vector<nyDenseMatrix*> T;
    accurateProductTerms(n, 2, {&C}, {&R0}, T);
    report(232);
    // terms = {hi, lo} with (hi, lo) = twoSum(T1, T0) entry by entry.
    if (terms.size() < 2)
        terms.push_back(new nyDenseMatrix(n, n));
    nyDenseMatrix& lo = *terms[1];
    ensureSquare(lo, n);
    for (size_t k = 0; k < R0.data.size(); ++k) {
        double s = T[1]->data[k];
        double e = T[0]->data[k];
        twoSum(s, e);
        R0.data[k] = s;
        lo.data[k] = e;
    }
    for (nyDenseMatrix* m : T)
        delete m;
    return code;
}

int invertDenseLu(int n, const nyDenseMatrix& A, nyDenseMatrix& out)
{
    if (n < 0 || !isSquare(A, n))
        return nyErrorLuPivot;
    if (n == 0) {
        ensureSquare(out, 0);
        return 0;
    }
    // The row-major A is the column-major A^T, whose inverse is A^-1 row-major: decompose A^T
    // without pivoting (its leading minors, hence its pivots, are those of A) and let dgetri
    // invert it with the identity permutation.
    double* work = nyBlas::threadScratch(size_t(n) * size_t(n), 0);
    std::copy(A.data.begin(), A.data.end(), work);
    if (!luPanel(work, n, n, n))
        return nyErrorLuPivot;
    int info = 0;
    int lwork = -1;
    double size = 0.0;
    dgetri_(&n, work, &n, nullptr, &size, &lwork, &info);
    lwork = std::max(n, int(size));
    double* scratch = nyBlas::threadScratch(size_t(lwork), 1);
    // The identity permutation (1-based).
    std::vector<int> identity(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        identity[size_t(i)] = i + 1;
    dgetri_(&n, work, &n, identity.data(), scratch, &lwork, &info);
    if (info != 0)
        return nyErrorLuPivot;
    ensureSquare(out, n);
    std::copy(work, work + size_t(n) * size_t(n), out.data.begin());
    return 0;
}
