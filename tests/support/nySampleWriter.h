#pragma once

#include "nySampleProject.h"

#include <QString>

struct nyTestProjectLayout;

// The test-project description of the sample: two parts on one net with the plate-bending
// stiffness blocks, the smooth gap field, the hole row and the chosen library fastener; the
// stages file named, the fixture files left to the caller.
nyTestProjectLayout sampleTestProjectLayout(const nySampleLayout& layout);

// Writes the sample lap-joint project into folder (created when missing): the project file
// layout.baseName + ".nyr" and every file it names. Returns the project file's path, empty when
// a file could not be written.
QString writeSampleProject(const QString& folder, const nySampleLayout& layout);
