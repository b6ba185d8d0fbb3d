#include "solvers/nyBoundConstrainedQp.h"

#include "solvers/nyGpmKernels.h"

#include "nyQpReference.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <vector>

namespace {

constexpr double none = nyGpmNoBound;

nyDenseMatrix denseMatrix(int m, const std::vector<double>& values)
{
    nyDenseMatrix A(m, m);
    A.data = values;
    return A;
}

// A random box problem: SPD matrix, linear term, and for every variable no bound, a lower, an
// upper, both, or (one in seven) a fixed value.
struct BoxProblem
{
    nyDenseMatrix A;
    std::vector<double> b, l, u;
};

BoxProblem randomBoxProblem(quint32 seed, int m)
{
    nyRandomGenerator rng(seed);
    BoxProblem p{denseMatrix(m, nyQpReference::randomSpdBlock(rng, m)), {}, {}, {}};
    for (int i = 0; i < m; ++i) {
        p.b.push_back(nyQpReference::uniform(rng, -2.0, 2.0));
        const double lo = nyQpReference::uniform(rng, -1.0, 0.5);
        const double hi = lo + nyQpReference::uniform(rng, 0.1, 1.0);
        switch (rng.draw() % 7) {
        case 0:
            p.l.push_back(-none);
            p.u.push_back(none);
            break;
        case 1:
            p.l.push_back(lo);
            p.u.push_back(none);
            break;
        case 2:
            p.l.push_back(-none);
            p.u.push_back(hi);
            break;
        case 3:
            p.l.push_back(lo);
            p.u.push_back(lo);
            break;
        default:
            p.l.push_back(lo);
            p.u.push_back(hi);
        }
    }
    return p;
}

// The box problem as a contact problem of the reference: z_i >= l_i is the pair (i, -1) with
// right-hand side l_i, z_i <= u_i the pair (-1, i) with -u_i.
nyQpReference::Solution referenceSolution(const BoxProblem& p)
{
    const int m = p.A.rows;
    nyQpReference::Problem q;
    q.n = m;
    q.blockSizes = {m};
    q.K = p.A.data;
    q.f = p.b;
    for (int i = 0; i < m; ++i) {
        if (p.l[size_t(i)] != -none) {
            q.pairs.push_back({i, -1});
            q.c.push_back(p.l[size_t(i)]);
        }
        if (p.u[size_t(i)] != none) {
            q.pairs.push_back({-1, i});
            q.c.push_back(-p.u[size_t(i)]);
        }
    }
    return nyQpReference::solveByEnumeration(q, 1e-10);
}

// The active list that the core must give for a point z: every variable at a bound.
std::vector<int> boundsReached(const BoxProblem& p, const std::vector<double>& z)
{
    const int m = p.A.rows;
    std::vector<int> list;
    for (int i = 0; i < m; ++i) {
        if (p.u[size_t(i)] - p.l[size_t(i)] < 1e-10) {
            double g = p.b[size_t(i)];
            for (int j = 0; j < m; ++j)
                g += p.A.at(i, j) * z[size_t(j)];
            list.push_back(g < 0.0 ? i + m : i);
            continue;
        }
        if (std::fabs(z[size_t(i)] - p.l[size_t(i)]) <= 1e-10)
            list.push_back(i);
        if (std::fabs(z[size_t(i)] - p.u[size_t(i)]) <= 1e-10)
            list.push_back(i + m);
    }
    return list;
}

} // namespace

TEST(nyGpmKernels, StartPointRules)
{
    struct Case
    {
        const char* name;
        std::vector<double> b, l, u, expected;
    };
    const std::vector<Case> cases = {
        {"no bounds, no linear term: zero",
         {0.0, 1e-12, -1e-12},
         {-none, -none, -none},
         {none, none, none},
         {0.0, 0.0, 0.0}},
        {"zero in every box, no linear term: zero",
         {0.0, 0.0, 0.0},
         {-1.0, -none, 0.0},
         {2.0, 3.0, none},
         {0.0, 0.0, 0.0}},
        {"zero in every box, a linear term: the bounds, upper before lower",
         {0.0, 2e-12, 0.0},
         {-1.0, -none, -2.0, -none},
         {2.0, 3.0, none, none},
         {2.0, 3.0, -2.0, 0.0}},
        {"zero outside a box: the bounds", {0.0, 0.0}, {0.5, -none}, {none, none}, {0.5, 0.0}},
        {"zero above an upper bound", {0.0, 0.0}, {-none, -3.0}, {-0.25, 1.0}, {-0.25, 1.0}},
    };
    for (const Case& c : cases) {
        const int m = int(c.l.size());
        std::vector<double> b = c.b;
        b.resize(size_t(m), 0.0);
        std::vector<double> z(size_t(m), 42.0);
        gpmStartPoint(m, b.data(), c.l.data(), c.u.data(), z.data());
        EXPECT_EQ(z, c.expected) << c.name;
    }
}

TEST(nyBoundConstrainedQp, ConvergedAtStartMakesNoTrial)
{
    // Without bounds and linear term the start point 0 is the solution: no trial, no list.
    {
        const nyDenseMatrix A = denseMatrix(2, {2.0, 1.0, 1.0, 2.0});
        std::vector<double> z;
        std::vector<int> active = {7};
        int trials = -1;
        EXPECT_TRUE(solveBoundConstrainedQp(1e-9, A, {0.0, 1e-13}, {-none, -none}, {none, none}, z,
                                            active, nullptr, &trials));
        EXPECT_EQ(trials, 0);
        EXPECT_EQ(z, std::vector<double>({0.0, 0.0}));
        EXPECT_TRUE(active.empty());
    }
    // Started at its bounds with the gradient pointing out of the box (variable 0 at its lower
    // bound, variable 1 at its upper bound with zero gradient): converged at once, and the
    // list names both bounds.
    {
        const nyDenseMatrix A = denseMatrix(2, {1.0, 0.0, 0.0, 1.0});
        std::vector<double> z;
        std::vector<int> active;
        int trials = -1;
        EXPECT_TRUE(solveBoundConstrainedQp(1e-9, A, {1.0, -1.0}, {0.0, -none}, {none, 1.0}, z,
                                            active, nullptr, &trials));
        EXPECT_EQ(trials, 0);
        EXPECT_EQ(z, std::vector<double>({0.0, 1.0}));
        EXPECT_EQ(active, std::vector<int>({0, 3}));
    }
}

TEST(nyBoundConstrainedQp, FixedVariableListedOnce)
{
    // Variable 0 is fixed at 0.5; its gradient b_0 + 0.5 decides its side. A gradient of
    // exactly 0 lists it as lower after convergence and as upper on the exit through the trial
    // limit (tolerance 0 can never be met).
    struct Case
    {
        double b0;
        double tolerance;
        bool converged;
        int expected;
    };
    const nyDenseMatrix A = denseMatrix(2, {1.0, 0.0, 0.0, 1.0});
    for (const Case& c : {Case{1.0, 1e-9, true, 0}, Case{-1.0, 1e-9, true, 2},
                          Case{-0.5, 1e-9, true, 0}, Case{-0.5, 0.0, false, 2}}) {
        std::vector<double> z;
        std::vector<int> active;
        EXPECT_EQ(solveBoundConstrainedQp(c.tolerance, A, {c.b0, -0.25}, {0.5, -none}, {0.5, none},
                                          z, active),
                  c.converged)
            << c.b0;
        EXPECT_EQ(active, std::vector<int>({c.expected})) << c.b0;
        EXPECT_EQ(z[0], 0.5);
        EXPECT_NEAR(z[1], 0.25, 1e-9);
    }
}

// Two free variables: the conjugate-gradient step may make no iteration (limit 2 / 3 = 0), its
// zero direction is taken as a trial that does not move, and the second trial solves the
// problem exactly from the factor.
TEST(nyBoundConstrainedQp, SmallFreeSetSwitchesToTheFactor)
{
    const nyDenseMatrix A = denseMatrix(2, {2.0, 1.0, 1.0, 2.0});
    std::vector<double> z;
    std::vector<int> active;
    int trials = 0;
    EXPECT_TRUE(solveBoundConstrainedQp(1e-9, A, {-1.0, -1.0}, {-none, -none}, {none, none}, z,
                                        active, nullptr, &trials));
    EXPECT_EQ(trials, 2);
    EXPECT_NEAR(z[0], 1.0 / 3.0, 1e-14);
    EXPECT_NEAR(z[1], 1.0 / 3.0, 1e-14);
    EXPECT_TRUE(active.empty());
}

// Random box problems against the solution found by trying every active set, with the same
// answer bit for bit on 1 and 4 threads.
TEST(nyBoundConstrainedQp, MatchesEnumerationOnRandomBoxes)
{
    const int saved = omp_get_max_threads();
    for (quint32 seed = 1; seed <= 25; ++seed) {
        const int m = 3 + int(seed % 5);
        const BoxProblem p = randomBoxProblem(seed, m);
        const nyQpReference::Solution ref = referenceSolution(p);
        ASSERT_TRUE(ref.found) << seed;
        std::vector<double> zs[2];
        for (int t = 0; t < 2; ++t) {
            omp_set_num_threads(t == 0 ? 1 : 4);
            std::vector<int> active;
            EXPECT_TRUE(solveBoundConstrainedQp(1e-10, p.A, p.b, p.l, p.u, zs[t], active)) << seed;
            EXPECT_EQ(active, boundsReached(p, zs[t])) << seed;
        }
        omp_set_num_threads(saved);
        EXPECT_EQ(zs[0], zs[1]) << seed;
        for (int i = 0; i < m; ++i)
            EXPECT_NEAR(zs[0][size_t(i)], ref.x[size_t(i)], 1e-8)
                << "seed " << seed << " var " << i;
    }
}

// A larger problem runs through the conjugate-gradient regime into the updated factor, meets
// the optimality conditions, and gives the same point bit for bit on 1 and 4 threads.
TEST(nyBoundConstrainedQp, LargerProblemMeetsOptimality)
{
    const int m = 150;
    const BoxProblem p = randomBoxProblem(77, m);
    const int saved = omp_get_max_threads();
    std::vector<double> zs[2];
    for (int t = 0; t < 2; ++t) {
        omp_set_num_threads(t == 0 ? 1 : 4);
        std::vector<int> active;
        int trials = 0;
        ASSERT_TRUE(
            solveBoundConstrainedQp(1e-9, p.A, p.b, p.l, p.u, zs[t], active, nullptr, &trials));
        EXPECT_LT(trials, nyGpmTrialLimit);
    }
    omp_set_num_threads(saved);
    EXPECT_EQ(zs[0], zs[1]);
    const std::vector<double>& z = zs[0];
    for (int i = 0; i < m; ++i) {
        double g = p.b[size_t(i)];
        for (int j = 0; j < m; ++j)
            g += p.A.at(i, j) * z[size_t(j)];
        EXPECT_GE(z[size_t(i)], p.l[size_t(i)]) << i;
        EXPECT_LE(z[size_t(i)], p.u[size_t(i)]) << i;
        // Stationary inside the box; pointing into it at a bound.
        if (z[size_t(i)] > p.l[size_t(i)] && z[size_t(i)] < p.u[size_t(i)]) {
            EXPECT_NEAR(g, 0.0, 1e-7) << i;
        } else if (p.u[size_t(i)] != p.l[size_t(i)] && z[size_t(i)] == p.l[size_t(i)]) {
            EXPECT_GT(g, -1e-7) << i;
        } else if (p.u[size_t(i)] != p.l[size_t(i)]) {
            EXPECT_LT(g, 1e-7) << i;
        }
    }
}

// One variable: minimise 1/2 z^2 + b z with bounds [0, 1] and kink weight w.
TEST(nyBoundConstrainedQp, KinkWeightsOfSoftBounds)
{
    struct Case
    {
        double b, w, expected;
        std::vector<int> active;
    };
    const nyDenseMatrix A = denseMatrix(1, {1.0});
    for (const Case& c : {
             Case{-5.0, -1.0, 1.0, {1}}, // hard: held at the upper bound
             Case{-5.0, 10.0, 1.0, {1}}, // soft, the kink holds: 1 - 5 + 10 > 0
             Case{-5.0, 2.0, 3.0, {}},   // soft, passed: z - 5 + 2 = 0
             Case{5.0, 2.0, -3.0, {}},   // below the lower bound: z + 5 - 2 = 0
             Case{-5.0, 0.0, 5.0, {}},   // exempt from the projection: unconstrained
             Case{-0.5, 2.0, 0.5, {}},   // inside the box the weight plays no part
         }) {
        std::vector<double> z, w = {c.w};
        std::vector<int> active;
        EXPECT_TRUE(solveBoundConstrainedQp(1e-9, A, {c.b}, {0.0}, {1.0}, z, active, &w))
            << c.b << " " << c.w;
        EXPECT_NEAR(z[0], c.expected, 1e-9) << c.b << " " << c.w;
        EXPECT_EQ(active, c.active) << c.b << " " << c.w;
    }
}

// A step of no descent (here an overflowing direction from a nearly singular matrix) cannot
// meet the backtracking test at any length; the retries count as trials, so the run ends
// through the trial limit with the last accepted point instead of looping for ever.
TEST(nyBoundConstrainedQp, BacktrackingEndsAtTheTrialLimit)
{
    const nyDenseMatrix A = denseMatrix(1, {1e-200});
    std::vector<double> z;
    std::vector<int> active;
    int trials = 0;
    EXPECT_FALSE(
        solveBoundConstrainedQp(1e-6, A, {1e200}, {0.0}, {1.0}, z, active, nullptr, &trials));
    EXPECT_EQ(trials, nyGpmTrialLimit + 1);
    EXPECT_EQ(z, std::vector<double>({1.0}));
    EXPECT_EQ(active, std::vector<int>({1}));
}

// A tolerance that can never be met ends through the trial limit, still with the solution.
TEST(nyBoundConstrainedQp, TrialLimitKeepsTheLastAcceptedPoint)
{
    const BoxProblem p = randomBoxProblem(3, 6);
    const nyQpReference::Solution ref = referenceSolution(p);
    std::vector<double> z;
    std::vector<int> active;
    int trials = 0;
    EXPECT_FALSE(solveBoundConstrainedQp(0.0, p.A, p.b, p.l, p.u, z, active, nullptr, &trials));
    EXPECT_EQ(trials, nyGpmTrialLimit + 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(z[size_t(i)], ref.x[size_t(i)], 1e-8);
}

// Two parts of c variables joined pairwise, l_i <= p_i - q_i <= u_i, against enumeration.
TEST(nyBoundConstrainedQp, TwoPartFormMatchesEnumeration)
{
    for (quint32 seed : {2u, 6u, 10u}) {
        const int c = 4;
        const nyQpReference::Problem q = nyQpReference::randomContactProblem(seed, c, c, c);
        nyDenseMatrix K0 = denseMatrix(c, q.block(0)), K1 = denseMatrix(c, q.block(1));
        std::vector<double> l(q.c), u(size_t(c), none);
        u[1] = l[1] + 0.05; // one pair may open only a little
        nyQpReference::Problem r = q;
        r.pairs.push_back({c + 1, 1});
        r.c.push_back(-u[1]);
        const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(r);
        ASSERT_TRUE(ref.found);
        std::vector<double> z;
        std::vector<int> active;
        EXPECT_TRUE(solveTwoPartBoundedQp(1e-10, {&K0, &K1}, q.f, l, u, z, active));
        for (int i = 0; i < 2 * c; ++i)
            EXPECT_NEAR(z[size_t(i)], ref.x[size_t(i)], 1e-8) << seed << " " << i;
        for (int e : active)
            EXPECT_TRUE(e < c || (e >= 2 * c && e < 3 * c)) << e;
    }
}
