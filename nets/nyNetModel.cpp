/*
 * Provides bounds-checked lookups over the model's net-node and complex-node tables, partner-load
 * subtraction, a nearest-node search, and minimum and maximum sweeps of a quantity over the active
 * nets. sweepActiveNets walks the multinet's ordered nets and then its base net, skipping inactive
 * nets. In nets other than the base net it also skips stacks whose first node lies on no
 * multi-cell quadrangle of that net. The extreme functions fold its visits from fixed start
 * values. The part-pair extremes combine the per-part results over visible parts and snap
 * near-zero results to zero. Static helpers pick pivot distances and holes, and one pushes the
 * calculate-button state to the application services.
 */
#include "nets/nyNetModel.h"

#include "core/nyAppServices.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetQuadrangle.h"

#include <cmath>

namespace {

// Calculate-button states.
constexpr int calcStateUpToDate = 0;
constexpr int calcStatePending = 1;
constexpr int calcStateRunning = 2;

// Start and "none" values of the extremes over the active nets.
constexpr float netMinimumStart = 1e9f;
// A maximum sweep that visits nothing, or sees only values below -100, returns -100.
constexpr float netMaximumStart = -100.0f;

// True when the node lies on a quadrangle of the net of more than one cell.
bool liesOnMultiCellQuadrangle(const nyNetNode& node, const nyCalcNet* net)
{
    // Null entries and quadrangles of other nets are skipped. With 2 red and 2 blue nodes the
    // product is 4, which does not count; 2 and 3 give 6, which does.
    for (const nyNetQuadrangle* q : node.m_quadrangles)
        if (q && q->m_net == net && q->m_redNodeCount * q->m_blueNodeCount > 4)
            return true;
    return false;
}

} // namespace

nyNetModel::~nyNetModel()
{
    // The model owns its multinet and frees it here.
    delete m_multinet;
    m_multinet = nullptr;
}

void nyNetModel::addComplexNodeToNetNode(int node, int complexNode)
{
    // Either index out of range makes the call do nothing rather than append.
    if (node >= 0 && node < m_netNodes.size() && complexNode >= 0 &&
        complexNode < m_complexNodes.size())
        m_netNodes.appendComplexNode(node, complexNode);
}

nyComplexNode nyNetModel::findComplexNode(int subArea, int part, int nodeId) const
{
    const int n = findNetNode(part, nodeId);
    const int c = m_complexNodes.findHolding(subArea, n);
    // When the node or a holding stack is not found, a default-constructed nyComplexNode is
    // returned.
    return c >= 0 ? m_complexNodes.at(c) : nyComplexNode();
}

int nyNetModel::netFreeBodyCount() const
{
    const QVector<qint32> fixedParts = netFixedParts();
    int count = 0;
    // Counts the part indices 0 to netPartCount()-1 that are not listed as fixed; fixed entries
    // outside that range do not lower the count.
    for (int i = 0; i < netPartCount(); ++i)
        if (!fixedParts.contains(i))
            ++count;
    return count;
}

int nyNetModel::complexNodeIndexOfNode(int node, int netIndex) const
{
    if (node < 0 || node >= m_netNodes.size())
        return -1;
    // Returns the first of the node's stacks that belongs to a net with the given index;
    // out-of-range stack indices are skipped.
    for (const qint32 c : m_netNodes.at(node).m_complexNodes) {
        if (c < 0 || c >= m_complexNodes.size())
            continue;
        const nyCalcNet* net = m_complexNodes.at(c).m_net;
        if (net && net->m_index == netIndex)
            return c;
    }
    return -1;
}

bool nyNetModel::subtractPartnerLoad(int node, int netIndex, int partnerPart, float magnitude)
{
    // 1. No partner: nothing to do.
    if (partnerPart == -1)
        return true;
    // 2. The node's stack in the net.
    const int c = complexNodeIndexOfNode(node, netIndex);
    // False means the load could not be placed, while true in step 1 means none was needed.
    if (c < 0)
        return false;
    // 3. The partner part in the stack.
    const nyComplexNode& stack = m_complexNodes.at(c);
    const int k = stack.m_parts.indexOf(partnerPart);
    if (k < 0)
        return false;
    // 4. The partner node takes the opposite share: load -= magnitude * normal.
    const int partner = stack.nodeAt(k);
    if (partner < 0 || partner >= m_netNodes.size())
        return false;
    // The record is copied, changed and written back through setNetNode rather than edited in
    // place.
    nyNetNode record = m_netNodes.at(partner);
    record.m_appliedLoad -= record.m_normal * magnitude;
    setNetNode(partner, record);
    return true;
}

int nyNetModel::nearestNetNodeOfPart(const nyV3d& position, int part) const
{
    // Returns -1 when the part has no node; on equal distances the lowest index is kept.
    int nearest = -1;
    float best = 0.0f;
    for (int i = 0; i < m_netNodes.size(); ++i) {
        const nyNetNode& node = m_netNodes.at(i);
        if (node.m_part != part)
            continue;
        const float d = length(node.m_position - position);
        // A later node replaces the best only when strictly nearer.
        if (nearest < 0 || d < best) {
            nearest = i;
            best = d;
        }
    }
    return nearest;
}

int nyNetModel::currentNetNumber() const
{
    return m_multinet ? m_multinet->currentNetNumber() : 0;
}

void nyNetModel::sweepActiveNets(const std::function<void(const nyComplexNode&)>& visit) const
{
    if (!m_multinet)
        return;
    QVector<const nyCalcNet*> nets;
    // Ordered nets come first and the base net last; order positions outside the net list are
    // dropped.
    for (const qint32 position : m_multinet->m_order)
        if (position >= 0 && position < m_multinet->m_nets.size())
            nets.append(m_multinet->m_nets[position]);
    nets.append(m_multinet->m_baseNet);

    for (const nyCalcNet* net : nets) {
        if (!net || !net->m_active)
            continue;
        const bool isBase = net == m_multinet->m_baseNet;
        for (const qint32 c : net->complexNodes()) {
            if (c < 0 || c >= m_complexNodes.size())
                continue;
            const nyComplexNode& stack = m_complexNodes.at(c);
            // Every stack of the base net is visited; other nets contribute a stack only when its
            // first node has a valid index and lies on a multi-cell quadrangle of that net.
            if (!isBase) {
                const int first = stack.nodeAt(0);
                if (first < 0 || first >= m_netNodes.size() ||
                    !liesOnMultiCellQuadrangle(m_netNodes.at(first), net))
                    continue;
            }
            visit(stack);
        }
    }
}

float nyNetModel::minNetValue(int quantity) const
{
    // With no multinet, or no visited stack, the start value 1e9 is returned unchanged.
    float result = netMinimumStart;
    sweepActiveNets([&](const nyComplexNode& c) { result = qMin(result, c.minValue(quantity)); });
    return result;
}

float nyNetModel::maxNetValue(int quantity) const
{
    float result = netMaximumStart;
    sweepActiveNets([&](const nyComplexNode& c) { result = qMax(result, c.maxValue(quantity)); });
    return result;
}

float nyNetModel::minValueBetweenParts(int quantity, int part,
                                       const QVector<qint32>& partners) const
{
    float result = netMinimumStart;
    sweepActiveNets([&](const nyComplexNode& c) {
        const float v = c.valueBetweenParts(part, partners, quantity);
        // Only values that exist: nyLowestValue means no partner in the stack.
        if (v > -3.4e37f)
            result = qMin(result, v);
    });
    return result;
}

float nyNetModel::maxValueBetweenParts(int quantity, int part,
                                       const QVector<qint32>& partners) const
{
    float result = netMaximumStart;
    sweepActiveNets([&](const nyComplexNode& c) {
        // No filter is needed here, because a value at or below -3.4e37 loses to the -100 start.
        result = qMax(result, c.valueBetweenParts(part, partners, quantity));
    });
    return result;
}

float nyNetModel::minPartPairValue(int quantity, const QVector<bool>& partVisible,
                                   const QVector<QVector<qint32>>& shownPartners,
                                   int partCount) const
{
    float result = netMinimumStart;
    // The loop stops at the shortest of partCount and the two vectors, so short vectors limit
    // which parts are checked.
    for (int i = 0; i < partCount && i < partVisible.size() && i < shownPartners.size(); ++i)
        if (!shownPartners[i].isEmpty() && partVisible[i])
            result = qMin(result, minValueBetweenParts(quantity, i, shownPartners[i]));
    // Results within 1e-4 of zero are reported as exactly zero; for example, -0.00005 becomes 0.
    return std::fabs(result) < 1e-4f ? 0.0f : result;
}

float nyNetModel::maxPartPairValue(int quantity, const QVector<bool>& partVisible,
                                   const QVector<QVector<qint32>>& shownPartners,
                                   int partCount) const
{
    float result = netMaximumStart;
    for (int i = 0; i < partCount && i < partVisible.size() && i < shownPartners.size(); ++i)
        if (!shownPartners[i].isEmpty() && partVisible[i])
            result = qMax(result, maxValueBetweenParts(quantity, i, shownPartners[i]));
    return std::fabs(result) < 1e-4f ? 0.0f : result;
}

float nyNetModel::minHoleDistance(const QVector<nyV3d>& pivots)
{
    // Checks every unordered pair once; fewer than two pivots leave nyHighestValue unchanged.
    float result = nyHighestValue;
    for (int i = 0; i < pivots.size(); ++i)
        for (int j = i + 1; j < pivots.size(); ++j)
            result = qMin(result, length(pivots[i] - pivots[j]));
    return result;
}

int nyNetModel::holeWithLargestGap(const QVector<qint32>& candidates,
                                   const QVector<qint32>& markers, float& gap,
                                   const std::function<float(int hole)>& holeGap)
{
    // A hole wins only when its gap exceeds -10, and ties keep the earlier entry. The result is an
    // index into candidates, not the hole itself. With no free entry it is -1 and gap stays -10.
    gap = -10.0f;
    int result = -1;
    for (int i = 0; i < markers.size() && i < candidates.size(); ++i) {
        // Only entries still without a fixture.
        if (markers[i] != -1)
            continue;
        const float g = holeGap(candidates[i]);
        if (g > gap) {
            gap = g;
            result = i;
        }
    }
    return result;
}

void nyNetModel::showComputationState(bool flag, bool mark)
{
    nyAppServices& services = nyAppServices::instance();
    // mark takes precedence: state 2 is shown whatever flag holds; otherwise flag chooses 1
    // (pending) over 0 (up to date).
    if (mark)
        services.setCalcState(calcStateRunning);
    else
        services.setCalcState(flag ? calcStatePending : calcStateUpToDate);
}
