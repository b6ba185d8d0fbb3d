// Removing the rigid motion (shift and rotation) of a buttstrap part from the computed
// displacements of its hole nodes, with the matching correction of its contact forces, and
// restoring the values from before the removal, kept per net.

#include "core/nyTextFile.h"
#include "nets/nyQuadraticProblemSet.h"

#include "nets/nyCalcNet.h"
#include "nets/nyComplexNode.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"
#include "scene/nyHoleTerm.h"
#include "solvers/nyQuadraticProblem.h"

#include <QFile>

#include <cmath>
#include <cstring>

namespace {

// Start values of the sliding searches.
constexpr float leastSlidingStart = 1000.0f;
constexpr float mostSlidingStart = 0.0f;

// Appends one line "x  y  z" with CR LF to a report in the current folder; a report that
// cannot be opened is passed over.
void appendReportLine(const QString& fileName, const nyV3d& v)
{
    const QString line = QString::number(double(v.x), 'g', 6) + "  " +
                         QString::number(double(v.y), 'g', 6) + "  " +
                         QString::number(double(v.z), 'g', 6) + "\r\n";
    appendFileBytes(fileName, line.toLatin1());
}

// The rotation centre of the automatic mode: in the x-y plane, where the lines through o and q
// perpendicular to their tangential displacements g and j cross; z midway. False when the
// lines are undefined or parallel.
bool crossingCentre(const nyV3d& o, const nyV3d& g, const nyV3d& q, const nyV3d& j, nyV3d& out)
{
    if (g.y == 0.0f || j.y == 0.0f)
        return false;
    const float gq = g.x / g.y;
    const float jq = j.x / j.y;
    if (jq == gq)
        return false;
    const float x = (q.y - o.y - o.x * gq + q.x * jq) / (jq - gq);
    const float y = o.y - (x - o.x) * gq;
    out = nyV3d{x, y, (o.z + q.z) * 0.5f};
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

} // namespace

int nyQuadraticProblemSet::findRigidMotionPart(const QString& name) const
{
    for (int i = 0; i < m_rigidMotionParts.size(); ++i) {
        if (m_rigidMotionParts.at(i).partName == name)
            return i;
    }
    return -1;
}

int nyQuadraticProblemSet::leastSlidingNode(const QVector<qint32>& nodes) const
{
    if (!m_scene)
        return -1;
    int best = -1;
    float smallest = leastSlidingStart;
    for (const qint32 n : nodes) {
        if (n < 0 || n >= m_scene->m_netNodes.size())
            continue;
        const float l = length(m_scene->m_netNodes.at(n).tangentialDisplacement());
        if (l < smallest) {
            smallest = l;
            best = n;
        }
    }
    return best;
}

int nyQuadraticProblemSet::mostSlidingNode(const QVector<qint32>& nodes) const
{
    if (!m_scene)
        return -1;
    int best = -1;
    float largest = mostSlidingStart;
    for (const qint32 n : nodes) {
        if (n < 0 || n >= m_scene->m_netNodes.size())
            continue;
        const float l = length(m_scene->m_netNodes.at(n).tangentialDisplacement());
        if (l > largest) {
            largest = l;
            best = n;
        }
    }
    return best;
}

namespace {

// The displacements and contact forces of the nodes, in their order.
void nodeValues(const nyNetNodeTable& table, const QVector<qint32>& nodes,
                QVector<nyV3d>& displacements, QVector<nyV3d>& forces)
{
    displacements.clear();
    forces.clear();
    for (const qint32 n : nodes) {
        displacements.append(table.at(n).m_displacement);
        forces.append(table.at(n).m_force);
    }
}

// True when the save's nodes are still the part's nodes and hold what the last removal left,
// bit for bit: nothing has replaced them since.
bool holdsRemovedValues(const nyNetNodeTable& table, const QVector<qint32>& nodes,
                        const nyRigidMotionSave& save)
{
    if (save.nodes.isEmpty() || save.nodes != nodes)
        return false;
    QVector<nyV3d> displacements;
    QVector<nyV3d> forces;
    nodeValues(table, nodes, displacements, forces);
    const auto same = [](const QVector<nyV3d>& a, const QVector<nyV3d>& b) {
        return a.size() == b.size() &&
               std::memcmp(a.constData(), b.constData(), sizeof(nyV3d) * size_t(a.size())) == 0;
    };
    return same(displacements, save.removedDisplacements) && same(forces, save.removedForces);
}

} // namespace

void nyQuadraticProblemSet::removeRigidMotion(int part, int net)
{
    if (!m_scene || !m_scene->m_multinet)
        return;
    const nyCalcNet* calcNet = m_scene->m_multinet->net(net);
    const int recordIndex = findRigidMotionPart(m_scene->netPartName(part));
    if (!calcNet || recordIndex < 0)
        return;
    // The values before the first of a row of removals on this net are what Restore gives
    // back; a removal after something replaced them starts a new row.
    const nyNetNodeTable& table = m_scene->m_netNodes;
    const QVector<qint32> nodes = calcNet->partNodeIndices(part, false);
    nyRigidMotionSave& save = m_rigidMotionParts[recordIndex].saved[net];
    if (!holdsRemovedValues(table, nodes, save)) {
        save.nodes = nodes;
        nodeValues(table, nodes, save.displacements, save.forces);
    }
    removeRigidMotionValues(part, net, *calcNet, m_rigidMotionParts.at(recordIndex));
    nodeValues(m_scene->m_netNodes, nodes, save.removedDisplacements, save.removedForces);
}

void nyQuadraticProblemSet::removeRigidMotionValues(int part, int net, const nyCalcNet& calcNet,
                                                    const nyButtstrapPart& record)
{
    nyNetNodeTable& nodes = m_scene->m_netNodes;
    auto displacement = [&](int n) { return nodes.at(n).m_displacement; };
    auto setDisplacement = [&](int n, const nyV3d& d) {
        nyNetNode node = nodes.at(n);
        node.m_displacement = d;
        m_scene->setNetNode(n, node);
    };

    // 1. The part's 3-D computed nodes at the holes, each once.
    const QVector<qint32> computed = calcNet.computedNodeIndices(false);
    QVector<qint32> selected;
    int centreNode = -1;
    nyV3d centre{0.0f, 0.0f, 0.0f};
    nyV3d sum{0.0f, 0.0f, 0.0f};
    for (const nyHoleTerm* hole : m_scene->netHoles()) {
        if (!hole)
            continue;
        const int position = hole->partIndices.indexOf(part);
        const int c = hole->netComplexNodes.value(net, -1);
        if (position < 0 || c < 0 || c >= m_scene->m_complexNodes.size())
            continue;
        const int n = m_scene->m_complexNodes.at(c).m_nodes.value(position, -1);
        if (n < 0 || n >= nodes.size() || !computed.contains(n) || !nodes.at(n).m_is3D)
            continue;
        if (!m_autoRotationCenter && hole->nameNumber() == record.rotationCenterHole) {
            centreNode = n;
            centre = nodes.at(n).m_position;
        }
        if (selected.contains(n))
            continue;
        selected.append(n);
        sum = sum + displacement(n);
    }
    // Without a node the mean is undefined: nothing is touched or written.
    if (selected.isEmpty())
        return;

    // 2.
    const nyV3d mean = sum * (1.0f / float(selected.size()));

    // 3.
    nyV3d c{0.0f, 0.0f, 0.0f};
    if (m_excludeShift) {
        for (const qint32 n : selected)
            setDisplacement(n, displacement(n) - mean);
        if (!m_autoRotationCenter && centreNode >= 0)
            c = displacement(centreNode);
    }

    // 4. An undefined automatic centre leaves the rotation alone.
    bool rotationDefined = true;
    if (m_autoRotationCenter) {
        centreNode = -1;
        const int o = leastSlidingNode(selected);
        const int q = mostSlidingNode(selected);
        rotationDefined =
            o >= 0 && q >= 0 &&
            crossingCentre(nodes.at(o).m_position, nodes.at(o).tangentialDisplacement(),
                           nodes.at(q).m_position, nodes.at(q).tangentialDisplacement(), centre);
    }

    // 5.
    for (const qint32 n : selected)
        setDisplacement(n, displacement(n) - c);

    // 6. A node on the centre has no lever arm and gives no estimate.
    nyV3d rotation{0.0f, 0.0f, 0.0f};
    if (rotationDefined) {
        nyV3d rotationSum{0.0f, 0.0f, 0.0f};
        int count = 0;
        for (const qint32 n : selected) {
            if (n == centreNode)
                continue;
            const nyV3d r = nodes.at(n).m_position - centre;
            const float r2 = lengthSquared(r);
            if (r2 == 0.0f)
                continue;
            const nyV3d w = cross(r, displacement(n)) * (1.0f / r2);
            appendReportLine(QStringLiteral("rotAxis.txt"), w);
            rotationSum.z += w.z;
            if (!m_zAxisOnly) {
                rotationSum.x += w.x;
                rotationSum.y += w.y;
            }
            ++count;
        }
        rotationDefined = count > 0;
        if (rotationDefined) {
            rotation = rotationSum * (1.0f / float(count));
            appendReportLine(QStringLiteral("finRotAxis.txt"), rotation);
        }
    }

    // 7.
    QVector<nyV3d> removed(selected.size(), mean);
    if (m_excludeRotation && rotationDefined) {
        for (int i = 0; i < selected.size(); ++i) {
            const int n = selected.at(i);
            const nyV3d turn = cross(rotation, nodes.at(n).m_position - centre);
            setDisplacement(n, displacement(n) - turn);
            removed[i] = turn + mean;
        }
    }

    // 8.
    for (const qint32 n : selected)
        setDisplacement(n, displacement(n) + c);

    // 9. The contact forces follow the removed motion through the part's stiffness block; a
    // part without a block of its size gets no correction.
    const QVector<qint32> dofs = calcNet.partNodeIndices(part, true);
    const nyQuadraticProblem* problem = find(net, 0, true, 0);
    if (!problem || part < 0 || size_t(part) >= problem->m_blocks.size())
        return;
    const nyDenseMatrix* K = problem->m_blocks[size_t(part)];
    const int size = dofs.size();
    if (!K || K->rows != size || K->cols != size || K->data.size() < size_t(size) * size_t(size))
        return;
    std::vector<double> A(size_t(size), 0.0);
    for (int i = 0; i < selected.size(); ++i) {
        const int n = selected.at(i);
        const int a = dofs.indexOf(n);
        if (a < 0 || a + 2 >= size)
            continue;
        const nyNetNode& node = nodes.at(n);
        A[size_t(a + 1)] = double(dot(node.m_tangent, removed.at(i)));
        A[size_t(a + 2)] = double(dot(cross(node.m_normal, node.m_tangent), removed.at(i)));
    }
    std::vector<double> B(size_t(size), 0.0);
    for (int r = 0; r < size; ++r) {
        double s = 0.0;
        for (int k = 0; k < size; ++k)
            s += K->at(r, k) * A[size_t(k)];
        B[size_t(r)] = s;
    }
    for (int a = 0; a < size;) {
        const int n = dofs.at(a);
        if (n < 0 || n >= nodes.size()) {
            ++a;
            continue;
        }
        nyNetNode node = nodes.at(n);
        const bool threeEntries = a + 2 < size && dofs.at(a + 1) == n && dofs.at(a + 2) == n;
        node.m_force = node.m_force + node.m_normal * float(B[size_t(a)]);
        if (threeEntries) {
            node.m_force = node.m_force + node.m_tangent * float(B[size_t(a + 1)]) +
                           cross(node.m_normal, node.m_tangent) * float(B[size_t(a + 2)]);
        }
        m_scene->setNetNode(n, node);
        a += threeEntries ? 3 : 1;
    }
}

bool nyQuadraticProblemSet::restoreRigidMotion(int part, int net)
{
    if (!m_scene || !m_scene->m_multinet)
        return false;
    const nyCalcNet* calcNet = m_scene->m_multinet->net(net);
    const int recordIndex = findRigidMotionPart(m_scene->netPartName(part));
    if (!calcNet || recordIndex < 0)
        return false;
    // Only this net's own values, and only over what the removal left: values another net
    // saved, or older than a solution since, are no values of these nodes now.
    QMap<qint32, nyRigidMotionSave>& saves = m_rigidMotionParts[recordIndex].saved;
    const auto found = saves.find(net);
    const QVector<qint32> nodes = calcNet->partNodeIndices(part, false);
    if (found == saves.end() || !holdsRemovedValues(m_scene->m_netNodes, nodes, *found)) {
        if (found != saves.end())
            saves.erase(found);
        return false;
    }
    for (int i = 0; i < nodes.size(); ++i) {
        nyNetNode node = m_scene->m_netNodes.at(nodes.at(i));
        node.m_displacement = found->displacements.at(i);
        node.m_force = found->forces.at(i);
        m_scene->setNetNode(nodes.at(i), node);
    }
    saves.erase(found);
    return true;
}
