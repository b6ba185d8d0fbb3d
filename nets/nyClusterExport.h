#pragma once

#include "core/nyV3d.h"

#include <QSet>
#include <QString>
#include <QVector>

class QWidget;
class nyCalcNet;
class nyHoleTerm;
class nyNetScene;
class nyQuadraticProblem;
struct nyFixtureLoad;

// Input of the batch (cluster) version of the program, which works from binary files instead
// of a project: the contact problem of the current net with its matrices, the holes with the
// loads their fasteners put on the net, the drills and the node constraints; and the gap
// vectors of a folder of gap files. Files are little-endian (int32 counts and indices, float32
// and float64 values) and each replaces an older one of its name only once it is complete.
//
// Messages go through the dialogs layer, parented to the given window. Nothing here is undoable;
// the model export leaves holes, fixtures and stages as they are.
class nyClusterExport
{
public:
    // How an export ended.
    enum Result {
        Complete = 0,        // every file written
        ProblemsMissing,     // the net's problems are missing or cannot be loaded (box shown)
        FileNotWritten,      // a file could not be written: the export stopped there
        LibraryForceMissing, // a hole's default fastener is not in the library (box shown)
        SameComplexNode,     // two loaded nodes of a hole share a complex node (box shown)
        NotProlonged,        // a hole's last part has no node at a loaded node (box shown)
        NoGapFiles,          // translation: the folder holds no gap file (box shown)
        GapFileUnreadable,   // translation: a gap file did not fit the model (box shown)
    };

    // One hole's load as the cluster version applies it.
    struct HoleLoad
    {
        nyV3d point = {0.0f, 0.0f, 0.0f}; // start point on the first pierced part
        float force = 0.0f;               // ten times the fastener's normal force
        // Loaded nodes (scene net-node indices) of the first part, then their counterparts on
        // the last part; one weight each, a counterpart's negated.
        QVector<int> nodes;
        QVector<double> weights;
        // Positions in the net's complex-node list of the first-part nodes that are stacked.
        QVector<int> complexPositions;
        // A hole off the exported further net: no force and no nodes, as the net's own load
        // vector has nothing of it.
        bool offNet = false;
    };

    nyClusterExport(nyNetScene& scene, QWidget* parent);

    // Writes the model files of the current net into folder. excludedPart (-1 none) leaves the
    // complex nodes whose stack holds that part out of "nodeConstraints.bin". Asks whether the
    // loads come from the installed fasteners or from the library. A file that cannot be
    // written ends the export with a message naming it (the files written before stay). Once
    // a file was written, the older files of the export's own names that this export did not
    // write (matrix blocks beyond the new count, the relative problem's when it has none) are
    // removed, so that the folder never mixes two exports; other files are left alone.
    Result exportModel(const QString& folder, int excludedPart);

    // True when name (without folder) is one that a model export writes.
    static bool isModelExportFileName(const QString& name);

    // Writes "translate/gaps_" N ".bin" in folder: N, the current net's constraint count c,
    // then for each of the N gap files of folder (gapBinFiles) the c right-hand sides of the
    // primal problem with that file's initial gaps. The model keeps the gaps of the last file
    // loaded. A gap file that cannot be read ends the translation with its box and no file
    // written; a file that cannot be written is named in a box.
    Result translateGaps(const QString& folder);

    // The hole records built by the last model export, in hole order.
    const QVector<HoleLoad>& holeLoads() const { return m_holeLoads; }

private:
    // Steps of the model export.
    Result exportModelFiles(const QString& folder, int excludedPart);
    Result findProblems();
    Result writeConstraintFiles();
    Result writeMatrixFiles();
    Result buildHoleLoads(bool installedLoads);
    Result writeHoleFiles();
    bool writeDrillData();
    bool writeHoleForces();
    bool writeNodeConstraints();

    // The load mapping of the hole's start point on its k-th pierced part; empty when no
    // node takes it.
    nyFixtureLoad mapHolePoint(const nyHoleTerm* hole, int k) const;
    // folder + "/" + name, kept as the last path asked for: a failed write names it.
    QString path(const QString& name) const;
    // Refreshes the primal right-hand sides from the complex nodes' initial gaps.
    void refreshGapVector();
    // Removes the files of the folder that isModelExportFileName names and this export did
    // not write.
    void removeOlderExportFiles() const;
    void error(const QString& title, const QString& text) const;

    nyNetScene& m_scene;
    QWidget* m_parent;
    QString m_folder;
    mutable QString m_lastPath;
    // Names (without folder) asked for by path() during this export.
    mutable QSet<QString> m_written;
    int m_excludedPart = -1;
    nyCalcNet* m_net = nullptr;
    int m_netIndex = 0;
    nyQuadraticProblem* m_primal = nullptr;
    nyQuadraticProblem* m_dual = nullptr;
    nyQuadraticProblem* m_relative = nullptr;
    // Constraint count of the primal problem.
    int m_count = 0;
    QVector<HoleLoad> m_holeLoads;
    QVector<int> m_fastenerHoles;
    QVector<int> m_drillHoles;
    QVector<int> m_selectedHoles;
};
