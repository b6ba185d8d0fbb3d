/*
 * Checks the preconditioned conjugate gradient solver on symmetric systems stored as a packed
 * lower triangle. The cases cover one unknown, a system that is already solved, the symmetric
 * product, tight and loose tolerances on random SPD systems from the reference helpers, and the
 * iteration cap. Two preconditioners are defined here: a scaled identity that counts its calls,
 * and a cyclic shift that is not symmetric. The solver is built with the size, two tolerances and
 * a preconditioner, and each test sets the preconditioner's n to the system size first.
 */
#include "solvers/nyPcgSolver.h"

#include "nyQpReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// z = scale * r: the identity, or a scaled one that keeps r^T z large.
class ScaledIdentity : public nyAbstractPreconditioner
{
public:
    explicit ScaledIdentity(double scale = 1.0) : m_scale(scale) {}
    void setShift(double) override {}
    // Every call bumps applied, and the tight-tolerance test compares that count with the solver's
    // iterations.
    void apply(const double* r, double* z) override
    {
        for (int i = 0; i < n; ++i)
            z[i] = m_scale * r[i];
        ++applied;
    }
    // apply takes no size, so the test must set n to the system size; left at 0, apply writes
    // nothing to z.
    int n = 0;
    int applied = 0;

private:
    double m_scale;
};

// z_i = r_(i+1 mod n): not symmetric, so conjugate gradients lose their footing.
class CyclicShift : public nyAbstractPreconditioner
{
public:
    void setShift(double) override {}
    void apply(const double* r, double* z) override
    {
        for (int i = 0; i < n; ++i)
            z[i] = r[(i + 1) % n];
    }
    int n = 0;
};

// Packed lower triangle of a dense symmetric row-major matrix.
std::vector<double> packLower(int n, const std::vector<double>& A)
{
    std::vector<double> out;
    // Row i gives entries 0..i, so for n = 3 the order is A00, A10, A11, A20, A21, A22, the layout
    // symmetricProduct reads.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            out.push_back(A[size_t(i) * n + j]);
    return out;
}

} // namespace

TEST(nyPcgSolver, OneVariableStopsAfterTheBreakdownOfTheSecondIteration)
{
    ScaledIdentity identity;
    identity.n = 1;
    nyPcgSolver pcg(1, 10.0, 1.0, &identity);
    const double A[] = {4.0}, b[] = {8.0};
    double x[] = {0.0};
    pcg.solve(A, b, x);
    // The first step already lands on x = 8 / 4 = 2, and only that step is counted.
    EXPECT_DOUBLE_EQ(x[0], 2.0);
    EXPECT_EQ(pcg.iterations, 1);
}

TEST(nyPcgSolver, SolvedSystemLeavesXUnchanged)
{
    ScaledIdentity identity;
    identity.n = 2;
    nyPcgSolver pcg(2, 10.0, 1.0, &identity);
    const double A[] = {2.0, 1.0, 3.0}; // [[2, 1], [1, 3]]
    double x[] = {1.0, -1.0};
    const double b[] = {1.0, -2.0};
    // Here b - A x is (1 - (2 - 1), -2 - (1 - 3)) = (0, 0), so the loop never runs and x keeps its
    // exact values.
    pcg.solve(A, b, x);
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(x[1], -1.0);
    EXPECT_EQ(pcg.iterations, 0);
}

TEST(nyPcgSolver, SymmetricProductUsesBothTriangles)
{
    // [[1, 2, 4], [2, 3, 5], [4, 5, 6]] times (1, 10, 100)
    const double A[] = {1, 2, 3, 4, 5, 6};
    const double x[] = {1, 10, 100};
    double y[3];
    nyPcgSolver::symmetricProduct(3, A, x, y);
    // Each row uses the stored lower part and its mirror: 1 + 20 + 400 = 421, 2 + 30 + 500 = 532,
    // 4 + 50 + 600 = 654.
    EXPECT_DOUBLE_EQ(y[0], 421.0);
    EXPECT_DOUBLE_EQ(y[1], 532.0);
    EXPECT_DOUBLE_EQ(y[2], 654.0);
}

TEST(nyPcgSolver, TightTolerancesSolveARandomSpdSystem)
{
    nyRandomGenerator rng(7);
    const int n = 30;
    const std::vector<double> A = nyQpReference::randomSpdBlock(rng, n);
    std::vector<double> xTrue(n), b(n, 0.0);
    for (double& v : xTrue)
        v = nyQpReference::uniform(rng, -1.0, 1.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            b[i] += A[size_t(i) * n + j] * xTrue[j];
    const std::vector<double> lower = packLower(n, A);

    ScaledIdentity identity;
    identity.n = n;
    nyPcgSolver pcg(n, 1e-24, 1e-14, &identity);
    std::vector<double> x(n, 0.0);
    pcg.solve(lower.data(), b.data(), x.data());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(x[i], xTrue[i], 1e-8) << i;
    EXPECT_GT(pcg.iterations, 1);
    // Applied once before the loop and once per completed iteration.
    EXPECT_EQ(identity.applied, pcg.iterations + 1);
}

TEST(nyPcgSolver, LooseTolerancesStopEarly)
{
    nyRandomGenerator rng(8);
    const int n = 40;
    const std::vector<double> A = nyQpReference::randomSpdBlock(rng, n);
    const std::vector<double> lower = packLower(n, A);
    std::vector<double> b(n, 1.0);
    ScaledIdentity identity;
    identity.n = n;
    nyPcgSolver tight(n, 1e-24, 1e-14, &identity);
    std::vector<double> x(n, 0.0);
    tight.solve(lower.data(), b.data(), x.data());
    // The same identity serves both solvers, so its applied count is not checked here.
    nyPcgSolver loose(n, 1e10, 1e10, &identity);
    std::fill(x.begin(), x.end(), 0.0);
    loose.solve(lower.data(), b.data(), x.data());
    EXPECT_EQ(loose.iterations, 0); // the first step already passes both tests
    EXPECT_LT(loose.iterations, tight.iterations);
}

TEST(nyPcgSolver, IterationCapIsMaxOfThreeNAndThousandPlusOne)
{
    // A non-symmetric preconditioner (a cyclic shift) keeps the iteration from converging, and
    // tolerance 0 never passes: only the cap stops the solve.
    nyRandomGenerator rng(9);
    const int n = 10;
    const std::vector<double> lower = packLower(n, nyQpReference::randomSpdBlock(rng, n));
    std::vector<double> b(n);
    for (double& v : b)
        v = nyQpReference::uniform(rng, -1.0, 1.0);
    CyclicShift shift;
    shift.n = n;
    nyPcgSolver pcg(n, 0.0, 0.0, &shift);
    std::vector<double> x(n, 0.0);
    pcg.solve(lower.data(), b.data(), x.data());
    // With n = 10, three n is 30, far below the other bound, so the cap gives 1001 iterations.
    EXPECT_EQ(pcg.iterations, 1001);
}
