#pragma once

#include <QString>
#include <QStringList>

// Most parts a project can name.
constexpr int MAX_PARTS = 50;

// The contents of the project file, kept by value in the scene. Paths are absolute once read
// (the project file's folder is prefixed). A new description has every string and list empty;
// the counts are set by the scene (partCount) and the project reader.
struct nyProjectDescription
{
    // Number of parts, 0 .. MAX_PARTS.
    int partCount = 0;
    // Display mesh file of each part.
    QString partFiles[MAX_PARTS];
    // Name of each part, also the name of its part group.
    QString partNames[MAX_PARTS];
    int assemblyCount = 0;
    int subAreaCount = 0;
    // "DispCalc" is "Absolute" (true) or "Relative" (false).
    bool absoluteDisplacement = false;
    // Coordinate-grid file.
    QString coordinateGrid;
    // Number of computation nets.
    int netCount = 0;
    // Per net, its structure file.
    QStringList calcNetStructures;
    // Absolute mode: the free-body rigidity files of all nets, net after net; relative mode: one
    // file per net.
    QStringList rigidityMatrices;
    // 3-D rigidity files (absolute mode).
    QStringList rigidityMatrices3D;
    // Relative-mode matrix files of all nets, net after net.
    QStringList relativeMatrices;
    QStringList netFlexMatrices;
    QStringList monitorMatrices;
    QStringList gravityMatrices;
    // Fastening map side file.
    QString fasteningMap;
    // Per net, its initial-gap file.
    QStringList initialGaps;
    // Installed-fixtures side file.
    QString fixtureInstalled;
    QString fictitiousFixations;
    // Fastener-hole links side file.
    QString fastenerHoleLinks;
    // Initial-gap stencil file.
    QString initGapStencil;
    // Stages side file.
    QString operationStages;
};
