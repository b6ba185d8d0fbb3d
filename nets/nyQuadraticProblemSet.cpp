/*
 * Owns the quadratic problems of each net and fills their contact, tangential and fastener
 * constraints from the scene's net-node and complex-node tables. Problems are kept in creation
 * order and found by net, dual, 3-D and relative flags. The dual and relative problems are built
 * from the primal already in the set, so the primal must be added first. Contact pairs come from
 * the net's complex-node stacks and are mapped to unknowns through nodePositions and nodeUnknowns.
 * The 3-D build adds tangential rows for each hole part pair after the contact constraints.
 */
#include "nets/nyQuadraticProblemSet.h"

#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "nets/nyCalcNet.h"
#include "nets/nyComplexNode.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "solvers/nyQuadraticProblem.h"

#include <QSet>

#include <cmath>

namespace {

// Right-hand side of a tangential constraint that sets no bound.
constexpr double noTangentialBound = -1e300;
// Hole diameters closer than this share a diameter group.
constexpr float sameDiameter = 1e-25f;

// Sets entry t of a pair list seen as a list of ints, two per pair.
void setPairEntry(nyNodePair* pairs, int t, int value)
{
    // Two ints per pair: t = 4 sets the first of pair 2, and t = 5 sets its second.
    if (t % 2 == 0)
        pairs[t / 2].first = value;
    else
        pairs[t / 2].second = value;
}

} // namespace

nyQuadraticProblemSet::nyQuadraticProblemSet(nyNetModel* scene) : m_scene(scene) {}

nyQuadraticProblemSet::~nyQuadraticProblemSet()
{
    // The set owns its problems and deletes them; the scene pointer is only dropped.
    qDeleteAll(m_problems);
    m_problems.clear();
    m_testConfigurations.clear();
    m_rigidMotionParts.clear();
    m_scene = nullptr;
}

nyQuadraticProblem* nyQuadraticProblemSet::find(int net, int dual, bool threeD, int relative) const
{
    // Problems are only appended, so the one created first wins among equal keys.
    for (nyQuadraticProblem* p : m_problems)
        if (p->m_netIndex == net && p->m_threeD == threeD && p->m_relative == relative &&
            p->m_dual == dual)
            return p;
    return nullptr;
}

nyQuadraticProblem* nyQuadraticProblemSet::addBaseProblem(int net, bool threeD)
{
    auto* problem = new nyQuadraticProblem;
    problem->m_threeD = threeD;
    problem->m_netIndex = net;
    m_problems.append(problem);

    // The rigid-motion part list is filled once, by the first base problem added with a scene;
    // later base problems leave it unchanged.
    if (!m_rigidMotionParts.isEmpty() || !m_scene)
        return problem;
    // The parts whose rigid motion can be removed: the word in lower case only.
    for (int i = 0; i < m_scene->netPartCount(); ++i) {
        const QString name = m_scene->netPartName(i);
        if (name.contains("buttstrap", Qt::CaseSensitive)) {
            nyButtstrapPart part;
            part.partName = name;
            m_rigidMotionParts.append(part);
        }
    }
    return problem;
}

nyQuadraticProblem* nyQuadraticProblemSet::addFreePartProblem(int net)
{
    nyQuadraticProblem* problem = createFreePartProblem();
    problem->m_netIndex = net;
    m_problems.append(problem);
    return problem;
}

nyQuadraticProblem*
nyQuadraticProblemSet::addDualProblem(int net, const std::vector<nyDenseMatrix*>& flexibility,
                                      bool threeD)
{
    // A dual needs the net's primal problem of the same dimension.
    nyQuadraticProblem* primal = find(net, 0, threeD, 0);
    if (!primal) {
        // The blocks were handed over: without a problem to take them they are freed here.
        for (nyDenseMatrix* m : flexibility)
            delete m;
        return nullptr;
    }
    // The primal builds the dual from the flexibility blocks, and the set stamps the net and the
    // dimension on it.
    nyQuadraticProblem* dual = primal->createDualProblem(flexibility);
    dual->m_netIndex = net;
    dual->m_threeD = threeD;
    m_problems.append(dual);
    return dual;
}

bool nyQuadraticProblemSet::addRelativeProblem(int net, bool threeD)
{
    nyQuadraticProblem* primal = find(net, 0, threeD, 0);
    nyQuadraticProblem* dual = find(net, 1, threeD, 0);
    if (!dual || !primal)
        return false;
    // createRelativeProblem may decline; nothing is then appended and the result is false.
    nyQuadraticProblem* relative = primal->createRelativeProblem(dual);
    if (!relative)
        return false;
    relative->m_threeD = threeD;
    relative->m_netIndex = net;
    m_problems.append(relative);
    return true;
}

bool nyQuadraticProblemSet::buildRelativeMatrices(int net, bool threeD)
{
    nyQuadraticProblem* primal = find(net, 0, threeD, 0);
    nyQuadraticProblem* dual = find(net, 1, threeD, 0);
    nyQuadraticProblem* relative = find(net, 0, threeD, 1);
    // All three problems are needed; the relative one is the primal-type problem with the relative
    // flag 1.
    if (!dual || !primal || !relative)
        return false;
    return primal->buildRelativeRigidity(relative, dual);
}

QString nyQuadraticProblemSet::problemTypeName(int type)
{
    // Maps the numeric problem type to its constant's name; any other value gives an empty string.
    switch (type) {
    case 0:
        return QStringLiteral("nyPRIMAL");
    case 1:
        return QStringLiteral("nyDUAL");
    default:
        return QString();
    }
}

QString nyQuadraticProblemSet::solverMethodName(int method)
{
    // Same mapping for the solver methods 0 to 3; any other value gives an empty string.
    switch (method) {
    case 0:
        return QStringLiteral("nyASM");
    case 1:
        return QStringLiteral("nyIPM");
    case 2:
        return QStringLiteral("nyGPM");
    case 3:
        return QStringLiteral("nyLM");
    default:
        return QString();
    }
}

// Constraints.

nyQuadraticProblemSet::ContactPairs nyQuadraticProblemSet::collectContactPairs(int net) const
{
    // The lists stay empty when the scene, its multinet or the net is missing.
    ContactPairs pairs;
    const nyCalcNet* calcNet =
        m_scene && m_scene->m_multinet ? m_scene->m_multinet->net(net) : nullptr;
    if (!calcNet)
        return pairs;
    const QVector<qint32> fixedParts = m_scene->netFixedParts();
    const nyComplexNodeTable& table = m_scene->m_complexNodes;
    // A further net also holds copies of the base net's stacks, whose nodes are not its own:
    // a pair with no unknown on either side constrains nothing of this net (and would make its
    // problem infeasible under interference and its dual singular).
    const QSet<qint32> ownNodes(calcNet->nodes().begin(), calcNet->nodes().end());
    const nyNetNodeTable& nodes = m_scene->m_netNodes;
    // A node has an unknown only when it is inside the table, belongs to this net and its part is
    // not fixed.
    auto hasUnknown = [&](int node) {
        return node >= 0 && node < nodes.size() && ownNodes.contains(node) &&
               !fixedParts.contains(nodes.at(node).m_part);
    };
    // Holds every nodeA that has already started a constraint, across all the net's stacks.
    QSet<qint32> firstNodes;
    for (int i = 0; i < calcNet->complexNodeCount(); ++i) {
        const int c = calcNet->complexNodeIndex(i);
        // Complex-node indices outside the table are skipped.
        if (c < 0 || c >= table.size())
            continue;
        const nyComplexNode& stack = table.at(c);
        for (int k = 0; k < stack.m_pairs.size(); ++k) {
            const nyNodePairGap& pair = stack.m_pairs.at(k);
            // A node starts at most one contact constraint; a missing node of a fixed part
            // is no node and may start one in every stack.
            if (pair.nodeA >= 0 && firstNodes.contains(pair.nodeA))
                continue;
            // A pair between two fixed parts is skipped; a part index past the end of the stack's
            // list reads as -1.
            if (fixedParts.contains(stack.m_parts.value(k, -1)) &&
                fixedParts.contains(stack.m_parts.value(k + 1, -1)))
                continue;
            if (!hasUnknown(pair.nodeA) && !hasUnknown(pair.nodeB))
                continue;
            if (pair.nodeA >= 0)
                firstNodes.insert(pair.nodeA);
            pairs.firstNodes.append(pair.nodeA);
            pairs.secondNodes.append(pair.nodeB);
            pairs.initialGaps.append(double(pair.initialGap));
            // The source (complex node, pair index) records where the pair's initial gap was read.
            pairs.sources.append(qMakePair(qint32(c), qint32(k)));
        }
    }
    return pairs;
}

std::vector<int> nyQuadraticProblemSet::nodePositions(int net, bool dofs) const
{
    // One slot per scene node; -1 for a node this net does not compute.
    std::vector<int> positions(size_t(m_scene->m_netNodes.size()), -1);
    const nyCalcNet* calcNet = m_scene->m_multinet ? m_scene->m_multinet->net(net) : nullptr;
    if (!calcNet)
        return positions;
    const QVector<qint32> list = calcNet->computedNodeIndices(dofs);
    for (int p = 0; p < list.size(); ++p) {
        const int node = list.at(p);
        // A node listed twice keeps its first position: the list {7, 3, 7} gives node 7 position 0
        // and node 3 position 1.
        if (node >= 0 && size_t(node) < positions.size() && positions[node] < 0)
            positions[node] = p;
    }
    return positions;
}

std::vector<int> nyQuadraticProblemSet::nodeUnknowns(int net, bool dofs) const
{
    if (!m_scene)
        return std::vector<int>();
    std::vector<int> unknowns = nodePositions(net, dofs);
    const QVector<qint32> fixedParts = m_scene->netFixedParts();
    const nyNetNodeTable& nodes = m_scene->m_netNodes;
    // Nodes of fixed parts lose their position, so constraints on them name no unknown.
    for (size_t i = 0; i < unknowns.size(); ++i)
        if (fixedParts.contains(nodes.at(int(i)).m_part))
            unknowns[i] = -1;
    return unknowns;
}

void nyQuadraticProblemSet::fillContactConstraints(int net, const ContactPairs& pairs, bool dofs,
                                                   nyQuadraticProblem* problem) const
{
    const std::vector<int> unknowns = nodeUnknowns(net, dofs);
    const int nodeCount = int(unknowns.size());
    const int count = pairs.firstNodes.size();
    const qint32* first = pairs.firstNodes.constData();
    const qint32* second = pairs.secondNodes.constData();
    const double* gaps = pairs.initialGaps.constData();
    // The problem's pair and right-hand-side arrays must already hold count entries; both builders
    // size them before this call.
    nyNodePair* out = problem->m_pairs.data();
    double* rhs = problem->m_rhs.data();

    // The unknown of a node, -1 for a missing node or a node of a fixed part.
    auto unknown = [&](int node) {
        return node < 0 || node >= nodeCount ? -1 : unknowns[size_t(node)];
    };

    // Each constraint writes only its own pair and right-hand side.
#pragma omp parallel for schedule(static)
    for (int i = 0; i < count; ++i) {
        out[i] = nyNodePair{unknown(first[i]), unknown(second[i])};
        // A gap of 0.2 gives the right-hand side -0.2.
        rhs[i] = -gaps[i];
    }
}

bool nyQuadraticProblemSet::buildContactConstraints(int net)
{
    // Only the 2-D non-relative primal. All the per-constraint arrays are resized to c and zeroed
    // before they are filled.
    nyQuadraticProblem* problem = find(net, 0, false, 0);
    if (!problem || !m_scene)
        return false;
    const ContactPairs pairs = collectContactPairs(net);
    const int c = pairs.firstNodes.size();
    problem->m_constraintCount = c;
    problem->m_extraCount = 0;
    problem->m_rhs.assign(size_t(c), 0.0);
    problem->m_multipliers.assign(size_t(c), 0.0);
    problem->m_activeValues.assign(size_t(c), 0.0);
    problem->m_pairs.assign(size_t(c), nyNodePair{});
    fillContactConstraints(net, pairs, false, problem);
    return true;
}

bool nyQuadraticProblemSet::buildContactConstraints3d(int net)
{
    nyQuadraticProblem* problem = find(net, 0, true, 0);
    if (!problem || !m_scene)
        return false;
    // 1. Contact pairs, then room for the 4m tangential constraints after them.
    const ContactPairs pairs = collectContactPairs(net);
    const int c = pairs.firstNodes.size();
    // m counts hole part pairs: a hole through three parts adds 2.
    const int m = holePartPairCount(net);
    // Four tangential rows per pair, counted in size_t; c = 10 and m = 2 give 18 entries.
    const size_t total = size_t(c) + 4 * size_t(m);
    problem->m_constraintCount = c;
    problem->m_extraCount = 0;
    problem->m_rhs.assign(total, 0.0);
    problem->m_multipliers.assign(total, 0.0);
    problem->m_activeValues.assign(total, 0.0);
    problem->m_pairs.assign(total, nyNodePair{0, 0});

    // 2. Contact constraints over the unknowns with degrees of freedom.
    fillContactConstraints(net, pairs, true, problem);

    // 3. - 5. The tangential constraints; the hole-shift step sets their right-hand sides.
    if (!buildTangentialConstraints(net, 4 * m, problem->m_pairs.data() + c)) {
        nyDialogs::critical(nyAppServices::instance().mainWindow(), "Error",
                            "Some nodes with tangential constraints are 1D", QMessageBox::Ok);
        return false;
    }
    // The first m tangential rows get the no-bound value here; the other rows keep 0.
    for (int i = c; i < c + m; ++i)
        problem->m_rhs[size_t(i)] = noTangentialBound;
    // The counts cover the contacts and 2m extra rows: c = 10 and m = 2 give 14 constraints, 4 of
    // them extra.
    problem->m_constraintCount = c + 2 * m;
    problem->m_extraCount = 2 * m;
    return true;
}

int nyQuadraticProblemSet::holePartPairCount(int net) const
{
    if (!m_scene)
        return 0;
    // A hole of p parts adds p - 1 and never less than 0; holes off the net add nothing.
    int m = 0;
    for (const nyHoleTerm* hole : m_scene->netHoles())
        if (hole && !holeOffNet(hole, net))
            m += qMax(0, hole->partCount() - 1);
    return m;
}

nyComplexNode nyQuadraticProblemSet::holeComplexNode(const nyHoleTerm* hole, int net) const
{
    // An empty complex node comes back when the hole has no index for the net, or when the index
    // lies outside the table.
    if (net >= 0 && net < hole->netComplexNodes.size()) {
        const int c = hole->netComplexNodes.at(net);
        if (c >= 0 && c < m_scene->m_complexNodes.size())
            return m_scene->m_complexNodes.at(c);
    }
    return nyComplexNode();
}

bool nyQuadraticProblemSet::holeOffNet(const nyHoleTerm* hole, int net)
{
    // Net 0 is never off; any other net is off when the hole's index for it is missing or
    // negative.
    return net > 0 && hole && hole->netComplexNodes.value(net, -1) < 0;
}

void nyQuadraticProblemSet::reportMissingFastenerNodes()
{
    nyDialogs::information(nyAppServices::instance().mainWindow(), "Calculate forces error",
                           "Not enough net nodes, cannot find nodes for all installed fasteners",
                           QMessageBox::Ok);
}

// Writes 2n ints into the n pairs at out: hole pair j fills ints 4j to 4j+3 and, with the two
// nodes exchanged, ints n+4j to n+4j+3. With n = 8 and j = 1 this fills pairs 2, 3, 6 and 7.
bool nyQuadraticProblemSet::buildTangentialConstraints(int net, int n, nyNodePair* out)
{
    // 1.
    if (!m_scene || !find(net, 0, true, 0))
        return false;
    // 2.
    const std::vector<int> positions = nodePositions(net, true);
    const bool noFixedParts = m_scene->netFixedParts().isEmpty();
    const nyNetNodeTable& nodes = m_scene->m_netNodes;
    auto position = [&](int node) {
        return node >= 0 && size_t(node) < positions.size() ? positions[size_t(node)] : -1;
    };

    // 3. Hole pair j: tangent and normal x tangent of both nodes, then the same exchanged.
    int j = 0;
    for (const nyHoleTerm* hole : m_scene->netHoles()) {
        // A hole off this net ties no node of it and has no constraints here.
        if (!hole || holeOffNet(hole, net))
            continue;
        const nyComplexNode stack = holeComplexNode(hole, net);
        for (int k = 0; k + 1 < hole->partCount(); ++k) {
            // Returns false before writing past the room it was given.
            if (4 * j + 4 > n)
                return false;
            const int a = stack.nodeAt(k);
            const int b = stack.nodeAt(k + 1);
            // Missing nodes are allowed only when some part is fixed.
            if ((a < 0 || b < 0) && noFixedParts) {
                reportMissingFastenerNodes();
                return false;
            }
            const int u = position(a);
            const int v = position(b);
            // A node this net computes must be 3-D; a 1-D node gives false, and the caller shows
            // the error.
            if (u >= 0 && !nodes.at(a).m_is3D)
                return false;
            if (v >= 0 && !nodes.at(b).m_is3D)
                return false;
            // A computed node's position plus 1 and plus 2 are its two tangential unknowns; an
            // uncomputed node writes -1.
            setPairEntry(out, 4 * j, u >= 0 ? u + 1 : -1);
            setPairEntry(out, 4 * j + 2, u >= 0 ? u + 2 : -1);
            setPairEntry(out, n + 4 * j + 1, u >= 0 ? u + 1 : -1);
            setPairEntry(out, n + 4 * j + 3, u >= 0 ? u + 2 : -1);
            setPairEntry(out, 4 * j + 1, v >= 0 ? v + 1 : -1);
            setPairEntry(out, 4 * j + 3, v >= 0 ? v + 2 : -1);
            setPairEntry(out, n + 4 * j, v >= 0 ? v + 1 : -1);
            setPairEntry(out, n + 4 * j + 2, v >= 0 ? v + 2 : -1);
            ++j;
        }
    }
    return true;
}

QVector<int> nyQuadraticProblemSet::fastenerConstraints(int net, float offset, int& count,
                                                        std::vector<double>& values,
                                                        std::vector<int>& holeIndices,
                                                        QVector<nyFastenerDiameterGroup>& groups)
{
    // Without a dimension given, the scene's 3-D setting chooses the problem.
    return fastenerConstraints(net, offset, count, values, holeIndices, groups,
                               m_scene && m_scene->netSolve3d());
}

QVector<int> nyQuadraticProblemSet::fastenerConstraints(int net, float offset, int& count,
                                                        std::vector<double>& values,
                                                        std::vector<int>& holeIndices,
                                                        QVector<nyFastenerDiameterGroup>& groups,
                                                        bool threeD)
{
    QVector<int> result;
    // count and groups start empty; values and holeIndices are only grown, never cleared.
    count = 0;
    groups.clear();
    if (!m_scene)
        return result;

    // 1. The contact constraints of the primal problem asked for.
    const nyQuadraticProblem* problem = find(net, 0, threeD, 0);
    if (!problem)
        return result;
    // No more contact constraints are read than there are pairs and right-hand sides.
    const int contactCount =
        qMin(problem->m_constraintCount, int(qMin(problem->m_pairs.size(), problem->m_rhs.size())));
    QVector<int> firsts(contactCount), seconds(contactCount);
    for (int i = 0; i < contactCount; ++i) {
        firsts[i] = problem->m_pairs[size_t(i)].first;
        seconds[i] = problem->m_pairs[size_t(i)].second;
    }
    const std::vector<int> positions = nodePositions(net, threeD);
    auto position = [&](int node) {
        return node >= 0 && size_t(node) < positions.size() ? positions[size_t(node)] : -1;
    };
    const bool noFixedParts = m_scene->netFixedParts().isEmpty();

    // 2. Every part pair of every installed fastener.
    int m = 0;
    const QVector<nyHoleTerm*> holes = m_scene->netHoles();
    for (int h = 0; h < holes.size(); ++h) {
        const nyHoleTerm* hole = holes.at(h);
        const nyFixtureTerm* fastener = hole ? hole->installedFixture : nullptr;
        // Only holes on this net whose installed fixture is a fastener.
        if (!fastener || fastener->type != FIXTURE_FASTENER || holeOffNet(hole, net))
            continue;
        const nyComplexNode stack = holeComplexNode(hole, net);
        // A hole on this net without its stack would tie nothing where a part is held (the
        // missing nodes below are then allowed): its fastener's force would read as zero.
        if (stack.m_nodes.isEmpty() && !noFixedParts) {
            // Returns the rows gathered so far, and count already matches them.
            nyDialogs::information(nyAppServices::instance().mainWindow(), "Calculate forces error",
                                   QStringLiteral("Hole %1 has no node on net %2, cannot find "
                                                  "nodes for its installed fastener")
                                       .arg(hole->name)
                                       .arg(net),
                                   QMessageBox::Ok);
            return result;
        }
        // The loop walks the fastener's part count, not the hole's.
        for (int k = 0; k + 1 < fastener->partCount(); ++k) {
            const int a = stack.nodeAt(k);
            const int b = stack.nodeAt(k + 1);
            if ((a < 0 || b < 0) && noFixedParts) {
                reportMissingFastenerNodes();
                return result;
            }
            int e = position(a);
            int d = position(b);
            int contact = -1;
            // A computed first node finds its contact by first unknown and takes the second node
            // from it; otherwise the second node is searched. A node that starts no constraint
            // skips the row. With neither node computed, a fixed part must exist, and the row
            // keeps -1 for both nodes.
            if (e >= 0) {
                contact = firsts.indexOf(e);
                if (contact < 0)
                    continue;
                d = seconds[contact];
            } else if (d >= 0) {
                contact = seconds.indexOf(d);
                if (contact < 0)
                    continue;
                e = firsts[contact];
            } else if (noFixedParts) {
                reportMissingFastenerNodes();
                return result;
            }

            // Diameter group.
            bool grouped = false;
            for (nyFastenerDiameterGroup& group : groups) {
                // Holes whose sizes differ by less than sameDiameter share a group, which takes
                // the latest size and lists row m.
                if (std::fabs(group.size - hole->size) < sameDiameter) {
                    group.holes.append(m);
                    group.size = hole->size;
                    grouped = true;
                    break;
                }
            }
            if (!grouped) {
                nyFastenerDiameterGroup group;
                group.size = hole->size;
                group.fastenerName = fastener->name;
                group.holes.append(m);
                groups.append(group);
            }

            // The reverse of the contact pair: the current gap stays at or below the offset.
            // A pair of two fixed nodes has no unknown and no contact constraint: 0 >= 0.
            if (values.size() <= size_t(m))
                values.resize(size_t(m) + 1, 0.0);
            if (holeIndices.size() <= size_t(m))
                holeIndices.resize(size_t(m) + 1, 0);
            holeIndices[size_t(m)] = h;
            // Each row lists the second node first, then the first node.
            result << d << e;
            // A right-hand side of -0.5 (a gap of 0.5) with an offset of 0.1 gives 0.4.
            values[size_t(m)] =
                contact >= 0 ? -problem->m_rhs[size_t(contact)] - double(offset) : 0.0;
            count = m + 1;
            ++m;
        }
    }
    return result;
}

// Gives two ints per constraint. An own constraint m maps to (m, -1), and an appended constraint k
// from c to c+e-1 maps to (-1, m) for the own constraint m with the reversed pair. Other entries
// keep 0, or what out held before the resize.
void buildConstraintIndexMap(int c, int e, const std::vector<nyNodePair>& pairs,
                             std::vector<int>& out)
{
    // 1.
    const int pairCount = int(pairs.size());
    out.resize(2 * pairs.size(), 0);
    // c is clamped to 0..pairCount, so the loops stay inside pairs.
    const int own = qBound(0, c, pairCount);
    // 2. An appended constraint maps to the own constraint of the reverse pair.
    if (e > 0 && c > 0) {
        for (int k = c; k < c + e && k < pairCount; ++k) {
            // The first matching own constraint wins; without a match the entry is left as it was.
            for (int m = 0; m < own; ++m) {
                if (pairs[size_t(k)].first == pairs[size_t(m)].second &&
                    pairs[size_t(k)].second == pairs[size_t(m)].first) {
                    out[2 * size_t(k)] = -1;
                    out[2 * size_t(k) + 1] = m;
                    break;
                }
            }
        }
    }
    // 3.
    for (int m = 0; m < own; ++m) {
        out[2 * size_t(m)] = m;
        out[2 * size_t(m) + 1] = -1;
    }
}
