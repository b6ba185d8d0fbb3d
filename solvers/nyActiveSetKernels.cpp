#include "solvers/nyActiveSetKernels.h"

#include "solvers/nyLapack.h"
#include "solvers/nyMatrixKernels.h"

#include <algorithm>
#include <cmath>
#include <omp.h>

namespace {

// Loops of problems with fewer variables than this run on one thread: a parallel region costs
// more than their work.
constexpr int parallelRowThreshold = 256;
// Columns of G that one thread rotates through a whole sequence of plane rotations: one
// contiguous range per thread (whole rows on one thread), long enough for the hardware to
// stream each row piece, and a multiple of eight.
int rotationChunk(int n)
{
    const int threads = n >= parallelRowThreshold ? std::max(1, omp_get_max_threads()) : 1;
    return std::max(64, ((n + threads - 1) / threads + 7) / 8 * 8);
}

// Blocks of K that the library multiplies (on all threads) one after the other; smaller ones
// are shared among our threads.
constexpr int libraryBlockOrder = 96;

bool blocksInTurn(const nyBlockLayout& K)
{
    int largest = 0;
    for (int d : K.sizes)
        largest = std::max(largest, d);
    return largest >= libraryBlockOrder && K.count() < 2 * omp_get_max_threads();
}

// Applies the rotations (cos, sin) = (rot[2k], rot[2k + 1]) for k = from down to to + 1 to
// rows (k, k - 1) of G, columns j0..j1-1: (G(k, j), G(k-1, j)) = (G(k, j) cos - G(k-1, j) sin,
// G(k, j) sin + G(k-1, j) cos). Separate multiplies and adds, so every instruction set gives
// the same values.
NY_KERNEL_CLONES
void rotateRowsDown(double* G, size_t n, const double* rot, int from, int to, int j0, int j1)
{
    for (int k = from; k > to; --k) {
        const double cs = rot[2 * k], sn = rot[2 * k + 1];
        if (sn == 0.0 && cs == 1.0)
            continue;
        double* __restrict Gk = G + size_t(k) * n;
        double* __restrict Gk1 = G + size_t(k - 1) * n;
        for (int j = j0; j < j1; ++j) {
            const double a0 = Gk[j], a1 = Gk1[j];
            Gk[j] = a0 * cs - a1 * sn;
            Gk1[j] = a0 * sn + a1 * cs;
        }
    }
}

// Applies the rotations (cos, sin) = (rot[2(i - from)], rot[2(i - from) + 1]) for
// i = from .. to - 1 to rows (i, i + 1) of G, columns j0..j1-1:
// (G(i, j), G(i+1, j)) = (G(i+1, j) sin + G(i, j) cos, G(i+1, j) cos - G(i, j) sin).
NY_KERNEL_CLONES
void rotateRowsUp(double* G, size_t n, const double* rot, int from, int to, int j0, int j1)
{
    for (int i = from; i < to; ++i) {
        const double cs = rot[2 * (i - from)], sn = rot[2 * (i - from) + 1];
        double* __restrict Gi = G + size_t(i) * n;
        double* __restrict Gi1 = G + size_t(i + 1) * n;
        for (int j = j0; j < j1; ++j) {
            const double g0 = Gi[j], g1 = Gi1[j];
            Gi[j] = g1 * sn + g0 * cs;
            Gi1[j] = g1 * cs - g0 * sn;
        }
    }
}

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

// r_k / T(k, k), then r_i -= T(k, i) r_k for i < k (one step of the back substitution with
// T^T, row k of the triangle in Tk). Returns r_k.
NY_KERNEL_CLONES
double eliminateTriangleRow(const double* __restrict Tk, double* __restrict r, int k)
{
    const double rk = r[k] / Tk[k];
    for (int i = 0; i < k; ++i)
        r[i] -= Tk[i] * rk;
    return rk;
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
    // z[o+i] = f[o+i] + sum_j K_b(i, j) x[o+j]: the library's matrix-vector product for large
    // blocks taken in turn, our loops shared among threads otherwise.
    if (blocksInTurn(K)) {
        for (int b = 0; b < blockCount; ++b) {
            const int d = K.sizes[b], o = K.offsets[b];
            std::copy(f + o, f + o + d, z + o);
            nyBlas::rowMajorGemv(d, d, 1.0, K.blocks[b]->data.data(), d, x + o, 1.0, z + o);
        }
        return;
    }
#pragma omp parallel for schedule(dynamic, 1) if (K.n >= parallelRowThreshold)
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
#pragma omp parallel for schedule(dynamic, 1) if (K.n >= parallelRowThreshold)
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
                          double* z, double* work)
{
    const double* border = F.border();
    const int n = F.n;
    std::vector<double> own;
    if (!work) {
        own.resize(size_t(n));
        work = own.data();
    }
    // p = G(0..q-1, .)^T border(0..q-1): the first q rows of G, read along their length.
    nyBlas::rowMajorGemvTransposed(q, n, 1.0, F.G, int(F.stride), border, 0.0, work);
    for (int g = 0; g < n; ++g)
        x[g] += work[g];
    // z += K p, block by block (K symmetric).
    const int blockCount = K.count();
    if (blocksInTurn(K)) {
        for (int b = 0; b < blockCount; ++b) {
            const int d = K.sizes[b], o = K.offsets[b];
            nyBlas::rowMajorGemv(d, d, 1.0, K.blocks[b]->data.data(), d, work + o, 1.0, z + o);
        }
        return;
    }
#pragma omp parallel for schedule(dynamic, 1) if (K.n >= parallelRowThreshold)
    for (int b = 0; b < blockCount; ++b) {
        const int d = K.sizes[b], o = K.offsets[b];
        for (int i = 0; i < d; ++i)
            z[o + i] += dot(K.blocks[b]->row(i), work + o, d);
    }
}

void rangeSpaceCorrectionOverlap(const nyActiveSetFactors& F, const nyBlockLayout& K, int q,
                                 double* x, double* z, double* work)
{
    const double* border = F.border();
    const int n = F.n;
    // p = J1 y = G(0..q-1, .)^T border(0..q-1), x += p
    nyBlas::rowMajorGemvTransposed(q, n, 1.0, F.G, int(F.stride), border, 0.0, work);
    for (int g = 0; g < n; ++g)
        x[g] += work[g];
    // z += K p, one owner per row of the overlapped K
    const int blockCount = K.count();
#pragma omp parallel for schedule(dynamic, 1) if (K.n >= parallelRowThreshold)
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
    nyBlas::rowMajorGemv(n, n, 1.0, F.G, int(F.stride), v, 0.0, border);
}

void nullSpaceStep(const nyActiveSetFactors& F, int q, double* x)
{
    const double* border = F.border();
    const int n = F.n;
    // x_i -= sum_(k=q)^(n-1) G(k, i) border_k: rows q.. of G read along their length.
    nyBlas::rowMajorGemvTransposed(n - q, n, -1.0, F.jColumn(q), int(F.stride), border + q, 1.0, x);
}

int backSolveAndRatioTest(const nyActiveSetFactors& F, int q, int meq, const int* A, int row,
                          bool test, double t, const double* u, double* r, double* ratio)
{
    if (q <= 0)
        return -1;
    // T^T r = d: r_i = (d_i - sum_(k>i) T(k, i) r_k) / T(i, i). Column i of T^T is row i of
    // the triangle, so each found r_k is taken out of the entries above it along row k
    // (contiguous) instead of walking a column of the rows.
    std::copy(F.row(row), F.row(row) + q, r);
    for (int k = q - 1; k >= 0; --k)
        r[k] = eliminateTriangleRow(F.row(k), r, k);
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
            for (int j = 0; j < F.width; ++j) {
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
    const int width = rotationChunk(F.width);
    const int chunks = (F.width + width - 1) / width;
#pragma omp parallel for schedule(static, 1) if (chunks > 1)
    for (int chunk = 0; chunk < chunks; ++chunk) {
        const int j0 = chunk * width, j1 = std::min(F.width, j0 + width);
        rotateRowsDown(F.G, F.stride, rotations, n - 1, q, j0, j1);
    }
}

void removeActiveRow(const nyActiveSetFactors& F, int k, int m, int q, int* A, double* w, double* u,
                     double* rotations)
{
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
        if (rotations) {
            // Applied to G below, all in one parallel region.
            rotations[2 * (i - k)] = cs;
            rotations[2 * (i - k) + 1] = sn;
        } else {
            const double rot[2] = {cs, sn};
            rotateRowsUp(F.G, F.stride, rot, i, i + 1, 0, F.width);
        }
        A[i] = A[i + 1];
        u[i] = u[i + 1];
    }
    if (!rotations || k > q - 2)
        return;
    // Every thread applies the whole sequence to its own columns: the same arithmetic in the
    // same order for every entry.
    const int width = rotationChunk(F.width);
    const int chunks = (F.width + width - 1) / width;
#pragma omp parallel for schedule(static, 1) if (chunks > 1)
    for (int chunk = 0; chunk < chunks; ++chunk) {
        const int j0 = chunk * width, j1 = std::min(F.width, j0 + width);
        rotateRowsUp(F.G, F.stride, rotations, k, q - 1, j0, j1);
    }
}

void pendingRowOverlap(const nyActiveSetFactors& F, int q, int first, int second)
{
    double* pending = F.row(q);
    const int n = F.n;
#pragma omp parallel for schedule(static) if (n >= parallelRowThreshold)
    for (int k = 0; k < n; ++k) {
        const double* Gk = F.jColumn(k);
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
#pragma omp parallel for schedule(static) reduction(+ : sum) if (K.n >= parallelRowThreshold)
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

void stagnationMeasure(const nyBlockLayout& K, const double* x, const double* xs, const double* f,
                       double& S, double& U)
{
    stagnationMeasureOverlap(K, x, xs, f, S, U);
}

void stagnationMeasureOverlap(const nyBlockLayout& K, const double* x, const double* xs,
                              const double* f, double& S, double& U)
{
    const int blockCount = K.count();
    double s = 0.0, a = 0.0;
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : s, a) if (K.n >= parallelRowThreshold)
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

nyFactorBase::nyFactorBase(int order, const double* data)
    : n(order), B(data), first(size_t(std::max(order, 0)), 0), end(size_t(std::max(order, 0)), 0)
{
    // Zeros at the ends of a row are skipped; a row of zeros gets an empty range.
    for (int k = 0; k < n; ++k) {
        const double* r = row(k);
        int lo = 0, hi = n;
        while (lo < hi && r[lo] == 0.0)
            ++lo;
        while (hi > lo && r[hi - 1] == 0.0)
            --hi;
        first[k] = lo;
        end[k] = hi;
    }
}

void baseNormalProduct(const nyFactorBase& B, int first, int second, double* w)
{
    const int n = B.n;
    for (int k = 0; k < n; ++k) {
        const double* r = B.row(k);
        const int lo = B.first[k], hi = B.end[k];
        double v = 0.0;
        if (first >= lo && first < hi)
            v += r[first];
        if (second >= lo && second < hi)
            v -= r[second];
        w[k] = v;
    }
}

void baseProduct(const nyFactorBase& B, const double* v, double* y)
{
    const int n = B.n;
#pragma omp parallel for schedule(static) if (n >= parallelRowThreshold)
    for (int k = 0; k < n; ++k) {
        const int lo = B.first[k];
        y[k] = dot(B.row(k) + lo, v + lo, B.end[k] - lo);
    }
}

namespace {

// y[j0..j1) = sum_k u_k B(k, j) over the rows in order.
NY_KERNEL_CLONES
void transposedProductColumns(const nyFactorBase& B, const double* u, double* y, int j0, int j1)
{
    std::fill(y + j0, y + j1, 0.0);
    for (int k = 0; k < B.n; ++k) {
        const double uk = u[k];
        const int lo = std::max(j0, B.first[k]), hi = std::min(j1, B.end[k]);
        if (uk == 0.0 || lo >= hi)
            continue;
        const double* __restrict r = B.row(k);
        double* __restrict out = y;
        for (int j = lo; j < hi; ++j)
            out[j] += uk * r[j];
    }
}

} // namespace

void baseTransposedProduct(const nyFactorBase& B, const double* u, double* y)
{
    const int n = B.n;
    const int width = rotationChunk(n);
    const int chunks = (n + width - 1) / width;
#pragma omp parallel for schedule(static, 1) if (chunks > 1)
    for (int chunk = 0; chunk < chunks; ++chunk)
        transposedProductColumns(B, u, y, chunk * width, std::min(n, (chunk + 1) * width));
}

double projectOffRows(const double* rows, size_t stride, int q, int n, double* v, double* l,
                      double* work)
{
    double before = scaledNorm(v, n);
    if (q <= 0)
        return before;
    const int ld = int(stride);
    std::fill(l, l + q, 0.0);
    // l += R v; v -= R^T (R v), until a pass leaves most of v: what it then removes is
    // rounding of v itself, and v is orthogonal to the rows to working precision. A v that
    // lay in their span is left as rounding noise of any direction after three passes.
    for (int pass = 0; pass < 3; ++pass) {
        nyBlas::rowMajorGemv(q, n, 1.0, rows, ld, v, 0.0, work);
        nyBlas::rowMajorGemvTransposed(q, n, -1.0, rows, ld, work, 1.0, v);
        for (int k = 0; k < q; ++k)
            l[k] += work[k];
        const double after = scaledNorm(v, n);
        if (!(after < 0.5 * before))
            return after;
        before = after;
    }
    return before;
}

NY_KERNEL_CLONES
void addScaledColumn(double* __restrict x, const double* __restrict v, double a, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] += a * v[i];
}

double scaledNorm(const double* v, int n)
{
    double largest = 0.0;
    for (int i = 0; i < n; ++i)
        largest = std::max(largest, std::fabs(v[i]));
    if (largest == 0.0 || !std::isfinite(largest))
        return largest;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double s = v[i] / largest;
        sum += s * s;
    }
    return largest * std::sqrt(sum);
}
