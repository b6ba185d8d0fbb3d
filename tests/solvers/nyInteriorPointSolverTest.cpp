/*
 * Tests nyInteriorPointSolver on small quadratic problems whose constraints are given as node
 * pairs: the chosen start kind and start point, the size bands of the infeasible-start threshold,
 * equal results from a stored and a fresh factor, agreement with an enumeration of all active sets
 * in the dual, relative and primal forms, negated variables, which pair structures fit, and the
 * reporting of infeasible problems. The helpers turn reference pairs into nyNodePair, wrap one
 * dense block as the matrix list and size list the constructor takes, and hold OpenMP at one
 * thread for a scope. Each test builds a solver, calls solve, then checks notConverged, steps and
 * the returned vectors.
 */
#include "solvers/nyInteriorPointSolver.h"

#include "nyQpReference.h"
#include "nyTestDir.h"
#include "solvers/nyBlockCholesky.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using nyQpReference::Problem;

// Copies in order, so constraint i keeps its index; the comparisons of multipliers against
// ref.lambda depend on that.
std::vector<nyNodePair> nodePairs(const std::vector<nyQpReference::Pair>& pairs)
{
    std::vector<nyNodePair> out(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        out[i].first = pairs[i].first;
        out[i].second = pairs[i].second;
    }
    return out;
}

// One dense block holding values (row-major s x s), and its solver inputs.
struct Blocks
{
    // values replaces the zero data wholesale and must hold s * s entries. list stores the address
    // of this object's own matrix member, so each Blocks is used where it is built.
    Blocks(int s, const std::vector<double>& values) : matrix(s, s), sizes{s}
    {
        matrix.data = values;
        list.push_back(&matrix);
    }
    nyDenseMatrix matrix;
    std::vector<int> sizes;
    std::vector<nyDenseMatrix*> list;
};

// One OpenMP thread while a test runs: the factor kernels open parallel regions whose start-up
// would dominate these small solves; the results do not depend on the count.
class OneThread
{
public:
    // The saved count is restored in the destructor, so it comes back even when a failed ASSERT
    // returns early from the test.
    OneThread() : m_saved(omp_get_max_threads()) { omp_set_num_threads(1); }
    ~OneThread() { omp_set_num_threads(m_saved); }

private:
    int m_saved;
};

// Loops over a.size(), so b must be at least as long; two empty vectors give 0.
double maxDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

} // namespace

TEST(nyInteriorPointSolver, OneVariableInfeasibleStartIsOne)
{
    // K = [1], f = [0], c = -1, pair (0, -1): h = 1, r_d = 1, r_p = 0, scale = 1.
    const Blocks K(1, {1.0});
    const nyNodePair pair{0, -1};
    const double c[] = {-1.0}, f[] = {0.0};
    nyInteriorPointSolver solver(1, 1, &pair, c, f, K.list, K.sizes, "", false);
    EXPECT_EQ(solver.startKind(), INFEASIBLE2);
    double x[] = {5.0}, lam[] = {5.0};
    // The 5.0 entries show that startPoint overwrites both arrays rather than starting from them.
    EXPECT_DOUBLE_EQ(solver.startPoint(x, lam), 1.0);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_DOUBLE_EQ(lam[0], 1.0);

    // It solves to x = 0 (unconstrained minimum, constraint x >= -1 inactive).
    solver.solve(x, lam, 1e-9);
    EXPECT_FALSE(solver.notConverged());
    EXPECT_NEAR(x[0], 0.0, 1e-8);
    EXPECT_NEAR(lam[0], 0.0, 1e-8);
    // lam = 0 at the end matches the inactive constraint, so no index is counted as active.
    EXPECT_EQ(solver.activeCount(), 0);
    EXPECT_STREQ(ipmStartKindName(INFEASIBLE2), "INFEASIBLE2");
    EXPECT_STREQ(ipmStartKindName(ALL_GAPS), "ALL_GAPS");
}

TEST(nyInteriorPointSolver, InfeasibleStartThresholdDependsOnTheSize)
{
    // Each entry is a problem size and its expected threshold, checked on both sides of 1000 and
    // 10000. The table expects 1.0 at exactly 10000, between 0.1 just below and 0.01 just above,
    // so the bands do not simply decrease. EXPECT_EQ compares the doubles exactly.
    const std::pair<int, double> cases[] = {{1, 1.0},     {999, 1.0},    {1000, 0.1},  {9999, 0.1},
                                            {10000, 1.0}, {10001, 0.01}, {50000, 0.01}};
    for (const auto& c : cases)
        EXPECT_EQ(nyInteriorPointSolver::infeasibleStartThreshold(c.first), c.second) << c.first;
}

TEST(nyInteriorPointSolver, AllGapsStartHasPositiveSlacksAndMultipliers)
{
    // A dual form: Q with a negative coupling and a linear term that needs scaling up.
    const Blocks Q(3, {2.0, -1.5, 0.0, -1.5, 2.0, 0.5, 0.0, 0.5, 1.0});
    std::vector<nyNodePair> pairs(3);
    for (int i = 0; i < 3; ++i)
        pairs[i] = {-1, i};
    const double c[] = {0, 0, 0}, f[] = {3.0, 1.0, 2.0};
    // The final true selects the dual form; the start kind is then set by hand before startPoint
    // is called.
    nyInteriorPointSolver solver(3, 3, pairs.data(), c, f, Q.list, Q.sizes, "", true);
    solver.setStartKind(ALL_GAPS);
    double x[3], lam[3];
    const double mu0 = solver.startPoint(x, lam);
    double sum = 0.0;
    for (int j = 0; j < 3; ++j) {
        EXPECT_GT(x[j], 0.0) << j;
        EXPECT_GE(lam[j], 1e-10) << j;
        sum += x[j] * lam[j];
    }
    // mu0 is the mean of the products x_j * lam_j over the three pairs.
    EXPECT_NEAR(mu0, sum / 3, 1e-12);
    // The pairs are normalised to (v, -1).
    EXPECT_EQ(solver.pairs()[2].first, 2);
    EXPECT_EQ(solver.pairs()[2].second, -1);
}

TEST(nyInteriorPointSolver, AlreadyConvergedStartStillTakesOneStep)
{
    const Blocks K(2, {2.0, 0.0, 0.0, 2.0});
    const nyNodePair pairs[] = {{0, -1}, {1, -1}};
    const double c[] = {-1.0, -1.0}, f[] = {1.0, 1.0};
    nyInteriorPointSolver solver(2, 2, pairs, c, f, K.list, K.sizes, "", false);
    double x[2], lam[2];
    // A tolerance of 1e10 is met by any start, yet one step is still counted.
    solver.solve(x, lam, 1e10);
    EXPECT_EQ(solver.steps(), 1);
    EXPECT_FALSE(solver.notConverged());
}

TEST(nyInteriorPointSolver, FactorFileAndInMemoryFactorGiveTheSameSolution)
{
    OneThread oneThread;
    nyTestDir dir;
    const Problem p = nyQpReference::randomContactProblem(11, 6, 0, 6);
    const Blocks K(6, p.K);
    // The packed Cholesky factor of the single block is written to a file; fromFile reads it back,
    // while inMemory gets a path that does not exist and so factorFromFile reports false.
    nyDenseMatrix packed = nyDenseMatrix::packed(6);
    ASSERT_EQ(choleskyBlocks(K.sizes, K.list, packed), 0);
    ASSERT_TRUE(packed.savePacked(dir.file("chol")));
    const std::vector<nyNodePair> pairs = nodePairs(p.pairs);

    nyInteriorPointSolver fromFile(6, 6, pairs.data(), p.c.data(), p.f.data(), K.list, K.sizes,
                                   dir.file("chol"), false);
    nyInteriorPointSolver inMemory(6, 6, pairs.data(), p.c.data(), p.f.data(), K.list, K.sizes,
                                   dir.file("missing"), false);
    EXPECT_TRUE(fromFile.factorFromFile());
    EXPECT_FALSE(inMemory.factorFromFile());
    std::vector<double> x1(6), l1(6), x2(6), l2(6);
    fromFile.solve(x1.data(), l1.data(), 1e-9);
    inMemory.solve(x2.data(), l2.data(), 1e-9);
    // Exact equality: with one thread, the loaded factor and the computed one must drive identical
    // iterations.
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(fromFile.steps(), inMemory.steps());
}

// Seeded random contact problems of up to 8 variables, each solved in the dual form, the
// relative form and, for one part on a rigid base, the primal form, against the enumeration
// of all active sets.
TEST(nyInteriorPointSolver, AgreesWithActiveSetEnumerationOnRandomContactProblems)
{
    OneThread oneThread;
    int primalSolved = 0, twoParts = 0;
    for (quint32 seed = 1; seed <= 60; ++seed) {
        // The sizes come from a generator of their own, apart from the problem's seed. n0 is 1 to
        // 4 and n1 is 0 or 1 to 4; m lies between 1 and min(n0, n1), or up to n0 for one part. For
        // example n0 = 3 and n1 = 2 give most = 2 and m of 1 or 2.
        nyRandomGenerator pick(seed * 7919u);
        const int n0 = 1 + pick.draw() % 4;
        const int n1 = (pick.draw() % 2) ? 1 + pick.draw() % 4 : 0;
        const int most = n1 > 0 ? std::min(n0, n1) : n0;
        const int m = 1 + pick.draw() % most;
        const Problem p = nyQpReference::randomContactProblem(seed, n0, n1, m);
        const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(p);
        ASSERT_TRUE(ref.found) << seed;
        const nyQpReference::Forms forms = nyQpReference::forms(p);
        SCOPED_TRACE(testing::Message() << "seed " << seed);

        // Dual: variables -lambda with constraints (-1, i); the solution is lambda.
        const Blocks Q(m, forms.Q);
        std::vector<nyNodePair> dualPairs(m);
        for (int i = 0; i < m; ++i)
            dualPairs[i] = {-1, i};
        const std::vector<double> zeros(m, 0.0);
        // The dual has zero right-hand sides and the reference's dual linear term; its solution x
        // is compared directly with the contact forces ref.lambda.
        nyInteriorPointSolver dual(m, m, dualPairs.data(), zeros.data(), forms.dualLinear.data(),
                                   Q.list, Q.sizes, "", true);
        dual.setStartKind(ALL_GAPS);
        std::vector<double> x(m), lam(m);
        dual.solve(x.data(), lam.data(), 1e-10);
        EXPECT_FALSE(dual.notConverged());
        EXPECT_LT(maxDifference(x, ref.lambda), 1e-6);

        // Relative: variables u = B x with u_i >= c_i; multipliers from the gradient.
        const Blocks Kr(m, forms.Kr);
        std::vector<nyNodePair> relPairs(m);
        for (int i = 0; i < m; ++i)
            relPairs[i] = {i, -1};
        nyInteriorPointSolver relative(m, m, relPairs.data(), p.c.data(),
                                       forms.relativeLinear.data(), Kr.list, Kr.sizes, "", false);
        std::vector<double> u(m), lamR(m), residual(m);
        relative.solve(u.data(), lamR.data(), 1e-7);
        EXPECT_FALSE(relative.notConverged());
        // residualMultipliers is called only after this holds; the looser 1e-4 follows from the
        // looser solve tolerance of 1e-7.
        ASSERT_TRUE(relative.oneVariablePerConstraint());
        relative.residualMultipliers(u.data(), residual.data());
        EXPECT_LT(maxDifference(residual, ref.lambda), 1e-4);

        const std::vector<nyNodePair> pairs = nodePairs(p.pairs);
        const Blocks K(p.n, p.K);
        std::vector<double> xp(p.n), lp(m), multipliers(m);
        nyInteriorPointSolver primal(p.n, m, pairs.data(), p.c.data(), p.f.data(), K.list, K.sizes,
                                     "", false);
        primal.solve(xp.data(), lp.data(), 1e-9);
        EXPECT_FALSE(primal.notConverged());
        EXPECT_LT(maxDifference(xp, ref.x), 1e-6);
        // With one variable per constraint the multipliers come from the residual at xp; otherwise
        // they are fitted by least squares using the solver's own multipliers lp.
        if (primal.oneVariablePerConstraint())
            primal.residualMultipliers(xp.data(), multipliers.data());
        else
            primal.leastSquaresMultipliers(xp.data(), lp.data(), multipliers.data());
        EXPECT_LT(maxDifference(multipliers, ref.lambda), 1e-6);
        EXPECT_LT(nyQpReference::kktError(p, p.pairs, xp.data(), multipliers.data()), 1e-6);
        ++primalSolved;
        twoParts += n1 > 0;
    }
    // twoParts above 10 shows that the random sizes included two-part problems; primalSolved equal
    // to 60 shows that every seed went through the primal branch.
    EXPECT_GT(twoParts, 10);
    EXPECT_EQ(primalSolved, 60);
}

TEST(nyInteriorPointSolver, NegatedVariablesOfPairsWithoutAFirstSide)
{
    // One part on a base above it: constraint -x_b >= c (pair (-1, b)) next to ordinary ones.
    Problem p = nyQpReference::randomContactProblem(5, 4, 0, 4);
    for (double& v : p.f)
        v = -v;
    // Pairs 1 and 3 become (-1, b) while f is negated for all four variables, so those nodes are
    // pressed from the other side.
    p.pairs[1] = {-1, 1};
    p.pairs[3] = {-1, 3};
    const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(p);
    ASSERT_TRUE(ref.found);
    const std::vector<nyNodePair> pairs = nodePairs(p.pairs);
    const Blocks K(4, p.K);
    nyInteriorPointSolver solver(4, 4, pairs.data(), p.c.data(), p.f.data(), K.list, K.sizes, "",
                                 false);
    std::vector<double> v(4), lam(4), multipliers(4);
    solver.solve(v.data(), lam.data(), 1e-9);
    ASSERT_FALSE(solver.notConverged());
    // The solver's variable of a (-1, b) pair is -x_b.
    EXPECT_NEAR(v[0], ref.x[0], 1e-6);
    EXPECT_NEAR(-v[1], ref.x[1], 1e-6);
    EXPECT_NEAR(v[2], ref.x[2], 1e-6);
    EXPECT_NEAR(-v[3], ref.x[3], 1e-6);
    solver.residualMultipliers(v.data(), multipliers.data());
    EXPECT_LT(maxDifference(multipliers, ref.lambda), 1e-6);
}

TEST(nyInteriorPointSolver, InfeasibleConstraintsEndNotConverged)
{
    // x0 - x1 >= 1 and x1 - x0 >= 1 cannot both hold.
    const Blocks K(3, {2, -1, 0, -1, 2, -1, 0, -1, 2});
    const nyNodePair pairs[] = {{0, 1}, {1, 0}};
    const double c[] = {1.0, 1.0}, f[] = {0.0, 0.0, 0.0};
    nyInteriorPointSolver solver(3, 2, pairs, c, f, K.list, K.sizes, "", false);
    double x[3], lam[2];
    solver.solve(x, lam, 1e-9);
    EXPECT_TRUE(solver.notConverged());
    // The bound on steps checks that an infeasible run ends within a limited number of iterations.
    EXPECT_LE(solver.steps(), 151);
}

TEST(nyInteriorPointSolver, NoConstraintsGiveTheUnconstrainedMinimum)
{
    const Blocks K(2, {4.0, 1.0, 1.0, 3.0});
    const double f[] = {1.0, 2.0};
    // With m = 0, pairs, c and lam may be null. The result solves K x = -f: x0 = -1/11 and x1 =
    // -7/11, since 4(-1/11) - 7/11 = -1 and -1/11 - 21/11 = -2.
    nyInteriorPointSolver solver(2, 0, nullptr, nullptr, f, K.list, K.sizes, "", false);
    double x[2];
    solver.solve(x, nullptr, 1e-9);
    EXPECT_FALSE(solver.notConverged());
    // K x = -f
    EXPECT_NEAR(4 * x[0] + x[1], -1.0, 1e-10);
    EXPECT_NEAR(x[0] + 3 * x[1], -2.0, 1e-10);
}

TEST(nyInteriorPointSolver, PairStructuresTheMethodIsBuiltFor)
{
    struct Case
    {
        const char* what;
        int n;
        std::vector<nyNodePair> pairs;
        bool fits;
    };
    // In this table, one variable per constraint fits only with m = n and distinct variables,
    // while two variables per constraint fit with m below or above n but not with m = n.
    // Out-of-range indices and a pair naming the same variable twice never fit.
    const Case cases[] = {
        {"one variable each, m = n", 3, {{0, -1}, {-1, 2}, {1, -1}}, true},
        {"two variables each, m < n", 4, {{0, 2}, {3, 1}}, true},
        {"two variables each, m > n", 2, {{0, 1}, {1, 0}, {0, 1}}, true},
        {"no constraints", 3, {}, true},
        {"one variable each, m < n", 4, {{0, -1}, {2, -1}}, false},
        {"one variable twice, m = n", 3, {{0, -1}, {0, -1}, {1, -1}}, false},
        {"two variables, m = n", 2, {{0, 1}, {1, 0}}, false},
        {"mixed sides, m < n", 4, {{0, 1}, {2, -1}}, false},
        {"a variable out of range", 3, {{0, 5}}, false},
        {"the same variable twice", 3, {{1, 1}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nyInteriorPointSolver::pairsFit(c.n, int(c.pairs.size()), c.pairs.data()), c.fits)
            << c.what;
}

TEST(nyInteriorPointSolver, EndPointThatViolatesItsConstraintsIsNotConverged)
{
    OneThread one;
    // x0 - x1 >= 1 and x1 - x0 >= 1 exclude each other. With a loose tolerance mu meets it
    // after one step while x = 0 still misses both constraints by 1: before the check of the
    // primal residual that was reported as converged.
    const Blocks K(3, {2, -1, 0, -1, 2, -1, 0, -1, 2});
    const nyNodePair pairs[] = {{0, 1}, {1, 0}};
    const double c[] = {1.0, 1.0}, f[] = {0.0, 0.0, 0.0};
    nyInteriorPointSolver solver(3, 2, pairs, c, f, K.list, K.sizes, "", false);
    double x[3], lam[2];
    // A tolerance of 1.0 lets mu meet it after one step, so only the primal residual, still above
    // 1, marks the run as not converged.
    solver.solve(x, lam, 1.0);
    EXPECT_EQ(solver.steps(), 1);
    EXPECT_GT(solver.primalResidual(), 1.0);
    EXPECT_TRUE(solver.notConverged());

    // A feasible problem ends with a primal residual far below the bound.
    const double c2[] = {0.5, -1.0}, f2[] = {1.0, -1.0, 0.0};
    nyInteriorPointSolver feasible(3, 2, pairs, c2, f2, K.list, K.sizes, "", false);
    feasible.solve(x, lam, 1e-9);
    EXPECT_FALSE(feasible.notConverged());
    EXPECT_LT(feasible.primalResidual(), 1e-6);
    EXPECT_GE(x[0] - x[1], 0.5 - 1e-6);
}
