#pragma once

// Reference solutions of small contact quadratic programmes for the solver tests:
//   minimise 1/2 x^T K x + f^T x  subject to  x_a - x_b >= c_i  for every pair (a, b)
// (a side of -1 left out), found by trying every active set. Also a KKT error and a seeded
// generator of random contact problems. Pairs are any type with int members first and second.

#include "core/nyRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace nyQpReference {

struct Pair
{
    int first;
    int second;
};

// A contact problem with a dense K (row-major n x n) made of diagonal blocks.
struct Problem
{
    int n = 0;
    std::vector<int> blockSizes;
    std::vector<double> K; // n x n, row-major, block-diagonal
    std::vector<double> f; // n
    std::vector<Pair> pairs;
    std::vector<double> c; // one per pair

    // The dense block b (row-major) of K.
    std::vector<double> block(int b) const
    {
        int offset = 0;
        for (int i = 0; i < b; ++i)
            offset += blockSizes[i];
        const int s = blockSizes[b];
        std::vector<double> out(size_t(s) * s);
        for (int i = 0; i < s; ++i)
            for (int j = 0; j < s; ++j)
                out[size_t(i) * s + j] = K[size_t(offset + i) * n + offset + j];
        return out;
    }
};

struct Solution
{
    bool found = false;
    std::vector<double> x;      // n
    std::vector<double> lambda; // one per constraint, 0 for the inactive ones
    std::vector<int> active;    // indices of the constraints in the chosen active set
};

// Solves A y = b (A dense row-major, size s) by Gaussian elimination with partial pivoting;
// false when a pivot is below pivotTolerance times the largest entry of A.
inline bool solveDense(int s, std::vector<double> A, std::vector<double>& b,
                       double pivotTolerance = 1e-12)
{
    double scale = 0.0;
    for (double v : A)
        scale = std::max(scale, std::fabs(v));
    for (int k = 0; k < s; ++k) {
        int p = k;
        for (int i = k + 1; i < s; ++i)
            if (std::fabs(A[size_t(i) * s + k]) > std::fabs(A[size_t(p) * s + k]))
                p = i;
        if (std::fabs(A[size_t(p) * s + k]) <= pivotTolerance * scale)
            return false;
        if (p != k) {
            for (int j = 0; j < s; ++j)
                std::swap(A[size_t(k) * s + j], A[size_t(p) * s + j]);
            std::swap(b[k], b[p]);
        }
        for (int i = k + 1; i < s; ++i) {
            const double l = A[size_t(i) * s + k] / A[size_t(k) * s + k];
            if (l == 0.0)
                continue;
            for (int j = k; j < s; ++j)
                A[size_t(i) * s + j] -= l * A[size_t(k) * s + j];
            b[i] -= l * b[k];
        }
    }
    for (int k = s - 1; k >= 0; --k) {
        double v = b[k];
        for (int j = k + 1; j < s; ++j)
            v -= A[size_t(k) * s + j] * b[j];
        b[k] = v / A[size_t(k) * s + k];
    }
    return true;
}

// (B x)_i - c_i of constraint i.
template <class P> double slack(const P& pair, double c, const double* x)
{
    double s = -c;
    if (pair.first >= 0)
        s += x[pair.first];
    if (pair.second >= 0)
        s -= x[pair.second];
    return s;
}

inline double objective(const Problem& p, const std::vector<double>& x)
{
    double v = 0.0;
    for (int i = 0; i < p.n; ++i) {
        double kx = 0.0;
        for (int j = 0; j < p.n; ++j)
            kx += p.K[size_t(i) * p.n + j] * x[j];
        v += 0.5 * x[i] * kx + p.f[i] * x[i];
    }
    return v;
}

// The optimum by enumeration of all 2^m active sets: for each set the equality-constrained
// KKT system [K -B_S^T; B_S 0] [x; lambda_S] = [-f; c_S] is solved, and among the points with
// lambda_S >= -tol and every constraint met to tol the one with the least objective is kept.
inline Solution solveByEnumeration(const Problem& p, double tol = 1e-9)
{
    const int n = p.n, m = int(p.pairs.size());
    Solution best;
    double bestValue = std::numeric_limits<double>::infinity();
    for (unsigned mask = 0; mask < (1u << m); ++mask) {
        std::vector<int> S;
        for (int i = 0; i < m; ++i)
            if (mask & (1u << i))
                S.push_back(i);
        const int k = int(S.size()), s = n + k;
        std::vector<double> A(size_t(s) * s, 0.0), b(size_t(s), 0.0);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                A[size_t(i) * s + j] = p.K[size_t(i) * n + j];
            b[i] = -p.f[i];
        }
        for (int r = 0; r < k; ++r) {
            const Pair& q = p.pairs[S[r]];
            if (q.first >= 0) {
                A[size_t(n + r) * s + q.first] += 1.0;
                A[size_t(q.first) * s + n + r] -= 1.0;
            }
            if (q.second >= 0) {
                A[size_t(n + r) * s + q.second] -= 1.0;
                A[size_t(q.second) * s + n + r] += 1.0;
            }
            b[n + r] = p.c[S[r]];
        }
        if (!solveDense(s, A, b))
            continue;
        bool ok = true;
        for (int r = 0; r < k && ok; ++r)
            ok = b[n + r] >= -tol;
        for (int i = 0; i < m && ok; ++i)
            ok = slack(p.pairs[i], p.c[i], b.data()) >= -tol;
        if (!ok)
            continue;
        std::vector<double> x(b.begin(), b.begin() + n);
        const double value = objective(p, x);
        if (value < bestValue - tol * (1.0 + std::fabs(value))) {
            bestValue = value;
            best.found = true;
            best.x = x;
            best.lambda.assign(size_t(m), 0.0);
            for (int r = 0; r < k; ++r)
                best.lambda[S[r]] = b[n + r];
            best.active = S;
        }
    }
    return best;
}

// KKT error of (x, lambda): the largest of the stationarity error |K x + f - B^T lambda|, the
// complementarity |lambda_i s_i|, the violation |min(0, s_i)| and |min(0, lambda_i)|.
template <class P>
double kktError(const Problem& p, const std::vector<P>& pairs, const double* x,
                const double* lambda)
{
    const int n = p.n, m = int(pairs.size());
    std::vector<double> g(p.f);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            g[i] += p.K[size_t(i) * n + j] * x[j];
    for (int i = 0; i < m; ++i) {
        if (pairs[i].first >= 0)
            g[pairs[i].first] -= lambda[i];
        if (pairs[i].second >= 0)
            g[pairs[i].second] += lambda[i];
    }
    double e = 0.0;
    for (double v : g)
        e = std::max(e, std::fabs(v));
    for (int i = 0; i < m; ++i) {
        const double s = slack(pairs[i], p.c[i], x);
        e = std::max({e, std::fabs(lambda[i] * s), -std::min(0.0, s), -std::min(0.0, lambda[i])});
    }
    return e;
}

// Uniform double in [lo, hi) from the program's generator.
inline double uniform(nyRandomGenerator& rng, double lo, double hi)
{
    return lo + (hi - lo) * double(rng.draw()) / double(nyRandomGenerator::maxDraw + 1);
}

// A random symmetric positive definite block of size s: a stiffness of springs between
// neighbours plus random couplings and a clamping diagonal (row-major).
inline std::vector<double> randomSpdBlock(nyRandomGenerator& rng, int s)
{
    std::vector<double> M(size_t(s) * s, 0.0), K(size_t(s) * s, 0.0);
    for (double& v : M)
        v = uniform(rng, -1.0, 1.0);
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < s; ++j) {
            double v = 0.0;
            for (int k = 0; k < s; ++k)
                v += M[size_t(i) * s + k] * M[size_t(j) * s + k];
            K[size_t(i) * s + j] = v + (i == j ? uniform(rng, 0.5, 2.0) : 0.0);
        }
    return K;
}

// A seeded random contact problem of two stacked parts (blocks of sizes n0 and n1): pair i
// joins node i of part 0 (the upper part, pushed down by f) with node n0 + i of part 1;
// constraint x_a - x_b >= -gap_i with a random non-negative gap. With n1 = 0 the single part
// rests on a rigid base: pair (i, -1). contacts <= min(n0, n1) (or n0 with n1 = 0).
inline Problem randomContactProblem(quint32 seed, int n0, int n1, int contacts)
{
    nyRandomGenerator rng(seed);
    Problem p;
    p.n = n0 + n1;
    p.blockSizes = {n0};
    if (n1 > 0)
        p.blockSizes.push_back(n1);
    p.K.assign(size_t(p.n) * p.n, 0.0);
    int offset = 0;
    for (int s : p.blockSizes) {
        const std::vector<double> B = randomSpdBlock(rng, s);
        for (int i = 0; i < s; ++i)
            for (int j = 0; j < s; ++j)
                p.K[size_t(offset + i) * p.n + offset + j] = B[size_t(i) * s + j];
        offset += s;
    }
    p.f.resize(size_t(p.n));
    for (int i = 0; i < p.n; ++i)
        p.f[i] = uniform(rng, -1.0, 1.0) + (i < n0 ? 0.8 : -0.3);
    for (int i = 0; i < contacts; ++i) {
        p.pairs.push_back({i, n1 > 0 ? n0 + i : -1});
        p.c.push_back(-uniform(rng, 0.0, 0.5));
    }
    return p;
}

// Two stacked plates of nx x ny nodes each (part 0 on top of part 1), one vertical displacement
// per node: springs between grid neighbours, clamps along the edge x = 0 of each plate (where a
// jig would hold it), the weight of the upper plate and a few fasteners pulling node pairs
// together. Pair i joins node i of part 0 with node i of part 1 across a smooth random initial
// gap: x_top - x_bottom >= -gap_i.
inline Problem stackedPlatesProblem(quint32 seed, int nx, int ny, int fasteners)
{
    nyRandomGenerator rng(seed);
    const int N = nx * ny;
    Problem p;
    p.n = 2 * N;
    p.blockSizes = {N, N};
    p.K.assign(size_t(p.n) * p.n, 0.0);
    auto spring = [&p](int a, int b, double k) {
        p.K[size_t(a) * p.n + a] += k;
        p.K[size_t(b) * p.n + b] += k;
        p.K[size_t(a) * p.n + b] -= k;
        p.K[size_t(b) * p.n + a] -= k;
    };
    for (int part = 0; part < 2; ++part) {
        const int o = part * N;
        const double k = part == 0 ? 40.0 : 100.0; // the lower part is the stiffer frame
        for (int iy = 0; iy < ny; ++iy)
            for (int ix = 0; ix < nx; ++ix) {
                const int i = o + iy * nx + ix;
                if (ix + 1 < nx)
                    spring(i, i + 1, k);
                if (iy + 1 < ny)
                    spring(i, i + nx, k);
                p.K[size_t(i) * p.n + i] += ix == 0 ? 1000.0 : 0.01;
            }
    }
    p.f.assign(size_t(p.n), 0.0);
    for (int i = 0; i < N; ++i)
        p.f[i] = 0.02; // weight of the upper plate, pushing it down onto the lower one
    for (int k = 0; k < fasteners; ++k) {
        const int i = rng.draw() % N;
        p.f[i] += 5.0;
        p.f[N + i] -= 5.0;
    }
    const double ax = uniform(rng, 0.5, 2.0), ay = uniform(rng, 0.5, 2.0);
    const double px = uniform(rng, 0.0, 6.3), py = uniform(rng, 0.0, 6.3);
    for (int iy = 0; iy < ny; ++iy)
        for (int ix = 0; ix < nx; ++ix) {
            const int i = iy * nx + ix;
            const double gap =
                0.05 + 0.04 * std::sin(ax * ix / nx * 6.3 + px) * std::cos(ay * iy / ny * 6.3 + py);
            p.pairs.push_back({i, N + i});
            p.c.push_back(-gap);
        }
    return p;
}

// A stack of `parts` plates of nx x ny nodes (part 0 on top), one vertical displacement per
// node, built like stackedPlatesProblem: springs between grid neighbours, clamps along the edge
// x = 0, the weight of every plate, and fasteners pulling the top plate down and the bottom
// plate up at random nodes. Pair (p, i) joins node i of part p with node i of part p + 1 across
// a smooth random gap; with rigidSupport the bottom plate also rests on a rigid base through
// pairs (i, -1) with their own gaps. So one plate with rigidSupport is a part on a support.
inline Problem plateStackProblem(quint32 seed, int nx, int ny, int parts, int fasteners,
                                 bool rigidSupport)
{
    nyRandomGenerator rng(seed);
    const int N = nx * ny;
    Problem p;
    p.n = parts * N;
    p.blockSizes.assign(size_t(parts), N);
    p.K.assign(size_t(p.n) * p.n, 0.0);
    auto spring = [&p](int a, int b, double k) {
        p.K[size_t(a) * p.n + a] += k;
        p.K[size_t(b) * p.n + b] += k;
        p.K[size_t(a) * p.n + b] -= k;
        p.K[size_t(b) * p.n + a] -= k;
    };
    for (int part = 0; part < parts; ++part) {
        const int o = part * N;
        const double k = 40.0 + 30.0 * part; // lower parts are stiffer
        for (int iy = 0; iy < ny; ++iy)
            for (int ix = 0; ix < nx; ++ix) {
                const int i = o + iy * nx + ix;
                if (ix + 1 < nx)
                    spring(i, i + 1, k);
                if (iy + 1 < ny)
                    spring(i, i + nx, k);
                p.K[size_t(i) * p.n + i] += ix == 0 ? 1000.0 : 0.01;
            }
    }
    p.f.assign(size_t(p.n), 0.02); // the weight of every plate
    const int bottom = (parts - 1) * N;
    for (int k = 0; k < fasteners; ++k) {
        const int i = rng.draw() % N;
        p.f[i] += 10.0;
        if (parts > 1)
            p.f[bottom + i] -= 10.0;
    }
    auto addGaps = [&](int top, int below) {
        const double ax = uniform(rng, 0.5, 2.0), ay = uniform(rng, 0.5, 2.0);
        const double px = uniform(rng, 0.0, 6.3), py = uniform(rng, 0.0, 6.3);
        for (int iy = 0; iy < ny; ++iy)
            for (int ix = 0; ix < nx; ++ix) {
                const int i = iy * nx + ix;
                const double gap = 0.05 + 0.04 * std::sin(ax * ix / nx * 6.3 + px) *
                                              std::cos(ay * iy / ny * 6.3 + py);
                p.pairs.push_back({top + i, below < 0 ? -1 : below + i});
                p.c.push_back(-gap);
            }
    };
    for (int part = 0; part + 1 < parts; ++part)
        addGaps(part * N, (part + 1) * N);
    if (rigidSupport)
        addGaps(bottom, -1);
    return p;
}

// The inverse of a dense non-singular matrix (row-major s x s).
inline std::vector<double> inverse(int s, const std::vector<double>& A)
{
    std::vector<double> out(size_t(s) * s, 0.0);
    for (int j = 0; j < s; ++j) {
        std::vector<double> e(size_t(s), 0.0);
        e[j] = 1.0;
        solveDense(s, A, e, 0.0);
        for (int i = 0; i < s; ++i)
            out[size_t(i) * s + j] = e[i];
    }
    return out;
}

// The dense data of the dual and the relative form of a problem with m constraints:
// Q = B C B^T (C = K^-1), the dual linear term c + B C f, the relative rigidity Kr = Q^-1 and
// the relative linear term Kr B C f.
struct Forms
{
    int m = 0;
    std::vector<double> Q, dualLinear, Kr, relativeLinear;
};

inline Forms forms(const Problem& p)
{
    const int n = p.n, m = int(p.pairs.size());
    const std::vector<double> C = inverse(n, p.K);
    std::vector<double> Cf(size_t(n), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            Cf[i] += C[size_t(i) * n + j] * p.f[j];
    Forms out;
    out.m = m;
    out.Q.assign(size_t(m) * m, 0.0);
    out.dualLinear.resize(size_t(m));
    std::vector<double> BCf(static_cast<size_t>(m));
    for (int d = 0; d < m; ++d) {
        // column d of Q: B C (e_a - e_b)
        std::vector<double> col(size_t(n), 0.0);
        const Pair& q = p.pairs[d];
        for (int k = 0; k < n; ++k) {
            if (q.first >= 0)
                col[k] += C[size_t(k) * n + q.first];
            if (q.second >= 0)
                col[k] -= C[size_t(k) * n + q.second];
        }
        for (int j = 0; j < m; ++j)
            out.Q[size_t(j) * m + d] = slack(p.pairs[j], 0.0, col.data());
        BCf[d] = slack(q, 0.0, Cf.data());
        out.dualLinear[d] = p.c[d] + BCf[d];
    }
    out.Kr = inverse(m, out.Q);
    out.relativeLinear.assign(size_t(m), 0.0);
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < m; ++k)
            out.relativeLinear[i] += out.Kr[size_t(i) * m + k] * BCf[k];
    return out;
}

} // namespace nyQpReference
