// The reset of the initial gap by three measured points: a rigid move of the pivot part onto
// its partner parts, and the pivot part's gaps on both sides recomputed from it.

#include "core/nyAppLog.h"
#include "gaps/nyBestFitText.h"
#include "gaps/nyRotationAngleSearch.h"
#include "nets/nyComplexNode.h"
#include "scene/nyNetScene.h"

namespace {

QString number(float value)
{
    return nyBestFitText::gText(double(value));
}

QString vectorText(const nyV3d& v)
{
    return QStringLiteral("[") + number(v.x) + QStringLiteral(", ") + number(v.y) +
           QStringLiteral(", ") + number(v.z) + QStringLiteral("]");
}

// The unit vector of v, or v itself when it is zero.
nyV3d unitOrZero(nyV3d v)
{
    v.normalize();
    return v;
}

// The angle that turns from onto to about axis, in (-pi, pi]: the angle between the two vectors
// with the sign of axis . (from x to). Without a sign a turn that should go one way would go the
// other, and the angle search could not reach the root on the far side.
float signedAngle(const nyV3d& from, const nyV3d& to, const nyV3d& axis)
{
    const float angle = from.angleTo(to);
    return dot(cross(from, to), axis) < 0.0f ? -angle : angle;
}

// The rigid move of the reset: M(X) = C + R2 (R1 (X + d - C)).
struct nyRigidMove
{
    nyV3d centre;
    nyV3d offset;
    nyMatrix4Float first;
    nyMatrix4Float second;

    nyV3d apply(const nyV3d& x) const
    {
        return centre + rotateVector(second, rotateVector(first, x + offset - centre));
    }
};

} // namespace

nyV3d nyNetScene::projectOnPartPair(int node, int partA, int partB, float sign) const
{
    const nyV3d none{0.0f, 0.0f, 0.0f};
    if (node < 0 || node >= m_netNodes.size())
        return none;
    const nyNetNode& n = m_netNodes.at(node);
    if (n.m_part != partA)
        return none;
    for (const qint32 ci : n.m_complexNodes) {
        if (ci < 0 || ci >= m_complexNodes.size())
            continue;
        const nyComplexNode& c = m_complexNodes.at(ci);
        const int size = qMin(c.m_nodes.size(), c.m_parts.size());
        if (size < 3)
            continue;
        // The first part-A node strictly inside the stack.
        int j = -1;
        for (int k = 1; k <= size - 2 && j < 0; ++k)
            if (c.m_parts.at(k) == partA)
                j = k;
        if (j < 0)
            continue;
        int pair = -1;
        if (c.m_parts.at(j - 1) == partB)
            pair = j - 1;
        else if (c.m_parts.at(j + 1) == partB)
            pair = j;
        if (pair < 0 || pair >= c.m_pairs.size())
            continue;
        return n.m_position + n.m_normal * (c.m_pairs.at(pair).initialGap * sign);
    }
    return none;
}

void nyNetScene::resetGapBy3Points(int method, int pointCount)
{
    // 1.
    if (method < 1 || m_gapResetPoints.size() != 3 || pointCount != 3)
        return;

    // 2. Nodes, positions and the distinct slot parts in point order.
    int nodes[3];
    nyV3d p[3];
    QVector<qint32> slotParts;
    for (int k = 0; k < 3; ++k) {
        const nyGapResetPoint& r = m_gapResetPoints.at(k);
        nodes[k] = r.node;
        p[k] = r.position();
        if (!slotParts.contains(r.slotPart))
            slotParts.append(r.slotPart);
    }
    for (int k = 0; k < 3; ++k) {
        if (nodes[k] < 0 || nodes[k] >= m_netNodes.size()) {
            nyAppLog::appendLine(QStringLiteral("Reset gap by 3 points: point %1 has no net node "
                                                "of its pivot part; the gap is not changed")
                                     .arg(k + 1));
            return;
        }
    }
    // Without a partner on each side there is nothing to shift the gap between.
    if (slotParts.size() < 2) {
        nyAppLog::appendLine(QStringLiteral("Reset gap by 3 points: the points name fewer than "
                                            "two slot parts; the gap is not changed"));
        return;
    }
    const int s0 = slotParts.at(0);
    const int s1 = slotParts.at(1);
    const int pivot = m_gapResetPoints.at(2).pivotPart;

    // 3. Targets on the partner surfaces.
    nyV3d upper[3];
    nyV3d lowerSide[3];
    nyV3d target[3];
    for (int k = 0; k < 3; ++k) {
        const nyGapResetPoint& r = m_gapResetPoints.at(k);
        upper[k] = projectOnPartPair(nodes[k], r.pivotPart, s0, 1.0f);
        lowerSide[k] = projectOnPartPair(nodes[k], r.pivotPart, s1, -1.0f);
        target[k] = r.slotPart == s0 ? upper[k] : lowerSide[k];
    }
    nyRigidMove move;
    move.centre = upper[0];
    move.offset = move.centre - p[0];
    const nyV3d& c = move.centre;

    // 4. First rotation, about a through C: S1 onto the tangent plane at T1.
    const nyV3d s1Point = p[1] + move.offset;
    const nyV3d e1 = target[1] - c;
    const nyV3d e2 = s1Point - c;
    const nyV3d axisA = unitOrZero(cross(e2, e1));
    float t1 = signedAngle(e2, e1, axisA);
    t1 = refineRotationAngle(axisA, c, m_gapResetPoints.at(1).normal(), s1Point, target[1], t1);
    move.first = rotationAboutAxis(t1, axisA);

    // 5. Second rotation, about b = C T1: Q2 onto the tangent plane at T2.
    const nyV3d q2 = c + rotateVector(move.first, p[2] + move.offset - c);
    const nyV3d axisB = unitOrZero(target[1] - c);
    float t2 = signedAngle(cross(q2 - c, axisB), cross(target[2] - c, axisB), axisB);
    t2 = refineRotationAngle(axisB, c, m_gapResetPoints.at(2).normal(), q2, target[2], t2);
    move.second = rotationAboutAxis(t2, axisB);

    // 6. The gaps at the reset points of the pivot part.
    for (int k = 0; k < 3; ++k) {
        const nyNetNode& n = m_netNodes.at(nodes[k]);
        if (n.m_part != pivot)
            continue;
        const nyV3d x = move.apply(n.m_position);
        const float gPrev = dot(n.m_normal, upper[k] - x);
        const float gNext = dot(n.m_normal, x - lowerSide[k]);
        nyAppLog::appendLine(
            QStringLiteral("gapPrev = ") + number(gPrev) + QStringLiteral(", gapNext = ") +
            number(gNext) + QStringLiteral(", gapFull = ") + number(gPrev + gNext) +
            QStringLiteral(", ID = ") + QString::number(nodes[k]) + QStringLiteral("\r\npos = ") +
            vectorText(n.m_position) + QStringLiteral("\r\n"));
    }

    // 7.
    QStringList slotText;
    for (const qint32 s : slotParts)
        slotText.append(QString::number(s));
    nyAppLog::appendLine(
        QStringLiteral("Pivot part = ") + QString::number(pivot) +
        QStringLiteral(", slotPartsInd: ") + slotText.join(QStringLiteral(" .. ")) +
        QStringLiteral("\r\nCenter = ") + vectorText(c) + QStringLiteral("\r\nGap offset = ") +
        vectorText(move.offset) + QStringLiteral("\r\nRotation axis 1 = ") + vectorText(axisA) +
        QStringLiteral("\r\nRotation axis 2 = ") + vectorText(axisB) + QStringLiteral("\r\n"));

    // 8. Every stack in which the pivot part lies between two slot parts.
    int replaced = 0;
    for (int ci = 0; ci < m_complexNodes.size(); ++ci) {
        nyComplexNode cn = m_complexNodes.at(ci);
        const int size = qMin(cn.m_nodes.size(), cn.m_parts.size());
        if (size < 3)
            continue;
        int i = -1;
        for (int k = 1; k <= size - 2; ++k)
            if (cn.m_parts.at(k) == pivot && slotParts.contains(cn.m_parts.at(k - 1)) &&
                slotParts.contains(cn.m_parts.at(k + 1)))
                i = k;
        const int v = i < 0 ? -1 : cn.m_nodes.at(i);
        if (v < 0 || v >= m_netNodes.size() || i >= cn.m_pairs.size())
            continue;
        const nyNetNode& node = m_netNodes.at(v);
        const nyV3d x = move.apply(node.m_position);
        const nyV3d u = projectOnPartPair(v, pivot, s0, 1.0f);
        const nyV3d l = projectOnPartPair(v, pivot, s1, -1.0f);
        const float g1 = dot(node.m_normal, u - x);
        const float g2 = dot(node.m_normal, x - l);
        const float oldFull = cn.m_pairs.at(i - 1).initialGap + cn.m_pairs.at(i).initialGap;

        // g1 is the gap towards s0, g2 towards s1: each pair gets the one of its own partner.
        const bool s0Before = cn.m_parts.at(i - 1) == s0 || cn.m_parts.at(i + 1) != s0;
        cn.m_pairs[i - 1].initialGap = s0Before ? g1 : g2;
        cn.m_pairs[i].initialGap = s0Before ? g2 : g1;
        cn.setCurrentGap(i - 1, nyNoCurrentGap);
        cn.setCurrentGap(i, nyNoCurrentGap);
        setComplexNode(ci, cn);
        replaced += 2;

        const int id1 = s0Before ? cn.m_nodes.at(i - 1) : cn.m_nodes.at(i + 1);
        const int id2 = s0Before ? cn.m_nodes.at(i + 1) : cn.m_nodes.at(i - 1);
        nyAppLog::appendLine(
            QStringLiteral("\r\nID = ") + QString::number(v) + QStringLiteral("\r\nid1 = ") +
            QString::number(id1) + QStringLiteral(", g1 = ") + number(g1) +
            QStringLiteral("\r\nid2 = ") + QString::number(id2) + QStringLiteral(", g2 = ") +
            number(g2) + QStringLiteral("\r\ngapFull = ") + number(g1 + g2) +
            QStringLiteral(", gapDiff = ") + number(oldFull - (g1 + g2)) +
            QStringLiteral("\r\npos = ") + vectorText(node.m_position) + QStringLiteral("\r\n"));
    }

    // 9.
    nyAppLog::appendLine(QStringLiteral("Number of Replace Nodes = ") + QString::number(replaced) +
                         QStringLiteral("\r\n"));
    setNeedsComputation(true, false);
}
