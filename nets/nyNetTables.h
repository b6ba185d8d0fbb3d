#pragma once

#include "nets/nyComplexNode.h"
#include "nets/nyNetNode.h"

#include <QHash>
#include <QVector>
#include <QtGlobal>

// Key of the node lookups: sub-area (tag), part index and node id.
struct nyNodeKey
{
    qint32 subArea;
    qint32 part;
    qint32 id;
};

inline bool operator==(const nyNodeKey& a, const nyNodeKey& b)
{
    return a.subArea == b.subArea && a.part == b.part && a.id == b.id;
}

inline uint qHash(const nyNodeKey& k, uint seed = 0)
{
    return qHash(qMakePair(qMakePair(k.subArea, k.part), k.id), seed);
}

// The scene-wide net-node table: the node records by value, in index order, with lookups by id
// and by (part, id) that answer the first record in table order, as a search from the start
// would, in constant time. Records are read in place and changed by replacing them whole, so
// that the lookups stay current; appending may move the records.
class nyNetNodeTable
{
public:
    int size() const { return m_records.size(); }
    int count() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    // Record i; i must be valid.
    const nyNetNode& at(int i) const { return m_records.at(i); }
    const nyNetNode& operator[](int i) const { return m_records.at(i); }
    QVector<nyNetNode>::const_iterator begin() const { return m_records.cbegin(); }
    QVector<nyNetNode>::const_iterator end() const { return m_records.cend(); }
    // All records, in index order.
    const QVector<nyNetNode>& records() const { return m_records; }

    // Appends a record; returns its index.
    int append(const nyNetNode& node);
    // Replaces record i (i must be valid).
    void replace(int i, const nyNetNode& node);
    // Appends complexNode to the complex-node list of record node (node must be valid).
    void appendComplexNode(int node, int complexNode);
    void reserve(int size) { m_records.reserve(size); }
    // Removes every record.
    void clear();

    // Index of the first record with that node id; -1 when none.
    int findById(int id) const;
    // Index of the first record with that part index and node id; -1 when none.
    int find(int part, int id) const;

    // Rises whenever the id, part or sub-area of an existing record changes, so that indexes
    // built over the records elsewhere know they must be rebuilt.
    quint64 keyGeneration() const { return m_keyGeneration; }

private:
    void rebuildIndex() const;
    void indexRecord(int i) const;

    QVector<nyNetNode> m_records;
    quint64 m_keyGeneration = 0;
    // First index per id and per (part, id); rebuilt on first use after a key change.
    mutable QHash<qint32, qint32> m_firstById;
    mutable QHash<QPair<qint32, qint32>, qint32> m_firstByPartId;
    mutable bool m_indexValid = true;
};

// The scene-wide complex-node table: the records by value, in index order, with a lookup of the
// first complex node of a sub-area that holds a given node. Records are changed by replacing
// them whole; appending may move the records.
class nyComplexNodeTable
{
public:
    int size() const { return m_records.size(); }
    int count() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    // Record i; i must be valid.
    const nyComplexNode& at(int i) const { return m_records.at(i); }
    const nyComplexNode& operator[](int i) const { return m_records.at(i); }
    QVector<nyComplexNode>::const_iterator begin() const { return m_records.cbegin(); }
    QVector<nyComplexNode>::const_iterator end() const { return m_records.cend(); }
    // All records, in index order.
    const QVector<nyComplexNode>& records() const { return m_records; }

    // Appends a record; returns its index.
    int append(const nyComplexNode& node);
    // Replaces record i (i must be valid).
    void replace(int i, const nyComplexNode& node);
    void reserve(int size) { m_records.reserve(size); }
    // Removes every record.
    void clear();

    // Index of the first record whose sub-area is subArea and whose node list holds node
    // (exactly; -1 finds a stack with a missing node written as -1); -1 when none.
    int findHolding(int subArea, int node) const;

    // Rises whenever the sub-area or the node list of an existing record changes.
    quint64 keyGeneration() const { return m_keyGeneration; }

private:
    void rebuildIndex() const;
    void indexRecord(int i) const;

    QVector<nyComplexNode> m_records;
    quint64 m_keyGeneration = 0;
    // First index per (sub-area, node); rebuilt on first use after a key change.
    mutable QHash<QPair<qint32, qint32>, qint32> m_firstBySubAreaNode;
    mutable bool m_indexValid = true;
};
