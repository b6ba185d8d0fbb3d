#include "solvers/nySolverDriver.h"

#include "core/nyAppLog.h"
#include "solvers/nyActiveSetSolver.h"
#include "solvers/nyQuadraticProblem.h"

#include <QTime>
#include <omp.h>

#include <algorithm>
#include <cmath>

bool solveStatusFailed(int status)
{
    return status == nySTATUS_IPM_BLOCKS || status == nySTATUS_IPM_NOT_CONVERGED ||
           status == nySTATUS_GPM_NOT_CONVERGED || status == nySTATUS_LM_NOT_DUAL ||
           status == nySTATUS_LM_FAILED || status == nySTATUS_ASM_STEP_LIMIT ||
           status == nySTATUS_ASM_STAGNATION || status == nySTATUS_ASM_INFEASIBLE ||
           status == nySTATUS_ASM_NOT_READY || status == nySTATUS_FORM_NOT_AVAILABLE ||
           status == nySTATUS_GPM_REFUSED || status == nySTATUS_FREE_PARTS_NOT_CONVERGED ||
           status == nySTATUS_NOT_FINITE;
}

int activeSetStatus(int result)
{
    switch (result) {
    case nyASM_CONVERGED:
        return nySTATUS_OK;
    case nyASM_STEP_LIMIT:
        return nySTATUS_ASM_STEP_LIMIT;
    case nyASM_STAGNATION:
        return nySTATUS_ASM_STAGNATION;
    case nyASM_INFEASIBLE:
        return nySTATUS_ASM_INFEASIBLE;
    default:
        return nySTATUS_ASM_NOT_READY;
    }
}

bool allFinite(const std::vector<double>& values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

bool refuseNonFiniteSolution(nyQuadraticProblem& T, nyQuadraticProblem* P)
{
    if (allFinite(T.m_solution) && allFinite(T.m_multipliers) && (!P || allFinite(P->m_solution)))
        return false;
    // A failure the method found itself keeps its own status.
    if (!solveStatusFailed(T.m_status))
        T.m_status = nySTATUS_NOT_FINITE;
    std::fill(T.m_solution.begin(), T.m_solution.end(), 0.0);
    std::fill(T.m_multipliers.begin(), T.m_multipliers.end(), 0.0);
    std::fill(T.m_activeValues.begin(), T.m_activeValues.end(), 0.0);
    if (P)
        std::fill(P->m_solution.begin(), P->m_solution.end(), 0.0);
    return true;
}

QString solveStatusWarningText()
{
    return QStringLiteral("The chosen problem type is not compatible with the chosen solver. "
                          "Choose another configuration.");
}

void logFormNotAvailable(int netIndex, bool dual)
{
    nyAppLog::appendLine(QString("\nNet %1: the %2 form is not available, its Hessian could not "
                                 "be loaded or built")
                             .arg(netIndex)
                             .arg(dual ? "dual" : "relative"));
}

bool requireFormHessian(nyQuadraticProblem& T)
{
    if ((!T.m_dual && !T.m_relative) || !T.m_blocks.empty() || T.loadMatrices())
        return true;
    T.m_status = nySTATUS_FORM_NOT_AVAILABLE;
    logFormNotAvailable(T.m_netIndex, T.m_dual != 0);
    return false;
}

const char* solverFormTag(bool dual, bool relative)
{
    if (dual)
        return "D";
    return relative ? "R" : "P";
}

QString solverThreadsLine(int threads)
{
    return QString::asprintf("\n--PARALLEL--%i", threads) + "  " +
           QTime::currentTime().toString("hh:mm:ss");
}

QString asmSummaryLine(const char* formTag, int size, int constraints, int active, double seconds)
{
    return QString("\n ASM type:") + formTag +
           QString::asprintf(" | size: %5i | cnum: %5i | nact: %5i | time: %lf s", size,
                             constraints, active, seconds);
}

QString solverFailureLine()
{
    return QStringLiteral("\nDid not converge");
}

void formatSolverThreads(QString& text)
{
#pragma omp parallel
    {
#pragma omp single
        text = solverThreadsLine(omp_get_num_threads());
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
