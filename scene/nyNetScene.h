#pragma once

#include "core/nyMotionGroup.h"
#include "gaps/nyBestFitQuad.h"
#include "gaps/nyGapResetPoint.h"
#include "gaps/nyPatternPoint.h"
#include "gaps/nyStgInterpolationSettings.h"
#include "gaps/nyStgPoint.h"
#include "nets/nyMonitorPointFile.h"
#include "nets/nyNetModel.h"
#include "nets/nyNetPointLocation.h"
#include "scene/nyGlScene.h"
#include "scene/nyNetSceneFreePartModel.h"
#include "scene/nySceneGroup.h"
#include "scene/nyTrialPoint.h"
#include "solvers/nyProblemType.h"
#include "solvers/nySolverMethod.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class nyBdfModel;
class nyCalcNet;
class nyFileTransaction;
class nyGapStencil;
class nyGlGeoLine;
class nyMarkerBatch;
class nyNetQuadrangle;
class nyPointProjector;
class nyQuadraticProblemSet;
class nyRunOutput;
struct nyFixtureForceState;
struct nyArrangeTask;
struct nyGeodesicArrangeRecord;
struct nyNodeForce;

// Number of default gap bounds of the verification statistics.
constexpr int DEFAULT_BOUND_GAP_COUNT = 57;

// The project model of one open project: the scene plus the groups of parts, the fixed and
// free parts, the computation nets with their node tables and the needs-computation flag (from
// nyNetModel), the quadratic problem set, the solver, interpolation, verification and display
// settings of the computation. The only scene class that is instantiated. Its
// operations are defined in the folders of the subsystems they belong to.
class nyNetScene : public nyGlScene, public nyNetModel
{
    Q_OBJECT
public:
    // An empty model on view with the default settings and its problem set; marked as needing
    // computation, which the Calculate button shows as pending.
    explicit nyNetScene(nyGlWidget* view);
    // Deletes the groups, node tables, point projector, nets, stencils, problem set and grid
    // lines, then the scene.
    ~nyNetScene() override;

    // Project settings read by the nets.

    bool netAbsoluteDisplacement() const override { return m_project.absoluteDisplacement; }
    QVector<qint32> netFixedParts() const override { return m_fixedParts; }
    bool netSolve3d() const override { return m_threeD; }
    bool netUseTrialNodes() const override { return m_useTrialNodes; }
    QVector<qint32> netTrialNodes() const override { return m_trialNodeIds; }
    int netPartCount() const override;
    QString netPartName(int i) const override { return partName(i); }
    QVector<nyHoleTerm*> netHoles() const override { return m_holes; }
    int netGroupKindIndex(const QString& name) const override;
    int netFreeBodyCount() const override { return freeBodyCount(); }
    QVector<qint32> netSubAreaParts(int subArea) const override { return subAreaParts(subArea); }
    QString netFasteningMapPath() const override { return m_project.fasteningMap; }
    void setNetInitialGapFile(int netIndex, const QString& path) override;
    // Settings of the fixture mapping and the per-net problem set-up.
    const nyOperationStage* netCurrentStage() const override
    {
        return m_stages.value(m_currentStage, nullptr);
    }
    void netMatchHoleClearances() override;
    float netStiffness() const override { return m_stiffness; }
    nyProblemType netProblemType() const override { return m_problemType; }
    nySolverMethod netSolverMethod() const override { return m_solverMethod; }
    bool netRelativeProblem() const override { return m_relative; }

    // What the solve loop reads and calls of the model.
    nySolveSettings netSolveSettings() const override;
    nyQuadraticProblemSet* netProblemSet() const override { return m_problemSet; }
    void netReloadMonitorPoints(int netIndex) override;
    void netComputeMonitorValues(const nyCalcNet& net) override { computeMonitorValues(net); }
    void netUpdateHoleGaps() override { updateHoleGaps(); }
    void netSetMaxComputedGap(float gap) override { m_maxComputedGap = gap; }
    // What the stencil release of the solve loop reads and calls of the model.
    QVector<nyGapStencil*> netStencils() const override { return m_stencils; }
    nyStgInterpolationSettings netInterpolationSettings() const override
    {
        return interpolationSettings();
    }
    void netInterpolateStencilGap() override { interpolateStencilGap(); }
    // What the solver test reads and changes of the project.
    QString netProjectPath() const override { return projectPath(); }
    bool netReplaceStageFixtures(const QString& path) override;

    // Contact-zone export: the table of the closed contact points of the active nets, each with
    // its full computed gap and the touching nodes (grid id, position, normal, initial gap).
    // False, the old file unchanged and its name in currentFileName, when the file cannot be
    // written.
    bool exportContactZone(const QString& fileName) const;
    // The companion of the contact-zone table, named as fileName with its extension replaced by
    // ".ntc": the contact decks' set ids and, for every closed pair of the current net, its two
    // nodes and a point deflected along the pair, numbered from m_nextEntityId. False, the old
    // file unchanged and its name in currentFileName, when the file cannot be written; false,
    // nothing written and contactDeckRefusal() naming the id, when contactCompanionRefusal()
    // refuses the generated ids.
    bool exportContactCompanionFile(const QString& fileName) const;
    // Why the companion cannot number its additional points (empty when it can): they are the
    // grid ids the contact decks give them, so each must be positive, at most 99999999 (an
    // 8-column field) and no grid or scalar point id of the projector's model.
    QString contactCompanionRefusal() const;

    // The contact-force deck for the point projector's model: the LOAD card of set 54, then a
    // large-field FORCE card of set 1 for every loaded computed node of the current net that
    // stands on a grid point of the model; where stacked parts have a grid each at the node's
    // position, on the node's own grid (its id plus one, as in the constraint deck). A load or
    // force that no card can hold (infinity, NaN) gives an empty deck and ok false. Without a
    // FORCE card to write (no projector with a model, no loaded node on a grid point) the deck
    // is empty too, since a LOAD of an empty set is one a solver refuses; so it is when the
    // grids at a node's position do not include its own, or when the model has a load set 54
    // of its own: ok false and contactDeckRefusal() says why. A model load set 1 gives the
    // contact forces the smallest load set id the model leaves free.
    QByteArray contactForceCards(bool* ok = nullptr) const;
    // The contact-constraint deck of the closed pairs of the current net: MPCADD with the
    // model's MPC sets first, the model's MPC cards, one new MPC per constrained direction tying
    // the pair to an additional grid point, those grid points, the enforced displacements and
    // ENDDATA. Ids from m_nextEntityId, which stays unchanged; new sets above the model's.
    // Nothing without a closed pair. False when the device refused a section or a value no
    // card can hold (infinity, NaN) stopped the deck, or when the generated ids do not fit:
    // each must be positive, at most 99999999 (8 columns) and no grid or scalar point id of
    // the loaded model; the pairs' grid ids and the new MPC sets must fit their fields too.
    // The model may have no set of the deck's fixed ids (contactDeckSets) that run decks
    // select; a model SPC set 52 gives the deck's the smallest SPC set id left free.
    // Nothing is written then and contactDeckRefusal() names the id or set.
    bool writeContactConstraintCards(QIODevice* device) const;
    // Why the last contact deck (force or constraint) or contact-zone companion was refused
    // before writing (an id it cannot use, no force to write); empty when it was not.
    QString contactDeckRefusal() const { return m_contactDeckRefusal; }
    // What a deck written after a copy of a bulk-data file takes from that copy instead of the
    // point projector's model: the sets MPCADD lists first and the set ids the new ones must
    // stay above. The copy holds its MPC cards itself, so the deck writes none of them.
    struct ContactDeckBase
    {
        QVector<int> mpcSets;
        int largestSetId = 0;
        QVector<int> mpcAddIds; // the copy's own MPCADD cards
        // Every load, single-point and multipoint constraint set id the copy defines or names,
        // which the deck's fixed sets must not meet.
        QSet<int> loadSetIds;
        QSet<int> spcSetIds;
        QSet<int> mpcSetIds;
    };
    bool writeContactConstraintCards(QIODevice* device, const ContactDeckBase& base) const;
    // The base of a deck that goes into the bulk data of the deck fileName, whose text is given
    // (its INCLUDEs read beside it): its MPC sets, and every set id it or its files define or
    // name. With a model, MPCADD lists the model's MPC sets instead and the ids of the model's
    // MPCADD cards count too.
    static ContactDeckBase contactDeckBaseOf(const QString& fileName, const QByteArray& text,
                                             const nyBdfModel* model = nullptr);

    // Coarse-model coupling (the project's "cfem" folder).
    // Reads "cfem/cfem.dat" of the project folder into a new point projector (model, named
    // points), projects the points and writes "projections.dat" in the project folder. -2 when
    // there is no "cfem.dat" or it cannot be read (no projector is made then), else the index
    // of the first point not projected, or -1 when all were (or "projections.dat" cannot be
    // written).
    int readCfem(const QString& projectFolder);
    // Writes the contact versions of the coupling model's MPC include and then of the run deck,
    // runs the external solver and writes the result files, then shows "CFEM executed". Stops
    // without a word when there is no coupling model or MPC include, or the run deck cannot be
    // read; a contact version that cannot be written is shown as "Can't write " and its name
    // (after a failed include the run deck is left as it was); a failed solver run or printout
    // shows error 104. True when the results were written.
    bool runCfem();
    // The run as the window starts it: when the scene needs computation, calculate runs first
    // and a failed one (it shows its own failure) ends the run with false, so no contact deck
    // is written from an earlier solution.
    bool runCfem(const std::function<bool()>& calculate);
    // Runs the solver on the contact run deck and turns its printout into the result files.
    // False (after error 104, or a box when the result files cannot be written) on failure.
    bool runCfemSolver(const QString& deck);
    // The translations and rotations printed for the projector's result grid ids (zeros for
    // ids not printed): 104 when the printout cannot be read, or when a grid's row holds a
    // value that is no float (why then names the grid), else 0.
    int readCfemResults(const QString& printout, QVector<nyV3d>& translations,
                        QVector<nyV3d>& rotations, QString* why = nullptr) const;
    // "outCFEM.dat", "outGAP.dat" and the OUT file for the projected points; false, nothing
    // written, when any of them cannot be created.
    bool writeCfemResults(const QVector<nyV3d>& translations,
                          const QVector<nyV3d>& rotations) const;

    // Net export: one ".net" text file per part, named from fileName (less a ".net" it ends
    // in), "_", the part's name and ".net", in fileName's folder, each written whole through
    // the atomic helper. False at the first file that cannot be written (its name kept for the
    // file-error messages, the old file unchanged); later parts are not written.
    bool exportNets(const QString& fileName) const;
    // Appends part's node and quadrangle sections to fileName; false, with the name kept for
    // the file-error messages, when the file cannot be opened or a write, the flush or the
    // close fails.
    bool writeNetFile(const QString& fileName, int part) const;
    // The node and quadrangle sections of a part's net file.
    QByteArray netFileSections(int part) const;
    // Scene indices, ascending, of the part's net nodes that are in no stack, or in a stack of
    // the base net or of an active net.
    QVector<qint32> partNetNodes(int part) const;
    // The first quadrangle with that id among the active further nets (all of them when every
    // net is computed), in order-list order; null when none.
    nyNetQuadrangle* findNetQuadrangle(int id) const;

    // Model.

    nyMultinet* multinet() const { return m_multinet; }
    // The name of part i; empty when i is out of range.
    QString partName(int i) const;
    // Appends an owned stencil; appends a clear flag byte for the last stencil.
    void addStencil(nyGapStencil* stencil);
    void addStencilFlag();
    // The interpolation settings, as the stencils read them.
    nyStgInterpolationSettings interpolationSettings() const;
    // A copy of the name of grid polyline i; empty when there is none.
    QString gridLineName(int i) const;

    // Group queries; parts are given by part index (= group index of the part).

    // Index of the first group of that name (case-sensitive); -1 when none.
    int groupIndex(const QString& name) const;
    // The first group of that name; null when none.
    nySceneGroup* group(const QString& name) const;
    // True when net node node lies on a fixed part.
    bool isNodeOnFixedPart(int node) const;
    // The other members of the sub-areas of part, in order of first appearance.
    QVector<qint32> linkedParts(int part) const;
    // The neighbours of part's first occurrence in each of its sub-areas, each once, ascending.
    QVector<qint32> adjacentParts(int part) const;
    // The members other than part and other of the sub-areas of part that contain other.
    QVector<qint32> partsGroupedWith(int part, int other) const;
    // The lowest sub-area number whose members include every given part; 0 for an empty list
    // when there is a sub-area; -1 when none qualifies or there is no sub-area.
    int subAreaOfParts(const QVector<qint32>& parts) const;
    // A copy of the members of sub-area n; empty when there is none.
    QVector<qint32> subAreaParts(int n) const;
    // Number of sub-area groups.
    int subAreaCount() const;
    // Number of independently moving bodies: 1 per part that is not fixed, 1 - members per
    // assembly.
    int freeBodyCount() const;
    // For every group with a mode, a new motion group with its name, mode and the numbers of
    // the sub-areas of the part; owned by the caller.
    QList<nyMotionGroup*> groupsWithMode() const;

    // Net queries with the scene's own data.

    // Extremes over the visible parts with shown partners of the displayed result quantity.
    float minPartPairValue() const;
    float maxPartPairValue() const;
    // Smallest distance between the pivots of two holes; 3.4e38 with fewer than two.
    float minHoleDistance() const;
    // Among the candidate holes whose marker is -1, the position of the one with the largest
    // gap above -10 (the first of equals); gap receives it. -1 (gap -10) when none.
    int holeWithLargestGap(const QVector<qint32>& candidates, const QVector<qint32>& markers,
                           float& gap) const;

    // Automatic arrangement of new temporary fasteners. The entries log their options, build
    // the task, run the algorithm and return reportArrangeResult of its code; the algorithms
    // install and remove fasteners in the live model while they search and leave only the
    // pre-installed fixtures behind.

    // Arranges numberToSet new fasteners (algorithms 0 to 5 of the number dialog).
    int startArrangeByNumber(bool selectedOnly, int numberToSet, float radius, int algorithm,
                             int iterations, float objectiveBound, bool useGapCloud,
                             const QString& cloudFolder);
    // The same keeping the installed fasteners: greedy placement, then their rearrangement.
    int startRearrangeByNumber(bool selectedOnly, int numberToSet, float radius, int algorithm,
                               int iterations, float objectiveBound, bool useGapCloud,
                               const QString& cloudFolder);
    // Arranges as few new fasteners as bring the largest gap down to requiredGap.
    int startArrangeByGap(bool selectedOnly, float requiredGap, float radius, int algorithm,
                          int iterations, bool useGapCloud, const QString& cloudFolder);
    // The same keeping the installed fasteners.
    int startRearrangeByGap(bool selectedOnly, float requiredGap, float radius, int algorithm,
                            int iterations, bool useGapCloud, const QString& cloudFolder);
    // Without selectedOnly the fixtures of the current stage (0 without one); with it the
    // selected holes that hold a fixture.
    int countInstalledFasteners(bool selectedOnly) const;
    // Empties every candidate hole of the task, last first, and marks the model changed with
    // the running look.
    void removeArrangedFasteners(const nyArrangeTask& task);
    // Removes the current stage's fixtures at positions first + count - 1 down to first
    // (positions outside the stage skipped), emptying their holes; marks the model changed.
    void removeLastStageFixtures(int first, int count);
    // Solves the current net when the model needs it and keeps its largest gap and the hole
    // gaps (nothing before the nets are loaded). False when the solve failed (its warning
    // shown, its gaps kept, m_arrangeSolveFailure set) or there are no nets; the arrangement
    // then ends (arrangeEvaluationFailure).
    bool solveCurrentNetForArrangement();
    // The largest computed gap over the gap files of folder for the fixtures installed now;
    // false (maxGap untouched) without a gap file, at a file that cannot be read, or at the
    // first file whose solve fails (m_arrangeSolveFailure names it; no later file is read).
    bool maxGapOverGapCloud(const QString& folder, float& maxGap);
    // The mean over the gap files of folder of the percentage of contact points whose largest
    // computed gap is at least bound; false as maxGapOverGapCloud.
    bool gapStatsOverGapCloud(const QString& folder, float bound, float& meanPercent);
    // Places task.numberToSet fasteners: greedily, then by local moves within the radius.
    // 1 done, 2 too few candidates, 5 no free candidate, 6 stopped, 16 gap cloud unusable,
    // 17 a contact solve failed.
    // With byGap it also ends as soon as the best largest gap is within requiredGap and leaves
    // that gap in m_maxComputedGap.
    int arrangeByNumber(nyArrangeTask& task, QVector<qint32>& chosenHoles, bool byGap);
    // Greedy placement of numberToSet fasteners: 7 done, 9 too few candidates, 10 no hole
    // found, 11 stopped, 16 gap cloud unusable, 17 a contact solve failed.
    int autoAddFastenersByNumber(const nyArrangeTask& task, QVector<qint32>& chosenHoles);
    // Greedy placement until the required gap: 7 done, 8 already met, 10 unreachable,
    // 11 stopped, 16 gap cloud unusable, 17 a contact solve failed.
    int autoAddFastenersByGap(const nyArrangeTask& task, QVector<qint32>& chosenHoles);
    // Rearrangement of the installed fasteners (keeping their number, or with fewer by gap).
    // By number: 1 done, 6 stopped, 16 gap cloud unusable, 17 a contact solve failed. By gap:
    // 3 with the last arrangement that held the required gap, 16 for a gap cloud without a gap
    // file, 17 a contact solve failed.
    int rearrangeByNumber(nyArrangeTask& task, QVector<qint32>& chosenHoles, bool byGap);
    int rearrangeByGap(nyArrangeTask& task, QVector<qint32>& chosenHoles, bool selectedOnly);

    // Proximity of net nodes and holes, and node forces over a gap cloud (geodesic arrangements).
    // Nodes are positions in the current net's node-force list; distances are straight ones
    // between net-node positions and hole points (holePoint), in single precision.

    // Adds the force of each listed node to the sum of its nearest hole among holes
    // 0 .. holeCount - 1 (the lowest index of equally near ones); sums are not cleared first.
    void gatherForcesAtNearestHoles(const QVector<nyNodeForce>& forces, QVector<double>& holeSums,
                                    const QVector<qint32>& nodes, int holeCount) const;
    // The same with the sums cleared first and the excluded holes left out of the search; the
    // excluded holes' sums end at -1.
    void gatherForcesAtNearestHolesExcept(const QVector<nyNodeForce>& forces,
                                          QVector<double>& holeSums, const QVector<qint32>& nodes,
                                          int holeCount, const QVector<qint32>& excluded) const;
    // Resizes quadOfHole to holeCount and gives every hole the position of the record whose
    // centre is nearest to its hole point (the first of equally near ones), however far; a hole
    // without a point gets record 0. Every entry -1 without records.
    void nearestPointOfHoles(const std::vector<nyGeodesicArrangeRecord>& records,
                             QVector<qint32>& quadOfHole, int holeCount) const;
    // Solves the current net for every gap file ("*.bin") of folder and combines the forces of
    // the first nodeCount computed nodes: with power below 10 nodeValues[k] grows by force^power,
    // from 10 up it becomes the largest force; nodeParts[k] takes the node's part. The caller
    // zeroes both arrays. progressTotal := file count + progressBase, progressCurrent the member
    // in work. False, after an "Error" box, at a file that cannot be read; the initial gap of
    // the last file read stays loaded.
    bool forcesOverGapCloud(const QString& folder, double delta, int nodeCount,
                            float& progressTotal, float progressBase, QVector<double>& nodeValues,
                            QVector<qint32>& nodeParts, float& progressCurrent, int power);

    // Point location on the net quadrangles. Nets are named by number: 0 the base net, b >= 1
    // the further net of index b. Points are model points.

    nyV3d netQuadTolerance() const override
    {
        return nyV3d{m_quadTolerance[0], m_quadTolerance[1], m_quadTolerance[2]};
    }
    // The quadrangle of part in net number netNumber that holds point, by a scan of the net's
    // quadrangles (nyCalcNet::findQuadrangleAtPoint with the quadrangle tolerance): its
    // position in the net's m_quadrangles, *found set when given; -1 (null) when none or
    // there is no such net.
    int findQuadrangleAtPoint(int part, const QVector<qint32>& otherParts, int netNumber,
                              const nyV3d& point, nyNetQuadrangle** found) const;
    // As findQuadrangleAtPoint over the quadrangles of the part's nearest node in the net
    // (nyCalcNet::findQuadrangleNearNode): the position in that node's m_quadrangles.
    int findQuadrangleNearNode(int part, const QVector<qint32>& otherParts, int netNumber,
                               const nyV3d& point, nyNetQuadrangle** found) const;
    // The value of result quantity between part and the other parts at point, interpolated
    // over the cell that holds it, from the first net that yields one: the further nets from
    // the last in the order list down, inactive ones skipped, then the base net. meshCorner is
    // the corner index in the part's mesh map when the point is a corner of the part's display
    // mesh, else -1. False, value -1e10, when no net yields a value.
    bool netValueAtPoint(int part, const QVector<qint32>& otherParts, const nyV3d& point,
                         int quantity, float& value, int meshCorner) const;

    // Point values split for the cloud evaluation (arrange/nyCloudEvaluation.cpp): the cell
    // netValueAtPoint interpolates over, found once on the calling thread, and its value over a
    // given complex-node table with the same arithmetic, so that members evaluated on their own
    // copies read exactly what the scene would.
    bool netPointCell(int part, const QVector<qint32>& otherParts, const nyV3d& point,
                      int meshCorner, nyNetPointCell& cell) const;
    static float netCellValue(const nyComplexNodeTable& nodes, const nyNetPointCell& cell,
                              int quantity);
    // Per hole the cells of its gap terms (those with a value); holeGaps sums their
    // non-negative values over nodes as updateHoleGaps does.
    QVector<QVector<nyNetPointCell>> holeGapCells() const;
    static QVector<float> holeGaps(const QVector<QVector<nyNetPointCell>>& cells,
                                   const nyComplexNodeTable& nodes);

    // Holes on the nets: placing the holes on the base net at load, their normals, glyph
    // matrices, stacks and complex nodes, their gaps after a calculation, and the check of the
    // stacked normals.

    // Places every hole's pivot on a base-net quadrangle of its pivot part (the full scan when
    // the quadrangle's stack stays in the hole's sub-area, else around the nearest node) and
    // records the quadrangle id and local coordinates; a hole on one part is moved onto the
    // surface. Holes on no quadrangle are logged and deleted (a hole that holds a fixture of
    // the current stage stays). Returns the number of holes listed for deletion.
    int attachHolesToBaseNet();
    // Steps 1 to 5 of attachHolesToBaseNet for one hole: false when no quadrangle holds its
    // pivot (the hole is left as it was).
    bool placeHoleOnBaseNet(nyHoleTerm* hole);
    // Gives every hole the net normal at its pivot in the display frame ((0, 1, 0) when it
    // gives no glyph matrix) and one glyph matrix per pierced part.
    void orientHoles();
    // The normal and glyph matrices of one hole, as orientHoles gives them (appended).
    void orientHole(nyHoleTerm* hole);
    // A hole whose points moved (its own edit dialog's position fields) takes the pivot, net
    // cell, normal and glyph matrices that an opening of the saved project derives for it; the
    // stacks follow with reassignHoleComplexNodes.
    void placeMovedHole(nyHoleTerm* hole);
    // Every hole's stacks derived again, as an opening does: a moved hole may take another
    // hole's node.
    void reassignHoleComplexNodes();
    // True when the holes must be extended through their stacks: no sub-area, no hole in any
    // sub-area, or a sub-area whose first hole pierces fewer parts than the sub-area has.
    bool holesNeedStackCompletion() const;
    // Adds to every placed hole the parts of the quadrangles stacked on its pivot quadrangle,
    // at the same local coordinates, with their glyph matrices, and gives it the sub-area of
    // its parts.
    void extendHolesThroughStack();
    // For every net, gives every hole the complex node of the nearest computed node of its
    // first part that is not held in the jig (no node serving two holes of one net) when that
    // stack holds as many parts as the hole pierces: entry j of netComplexNodes for net j.
    void assignHoleComplexNodes();
    // Position in the hole's pierced parts of the first part that is not held in the jig; 0
    // when every part is held.
    int firstUnheldPart(const nyHoleTerm& hole) const;
    // Every hole's gap: the sum of the non-negative current gaps between its consecutive
    // pierced parts at their entry points.
    void updateHoleGaps();
    // Warns once ("Check normals") at the first complete stack with two consecutive nodes
    // whose normals point in opposite directions.
    void checkNormalOrientation() const;

    // Operations of other subsystems.

    // Builds the nets, initial gaps, holes on the nets, rigidity data, monitor points,
    // coordinate grid, links and stencil of an opened project; 0 or a file-error code.
    int loadContactModel();
    // Rewrites each net's initial-gap file (the project's "InitialGap" entry of the net) with
    // the initial gaps in memory into folder (ending in "/") + prefix + "_initgap" + net index
    // + ".dat", or under the source's own name when prefix is empty, and writes the stencil
    // file there. Each file is replaced only once complete. False at the first net whose file
    // cannot be read or written or holds a malformed row (files written before stay); false
    // also when the stencil file cannot be written (the gap files are written all the same).
    // The layout of each net's file is the one the net read (see nyCalcNet::m_initialGapText);
    // a net that read none rewrites its source as it is on disk. failedFile, when given and
    // empty, gets the file that failed.
    bool saveInitialGapFiles(const QString& folder, const QString& prefix,
                             QString* failedFile = nullptr);
    // Marks the stencil point of the fastener at position i of the current stage.
    void setStencilPointForFixture(int i);
    // Deletes and empties the test-view marker lists (test and highlight markers).
    void clearTestView();
    // Reads a coordinate-grid file into m_gridLineNames, m_gridPoints and m_gridLines,
    // replacing the grid held before. 0 read; 1 the file cannot be opened; 3 a point line with
    // fewer than four fields or a "NumLines" count that differs from the polylines read (the
    // polylines read stay, without segments).
    int readCoordinateGrid(const QString& fileName);
    // Rebuilds every grid segment and part edge line with the grid line width (m_gridScale).
    void applyGridLineWidth();
    // Test view: normals of the holes, as lines and spheres at the pivots.
    void showHoleNormals();
    // Test view: normals of the net nodes on visible parts.
    void showNetNormals();
    // Test view: spheres of radius 6 scale at the trial nodes, and the corner lines with
    // corners.
    void showTrialNodes(float scale, bool corners);
    // Test view: spheres at the measurement points, or with allNodes at every complex node that
    // is not a trial node (then with the corner lines).
    void showMeasurementPoints(float scale, bool allNodes);
    // Grid segments, net nodes, projected points and stencil points.
    void drawNetNodes() override;
    void drawCoordinateGrid() override;
    void drawProjectedPoints() override;
    void drawStencilPoints(int stencil) override;
    void drawShownStencils() override;
    void applyGridColor() override;
    // The force of the fastener at position i of the current stage from its hole's gap, in
    // tens of daN rounded to an integer; 0 when it cannot be computed.
    double computedFastenerForce(int i) const;
    // The reading of the fixture at position i of the current stage from the gap at its hole
    // when a fastener is installed there, as computedFastenerForce; 0 in every other case
    // (clamps, probes, empty holes, bad positions).
    double probeReading(int i) const;

    // Contact-model loading and monitor points of the current net.

    // True when every missing stacked node (negative node index) of every complex node stands
    // at the position of a fixed part; true without complex nodes.
    bool checkMissingStackNodes() const;
    // Brings every stack that holds one node per member part of its sub-area, and is out of
    // order, into ascending part order (compareNetNodesByPart), with pair k joining nodes k
    // and k + 1. Other stacks, and stacks of no known sub-area, keep their order.
    void sortComplexNodeStacks();
    // Rebuilds the part-mesh maps of every net from the display meshes, part 0 first, so
    // that they follow a changed quadrangle tolerance.
    void remapPartMeshes();
    // Builds the contact problems of every net from the project's matrix lists (gravity,
    // stiffness, flexibility); 0, or 10 for relative displacements or a failing net.
    int createNetProblems();
    // Reads the monitor-point files of net netIndex into m_monitorPoints and makes their
    // value labels. 0; 19 at the first failing file (named in currentFileName, no labels).
    int loadMonitorPoints(int netIndex);
    // Recomputes the values of every monitor point from the nodes of net.
    void computeMonitorValues(const nyCalcNet& net);
    // Writes the monitor report of m_monitorPoints, with the components that
    // m_monitorQuantityChecked accepts; false, an older file kept, when it cannot be written.
    bool writeMonitorReport(const QString& fileName) const;
    // The result components ticked in the workspace; unset: every component.
    nyMonitorQuantityFilter m_monitorQuantityChecked;
    // What the free-part problems read of this model.
    nyNetSceneFreePartModel m_freePartModel{this};

    // Fastening sequences.

    // The hole indices of a fastening sequence: the text up to the first zero byte split at
    // semicolons, blanks, tabs, commas, LF and CR; every piece that is a whole base-10 integer,
    // each index once, in the order of its first occurrence. Other pieces are ignored.
    static QVector<qint32> parseFasteningSequence(const QByteArray& text);
    // Installs the default fastener of each hole listed in the sequence file into the current
    // stage, replacing what the hole held (logged per hole, one "Warning" box). Asks for the
    // default fasteners first when they are not all assigned. False when the file cannot be
    // opened, the default fasteners stay unassigned or a hole's default fastener is not in the
    // library (the holes done before keep their fasteners). The caller re-attaches the holes.
    bool loadFasteningSequence(const QString& path);

    // Project file and side files.

    // Reads the project file into the description, the groups and the settings. 0 read; 1 the
    // file cannot be opened or holds no token; 3 a net needs more rigidity files than listed;
    // 4 format error.
    int readProjectFile(const QString& path);
    // Writes the project file; sideFiles as sideFileNames makes them ([3] and [4] optional).
    // 0 written; 1 the file cannot be written (the old file stays).
    int writeProjectFile(const QString& path, const QStringList& sideFiles);
    // Writes the holes grouped by sub-area and pivot part; each hole written gets the sub-area
    // index of its block. 0 written; 1 the file cannot be written (the old file stays).
    int saveFasteningMap(const QString& path);
    // Reads the holes of a fastening map into m_holes. 0 read; 1 cannot open; 3 format error
    // (the holes read before the failing line stay).
    int loadFasteningMap(const QString& path, int partCount, int subAreaCount);
    // Writes the stages; an empty path names the file after the open project and stores it in
    // the description. False when the file cannot be written (the old file stays).
    bool saveStages(const QString& path);
    // The folder of the open project (that of its installed-fixtures file), whose gravity load
    // files travel with it; empty for a model that was never opened.
    QString travellingFilesFolder() const;
    // A file the user names (a script argument, a file dialog's answer) as a path: a relative
    // name is taken in the open project's folder, where the window's file dialogs start, never
    // in the working folder; an absolute path, and any name without an open project, as it is.
    QString pathInProjectFolder(const QString& name) const;
    // Appends the stages of a stages file and makes the flagged one current. 0 read; 1 empty
    // path, the file cannot be opened, or a stage record is bad (the stages before it stay).
    int loadStages(const QString& path);
    // Makes the nets' gravity forces those of the current stage, reading its load file again
    // (followStageGravity); the stage keeps the vector read. When the stage names a file that
    // gives no load (it cannot be read whole, or its vector is zero), the text that says what
    // the stage computes with instead; else empty.
    QString readCurrentStageGravity();

    // Opening and saving a project.

    // Fills this freshly constructed model from the project file at path and its side files:
    // the description and groups, part meshes and edge lines, fastening map, contact model and
    // the stages (or one "Initial stage" with the installed fixtures). 0 opened, else the
    // file-error code of the first failing step (currentFileName names the file).
    int openProject(const QString& path);
    // Loads the display mesh of every part with its flat colour texture, then the fastening
    // map. 0 loaded; 1 a mesh or its texture failed; 9 the fastening map failed (after a
    // warning box titled by the map's status).
    int loadPartMeshes();
    // Adds the edge lines of part i from the ".lef" twin of its mesh file; a missing or empty
    // file adds none. Always 0.
    int loadPartEdgeLines(int i);
    // Writes the project to path: mode 1 (Save As) copies the part and net files into the
    // folder of path and writes every side file under the names of that path; any other mode
    // (Save) rewrites the project's own side files. A failing writer is logged and saving goes
    // on. 0 written; 12 when a file could not be written or named (currentFileName names it,
    // and no file was changed). Save As asks before it replaces a file of the folder that holds
    // other bytes and that it did not make for this project (neither one of the open project's
    // own files nor one an earlier save of this model wrote and nobody changed since); Save
    // asks before it replaces a file changed since the opening read it or a save wrote it. The
    // answer Cancel gives saveCancelled, with no file changed.
    int saveProject(const QString& path, int mode);
    static constexpr int saveCancelled = -1;
    // Copies the coordinate grid, net structures, rigidity, relative-mode,
    // flexibility, monitor, gravity and fictitious-fixation files into folder (ending in "/"),
    // each replacing an older file of its name whole; a missing source is passed over. The
    // first target that could not be written, or empty when all were.
    QString copyNetFiles(const QString& folder) const;
    // Copies each part's mesh file (and its ".lef" twin when the part has edge lines) into
    // folder, replacing an older file of its name, and points the part at the copy. The first
    // target that could not be written, or empty.
    QString copyPartFiles(const QString& folder);
    // Copies the gravity load file of every stage that lies inside the open project's folder,
    // and the gravity matrices it names, to the same places in folder; the first target that
    // could not be written (or source that cannot be read), or empty.
    QString copyGravityLoadFiles(const QString& folder) const;
    // What the copies of the last save passed over and could not read: the files of the open
    // project that were there but were not copied, as the project runs without them (the user
    // is told), and the first source that fails the copy as it cannot be read (empty when
    // none), which is named as the file the save could not read rather than as its copy.
    mutable QStringList m_copyPassedOver;
    mutable QString m_copyUnreadSource;
    // The files of the open project as it was opened (absolute, symbolic links resolved): those
    // of its description, its edge lines, its library and its project file.
    QSet<QString> ownProjectFiles() const;
    // Adds to m_copyPassedOver and sets m_copyUnreadSource when it is empty.
    void noteCopyOutcome(const QStringList& passedOver, const QString& unreadSource) const;
    // The first file of the open project that a Save As to path would write under a name
    // made from the copy's base name; empty when there is none.
    QString openProjectFileNamedByCopy(const QString& path) const;
    // The files of the begun save to path that would replace a file which holds other bytes
    // and is not one the opening read or a save of this model put in place, unchanged since; by
    // file name when in the folder of path. Files neither read nor written are passed over
    // when they are named after the project file (its side, initial-gap and stencil files),
    // which Save writes and Save As replaces with the project file it replaces, and (Save As,
    // saveAs) when they are among own; Save As leaves the project file itself to its caller.
    QStringList filesReplacedUnasked(const nyFileTransaction& transaction, const QString& path,
                                     const QSet<QString>& own, bool saveAs) const;
    // Notes the stamps of the files of the project opened from projectFile as the opening
    // found them, so that a Save asks before it replaces one that changed since.
    void noteFilesAsRead(const QString& projectFile);
    // The first file a save of the project to path in mode (as saveProject) would write whose
    // name is longer than the file system takes; empty when every name fits.
    QString overlongFileName(const QString& path, int mode) const;

    // Model.

    // Parts first (group index = part index), then assemblies, then sub-areas; owned.
    QList<nySceneGroup*> m_groups;
    // Indices of the fixed parts, each once.
    QVector<qint32> m_fixedParts;
    // Index of the part marked "Free"; -1 none.
    int m_freePart = -1;
    // Per net, the number of its free-body rigidity matrices.
    QVector<qint32> m_matrixCounts;
    // The contact quadratic programmes; owned.
    nyQuadraticProblemSet* m_problemSet = nullptr;
    // First id of generated Nastran entities.
    int m_nextEntityId = 5550000;
    // Tolerance box for placing points in stencil and net quadrangles.
    float m_quadTolerance[3] = {10.0f, 10.0f, 1.0f};
    // "Stiffness" of the project file.
    float m_stiffness = 0.0f;
    // Named points projected on the model; owned, null when none.
    nyPointProjector* m_pointProjector = nullptr;
    // Largest computed gap of the last computation.
    float m_maxComputedGap = 0.0f;
    // What the last arrangement evaluation that failed by a contact solve was solved for
    // ("the current initial gap" or "the gap file " and its path); empty when the last one
    // did not fail so. The error box of ARRANGE_SOLVE_FAILED names it.
    QString m_arrangeSolveFailure;
    // Initial-gap stencils (owned) and one flag byte per stencil.
    QVector<nyGapStencil*> m_stencils;
    QVector<quint8> m_stencilFlags;
    // Verification over a gap cloud installs the fasteners in the order of an order file.
    bool m_ffeOrderMode = false;
    // Coordinate-grid polylines: names, points (model values, drawn as they stand) and owned
    // segments (point i to i + 1), parallel lists.
    QVector<QVector<nyGlGeoLine*>> m_gridLines;
    QStringList m_gridLineNames;
    QVector<QVector<nyV3d>> m_gridPoints;
    // Lines built by the test view (normals, corners); owned.
    QList<nyGlGeoLine*> m_testLines;

    // Solver settings.

    nyProblemType m_problemType = nyPRIMAL;
    nySolverMethod m_solverMethod = nyASM;
    bool m_relative = false;
    // 3-D contact.
    bool m_threeD = false;
    // Start from the previous solution.
    bool m_refineLast = false;
    bool m_friction = false;
    // Tangential fixing at fasteners and at drills.
    bool m_fixFasteners = true;
    bool m_fixDrills = false;
    // Default tangential gap.
    float m_tangentialGap = 0.2f;
    // Adds the fastener-constraint step to each solve.
    bool m_fastenerConstraints = false;
    // Compute every net, not only the active ones.
    bool m_computeAllNets = false;
    // 3-D: record the hole displacement of the last installed fastener after each solution;
    // no control sets it.
    bool m_recordHoleDisplacement = false;

    // Interpolation settings.

    // 0 linear, 1 trigonometric, 2 spline.
    int m_interpolationType = 0;
    int m_trigDegree = 4;
    int m_splineGridFactor = 5000;
    bool m_naturalSpline = true;
    bool m_excludeBoundPoints = false;

    // Display and verification data.

    float m_ballScale = 1.0f;
    // Coordinate-grid line width scale; part edge lines are drawn 10 times this wide.
    float m_gridScale = 1.0f;
    // Batch-test settings, rebuilt from the files under "gaps_TEST" before each batch test
    // (readVerifyGapSettings).
    // Gap bounds of the verification statistics; the 57 defaults ascend.
    QVector<float> m_boundGaps;
    // Corners of the verification quadrangle; in use only when there are exactly four.
    QVector<nyV3d> m_gapQuadCorners;
    // Trial points whose nearest complex nodes become trial nodes.
    QVector<nyTrialPoint> m_trialPoints;
    // Complex-node indices (into the scene's table) of the trial nodes; no duplicates.
    QVector<qint32> m_trialNodeIds;
    // Restrict the verification statistics and the gap gatherings to m_trialNodeIds.
    bool m_useTrialNodes = false;
    QColor m_trialNodeColor{64, 255, 128};
    // Trial nodes are shown by the test view.
    bool m_trialNodesShown = false;
    QColor m_measurementPointColor{255, 128, 64};
    // Measurement points (model frame) of the test view.
    QVector<nyV3d> m_measurementPoints;
    // Sphere markers of trial nodes and measurement points; owned.
    QList<nyGlGeo*> m_markerBalls;
    // Factor of the fastener-force test dialog.
    float m_forceTestFactor = 0.2f;
    // Folder of the last gap cloud used for forces.
    QString m_gapCloudFolder;
    // Best-fit data present.
    bool m_bestFitLoaded = false;
    // Paths of the coarse-model coupling: the run deck and the output file.
    QString m_cfemModelPath;
    QString m_cfemOutPath;

    // Best-fit data of the initial gap field.

    // Empties the best-fit lists, sets the four counts to 0 and clears the pattern flag.
    void clearBestFitData();
    // Reads a best-fit gap file (".bfg") into the best-fit lists and counts, after clearing
    // them: nyTextReadDone, nyTextReadNotOpened (nothing changed), nyTextReadNoData for a file
    // without lines, else the failure's line (see nyGapTextResult.h); the data read before a
    // failure stay.
    int readBestFitGapFile(const QString& fileName);
    // Replaces the gaps of the loaded best-fit points, in order, by the gap column of the
    // file's point rows, and the part pair by its "partsIndex" line: nyTextReadDone,
    // nyTextReadNoData when no points are loaded (the file is not opened), nyTextReadNotOpened,
    // else the failure's line (also a point row beyond the loaded points).
    int readBestFitGapValues(const QString& fileName);
    // Writes the best-fit data as a best-fit gap file, replacing the file once complete. False,
    // nothing written, when there are no best-fit nodes, the lists are shorter than the counts,
    // or the file cannot be written.
    bool writeBestFitGapFile(const QString& fileName) const;
    // The best-fit gap at a position: the bilinear value in the first quadrangle that holds it,
    // else extrapolated from the quadrangle with the nearest centroid; nyNoValueAtPoint when
    // there is no usable quadrangle or its fit is degenerate.
    float bestFitGapAt(const nyV3d& position) const;
    // Sets the initial gap of every pair between the two best-fit parts to the negated best-fit
    // gap at its pivot-part node (current gap -1), saves the per-net files into the project's
    // "BestFit" folder (result ignored) and marks the model changed. False, nothing changed,
    // when no quadrangle has all its corners in the point list.
    bool interpolateBestFitGap();
    // The initial gap of the pair (node id 1, node id 2), in that order, among the complex
    // nodes of the sub-area in the net of that index, with the normal displacements of its two
    // nodes; false when no pair matches.
    bool findPairInitialGap(int netIndex, int subAreaId, int nodeId1, int nodeId2,
                            float& initialGap, double& displacement1, double& displacement2) const;

    // Reads a best-fit pattern file (".bfp") into the best-fit nodes (gaps -100), quadrangles,
    // pivot part and counts, after clearing the best-fit data: nyTextReadDone,
    // nyTextReadNotOpened (nothing changed), nyTextReadNoData for a file without lines, else
    // the failure's line. Corner numbers must lie within the pattern's nodes.
    int readBestFitPattern(const QString& fileName);
    // Reads a filled pattern file (".bfm"): replaces the part pair (0 and 1 unless the file
    // names them) and appends its pivot-part and joined-part points to the pattern points. The
    // point counts must equal the pattern's best-fit node count. Results as above.
    int readBestFitPatternNodes(const QString& fileName);
    // Writes the output filled pattern made from a template by looking up every row's point in
    // the measurement tables (the texts of "bfLeftRight.cwb" and "bfLeftRight.owb"), mirrored
    // for a template of the right side; the output is replaced only once complete.
    // nyTextReadDone; -1 when no best-fit points are loaded, a file cannot be opened or
    // written, or the template has no lines; else the failure's template line.
    int fillBestFitData(const QString& templateName, const QString& outputName,
                        const QString& cwbText, const QString& owbText);
    // Gives every best-fit point the id of the coincident net node of the pivot part (-1 when
    // none) and its gap: along the measuring direction for a best-fit node, extrapolated for
    // an additional node; then writes the best-fit gap file named like the filled pattern with
    // ".bfm" replaced by ".bfg" (".bfg" appended to a name without ".bfm"). False, nothing
    // written, without both points of every best-fit node; else the writer's result.
    bool convertBestFitMeasurements(const QString& fileName);
    // The gap of best-fit point j extrapolated from the first best-fit quadrangle that has the
    // best-fit node nearest to it as a corner; 0.0666 when there is none or its fit is
    // degenerate.
    float additionalNodeGap(int j) const;

    // The best-fit nodes followed by the additional nodes, as read.
    QVector<nyStgPoint> m_bestFitNodes;
    // The working point list: quadrangle corners refer to it, its gaps are interpolated.
    QVector<nyStgPoint> m_bestFitPoints;
    // The pivot-part points followed by the joined-part points of a filled pattern.
    QVector<nyPatternPoint> m_patternPoints;
    // The best-fit quadrangles followed by the additional quadrangles.
    QVector<nyBestFitQuad> m_bestFitQuads;
    // Part indices: entry 0 the pivot part, entry 1 the joined part.
    QVector<qint32> m_bestFitParts;
    // Numbers of best-fit nodes (N), additional nodes (M), best-fit quadrangles (K) and
    // additional quadrangles (L).
    qint32 m_numBestFitNodes = 0;
    qint32 m_numAddNodes = 0;
    qint32 m_numQuadranglesBF = 0;
    qint32 m_numQuadranglesAdd = 0;
    // A pattern has been read, so the next reset of the gap reads gap values only.
    bool m_bestFitPatternLoaded = false;

    // Stencil text files, applying the stencils and the three-point gap reset.

    // Reads a stencil text file (".stg"): the reset points, then one stencil per slot section
    // (a new stencil, or an existing one of the same part pair refilled once the user agrees),
    // the best-fit members describing the slot in work, and the three-point reset after each
    // slot when the file's method is positive. nyTextReadDone (also when the user declines a
    // rewrite), nyTextReadNotOpened, nyTextReadNoData for a file without lines or a slot
    // without master points, else the offending line (see nyGapTextResult.h). What was read
    // before a failure stays.
    int readGapStencil(const QString& fileName);
    // Gives every contact pair whose parts have a stencil its interpolated initial gap (current
    // gap -1), fills the pairs outside every stencil cell from their nearest neighbours with a
    // value, saves the per-net initial-gap files into the project's "BestFit/" folder and marks
    // the model changed. Pairs that neither a stencil cell nor a neighbour search reaches keep
    // their previous initial and current gaps, so the no-value marker never becomes an initial
    // gap; their number is logged and returned (0 when every pair got a value).
    int interpolateStencilGap();
    // Prepares every stencil for the interpolation type and warns about those that cannot use
    // it.
    void checkInterpolationType();

    // Batch runs over a gap cloud (a folder of gap files).

    // Verifies the installed arrangement over every gap file of the folder, with per-hole
    // statistics when asked; true when every file was verified.
    bool verifyGapArrangement(const QString& folder, bool perHoleStatistics);
    // The same in fastener-order mode; true when every file was verified.
    bool verifyGapArrangementByOrder(const QString& folder);
    // The forces that the installed fasteners need to close the gap at each fastener to delta
    // (mm) over every gap file of the folder; the table goes to tableFile. progress takes
    // (phase, value) as reportProgress does and may be null.
    void calculateForcesForGapCloud(void (*progress)(int, int), const QString& folder,
                                    const QString& tableFile, float delta);
    // One screenshot per gap file of the folder, each after calculating with that file's gaps.
    void saveScreenshotsForGapFolder(const QString& folder);
    // The current gaps solved over each gap file of the input folder, written to the output
    // folder (made when missing) as a gap file and the per-net gap files of each member; true
    // when every member was written. A run that fails writes nothing.
    bool saveCloudOfCurrentGaps(const QString& input, const QString& output);
    // Moves the pivot part of the three reset points rigidly onto its partner parts and
    // replaces the pivot part's initial gaps on both sides. Nothing unless method >= 1, there
    // are exactly three reset points and pointCount is 3; refused (logged, nothing changed)
    // when a point has no net node or the points name fewer than two slot parts.
    void resetGapBy3Points(int method, int pointCount);
    // The point at the initial gap from net node node (of part partA) towards part partB along
    // the node's normal times sign, read from the first stack of the node where a partA node
    // inside the stack has a partB neighbour; (0, 0, 0) when there is none.
    nyV3d projectOnPartPair(int node, int partA, int partB, float sign) const;

    // The reset points of the last stencil text file read, in line order.
    QVector<nyGapResetPoint> m_gapResetPoints;

    // Random fastener forces: the initial-force check and the random-force test (arrange/).

    // Appends the forces of every fixture of the current stage, in stage order (nothing
    // without a current stage).
    void saveFixtureForces(QVector<nyFixtureForceState>& saved) const;
    // Puts saved record i back on fixture i of the current stage when that fixture has the
    // record's position, and marks the model changed; other fixtures stay as they are.
    void restoreFixtureForces(const QVector<nyFixtureForceState>& saved);
    // New normal forces on the installed fasteners around each record's saved normal force F:
    // uniform on [F - F x / 100, F + F x / 100] (one draw per record, fastener or not), or
    // normal with mean F and x % as three standard deviations.
    void perturbForcesUniform(float spreadPercent, const QVector<nyFixtureForceState>& saved);
    void perturbForcesNormal(float spreadPercent, const QVector<nyFixtureForceState>& saved);
    // True when no complex node of any net has a computed gap above bound.
    bool allGapsNotAbove(float bound) const;
    // Solves the installed fasteners for every gap file of the cloud folder and appends to
    // resultsFile (with its header when the file is empty) the cumulative shares of the
    // current net's gaps, excludedPart left out, per gap bound. False when a gap file cannot
    // be loaded, a solve fails or the results cannot be written (output, when given, names the
    // member or the file); the scene then keeps the gaps of the file reached. A cloud
    // without a gap file is refused (warning box) with nothing written.
    bool checkInitialForces(const QString& cloudFolder, const QString& resultsFile,
                            int excludedPart, nyRunOutput* output = nullptr);
    // Varies the fastener forces at random tests times by spreadPercent (uniform or normal),
    // solves each variation, counts in failed those that leave a gap above gapBound and saves
    // each variation's fixture list under "gaps_TEST/random_forces_tests/" beside the project
    // file; withCheck runs the initial-force check over a chosen gap cloud before and after
    // each variation. The saved forces are back on the fasteners afterwards, also when it
    // fails. False when the test cannot run (nothing chosen, a gap cloud without a gap file,
    // a gap file or a solve failed, a result or variation file cannot be written: output, when
    // given, names the cloud member or the file); failed is set only on success.
    bool testRandomForces(int& failed, float gapBound, int tests, float spreadPercent, bool uniform,
                          bool withCheck, nyRunOutput* output = nullptr);
    // The folder of the random-force test's variation files, ending in "/".
    QString randomForceTestFolder() const;

    // Measured gaps for stg points.

    // Loads many measured gaps of the stencils' master points from a data file: per gap (one,
    // two or four lines by mode, nyStgLoadingMode; mode 4 asks for a second file with the C/D
    // lines) the values go into the master points, the stencils are prepared again, the initial
    // gap is interpolated and written as "initGap<c>.bin" and "txt_initGap<c>_initgap_net<n>.dat"
    // into measuredGapOutputFolder. At the end, and after a refused gap, the master gaps get
    // their former values back (and the initial gap is interpolated from them when it changed).
    // progress (may be empty) gets (2, 255 g / G) before gap g of G. 1 when the data file, or in
    // mode 4 the second file, cannot be had; 5 without stencils (the folder is made already);
    // 6 when an output file cannot be written (named in unwritten, when given; the run ends
    // there, the master gaps and their initial gap back); else 0 (also after a refused gap or a
    // negative mode).
    int readStgData(const QString& fileName, const std::function<void(int, int)>& progress,
                    int mode, int abStencil, QString* unwritten = nullptr);
    // Mode 0: the values in order to the master entries of all stencils in list order, then
    // every stencil prepared again. False, after the wrong-amount message naming line
    // lineIndex + 1, when the count differs from the number of master entries.
    bool setStgValuesStandard(const QVector<float>& values, int lineIndex);
    // The A/B half: the values to the master entries of stencil abStencil; four fewer values
    // than entries (at least 2) are padded by repeating the end values of each half. False,
    // after the wrong-amount message for lines lineIndex + 1 and + 2, when the count differs
    // (or there is no such stencil).
    bool setStgValuesAB(const QVector<float>& values, int abStencil, int lineIndex);
    // The C/D half for every stencil but abStencil, numbered p = 0, 1, ... in list order: the
    // first line holds three values per stencil, the second line the rest of each stencil in
    // turn. False, after the wrong-amount message, when the count differs from their master
    // entries or the stencils' master counts do not fit that layout (different counts, or a
    // position outside the values).
    bool setStgValuesCD(const QVector<float>& values, int abStencil, int lineIndex);

    // The 57 default gap bounds, built by single-precision accumulation: 0.01 upwards in steps
    // of 0.01 while below 0.4, 0.4 upwards in steps of 0.1 while below 2, then 2.
    static QVector<float> defaultBoundGaps();

protected:
    // Changes of holes, installed fixtures and stages.

    // Sets the needs-computation flag and shows it.
    void markModelChanged(bool show) override;
    // With a positive stiffness, the stencil follows the fixture that leaves the stage.
    void fixtureLeavingStage(int i) override;
    // The fixture's forceN; with a positive stiffness the computed force, at least 0.
    float fixtureRangeForce(int i) const override;

private:
    // The contact-constraint deck over base, or over the projector's model without one.
    bool writeContactDeck(QIODevice* device, const ContactDeckBase* base) const;
    mutable QString m_contactDeckRefusal;
    // Display positions of the computed nodes of the net drawn last, built once per net so
    // that drawing them allocates nothing.
    const nyCalcNet* m_netNodeCacheNet = nullptr;
    QVector<nyV3d> m_netNodeCache;
    // Fingerprint of the computed nodes the cache was built from (membership and positions).
    quint64 m_netNodeCacheKey = 0;
    // All net-node markers as one mesh, rebuilt when the nodes, radius or detail change
    // (shared only so that the type may stay incomplete here).
    std::shared_ptr<nyMarkerBatch> m_netNodeBatch;
    // The files a save rewrites as the opening read them and the saves of this model put them
    // in place, by their absolute path (links followed), each with the device, inode, size and
    // modification time it had then and a digest of its bytes: a file that still has them, or
    // the same bytes, holds what this model read or wrote, so that a later save replaces it
    // without asking.
    QHash<QByteArray, QVector<qint64>> m_savedFiles;
    // The files Save As copies that the opening found (absolute paths): one missing later
    // fails the Save As, as the copy would lack it.
    QSet<QString> m_openedFiles;
    // The mesh file each part was read from, by part, which Save As copies.
    QStringList m_partMeshSources;
};

// Stack order of two net nodes: -1 when a's part index is smaller than b's, 1 when larger, 0
// when equal.
int compareNetNodesByPart(const nyNetNode& a, const nyNetNode& b);
