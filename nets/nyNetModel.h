#pragma once

#include "core/nyV3d.h"
#include "gaps/nyGapField.h"
#include "gaps/nyStgInterpolationSettings.h"
#include "nets/nyComplexNode.h"
#include "nets/nyGravityForces.h"
#include "nets/nyNetTables.h"
#include "nets/nySolveSettings.h"
#include "solvers/nyProblemType.h"
#include "solvers/nySolverMethod.h"

#include <QString>
#include <QVector>
#include <QtGlobal>
#include <functional>

class nyCalcNet;
class nyGapStencil;
class nyHoleTerm;
class nyMultinet;
class nyOperationStage;
class nyQuadraticProblemSet;

// The computation-net side of the project model: the scene-wide net-node and complex-node
// tables, the nets, and the queries over them. The project model derives from it and supplies
// the few project settings that the nets read; everything here works without a window.
//
// Records refer to one another by index into the two tables; they are changed by copy,
// modify and replace (setNetNode, setComplexNode), never through references kept across other
// operations, since appending to a table may move its records.
class nyNetModel
{
public:
    nyNetModel() = default;
    nyNetModel(const nyNetModel&) = delete;
    nyNetModel& operator=(const nyNetModel&) = delete;
    // Deletes the multinet, and with it every net.
    virtual ~nyNetModel();

    // Project settings read by the nets.

    // True for absolute displacements ("DispCalc" "Absolute"), false for relative ones.
    virtual bool netAbsoluteDisplacement() const = 0;
    // Indices of the fixed parts.
    virtual QVector<qint32> netFixedParts() const = 0;
    // True for the 3-D contact computation.
    virtual bool netSolve3d() const = 0;
    // True when the gap verification is restricted to the trial nodes.
    virtual bool netUseTrialNodes() const = 0;
    // Complex-node indices of the trial nodes of the gap verification.
    virtual QVector<qint32> netTrialNodes() const = 0;

    // Settings read by the fixture mapping and the per-net problem set-up; the defaults
    // describe a project without stages, solved in the plain primal form by the active set.

    // The current stage, whose installed fixtures load the nets; null when there is none.
    virtual const nyOperationStage* netCurrentStage() const { return nullptr; }
    // Makes the current stage's hole-clearance records follow its installed fixtures
    // (nyOperationStage::matchHoleClearances) before a solve reads them; nothing without one.
    virtual void netMatchHoleClearances() {}
    // "Stiffness" of the project: when not 0 a fastener's reaction goes to the last but one
    // pierced part instead of the last.
    virtual float netStiffness() const { return 0.0f; }
    // Formulation and solution method of the contact computation.
    virtual nyProblemType netProblemType() const { return nyPRIMAL; }
    virtual nySolverMethod netSolverMethod() const { return nyASM; }
    // True when the relative-displacement problem is solved.
    virtual bool netRelativeProblem() const { return false; }

    // Needs-computation flag.

    // Sets m_needsComputation to flag and shows the calculation state: running with mark,
    // else pending (flag set) or up to date (flag clear).
    void setNeedsComputation(bool flag, bool mark);

    // Project data read by the problem set and the gravity load; the defaults describe a
    // project without parts, holes or groups.

    // Number of parts of the project (part indices 0 .. count - 1).
    virtual int netPartCount() const { return 0; }
    // Name of part i; empty when i is negative or not below the part count.
    virtual QString netPartName(int i) const
    {
        Q_UNUSED(i);
        return QString();
    }
    // The holes of the assembly in hole-list order; not owned.
    virtual QVector<nyHoleTerm*> netHoles() const { return QVector<nyHoleTerm*>(); }
    // Index within its kind of the scene group of that name (for a part's own group, the part
    // index); -1 when no group has that name.
    virtual int netGroupKindIndex(const QString& name) const
    {
        Q_UNUSED(name);
        return -1;
    }
    // Number of independently moving bodies. Without groups: one per part that is not fixed.
    virtual int netFreeBodyCount() const;
    // Member part indices of the sub-area group with that number, in group order; empty for a
    // negative number or an unknown sub-area.
    virtual QVector<qint32> netSubAreaParts(int subArea) const
    {
        Q_UNUSED(subArea);
        return QVector<qint32>();
    }
    // Full path of the project's fastening-map file ("FasteningMap"); empty when none.
    virtual QString netFasteningMapPath() const { return QString(); }
    // Makes path entry netIndex of the project's initial-gap file list ("InitialGap"), growing
    // the list when it is shorter, so that a later save names that file.
    virtual void setNetInitialGapFile(int netIndex, const QString& path)
    {
        Q_UNUSED(netIndex);
        Q_UNUSED(path);
    }

    // Solve loop: its settings, the problems it solves and the steps of the model it calls.
    // The defaults describe a model without problems, so that nothing can be solved.

    // The settings of the contact computation.
    virtual nySolveSettings netSolveSettings() const { return nySolveSettings(); }
    // The contact problems of the nets; not owned, null when there are none.
    virtual nyQuadraticProblemSet* netProblemSet() const { return nullptr; }
    // Deletes the monitor points and loads those of the net of that index.
    virtual void netReloadMonitorPoints(int netIndex) { Q_UNUSED(netIndex); }
    // Recomputes the monitor values from the nodes of the net.
    virtual void netComputeMonitorValues(const nyCalcNet& net) { Q_UNUSED(net); }
    // Recomputes every hole's gap from the current gaps.
    virtual void netUpdateHoleGaps() {}
    // Keeps the largest computed gap of the last current-net solution.
    virtual void netSetMaxComputedGap(float gap) { Q_UNUSED(gap); }

    // Stencil release before the second pass of the solve loop; the defaults describe a model
    // without stencils.

    // The initial-gap stencils in the order added; not owned.
    virtual QVector<nyGapStencil*> netStencils() const { return QVector<nyGapStencil*>(); }
    // The stencil interpolation settings of the project.
    virtual nyStgInterpolationSettings netInterpolationSettings() const
    {
        return nyStgInterpolationSettings();
    }
    // Gives every contact pair whose parts have a stencil its interpolated initial gap.
    virtual void netInterpolateStencilGap() {}

    // Solver test: the project file and the fixture sets it loads into the current stage.

    // Full path of the open project file; empty when none.
    virtual QString netProjectPath() const { return QString(); }
    // Replaces the current stage's fixtures by those of a fixture list file and puts them
    // into their holes. False when the file cannot be read (the fixtures read before the
    // failure stay installed) or there is no current stage.
    virtual bool netReplaceStageFixtures(const QString& path)
    {
        Q_UNUSED(path);
        return false;
    }

    // Point location on the net quadrangles.

    // Per-axis tolerance box for placing points in net quadrangles and cells ("QuadTolerance").
    virtual nyV3d netQuadTolerance() const { return nyV3d{10.0f, 10.0f, 1.0f}; }

    // Reads a gravity load file whole and changes nothing: its gravity vector (the direction
    // times the value) and, for each net from 0 to the last the file lists, the forces of the
    // gravity matrices it names. False, with the zero vector and no tables, when the file
    // cannot be used (the reason is logged with the file).
    bool readGravityFile(const QString& path, nyV3d& gravity,
                         QVector<QVector<nyGravityPartForces>>& tables) const;
    // The same, for its vector only: whether the file can be taken.
    bool readGravityFile(const QString& path, nyV3d& gravity) const
    {
        QVector<QVector<nyGravityPartForces>> tables;
        return readGravityFile(path, gravity, tables);
    }
    // Reads a gravity load file whole (readGravityFile): the nets it lists take its matrices,
    // and the gravity vector is returned. The zero vector, with no net changed, when the file
    // cannot be used.
    nyV3d loadGravityFile(const QString& path);
    // Gives every net the gravity forces of the current stage, those a solve applies: the
    // matrices of the stage's load file for the nets it lists, taken only when the file reads
    // whole, and the project's gravity matrices for the others (and for a stage without a
    // file, or whose file cannot be read). Reads the files only when the nets hold another
    // load than the current stage's, or always with reread. False when the current stage's
    // file cannot be read whole; gravity, when given, receives the vector read from it (zero
    // when none was read).
    bool followStageGravity(bool reread = false, nyV3d* gravity = nullptr);

    // Table accessors.

    // A copy of complex node i (i must be valid).
    nyComplexNode complexNode(int i) const { return m_complexNodes.at(i); }
    // Replaces complex node i (i must be valid).
    void setComplexNode(int i, const nyComplexNode& c) { m_complexNodes.replace(i, c); }
    // Replaces net node i (i must be valid).
    void setNetNode(int i, const nyNetNode& n) { m_netNodes.replace(i, n); }
    // Appends complexNode to the complex-node list of net node node when both are valid
    // indices; nothing otherwise.
    void addComplexNodeToNetNode(int node, int complexNode);

    // Lookups.

    // Index of the first net node with that id; -1 when none.
    int findNetNodeById(int nodeId) const { return m_netNodes.findById(nodeId); }
    // Index of the first net node with that part index and id; -1 when none.
    int findNetNode(int part, int nodeId) const { return m_netNodes.find(part, nodeId); }
    // A copy of the first complex node of the sub-area that holds the node (part, nodeId) (an
    // unknown node looks for -1, a missing stacked node); an empty complex node (index and
    // sub-area -1) when none.
    nyComplexNode findComplexNode(int subArea, int part, int nodeId) const;
    // The first complex node of the node's complex-node list that belongs to the net of that
    // index; -1 when none.
    int complexNodeIndexOfNode(int node, int netIndex) const;
    // Gives the partner part's node in the node's stack of that net the opposite share of a
    // fixture load: its applied load loses magnitude times its normal. True when done or when
    // partnerPart is -1 (nothing to do); false when the node has no stack in the net or the
    // partner part is not stacked there.
    bool subtractPartnerLoad(int node, int netIndex, int partnerPart, float magnitude);
    // Index of the net node of that part nearest to the position (Euclidean distance, the
    // earlier node on a tie), over the whole net-node table; -1 when the part has no node.
    int nearestNetNodeOfPart(const nyV3d& position, int part) const;
    // The 1-based position in the order list of the first active further net; 0 when none
    // (or without nets).
    int currentNetNumber() const;

    // Extremes over the active nets (further nets in order, then the base net; in a further
    // net only complex nodes whose first node lies on a quadrangle of that net of more than
    // one cell count).

    // Smallest minValue(quantity); 1e9 when no complex node counts.
    float minNetValue(int quantity) const;
    // Largest maxValue(quantity); -100 when no complex node counts.
    float maxNetValue(int quantity) const;
    // Smallest valueBetweenParts(part, partners, quantity) above -3.4e37; 1e9 when none.
    float minValueBetweenParts(int quantity, int part, const QVector<qint32>& partners) const;
    // Largest valueBetweenParts(part, partners, quantity); -100 when none.
    float maxValueBetweenParts(int quantity, int part, const QVector<qint32>& partners) const;
    // Over the parts 0 .. partCount - 1 that are visible and show partner parts, the smallest
    // minValueBetweenParts of the quantity with those partners; 1e9 when no part qualifies,
    // 0 for a result below 1e-4 in size. Parts beyond either list do not qualify.
    float minPartPairValue(int quantity, const QVector<bool>& partVisible,
                           const QVector<QVector<qint32>>& shownPartners, int partCount) const;
    // As minPartPairValue with maxValueBetweenParts and the largest value; -100 when no part
    // qualifies.
    float maxPartPairValue(int quantity, const QVector<bool>& partVisible,
                           const QVector<QVector<qint32>>& shownPartners, int partCount) const;

    // Hole queries over the scene's holes, given by their data.

    // Smallest distance between two of the pivot positions (single precision); 3.4e38 with
    // fewer than two.
    static float minHoleDistance(const QVector<nyV3d>& pivots);
    // Over the positions i of markers whose marker is -1, the position whose hole (the i-th
    // candidate hole index, its gap given by holeGap) has the largest gap above -10, the
    // first among equals; gap receives that gap. -1 (gap -10) when none.
    static int holeWithLargestGap(const QVector<qint32>& candidates, const QVector<qint32>& markers,
                                  float& gap, const std::function<float(int hole)>& holeGap);

    // Shows the calculation state for a needs-computation flag on the Calculate button: the
    // running state with mark, else pending (flag set) or up to date (flag clear).
    static void showComputationState(bool flag, bool mark);

    // Gap fields and gap files (defined with the initial-gap field).

    // Appends to field one entry per complex node, in table order, with the initial gaps of
    // its pairs (callers pass an empty field).
    void initialGapField(nyGapField& field) const;
    // Stores value [i][j] as the initial gap of pair j of complex node i; entries or values
    // beyond the model's shape are passed over. Does not mark the model as changed.
    void setInitialGapField(const nyGapField& field);
    // Writes a gap file of the whole model with the initial gaps (initial true) or the current
    // gaps. False when the file cannot be written, or when a value was NaN: such a file is
    // still completed and then renamed with ".bin" replaced by ".bad" in its name.
    bool saveRandomGapToBinFile(const QString& fileName, bool initial) const;
    // The values of a gap file that fits the model (name ending in "bin", node and pair
    // counts equal to the model's, no value missing, every value finite); an empty field
    // otherwise.
    nyGapField readGapBin(const QString& fileName) const;
    // Reads a gap file into the initial gaps and marks the model as changed. False, with the
    // initial gaps unchanged, when the file does not fit; then with showError an "Error" box
    // names the file.
    bool loadInitialGapFromBin(const QString& fileName, bool showError);
    // Reads a statistic gap file (records only for the complex nodes without an unknown part;
    // the others get initial gaps 0) into the initial gaps and marks the model as changed.
    // False, with the initial gaps unchanged, when the file does not fit, holds a NaN or an
    // infinity, or the model has no complex nodes.
    bool loadStatisticFromBin(const QString& fileName);
    // Loads every net's initial gaps from the files of a folder whose names contain "initgap"
    // and the net index, copies each file next to the fastening map (replacing an older copy)
    // and makes it the net's initial-gap file. 0 on success; 5 when the folder holds fewer such
    // files than there are nets; 6 when no file matches a net; initialGapCopyFailed, with no
    // net changed and the copy's name as the last failed file, when a copy cannot be written;
    // else the gap reader's code for that net's file.
    int loadInitialGapFromTxt(const QString& folder);
    static constexpr int initialGapCopyFailed = 8;
    // Largest current gap of the model; at least 0.
    float maxComputedGap() const;
    // Every current gap of a pair that joins two stacked nodes becomes -1.
    void clearComputedGaps();
    // Percentage of complex nodes whose largest current gap is at least x; 0 without complex
    // nodes.
    float percentNodesWithGapAtLeast(float x) const;
    // The same four over a given complex-node table (a cloud member's own copy); the members
    // above apply them to the model's table.
    static void setInitialGapField(nyComplexNodeTable& nodes, const nyGapField& field);
    static float maxComputedGap(const nyComplexNodeTable& nodes);
    static void clearComputedGaps(nyComplexNodeTable& nodes);
    static float percentNodesWithGapAtLeast(const nyComplexNodeTable& nodes, float x);

    // Scene-wide net-node table.
    nyNetNodeTable m_netNodes;
    // Scene-wide complex-node table.
    nyComplexNodeTable m_complexNodes;
    // The nets; owned, null until a project is loaded.
    nyMultinet* m_multinet = nullptr;
    // The model changed since the last contact computation.
    bool m_needsComputation = true;

private:
    // The load the nets' gravity-force tables were last made from by followStageGravity: the
    // current stage's file then (empty for the project's matrices), whether it read, and
    // whether the tables still hold it.
    QString m_gravityTablesFrom;
    bool m_gravityTablesRead = true;
    bool m_gravityTablesMade = false;

    // Visits the counted complex nodes of the active nets in sweep order.
    void sweepActiveNets(const std::function<void(const nyComplexNode&)>& visit) const;
};
