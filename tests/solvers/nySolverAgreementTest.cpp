// All four methods on the same seeded contact problems, in every form each accepts: the contact
// forces and the primal displacements agree with each other and meet the KKT conditions.

#include "nyContactNet.h"
#include "solvers/nyGradientProjectionSolver.h"
#include "solvers/nySolverDriver.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <QFile>
#include <QRegularExpression>

namespace {

using nyQpReference::Problem;

// The largest difference of a and b over the largest entry of b (at least `floor`).
double relativeDifference(const std::vector<double>& a, const std::vector<double>& b, double floor)
{
    if (a.size() < b.size())
        return HUGE_VAL;
    double diff = 0.0, scale = std::max(floor, 1e-12);
    for (size_t i = 0; i < b.size(); ++i) {
        diff = std::max(diff, std::fabs(a[i] - b[i]));
        scale = std::max(scale, std::fabs(b[i]));
    }
    return diff / scale;
}

double largestEntry(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

struct Case
{
    const char* name;
    Problem problem;
    bool enumerate; // small enough to try every active set
};

// One solve: method and form, the problem solved, the driver call.
struct Solve
{
    std::string name;
    nyQuadraticProblem* T;
    std::function<void()> run;
    double tolerance; // relative agreement the method's own stopping rule allows
};

} // namespace

class SolverAgreement : public nyContactNetFixture
{
protected:
    std::vector<Case> cases() const
    {
        return {
            {"two parts, small", nyQpReference::randomContactProblem(31, 6, 5, 5), true},
            {"part on a support, small", nyQpReference::randomContactProblem(32, 6, 0, 6), true},
            {"three-part stack, small", nyQpReference::plateStackProblem(33, 3, 2, 3, 2, false),
             true},
            {"two plates 8 x 8", nyQpReference::plateStackProblem(34, 8, 8, 2, 4, false), false},
            {"plate on a support 8 x 8", nyQpReference::plateStackProblem(35, 8, 8, 1, 4, true),
             false},
            {"three plates 6 x 6", nyQpReference::plateStackProblem(36, 6, 6, 3, 8, false), false},
        };
    }

    // Every method in every form it accepts for the net.
    static std::vector<Solve> solves(nyContactNet& net)
    {
        nyQuadraticProblem *P = net.P.get(), *D = net.D.get(), *R = net.R.get();
        // Pivoting, the active set and gradient projection end at an exact vertex of the
        // active set. The interior-point method stops at its tolerances (1e-10 dual, 1e-9
        // primal, 1e-7 relative), which the stiff relative rigidity turns into a relative
        // error of up to a few 1e-3 in the forces.
        const double exact = 1e-9, ipm = 2e-5, ipmRelative = 5e-3;
        std::vector<Solve> out;
        out.push_back({"LM D", D, [=] { D->solveLm(P, D); }, exact});
        for (nyQuadraticProblem* T : {P, D, R})
            out.push_back({std::string("ASM ") + solverFormTag(T->m_dual, T->m_relative), T,
                           [=] { T->solveAsm(P, D, false); }, exact});
        for (nyQuadraticProblem* T : {D, R, P}) {
            if (T == P && P->m_blockCount > 1)
                continue; // the interior-point method takes primal problems of one part only
            out.push_back({std::string("IPM ") + solverFormTag(T->m_dual, T->m_relative), T,
                           [=] { T->solveIpm(P, D); }, T == R ? ipmRelative : ipm});
        }
        for (nyQuadraticProblem* T : {P, D, R})
            out.push_back(
                {std::string("GPM ") + solverFormTag(T->m_dual, T->m_relative), T,
                 [=] { solveWithGpm(T, P, D, T->m_pairs, P->m_pairs, T->m_rhs, P->m_rhs, 0); },
                 exact});
        return out;
    }
};

TEST_F(SolverAgreement, AllMethodsAgreeOnGeneratedContactProblems)
{
    omp_set_num_threads(2);
    int netIndex = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Problem& p = c.problem;
        // A net index of its own, so that no case finds another's cached dual Hessian.
        nyContactNet net = makeNet(p, netIndex++, true);
        ASSERT_TRUE(net.dualLoaded);
        nyQuadraticProblem& P = *net.P;

        // The reference: every active set tried, or else Lemke's exact pivoting.
        std::vector<double> refX, refLambda;
        if (c.enumerate) {
            const nyQpReference::Solution ref = nyQpReference::solveByEnumeration(p);
            ASSERT_TRUE(ref.found);
            refX = ref.x;
            refLambda = ref.lambda;
        } else {
            net.D->solveLm(&P, net.D.get());
            ASSERT_EQ(net.D->m_status, 0);
            refX = P.m_solution;
            refLambda = net.D->m_multipliers;
            reset(net);
        }
        int contacts = 0;
        for (double l : refLambda)
            contacts += l > 1e-6;
        EXPECT_GT(contacts, 0);
        EXPECT_LT(contacts, int(refLambda.size())); // some pairs touch, some stay open
        // Forces are compared on the scale of the largest force, displacements on theirs.
        const double forceScale = largestEntry(refLambda);
        const double xScale = largestEntry(refX);

        for (const Solve& s : solves(net)) {
            SCOPED_TRACE(s.name);
            reset(net);
            s.run();
            EXPECT_EQ(s.T->m_status, 0);
            const double dx = relativeDifference(P.m_solution, refX, xScale);
            const double dl = relativeDifference(s.T->m_multipliers, refLambda, forceScale);
            const double kkt =
                nyQpReference::kktError(p, p.pairs, P.m_solution.data(), s.T->m_multipliers.data());
            EXPECT_LT(dx, s.tolerance);
            EXPECT_LT(dl, s.tolerance);
            EXPECT_LT(kkt, s.tolerance * std::max(forceScale, 1.0));
        }
    }
}

// A load that is not a number: every method in every form must report a failure and keep no
// NaN, where before the active-set method and gradient projection returned status 0 and the
// error of the logged line read 0 beside a NaN solution.
TEST_F(SolverAgreement, NonFiniteSolutionIsAFailureInEveryDriver)
{
    omp_set_num_threads(1);
    nyContactNet net = makeNet(nyQpReference::randomContactProblem(32, 6, 0, 6), 40, true);
    ASSERT_TRUE(net.dualLoaded);
    nyQuadraticProblem& P = *net.P;
    P.m_linear[2] = std::nan("");

    for (const Solve& s : solves(net)) {
        SCOPED_TRACE(s.name);
        reset(net);
        QFile::remove(m_dir.file("solver.log"));
        s.run();
        EXPECT_TRUE(solveStatusFailed(s.T->m_status)) << s.T->m_status;
        EXPECT_TRUE(allFinite(s.T->m_solution));
        EXPECT_TRUE(allFinite(s.T->m_multipliers));
        EXPECT_TRUE(allFinite(P.m_solution));
        EXPECT_TRUE(log().contains("Did not converge")) << log().toStdString();
    }

    // The interior-point line shows the error of what the method reached: not a number.
    reset(net);
    QFile::remove(m_dir.file("solver.log"));
    net.R->solveIpm(&P, net.D.get());
    EXPECT_TRUE(QRegularExpression("err: -?nan").match(log()).hasMatch()) << log().toStdString();

    // The error of a solution with a term that is not finite is not finite.
    std::vector<double> x(size_t(P.m_size), 0.0), lambda(size_t(P.m_constraintCount), 0.0);
    P.m_linear[2] = 0.0;
    EXPECT_TRUE(std::isfinite(P.solutionError(P.m_pairs, P.m_rhs, x, &lambda, 0)));
    x[4] = std::nan("");
    EXPECT_TRUE(std::isnan(P.solutionError(P.m_pairs, P.m_rhs, x, &lambda, 0)));
    x[4] = 0.0;
    lambda[1] = HUGE_VAL;
    EXPECT_FALSE(std::isfinite(P.solutionError(P.m_pairs, P.m_rhs, x, &lambda, 0)));
    lambda[1] = 0.0;
    std::vector<double> rhs = P.m_rhs;
    rhs[0] = std::nan("");
    EXPECT_TRUE(std::isnan(P.solutionError(P.m_pairs, rhs, x, &lambda, 0)));
}

// Constraints that repeat another's row, or that no displacement can meet together: every
// method in every form either reports a failure or leaves a result that meets the KKT
// conditions; where nothing is feasible, every one of them reports a failure.
TEST_F(SolverAgreement, RedundantAndContradictoryConstraintsEndInAFailureOrAKktSolution)
{
    omp_set_num_threads(2);
    struct Case
    {
        const char* name;
        Problem problem;
        bool feasible;
    };
    Problem duplicated = nyQpReference::randomContactProblem(41, 6, 5, 4);
    duplicated.pairs.push_back(duplicated.pairs[0]);
    duplicated.c.push_back(duplicated.c[0]);
    Problem contradictory = nyQpReference::randomContactProblem(42, 6, 5, 3);
    // x_a - x_b >= c_0 and x_b - x_a >= -c_0 + 0.3 sum to 0 >= 0.3.
    contradictory.pairs.push_back({contradictory.pairs[0].second, contradictory.pairs[0].first});
    contradictory.c.push_back(-contradictory.c[0] + 0.3);
    const Case cases[] = {{"a duplicated constraint", duplicated, true},
                          {"contradictory constraints", contradictory, false}};
    int netIndex = 50;
    m_relativeMustBuild = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nyContactNet net = makeNet(c.problem, netIndex++, true);
        nyQuadraticProblem& P = *net.P;
        int solved = 0;
        for (const Solve& s : solves(net)) {
            SCOPED_TRACE(s.name);
            reset(net);
            s.run();
            if (solveStatusFailed(s.T->m_status))
                continue;
            ++solved;
            EXPECT_FALSE(!c.feasible) << "an infeasible problem reported as solved";
            double scale = std::max(largestEntry(s.T->m_multipliers), 1.0);
            scale = std::max(scale, largestEntry(P.m_linear));
            EXPECT_LT(nyQpReference::kktError(c.problem, c.problem.pairs, P.m_solution.data(),
                                              s.T->m_multipliers.data()),
                      1e-4 * scale);
        }
        if (c.feasible)
            EXPECT_GT(solved, 0);
    }
}
