#pragma once

#include <QtGlobal>

// The colour of a fraction x of the displayed range, (value - minimum) / (maximum - minimum),
// on the scale blue, cyan, green, yellow, red with straight blends between the stops at 0,
// 0.25, 0.5, 0.75 and 1. Returns 32-bit ARGB with alpha 255. x outside [0, 1] (or not a number)
// is taken as the nearer end of the range.
quint32 scaleColor(float x);
