#include "nyActiveSetFixture.h"

#include <omp.h>

using nyQpReference::Pair;

TEST(ActiveSetSolve, UnconstrainedMinimumWhenNothingIsViolated)
{
    // Two parts with generous gaps: the free minimum x = -K^-1 f violates nothing.
    nyQpReference::Problem p = nyQpReference::randomContactProblem(11, 4, 3, 3);
    for (double& c : p.c)
        c = -1e3;
    nyAsmCase a(p);
    ASSERT_EQ(a.solve(), nyASM_CONVERGED);
    EXPECT_EQ(a.q, 0);
    std::vector<double> expected(p.f);
    for (double& v : expected)
        v = -v;
    ASSERT_TRUE(nyQpReference::solveDense(p.n, p.K, expected));
    for (int i = 0; i < p.n; ++i)
        EXPECT_NEAR(a.x[i], expected[i], 1e-12 * (1.0 + std::fabs(expected[i]))) << i;
}

TEST(ActiveSetSolve, OneVariableAddsItsConstraintWithAFullStep)
{
    // K = 1, f = 0, x_0 >= 1
    nyAsmCase a(makeProblem({1}, {1.0}, {0.0}, {{0, -1}}, {1.0}));
    ASSERT_EQ(a.solve(), nyASM_CONVERGED);
    EXPECT_DOUBLE_EQ(a.x[0], 1.0);
    ASSERT_EQ(a.q, 1);
    EXPECT_EQ(a.active[0], 0);
    EXPECT_DOUBLE_EQ(a.values[0], 1.0);
    EXPECT_EQ(a.failed, -1);
}

TEST(ActiveSetSolve, InsignificantViolationsAreNotSelected)
{
    struct Case
    {
        const char* what;
        double f, c;
        int q; // active constraints expected
    };
    // x = -f unconstrained; the constraint is x_0 >= c.
    const Case cases[] = {
        {"below the tolerance", 0.0, 1e-11, 0},
        {"just above the tolerance", 0.0, 1e-9, 1},
        {"lost against a term of 1e20", -1e20, 1e20 + 16384.0, 0},
        {"significant against a term of 1e20", -1e20, 1e20 + 1048576.0, 1},
    };
    for (const Case& c : cases) {
        nyAsmCase a(makeProblem({1}, {1.0}, {c.f}, {{0, -1}}, {c.c}));
        ASSERT_EQ(a.solve(), nyASM_CONVERGED) << c.what;
        EXPECT_EQ(a.q, c.q) << c.what;
        EXPECT_DOUBLE_EQ(a.x[0], c.q ? c.c : -c.f) << c.what;
    }
}

TEST(ActiveSetSolve, ConstraintThatCannotBeAddedIsAFailureEvenAtIndexZero)
{
    // x = 5 unconstrained; constraint 1 (x <= 0) is added first, then constraint 0 (x >= 1)
    // has no free direction and no multiplier to release.
    nyAsmCase a(makeProblem({1}, {1.0}, {-5.0}, {{0, -1}, {-1, 0}}, {1.0, 0.0}));
    EXPECT_EQ(a.solve(), nyASM_INFEASIBLE);
    EXPECT_EQ(a.failed, 0);
    ASSERT_EQ(a.q, 1);
    EXPECT_EQ(a.active[0], 1);

    // A constraint with no variable on either side cannot be added either.
    nyAsmCase b(makeProblem({1}, {1.0}, {0.0}, {{-1, -1}}, {1.0}));
    EXPECT_EQ(b.solve(), nyASM_INFEASIBLE);
    EXPECT_EQ(b.failed, 0);
    EXPECT_EQ(b.q, 0);
}

TEST(ActiveSetSolve, BadInputChangesNothing)
{
    nyAsmCase a(makeProblem({2}, {2.0, 0.0, 0.0, 2.0}, {1.0, 1.0}, {{0, 2}}, {0.0}));
    const std::vector<double> inverseBefore = a.inverse.data;
    EXPECT_EQ(a.solve(), nyASM_BAD_INPUT);
    EXPECT_EQ(a.inverse.data, inverseBefore);

    // A warm start naming a constraint twice.
    nyAsmCase b(makeProblem({2}, {2.0, 0.0, 0.0, 2.0}, {1.0, 1.0}, {{0, -1}, {1, -1}}, {0.0, 0.0}));
    b.q = 2;
    b.active = {1, 1};
    b.values = {0.0, 0.0};
    EXPECT_EQ(b.solve(false), nyASM_BAD_INPUT);
}

TEST(ActiveSetSolve, SmallRandomContactProblemsAgreeWithEnumeration)
{
    struct Shape
    {
        int n0, n1, contacts;
    };
    const Shape shapes[] = {{3, 0, 3}, {5, 4, 4}, {6, 6, 6}, {8, 5, 5}, {4, 7, 4}};
    int constrained = 0;
    for (quint32 seed = 1; seed <= 12; ++seed) {
        const Shape& s = shapes[seed % 5];
        const nyQpReference::Problem p =
            nyQpReference::randomContactProblem(seed, s.n0, s.n1, s.contacts);
        const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(p);
        ASSERT_TRUE(ref.found) << seed;
        nyAsmCase a(p);
        ASSERT_EQ(a.solve(), nyASM_CONVERGED) << seed;
        EXPECT_EQ(a.q, int(ref.active.size())) << seed;
        constrained += a.q > 0;
        for (int i = 0; i < p.n; ++i)
            EXPECT_NEAR(a.x[i], ref.x[i], 1e-8 * (1.0 + std::fabs(ref.x[i]))) << seed;
        const std::vector<double> lambda = a.multipliers();
        for (size_t i = 0; i < lambda.size(); ++i)
            EXPECT_NEAR(lambda[i], ref.lambda[i], 1e-8 * (1.0 + std::fabs(ref.lambda[i]))) << seed;
        EXPECT_LE(a.kktError(), 1e-8 * a.scale()) << seed;
    }
    EXPECT_GT(constrained, 6); // the generator produces contact, not free floating
}

namespace {

// A random problem whose constraints pull in all directions: pairs of random orientation,
// right-hand sides of both signs. Its optimum often needs constraints that were added on the
// way to be dropped again, some constraints are dependent on others, and some problems are
// infeasible.
nyQpReference::Problem randomMixedProblem(quint32 seed, int n0, int n1, int m)
{
    nyQpReference::Problem p = nyQpReference::randomContactProblem(seed, n0, n1, 0);
    nyRandomGenerator rng(seed * 7919u + 1u);
    for (double& f : p.f)
        f = nyQpReference::uniform(rng, -2.0, 2.0);
    while (int(p.pairs.size()) < m) {
        const int a = int(nyQpReference::uniform(rng, -1.0, double(p.n)));
        const int b = int(nyQpReference::uniform(rng, -1.0, double(p.n)));
        if (a == b)
            continue;
        p.pairs.push_back({a, b});
        p.c.push_back(nyQpReference::uniform(rng, -0.6, 0.6));
    }
    return p;
}

} // namespace

TEST(ActiveSetSolve, MixedRandomProblemsAgreeWithEnumerationOrAreInfeasible)
{
    int solved = 0, infeasible = 0;
    for (quint32 seed = 1; seed <= 40; ++seed) {
        const nyQpReference::Problem p = randomMixedProblem(seed, 4 + seed % 3, 3, 7 + seed % 4);
        const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(p);
        nyAsmCase a(p);
        const int result = a.solve();
        if (!ref.found) {
            EXPECT_EQ(result, nyASM_INFEASIBLE) << seed << " kkt " << a.kktError() << " q " << a.q;
            EXPECT_GE(a.failed, 0) << seed;
            ++infeasible;
            continue;
        }
        ASSERT_EQ(result, nyASM_CONVERGED) << seed;
        ++solved;
        for (int i = 0; i < p.n; ++i)
            EXPECT_NEAR(a.x[i], ref.x[i], 1e-8 * (1.0 + std::fabs(ref.x[i]))) << seed;
        EXPECT_LE(a.kktError(), 1e-8 * a.scale()) << seed;
    }
    EXPECT_GT(solved, 10);
    EXPECT_GT(infeasible, 2);
}

TEST(ActiveSetSolve, MediumContactProblemsMeetTheKktConditions)
{
    for (quint32 seed : {3u, 29u}) {
        const nyQpReference::Problem p = nyQpReference::randomContactProblem(seed, 60, 50, 45);
        nyAsmCase a(p);
        ASSERT_EQ(a.solve(), nyASM_CONVERGED) << seed;
        EXPECT_GT(a.q, 3) << seed;
        EXPECT_LE(a.kktError(), 1e-8 * a.scale()) << seed;
    }
}

TEST(ActiveSetSolve, DependentConstraintsAndDroppedMultipliers)
{
    // Three parts stacked on one variable each and linked by redundant pairs: constraint 2
    // (x0 - x2 >= 2) is implied by 0 and 1 when they are active, and pushing the middle
    // part the other way makes multipliers change sign along the way.
    const std::vector<double> K = {2, 0, 0, 0, 3, 0, 0, 0, 1};
    const std::vector<Pair> pairs = {{0, 1}, {1, 2}, {0, 2}, {1, -1}, {-1, 2}};
    for (const std::vector<double>& f :
         {std::vector<double>{1.0, -2.0, 0.5}, std::vector<double>{3.0, 0.0, -3.0},
          std::vector<double>{-1.0, 4.0, 2.0}}) {
        const nyQpReference::Problem p =
            makeProblem({1, 1, 1}, K, f, pairs, {1.0, 1.0, 2.0, -0.5, -3.0});
        const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(p);
        ASSERT_TRUE(ref.found);
        nyAsmCase a(p);
        ASSERT_EQ(a.solve(), nyASM_CONVERGED) << f[0];
        for (int i = 0; i < p.n; ++i)
            EXPECT_NEAR(a.x[i], ref.x[i], 1e-10) << f[0];
        EXPECT_LE(a.kktError(), 1e-10 * a.scale()) << f[0];
    }
}

TEST(ActiveSetSolve, WarmStartAfterChangingOneLoadGivesTheColdResult)
{
    const nyQpReference::Problem p = nyQpReference::randomContactProblem(7, 9, 8, 8);
    nyAsmCase warm(p);
    ASSERT_EQ(warm.solve(), nyASM_CONVERGED);
    ASSERT_GT(warm.q, 0);

    // Change one load and restart from the working factors and active set of the first run.
    warm.p.f[2] += 0.7;
    std::fill(warm.x.begin(), warm.x.end(), 0.0);
    ASSERT_EQ(warm.solve(false), nyASM_CONVERGED);

    nyAsmCase cold(warm.p);
    ASSERT_EQ(cold.solve(), nyASM_CONVERGED);
    EXPECT_EQ(warm.q, cold.q);
    for (int i = 0; i < p.n; ++i)
        EXPECT_NEAR(warm.x[i], cold.x[i], 1e-9 * (1.0 + std::fabs(cold.x[i]))) << i;
    const std::vector<double> lw = warm.multipliers(), lc = cold.multipliers();
    for (size_t i = 0; i < lw.size(); ++i)
        EXPECT_NEAR(lw[i], lc[i], 1e-9 * (1.0 + std::fabs(lc[i]))) << i;
}

namespace {

// One part of n nodes on a rigid base (pair (i, -1) for every node, as the bounds of the dual
// form), stiffened on the diagonal and loaded so that its free displacement lies between 1 and
// 2 below the base at every node: most nodes end on the base.
nyQpReference::Problem pressedOnBase(quint32 seed, int n)
{
    nyQpReference::Problem p = nyQpReference::randomContactProblem(seed, n, 0, n);
    for (int i = 0; i < n; ++i)
        p.K[size_t(i) * n + i] += n;
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j)
            s += p.K[size_t(i) * n + j] * (1.0 + 0.25 * (j * 7 % 5));
        p.f[i] = s;
    }
    return p;
}

} // namespace

TEST(ActiveSetSolve, ResultDoesNotDependOnTheThreadCount)
{
    // Two stacked parts (few active), and one part on a rigid base (most active: the run ends
    // with rotations of the whole factor), both large enough for the parallel loops.
    for (const nyQpReference::Problem& p :
         {nyQpReference::randomContactProblem(5, 150, 140, 120), pressedOnBase(5, 300)}) {
        const int previous = omp_get_max_threads();
        std::vector<double> x[2];
        int q[2];
        for (int t = 0; t < 2; ++t) {
            omp_set_num_threads(t == 0 ? 1 : 4);
            nyAsmCase a(p);
            EXPECT_EQ(a.solve(), nyASM_CONVERGED) << p.n;
            EXPECT_LE(a.kktError(), 1e-8 * a.scale()) << p.n;
            x[t] = a.x;
            q[t] = a.q;
        }
        omp_set_num_threads(previous);
        EXPECT_EQ(q[0], q[1]) << p.n;
        if (p.blockSizes.size() == 1) {
            EXPECT_GT(2 * q[0], p.n);
        }
        for (int i = 0; i < p.n; ++i)
            EXPECT_NEAR(x[0][i], x[1][i], 1e-10 * (1.0 + std::fabs(x[0][i]))) << p.n << " " << i;
    }
}

namespace {

// The overlapped problem as a plain dense reference: block ob begins s variables before the
// end of block ob - 1; the s x s leading corner of block ob is not used.
nyQpReference::Problem assembleOverlap(const std::vector<int>& sizes,
                                       const std::vector<std::vector<double>>& blocks, int ob,
                                       int s)
{
    nyQpReference::Problem p;
    std::vector<int> offsets;
    int offset = 0;
    for (size_t b = 0; b < sizes.size(); ++b) {
        if (int(b) == ob)
            offset -= s;
        offsets.push_back(offset);
        offset += sizes[b];
    }
    p.n = offset;
    p.blockSizes = {p.n};
    p.K.assign(size_t(p.n) * p.n, 0.0);
    for (size_t b = 0; b < sizes.size(); ++b) {
        const int d = sizes[b], o = offsets[b];
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j)
                if (!(int(b) == ob && i < s && j < s))
                    p.K[size_t(o + i) * p.n + o + j] += blocks[b][size_t(i) * d + j];
    }
    return p;
}

} // namespace

TEST(ActiveSetSolve, OverlapVariantSolvesTheOverlappedProblem)
{
    nyRandomGenerator rng(77);
    const std::vector<int> sizes = {5, 6, 4};
    const int ob = 1;
    for (int s : {0, 2}) {
        std::vector<std::vector<double>> raw;
        nyMatrixList list;
        for (int d : sizes) {
            raw.push_back(nyQpReference::randomSpdBlock(rng, d));
            nyDenseMatrix m(d, d);
            m.data = raw.back();
            list.add(std::move(m));
        }
        nyQpReference::Problem p = assembleOverlap(sizes, raw, ob, s);
        const int n = p.n;
        nyRandomGenerator loads(5 + s);
        p.f.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            p.f[i] = nyQpReference::uniform(loads, -1.0, 1.0);
        for (int i = 0; i < n; i += 2) {
            p.pairs.push_back({i, i + 1 < n ? i + 1 : -1});
            p.c.push_back(-nyQpReference::uniform(loads, 0.0, 0.3));
        }
        p.pairs.push_back({-1, 3});
        p.c.push_back(-0.05);
        const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(p);
        ASSERT_TRUE(ref.found) << s;

        nyDenseMatrix packed = nyDenseMatrix::packed(n);
        nyDenseMatrix inverse(n, n);
        ASSERT_EQ(choleskyBlocksOverlap(sizes, list.list, packed, s, ob), 0);
        invertPackedFactorOverlap(sizes, packed, inverse, s, ob);
        std::vector<nyNodePair> pairs;
        for (const auto& pr : p.pairs)
            pairs.push_back({pr.first, pr.second});
        std::vector<double> x;
        std::vector<int> active;
        std::vector<double> values;
        int q = 0;
        ASSERT_EQ(activeSetSolveOverlap(n, int(pairs.size()), pairs, p.c, p.f, list.list, sizes,
                                        packed, inverse, x, q, active, values, s, ob),
                  nyASM_CONVERGED)
            << s;
        EXPECT_EQ(q, int(ref.active.size())) << s;
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(x[i], ref.x[i], 1e-9 * (1.0 + std::fabs(ref.x[i]))) << s << " " << i;
    }
}

namespace {

// A random problem on one or two random stiffness blocks with a pair of opposite constraints,
// x_a - x_b >= c1 and x_b - x_a >= c2 (b may be -1: one node), c1 + c2 = -width: width < 0
// leaves no common point, width = 0 makes them one equality, width > 0 a narrow band. The
// other constraints join nodes outside the pair, each node at most once, so that they never
// conflict with each other or with the pair.
struct OppositePairCase
{
    nyQpReference::Problem p;
    int first = -1, second = -1; // positions of the opposite constraints
    bool oneNode = false;
};

OppositePairCase oppositePairCase(quint32 seed, int n, double width)
{
    nyRandomGenerator rng(seed);
    const int n0 = n >= 6 && rng.draw() % 2 ? n / 2 : n;
    OppositePairCase out;
    nyQpReference::Problem& p = out.p;
    p = nyQpReference::randomContactProblem(seed, n0, n - n0, 0);
    for (double& f : p.f)
        f = nyQpReference::uniform(rng, -2.0, 2.0);
    const int a = rng.draw() % n;
    int b = rng.draw() % 3 ? rng.draw() % n : -1;
    if (b == a)
        b = -1;
    out.oneNode = b < 0;
    std::vector<int> free;
    for (int i = 0; i < n; ++i)
        if (i != a && i != b)
            free.push_back(i);
    const int others = std::min(int(free.size()) / 2, 1 + rng.draw() % 4);
    for (int k = 0; k < others; ++k) {
        const int u = free[2 * k], v = rng.draw() % 3 ? free[2 * k + 1] : -1;
        p.pairs.push_back(rng.draw() % 2 ? Pair{u, v} : Pair{v, u});
        p.c.push_back(nyQpReference::uniform(rng, -0.5, 0.5));
    }
    // The opposite constraints go in at random places among the others.
    const double c1 = nyQpReference::uniform(rng, -1.0, 1.0);
    const long at1 = long(rng.draw()) % long(p.pairs.size() + 1);
    p.pairs.insert(p.pairs.begin() + at1, Pair{a, b});
    p.c.insert(p.c.begin() + at1, c1);
    const long at2 = long(rng.draw()) % long(p.pairs.size() + 1);
    p.pairs.insert(p.pairs.begin() + at2, Pair{b, a});
    p.c.insert(p.c.begin() + at2, -width - c1);
    out.first = at1 >= at2 ? int(at1) + 1 : int(at1);
    out.second = int(at2);
    return out;
}

} // namespace

TEST(ActiveSetSolve, OppositeConstraintsWithoutCommonPointAreInfeasible)
{
    // Before the mend about half of these returned "converged" with one of the opposite
    // constraints violated by the full amount, or by a step of 1e16 along a null direction.
    int oneNode = 0;
    for (quint32 seed = 1; seed <= 300; ++seed) {
        const int n = 2 + int(seed * 7 % 39);
        const double gap = seed % 3 == 0 ? 1e-6 : seed % 3 == 1 ? 0.01 : 1.0;
        const OppositePairCase c = oppositePairCase(seed, n, -gap);
        ASSERT_EQ(c.p.pairs[c.first].first, c.p.pairs[c.second].second) << seed;
        ASSERT_EQ(c.p.pairs[c.first].second, c.p.pairs[c.second].first) << seed;
        oneNode += c.oneNode;
        nyAsmCase a(c.p);
        EXPECT_EQ(a.solve(), nyASM_INFEASIBLE) << seed << " n " << n << " gap " << gap;
        EXPECT_TRUE(a.failed == c.first || a.failed == c.second) << seed << " " << a.failed;
        // What the run leaves stays finite: no multiplier was inflated by a noise ratio.
        for (int k = 0; k < a.q; ++k)
            EXPECT_LT(std::fabs(a.values[k]), 1e6) << seed;
    }
    EXPECT_GT(oneNode, 50);
    EXPECT_LT(oneNode, 250);
}

TEST(ActiveSetSolve, NearlyOppositeConstraintsWithACommonPointConverge)
{
    // Equalities made of two opposite constraints and bands of 1e-9 and 1e-6 are feasible
    // and must still be solved, to the optimum found by enumeration.
    int bound = 0;
    for (quint32 seed = 1; seed <= 60; ++seed) {
        const int n = 2 + int(seed * 5 % 17);
        const double width = seed % 3 == 0 ? 0.0 : seed % 3 == 1 ? 1e-9 : 1e-6;
        const OppositePairCase c = oppositePairCase(seed + 1000, n, width);
        const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(c.p);
        ASSERT_TRUE(ref.found) << seed;
        nyAsmCase a(c.p);
        ASSERT_EQ(a.solve(), nyASM_CONVERGED) << seed << " n " << n << " width " << width;
        for (int i = 0; i < c.p.n; ++i)
            EXPECT_NEAR(a.x[i], ref.x[i], 1e-7 * (1.0 + std::fabs(ref.x[i]))) << seed << " " << i;
        EXPECT_LE(a.kktError(), 1e-8 * a.scale()) << seed;
        bound += std::fabs(a.multipliers()[c.first]) + std::fabs(a.multipliers()[c.second]) > 0;
    }
    EXPECT_GT(bound, 30); // the opposite constraints are mostly the ones that hold the optimum
}

TEST(ActiveSetSolve, DependenceDoesNotDependOnTheScaleOfTheStiffness)
{
    // Very stiff and very soft parts: the projections the dependence test compares scale
    // with K^-1/2, so a test against a fixed size would call every constraint dependent.
    for (double scale : {1e-16, 1e20, 1e24}) {
        for (quint32 seed = 1; seed <= 6; ++seed) {
            nyQpReference::Problem p = nyQpReference::randomContactProblem(seed, 8, 6, 6);
            // Scaling K and f together leaves the optimum x where it was.
            const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(p);
            ASSERT_TRUE(ref.found);
            for (double& v : p.K)
                v *= scale;
            for (double& v : p.f)
                v *= scale;
            nyAsmCase a(p);
            ASSERT_EQ(a.solve(), nyASM_CONVERGED) << scale << " " << seed;
            for (int i = 0; i < p.n; ++i)
                EXPECT_NEAR(a.x[i], ref.x[i], 1e-8 * (1.0 + std::fabs(ref.x[i]))) << scale;
        }
        const OppositePairCase c = oppositePairCase(7, 12, -0.01);
        nyQpReference::Problem p = c.p;
        for (double& v : p.K)
            v *= scale;
        for (double& v : p.f)
            v *= scale;
        nyAsmCase a(p);
        EXPECT_EQ(a.solve(), nyASM_INFEASIBLE) << scale;
    }
}

TEST(ActiveSetSolve, RunLeavesAConsistentWorkingState)
{
    // What a run leaves in the two stores is what a warm start and the saved state rely on:
    // J J^T = K^-1 (G K G^T = I) and T row r = the first r + 1 entries of J^T n of active
    // constraint r, the later entries zero. Cold runs with drops and additions, the dependent
    // and overlapping cases among them, and a warm run after a change of load. A part on a rigid
    // base (bounds, as in the dual form) ends with most variables active: past half of them the
    // run keeps the whole factor by rotations, and its state must be the same kind.
    struct Case
    {
        quint32 seed;
        bool onBase;
    };
    for (const Case& c : {Case{3u, false}, Case{8u, false}, Case{21u, false}, Case{3u, true},
                          Case{8u, true}, Case{21u, true}}) {
        const quint32 seed = c.seed + (c.onBase ? 1000u : 0u);
        nyQpReference::Problem p = c.onBase
                                       ? pressedOnBase(c.seed, 40)
                                       : nyQpReference::randomContactProblem(c.seed, 40, 32, 30);
        nyAsmCase a(p);
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(a.solve(run == 0), nyASM_CONVERGED) << seed;
            ASSERT_GT(a.q, 2) << seed;
            if (c.onBase) {
                ASSERT_GT(2 * a.q, p.n) << seed;
            }
            EXPECT_LE(a.kktError(), 1e-9 * a.scale()) << seed << " run " << run;
            const int n = p.n;
            const std::vector<double>& G = a.inverse.data;
            std::vector<double> KGt(size_t(n) * n, 0.0); // row j: K (row j of G)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    double s = 0.0;
                    for (int k = 0; k < n; ++k)
                        s += a.p.K[size_t(i) * n + k] * G[size_t(j) * n + k];
                    KGt[size_t(j) * n + i] = s;
                }
            double orthonormality = 0.0;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    double s = 0.0;
                    for (int k = 0; k < n; ++k)
                        s += G[size_t(i) * n + k] * KGt[size_t(j) * n + k];
                    orthonormality = std::max(orthonormality, std::fabs(s - (i == j)));
                }
            EXPECT_LT(orthonormality, 1e-11) << seed << " run " << run;
            double triangle = 0.0, size = 0.0;
            for (int r = 0; r < a.q; ++r) {
                const Pair pr = a.p.pairs[a.active[r]];
                const double* T = a.packed.data.data() + size_t(r) * (r + 1) / 2;
                for (int k = 0; k < n; ++k) {
                    const double v = (pr.first >= 0 ? G[size_t(k) * n + pr.first] : 0.0) -
                                     (pr.second >= 0 ? G[size_t(k) * n + pr.second] : 0.0);
                    triangle = std::max(triangle, std::fabs(v - (k <= r ? T[k] : 0.0)));
                    size = std::max(size, std::fabs(v));
                }
            }
            EXPECT_LT(triangle, 1e-12 * size) << seed << " run " << run;
            // The warm run starts from this state with a changed load.
            a.p.f[1] += 0.5;
            a.p.f[n - 2] -= 0.3;
        }
        // The warm result is the cold one of the changed problem.
        nyAsmCase cold(a.p);
        cold.p.f = a.p.f;
        cold.p.f[1] -= 0.5;
        cold.p.f[p.n - 2] += 0.3;
        ASSERT_EQ(cold.solve(), nyASM_CONVERGED);
        for (int i = 0; i < p.n; ++i)
            EXPECT_NEAR(a.x[i], cold.x[i], 1e-9 * (1.0 + std::fabs(cold.x[i]))) << seed;
    }
}
