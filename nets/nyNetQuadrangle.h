#pragma once

#include <QSet>
#include <QVector>
#include <QtGlobal>

class nyCalcNet;

// One structured quadrangular patch of nodes of one part: a grid of m_redNodeCount nodes per
// row and m_blueNodeCount rows. Node j of m_nodes lies in column j mod m_redNodeCount and row
// j div m_redNodeCount; the first cell has its corners at positions 0, 1, m_redNodeCount + 1
// and m_redNodeCount, in that cyclic order. Owned by its net.
class nyNetQuadrangle
{
public:
    // Appends node to m_nodes unless it is already there.
    void addNode(int node);

    // Quadrangle id ("QuadrangleId" of the structure file); -1 when unset.
    qint32 m_id = -1;
    // Part index ("PartId").
    qint32 m_part = -1;
    // Nodes per row: "RedDivision" + 1.
    qint32 m_redNodeCount = 0;
    // Number of rows: "BlueDivision" + 1.
    qint32 m_blueNodeCount = 0;
    // The six values of "QuadLinks". Entries 5 and 6 (m_links[4], m_links[5]) name the
    // quadrangles of the neighbouring parts stacked on either side (negative = none), each
    // resolved to the first quadrangle of the owning net with that m_id; entries 1 to 4 are
    // kept as read.
    qint32 m_links[6] = {0, 0, 0, 0, 0, 0};
    // Node indices of the grid, row by row, each node once.
    QVector<qint32> m_nodes;
    // Owning net; not owned.
    nyCalcNet* m_net = nullptr;

private:
    // The members of m_nodes, so that a grid of many nodes is filled in linear time; rebuilt
    // when m_nodes was changed directly.
    QSet<qint32> m_nodeSet;
};
