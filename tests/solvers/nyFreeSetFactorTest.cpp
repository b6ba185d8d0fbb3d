#include "solvers/nyFreeSetFactor.h"

#include "nyQpReference.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <vector>

namespace {

nyDenseMatrix randomSpdMatrix(quint32 seed, int m)
{
    nyRandomGenerator rng(seed);
    const std::vector<double> K = nyQpReference::randomSpdBlock(rng, m);
    nyDenseMatrix A(m, m);
    A.data = K;
    return A;
}

std::vector<double> randomVector(nyRandomGenerator& rng, int m)
{
    std::vector<double> g(size_t(m), 0.0);
    for (double& v : g)
        v = nyQpReference::uniform(rng, -1.0, 1.0);
    return g;
}

// A_FF d_F = g_F and d_J = 0 to the given accuracy.
void expectSolvesFreeSystem(const nyDenseMatrix& A, const nyGpmBitSet& J,
                            const std::vector<double>& g, const std::vector<double>& d,
                            double tolerance)
{
    const int m = A.rows;
    for (int i = 0; i < m; ++i) {
        if (J.test(i)) {
            EXPECT_EQ(d[size_t(i)], 0.0) << i;
            continue;
        }
        double s = 0.0;
        for (int j = 0; j < m; ++j)
            s += J.test(j) ? 0.0 : A.at(i, j) * d[size_t(j)];
        EXPECT_NEAR(s, g[size_t(i)], tolerance) << i;
    }
}

} // namespace

// After any sequence of variables entering and leaving the active set, the factor brought along
// by rotations equals the factor computed afresh, and both give the same direction.
TEST(nyFreeSetFactor, UpdateEqualsRefactorisation)
{
    const int m = 14;
    const nyDenseMatrix A = randomSpdMatrix(11, m);
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u}) {
        nyRandomGenerator rng(seed);
        nyFreeSetFactor updated(m, &A);
        nyGpmBitSet J(m), previous(m), changed(m);
        std::vector<double> d(size_t(m), 0.0), dFresh(size_t(m), 0.0);
        std::vector<double> g = randomVector(rng, m);
        updated.solve(g.data(), J, nullptr, d.data(), 0.0, false);
        for (int step = 0; step < 12; ++step) {
            previous.copyFrom(J);
            // Toggle one to four variables, sometimes emptying or filling the free set.
            const int toggles = 1 + rng.draw() % 4;
            for (int t = 0; t < toggles; ++t) {
                const int i = rng.draw() % m;
                J.assign(i, !J.test(i));
            }
            if (step == 5)
                for (int i = 0; i < m; ++i)
                    J.set(i);
            changed.setXor(previous, J);
            g = randomVector(rng, m);
            updated.solve(g.data(), J, &changed, d.data(), 0.0, false);

            nyFreeSetFactor fresh(m, &A);
            fresh.solve(g.data(), J, nullptr, dFresh.data(), 0.0, false);
            ASSERT_EQ(updated.factorCount, fresh.factorCount)
                << "seed " << seed << " step " << step;
            for (int r = 0; r < fresh.factorCount; ++r)
                for (int j = 0; j <= r; ++j)
                    ASSERT_NEAR(updated.factorAt(r, j), fresh.factorAt(r, j), 1e-9)
                        << "seed " << seed << " step " << step << " entry " << r << "," << j;
            for (int i = 0; i < m; ++i)
                EXPECT_NEAR(d[size_t(i)], dFresh[size_t(i)], 1e-8);
            expectSolvesFreeSystem(A, J, g, d, 1e-9);
        }
    }
}

// The factorisation splits its rows over the threads; each row is written by one iteration, so
// the factor is the same bit for bit with 1 and 4 threads.
TEST(nyFreeSetFactor, FactorIndependentOfThreadCount)
{
    const int m = 150;
    const nyDenseMatrix A = randomSpdMatrix(5, m);
    nyRandomGenerator rng(9);
    const std::vector<double> g = randomVector(rng, m);
    nyGpmBitSet J(m);
    for (int i = 0; i < m; i += 7)
        J.set(i);
    const int saved = omp_get_max_threads();
    std::vector<std::vector<double>> results;
    for (int threads : {1, 4}) {
        omp_set_num_threads(threads);
        nyFreeSetFactor factor(m, &A);
        std::vector<double> d(size_t(m), 0.0);
        factor.solve(g.data(), J, nullptr, d.data(), 0.0, false);
        results.push_back(factor.factor);
        results.push_back(d);
    }
    omp_set_num_threads(saved);
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[1], results[3]);
}

TEST(nyFreeSetFactor, ConjugateGradientDirections)
{
    // Fewer than three free variables: the iteration limit k / 3 is 0, so the first iteration
    // is refused, counted, and the direction is zero.
    {
        const nyDenseMatrix A = randomSpdMatrix(3, 4);
        nyFreeSetFactor factor(4, &A);
        nyGpmBitSet J(4);
        J.set(0);
        J.set(2);
        const std::vector<double> g = {0.3, -1.0, 0.7, 2.0};
        std::vector<double> d(4, 99.0);
        EXPECT_EQ(factor.solve(g.data(), J, nullptr, d.data(), 0.01, false), 1);
        EXPECT_EQ(d, std::vector<double>(4, 0.0));
    }
    // A diagonal matrix is the identity after Jacobi scaling: one iteration gives the exact
    // direction, after which the residual is below the tolerance.
    {
        const int m = 9;
        nyDenseMatrix A(m, m);
        for (int i = 0; i < m; ++i)
            A.at(i, i) = 1.0 + i;
        nyFreeSetFactor factor(m, &A);
        nyGpmBitSet J(m);
        J.set(4);
        std::vector<double> g(size_t(m), 0.0), d(size_t(m), 0.0);
        for (int i = 0; i < m; ++i)
            g[size_t(i)] = 0.5 * (i - 3);
        EXPECT_EQ(factor.solve(g.data(), J, nullptr, d.data(), 1e-20, false), 1);
        expectSolvesFreeSystem(A, J, g, d, 1e-14);
    }
    // A general matrix: conjugate gradients approach the exact direction as far as the limit
    // of k / 3 iterations allows; continuing (keep) improves on it.
    {
        const int m = 30;
        const nyDenseMatrix A = randomSpdMatrix(8, m);
        nyRandomGenerator rng(4);
        const std::vector<double> g = randomVector(rng, m);
        nyGpmBitSet J(m);
        std::vector<double> exact(size_t(m), 0.0), d(size_t(m), 0.0);
        nyFreeSetFactor direct(m, &A);
        direct.solve(g.data(), J, nullptr, exact.data(), 0.0, false);
        nyFreeSetFactor cg(m, &A);
        auto error = [&] {
            double e = 0.0;
            for (int i = 0; i < m; ++i)
                e += (d[size_t(i)] - exact[size_t(i)]) * (d[size_t(i)] - exact[size_t(i)]);
            return std::sqrt(e);
        };
        EXPECT_EQ(cg.solve(g.data(), J, nullptr, d.data(), 1e-30, false), m / 3 + 1);
        const double first = error();
        cg.solve(g.data(), J, nullptr, d.data(), 1e-30, true);
        EXPECT_LT(error(), first);
    }
}
