#include "solvers/nyGradientProjectionSolver.h"

#include "nyQpReference.h"
#include "nyQuadraticProblemFixture.h"
#include "solvers/nyBlockCholesky.h"
#include "solvers/nySolverDriver.h"

#include <QRegularExpression>

#include <memory>
#include <vector>

namespace {

std::vector<nyNodePair> toPairs(const std::vector<nyQpReference::Pair>& pairs)
{
    std::vector<nyNodePair> out;
    for (const nyQpReference::Pair& p : pairs)
        out.push_back(nyNodePair{p.first, p.second});
    return out;
}

// The net's three problems built from a reference problem: P with the stiffness blocks, D from
// their inverses, R with its relative rigidity (the question answered Yes). extra reverse
// constraints may follow the ordinary ones in the reference problem.
struct Net
{
    std::unique_ptr<nyQuadraticProblem> P, D, R;
};

} // namespace

class GradientProjection : public nyQuadraticProblemFixture
{
protected:
    Net buildNet(const nyQpReference::Problem& q, int cnum, bool relative = true,
                 bool threeD = false)
    {
        std::vector<nyDenseMatrix*> blocks, flexibility;
        for (int b = 0; b < int(q.blockSizes.size()); ++b) {
            const int s = q.blockSizes[size_t(b)];
            blocks.push_back(matrix(s, q.block(b)));
            auto* inverse = new nyDenseMatrix(s, s);
            EXPECT_EQ(invertSpdMatrix(s, *blocks.back(), *inverse), 0);
            flexibility.push_back(inverse);
        }
        Net net;
        net.P = primal(blocks, toPairs(q.pairs), 0, threeD);
        net.P->m_constraintCount = cnum;
        net.P->m_extraCount = int(q.pairs.size()) - cnum;
        net.P->m_linear = q.f;
        net.P->m_rhs = q.c;
        net.D.reset(net.P->createDualProblem(flexibility));
        EXPECT_TRUE(net.D->loadMatrices());
        net.D->updateLinearTerm(net.P->m_linear, net.P->m_rhs);
        if (relative) {
            net.R.reset(net.P->createRelativeProblem(net.D.get()));
            m_dialogs.answer(QMessageBox::Yes);
            EXPECT_TRUE(net.P->buildRelativeRigidity(net.R.get(), net.D.get()));
            net.R->updateLinearTerm(net.P->m_linear, net.P->m_rhs);
        }
        return net;
    }

    // Solves T of the net as the solve loop does after its reset of the solutions.
    static void solve(Net& net, nyQuadraticProblem* T, const std::vector<nyNodePair>& pairs,
                      const std::vector<double>& rhs)
    {
        net.P->m_solution.assign(size_t(net.P->m_size), 0.0);
        T->m_solution.assign(size_t(T->m_size), 0.0);
        T->m_status = 0;
        solveWithGpm(T, net.P.get(), net.D.get(), pairs, net.P->m_pairs, rhs, net.P->m_rhs,
                     net.P->m_extraCount);
    }

    static void expectMatches(const nyQuadraticProblem& P, const nyQuadraticProblem& T,
                              const nyQpReference::Solution& ref, double tolerance,
                              const char* what)
    {
        EXPECT_EQ(T.m_status, 0) << what;
        ASSERT_EQ(P.m_solution.size(), ref.x.size()) << what;
        for (size_t j = 0; j < ref.x.size(); ++j)
            EXPECT_NEAR(P.m_solution[j], ref.x[j], tolerance) << what << " x" << j;
        ASSERT_GE(T.m_multipliers.size(), ref.lambda.size()) << what;
        for (size_t i = 0; i < ref.lambda.size(); ++i)
            EXPECT_NEAR(T.m_multipliers[i], ref.lambda[i], tolerance) << what << " lambda" << i;
    }
};

// One part on a rigid base (one variable per constraint), two parts joined node by node (the
// two-part form), and two parts with fewer contacts than nodes (the general form): the primal,
// dual and relative problems all give the primal displacement and the contact forces found by
// trying every active set.
TEST_F(GradientProjection, EveryFormSolvesPrimalDualAndRelative)
{
    struct Case
    {
        const char* name;
        quint32 seed;
        int n0, n1, contacts;
        nyGpmForm form;
    };
    for (const Case& c : {Case{"one part", 3, 5, 0, 5, nyGPM_ONE_PER_CONSTRAINT},
                          Case{"two parts", 6, 4, 4, 4, nyGPM_TWO_PARTS},
                          Case{"general", 5, 5, 4, 3, nyGPM_GENERAL}}) {
        const nyQpReference::Problem q =
            nyQpReference::randomContactProblem(c.seed, c.n0, c.n1, c.contacts);
        const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(q);
        ASSERT_TRUE(ref.found) << c.name;
        ASSERT_FALSE(ref.active.empty()) << c.name;
        ASSERT_LT(ref.active.size(), q.pairs.size()) << c.name;
        Net net = buildNet(q, c.contacts);
        EXPECT_EQ(gpmBoxForm(*net.P, net.P->m_pairs), c.form) << c.name;
        EXPECT_EQ(gpmBoxForm(*net.D, net.D->m_pairs), nyGPM_ONE_PER_CONSTRAINT) << c.name;
        EXPECT_EQ(gpmBoxForm(*net.R, net.R->m_pairs), nyGPM_ONE_PER_CONSTRAINT) << c.name;

        // The primal form stops at a root-mean-square projected gradient of 1e-6, the dual and
        // relative forms at 1e-9.
        solve(net, net.P.get(), net.P->m_pairs, net.P->m_rhs);
        expectMatches(*net.P, *net.P, ref, 1e-5, c.name);
        solve(net, net.D.get(), net.D->m_pairs, net.D->m_rhs);
        expectMatches(*net.P, *net.D, ref, 1e-7, c.name);
        EXPECT_EQ(net.D->m_solution,
                  std::vector<double>(net.D->m_multipliers.begin(), net.D->m_multipliers.end()));
        solve(net, net.R.get(), net.R->m_pairs, net.R->m_rhs);
        expectMatches(*net.P, *net.R, ref, 1e-7, c.name);
    }
}

// Two-sided contacts: every node of one part may move only within a window of 0.05; the reverse
// constraints follow the ordinary ones. Pulled up, a node presses on its reverse constraint,
// whose force the dual form reports as a positive multiplier of that constraint (0 for the
// ordinary one).
TEST_F(GradientProjection, ReverseConstraintsOfTwoSidedContacts)
{
    const int cnum = 5;
    nyQpReference::Problem q = nyQpReference::randomContactProblem(21, 5, 0, cnum);
    for (int i = 0; i < cnum; ++i) {
        q.f[size_t(i)] = (i % 2 ? -2.0 : 2.0) + 0.3 * q.f[size_t(i)];
        q.pairs.push_back({-1, i});
        q.c.push_back(-(q.c[size_t(i)] + 0.05));
    }
    const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(q);
    ASSERT_TRUE(ref.found);
    bool reverseActive = false;
    for (int e = cnum; e < 2 * cnum; ++e)
        reverseActive = reverseActive || ref.lambda[size_t(e)] > 1e-3;
    ASSERT_TRUE(reverseActive);

    Net net = buildNet(q, cnum);
    solve(net, net.P.get(), net.P->m_pairs, net.P->m_rhs);
    expectMatches(*net.P, *net.P, ref, 1e-5, "primal");
    for (int e : net.P->m_activeIndices)
        EXPECT_LT(e, 2 * cnum) << "an upper bound names its reverse constraint";

    solve(net, net.D.get(), net.D->m_pairs, net.D->m_rhs);
    expectMatches(*net.P, *net.D, ref, 1e-7, "dual");
    for (int i = 0; i < cnum; ++i)
        EXPECT_FALSE(net.D->m_multipliers[size_t(i)] > 0 &&
                     net.D->m_multipliers[size_t(cnum + i)] > 0);

    // The relative problem's own pairs and right-hand sides, with the reverse constraints.
    std::vector<nyNodePair> pairs = net.R->m_pairs;
    std::vector<double> rhs = net.R->m_rhs;
    for (int i = 0; i < cnum; ++i) {
        pairs.push_back({-1, i});
        rhs.push_back(q.c[size_t(cnum + i)]);
    }
    solve(net, net.R.get(), pairs, rhs);
    expectMatches(*net.P, *net.R, ref, 1e-7, "relative");
}

// An additional constraint that is not the reverse of an ordinary one has no place in the box
// problem. Before, it was dropped and the rest solved with status 0, which hid a violated
// constraint; now the solve is refused in the primal and in the dual form.
TEST_F(GradientProjection, AdditionalConstraintWithoutItsReverseIsRefused)
{
    const int cnum = 4;
    nyQpReference::Problem q = nyQpReference::randomContactProblem(22, 4, 0, cnum);
    q.pairs.push_back({-1, 0}); // the reverse of constraint 0
    q.c.push_back(-(q.c[0] + 0.05));
    q.pairs.push_back({2, -1}); // the same direction as constraint 2: no reverse
    q.c.push_back(0.3);
    Net net = buildNet(q, cnum, false);
    for (nyQuadraticProblem* T : {net.P.get(), net.D.get()}) {
        QFile::remove(m_dir.file("solver.log"));
        solve(net, T, T->m_pairs, T->m_rhs);
        EXPECT_EQ(T->m_status, nySTATUS_GPM_REFUSED) << T->m_dual;
        EXPECT_TRUE(solveStatusFailed(T->m_status));
        EXPECT_TRUE(log().endsWith("\r\n\n Did not converge\r\n")) << log().toStdString();
    }

    // With only the reverse pair the same net is solved.
    q.pairs.pop_back();
    q.c.pop_back();
    const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(q);
    ASSERT_TRUE(ref.found);
    Net paired = buildNet(q, cnum, false);
    solve(paired, paired.P.get(), paired.P->m_pairs, paired.P->m_rhs);
    expectMatches(*paired.P, *paired.P, ref, 1e-5, "paired");
}

TEST_F(GradientProjection, ThreadLineThenResultLine)
{
    const nyQpReference::Problem q = nyQpReference::randomContactProblem(3, 5, 0, 5);
    Net net = buildNet(q, 5, false);
    const int logged = log().size();
    solve(net, net.P.get(), net.P->m_pairs, net.P->m_rhs);
    solve(net, net.D.get(), net.D->m_pairs, net.D->m_rhs);
    const QString text = log().mid(logged);
    const QString number = "\\d+\\.\\d{6} s, delta: \\d\\.\\d{6}e[-+]\\d\\d";
    const QRegularExpression expected(
        "^\\n--PARALLEL--\\d+  \\d\\d:\\d\\d:\\d\\d\\r\\n"
        "\\n GPM type: P \\| size:     5 \\| cnum:     5 \\| nact:     \\d \\| time: " +
        number +
        "\\r\\n"
        "\\n--PARALLEL--\\d+  \\d\\d:\\d\\d:\\d\\d\\r\\n"
        "\\n GPM type: D \\| size:     5 \\| cnum:     5 \\| nact:     \\d \\| time: " +
        number + "\\r\\n$");
    EXPECT_TRUE(expected.match(text).hasMatch()) << text.toStdString();
    // nact is the length of the active list.
    EXPECT_TRUE(text.contains(QString::asprintf("P | size:     5 | cnum:     5 | nact: %5i",
                                                int(net.P->m_activeIndices.size()))));

    Net net3 = buildNet(q, 5, true, true);
    solve(net3, net3.R.get(), net3.R->m_pairs, net3.R->m_rhs);
    EXPECT_TRUE(log().contains("\n GPM type: R 3D | size:     5 | cnum:     5 | nact: "));
}

// A stiffness that is not positive definite gives a factor of NaN: the run ends through the
// trial limit with status 4 and the extra log line, and the NaN solution is not kept. A
// problem whose constraints form a cycle cannot be recast at all and is refused.
TEST_F(GradientProjection, NonConvergenceSetsStatusAndLogLine)
{
    {
        auto p = primal({matrix(2, {1.0, 2.0, 2.0, 1.0})}, {{0, -1}, {1, -1}});
        p->m_linear = {-1.0, -1.0};
        solveWithGpm(p.get(), p.get(), nullptr, p->m_pairs, p->m_pairs, p->m_rhs, p->m_rhs, 0);
        EXPECT_EQ(p->m_status, nySTATUS_GPM_NOT_CONVERGED);
        EXPECT_TRUE(QRegularExpression("\\n GPM type: P \\| size:     2 \\| cnum:     2 [^\\r]*"
                                       "\\r\\n\\n Did not converge\\r\\n$")
                        .match(log())
                        .hasMatch())
            << log().toStdString();
        EXPECT_EQ(p->m_solution, std::vector<double>(2, 0.0));
    }
    {
        auto p = primal({scaledIdentity(3, 2.0)}, {{0, 1}, {1, 0}});
        p->m_linear = {1.0, -1.0, 0.5};
        p->m_rhs = {-0.5, -0.5};
        EXPECT_EQ(gpmBoxForm(*p, p->m_pairs), nyGPM_UNSUPPORTED);
        solveWithGpm(p.get(), p.get(), nullptr, p->m_pairs, p->m_pairs, p->m_rhs, p->m_rhs, 0);
        EXPECT_EQ(p->m_status, nySTATUS_GPM_REFUSED);
        EXPECT_TRUE(log().endsWith(" s, delta: 1.000000e+00\r\n\n Did not converge\r\n"))
            << log().toStdString();
    }
}

TEST_F(GradientProjection, FormsOfTheRecast)
{
    struct Case
    {
        const char* name;
        std::vector<int> sizes;
        std::vector<nyNodePair> pairs;
        nyGpmForm form;
    };
    for (const Case& c : {
             Case{"second nodes only", {3}, {{-1, 2}, {-1, 0}, {-1, 1}}, nyGPM_ONE_PER_CONSTRAINT},
             Case{"a node twice", {3}, {{0, -1}, {0, -1}, {1, -1}}, nyGPM_UNSUPPORTED},
             Case{"two parts reversed", {2, 2}, {{3, 0}, {2, 1}}, nyGPM_TWO_PARTS},
             Case{"two parts mixed", {2, 2}, {{0, 3}, {2, 1}}, nyGPM_GENERAL},
             Case{"chain of three parts", {2, 2, 2}, {{0, 2}, {2, 4}}, nyGPM_GENERAL},
             Case{"no first node", {2, 2}, {{-1, 2}}, nyGPM_UNSUPPORTED},
             Case{"node out of range", {2, 2}, {{0, 7}}, nyGPM_UNSUPPORTED},
         }) {
        std::vector<nyDenseMatrix*> blocks;
        for (int s : c.sizes)
            blocks.push_back(scaledIdentity(s, 1.0));
        auto p = primal(blocks, c.pairs);
        EXPECT_EQ(gpmBoxForm(*p, p->m_pairs), c.form) << c.name;
    }
}

// Second nodes only: z_i = -x(b_i); the solution is that of the reference.
TEST_F(GradientProjection, NegatedVariablesOfSecondNodes)
{
    nyQpReference::Problem q = nyQpReference::randomContactProblem(8, 4, 0, 4);
    // Pairs (-1, b) in a shuffled order, x_b <= -c: the part is pressed from below.
    const int order[] = {2, 0, 3, 1};
    for (int i = 0; i < 4; ++i)
        q.pairs[size_t(i)] = {-1, order[i]};
    for (double& v : q.f)
        v = -v;
    const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(q);
    ASSERT_TRUE(ref.found);
    Net net = buildNet(q, 4, false);
    ASSERT_EQ(gpmBoxForm(*net.P, net.P->m_pairs), nyGPM_ONE_PER_CONSTRAINT);
    solve(net, net.P.get(), net.P->m_pairs, net.P->m_rhs);
    expectMatches(*net.P, *net.P, ref, 1e-5, "primal");
    solve(net, net.D.get(), net.D->m_pairs, net.D->m_rhs);
    expectMatches(*net.P, *net.D, ref, 1e-7, "dual");
}
