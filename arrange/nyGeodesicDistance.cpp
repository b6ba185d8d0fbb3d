#include "arrange/nyGeodesicDistance.h"

#include "arrange/nyQuadGraph.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"
#include "nets/nyNetQuadrangle.h"

#include <QHash>

#include <cmath>

namespace {

// Grid entry at column c, row r, clamped into the grid, so that a quadrangle of a single row or
// column still has a centre; -1 when the grid holds no such node.
int gridNode(const nyNetQuadrangle& q, int c, int r)
{
    const int columns = qMax(q.m_redNodeCount, 1);
    const int rows = qMax(q.m_blueNodeCount, 1);
    const int i = qMin(r, rows - 1) * columns + qMin(c, columns - 1);
    return i < q.m_nodes.size() ? q.m_nodes.at(i) : -1;
}

} // namespace

nyGeodesicDistance::nyGeodesicDistance(const nyNetModel* scene)
    : m_mainWindow(nyAppServices::instance().mainWindow()), m_scene(scene)
{
    if (m_scene && m_scene->m_multinet)
        m_net = m_scene->m_multinet->currentNet();
}

nyGeodesicDistance::~nyGeodesicDistance() = default;

nyGeodesicDistance::Vertices nyGeodesicDistance::collect(const QVector<qint32>& positions) const
{
    Vertices v;
    const nyNetNodeTable& nodes = m_scene->m_netNodes;
    auto position = [&](int node, nyV3d& p) {
        if (node < 0 || node >= nodes.size())
            return false;
        p = nodes.at(node).m_position;
        return true;
    };
    for (const qint32 i : positions) {
        const nyNetQuadrangle& q = *m_net->m_quadrangles.at(i);
        v.quadrangles.append(&q);

        // Centre: the mean of grid positions (0,0), (1,0), (1,1) and (0,1).
        const int cell[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        float sx = 0.0f, sy = 0.0f, sz = 0.0f;
        int found = 0;
        for (const auto& cr : cell) {
            nyV3d p;
            if (position(gridNode(q, cr[0], cr[1]), p)) {
                sx += p.x;
                sy += p.y;
                sz += p.z;
                ++found;
            }
        }
        v.centres.append(found ? nyV3d{sx / found, sy / found, sz / found} : nyV3d{0, 0, 0});

        // A quadrangle whose outer corners span no area (or lack a position) takes part in
        // no neighbour edge; only the repair joins it.
        const int red = q.m_redNodeCount - 1, blue = q.m_blueNodeCount - 1;
        nyV3d c[4];
        const bool corners = red >= 1 && blue >= 1 &&
                             position(gridNode(q, 0, 0), c[0]) &&
                             position(gridNode(q, red, 0), c[1]) &&
                             position(gridNode(q, red, blue), c[2]) &&
                             position(gridNode(q, 0, blue), c[3]);
        bool usable = false;
        if (corners) {
            // |(c2 - c0) x (c3 - c1)| is twice the area of the quadrilateral.
            const float ax = c[2].x - c[0].x, ay = c[2].y - c[0].y, az = c[2].z - c[0].z;
            const float bx = c[3].x - c[1].x, by = c[3].y - c[1].y, bz = c[3].z - c[1].z;
            const float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
            usable = nx * nx + ny * ny + nz * nz > 0.0f;
        }
        v.usable.append(usable);
    }
    return v;
}

std::unique_ptr<nyQuadGraph> nyGeodesicDistance::buildGraph(const Vertices& vertices,
                                                            float referenceLength) const
{
    const int n = vertices.quadrangles.size();
    auto graph = std::make_unique<nyQuadGraph>(n);

    // Links name quadrangles by id; the first vertex with that id answers.
    QHash<qint32, int> vertexOfId;
    for (int j = n - 1; j >= 0; --j)
        vertexOfId.insert(vertices.quadrangles.at(j)->m_id, j);
    auto linked = [&](int j, int k) {
        const qint32 link = vertices.quadrangles.at(j)->m_links[k];
        if (link == -1)
            return -1;
        const int e = vertexOfId.value(link, -1);
        return e >= 0 && vertices.usable.at(e) ? e : -1;
    };
    auto d = [&](int a, int b) {
        return nyQuadGraph::centreDistance(vertices.centres.at(a), vertices.centres.at(b));
    };

    // L is a running minimum of the first-ring distances over the whole walk.
    float length = referenceLength;
    for (int j = 0; j < n; ++j) {
        if (!vertices.usable.at(j))
            continue;
        for (int k = 0; k < 4; ++k) {
            const int e = linked(j, k);
            if (e < 0)
                continue;
            const float dje = d(j, e);
            graph->addEdge(j, e, dje);
            if (dje < length)
                length = dje;
            // Second ring: the diagonal neighbours through e, within 1.5 L.
            for (int l = 0; l < 4; ++l) {
                const int f = linked(e, l);
                if (f < 0 || f == j)
                    continue;
                const float djf = d(j, f);
                if (djf <= 1.5f * length)
                    graph->addEdge(j, f, djf);
            }
        }
    }
    return graph;
}

float nyGeodesicDistance::cornerValue(const nyNetQuadrangle& q, const nyNodeValue* values,
                                      int valueCount) const
{
    // Grid entries 0, Red, (Red + 1)(Blue + 1) - 1 and Blue (Red + 1); a node outside the
    // caller's list, or a corner the grid lacks, counts as 0.
    const int columns = q.m_redNodeCount, rows = q.m_blueNodeCount;
    const int entries[4] = {0, columns - 1, columns * rows - 1, (rows - 1) * columns};
    float sum = 0.0f;
    for (const int entry : entries) {
        if (entry < 0 || entry >= q.m_nodes.size())
            continue;
        const int node = q.m_nodes.at(entry);
        if (values && node >= 0 && node < valueCount)
            sum += values[node].value;
    }
    return sum / 4.0f;
}

std::vector<nyGeodesicArrangeRecord>
nyGeodesicDistance::distancesForArrangement(int source, const nyNodeValue* values, int valueCount,
                                            bool geometric, int part, int mode)
{
    if (mode == 2) {
        m_graph.reset();
        return {};
    }

    // 1. The part's quadrangles, else those of part 1, else the warning.
    QVector<qint32> positions;
    if (m_net) {
        positions = m_net->quadranglesOfPart(part);
        if (positions.isEmpty())
            positions = m_net->quadranglesOfPart(1);
    }
    if (positions.isEmpty()) {
        nyDialogs::warning(m_mainWindow, QStringLiteral("Error"),
                           QStringLiteral("\nComputation net is missing "), QMessageBox::Ok);
        return {};
    }

    // 2. Centres and corner values.
    m_quadrangleCount = positions.size();
    const Vertices vertices = collect(positions);

    if (mode == 1)
        m_graph = buildGraph(vertices, 999.0f);
    // A kept graph of another size belongs to another part: nothing fits.
    if (!m_graph || m_graph->vertexCount() != m_quadrangleCount)
        return {};
    const std::vector<double> dist = m_graph->shortestPaths(source, vertices.centres, geometric);
    if (dist.empty())
        return {};

    std::vector<nyGeodesicArrangeRecord> records;
    records.reserve(size_t(m_quadrangleCount));
    for (int j = 0; j < m_quadrangleCount; ++j) {
        const nyV3d& c = vertices.centres.at(j);
        records.push_back(nyGeodesicArrangeRecord{
            c.x, c.y, c.z, float(dist[size_t(j)]),
            cornerValue(*vertices.quadrangles.at(j), values, valueCount)});
    }
    return records;
}

std::vector<nyGeodesicPlotRecord> nyGeodesicDistance::distancesFromQuadrangle(int source, int part)
{
    if (!m_net)
        return {};
    const QVector<qint32> positions = m_net->quadranglesOfPart(part);
    m_quadrangleCount = positions.size();
    if (positions.isEmpty())
        return {};
    const Vertices vertices = collect(positions);
    std::unique_ptr<nyQuadGraph> graph = buildGraph(vertices, 99999.0f);
    const std::vector<double> dist = graph->shortestPathsFrom(source, vertices.centres);
    if (dist.empty())
        return {};

    std::vector<nyGeodesicPlotRecord> records;
    records.reserve(size_t(m_quadrangleCount));
    for (int j = 0; j < m_quadrangleCount; ++j) {
        const nyV3d& c = vertices.centres.at(j);
        records.push_back(nyGeodesicPlotRecord{c.x, c.y, c.z, float(dist[size_t(j)])});
    }
    return records;
}
