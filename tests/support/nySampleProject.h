#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

// The sample lap joint: a skin over a frame, overlapping on one computation net of
// columns x rows nodes per part, spacing apart (x along the joint, y across it). The skin
// runs from its free edge at y = 0 beyond the overlap towards +y, the frame from its free edge
// at the far side of the overlap towards -y; the jig holds each part along its far edge and at
// its far edge, close to the overlap, so that one fastener closes the gap around its hole but
// not along the whole joint. A row of holes runs along the middle of the overlap.
//
// Units: mm and N, so stiffness in N/mm; fastener forces in daN as the fixture records keep
// them (the program's load vector takes ten times the daN loads, in N).
struct nySampleLayout
{
    QString baseName = QStringLiteral("lapjoint");
    // Net nodes per part: columns along the joint, rows across the overlap.
    int columns = 60;
    int rows = 10;
    double spacing = 3.0;
    // Plate nodes beyond each end of the joint (the outer two held when the jig holds the
    // ends) and from the overlap to the far held edge (the last two held).
    int endMargin = 4;
    int farMargin = 3;
    // Whether the jig also holds both ends of each part (two node lines at the end of the
    // margin); by default each part is held only along its far edge.
    bool holdEnds = false;
    // Aluminium sheet: Young's modulus, Poisson's ratio, thicknesses of skin and frame.
    double youngModulus = 70000.0; // N/mm^2
    double poisson = 0.33;
    double skinThickness = 2.5;
    double frameThickness = 4.0;
    // Initial gap: mean + ramp along the joint + a wave + a slight tilt across, all in mm (see
    // sampleInitialGap).
    double gapMean = 0.18;
    double gapRamp = 0.08;
    double gapWave = 0.05;
    double gapTilt = 0.02;
    // Holes: every holePitch-th column from firstHoleColumn, in the middle row.
    int firstHoleColumn = 3;
    int holePitch = 6;
    double holeDiameter = 4.8;
};

// One fastener of the sample library.
struct nySampleFastener
{
    QString name;
    double diameter = 0.0; // mm
    double force = 0.0;    // clamping force along the hole axis, daN
    int red = 0, green = 0, blue = 0;
};

// The library of temporary fasteners, by increasing diameter.
QVector<nySampleFastener> sampleFastenerLibrary();

// The library fastener for a hole: the one whose diameter is closest to the hole's (the
// smaller one on a tie); -1 when the library is empty or the diameter is not positive.
int sampleFastenerFor(const QVector<nySampleFastener>& library, double holeDiameter);

// Net node (column, row) of every hole, along the joint.
QVector<QPoint> sampleHoles(const nySampleLayout& layout);

// Positions in sampleHoles of the holes fastened at stage s (0 "Tacking": both ends and the
// middle; 1 "Fastening": every other hole, the tacks included). Empty for other stages.
QVector<int> sampleFastenedHoles(const nySampleLayout& layout, int stage);

// The stage names.
QStringList sampleStageNames();

// Net node (column, row) of the probe: midway between the two middle fasteners of the last
// stage, where the remaining gap is largest.
QPoint sampleProbe(const nySampleLayout& layout);

// Initial gap (mm) between skin and frame at net node (column, row): positive and smooth,
// gapMean + gapRamp (u - 1/2) + gapWave sin(3 pi u) + gapTilt (v - 1/2), with u and v running
// from 0 to 1 along and across the joint. It varies slowly across the narrow overlap, as the
// sheets' own shape deviations do.
double sampleInitialGap(const nySampleLayout& layout, int column, int row);

// Stiffness (N/mm) of part p (0 skin, 1 frame) over its net nodes in row-major order (node j at
// column j % columns, row j / columns): the plate-bending model of the part condensed onto
// them. Row-major, (columns rows)^2 values; empty when the layout is degenerate.
std::vector<double> samplePartStiffness(const nySampleLayout& layout, int part);
