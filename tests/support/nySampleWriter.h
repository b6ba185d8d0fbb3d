#pragma once

#include "nySampleProject.h"

#include <QString>

// Writes the sample lap-joint project into folder (created when missing): the project file
// spec.baseName + ".nyr" and every file it names. Returns the project file's path, empty when
// a file could not be written.
QString writeSampleProject(const QString& folder, const nySampleProjectSpec& spec);
