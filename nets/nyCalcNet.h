#pragma once

#include "core/nyV3d.h"
#include "nets/nyFixtureLoad.h"
#include "nets/nyGravityForces.h"
#include "nets/nyNetNode.h"
#include "nets/nyNetTables.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>
#include <functional>

class nyGlGeo;
class nyKdTreeSet;
class nyNetModel;
class nyNetQuadrangle;
class nyThroughConnectionTerm;

// Progress of a file reader: (0, 0) start, (2, value 0..255) progress, (1, 0) stop.
using nyLoadingProgress = std::function<void(int phase, int value)>;

// The computation net of one contact zone: its nodes (indices into the scene's net-node table,
// in structure-file order), its complex nodes (indices into the scene's complex-node table; a
// further net lists the copies of the base net's complex nodes first), its quadrangles and its
// per-hole force results. The net owns its quadrangles, its search tree with the node copies
// the tree points into, and its part-mesh maps; nodes and complex nodes belong to the scene.
//
// The node and complex-node lists are changed only through the operations below, so that the
// lookups by node id stay indexed: each lookup answers what a search of the list from its start
// would answer, in constant time.
class nyCalcNet
{
public:
    // Nets with more nodes than this get a search tree when they are read.
    static constexpr int searchTreeMinNodes = 100;

    // All lists empty, inactive, no tree; the creator sets the index and the scene.
    nyCalcNet() = default;
    nyCalcNet(const nyCalcNet&) = delete;
    nyCalcNet& operator=(const nyCalcNet&) = delete;
    // Frees the search tree, then the node copies, the quadrangles and the part-mesh maps.
    ~nyCalcNet();

    // Node list.

    // Node indices of the net's nodes in structure-file order.
    const QVector<qint32>& nodes() const { return m_nodes; }
    // Appends a node index (a node listed twice is listed twice).
    void appendNode(int node);
    // Replaces the whole node list.
    void setNodes(const QVector<qint32>& nodes);
    // Node index of the first node of the list whose id is nodeId and whose part index is part
    // or negative; -1 when none.
    int findNodeIndex(int part, int nodeId) const;
    // Position in list of the first node index whose node has that id, part and sub-area; -1
    // when none. Indexed when list is this net's node list, a plain search otherwise.
    int findNodeInList(const QVector<qint32>& list, int nodeId, int part, int subArea) const;
    // Node indices of the net's nodes of one part in net order; with dofs a node with
    // three degrees of freedom stands three times in a row.
    QVector<qint32> partNodeIndices(int part, bool dofs) const;

    // Complex-node list.

    // Complex-node indices of the net's complex nodes.
    const QVector<qint32>& complexNodes() const { return m_complexNodes; }
    // Count of the complex-node list.
    int complexNodeCount() const { return m_complexNodes.size(); }
    // Entry i of the complex-node list (i must be valid).
    int complexNodeIndex(int i) const { return m_complexNodes.at(i); }
    // Appends a complex-node index.
    void appendComplexNode(int complexNode);
    // Replaces the whole complex-node list.
    void setComplexNodes(const QVector<qint32>& complexNodes);
    // n = findNodeIndex(part, nodeId); the position in the complex-node list of the first
    // complex node of the sub-area whose node list holds n; -1 when none.
    int findComplexNodeOfNode(int subArea, int part, int nodeId) const;

    // Quadrangles.

    // Appends a quadrangle and takes ownership of it.
    void addQuadrangle(nyNetQuadrangle* quadrangle);
    // Positions in m_quadrangles of the quadrangles of that part, ascending.
    QVector<qint32> quadranglesOfPart(int part) const;

    // Quadrangle stacks and point location. The fifth and sixth stack links of a quadrangle
    // (m_links[4], m_links[5]) name by id the quadrangles of the neighbouring stacked parts;
    // following either chain reaches the other parts' quadrangles at the same place.

    // The first quadrangle of m_quadrangles with that id; null when none.
    nyNetQuadrangle* quadrangleById(int id) const;
    // The inner-quadrangle list: ids, in m_quadrangles order, of the quadrangles that border no
    // other net, each of their first four links (m_links[0..3]) being negative (no neighbour)
    // or the id of a quadrangle of this net.
    QVector<qint32> innerQuadrangleIds() const;
    // The quadrangles reached from quadrangle through the chain of fifth links, then through
    // the chain of sixth links, the quadrangle itself excluded. A chain ends at a negative or
    // unknown link, or where it would reach a quadrangle it already visited (links read from a
    // file may loop).
    QVector<nyNetQuadrangle*> stackQuadrangles(const nyNetQuadrangle* quadrangle) const;
    // True when a quadrangle of the stack (stackQuadrangles) belongs to one of the parts.
    bool quadrangleStackReachesParts(const nyNetQuadrangle* quadrangle,
                                     const QVector<qint32>& parts) const;
    // True when the sub-area has member parts and every quadrangle of the stack belongs to one
    // of them.
    bool quadrangleStackInSubArea(const nyNetQuadrangle* quadrangle, int subArea) const;
    // Full scan: among the quadrangles of part whose tolerance box holds point (and, with
    // other parts given, whose stack reaches one of them), the first that holds the point by
    // its local coordinates, else the one whose clamped bilinear point is nearest (the later
    // one on equal distances). Its position in m_quadrangles, written to *found when given;
    // -1 (and null) when none.
    int findQuadrangleAtPoint(int part, const QVector<qint32>& otherParts, const nyV3d& point,
                              const nyV3d& tolerance, nyNetQuadrangle** found) const;
    // Near-node search: as the full scan over the quadrangles of this net that list the nearest
    // node of part, of that part, whose box holds the point and, without other parts, whose
    // corners share the nearest node's sub-area (with other parts, whose stack reaches one of
    // them). The position in that node's m_quadrangles; -1 (and null) when none.
    int findQuadrangleNearNode(int part, const QVector<qint32>& otherParts, const nyV3d& point,
                               const nyV3d& tolerance, nyNetQuadrangle** found) const;
    // True when the node lies in quadrangles of this net and the tolerance box (the scene's
    // quadrangle tolerance) of none of them holds the point: the point lies off the net
    // there, however near that node is. The test that places holes. False for a node without
    // a quadrangle of this net (nothing to judge by).
    bool pointOffNodeQuadrangles(int node, const nyV3d& point) const;
    // Appends to m_partMeshMaps the map of the part's display mesh (display frame): for every
    // corner of every main triangle, findQuadrangleAtPoint of the part without other parts at
    // the corner's model point, with the scene's quadrangle tolerance. A null mesh appends an
    // empty map, so that the maps stay indexed by part.
    void mapPartMesh(const nyGlGeo* mesh, int part);

    // Computed nodes: the nodes that take part in the contact computation, in net order. With
    // absolute displacements, the nodes not on a fixed part; with relative displacements, the
    // nodes of part 0 (fixed or not).

    // Copies of the computed nodes.
    QVector<nyNetNode> computedNodes() const;
    // Node indices of the computed nodes; with dofs, a 3-D node stands three times in a row
    // (in relative mode the nodes of part 0 stand once each, followed in net order by the
    // other free nodes with their degrees of freedom).
    QVector<qint32> computedNodeIndices(bool dofs) const;
    // Without dofs: the number of free nodes (absolute) or half of it, rounded toward zero
    // (relative). With dofs: 3 per free 3-D node, 1 per other free node.
    int computedNodeCount(bool dofs) const;
    // The part whose computed nodes the node-force list covers: 0 when a computed node lies
    // on part 0, else 1.
    int nodeForceSide() const;

    // Net files.

    // Result codes of the net readers.
    enum ReadResult { ReadOk = 0, ReadCannotOpen = 1, ReadFormatError = 3, ReadUnknownNode = 7 };

    // Reads the structure file: appends its new nodes to the scene's node table (a node of a
    // part and id already in the table is only listed), lists them in this net, takes the
    // quadrangles, computes every node's area weight for this net and, above
    // searchTreeMinNodes nodes, builds the search tree. netCount sizes the area-weight list
    // of a new node. 0 on success; 1 the file cannot be opened; 3 a malformed header or a
    // record missing or cut short; 7 a quadrangle names a node that is not in this net in
    // its part. On any error the net and the scene are unchanged.
    int readStructure(const QString& fileName, int netCount);
    // Gives this further net a copy of every complex node of the base net (initial gaps
    // included, no computed gap), appended to the scene's table and to this net's list and
    // registered with its nodes.
    void copyBaseNetComplexNodes();
    // Gives the copies at the head of this further net the stacks and initial gaps their
    // base-net originals hold now (after a gap load into the base net), as the copies of an
    // opening have them; the computed gaps stay the copies' own. A copy whose original no
    // longer begins with its nodes is left as it is.
    void refreshBaseNetCopies();
    // Every computed gap of the net's complex nodes (its copies of the base net's included)
    // becomes nyNoCurrentGap: a net that a Calculate leaves out holds none.
    void clearComputedGaps();
    // Reads a per-net gap text file into this net's complex nodes: makes stacks, extends them
    // and sets initial gaps, and with five or more fields current gaps and displacements.
    // 0 on success; 1 the file cannot be opened; 3 a data line has fewer than three fields;
    // 7 a data line names a node that is not in this net in the part of its header. On an
    // error the model is unchanged.
    int readInitialGap(const QString& fileName, const nyLoadingProgress& progress = {});
    // The file name of a gap export: basePath, "_initgap_net" or "_net", the net index and
    // ".txt" or ".dat".
    QString gapFileName(const QString& basePath, bool initialGaps, bool txtSuffix) const;
    // Writes the initial (initialGaps) or current gaps of this net's own complex nodes, with
    // the ids and positions of both nodes of each pair, to gapFileName(...). False when the
    // file cannot be written.
    bool writeGapFile(const QString& basePath, bool initialGaps, bool txtSuffix) const;
    // The text of a gap file of this net without a row: empty for a project of one part, else
    // one block header (its first stack's sub-area and that sub-area's first two parts), so
    // that a further net whose stacks are all copies of the base net's gets a file the reader
    // takes back rather than an empty one, which it refuses as cut short.
    QByteArray gapTextWithoutRows() const;

    // Gravity forces.

    // Reads the gravity matrix files files[first] .. files[last - 1] into m_gravityForces,
    // which it empties first. 0 when all were read; 1 at the first file that is missing from
    // the list, is no ".bnr" file, cannot be opened, is shorter than its header promises,
    // names no part of the model or holds a node block whose value count is not the node's
    // number of degrees of freedom; failedFile (when given) then names that file.
    int readGravityMatrices(int first, int last, const QStringList& files,
                            QString* failedFile = nullptr);
    // The same reading into table (emptied first), the net's own table left as it is.
    int readGravityMatrices(int first, int last, const QStringList& files,
                            QVector<nyGravityPartForces>& table,
                            QString* failedFile = nullptr) const;
    // The values of the first node record numbered nodeNumber (node id + 1) in the records of
    // that part whose 3-D flag is the scene's 3-D setting; false when there is none.
    bool gravityForces(int part, int nodeNumber, QVector<float>& values) const;

    // Nearest-node queries.

    // Deletes any old tree and node copies, copies every node of the list (in order, each
    // with its own scene index) and builds the search tree with one tree per part over them.
    void buildSearchTree(int partCount);
    // Index of the net's node of that part nearest to p (by the search tree when the net has
    // one); -1 when the net has no node of the part.
    int nearestNode(const nyV3d& p, int part) const;
    // The nearest node of that part among the candidate node indices (and of sub-area
    // subArea unless it is -1): the first of the smallest distance in net order; -1 when
    // none.
    int nearestCandidateNode(const nyV3d& p, int part, const QVector<qint32>& candidates,
                             int subArea) const;
    // Up to count + 1 nearest computed nodes of that part, nearest first, whose complex node
    // in this net has a pair pairIndex with a known initial gap.
    QVector<qint32> nearestNodesWithGap(int count, const nyV3d& p, int part, int pairIndex) const;

    // Fixture loads and contact forces.

    // Zeroes the applied load of every node of the net in the scene's node table.
    void clearAppliedLoads();
    // Zeroes the contact force of every node of the net in the scene's node table.
    void clearContactForces();
    // Clears the applied loads, then turns every installed fixture of the current stage into
    // node loads (probes and black fixes carry none; a fixture of no part of the stage is
    // passed over, and so is one whose entry point lies off this further net: outside the
    // tolerance boxes of the quadrangles around the part's nearest node). False at the first rivet,
    // fastener or clamp that no method could place, later fixtures then staying unmapped;
    // true otherwise.
    bool mapStageFixtures();
    // The fixture's load on part at its entry point p, spread over the part's nodes around p:
    // the coincident node, a quadrangle side, a cell round the nearest node, or a cell round
    // the nearest corner of the quadrangle that holds p. Rivets and fasteners press along the
    // node normals times direction (+1 or -1), with the opposite share on the side part's
    // stacked node. An empty record when no node took the load.
    nyFixtureLoad fixtureLoads(const nyThroughConnectionTerm* fixture, int part, const nyV3d& p,
                               int direction);
    // The whole load on the part's node nearest to p, weight 1. An empty record when the part
    // has no node in the net or the reaction cannot be placed (the load then stays applied).
    nyFixtureLoad fixtureLoadAtNode(const nyThroughConnectionTerm* fixture, int part,
                                    const nyV3d& p, int direction);

    // Net index: 0 base net, then 1, 2, ... in project order.
    qint32 m_index = 0;
    // Active flag; the current net is the first active further net of the order list.
    bool m_active = false;
    // Owned point-search tree over m_nodeCopies; null when the net has none.
    nyKdTreeSet* m_searchTree = nullptr;
    // Owned copies of the nodes of the node list, same order, each with its scene index set.
    QVector<nyNetNode*> m_nodeCopies;
    // Owned quadrangles in file order.
    QVector<nyNetQuadrangle*> m_quadrangles;
    // Owning scene's net side; not owned.
    nyNetModel* m_scene = nullptr;
    // The text of the initial-gap file the net read last (readInitialGap), its lines and rows
    // in file order: the layout in which a save writes the net's initial gaps, so that the
    // save needs no file on disk. Null while the net has read none.
    QByteArray m_initialGapText;
    // Gravity forces of the net's parts, one record per gravity matrix file read, in order:
    // those of the current stage's load (nyNetModel::followStageGravity).
    QVector<nyGravityPartForces> m_gravityForces;
    // The gravity forces of the project's own gravity matrices, as the opening read them: the
    // net's load while the current stage's load file names none for it.
    QVector<nyGravityPartForces> m_projectGravityForces;
    // One map per part index: for every corner of every triangle of the part's display mesh
    // (three per triangle, in triangle order), the position in m_quadrangles of the
    // quadrangle of that part that holds the corner; negative when none.
    QVector<QVector<qint32>> m_partMeshMaps;
    // Per hole index, the fastener force of the last fastener-force computation.
    QVector<float> m_holeForces;
    // Per hole index, the sum (or the mean) of the hole forces since the caller's reset.
    QVector<float> m_holeMeanForces;
    // Per hole index, the largest hole force since the reset.
    QVector<float> m_holeMaxForces;
    // Per hole index, the number of fastener-force computations since the reset.
    QVector<qint32> m_holeForceCounts;
    // The forces-in-nodes display: one contact force per computed node of the shown side
    // (part 0 when the net computes any of its nodes, else part 1), in computed-node order, in
    // daN. Empty until "Calculate forces in nodes" has run.
    QVector<float> m_nodeForces;

private:
    // The complex nodes of the base net, which a further net copies; none for the base net
    // itself, or without a scene or multinet.
    QVector<qint32> baseNetComplexNodes() const;

    // One fixture's load on one part as the mapping spreads it: entry point, load vector F,
    // axis A (clamps and drills), direction d, side part S (-1 none) and required sub-area T.
    struct LoadCase
    {
        nyV3d point;
        nyV3d force;
        nyV3d axis;
        int direction = 1;
        int sidePart = -1;
        int subArea = -1;
    };
    // The load case of the fixture on part at p; nearest is the part's node nearest to p.
    LoadCase loadCase(const nyThroughConnectionTerm* fixture, int part, const nyV3d& p,
                      int direction, int nearest) const;
    // Adds weight times the load to the node and places the reaction; false when the reaction
    // cannot be placed (the node's own load stays).
    bool addWeightedLoad(int node, float weight, const LoadCase& load);
    // The cells round grid node (row, column) of the quadrangle, tried in turn with
    // loadOnCell; the first record that loaded nodes, else an empty one.
    nyFixtureLoad loadAroundNode(const nyNetQuadrangle& quadrangle, int row, int column,
                                 const LoadCase& load);
    // The load on the eligible corners (those of the required sub-area) of a cell given by its
    // corner nodes in cyclic order: on a side of two eligible corners, else bilinearly.
    nyFixtureLoad loadOnCell(const int corners[4], const LoadCase& load);
    // The load on nodes a and b by linear interpolation along the segment; with projection p
    // is first moved onto the segment. Empty when p is not on it.
    nyFixtureLoad loadOnEdge(int a, int b, const LoadCase& load, bool projection);

    // The scene record of node index i; null when there is none.
    const nyNetNode* netNode(int i) const;
    // Sets that vector field of every node of the net in the scene's node table to zero.
    void zeroNodeVectors(nyV3d nyNetNode::*field);
    // The node of the net on part nearest to p (nyKdTreeDistance, the first of equals) among
    // those accept(index, node) lets through; -1 when none.
    template <typename Accept> int nearestNodeWhere(const nyV3d& p, int part, Accept accept) const;
    // True when the node counts as free: not on a fixed part, part 0 always in relative mode.
    bool isFree(const nyNetNode& node, const QVector<qint32>& fixedParts, bool absolute) const;
    // Brings the node lookups up to date with the node list and the scene's node records.
    void updateNodeIndex() const;
    void indexNodePosition(int position) const;
    // Brings the complex-node lookup up to date.
    void updateComplexIndex() const;
    void indexComplexPosition(int position) const;

    QVector<qint32> m_nodes;
    QVector<qint32> m_complexNodes;

    // Node lookups: first position in m_nodes per (part, id) and, for nodes without a part,
    // per id; per (sub-area, part, id). Valid for the first m_nodeIndexedCount positions
    // while the scene's node keys are those of m_nodeIndexGeneration.
    mutable QHash<QPair<qint32, qint32>, qint32> m_firstByPartId;
    mutable QHash<qint32, qint32> m_firstNoPartById;
    mutable QHash<nyNodeKey, qint32> m_firstByKey;
    mutable int m_nodeIndexedCount = 0;
    mutable quint64 m_nodeIndexGeneration = ~quint64(0);
    // Complex-node lookup: first position in m_complexNodes per (sub-area, node index).
    mutable QHash<QPair<qint32, qint32>, qint32> m_firstComplexBySubAreaNode;
    mutable int m_complexIndexedCount = 0;
    mutable quint64 m_complexIndexGeneration = ~quint64(0);
};
