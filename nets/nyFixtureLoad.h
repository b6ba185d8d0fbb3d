#pragma once

#include <QVector>
#include <QtGlobal>

// Where one fixture's load went on a net: the loaded net nodes (indices into the scene's
// net-node table) in the order they were loaded, with one weight each. An empty node list means
// that no node took the load. Kept by value.
struct nyFixtureLoad
{
    // Record id; -1 for the records of the fixture mapping.
    qint32 m_id = -1;
    // Loaded nodes in loading order.
    QVector<int> m_nodes;
    // One weight per loaded node; its meaning depends on the mapping method that made it.
    QVector<double> m_weights;

    // True when no node took the load.
    bool isEmpty() const { return m_nodes.isEmpty(); }
};
