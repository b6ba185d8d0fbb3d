#pragma once

#include "nySampleProject.h"

#include <QString>

struct nyTestProjectSpec;

// The test-project description of the sample: two parts on one net with the plate-bending
// stiffness blocks, the smooth gap field, the hole row and the chosen library fastener; the
// stages file named, the fixture files left to the caller.
nyTestProjectSpec sampleTestProjectSpec(const nySampleProjectSpec& spec);

// Writes the sample lap-joint project into folder (created when missing): the project file
// spec.baseName + ".nyr" and every file it names. Returns the project file's path, empty when
// a file could not be written.
QString writeSampleProject(const QString& folder, const nySampleProjectSpec& spec);
