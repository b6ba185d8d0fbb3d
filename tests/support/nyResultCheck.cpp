/*
 * Checks that the results a scene shows agree with a fresh solve, and compares two snapshots of
 * shown results. checkResultsAgainstFreshSolve copies the node and stack tables and the monitor
 * values, then solves all nets quietly. It compares gaps, forces, displacements and monitor sums
 * of the computed nets, then writes the copied tables back. shownResults and compareShownResults
 * take and compare initial gaps of all stacks, and gaps and forces of computed nets. Every checker
 * returns an empty string on agreement, else the first difference it finds as text.
 */
#include "nyResultCheck.h"

#include "nets/nyCalcNet.h"
#include "nets/nyMonitorPointFile.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"

#include <cmath>

namespace {

// Gaps and displacements in mm, forces in N: far below what a stale result moves.
constexpr float kGapTolerance = 1e-5f;
// Also the relative tolerance of the monitor values; see the comparison below.
constexpr float kForceTolerance = 1e-3f;

// The "no value" marker of an initial gap.
constexpr float kNoValue = -5000.0f;

// The nets a solve of the model computes: the base net, then the further nets in order that
// are active (or all of them in the precise mode).
QVector<const nyCalcNet*> computedNets(const nyNetScene& scene)
{
    // No multinet or no base net gives an empty list.
    QVector<const nyCalcNet*> nets;
    const nyMultinet* multinet = scene.m_multinet;
    if (!multinet || !multinet->m_baseNet)
        return nets;
    nets << multinet->m_baseNet;
    for (const int position : multinet->m_order) {
        // A position missing from m_nets gives a null pointer, which is skipped.
        const nyCalcNet* net = multinet->m_nets.value(position, nullptr);
        if (net && (net->m_active || scene.m_computeAllNets))
            nets << net;
    }
    return nets;
}

bool near(const nyV3d& a, const nyV3d& b, float tolerance)
{
    // Each component is compared on its own; a NaN component never counts as near.
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

QString text(const nyV3d& v)
{
    return QString("(%1, %2, %3)").arg(double(v.x)).arg(double(v.y)).arg(double(v.z));
}

// The monitor points of the current net as its files give them, with the weighted sums of the
// net's nodes after the solve: name and values per point.
QVector<QPair<QString, QVector<float>>> expectedMonitorValues(const nyNetScene& scene)
{
    QVector<QPair<QString, QVector<float>>> out;
    // Without a multinet or a current net, the list is empty, and the count check below compares
    // it with what is shown.
    const nyCalcNet* net = scene.m_multinet ? scene.m_multinet->currentNet() : nullptr;
    if (!net)
        return out;
    nyMonitorPointList points;
    loadNetMonitorPoints(points, net->m_index, scene.m_project.netCount,
                         QVector<QString>::fromList(scene.m_project.monitorMatrices));
    for (const nyMonitorPointBase* point : points) {
        QVector<float> values(point->m_valueCount, 0.0f);
        // A point without weights takes the values from its files as they are.
        if (point->m_params.isEmpty()) {
            for (int k = 0; k < values.size(); ++k)
                values[k] = point->m_values[size_t(k)];
        } else {
            const QVector<qint32> nodes = net->partNodeIndices(point->m_part, false);
            for (int i = 0; i < nodes.size(); ++i) {
                const nyNetNode& node = scene.m_netNodes.at(nodes[i]);
                // Every node's signed value s adds to each component through weight i * valueCount
                // + k. Example: with two components, node 1 and component 0 use weight 2; weights
                // past the end of m_params are skipped.
                const float s = -10.0f * dot(node.m_appliedLoad, node.m_normal) -
                                dot(node.m_force, node.m_normal);
                for (int k = 0; k < values.size(); ++k) {
                    const int j = i * point->m_valueCount + k;
                    if (j < point->m_params.size())
                        values[k] += point->m_params[j] * s;
                }
            }
        }
        out.append({point->m_name, values});
    }
    // The loaded points are freed here, after their names and values have been copied out.
    deleteMonitorPoints(points);
    return out;
}

} // namespace

QString checkResultsAgainstFreshSolve(nyNetScene* scene)
{
    // Without a scene, without a multinet, or while a computation is pending, nothing is shown as
    // current, so there is nothing to check.
    if (!scene || !scene->m_multinet || scene->m_needsComputation)
        return QString();
    nyMultinet* multinet = scene->m_multinet;
    const QVector<const nyCalcNet*> nets = computedNets(*scene);

    // No pair of a solved net has an initial gap without value.
    for (const nyCalcNet* net : nets)
        for (const qint32 c : net->complexNodes()) {
            const nyComplexNode& stack = scene->m_complexNodes.at(c);
            for (int j = 0; j < stack.m_pairs.size(); ++j)
                if (stack.m_pairs[j].initialGap == kNoValue)
                    return QString("net %1 stack %2 pair %3: the initial gap is the no-value "
                                   "marker %4")
                        .arg(net->m_index)
                        .arg(c)
                        .arg(j)
                        .arg(double(kNoValue));
        }

    // What the model shows.
    const nyNetNodeTable shownNodes = scene->m_netNodes;
    // These are copies of the tables, so the solve below cannot change them.
    const nyComplexNodeTable shownStacks = scene->m_complexNodes;
    QVector<QPair<QString, QVector<float>>> shownMonitor;
    for (const nyMonitorPointBase* point : scene->m_monitorPoints) {
        QVector<float> values;
        for (int k = 0; k < point->m_valueCount; ++k)
            values << point->m_values[size_t(k)];
        shownMonitor.append({point->m_name, values});
    }

    // A fresh solve of the model as it stands, quietly.
    const bool quiet = multinet->m_quietRefusals;
    // The quiet setting is saved and put back around the solve, whatever its outcome.
    multinet->m_quietRefusals = true;
    scene->m_needsComputation = true;
    const bool solved = multinet->solveAllNets();
    multinet->m_quietRefusals = quiet;
    if (!solved) {
        // On failure the shown tables are restored and the flag set at 690 is cleared again.
        scene->m_netNodes = shownNodes;
        scene->m_complexNodes = shownStacks;
        scene->m_needsComputation = false;
        return "results are shown as current, but the model cannot be solved";
    }

    QString failure;
    // Every difference is tested, but only the first one found is kept, in net order.
    for (const nyCalcNet* net : nets) {
        for (const qint32 c : net->complexNodes()) {
            const nyComplexNode& fresh = scene->m_complexNodes.at(c);
            const nyComplexNode& shown = shownStacks.at(c);
            // Pairs are compared up to the shorter of the two counts.
            for (int j = 0; j < fresh.m_pairs.size() && j < shown.m_pairs.size(); ++j)
                if (std::fabs(fresh.m_pairs[j].gap - shown.m_pairs[j].gap) > kGapTolerance &&
                    failure.isEmpty())
                    failure = QString("net %1 stack %2 pair %3: gap shown %4, fresh solve %5")
                                  .arg(net->m_index)
                                  .arg(c)
                                  .arg(j)
                                  .arg(double(shown.m_pairs[j].gap))
                                  .arg(double(fresh.m_pairs[j].gap));
        }
        for (const qint32 n : net->nodes()) {
            const nyNetNode& fresh = scene->m_netNodes.at(n);
            const nyNetNode& shown = shownNodes.at(n);
            if (!near(fresh.m_force, shown.m_force, kForceTolerance) && failure.isEmpty())
                failure = QString("net %1 node %2: contact force shown %3, fresh solve %4")
                              .arg(net->m_index)
                              .arg(fresh.m_id)
                              .arg(text(shown.m_force), text(fresh.m_force));
            // Displacements use the tighter millimetre tolerance, not the force tolerance.
            if (!near(fresh.m_displacement, shown.m_displacement, kGapTolerance) &&
                failure.isEmpty())
                failure = QString("net %1 node %2: displacement shown %3, fresh solve %4")
                              .arg(net->m_index)
                              .arg(fresh.m_id)
                              .arg(text(shown.m_displacement), text(fresh.m_displacement));
        }
    }

    // The monitor values shown are those of the current net's points after the solve.
    const QVector<QPair<QString, QVector<float>>> expected = expectedMonitorValues(*scene);
    if (failure.isEmpty() && expected.size() != shownMonitor.size())
        failure = QString("%1 monitor points shown, the current net has %2")
                      .arg(shownMonitor.size())
                      .arg(expected.size());
    for (int p = 0; p < expected.size() && failure.isEmpty(); ++p) {
        if (expected[p].first != shownMonitor[p].first) {
            failure = QString("monitor point %1 shown as %2, the current net's is %3")
                          .arg(p)
                          .arg(shownMonitor[p].first, expected[p].first);
            break;
        }
        for (int k = 0; k < expected[p].second.size(); ++k) {
            const float want = expected[p].second[k];
            // A shown point with fewer components reads 0 for the missing ones.
            const float got = shownMonitor[p].second.value(k);
            // Example: for want = 100 the allowed difference is 0.101; for want = 0 it is 0.001.
            if (std::fabs(want - got) > kForceTolerance * (1.0f + std::fabs(want))) {
                failure = QString("monitor point %1 component %2: shown %3, weighted sum %4")
                              .arg(expected[p].first)
                              .arg(k)
                              .arg(double(got))
                              .arg(double(want));
                break;
            }
        }
    }

    // The window goes on showing what it showed.
    scene->m_netNodes = shownNodes;
    scene->m_complexNodes = shownStacks;
    return failure;
}

nyShownResults shownResults(const nyNetScene* scene)
{
    nyShownResults shown;
    if (!scene)
        return shown;
    // Initial gaps are taken for every stack in table order, and gaps and forces only for computed
    // nets.
    for (const nyComplexNode& c : scene->m_complexNodes) {
        QVector<float> gaps;
        for (const nyNodePairGap& pair : c.m_pairs)
            gaps << pair.initialGap;
        shown.initialGaps << gaps;
    }
    for (const nyCalcNet* net : computedNets(*scene)) {
        for (const qint32 c : net->complexNodes()) {
            QVector<float> gaps;
            for (const nyNodePairGap& pair : scene->m_complexNodes.at(c).m_pairs)
                gaps << pair.gap;
            // Gaps are keyed by stack index and forces by node index, so a stack shared by two
            // nets is stored once.
            shown.gaps.insert(c, gaps);
        }
        for (const qint32 n : net->nodes())
            shown.forces.insert(n, scene->m_netNodes.at(n).m_force);
    }
    return shown;
}

QString compareShownResults(const nyShownResults& before, const nyShownResults& after,
                            bool results)
{
    // A different stack count is reported before any value is compared.
    if (before.initialGaps.size() != after.initialGaps.size())
        return QString("%1 stacks before, %2 after")
            .arg(before.initialGaps.size())
            .arg(after.initialGaps.size());
    for (int c = 0; c < before.initialGaps.size(); ++c) {
        const QVector<float>& a = before.initialGaps[c];
        const QVector<float>& b = after.initialGaps[c];
        for (int j = 0; j < a.size() && j < b.size(); ++j)
            if (std::fabs(a[j] - b[j]) > kGapTolerance)
                return QString("stack %1 pair %2: initial gap %3 before, %4 after")
                    .arg(c)
                    .arg(j)
                    .arg(double(a[j]))
                    .arg(double(b[j]));
    }
    // With results false, only the initial gaps are compared.
    if (!results)
        return QString();
    for (auto it = before.gaps.begin(); it != before.gaps.end(); ++it) {
        // Keys missing from after are skipped; keys found only in after are never looked at.
        if (!after.gaps.contains(it.key()))
            continue;
        const QVector<float>& a = it.value();
        const QVector<float>& b = after.gaps[it.key()];
        for (int j = 0; j < a.size() && j < b.size(); ++j)
            if (std::fabs(a[j] - b[j]) > kGapTolerance)
                return QString("stack %1 pair %2: gap %3 before, %4 after")
                    .arg(it.key())
                    .arg(j)
                    .arg(double(a[j]))
                    .arg(double(b[j]));
    }
    for (auto it = before.forces.begin(); it != before.forces.end(); ++it)
        if (after.forces.contains(it.key()) &&
            !near(it.value(), after.forces[it.key()], kForceTolerance))
            return QString("node %1: contact force %2 before, %3 after")
                .arg(it.key())
                .arg(text(it.value()), text(after.forces[it.key()]));
    return QString();
}

nyTestProjectLayout resultCheckLayout()
{
    nyTestProjectLayout layout;
    layout.baseName = QStringLiteral("results");
    layout.netCount = 2;
    layout.columns = 4;
    layout.rows = 3;
    layout.monitorPoints = true;
    layout.stiffness = {200.0, 400.0};
    layout.initialGap = 0.05;
    layout.gapSlope = 0.02;
    layout.gapRowSlope = 0.01;
    layout.gapNetStep = 0.03;
    for (int i = 0; i < 8; ++i)
        layout.holes << QPoint(i % 4, i / 4);
    // The indices point into holes: (0, 0) and (1, 1).
    layout.fastenedHoles = {0, 5};
    return layout;
}
