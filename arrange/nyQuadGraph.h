#pragma once

#include "core/nyV3d.h"

#include <QVector>
#include <QtGlobal>

#include <vector>

// Undirected weighted graph over the quadrangles of one part of a net: vertex j stands for the
// j-th quadrangle of the caller's list, an edge joins neighbouring quadrangles and weighs the
// straight distance between their centres. Every edge is kept in both ends' lists, new edges
// at the end of a list.
class nyQuadGraph
{
public:
    // One edge record of a vertex's list.
    struct Edge
    {
        qint32 neighbour;
        double weight;
    };

    // A graph of n vertices without edges (n below 0 counts as 0).
    explicit nyQuadGraph(int n);

    int vertexCount() const { return int(m_lists.size()); }
    // The edges of vertex u in the order they were added; u must be valid.
    const std::vector<Edge>& edges(int u) const { return m_lists[size_t(u)]; }
    // True when u's list holds v.
    bool hasEdge(int u, int v) const;

    // Joins u and v by an edge of that weight; nothing when either is out of range, when u
    // equals v or when the edge exists already.
    void addEdge(int u, int v, double weight);

    // Distances from source over the graph for the arrangement (repair factor 20). The
    // geometric flag is always true here (distances in three dimensions) and is accepted for the
    // callers' sake. One entry per vertex; empty when source is out of range or centres has
    // fewer entries than there are vertices.
    std::vector<double> shortestPaths(int source, const QVector<nyV3d>& centres, bool geometric);
    // The same for the distance plot (repair factor 3).
    std::vector<double> shortestPathsFrom(int source, const QVector<nyV3d>& centres);

    // Straight distance between two centres, computed in single precision.
    static float centreDistance(const nyV3d& a, const nyV3d& b);

private:
    // Joins the parts of the graph that source cannot reach, then runs Dijkstra.
    std::vector<double> distances(int source, const QVector<nyV3d>& centres, double factor);
    // Adds repair edges until every vertex is reachable from source: while some vertex is
    // unreached, with m the smallest centre distance between a reached and an unreached vertex,
    // every reached p and unreached u with factor * m > d(p, u) are joined. The edges stay.
    void connectFrom(int source, const QVector<nyV3d>& centres, double factor);

    std::vector<std::vector<Edge>> m_lists;
};
