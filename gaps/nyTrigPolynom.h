#pragma once

#include "gaps/nyStgPoint.h"

#include <QVector>
#include <memory>

// A trigonometric polynomial in x along one side of a stencil's region: with
// t = (x - x_first) pi / (x_last - x_first) over the abscissas it was fitted to, its value is
// c_0 + sum over k = 1..n of (c_(2k-1) cos(k t) + c_(2k) sin(k t)). Outside the fitted x range
// t leaves [0, pi] and the polynomial is extrapolated.
class nyTrigPolynom
{
public:
    nyTrigPolynom() = default;
    virtual ~nyTrigPolynom() = default;

    // The polynomial's value at x; the constant term when fewer than two distinct abscissas
    // are stored.
    virtual float value(float x) const;

    // Least-squares fit of n harmonics to the side points (sorted ascending by x) and their
    // gaps. Null when there are fewer than 2n + 1 points, when n is negative, when the points
    // share one x (no range to map) or when the normal equations cannot be inverted.
    static std::unique_ptr<nyTrigPolynom> fit(const QVector<nyStgPoint>& sidePoints, int n);

    // Number of harmonics n.
    int m_degree = 0;
    // 2n + 1 coefficients: the constant, then per harmonic the cosine and the sine coefficient.
    QVector<float> m_coefficients;
    // The x coordinates of the side points it was fitted to, ascending.
    QVector<float> m_abscissas;
};
