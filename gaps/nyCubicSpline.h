#pragma once

#include "core/nyV3d.h"

#include <QVector>

// Cubic splines through points Q_0..Q_(q-1) with values y_i, parametrised by the straight-line
// distance from the start of each segment: segment i (from Q_i to Q_(i+1)) is
// a_i + b_i w + c_i w^2 + d_i w^3 with w = |S - Q_i| and a_i = y_i. The coefficient arrays hold
// one entry per segment (q - 1 entries). Both builders solve their tridiagonal system by
// forward elimination and back substitution without pivoting, in single precision.
//
// They fail (false, arrays emptied, one log line) with fewer than 3 points ("Spline requers at
// least 3 points.") or when two consecutive points are closer than 1e-5 ("During spline
// interpolatin: two points have the same coordinates, cannot build the spline."), and also
// when the point and value counts differ or the solution is not finite.

// Natural end conditions: zero second derivative at both ends.
bool buildNaturalCubicSpline(const QVector<nyV3d>& points, const QVector<float>& values,
                             QVector<float>& a, QVector<float>& b, QVector<float>& c,
                             QVector<float>& d);

// Zero slope at both ends.
bool buildCubicSpline(const QVector<nyV3d>& points, const QVector<float>& values, QVector<float>& a,
                      QVector<float>& b, QVector<float>& c, QVector<float>& d);
