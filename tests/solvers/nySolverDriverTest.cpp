#include "solvers/nySolverDriver.h"

#include "core/nyAppLog.h"
#include "nyTestDir.h"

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
