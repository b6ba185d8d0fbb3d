/*
 * Finds the quadrangles of a calculation net that hold a point or lie nearest to it, and walks
 * their neighbour and stack links. Both searches first gather Candidates, each with its corners
 * and the position to report. chooseCandidate then picks one, and reportChoice turns that pick
 * into the position and, when asked, the quadrangle. quadrangleById resolves the ids stored in
 * m_links: the stack helpers follow slots 4 and 5, while innerQuadrangleIds reads slots 0 to 3.
 * mapPartMesh runs the point search for every triangle corner of a mesh and appends one map per
 * call to m_partMeshMaps, so a map's index there is its call order.
 */
#include "core/nyDisplayFrame.h"
#include "core/nyGeometry.h"
#include "nets/nyCalcNet.h"
#include "nets/nyNetModel.h"
#include "nets/nyNetPointLocation.h"
#include "nets/nyNetQuadrangle.h"
#include "scene/nyGlGeo.h"

#include <QSet>
#include <algorithm>

namespace {

// Start of the nearest-candidate searches.
constexpr float farDistance = 1e9f;

// One candidate quadrangle of a search: its position in the list the search reports and its
// corners.
struct Candidate
{
    // Index reported to the caller: into m_quadrangles for findQuadrangleAtPoint, into the nearest
    // node's quadrangle list for findQuadrangleNearNode.
    int position;
    nyNetQuadrangle* quadrangle;
    nyV3d corners[4];
};

// Steps 2 to 4 of both searches: the first candidate that holds the point by its local
// coordinates, else the one whose clamped bilinear point is nearest, the later one on equal
// distances. Its index in candidates; -1 when there is none.
int chooseCandidate(const QVector<Candidate>& candidates, const nyV3d& point)
{
    int chosen = -1;
    // With <= an equal later distance replaces the earlier pick, e.g. distances 0.3 and 0.3 choose
    // index 1.
    float best = farDistance;
    for (int i = 0; i < candidates.size(); ++i) {
        float u, v;
        // A point inside the unit square of local coordinates ends the search at once, ahead of
        // any distance comparison.
        quadLocalCoords(candidates[i].corners, point, u, v);
        if (u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)
            return i;
        const float d = clampedBilinearDistance(candidates[i].corners, point, u, v);
        if (d <= best) {
            best = d;
            chosen = i;
        }
    }
    return chosen;
}

// found gets null when chosen is -1; the return value is the candidate's reported position or -1.
int reportChoice(const QVector<Candidate>& candidates, int chosen, nyNetQuadrangle** found)
{
    if (found)
        *found = chosen >= 0 ? candidates[chosen].quadrangle : nullptr;
    return chosen >= 0 ? candidates[chosen].position : -1;
}

} // namespace

nyNetQuadrangle* nyCalcNet::quadrangleById(int id) const
{
    // Negative ids mark a missing link and never match; otherwise a linear scan returns the first
    // quadrangle with that id.
    if (id < 0)
        return nullptr;
    for (nyNetQuadrangle* q : m_quadrangles)
        if (q && q->m_id == id)
            return q;
    return nullptr;
}

QVector<qint32> nyCalcNet::innerQuadrangleIds() const
{
    QSet<qint32> ids;
    for (const nyNetQuadrangle* q : m_quadrangles)
        if (q)
            ids.insert(q->m_id);
    QVector<qint32> inner;
    for (const nyNetQuadrangle* q : m_quadrangles) {
        if (!q)
            continue;
        bool bordersAnotherNet = false;
        // Only side links 0 to 3 count; a negative link is an open edge and keeps the quadrangle
        // inner, while a link to an id outside this net's set borders another net.
        for (int k = 0; k < 4 && !bordersAnotherNet; ++k)
            bordersAnotherNet = q->m_links[k] >= 0 && !ids.contains(q->m_links[k]);
        if (!bordersAnotherNet)
            inner.append(q->m_id);
    }
    return inner;
}

QVector<nyNetQuadrangle*> nyCalcNet::stackQuadrangles(const nyNetQuadrangle* quadrangle) const
{
    QVector<nyNetQuadrangle*> result;
    if (!quadrangle)
        return result;
    // Follows the chain of link 4, then that of link 5, each from the given quadrangle, so the
    // result never holds the quadrangle itself; the visited set, fresh for each side, stops a
    // chain that loops back, and an unknown id ends it.
    for (const int side : {4, 5}) {
        QSet<const nyNetQuadrangle*> visited{quadrangle};
        const nyNetQuadrangle* q = quadrangle;
        while (nyNetQuadrangle* next = quadrangleById(q->m_links[side])) {
            if (visited.contains(next))
                break;
            visited.insert(next);
            result.append(next);
            q = next;
        }
    }
    return result;
}

bool nyCalcNet::quadrangleStackReachesParts(const nyNetQuadrangle* quadrangle,
                                            const QVector<qint32>& parts) const
{
    const QVector<nyNetQuadrangle*> stack = stackQuadrangles(quadrangle);
    return std::any_of(stack.begin(), stack.end(),
                       [&](const nyNetQuadrangle* q) { return parts.contains(q->m_part); });
}

bool nyCalcNet::quadrangleStackInSubArea(const nyNetQuadrangle* quadrangle, int subArea) const
{
    const QVector<qint32> members = m_scene ? m_scene->netSubAreaParts(subArea) : QVector<qint32>();
    // An empty sub-area gives false, but std::all_of over an empty stack gives true, so an
    // unstacked quadrangle counts as inside any non-empty sub-area.
    if (members.isEmpty())
        return false;
    const QVector<nyNetQuadrangle*> stack = stackQuadrangles(quadrangle);
    return std::all_of(stack.begin(), stack.end(),
                       [&](const nyNetQuadrangle* q) { return members.contains(q->m_part); });
}

int nyCalcNet::findQuadrangleAtPoint(int part, const QVector<qint32>& otherParts,
                                     const nyV3d& point, const nyV3d& tolerance,
                                     nyNetQuadrangle** found) const
{
    if (found)
        *found = nullptr;
    if (!m_scene)
        return -1;
    // 1. The quadrangles of the part whose tolerance box holds the point; with other parts,
    // only those whose stack reaches one of them.
    QVector<Candidate> candidates;
    // Scans the whole net, so the reported position indexes m_quadrangles.
    for (int i = 0; i < m_quadrangles.size(); ++i) {
        nyNetQuadrangle* q = m_quadrangles[i];
        Candidate c{i, q, {}};
        if (!q || q->m_part != part || !quadrangleCorners(*m_scene, *q, c.corners) ||
            !pointInQuadToleranceBox(point, c.corners, tolerance))
            continue;
        if (!otherParts.isEmpty() && !quadrangleStackReachesParts(q, otherParts))
            continue;
        candidates.append(c);
    }
    // 2-4.
    return reportChoice(candidates, chooseCandidate(candidates, point), found);
}

bool nyCalcNet::pointOffNodeQuadrangles(int node, const nyV3d& point) const
{
    if (!m_scene || node < 0 || node >= m_scene->m_netNodes.size())
        return false;
    const nyV3d tolerance = m_scene->netQuadTolerance();
    // Becomes true only once a quadrangle of this net has been tested; with none tested the point
    // is not reported off, and any box holding the point returns false at once.
    bool judged = false;
    for (const nyNetQuadrangle* q : m_scene->m_netNodes.at(node).m_quadrangles) {
        nyV3d corners[4];
        if (!q || q->m_net != this || !quadrangleCorners(*m_scene, *q, corners))
            continue;
        if (pointInQuadToleranceBox(point, corners, tolerance))
            return false;
        judged = true;
    }
    return judged;
}

int nyCalcNet::findQuadrangleNearNode(int part, const QVector<qint32>& otherParts,
                                      const nyV3d& point, const nyV3d& tolerance,
                                      nyNetQuadrangle** found) const
{
    if (found)
        *found = nullptr;
    if (!m_scene)
        return -1;
    // 1. The quadrangles of the part around the nearest node whose box holds the point.
    const int nearest = nearestNode(point, part);
    if (nearest < 0 || nearest >= m_scene->m_netNodes.size())
        return -1;
    const nyNetNode& node = m_scene->m_netNodes.at(nearest);
    QVector<Candidate> candidates;
    // Here the reported position indexes node.m_quadrangles, not m_quadrangles.
    for (int i = 0; i < node.m_quadrangles.size(); ++i) {
        nyNetQuadrangle* q = node.m_quadrangles[i];
        Candidate c{i, q, {}};
        // 2. Only this net's quadrangles; without other parts they must lie in the node's
        // sub-area, with other parts their stack must reach one of them.
        if (!q || q->m_net != this || q->m_part != part ||
            !quadrangleCorners(*m_scene, *q, c.corners) ||
            !pointInQuadToleranceBox(point, c.corners, tolerance))
            continue;
        if (otherParts.isEmpty()) {
            int corners[4];
            quadrangleCornerNodes(*m_scene, *q, corners);
            // All four corner nodes must share the nearest node's sub-area; a single corner
            // elsewhere drops the quadrangle.
            const bool sameSubArea = std::all_of(corners, corners + 4, [&](int n) {
                return m_scene->m_netNodes.at(n).m_subArea == node.m_subArea;
            });
            if (!sameSubArea)
                continue;
        } else if (!quadrangleStackReachesParts(q, otherParts)) {
            continue;
        }
        candidates.append(c);
    }
    return reportChoice(candidates, chooseCandidate(candidates, point), found);
}

void nyCalcNet::mapPartMesh(const nyGlGeo* mesh, int part)
{
    QVector<qint32> map;
    if (mesh && m_scene) {
        const nyV3d tolerance = m_scene->netQuadTolerance();
        // The stated count, at least zero and capped by the index list: m_triangleCount 5 with 12
        // indices maps 4 triangles, 12 corners.
        const int triangles =
            std::min<qint64>(std::max(mesh->m_triangleCount, 0), mesh->m_triangles.size() / 3);
        const qint64 vertexCount = qint64(mesh->m_vertices.size()) / 3;
        map.reserve(3 * triangles);
        // One entry per triangle corner in index order, so entry 3*t+j belongs to corner j of
        // triangle t; a vertex index outside the vertex array maps to -1.
        for (int i = 0; i < 3 * triangles; ++i) {
            const int vertex = mesh->m_triangles[i];
            if (vertex < 0 || vertex >= vertexCount) {
                map.append(-1);
                continue;
            }
            const float* xyz = &mesh->m_vertices[3 * size_t(vertex)];
            // The mesh is held in the display frame, the nets in the model frame.
            const nyV3d corner = toModelFrame(nyV3d{xyz[0], xyz[1], xyz[2]});
            map.append(findQuadrangleAtPoint(part, QVector<qint32>(), corner, tolerance, nullptr));
        }
    }
    // Appended even when mesh or scene is missing (the map is then empty), so each call adds
    // exactly one map.
    m_partMeshMaps.append(map);
}
