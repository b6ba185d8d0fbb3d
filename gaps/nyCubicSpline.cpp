#include "gaps/nyCubicSpline.h"

#include "core/nyAppLog.h"

#include <cmath>

namespace {

// Shortest segment a spline accepts.
constexpr float minSegmentLength = 1e-5f;

// Checks the points and fills the segment lengths h_i and slopes delta_i; logs and returns
// false when the spline cannot be built.
bool segmentLengths(const QVector<nyV3d>& points, const QVector<float>& values, QVector<float>& h,
                    QVector<float>& delta)
{
    if (points.size() < 3 || values.size() != points.size()) {
        nyAppLog::appendLine(QStringLiteral("Spline requers at least 3 points."));
        return false;
    }
    const int q = points.size();
    h.resize(q - 1);
    delta.resize(q - 1);
    for (int i = 0; i + 1 < q; ++i) {
        h[i] = length(points[i + 1] - points[i]);
        if (h[i] < minSegmentLength) {
            nyAppLog::appendLine(QStringLiteral("During spline interpolatin: two points have the "
                                                "same coordinates, cannot build the spline."));
            return false;
        }
        delta[i] = (values[i + 1] - values[i]) / h[i];
    }
    return true;
}

// Solves the tridiagonal system lower[i] x[i-1] + diag[i] x[i] + upper[i] x[i+1] = rhs[i]
// (lower[0] and upper[last] unused) by forward elimination and back substitution, no pivoting.
QVector<float> solveTridiagonal(QVector<float> lower, QVector<float> diag, QVector<float> upper,
                                QVector<float> rhs)
{
    const int n = diag.size();
    for (int i = 1; i < n; ++i) {
        const float factor = lower[i] / diag[i - 1];
        diag[i] -= factor * upper[i - 1];
        rhs[i] -= factor * rhs[i - 1];
    }
    QVector<float> x(n, 0.0f);
    for (int i = n - 1; i >= 0; --i)
        x[i] = (rhs[i] - (i + 1 < n ? upper[i] * x[i + 1] : 0.0f)) / diag[i];
    return x;
}

// The tridiagonal system of the interior unknowns 1 .. q-2 solved (see solveTridiagonal), with
// the end unknowns 0 and q-1 set to zero: all q of them.
QVector<float> solveWithZeroEnds(const QVector<float>& lower, const QVector<float>& diag,
                                 const QVector<float>& upper, const QVector<float>& rhs)
{
    const QVector<float> interior = solveTridiagonal(lower, diag, upper, rhs);
    QVector<float> x(interior.size() + 2, 0.0f);
    for (int k = 0; k < interior.size(); ++k)
        x[k + 1] = interior[k];
    return x;
}

bool allFinite(const QVector<float>& v)
{
    for (const float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

void clearAll(QVector<float>& a, QVector<float>& b, QVector<float>& c, QVector<float>& d)
{
    a.clear();
    b.clear();
    c.clear();
    d.clear();
}

void resizeAll(QVector<float>& a, QVector<float>& b, QVector<float>& c, QVector<float>& d, int size)
{
    a.resize(size);
    b.resize(size);
    c.resize(size);
    d.resize(size);
}

// True when b, c and d are all finite; otherwise empties the four arrays: a spline with a
// non-finite coefficient is no spline.
bool keepIfFinite(QVector<float>& a, QVector<float>& b, QVector<float>& c, QVector<float>& d)
{
    if (allFinite(b) && allFinite(c) && allFinite(d))
        return true;
    clearAll(a, b, c, d);
    return false;
}

} // namespace

bool buildNaturalCubicSpline(const QVector<nyV3d>& points, const QVector<float>& values,
                             QVector<float>& a, QVector<float>& b, QVector<float>& c,
                             QVector<float>& d)
{
    clearAll(a, b, c, d);
    QVector<float> h, delta;
    if (!segmentLengths(points, values, h, delta))
        return false;
    const int q = points.size();

    // c_0 = c_(q-1) = 0; for i = 1..q-2:
    // h_(i-1) c_(i-1) + 2 (h_(i-1) + h_i) c_i + h_i c_(i+1) = 3 (delta_i - delta_(i-1))
    const int n = q - 2;
    QVector<float> lower(n), diag(n), upper(n), rhs(n);
    for (int k = 0; k < n; ++k) {
        const int i = k + 1;
        lower[k] = h[i - 1];
        diag[k] = 2.0f * (h[i - 1] + h[i]);
        upper[k] = h[i];
        rhs[k] = 3.0f * (delta[i] - delta[i - 1]);
    }
    const QVector<float> cc = solveWithZeroEnds(lower, diag, upper, rhs);

    resizeAll(a, b, c, d, q - 1);
    for (int i = 0; i + 1 < q; ++i) {
        a[i] = values[i];
        // b_i = delta_i - h_i (2 c_i + c_(i+1)) / 3, d_i = (c_(i+1) - c_i) / (3 h_i)
        b[i] = delta[i] - h[i] * (2.0f * cc[i] + cc[i + 1]) / 3.0f;
        c[i] = cc[i];
        d[i] = (cc[i + 1] - cc[i]) / (3.0f * h[i]);
    }
    return keepIfFinite(a, b, c, d);
}

bool buildCubicSpline(const QVector<nyV3d>& points, const QVector<float>& values, QVector<float>& a,
                      QVector<float>& b, QVector<float>& c, QVector<float>& d)
{
    clearAll(a, b, c, d);
    QVector<float> h, delta;
    if (!segmentLengths(points, values, h, delta))
        return false;
    const int q = points.size();

    // s_0 = s_(q-1) = 0; for i = 1..q-2:
    // s_(i-1) / h_(i-1) + 2 (1 / h_(i-1) + 1 / h_i) s_i + s_(i+1) / h_i
    //     = 3 (delta_(i-1) / h_(i-1) + delta_i / h_i)
    const int n = q - 2;
    QVector<float> lower(n), diag(n), upper(n), rhs(n);
    for (int k = 0; k < n; ++k) {
        const int i = k + 1;
        lower[k] = 1.0f / h[i - 1];
        diag[k] = 2.0f * (1.0f / h[i - 1] + 1.0f / h[i]);
        upper[k] = 1.0f / h[i];
        rhs[k] = 3.0f * (delta[i - 1] / h[i - 1] + delta[i] / h[i]);
    }
    const QVector<float> s = solveWithZeroEnds(lower, diag, upper, rhs);

    resizeAll(a, b, c, d, q - 1);
    for (int i = 0; i + 1 < q; ++i) {
        a[i] = values[i];
        // b_i = s_i, c_i = (3 delta_i - 2 s_i - s_(i+1)) / h_i,
        // d_i = (s_i + s_(i+1) - 2 delta_i) / h_i^2
        b[i] = s[i];
        c[i] = (3.0f * delta[i] - 2.0f * s[i] - s[i + 1]) / h[i];
        d[i] = (s[i] + s[i + 1] - 2.0f * delta[i]) / (h[i] * h[i]);
    }
    return keepIfFinite(a, b, c, d);
}
