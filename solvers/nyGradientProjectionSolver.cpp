/*
 * Maps a quadratic problem with pair constraints onto a box-constrained QP, solves that with the
 * gradient projection core and maps the result back. gpmBoxForm picks one of three forms from the
 * shape of the blocks and pairs. solve first turns reverse additional constraints into upper
 * bounds or kink weights, then runs buildMatrix, buildLinearTerm, runCore and storeSolution in
 * that order, since each reads the node map, signs, W columns or matrices that the step before it
 * left in the solver. Afterwards the matrices are freed, the active set is translated back to
 * constraint indices, and multipliers are recovered before the result is accepted and logged.
 */
#include "solvers/nyGradientProjectionSolver.h"

#include "core/nyAppLog.h"
#include "solvers/nyBoundConstrainedQp.h"
#include "solvers/nyGpmKernels.h"
#include "solvers/nyQuadraticProblem.h"
#include "solvers/nySolverDriver.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// True when the Hessian blocks are present and square with the sizes of m_blockSizes, which sum
// to the problem's size.
bool blocksFit(const nyQuadraticProblem& p)
{
    // Blocks beyond m_blockSizes are allowed; only the first m_blockSizes.size() are checked. An
    // empty size list fits only a problem of size 0.
    if (p.m_blocks.size() < p.m_blockSizes.size())
        return false;
    int total = 0;
    for (size_t b = 0; b < p.m_blockSizes.size(); ++b) {
        const int d = p.m_blockSizes[b];
        const nyDenseMatrix* block = p.m_blocks[b];
        if (d < 0 || !block || block->rows != d || block->cols != d ||
            block->data.size() != size_t(d) * size_t(d))
            return false;
        total += d;
    }
    return total == p.m_size;
}

bool oneVariablePerConstraint(const nyQuadraticProblem& p, const std::vector<nyNodePair>& pairs)
{
    const int n = p.m_size;
    // The dual form is accepted without looking at the pairs.
    if (p.m_dual == 1)
        return true;
    std::vector<char> seen(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const nyNodePair& pair = pairs[size_t(i)];
        // Exactly one end must be a node: (3,-1) gives node 3 and (-1,2) gives node 2, while (3,5)
        // or (-1,-1) fail. Each node must lie below n and appear once, so the n constraints name
        // every variable exactly once.
        if ((pair.first >= 0) == (pair.second >= 0))
            return false;
        const int node = pair.first >= 0 ? pair.first : pair.second;
        if (node >= n || seen[size_t(node)])
            return false;
        seen[size_t(node)] = 1;
    }
    return true;
}

bool twoParts(const nyQuadraticProblem& p, const std::vector<nyNodePair>& pairs)
{
    const int cnum = p.m_constraintCount;
    // Only a problem of two equal blocks of cnum variables each can take this form.
    if (cnum <= 0 || p.m_size != 2 * cnum || p.m_blockSizes.size() != 2 ||
        p.m_blockSizes[0] != cnum || p.m_blockSizes[1] != cnum)
        return false;
    // The orientation is that of the first constraint; every other must agree with it.
    const bool forward = pairs[0].first < pairs[0].second;
    std::vector<char> seen(size_t(2 * cnum), 0);
    // Forward (first < second for constraint 0) means first is the part-0 node. Each constraint
    // must join an unused node in [0, cnum) to an unused node in [cnum, 2 cnum), so the
    // constraints pair the two parts one to one.
    for (int i = 0; i < cnum; ++i) {
        const nyNodePair& pair = pairs[size_t(i)];
        const int p0 = forward ? pair.first : pair.second;
        const int p1 = forward ? pair.second : pair.first;
        if (p0 < 0 || p0 >= cnum || p1 < cnum || p1 >= 2 * cnum || seen[size_t(p0)] ||
            seen[size_t(p1)])
            return false;
        seen[size_t(p0)] = seen[size_t(p1)] = 1;
    }
    return true;
}

// T is invertible when every constraint has its own first node and the constraints, followed
// from first to second node, form no cycle.
bool generalFormInvertible(const nyQuadraticProblem& p, const std::vector<nyNodePair>& pairs)
{
    const int n = p.m_size;
    const int cnum = p.m_constraintCount;
    // More constraints than variables cannot be completed to a square T.
    if (cnum > n)
        return false;
    std::vector<int> next(size_t(n), -1);
    std::vector<char> isFirst(size_t(n), 0);
    for (int i = 0; i < cnum; ++i) {
        const nyNodePair& pair = pairs[size_t(i)];
        // second may be -1, a constraint on one node, which ends a chain of next.
        if (pair.first < 0 || pair.first >= n || pair.second < -1 || pair.second >= n ||
            pair.second == pair.first || isFirst[size_t(pair.first)])
            return false;
        isFirst[size_t(pair.first)] = 1;
        next[size_t(pair.first)] = pair.second;
    }
    // 0 unvisited, 1 on the current walk, 2 done
    std::vector<char> colour(size_t(n), 0);
    // Each walk follows next from s, marking nodes 1, until it reaches -1 or a node it has already
    // coloured.
    for (int s = 0; s < n; ++s) {
        int v = s;
        while (v >= 0 && colour[size_t(v)] == 0) {
            colour[size_t(v)] = 1;
            v = next[size_t(v)];
        }
        // Stopping on a node coloured 1 means the walk met itself. With (0,1) and (1,0), next[0] =
        // 1 and next[1] = 0, so the walk from 0 marks 0 and 1 and returns to 0.
        if (v >= 0 && colour[size_t(v)] == 1)
            return false;
        // Recolouring the walk to 2 lets later walks stop there at once, so each node is walked
        // only once in all.
        for (v = s; v >= 0 && colour[size_t(v)] == 1; v = next[size_t(v)])
            colour[size_t(v)] = 2;
    }
    return true;
}

// Entry (r, c) of the block-diagonal Hessian (the first matrix of each block).
class nyBlockLookup
{
public:
    // The lookup maps each global index to its block and its local index. It keeps a reference to
    // the problem's block list, so it must not outlive p.
    explicit nyBlockLookup(const nyQuadraticProblem& p)
        : m_blocks(p.m_blocks), m_block(size_t(p.m_size)), m_local(size_t(p.m_size))
    {
        int start = 0;
        for (size_t b = 0; b < p.m_blockSizes.size(); ++b) {
            for (int k = 0; k < p.m_blockSizes[b]; ++k) {
                m_block[size_t(start + k)] = int(b);
                m_local[size_t(start + k)] = k;
            }
            start += p.m_blockSizes[b];
        }
    }
    double at(int r, int c) const
    {
        const int b = m_block[size_t(r)];
        // Entries between two different blocks are 0, since the Hessian is block-diagonal.
        if (b != m_block[size_t(c)])
            return 0.0;
        return m_blocks[size_t(b)]->at(m_local[size_t(r)], m_local[size_t(c)]);
    }

private:
    const std::vector<nyDenseMatrix*>& m_blocks;
    std::vector<int> m_block;
    std::vector<int> m_local;
};

// Index of the first of the first cnum pairs that is the reverse of pair e; -1 when none.
int reverseOf(const std::vector<nyNodePair>& pairs, int cnum, int e)
{
    if (e < 0 || e >= int(pairs.size()))
        return -1;
    const nyNodePair& pe = pairs[size_t(e)];
    // Only the ordinary constraints are searched, and the first match wins. For pair e = (4,7) the
    // answer is the first j < cnum whose pair is (7,4).
    const int count = std::min(cnum, int(pairs.size()));
    for (int j = 0; j < count; ++j) {
        if (pairs[size_t(j)].first == pe.second && pairs[size_t(j)].second == pe.first)
            return j;
    }
    return -1;
}

// Index of the first additional constraint (cnum <= e < cnum + extra) that is the reverse of
// constraint j; -1 when none.
int firstReverseAdditional(const std::vector<nyNodePair>& pairs, int cnum, int extra, int j)
{
    if (j < 0 || j >= int(pairs.size()))
        return -1;
    const int end = std::min(cnum + extra, int(pairs.size()));
    for (int e = cnum; e < end; ++e) {
        if (pairs[size_t(e)].first == pairs[size_t(j)].second &&
            pairs[size_t(e)].second == pairs[size_t(j)].first)
            return e;
    }
    return -1;
}

} // namespace

nyGpmForm gpmBoxForm(const nyQuadraticProblem& problem, const std::vector<nyNodePair>& pairs)
{
    const int n = problem.m_size;
    const int cnum = problem.m_constraintCount;
    // pairs must hold at least cnum entries and the blocks must fit before any form is tried.
    if (n < 0 || cnum < 0 || int(pairs.size()) < cnum || !blocksFit(problem))
        return nyGPM_UNSUPPORTED;
    // This form needs as many constraints as variables; for the dual the pair test passes without
    // inspection.
    if (n == cnum && oneVariablePerConstraint(problem, pairs))
        return nyGPM_ONE_PER_CONSTRAINT;
    // The dual and relative forms have one variable per constraint by construction.
    if (problem.m_dual == 1 || problem.m_relative == 1)
        return nyGPM_UNSUPPORTED;
    // Reached only by problems that are neither dual nor relative, because one that failed above
    // is refused rather than tried in the other forms.
    if (twoParts(problem, pairs))
        return nyGPM_TWO_PARTS;
    if (generalFormInvertible(problem, pairs))
        return nyGPM_GENERAL;
    return nyGPM_UNSUPPORTED;
}

nyGradientProjectionSolver::~nyGradientProjectionSolver()
{
    deleteMatrices();
}

void nyGradientProjectionSolver::deleteMatrices()
{
    // matrices owns every matrix it holds; they are deleted here, before each rebuild and by the
    // destructor.
    for (nyDenseMatrix* matrix : matrices)
        delete matrix;
    matrices.clear();
}

void nyGradientProjectionSolver::buildMatrix(const std::vector<nyNodePair>& pairs)
{
    // Each call starts from an empty matrix list.
    deleteMatrices();
    nyQuadraticProblem& p = *problem;
    const int n = p.m_size;
    const int cnum = p.m_constraintCount;
    switch (m_form) {
    case nyGPM_ONE_PER_CONSTRAINT: {
        m_nodes.resize(size_t(n));
        m_signs.resize(size_t(n));
        // The dual's first block is copied unchanged as A, with the identity node map and all
        // signs +1, so storeSolution writes x = z.
        if (p.m_dual == 1) {
            matrices.push_back(new nyDenseMatrix(*p.m_blocks[0]));
            for (int i = 0; i < n; ++i) {
                m_nodes[size_t(i)] = i;
                m_signs[size_t(i)] = 1.0;
            }
            break;
        }
        // z_i = x(a_i), or -x(b_i) when a_i is -1: A_ik = s_i s_k K(node_i, node_k)
        for (int i = 0; i < n; ++i) {
            const nyNodePair& pair = pairs[size_t(i)];
            m_nodes[size_t(i)] = pair.first >= 0 ? pair.first : pair.second;
            m_signs[size_t(i)] = pair.first >= 0 ? 1.0 : -1.0;
        }
        const nyBlockLookup K(p);
        auto* A = new nyDenseMatrix(n, n);
        // For example, z_0 from (-1,5) has node 5 and sign -1, and z_1 from (2,-1) has node 2 and
        // sign +1, so A_01 = -K(5,2).
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k)
                A->at(i, k) = m_signs[size_t(i)] * m_signs[size_t(k)] *
                              K.at(m_nodes[size_t(i)], m_nodes[size_t(k)]);
        matrices.push_back(A);
        break;
    }
    case nyGPM_TWO_PARTS: {
        // Part-0 nodes, then part-1 nodes, in constraint order.
        const bool forward = pairs[0].first < pairs[0].second;
        // m_sign flips every variable when constraint 0 runs from the higher node to the lower.
        // buildLinearTerm and storeSolution reuse it.
        m_sign = forward ? 1.0 : -1.0;
        m_nodes.resize(size_t(2 * cnum));
        for (int i = 0; i < cnum; ++i) {
            const nyNodePair& pair = pairs[size_t(i)];
            m_nodes[size_t(i)] = forward ? pair.first : pair.second;
            m_nodes[size_t(cnum + i)] = forward ? pair.second : pair.first;
        }
        auto* K0 = new nyDenseMatrix(cnum, cnum);
        auto* K1 = new nyDenseMatrix(cnum, cnum);
        for (int i = 0; i < cnum; ++i) {
            for (int k = 0; k < cnum; ++k) {
                K0->at(i, k) = p.m_blocks[0]->at(m_nodes[size_t(i)], m_nodes[size_t(k)]);
                // Part-1 nodes are shifted down by cnum because block 1 is indexed locally from 0.
                // Both blocks are reordered into constraint order.
                K1->at(i, k) = p.m_blocks[1]->at(m_nodes[size_t(cnum + i)] - cnum,
                                                 m_nodes[size_t(cnum + k)] - cnum);
            }
        }
        matrices.push_back(K0);
        matrices.push_back(K1);
        break;
    }
    case nyGPM_GENERAL: {
        // T: the constraint rows completed by unit rows; W = T^-1 has the rows of
        // S = (T T')^-1 T as its columns, and A = W' K W = S K S'.
        const std::vector<nyNodePair> full = completePairList(n, cnum, pairs);
        const nySparseSymMatrix gram = buildPairGram(full);
        inverseColumns = gramInverseTimesIncidence(full, gram);
        // Entries below 1e-15 in magnitude are dropped before A is formed, so A, b in
        // buildLinearTerm and x in storeSolution all use the same pruned W.
        for (std::vector<nySparseEntry>& column : inverseColumns.rows) {
            column.erase(
                std::remove_if(column.begin(), column.end(),
                               [](const nySparseEntry& e) { return std::fabs(e.value) < 1e-15; }),
                column.end());
        }
        // Only the first m_blockSizes.size() blocks enter; blocksFit has checked that this many
        // exist.
        const std::vector<nyDenseMatrix*> blocks(p.m_blocks.begin(),
                                                 p.m_blocks.begin() + p.m_blockSizes.size());
        matrices.push_back(blockCongruence(blocks, inverseColumns));
        break;
    }
    case nyGPM_UNSUPPORTED:
        break;
    }
}

void nyGradientProjectionSolver::buildLinearTerm(const std::vector<nyNodePair>& pairs,
                                                 const std::vector<double>& rhs)
{
    const nyQuadraticProblem& p = *problem;
    const int n = p.m_size;
    const int cnum = p.m_constraintCount;
    // f is 0 for node -1 and for any node past m_linear, so a missing linear term counts as zero.
    auto f = [&p](int j) {
        return j >= 0 && size_t(j) < p.m_linear.size() ? p.m_linear[size_t(j)] : 0.0;
    };
    // Only linear and lower are set here; upper is sized to n and filled by solve before the form
    // is chosen.
    switch (m_form) {
    case nyGPM_ONE_PER_CONSTRAINT:
        // Dual: b = -f; otherwise b_i = s_i f(node_i). l = c.
        linear.resize(size_t(n));
        lower.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            // rhs has at least n entries here: n equals cnum in this form, and solve refuses an
            // rhs shorter than cnum.
            linear[size_t(i)] = p.m_dual == 1 ? -f(i) : m_signs[size_t(i)] * f(m_nodes[size_t(i)]);
            lower[size_t(i)] = rhs[size_t(i)];
        }
        break;
    case nyGPM_TWO_PARTS:
        // (s f(part-0 node), s f(part-1 node)); l = c on the differences.
        linear.resize(size_t(2 * cnum));
        // Only the first cnum variables, one per constraint, get l = c; the part-1 variables stay
        // unbounded below.
        lower.assign(size_t(2 * cnum), -nyGpmNoBound);
        for (int i = 0; i < 2 * cnum; ++i)
            linear[size_t(i)] = m_sign * f(m_nodes[size_t(i)]);
        for (int i = 0; i < cnum; ++i)
            lower[size_t(i)] = rhs[size_t(i)];
        break;
    case nyGPM_GENERAL:
        // b = W' f; l = c for the constraint variables, none for the others.
        linear.assign(size_t(n), 0.0);
        lower.assign(size_t(n), -nyGpmNoBound);
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            // b_i sums W_ji f_j over the entries kept in column i of W.
            for (const nySparseEntry& e : inverseColumns.rows[size_t(i)])
                s += e.value * f(e.column);
            linear[size_t(i)] = s;
            if (i < cnum)
                lower[size_t(i)] = rhs[size_t(i)];
        }
        break;
    case nyGPM_UNSUPPORTED:
        break;
    }
    (void)pairs;
}

bool nyGradientProjectionSolver::runCore(std::vector<int>& active)
{
    const nyQuadraticProblem& p = *problem;
    switch (m_form) {
    case nyGPM_ONE_PER_CONSTRAINT: {
        // The dual and relative forms are solved to 1e-9, the others to 1e-6. Only this form
        // passes kink weights. A supported dual always lands here, so every weight that solve sets
        // reaches the core.
        const double tolerance = (p.m_dual == 1 || p.m_relative == 1) ? 1e-9 : 1e-6;
        return solveBoundConstrainedQp(tolerance, *matrices[0], linear, lower, upper, variables,
                                       active, &kinkWeights);
    }
    case nyGPM_TWO_PARTS:
        // No weights are passed, so every bound in the two-part and general forms is hard.
        return solveTwoPartBoundedQp(1e-6, {matrices[0], matrices[1]}, linear, lower, upper,
                                     variables, active);
    case nyGPM_GENERAL:
        return solveBoundConstrainedQp(1e-6, *matrices[0], linear, lower, upper, variables, active);
    case nyGPM_UNSUPPORTED:
        break;
    }
    // An unsupported form yields an empty active set and no convergence.
    active.clear();
    return false;
}

void nyGradientProjectionSolver::storeSolution()
{
    nyQuadraticProblem& p = *problem;
    const int n = p.m_size;
    const int cnum = p.m_constraintCount;
    std::vector<double>& x = p.m_solution;
    switch (m_form) {
    case nyGPM_ONE_PER_CONSTRAINT:
        // x(node_i) = s_i z_i (the dual: x = z)
        x.resize(size_t(n), 0.0);
        for (int i = 0; i < n; ++i)
            x[size_t(m_nodes[size_t(i)])] = m_signs[size_t(i)] * variables[size_t(i)];
        break;
    case nyGPM_TWO_PARTS:
        // x(part-0 node) = s p_i, x(part-1 node) = s q_i
        x.resize(size_t(n), 0.0);
        // The 2 cnum nodes are distinct and cover [0, 2 cnum), so every entry is written.
        for (int i = 0; i < 2 * cnum; ++i)
            x[size_t(m_nodes[size_t(i)])] = m_sign * variables[size_t(i)];
        break;
    case nyGPM_GENERAL:
        // x = W z, column by column
        x.assign(size_t(n), 0.0);
        // x starts at zero, and each column i of W adds z_i W_ji to x_j.
        for (int i = 0; i < n; ++i)
            for (const nySparseEntry& e : inverseColumns.rows[size_t(i)])
                x[size_t(e.column)] += variables[size_t(i)] * e.value;
        break;
    case nyGPM_UNSUPPORTED:
        break;
    }
}

void nyGradientProjectionSolver::solve(nyQuadraticProblem* primal, nyQuadraticProblem* dual,
                                       const std::vector<nyNodePair>& pairs,
                                       const std::vector<nyNodePair>& primalPairs,
                                       const std::vector<double>& rhs,
                                       const std::vector<double>& primalRhs, int extraCount)
{
    nySolverClock clock;
    // problem must be set before solve. The problem solved is T, and primal falls back to T when
    // none is given.
    nyQuadraticProblem& T = *problem;
    if (!primal)
        primal = &T;
    // Nothing is built or logged when requireFormHessian rejects T.
    if (!requireFormHessian(T))
        return;
    const int n = std::max(T.m_size, 0);
    const int cnum = std::max(T.m_constraintCount, 0);
    const int extra = std::max(extraCount, 0);
    const int total = cnum + extra;
    const bool isDual = T.m_dual == 1;
    upper.assign(size_t(n), nyGpmNoBound);
    // Every variable starts with no upper bound and a hard weight of -1. The loop changes only an
    // ordinary constraint j that some additional constraint reverses, and a later e reversing the
    // same j overwrites the earlier value.
    kinkWeights.assign(size_t(n), -1.0);

    // Two-sided contacts: the reverse constraint bounds its ordinary one from above, or in the
    // dual form gives it a kink of the width of the two-sided interval. An additional
    // constraint without a reverse has no place in the box problem: dropping it would solve
    // another problem, so the solve is refused.
    bool unpaired = false;
    for (int e = cnum; e < total; ++e) {
        if (isDual) {
            const int j = reverseOf(primalPairs, cnum, e);
            if (j >= 0 && j < n && size_t(e) < primalRhs.size())
                kinkWeights[size_t(j)] = -(primalRhs[size_t(e)] + primalRhs[size_t(j)]);
            else
                unpaired = true;
        } else {
            const int j = reverseOf(pairs, cnum, e);
            if (j >= 0 && j < n && size_t(e) < rhs.size())
                upper[size_t(j)] = -rhs[size_t(e)];
            else
                unpaired = true;
        }
    }

    // The solve is refused when rhs holds fewer than cnum values or any additional constraint is
    // unpaired. Otherwise the form follows from T and pairs.
    m_form = rhs.size() < size_t(cnum) || unpaired ? nyGPM_UNSUPPORTED : gpmBoxForm(T, pairs);
    std::vector<int> active;
    bool converged = false;
    if (m_form != nyGPM_UNSUPPORTED) {
        buildMatrix(pairs);
        buildLinearTerm(pairs, rhs);
        converged = runCore(active);
        // The solution is stored even when the core did not converge, so T holds the last iterate
        // together with the NOT_CONVERGED status.
        storeSolution();
        if (!converged)
            T.m_status = nySTATUS_GPM_NOT_CONVERGED;
    } else {
        T.m_status = nySTATUS_GPM_REFUSED;
    }
    // The box matrices are freed before the multipliers are worked out; the steps below use only
    // the problems, the solution and the pairs.
    deleteMatrices();

    // The logged time covers setup and the box solve, not the multiplier recovery and acceptance
    // below.
    const double time = clock.seconds();
    QString line;
    logSolverThreads(line);

    // An upper bound is the reverse constraint at its own bound.
    if (extra > 0) {
        size_t kept = 0;
        // An entry of n or more marks variable entry - n at its upper bound. With n = 10, entry 13
        // becomes the first additional constraint that reverses constraint 3. In the dual no upper
        // bound is ever set, so such entries are dropped, as is any without a reverse. Kept
        // entries stay in order.
        for (int entry : active) {
            if (entry >= n)
                entry = isDual ? -1 : firstReverseAdditional(pairs, cnum, extra, entry - n);
            if (entry >= 0)
                active[kept++] = entry;
        }
        active.resize(kept);
    }
    T.m_activeIndices = active;

    std::vector<double>& multipliers = T.m_multipliers;
    // There is one multiplier per ordinary and additional constraint, and each starts at zero.
    multipliers.assign(size_t(total), 0.0);
    double delta = 0.0;
    if (isDual) {
        // The solution is the contact forces; a negative force of a two-sided contact is the
        // force of its reverse constraint.
        for (int i = 0; i < cnum && size_t(i) < T.m_solution.size(); ++i)
            multipliers[size_t(i)] = T.m_solution[size_t(i)];
        for (int e = cnum; e < total; ++e) {
            const int j = reverseOf(primalPairs, cnum, e);
            // For example, a force of -0.4 on constraint j becomes 0.4 on its reverse e and 0 on
            // j. This happens before the primal is rebuilt, so the rebuild sees the final
            // multipliers.
            if (j >= 0 && multipliers[size_t(j)] < 0.0) {
                multipliers[size_t(e)] = -multipliers[size_t(j)];
                multipliers[size_t(j)] = 0.0;
            }
        }
        T.primalFromMultipliers(primalPairs, multipliers, primal->m_linear, extra,
                                primal->m_solution);
        delta =
            primal->solutionError(primalPairs, primalRhs, primal->m_solution, &multipliers, extra);
    } else {
        // multipliersFromGradient reads T.m_activeIndices, which is why the translated active set
        // was stored in T above first.
        T.multipliersFromGradient(pairs, extra);
        T.expandActiveSet(multipliers, extra);
        // A relative problem with a dual given rebuilds its primal solution through that dual;
        // otherwise the error is measured on T itself.
        if (T.m_relative == 1 && dual) {
            dual->primalFromMultipliers(primalPairs, multipliers, primal->m_linear, extra,
                                        primal->m_solution);
            delta = primal->solutionError(primalPairs, primalRhs, primal->m_solution, &multipliers,
                                          extra);
        } else {
            delta = T.solutionError(pairs, rhs, T.m_solution, &multipliers, extra);
        }
    }

    const bool refused =
        primal ? !acceptSolution(T, solvedPrimal(T, primal, dual), primalPairs, primalRhs, extra)
               : refuseNonFiniteSolution(T, nullptr);
    // The status line is logged in every case that reaches here. The extra line follows when the
    // core stopped early or the solution was refused.
    line = QString::asprintf(
        "\n GPM type: %s%s | size: %5i | cnum: %5i | nact: %5i | time: %lf s, delta: %e",
        solverFormTag(isDual, T.m_relative == 1), T.m_threeD ? " 3D" : "", n, cnum,
        int(active.size()), time, delta);
    nyAppLog::appendLine(line);
    if (!converged || refused)
        nyAppLog::appendLine(QStringLiteral("\n Did not converge"));
}

void solveWithGpm(nyQuadraticProblem* T, nyQuadraticProblem* P, nyQuadraticProblem* D,
                  const std::vector<nyNodePair>& pairs, const std::vector<nyNodePair>& primalPairs,
                  const std::vector<double>& rhs, const std::vector<double>& primalRhs,
                  int extraCount)
{
    nyGradientProjectionSolver solver;
    // solve reads problem at its first step, so it is set before the call. The solver and its
    // matrices live only for this call.
    solver.problem = T;
    solver.solve(P, D, pairs, primalPairs, rhs, primalRhs, extraCount);
}

void nyQuadraticProblem::multipliersFromGradient(const std::vector<nyNodePair>& pairs,
                                                 int extraCount)
{
    const int n = std::max(m_size, 0);
    const int total = std::max(m_constraintCount, 0) + std::max(extraCount, 0);

    // g = K x + f, block by block (the relative form's block is the sum of its matrices)
    std::vector<double> g(size_t(n), 0.0);
    // g starts as f, truncated to n entries and zero where m_linear is shorter.
    for (int j = 0; j < n && size_t(j) < m_linear.size(); ++j)
        g[size_t(j)] = m_linear[size_t(j)];
    const int blocks = int(std::min(m_blockSizes.size(), m_blocks.size()));
    int start = 0;
    for (int b = 0; b < blocks; ++b) {
        const int d = m_blockSizes[size_t(b)];
        // In the relative form block 0 sums every matrix in m_blocks, each read with block 0's
        // size d. Every other block uses its own matrix.
        const int last = m_relative == 1 && b == 0 ? int(m_blocks.size()) : b + 1;
        for (int i = 0; i < d && start + i < n; ++i) {
            double s = 0.0;
            for (int mtx = b; mtx < last; ++mtx) {
                const double* row = m_blocks[size_t(mtx)]->row(i);
                // Columns past n or past the stored solution are skipped, so a short m_solution
                // counts as zeros.
                for (int k = 0; k < d && start + k < n && size_t(start + k) < m_solution.size();
                     ++k)
                    s += row[k] * m_solution[size_t(start + k)];
            }
            g[size_t(start + i)] += s;
        }
        start += d;
    }

    const size_t count = m_activeIndices.size();
    // The array is sized to cover both every constraint and every active entry. Entries that are
    // skipped below stay 0.
    m_activeValues.assign(std::max(size_t(total), count), 0.0);
    auto gradient = [&](int node) { return node >= 0 && node < n ? g[size_t(node)] : 0.0; };
    auto validIndex = [&](int i) { return i >= 0 && i < total && size_t(i) < pairs.size(); };

    // Every form except the general one, an unsupported one included, takes the direct route.
    if (gpmBoxForm(*this, pairs) != nyGPM_GENERAL) {
        // Every constraint names its own variables: its multiplier is the gradient there.
        for (size_t q = 0; q < count; ++q) {
            const int i = m_activeIndices[q];
            if (!validIndex(i))
                continue;
            const nyNodePair& pair = pairs[size_t(i)];
            // For pair (3,-1) the value is g_3; for (-1,2) it is -g_2, the same sign with which
            // the variable was built.
            m_activeValues[q] = pair.first >= 0 ? gradient(pair.first) : -gradient(pair.second);
        }
        return;
    }

    // The least-squares multipliers of B' lambda = g: (B B') lambda = B g.
    std::vector<int> subset;
    std::vector<size_t> position;
    for (size_t q = 0; q < count; ++q) {
        // Only valid active indices enter the least-squares system. position records where each
        // result goes back in m_activeValues.
        if (validIndex(m_activeIndices[q])) {
            subset.push_back(m_activeIndices[q]);
            position.push_back(q);
        }
    }
    const nySparseSymMatrix gram = buildSubsetPairGram(pairs, subset);
    const size_t k = subset.size();
    std::vector<double> bg(k), r(k), Ap(k), p(k), lambda(k, 0.0);
    for (size_t s = 0; s < k; ++s) {
        const nyNodePair& pair = pairs[size_t(subset[s])];
        // Row s of B has +1 at the first node and -1 at the second, so (B g)_s = g_a - g_b; a node
        // of -1 adds 0.
        bg[s] = gradient(pair.first) - gradient(pair.second);
    }
    // Conjugate gradients on the Gram matrix of the subset start from lambda = 0; r, Ap and p are
    // its work arrays.
    gram.solveCg(bg.data(), r.data(), Ap.data(), p.data(), lambda.data());
    // Each multiplier returns to the slot of its active entry, so invalid entries keep their 0.
    for (size_t s = 0; s < k; ++s)
        m_activeValues[position[s]] = lambda[s];
}
