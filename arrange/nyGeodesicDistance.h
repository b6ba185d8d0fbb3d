#pragma once

#include "core/nyV3d.h"

#include <QVector>
#include <QtGlobal>

#include <memory>
#include <vector>

class QWidget;
class nyCalcNet;
class nyNetModel;
class nyNetQuadrangle;
class nyQuadGraph;

// A caller's value at one scene net node; only the value is read.
struct nyNodeValue
{
    qint32 tag;
    float value;
};

// One quadrangle of the arrangement's result: its centre, its distance from the source and the
// mean of the caller's values at its four outer corners.
struct nyGeodesicArrangeRecord
{
    float x, y, z;
    float distance;
    float cornerValue;
};

// One quadrangle of the distance plot's result: its centre and its distance from the source.
struct nyGeodesicPlotRecord
{
    float x, y, z;
    float distance;
};

// Distances along the contact surface between the quadrangles of one part on the model's
// current computation net: each quadrangle is a vertex at its centre, neighbours are joined by
// the straight distance between centres, and Dijkstra runs from one source quadrangle. The
// arrangement keeps its graph between calls; the plot builds and drops its own.
class nyGeodesicDistance
{
public:
    // Works on the model's current net as it is now; message boxes are parented to the main
    // window of the application services. The model is not owned and must outlive this.
    explicit nyGeodesicDistance(const nyNetModel* scene);
    ~nyGeodesicDistance();
    nyGeodesicDistance(const nyGeodesicDistance&) = delete;
    nyGeodesicDistance& operator=(const nyGeodesicDistance&) = delete;

    // Distances for the arrangement from source vertex over the quadrangles of part (those of
    // part 1 when part has none). values holds valueCount records indexed by scene net-node
    // index. mode 1 builds a new graph and computes, mode 0 computes on the graph kept from the
    // last mode-1 call, mode 2 releases the kept graph. One record per quadrangle in the net's
    // order; empty in mode 2, in mode 0 without a fitting kept graph, for a source out of range,
    // and after the "Error" warning when neither part has quadrangles.
    std::vector<nyGeodesicArrangeRecord> distancesForArrangement(int source,
                                                                 const nyNodeValue* values,
                                                                 int valueCount, bool geometric,
                                                                 int part, int mode);
    // Distances for the view's plot from source vertex over the quadrangles of part, on a graph
    // of its own. Empty when the part has no quadrangles or source is out of range.
    std::vector<nyGeodesicPlotRecord> distancesFromQuadrangle(int source, int part);

    // The graph kept for the arrangement; null before a mode-1 call and after mode 2.
    const nyQuadGraph* keptGraph() const { return m_graph.get(); }
    // Number of quadrangles of the last call.
    int quadrangleCount() const { return m_quadrangleCount; }

private:
    // The quadrangles of one call: their net positions, centres and links resolved to vertices.
    struct Vertices
    {
        QVector<const nyNetQuadrangle*> quadrangles;
        QVector<nyV3d> centres;
        QVector<bool> usable;
    };

    Vertices collect(const QVector<qint32>& positions) const;
    // Builds the graph of the vertices with reference length L.
    std::unique_ptr<nyQuadGraph> buildGraph(const Vertices& vertices, float referenceLength) const;
    float cornerValue(const nyNetQuadrangle& q, const nyNodeValue* values, int valueCount) const;

    std::unique_ptr<nyQuadGraph> m_graph;
    QWidget* m_mainWindow = nullptr;
    const nyNetModel* m_scene = nullptr;
    const nyCalcNet* m_net = nullptr;
    int m_quadrangleCount = 0;
};
