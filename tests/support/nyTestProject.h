#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

// Small complete projects in the program's own file formats, for end-to-end tests and for the
// command-line generator in tools/. Only QtCore is used, so that tools/ can build it alone.
//
// Geometry: every part is a flat plate in the plane z = 0 with normal +z; the parts are
// stacked in part order (part 0 on top) and touch at every net node, one sub-area "Zone"
// holding all parts. Net i is a grid of columns x rows nodes per part, spaced spacing apart,
// starting at x = i * (columns + 1) * spacing, so that the nets do not overlap. Net nodes are
// written part by part, so that stiffness block k covers the nodes of the k-th part that is
// not fixed. Node ids are 10000 * part + 1000 * net + position + 1.
//
// Stiffness: k * I per part (the part's "stiffness" value), so that with the parts held only
// by their contacts every stacked pair is an independent one-dimensional problem.
struct nyTestProjectLayout
{
    // Base name of the project file and its side files.
    QString baseName = QStringLiteral("test");
    // Stacked parts (2 or 3 are the usual cases; up to 9).
    int partCount = 2;
    // Computation nets (1 or 2 are the usual cases).
    int netCount = 1;
    // 3-D contact: nodes with three degrees of freedom and a second, "_3D" stiffness list.
    bool threeD = false;
    // Nodes per part and net.
    int columns = 3;
    int rows = 3;
    double spacing = 10.0;
    // Quadrangles of each part: 0 one over the whole grid; n > 0 a strip of quadrangles of n
    // cells along x each, over all rows, linked to their left and right neighbours (columns - 1
    // must be a multiple of n).
    int quadrangleCells = 0;
    // k of each part; parts beyond the list get 1000.
    QVector<double> stiffness;
    // A part held in the jig ("FixedPart" entry, no stiffness file); -1 none.
    int fixedPart = -1;
    // Parts marked "Free" and "Rigid" on their project-file lines and in their stiffness
    // files; -1 none.
    int freePart = -1;
    int rigidPart = -1;
    // Initial gap of the pair at column f, row e of net i between part p and p + 1:
    // initialGap + f * gapSlope + e * gapRowSlope + p * gapPartStep + i * gapNetStep.
    double initialGap = 0.1;
    double gapSlope = 0.0;
    double gapRowSlope = 0.0;
    double gapPartStep = 0.0;
    double gapNetStep = 0.0;
    // Stiffness files in the binary ".bnr" layout, else in the text layout.
    bool binaryStiffness = true;
    // Flexibility files (1 / k) I listed under "NetFlex".
    bool flexibilityFiles = false;
    // Holes through every part at these (column, row) nodes of the base net.
    QVector<QPoint> holes;
    double holeDiameter = 3.2;
    // Positions in holes of the holes that hold an installed fastener of the library.
    QVector<int> fastenedHoles;
    // Axial force of the library fastener (daN, along the hole normal).
    double fastenerForce = 140.0;
    // One monitor-point file per net with a node point on part 0 whose first component
    // weight is 1 at every node of that part.
    bool monitorPoints = false;
    // With monitorPoints: after that point, one node point per part p ("MonitorNet<i>Part<p>",
    // on part p) whose first component weights every node of the part by 1 and whose second
    // weights the part's j-th node (in file order) by j + 1.
    bool monitorPointPerPart = false;
    // A full stiffness block of part p in net i in place of k * I (2-D only): the n x n matrix
    // over the part's nodes in file order (row by row of the grid), row-major. Unset, or a
    // result of another size, keeps k * I.
    std::function<std::vector<double>(int net, int part)> stiffnessMatrix;
    // An initial gap field (net, part, column, row) in place of the linear one below.
    std::function<double(int net, int part, int column, int row)> gapField;
    // Name of the library fastener that the links, installed fixtures and library name.
    QString fastenerName = QStringLiteral("TF-32");
    // Stages file named under "OperationStages" (the caller writes it); empty for none.
    QString stagesFile;
    // Writes the installed fixtures and "fixlib.dat"; off when the caller writes them.
    bool fixtureFiles = true;
    // Part meshes that follow the net grids: binary STL ("part<p>.stl") with two triangles per
    // grid cell, all in the junction area (attribute 1), so that result colours painted on
    // them vary from node to node. Off: one ASCII two-triangle plate per net
    // ("part<p>_text.stl") with no junction area.
    bool gridMeshes = false;
    // With gridMeshes: the height of each part's mesh below the net plane (z = -meshDrop[p];
    // parts beyond the list at 0), so that stacked plates are drawn apart rather than in one
    // plane; and the plate beyond the nets, in grid cells outside the junction area
    // (attribute 0): meshEndCells beyond each end of the joint (along x) and meshFarCells
    // beyond the overlap, part 0 towards +y, the other parts towards -y, as in a lap joint.
    QVector<double> meshDrop;
    int meshEndCells = 0;
    int meshFarCells = 0;
    // The "QuadTolerance" written in the project file (x, y, z); the z value must take in the
    // mesh drops for results to be painted on a lowered mesh.
    double quadTolerance[3] = {10.0, 10.0, 1.0};
};

// What a written project holds, for the tests' expectations.
struct nyTestProject
{
    // Folder and full path of the project file; empty path when writing failed.
    QString folder;
    QString projectFile;
    // Part names in part order ("Skin", "Frame", "Doubler", then "Part3", ...).
    QStringList partNames;
    // Nodes of one part in one net.
    int nodesPerPart = 0;
    // Rows of the scene's net-node table after loading: every part in every net.
    int netNodeCount = 0;
    // Rows of the scene's complex-node table: each net's own stacks, and in every further
    // net a copy of the base net's stacks.
    int complexNodeCount = 0;
    // Unknowns of each net's 2-D primal problem (nodes of the parts that are not fixed).
    int unknownsPerNet = 0;
    // The structure, initial-gap and stiffness files of each net.
    QStringList structureFiles;
    QStringList initialGapFiles;
    QStringList stiffnessFiles;
    QStringList stiffness3dFiles;
};

// The part name of part index p.
QString testProjectPartName(int p);

// The initial gap the layout gives the pair of part p and p + 1 at column f, row e of net i
// (gapField when set).
double testProjectGap(const nyTestProjectLayout& layout, int net, int part, int column, int row);

// Writes the project into folder (created when missing): the project file, part meshes
// (ASCII STL), per net the structure file, the initial-gap file and the stiffness files (and
// flexibility and monitor files when asked), the fastening map, the fastener-hole links, the
// installed fixtures and the fixture library "fixlib.dat". projectFile is empty on failure.
nyTestProject writeTestProject(const QString& folder, const nyTestProjectLayout& layout);

// Gives each of the written project's first nets gravity matrices of its own: writes
// "GravMatr<part>_<net>.bnr" for every part into the project's folder with the bytes matrix
// gives, and lists them with their net in the project file. False when a file cannot be
// written or a net is not in the project file.
bool addTestProjectGravityMatrices(const nyTestProject& project, int nets,
                                   const std::function<QByteArray(int net, int part)>& matrix);
