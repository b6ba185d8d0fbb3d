#include "nets/nyNetGapLists.h"

#include "nets/nyCalcNet.h"
#include "nets/nyNetModel.h"

#include <QSet>
#include <functional>

namespace {

// Part index of a pair's node; -1 for a missing node or one outside the table.
int partOf(const nyNetModel& model, int node)
{
    return node >= 0 && node < model.m_netNodes.size() ? model.m_netNodes.at(node).m_part : -1;
}

// Visits the complex nodes of the net that the gap lists take: all of them, or only the trial
// nodes when the scene restricts the verification to them.
void forEachTakenComplexNode(const nyCalcNet& net, const nyComplexNodeTable& table,
                             const std::function<void(const nyComplexNode&)>& visit)
{
    const nyNetModel* model = net.m_scene;
    if (!model)
        return;
    const bool useTrialNodes = model->netUseTrialNodes();
    QSet<qint32> trialNodes;
    if (useTrialNodes) {
        const QVector<qint32> list = model->netTrialNodes();
        trialNodes = QSet<qint32>(list.cbegin(), list.cend());
    }
    for (const qint32 c : net.complexNodes()) {
        if (c < 0 || c >= table.size())
            continue;
        const nyComplexNode& stack = table.at(c);
        // 1. Trial nodes only, when asked.
        if (useTrialNodes && !trialNodes.contains(stack.m_index))
            continue;
        visit(stack);
    }
}

} // namespace

void collectNetGaps(const nyCalcNet& net, QVector<float>& list, int excludedPart)
{
    if (net.m_scene)
        collectNetGaps(net, net.m_scene->m_complexNodes, list, excludedPart);
}

void collectNetGaps(const nyCalcNet& net, const nyComplexNodeTable& nodes, QVector<float>& list,
                    int excludedPart)
{
    forEachTakenComplexNode(net, nodes, [&](const nyComplexNode& stack) {
        const nyNetModel& model = *net.m_scene;
        for (const nyNodePairGap& pair : stack.m_pairs) {
            // 2-3. Pairs between parts other than the excluded one.
            if (partOf(model, pair.nodeA) != excludedPart &&
                partOf(model, pair.nodeB) != excludedPart)
                list.append(pair.gap);
        }
    });
}

void collectNetGapsAndSlips(const nyCalcNet& net, QVector<float>& gaps, QVector<float>& slips)
{
    gaps.clear();
    slips.clear();
    const bool solve3d = net.m_scene && net.m_scene->netSolve3d();
    if (!net.m_scene)
        return;
    forEachTakenComplexNode(net, net.m_scene->m_complexNodes, [&](const nyComplexNode& stack) {
        const nyNetModel& model = *net.m_scene;
        for (const nyNodePairGap& pair : stack.m_pairs) {
            // 4. Pairs between known parts; the slip of 3-D stacks beside each gap.
            if (partOf(model, pair.nodeA) == -1 || partOf(model, pair.nodeB) == -1)
                continue;
            gaps.append(pair.gap);
            if (solve3d && model.m_netNodes.at(pair.nodeA).m_is3D)
                slips.append(stack.extremeTangentialSlip(true));
        }
    });
}
