// Contact forces: the force each installed fastener, or each contact node, needs to close the
// gaps down to a target gap, read off the multipliers of constraints added to the primal
// problem; and the contact pressure from the node forces.

#include "nets/nyQuadraticProblemSet.h"

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"
#include "scene/nyHoleTerm.h"
#include "solvers/nyQuadraticProblem.h"
#include "solvers/nySolverDriver.h"
#include "solvers/nySolverMethod.h"

#include <cmath>

namespace {

// The loads of the problems are ten times the fixture forces.
constexpr double forceScale = 10.0;

double entry(const std::vector<double>& values, int i)
{
    return i >= 0 && size_t(i) < values.size() ? values[size_t(i)] : 0.0;
}

// Sets the load vector of the problem to zero.
void clearLoads(nyQuadraticProblem* problem)
{
    if (problem)
        std::fill(problem->m_linear.begin(), problem->m_linear.end(), 0.0);
}

// The first count constraints of the problem: pairs and right-hand sides (missing right-hand
// sides as 0).
void copyOwnConstraints(const nyQuadraticProblem* p, int count, std::vector<nyNodePair>& pairs,
                        std::vector<double>& values)
{
    const int n = qBound(0, count, int(p->m_pairs.size()));
    pairs.assign(p->m_pairs.begin(), p->m_pairs.begin() + n);
    values.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        values[size_t(i)] = entry(p->m_rhs, i);
}

// The "Warning" box of a force computation that cannot be done.
void warnForces(const QString& text)
{
    nyDialogs::warning(nyAppServices::instance().mainWindow(), QStringLiteral("Warning"), text,
                       QMessageBox::Ok);
}

} // namespace

float nyQuadraticProblemSet::fastenerForceFromMultiplier(double multiplier)
{
    // std::round takes halves away from zero.
    return float(std::round(multiplier / forceScale));
}

nyQuadraticProblem*
nyQuadraticProblemSet::solveWithExtraConstraints(int net, const std::vector<nyNodePair>& pairs,
                                                 const std::vector<double>& values, int extraCount,
                                                 bool threeDTag)
{
    const bool threeD = m_scene->netSolve3d();
    nyQuadraticProblem* P = find(net, 0, threeD, 0);
    nyQuadraticProblem* D = find(net, 1, threeD, 0);
    nyQuadraticProblem* R = find(net, 0, threeD, 1);
    if (!P)
        return nullptr;
    const nyProblemType type = m_scene->netProblemType();
    const bool relative = m_scene->netRelativeProblem();
    int method = m_scene->netSolverMethod();

    if ((type == nyPRIMAL && relative && !R) || (type != nyPRIMAL && !D))
        return nullptr;
    // The extended driver solves the primal and relative forms by the active-set and
    // gradient-projection methods only; any other would leave zero multipliers, read as zero
    // forces.
    if (type == nyPRIMAL && method != nyASM && method != nyGPM) {
        warnForces(solveStatusWarningText());
        return nullptr;
    }

    // 1.
    clearLoads(P);

    // 2. - 3.
    nyQuadraticProblem* solved = nullptr;
    if (type == nyPRIMAL && !relative) {
        // A cold start needs the initial factors, which an earlier solution left in its
        // working state.
        if (method == nyASM)
            P->loadFactors();
        P->solveAsmExtended(P, D, extraCount, pairs, pairs, values, values, method, threeDTag);
        solved = P;
    } else if (type == nyPRIMAL) {
        clearLoads(R);
        std::vector<int> map;
        buildConstraintIndexMap(P->m_constraintCount, int(pairs.size()) - P->m_constraintCount,
                                pairs, map);
        std::vector<nyNodePair> indexMap(map.size() / 2);
        for (size_t k = 0; k < indexMap.size(); ++k)
            indexMap[k] = nyNodePair{map[2 * k], map[2 * k + 1]};
        if (method == nyASM)
            R->loadFactors();
        R->solveAsmExtended(P, D, extraCount, indexMap, pairs, values, values, method, threeDTag);
        solved = R;
    } else {
        D->updateLinearTerm(P->m_linear, P->m_rhs);
        method = nyGPM;
        D->solveAsmExtended(P, D, extraCount, D->m_pairs, pairs, D->m_rhs, values, method,
                            threeDTag);
        solved = D;
    }
    // A failed solution leaves multipliers that are no forces.
    const QString message = nyMultinet::statusMessage(solved->m_status);
    if (!message.isEmpty()) {
        warnForces(message);
        return nullptr;
    }
    return solved;
}

QVector<QPair<float, float>> nyQuadraticProblemSet::computeFastenerForces(int net, float targetGap,
                                                                          bool* solved)
{
    if (solved)
        *solved = true;
    QVector<QPair<float, float>> result;
    if (!m_scene || !m_scene->m_multinet)
        return result;
    nyCalcNet* calcNet = m_scene->m_multinet->net(net);
    const bool threeD = m_scene->netSolve3d();
    nyQuadraticProblem* P = find(net, 0, threeD, 0);
    if (!calcNet || !P)
        return result;

    // 1. - 2.
    setInitialGaps(net);
    const int e = threeD ? P->m_extraCount : 0;
    if (threeD)
        applyHoleShifts(net, 2 * e, P->m_rhs, m_scene->netSolveSettings().tangentialGap);

    // 3.
    int fastenerCount = 0;
    std::vector<double> fastenerValues;
    std::vector<int> fastenerHoles;
    QVector<nyFastenerDiameterGroup> groups;
    const QVector<int> fastenerPairs =
        fastenerConstraints(net, targetGap, fastenerCount, fastenerValues, fastenerHoles, groups);
    const int F = qMin(fastenerCount, fastenerPairs.size() / 2);
    if (F <= 0)
        return result;

    // 4.
    const int own = P->m_constraintCount + e;
    std::vector<nyNodePair> pairs;
    std::vector<double> values;
    copyOwnConstraints(P, own, pairs, values);
    for (int k = 0; k < F; ++k) {
        pairs.push_back(nyNodePair{fastenerPairs.at(2 * k), fastenerPairs.at(2 * k + 1)});
        values.push_back(entry(fastenerValues, k));
    }

    // 5.
    const int base = int(pairs.size()) - F;
    const nyQuadraticProblem* solution = solveWithExtraConstraints(
        net, pairs, values, int(pairs.size()) - P->m_constraintCount, threeD);
    if (!solution) {
        if (solved)
            *solved = false;
        return result;
    }

    // 6.
    for (const nyFastenerDiameterGroup& group : groups)
        result.append(qMakePair(group.size, 0.0f));
    const int holeCount = m_scene->netHoles().size();
    calcNet->m_holeForces.fill(0.0f, holeCount);

    // 7.
    for (int k = 0; k < F; ++k) {
        const float f = fastenerForceFromMultiplier(entry(solution->m_multipliers, base + k));
        const int h = k < int(fastenerHoles.size()) ? fastenerHoles[size_t(k)] : -1;
        if (h >= 0 && h < holeCount && f > calcNet->m_holeForces.at(h))
            calcNet->m_holeForces[h] = f;
        for (int g = 0; g < groups.size(); ++g) {
            if (!groups.at(g).holes.contains(k))
                continue;
            if (f >= 0.0f && f >= result.at(g).second)
                result[g] = qMakePair(groups.at(g).size, f);
            break;
        }
    }

    // 8. The lists the caller sized are grown when they are shorter than the hole list.
    if (calcNet->m_holeMeanForces.size() < holeCount)
        calcNet->m_holeMeanForces.resize(holeCount);
    if (calcNet->m_holeMaxForces.size() < holeCount)
        calcNet->m_holeMaxForces.resize(holeCount);
    if (calcNet->m_holeForceCounts.size() < holeCount)
        calcNet->m_holeForceCounts.resize(holeCount);
    for (int h = 0; h < holeCount; ++h) {
        const float f = calcNet->m_holeForces.at(h);
        calcNet->m_holeMeanForces[h] += f;
        calcNet->m_holeForceCounts[h] += 1;
        if (f > calcNet->m_holeMaxForces.at(h))
            calcNet->m_holeMaxForces[h] = f;
    }
    return result;
}

QVector<QPair<float, float>> nyQuadraticProblemSet::computeNodeForces(int net, float targetGap)
{
    // 1.
    QVector<QPair<float, float>> result;
    if (!m_scene || !m_scene->m_multinet)
        return result;
    const nyCalcNet* calcNet = m_scene->m_multinet->net(net);
    const bool threeD = m_scene->netSolve3d();
    nyQuadraticProblem* P = find(net, 0, threeD, 0);
    const nyQuadraticProblem* Q = find(net, 0, false, 0);
    if (!calcNet || !P || !Q)
        return result;
    const bool solve = targetGap != -1.0f;
    const int e = threeD ? P->m_extraCount : 0;
    if (solve) {
        setInitialGaps(net);
        if (threeD)
            applyHoleShifts(net, 2 * e, P->m_rhs, m_scene->netSolveSettings().tangentialGap);
    }

    // 2. The reversed contact pairs: the current gap of each may not exceed the target.
    const int n = P->m_constraintCount;
    const int contacts = qMax(0, n - e);
    std::vector<nyNodePair> pairs;
    std::vector<double> values;
    copyOwnConstraints(P, n + e, pairs, values);
    const int base = int(pairs.size());
    for (int i = 0; i < contacts && i < int(P->m_pairs.size()); ++i) {
        const nyNodePair& own = P->m_pairs[size_t(i)];
        pairs.push_back(nyNodePair{own.second, own.first});
        values.push_back(-entry(P->m_rhs, i) - double(targetGap));
    }

    // 3. Without a solution the multipliers kept from the last node-force computation of the
    // problem the settings choose are read; before any there are none, and the forces are 0.
    std::vector<double> multipliers;
    if (solve) {
        const nyQuadraticProblem* solved = solveWithExtraConstraints(
            net, pairs, values, int(pairs.size()) - P->m_constraintCount, false);
        if (!solved)
            return result; // refused or failed: no forces rather than zeros
        multipliers = solved->m_multipliers;
        m_nodeForceMultipliers.insert(solved, multipliers);
    } else {
        const nyProblemType type = m_scene->netProblemType();
        const nyQuadraticProblem* chosen = type != nyPRIMAL                ? find(net, 1, threeD, 0)
                                           : m_scene->netRelativeProblem() ? find(net, 0, threeD, 1)
                                                                           : P;
        multipliers = m_nodeForceMultipliers.value(chosen);
    }

    // 4. Positions of Q's pairs are positions in the computed-node list without degrees of
    // freedom, which this list follows.
    const QVector<qint32> list = calcNet->computedNodeIndices(false);
    QVector<float> forces(list.size(), 0.0f);
    const int qPairs = qMin(Q->m_constraintCount, int(Q->m_pairs.size()));
    for (int i = 0; i < contacts && i < qPairs; ++i) {
        const float f = float(qMax(0.0, entry(multipliers, base + i)));
        const nyNodePair& pair = Q->m_pairs[size_t(i)];
        if (pair.first >= 0 && pair.first < forces.size())
            forces[pair.first] = f;
        if (pair.second >= 0 && pair.second < forces.size())
            forces[pair.second] = f;
    }

    // 5.
    const nyNetNodeTable& nodes = m_scene->m_netNodes;
    for (int k = 0; k < list.size(); ++k) {
        const int node = list.at(k);
        const float part = node >= 0 && node < nodes.size() ? float(nodes.at(node).m_part) : -1.0f;
        result.append(qMakePair(part, forces.at(k)));
    }
    return result;
}

bool nyQuadraticProblemSet::computePressure(int net)
{
    if (!m_scene || !m_scene->m_multinet)
        return false;
    const nyCalcNet* calcNet = m_scene->m_multinet->net(net);
    if (!calcNet)
        return false;
    // 1.
    const QVector<QPair<float, float>> forces = computeNodeForces(net, 0.0f);
    // 2.
    const QVector<qint32> list = calcNet->computedNodeIndices(false);
    const bool solved = forces.size() == list.size();
    for (int k = 0; k < list.size(); ++k) {
        const int i = list.at(k);
        if (i < 0 || i >= m_scene->m_netNodes.size())
            continue;
        nyNetNode node = m_scene->m_netNodes.at(i);
        const double weight = node.m_areaWeights.value(net, 0.0);
        if (!solved) {
            node.m_pressure = 0.0f;
        } else if (weight == 0.0) {
            // A node without area carries no pressure; an infinite value would spoil every
            // range and colour scale that shows it.
            node.m_pressure = 0.0f;
            nyAppLog::appendLine(QString("Pressure: node %1 of part %2 has no area in net %3; "
                                         "its pressure is set to 0\r\n")
                                     .arg(node.m_id)
                                     .arg(node.m_part)
                                     .arg(net));
        } else {
            node.m_pressure = float(double(forces.at(k).second) / weight);
        }
        m_scene->setNetNode(i, node);
    }
    return solved;
}
