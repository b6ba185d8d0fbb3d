#pragma once

// Register-tile kernels shared by the dense solvers (internal to solvers/). A tile holds R rows
// of W vectors of four doubles; every lane accumulates its own sum strictly in the order of the
// summation index, with a separate multiply and add, so a tile entry equals the plain
// sequential sum bit for bit, whatever the instruction set the caller was compiled for.
//
// The hot callers are compiled twice (NY_KERNEL_CLONES): for AVX2 and for the baseline, chosen
// at load time. AVX2 alone enables no fused multiply-add, so both builds round alike.

#include <cstddef>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
#define NY_KERNEL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define NY_KERNEL_CLONES
#endif
#define NY_ALWAYS_INLINE inline __attribute__((always_inline))

// The vector type is only passed between always-inlined functions; the note about its calling
// convention without AVX does not concern us.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace nyKernels {

typedef double v4d __attribute__((vector_size(32)));

NY_ALWAYS_INLINE v4d load4(const double* p)
{
    v4d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

NY_ALWAYS_INLINE void store4(double* p, const v4d& v)
{
    std::memcpy(p, &v, sizeof v);
}

NY_ALWAYS_INLINE v4d splat(double x)
{
    return v4d{x, x, x, x};
}

// acc[r][w] += a(r, s) * B[s * ldb + 4w .. 4w + 3] for s = lo .. hi - 1 in turn.
template <int R, int W, class A>
NY_ALWAYS_INLINE void tileAdd(v4d (&acc)[R][W], const A& a, const double* B, size_t ldb, int lo,
                              int hi)
{
    for (int s = lo; s < hi; ++s) {
        const double* b = B + size_t(s) * ldb;
        v4d bv[W];
        for (int w = 0; w < W; ++w)
            bv[w] = load4(b + 4 * w);
        for (int r = 0; r < R; ++r) {
            const v4d av = splat(a(r, s));
            for (int w = 0; w < W; ++w)
                acc[r][w] += av * bv[w];
        }
    }
}

// acc[r][w] -= a(r, s) * B[s * ldb + 4w .. 4w + 3] for s = lo .. hi - 1 in turn.
template <int R, int W, class A>
NY_ALWAYS_INLINE void tileSubtract(v4d (&acc)[R][W], const A& a, const double* B, size_t ldb,
                                   int lo, int hi)
{
    for (int s = lo; s < hi; ++s) {
        const double* b = B + size_t(s) * ldb;
        v4d bv[W];
        for (int w = 0; w < W; ++w)
            bv[w] = load4(b + 4 * w);
        for (int r = 0; r < R; ++r) {
            const v4d av = splat(a(r, s));
            for (int w = 0; w < W; ++w)
                acc[r][w] -= av * bv[w];
        }
    }
}

// Error-free sum on four lanes: s = a + b replaces a, its rounding error replaces b.
NY_ALWAYS_INLINE void twoSum4(v4d& a, v4d& b)
{
    const v4d s = a + b;
    const v4d t = s - a;
    const v4d e = (a - (s - t)) + (b - t);
    a = s;
    b = e;
}

// Error-free product on four lanes by Veltkamp splitting: p = a * b, e its exact error.
NY_ALWAYS_INLINE void twoProduct4(const v4d& a, const v4d& b, v4d& p, v4d& e)
{
    const v4d split = splat(134217729.0);
    const v4d ca = a * split;
    const v4d ahi = ca - (ca - a);
    const v4d alo = a - ahi;
    const v4d cb = b * split;
    const v4d bhi = cb - (cb - b);
    const v4d blo = b - bhi;
    p = a * b;
    e = alo * blo - (((p - ahi * bhi) - ahi * blo) - alo * bhi);
}

} // namespace nyKernels
