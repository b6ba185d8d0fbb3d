#pragma once

#include "core/nyMotionGroup.h"
#include "solvers/nyFreePartModel.h"
#include "solvers/nyQuadraticProblem.h"

#include <array>
#include <vector>

// The contact problem of a net in which one part block (the free block) is not held in place
// and rests on another (the rigid block). Every rigid body of the free part is anchored at
// three base contacts whose two nodes are merged into one unknown; the body is first moved
// rigidly so that its base gaps close, the remaining problem is solved by the active-set
// method on the merged blocks, and a base that stays open or pulls is replaced, at most 30
// cycles. The solution left behind is the full displacement of every node: the elastic
// solution plus the rigid move of the free nodes.
//
// Node data come from the project model through nyFreePartModel (setModel); without a model
// the mode does nothing. The free block must directly follow the rigid block.
class nyQuadraticProblemFreePart : public nyQuadraticProblem
{
public:
    nyQuadraticProblemFreePart();
    ~nyQuadraticProblemFreePart() override;

    // The project model the mode reads (not owned); null stands for no open project.
    void setModel(const nyFreePartModel* model) { m_model = model; }
    // Stores a copy of the net's computed-node list: per problem node its net-node index.
    void setComputedNodes(const std::vector<int>& nodes);

    // Runs the mode on this problem: leaves the full displacement of all n nodes in m_solution
    // and the active set (in this problem's constraint numbering). The blocks keep their values.
    // The status tells a failure: the blocks do not fit the mode (nySTATUS_ASM_NOT_READY), the
    // last cycle's active-set run failed (its nySTATUS_ASM_ status), or the bases did not
    // settle within 30 cycles (nySTATUS_FREE_PARTS_NOT_CONVERGED, logged); the displacement of
    // the last cycle stays in every case but a non-finite one.
    void solveFreeParts(int netIndex);

    // --- Steps of the mode (public so that each can be checked on its own) ---

    // Rebuilds the rigid bodies and free groups from the model's motion groups: one body per
    // "Free" group, the members of the first "Rigid" group that the Free group also lists.
    void setupMotionBodies();
    // Sets m_pairOrientation: 1 where the constraint's first node is its free-side node (the
    // node of the free block, whatever block the other node lies in).
    void markFreeRigidPairs();
    // Smallest and largest squared distance between the free-side nodes of two qualifying
    // contacts of the body (2147483647 and 0 when there are fewer than two).
    void baseSpread(int body, double& smallest, double& largest) const;
    // Chooses three base contacts per rigid body. A body with fewer than three qualifying
    // contacts is removed with its free group (it is neither merged nor moved) and logged.
    void selectBaseContacts(std::vector<int>& baseList, std::vector<int>& slotList);
    // m_movedGaps := c, then moves every body rigidly so that its base gaps close, and appends
    // the trace to the solve's trace file (m_tracePath; none when empty).
    void moveRigidBodies(const std::vector<int>& baseList);
    // Copies the saved values into the problem's blocks.
    void restoreBlocks(const std::vector<nyDenseMatrix>& saved);
    // Reorders the rigid and free blocks so that the base nodes are the last of the rigid block
    // and the first of the free block in matching order, and merges their corner.
    void mergeBaseNodes(const std::vector<nyDenseMatrix>& saved, const std::vector<int>& slotList);
    // Index of a problem node among the reduced unknowns; -1 when it lies in no block.
    int reducedIndex(int node) const;
    // Factorises the merged blocks into fresh factors of order n'.
    void factorizeMerged();
    // Factorises and builds the reduced pairs, linear term and right-hand sides.
    void buildReducedProblem(const std::vector<int>& slotList);
    // True when every base presses and is closed (or no replacement exists: then the old base
    // is kept and the cycles stop); otherwise replaces the worst base and returns false.
    bool checkBaseContacts(std::vector<int>& slotList, std::vector<int>& baseList,
                           const std::vector<nyDenseMatrix>& saved);
    // Full displacement from the reduced solution plus the rigid moves; resets node orders.
    void finishFreeParts(const std::vector<int>& slotList);
    // The contact force of every constraint in m_multipliers, from the solution in m_solution
    // and the final active set and bases, for the write-back into the net.
    void storeContactForces();
    // (K x + f) of a problem node, x the solution, with the blocks the problem holds.
    double equilibriumTerm(int node) const;
    // True when the solution keeps every contact pair from interpenetrating (beyond the KKT
    // tolerance of the gaps); otherwise makes the status nySTATUS_KKT_VIOLATED, logs the
    // deepest pair with its parts and grid ids and returns false.
    bool checkContactPairs(int netIndex);

    // Free-side and rigid-side node of constraint i under its orientation.
    int freeSide(int i) const;
    int rigidSide(int i) const;
    // Block of a problem node from the cumulative block sizes; -1 beyond the last block.
    int blockOf(int node) const;
    // True when the free-side node of constraint i lies in the free block, carries a member of
    // the body, and the rigid-side node lies in the rigid block.
    bool qualifies(int constraint, int body) const;

    // --- Fields ---

    std::vector<unsigned char> m_pairOrientation;
    std::vector<nyMotionGroup> m_freeGroups;
    std::vector<nyMotionGroup> m_rigidBodies;
    std::vector<std::vector<int>> m_blockNodeOrder;
    std::vector<std::array<int, 2>> m_basePairs; // {rigid-side node, free-side node}
    std::vector<int> m_computedNodes;
    int m_reducedCapacity;
    int m_reducedSize;
    std::vector<nyNodePair> m_reducedPairs;
    std::vector<double> m_reducedLinear;
    std::vector<double> m_reducedRhs;
    std::vector<int> m_reducedConstraints; // original constraint of every reduced constraint
    int m_reducedConstraintCount;
    std::vector<double> m_movedGaps;
    int m_freeBlock;
    int m_rigidBlock;
    int m_basesPerBody;
    std::vector<int> m_finalBases; // base constraints of the last cycle of the last solve
    // The trace of the rigid moves: "moveAsRigidBody.txt" in the data folder, emptied at the
    // start of every solve; empty (no trace) without a data folder.
    QString m_tracePath;

protected:
    // Net-node data of problem node j (a default record when it has none).
    const nyFreePartNode& node(int j) const;
    // Reads the net-node data of every problem node from the model.
    void loadNodes();
    bool tagInGroup(int node, const nyMotionGroup& group) const;
    // Position of the node in its block's current order, with the block; false when none.
    bool nodePlace(int node, int& block, int& position) const;
    // Resets every block's node order to increasing order.
    void resetNodeOrders();
    // True when the node pair of constraint i is one of the current bases.
    bool isBaseConstraint(int i, const std::vector<int>& slotList) const;

    const nyFreePartModel* m_model;
    std::vector<nyFreePartNode> m_nodes;
    std::vector<int> m_blockOffsets;
};
