/*
 * Answers queries on one stack of coincident nodes. Gap values live in the pair records, and node
 * results are read from the scene's net-node table through m_net. m_nodes and m_parts are parallel
 * by stack position. Several queries take pair k to join the nodes at positions k and k + 1, which
 * sortPairsByNodeOrder establishes. A missing node gives a zero tangential displacement and is
 * passed over by the extreme node quantities. Extreme values close to zero are reported as 0.
 */
#include "nets/nyComplexNode.h"

#include "nets/nyCalcNet.h"
#include "nets/nyNetModel.h"
#include "nets/nyNetNode.h"

#include <cmath>

namespace {

// Extreme values whose size is below this are shown as 0.
constexpr float snapToZero = 1e-4f;

bool isNodeQuantity(int quantity)
{
    // Quantities 3 to 11 are the ones each stacked node answers through nyNetNode::quantity; 0, 1
    // and 2 are computed from the pairs or the displacements.
    return quantity >= 3 && quantity <= 11;
}

} // namespace

int nyComplexNode::nodeAt(int k) const
{
    return k >= 0 && k < m_nodes.size() ? m_nodes[k] : -1;
}

void nyComplexNode::setPairGap(int firstNode, int secondNode, float value, bool initial)
{
    for (nyNodePairGap& pair : m_pairs) {
        // The loop does not stop at the first match, so duplicate records of the same two nodes
        // all receive the value.
        const bool joins = (pair.nodeA == firstNode && pair.nodeB == secondNode) ||
                           (pair.nodeA == secondNode && pair.nodeB == firstNode);
        if (!joins)
            continue;
        if (initial)
            pair.initialGap = value;
        else
            pair.gap = value;
    }
}

void nyComplexNode::setCurrentGap(int k, float value)
{
    if (k >= 0 && k < m_pairs.size())
        m_pairs[k].gap = value;
}

float nyComplexNode::maxCurrentGap() const
{
    // Without pairs the start value is returned unchanged, the "no value" answer.
    float result = nyLowestValue;
    for (const nyNodePairGap& pair : m_pairs)
        result = qMax(result, pair.gap);
    return result;
}

int nyComplexNode::pairIndexBetweenParts(int partA, int partB) const
{
    // lastIndexOf: a part stacked twice is matched by its later position.
    const int a = m_parts.lastIndexOf(partA);
    const int b = m_parts.lastIndexOf(partB);
    if (a < 0 || b < 0)
        return -1;
    const int nodeA = nodeAt(a);
    const int nodeB = nodeAt(b);
    for (int k = 0; k < m_pairs.size(); ++k) {
        const nyNodePairGap& pair = m_pairs[k];
        if ((pair.nodeA == nodeA && pair.nodeB == nodeB) ||
            (pair.nodeA == nodeB && pair.nodeB == nodeA))
            return k;
    }
    return -1;
}

const nyNetNode* nyComplexNode::stackedNode(int k) const
{
    const int node = nodeAt(k);
    // An index past the end of the net-node table also gives null rather than reading outside it.
    if (node < 0 || !m_net || !m_net->m_scene)
        return nullptr;
    const nyNetNodeTable& table = m_net->m_scene->m_netNodes;
    return node < table.size() ? &table.at(node) : nullptr;
}

nyV3d nyComplexNode::tangentialDisplacementAt(int k) const
{
    const nyNetNode* node = stackedNode(k);
    return node ? node->tangentialDisplacement() : nyV3d{0.0f, 0.0f, 0.0f};
}

nyV3d nyComplexNode::tangentialSlip(int part, const QVector<qint32>& otherParts) const
{
    const nyV3d zero = {0.0f, 0.0f, 0.0f};
    // 1. The node of part: first occurrence, present.
    const int k = m_parts.indexOf(part);
    // Only the first occurrence of part is used; a missing node there means a fixed part, which
    // has no slip of its own.
    if (k < 0 || k >= m_nodes.size() || m_nodes[k] < 0)
        return zero;
    // 2. tA.
    const nyV3d tA = tangentialDisplacementAt(k);
    // 3. The first other part that is stacked gives tA - tB.
    for (const qint32 p : otherParts) {
        // Other parts that are not stacked are skipped; the first stacked one decides the answer,
        // even when its own node is missing and therefore counts as zero.
        const int j = m_parts.indexOf(p);
        if (j < 0)
            continue;
        return tA - tangentialDisplacementAt(j);
    }
    // 4. Nothing to compare with.
    return otherParts.isEmpty() ? tA : zero;
}

float nyComplexNode::extremeTangentialSlip(bool largest) const
{
    float result = largest ? nyLowestValue : nyHighestValue;
    for (int k = 0; k < m_pairs.size(); ++k) {
        // The nodes are taken by position, not from the pair's nodeA and nodeB, so extra pairs
        // beyond the node list are ignored.
        if (k + 1 >= m_nodes.size())
            break;
        // |tA - tB| of the nodes at positions k and k + 1.
        const float slip = length(tangentialDisplacementAt(k) - tangentialDisplacementAt(k + 1));
        result = largest ? qMax(result, slip) : qMin(result, slip);
    }
    return result;
}

float nyComplexNode::valueBetweenParts(int part, const QVector<qint32>& otherParts,
                                       int quantity) const
{
    // 1. The node A of part.
    const int k = m_parts.indexOf(part);
    if (k < 0 || k >= m_nodes.size() || m_nodes[k] < 0)
        return nyLowestValue;
    // found is used only by the node quantities (step 4): they need at least one stacked partner.
    bool found = false;
    for (const qint32 p : otherParts)
        found = found || m_parts.contains(p);

    // 2. Gap sums over the pairs between A and each stacked other part.
    if (quantity == 0 || quantity == 1) {
        float sum = 0.0f;
        bool added = false;
        for (const qint32 p : otherParts) {
            const int j = m_parts.indexOf(p);
            if (j < 0)
                continue;
            const int first = qMin(j, k);
            // last is the larger of j and k; for k = 1 and j = 3 the pairs 1 and 2 are summed, the
            // gaps crossed between the two positions.
            const int last = first + std::abs(j - k);
            // Pairs missing from the list are skipped, so a short pair list gives a partial sum.
            for (int pair = first; pair < last && pair < m_pairs.size(); ++pair) {
                sum += quantity == 0 ? m_pairs[pair].gap : m_pairs[pair].initialGap;
                added = true;
            }
        }
        return added ? sum : nyLowestValue;
    }

    // 3. Relative tangential slip.
    if (quantity == 2) {
        const nyV3d tA = tangentialDisplacementAt(k);
        if (otherParts.isEmpty())
            return length(tA);
        float result = nyLowestValue;
        for (const qint32 p : otherParts) {
            const int j = m_parts.indexOf(p);
            if (j < 0)
                continue;
            // A stacked partner whose node is missing ends the search: the slip of an earlier
            // partner is kept, otherwise 0.
            if (nodeAt(j) < 0)
                return result == nyLowestValue ? 0.0f : result;
            // Each later stacked partner overwrites the result, so the last one in otherParts
            // wins.
            result = length(tA - tangentialDisplacementAt(j));
        }
        return result;
    }

    // 4. The node's own quantity, when it has a partner.
    if (isNodeQuantity(quantity)) {
        const nyNetNode* a = stackedNode(k);
        return found && a ? a->quantity(quantity) : nyLowestValue;
    }
    // 5.
    return 0.0f;
}

float nyComplexNode::maxValue(int quantity) const
{
    switch (quantity) {
    case 0: {
        float current = 0.0f;
        float initial = 0.0f;
        for (const nyNodePairGap& pair : m_pairs) {
            current += pair.gap;
            initial += pair.initialGap;
        }
        // A current sum near zero is shown as 0 before the sign test picks between current and
        // initial sums.
        if (std::fabs(current) < snapToZero)
            return 0.0f;
        // A negative sum means that the gaps are not computed: show the initial gap instead.
        return current < 0.0f ? initial : current;
    }
    case 1: {
        float initial = 0.0f;
        for (const nyNodePairGap& pair : m_pairs)
            initial += pair.initialGap;
        return initial;
    }
    case 2:
        return extremeTangentialSlip(true);
    default:
        break;
    }
    if (!isNodeQuantity(quantity))
        return 0.0f;
    float result = nyLowestValue;
    for (int k = 0; k < m_nodes.size(); ++k)
        if (const nyNetNode* node = stackedNode(k))
            result = qMax(result, node->quantity(quantity));
    // A result still near nyLowestValue means no stacked node gave a value.
    if (std::fabs(result) < snapToZero || result < -3.4e37f)
        return 0.0f;
    return result;
}

float nyComplexNode::minValue(int quantity) const
{
    float result = nyHighestValue;
    switch (quantity) {
    case 0:
        for (const nyNodePairGap& pair : m_pairs)
            result = qMin(result, pair.gap);
        break;
    case 1:
        for (const nyNodePairGap& pair : m_pairs)
            result = qMin(result, pair.initialGap);
        break;
    case 2:
        return extremeTangentialSlip(false);
    default:
        if (!isNodeQuantity(quantity))
            return 0.0f;
        for (int k = 0; k < m_nodes.size(); ++k)
            if (const nyNetNode* node = stackedNode(k))
                result = qMin(result, node->quantity(quantity));
        break;
    }
    // This also turns the nyHighestValue start into 0 when nothing was compared; quantity 2 has
    // already returned and is not adjusted.
    if (result > 3.4e37f || std::fabs(result) < snapToZero)
        return 0.0f;
    return result;
}

void nyComplexNode::sortPairsByNodeOrder()
{
    const int n = m_nodes.size();
    if (n < 1)
        return;
    // Positions that no pair reaches keep this record of nodes -1 and gaps -1.
    QVector<nyNodePairGap> sorted(n - 1, nyNodePairGap{-1, -1, -1.0f, -1.0f});
    // Only the first n - 1 pairs are placed. A pair whose nodeA is at the last position, or not
    // stacked, is not placed. Two pairs with the same nodeA leave the later one.
    for (int i = 0; i < qMin(n - 1, m_pairs.size()); ++i) {
        const int k = m_nodes.indexOf(m_pairs[i].nodeA);
        if (k >= 0 && k < n - 1)
            sorted[k] = m_pairs[i];
    }
    // The new list replaces the first n - 1 pairs; pairs beyond them stay as they are.
    for (int k = 0; k < n - 1; ++k) {
        // When the pair list was shorter than n - 1, the rest is appended.
        if (k < m_pairs.size())
            m_pairs[k] = sorted[k];
        else
            m_pairs.append(sorted[k]);
    }
}
