#include "solvers/nySolverDriver.h"

#include "core/nyAppLog.h"

#include <QTime>
#include <omp.h>

bool solveStatusFailed(int status)
{
    return status == nySTATUS_IPM_BLOCKS || status == nySTATUS_IPM_NOT_CONVERGED ||
           status == nySTATUS_GPM_NOT_CONVERGED || status == nySTATUS_LM_NOT_DUAL ||
           status == nySTATUS_LM_FAILED || status == nySTATUS_ASM_STEP_LIMIT ||
           status == nySTATUS_ASM_STAGNATION || status == nySTATUS_ASM_INFEASIBLE ||
           status == nySTATUS_ASM_NOT_READY;
}

QString solveStatusWarningText()
{
    return QStringLiteral("The chosen problem type is not compatible with the chosen solver. "
                          "Choose another configuration.");
}

const char* solverFormTag(bool dual, bool relative)
{
    if (dual)
        return "D";
    return relative ? "R" : "P";
}

void formatSolverThreads(QString& text)
{
#pragma omp parallel
    {
#pragma omp single
        text = QString::asprintf("\n--PARALLEL--%i", omp_get_num_threads()) + "  " +
               QTime::currentTime().toString("hh:mm:ss");
    }
}

void logSolverThreads(QString& text)
{
    formatSolverThreads(text);
    nyAppLog::appendLine(text);
}

void logFactorThreads(QString& text)
{
    // The log is written from the single thread only; the others wait at the region's end.
#pragma omp parallel
    {
#pragma omp single
        {
            text = QString::asprintf("--PARALLEL--%i", omp_get_num_threads()) + "  " +
                   QTime::currentTime().toString("hh:mm:ss") + "\r\n";
            nyAppLog::appendLine(text);
        }
    }
}
