#include "solvers/nyActiveSetKernels.h"

#include <algorithm>
#include <cmath>

namespace {

// Row and column loops over fewer entries than this run on one thread: a parallel region costs
// more than they do.
constexpr int parallelRowThreshold = 256;

// sum_(j<n) a[j] b[j], four partial sums.
inline double dot(const double* a, const double* b, int n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int j = 0;
    for (; j + 3 < n; j += 4) {
        s0 += a[j] * b[j];
        s1 += a[j + 1] * b[j + 1];
        s2 += a[j + 2] * b[j + 2];
        s3 += a[j + 3] * b[j + 3];
    }
    for (; j < n; ++j)
        s0 += a[j] * b[j];
    return (s0 + s1) + (s2 + s3);
}

// sqrt(b^2 + c^2) without overflow: d sqrt((b/d)^2 + (c/d)^2), d = max(|b|, |c|).
inline double hypotenuse(double b, double c)
{
    const double d = std::max(std::fabs(b), std::fabs(c));
    if (d == 0.0)
        return 0.0;
    const double bd = b / d, cd = c / d;
    return d * std::sqrt(bd * bd + cd * cd);
}

// Signed and absolute sums of row i of block b of the overlapped K against v:
// sum_j K(g, j) v_j and sum_j |K(g, j) v_j|. A shared row (the last s of block ob - 1) also
// takes block ob's columns beyond the shared corner; block ob's own shared rows are not rows
// of their own (the caller skips them).
inline void overlapRowSums(const nyBlockLayout& K, int b, int i, const double* v, double& sum,
                           double& absSum)
{
    const int d = K.sizes[b];
    const int o = K.offsets[b];
    const double* row = K.blocks[b]->row(i);
    sum = 0.0;
    absSum = 0.0;
    for (int j = 0; j < d; ++j) {
        const double t = row[j] * v[o + j];
        sum += t;
        absSum += std::fabs(t);
    }
    const int ob = K.overlapBlock, s = K.overlap;
    if (s > 0 && b == ob - 1 && i >= d - s) {
        const int ds = K.sizes[ob], os = K.offsets[ob];
        const double* shared = K.blocks[ob]->row(i - (d - s));
        for (int j = s; j < ds; ++j) {
            const double t = shared[j] * v[os + j];
            sum += t;
            absSum += std::fabs(t);
        }
    }
}

// True for the rows of block ob that are shared with block ob - 1 (counted there).
inline bool isSharedRowOfOverlapBlock(const nyBlockLayout& K, int b, int i)
{
    return b == K.overlapBlock && i < K.overlap;
}

} // namespace

nyBlockLayout::nyBlockLayout(const std::vector<nyDenseMatrix*>& blockList,
                             const std::vector<int>& blockSizes, int ob, int s)
    : blocks(blockList), sizes(blockSizes), overlapBlock(ob), overlap(ob >= 1 ? s : 0)
{
    offsets.resize(sizes.size());
    int offset = 0;
    for (size_t b = 0; b < sizes.size(); ++b) {
        if (int(b) == overlapBlock)
            offset -= overlap;
        offsets[b] = offset;
        offset += sizes[b];
    }
    n = offset;
}

double nyBlockLayout::diagonal(int j) const
{
    // The block whose own (not shared) range holds j: block ob - 1 keeps the shared ones.
    for (int b = 0; b < count(); ++b) {
        const int first = offsets[b] + (b == overlapBlock ? overlap : 0);
        if (j >= first && j < offsets[b] + sizes[b])
            return blocks[b]->at(j - offsets[b], j - offsets[b]);
    }
    return 0.0;
}

void gradientProduct(const nyBlockLayout& K, const double* x, const double* f, double* z)
{
    const int blockCount = K.count();
    // z[o+i] = f[o+i] + sum_j K_b(i, j) x[o+j]
#pragma omp parallel for schedule(dynamic, 1)
    for (int b = 0; b < blockCount; ++b) {
        const int d = K.sizes[b], o = K.offsets[b];
        for (int i = 0; i < d; ++i)
            z[o + i] = f[o + i] + dot(K.blocks[b]->row(i), x + o, d);
    }
}

void gradientProductOverlap(const nyBlockLayout& K, const double* x, const double* f, double* z)
{
    const int blockCount = K.count();
    // Every row of the overlapped K belongs to one block iteration (a shared row to block
    // ob - 1, which adds block ob's couplings), so no two threads write the same entry.
#pragma omp parallel for schedule(dynamic, 1)
    for (int b = 0; b < blockCount; ++b) {
        const int d = K.sizes[b], o = K.offsets[b];
        for (int i = 0; i < d; ++i) {
            if (isSharedRowOfOverlapBlock(K, b, i))
                continue;
            double sum, absSum;
            overlapRowSums(K, b, i, x, sum, absSum);
            z[o + i] = f[o + i] + sum;
        }
    }
}

void forwardSolveActiveTriangle(const nyActiveSetFactors& F, int q)
{
    double* border = F.border();
    // border_i = (border_i - sum_(j<i) T(i, j) border_j) / T(i, i)
    for (int i = 0; i < q; ++i) {
        const double* Ti = F.row(i);
        border[i] = (border[i] - dot(Ti, border, i)) / Ti[i];
    }
}

void rangeSpaceCorrection(const nyActiveSetFactors& F, const nyBlockLayout& K, int q, double* x,
                          double* z)
{
    const double* border = F.border();
    const int n = F.n;
    const int blockCount = K.count();
#pragma omp parallel for schedule(dynamic, 1)
    for (int b = 0; b < blockCount; ++b) {
        const int d = K.sizes[b], o = K.offsets[b];
        for (int i = 0; i < d; ++i) {
            const int g = o + i;
            // p_g = sum_(j<q) G(j, g) border_j
            double p = 0.0;
            for (int j = 0; j < q; ++j)
                p += F.G[size_t(j) * n + g] * border[j];
            x[g] += p;
            // z += p_g K_b(i, .) (K symmetric: column i of the block)
            const double* row = K.blocks[b]->row(i);
            for (int k = 0; k < d; ++k)
                z[o + k] += p * row[k];
        }
    }
}

void rangeSpaceCorrectionOverlap(const nyActiveSetFactors& F, const nyBlockLayout& K, int q,
                                 double* x, double* z, double* work)
{
    const double* border = F.border();
    const int n = F.n;
    // p = J1 y, x += p
#pragma omp parallel for schedule(static) if (n >= parallelRowThreshold)
    for (int g = 0; g < n; ++g) {
        double p = 0.0;
        for (int j = 0; j < q; ++j)
            p += F.G[size_t(j) * n + g] * border[j];
        work[g] = p;
        x[g] += p;
    }
    // z += K p, one owner per row of the overlapped K
    const int blockCount = K.count();
#pragma omp parallel for schedule(dynamic, 1)
    for (int b = 0; b < blockCount; ++b) {
        const int d = K.sizes[b], o = K.offsets[b];
        for (int i = 0; i < d; ++i) {
            if (isSharedRowOfOverlapBlock(K, b, i))
                continue;
            double sum, absSum;
            overlapRowSums(K, b, i, work, sum, absSum);
            z[o + i] += sum;
        }
    }
}

void borderRowProduct(const nyActiveSetFactors& F, const double* v)
{
    double* border = F.border();
    const int n = F.n;
    // border_i = sum_j G(i, j) v_j
#pragma omp parallel for schedule(static) if (n >= parallelRowThreshold)
    for (int i = 0; i < n; ++i)
        border[i] = dot(F.jColumn(i), v, n);
}

void nullSpaceStep(const nyActiveSetFactors& F, int q, double* x)
{
    const double* border = F.border();
    const int n = F.n;
    // x_i -= sum_(k=q)^(n-1) G(k, i) border_k
#pragma omp parallel for schedule(static) if (n >= parallelRowThreshold)
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int k = q; k < n; ++k)
            s += F.G[size_t(k) * n + i] * border[k];
        x[i] -= s;
    }
}

int backSolveAndRatioTest(const nyActiveSetFactors& F, int q, int meq, const int* A, int row,
                          bool test, double t, const double* u, double* r, double* ratio)
{
    if (q <= 0)
        return -1;
    const double* d = F.row(row);
    // T^T r = d: r_i = (d_i - sum_(k>i) T(k, i) r_k) / T(i, i)
    r[q - 1] = d[q - 1] / F.row(q - 1)[q - 1];
    for (int i = q - 2; i >= 0; --i) {
        double s = d[i];
        for (int k = i + 1; k < q; ++k)
            s -= F.row(k)[i] * r[k];
        r[i] = s / F.row(i)[i];
    }
    if (!test)
        return -1;
    int position = -1;
    double kept = 0.0;
    for (int i = 0; i < q; ++i) {
        if (!(r[i] * t < 0.0) || A[i] < meq)
            continue;
        const double candidate = u[i] / r[i];
        if (position == -1 || std::fabs(candidate) < std::fabs(kept)) {
            kept = candidate;
            position = i;
        }
    }
    if (ratio && position >= 0)
        *ratio = kept;
    return position;
}

void reducePendingRow(const nyActiveSetFactors& F, int q, double* rotations)
{
    double* pending = F.row(q);
    const int n = F.n;
    if (!rotations) {
        for (int k = n - 1; k >= q + 1; --k) {
            const double b = pending[k];
            if (b == 0.0)
                continue;
            const double c = pending[k - 1];
            const double h = hypotenuse(b, c);
            const double cs = c / h, sn = b / h;
            pending[k - 1] = h;
            double* Gk = F.jColumn(k);
            double* Gk1 = F.jColumn(k - 1);
            // (G(k, j), G(k-1, j)) = (G(k, j) cos - G(k-1, j) sin, G(k, j) sin + G(k-1, j) cos)
#pragma omp parallel for schedule(static) if (n >= parallelRowThreshold)
            for (int j = 0; j < n; ++j) {
                const double a0 = Gk[j], a1 = Gk1[j];
                Gk[j] = a0 * cs - a1 * sn;
                Gk1[j] = a0 * sn + a1 * cs;
            }
        }
        return;
    }
    // The angles depend on the pending row alone: find them all first, then let every thread
    // apply the whole sequence to its own columns of G (one parallel region, same arithmetic).
    for (int k = n - 1; k >= q + 1; --k) {
        const double b = pending[k];
        double cs = 1.0, sn = 0.0;
        if (b != 0.0) {
            const double c = pending[k - 1];
            const double h = hypotenuse(b, c);
            cs = c / h;
            sn = b / h;
            pending[k - 1] = h;
        }
        rotations[2 * k] = cs;
        rotations[2 * k + 1] = sn;
    }
#pragma omp parallel for schedule(static) if (n >= parallelRowThreshold)
    for (int chunk = 0; chunk < (n + 63) / 64; ++chunk) {
        const int j0 = chunk * 64, j1 = std::min(n, j0 + 64);
        for (int k = n - 1; k >= q + 1; --k) {
            const double cs = rotations[2 * k], sn = rotations[2 * k + 1];
            if (sn == 0.0 && cs == 1.0)
                continue;
            double* Gk = F.jColumn(k);
            double* Gk1 = F.jColumn(k - 1);
            for (int j = j0; j < j1; ++j) {
                const double a0 = Gk[j], a1 = Gk1[j];
                Gk[j] = a0 * cs - a1 * sn;
                Gk1[j] = a0 * sn + a1 * cs;
            }
        }
    }
}

void removeActiveRow(const nyActiveSetFactors& F, int k, int m, int q, int* A, double* w,
                     double* u)
{
    const int n = F.n;
    w[A[k]] = -w[A[k]];
    for (int i = k; i <= q - 2; ++i) {
        double* Ti = F.row(i);
        double* Ti1 = F.row(i + 1);
        const double b = Ti1[i], c = Ti1[i + 1];
        const double h = hypotenuse(b, c);
        const double cs = b / h, sn = c / h;
        for (int j = 0; j <= i; ++j)
            std::swap(Ti1[j], Ti[j]);
        Ti1[i + 1] = 0.0;
        Ti[i] = h;
        for (int l = i + 2; l < m; ++l) {
            double* Tl = F.row(l);
            const double a0 = Tl[i], a1 = Tl[i + 1];
            Tl[i] = a0 * cs + a1 * sn;
            Tl[i + 1] = a1 * cs - a0 * sn;
        }
        double* Gi = F.jColumn(i);
        double* Gi1 = F.jColumn(i + 1);
        for (int j = 0; j < n; ++j) {
            const double g0 = Gi[j], g1 = Gi1[j];
            Gi[j] = g1 * sn + g0 * cs;
            Gi1[j] = g1 * cs - g0 * sn;
        }
        A[i] = A[i + 1];
        u[i] = u[i + 1];
    }
}

void pendingRowOverlap(const nyActiveSetFactors& F, int q, int first, int second)
{
    double* pending = F.row(q);
    const int n = F.n;
#pragma omp parallel for schedule(static) if (n >= parallelRowThreshold)
    for (int k = 0; k < n; ++k) {
        const double* Gk = F.G + size_t(k) * n;
        double v = 0.0;
        if (first >= 0)
            v += Gk[first];
        if (second >= 0)
            v -= Gk[second];
        pending[k] = v;
    }
}

double scaleMeasure(const nyBlockLayout& K, const double* x, const double* f)
{
    return scaleMeasureOverlap(K, x, f);
}

double scaleMeasureOverlap(const nyBlockLayout& K, const double* x, const double* f)
{
    const int blockCount = K.count();
    double sum = 0.0;
    // sum_j |x_j K_jj| + |f_j| |x_j|; block ob starts after its shared variables
#pragma omp parallel for schedule(static) reduction(+ : sum)
    for (int b = 0; b < blockCount; ++b) {
        const int d = K.sizes[b], o = K.offsets[b];
        const int first = b == K.overlapBlock ? K.overlap : 0;
        const nyDenseMatrix& block = *K.blocks[b];
        for (int i = first; i < d; ++i) {
            const double xi = x[o + i];
            sum += std::fabs(xi * block.at(i, i)) + std::fabs(f[o + i]) * std::fabs(xi);
        }
    }
    return sum;
}

void stagnationMeasure(const nyBlockLayout& K, const double* x, const double* xs,
                       const double* f, double& S, double& U)
{
    stagnationMeasureOverlap(K, x, xs, f, S, U);
}

void stagnationMeasureOverlap(const nyBlockLayout& K, const double* x, const double* xs,
                              const double* f, double& S, double& U)
{
    const int blockCount = K.count();
    double s = 0.0, a = 0.0;
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : s, a)
    for (int b = 0; b < blockCount; ++b) {
        const int d = K.sizes[b], o = K.offsets[b];
        const double* Kb = K.blocks[b]->data.data();
        for (int i = 0; i < d; ++i) {
            if (isSharedRowOfOverlapBlock(K, b, i))
                continue;
            const int g = o + i;
            // inner = (K (x + xs))_g and its absolute terms, summed without a work vector
            double inner = 0.0, innerAbs = 0.0;
            const double* row = Kb + size_t(i) * d;
            for (int j = 0; j < d; ++j) {
                const double t = row[j] * (x[o + j] + xs[o + j]);
                inner += t;
                innerAbs += std::fabs(t);
            }
            const int ob = K.overlapBlock, sh = K.overlap;
            if (sh > 0 && b == ob - 1 && i >= d - sh) {
                const int ds = K.sizes[ob], os = K.offsets[ob];
                const double* shared = K.blocks[ob]->row(i - (d - sh));
                for (int j = sh; j < ds; ++j) {
                    const double t = shared[j] * (x[os + j] + xs[os + j]);
                    inner += t;
                    innerAbs += std::fabs(t);
                }
            }
            const double dx = x[g] - xs[g];
            s += dx * (2.0 * f[g] + inner);
            a += std::fabs(dx) * (std::fabs(2.0 * f[g]) + innerAbs);
        }
    }
    S = s;
    U = a;
}
