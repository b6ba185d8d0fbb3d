// The interior-point driver of the quadratic problem.

#include "solvers/nyQuadraticProblem.h"

#include "core/nyAppLog.h"
#include "solvers/nyInteriorPointSolver.h"
#include "solvers/nySolverDriver.h"

void nyQuadraticProblem::solveIpm(nyQuadraticProblem* primal, nyQuadraticProblem* dual)
{
    nySolverClock clock;
    const int n = m_size;
    const int cnum = m_constraintCount;
    m_multipliers.assign(size_t(cnum), 0.0);

    // A primal problem of several parts has no single factor the method could work with.
    if (!m_dual && m_blockCount > 1) {
        m_status = nySTATUS_IPM_BLOCKS;
        return;
    }
    // The dual and relative forms hold their Hessian only while their form is selected; a
    // solve without it would iterate on a zero matrix, so it is loaded here when missing.
    if (!requireFormHessian(*this))
        return;
    // Only the pair structures the method is built for; others would end on a wrong point.
    if (int(m_pairs.size()) < cnum || !nyInteriorPointSolver::pairsFit(n, cnum, m_pairs.data())) {
        m_status = nySTATUS_IPM_BLOCKS;
        return;
    }

    const char* caseText = nullptr;
    int nact = 0;
    if (m_dual) {
        nyInteriorPointSolver solver(n, cnum, m_pairs.data(), m_rhs.data(), m_linear.data(),
                                     m_blocks, m_blockSizes, m_cholPath, true);
        solver.setStartKind(ALL_GAPS);
        m_solution.resize(size_t(n));
        m_dualStart.resize(size_t(cnum));
        solver.solve(m_solution.data(), m_dualStart.data(), 1e-10);
        if (solver.notConverged())
            m_status = nySTATUS_IPM_NOT_CONVERGED;
        caseText = ipmStartKindName(solver.startKind());
        nact = solver.activeCount();
        // The dual solution is the vector of contact forces.
        for (int i = 0; i < n && i < cnum; ++i)
            m_multipliers[i] = m_solution[i];
    } else {
        nyInteriorPointSolver solver(n, cnum, m_pairs.data(), m_rhs.data(), m_linear.data(),
                                     m_blocks, m_blockSizes, m_cholPath, false);
        std::vector<double> v(size_t(n), 0.0);
        solver.solve(v.data(), m_multipliers.data(), m_relative ? 1e-7 : 1e-9);
        if (solver.notConverged())
            m_status = nySTATUS_IPM_NOT_CONVERGED;

        // The solver's variable of a pair (-1, b) is -x_b.
        m_solution.resize(size_t(n));
        for (int j = 0; j < cnum; ++j) {
            const int a = m_pairs[j].first, b = m_pairs[j].second;
            if (a >= 0 && a < n)
                m_solution[a] = v[a];
            if (b >= 0 && b < n)
                m_solution[b] = a >= 0 ? v[b] : -v[b];
        }
        caseText = ipmStartKindName(solver.startKind());
        nact = solver.activeCount();

        // Multipliers from the gradient at the solution: exact when every constraint has a
        // variable of its own (the relative form); otherwise by least squares over the
        // constraints the iterate holds active.
        std::vector<double> iterate = m_multipliers;
        if (solver.oneVariablePerConstraint())
            solver.residualMultipliers(v.data(), m_multipliers.data());
        else
            solver.leastSquaresMultipliers(v.data(), iterate.data(), m_multipliers.data());
    }

    const double time = clock.seconds();
    double err = 0.0;
    if (primal && dual) {
        dual->primalFromMultipliers(primal->m_pairs, m_multipliers, primal->m_linear, 0,
                                    primal->m_solution);
        err = primal->solutionError(primal->m_pairs, primal->m_rhs, primal->m_solution,
                                    &m_multipliers, 0);
    }
    // The error line still shows what the method reached; no NaN is kept.
    if (primal)
        acceptSolution(*this, solvedPrimal(*this, primal, dual), primal->m_pairs, primal->m_rhs, 0);
    else
        refuseNonFiniteSolution(*this, nullptr);

    QString line;
    logSolverThreads(line);
    line =
        QString::asprintf("\n IPM type:%s | size: %5i | cnum: %5i | nact: %5i | time: %lf s  "
                          "| err: %e",
                          solverFormTag(m_dual != 0, m_relative != 0), n, cnum, nact, time, err) +
        "\nIPM case -- gap:" + caseText;
    nyAppLog::appendLine(line);
    if (solveStatusFailed(m_status))
        nyAppLog::appendLine(solverFailureLine());
}
