#include "solvers/nyBlockCholesky.h"

#include "solvers/nyLapack.h"
#include "solvers/nyMatrixKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <omp.h>

using namespace nyKernels;

namespace {

constexpr double tinyPivot = 1e-25;

// A pivot of row i of a block of order d is accepted only above d eps A(i, i): below that it
// is round-off of a zero pivot (rounding in A(i, i) - sum L(i, k)^2 is bounded by about
// i eps A(i, i)), so the block is singular to working precision, whatever its scale. Two
// unknowns with the same stiffness row leave exactly such a pivot; the absolute floor alone
// took it, and its inverse then held values of the order of 1 / eps.
inline bool pivotAccepted(double pivot, double diagonal, int d)
{
    return pivot >= tinyPivot &&
           pivot > double(d) * std::numeric_limits<double>::epsilon() * std::fabs(diagonal);
}
// Tile shape of our own kernels: four rows by eight columns.
constexpr int tileRows = 4;
constexpr int tileCols = 8;
// Blocks of at least this order go to the library; smaller ones, whose copies and calls would
// cost more than they save, keep our register-tiled kernels, which equal the plain formulas
// bit for bit (and so decide a semidefinite block exactly as they do).
constexpr int libraryOrder = 96;
// Row r of a packed lower triangle.
inline double* packedRow(double* packed, int r)
{
    return packed + nyDenseMatrix::packedIndex(r, 0);
}

// Plain sequential dot product (the order of the formulas).
inline double sequentialDot(const double* a, const double* b, int n)
{
    double s = 0.0;
    for (int k = 0; k < n; ++k)
        s += a[k] * b[k];
    return s;
}

// Factorises one block of size d whose local column 0 is global index c, for its local rows
// rowFrom..d-1 (global rows c + i); the rows below rowFrom (an overlapped predecessor) must
// already be in the factor. Lt is d x d work space that receives the transpose of the block's
// factor, so that the columns L(c + j, c + 0..j) read by later rows are contiguous. Every
// entry is L(e, c+j) = (A(i, j) - sum_k<j L(e, c+k) L(c+j, c+k)) / L(c+j, c+j), the sum taken in
// ascending k, so the result does not depend on the tiling. Returns false when the block is
// not positive definite or another thread failed (ok cleared).
NY_KERNEL_CLONES
bool factorBlock(const nyDenseMatrix& A, int d, int c, int rowFrom, double* L, double* Lt,
                 std::atomic<bool>& ok)
{
    const size_t ld = size_t(d);
    auto Lrow = [&](int i) { return packedRow(L, c + i) + c; };
    // Rows of an overlapped predecessor: their transposes are needed by the rows below.
    for (int j = 0; j < rowFrom; ++j) {
        const double* row = Lrow(j);
        for (int k = 0; k <= j; ++k)
            Lt[size_t(k) * ld + size_t(j)] = row[k];
    }

    for (int i0 = rowFrom; i0 < d; i0 += tileRows) {
        const int rowCount = std::min(tileRows, d - i0);
        double* rows[tileRows];
        for (int r = 0; r < tileRows; ++r)
            rows[r] = Lrow(std::min(i0 + r, d - 1));
        auto a = [&](int r, int k) { return rows[r][k]; };

        // Columns left of the group, eight at a time: the sums over k below the tile by the
        // register tile, then the triangle inside the tile in ascending k.
        int j0 = 0;
        for (; j0 + tileCols <= i0; j0 += tileCols) {
            v4d acc[tileRows][2] = {};
            tileAdd<tileRows, 2>(acc, a, Lt + j0, ld, 0, j0);
            double sums[tileRows][tileCols];
            for (int r = 0; r < tileRows; ++r) {
                store4(sums[r], acc[r][0]);
                store4(sums[r] + 4, acc[r][1]);
            }
            for (int jj = 0; jj < tileCols; ++jj) {
                const int j = j0 + jj;
                const double diag = Lrow(j)[j];
                if (std::fabs(diag) < tinyPivot) {
                    ok.store(false, std::memory_order_relaxed);
                    return false;
                }
                for (int r = 0; r < rowCount; ++r) {
                    double s = sums[r][jj];
                    for (int k = j0; k < j; ++k)
                        s += rows[r][k] * Lt[size_t(k) * ld + size_t(j)];
                    rows[r][j] = (A.at(i0 + r, j) - s) / diag;
                }
            }
        }
        // The remaining columns left of the group.
        for (; j0 < i0; ++j0) {
            const double diag = Lrow(j0)[j0];
            if (std::fabs(diag) < tinyPivot) {
                ok.store(false, std::memory_order_relaxed);
                return false;
            }
            for (int r = 0; r < rowCount; ++r)
                rows[r][j0] = (A.at(i0 + r, j0) - sequentialDot(rows[r], Lrow(j0), j0)) / diag;
        }
        // The triangle of the group itself, row after row, each ending with its diagonal.
        for (int r = 0; r < rowCount; ++r) {
            const int i = i0 + r;
            for (int j = i0; j < i; ++j) {
                const double diag = Lrow(j)[j];
                if (std::fabs(diag) < tinyPivot) {
                    ok.store(false, std::memory_order_relaxed);
                    return false;
                }
                rows[r][j] = (A.at(i, j) - sequentialDot(rows[r], Lrow(j), j)) / diag;
            }
            const double sum = A.at(i, i) - sequentialDot(rows[r], rows[r], i);
            if (!pivotAccepted(sum, A.at(i, i), d) || !ok.load(std::memory_order_relaxed)) {
                ok.store(false, std::memory_order_relaxed);
                return false;
            }
            rows[r][i] = std::sqrt(sum);
            for (int k = 0; k <= i; ++k)
                Lt[size_t(k) * ld + size_t(i)] = rows[r][k];
        }
    }
    return true;
}

// Inverts the factor of one block of size d at offset c into the dense inverse (leading
// dimension ld): M(j, j) = 1 / L(j, j) and M(j, k) = -(sum_l=k..j-1 L(j, l) M(l, k)) / L(j, j),
// the sum in ascending l (local indices).
NY_KERNEL_CLONES
void invertBlock(const double* L, int c, int d, double* M, size_t ld)
{
    auto Lrow = [&](int j) { return L + nyDenseMatrix::packedIndex(c + j, 0) + c; };
    auto Mrow = [&](int j) { return M + size_t(c + j) * ld + size_t(c); };
    for (int j0 = 0; j0 < d; j0 += tileRows) {
        const int rowCount = std::min(tileRows, d - j0);
        const double* lrows[tileRows];
        for (int r = 0; r < tileRows; ++r)
            lrows[r] = Lrow(std::min(j0 + r, d - 1));
        auto a = [&](int r, int l) { return lrows[r][l]; };

        // Columns left of the group: rows l < j0 by the tile, then the rows of the group that
        // are already done, in ascending l.
        int k0 = 0;
        for (; k0 + tileCols <= j0; k0 += tileCols) {
            v4d acc[tileRows][2] = {};
            tileAdd<tileRows, 2>(acc, a, Mrow(0) + k0, ld, k0, j0);
            for (int r = 0; r < rowCount; ++r) {
                for (int l = j0; l < j0 + r; ++l) {
                    const v4d lv = splat(lrows[r][l]);
                    acc[r][0] += lv * load4(Mrow(l) + k0);
                    acc[r][1] += lv * load4(Mrow(l) + k0 + 4);
                }
                double sums[tileCols];
                store4(sums, acc[r][0]);
                store4(sums + 4, acc[r][1]);
                double* out = Mrow(j0 + r) + k0;
                for (int kk = 0; kk < tileCols; ++kk)
                    out[kk] = -sums[kk] / lrows[r][j0 + r];
            }
        }
        // Remaining columns, then the triangle of the group.
        for (int r = 0; r < rowCount; ++r) {
            const int j = j0 + r;
            double* out = Mrow(j);
            const double diag = lrows[r][j];
            out[j] = 1.0 / diag;
            for (int k = k0; k < j; ++k) {
                double s = 0.0;
                for (int l = k; l < j; ++l)
                    s += lrows[r][l] * Mrow(l)[k];
                out[k] = -s / diag;
            }
        }
    }
}

// Rows k0..k0+3 of out = M^T M on and above the diagonal: out(k, i) = sum_d=i..n-1 M(d, k) M(d, i)
// in ascending d (M is lower triangular, so the terms with d < i that the tile adds are zero).
NY_KERNEL_CLONES
void upperProductRows(const double* M, int n, int k0, double* out)
{
    const size_t ld = size_t(n);
    const int rowCount = std::min(tileRows, n - k0);
    int cols[tileRows];
    for (int r = 0; r < tileRows; ++r)
        cols[r] = std::min(k0 + r, n - 1);
    auto a = [&](int r, int d) { return M[size_t(d) * ld + size_t(cols[r])]; };
    int i0 = k0;
    for (; i0 + tileCols <= n; i0 += tileCols) {
        v4d acc[tileRows][2] = {};
        tileAdd<tileRows, 2>(acc, a, M + i0, ld, i0, n);
        for (int r = 0; r < rowCount; ++r) {
            double sums[tileCols];
            store4(sums, acc[r][0]);
            store4(sums + 4, acc[r][1]);
            double* row = out + size_t(k0 + r) * ld;
            for (int ii = 0; ii < tileCols; ++ii) {
                if (i0 + ii >= k0 + r)
                    row[i0 + ii] = sums[ii];
            }
        }
    }
    for (; i0 < n; ++i0) {
        for (int r = 0; r < rowCount; ++r) {
            if (i0 < k0 + r)
                continue;
            double s = 0.0;
            for (int d = i0; d < n; ++d)
                s += M[size_t(d) * ld + size_t(k0 + r)] * M[size_t(d) * ld + size_t(i0)];
            out[size_t(k0 + r) * ld + size_t(i0)] = s;
        }
    }
}

// Rows of a column-major upper (row-major lower) factor of order d, leading dimension ld,
// of the block A, before the first one whose diagonal comes from a pivot the plain formulas
// refuse: sum = L(i, i)^2 not above the round-off of A(i, i) (a NaN diagonal fails too).
int factorRowsAccepted(const double* W, int d, size_t ld, const nyDenseMatrix& A)
{
    for (int i = 0; i < d; ++i) {
        const double diag = W[size_t(i) * ld + size_t(i)];
        if (!pivotAccepted(diag * diag, A.at(i, i), d))
            return i;
    }
    return d;
}

// out(k, i) = out(i, k) above the diagonal of a row-major n x n matrix.
void mirrorLowerToUpper(double* X, int n)
{
#pragma omp parallel for schedule(static)
    for (int k = 0; k < n; ++k) {
        for (int i = k + 1; i < n; ++i)
            X[size_t(k) * size_t(n) + size_t(i)] = X[size_t(i) * size_t(n) + size_t(k)];
    }
}

// Blocks go to the threads one each (the library then runs on one thread inside the loop) when
// they are many or small; otherwise they are taken in turn, each by the library on all threads.
bool blocksInParallel(const std::vector<int>& sizes)
{
    const int threads = omp_get_max_threads();
    if (threads <= 1 || sizes.size() < 2)
        return false;
    int maxSize = 0;
    for (int size : sizes)
        maxSize = std::max(maxSize, size);
    return int(sizes.size()) >= 2 * threads || maxSize < 256;
}

// Factorises one block of size d at offset c into the packed factor with dpotrf on a copy of
// its lower triangle. On failure the rows before the failing one are written. work is resized.
bool factorBlockLapack(const nyDenseMatrix& A, int d, int c, double* L)
{
    if (d <= 0)
        return true;
    double* work = nyBlas::threadScratch(size_t(d) * size_t(d));
    const size_t lda = size_t(A.cols);
    for (int i = 0; i < d; ++i)
        std::copy(A.data.data() + size_t(i) * lda, A.data.data() + size_t(i) * lda + i + 1,
                  work + size_t(i) * size_t(d));
    int info = 0;
    dpotrf_("U", &d, work, &d, &info, 1);
    int good = factorRowsAccepted(work, d, size_t(d), A);
    if (info > 0)
        good = std::min(good, info - 1);
    for (int i = 0; i < good; ++i)
        std::copy(work + size_t(i) * size_t(d), work + size_t(i) * size_t(d) + i + 1,
                  packedRow(L, c + i) + c);
    return info == 0 && good == d;
}

// Inverts the factor of one block of size d at offset c into the dense inverse (leading
// dimension ld) with dtrtri, in place in the inverse's diagonal block.
void invertBlockLapack(const double* L, int c, int d, double* M, int ld)
{
    if (d <= 0)
        return;
    double* block = M + size_t(c) * size_t(ld) + size_t(c);
    for (int i = 0; i < d; ++i) {
        const double* row = L + nyDenseMatrix::packedIndex(c + i, 0) + c;
        std::copy(row, row + i + 1, block + size_t(i) * size_t(ld));
    }
    int info = 0;
    dtrtri_("U", "N", &d, block, &ld, &info, 1, 1);
}

// One block of size d at offset c into the packed factor: our kernel below libraryOrder, the
// library from there on. work is the caller's scratch (resized). Clears ok on failure.
bool factorOneBlock(const nyDenseMatrix& A, int d, int c, double* L, std::atomic<bool>& ok)
{
    if (d < libraryOrder)
        return factorBlock(A, d, c, 0, L, nyBlas::threadScratch(size_t(d) * size_t(d)), ok);
    if (factorBlockLapack(A, d, c, L))
        return true;
    ok.store(false, std::memory_order_relaxed);
    return false;
}

void invertOneBlock(const double* L, int c, int d, double* M, int ld)
{
    if (d < libraryOrder)
        invertBlock(L, c, d, M, size_t(ld));
    else
        invertBlockLapack(L, c, d, M, ld);
}

bool validBlocks(const std::vector<int>& sizes, const std::vector<nyDenseMatrix*>& blocks)
{
    if (blocks.size() < sizes.size())
        return false;
    for (size_t b = 0; b < sizes.size(); ++b) {
        const nyDenseMatrix* m = blocks[b];
        if (sizes[b] < 0 || !m || m->rows < sizes[b] || m->cols < sizes[b] ||
            m->data.size() < size_t(m->rows) * size_t(m->cols))
            return false;
    }
    return true;
}

// Offsets of the blocks; from block c on reduced by s (c < 0: no overlap).
std::vector<int> blockOffsets(const std::vector<int>& sizes, int s, int c)
{
    std::vector<int> offsets(sizes.size(), 0);
    int offset = 0;
    for (size_t b = 0; b < sizes.size(); ++b) {
        offsets[b] = offset - (c >= 0 && int(b) >= c ? s : 0);
        offset += sizes[b];
    }
    return offsets;
}

int totalSize(const std::vector<int>& sizes)
{
    int n = 0;
    for (int size : sizes)
        n += size;
    return n;
}

} // namespace

double* nyBlas::threadScratch(size_t count, int slot)
{
    struct Buffer
    {
        std::unique_ptr<double[]> data;
        size_t size = 0;
    };
    thread_local Buffer buffers[2];
    Buffer& b = buffers[slot == 0 ? 0 : 1];
    if (count > b.size) {
        b.data.reset();
        b.data.reset(new double[std::max<size_t>(count, 1)]);
        b.size = count;
    }
    return b.data.get();
}

int choleskyBlocks(const std::vector<int>& sizes, const std::vector<nyDenseMatrix*>& blocks,
                   nyDenseMatrix& packed)
{
    const int n = totalSize(sizes);
    if (!validBlocks(sizes, blocks) || int64_t(packed.data.size()) < nyDenseMatrix::packedSize(n))
        return nyErrorNotPositiveDefinite;
    const std::vector<int> offsets = blockOffsets(sizes, 0, -1);
    const int blockCount = int(sizes.size());

    std::atomic<bool> ok(true);
    double* L = packed.data.data();
    // The library must not be called inside a parallel region of ours, not even an inactive
    // one: its own threads would then be a nested team, started afresh at every call.
    if (blocksInParallel(sizes)) {
#pragma omp parallel for schedule(dynamic, 1)
        for (int b = 0; b < blockCount; ++b) {
            if (!ok.load(std::memory_order_relaxed))
                continue;
            factorOneBlock(*blocks[size_t(b)], sizes[size_t(b)], offsets[size_t(b)], L, ok);
        }
    } else {
        for (int b = 0; b < blockCount && ok.load(); ++b)
            factorOneBlock(*blocks[size_t(b)], sizes[size_t(b)], offsets[size_t(b)], L, ok);
    }
    return ok.load() ? 0 : nyErrorNotPositiveDefinite;
}

bool factorPivotsAccepted(const std::vector<int>& sizes, const std::vector<nyDenseMatrix*>& blocks,
                          const nyDenseMatrix& packed)
{
    const int n = totalSize(sizes);
    if (!validBlocks(sizes, blocks) || int64_t(packed.data.size()) < nyDenseMatrix::packedSize(n))
        return false;
    const std::vector<int> offsets = blockOffsets(sizes, 0, -1);
    for (size_t b = 0; b < sizes.size(); ++b) {
        const int d = sizes[b];
        for (int i = 0; i < d; ++i) {
            const int e = offsets[b] + i;
            const double diag = packed.data[size_t(nyDenseMatrix::packedIndex(e, e))];
            if (!std::isfinite(diag) || !pivotAccepted(diag * diag, blocks[b]->at(i, i), d))
                return false;
        }
    }
    return true;
}

void invertPackedFactor(const std::vector<int>& sizes, const nyDenseMatrix& packed,
                        nyDenseMatrix& inverse)
{
    const int n = totalSize(sizes);
    if (int64_t(packed.data.size()) < nyDenseMatrix::packedSize(n) || inverse.cols < n ||
        inverse.data.size() < size_t(n) * size_t(inverse.cols))
        return;
    const std::vector<int> offsets = blockOffsets(sizes, 0, -1);
    const int blockCount = int(sizes.size());
    if (blocksInParallel(sizes)) {
#pragma omp parallel for schedule(dynamic, 1)
        for (int b = 0; b < blockCount; ++b)
            invertOneBlock(packed.data.data(), offsets[size_t(b)], sizes[size_t(b)],
                           inverse.data.data(), inverse.cols);
    } else {
        for (int b = 0; b < blockCount; ++b)
            invertOneBlock(packed.data.data(), offsets[size_t(b)], sizes[size_t(b)],
                           inverse.data.data(), inverse.cols);
    }
}

int choleskyBlocksOverlap(const std::vector<int>& sizes, const std::vector<nyDenseMatrix*>& blocks,
                          nyDenseMatrix& packed, int s, int c)
{
    const int blockCount = int(sizes.size());
    const bool overlap = c >= 1 && c < blockCount && s > 0;
    if (!overlap)
        return choleskyBlocks(sizes, blocks, packed);
    if (s > sizes[size_t(c - 1)] || s > sizes[size_t(c)])
        return nyErrorNotPositiveDefinite;
    const int n = totalSize(sizes) - s;
    if (!validBlocks(sizes, blocks) || int64_t(packed.data.size()) < nyDenseMatrix::packedSize(n))
        return nyErrorNotPositiveDefinite;
    const std::vector<int> offsets = blockOffsets(sizes, s, c);
    // Blocks c - 1 and c form one block: block c's rows s.. below block c - 1, its first s
    // columns on the last s rows of block c - 1, zero left of block c (its s x s corner unread).
    const int first = sizes[size_t(c - 1)];
    const int merged = first + sizes[size_t(c)] - s;
    const int shift = first - s;
    nyDenseMatrix M(merged, merged);
    const nyDenseMatrix& A = *blocks[size_t(c - 1)];
    const nyDenseMatrix& B = *blocks[size_t(c)];
    for (int i = 0; i < first; ++i)
        std::copy(A.data.data() + size_t(i) * size_t(A.cols),
                  A.data.data() + size_t(i) * size_t(A.cols) + i + 1, M.row(i));
    for (int i = s; i < sizes[size_t(c)]; ++i)
        std::copy(B.data.data() + size_t(i) * size_t(B.cols),
                  B.data.data() + size_t(i) * size_t(B.cols) + i + 1, M.row(shift + i) + shift);
    std::atomic<bool> ok(true);
    for (int b = 0; b < blockCount; ++b) {
        if (b == c)
            continue;
        const bool done =
            b == c - 1 ? factorOneBlock(M, merged, offsets[size_t(b)], packed.data.data(), ok)
                       : factorOneBlock(*blocks[size_t(b)], sizes[size_t(b)], offsets[size_t(b)],
                                        packed.data.data(), ok);
        if (!done)
            return nyErrorNotPositiveDefinite;
    }
    return 0;
}

void invertPackedFactorOverlap(const std::vector<int>& sizes, const nyDenseMatrix& packed,
                               nyDenseMatrix& inverse, int s, int c)
{
    const int blockCount = int(sizes.size());
    const bool overlap =
        c >= 1 && c < blockCount && s > 0 && s <= sizes[size_t(c - 1)] && s <= sizes[size_t(c)];
    if (!overlap)
        s = 0;
    const int n = totalSize(sizes) - s;
    if (int64_t(packed.data.size()) < nyDenseMatrix::packedSize(n) || inverse.cols < n ||
        inverse.data.size() < size_t(n) * size_t(inverse.cols))
        return;
    const std::vector<int> offsets = blockOffsets(sizes, s, overlap ? c : -1);
    for (int b = 0; b < blockCount; ++b) {
        if (overlap && b == c)
            continue; // inverted together with its predecessor
        int size = sizes[size_t(b)];
        if (overlap && b == c - 1)
            size += sizes[size_t(c)] - s;
        invertOneBlock(packed.data.data(), offsets[size_t(b)], size, inverse.data.data(),
                       inverse.cols);
    }
}

void inverseFromInverseFactor(int n, const nyDenseMatrix& inverse, nyDenseMatrix& out)
{
    if (n <= 0 || inverse.rows < n || inverse.cols != n || inverse.data.size() < size_t(n) * n)
        return;
    if (out.rows != n || out.cols != n || out.data.size() != size_t(n) * size_t(n)) {
        out.rows = n;
        out.cols = n;
        out.data.assign(size_t(n) * size_t(n), 0.0);
    }
    const double* M = inverse.data.data();
    double* X = out.data.data();
    if (n < libraryOrder) {
        // Rows of the upper triangle, four at a time; cyclic chunks balance the shrinking rows.
        const int groups = (n + tileRows - 1) / tileRows;
#pragma omp parallel for schedule(static, 1)
        for (int g = 0; g < groups; ++g)
            upperProductRows(M, n, g * tileRows, X);
        // out(i, k) = out(k, i) below the diagonal.
#pragma omp parallel for schedule(static)
        for (int i = 1; i < n; ++i) {
            for (int k = 0; k < i; ++k)
                X[size_t(i) * size_t(n) + size_t(k)] = X[size_t(k) * size_t(n) + size_t(i)];
        }
        return;
    }
    // The lower triangle of L^-1 is the column-major upper U = (L^-1)^T, and U U^T is the
    // product wanted; it lands in the same triangle.
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i)
        std::copy(M + size_t(i) * size_t(n), M + size_t(i) * size_t(n) + i + 1,
                  X + size_t(i) * size_t(n));
    int info = 0;
    dlauum_("U", &n, X, &n, &info, 1);
    mirrorLowerToUpper(X, n);
}

int invertSpdMatrix(int n, const nyDenseMatrix& A, nyDenseMatrix& out)
{
    if (n <= 0)
        return n == 0 ? 0 : nyErrorNotPositiveDefinite;
    if (A.rows < n || A.cols < n || A.data.size() < size_t(A.rows) * size_t(A.cols))
        return nyErrorNotPositiveDefinite;
    if (n < libraryOrder) {
        nyDenseMatrix packed = nyDenseMatrix::packed(n);
        nyDenseMatrix inverse(n, n);
        nyDenseMatrix* block = const_cast<nyDenseMatrix*>(&A);
        const int code = choleskyBlocks({n}, {block}, packed);
        if (code != 0)
            return code;
        invertPackedFactor({n}, packed, inverse);
        inverseFromInverseFactor(n, inverse, out);
        return 0;
    }
    // Factor, inverse of the factor and its product in one work matrix (dpotrf + dpotri), so
    // that out stays unchanged when A is not positive definite.
    double* W = nyBlas::threadScratch(size_t(n) * size_t(n));
    const size_t lda = size_t(A.cols);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i)
        std::copy(A.data.data() + size_t(i) * lda, A.data.data() + size_t(i) * lda + i + 1,
                  W + size_t(i) * size_t(n));
    int info = 0;
    dpotrf_("U", &n, W, &n, &info, 1);
    if (info != 0 || factorRowsAccepted(W, n, n, A) < n)
        return nyErrorNotPositiveDefinite;
    dpotri_("U", &n, W, &n, &info, 1);
    if (info != 0)
        return nyErrorNotPositiveDefinite;
    if (out.rows != n || out.cols != n || out.data.size() != size_t(n) * size_t(n)) {
        out.rows = n;
        out.cols = n;
        out.data.assign(size_t(n) * size_t(n), 0.0);
    }
    // The lower triangle into out, then mirrored.
    double* X = out.data.data();
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i)
        std::copy(W + size_t(i) * size_t(n), W + size_t(i) * size_t(n) + i + 1,
                  X + size_t(i) * size_t(n));
    mirrorLowerToUpper(X, n);
    return 0;
}
