/*
 * Exercises the primal, dual and relative forms of nyQuadraticProblem, checking them against
 * hand-solved one-dimensional cases and against dense references built here with plain nested
 * vectors, independent of the solver's own matrix code. Each test builds a primal problem through
 * the fixture, derives the dual with createDualProblem, and derives the relative problem with
 * createRelativeProblem followed by buildRelativeRigidity. Matrices live in cache files under the
 * fixture's temporary folder: loadMatrices reads them back and releaseMatrices frees them. The
 * scripted dialogs must be given an answer before any call that asks a question. The recording
 * services capture progress calls, and the log file records each factorisation and rigidity build.
 */
#include "nyQuadraticProblemFixture.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Dense helpers for independent reference values.
using Dense = std::vector<std::vector<double>>;

// A rows by cols matrix filled with zeros; the other helpers start from it.
Dense zeros(int rows, int cols)
{
    return Dense(rows, std::vector<double>(cols, 0.0));
}

// The incidence matrix of pairs over n variables.
Dense incidence(const std::vector<nyNodePair>& pairs, int n)
{
    // Row i gets +1 at the pair's first variable and -1 at its second. A negative index is
    // skipped, so the one-sided pair (2, -1) gives a row with a single +1 in column 2, and (-1, 3)
    // a single -1 in column 3.
    Dense b = zeros(pairs.size(), n);
    for (int i = 0; i < int(pairs.size()); ++i) {
        if (pairs[i].first >= 0)
            b[i][pairs[i].first] += 1;
        if (pairs[i].second >= 0)
            b[i][pairs[i].second] -= 1;
    }
    return b;
}

Dense multiply(const Dense& a, const Dense& b)
{
    // The result is a.size() by b[0].size(), so b needs at least one row. The k loop runs over the
    // rows of b, which must equal the column count of a.
    Dense c = zeros(a.size(), b[0].size());
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t k = 0; k < b.size(); ++k)
            for (size_t j = 0; j < b[0].size(); ++j)
                c[i][j] += a[i][k] * b[k][j];
    return c;
}

Dense transpose(const Dense& a)
{
    // Swaps rows and columns, reading the column count from the first row.
    Dense t = zeros(a[0].size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a[0].size(); ++j)
            t[j][i] = a[i][j];
    return t;
}

std::vector<double> times(const Dense& a, const std::vector<double>& v)
{
    // Matrix times vector, summing over v's length for each of a's rows.
    std::vector<double> out(a.size(), 0.0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t k = 0; k < v.size(); ++k)
            out[i] += a[i][k] * v[k];
    return out;
}

Dense toDense(const nyDenseMatrix& m)
{
    // Unpacks the row-major data of an nyDenseMatrix, using cols as the stride.
    Dense d = zeros(m.rows, m.cols);
    for (int i = 0; i < m.rows; ++i)
        for (int j = 0; j < m.cols; ++j)
            d[i][j] = m.data[i * m.cols + j];
    return d;
}

std::vector<double> toStd(const std::vector<double>& v)
{
    // Returns an element-by-element copy of v.
    return std::vector<double>(v.begin(), v.end());
}

// A symmetric model with a coupled flexibility: parts of 3 and 2 variables and four
// independent pairs, one-sided ones included.
struct CoupledModel
{
    // Row-major 3x3 symmetric flexibility of the first part, covering variables 0 to 2.
    std::vector<double> c1 = {2, 0.5, 0.2, 0.5, 1.5, 0.3, 0.2, 0.3, 1};
    // Row-major 2x2 symmetric flexibility of the second part, covering variables 3 and 4.
    std::vector<double> c2 = {1, 0.4, 0.4, 2};
    // Pairs 0 and 1 join the two parts. Pair 2 touches only variable 2 and pair 3 only variable 3.
    std::vector<nyNodePair> pairs = {{0, 3}, {1, 4}, {2, -1}, {-1, 3}};
    // f holds one load per variable (five); c holds one constraint right-hand side per pair
    // (four).
    std::vector<double> f = {0.3, -1.2, 0.7, 2.0, -0.4};
    std::vector<double> c = {0.1, -0.2, 0.05, 0.3};

    // New heap matrices on every call, so each createDualProblem receives its own blocks.
    std::vector<nyDenseMatrix*> flexibility() const
    {
        return {nyQuadraticProblemFixture::matrix(3, c1), nyQuadraticProblemFixture::matrix(2, c2)};
    }
    Dense fullFlexibility() const
    {
        // Block-diagonal 5x5 matrix with c1 at the top left and c2 at rows and columns 3 to 4. The
        // zero off-diagonal blocks mean the parts are coupled only through the pairs.
        Dense c = zeros(5, 5);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                c[i][j] = c1[i * 3 + j];
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                c[3 + i][3 + j] = c2[i * 2 + j];
        return c;
    }
};

// Stiffness blocks: only their sizes matter to the dual and relative forms.
std::vector<nyDenseMatrix*> stiffnessOfSizes(const std::vector<int>& sizes, double k)
{
    // Each block is k times the identity, with one block per requested size.
    std::vector<nyDenseMatrix*> blocks;
    for (int size : sizes)
        blocks.push_back(nyQuadraticProblemFixture::scaledIdentity(size, k));
    return blocks;
}

// Application services that also note the OpenMP thread count at every progress call.
class nyThreadRecordingServices : public nyRecordingServices
{
public:
    // Forwards first so the base class still records the call, then notes the thread limit in
    // force while the progress is reported.
    void progress(int phase, int value) override
    {
        nyRecordingServices::progress(phase, value);
        m_threads.push_back(omp_get_max_threads());
    }
    std::vector<int> m_threads;
};

} // namespace

// Adds a helper that runs the whole relative build, for tests that need a finished relative
// problem.
class QuadraticProblemForms : public nyQuadraticProblemFixture
{
protected:
    // The relative problem of p with its rigidity built after the answer Yes.
    std::unique_ptr<nyQuadraticProblem> buildRelative(nyQuadraticProblem& p,
                                                      nyQuadraticProblem& dual)
    {
        // The relative problem must exist before its rigidity is built. The Yes answer is queued
        // before the build because the build asks a question first.
        std::unique_ptr<nyQuadraticProblem> relative(p.createRelativeProblem(&dual));
        m_dialogs.answer(QMessageBox::Yes);
        EXPECT_TRUE(p.buildRelativeRigidity(relative.get(), &dual));
        return relative;
    }
};

TEST_F(QuadraticProblemForms, DualOfOneConstraint)
{
    // One part with C = [[2]], pair (0, -1): Q = [[2]], linear term -0.5 + 2 * 1 = 1.5.
    auto p = primal({matrix(1, {0.5})}, {{0, -1}});
    p->m_rhs = {-0.5};
    p->m_linear = {1.0};
    // The dual receives the compliance [[2]] rather than the stiffness; with one variable, Q = B C
    // B' = [[2]].
    std::unique_ptr<nyQuadraticProblem> dual(p->createDualProblem({matrix(1, {2})}));

    EXPECT_EQ(dual->m_dual, 1);
    EXPECT_EQ(dual->m_relative, 0);
    EXPECT_EQ(dual->m_size, 1);
    EXPECT_EQ(dual->m_constraintCount, 1);
    EXPECT_EQ(dual->m_blockSizes, std::vector<int>({1}));
    EXPECT_EQ(dual->m_primalBlockSizes, std::vector<int>({1}));
    EXPECT_EQ(dual->m_primalSize, 1);
    ASSERT_EQ(dual->m_pairs.size(), 1);
    // The primal pair (0, -1) becomes the dual pair (-1, 0), one-sided on dual variable 0.
    EXPECT_EQ(dual->m_pairs[0].first, -1);
    EXPECT_EQ(dual->m_pairs[0].second, 0);
    EXPECT_EQ(dual->m_rhs, std::vector<double>({0.0}));
    EXPECT_EQ(dual->m_dualStart.size(), 1);
    EXPECT_TRUE(dual->m_blocks.empty()) << "the Hessian stays in its file";
    EXPECT_EQ(dual->m_chol, nullptr);

    // Reads the Hessian and its Cholesky factor from the cache. The factor of [[2]] is sqrt(2).
    ASSERT_TRUE(dual->loadMatrices());
    EXPECT_EQ(dual->m_blocks[0]->data, std::vector<double>({2.0}));
    EXPECT_DOUBLE_EQ(dual->m_chol->data[0], std::sqrt(2.0));
    // The dual's linear term is computed from the primal load and right-hand side passed in here,
    // not from values stored in the dual.
    dual->updateLinearTerm(p->m_linear, p->m_rhs);
    EXPECT_DOUBLE_EQ(dual->m_linear[0], 1.5);
    // Frees the loaded Hessian and both factors.
    dual->releaseMatrices();
    EXPECT_TRUE(dual->m_blocks.empty());
    EXPECT_EQ(dual->m_ichol, nullptr);
}

TEST_F(QuadraticProblemForms, DualOfAPairWithIdentityCompliance)
{
    auto p = primal({scaledIdentity(2, 1.0)}, {{0, 1}});
    std::unique_ptr<nyQuadraticProblem> dual(p->createDualProblem({scaledIdentity(2, 1.0)}));
    ASSERT_TRUE(dual->loadMatrices());
    EXPECT_EQ(dual->m_blocks[0]->data, std::vector<double>({2.0}));
}

TEST_F(QuadraticProblemForms, DiagonalModelAgreesInAllThreeForms)
{
    // Two parts with K = 4 I and pairs (i, 3 + i): each pair is a one-dimensional problem with
    // lambda = max(0, k (c - d0) / 2), d0 = (f_b - f_a) / k.
    const double k = 4;
    auto p = primal({scaledIdentity(3, k), scaledIdentity(3, k)}, {{0, 3}, {1, 4}, {2, 5}});
    p->m_linear = {1, -1, 0.5, -2, 1, 0};
    p->m_rhs = {0.25, -1, 0};
    const std::vector<double> lambda = {2, 0, 0.25};
    const std::vector<double> x = {0.25, 0.25, -0.0625, 0, -0.25, -0.0625};
    // The hand-derived x and lambda satisfy the primal problem to rounding. For pair 0, d0 = (-2 -
    // 1) / 4 = -0.75, so lambda = 4 (0.25 + 0.75) / 2 = 2.
    EXPECT_NEAR(p->solutionError(p->m_pairs, p->m_rhs, x, &lambda, 0), 0, 1e-15);

    std::unique_ptr<nyQuadraticProblem> dual(
        p->createDualProblem({scaledIdentity(3, 1 / k), scaledIdentity(3, 1 / k)}));
    // Called before loadMatrices: the linear term does not need the Hessian in memory.
    dual->updateLinearTerm(p->m_linear, p->m_rhs);
    ASSERT_TRUE(dual->loadMatrices());
    const std::vector<double> q = {0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5};
    EXPECT_EQ(toStd(dual->m_blocks[0]->data), q);
    // c + B C f. For pair 0 this is 0.25 + (1 - (-2)) / 4 = 1, and for pair 1 it is -1 + (-1 - 1)
    // / 4 = -1.5.
    const std::vector<double> dualLinear = {1, -1.5, 0.125};
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(dual->m_linear[i], dualLinear[i]) << i;

    // Dual minimum over mu <= 0: mu = min(0, -l / q) = -lambda; its own multipliers are
    // -(Q mu + l).
    const std::vector<double> mu = {-2, 0, -0.25};
    const std::vector<double> dualMultipliers = {0, 1.5, 0};
    EXPECT_NEAR(dual->solutionError(dual->m_pairs, dual->m_rhs, mu, &dualMultipliers, 0), 0, 1e-15);

    std::vector<double> fromDual;
    // Rebuilds x = C (B' lambda - f). Variable 0: (2 - 1) / 4 = 0.25. Variable 2: (0.25 - 0.5) / 4
    // = -0.0625.
    dual->primalFromMultipliers(p->m_pairs, lambda, p->m_linear, 0, fromDual);
    ASSERT_EQ(fromDual.size(), 6);
    for (int j = 0; j < 6; ++j)
        EXPECT_DOUBLE_EQ(fromDual[j], x[j]) << j;

    // Relative: Kr = diag(k / 2), linear term Kr B C f = (f_a - f_b) / 2, u = max(c, d0).
    auto relative = buildRelative(*p, *dual);
    relative->updateLinearTerm(p->m_linear, p->m_rhs);
    // The relative problem keeps the primal right-hand side unchanged.
    EXPECT_EQ(relative->m_rhs, p->m_rhs);
    const std::vector<double> relativeLinear = {1.5, -1, 0.25};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(relative->m_linear[i], relativeLinear[i], 1e-15) << i;
        // The rigidity is stored as two matrices whose sum is Kr. Here Kr = 1 / 0.5 = 2 = k / 2 on
        // the diagonal.
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(relative->m_blocks[0]->data[i * 3 + j] +
                            relative->m_blocks[1]->data[i * 3 + j],
                        i == j ? k / 2 : 0, 1e-15);
    }
    // For pair 1, max(-1, 0.5) = 0.5, so the constraint is inactive and its multiplier is 0.
    const std::vector<double> u = {0.25, 0.5, 0};
    EXPECT_NEAR(relative->solutionError(relative->m_pairs, relative->m_rhs, u, &lambda, 0), 0,
                1e-14);
    // Building the relative problem leaves the dual still able to reconstruct a primal point that
    // satisfies the primal problem.
    dual->primalFromMultipliers(p->m_pairs, lambda, p->m_linear, 0, fromDual);
    EXPECT_NEAR(p->solutionError(p->m_pairs, p->m_rhs, fromDual, &lambda, 0), 0, 1e-15);
}

TEST_F(QuadraticProblemForms, CoupledModelMatchesDenseReference)
{
    const CoupledModel model;
    auto p = primal(stiffnessOfSizes({3, 2}, 1.0), model.pairs);
    p->m_linear = model.f;
    p->m_rhs = model.c;
    std::unique_ptr<nyQuadraticProblem> dual(p->createDualProblem(model.flexibility()));

    // The dense reference for Q = B C B', computed without the solver.
    const Dense b = incidence(model.pairs, 5);
    const Dense cFull = model.fullFlexibility();
    const Dense q = multiply(multiply(b, cFull), transpose(b));
    const std::vector<double> cf = times(cFull, toStd(model.f));
    const std::vector<double> bcf = times(b, cf);

    ASSERT_TRUE(dual->loadMatrices());
    // The pairs join both parts, so the dual Hessian is a single 4x4 block.
    const Dense stored = toDense(*dual->m_blocks[0]);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(stored[i][j], q[i][j], 1e-15) << i << "," << j;
    // Released before updateLinearTerm, which must work without the Hessian in memory.
    dual->releaseMatrices();

    dual->updateLinearTerm(model.f, model.c);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(dual->m_linear[i], model.c[i] + bcf[i], 1e-15) << i;

    // Zero multipliers give x = -C f; others x = C (B'lambda - f).
    std::vector<double> x;
    // With zero multipliers, B' lambda vanishes and x reduces to -C f.
    dual->primalFromMultipliers(p->m_pairs, std::vector<double>(4, 0.0), model.f, 0, x);
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(x[j], -cf[j], 1e-15) << j;
    // Arbitrary nonnegative multipliers. The zero entry checks that a pair with no force adds
    // nothing.
    const std::vector<double> lambda = {0.5, 0, 1.25, 0.75};
    dual->primalFromMultipliers(p->m_pairs, lambda, model.f, 0, x);
    std::vector<double> rhs(5);
    const std::vector<double> btl = times(transpose(b), toStd(lambda));
    for (int j = 0; j < 5; ++j)
        rhs[j] = btl[j] - model.f[j];
    const std::vector<double> expected = times(cFull, rhs);
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(x[j], expected[j], 1e-15) << j;

    // Relative rigidity: Kr Q = I, and the linear term Kr B C f.
    auto relative = buildRelative(*p, *dual);
    ASSERT_EQ(relative->m_blocks.size(), 2);
    Dense kr = toDense(*relative->m_blocks[0]);
    const Dense lo = toDense(*relative->m_blocks[1]);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            kr[i][j] += lo[i][j];
    // Summing the two stored matrices gives the inverse of Q. The looser 1e-13 tolerance allows
    // for rounding in the inversion.
    const Dense product = multiply(kr, q);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(product[i][j], i == j ? 1 : 0, 1e-13) << i << "," << j;
    relative->updateLinearTerm(model.f, model.c);
    const std::vector<double> krv = times(kr, bcf);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(relative->m_linear[i], krv[i], 1e-13) << i;
    EXPECT_EQ(relative->m_rhs, model.c);
    // Each row of the linear term is summed by one thread: the same bits for any thread count.
    const std::vector<double> withDefault = relative->m_linear;
    // Only the thread count changes between runs, so exact equality checks that the result is
    // deterministic.
    for (int threads : {1, 4}) {
        omp_set_num_threads(threads);
        relative->updateLinearTerm(model.f, model.c);
        EXPECT_EQ(relative->m_linear, withDefault) << threads << " threads";
    }
    // A Cholesky factor of order 4, matching the relative size, is present after the build.
    EXPECT_NE(relative->m_chol, nullptr);
    EXPECT_EQ(relative->m_chol->rows, 4);
}

TEST_F(QuadraticProblemForms, RelativeProblemLayout)
{
    const CoupledModel model;
    // Net index 3 makes the number visible in every cache path checked below.
    auto p = primal(stiffnessOfSizes({3, 2}, 1.0), model.pairs, 3);
    p->m_rhs = model.c;
    std::unique_ptr<nyQuadraticProblem> dual(p->createDualProblem(model.flexibility()));
    // A thread count set by the caller must survive createRelativeProblem.
    omp_set_num_threads(2);
    std::unique_ptr<nyQuadraticProblem> relative(p->createRelativeProblem(dual.get()));
    EXPECT_EQ(omp_get_max_threads(), 2) << "the user's thread count is restored";

    EXPECT_EQ(relative->m_relative, 1);
    EXPECT_EQ(relative->m_dual, 0);
    // One relative variable per constraint, with the primal size kept for reconstruction.
    EXPECT_EQ(relative->m_size, 4);
    EXPECT_EQ(relative->m_primalSize, 5);
    // The relative problem points at the dual's flexibility instead of holding a copy.
    EXPECT_EQ(relative->m_flexibility, dual->m_flexibility) << "borrowed";
    EXPECT_EQ(relative->m_rhs, model.c);
    EXPECT_EQ(relative->m_linear, std::vector<double>(4, 0.0));
    // Each relative variable is its own one-sided pair (i, -1).
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(relative->m_pairs[i].first, i);
        EXPECT_EQ(relative->m_pairs[i].second, -1);
    }
    EXPECT_TRUE(relative->m_blocks.empty());
    // Paths combine the form prefix, the net index and, for factors, a form suffix, all inside the
    // calc_tmp folder.
    const QString folder = m_dir.path() + "/calc_tmp/";
    EXPECT_EQ(relative->m_matrixPath, folder + "rel_matr_3_");
    EXPECT_EQ(relative->m_cholPath, folder + "_init_chol_3_rel_");
    EXPECT_EQ(relative->m_icholPath, folder + "_init_ichol_3_rel_");
    EXPECT_EQ(dual->m_matrixPath, folder + "dual_matr_3_");
    EXPECT_EQ(dual->m_cholPath, folder + "_init_chol_3_dual_");

    // A relative problem has no relative problem of its own.
    EXPECT_EQ(relative->createRelativeProblem(dual.get()), nullptr);
    // Refused without showing any dialog.
    EXPECT_FALSE(relative->buildRelativeRigidity(relative.get(), dual.get()));
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());

    // The primal problem's linear term is its own business.
    p->m_linear = {1, 2, 3, 4, 5};
    // updateLinearTerm leaves a primal problem's linear term untouched, whatever arguments it is
    // given.
    p->updateLinearTerm(std::vector<double>(5, 9.0), std::vector<double>(4, 9.0));
    EXPECT_EQ(p->m_linear, std::vector<double>({1, 2, 3, 4, 5}));
}

TEST_F(QuadraticProblemForms, DeclinedQuestionLeavesNoRigidity)
{
    struct Case
    {
        bool threeD;
        const char* text;
    };
    // The 3D variant differs only by naming 3D in the question.
    const Case cases[] = {
        {false, "Creation of the relative problem requires some time (once per model). Do you "
                "want to proceed?"},
        {true, "Creation of the 3D relative problem requires some time (once per model). Do you "
               "want to proceed?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threeD ? "3-D" : "2-D");
        m_dialogs.m_shown.clear();
        m_services.m_calls.clear();
        const CoupledModel model;
        auto p = primal(stiffnessOfSizes({3, 2}, 1.0), model.pairs, 0, c.threeD);
        std::unique_ptr<nyQuadraticProblem> dual(p->createDualProblem(model.flexibility()));
        std::unique_ptr<nyQuadraticProblem> relative(p->createRelativeProblem(dual.get()));
        // The thread count must be the same after a declined build.
        omp_set_num_threads(3);
        m_dialogs.answer(QMessageBox::No);
        EXPECT_FALSE(p->buildRelativeRigidity(relative.get(), dual.get()));
        EXPECT_EQ(omp_get_max_threads(), 3);

        ASSERT_EQ(m_dialogs.m_shown.size(), 1);
        EXPECT_EQ(m_dialogs.m_shown[0].kind, "question");
        EXPECT_EQ(m_dialogs.m_shown[0].title, "Warning");
        EXPECT_EQ(m_dialogs.m_shown[0].text, c.text);
        EXPECT_EQ(m_dialogs.m_shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // A declined build writes no relative files and reports no progress.
        EXPECT_TRUE(relative->m_blocks.empty());
        EXPECT_FALSE(exists(relative->m_matrixPath));
        EXPECT_FALSE(exists(relative->m_cholPath));
        EXPECT_TRUE(m_services.callsStartingWith("progress").isEmpty());
    }
    // The dual cache of the 3D case carries a 3D_ prefix and is written even though the relative
    // build was declined.
    EXPECT_TRUE(exists(m_dir.path() + "/calc_tmp/3D_dual_matr_0_"));
}

TEST_F(QuadraticProblemForms, RigidityRaisesThreadsReportsProgressAndCaches)
{
    nyThreadRecordingServices services;
    services.m_dataPath = m_dir.path();
    const CoupledModel model;
    auto p = primal(stiffnessOfSizes({3, 2}, 1.0), model.pairs);
    std::unique_ptr<nyQuadraticProblem> dual(p->createDualProblem(model.flexibility()));
    std::unique_ptr<nyQuadraticProblem> relative(p->createRelativeProblem(dual.get()));

    // One thread before the build. During the build, every progress call sees the processor count;
    // afterwards the 1 is restored.
    omp_set_num_threads(1);
    m_dialogs.answer(QMessageBox::Yes);
    ASSERT_TRUE(p->buildRelativeRigidity(relative.get(), dual.get()));
    EXPECT_EQ(omp_get_max_threads(), 1);
    ASSERT_FALSE(services.m_threads.empty());
    for (int threads : services.m_threads)
        EXPECT_EQ(threads, omp_get_num_procs());
    const QStringList calls = services.callsStartingWith("progress");
    ASSERT_GE(calls.size(), 4);
    // Phases 0 and 2 open the build, phase 2 reaches 232 along the way, and phase 1 closes it.
    EXPECT_EQ(calls.mid(0, 2), QStringList({"progress 0 0", "progress 2 0"}));
    EXPECT_TRUE(calls.contains("progress 2 232"));
    EXPECT_EQ(calls.last(), "progress 1 0");
    EXPECT_TRUE(dual->m_blocks.empty()) << "the dual Hessian is released again";

    // Four files of the right sizes; the second matrix is the first path + "1_".
    const qint64 full = 8 + 8 * 16;
    EXPECT_EQ(fileSize(relative->m_matrixPath), full);
    EXPECT_EQ(fileSize(relative->m_matrixPath + "1_"), full);
    EXPECT_EQ(fileSize(relative->m_cholPath), 8 + 8 * 14);
    EXPECT_EQ(fileSize(relative->m_icholPath), full);
    EXPECT_EQ(logCount("\nrelative rigidity matrix: "), 1);
    // Each rigidity computation logs its elapsed time in seconds.
    EXPECT_TRUE(log().contains(QRegularExpression("\nrelative rigidity matrix: [0-9.e+-]+s")));

    // Present cache: no question, nothing recomputed.
    m_dialogs.m_shown.clear();
    // The number of factorisations logged so far, as a baseline for the checks below.
    const int factorisations = logCount("\nchol |");
    ASSERT_TRUE(p->buildRelativeRigidity(relative.get(), dual.get()));
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
    EXPECT_EQ(logCount("\nchol |"), factorisations);

    // Matrices present, factors missing: asked again, only the factors are rebuilt.
    relative->releaseMatrices();
    // With the matrices still cached, only the factor is rebuilt, and the rigidity count in the
    // log stays at 1.
    QFile::remove(relative->m_cholPath);
    m_dialogs.answer(QMessageBox::Yes);
    ASSERT_TRUE(p->buildRelativeRigidity(relative.get(), dual.get()));
    EXPECT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(logCount("\nrelative rigidity matrix: "), 1);
    EXPECT_EQ(logCount("\nchol |"), factorisations + 1);
    EXPECT_EQ(fileSize(relative->m_cholPath), 8 + 8 * 14);

    // A truncated second matrix is not used: the rigidity is computed again.
    relative->releaseMatrices();
    {
        QFile second(relative->m_matrixPath + "1_");
        // Cutting one value off the second matrix makes the cache invalid, so the whole rigidity
        // is recomputed and rewritten at full size.
        ASSERT_TRUE(second.resize(full - 8));
    }
    m_dialogs.answer(QMessageBox::Yes);
    ASSERT_TRUE(p->buildRelativeRigidity(relative.get(), dual.get()));
    EXPECT_EQ(logCount("\nrelative rigidity matrix: "), 2);
    EXPECT_EQ(fileSize(relative->m_matrixPath + "1_"), full);
    EXPECT_EQ(omp_get_max_threads(), 1);

    // loadMatrices reads both matrices back.
    relative->releaseMatrices();
    // Both stored matrices are read back as two blocks.
    ASSERT_TRUE(relative->loadMatrices());
    EXPECT_EQ(relative->m_blocks.size(), 2);
}

TEST_F(QuadraticProblemForms, DualCacheIsReusedAndRebuiltWhenBroken)
{
    const CoupledModel model;
    auto p = primal(stiffnessOfSizes({3, 2}, 1.0), model.pairs);
    std::unique_ptr<nyQuadraticProblem> first(p->createDualProblem(model.flexibility()));
    // Creating the dual factorises once and writes the Hessian and both factors.
    ASSERT_EQ(logCount("\nchol |"), 1);
    EXPECT_EQ(fileSize(first->m_matrixPath), 8 + 8 * 16);
    EXPECT_EQ(fileSize(first->m_cholPath), 8 + 8 * 14);
    EXPECT_EQ(fileSize(first->m_icholPath), 8 + 8 * 16);

    std::unique_ptr<nyQuadraticProblem> again(p->createDualProblem(model.flexibility()));
    EXPECT_EQ(logCount("\nchol |"), 1) << "cache reused";

    {
        QFile hessian(first->m_matrixPath);
        // A Hessian one value short is rejected, so the next createDualProblem rebuilds it and
        // factorises again.
        ASSERT_TRUE(hessian.resize(8 + 8 * 15));
    }
    std::unique_ptr<nyQuadraticProblem> rebuilt(p->createDualProblem(model.flexibility()));
    EXPECT_EQ(logCount("\nchol |"), 2);
    EXPECT_EQ(fileSize(first->m_matrixPath), 8 + 8 * 16);

    // Missing inverse factor alone: loadMatrices rebuilds it from the Hessian.
    QFile::remove(first->m_icholPath);
    // Only the inverse factor is missing, so loadMatrices recomputes it from the cached Hessian
    // with one more factorisation.
    ASSERT_TRUE(rebuilt->loadMatrices());
    EXPECT_EQ(logCount("\nchol |"), 3);
    EXPECT_EQ(fileSize(first->m_icholPath), 8 + 8 * 16);
}

TEST_F(QuadraticProblemForms, TwoNetsKeepTheirOwnFiles)
{
    // Identical layouts with different net indices and stiffnesses, so shared files would show up
    // as wrong values.
    auto p0 = primal({scaledIdentity(2, 4), scaledIdentity(2, 4)}, {{0, 2}, {1, 3}}, 0);
    auto p1 = primal({scaledIdentity(2, 8), scaledIdentity(2, 8)}, {{0, 2}, {1, 3}}, 1);
    std::unique_ptr<nyQuadraticProblem> d0(
        p0->createDualProblem({scaledIdentity(2, 0.25), scaledIdentity(2, 0.25)}));
    std::unique_ptr<nyQuadraticProblem> d1(
        p1->createDualProblem({scaledIdentity(2, 0.125), scaledIdentity(2, 0.125)}));
    auto r0 = buildRelative(*p0, *d0);
    auto r1 = buildRelative(*p1, *d1);

    EXPECT_NE(d0->m_matrixPath, d1->m_matrixPath);
    EXPECT_NE(r0->m_matrixPath, r1->m_matrixPath);
    EXPECT_NE(d0->m_cholPath, d1->m_cholPath);
    EXPECT_NE(r0->m_cholPath, r1->m_cholPath);

    ASSERT_TRUE(d0->loadMatrices());
    ASSERT_TRUE(d1->loadMatrices());
    // Q = 2 x 0.25 = 0.5 for net 0 and 2 x 0.125 = 0.25 for net 1.
    EXPECT_DOUBLE_EQ(d0->m_blocks[0]->data[0], 0.5);
    EXPECT_DOUBLE_EQ(d1->m_blocks[0]->data[0], 0.25);
    // Released so that the reload below has to come from each net's own files.
    r0->releaseMatrices();
    r1->releaseMatrices();
    ASSERT_TRUE(r0->loadMatrices());
    ASSERT_TRUE(r1->loadMatrices());
    // Kr = 1 / Q, giving 2 for net 0 and 4 for net 1.
    EXPECT_NEAR(r0->m_blocks[0]->data[0] + r0->m_blocks[1]->data[0], 2, 1e-15);
    EXPECT_NEAR(r1->m_blocks[0]->data[0] + r1->m_blocks[1]->data[0], 4, 1e-15);
}

TEST_F(QuadraticProblemForms, SingularDualGivesNoRelativeCache)
{
    struct Case
    {
        const char* name;
        std::vector<nyNodePair> pairs;
        std::vector<double> flexibility; // one block of order 2
    };
    const Case cases[] = {
        // Q = [[2, 2], [2, 2]] is singular.
        {"repeated pair", {{0, 1}, {0, 1}}, {1, 0, 0, 1}},
        // Q = diag(1e10, 1e-20) factorises, but its normalised LU pivot is below 1e-25.
        {"vanishing pivot", {{0, -1}, {1, -1}}, {1e10, 0, 0, 1e-20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.m_calls.clear();
        omp_set_num_threads(2);
        auto p = primal({scaledIdentity(2, 1.0)}, c.pairs);
        std::unique_ptr<nyQuadraticProblem> dual(p->createDualProblem({matrix(2, c.flexibility)}));
        auto relative = std::unique_ptr<nyQuadraticProblem>(p->createRelativeProblem(dual.get()));
        m_dialogs.answer(QMessageBox::Yes);
        // A failed build still restores the caller's thread count, writes no relative file, ends
        // with the phase 1 progress call, and leaves nothing for loadMatrices to read.
        EXPECT_FALSE(p->buildRelativeRigidity(relative.get(), dual.get()));
        EXPECT_EQ(omp_get_max_threads(), 2);
        EXPECT_TRUE(relative->m_blocks.empty());
        EXPECT_FALSE(exists(relative->m_matrixPath));
        EXPECT_FALSE(exists(relative->m_matrixPath + "1_"));
        EXPECT_FALSE(exists(relative->m_cholPath));
        EXPECT_FALSE(exists(relative->m_icholPath));
        EXPECT_EQ(m_services.callsStartingWith("progress").last(), "progress 1 0");
        EXPECT_FALSE(relative->loadMatrices());
    }
}
