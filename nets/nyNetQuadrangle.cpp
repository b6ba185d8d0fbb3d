/*
 * Appends each grid node once, testing membership in a set kept beside the node list.
 */
#include "nets/nyNetQuadrangle.h"

void nyNetQuadrangle::addNode(int node)
{
    // A size mismatch or a missing last node means m_nodes was changed directly, so the set is
    // rebuilt first.
    if (m_nodeSet.size() != m_nodes.size() ||
        (m_nodes.size() > 0 && !m_nodeSet.contains(m_nodes.last())))
        m_nodeSet = QSet<qint32>(m_nodes.cbegin(), m_nodes.cend());
    if (m_nodeSet.contains(node))
        return;
    m_nodes.append(node);
    m_nodeSet.insert(node);
}
