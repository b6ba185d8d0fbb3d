#pragma once

#include "core/nyV3d.h"

#include <QString>
#include <QVector>

class nyNetScene;

// Every net node's displacement and contact force, as a Calculate left them.
struct nyNodeResults
{
    QVector<nyV3d> displacements;
    QVector<nyV3d> forces;
};
nyNodeResults nodeResults(const nyNetScene* scene);

// The first node whose displacement differs from expected by more than displacementTolerance,
// or whose force by more than forceTolerance x (1 + |expected force|); empty when none.
QString firstNodeDifference(const nyNodeResults& expected, const nyNodeResults& actual,
                            float displacementTolerance, float forceTolerance);

// Every file below folder from, hidden ones and sub-folders included, copied to the same place
// below folder to, replacing files of the same names; false when one cannot be.
bool copyFolderTree(const QString& from, const QString& to);
