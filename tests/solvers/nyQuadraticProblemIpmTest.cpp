#include "nyQpReference.h"
#include "nyQuadraticProblemFixture.h"

#include "solvers/nyBlockCholesky.h"
#include "solvers/nySolverDriver.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

using nyQpReference::Problem;

double maxDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0.0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return a.size() == b.size() ? d : HUGE_VAL;
}

// The three problems of one net as the problem set keeps them.
struct Net
{
    std::unique_ptr<nyQuadraticProblem> primal, dual, relative;
};

} // namespace

class nyQuadraticProblemIpm : public nyQuadraticProblemFixture
{
public:
    // The primal problem of p with its factors, the dual problem and, when asked, the relative
    // problem with its rigidity, each with its Hessian loaded and its linear term refreshed;
    // then the reset the problem set makes before a solve.
    Net makeNet(const Problem& p, int netIndex, bool withRelative, bool singularDual = false)
    {
        omp_set_num_threads(1); // restored by the fixture
        Net net;
        std::vector<nyDenseMatrix*> blocks, flexibility;
        for (size_t b = 0; b < p.blockSizes.size(); ++b) {
            const int s = p.blockSizes[b];
            blocks.push_back(matrix(s, p.block(int(b))));
            auto* c = new nyDenseMatrix(s, s);
            EXPECT_EQ(invertSpdMatrix(s, *blocks.back(), *c), 0);
            flexibility.push_back(c);
        }
        std::vector<nyNodePair> pairs(p.pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i)
            pairs[i] = {p.pairs[i].first, p.pairs[i].second};
        net.primal = primal(blocks, pairs, netIndex);
        nyQuadraticProblem& P = *net.primal;
        EXPECT_EQ(P.buildFactors(P.m_cholPath, P.m_icholPath), 0);
        net.dual.reset(P.createDualProblem(flexibility));
        net.dual->m_netIndex = netIndex;
        if (withRelative) {
            net.relative.reset(P.createRelativeProblem(net.dual.get()));
            net.relative->m_netIndex = netIndex;
            m_dialogs.answer(QMessageBox::Yes);
            EXPECT_TRUE(P.buildRelativeRigidity(net.relative.get(), net.dual.get()));
        }
        // A dual Hessian that is singular has no factors and so cannot be loaded.
        EXPECT_NE(net.dual->loadMatrices(), singularDual);
        if (net.relative) {
            EXPECT_TRUE(net.relative->loadMatrices());
        }

        for (nyQuadraticProblem* q : {net.primal.get(), net.dual.get(), net.relative.get()}) {
            if (!q)
                continue;
            q->m_solution.assign(size_t(q->m_size), 0.0);
            q->m_linear.assign(size_t(q->m_size), 0.0);
            q->m_status = 0;
        }
        P.m_linear = p.f;
        P.m_rhs = p.c;
        net.dual->updateLinearTerm(P.m_linear, P.m_rhs);
        if (net.relative)
            net.relative->updateLinearTerm(P.m_linear, P.m_rhs);
        return net;
    }

    // Empties the log so that a test sees only the lines of its solve.
    void clearLog() { QFile::remove(m_dir.file("solver.log")); }
};

// Seeded random contact problems of up to 8 variables through the driver in every form it
// accepts, against the enumeration of all active sets.
TEST_F(nyQuadraticProblemIpm, AgreesWithActiveSetEnumerationInEveryForm)
{
    int singlePart = 0;
    for (quint32 seed = 1; seed <= 8; ++seed) {
        nyRandomGenerator pick(seed * 104729u);
        const int n0 = 1 + pick.draw() % 4;
        const int n1 = (pick.draw() % 3) ? 1 + pick.draw() % 4 : 0;
        const int m = 1 + pick.draw() % (n1 > 0 ? std::min(n0, n1) : n0);
        const Problem p = nyQpReference::randomContactProblem(seed, n0, n1, m);
        const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(p);
        ASSERT_TRUE(ref.found);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Net net = makeNet(p, int(seed), true);
        nyQuadraticProblem& P = *net.primal;

        net.dual->solveIpm(&P, net.dual.get());
        EXPECT_EQ(net.dual->m_status, 0);
        EXPECT_LT(maxDifference(net.dual->m_multipliers, ref.lambda), 1e-6);
        EXPECT_LT(maxDifference(P.m_solution, ref.x), 1e-6);

        P.m_solution.assign(size_t(p.n), 0.0);
        net.relative->solveIpm(&P, net.dual.get());
        EXPECT_EQ(net.relative->m_status, 0);
        EXPECT_LT(maxDifference(net.relative->m_multipliers, ref.lambda), 1e-4);
        EXPECT_LT(maxDifference(P.m_solution, ref.x), 1e-4);

        if (n1 == 0) {
            P.m_solution.assign(size_t(p.n), 0.0);
            P.solveIpm(&P, net.dual.get());
            EXPECT_EQ(P.m_status, 0);
            EXPECT_LT(maxDifference(P.m_multipliers, ref.lambda), 1e-6);
            EXPECT_LT(maxDifference(P.m_solution, ref.x), 1e-6);
            ++singlePart;
        }
    }
    EXPECT_GT(singlePart, 1);
}

TEST_F(nyQuadraticProblemIpm, LogLinesCarryTagAndStartKindOfEachForm)
{
    omp_set_num_threads(1);
    const Problem p = nyQpReference::randomContactProblem(3, 3, 0, 3);
    Net net = makeNet(p, 0, true);
    const struct
    {
        nyQuadraticProblem* solved;
        const char* tag;
        const char* kind;
    } cases[] = {{net.dual.get(), "D", "ALL_GAPS"},
                 {net.relative.get(), "R", "INFEASIBLE2"},
                 {net.primal.get(), "P", "INFEASIBLE2"}};
    for (const auto& c : cases) {
        clearLog();
        c.solved->solveIpm(net.primal.get(), net.dual.get());
        const QString expected =
            QString("^\\n--PARALLEL--1  \\d\\d:\\d\\d:\\d\\d\\r\\n"
                    "\\n IPM type:%1 \\| size:     3 \\| cnum:     3 \\| nact:     0 \\| "
                    "time: \\d+\\.\\d{6} s  \\| err: \\d\\.\\d{6}e[-+]\\d\\d\\n"
                    "IPM case -- gap:%2\\r\\n$")
                .arg(c.tag, c.kind);
        EXPECT_TRUE(QRegularExpression(expected).match(log()).hasMatch())
            << c.tag << ": " << log().toStdString();
        EXPECT_EQ(c.solved->m_status, 0);
    }
}

TEST_F(nyQuadraticProblemIpm, PrimalProblemOfTwoPartsIsRefusedWithStatusOne)
{
    const Problem p = nyQpReference::randomContactProblem(4, 3, 2, 2);
    Net net = makeNet(p, 0, false);
    clearLog();
    net.primal->solveIpm(net.primal.get(), net.dual.get());
    EXPECT_EQ(net.primal->m_status, nySTATUS_IPM_BLOCKS);
    EXPECT_TRUE(solveStatusFailed(net.primal->m_status));
    EXPECT_EQ(net.primal->m_solution, std::vector<double>(5, 0.0));
    EXPECT_EQ(log(), ""); // nothing is logged
}

// A part on a support with contacts at only some of its nodes: one-sided constraints and
// fewer of them than unknowns. The method's preconditioner does not fit that structure (before,
// n = 800 ran for minutes and smaller ones ended with KKT errors of 1e-4 or NaN reported as
// success), so the driver refuses it like a primal problem of several parts. The same part
// with a contact at every node is solved.
TEST_F(nyQuadraticProblemIpm, PartWithContactsAtSomeOfItsNodesIsRefusedWithStatusOne)
{
    const Problem some = nyQpReference::randomContactProblem(9, 30, 0, 12);
    Net net = makeNet(some, 0, false);
    clearLog();
    net.primal->solveIpm(net.primal.get(), net.dual.get());
    EXPECT_EQ(net.primal->m_status, nySTATUS_IPM_BLOCKS);
    EXPECT_EQ(net.primal->m_solution, std::vector<double>(30, 0.0));
    EXPECT_EQ(log(), "");
    // The dual form of that net has one variable per contact and is solved.
    net.dual->solveIpm(net.primal.get(), net.dual.get());
    EXPECT_EQ(net.dual->m_status, 0);
    EXPECT_LT(net.primal->solutionError(net.primal->m_pairs, net.primal->m_rhs,
                                        net.primal->m_solution, &net.dual->m_multipliers, 0),
              1e-6);

    const Problem every = nyQpReference::randomContactProblem(9, 8, 0, 8);
    const nyQpReference::Solution all = nyQpReference::solveByEnumeration(every);
    ASSERT_TRUE(all.found);
    Net full = makeNet(every, 1, false);
    full.primal->solveIpm(full.primal.get(), full.dual.get());
    EXPECT_EQ(full.primal->m_status, 0);
    EXPECT_LT(maxDifference(full.primal->m_solution, all.x), 1e-6);
}

TEST_F(nyQuadraticProblemIpm, NonConvergenceGivesStatusThreeAndItsLogLine)
{
    // One part whose two constraints x0 - x1 >= 1 and x1 - x0 >= 1 exclude each other.
    Problem p;
    p.n = 3;
    p.blockSizes = {3};
    p.K = {2, -1, 0, -1, 2, -1, 0, -1, 2};
    p.f = {0, 0, 0};
    p.pairs = {{0, 1}, {1, 0}};
    p.c = {1, 1};
    Net net = makeNet(p, 0, false, true);
    clearLog();
    net.primal->solveIpm(net.primal.get(), net.dual.get());
    EXPECT_EQ(net.primal->m_status, nySTATUS_IPM_NOT_CONVERGED);
    EXPECT_TRUE(log().contains("\nIPM case -- gap:INFEASIBLE2\r\n\nDid not converge\r\n"))
        << log().toStdString();
}

TEST_F(nyQuadraticProblemIpm, DualWithoutLoadedHessianLoadsIt)
{
    const Problem p = nyQpReference::randomContactProblem(6, 3, 3, 3);
    const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(p);
    Net net = makeNet(p, 0, false);
    net.dual->releaseMatrices();
    net.dual->solveIpm(net.primal.get(), net.dual.get());
    EXPECT_EQ(net.dual->m_status, 0);
    EXPECT_LT(maxDifference(net.primal->m_solution, ref.x), 1e-6);
}

// Two stacked plates of 12 x 12 nodes with fasteners: the dual and the relative form, solved by
// the driver, leave a primal displacement whose KKT error is small against the loads.
TEST_F(nyQuadraticProblemIpm, StackedPlatesMeetTheKktConditions)
{
    const Problem p = nyQpReference::stackedPlatesProblem(2024, 12, 12, 6);
    Net net = makeNet(p, 0, true);
    nyQuadraticProblem& P = *net.primal;

    net.dual->solveIpm(&P, net.dual.get());
    ASSERT_EQ(net.dual->m_status, 0);
    const double dualError =
        P.solutionError(P.m_pairs, P.m_rhs, P.m_solution, &net.dual->m_multipliers, 0);
    const double dualCheck =
        nyQpReference::kktError(p, p.pairs, P.m_solution.data(), net.dual->m_multipliers.data());
    EXPECT_LT(dualError, 1e-6);
    EXPECT_LT(dualCheck, 1e-6);
    int contacts = 0;
    for (double lam : net.dual->m_multipliers)
        contacts += lam > 1e-6;
    EXPECT_GT(contacts, 0);                   // the plates touch ...
    EXPECT_LT(contacts, int(p.pairs.size())); // ... but not everywhere
    const std::vector<double> dualSolution = P.m_solution;

    P.m_solution.assign(size_t(p.n), 0.0);
    net.relative->solveIpm(&P, net.dual.get());
    ASSERT_EQ(net.relative->m_status, 0);
    const double relativeError =
        P.solutionError(P.m_pairs, P.m_rhs, P.m_solution, &net.relative->m_multipliers, 0);
    EXPECT_LT(relativeError, 1e-4);
    EXPECT_LT(maxDifference(P.m_solution, dualSolution), 1e-4);
}
