#include "solvers/nySolverDriver.h"

#include "core/nyAppLog.h"
#include "nyTestDir.h"
#include "solvers/nyDenseMatrix.h"
#include "solvers/nyNodePair.h"
#include "solvers/nyQuadraticProblem.h"

#include <QFile>
#include <cmath>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <omp.h>

TEST(nySolverDriver, ThreadLineCarriesThreadCountAndTime)
{
    const int previous = omp_get_max_threads();
    QString text;
    omp_set_num_threads(1);
    formatSolverThreads(text);
    EXPECT_TRUE(
        QRegularExpression("^\\n--PARALLEL--1  \\d\\d:\\d\\d:\\d\\d$").match(text).hasMatch())
        << text.toStdString();
    omp_set_num_threads(3);
    formatSolverThreads(text);
    EXPECT_TRUE(text.startsWith("\n--PARALLEL--3  ")) << text.toStdString();
    omp_set_num_threads(previous);
}

TEST(nySolverDriver, ThreadLinesReachTheLog)
{
    nyTestDir dir;
    const QString previousLog = nyAppLog::fileName();
    nyAppLog::setFileName(dir.file("log.txt"));
    const int previous = omp_get_max_threads();
    omp_set_num_threads(2);
    QString solverLine, factorLine;
    logSolverThreads(solverLine);
    logFactorThreads(factorLine);
    omp_set_num_threads(previous);
    nyAppLog::setFileName(previousLog);

    const QString log = QString::fromLatin1(dir.read("log.txt"));
    EXPECT_TRUE(factorLine.startsWith("--PARALLEL--2  "));
    EXPECT_TRUE(factorLine.endsWith("\r\n"));
    EXPECT_EQ(log, solverLine + "\r\n" + factorLine + "\r\n");
}

TEST(nySolverDriver, FormTagsAndStatusContract)
{
    EXPECT_STREQ(solverFormTag(true, false), "D");
    EXPECT_STREQ(solverFormTag(false, true), "R");
    EXPECT_STREQ(solverFormTag(false, false), "P");
    for (int status : {1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})
        EXPECT_TRUE(solveStatusFailed(status)) << status;
    for (int status : {0, 2, 5, 17})
        EXPECT_FALSE(solveStatusFailed(status)) << status;
    EXPECT_EQ(solveStatusWarningText(), "The chosen problem type is not compatible with the "
                                        "chosen solver. Choose another configuration.");
}

// The check every driver passes its result through, on one variable with stiffness 1: each
// KKT condition it measures is missed alone (the other three hold exactly), once plainly and
// once by twice the tolerance, and only that residual flags it; the solution, a constraint
// without limit and misses of half the tolerance pass.
TEST(nySolverDriver, TheSolutionCheckFlagsEachMissedCondition)
{
    nyTestDir dir;
    const QString previousLog = nyAppLog::fileName();
    nyAppLog::setFileName(dir.file("kkt.log"));
    nyQuadraticProblem P;
    P.m_netIndex = 4;
    P.m_size = 1;
    P.m_blockCount = 1;
    P.m_blockSizes = {1};
    P.m_blocks = {new nyDenseMatrix(1, 1)};
    P.m_blocks[0]->at(0, 0) = 1.0;
    P.m_constraintCount = 1;
    P.m_pairs = {nyNodePair{0, -1}};
    using R = double nyKktResiduals::*;
    const R residuals[] = {&nyKktResiduals::stationarity, &nyKktResiduals::violation,
                           &nyKktResiduals::negativeForce, &nyKktResiduals::complementarity};
    struct Case
    {
        const char* what;
        double rhs, f, x, lambda;
        R missed;    // the condition missed, null for none
        double size; // the residual of the missed condition
        bool accepted;
    };
    // min x^2/2 + f x subject to x >= c: residual x + f - lambda, gap x - c. The force scale is
    // |x| + |f| + |lambda|, the gap scale |c| + |x|. The tolerance the check keeps, written out:
    // a looser or tighter one fails the cases around it.
    const double t = 1e-4;
    const Case cases[] = {
        {"the solution", 1.0, 0.0, 1.0, 1.0, nullptr, 0.0, true},
        {"an open contact", -1.0, 0.0, 0.0, 0.0, nullptr, 0.0, true},
        {"no limit, no force", -1e300, 0.0, 0.0, 0.0, nullptr, 0.0, true},
        // Each condition missed alone ...
        {"out of balance", 1.0, 0.0, 1.0, 0.5, &nyKktResiduals::stationarity, 0.5 / 1.5, false},
        {"interpenetration", 1.0, 0.0, 0.0, 0.0, &nyKktResiduals::violation, 1.0, false},
        {"a pulling force on a closed contact", 1.0, -1.5, 1.0, -0.5,
         &nyKktResiduals::negativeForce, 0.5 / 3.0, false},
        {"a force on an open contact", 0.0, -0.5, 1.0, 0.5, &nyKktResiduals::complementarity,
         0.25, false},
        {"a force without limit", -1e300, 0.0, 0.5, 0.5, &nyKktResiduals::complementarity, 0.5,
         false},
        // ... by twice the tolerance ...
        {"out of balance by 2 t", 1.0, 0.0, 1.0, 1.0 - 4 * t, &nyKktResiduals::stationarity,
         4 * t / (2.0 - 4 * t), false},
        {"interpenetration by 2 t", 1.0, -(1.0 - 4 * t), 1.0 - 4 * t, 0.0,
         &nyKktResiduals::violation, 4 * t / (2.0 - 4 * t), false},
        {"a pulling force of 2 t", 1.0, -(1.0 + 4 * t), 1.0, -4 * t,
         &nyKktResiduals::negativeForce, 4 * t / (2.0 + 8 * t), false},
        {"a force on an open contact of 2 t", 0.0, -(1.0 - 4 * t), 1.0, 4 * t,
         &nyKktResiduals::complementarity, 2 * t, false},
        {"a force without limit of 2 t", -1e300, -(1.0 - 4 * t), 1.0, 4 * t,
         &nyKktResiduals::complementarity, 2 * t, false},
        // ... and by half of it, which passes.
        {"out of balance by t / 2", 1.0, 0.0, 1.0, 1.0 - t, &nyKktResiduals::stationarity,
         t / (2.0 - t), true},
        {"interpenetration by t / 2", 1.0, -(1.0 - t), 1.0 - t, 0.0, &nyKktResiduals::violation,
         t / (2.0 - t), true},
        {"a pulling force of t / 2", 1.0, -(1.0 + t), 1.0, -t, &nyKktResiduals::negativeForce,
         t / (2.0 + 2 * t), true},
        {"a force on an open contact of t / 2", 0.0, -(1.0 - t), 1.0, t,
         &nyKktResiduals::complementarity, t / 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool accepted = c.accepted;
        P.m_rhs = {c.rhs};
        P.m_linear = {c.f};
        P.m_solution = {c.x};
        const nyKktResiduals r = kktResiduals(P, P.m_pairs, P.m_rhs, P.m_solution, {c.lambda}, 0);
        ASSERT_TRUE(r.checked);
        EXPECT_EQ(r.worst() <= nyKktTolerance, accepted) << r.worst();
        // The missed condition has its size; the others hold (to rounding).
        for (const R residual : residuals) {
            if (residual == c.missed) {
                EXPECT_NEAR(r.*residual, c.size, 1e-9 * c.size);
            } else {
                EXPECT_LE(std::fabs(r.*residual), 1e-15);
            }
        }

        // The driver's check: a missed condition is a failure of its own, logged with the net.
        P.m_status = nySTATUS_OK;
        P.m_multipliers = {c.lambda};
        QFile::remove(dir.file("kkt.log"));
        EXPECT_EQ(acceptSolution(P, &P, P.m_pairs, P.m_rhs, 0), accepted);
        EXPECT_EQ(P.m_status, accepted ? nySTATUS_OK : nySTATUS_KKT_VIOLATED);
        EXPECT_TRUE(solveStatusFailed(P.m_status) != accepted);
        EXPECT_EQ(QString::fromLatin1(dir.read("kkt.log"))
                      .contains("Net 4: the solution misses "
                                "the contact conditions"),
                  !accepted);
        // A failure the method found keeps its status.
        P.m_status = nySTATUS_ASM_STEP_LIMIT;
        EXPECT_FALSE(acceptSolution(P, &P, P.m_pairs, P.m_rhs, 0));
        EXPECT_EQ(P.m_status, nySTATUS_ASM_STEP_LIMIT);
    }
    nyAppLog::setFileName(previousLog);
}
