#include "core/nyAppLog.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "solvers/nyBlockCholesky.h"
#include "solvers/nyGradientProjectionSolver.h"
#include "solvers/nyQuadraticProblem.h"
#include "solvers/nySolverDriver.h"
#include "tests/nets/nyNetTestModel.h"
#include "ui/nyCustomizeHost.h"
#include "ui/nyCustomizeSolver.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QRadioButton>
#include <QSet>
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>

namespace {

// The net model with settable solve settings, a problem set and recorded model steps.
class LoopModel : public nyNetTestModel
{
public:
    nySolveSettings netSolveSettings() const override { return settings; }
    nyQuadraticProblemSet* netProblemSet() const override { return problemSet; }
    void netReloadMonitorPoints(int netIndex) override
    {
        calls << QString("reload %1").arg(netIndex);
    }
    void netComputeMonitorValues(const nyCalcNet& net) override
    {
        calls << QString("monitor %1").arg(net.m_index);
    }
    void netUpdateHoleGaps() override { calls << "holeGaps"; }
    void netSetMaxComputedGap(float gap) override { maxGap = gap; }

    nySolveSettings settings;
    nyQuadraticProblemSet* problemSet = nullptr;
    QStringList calls;
    float maxGap = -1.0f;
};

// A problem set whose fasteners never settle, for the cap of the friction rounds.
class RestlessProblemSet : public nyQuadraticProblemSet
{
public:
    using nyQuadraticProblemSet::nyQuadraticProblemSet;
    bool updateHoleClearances(int net) override
    {
        Q_UNUSED(net);
        ++rounds;
        return true;
    }
    int rounds = 0;
};

constexpr double k0 = 1000.0; // stiffness of part 0 (top)
constexpr double k1 = 3000.0; // stiffness of part 1

// Nets of two stacked parts with diagonal stiffness k0 I and k1 I: every pair is a
// one-dimensional problem. Pairs with a negative initial gap (interference) are pushed open
// to gap 0 by lambda = -g / (1/k0 + 1/k1), the top node moving by lambda / k0 along the
// normal and the bottom one by -lambda / k1; the other pairs keep their gaps.
using V = nyNetTestModel;

class SolveLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        services.m_dataPath = dir.path();
        previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(dir.file("test.log"));
        nyQuadraticProblem::cacheFolder(true);
        model.problemSet = &set;
    }
    void TearDown() override { nyAppLog::setFileName(previousLog); }

    // Net index of a new net with one stack per gap, and its primal, dual and relative 2-D
    // problems (the dual and relative Hessians loaded, as the Customize dialog does).
    int addNet(const QVector<float>& gaps, bool withForms = true)
    {
        const int index = model.m_multinet->m_baseNet ? model.m_multinet->m_nets.size() + 1 : 0;
        nyCalcNet* net = model.net(index);
        const int n = gaps.size();
        QVector<int> top, bottom;
        for (int j = 0; j < n; ++j)
            top << model.addNode(net, 0, 100 * index + j + 1);
        for (int j = 0; j < n; ++j)
            bottom << model.addNode(net, 1, 100 * index + 50 + j + 1);
        for (int j = 0; j < n; ++j)
            stacks[index] << model.addStack(net, {top[j], bottom[j]}, {-1.0f}, {gaps[j]});
        topNodes[index] = top;

        makePrimal(index, n, false);
        EXPECT_TRUE(set.buildContactConstraints(index));
        if (!withForms)
            return index;

        nyQuadraticProblem* D =
            set.addDualProblem(index, {identity(n, 1.0 / k0), identity(n, 1.0 / k1)}, false);
        EXPECT_NE(D, nullptr);
        EXPECT_TRUE(D->loadMatrices());
        EXPECT_TRUE(set.addRelativeProblem(index, false));
        dialogs.answer(QMessageBox::Yes);
        EXPECT_TRUE(set.buildRelativeMatrices(index, false));
        EXPECT_TRUE(set.find(index, 0, false, 1)->loadMatrices());
        dialogs.m_shown.clear(); // the question of the relative build
        return index;
    }

    // The primal problem of the net with n nodes per part, factorised, with its warm-start
    // files.
    nyQuadraticProblem* makePrimal(int index, int n, bool threeD)
    {
        const int size = threeD ? 3 * n : n;
        nyQuadraticProblem* P = set.addBaseProblem(index, threeD);
        P->m_blockCount = 2;
        P->m_blockSizes = {size, size};
        P->m_size = 2 * size;
        P->m_blocks = {identity(size, k0), identity(size, k1)};
        P->m_matrixPath = nyQuadraticProblem::matrixPathPrefix(threeD);
        auto path = [&](const char* role) {
            return nyQuadraticProblem::cacheFilePath(role, index, threeD);
        };
        EXPECT_EQ(P->buildFactors(path("_init_chol_"), path("_init_ichol_")), 0);
        P->saveCurrentState(path("_curr_chol_"), path("_curr_ichol_"), path("_curr_act_"),
                            path("_curr_resid_"));
        P->m_linear.assign(size_t(2 * size), 0.0);
        P->m_solution.assign(size_t(2 * size), 0.0);
        return P;
    }

    // The base net of 3-D nodes (tangent x) with its 2-D and 3-D primal problems and its 3-D
    // dual problem.
    void addNet3d(const QVector<float>& gaps)
    {
        nyCalcNet* net = model.net(0);
        const int n = gaps.size();
        QVector<int> top, bottom;
        for (int j = 0; j < n; ++j)
            top << model.addNode(net, 0, j + 1, V::v(0, 0, 0), 0, true);
        for (int j = 0; j < n; ++j)
            bottom << model.addNode(net, 1, 50 + j + 1, V::v(0, 0, 0), 0, true);
        for (int node : top + bottom) {
            nyNetNode record = model.m_netNodes.at(node);
            record.m_tangent = V::v(1, 0, 0);
            model.setNetNode(node, record);
        }
        for (int j = 0; j < n; ++j)
            stacks[0] << model.addStack(net, {top[j], bottom[j]}, {-1.0f}, {gaps[j]});
        topNodes[0] = top;
        makePrimal(0, n, false);
        makePrimal(0, n, true);
        EXPECT_TRUE(set.buildContactConstraints(0));
        EXPECT_TRUE(set.buildContactConstraints3d(0));
        nyQuadraticProblem* D =
            set.addDualProblem(0, {identity(3 * n, 1.0 / k0), identity(3 * n, 1.0 / k1)}, true);
        EXPECT_NE(D, nullptr);
        EXPECT_TRUE(D->loadMatrices());
    }

    static nyDenseMatrix* identity(int n, double k)
    {
        auto* m = new nyDenseMatrix(n, n);
        for (int i = 0; i < n; ++i)
            m->at(i, i) = k;
        return m;
    }

    // Applies settings to the loop and to the model's own settings hooks.
    void use(const nySolveSettings& s)
    {
        model.settings = s;
        model.m_problemType = s.problemType;
        model.m_solverMethod = s.solverMethod;
        model.m_relativeProblem = s.relative;
        model.m_solve3d = s.solve3d;
    }

    float gap(int net, int j) const { return model.complexNode(stacks[net][j]).m_pairs.at(0).gap; }
    nyNetNode topNode(int net, int j) const { return model.m_netNodes.at(topNodes[net][j]); }

    // Expects the closed form of the pairs of the net.
    void expectClosedForm(int net, const QVector<float>& gaps, double tolerance)
    {
        for (int j = 0; j < gaps.size(); ++j) {
            const double g = gaps[j];
            const double lambda = g < 0 ? -g / (1.0 / k0 + 1.0 / k1) : 0.0;
            EXPECT_NEAR(gap(net, j), g < 0 ? 0.0 : g, tolerance) << j;
            EXPECT_NEAR(topNode(net, j).m_displacement.z, lambda / k0, tolerance) << j;
            EXPECT_NEAR(topNode(net, j).m_force.z, -lambda, 1000 * tolerance) << j;
        }
    }

    QString log() const { return QString::fromLatin1(dir.read("test.log")); }

    nyTestDir dir;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    QString previousLog;
    LoopModel model;
    RestlessProblemSet set{&model};
    QHash<int, QVector<int>> stacks;
    QHash<int, QVector<int>> topNodes;
    const QVector<float> gaps = {-0.3f, 0.2f, -0.1f, 0.05f};
};

} // namespace

TEST(SolveLoopStatus, StatusMessages)
{
    const QString incompatible = "The chosen problem type is not compatible with the chosen "
                                 "solver. Choose another configuration.";
    for (int status : {1, 3, 4, 6, 7})
        EXPECT_EQ(nyMultinet::statusMessage(status), incompatible) << status;
    EXPECT_EQ(nyMultinet::statusMessage(5),
              "The computations were not done. Unknown errors occurred during computation.");
    for (int status : {0, 2, 17, -1})
        EXPECT_TRUE(nyMultinet::statusMessage(status).isEmpty()) << status;
    // A failed active-set run, a form without its Hessian, a refused gradient projection,
    // unsettled free parts and a non-finite solution are not reported as a success either.
    for (int status : {8, 9, 11, 12, 13, 14, 15})
        EXPECT_EQ(nyMultinet::statusMessage(status), incompatible) << status;
    // An infeasible contact problem is no unsupported combination: the box says what happened.
    EXPECT_EQ(nyMultinet::statusMessage(10),
              "The contact problem has no solution: no displacement satisfies the contact "
              "constraints. Check the initial gaps.");
    // A result that fails the check of the contact conditions says so.
    EXPECT_EQ(nyMultinet::statusMessage(16),
              "The computed result does not satisfy the contact conditions (see the log): the "
              "calculation failed. Choose another configuration.");
}

TEST_F(SolveLoopTest, EveryAcceptedFormAndMethodGivesTheClosedForm)
{
    addNet(gaps);
    struct Case
    {
        nyProblemType type;
        bool relative;
        nySolverMethod method;
        double tolerance;
    };
    const Case cases[] = {
        {nyPRIMAL, false, nyASM, 1e-6}, {nyPRIMAL, false, nyGPM, 1e-6},
        {nyPRIMAL, true, nyASM, 1e-6},  {nyPRIMAL, true, nyGPM, 1e-6},
        {nyPRIMAL, true, nyIPM, 1e-4},  {nyDUAL, false, nyASM, 1e-6},
        {nyDUAL, false, nyGPM, 1e-6},   {nyDUAL, false, nyIPM, 1e-4},
        {nyDUAL, false, nyLM, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("type %1 relative %2 method %3")
                         .arg(c.type)
                         .arg(c.relative)
                         .arg(c.method)
                         .toStdString());
        nySolveSettings s;
        s.problemType = c.type;
        s.relative = c.relative;
        s.solverMethod = c.method;
        use(s);
        // Twice: a second cold start must not see the working state of the first.
        for (int round = 0; round < 2; ++round) {
            model.m_needsComputation = true;
            ASSERT_TRUE(model.m_multinet->solveNet(model.m_multinet->m_baseNet));
            expectClosedForm(0, gaps, c.tolerance);
        }
        EXPECT_TRUE(dialogs.m_shown.isEmpty());
    }
}

TEST_F(SolveLoopTest, RefusedCombinationsShowTheWarning)
{
    addNet(gaps);
    // Interior point on a primal problem of two parts (status 1); pivoting on a primal one
    // (status 6).
    for (nySolverMethod method : {nyIPM, nyLM}) {
        nySolveSettings s;
        s.solverMethod = method;
        use(s);
        dialogs.m_shown.clear();
        EXPECT_FALSE(model.m_multinet->solveNet(model.m_multinet->m_baseNet));
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].kind, "warning");
        EXPECT_EQ(dialogs.m_shown[0].title, "Warning");
        EXPECT_EQ(dialogs.m_shown[0].text, solveStatusWarningText());
    }
}

TEST_F(SolveLoopTest, RefinedStartUsesThePrimalActiveSetWhateverTheSettings)
{
    addNet(gaps);
    nySolveSettings s;
    use(s);
    ASSERT_TRUE(model.m_multinet->solveNet(model.m_multinet->m_baseNet));
    // Lemke's method on the primal form would be refused; the refined start ignores it.
    s.refineLast = true;
    s.solverMethod = nyLM;
    use(s);
    for (int round = 0; round < 2; ++round) {
        model.m_needsComputation = true;
        ASSERT_TRUE(model.m_multinet->solveNet(model.m_multinet->m_baseNet)) << round;
        expectClosedForm(0, gaps, 1e-6);
    }
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
}

TEST_F(SolveLoopTest, MissingProblemsRefuseWithoutTouchingTheNet)
{
    addNet(gaps, false); // no dual or relative problem
    nyQuadraticProblem* P = set.find(0, 0, false, 0);
    P->m_solution.assign(P->m_solution.size(), 7.0);
    struct Case
    {
        nyProblemType type;
        bool relative;
        bool solve3d;
        int freePart;
    };
    for (const Case& c : {Case{nyDUAL, false, false, -1}, Case{nyPRIMAL, true, false, -1},
                          Case{nyPRIMAL, false, true, -1}, Case{nyPRIMAL, false, false, 0}}) {
        nySolveSettings s;
        s.problemType = c.type;
        s.relative = c.relative;
        s.solve3d = c.solve3d;
        s.freePart = c.freePart;
        use(s);
        EXPECT_FALSE(model.m_multinet->solveNet(model.m_multinet->m_baseNet));
        EXPECT_EQ(gap(0, 0), -1.0f);
        EXPECT_EQ(P->m_solution[0], 7.0);
    }
    // Each refusal tells the user.
    ASSERT_EQ(dialogs.m_shown.size(), 4);
    for (const nyScriptedDialogs::Shown& shown : dialogs.m_shown) {
        EXPECT_EQ(shown.title, "Warning");
        EXPECT_EQ(shown.text, "The contact problem of net 0 was not built when the project was "
                              "opened (see the log). The computations were not done.");
    }

    // Nothing to compute: success without a solution.
    model.m_needsComputation = false;
    EXPECT_TRUE(model.m_multinet->solveNet(model.m_multinet->m_baseNet));
    EXPECT_EQ(P->m_solution[0], 7.0);
}

TEST_F(SolveLoopTest, FormWithoutItsHessianGetsOneStatusAndALogLine)
{
    // Before, the drivers answered a missing Hessian with statuses of unrelated meaning (1, 11,
    // 4) and nothing in the log; the loop returned without a status at all.
    addNet(gaps);
    addNet(gaps, false); // net 1: no dual or relative problem
    nyQuadraticProblem* D = set.find(0, 1, false, 0);
    nyQuadraticProblem* R = set.find(0, 0, false, 1);
    for (nyQuadraticProblem* form : {D, R}) {
        form->releaseMatrices();
        ASSERT_TRUE(QFile::remove(form->m_matrixPath));
    }
    struct Case
    {
        nyProblemType type;
        bool relative;
        int net;
        nyQuadraticProblem* refused;
        const char* line;
    };
    nyQuadraticProblem* P1 = set.find(1, 0, false, 0);
    const Case cases[] = {
        {nyDUAL, false, 0, D, "Net 0: the dual form is not available"},
        {nyPRIMAL, true, 0, R, "Net 0: the relative form is not available"},
        {nyDUAL, false, 1, P1, "Net 1: the dual form is not available"},
    };
    for (const Case& c : cases) {
        for (nySolverMethod method : {nyASM, nyIPM, nyGPM, nyLM}) {
            nySolveSettings s;
            s.problemType = c.type;
            s.relative = c.relative;
            s.solverMethod = method;
            use(s);
            c.refused->m_status = 0;
            QFile::remove(dir.file("test.log"));
            dialogs.answer(QMessageBox::No); // to building the relative rigidity again
            nyCalcNet* net = c.net == 0 ? model.m_multinet->m_baseNet : model.net(c.net);
            dialogs.m_shown.clear();
            EXPECT_FALSE(model.m_multinet->solveNet(net)) << c.line;
            EXPECT_EQ(c.refused->m_status, nySTATUS_FORM_NOT_AVAILABLE) << c.line << method;
            EXPECT_TRUE(log().contains(c.line)) << log().toStdString();
            // The Calculate that cannot be done says so in a box.
            ASSERT_FALSE(dialogs.m_shown.isEmpty()) << c.line;
            EXPECT_EQ(dialogs.m_shown.last().kind, QStringLiteral("warning"));
            EXPECT_TRUE(dialogs.m_shown.last().text.contains(
                c.net == 0 ? QString("form of net 0 is not available")
                           : QString("contact problem of net 1 was not built")))
                << dialogs.m_shown.last().text.toStdString();
        }
    }

    // A driver called on the form directly says the same.
    QFile::remove(dir.file("test.log"));
    nyQuadraticProblem* P = set.find(0, 0, false, 0);
    for (int method = nyASM; method <= nyLM; ++method) {
        D->m_status = 0;
        if (method == nyASM)
            D->solveAsm(P, D, false);
        else if (method == nyIPM)
            D->solveIpm(P, D);
        else if (method == nyGPM)
            solveWithGpm(D, P, D, D->m_pairs, P->m_pairs, D->m_rhs, P->m_rhs, 0);
        else
            D->solveLm(P, D);
        EXPECT_EQ(D->m_status, nySTATUS_FORM_NOT_AVAILABLE) << method;
    }
    EXPECT_EQ(log().count("Net 0: the dual form is not available"), 4) << log().toStdString();
}

TEST_F(SolveLoopTest, SolveAllNetsWritesNumberedGapFilesOfTheComputedNets)
{
    addNet(gaps);
    addNet({-0.2f, 0.1f});
    addNet({0.3f});
    use(nySolveSettings());
    nyMultinet& multinet = *model.m_multinet;
    multinet.m_nets[1]->m_active = true; // net 2 is the current net; net 1 inactive
    const QString folder = dir.path() + "/calc_gap/";

    ASSERT_TRUE(multinet.solveAllNets());
    EXPECT_TRUE(QFileInfo::exists(folder + "calc0_net0.dat"));
    EXPECT_FALSE(QFileInfo::exists(folder + "calc0_net1.dat"));
    EXPECT_TRUE(QFileInfo::exists(folder + "calc0_net2.dat"));
    EXPECT_EQ(model.calls, (QStringList{"reload 2", "monitor 2"}));
    EXPECT_EQ(multinet.m_monitorNet, 2);
    EXPECT_FALSE(model.m_needsComputation);
    EXPECT_EQ(services.m_lastCalcState, 0);
    expectClosedForm(0, gaps, 1e-6);
    EXPECT_EQ(gap(1, 0), -1.0f); // the inactive net is not solved

    // Nothing changed: nothing is solved, but the files go out under the next number.
    model.calls.clear();
    ASSERT_TRUE(multinet.solveAllNets());
    EXPECT_TRUE(QFileInfo::exists(folder + "calc1_net0.dat"));
    EXPECT_TRUE(QFileInfo::exists(folder + "calc1_net2.dat"));
    EXPECT_EQ(model.calls, (QStringList{"monitor 2"}));

    // Every net in the precise mode.
    model.settings.computeAllNets = true;
    model.m_needsComputation = true;
    ASSERT_TRUE(multinet.solveAllNets());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QFileInfo::exists(folder + QString("calc2_net%1.dat").arg(i))) << i;
    expectClosedForm(1, {-0.2f, 0.1f}, 1e-6);
    EXPECT_EQ(multinet.m_runCounter, 3);
}

TEST_F(SolveLoopTest, AFailingNetStopsTheComputationAndKeepsTheFlag)
{
    addNet(gaps);
    addNet({-0.2f});
    model.m_multinet->m_nets[0]->m_active = true;
    nySolveSettings s;
    s.solverMethod = nyIPM; // refused on the primal problem of two parts
    use(s);
    services.m_lastCalcState = -1;
    EXPECT_FALSE(model.m_multinet->solveAllNets());
    EXPECT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_TRUE(model.m_needsComputation);
    EXPECT_EQ(services.m_lastCalcState, -1);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/calc_gap/calc0_net0.dat"));
    EXPECT_EQ(model.m_multinet->m_runCounter, 1);
}

TEST_F(SolveLoopTest, SolveCurrentNetMarksTheRunningState)
{
    addNet(gaps);
    use(nySolveSettings());
    model.m_multinet->solveCurrentNet();
    expectClosedForm(0, gaps, 1e-6);
    EXPECT_FLOAT_EQ(model.maxGap, 0.2f);
    EXPECT_EQ(model.calls, (QStringList{"holeGaps"}));
    EXPECT_FALSE(model.m_needsComputation);
    EXPECT_EQ(services.m_lastCalcState, 2);
    // Up to date: nothing happens.
    model.calls.clear();
    model.m_multinet->solveCurrentNet();
    EXPECT_TRUE(model.calls.isEmpty());
}

// A failed solve of the current net is no result: the model still needs computation, so the
// next solve tries again instead of answering success, and Calculate neither writes the
// failed gaps as results nor shows them as current.
TEST_F(SolveLoopTest, AFailedCurrentNetSolveLeavesTheModelNeedingComputation)
{
    addNet(gaps);
    nySolveSettings refused;
    refused.solverMethod = nyIPM; // refused on the primal problem of two parts
    use(refused);
    EXPECT_FALSE(model.m_multinet->solveCurrentNet());
    EXPECT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_TRUE(model.m_needsComputation);
    EXPECT_EQ(services.m_lastCalcState, 2);

    EXPECT_FALSE(model.m_multinet->solveCurrentNet());
    EXPECT_EQ(dialogs.m_shown.size(), 2);

    services.m_lastCalcState = -1;
    EXPECT_FALSE(model.m_multinet->solveAllNets());
    EXPECT_TRUE(model.m_needsComputation);
    EXPECT_EQ(services.m_lastCalcState, -1);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/calc_gap/calc0_net0.dat"));

    // With a setting the solvers take, the same model solves and is current again.
    use(nySolveSettings());
    EXPECT_TRUE(model.m_multinet->solveCurrentNet());
    expectClosedForm(0, gaps, 1e-6);
    EXPECT_FALSE(model.m_needsComputation);
    EXPECT_EQ(services.m_lastCalcState, 2);
}

TEST_F(SolveLoopTest, ThreeDSolvesOnceWithoutFriction)
{
    addNet3d(gaps);
    nySolveSettings s;
    s.solve3d = true;
    use(s);
    ASSERT_TRUE(model.m_multinet->solveNet(model.m_multinet->m_baseNet));
    expectClosedForm(0, gaps, 1e-6);
    EXPECT_EQ(log().count("1 iteration completed"), 1);
    EXPECT_EQ(set.rounds, 0);

    // The dual form is solved by gradient projection even with the active set selected.
    s.problemType = nyDUAL;
    use(s);
    model.m_needsComputation = true;
    ASSERT_TRUE(model.m_multinet->solveNet(model.m_multinet->m_baseNet));
    expectClosedForm(0, gaps, 1e-6);
    EXPECT_EQ(log().count("ASM type: D"), 0);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
}

TEST_F(SolveLoopTest, ThreeDPrimalWithInteriorPointIsRefused)
{
    // The 3-D driver solves nothing by this method: rather than the zero solution reported as
    // success, the "not compatible" warning, with the net untouched.
    addNet3d(gaps);
    nySolveSettings s;
    s.solve3d = true;
    s.solverMethod = nyIPM;
    use(s);
    EXPECT_FALSE(model.m_multinet->solveNet(model.m_multinet->m_baseNet));
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].text, solveStatusWarningText());
    for (int j = 0; j < gaps.size(); ++j)
        EXPECT_EQ(gap(0, j), -1.0f) << j;
}

TEST_F(SolveLoopTest, FrictionRoundsStopAtTheCap)
{
    addNet3d(gaps);
    nySolveSettings s;
    s.solve3d = true;
    s.friction = true;
    use(s);
    ASSERT_TRUE(model.m_multinet->solveNet(model.m_multinet->m_baseNet));
    EXPECT_EQ(set.rounds, nyMultinet::maxFrictionIterations);
    EXPECT_EQ(log().count("Friction iterations stopped after 100 iterations"), 1);
    EXPECT_EQ(log().count("100 iteration completed"), 1);
    expectClosedForm(0, gaps, 1e-6);
}

// A gap that is not finite makes the solve fail with a message that says so and names the
// net, never the advice to choose another solver, and never a success with such gaps.
TEST_F(SolveLoopTest, ANonFiniteInitialGapIsNamedNotBlamedOnTheSolver)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    addNet({-0.3f, nan, -inf, 0.05f});
    for (nySolverMethod method : {nyASM, nyGPM}) {
        for (bool relative : {false, true}) {
            nySolveSettings s;
            s.solverMethod = method;
            s.relative = relative;
            use(s);
            dialogs.m_shown.clear();
            model.m_needsComputation = true;
            EXPECT_FALSE(model.m_multinet->solveNet(model.m_multinet->m_baseNet));
            ASSERT_EQ(dialogs.m_shown.size(), 1);
            EXPECT_EQ(dialogs.m_shown[0].text,
                      "The initial gap of net 0 is not a finite number at 2 contact pairs: read "
                      "the initial gap again. The computations were not done.");
            EXPECT_TRUE(model.m_needsComputation);
        }
    }
}

namespace {

// The contact problems a net can hand the solver: what the table of solver choices runs on.
enum ChoiceProblem { REGULAR, DUPLICATED_PAIR, SINGULAR_BLOCK, FOREIGN_FLEXIBILITY };
const char* const choiceProblemNames[] = {"regular", "a duplicated pair", "a singular block",
                                          "a flexibility that is not the inverse"};

// One setting of the Solver page, as the solve loop gets it.
struct Choice
{
    nySolveSettings settings;
    int threads = 1;
    QString name;
};

// The largest relative KKT residual of P's displacement x and the multipliers lambda of the
// problem P holds (stiffness blocks, load, pairs and right-hand sides, count constraints),
// each residual over the largest term of its kind; computed here, apart from the program's
// own check.
double independentKktError(const nyQuadraticProblem& P, const std::vector<double>& lambda,
                           int count)
{
    const int n = P.m_size;
    std::vector<double> r(P.m_linear.begin(), P.m_linear.begin() + n);
    double forces = 0.0, gaps = 0.0;
    for (double f : r)
        forces = std::max(forces, std::fabs(f));
    int offset = 0;
    for (size_t b = 0; b < P.m_blockSizes.size(); ++b) {
        const int d = P.m_blockSizes[b];
        for (int i = 0; i < d; ++i) {
            double kx = 0.0;
            for (int k = 0; k < d; ++k)
                kx += P.m_blocks[b]->at(i, k) * P.m_solution[size_t(offset + k)];
            r[size_t(offset + i)] += kx;
            forces = std::max(forces, std::fabs(kx));
        }
        offset += d;
    }
    for (double x : P.m_solution)
        gaps = std::max(gaps, std::fabs(x));
    auto side = [&](int j) { return j >= 0 ? P.m_solution[size_t(j)] : 0.0; };
    for (int i = 0; i < count; ++i) {
        const nyNodePair& p = P.m_pairs[size_t(i)];
        if (p.first >= 0)
            r[size_t(p.first)] -= lambda[size_t(i)];
        if (p.second >= 0)
            r[size_t(p.second)] += lambda[size_t(i)];
        forces = std::max(forces, std::fabs(lambda[size_t(i)]));
        if (P.m_rhs[size_t(i)] > -1e299)
            gaps = std::max(gaps, std::fabs(P.m_rhs[size_t(i)]));
    }
    forces = std::max(forces, 1e-300);
    gaps = std::max(gaps, 1e-300);
    double worst = 0.0;
    for (double v : r)
        worst = std::max(worst, std::fabs(v) / forces);
    for (int i = 0; i < count; ++i) {
        const nyNodePair& p = P.m_pairs[size_t(i)];
        const double l = lambda[size_t(i)];
        worst = std::max(worst, -l / forces);
        if (P.m_rhs[size_t(i)] <= -1e299) {
            worst = std::max(worst, std::fabs(l) / forces);
            continue;
        }
        const double s = side(p.first) - side(p.second) - P.m_rhs[size_t(i)];
        worst = std::max(worst, -s / gaps);
        worst = std::max(worst, std::fabs(l * s) / (forces * gaps));
        if (std::isnan(s) || std::isnan(l))
            return HUGE_VAL;
    }
    return worst;
}

} // namespace

class SolverChoicesTest : public SolveLoopTest
{
protected:
    // A net of 3-D nodes (tangent x), two parts of `count` nodes stacked pairwise, with its
    // 2-D and 3-D problems in every form, built as the project load builds them: a block that
    // is not positive definite leaves the primal problem without load vector (the load refuses
    // such a net), and the flexibility is the inverse of each block (times flexScale), or
    // absent (no dual or relative problem) when a block has none.
    int addChoicesNet(ChoiceProblem kind)
    {
        const int index = kind;
        nyCalcNet* net = model.net(index);
        const QVector<float> netGaps = {-0.3f, 0.2f, -0.1f, 0.05f};
        const int n = netGaps.size();
        QVector<int> top, bottom;
        for (int j = 0; j < n; ++j)
            top << model.addNode(net, 0, 100 * index + j + 1, V::v(0, 0, 0), 0, true);
        for (int j = 0; j < n; ++j)
            bottom << model.addNode(net, 1, 100 * index + 50 + j + 1, V::v(0, 0, 0), 0, true);
        for (int node : top + bottom) {
            nyNetNode record = model.m_netNodes.at(node);
            record.m_tangent = V::v(1, 0, 0);
            model.setNetNode(node, record);
        }
        for (int j = 0; j < n; ++j)
            stacks[index] << model.addStack(net, {top[j], bottom[j]}, {-1.0f}, {netGaps[j]});
        // The same two nodes once more: a second constraint with the first one's row.
        if (kind == DUPLICATED_PAIR)
            model.addStack(net, {top[0], bottom[0]}, {-1.0f}, {netGaps[0]});
        topNodes[index] = top;

        for (const bool threeD : {false, true}) {
            const int size = threeD ? 3 * n : n;
            nyQuadraticProblem* P = set.addBaseProblem(index, threeD);
            P->m_blockCount = 2;
            P->m_blockSizes = {size, size};
            P->m_size = 2 * size;
            P->m_blocks = {identity(size, k0), identity(size, k1)};
            if (kind == SINGULAR_BLOCK) {
                // The first two top nodes share one stiffness row (two net nodes tied to one
                // node of the finite-element model): its pivot is round-off, 1.1e-13.
                const int second = threeD ? 3 : 1;
                const double a = 1001.85;
                nyDenseMatrix& K = *P->m_blocks[0];
                K.at(0, 0) = K.at(0, second) = K.at(second, 0) = K.at(second, second) = a;
            }
            P->m_matrixPath = nyQuadraticProblem::matrixPathPrefix(threeD);
            auto path = [&](const char* role) {
                return nyQuadraticProblem::cacheFilePath(role, index, threeD);
            };
            const bool factored = P->buildFactors(path("_init_chol_"), path("_init_ichol_")) == 0;
            P->saveCurrentState(path("_curr_chol_"), path("_curr_ichol_"), path("_curr_act_"),
                                path("_curr_resid_"));
            if (factored) {
                P->m_linear.assign(size_t(2 * size), 0.0);
                P->m_solution.assign(size_t(2 * size), 0.0);
            }
            EXPECT_TRUE(threeD ? set.buildContactConstraints3d(index)
                               : set.buildContactConstraints(index));
            if (!factored)
                continue;
            std::vector<nyDenseMatrix*> flexibility;
            bool inverted = true;
            for (nyDenseMatrix* K : P->m_blocks) {
                flexibility.push_back(new nyDenseMatrix(size, size));
                inverted = inverted && invertSpdMatrix(size, *K, *flexibility.back()) == 0;
            }
            if (!inverted) {
                for (nyDenseMatrix* F : flexibility)
                    delete F;
                continue;
            }
            if (kind == FOREIGN_FLEXIBILITY)
                for (nyDenseMatrix* F : flexibility)
                    for (double& v : F->data)
                        v *= 2.0;
            nyQuadraticProblem* D = set.addDualProblem(index, flexibility, threeD);
            if (!D || !D->loadMatrices() || !set.addRelativeProblem(index, threeD))
                continue;
            dialogs.answer(QMessageBox::Yes);
            if (set.buildRelativeMatrices(index, threeD))
                set.find(index, 0, threeD, 1)->loadMatrices();
        }
        dialogs.m_shown.clear();
        return index;
    }

    // The problem a solve with these settings left its multipliers in, as the loop picks it.
    nyQuadraticProblem* solved(int g, const nySolveSettings& s) const
    {
        if (!s.solve3d && s.refineLast)
            return set.find(g, 0, false, 0);
        if (s.problemType == nyDUAL)
            return set.find(g, 1, s.solve3d, 0);
        return set.find(g, 0, s.solve3d, s.relative ? 1 : 0);
    }

    // Every choice the Solver page offers, walked from its widgets: each formulation and
    // method the page accepts together, in 2-D cold and refined, on one and on three threads,
    // and in 3-D with each of its settings switched from its default. A widget of the page
    // that no choice covers fails the test.
    std::vector<Choice> pageChoices()
    {
        nyCustomizeHost host;
        nyCustomizeSolver page(nullptr, host);
        const QVector<QRadioButton*> forms = {page.m_radioPrimal, page.m_radioDual,
                                              page.m_radioRelative};
        const QVector<QRadioButton*> methods = {page.m_radioASM, page.m_radioIPM, page.m_radioGPM,
                                                page.m_radioLM};
        QSet<QObject*> covered;
        for (QRadioButton* b : forms + methods)
            covered << b;
        for (QObject* w : std::initializer_list<QObject*>{
                 page.m_checkRefine, page.m_spinThreads, page.m_check3D, page.m_checkFastFix,
                 page.m_checkDrillFix, page.m_checkFriction, page.m_spinTangGap})
            covered << w;
        QList<QObject*> widgets;
        for (QAbstractButton* b : page.findChildren<QAbstractButton*>())
            widgets << b;
        for (QAbstractSpinBox* b : page.findChildren<QAbstractSpinBox*>())
            widgets << b;
        for (QObject* w : widgets)
            EXPECT_TRUE(covered.contains(w))
                << "a Solver page control no choice covers: " << w->objectName().toStdString()
                << " " << w->metaObject()->className();

        std::vector<Choice> out;
        for (int f = 0; f < forms.size(); ++f) {
            for (int m = 0; m < methods.size(); ++m) {
                forms[f]->setChecked(true);
                methods[m]->setChecked(true);
                if (!page.isValidCombination())
                    continue;
                nySolveSettings base;
                base.problemType = f == 1 ? nyDUAL : nyPRIMAL;
                base.relative = f == 2;
                base.solverMethod = nySolverMethod(m);
                const QString form = forms[f]->text() + " / " + methods[m]->text();
                for (const bool refine : {false, true})
                    for (const int threads : {1, 3}) {
                        Choice c{base, threads, form};
                        c.settings.refineLast = refine;
                        c.name += QString(refine ? ", refined" : "") +
                                  QString(", %1 threads").arg(threads);
                        out.push_back(c);
                    }
                Choice threeD{base, 1, form + ", 3D"};
                threeD.settings.solve3d = true;
                out.push_back(threeD);
                Choice c = threeD;
                c.settings.fixFasteners = !c.settings.fixFasteners;
                c.name += ", fasteners not fixed";
                out.push_back(c);
                c = threeD;
                c.settings.fixDrills = !c.settings.fixDrills;
                c.name += ", drills fixed";
                out.push_back(c);
                c = threeD;
                c.settings.friction = true;
                c.name += ", friction";
                out.push_back(c);
                c = threeD;
                c.settings.tangentialGap = float(page.m_spinTangGap->minimum());
                c.name += ", smallest tangential gap";
                out.push_back(c);
            }
        }
        return out;
    }
};

// Every choice of the Solver page on a table of problems: a solve reported as done leaves
// displacements and contact forces that meet the KKT conditions of the problem the program
// built; any other outcome is a failure the user is told. Before, a block with two equal rows
// passed the factorisation on a round-off pivot, and the primal active-set method, the refined
// start and the relative form showed interpenetrating parts as a solution.
TEST_F(SolverChoicesTest, EveryChoiceEndsInAKktSolutionOrANamedFailure)
{
    const std::vector<Choice> choices = pageChoices();
    ASSERT_GT(choices.size(), 20u);
    const int threadsBefore = omp_get_max_threads();
    for (const ChoiceProblem kind :
         {REGULAR, DUPLICATED_PAIR, SINGULAR_BLOCK, FOREIGN_FLEXIBILITY}) {
        SCOPED_TRACE(choiceProblemNames[kind]);
        const int g = addChoicesNet(kind);
        nyCalcNet* net = model.net(g);
        int solvedCount = 0;
        for (const Choice& c : choices) {
            SCOPED_TRACE(c.name.toStdString());
            use(c.settings);
            omp_set_num_threads(c.threads);
            dialogs.m_shown.clear();
            model.m_needsComputation = true;
            // A refined start needs a state: one cold solve of the primal problem first.
            if (c.settings.refineLast) {
                nySolveSettings cold;
                use(cold);
                // A sound problem starts from a solution; the others refine whatever the
                // failed cold solve left, which the check must still catch.
                const bool coldDone = model.m_multinet->solveNet(net);
                if (kind == REGULAR)
                    EXPECT_TRUE(coldDone);
                use(c.settings);
                model.m_needsComputation = true;
                dialogs.m_shown.clear();
            }
            const bool done = model.m_multinet->solveNet(net);
            if (!done) {
                ASSERT_FALSE(dialogs.m_shown.isEmpty());
                EXPECT_FALSE(dialogs.m_shown.last().text.isEmpty());
                // The sound problem fails only where the 3-D driver has no such method.
                if (kind == REGULAR)
                    EXPECT_TRUE(c.settings.solve3d && (c.settings.solverMethod == nyIPM ||
                                                       c.settings.solverMethod == nyLM))
                        << dialogs.m_shown.last().text.toStdString();
                continue;
            }
            ++solvedCount;
            EXPECT_TRUE(dialogs.m_shown.isEmpty());
            const nyQuadraticProblem* P = set.find(g, 0, c.settings.solve3d, 0);
            const nyQuadraticProblem* T = solved(g, c.settings);
            ASSERT_TRUE(P && T);
            const int count = P->m_constraintCount + (c.settings.solve3d ? P->m_extraCount : 0);
            ASSERT_GE(int(T->m_multipliers.size()), count);
            EXPECT_LE(independentKktError(*P, T->m_multipliers, count), 1e-4);
        }
        // The sound problem is solved by nearly every choice.
        if (kind == REGULAR)
            EXPECT_GT(solvedCount, int(choices.size()) * 9 / 10);
    }
    omp_set_num_threads(threadsBefore);
}
