#pragma once

#include "core/nyV3d.h"

#include <QString>
#include <QVector>

// One hole diameter with its default fastener and the holes of that diameter, kept by value in
// the scene's link table.
struct nyFastenerHoleLink
{
    // Hole diameter of the link.
    float size = 0.0f;
    // Name of a fixture-library entry; empty when none is assigned.
    QString fastenerName;
    // Indices of the holes of this size.
    QVector<qint32> holes;
    // Never filled; kept for the record's layout.
    QVector<nyV3d> points;
};

class nyHoleTerm;

// Orders holes by diameter: -1 when the first size is smaller, 1 when the second is, else 0.
int compareHoleDiameters(const nyHoleTerm* a, const nyHoleTerm* b);
