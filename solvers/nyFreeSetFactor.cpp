#include "solvers/nyFreeSetFactor.h"

#include "solvers/nyGpmKernels.h"

#include <cmath>

nyFreeSetFactor::nyFreeSetFactor(int m, const nyDenseMatrix* A)
    : size(m), matrix(A), reduced(m, m), reducedGradient(size_t(m), 0.0),
      factor(size_t(nyDenseMatrix::packedSize(m)), 0.0), m_residual(size_t(m), 0.0),
      m_direction(size_t(m), 0.0), m_product(size_t(m), 0.0), m_scale(size_t(m), 0.0),
      m_iterate(size_t(m), 0.0), m_work(size_t(m), 0.0), m_column(size_t(m) + 1, 0.0),
      m_rowVariable(size_t(m) + 1, 0)
{
}

int nyFreeSetFactor::solve(const double* projectedGradient, const nyGpmBitSet& J,
                           const nyGpmBitSet* changed, double* direction, double cgTolerance,
                           bool keep)
{
    const int m = size;
    if (!keep) {
        // The reduced system: A and g restricted to the free variables, in increasing order.
        // The storage was sized for m variables, so resizing never allocates.
        int k = 0;
        for (int i = 0; i < m; ++i)
            k += J.test(i) ? 0 : 1;
        freeCount = k;
        reduced.rows = reduced.cols = k;
        reduced.data.resize(size_t(k) * size_t(k));
        reducedGradient.resize(size_t(k));
        int ra = 0;
        for (int i = 0; i < m; ++i) {
            if (J.test(i))
                continue;
            reducedGradient[size_t(ra)] = projectedGradient[i];
            const double* Ai = matrix->row(i);
            double* Ri = reduced.row(ra);
            int cb = 0;
            for (int j = 0; j < m; ++j) {
                if (!J.test(j))
                    Ri[cb++] = Ai[j];
            }
            ++ra;
        }
    }

    int iterations = 0;
    if (cgTolerance != 0.0) {
        iterations = solveCg(cgTolerance, keep);
    } else {
        if (changed) {
            update(J, *changed);
        } else {
            factor.resize(size_t(nyDenseMatrix::packedSize(freeCount)));
            factorize();
        }
        substitute();
    }

    // d_J = 0, d_F = y
    int q = 0;
    for (int i = 0; i < m; ++i)
        direction[i] = J.test(i) ? 0.0 : m_iterate[size_t(q++)];
    return iterations;
}

void nyFreeSetFactor::factorize()
{
    const int k = freeCount;
    factorCount = k;
    for (int a = 0; a < k; ++a) {
        // L_aa = sqrt(R_aa - sum_(i<a) L_ai^2)
        double* ra = &L(a, 0);
        double s = reduced.at(a, a);
        for (int i = 0; i < a; ++i)
            s -= ra[i] * ra[i];
        ra[a] = std::sqrt(s);
        const double laa = ra[a];
        // L_ia = (R_ia - sum_(j<a) L_ij L_aj) / L_aa; every row writes only its own entry.
#pragma omp parallel for schedule(static) if (k - a > 64)
        for (int i = a + 1; i < k; ++i) {
            double* ri = &factor[size_t(nyDenseMatrix::packedIndex(i, 0))];
            double t = reduced.at(i, a);
            for (int j = 0; j < a; ++j)
                t -= ri[j] * ra[j];
            ri[a] = t / laa;
        }
    }
}

void nyFreeSetFactor::substitute()
{
    const int k = factorCount;
    double* y = m_iterate.data();
    // L y = g
    for (int i = 0; i < k; ++i) {
        const double* ri = &factor[size_t(nyDenseMatrix::packedIndex(i, 0))];
        double s = reducedGradient[size_t(i)];
        for (int j = 0; j < i; ++j)
            s -= ri[j] * y[j];
        y[i] = s / ri[i];
    }
    // L' y = y, column by column so that every row is read contiguously
    for (int i = k - 1; i >= 0; --i) {
        const double* ri = &factor[size_t(nyDenseMatrix::packedIndex(i, 0))];
        y[i] /= ri[i];
        const double yi = y[i];
        for (int j = 0; j < i; ++j)
            y[j] -= ri[j] * yi;
    }
}

void nyFreeSetFactor::update(const nyGpmBitSet& J, const nyGpmBitSet& changed)
{
    const int m = size;
    // The factor's rows are the variables that were free before the change.
    int held = 0;
    for (int i = 0; i < m; ++i) {
        const bool wasFree = (!J.test(i)) != changed.test(i);
        if (wasFree)
            m_rowVariable[size_t(held++)] = i;
    }
    if (held != factorCount) {
        factor.resize(size_t(nyDenseMatrix::packedSize(freeCount)));
        factorize();
        return;
    }

    int k = factorCount;
    int p = 0;
    for (int i = 0; i < m; ++i) {
        const bool freeNow = !J.test(i);
        if (changed.test(i)) {
            if (!freeNow) {
                removeRow(p, k);
                --k;
            } else {
                insertRow(p, k, i);
                ++k;
                ++p;
            }
        } else if (freeNow) {
            ++p;
        }
    }
    factorCount = k;
    if (factorCount != freeCount) {
        factor.resize(size_t(nyDenseMatrix::packedSize(freeCount)));
        factorize();
    }
}

void nyFreeSetFactor::removeRow(int p, int k)
{
    // Rows below p move up one place; their entries in column p are set aside.
    double* column = m_column.data();
    for (int r = p + 1; r < k; ++r) {
        const double* src = &factor[size_t(nyDenseMatrix::packedIndex(r, 0))];
        double* dst = &factor[size_t(nyDenseMatrix::packedIndex(r - 1, 0))];
        column[r - p - 1] = src[p];
        for (int j = 0; j < p; ++j)
            dst[j] = src[j];
        for (int j = p; j < r; ++j)
            dst[j] = src[j + 1];
        m_rowVariable[size_t(r - 1)] = m_rowVariable[size_t(r)];
    }
    // The trailing triangle absorbs the set-aside column by plane rotations:
    // L22' L22'^T = L22 L22^T + x x^T
    for (int a = p; a < k - 1; ++a) {
        const double x = column[a - p];
        const double laa = L(a, a);
        const double r = std::sqrt(laa * laa + x * x);
        const double c = r / laa;
        const double s = x / laa;
        L(a, a) = r;
        for (int q = a + 1; q < k - 1; ++q) {
            double& lqa = L(q, a);
            lqa = (lqa + s * column[q - p]) / c;
            column[q - p] = c * column[q - p] - s * lqa;
        }
    }
    factor.resize(size_t(nyDenseMatrix::packedSize(k - 1)));
}

void nyFreeSetFactor::insertRow(int p, int k, int v)
{
    factor.resize(size_t(nyDenseMatrix::packedSize(k + 1)));
    // Rows from p on move down one place, leaving column p empty; the last row first, since
    // every row moves to a higher position.
    for (int r = k - 1; r >= p; --r) {
        const size_t src = size_t(nyDenseMatrix::packedIndex(r, 0));
        const size_t dst = size_t(nyDenseMatrix::packedIndex(r + 1, 0));
        for (int j = r + 1; j > p; --j)
            factor[dst + size_t(j)] = factor[src + size_t(j - 1)];
        factor[dst + size_t(p)] = 0.0;
        for (int j = p - 1; j >= 0; --j)
            factor[dst + size_t(j)] = factor[src + size_t(j)];
        m_rowVariable[size_t(r + 1)] = m_rowVariable[size_t(r)];
    }
    m_rowVariable[size_t(p)] = v;

    // The new row: forward substitution L11 l = A(F_before, v), diagonal sqrt(A_vv - l.l)
    const nyDenseMatrix& A = *matrix;
    double* rp = &L(p, 0);
    double ll = 0.0;
    for (int j = 0; j < p; ++j) {
        const double* rj = &factor[size_t(nyDenseMatrix::packedIndex(j, 0))];
        double s = A.at(v, m_rowVariable[size_t(j)]);
        for (int h = 0; h < j; ++h)
            s -= rj[h] * rp[h];
        rp[j] = s / rj[j];
        ll += rp[j] * rp[j];
    }
    const double diagonal = std::sqrt(A.at(v, v) - ll);
    rp[p] = diagonal;

    // The new column below the diagonal, from the full matrix: (A_rv - L_r,<p . l) / diagonal
    double* column = m_column.data();
    for (int r = p + 1; r <= k; ++r) {
        double* rr = &L(r, 0);
        double s = A.at(m_rowVariable[size_t(r)], v);
        for (int j = 0; j < p; ++j)
            s -= rr[j] * rp[j];
        rr[p] = s / diagonal;
        column[r] = rr[p];
    }
    // The trailing triangle gives up the new column by hyperbolic rotations:
    // L22' L22'^T = L22 L22^T - c c^T
    for (int a = p + 1; a <= k; ++a) {
        const double x = column[a];
        const double laa = L(a, a);
        const double r = std::sqrt(laa * laa - x * x);
        const double c = r / laa;
        const double s = x / laa;
        L(a, a) = r;
        for (int q = a + 1; q <= k; ++q) {
            double& lqa = L(q, a);
            lqa = (lqa - s * column[q]) / c;
            column[q] = c * column[q] - s * lqa;
        }
    }
}

int nyFreeSetFactor::solveCg(double tolerance, bool keep)
{
    const int k = freeCount;
    double* y = m_iterate.data();
    double* r = m_residual.data();
    double* p = m_direction.data();
    double* q = m_product.data();
    double* sigma = m_scale.data();
    double* w = m_work.data();
    if (!keep) {
        // y = 0, sigma = sqrt(diag R), r = -g / sigma, p = -r
        m_rho = 0.0;
        for (int i = 0; i < k; ++i) {
            y[i] = 0.0;
            sigma[i] = std::sqrt(reduced.at(i, i));
            r[i] = -reducedGradient[size_t(i)] / sigma[i];
            p[i] = -r[i];
            m_rho += r[i] * r[i];
        }
    } else {
        for (int i = 0; i < k; ++i)
            y[i] *= sigma[i];
    }

    int it = 0;
    while (m_rho > tolerance) {
        ++it;
        if (it > k / 3)
            break;
        // q = D^-1 R D^-1 p
        for (int i = 0; i < k; ++i)
            w[i] = p[i] / sigma[i];
        parallelMatVec(k, k, reduced.data.data(), w, q);
        double pq = 0.0;
        for (int i = 0; i < k; ++i) {
            q[i] /= sigma[i];
            pq += p[i] * q[i];
        }
        // y += alpha p; r += alpha q
        const double alpha = m_rho / pq;
        double rho = 0.0;
        for (int i = 0; i < k; ++i) {
            y[i] += alpha * p[i];
            r[i] += alpha * q[i];
            rho += r[i] * r[i];
        }
        // p = beta p - r
        const double beta = rho / m_rho;
        for (int i = 0; i < k; ++i)
            p[i] = beta * p[i] - r[i];
        m_rho = rho;
    }
    for (int i = 0; i < k; ++i)
        y[i] /= sigma[i];
    return it;
}
