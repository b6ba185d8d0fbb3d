// Applying the gap stencils to the initial gaps of the contact pairs, the check of the
// interpolation type, and the stg point marked by an installed fastener.

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "gaps/nyGapStencil.h"
#include "nets/nyCalcNet.h"
#include "nets/nyComplexNode.h"
#include "nets/nyNetPointLocation.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <QStringList>

namespace {

// A pair left without a stencil value by the direct pass, with the gaps it had before.
struct nyPendingPair
{
    int complexNode;
    int pair;
    float previousInitialGap;
    float previousGap;
};

// Where a pair is interpolated: the reference position and the part whose nodes are searched.
struct nyPairReference
{
    nyV3d position;
    int searchPart;
};

} // namespace

int nyNetScene::interpolateStencilGap()
{
    const nyV3d tolerance = netQuadTolerance();
    const auto validNode = [this](int node) { return node >= 0 && node < m_netNodes.size(); };

    // R is the node of the stencil's first part, or of the part that moves when the other one
    // is fixed.
    const auto referenceOf = [this](const nyNetNode& a, const nyNetNode& b,
                                    const nyGapStencil& stencil) {
        nyPairReference r{a.m_part == stencil.m_part1 ? a.m_position : b.m_position,
                          stencil.m_part1};
        const bool aFixed = m_fixedParts.contains(a.m_part);
        const bool bFixed = m_fixedParts.contains(b.m_part);
        if (aFixed != bFixed) {
            const nyNetNode& moving = aFixed ? b : a;
            r = nyPairReference{moving.m_position, moving.m_part};
        }
        return r;
    };

    // 1. Direct pass.
    QVector<nyPendingPair> pending;
    for (int i = 0; i < m_complexNodes.size(); ++i) {
        nyComplexNode c = m_complexNodes.at(i);
        const int count = qMin(c.m_nodes.size() - 1, c.m_pairs.size());
        bool changed = false;
        for (int j = 0; j < count; ++j) {
            const int a = c.m_nodes.at(j);
            const int b = c.m_nodes.at(j + 1);
            if (!validNode(a) || !validNode(b))
                continue;
            const nyNetNode& nodeA = m_netNodes.at(a);
            const nyNetNode& nodeB = m_netNodes.at(b);
            const int s = findStencil(m_stencils, nodeA.m_part, nodeB.m_part);
            if (s < 0)
                continue;
            const nyPairReference r = referenceOf(nodeA, nodeB, *m_stencils.at(s));
            const float value = m_stencils.at(s)->interpolate(r.position, m_interpolationType,
                                                              tolerance, isPointOverQuad);
            // Until the neighbour pass the marker tells its search which pairs have no value.
            if (value == nyNoStencilGap)
                pending.append(
                    nyPendingPair{i, j, c.m_pairs.at(j).initialGap, c.m_pairs.at(j).gap});
            c.m_pairs[j].initialGap = value == nyNoStencilGap ? nyNoInitialGap : value;
            c.m_pairs[j].gap = nyNoCurrentGap;
            changed = true;
        }
        if (changed)
            setComplexNode(i, c);
    }

    // 2. Neighbour pass: inverse-square mean of the three nearest pairs with a value.
    const bool absolute = netAbsoluteDisplacement();
    const auto pendingReference = [&](const nyPendingPair& e) {
        const nyComplexNode& c = m_complexNodes.at(e.complexNode);
        const nyNetNode& a = m_netNodes.at(c.m_nodes.at(e.pair));
        const nyNetNode& b = m_netNodes.at(c.m_nodes.at(e.pair + 1));
        const int s = findStencil(m_stencils, a.m_part, b.m_part);
        nyPairReference r = referenceOf(a, b, *m_stencils.at(s));
        if (!absolute)
            r = nyPairReference{a.m_position, 0};
        return r;
    };
    // Number of the net's computed nodes of the part whose pair has a value: an entry with
    // fewer than three can only be served by values this pass has yet to set.
    const auto reachable = [&](const nyPendingPair& e, const nyPairReference& r) {
        const nyCalcNet* net = m_complexNodes.at(e.complexNode).m_net;
        int found = 0;
        if (!net)
            return found;
        for (const qint32 node : net->computedNodeIndices(false)) {
            if (!validNode(node) || m_netNodes.at(node).m_part != r.searchPart)
                continue;
            const int k = complexNodeIndexOfNode(node, net->m_index);
            if (k >= 0 && e.pair < m_complexNodes.at(k).m_pairs.size() &&
                m_complexNodes.at(k).m_pairs.at(e.pair).initialGap != nyNoInitialGap)
                ++found;
        }
        return found;
    };

    int neighbours = 3;
    int cursor = 0;
    bool progressInPass = false;
    while (!pending.isEmpty()) {
        if (cursor >= pending.size()) {
            // The search only widens while some entry can still be served; the values it finds
            // do not depend on the width, so stopping early changes no result.
            if (!progressInPass) {
                bool anyReachable = false;
                for (const nyPendingPair& e : pending)
                    anyReachable = anyReachable || reachable(e, pendingReference(e)) >= 3;
                if (!anyReachable || neighbours > m_netNodes.size())
                    break;
            }
            cursor = 0;
            ++neighbours;
            progressInPass = false;
        }
        const nyPendingPair e = pending.at(cursor);
        const nyCalcNet* net = m_complexNodes.at(e.complexNode).m_net;
        const nyPairReference r = pendingReference(e);
        const QVector<qint32> found =
            net ? net->nearestNodesWithGap(neighbours, r.position, r.searchPart, e.pair)
                : QVector<qint32>();
        if (found.size() <= 2) {
            ++cursor;
            continue;
        }
        // gap = sum(w_i g_i) / sum(w_i), w_i = 1 / |R - N_i|^2; a neighbour at R gives its own
        // value.
        double weighted = 0.0;
        double weights = 0.0;
        bool coincident = false;
        float value = 0.0f;
        for (int n = 0; n < 3; ++n) {
            const int k = complexNodeIndexOfNode(found.at(n), net->m_index);
            const float g = m_complexNodes.at(k).m_pairs.at(e.pair).initialGap;
            const float d2 = lengthSquared(r.position - m_netNodes.at(found.at(n)).m_position);
            if (d2 <= 0.0f) {
                coincident = true;
                value = g;
                break;
            }
            weighted += double(g) / d2;
            weights += 1.0 / d2;
        }
        if (!coincident)
            value = float(weighted / weights);
        nyComplexNode c = m_complexNodes.at(e.complexNode);
        c.m_pairs[e.pair].initialGap = value;
        c.m_pairs[e.pair].gap = nyNoCurrentGap;
        setComplexNode(e.complexNode, c);
        pending.removeAt(cursor);
        progressInPass = true;
    }
    // The marker is no gap: a pair that nothing reached keeps what it had, so no solve and no
    // gap file ever sees it.
    for (const nyPendingPair& e : qAsConst(pending)) {
        nyComplexNode c = m_complexNodes.at(e.complexNode);
        c.m_pairs[e.pair].initialGap = e.previousInitialGap;
        c.m_pairs[e.pair].gap = e.previousGap;
        setComplexNode(e.complexNode, c);
    }
    if (!pending.isEmpty())
        nyAppLog::appendLine(QStringLiteral("Stencil gap: %1 contact pairs are not reached by "
                                            "the stencils and keep their previous initial gap")
                                 .arg(pending.size()));

    // 3. The per-net initial-gap files of the result.
    const QString path = projectPath();
    const QString folder =
        path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("BestFit/");
    saveInitialGapFiles(folder, QStringLiteral("BestFit"));

    // 4.
    setNeedsComputation(true, false);
    return pending.size();
}

void nyNetScene::checkInterpolationType()
{
    QStringList linear;
    for (nyGapStencil* stencil : qAsConst(m_stencils)) {
        bool prepared = true;
        if (m_interpolationType == 1)
            prepared = stencil->prepareTrigInterpolation(m_trigDegree);
        else if (m_interpolationType == 2)
            prepared = stencil->prepareSplineInterpolation(interpolationSettings());
        if (!prepared)
            linear.append(partName(stencil->m_part1) + QLatin1Char('/') +
                          partName(stencil->m_part2));
    }
    if (linear.isEmpty())
        return;
    nyDialogs::warning(nyAppServices::instance().mainWindow(),
                       QStringLiteral("Interpolation type warning"),
                       QStringLiteral("LINEAR interpolation is used between: ") +
                           linear.join(QStringLiteral(", ")) +
                           QStringLiteral("\r\nThere are no or not enough special stg points"),
                       QMessageBox::Ok);
}

void nyNetScene::setStencilPointForFixture(int i)
{
    const nyOperationStage* stage = m_stages.value(m_currentStage, nullptr);
    if (!stage || i < 0 || i >= stage->fixtureCount())
        return;
    const nyThroughConnectionTerm* term = stage->fixture(i);
    if (!term || term->type != FIXTURE_FASTENER)
        return;
    const int holeIndex = static_cast<const nyFixtureTerm*>(term)->holeIndex;
    if (holeIndex < 0 || holeIndex >= m_holes.size() || !m_holes.at(holeIndex))
        return;
    const nyHoleTerm* hole = m_holes.at(holeIndex);

    // The stencil of parts 1 and 2 is the one whose master points are named after holes.
    const int s = findStencil(m_stencils, 1, 2);
    if (s < 0 || hole->netComplexNodes.isEmpty() || hole->netComplexNodes.first() < 0)
        return;
    nyGapStencil* stencil = m_stencils.at(s);
    const QString name = hole->typeName();
    int marked = -1;
    for (int k = 0; k < stencil->m_masterPoints.size() && marked < 0; ++k)
        if (stencil->masterPoint(k).name == name)
            marked = k;
    // Without a point of that name nothing changed, so nothing is re-applied.
    if (marked < 0)
        return;
    nyStgPoint point = stencil->masterPoint(marked);
    point.gap = 10000.0f;
    stencil->setMasterPoint(marked, point);

    const nyStgInterpolationSettings settings = interpolationSettings();
    stencil->prepareInterpolation(&settings);
    interpolateStencilGap();
    if (m_problemSet)
        m_problemSet->setInitialGaps(0);
}
