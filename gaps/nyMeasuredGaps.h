#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Measured gaps for the master stg points: the loading modes, the values of a data line and the
// output folder of a run. The run itself is nyNetScene::readStgData.

// How the lines of a measured-gap data file make up one gap.
enum nyStgLoadingMode {
    // One line: the master points of all stencils.
    nyStgStandardLoading = 0,
    // Two lines: the "A" and the "B" points of the A/B stencil.
    nyStgAutoAB = 1,
    // Two lines: the "C" and the "D" points of every other stencil.
    nyStgAutoCD = 2,
    // Four lines: two as nyStgAutoAB, then two as nyStgAutoCD.
    nyStgAutoABCD = 3,
    // Two lines of the data file as nyStgAutoAB, two of a second file as nyStgAutoCD.
    nyStgMixABCD = 4
};

// The names of the loading modes, in mode order, as the gap menu offers them.
QStringList stgLoadingModeNames();

// Parses one measured value (C locale, as a 32-bit float) into value. False for a text that is
// not a finite number; a value above 10 in size is accepted only when the user confirms it in a
// "Warning" box (asked again for every such value).
bool confirmLargeGapValue(const QString& text, float& value);

// The values of one data line, separated by runs of blanks and tabs, in order. A value that
// confirmLargeGapValue refuses ends the line: the values before it are kept.
QVector<float> measuredLineValues(const QString& line);

// The name of a data file for its output folder: what follows the path's last "/", cut before
// its first ".", so that dotted folders cannot mix the results of different files.
QString measuredDataName(const QString& dataFile);

// The output folder of a run, ending in "/": dataFolder, "/gaps_TEST/", the data file's name
// and the suffix of the interpolation type ("_lin", "_trig", "_spline", none for other values).
// Without a data folder the folder is "gaps_TEST/..." under the current folder.
QString measuredGapOutputFolder(const QString& dataFolder, const QString& dataFile,
                                int interpolationType);
