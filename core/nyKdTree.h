#pragma once

#include "core/nyBoundingBox.h"
#include "core/nyV3d.h"

#include <QVector>
#include <QtGlobal>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

// Kd-trees for nearest-node search: one tree per part over that part's points. The trees hold
// pointers to the owner's records, read only their position and part index, and never change
// them; the records must neither move nor be freed while a tree exists.
//
// The trees are templates over the point record so that this folder needs no record of the
// subsystems above it. A point type is made usable by specialising nyKdTreePointTraits with
//     static const nyV3d& position(const Point&);  // position in model coordinates
//     static int part(const Point&);               // part index; negative for no part
template <class Point> struct nyKdTreePointTraits;

// Points nearer than this to a split plane stay in the node that was split; two distances that
// differ by less are equal for the search.
constexpr double nyKdTreeTolerance = 1e-6;
// A node with fewer points is a leaf.
constexpr int nyKdTreeLeafSize = 20;
// Nodes at this depth are never split.
constexpr int nyKdTreeMaxDepth = 30;
// Candidate split planes tested across a node's box.
constexpr int nyKdTreeSplitCandidates = 14;

// Coordinate of v on axis 0 (x), 1 (y) or 2 (z).
inline float nyKdTreeCoordinate(const nyV3d& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Distance |q - p| in single precision (differences, squares, their sum, square root).
inline float nyKdTreeDistance(const nyV3d& q, const nyV3d& p)
{
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    const float dz = q.z - p.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// State of one nearest query: the best distance so far and the first candidate at it. The
// candidates met later at (nearly) the same distance never become the answer, so only the first
// is kept and the query allocates nothing.
template <class Point> struct nyKdTreeQuery
{
    nyV3d point;
    bool hasBest = false;
    float best = 0.0f;
    Point* first = nullptr;
};

template <class Point> class nyKdTreeNodeOf
{
public:
    using Traits = nyKdTreePointTraits<Point>;

    nyKdTreeNodeOf(nyKdTreeNodeOf* parentNode, int nodeDepth) : parent(parentNode), depth(nodeDepth)
    {
    }
    nyKdTreeNodeOf(const nyKdTreeNodeOf&) = delete;
    nyKdTreeNodeOf& operator=(const nyKdTreeNodeOf&) = delete;
    // Deletes the children depth first and empties the list; the points are not owned.
    ~nyKdTreeNodeOf()
    {
        left.reset();
        right.reset();
        points.clear();
    }

    // Appends p and grows the box to hold it (the box becomes p alone while it is empty).
    void addPoint(Point* p)
    {
        points.append(p);
        const nyV3d& v = Traits::position(*p);
        if (box.maxX >= box.minX && box.maxY >= box.minY && box.maxZ >= box.minZ) {
            box.extend(v);
        } else {
            box.minX = box.maxX = v.x;
            box.minY = box.maxY = v.y;
            box.minZ = box.maxZ = v.z;
        }
    }

    // Splits the subtree: a node of at least nyKdTreeLeafSize points below nyKdTreeMaxDepth
    // that has no children yet chooses its plane and hands every point farther than the
    // tolerance from it to a child. Recursive on left children, a loop on right children.
    void split()
    {
        for (nyKdTreeNodeOf* node = this; node; node = node->right.get()) {
            if (node->points.size() < nyKdTreeLeafSize || node->depth >= nyKdTreeMaxDepth)
                return;
            if (!node->left && !node->right)
                node->distributePoints();
            if (node->left)
                node->left->split();
        }
    }

    // Chooses splitAxis (the longest box extent, the earlier axis among equals) and splitValue
    // (of 14 planes evenly spaced across the box, the one with the smallest absolute balance of
    // points on or above it against points below it; the first among equals).
    void chooseSplit()
    {
        const float extents[3] = {std::fabs(box.maxX - box.minX), std::fabs(box.maxY - box.minY),
                                  std::fabs(box.maxZ - box.minZ)};
        const float minimums[3] = {box.minX, box.minY, box.minZ};
        int axis = 0;
        if (extents[1] > extents[0])
            axis = 1;
        if (extents[2] > extents[axis])
            axis = 2;

        const double step = extents[axis] / 15.0;
        double candidate = minimums[axis];
        int bestBalance = 0;
        float bestValue = 0.0f;
        for (int k = 1; k <= nyKdTreeSplitCandidates; ++k) {
            // c = minimum + k * step, accumulated step by step.
            candidate += step;
            const float c = float(candidate);
            int balance = 0;
            for (const Point* p : qAsConst(points)) {
                const double d = double(nyKdTreeCoordinate(Traits::position(*p), axis)) - c;
                balance += d >= -nyKdTreeTolerance ? 1 : -1;
            }
            if (k == 1 || std::abs(balance) < bestBalance) {
                bestBalance = std::abs(balance);
                bestValue = c;
            }
        }
        splitAxis = qint8(axis);
        splitValue = bestValue;
    }

    // Walks one path from this node down, the side of each plane that q lies on; true when a
    // point nearer than the tolerance ended the query at once.
    bool descendSearch(nyKdTreeQuery<Point>& query) const
    {
        for (const nyKdTreeNodeOf* node = this; node;) {
            for (Point* p : node->points) {
                const float dist = nyKdTreeDistance(query.point, Traits::position(*p));
                if (!query.hasBest || dist < query.best) {
                    query.hasBest = true;
                    query.best = dist;
                    query.first = p;
                }
                if (dist < nyKdTreeTolerance)
                    return true;
            }
            const double d =
                double(nyKdTreeCoordinate(query.point, node->splitAxis)) - splitOf(node);
            node = d < -nyKdTreeTolerance ? node->left.get() : node->right.get();
        }
        return false;
    }

    // Searches the subtree in the order own points, right subtree, left subtree, replacing the
    // candidate only by a strictly nearer point. A side is skipped only when no point on it can
    // be strictly nearer than the best distance, so the answer is that of the full walk.
    void fullSearch(nyKdTreeQuery<Point>& query) const
    {
        for (const nyKdTreeNodeOf* node = this; node; node = node->left.get()) {
            for (Point* p : node->points) {
                const float dist = nyKdTreeDistance(query.point, Traits::position(*p));
                if (dist < query.best) {
                    query.best = dist;
                    query.first = p;
                }
            }
            const float q = nyKdTreeCoordinate(query.point, node->splitAxis);
            // Right points lie above the plane: e = (q + best) - splitValue.
            const double e = double(float(q + query.best)) - splitOf(node);
            if (e >= -nyKdTreeTolerance && node->right)
                node->right->fullSearch(query);
            // Left points lie more than the tolerance below the plane, so they are at least
            // q - splitValue away; the factor covers the rounding of the float distance.
            if ((double(q) - splitOf(node)) * (1.0 - 1e-6) >= double(query.best))
                return;
        }
    }

    // The node above; null at the root.
    nyKdTreeNodeOf* parent = nullptr;
    // Child on the low side of the plane; null until created.
    std::unique_ptr<nyKdTreeNodeOf> left;
    // Child on the high side of the plane; null until created.
    std::unique_ptr<nyKdTreeNodeOf> right;
    // Box of every point ever added to the node; not shrunk when points move to children.
    nyBoundingBox box;
    // 0 at the root, the parent's depth + 1 below.
    int depth = 0;
    // The points held by the node in insertion order; after a split, those on its plane.
    QVector<Point*> points;
    // 0 x, 1 y, 2 z; 0 until the node is split.
    qint8 splitAxis = 0;
    // Coordinate of the split plane on splitAxis; 0 until the node is split.
    float splitValue = 0.0f;

private:
    static double splitOf(const nyKdTreeNodeOf* node) { return double(node->splitValue); }

    // Chooses the plane and moves every point farther than the tolerance from it to a child.
    void distributePoints()
    {
        chooseSplit();
        QVector<Point*> kept;
        for (Point* p : qAsConst(points)) {
            const double d =
                double(nyKdTreeCoordinate(Traits::position(*p), splitAxis)) - double(splitValue);
            if (d > nyKdTreeTolerance)
                child(right).addPoint(p);
            else if (d < -nyKdTreeTolerance)
                child(left).addPoint(p);
            else
                kept.append(p);
        }
        points.swap(kept);
    }

    nyKdTreeNodeOf& child(std::unique_ptr<nyKdTreeNodeOf>& slot)
    {
        if (!slot)
            slot.reset(new nyKdTreeNodeOf(this, depth + 1));
        return *slot;
    }
};

// One kd-tree over the points of one part.
template <class Point> class nyKdTreeOf
{
public:
    // Adds p to the root, creating the root on first use.
    void insert(Point* p)
    {
        if (!root)
            root.reset(new nyKdTreeNodeOf<Point>(nullptr, 0));
        root->addPoint(p);
    }

    // Null until the first point is inserted.
    std::unique_ptr<nyKdTreeNodeOf<Point>> root;
};

// One slot per part: each slot is empty or owns the kd-tree of that part's points. The number
// of slots is fixed at construction.
template <class Point> class nyKdTreeSetOf
{
public:
    using Traits = nyKdTreePointTraits<Point>;

    explicit nyKdTreeSetOf(int partCount) : m_trees(size_t(qMax(0, partCount))) {}
    nyKdTreeSetOf(const nyKdTreeSetOf&) = delete;
    nyKdTreeSetOf& operator=(const nyKdTreeSetOf&) = delete;
    // Deletes every tree; the points are untouched.
    ~nyKdTreeSetOf() = default;

    // Deletes the old trees and builds one tree per part from the list, in list order; null
    // entries and entries whose part index has no slot are skipped.
    void build(const QVector<Point*>& nodes)
    {
        for (auto& tree : m_trees)
            tree.reset();
        for (Point* p : nodes) {
            if (!p)
                continue;
            const int part = Traits::part(*p);
            if (part < 0 || part >= slotCount())
                continue;
            auto& tree = m_trees[size_t(part)];
            if (!tree)
                tree.reset(new nyKdTreeOf<Point>);
            tree->insert(p);
        }
        for (auto& tree : m_trees)
            if (tree && tree->root)
                tree->root->split();
    }

    // The point of the given part nearest to q: the one at the smallest distance, the first met
    // among equal distances, or one nearer than the tolerance met on the way down. Null when
    // the part has no slot or no points.
    Point* nearest(const nyV3d& q, int part) const
    {
        const nyKdTreeOf<Point>* tree = this->tree(part);
        if (!tree || !tree->root)
            return nullptr;
        nyKdTreeQuery<Point> query;
        query.point = q;
        if (!tree->root->descendSearch(query) && query.first)
            tree->root->fullSearch(query);
        return query.first;
    }

    // Number of slots (parts).
    int slotCount() const { return int(m_trees.size()); }
    // The tree of a part; null for an empty slot or a part index without a slot.
    const nyKdTreeOf<Point>* tree(int part) const
    {
        return part >= 0 && part < slotCount() ? m_trees[size_t(part)].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<nyKdTreeOf<Point>>> m_trees;
};
