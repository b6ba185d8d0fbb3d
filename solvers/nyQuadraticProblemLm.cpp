// The Lemke driver of the quadratic problem.

#include "solvers/nyQuadraticProblem.h"

#include "core/nyAppLog.h"
#include "solvers/nyLemkeSolver.h"
#include "solvers/nySolverDriver.h"

#include <algorithm>
#include <cmath>

void nyQuadraticProblem::solveLm(nyQuadraticProblem* primal, nyQuadraticProblem* dual)
{
    const nySolverClock clock;
    if (!m_dual) {
        m_status = nySTATUS_LM_NOT_DUAL;
        return;
    }
    const int n = m_size;
    const int cnum = m_constraintCount;

    // The dual form holds its Hessian only while its form is selected; pivoting on a missing
    // one would run on a zero matrix, so it is loaded here when needed.
    if (!requireFormHessian(*this))
        return;
    nyLemkeSolver solver(n, cnum, m_blocks, m_blockSizes, m_linear);
    if (!solver.valid()) {
        m_status = nySTATUS_LM_FAILED;
        return;
    }

    m_multipliers.assign(size_t(std::max(cnum, 0)), 0.0);
    const int cap = nyLemkeSolver::pivotCap(n, cnum);
    solver.solve(m_multipliers, cap);
    if (solver.m_failed)
        m_status = nySTATUS_LM_FAILED;

    // the single-precision threshold 0.001f
    const double activeThreshold = double(0.001f);
    int nact = 0;
    for (int i = 0; i < cnum; ++i)
        nact += std::fabs(m_multipliers[i]) > activeThreshold;
    solver.m_activeCount = nact;

    // The dual solution is the vector of contact forces.
    m_solution.assign(size_t(std::max(n, 0)), 0.0);
    std::copy_n(m_multipliers.begin(), std::min(n, cnum), m_solution.begin());
    solver.release();
    const double time = clock.seconds();

    if (primal && dual)
        dual->primalFromMultipliers(primal->m_pairs, m_multipliers, primal->m_linear, 0,
                                    primal->m_solution);
    if (primal)
        acceptSolution(*this, solvedPrimal(*this, primal, dual), primal->m_pairs, primal->m_rhs, 0);
    else
        refuseNonFiniteSolution(*this, nullptr);

    QString line;
    logSolverThreads(line);
    line = QString("\n LM type:") + solverFormTag(m_dual != 0, m_relative != 0) +
           QString::asprintf(" | size: %5i | cnum: %5i | nact: %5i | time: %lf s", n, cnum, nact,
                             time) +
           "\n LM case -- gap:";
    nyAppLog::appendLine(line);
    if (solveStatusFailed(m_status))
        nyAppLog::appendLine(solverFailureLine());
}
