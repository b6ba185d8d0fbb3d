/*
 * Solves one net's contacts on private copies of what a solve writes, so that several gap-cloud
 * members can be solved at the same time. covers() checks that the model's settings take the one
 * path a copy follows. prepare() checks the net's primal problem and copies its right-hand sides,
 * load vector, initial factors, gap sources and gap terms. solve() then reads only those copies
 * and the shared problem, so prepare() must have returned true before any solve() call, because
 * solve() dereferences the stored primal without a check.
 */
#include "nets/nyNetSolveCopy.h"

#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"
#include "nets/nySolveSettings.h"
#include "scene/nyOperationStage.h"
#include "solvers/nyActiveSetSolver.h"
#include "solvers/nyQuadraticProblem.h"
#include "solvers/nySolverDriver.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

// Each setting off the cold-start 2-D primal active-set path makes the net unsuitable: a 3-D
// solve, a free part, the dual or relative form, another solver, last-net refinement or a positive
// stiffness.
bool nyNetSolveCopy::covers(const nyMultinet& multinet, const nyCalcNet& net)
{
    const nyNetModel* scene = multinet.m_scene;
    if (!scene || !scene->netProblemSet())
        return false;
    const nySolveSettings s = scene->netSolveSettings();
    if (s.solve3d || s.freePart != -1 || s.problemType != nyPRIMAL || s.relative ||
        s.solverMethod != nyASM || s.refineLast || s.stiffness > 0.0f)
        return false;
    // Gravity logs the nodes it cannot load on every solve.
    const nyOperationStage* stage = scene->netCurrentStage();
    if (stage && stage->gravityOn())
        return false;
    // Last, the multinet must have no refusal reason for the net; an empty reason means the net
    // would be solved.
    return multinet.refusal(net).isEmpty();
}

bool nyNetSolveCopy::prepare(nyMultinet& multinet, const nyCalcNet& net)
{
    if (!covers(multinet, net))
        return false;
    nyQuadraticProblemSet* set = multinet.m_scene->netProblemSet();
    const int g = net.m_index;
    // loadInitialFactors must succeed and leave both factor matrices set, or the net is not
    // copied.
    nyQuadraticProblem* P = set->find(g, 0, false, 0);
    if (!P || !multinet.m_factorCache.loadInitialFactors(*P) || !P->m_chol || !P->m_ichol)
        return false;
    const int n = P->m_size;
    // The shapes are checked before copying: the factor needs n rows and at least the packed size
    // for n, the inverse factor n*n entries (taken in 64 bits, so n = 50000 does not overflow
    // int), and every block size needs its block.
    if (P->m_chol->rows != n ||
        int64_t(P->m_chol->data.size()) < nyDenseMatrix::packedSize(n) ||
        int64_t(P->m_ichol->data.size()) < int64_t(n) * n ||
        P->m_blocks.size() < P->m_blockSizes.size())
        return false;
    m_primal = P;
    // The dual problem may be missing; solve() then keeps the active-set solution as it is.
    m_dual = set->find(g, 1, false, 0);
    m_linear = P->m_linear;
    m_rhs = P->m_rhs;
    m_chol = *P->m_chol;
    m_ichol = *P->m_ichol;
    m_rhsSources = set->initialGapSources(g);
    m_gapTerms = set->gapTerms(g, false);
    // What the solvers' own parallel region would count on this thread.
    m_solverThreads = std::max(1, omp_get_max_threads());
    return true;
}

nyNetSolveCopy::Outcome nyNetSolveCopy::solve(nyComplexNodeTable& nodes) const
{
    Outcome out;
    const nyQuadraticProblem& P = *m_primal;
    const nySolverClock clock;
    const int n = P.m_size, cnum = P.m_constraintCount;

    // The right-hand sides from the member's initial gaps, as setInitialGaps takes them.
    std::vector<double> rhs = m_rhs;
    // Each right-hand side k becomes the negated initial gap of its source pair (complex node,
    // pair index) in the nodes passed in, so a gap of 0.3 gives -0.3; entries beyond the sources
    // keep the values prepare took.
    for (int k = 0; k < m_rhsSources.size() && size_t(k) < rhs.size(); ++k) {
        const QPair<qint32, qint32>& source = m_rhsSources.at(k);
        rhs[size_t(k)] = -double(nodes.at(source.first).m_pairs.at(source.second).initialGap);
    }

    // The active-set method from a cold start on its own working factors.
    nyDenseMatrix chol = m_chol;
    // The factors are copied on each call because the active-set method changes them; the stored
    // copies stay cold-start factors for the next call.
    nyDenseMatrix ichol = m_ichol;
    std::vector<double> x(size_t(std::max(n, 0)), 0.0);
    std::vector<int> activeIndices(size_t(std::max(n, 0)));
    std::vector<double> activeValues(size_t(std::max(n, 0)), 0.0);
    std::vector<nyDenseMatrix*> blocks;
    // Only blocks that have a matching size entry are passed.
    for (size_t b = 0; b < P.m_blockSizes.size() && b < P.m_blocks.size(); ++b)
        blocks.push_back(P.m_blocks[b]);
    int q = 0;
    const int result = activeSetSolve(n, cnum, 0, P.m_pairs, rhs, m_linear, blocks,
                                      P.m_blockSizes, chol, ichol, x, q, activeIndices,
                                      activeValues, true);
    // After bad input no active entries are read back.
    if (result == nyASM_BAD_INPUT)
        q = 0;
    out.status = activeSetStatus(result);
    std::vector<double> multipliers(size_t(std::max(cnum, 0)), 0.0);
    // Scatters the q active values into a full vector indexed by constraint; indices outside
    // 0..cnum-1 are dropped.
    for (int p = 0; p < q && size_t(p) < activeIndices.size(); ++p) {
        const int index = activeIndices[size_t(p)];
        if (index >= 0 && size_t(index) < multipliers.size())
            multipliers[size_t(index)] = activeValues[size_t(p)];
    }
    // The logged time covers the right-hand sides and the active-set run, but not the primal
    // recovery or the gap writing.
    const double time = clock.seconds();
    // With a dual problem, and once the solver got far enough, x is rebuilt from the multipliers.
    if (m_dual && out.status != nySTATUS_ASM_NOT_READY)
        m_dual->primalFromMultipliers(P.m_pairs, multipliers, m_linear, 0, x);
    // A non-finite result zeroes the solution; an earlier failure status is kept, and any other
    // status becomes not-finite.
    if (!allFinite(x) || !allFinite(multipliers)) {
        if (!solveStatusFailed(out.status))
            out.status = nySTATUS_NOT_FINITE;
        std::fill(x.begin(), x.end(), 0.0);
    }

    // The lines the active-set driver logs, with the thread count of the model's solve.
    out.logLines << solverThreadsLine(m_solverThreads);
    out.logLines << asmSummaryLine(solverFormTag(false, false), n, cnum, q, time);
    if (out.status != nySTATUS_OK)
        out.logLines << solverFailureLine();

    // The gaps are written even after a failure, from the zeroed solution in that case.
    nyQuadraticProblemSet::applyGapTerms(m_gapTerms, x, nodes);
    return out;
}
