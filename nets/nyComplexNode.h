#pragma once

#include "core/nyV3d.h"

#include <QVector>
#include <QtGlobal>

class nyCalcNet;
class nyNetNode;

// Current gap of a pair for which no computation has given one.
constexpr float nyNoCurrentGap = -1.0f;
// Initial gap of a pair at a point outside every stencil cell.
constexpr float nyNoInitialGap = -5000.0f;
// Start of the searches for a largest value, and the "no value" answer of the pair queries.
constexpr float nyLowestValue = -3.4e38f;
// Start of the searches for a smallest value.
constexpr float nyHighestValue = 3.4e38f;

// One contact pair of a stack: two consecutive stacked nodes (indices into the scene's net-node
// table) with the current gap and the initial gap between them.
struct nyNodePairGap
{
    qint32 nodeA;
    qint32 nodeB;
    // Current (computed) gap; nyNoCurrentGap when none.
    float gap;
    // Initial gap; nyNoInitialGap when no value is known.
    float initialGap;
};

inline bool operator==(const nyNodePairGap& a, const nyNodePairGap& b)
{
    return a.nodeA == b.nodeA && a.nodeB == b.nodeB && a.gap == b.gap &&
           a.initialGap == b.initialGap;
}

// One contact point of a net: the coincident nodes of the stacked parts in stack order, with one
// gap record per consecutive pair. Kept by value in the scene's complex-node table. The node
// quantities are read from the net-node table of the scene that owns m_net; without a net every
// stacked node reads as missing.
//
// A missing stacked node (negative index) belongs to a fixed part: it does not move, so its
// tangential displacement counts as zero in the slip queries, and it holds no values, so the
// largest and smallest node quantities pass over it.
class nyComplexNode
{
public:
    // Index and sub-area -1, empty lists, no net.
    nyComplexNode() = default;

    // m_nodes[k]; -1 when k is outside the node list.
    int nodeAt(int k) const;
    // Appends to m_nodes.
    void appendNodeIndex(int node) { m_nodes.append(node); }
    // Appends to m_parts.
    void appendPartIndex(int part) { m_parts.append(part); }
    // A copy of m_parts.
    QVector<qint32> partIndices() const { return m_parts; }

    // Every pair of firstNode and secondNode, in either order, gets value as its initial gap
    // (initial true) or its current gap (initial false); the other gap is kept.
    void setPairGap(int firstNode, int secondNode, float value, bool initial);
    // Current gap of pair k; nothing when k is outside the pair list.
    void setCurrentGap(int k, float value);
    // Largest current gap over the pairs; nyLowestValue without pairs.
    float maxCurrentGap() const;
    // Position of the pair that joins the node of partA and the node of partB (either order),
    // taking the last occurrence of each part in m_parts; -1 when a part is not stacked or no
    // pair joins the two nodes.
    int pairIndexBetweenParts(int partA, int partB) const;

    // Tangential displacement of the node of part (first occurrence) less that of the node of
    // the first of otherParts that is stacked; the node's own tangential displacement when
    // otherParts is empty; the zero vector when part has no node or no other part is stacked.
    nyV3d tangentialSlip(int part, const QVector<qint32>& otherParts) const;
    // Largest (largest true) or smallest length of the difference of the tangential
    // displacements of the two nodes of a pair, over the pairs; nyLowestValue or
    // nyHighestValue without pairs.
    float extremeTangentialSlip(bool largest) const;
    // Value of a result quantity between the node of part and the nodes of otherParts: gap
    // sums (0, 1), relative tangential slip (2), the node's own quantity (3-11);
    // nyLowestValue when part has no node or none of otherParts is stacked; 0 for other
    // quantity numbers.
    float valueBetweenParts(int part, const QVector<qint32>& otherParts, int quantity) const;
    // Largest value of a result quantity 0-11 over the stack (gap sums for 0 and 1, with the
    // sum of initial gaps standing in while no current gap is computed); values below 1e-4 in
    // size become 0. 0 for other quantity numbers.
    float maxValue(int quantity) const;
    // Smallest value of a result quantity 0-11 over the stack; except for quantity 2, values
    // below 1e-4 in size and unset values (above 3.4e37) become 0. 0 for other quantity
    // numbers.
    float minValue(int quantity) const;
    // Puts every pair at the position of its first node in m_nodes, so that pair k joins nodes
    // k and k + 1; pairs that cannot be placed (first node not stacked, or the last one) are
    // dropped.
    void sortPairsByNodeOrder();

    // Own position in the scene's complex-node table; -1 when unset.
    qint32 m_index = -1;
    // Number of the sub-area group of the contact zone; -1 when unset.
    qint32 m_subAreaId = -1;
    // Node indices of the stacked nodes; a negative entry is a missing node.
    QVector<qint32> m_nodes;
    // Part index of each stacked node, parallel to m_nodes.
    QVector<qint32> m_parts;
    // Contact pairs of consecutive stacked nodes.
    QVector<nyNodePairGap> m_pairs;
    // Net that owns the complex node; not owned.
    nyCalcNet* m_net = nullptr;

private:
    // The node record at stack position k; null for a missing node or without a net.
    const nyNetNode* stackedNode(int k) const;
    // Tangential displacement of the node at stack position k; zero for a missing node.
    nyV3d tangentialDisplacementAt(int k) const;
};
