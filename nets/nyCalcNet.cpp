/*
 * Keeps a net's node and complex-node lists together with hash lookups that answer "first position
 * in the list" queries without scanning, and picks the computed nodes from the scene's
 * displacement mode and fixed parts. The lookups are filled lazily: each query first calls an
 * update step that indexes only the list positions added since the last call. It rebuilds from
 * scratch when the scene's key generation changes or the list got shorter. Nearest-node queries
 * use the search tree when there is one and fall back to a linear scan otherwise.
 */
#include "nets/nyCalcNet.h"

#include "nets/nyKdTreeSet.h"
#include "nets/nyNetModel.h"
#include "nets/nyNetQuadrangle.h"

#include <QSet>

nyCalcNet::~nyCalcNet()
{
    // The tree points into the copies: it goes first.
    delete m_searchTree;
    m_searchTree = nullptr;
    qDeleteAll(m_nodeCopies);
    m_nodeCopies.clear();
    qDeleteAll(m_quadrangles);
    m_quadrangles.clear();
    m_partMeshMaps.clear();
}

const nyNetNode* nyCalcNet::netNode(int i) const
{
    if (!m_scene || i < 0 || i >= m_scene->m_netNodes.size())
        return nullptr;
    return &m_scene->m_netNodes.at(i);
}

// Node list and its lookups.

void nyCalcNet::appendNode(int node)
{
    // Needs no index reset: earlier first positions stay first, and the next lookup indexes the
    // new tail.
    m_nodes.append(node);
}

void nyCalcNet::setNodes(const QVector<qint32>& nodes)
{
    m_nodes = nodes;
    m_nodeIndexedCount = 0;
    // Setting the count to 0 is not enough, because the hashes would keep the old list's entries.
    // The sentinel generation differs from the scene's, so the next update clears them.
    m_nodeIndexGeneration = ~quint64(0);
}

void nyCalcNet::indexNodePosition(int position) const
{
    // A node index the scene has no record for is left out of every lookup.
    const nyNetNode* n = netNode(m_nodes[position]);
    if (!n)
        return;
    // Positions are indexed in ascending order: the first one of a key stays.
    if (n->m_part < 0) {
        if (!m_firstNoPartById.contains(n->m_id))
            m_firstNoPartById.insert(n->m_id, position);
    }
    // Nodes of negative part are stored here as well, under their own negative part.
    const auto partId = qMakePair(n->m_part, n->m_id);
    if (!m_firstByPartId.contains(partId))
        m_firstByPartId.insert(partId, position);
    const nyNodeKey key = {n->m_subArea, n->m_part, n->m_id};
    if (!m_firstByKey.contains(key))
        m_firstByKey.insert(key, position);
}

void nyCalcNet::updateNodeIndex() const
{
    // Without a scene the generation is 0 and netNode finds nothing, so no position gets indexed.
    const quint64 generation = m_scene ? m_scene->m_netNodes.keyGeneration() : 0;
    // A list shorter than the indexed count was replaced or cut, so stale positions could point
    // past its end. Example: 10 indexed, 8 left, so everything is rebuilt.
    if (generation != m_nodeIndexGeneration || m_nodeIndexedCount > m_nodes.size()) {
        m_firstByPartId.clear();
        m_firstNoPartById.clear();
        m_firstByKey.clear();
        m_nodeIndexedCount = 0;
        m_nodeIndexGeneration = generation;
    }
    // Indexing in ascending position order is what makes "first inserted" equal "first in the
    // list".
    for (; m_nodeIndexedCount < m_nodes.size(); ++m_nodeIndexedCount)
        indexNodePosition(m_nodeIndexedCount);
}

int nyCalcNet::findNodeIndex(int part, int nodeId) const
{
    updateNodeIndex();
    // The first node with that id whose part is the one asked or negative.
    int position = m_firstNoPartById.value(nodeId, -1);
    if (part >= 0) {
        const int exact = m_firstByPartId.value(qMakePair(part, nodeId), -1);
        // The smaller position wins, as a scan from the start would find it. Example: a part-less
        // match at 5 and an exact match at 2 give position 2.
        if (exact >= 0 && (position < 0 || exact < position))
            position = exact;
    }
    // Returns the node index stored at that position, not the position.
    return position >= 0 ? m_nodes[position] : -1;
}

int nyCalcNet::findNodeInList(const QVector<qint32>& list, int nodeId, int part, int subArea) const
{
    // The same data pointer and size mean that list is m_nodes itself or a shared copy of it, so
    // the index answers. The result here is a position, as in the scan below.
    if (list.constData() == m_nodes.constData() && list.size() == m_nodes.size()) {
        updateNodeIndex();
        return m_firstByKey.value(nyNodeKey{subArea, part, nodeId}, -1);
    }
    for (int i = 0; i < list.size(); ++i) {
        const nyNetNode* n = netNode(list[i]);
        if (n && n->m_id == nodeId && n->m_part == part && n->m_subArea == subArea)
            return i;
    }
    return -1;
}

QVector<qint32> nyCalcNet::partNodeIndices(int part, bool dofs) const
{
    QVector<qint32> result;
    for (const qint32 i : m_nodes) {
        const nyNetNode* n = netNode(i);
        if (!n || n->m_part != part)
            continue;
        // With dofs, a 3-D node gives three entries in a row. Example: a 3-D node and a 2-D node
        // give i,i,i,j.
        const int copies = dofs && n->m_is3D ? 3 : 1;
        for (int c = 0; c < copies; ++c)
            result.append(i);
    }
    return result;
}

// Complex-node list and its lookup.

void nyCalcNet::appendComplexNode(int complexNode)
{
    m_complexNodes.append(complexNode);
}

void nyCalcNet::setComplexNodes(const QVector<qint32>& complexNodes)
{
    m_complexNodes = complexNodes;
    m_complexIndexedCount = 0;
    m_complexIndexGeneration = ~quint64(0);
}

void nyCalcNet::indexComplexPosition(int position) const
{
    const int c = m_complexNodes[position];
    // Reads m_scene unchecked. Its only caller, findComplexNodeOfNode, has already returned when
    // there is no scene.
    if (c < 0 || c >= m_scene->m_complexNodes.size())
        return;
    const nyComplexNode& stack = m_scene->m_complexNodes.at(c);
    for (const qint32 node : stack.m_nodes) {
        const auto key = qMakePair(stack.m_subAreaId, node);
        // Keys pair the stack's sub-area with node indices, the same kind of value that
        // findNodeIndex returns.
        if (!m_firstComplexBySubAreaNode.contains(key))
            m_firstComplexBySubAreaNode.insert(key, position);
    }
}

void nyCalcNet::updateComplexIndex() const
{
    const quint64 generation = m_scene->m_complexNodes.keyGeneration();
    if (generation != m_complexIndexGeneration || m_complexIndexedCount > m_complexNodes.size()) {
        m_firstComplexBySubAreaNode.clear();
        m_complexIndexedCount = 0;
        m_complexIndexGeneration = generation;
    }
    for (; m_complexIndexedCount < m_complexNodes.size(); ++m_complexIndexedCount)
        indexComplexPosition(m_complexIndexedCount);
}

int nyCalcNet::findComplexNodeOfNode(int subArea, int part, int nodeId) const
{
    if (!m_scene)
        return -1;
    const int n = findNodeIndex(part, nodeId);
    updateComplexIndex();
    // When no node matches, n is -1 and only a stack listing -1 would answer.
    return m_firstComplexBySubAreaNode.value(qMakePair(subArea, n), -1);
}

// Quadrangles.

void nyCalcNet::addQuadrangle(nyNetQuadrangle* quadrangle)
{
    m_quadrangles.append(quadrangle);
}

QVector<qint32> nyCalcNet::quadranglesOfPart(int part) const
{
    QVector<qint32> result;
    for (int i = 0; i < m_quadrangles.size(); ++i)
        if (m_quadrangles[i] && m_quadrangles[i]->m_part == part)
            result.append(i);
    return result;
}

// Computed nodes.

bool nyCalcNet::isFree(const nyNetNode& node, const QVector<qint32>& fixedParts,
                       bool absolute) const
{
    // In relative mode part 0 counts as free even when it is among the fixed parts.
    if (!absolute && node.m_part == 0)
        return true;
    return !fixedParts.contains(node.m_part);
}

QVector<nyNetNode> nyCalcNet::computedNodes() const
{
    QVector<nyNetNode> result;
    for (const qint32 i : computedNodeIndices(false))
        if (const nyNetNode* n = netNode(i))
            result.append(*n);
    return result;
}

QVector<qint32> nyCalcNet::computedNodeIndices(bool dofs) const
{
    if (!m_scene)
        return QVector<qint32>();
    const bool absolute = m_scene->netAbsoluteDisplacement();
    const QVector<qint32> fixedParts = m_scene->netFixedParts();
    // In this case every listed node counts once, so the list is returned as it is.
    if (!dofs && absolute && fixedParts.isEmpty())
        return m_nodes;

    QVector<qint32> result;
    result.reserve(m_nodes.size());
    for (const qint32 i : m_nodes) {
        const nyNetNode* n = netNode(i);
        if (!n)
            continue;
        // In relative mode without dofs, nodes of other parts are never appended, because the
        // branch below requires absolute.
        if (!absolute && n->m_part == 0) {
            // Relative: the nodes of part 0 once each, whatever their degrees of freedom.
            result.append(i);
            continue;
        }
        if (!dofs) {
            if (absolute && !fixedParts.contains(n->m_part))
                result.append(i);
            continue;
        }
        // Only the dofs branch reaches here, in either mode.
        if (fixedParts.contains(n->m_part))
            continue;
        const int copies = n->m_is3D ? 3 : 1;
        for (int c = 0; c < copies; ++c)
            result.append(i);
    }
    return result;
}

int nyCalcNet::nodeForceSide() const
{
    for (const qint32 i : computedNodeIndices(false))
        if (const nyNetNode* n = netNode(i))
            if (n->m_part == 0)
                return 0;
    return 1;
}

int nyCalcNet::computedNodeCount(bool dofs) const
{
    if (!m_scene)
        return 0;
    const bool absolute = m_scene->netAbsoluteDisplacement();
    const QVector<qint32> fixedParts = m_scene->netFixedParts();
    int count = 0;
    for (const qint32 i : m_nodes) {
        const nyNetNode* n = netNode(i);
        if (!n || !isFree(*n, fixedParts, absolute))
            continue;
        count += dofs && n->m_is3D ? 3 : 1;
    }
    // Relative mode without dofs halves the count, rounding down. Example: 7 free nodes give 3.
    if (!dofs && !absolute)
        return count / 2;
    return count;
}

// Nearest-node queries.

void nyCalcNet::buildSearchTree(int partCount)
{
    delete m_searchTree;
    m_searchTree = nullptr;
    qDeleteAll(m_nodeCopies);
    m_nodeCopies.clear();
    m_nodeCopies.reserve(m_nodes.size());
    for (const qint32 i : m_nodes) {
        // A node the scene lacks still gets a default copy, so the copies stay aligned with
        // m_nodes. m_sceneIndex maps each copy back to its node.
        nyNetNode* copy = new nyNetNode;
        if (const nyNetNode* n = netNode(i))
            *copy = *n;
        copy->m_sceneIndex = i;
        m_nodeCopies.append(copy);
    }
    // The tree points into m_nodeCopies, so the copies must exist first and must outlive the tree.
    m_searchTree = new nyKdTreeSet(partCount);
    m_searchTree->build(m_nodeCopies);
}

template <typename Accept>
int nyCalcNet::nearestNodeWhere(const nyV3d& p, int part, Accept accept) const
{
    int result = -1;
    float best = nyHighestValue;
    for (const qint32 i : m_nodes) {
        const nyNetNode* n = netNode(i);
        if (!n || n->m_part != part || !accept(i, *n))
            continue;
        const float d = nyKdTreeDistance(p, n->m_position);
        // Strict comparison keeps the first node in net order among equal distances.
        if (d < best) {
            best = d;
            result = i;
        }
    }
    return result;
}

int nyCalcNet::nearestNode(const nyV3d& p, int part) const
{
    if (m_searchTree)
        if (const nyNetNode* n = m_searchTree->nearest(p, part))
            return n->m_sceneIndex;
    // No tree, or a part the tree has no slot for: search the nodes one by one.
    return nearestNodeWhere(p, part, [](qint32, const nyNetNode&) { return true; });
}

int nyCalcNet::nearestCandidateNode(const nyV3d& p, int part, const QVector<qint32>& candidates,
                                    int subArea) const
{
    if (candidates.isEmpty())
        return -1;
    // The set gives constant-time membership for each scanned node.
    const QSet<qint32> allowed(candidates.cbegin(), candidates.cend());
    return nearestNodeWhere(p, part, [&](qint32 i, const nyNetNode& n) {
        // A subArea of -1 accepts every sub-area.
        return allowed.contains(i) && (subArea == -1 || n.m_subArea == subArea);
    });
}

QVector<qint32> nyCalcNet::nearestNodesWithGap(int count, const nyV3d& p, int part,
                                               int pairIndex) const
{
    QVector<qint32> result;
    if (!m_scene)
        return result;
    // 1. Candidates: the computed nodes.
    QVector<qint32> candidates = computedNodeIndices(false);
    // 2. count + 1 rounds, each taking the nearest remaining candidate.
    for (int round = 0; round <= count; ++round) {
        const int b = nearestCandidateNode(p, part, candidates, -1);
        if (b < 0)
            break;
        const int c = m_scene->complexNodeIndexOfNode(b, m_index);
        if (c >= 0) {
            const nyComplexNode& stack = m_scene->m_complexNodes.at(c);
            // A node is kept only when its complex node in this net has that pair with a known
            // initial gap.
            if (pairIndex >= 0 && pairIndex < stack.m_pairs.size() &&
                stack.m_pairs[pairIndex].initialGap != nyNoInitialGap)
                result.append(b);
        }
        // removeAll also drops any duplicate entries of the same node, so it cannot come back in a
        // later round.
        candidates.removeAll(b);
    }
    return result;
}
