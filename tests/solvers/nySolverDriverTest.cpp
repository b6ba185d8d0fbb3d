#include "solvers/nySolverDriver.h"

#include "core/nyAppLog.h"
#include "nyTestDir.h"
#include "solvers/nyDenseMatrix.h"
#include "solvers/nyNodePair.h"
#include "solvers/nyQuadraticProblem.h"

#include <QFile>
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

// The check every driver passes its result through, on one variable with stiffness 1 and no
// load: each KKT condition it measures is missed by one case and flags it, while the solution
// and a constraint without limit pass.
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
    P.m_linear = {0.0};
    P.m_constraintCount = 1;
    P.m_pairs = {nyNodePair{0, -1}};
    struct Case
    {
        const char* what;
        double rhs, x, lambda;
        bool accepted;
        double nyKktResiduals::*flagged;
    };
    // x >= c: the solution of c = 1 is x = 1 with force 1; of c = -1, x = 0 without force.
    const Case cases[] = {
        {"the solution", 1.0, 1.0, 1.0, true, nullptr},
        {"an open contact", -1.0, 0.0, 0.0, true, nullptr},
        {"no limit, no force", -1e300, 0.0, 0.0, true, nullptr},
        {"interpenetration", 1.0, 0.9, 0.9, false, &nyKktResiduals::violation},
        {"out of balance", 1.0, 1.0, 0.5, false, &nyKktResiduals::stationarity},
        {"a pulling force", -1.0, -0.1, -0.1, false, &nyKktResiduals::negativeForce},
        {"a force on an open contact", -1.0, 0.5, 0.5, false, &nyKktResiduals::complementarity},
        {"a force without limit", -1e300, 0.5, 0.5, false, &nyKktResiduals::complementarity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        P.m_rhs = {c.rhs};
        P.m_solution = {c.x};
        const nyKktResiduals r = kktResiduals(P, P.m_pairs, P.m_rhs, P.m_solution, {c.lambda}, 0);
        ASSERT_TRUE(r.checked);
        EXPECT_EQ(r.worst() <= nyKktTolerance, c.accepted) << r.worst();
        if (c.flagged)
            EXPECT_GT(r.*c.flagged, 1e-2);

        // The driver's check: a missed condition is a failure of its own, logged with the net.
        P.m_status = nySTATUS_OK;
        P.m_multipliers = {c.lambda};
        QFile::remove(dir.file("kkt.log"));
        EXPECT_EQ(acceptSolution(P, &P, P.m_pairs, P.m_rhs, 0), c.accepted);
        EXPECT_EQ(P.m_status, c.accepted ? nySTATUS_OK : nySTATUS_KKT_VIOLATED);
        EXPECT_TRUE(solveStatusFailed(P.m_status) != c.accepted);
        EXPECT_EQ(QString::fromLatin1(dir.read("kkt.log"))
                      .contains("Net 4: the solution misses "
                                "the contact conditions"),
                  !c.accepted);
        // A failure the method found keeps its status.
        P.m_status = nySTATUS_ASM_STEP_LIMIT;
        EXPECT_FALSE(acceptSolution(P, &P, P.m_pairs, P.m_rhs, 0));
        EXPECT_EQ(P.m_status, nySTATUS_ASM_STEP_LIMIT);
    }
    nyAppLog::setFileName(previousLog);
}
