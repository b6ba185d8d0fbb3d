// The per-net set-up of the contact problems before a solve (reset, load vector, gap vector)
// and the write-back of a solution into the nets (gaps, displacements, contact forces,
// buttstrap parts).

#include "nets/nyQuadraticProblemSet.h"

#include "nets/nyCalcNet.h"
#include "nets/nyComplexNode.h"
#include "nets/nyGravityForces.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"
#include "scene/nyOperationStage.h"
#include "solvers/nyQuadraticProblem.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace {

// Computed gaps and force values smaller than this in size count as zero.
constexpr float gapSnap = 1e-5f;
constexpr double forceThreshold = 1e-5;
// The load vector carries ten times the applied loads (daN to the solver's unit).
constexpr float loadScale = 10.0f;

// Entry i of a solution vector; 0 outside it.
double entry(const std::vector<double>& values, int i)
{
    return i >= 0 && size_t(i) < values.size() ? values[size_t(i)] : 0.0;
}

// The solution value of unknown position a of the problem; 0 when a is no valid unknown.
double unknownValue(const nyQuadraticProblem* problem, int a)
{
    if (!problem || a < 0 || a >= problem->m_size)
        return 0.0;
    return entry(problem->m_solution, a);
}

// A gap as stored: single precision, exactly 0 when below the snap in size.
float snappedGap(double gap)
{
    const float g = float(gap);
    return std::fabs(g) < gapSnap ? 0.0f : g;
}

// The scene node at position p of a computed-node list; -1 for a negative or outside
// position.
int nodeAtPosition(const QVector<qint32>& list, int p)
{
    return p >= 0 && p < list.size() ? list.at(p) : -1;
}

// The unknown position of a stacked node of the net: in 2-D looked up by its id, part and
// sub-area, in 3-D its first position; -1 for none.
int unknownPosition(const nyCalcNet& net, const QVector<qint32>& list,
                    const nyNetNodeTable& nodes, int n, bool threeD)
{
    if (n < 0 || n >= nodes.size())
        return -1;
    if (threeD)
        return int(list.indexOf(n));
    const nyNetNode& node = nodes.at(n);
    return net.findNodeInList(list, node.m_id, node.m_part, node.m_subArea);
}

// A gap of the write-back from the solution x.
float termGap(const nyQuadraticProblemSet::GapTerm& term, float initial,
              const std::vector<double>& x)
{
    return snappedGap(double(initial) + entry(x, term.plus) - entry(x, term.minus));
}

} // namespace

QVector<nyQuadraticProblemSet::GapTerm> nyQuadraticProblemSet::gapTerms(int net, bool threeD) const
{
    QVector<GapTerm> terms;
    if (!m_scene || !m_scene->m_multinet)
        return terms;
    const nyCalcNet* calcNet = m_scene->m_multinet->net(net);
    const nyQuadraticProblem* p = find(net, 0, threeD, 0);
    if (!calcNet || !p)
        return terms;
    const QVector<qint32> list = calcNet->computedNodeIndices(threeD);
    const QVector<qint32> fixedParts = m_scene->netFixedParts();
    // Relative displacements: the unknown is the pair's relative displacement.
    const bool absolute = threeD || m_scene->netAbsoluteDisplacement();
    const nyNetNodeTable& nodes = m_scene->m_netNodes;
    const nyComplexNodeTable& table = m_scene->m_complexNodes;
    auto inSolution = [p](int a) { return a >= 0 && a < p->m_size; };
    // The unknown a node's value is read from: none on a fixed part or without unknown.
    auto valued = [&](int n, int a) {
        if (n < 0 || n >= nodes.size() || fixedParts.contains(nodes.at(n).m_part) ||
            !inSolution(a))
            return -1;
        return a;
    };
    for (const qint32 c : calcNet->complexNodes()) {
        if (c < 0 || c >= table.size())
            continue;
        const nyComplexNode& stack = table.at(c);
        for (int i = 0; i + 1 < stack.m_nodes.size() && i < stack.m_pairs.size(); ++i) {
            const int nodeA = stack.m_nodes.at(i);
            const int nodeB = stack.m_nodes.at(i + 1);
            const int a = unknownPosition(*calcNet, list, nodes, nodeA, threeD);
            const int b = unknownPosition(*calcNet, list, nodes, nodeB, threeD);
            GapTerm term;
            term.complexNode = c;
            term.pair = i;
            if (absolute) {
                term.plus = valued(nodeA, a);
                term.minus = valued(nodeB, b);
            } else if (inSolution(a)) {
                term.minus = a;
            } else if (inSolution(b)) {
                term.minus = b;
            }
            terms << term;
        }
    }
    return terms;
}

void nyQuadraticProblemSet::applyGapTerms(const QVector<GapTerm>& terms,
                                          const std::vector<double>& x, nyComplexNodeTable& table)
{
    int done = -1;
    nyComplexNode stack;
    for (const GapTerm& term : terms) {
        if (term.complexNode != done) {
            if (done >= 0)
                table.replace(done, stack);
            done = term.complexNode;
            stack = table.at(done);
        }
        nyNodePairGap& pair = stack.m_pairs[term.pair];
        pair.gap = termGap(term, pair.initialGap, x);
    }
    if (done >= 0)
        table.replace(done, stack);
}

QVector<QPair<qint32, qint32>> nyQuadraticProblemSet::initialGapSources(int net) const
{
    return collectContactPairs(net).sources;
}

void nyQuadraticProblemSet::resetSolutions()
{
    for (nyQuadraticProblem* p : m_problems) {
        const size_t n = size_t(qMax(0, p->m_size));
        for (size_t i = 0; i < n && i < p->m_solution.size(); ++i)
            p->m_solution[i] = 0.0;
        for (size_t i = 0; i < n && i < p->m_linear.size(); ++i)
            p->m_linear[i] = 0.0;
        p->m_status = 0;
    }
}

void nyQuadraticProblemSet::assembleLoadVector(int net)
{
    if (!m_scene || !m_scene->m_multinet)
        return;
    const nyCalcNet* calcNet = m_scene->m_multinet->net(net);
    const bool threeD = m_scene->netSolve3d();
    nyQuadraticProblem* q = find(net, 0, threeD, 0);
    if (!calcNet || !q)
        return;

    // 1. - 2. Ten times the applied load along each unknown's direction, formed in single
    // precision; entries past the load vector are not written.
    const size_t end = qMin(size_t(qMax(0, q->m_size)), q->m_linear.size());
    size_t s = 0;
    auto put = [&](float value) {
        if (s < end)
            q->m_linear[s] = double(value);
        ++s;
    };
    for (const nyNetNode& node : calcNet->computedNodes()) {
        const nyV3d& load = node.m_appliedLoad;
        const nyV3d& n = node.m_normal;
        put(loadScale * dot(n, load));
        if (node.m_is3D && threeD) {
            const nyV3d& t = node.m_tangent;
            put(loadScale * dot(t, load));
            put(loadScale * dot(cross(n, t), load));
        }
    }

    // 3. Gravity, when the current stage switches it on; a node without gravity forces is
    // logged by the gravity step and does not stop the computation.
    const nyOperationStage* stage = m_scene->netCurrentStage();
    if (stage && stage->gravityOn()) {
        // The forces of the stage as it is now, whatever load was read last.
        m_scene->followStageGravity();
        applyGravityForces(*calcNet, *q, 1.0f);
    }
}

bool nyQuadraticProblemSet::setInitialGaps(int net)
{
    nyQuadraticProblem* p = find(net, 0, false, 0);
    if (!p || !m_scene)
        return true;
    // The right-hand sides follow the contact constraints one to one, so they are taken from
    // the same pairs the constraints were built from.
    const ContactPairs pairs = collectContactPairs(net);
    for (int k = 0; k < pairs.initialGaps.size() && size_t(k) < p->m_rhs.size(); ++k)
        p->m_rhs[size_t(k)] = -pairs.initialGaps.at(k);
    return true;
}

void nyQuadraticProblemSet::storeResults(int net)
{
    storeNetResults(net, false);
}

void nyQuadraticProblemSet::storeResults3d(int net)
{
    storeNetResults(net, true);
}

nyQuadraticProblemSet::ForceSource nyQuadraticProblemSet::forceSource(int net, bool threeD) const
{
    ForceSource source;
    const nyQuadraticProblem* primal = find(net, 0, threeD, 0);
    if (!primal)
        return source;
    // The free-parts mode solves its own primal problem and leaves a force for every
    // constraint, the merged base contacts included.
    if (!threeD && m_scene->netSolveSettings().freePart != -1) {
        source.problem = primal;
        source.allConstraints = true;
        source.count = primal->m_constraintCount;
        return source;
    }
    // A refined 2-D start solves the primal form by the active set whatever the settings.
    if (!threeD && m_scene->netSolveSettings().refineLast) {
        source.problem = primal;
        return source;
    }
    // Every driver leaves the contact forces in the multipliers of the form it solved (the
    // dual active set leaves their negatives in its solution).
    if (m_scene->netProblemType() == nyDUAL) {
        source.problem = find(net, 1, threeD, 0);
        source.allConstraints = true;
        if (source.problem)
            source.count = threeD ? primal->m_extraCount + source.problem->m_constraintCount
                                  : source.problem->m_size;
        return source;
    }
    const nyQuadraticProblem* solved = m_scene->netRelativeProblem() ? find(net, 0, threeD, 1)
                                                                     : primal;
    const nySolverMethod method = m_scene->netSolverMethod();
    if (threeD && method != nyASM && method != nyGPM)
        return source; // the 3-D driver solves nothing with these: no forces
    source.problem = solved;
    if (solved && method == nyIPM) {
        source.allConstraints = true;
        source.count = solved->m_constraintCount;
    }
    return source;
}

void nyQuadraticProblemSet::storeNetResults(int net, bool threeD)
{
    if (!m_scene || !m_scene->m_multinet)
        return;
    nyCalcNet* calcNet = m_scene->m_multinet->net(net);
    const nyQuadraticProblem* p = find(net, 0, threeD, 0);
    if (!calcNet || !p)
        return;

    // 1. The unknowns (three per 3-D node in 3-D); contact forces start from zero.
    const QVector<qint32> list = calcNet->computedNodeIndices(threeD);
    const QVector<qint32> fixedParts = m_scene->netFixedParts();
    calcNet->clearContactForces();
    nyNetNodeTable& nodes = m_scene->m_netNodes;
    auto validNode = [&](int n) { return n >= 0 && n < nodes.size(); };

    auto position = [&](int n) { return unknownPosition(*calcNet, list, nodes, n, threeD); };
    // The value of a node's unknown: 0 on a fixed part or without unknown.
    auto value = [&](int n, int a) {
        if (!validNode(n) || fixedParts.contains(nodes.at(n).m_part))
            return 0.0;
        return unknownValue(p, a);
    };
    // x[a] n + x[a+1] t + x[a+2] (n x t) for a free 3-D node that owns the three unknowns
    // from a (in the relative form a node may own one only), else xa n.
    // A further net lists copies of the base net's stacks, whose nodes are the base net's:
    // the solution of this net says nothing about them, so they keep their displacements.
    QSet<qint32> ownNodes;
    for (const qint32 n : calcNet->nodes())
        ownNodes.insert(n);
    auto setDisplacement = [&](int n, int a, double xa) {
        if (!validNode(n) || !ownNodes.contains(n))
            return;
        nyNetNode node = nodes.at(n);
        if (threeD && a >= 0 && node.m_is3D && nodeAtPosition(list, a + 1) == n &&
            nodeAtPosition(list, a + 2) == n && !fixedParts.contains(node.m_part)) {
            const nyV3d& nn = node.m_normal;
            const nyV3d& t = node.m_tangent;
            node.m_displacement = nn * float(unknownValue(p, a)) +
                                  t * float(unknownValue(p, a + 1)) +
                                  cross(nn, t) * float(unknownValue(p, a + 2));
        } else {
            node.m_displacement = node.m_normal * float(xa);
        }
        m_scene->setNetNode(n, node);
    };

    // 2. Gaps and displacements, stack by stack.
    const QVector<GapTerm> terms = gapTerms(net, threeD);
    int nextTerm = 0;
    for (const qint32 c : calcNet->complexNodes()) {
        if (c < 0 || c >= m_scene->m_complexNodes.size())
            continue;
        nyComplexNode stack = m_scene->complexNode(c);
        for (int i = 0; i + 1 < stack.m_nodes.size(); ++i) {
            const int nodeA = stack.m_nodes.at(i);
            const int nodeB = stack.m_nodes.at(i + 1);
            const int a = position(nodeA);
            const int b = position(nodeB);
            const double xa = value(nodeA, a);
            const double xb = value(nodeB, b);
            if (i < stack.m_pairs.size() && nextTerm < terms.size()) {
                nyNodePairGap& pair = stack.m_pairs[i];
                pair.gap = termGap(terms.at(nextTerm++), pair.initialGap, p->m_solution);
            }
            setDisplacement(nodeA, a, xa);
            setDisplacement(nodeB, b, xb);
        }
        m_scene->setComplexNode(c, stack);
    }

    // 3. Contact forces: -lambda nA on the first node of each contact constraint, +lambda nB
    // on the second, each side only when it has a node: a node of a part held in the jig has
    // no unknown, and the free side of its pairs carries the force alone (2-D and 3-D alike).
    // In 3-D the first K constraints are the contact ones; the tangential ones after them
    // alternate between the tangent and normal x tangent.
    const int count = p->m_constraintCount;
    const int k = threeD ? count - p->m_extraCount : std::numeric_limits<int>::max();
    auto addForce = [&](int n, const nyV3d& force) {
        nyNetNode node = nodes.at(n);
        node.m_force += force;
        m_scene->setNetNode(n, node);
    };
    auto applyForce = [&](int c, double lambda) {
        if (c < 0 || size_t(c) >= p->m_pairs.size())
            return;
        const nyNodePair& pair = p->m_pairs[size_t(c)];
        const int nodeA = nodeAtPosition(list, pair.first);
        const int nodeB = nodeAtPosition(list, pair.second);
        const bool hasA = validNode(nodeA);
        const bool hasB = validNode(nodeB);
        if (!hasA && !hasB)
            return;
        const float l = float(lambda);
        if (c < k) {
            if (hasA)
                addForce(nodeA, nodes.at(nodeA).m_normal * -l);
            if (hasB)
                addForce(nodeB, nodes.at(nodeB).m_normal * l);
            return;
        }
        // A side without a node is a held part's: it stays put, and the other side's
        // direction stands for it.
        const int e = c < count ? c - k : c - count;
        auto direction = [e](const nyNetNode& n) {
            return e % 2 == 0 ? n.m_tangent : cross(n.m_normal, n.m_tangent);
        };
        const nyV3d zero{0.0f, 0.0f, 0.0f};
        const nyV3d dA = direction(nodes.at(hasA ? nodeA : nodeB));
        const nyV3d dB = direction(nodes.at(hasB ? nodeB : nodeA));
        const nyV3d uA = hasA ? nodes.at(nodeA).m_displacement : zero;
        const nyV3d uB = hasB ? nodes.at(nodeB).m_displacement : zero;
        // The tangential force takes its sign from the nodes' relative sliding along dA.
        const float s = dot(uA - uB, dA);
        const float sign = s > 0.0f ? 1.0f : -1.0f;
        if (hasA)
            addForce(nodeA, dA * (sign * l));
        if (hasB)
            addForce(nodeB, dB * (-sign * l));
    };
    const ForceSource source = forceSource(net, threeD);
    if (!source.problem)
        return;
    const std::vector<double>& multipliers = source.problem->m_multipliers;
    if (source.allConstraints) {
        for (int c = 0; c < source.count; ++c) {
            const double lambda = entry(multipliers, c);
            if (std::fabs(lambda) >= forceThreshold)
                applyForce(c, lambda);
        }
    } else {
        for (const int c : source.problem->m_activeIndices)
            applyForce(c, entry(multipliers, c));
    }
}
