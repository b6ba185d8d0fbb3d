// Accurate matrix products (declared in nyDenseInverse.h).
//
// The fast path splits both factors exactly into a few slices whose products the library's
// dgemm forms without any rounding, and sums the slice products of every entry with the
// error-free sums of nyVectorKernels.h; slice products too small to matter at the requested
// precision are left out. Matrices it cannot slice safely (non-finite values, magnitudes near
// the ends of the exponent range, too many slices) take the entry-by-entry path, which sums
// the error-free product of every pair of entries.

#include "solvers/nyDenseInverse.h"

#include "solvers/nyLapack.h"
#include "solvers/nyLargePageAllocator.h"
#include "solvers/nyMatrixKernels.h"
#include "solvers/nyVectorKernels.h"

#include <algorithm>
#include <cmath>
#include <omp.h>

using namespace nyKernels;

namespace {

void ensureSquare(nyDenseMatrix& m, int n)
{
    if (m.rows != n || m.cols != n || m.data.size() != size_t(n) * size_t(n)) {
        m.rows = n;
        m.cols = n;
        m.data.assign(size_t(n) * size_t(n), 0.0);
    }
}

bool validTerms(const std::vector<nyDenseMatrix*>& terms, int n)
{
    for (const nyDenseMatrix* m : terms) {
        if (!m || m->rows != n || m->cols != n || m->data.size() != size_t(n) * size_t(n))
            return false;
    }
    return true;
}

// Work space of `count` doubles, not zero-filled: fresh zero-filled blocks of tens of megabytes
// cost more in page faults and clearing than the products that fill them.
class Scratch
{
public:
    explicit Scratch(size_t count)
        : m_count(std::max<size_t>(count, 1)),
          m_data(nyLargePageAllocator<double>().allocate(m_count))
    {
    }
    Scratch(Scratch&& o) noexcept : m_count(o.m_count), m_data(o.m_data) { o.m_data = nullptr; }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    Scratch& operator=(Scratch&&) = delete;
    ~Scratch()
    {
        if (m_data)
            nyLargePageAllocator<double>().deallocate(m_data, m_count);
    }
    double* data() { return m_data; }
    const double* data() const { return m_data; }

private:
    size_t m_count;
    double* m_data;
};

// ---------------------------------------------------------------------------------------------
// Exact slices

// Slicing gives up beyond these: every slice unit stays within 2^-480 .. 2^480, so no product
// or sum of the dgemm calls underflows or overflows.
constexpr int maxSliceExponent = 480;
constexpr int minSliceExponent = -480;
constexpr int maxSlices = 40;

// Below this order the passes over n x n values are too short to share between threads: on a
// busy machine waking the team costs more than the pass.
bool parallelWorth(int n)
{
    return n >= 256;
}

// Bits per slice for products of order n: with 2 beta + ceil(log2 n) <= 53, every partial sum
// of a product of a left and a right slice is an integer multiple of one unit below 2^53
// units, so dgemm forms it exactly whatever its order of summation.
int sliceBits(int n)
{
    int log2n = 0;
    while (log2n < 31 && (int64_t(1) << log2n) < int64_t(n))
        ++log2n;
    return (53 - log2n) / 2;
}

// Largest magnitude and sum of magnitudes of every line of a slice.
struct LineBounds
{
    std::vector<double> max, sum;
};

// Largest magnitude (and, when sums is given, sum of magnitudes) of every row (byRows) or
// column of the row-major n x n values.
void lineMagnitudes(const double* values, int n, bool byRows, std::vector<double>& mx,
                    std::vector<double>* sums)
{
    mx.assign(size_t(n), 0.0);
    if (sums)
        sums->assign(size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
        const double* row = values + size_t(i) * size_t(n);
        if (byRows) {
            double m = 0.0, sum = 0.0;
            for (int j = 0; j < n; ++j) {
                m = std::max(m, std::fabs(row[j]));
                sum += std::fabs(row[j]);
            }
            mx[size_t(i)] = m;
            if (sums)
                (*sums)[size_t(i)] = sum;
        } else {
            double* m = mx.data();
            for (int j = 0; j < n; ++j)
                m[j] = std::max(m[j], std::fabs(row[j]));
            if (sums) {
                double* sum = sums->data();
                for (int j = 0; j < n; ++j)
                    sum[j] += std::fabs(row[j]);
            }
        }
    }
}

// Cuts a matrix into slices that sum to it exactly, one at a time. Within one slice the entries
// of one line (a row of a left factor, a column of a right one) are integer multiples of
// 2^(e - beta) of magnitude at most 2^e.
class Slicer
{
public:
    Slicer(const nyDenseMatrix& m, int n, bool byRows, int beta)
        : m_n(n), m_byRows(byRows), m_beta(beta), m_rest(size_t(n) * size_t(n)),
          m_sigma(static_cast<size_t>(n))
    {
        std::copy(m.data.begin(), m.data.end(), m_rest.data());
    }

    enum Result { Cut, Done, Unsafe };

    // Cuts the next slice off the remainder into slice (n x n) and its line bounds into bounds.
    // Done when the remainder is zero, Unsafe when its magnitudes leave the safe range or too
    // many slices were cut.
    Result next(double* slice, LineBounds& bounds)
    {
        const int n = m_n;
        std::vector<double> mx;
        lineMagnitudes(m_rest.data(), n, m_byRows, mx, nullptr);
        bool any = false;
        for (int g = 0; g < n; ++g) {
            const double x = mx[size_t(g)];
            m_sigma[size_t(g)] = 0.0;
            if (x == 0.0)
                continue;
            if (!std::isfinite(x))
                return Unsafe;
            const int e = std::ilogb(x) + 1; // x < 2^e
            if (e > maxSliceExponent || e - m_beta < minSliceExponent)
                return Unsafe;
            // x + sigma lies in [2^(e-beta+52), 2^(e-beta+53)), where the spacing is 2^(e-beta).
            m_sigma[size_t(g)] = std::ldexp(0.75, e - m_beta + 53);
            any = true;
        }
        if (!any)
            return Done;
        if (m_count == maxSlices)
            return Unsafe;
        ++m_count;
        double* r = m_rest.data();
        const double* sg = m_sigma.data();
        const bool byRows = m_byRows;
        // (x + sigma) - sigma rounds x to the line's grid; both steps are exact, and so is the
        // remainder.
#pragma omp parallel for schedule(static) if (parallelWorth(n))
        for (int i = 0; i < n; ++i) {
            double* ri = r + size_t(i) * size_t(n);
            double* si = slice + size_t(i) * size_t(n);
            if (byRows) {
                const double g = sg[i];
                for (int j = 0; j < n; ++j) {
                    si[j] = (ri[j] + g) - g;
                    ri[j] -= si[j];
                }
            } else {
                for (int j = 0; j < n; ++j) {
                    si[j] = (ri[j] + sg[j]) - sg[j];
                    ri[j] -= si[j];
                }
            }
        }
        lineMagnitudes(slice, n, byRows, bounds.max, &bounds.sum);
        return Cut;
    }

private:
    int m_n;
    bool m_byRows;
    int m_beta;
    int m_count = 0;
    Scratch m_rest;
    std::vector<double> m_sigma;
};

// M = (sum of |X_m|) (sum of |R_o|): the magnitude of every entry of the product, the sum of
// the absolute values of its terms (to a relative error of about n units of roundoff).
Scratch productMagnitude(int n, const std::vector<nyDenseMatrix*>& X,
                         const std::vector<nyDenseMatrix*>& R)
{
    const size_t size = size_t(n) * size_t(n);
    auto absoluteSum = [size](const std::vector<nyDenseMatrix*>& terms) {
        Scratch a(size);
        double* p = a.data();
        std::fill(p, p + size, 0.0);
        for (const nyDenseMatrix* m : terms) {
            const double* x = m->data.data();
            for (size_t k = 0; k < size; ++k)
                p[k] += std::fabs(x[k]);
        }
        return a;
    };
    const Scratch absX = absoluteSum(X), absR = absoluteSum(R);
    Scratch M(size);
    const double one = 1.0, zero = 0.0;
    // Row-major M = |X| |R| is column-major M^T = |R|^T |X|^T.
    dgemm_("N", "N", &n, &n, &n, &one, absR.data(), &n, absX.data(), &n, &zero, M.data(), &n, 1, 1);
    return M;
}

// True when some entry (i, k) has c min(lSum_i rMax_k, lMax_i rSum_k) > tolerance M_ik: a
// bound on the product of a left and a right matrix with these line bounds, scaled by c, that
// is not negligible against the entry's magnitude.
bool exceeds(int n, double c, const LineBounds& left, const LineBounds& right, double tolerance,
             const Scratch& M)
{
    const double* lMax = left.max.data();
    const double* lSum = left.sum.data();
    const double* rMax = right.max.data();
    const double* rSum = right.sum.data();
    bool found = false;
#pragma omp parallel for schedule(static) reduction(|| : found) if (parallelWorth(n))
    for (int i = 0; i < n; ++i) {
        if (found || lMax[i] == 0.0)
            continue;
        const double* m = M.data() + size_t(i) * size_t(n);
        for (int k = 0; k < n; ++k) {
            if (c * std::min(lSum[i] * rMax[k], lMax[i] * rSum[k]) > tolerance * m[k]) {
                found = true;
                break;
            }
        }
    }
    return found;
}

bool nearIdentity(const std::vector<nyDenseMatrix*>& X)
{
    if (X.size() != 1)
        return false;
    for (int i = 0; i < X[0]->rows; ++i) {
        const double d = X[0]->at(i, i);
        if (!(d >= 0.5 && d <= 2.0))
            return false;
    }
    return true;
}

// What one left slice is multiplied with: the right slices `exact` (dgemm forms these products
// exactly) and, when tailFrom < q, the sum of the right slices from tailFrom on in one plain
// product whose rounding error is negligible.
struct SlicePlan
{
    std::vector<int> exact;
    int tailFrom = 0;
    bool tail = false;
};

// Accumulated sum of the products, entry by entry, as accurateSum / accurateSumTerms with K = 1
// or 2 would give it on the list of the products in the order they come: K = 2 keeps the
// running sum and the plain sum of its rounding errors.
class Accumulator
{
public:
    Accumulator(int n, int K)
        : m_n(n), m_size(size_t(n) * size_t(n)), m_K(K), m_sum(m_size), m_error(m_size)
    {
        std::fill(m_sum.data(), m_sum.data() + m_size, 0.0);
        std::fill(m_error.data(), m_error.data() + m_size, 0.0);
    }

    void add(const double* product)
    {
        double* s = m_sum.data();
        double* e = m_error.data();
        const ptrdiff_t size = ptrdiff_t(m_size);
        const int n = m_n;
        if (m_first) {
            std::copy(product, product + m_size, s);
        } else if (m_K == 1) {
#pragma omp parallel for schedule(static) if (parallelWorth(n))
            for (ptrdiff_t k = 0; k < size; ++k)
                s[k] += product[k];
        } else {
#pragma omp parallel for schedule(static) if (parallelWorth(n))
            for (ptrdiff_t k = 0; k < size; ++k) {
                double a = product[k], b = s[k];
                twoSum(a, b);
                s[k] = a;
                e[k] += b;
            }
        }
        m_first = false;
    }

    const double* sum() const
    {
        return m_sum.data();
    }
    const double* error() const
    {
        return m_error.data();
    }

private:
    int m_n;
    size_t m_size;
    int m_K;
    bool m_first = true;
    Scratch m_sum, m_error;
};

// X * R through exact slice products, accumulated to K-fold working precision (K = 1 or 2).
// Slice products whose bound stays below a small share of every entry's magnitude are left
// out, and a tail of right slices is multiplied in one plain product once its rounding is
// below the same share, so that all of this changes no entry by more than 2^(-53K-2) of its
// magnitude.
// False when a factor cannot be sliced safely; the accumulator is then untouched.
//
// A left factor close to the identity (one term, its diagonal within [0.5, 2]) is taken as
// I + D, with D = X - I exact: R is added as it is, and D R, whose entries are small against
// the magnitudes, needs far fewer slice products than X R.
bool slicedProduct(int n, int K, const std::vector<nyDenseMatrix*>& X,
                   const std::vector<nyDenseMatrix*>& R, Accumulator& acc)
{
    const size_t size = size_t(n) * size_t(n);
    const int beta = sliceBits(n);
    // Non-finite values go the entry-by-entry way, which keeps them in the entries they reach.
    for (const std::vector<nyDenseMatrix*>* terms : {&X, &R}) {
        for (const nyDenseMatrix* m : *terms) {
            if (!std::all_of(m->data.begin(), m->data.end(),
                             [](double x) { return std::isfinite(x); }))
                return false;
        }
    }
    nyDenseMatrix shifted;
    std::vector<const nyDenseMatrix*> left(X.begin(), X.end());
    if (nearIdentity(X)) {
        shifted = *X[0];
        for (int i = 0; i < n; ++i)
            shifted.at(i, i) -= 1.0; // exact (Sterbenz)
        left = {&shifted};
    }

    // The right factor's slices, all kept.
    std::vector<Scratch> right;
    std::vector<LineBounds> rightBounds;
    for (const nyDenseMatrix* m : R) {
        Slicer slicer(*m, n, false, beta);
        for (;;) {
            Scratch slice(size);
            LineBounds bounds;
            const Slicer::Result result = slicer.next(slice.data(), bounds);
            if (result == Slicer::Unsafe)
                return false;
            if (result == Slicer::Done)
                break;
            right.push_back(std::move(slice));
            rightBounds.push_back(std::move(bounds));
        }
    }
    const int q = int(right.size());
    // Bounds of the tails: tail[t] bounds the sum of the right slices from t on.
    std::vector<LineBounds> tail(size_t(q) + 1);
    tail[size_t(q)].max.assign(size_t(n), 0.0);
    tail[size_t(q)].sum.assign(size_t(n), 0.0);
    for (int t = q - 1; t >= 0; --t) {
        tail[size_t(t)] = tail[size_t(t) + 1];
        for (int k = 0; k < n; ++k) {
            tail[size_t(t)].max[size_t(k)] += rightBounds[size_t(t)].max[size_t(k)];
            tail[size_t(t)].sum[size_t(k)] += rightBounds[size_t(t)].sum[size_t(k)];
        }
    }

    // First pass over the left factor's slices: their bounds only.
    std::vector<LineBounds> leftBounds;
    {
        Scratch slice(size);
        for (const nyDenseMatrix* m : left) {
            Slicer slicer(*m, n, true, beta);
            for (;;) {
                LineBounds bounds;
                const Slicer::Result result = slicer.next(slice.data(), bounds);
                if (result == Slicer::Unsafe)
                    return false;
                if (result == Slicer::Done)
                    break;
                leftBounds.push_back(std::move(bounds));
            }
        }
    }
    const int p = int(leftBounds.size());

    // The plan of every left slice: the first tail whose plain product is accurate enough, and
    // the exact products before it that are not negligible.
    std::vector<SlicePlan> plans(static_cast<size_t>(p));
    {
        const Scratch M = productMagnitude(n, X, R);
        // At most q + 1 products of every left slice are left out, and the plain roundings
        // of at most p tails are let in.
        const double tolerance = std::ldexp(1.0, -53 * K - 2) / double(p * (q + 2) + 1);
        // Rounding of a plain product of order n of the tail's summed slices.
        const double rounding = double(n + q + 8) * std::ldexp(1.0, -52);
        for (int a = 0; a < p; ++a) {
            const LineBounds& l = leftBounds[size_t(a)];
            SlicePlan& plan = plans[size_t(a)];
            int t = 0;
            while (t < q && exceeds(n, rounding, l, tail[size_t(t)], tolerance, M))
                ++t;
            plan.tailFrom = t;
            plan.tail = t < q && exceeds(n, 1.0, l, tail[size_t(t)], tolerance, M);
            for (int b = 0; b < t; ++b) {
                if (exceeds(n, 1.0, l, rightBounds[size_t(b)], tolerance, M))
                    plan.exact.push_back(b);
            }
        }
    }
    // Second pass: the left slices again, each multiplied as planned.
    if (left[0] == &shifted) {
        for (const nyDenseMatrix* m : R)
            acc.add(m->data.data());
    }
    Scratch slice(size), product(size), tailSum(size);
    const double one = 1.0, zero = 0.0;
    // Row-major P = A B is column-major P^T = B^T A^T.
    auto multiply = [&](const double* A, const double* B) {
        dgemm_("N", "N", &n, &n, &n, &one, B, &n, A, &n, &zero, product.data(), &n, 1, 1);
        acc.add(product.data());
    };
    int a = 0;
    for (const nyDenseMatrix* m : left) {
        Slicer slicer(*m, n, true, beta);
        LineBounds bounds;
        while (slicer.next(slice.data(), bounds) == Slicer::Cut) {
            const SlicePlan& plan = plans[size_t(a++)];
            for (int b : plan.exact)
                multiply(slice.data(), right[size_t(b)].data());
            if (plan.tail) {
                // Summed from the smallest slice up: within one term of R every partial sum is
                // a remainder of its slicing, hence exact; across terms the rounding is within
                // the allowance the plan made for the tail's plain product.
                double* t = tailSum.data();
                std::copy(right[size_t(q) - 1].data(), right[size_t(q) - 1].data() + size, t);
                for (int b = q - 2; b >= plan.tailFrom; --b) {
                    const double* r = right[size_t(b)].data();
#pragma omp parallel for schedule(static) if (parallelWorth(n))
                    for (ptrdiff_t k = 0; k < ptrdiff_t(size); ++k)
                        t[k] += r[k];
                }
                multiply(slice.data(), t);
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Entry by entry

// Terms of a multi-term matrix regrouped for the entry-by-entry products: for every group of
// four columns, the n rows of those four columns (columns past n are zero), so that four
// columns of one row are one load.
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

// The exact pairs twoProduct(B_m(k, 4g..4g+3), A_l(i, k)) of row i and column group g, ordered
// by k, then l, then m, stored in list; returns how many vectors were stored. Inlined into each
// kernel clone, so it is compiled for that clone's instruction set.
NY_ALWAYS_INLINE int gatherProductPairs(int n, int g, int i, const std::vector<nyDenseMatrix*>& A,
                                        const std::vector<std::vector<double>>& Bg, double* list)
{
    int pos = 0;
    for (int k = 0; k < n; ++k) {
        for (const nyDenseMatrix* Al : A) {
            const v4d b = splat(Al->at(i, k));
            for (const std::vector<double>& Bm : Bg) {
                v4d p, e;
                twoProduct4(load4(&Bm[(size_t(g) * size_t(n) + size_t(k)) * 4]), b, p, e);
                store4(list + 4 * pos++, p);
                store4(list + 4 * pos++, e);
            }
        }
    }
    return pos;
}

// Row i of out = R * A rounded: entry (i, j) is accurateSum(K) of the pairs of
// twoProduct(A_m(k, j), R_l(i, k)), ordered by k, then l, then m.
NY_KERNEL_CLONES
void roundedProductRow(int n, int K, int i, const std::vector<nyDenseMatrix*>& R,
                       const std::vector<std::vector<double>>& Ag, double* list, nyDenseMatrix& out)
{
    const int groups = (n + 3) / 4;
    for (int g = 0; g < groups; ++g) {
        const int pos = gatherProductPairs(n, g, i, R, Ag, list);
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
        const int pos = gatherProductPairs(n, g, i, X, Rg, list);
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

void entrywiseProductRounded(int n, int K, const std::vector<nyDenseMatrix*>& R,
                             const std::vector<nyDenseMatrix*>& A, nyDenseMatrix& out)
{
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

void entrywiseProductTerms(int n, int K, const std::vector<nyDenseMatrix*>& X,
                           const std::vector<nyDenseMatrix*>& R, std::vector<nyDenseMatrix*>& out)
{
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

} // namespace

void accurateProductRounded(int n, int K, const std::vector<nyDenseMatrix*>& R,
                            const std::vector<nyDenseMatrix*>& A, nyDenseMatrix& out)
{
    if (n < 0 || K < 1 || !validTerms(R, n) || !validTerms(A, n))
        return;
    ensureSquare(out, n);
    if (n == 0)
        return;
    if (K <= 2) {
        Accumulator acc(n, K);
        if (slicedProduct(n, K, R, A, acc)) {
            // The plain sum of the rounding errors, then the running sum.
            const double* s = acc.sum();
            const double* e = acc.error();
            for (size_t k = 0; k < out.data.size(); ++k)
                out.data[k] = K == 1 ? s[k] : e[k] + s[k];
            return;
        }
    }
    entrywiseProductRounded(n, K, R, A, out);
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
    if (n == 0)
        return;
    if (K <= 2) {
        Accumulator acc(n, K);
        if (slicedProduct(n, K, X, R, acc)) {
            // The running sum leads; K = 2 adds the plain sum of its rounding errors.
            const size_t size = size_t(n) * size_t(n);
            std::copy(acc.sum(), acc.sum() + size, out[0]->data.begin());
            if (K == 2)
                std::copy(acc.error(), acc.error() + size, out[1]->data.begin());
            return;
        }
    }
    entrywiseProductTerms(n, K, X, R, out);
}
