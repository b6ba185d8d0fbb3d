#pragma once

#include "core/nyV3d.h"
#include "solvers/nyDenseMatrix.h"
#include "solvers/nyNodePair.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <vector>

class nyRunOutput;

class nyCalcNet;
class nyComplexNode;
class nyComplexNodeTable;
class nyHoleTerm;
struct nyHoleClearance;
class nyNetModel;
class nyQuadraticProblem;

// One solver-test configuration of the "Test solvers" page: the problem type (nyProblemType),
// the method (nySolverMethod) and the relative flag (a relative configuration has type 0).
struct nySolverTestConfig
{
    qint32 problemType = 0;
    qint32 method = 0;
    bool relative = false;

    bool operator==(const nySolverTestConfig& o) const
    {
        return problemType == o.problemType && method == o.method && relative == o.relative;
    }
};

// The values of a part's nodes on one net from before the first removal of its rigid motion,
// and what the removals left there: Restore puts the first back only while the nodes still
// hold the second (a solution or a reading since has replaced them).
struct nyRigidMotionSave
{
    // The part's nodes on the net (scene net-node indices), in net order.
    QVector<qint32> nodes;
    // Displacement and contact force of each node before the removal.
    QVector<nyV3d> displacements;
    QVector<nyV3d> forces;
    // The same after the last removal.
    QVector<nyV3d> removedDisplacements;
    QVector<nyV3d> removedForces;
};

// One part whose rigid motion can be removed, with its values from before the removal kept
// per net.
struct nyButtstrapPart
{
    QString partName;
    // Hole number of the rotation centre; -1 until the user gives one.
    qint32 rotationCenterHole = -1;
    // By net index.
    QMap<qint32, nyRigidMotionSave> saved;
};

// The fastener constraints of one hole diameter: the diameter, the name of the first fastener
// of that diameter met, and the numbers of the fastener constraints (not hole indices).
struct nyFastenerDiameterGroup
{
    float size = 0.0f;
    QString fastenerName;
    QVector<qint32> holes;
};

// The contact quadratic programmes of a project, one per (net, primal or dual, 3-D or not,
// relative or not), with the solver-test configurations, the rigid-motion settings and the
// constraint rows that tie the programmes to the nets. Owns its problems.
//
// Unknown positions follow the net's computed-node list; with degrees of freedom a 3-D node
// holds three consecutive unknowns (normal, tangent, normal x tangent) and its position is its
// first one. A node without unknown (a fixed part) has position -1.
class nyQuadraticProblemSet
{
public:
    // An empty set of the model.
    explicit nyQuadraticProblemSet(nyNetModel* scene);
    nyQuadraticProblemSet(const nyQuadraticProblemSet&) = delete;
    nyQuadraticProblemSet& operator=(const nyQuadraticProblemSet&) = delete;
    // Deletes every problem.
    virtual ~nyQuadraticProblemSet();

    // The first problem in creation order with that key; null when none.
    nyQuadraticProblem* find(int net, int dual, bool threeD, int relative) const;
    // Appends a new primal problem of the net; the first call also collects the parts whose
    // name contains "buttstrap".
    nyQuadraticProblem* addBaseProblem(int net, bool threeD);
    // Appends a new free-part problem of the net (flags 0).
    nyQuadraticProblem* addFreePartProblem(int net);
    // Appends the dual problem built from the net's primal problem of that 3-D flag, which
    // takes ownership of the flexibility blocks; null (blocks deleted) when the primal
    // problem is missing.
    nyQuadraticProblem* addDualProblem(int net, const std::vector<nyDenseMatrix*>& flexibility,
                                       bool threeD);
    // Appends the relative problem built from the net's primal and dual problems; false, with
    // nothing appended, when either is missing.
    bool addRelativeProblem(int net, bool threeD);
    // Makes sure the relative rigidity of the net exists (asking the user before the long
    // build); false when the dual or relative problem is missing or the build was declined.
    bool buildRelativeMatrices(int net, bool threeD);

    QVector<nySolverTestConfig> testConfigurations() const { return m_testConfigurations; }
    void setTestConfigurations(const QVector<nySolverTestConfig>& list)
    {
        m_testConfigurations = list;
    }

    // "nyPRIMAL", "nyDUAL"; empty for any other value.
    static QString problemTypeName(int type);
    // "nyASM", "nyIPM", "nyGPM", "nyLM"; empty for any other value.
    static QString solverMethodName(int method);

    // Hole shifts and the fastener clearance steps of the solve loop.

    // Fills the gap list gaps of the net's 3-D primal problem (contact constraints first, then
    // the n = 4m tangential constraints) from the net's 2-D contact right-hand sides and the
    // tangential limits of the installed fixtures, and writes "holeShifts.txt" in the current
    // folder when a hole holds a fixture. n is twice the 3-D problem's extra constraint count.
    void applyHoleShifts(int net, int n, std::vector<double>& gaps, float tangentialGap);
    // After a 3-D solution: stores into the current stage's last hole-displacement record the
    // tangential displacement of the first stacked part relative to the last one at that
    // record's hole (along the tangent, then along normal x tangent of the first node). True
    // when stored; false without a 3-D primal problem, a record or two 3-D nodes at the hole
    // (a missing node without fixed parts also shows the "Calculate forces error" box).
    virtual bool recordHoleDisplacement(int net);
    // After a 3-D solution with friction: for each installed fastener with a clearance record
    // at the current stage, keeps it free (taking the tangential slip at its hole as its
    // shift) while it neither reaches the hole wall nor is held by friction, else locks it
    // (clearance 0, the shift clamped to the hole clearance at the wall). True when a
    // fastener's free state changed, so that the solution must be repeated.
    virtual bool updateHoleClearances(int net);
    // Before the second pass of a positive project stiffness: releases the fasteners standing
    // at master stg points still to be found of the stencil between parts 1 and 2 (their
    // force goes to 0, the point's gap follows from the computed gap, the force and the
    // stiffness), re-interpolates the stencil gaps and rebuilds the base net's gap vector.
    virtual void releaseStencilFasteners();

    // Constraints.

    // Writes the contact constraints of the net's 2-D primal problem: one per collected node
    // pair, right-hand side minus its initial gap. False when the problem is missing.
    bool buildContactConstraints(int net);
    // Writes the contact constraints and the tangential constraints at the holes into the
    // net's 3-D primal problem. False when the problem is missing or the tangential
    // constraints could not be built (then the "1D" error box is shown and the problem keeps
    // only its contact constraints).
    bool buildContactConstraints3d(int net);
    // Fills the n = 4m tangential pair entries (n / 2 pairs) at out, m being the number of
    // part pairs over the holes on the net (holePartPairCount(net)). False when the net has no 3-D
    // primal problem, when a hole's stack lacks a node (without fixed parts, after an information
    // box) or a stacked node is not a 3-D node.
    bool buildTangentialConstraints(int net, int n, nyNodePair* out);
    // Per net-node index, the unknown of that node in the net's contact constraints (with or
    // without degrees of freedom): its position in the computed-node list, -1 for a node of a
    // fixed part or one not in the list. Constraint pairs hold these unknowns.
    std::vector<int> nodeUnknowns(int net, bool dofs) const;
    // Number of part pairs over all holes: for each hole its pierced parts less one. With a
    // net, over the holes that do not lie off it (holeOffNet).
    int holePartPairCount(int net = 0) const;
    // The fastener constraints of the installed fasteners on the net: for every fastened part
    // pair that has a contact constraint, the reverse pair (returned, two ints each) with the
    // value initialGap - offset, its hole index and its diameter group. values and holeIndices
    // grow as needed; count and groups are built afresh.
    // The rows name the unknowns of the primal problem the solution uses (3-D or not).
    QVector<int> fastenerConstraints(int net, float offset, int& count, std::vector<double>& values,
                                     std::vector<int>& holeIndices,
                                     QVector<nyFastenerDiameterGroup>& groups);
    // The same over the unknowns of the 3-D primal problem when threeD is set, else of the
    // 2-D one.
    QVector<int> fastenerConstraints(int net, float offset, int& count, std::vector<double>& values,
                                     std::vector<int>& holeIndices,
                                     QVector<nyFastenerDiameterGroup>& groups, bool threeD);

    // Per-net problem set-up and result write-back. A net index names the base net (0) or
    // further net i - 1 of the multinet (i >= 1); a missing net or problem makes these do
    // nothing.

    // Every problem of the set: the first m_size entries of its solution and of its load
    // vector become 0, its status 0.
    void resetSolutions();
    // The load vector of the net's absolute primal problem of the scene's 3-D setting: ten
    // times the applied load of each computed node projected on its normal (and, for a 3-D
    // node in 3-D mode, on its tangent and normal x tangent), then the gravity forces when the
    // current stage switches them on.
    void assembleLoadVector(int net);
    // The right-hand sides of the contact constraints of the net's 2-D absolute primal
    // problem (whatever the 3-D setting): minus the initial gap of each constraint's pair, in
    // the order the constraints were built. Always true.
    bool setInitialGaps(int net);
    // 2-D write-back from the net's primal solution: the current gap of every pair of the
    // net's complex nodes (below 1e-5 in size stored as 0), the displacement of every stacked
    // node along its normal, and the contact forces from the multipliers of the form that was
    // solved (the primal one for a refined start; the dual one for the dual form; with the
    // interior point every constraint's, otherwise the active set's).
    void storeResults(int net);
    // 3-D write-back: as storeResults with three unknowns per 3-D node, and the tangential
    // constraints' forces along the tangent or normal x tangent, signed by the relative
    // displacement of the two nodes along that direction. The interior point and pivoting
    // methods solve no 3-D primal or relative problem: they leave no contact forces.
    void storeResults3d(int net);

    // --- The gap write-back on a copy (gap-cloud members solved in parallel) ---
    // One computed gap of a pair of the net's stacks: initial + x[plus] - x[minus] of the
    // solution x (an unknown of -1 counts 0), stored as storeResults stores it.
    struct GapTerm
    {
        qint32 complexNode = -1;
        qint32 pair = -1;
        qint32 plus = -1;
        qint32 minus = -1;
    };
    // The gaps storeResults (threeD false) or storeResults3d writes, in the order it writes them.
    QVector<GapTerm> gapTerms(int net, bool threeD) const;
    // Writes the gaps of terms from the solution x into table.
    static void applyGapTerms(const QVector<GapTerm>& terms, const std::vector<double>& x,
                              nyComplexNodeTable& table);
    // Where setInitialGaps takes each right-hand side from: the complex node and its pair, in
    // constraint order.
    QVector<QPair<qint32, qint32>> initialGapSources(int net) const;

    // Contact forces and pressure, rigid-motion removal and the solver test.

    // Force of every installed fastener needed to close its gaps down to targetGap, solved
    // with zero loads: one pair {diameter, largest force} per diameter group, in group order.
    // Forces are the multipliers / 10 rounded half away from zero. Also fills the net's
    // m_holeForces and adds to its mean, maximum and count lists. Empty, with the hole lists
    // untouched, when the net has no fastener constraint or no primal problem, and when the
    // settings ask for a combination the solvers refuse or the solution fails (after a
    // "Warning" box). solved, when given, tells the last two apart from the others: false only
    // when a solution was refused or failed.
    QVector<QPair<float, float>> computeFastenerForces(int net, float targetGap,
                                                       bool* solved = nullptr);
    // A fastener force from its constraint multiplier: multiplier / 10, rounded to a whole
    // number with halves away from zero.
    static float fastenerForceFromMultiplier(double multiplier);
    // Contact force at every computed node of the net (no degrees of freedom) needed to close
    // every contact pair down to targetGap, solved with zero loads: {part index, force} in
    // computed-node order, negative forces as 0. targetGap -1 solves nothing and gives the
    // forces of the previous node-force computation of the same problem (zeros before any).
    // Empty when the solution is refused or fails (after a "Warning" box).
    QVector<QPair<float, float>> computeNodeForces(int net, float targetGap);
    // Node forces at target gap 0 divided by each node's area weight in the net, into the
    // nodes' m_pressure. A node without area weight gets pressure 0 (logged). False when the
    // node forces cannot be had (no such net, a refused or failed solve): the net's computed
    // nodes then hold pressure 0, so that no earlier pressure is shown as the current one.
    bool computePressure(int net);

    // Removes the rigid motion (shift and/or rotation, as the settings say) of the part's
    // 3-D hole nodes on the net from their displacements, corrects the contact forces of the
    // part's nodes and appends the rotation estimates to "rotAxis.txt" and "finRotAxis.txt"
    // in the current folder. Nothing happens when no hole node of the part is selected; the
    // rotation is skipped when its centre or its estimate is undefined. The part's values on
    // that net from before the first of a row of removals are kept for Restore.
    void removeRigidMotion(int part, int net);
    // Puts back the displacements and contact forces of the part's nodes on the net from
    // before the removals, while the nodes still hold what the last removal left. False, with
    // nothing changed, when there is no such removal on this net to undo (none yet, or the
    // values were replaced since, by a solution for instance).
    bool restoreRigidMotion(int part, int net);
    // Position in m_rigidMotionParts of the first record of that part name; -1 when none.
    int findRigidMotionPart(const QString& name) const;
    // Among the net-node indices, the node with the smallest (search from 1000) and the
    // largest (search from 0) tangential displacement length, the first on ties; -1 when
    // none beats the start value.
    int leastSlidingNode(const QVector<qint32>& nodes) const;
    int mostSlidingNode(const QVector<qint32>& nodes) const;

    // Solves the net's contact problem for each fixture set of the project's "fixinst/"
    // folder (or the fixtures installed now) with each test configuration, and writes size,
    // time, accuracy, problem type, method and active-constraint count per solution to
    // "TestSolvers.csv" next to the project file. gapMode false solves for the fastener
    // forces instead of the gaps. The net's results are not written back. False when a write
    // of the table failed: the run stops there, and out (when given) names the file.
    bool runSolverTests(int net, bool gapMode, nyRunOutput* out = nullptr);

    // The problems in creation order; owned.
    QVector<nyQuadraticProblem*> m_problems;
    // The owning model; cleared by the destructor.
    nyNetModel* m_scene = nullptr;
    // Solver-test configurations.
    QVector<nySolverTestConfig> m_testConfigurations;
    // Parts whose rigid motion can be removed, in part order.
    QVector<nyButtstrapPart> m_rigidMotionParts;
    // Rigid-motion settings ("Exclude shift ", "Exclude rotation", "Take into account only Z
    // axis", "Automatic choice of Rotation Center") and the part shown by the dialog.
    bool m_excludeShift = false;
    bool m_excludeRotation = false;
    bool m_zAxisOnly = false;
    bool m_autoRotationCenter = true;
    qint32 m_rigidMotionPart = 0;

    // True when the hole lies off a further net (it has no stack there): its fastener then
    // loads, ties and limits nothing in that net, and the net's 3-D problem has no tangential
    // constraints for it. Holes all lie on the base net.
    static bool holeOffNet(const nyHoleTerm* hole, int net);

private:
    // Contact forces: solves the net's problem chosen by the settings with the loads set to
    // zero and the constraints pairs / values (P's own ones first, extraCount more after P's
    // counted ones); the problem solved, whose multipliers follow pairs, or null when the
    // problem the settings need is missing, when the driver cannot solve the chosen form by
    // the chosen method (only the active-set and gradient-projection methods solve the primal
    // and relative forms) or when the solution fails; the last two show a "Warning" box.
    nyQuadraticProblem* solveWithExtraConstraints(int net, const std::vector<nyNodePair>& pairs,
                                                  const std::vector<double>& values, int extraCount,
                                                  bool threeDTag);
    // Multipliers of the last node-force computation of each problem solved for it.
    QHash<const nyQuadraticProblem*, std::vector<double>> m_nodeForceMultipliers;
    // Where the write-back reads the contact forces of the net's last solution: the
    // multipliers of the problem the solve loop solved, either of every constraint below
    // count (values below 1e-5 in size passed over) or of its active set.
    struct ForceSource
    {
        const nyQuadraticProblem* problem = nullptr;
        bool allConstraints = false;
        int count = 0;
    };
    ForceSource forceSource(int net, bool threeD) const;
    // The removal of removeRigidMotion itself, on the values the nodes hold: the part's record
    // and the net found.
    void removeRigidMotionValues(int part, int net, const nyCalcNet& calcNet,
                                 const nyButtstrapPart& record);
    // The write-back of storeResults (2-D) and storeResults3d.
    void storeNetResults(int net, bool threeD);

    // The node pairs of the net's contact constraints.
    struct ContactPairs
    {
        QVector<qint32> firstNodes;
        QVector<qint32> secondNodes;
        QVector<double> initialGaps;
        // The complex node and pair index each initial gap was read from.
        QVector<QPair<qint32, qint32>> sources;
    };
    ContactPairs collectContactPairs(int net) const;
    // Writes contact constraints 0 .. C - 1 of the problem from the pairs, positions taken
    // from the net's computed-node list with or without degrees of freedom.
    void fillContactConstraints(int net, const ContactPairs& pairs, bool dofs,
                                nyQuadraticProblem* problem) const;
    // Position of every node index in the net's computed-node list (first occurrence), -1 for
    // nodes not in it.
    std::vector<int> nodePositions(int net, bool dofs) const;
    // The hole's complex node on the net; an empty one when the hole has none there.
    nyComplexNode holeComplexNode(const nyHoleTerm* hole, int net) const;
    // The information box of a fastened part pair without net nodes.
    static void reportMissingFastenerNodes();
    // The first clearance record of the hole at the current stage; null when none.
    const nyHoleClearance* holeClearanceRecord(int hole) const;
    // Which tangential rows of the net's 3-D problem belong to which hole pair. The rows are
    // built for the holes of the opening; holes deleted, put back or moved in the list since
    // keep the rows of their own node pairs, found by the unknowns of the two nodes.
    struct TangentialSlots
    {
        // The rows' hole pairs j by the unknowns of their forward row along t (off: the rows
        // are taken in hole order, as for problems sized without rows).
        bool byNodes = false;
        QHash<QPair<int, int>, QVector<int>> rows;
        std::vector<int> positions; // nodePositions (net, true)
        QHash<QPair<int, int>, int> taken;
        int next = 0;
        // The hole pairs j of a hole's first parts - 1 part pairs, in order (-1: no row);
        // every pair of the hole claims its row, so that holes on the same nodes take their
        // rows in turn.
        QVector<int> claim(const nyQuadraticProblemSet& set, const nyHoleTerm* hole, int net,
                           int parts);
    };
    TangentialSlots tangentialSlots(int net, int count) const;
};

// A new problem of the free-parts mode, with its flags 0 and net index -1.
nyQuadraticProblem* createFreePartProblem();

// The constraint index map of a relative problem solved with e constraints appended after its
// c own ones: out[2m] = m, out[2m + 1] = -1 for an own constraint m; out[2k] = -1,
// out[2k + 1] = m for an appended constraint k whose pair is the reverse of own constraint m's
// (an appended constraint without such a partner keeps what out held). out gets two entries per
// pair.
void buildConstraintIndexMap(int c, int e, const std::vector<nyNodePair>& pairs,
                             std::vector<int>& out);
