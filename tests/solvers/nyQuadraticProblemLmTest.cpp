#include "solvers/nyLemkeSolver.h"

#include "nyContactNet.h"
#include "solvers/nySolverDriver.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// A dual problem made directly from its Hessian M (row-major N x N, one block) and linear term
// f, as the problem set leaves it before a solve.
std::unique_ptr<nyQuadraticProblem> dualProblem(int N, const std::vector<double>& M,
                                                const std::vector<double>& f)
{
    auto d = std::make_unique<nyQuadraticProblem>();
    d->m_dual = 1;
    d->m_blockCount = 1;
    d->m_blockSizes = {N};
    d->m_size = d->m_constraintCount = N;
    d->m_blocks.push_back(nyQuadraticProblemFixture::matrix(N, M));
    d->m_linear = f;
    for (int i = 0; i < N; ++i)
        d->m_pairs.push_back({-1, i});
    d->m_rhs.assign(size_t(N), 0.0);
    d->m_solution.assign(size_t(N), 0.0);
    return d;
}

double maxDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return HUGE_VAL;
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

} // namespace

class QuadraticProblemLm : public nyContactNetFixture
{
protected:
    void clearLog() { QFile::remove(m_dir.file("solver.log")); }
};

// The one-variable example step by step: M = [2], f = [3], so q = -3. z0 enters at 3 in row 0,
// then z_0 enters with column 2, the ratio test picks row 0, z0 leaves, and z_0 = 1.5.
TEST(LemkeSolver, OneVariableExampleStepByStep)
{
    nyDenseMatrix M(1, 1);
    M.at(0, 0) = 2.0;
    nyLemkeSolver s(1, 1, {&M}, {1}, {3.0});
    ASSERT_TRUE(s.valid());
    s.initialise();
    EXPECT_EQ(s.m_q, std::vector<double>{-3.0});
    ASSERT_TRUE(s.start());
    EXPECT_EQ(s.m_q, std::vector<double>{3.0});
    EXPECT_EQ(s.m_basis[0].kind, LEMKE_ARTIFICIAL);
    EXPECT_EQ(s.m_basisInverse, std::vector<double>{-1.0});
    EXPECT_EQ(s.m_lastLeft.left.kind, LEMKE_W);

    std::vector<double> d;
    ASSERT_TRUE(s.enteringColumn(d));
    EXPECT_EQ(s.m_lastLeft.entering.kind, LEMKE_Z);
    EXPECT_EQ(s.m_lastLeft.entering.index, 0);
    EXPECT_EQ(d, std::vector<double>{2.0});
    EXPECT_EQ(s.ratioTest(d), 0);
    s.pivot(0, d);
    EXPECT_EQ(s.m_lastLeft.left.kind, LEMKE_ARTIFICIAL);
    EXPECT_EQ(s.m_basis[0].kind, LEMKE_Z);
    EXPECT_FALSE(s.enteringColumn(d)); // z0 left: a solution

    std::vector<double> z, lambda;
    s.readBasis(z);
    s.storeSolution(z, lambda);
    EXPECT_EQ(lambda, std::vector<double>{1.5});

    // The same through solve, which also frees the state.
    nyLemkeSolver again(1, 1, {&M}, {1}, {3.0});
    again.solve(lambda, 2000);
    EXPECT_EQ(lambda, std::vector<double>{1.5});
    EXPECT_FALSE(again.m_failed);
    EXPECT_EQ(again.m_steps, 1);
    EXPECT_TRUE(again.m_basisInverse.empty() && again.m_matrix.empty() && again.m_q.empty());
}

// M is built from the lower triangle of each block only, the blocks placed at their offsets;
// blocks that do not cover the order make the state invalid and the solve a failure.
TEST(LemkeSolver, MatrixFromLowerTrianglesOfTheBlocks)
{
    nyDenseMatrix A(2, 2), B(1, 1);
    A.data = {4.0, 99.0, 1.0, 3.0}; // the upper entry 99 is not read
    B.data = {5.0};
    nyLemkeSolver s(3, 3, {&A, &B}, {2, 1}, {0, 0, 0});
    ASSERT_TRUE(s.valid());
    EXPECT_EQ(s.m_matrix, (std::vector<double>{4, 1, 0, 1, 3, 0, 0, 0, 5}));

    std::vector<double> lambda{7.0};
    nyLemkeSolver tooShort(4, 4, {&A, &B}, {2, 1}, {0, 0, 0, 0});
    EXPECT_FALSE(tooShort.valid());
    tooShort.solve(lambda, 10);
    EXPECT_TRUE(tooShort.m_failed);
    EXPECT_EQ(lambda, std::vector<double>(4, 0.0));
    nyLemkeSolver missingBlock(3, 3, {&A}, {2, 1}, {0, 0, 0});
    EXPECT_FALSE(missingBlock.valid());
    nyLemkeSolver shortLinear(3, 3, {&A, &B}, {2, 1}, {0, 0});
    EXPECT_FALSE(shortLinear.valid());
}

// Lemke's method on seeded random dual problems against the enumeration of all active sets of
// their primal problems: the forces agree, and the cap stops a solve that needs more pivots.
TEST(LemkeSolver, RandomDualProblemsAndTheCap)
{
    for (quint32 seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const nyQpReference::Problem p = nyQpReference::randomContactProblem(seed, 6, 5, 5);
        const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(p);
        ASSERT_TRUE(ref.found);
        const nyQpReference::Forms forms = nyQpReference::forms(p);
        nyDenseMatrix Q(forms.m, forms.m);
        Q.data = forms.Q;
        std::vector<double> lambda;
        nyLemkeSolver s(forms.m, forms.m, {&Q}, {forms.m}, forms.dualLinear);
        s.solve(lambda, 2000);
        EXPECT_FALSE(s.m_failed);
        EXPECT_LT(maxDifference(lambda, ref.lambda), 1e-9);

        if (s.m_steps > 1) {
            nyLemkeSolver capped(forms.m, forms.m, {&Q}, {forms.m}, forms.dualLinear);
            capped.solve(lambda, s.m_steps - 1);
            EXPECT_TRUE(capped.m_failed);
            EXPECT_FALSE(capped.m_ray);
            EXPECT_EQ(capped.m_steps, s.m_steps - 1);
            EXPECT_EQ(lambda.size(), size_t(forms.m)); // read from the last basis
            nyLemkeSolver exact(forms.m, forms.m, {&Q}, {forms.m}, forms.dualLinear);
            exact.solve(lambda, s.m_steps); // z0 leaves on the last allowed pivot
            EXPECT_FALSE(exact.m_failed);
        }
    }
}

TEST(LemkeSolver, PivotCapIsAtLeast2000)
{
    EXPECT_EQ(nyLemkeSolver::pivotCap(5, 5), 2000);
    EXPECT_EQ(nyLemkeSolver::pivotCap(1000, 1000), 2000);
    EXPECT_EQ(nyLemkeSolver::pivotCap(1000, 1001), 2001);
    EXPECT_EQ(nyLemkeSolver::pivotCap(3000, 3000), 6000);
}

// No gap below -1e-10 (q = -f >= -1e-10): z = 0 solves the problem, without a pivot.
TEST_F(QuadraticProblemLm, NonNegativeDataGivesZeroMultipliers)
{
    omp_set_num_threads(1);
    auto D = dualProblem(3, {2, 1, 0, 1, 2, 1, 0, 1, 2}, {-1.0, 1e-10, 0.0});
    D->solveLm(nullptr, nullptr);
    EXPECT_EQ(D->m_status, nySTATUS_OK);
    EXPECT_EQ(D->m_multipliers, std::vector<double>(3, 0.0));
    EXPECT_EQ(D->m_solution, std::vector<double>(3, 0.0));
    const QRegularExpression line("^\\n--PARALLEL--1  \\d\\d:\\d\\d:\\d\\d\\r\\n"
                                  "\\n LM type:D \\| size:     3 \\| cnum:     3 \\| nact:     0 "
                                  "\\| time: \\d+\\.\\d{6} s\\n LM case -- gap:\\r\\n$");
    EXPECT_TRUE(line.match(log()).hasMatch()) << log().toStdString();
}

// With M = I the forces are the linear term: 0.001 is not above the single-precision threshold
// 0.001f, 0.002 is; the one-variable example gives 1.5.
TEST_F(QuadraticProblemLm, ActiveCountThreshold)
{
    auto D = dualProblem(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.001, 0.002, 0.0});
    D->solveLm(nullptr, nullptr);
    EXPECT_EQ(D->m_status, nySTATUS_OK);
    EXPECT_NEAR(D->m_multipliers[0], 0.001, 1e-15);
    EXPECT_NEAR(D->m_multipliers[1], 0.002, 1e-15);
    EXPECT_EQ(D->m_multipliers[2], 0.0);
    EXPECT_EQ(D->m_solution, D->m_multipliers);
    EXPECT_EQ(logCount("| nact:     1 |"), 1);

    clearLog();
    auto one = dualProblem(1, {2.0}, {3.0});
    one->solveLm(nullptr, nullptr);
    EXPECT_EQ(one->m_multipliers, std::vector<double>{1.5});
    EXPECT_EQ(logCount("| nact:     1 |"), 1);
}

// The primal and the relative form are refused with status 6; nothing is solved or logged.
TEST_F(QuadraticProblemLm, NonDualProblemIsRefused)
{
    const nyQpReference::Problem p = nyQpReference::randomContactProblem(3, 4, 0, 3);
    nyContactNet net = makeNet(p, 0, true);
    clearLog();
    for (nyQuadraticProblem* T : {net.P.get(), net.R.get()}) {
        T->m_multipliers.assign(3, 0.25);
        T->solveLm(net.P.get(), net.D.get());
        EXPECT_EQ(T->m_status, nySTATUS_LM_NOT_DUAL);
        EXPECT_TRUE(solveStatusFailed(T->m_status));
        EXPECT_EQ(T->m_multipliers, std::vector<double>(3, 0.25));
    }
    EXPECT_EQ(net.P->m_solution, std::vector<double>(4, 0.0));
    EXPECT_EQ(log(), "");
}

// A ray, where no row limits the entering variable, is a failure like the cap: status 7 and
// "Did not converge". A zero Hessian, and the dual of two contradicting constraints
// x0 - x1 >= 1 and x1 - x0 >= 1 (a singular Q with opposite columns), both end in a ray.
TEST_F(QuadraticProblemLm, RayIsReportedAsFailure)
{
    nyQpReference::Problem p;
    p.n = 3;
    p.blockSizes = {3};
    p.K = {2, -1, 0, -1, 2, -1, 0, -1, 2};
    p.f = {0, 0, 0};
    p.pairs = {{0, 1}, {1, 0}};
    p.c = {1, 1};
    const nyQpReference::Forms forms = nyQpReference::forms(p);

    struct Case
    {
        const char* name;
        int N;
        std::vector<double> M, f;
    };
    for (const Case& c : {Case{"zero Hessian", 1, {0.0}, {1.0}},
                          Case{"contradicting pairs", 2, forms.Q, forms.dualLinear}}) {
        SCOPED_TRACE(c.name);
        clearLog();
        nyDenseMatrix M(c.N, c.N);
        M.data = c.M;
        nyLemkeSolver s(c.N, c.N, {&M}, {c.N}, c.f);
        std::vector<double> lambda;
        s.solve(lambda, 2000);
        EXPECT_TRUE(s.m_ray);
        EXPECT_TRUE(s.m_failed);

        auto D = dualProblem(c.N, c.M, c.f);
        D->solveLm(nullptr, nullptr);
        EXPECT_EQ(D->m_status, nySTATUS_LM_FAILED);
        EXPECT_TRUE(solveStatusFailed(D->m_status));
        EXPECT_TRUE(log().endsWith("\n LM case -- gap:\r\n\nDid not converge\r\n"))
            << log().toStdString();
    }
}

// Through the driver on seeded nets: the forces and P's displacement agree with the enumeration
// of all active sets and the log line carries the net's sizes.
TEST_F(QuadraticProblemLm, DriverGivesForcesAndPrimalDisplacement)
{
    for (quint32 seed = 11; seed <= 14; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const bool twoParts = seed % 2 == 0;
        const nyQpReference::Problem p =
            nyQpReference::randomContactProblem(seed, 6, twoParts ? 5 : 0, 5);
        const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(p);
        ASSERT_TRUE(ref.found);
        nyContactNet net = makeNet(p, int(seed), false);
        ASSERT_TRUE(net.dualLoaded);
        clearLog();
        net.D->solveLm(net.P.get(), net.D.get());
        EXPECT_EQ(net.D->m_status, nySTATUS_OK);
        EXPECT_LT(maxDifference(net.D->m_multipliers, ref.lambda), 1e-9);
        EXPECT_EQ(net.D->m_solution, net.D->m_multipliers);
        EXPECT_LT(maxDifference(net.P->m_solution, ref.x), 1e-9);
        EXPECT_LT(nyQpReference::kktError(p, p.pairs, net.P->m_solution.data(),
                                          net.D->m_multipliers.data()),
                  1e-9);
        int active = 0;
        for (double l : ref.lambda)
            active += l > double(0.001f);
        EXPECT_EQ(logCount(QString::asprintf(" LM type:D | size:     5 | cnum:     5 | nact: %5i",
                                             active)),
                  1)
            << log().toStdString();
        EXPECT_EQ(logCount("Did not converge"), 0);
    }
}

// A dual problem whose Hessian was released (its form not selected) loads it before pivoting.
TEST_F(QuadraticProblemLm, ReleasedHessianIsLoaded)
{
    const nyQpReference::Problem p = nyQpReference::randomContactProblem(7, 5, 4, 4);
    const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(p);
    nyContactNet net = makeNet(p, 0, false);
    net.D->releaseMatrices();
    net.D->solveLm(net.P.get(), net.D.get());
    EXPECT_EQ(net.D->m_status, nySTATUS_OK);
    EXPECT_LT(maxDifference(net.P->m_solution, ref.x), 1e-9);
}
