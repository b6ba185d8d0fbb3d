#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetPointLocation.h"
#include "nets/nyNetQuadrangle.h"
#include "scene/nyNetScene.h"

namespace {

// Value of a point where no net yields one.
constexpr float noValue = -1e10f;
// Corner values below this stand for "no value" and count as 0.
constexpr float unsetCornerValue = -3.4e37f;

} // namespace

int nyNetScene::findQuadrangleAtPoint(int part, const QVector<qint32>& otherParts, int netNumber,
                                      const nyV3d& point, nyNetQuadrangle** found) const
{
    if (found)
        *found = nullptr;
    const nyCalcNet* net = m_multinet ? m_multinet->net(netNumber) : nullptr;
    if (!net)
        return -1;
    return net->findQuadrangleAtPoint(part, otherParts, point, netQuadTolerance(), found);
}

int nyNetScene::findQuadrangleNearNode(int part, const QVector<qint32>& otherParts, int netNumber,
                                       const nyV3d& point, nyNetQuadrangle** found) const
{
    if (found)
        *found = nullptr;
    const nyCalcNet* net = m_multinet ? m_multinet->net(netNumber) : nullptr;
    if (!net)
        return -1;
    return net->findQuadrangleNearNode(part, otherParts, point, netQuadTolerance(), found);
}

bool nyNetScene::netPointCell(int part, const QVector<qint32>& otherParts, const nyV3d& point,
                              int meshCorner, nyNetPointCell& cell) const
{
    // 1. Further nets from the last in order down, then the base net.
    cell = nyNetPointCell();
    if (!m_multinet)
        return false;
    const nyV3d tolerance = netQuadTolerance();
    for (int b = m_multinet->m_nets.size(); b >= 0; --b) {
        const nyCalcNet* net = nullptr;
        if (b == 0)
            net = m_multinet->m_baseNet;
        else if (b - 1 < m_multinet->m_order.size())
            net = m_multinet->net(m_multinet->m_order.at(b - 1) + 1);
        if (!net)
            return false;
        if (b >= 1 && !net->m_active)
            continue;

        // 2. The quadrangle: from the part's mesh map at a mesh corner, else around the
        // nearest node.
        const nyNetQuadrangle* quadrangle = nullptr;
        int mapped = -1;
        if (meshCorner >= 0 && part >= 0 && part < net->m_partMeshMaps.size() &&
            meshCorner < net->m_partMeshMaps.at(part).size())
            mapped = net->m_partMeshMaps.at(part).at(meshCorner);
        if (mapped >= 0 && mapped < net->m_quadrangles.size()) {
            quadrangle = net->m_quadrangles.at(mapped);
            // The map was made without other parts: the stack must still reach them.
            if (!otherParts.isEmpty() && !net->quadrangleStackReachesParts(quadrangle, otherParts))
                continue;
        } else {
            nyNetQuadrangle* found = nullptr;
            if (net->findQuadrangleNearNode(part, otherParts, point, tolerance, &found) < 0)
                continue;
            quadrangle = found;
        }

        // 3. The cell.
        int nodes[4];
        nyV3d corners[4];
        if (!findCellInQuadrangle(*this, point, quadrangle, nodes, corners))
            continue;

        // 4. The corners' complex nodes; a corner without one in this net passes the net.
        bool complete = true;
        for (int k = 0; k < 4 && complete; ++k) {
            cell.complexNodes[k] = complexNodeIndexOfNode(nodes[k], net->m_index);
            complete = cell.complexNodes[k] >= 0;
        }
        if (!complete)
            continue;
        cellLocalCoords(corners, point, cell.u, cell.v);
        cell.part = part;
        cell.otherParts = otherParts;
        return true;
    }
    return false;
}

float nyNetScene::netCellValue(const nyComplexNodeTable& nodes, const nyNetPointCell& cell,
                               int quantity)
{
    // 5. f = V0 + u (V1 - V0), g = V3 + u (V2 - V3), value = f + v (g - f)
    float values[4];
    for (int k = 0; k < 4; ++k) {
        const float corner =
            nodes.at(cell.complexNodes[k]).valueBetweenParts(cell.part, cell.otherParts, quantity);
        values[k] = corner < unsetCornerValue ? 0.0f : corner;
    }
    const float u = cell.u, v = cell.v;
    const float f = values[0] + u * (values[1] - values[0]);
    const float g = values[3] + u * (values[2] - values[3]);
    return f + v * (g - f);
}

bool nyNetScene::netValueAtPoint(int part, const QVector<qint32>& otherParts, const nyV3d& point,
                                 int quantity, float& value, int meshCorner) const
{
    // 6. No net yields a value.
    value = noValue;
    nyNetPointCell cell;
    if (!netPointCell(part, otherParts, point, meshCorner, cell))
        return false;
    value = netCellValue(m_complexNodes, cell, quantity);
    return true;
}
