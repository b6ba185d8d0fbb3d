#pragma once

#include "nySampleProject.h"

#include <QList>
#include <QString>

class nyOperationStage;
class nyFixtureTerm;
class nyThroughConnectionTerm;

// The sample's fixtures as the program keeps them, written with the program's own writers.
// Geometry as in nySampleProject.h: net node (column, row) lies at (column, row) * spacing in
// the plane z = 0; the parts are stacked skin (0) over frame (1) with normal +z.

// A library fastener of the sample installed in hole h (its position in sampleHoles): its
// name, diameter, colour and clamping force along the hole axis, both parts pierced.
nyFixtureTerm* sampleFastener(const nySampleLayout& layout, const nySampleFastener& fastener,
                              int hole);

// The stages (sampleStageNames), each with the fasteners of sampleFastenedHoles, chosen by
// sampleFastenerFor; the last stage also holds the probe. Stage `current` carries the current
// flag. The caller owns the stages.
QList<nyOperationStage*> sampleStages(const nySampleLayout& layout, int current);

// The library entries (fasteners), owned by the caller.
QList<nyFixtureTerm*> sampleLibraryEntries();

// Writes the stages file: the stage count, then each stage's record. False when it cannot be
// written; the old file then stays.
bool writeSampleStages(const QString& path, const nySampleLayout& layout, int current);
// Writes the fixtures of stage `stage` as an installed-fixtures file.
bool writeSampleInstalledFixtures(const QString& path, const nySampleLayout& layout, int stage);
// Writes the fastener library file ("fixlib.dat").
bool writeSampleLibrary(const QString& path);
