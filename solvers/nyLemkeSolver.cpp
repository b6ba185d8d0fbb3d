#include "solvers/nyLemkeSolver.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this order the row loops run on one thread: a parallel region costs more than the work.
constexpr int parallelOrder = 128;

// A pivot entry must exceed this fraction of the column's largest entry: smaller positive
// entries are rounding noise of zeros, and a pivot on one would blow the tableau up.
constexpr double pivotTolerance = 1e-12;

} // namespace

nyLemkeSolver::nyLemkeSolver(int order, int forceCount, const std::vector<nyDenseMatrix*>& blocks,
                             const std::vector<int>& blockSizes, const std::vector<double>& linear)
    : m_order(std::max(order, 0)), m_forceCount(std::max(std::min(forceCount, order), 0))
{
    const int N = m_order;
    int covered = 0;
    bool fits = blocks.size() >= blockSizes.size() && linear.size() >= size_t(N);
    for (size_t b = 0; b < blockSizes.size() && fits; ++b) {
        const nyDenseMatrix* B = blocks[b];
        const int s = blockSizes[b];
        fits = s >= 0 && B && B->rows >= s && B->cols >= s &&
               B->data.size() >= size_t(B->rows) * size_t(B->cols) && covered + s <= N;
        covered += s;
    }
    m_valid = fits && covered == N;
    if (!m_valid)
        return;

    // M from the lower triangle of every block: (k, l) with l <= k also stands for (l, k).
    m_matrix.assign(size_t(N) * N, 0.0);
    int offset = 0;
    for (size_t b = 0; b < blockSizes.size(); ++b) {
        const nyDenseMatrix& B = *blocks[b];
        const int s = blockSizes[b];
        for (int k = 0; k < s; ++k)
            for (int l = 0; l <= k; ++l) {
                const double v = B.at(k, l);
                m_matrix[size_t(offset + k) * N + offset + l] = v;
                m_matrix[size_t(offset + l) * N + offset + k] = v;
            }
        offset += s;
    }
    m_linear.assign(linear.begin(), linear.begin() + N);
}

void nyLemkeSolver::solve(std::vector<double>& multipliers, int cap)
{
    m_failed = false;
    m_ray = false;
    m_steps = 0;
    multipliers.assign(size_t(m_forceCount), 0.0);
    if (!m_valid) {
        m_failed = true;
        return;
    }
    initialise();
    if (start()) {
        std::vector<double> d(static_cast<size_t>(m_order));
        while (enteringColumn(d)) {
            const int r = ratioTest(d);
            if (r < 0) {
                // The entering variable can grow without bound: no solution on this path.
                m_ray = true;
                m_failed = true;
                break;
            }
            pivot(r, d);
            ++m_steps;
            if (m_steps >= cap && m_lastLeft.left.kind != LEMKE_ARTIFICIAL) {
                m_failed = true;
                break;
            }
        }
    }
    std::vector<double> z;
    readBasis(z);
    storeSolution(z, multipliers);
    release();
}

void nyLemkeSolver::initialise()
{
    const int N = m_order;
    // q = -f, W = I
    m_q.resize(size_t(N));
    for (int i = 0; i < N; ++i)
        m_q[i] = -m_linear[i];
    m_basisInverse.assign(size_t(N) * N, 0.0);
    for (int i = 0; i < N; ++i)
        m_basisInverse[size_t(i) * N + i] = 1.0;
    m_basis.resize(size_t(N));
    for (int i = 0; i < N; ++i)
        m_basis[i] = {LEMKE_W, i};
}

bool nyLemkeSolver::start()
{
    const int N = m_order;
    if (N == 0)
        return false;
    int a = 0;
    for (int i = 1; i < N; ++i)
        if (m_q[i] < m_q[a])
            a = i;
    const double x0 = -m_q[a];
    if (x0 <= 1e-10)
        return false;

    // z0 replaces w_a: its column is -e, so every row gains x0 and row a holds z0 = x0.
    for (int i = 0; i < N; ++i)
        m_q[i] += x0;
    m_q[a] = x0;
    // The new basis inverse is I with -1 in every row of column a.
    for (int i = 0; i < N; ++i)
        m_basisInverse[size_t(i) * N + a] = -1.0;
    m_basis[a] = {LEMKE_ARTIFICIAL, 0};
    m_lastLeft.left = {LEMKE_W, a};
    return true;
}

bool nyLemkeSolver::enteringColumn(std::vector<double>& d)
{
    const int N = m_order;
    const nyLemkeVariable left = m_lastLeft.left;
    d.resize(size_t(N));
    if (left.kind == LEMKE_ARTIFICIAL)
        return false;
    const int j = left.index;
    if (left.kind == LEMKE_W) {
        // z_j enters: d = -W M_j, M symmetric so its column j is its row j
        m_lastLeft.entering = {LEMKE_Z, j};
        const double* Mj = m_matrix.data() + size_t(j) * N;
        const double* W = m_basisInverse.data();
#pragma omp parallel for schedule(static) if (N >= parallelOrder)
        for (int r = 0; r < N; ++r) {
            const double* Wr = W + size_t(r) * N;
            double s = 0.0;
            for (int k = 0; k < N; ++k)
                s += Wr[k] * Mj[k];
            d[r] = -s;
        }
    } else {
        // w_j enters: d = W e_j
        m_lastLeft.entering = {LEMKE_W, j};
        for (int r = 0; r < N; ++r)
            d[r] = m_basisInverse[size_t(r) * N + j];
    }
    return true;
}

int nyLemkeSolver::ratioTest(const std::vector<double>& d) const
{
    const int N = m_order;
    double largest = 0.0;
    for (int i = 0; i < N; ++i)
        largest = std::max(largest, std::fabs(d[i]));
    const double threshold = pivotTolerance * largest;
    int r = -1;
    for (int i = 0; i < N; ++i) {
        if (!(d[i] > threshold))
            continue;
        // strictly smaller, so the first row wins ties
        if (r < 0 || m_q[i] / d[i] < m_q[r] / d[r])
            r = i;
    }
    return r;
}

void nyLemkeSolver::pivot(int r, const std::vector<double>& d)
{
    const int N = m_order;
    double* W = m_basisInverse.data();
    double* Wr = W + size_t(r) * N;
    const double p = d[r];
    // row r /= d_r
    for (int k = 0; k < N; ++k)
        Wr[k] /= p;
    m_q[r] /= p;
    const double qr = m_q[r];
    // row i -= d_i row r for every other row
#pragma omp parallel for schedule(static) if (N >= parallelOrder)
    for (int i = 0; i < N; ++i) {
        const double di = d[i];
        if (i == r || di == 0.0)
            continue;
        double* Wi = W + size_t(i) * N;
        for (int k = 0; k < N; ++k)
            Wi[k] -= di * Wr[k];
        m_q[i] -= di * qr;
    }
    m_lastLeft.left = m_basis[r];
    m_basis[r] = m_lastLeft.entering;
}

void nyLemkeSolver::readBasis(std::vector<double>& z) const
{
    z.assign(size_t(m_order), 0.0);
    for (size_t r = 0; r < m_basis.size() && r < m_q.size(); ++r)
        if (m_basis[r].kind == LEMKE_Z)
            z[m_basis[r].index] = m_q[r];
}

void nyLemkeSolver::storeSolution(const std::vector<double>& z,
                                  std::vector<double>& multipliers) const
{
    multipliers.resize(size_t(m_forceCount));
    for (int i = 0; i < m_forceCount; ++i)
        multipliers[i] = size_t(i) < z.size() ? z[i] : 0.0;
}

void nyLemkeSolver::release()
{
    std::vector<double>().swap(m_matrix);
    std::vector<double>().swap(m_linear);
    std::vector<double>().swap(m_q);
    std::vector<double>().swap(m_basisInverse);
    std::vector<nyLemkeVariable>().swap(m_basis);
}
