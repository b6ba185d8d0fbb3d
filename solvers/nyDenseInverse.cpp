#include "solvers/nyDenseInverse.h"

#include "solvers/nyLapack.h"
#include "solvers/nyMatrixKernels.h"
#include "solvers/nyVectorKernels.h"

#include <algorithm>
#include <cmath>
#include <omp.h>

using namespace nyKernels;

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

// Terms of a multi-term matrix regrouped for the accurate products: for every group of four
// columns, the n rows of those four columns (columns past n are zero), so that four columns
// of one row are one load.
std::vector<double> interleaveColumns(const nyDenseMatrix& m, int n)
{
    const int groups = (n + 3) / 4;
    std::vector<double> out(size_t(groups) * size_t(n) * 4, 0.0);
    for (int g = 0; g < groups; ++g) {
        for (int k = 0; k < n; ++k) {
            for (int c = 0; c < 4 && 4 * g + c < n; ++c)
                out[(size_t(g) * size_t(n) + size_t(k)) * 4 + size_t(c)] = m.at(k, 4 * g + c);
        }
    }
    return out;
}

// The accurate sums below run on four lists side by side: position i of the lists is the four
// doubles at values + 4 i (unaligned).

// One error-free vector-sum pass over the first L positions.
NY_ALWAYS_INLINE void vectorSumPass4(double* values, int L)
{
    if (L <= 0)
        return;
    v4d previous = load4(values);
    for (int i = 1; i < L; ++i) {
        v4d current = load4(values + 4 * i);
        twoSum4(current, previous);
        store4(values + 4 * (i - 1), previous);
        previous = current;
    }
    store4(values + 4 * (L - 1), previous);
}

NY_ALWAYS_INLINE v4d plainSum4(const double* values, int L)
{
    v4d s = {};
    for (int i = 0; i < L; ++i)
        s += load4(values + 4 * i);
    return s;
}

// accurateSum on four lists.
NY_ALWAYS_INLINE v4d accurateSum4(int K, double* values, int L)
{
    for (int pass = 0; pass < K - 1; ++pass)
        vectorSumPass4(values, L);
    return plainSum4(values, L);
}

// accurateSumTerms on four lists: term r of list c goes to out[4 r + c].
NY_ALWAYS_INLINE void accurateSumTerms4(int K, double* values, int L, double* out)
{
    const int passes = std::min(K - 1, L);
    for (int i = 0; i < passes; ++i) {
        vectorSumPass4(values, L - i);
        store4(out + 4 * i, load4(values + 4 * (L - i - 1)));
    }
    for (int i = passes; i < K - 1; ++i)
        store4(out + 4 * i, v4d{});
    store4(out + 4 * (K - 1), plainSum4(values, std::max(L - (K - 1), 0)));
}

// Row i of out = R * A rounded: entry (i, j) is accurateSum(K) of the pairs of
// twoProduct(A_m(k, j), R_l(i, k)), ordered by k, then l, then m.
NY_KERNEL_CLONES
void roundedProductRow(int n, int K, int i, const std::vector<nyDenseMatrix*>& R,
                       const std::vector<std::vector<double>>& Ag, double* list, nyDenseMatrix& out)
{
    const int groups = (n + 3) / 4;
    for (int g = 0; g < groups; ++g) {
        int pos = 0;
        for (int k = 0; k < n; ++k) {
            for (const nyDenseMatrix* Rl : R) {
                const v4d b = splat(Rl->at(i, k));
                for (const std::vector<double>& Am : Ag) {
                    v4d p, e;
                    twoProduct4(load4(&Am[(size_t(g) * size_t(n) + size_t(k)) * 4]), b, p, e);
                    store4(list + 4 * pos++, p);
                    store4(list + 4 * pos++, e);
                }
            }
        }
        const v4d sum = accurateSum4(K, list, pos);
        for (int c = 0; c < 4 && 4 * g + c < n; ++c)
            out.at(i, 4 * g + c) = sum[c];
    }
}

// Row i of out = X * R as K terms: entry (i, k) of term r is value r of accurateSumTerms(K) of
// the pairs of twoProduct(R_o(l, k), X_m(i, l)), ordered by l, then m, then o.
NY_KERNEL_CLONES
void productTermsRow(int n, int K, int i, const std::vector<nyDenseMatrix*>& X,
                     const std::vector<std::vector<double>>& Rg, double* list, double* terms,
                     std::vector<nyDenseMatrix*>& out)
{
    const int groups = (n + 3) / 4;
    for (int g = 0; g < groups; ++g) {
        int pos = 0;
        for (int l = 0; l < n; ++l) {
            for (const nyDenseMatrix* Xm : X) {
                const v4d b = splat(Xm->at(i, l));
                for (const std::vector<double>& Ro : Rg) {
                    v4d p, e;
                    twoProduct4(load4(&Ro[(size_t(g) * size_t(n) + size_t(l)) * 4]), b, p, e);
                    store4(list + 4 * pos++, p);
                    store4(list + 4 * pos++, e);
                }
            }
        }
        accurateSumTerms4(K, list, pos, terms);
        for (int r = 0; r < K; ++r) {
            for (int c = 0; c < 4 && 4 * g + c < n; ++c)
                out[size_t(r)]->at(i, 4 * g + c) = terms[4 * r + c];
        }
    }
}

std::vector<double> laneBuffer(size_t positions)
{
    return std::vector<double>(4 * std::max<size_t>(positions, 1), 0.0);
}

bool validTerms(const std::vector<nyDenseMatrix*>& terms, int n)
{
    for (const nyDenseMatrix* m : terms) {
        if (!m || !isSquare(*m, n))
            return false;
    }
    return true;
}

} // namespace

void accurateProductRounded(int n, int K, const std::vector<nyDenseMatrix*>& R,
                            const std::vector<nyDenseMatrix*>& A, nyDenseMatrix& out)
{
    if (n < 0 || K < 1 || !validTerms(R, n) || !validTerms(A, n))
        return;
    ensureSquare(out, n);
    std::vector<std::vector<double>> Ag;
    for (const nyDenseMatrix* m : A)
        Ag.push_back(interleaveColumns(*m, n));
    const size_t listLength = 2 * size_t(n) * R.size() * A.size();
#pragma omp parallel
    {
        std::vector<double> list = laneBuffer(listLength);
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i)
            roundedProductRow(n, K, i, R, Ag, list.data(), out);
    }
}

void accurateProductTerms(int n, int K, const std::vector<nyDenseMatrix*>& X,
                          const std::vector<nyDenseMatrix*>& R, std::vector<nyDenseMatrix*>& out)
{
    if (n < 0 || K < 1 || !validTerms(X, n) || !validTerms(R, n))
        return;
    for (size_t r = 0; r < size_t(K); ++r) {
        if (r < out.size())
            ensureSquare(*out[r], n);
        else
            out.push_back(new nyDenseMatrix(n, n));
    }
    std::vector<std::vector<double>> Rg;
    for (const nyDenseMatrix* m : R)
        Rg.push_back(interleaveColumns(*m, n));
    const size_t listLength = 2 * size_t(n) * X.size() * R.size();
#pragma omp parallel
    {
        std::vector<double> list = laneBuffer(listLength);
        std::vector<double> terms = laneBuffer(size_t(K));
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i)
            productTermsRow(n, K, i, X, Rg, list.data(), terms.data(), out);
    }
}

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
    std::vector<nyDenseMatrix*> R1{new nyDenseMatrix(n, n)};
    accurateProductTerms(n, 1, {&C}, {&R0}, R1);
    R0.data.swap(R1[0]->data);
    delete R1[0];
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
