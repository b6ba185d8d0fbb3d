// Turning the fixtures installed at the current stage into loads on a net's nodes, and the
// clearing of the node loads and contact forces before each computation.

#include "nets/nyCalcNet.h"

#include "core/nyGeometry.h"
#include "nets/nyNetModel.h"
#include "nets/nyNetPointLocation.h"
#include "nets/nyNetQuadrangle.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyOperationStage.h"

#include <algorithm>
#include <cmath>

namespace {

// Relative distance under which the entry point is taken as the node itself.
constexpr float coincidence = 1e-5f;
// Distance in x and y under which the entry point lies on a quadrangle side.
constexpr float onSideLine = 1e-5f;
// Slack of |a - p| + |p - b| against |a - b| for a point on a segment.
constexpr float onSegment = 1e-5f;

constexpr nyV3d zeroVector = {0.0f, 0.0f, 0.0f};

// Node index of grid node (row, column) of the quadrangle; -1 outside the grid or for a
// missing grid node.
int gridNode(const nyNetQuadrangle& q, int row, int column)
{
    if (row < 0 || column < 0 || column >= q.m_redNodeCount || row >= q.m_blueNodeCount)
        return -1;
    const int i = row * q.m_redNodeCount + column;
    return i < q.m_nodes.size() ? q.m_nodes.at(i) : -1;
}

// Row and column of node in the quadrangle's grid; false when the grid does not list it.
bool locateInGrid(const nyNetQuadrangle& q, int node, int& row, int& column)
{
    const int i = q.m_nodes.indexOf(node);
    if (i < 0 || q.m_redNodeCount <= 0)
        return false;
    row = i / q.m_redNodeCount;
    column = i % q.m_redNodeCount;
    return true;
}

// Grid row and column of corner j of the quadrangle: (first row, first column), (first row,
// last column), (last row, last column), (last row, first column).
void cornerCell(const nyNetQuadrangle& q, int j, int& row, int& column)
{
    const int lastRow = q.m_blueNodeCount - 1;
    const int lastColumn = q.m_redNodeCount - 1;
    row = j < 2 ? 0 : lastRow;
    column = j == 0 || j == 3 ? 0 : lastColumn;
}

// Node index of corner j of the quadrangle (the grid node cornerCell gives); -1 for a missing
// grid node.
int cornerNode(const nyNetQuadrangle& q, int j)
{
    int row = 0;
    int column = 0;
    cornerCell(q, j, row, column);
    return gridNode(q, row, column);
}

// Position in the fixture's pierced parts of part; -1 when it is not pierced.
int piercedPosition(const nyThroughConnectionTerm* fixture, int part)
{
    return fixture->partIndices.indexOf(part);
}

} // namespace

// Clearing.

void nyCalcNet::zeroNodeVectors(nyV3d nyNetNode::*field)
{
    if (!m_scene)
        return;
    for (const qint32 i : m_nodes) {
        if (!netNode(i))
            continue;
        nyNetNode node = m_scene->m_netNodes.at(i);
        node.*field = zeroVector;
        m_scene->setNetNode(i, node);
    }
}

void nyCalcNet::clearAppliedLoads()
{
    zeroNodeVectors(&nyNetNode::m_appliedLoad);
}

void nyCalcNet::clearContactForces()
{
    zeroNodeVectors(&nyNetNode::m_force);
}

// Mapping of the current stage.

bool nyCalcNet::mapStageFixtures()
{
    // 1. Loads are rebuilt from zero.
    clearAppliedLoads();
    const nyOperationStage* stage = m_scene ? m_scene->netCurrentStage() : nullptr;
    if (!stage)
        return true;

    // True when the point lies off this further net (the holes, and so the fixtures, all lie
    // on the base net).
    const auto offNet = [this](const nyV3d& point, int part) {
        return m_index > 0 && pointOffNodeQuadrangles(nearestNode(point, part), point);
    };
    for (int f = 0; f < stage->fixtureCount(); ++f) {
        const nyThroughConnectionTerm* fixture = stage->fixture(f);
        // 2. Probes and black fixes carry no load; the fixture acts on its first pierced part
        // that the stage takes into account.
        if (!fixture || fixture->type == FIXTURE_PROBE || fixture->type == FIXTURE_BLACKFIX)
            continue;
        int k = -1;
        nyV3d p = zeroVector;
        for (int i = 0; i < fixture->partIndices.size() && i < fixture->posStart.size(); ++i) {
            if (stage->stageParts().contains(fixture->partIndices.at(i))) {
                k = fixture->partIndices.at(i);
                p = fixture->posStart.at(i);
                break;
            }
        }
        if (k < 0)
            continue;

        switch (fixture->type) {
        case FIXTURE_DRILL:
            // 3. A drill loads every part it pierces; one that maps nowhere is no failure.
            for (int i = 0; i < fixture->partIndices.size() && i < fixture->posStart.size(); ++i) {
                const int t = fixture->partIndices.at(i);
                const nyV3d entry = fixture->posStart.at(i);
                if (offNet(entry, t))
                    continue;
                if (fixtureLoads(fixture, t, entry, 1).isEmpty())
                    fixtureLoadAtNode(fixture, t, entry, 1);
            }
            break;
        case FIXTURE_RIVET:
        case FIXTURE_FASTENER:
        case FIXTURE_CLAMP:
            // A fixture off this net belongs to another one: its load, reaction and friction
            // state must not land on an unrelated node here.
            if (offNet(p, k))
                break;
            // 4. Spread the load, either way round, else put it whole on the nearest node.
            if (fixtureLoads(fixture, k, p, 1).isEmpty() &&
                fixtureLoads(fixture, k, p, -1).isEmpty() &&
                fixtureLoadAtNode(fixture, k, p, 1).isEmpty() &&
                fixtureLoadAtNode(fixture, k, p, -1).isEmpty())
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// The load case of one fixture on one part.

nyCalcNet::LoadCase nyCalcNet::loadCase(const nyThroughConnectionTerm* fixture, int part,
                                        const nyV3d& p, int direction, int nearest) const
{
    LoadCase load;
    load.point = p;
    load.force = zeroVector;
    load.axis = zeroVector;
    load.direction = direction;
    load.subArea = fixture->subAreaIndex;
    const QVector<int>& parts = fixture->partIndices;
    const int position = piercedPosition(fixture, part);

    switch (fixture->type) {
    case FIXTURE_RIVET:
    case FIXTURE_FASTENER: {
        const auto* f = static_cast<const nyFixtureTerm*>(fixture);
        load.force = nyV3d{f->forceX, f->forceY, f->forceZ};
        // The reaction goes to the outer part on the side the load comes from; with a
        // stiffness the last part is held, so the last but one takes it.
        if (direction == -1)
            load.sidePart = parts.value(0, -1);
        else if (m_scene && m_scene->netStiffness() != 0.0f)
            load.sidePart = parts.value(parts.size() - 2, -1);
        else
            load.sidePart = parts.value(parts.size() - 1, -1);
        break;
    }
    case FIXTURE_CLAMP: {
        const auto* c = static_cast<const nyClampTerm*>(fixture);
        if (position >= 0 && position < c->forces.size())
            load.force = c->forces.at(position);
        break;
    }
    case FIXTURE_DRILL: {
        const auto* d = static_cast<const nyDrillTerm*>(fixture);
        if (position >= 0 && position < d->partForces.size())
            load.force = fixture->normal * d->partForces.at(position);
        break;
    }
    default:
        break;
    }

    if (fixture->type == FIXTURE_CLAMP || fixture->type == FIXTURE_DRILL) {
        // The axis from the last pierced part's entry to the first one's.
        if (!fixture->posStart.isEmpty())
            load.axis = fixture->posStart.first() - fixture->posStart.last();
        load.axis.normalize();
        // A clamp takes the sub-area where it stands.
        if (fixture->type == FIXTURE_CLAMP) {
            const nyNetNode* v = netNode(nearest);
            load.subArea = v ? v->m_subArea : -1;
        }
    }
    return load;
}

bool nyCalcNet::addWeightedLoad(int node, float weight, const LoadCase& load)
{
    const float share = weight * float(load.direction);
    nyNetNode record = m_scene->m_netNodes.at(node);
    // With a side part the load presses along the node normal; without one (clamps, drills)
    // it is the load vector signed by the node's facing against the axis.
    if (load.sidePart != -1)
        record.m_appliedLoad += record.m_normal * (length(load.force) * share);
    else
        record.m_appliedLoad += load.force * (share * -dot(record.m_normal, load.axis));
    m_scene->setNetNode(node, record);
    return m_scene->subtractPartnerLoad(node, m_index, load.sidePart, length(load.force) * share);
}

// Mapping methods.

nyFixtureLoad nyCalcNet::fixtureLoadAtNode(const nyThroughConnectionTerm* fixture, int part,
                                           const nyV3d& p, int direction)
{
    nyFixtureLoad result;
    if (!fixture || !m_scene)
        return result;
    // 1. The nearest node of the part.
    const int v = nearestNode(p, part);
    if (!netNode(v))
        return result;
    const LoadCase load = loadCase(fixture, part, p, direction, v);

    // 2. Clamps and drills push along their load vector whatever the direction; rivets and
    // fasteners along the node normal with their normal force.
    nyNetNode record = m_scene->m_netNodes.at(v);
    float normalForce = 0.0f;
    if (fixture->type == FIXTURE_RIVET || fixture->type == FIXTURE_FASTENER)
        normalForce = static_cast<const nyFixtureTerm*>(fixture)->forceN;
    if (fixture->type == FIXTURE_CLAMP || fixture->type == FIXTURE_DRILL)
        record.m_appliedLoad += load.force * -dot(record.m_normal, load.axis);
    else
        record.m_appliedLoad += record.m_normal * (normalForce * float(direction));
    m_scene->setNetNode(v, record);

    // 3. The reaction on the side part.
    if (!m_scene->subtractPartnerLoad(v, m_index, load.sidePart, float(direction) * normalForce))
        return result;
    result.m_nodes.append(v);
    result.m_weights.append(1.0);
    return result;
}

nyFixtureLoad nyCalcNet::fixtureLoads(const nyThroughConnectionTerm* fixture, int part,
                                      const nyV3d& p, int direction)
{
    nyFixtureLoad result;
    if (!fixture || !m_scene)
        return result;
    // 1. The nearest node of the part.
    const int v = nearestNode(p, part);
    const nyNetNode* nearest = netNode(v);
    if (!nearest)
        return result;
    const LoadCase load = loadCase(fixture, part, p, direction, v);
    const nyV3d vPosition = nearest->m_position;
    const int vSubArea = nearest->m_subArea;
    const QVector<nyNetQuadrangle*> quadrangles = nearest->m_quadrangles;

    // 2. The entry point is the node itself.
    const float scale = std::max(1.0f, std::max(length(vPosition), length(p)));
    if (length(vPosition - p) / scale < coincidence && vSubArea == load.subArea)
        return fixtureLoadAtNode(fixture, part, p, direction);

    // 3. The entry point on a side line of one of the node's quadrangles: between the node
    // and its grid neighbour along that side.
    for (const nyNetQuadrangle* q : quadrangles) {
        if (!q || q->m_net != this)
            continue;
        int row = 0, column = 0;
        if (!locateInGrid(*q, v, row, column))
            continue;
        for (int j = 0; j < 4; ++j) {
            const nyNetNode* a = netNode(cornerNode(*q, j));
            const nyNetNode* b = netNode(cornerNode(*q, (j + 1) % 4));
            if (!a || !b || distanceToLine2d(p, a->m_position, b->m_position) >= onSideLine)
                continue;
            const int rowStep = j % 2 == 0 ? 0 : 1;
            const int columnStep = j % 2 == 0 ? 1 : 0;
            for (const int sense : {1, -1}) {
                const int neighbour =
                    gridNode(*q, row + sense * rowStep, column + sense * columnStep);
                const nyNetNode* n = netNode(neighbour);
                if (!n || vSubArea != load.subArea || n->m_subArea != load.subArea)
                    continue;
                result = loadOnEdge(v, neighbour, load, false);
                if (!result.isEmpty())
                    return result;
            }
        }
    }

    // 4. The entry point inside one of the node's quadrangles: the cells round the node, then
    // round its diagonal neighbours.
    for (const nyNetQuadrangle* q : quadrangles) {
        if (!q || q->m_net != this)
            continue;
        int row = 0, column = 0;
        if (!locateInGrid(*q, v, row, column))
            continue;
        nyV3d corner[4];
        bool complete = true;
        for (int j = 0; j < 4 && complete; ++j) {
            const nyNetNode* n = netNode(cornerNode(*q, j));
            complete = n != nullptr;
            if (n)
                corner[j] = n->m_position;
        }
        if (!complete || !pointInQuad3d(p, corner[0], corner[1], corner[2], corner[3]))
            continue;
        const int around[5][2] = {{row, column},
                                  {row - 1, column - 1},
                                  {row - 1, column + 1},
                                  {row + 1, column + 1},
                                  {row + 1, column - 1}};
        for (const auto& cell : around) {
            if (gridNode(*q, cell[0], cell[1]) < 0)
                continue;
            result = loadAroundNode(*q, cell[0], cell[1], load);
            if (!result.isEmpty())
                return result;
        }
    }

    // 5. Fallback: the cells round the nearest corner of the part's quadrangle that holds p.
    nyNetQuadrangle* holder = nullptr;
    findQuadrangleAtPoint(part, QVector<qint32>(), p, m_scene->netQuadTolerance(), &holder);
    if (holder) {
        int best = -1;
        float bestDistance = 0.0f;
        int bestRow = 0, bestColumn = 0;
        for (int j = 0; j < 4; ++j) {
            int r, c;
            cornerCell(*holder, j, r, c);
            const nyNetNode* n = netNode(gridNode(*holder, r, c));
            if (!n)
                continue;
            const float d = length(n->m_position - p);
            if (best < 0 || d < bestDistance) {
                best = j;
                bestDistance = d;
                bestRow = r;
                bestColumn = c;
            }
        }
        if (best >= 0) {
            result = loadAroundNode(*holder, bestRow, bestColumn, load);
            if (!result.isEmpty())
                return result;
        }
    }

    // 6. Nothing took the load.
    return nyFixtureLoad();
}

nyFixtureLoad nyCalcNet::loadAroundNode(const nyNetQuadrangle& quadrangle, int row, int column,
                                        const LoadCase& load)
{
    const int lastRow = quadrangle.m_blueNodeCount - 1;
    const int lastColumn = quadrangle.m_redNodeCount - 1;
    // Top-left row and column of the four cells round the node, in the order they are tried.
    const struct
    {
        bool exists;
        int row;
        int column;
    } cells[4] = {{row >= 1 && column >= 1, row - 1, column - 1},
                  {row >= 1 && column < lastColumn, row - 1, column},
                  {row < lastRow && column < lastColumn, row, column},
                  {column >= 1 && row < lastRow, row, column - 1}};
    for (const auto& cell : cells) {
        if (!cell.exists)
            continue;
        // Corners upper-left, upper-right, lower-right, lower-left.
        const int corners[4] = {gridNode(quadrangle, cell.row, cell.column),
                                gridNode(quadrangle, cell.row, cell.column + 1),
                                gridNode(quadrangle, cell.row + 1, cell.column + 1),
                                gridNode(quadrangle, cell.row + 1, cell.column)};
        const nyFixtureLoad result = loadOnCell(corners, load);
        if (!result.isEmpty())
            return result;
    }
    return nyFixtureLoad();
}

nyFixtureLoad nyCalcNet::loadOnCell(const int corners[4], const LoadCase& load)
{
    nyFixtureLoad result;
    // A cell with a missing grid node has no shape to place the point in.
    const nyNetNode* node[4];
    for (int j = 0; j < 4; ++j)
        if (!(node[j] = netNode(corners[j])))
            return result;

    // 1. Eligible corners: those of the required sub-area.
    bool eligible[4];
    int eligibleCount = 0;
    for (int j = 0; j < 4; ++j) {
        eligible[j] = node[j]->m_subArea == load.subArea;
        eligibleCount += eligible[j] ? 1 : 0;
    }
    if (eligibleCount == 0)
        return result;

    // 2. Sides of two eligible corners first; with only those two eligible the point is
    // projected onto their side.
    for (int j = 0; j < 4; ++j) {
        if (!eligible[j] || !eligible[(j + 1) % 4])
            continue;
        result = loadOnEdge(corners[j], corners[(j + 1) % 4], load, eligibleCount == 2);
        if (!result.isEmpty())
            return result;
    }

    // 3. Bilinear weights in the cell; the share of the ineligible corners is spread evenly
    // over the eligible ones.
    const nyV3d position[4] = {node[0]->m_position, node[1]->m_position, node[2]->m_position,
                               node[3]->m_position};
    float u = 0.0f, v = 0.0f;
    if (!isPointOverQuad(load.point, position) || !quadLocalCoords(position, load.point, u, v))
        return nyFixtureLoad();
    float weight[4] = {(1 - u) * (1 - v), u * (1 - v), u * v, (1 - u) * v};
    float ineligible = 0.0f;
    for (int j = 0; j < 4; ++j)
        if (!eligible[j])
            ineligible += weight[j];
    const float extra = ineligible / float(eligibleCount);

    // 4. Each eligible corner takes its share; a reaction that cannot be placed ends the
    // mapping with the corners recorded so far.
    for (int j = 0; j < 4; ++j) {
        if (!eligible[j])
            continue;
        const float w = weight[j] + extra;
        if (!addWeightedLoad(corners[j], w, load))
            return result;
        result.m_nodes.append(corners[j]);
        result.m_weights.append(double(w) * load.direction);
    }
    return result;
}

nyFixtureLoad nyCalcNet::loadOnEdge(int a, int b, const LoadCase& load, bool projection)
{
    nyFixtureLoad result;
    const nyNetNode* nodeA = netNode(a);
    const nyNetNode* nodeB = netNode(b);
    if (!nodeA || !nodeB)
        return result;
    // 1. Side length and the distances of p from both ends.
    const float side = length(nodeB->m_position - nodeA->m_position);
    float ha = length(load.point - nodeA->m_position);
    float hb = length(nodeB->m_position - load.point);
    if (!(side > 0.0f))
        return result;
    if (projection) {
        ha = side * ha / (ha + hb);
        hb = side - ha;
    }
    // 2. Only a point on the segment.
    if (std::fabs(side - ha - hb) >= onSegment)
        return result;
    // 3. Linear interpolation along the side: the nearer end takes more.
    const float wa = hb / side;
    const float wb = ha / side;
    // 4. - 5. Both ends; a reaction that cannot be placed gives nothing.
    if (!addWeightedLoad(a, wa, load) || !addWeightedLoad(b, wb, load))
        return result;
    // 6. The record.
    result.m_nodes = {a, b};
    result.m_weights = {double(wa), double(wb)};
    return result;
}
