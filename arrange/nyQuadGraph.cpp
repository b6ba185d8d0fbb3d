#include "arrange/nyQuadGraph.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>

nyQuadGraph::nyQuadGraph(int n) : m_lists(size_t(qMax(n, 0))) {}

bool nyQuadGraph::hasEdge(int u, int v) const
{
    if (u < 0 || u >= vertexCount())
        return false;
    for (const Edge& e : m_lists[size_t(u)])
        if (e.neighbour == v)
            return true;
    return false;
}

void nyQuadGraph::addEdge(int u, int v, double weight)
{
    const int n = vertexCount();
    if (u < 0 || v < 0 || u >= n || v >= n || u == v || hasEdge(u, v))
        return;
    m_lists[size_t(u)].push_back(Edge{v, weight});
    m_lists[size_t(v)].push_back(Edge{u, weight});
}

float nyQuadGraph::centreDistance(const nyV3d& a, const nyV3d& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::vector<double> nyQuadGraph::shortestPaths(int source, const QVector<nyV3d>& centres,
                                               bool geometric)
{
    Q_UNUSED(geometric);
    return distances(source, centres, 20.0);
}

std::vector<double> nyQuadGraph::shortestPathsFrom(int source, const QVector<nyV3d>& centres)
{
    return distances(source, centres, 3.0);
}

void nyQuadGraph::connectFrom(int source, const QVector<nyV3d>& centres, double factor)
{
    const int n = vertexCount();
    std::vector<char> reached(size_t(n), 0);
    std::vector<int> order;
    order.reserve(size_t(n));
    reached[size_t(source)] = 1;
    order.push_back(source);
    for (;;) {
        // Breadth first over the edges, the repair edges of earlier passes included.
        for (size_t i = 0; i < order.size(); ++i)
            for (const Edge& e : m_lists[size_t(order[i])])
                if (!reached[size_t(e.neighbour)]) {
                    reached[size_t(e.neighbour)] = 1;
                    order.push_back(e.neighbour);
                }
        if (int(order.size()) == n)
            return;

        // m = min d(p, u) over reached p and unreached u.
        float m = FLT_MAX;
        for (const int p : order)
            for (int u = 0; u < n; ++u)
                if (!reached[size_t(u)])
                    m = qMin(m, centreDistance(centres.at(p), centres.at(u)));
        // Join every pair closer than factor * m. The closest pairs themselves always get an
        // edge, so that coinciding centres (m = 0) or non-finite ones cannot stall the repair.
        bool joined = false;
        for (const int p : order)
            for (int u = 0; u < n; ++u) {
                if (reached[size_t(u)])
                    continue;
                const float d = centreDistance(centres.at(p), centres.at(u));
                if (factor * m > d || d <= m) {
                    addEdge(p, u, d);
                    joined = true;
                }
            }
        if (!joined) {
            // Only non-finite centres are left: join them to the source so the loop ends.
            for (int u = 0; u < n; ++u)
                if (!reached[size_t(u)])
                    addEdge(source, u, centreDistance(centres.at(source), centres.at(u)));
        }
    }
}

std::vector<double> nyQuadGraph::distances(int source, const QVector<nyV3d>& centres,
                                           double factor)
{
    const int n = vertexCount();
    if (source < 0 || source >= n || centres.size() < n)
        return std::vector<double>();
    connectFrom(source, centres, factor);

    // Dijkstra over a binary min-heap of (distance, vertex), ordered by distance, then vertex;
    // outdated pairs stay in the heap and relax nothing when popped.
    std::vector<double> dist(size_t(n), DBL_MAX);
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    dist[size_t(source)] = 0.0;
    heap.push(Entry(0.0, source));
    while (!heap.empty()) {
        const int u = heap.top().second;
        heap.pop();
        for (const Edge& e : m_lists[size_t(u)]) {
            const double candidate = dist[size_t(u)] + e.weight;
            if (candidate < dist[size_t(e.neighbour)]) {
                dist[size_t(e.neighbour)] = candidate;
                heap.push(Entry(candidate, e.neighbour));
            }
        }
    }
    return dist;
}
