/*
 * Keeps the hash lookups of the net-node and complex-node tables in step with their records,
 * lazily. While the index is valid, an append indexes the new record at once. A replace that
 * changes a key field raises the key generation and marks the index invalid, and the next lookup
 * rebuilds it from all records in order. indexRecord only inserts keys not yet present, so each
 * lookup answers the lowest index holding the key.
 */
#include "nets/nyNetTables.h"

// Net-node table.

int nyNetNodeTable::append(const nyNetNode& node)
{
    m_records.append(node);
    const int i = m_records.size() - 1;
    // An appended duplicate key has the highest index, so the earlier record keeps the key.
    if (m_indexValid)
        indexRecord(i);
    return i;
}

void nyNetNodeTable::replace(int i, const nyNetNode& node)
{
    const nyNetNode& old = m_records.at(i);
    // A sub-area change invalidates as well, although neither lookup uses the sub-area, so the
    // generation rises for it too.
    const bool keyChanged =
        old.m_id != node.m_id || old.m_part != node.m_part || old.m_subArea != node.m_subArea;
    m_records[i] = node;
    if (keyChanged) {
        ++m_keyGeneration;
        m_indexValid = false;
    }
}

// The complex-node list is not a key, so neither the generation nor the index changes.
void nyNetNodeTable::appendComplexNode(int node, int complexNode)
{
    m_records[node].m_complexNodes.append(complexNode);
}

void nyNetNodeTable::clear()
{
    m_records.clear();
    ++m_keyGeneration;
    m_firstById.clear();
    m_firstByPartId.clear();
    // The empty index of an empty table is valid, so appends after a clear are indexed directly.
    m_indexValid = true;
}

int nyNetNodeTable::findById(int id) const
{
    if (!m_indexValid)
        rebuildIndex();
    return m_firstById.value(id, -1);
}

int nyNetNodeTable::find(int part, int id) const
{
    if (!m_indexValid)
        rebuildIndex();
    return m_firstByPartId.value(qMakePair(part, id), -1);
}

void nyNetNodeTable::indexRecord(int i) const
{
    const nyNetNode& n = m_records.at(i);
    // Records are indexed in ascending order: the first one of a key stays.
    if (!m_firstById.contains(n.m_id))
        m_firstById.insert(n.m_id, i);
    const auto partId = qMakePair(n.m_part, n.m_id);
    if (!m_firstByPartId.contains(partId))
        m_firstByPartId.insert(partId, i);
}

void nyNetNodeTable::rebuildIndex() const
{
    m_firstById.clear();
    m_firstByPartId.clear();
    m_firstById.reserve(m_records.size());
    m_firstByPartId.reserve(m_records.size());
    for (int i = 0; i < m_records.size(); ++i)
        indexRecord(i);
    m_indexValid = true;
}

// Complex-node table.

int nyComplexNodeTable::append(const nyComplexNode& node)
{
    m_records.append(node);
    const int i = m_records.size() - 1;
    if (m_indexValid)
        indexRecord(i);
    return i;
}

void nyComplexNodeTable::replace(int i, const nyComplexNode& node)
{
    const nyComplexNode& old = m_records.at(i);
    // The whole node list is compared, so a reordered list also counts as a key change.
    const bool keyChanged = old.m_subAreaId != node.m_subAreaId || old.m_nodes != node.m_nodes;
    m_records[i] = node;
    if (keyChanged) {
        ++m_keyGeneration;
        m_indexValid = false;
    }
}

void nyComplexNodeTable::clear()
{
    m_records.clear();
    ++m_keyGeneration;
    m_firstBySubAreaNode.clear();
    m_indexValid = true;
}

int nyComplexNodeTable::findHolding(int subArea, int node) const
{
    if (!m_indexValid)
        rebuildIndex();
    return m_firstBySubAreaNode.value(qMakePair(subArea, node), -1);
}

void nyComplexNodeTable::indexRecord(int i) const
{
    const nyComplexNode& c = m_records.at(i);
    // Each entry of the list gets its own key, including -1 for a missing node.
    for (const qint32 node : c.m_nodes) {
        const auto key = qMakePair(c.m_subAreaId, node);
        if (!m_firstBySubAreaNode.contains(key))
            m_firstBySubAreaNode.insert(key, i);
    }
}

void nyComplexNodeTable::rebuildIndex() const
{
    m_firstBySubAreaNode.clear();
    m_firstBySubAreaNode.reserve(m_records.size() * 2);
    for (int i = 0; i < m_records.size(); ++i)
        indexRecord(i);
    m_indexValid = true;
}
