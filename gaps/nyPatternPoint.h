#pragma once

#include "core/nyV3d.h"

#include <QString>

// One point of a filled best-fit pattern: a measured position on the pivot part with the
// direction along which its gap is measured, or a measured position on the joined part (zero
// direction). Plain record, kept by value.
struct nyPatternPoint
{
    nyV3d position{0.0f, 0.0f, 0.0f};
    nyV3d direction{0.0f, 0.0f, 0.0f};
    QString name = QStringLiteral("noName");
};
