// The active-set drivers of nyQuadraticProblem.

#include "solvers/nyQuadraticProblem.h"

#include "core/nyAppLog.h"
#include "solvers/nyActiveSetSolver.h"
#include "solvers/nyGradientProjectionSolver.h"
#include "solvers/nySolverDriver.h"
#include "solvers/nySolverMethod.h"

#include <cmath>

namespace {

// The Hessian blocks the method works on: one per block size. The relative form keeps a
// correction matrix behind its one block; its factors are those of the leading matrix, which
// is the Hessian the method sees.
std::vector<nyDenseMatrix*> kernelBlocks(const nyQuadraticProblem& T)
{
    // Stops at the shorter of the two lists: with m_blockSizes {cnum} and m_blocks {leading,
    // correction}, the list holds only the leading matrix.
    std::vector<nyDenseMatrix*> blocks;
    for (size_t b = 0; b < T.m_blockSizes.size() && b < T.m_blocks.size(); ++b)
        blocks.push_back(T.m_blocks[b]);
    return blocks;
}

// True when T carries both factors of its size.
bool factorsPresent(const nyQuadraticProblem& T)
{
    const int n = T.m_size;
    // The kernel is called only when the packed Cholesky factor has n rows and at least
    // packedSize(n) entries, and the inverse factor holds at least n*n entries; otherwise the
    // drivers keep nyASM_BAD_INPUT and report that status without solving.
    return T.m_chol && T.m_ichol && T.m_chol->rows == n &&
           int64_t(T.m_chol->data.size()) >= nyDenseMatrix::packedSize(n) &&
           int64_t(T.m_ichol->data.size()) >= int64_t(n) * n &&
           T.m_blocks.size() >= T.m_blockSizes.size();
}

// Appends "\nDid not converge" for a failed status, as every driver does.
void logFailure(int status)
{
    if (status != nySTATUS_OK)
        nyAppLog::appendLine(solverFailureLine());
}

} // namespace

// Solves this problem with the active-set kernel on its own pairs, gaps and linear term, and turns
// the result into multipliers. Given both primal and dual, it rebuilds the primal displacement
// from those multipliers before accepting it. It then logs one summary line.
void nyQuadraticProblem::solveAsm(nyQuadraticProblem* primal, nyQuadraticProblem* dual, bool warm)
{
    const nySolverClock clock;
    const int n = m_size, cnum = m_constraintCount;
    // Reset to cnum zeros, so a refused run leaves no multipliers from an earlier solve.
    m_multipliers.assign(size_t(std::max(cnum, 0)), 0.0);
    // A warm start begins from the active set loadCurrentState left.
    int q = warm ? int(m_activeIndices.size()) : 0;
    // Resizing keeps the first q warm indices and gives the kernel room for up to n; the value
    // list only grows here, so the warm values survive too.
    m_activeIndices.resize(size_t(std::max(n, 0)));
    if (m_activeValues.size() < size_t(std::max(n, 0)))
        m_activeValues.resize(size_t(n), 0.0);

    // A dual or relative form without its Hessian is refused with its own status.
    if (!requireFormHessian(*this)) {
        // A refused form also drops the warm active set, so a later warm start begins from an
        // empty one.
        m_activeIndices.clear();
        m_activeValues.clear();
        return;
    }
    int result = nyASM_BAD_INPUT;
    // The cold-start flag is the opposite of warm; q carries the warm set's size in and the final
    // active count out.
    if (factorsPresent(*this))
        result = activeSetSolve(n, cnum, 0, m_pairs, m_rhs, m_linear, kernelBlocks(*this),
                                m_blockSizes, *m_chol, *m_ichol, m_solution, q, m_activeIndices,
                                m_activeValues, !warm);
    // Bad input can leave q at its warm value, so it is zeroed and both active lists end empty.
    if (result == nyASM_BAD_INPUT)
        q = 0;
    m_activeIndices.resize(size_t(q));
    m_activeValues.resize(size_t(q));
    m_status = activeSetStatus(result);

    // In the dual form the unknowns are the multipliers themselves, and n equals cnum there. They
    // are read straight from the solution: 3e-26 becomes 0, and 2.5 becomes -2.5.
    if (m_dual) {
        // mu = -lambda; entries below the single-precision 1e-25 are rounding noise
        const double tiny = double(1e-25f);
        m_multipliers.assign(size_t(n), 0.0);
        for (int i = 0; i < n && size_t(i) < m_solution.size(); ++i) {
            if (std::fabs(m_solution[i]) < tiny)
                m_solution[i] = 0.0;
            m_multipliers[i] = -m_solution[i];
        }
    } else {
        // Other forms take their multipliers from the active set, with an extra count of zero.
        expandActiveSet(m_multipliers, 0);
    }
    // Timed before primal recovery and logging, so the summary reports the kernel and multiplier
    // steps only.
    const double time = clock.seconds();

    // A method that could not run leaves P's displacement as it was.
    if (primal && dual && m_status != nySTATUS_ASM_NOT_READY)
        dual->primalFromMultipliers(primal->m_pairs, m_multipliers, primal->m_linear, 0,
                                    primal->m_solution);
    // Without a primal problem, only the non-finite check runs on this problem's own result.
    if (primal)
        acceptSolution(*this, solvedPrimal(*this, primal, dual), primal->m_pairs, primal->m_rhs, 0);
    else
        refuseNonFiniteSolution(*this, nullptr);

    QString line;
    logSolverThreads(line);
    line = asmSummaryLine(solverFormTag(m_dual != 0, m_relative != 0), n, cnum, q, time);
    nyAppLog::appendLine(line);
    logFailure(m_status);
}

// Solves with extraCount constraints ahead of this problem's own, from caller-supplied pairs and
// gaps. nyGPM hands everything to solveWithGpm, and nyASM runs the kernel from a cold start. Any
// other method changes nothing beyond resizing the multiplier and value lists.
void nyQuadraticProblem::solveAsmExtended(nyQuadraticProblem* primal, nyQuadraticProblem* dual,
                                          int extraCount, const std::vector<nyNodePair>& pairs,
                                          const std::vector<nyNodePair>& primalPairs,
                                          const std::vector<double>& rhs,
                                          const std::vector<double>& primalRhs, int method,
                                          bool threeDTag)
{
    // Example: 4 extra and 10 own constraints give 14 slots; a negative sum gives none.
    const int total = std::max(extraCount + m_constraintCount, 0);
    m_multipliers.resize(size_t(total));
    m_activeValues.resize(size_t(total));

    if (method == nyGPM) {
        solveWithGpm(this, primal, dual, pairs, primalPairs, rhs, primalRhs, extraCount);
        return;
    }
    if (method != nyASM)
        return;

    // Unlike solveAsm, a refused form keeps its active index list as it was.
    if (!requireFormHessian(*this))
        return;
    const nySolverClock clock;
    const int n = m_size;
    m_activeIndices.resize(size_t(total));
    int q = 0;
    int result = nyASM_BAD_INPUT;
    // Always a cold start over all total constraints, with the passed pairs and gaps in place of
    // the problem's own.
    if (factorsPresent(*this))
        result =
            activeSetSolve(n, total, 0, pairs, rhs, m_linear, kernelBlocks(*this), m_blockSizes,
                           *m_chol, *m_ichol, m_solution, q, m_activeIndices, m_activeValues, true);
    if (result == nyASM_BAD_INPUT)
        q = 0;
    // Only the index list is trimmed to q; the value list keeps its total length.
    m_activeIndices.resize(size_t(q));
    m_status = activeSetStatus(result);
    const double time = clock.seconds();
    expandActiveSet(m_multipliers, extraCount);

    double delta = 0.0;
    const char* type = "P";
    // The relative form turns its multipliers into a primal displacement through the dual, and its
    // error check takes those multipliers. The primal form measures the error of the displacement
    // alone.
    if (m_relative) {
        type = "R";
        if (primal && dual && m_status != nySTATUS_ASM_NOT_READY)
            dual->primalFromMultipliers(primalPairs, m_multipliers, primal->m_linear, extraCount,
                                        primal->m_solution);
        if (primal)
            delta = primal->solutionError(primalPairs, primalRhs, primal->m_solution,
                                          &m_multipliers, extraCount);
    } else if (primal) {
        delta =
            primal->solutionError(primalPairs, primalRhs, primal->m_solution, nullptr, extraCount);
    }
    if (primal)
        acceptSolution(*this, solvedPrimal(*this, primal, dual), primalPairs, primalRhs,
                       extraCount);
    else
        refuseNonFiniteSolution(*this, nullptr);

    QString line;
    logSolverThreads(line);
    // The cnum shown is the problem's own constraint count without the extra ones, while nact
    // counts among all of them.
    line = QString("\n ASM type: ") + type + (threeDTag ? " 3D" : "") +
           QString::asprintf(" | size: %5i | cnum: %5i | nact: %5i | time: %lf s, delta: %e", n,
                             m_constraintCount, q, time, delta);
    nyAppLog::appendLine(line);
    logFailure(m_status);
}
