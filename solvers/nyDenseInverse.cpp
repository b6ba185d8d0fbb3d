#include "solvers/nyDenseInverse.h"

#include "solvers/nyMatrixKernels.h"
#include "solvers/nyVectorKernels.h"

#include <algorithm>
#include <cmath>
#include <omp.h>

using namespace nyKernels;

namespace {

constexpr double tinyPivot = 1e-25;
// Pivots eliminated together before the rows below are updated.
constexpr int panelWidth = 32;
constexpr int tileRows = 4;
constexpr int tileCols = 8;
// Columns of the identity solved together in the substitution step.
constexpr int solveCols = 16;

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

// Eliminates the pivots k0..k1-1 from the rows i0..i0+3 (below the panel) of the working
// matrix W: for each pivot p in turn, L(i, p) = W(i, p) / U(p, p) and row i loses L(i, p) times
// row p to the right of p. Each entry is updated pivot after pivot, as in the plain
// elimination, so the tiling does not change the result.
NY_KERNEL_CLONES
void eliminateRows(double* W, int n, int k0, int k1, int i0, int rowCount)
{
    const size_t ld = size_t(n);
    // Lanes past the last row repeat one of this group's own rows and are never stored.
    double* rows[tileRows];
    for (int r = 0; r < tileRows; ++r)
        rows[r] = W + size_t(i0 + std::min(r, rowCount - 1)) * ld;
    // Inside the panel.
    for (int r = 0; r < rowCount; ++r) {
        double* row = rows[r];
        for (int p = k0; p < k1; ++p) {
            const double* pivotRow = W + size_t(p) * ld;
            const double l = row[p] / pivotRow[p];
            row[p] = l;
            for (int q = p + 1; q < k1; ++q)
                row[q] -= l * pivotRow[q];
        }
    }
    // Right of the panel: a rank-(k1 - k0) update by tiles of four rows and eight columns.
    auto a = [&](int r, int p) { return rows[r][p]; };
    int j0 = k1;
    for (; j0 + tileCols <= n; j0 += tileCols) {
        v4d acc[tileRows][2];
        for (int r = 0; r < tileRows; ++r) {
            acc[r][0] = load4(rows[r] + j0);
            acc[r][1] = load4(rows[r] + j0 + 4);
        }
        tileSubtract<tileRows, 2>(acc, a, W + j0, ld, k0, k1);
        for (int r = 0; r < rowCount; ++r) {
            store4(rows[r] + j0, acc[r][0]);
            store4(rows[r] + j0 + 4, acc[r][1]);
        }
    }
    for (; j0 < n; ++j0) {
        for (int r = 0; r < rowCount; ++r) {
            double w = rows[r][j0];
            for (int p = k0; p < k1; ++p)
                w -= rows[r][p] * W[size_t(p) * ld + size_t(j0)];
            rows[r][j0] = w;
        }
    }
}

// Columns i0..i0+15 of the inverse from the factors in W: forward substitution with the unit
// lower L on the unit vectors, then backward substitution with U. Y is n x 16 work space.
NY_KERNEL_CLONES
void solveColumns(const double* W, int n, int i0, double* Y, double* out)
{
    const size_t ld = size_t(n);
    constexpr int vecs = solveCols / 4;
    const int colCount = std::min(solveCols, n - i0);
    // y_r = e(r) - sum_q<r L(r, q) y_q; the rows above i0 of every unit vector stay zero.
    for (int r = i0; r < n; ++r) {
        const double* row = W + size_t(r) * ld;
        auto a = [&](int, int q) { return row[q]; };
        v4d acc[1][vecs] = {};
        tileAdd<1, vecs>(acc, a, Y, solveCols, i0, r);
        double* y = Y + size_t(r) * solveCols;
        for (int w = 0; w < vecs; ++w)
            store4(y + 4 * w, -acc[0][w]);
        if (r - i0 < solveCols)
            y[r - i0] += 1.0;
    }
    // x_r = (y_r - sum_q>r U(r, q) x_q) / U(r, r), from the last row up.
    for (int r = n - 1; r >= 0; --r) {
        const double* row = W + size_t(r) * ld;
        auto a = [&](int, int q) { return row[q]; };
        v4d acc[1][vecs] = {};
        tileAdd<1, vecs>(acc, a, Y, solveCols, r + 1, n);
        double* y = Y + size_t(r) * solveCols;
        const v4d diag = splat(row[r]);
        for (int w = 0; w < vecs; ++w)
            store4(y + 4 * w, (load4(y + 4 * w) - acc[0][w]) / diag);
    }
    for (int r = 0; r < n; ++r) {
        const double* y = Y + size_t(r) * solveCols;
        double* o = out + size_t(r) * ld + size_t(i0);
        for (int c = 0; c < colCount; ++c)
            o[c] = y[c];
    }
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
    // W holds the unit lower L below and U on and above the diagonal.
    std::vector<double> work(A.data);
    double* W = work.data();
    const size_t ld = size_t(n);
    for (int k0 = 0; k0 < n; k0 += panelWidth) {
        const int k1 = std::min(n, k0 + panelWidth);
        // The panel's own rows, pivot after pivot; a tiny pivot ends the inversion before any
        // row below it has been touched.
        for (int p = k0; p < k1; ++p) {
            const double* pivotRow = W + size_t(p) * ld;
            if (std::fabs(pivotRow[p]) < tinyPivot)
                return nyErrorLuPivot;
            for (int r = p + 1; r < k1; ++r) {
                double* row = W + size_t(r) * ld;
                const double l = row[p] / pivotRow[p];
                row[p] = l;
                for (int q = p + 1; q < n; ++q)
                    row[q] -= l * pivotRow[q];
            }
        }
        // The rows below, four at a time, in parallel: each writes only its own rows.
        const int groups = (n - k1 + tileRows - 1) / tileRows;
#pragma omp parallel for schedule(static)
        for (int g = 0; g < groups; ++g) {
            const int i0 = k1 + g * tileRows;
            eliminateRows(W, n, k0, k1, i0, std::min(tileRows, n - i0));
        }
    }

    ensureSquare(out, n);
    const int groups = (n + solveCols - 1) / solveCols;
#pragma omp parallel
    {
        std::vector<double> Y(size_t(n) * solveCols, 0.0);
#pragma omp for schedule(static)
        for (int g = 0; g < groups; ++g) {
            std::fill(Y.begin(), Y.end(), 0.0);
            solveColumns(W, n, g * solveCols, Y.data(), out.data.data());
        }
    }
    return 0;
}
