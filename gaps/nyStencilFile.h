#pragma once

#include "gaps/nyStgInterpolationSettings.h"

#include <QString>
#include <QVector>
#include <functional>

class nyGapStencil;

// The stencil file: all gap stencils of a project in one little-endian binary file, int32 S
// followed by S stencil records (nyGapStencil::write), with no magic, version or checksum.

// Results of loadInitGapStencil.
constexpr int nyStencilFileLoaded = 0;
constexpr int nyStencilFileNotOpened = 1;
constexpr int nyStencilFileDamaged = 2;

// Reads a stencil file. Each stencil is prepared for interpolation with the settings (null:
// no current scene, slave values recovered only) and handed to add, which takes ownership, in
// file order. Returns nyStencilFileLoaded, nyStencilFileNotOpened when the file cannot be
// opened, or nyStencilFileDamaged when the count or a record does not fit the file, or bytes
// follow the last record (logged; no stencil of the file is added).
int loadInitGapStencil(const QString& fileName, const std::function<void(nyGapStencil*)>& add,
                       const nyStgInterpolationSettings* settings);

// Writes the stencils to a stencil file, replacing it only once the new file is complete.
// False, and nothing changed, when the file cannot be written.
bool saveInitGapStencil(const QString& fileName, const QVector<nyGapStencil*>& stencils);
