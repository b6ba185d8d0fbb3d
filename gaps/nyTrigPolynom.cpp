#include "gaps/nyTrigPolynom.h"

#include "solvers/nyBlockCholesky.h"
#include "solvers/nyDenseMatrix.h"

#include <cmath>

namespace {

// pi in single precision, as the side abscissas are mapped with it.
constexpr float singlePi = 3.1415927f;

// t = (x - first) pi / (last - first).
float sideParameter(float x, float first, float last)
{
    return (x - first) * singlePi / (last - first);
}

// Basis functions f_0 = 1, f_(2k-1) = cos(k t), f_(2k) = sin(k t) for k = 1..n.
void basis(double t, int n, QVector<double>& f)
{
    f[0] = 1.0;
    for (int k = 1; k <= n; ++k) {
        f[2 * k - 1] = std::cos(k * t);
        f[2 * k] = std::sin(k * t);
    }
}

} // namespace

float nyTrigPolynom::value(float x) const
{
    if (m_coefficients.isEmpty())
        return 0.0f;
    const float first = m_abscissas.isEmpty() ? 0.0f : m_abscissas.first();
    const float last = m_abscissas.isEmpty() ? 0.0f : m_abscissas.last();
    if (!(last > first))
        return m_coefficients[0];
    const double t = sideParameter(x, first, last);
    // c_0 + sum_k (c_(2k-1) cos(k t) + c_(2k) sin(k t))
    double result = m_coefficients[0];
    for (int k = 1; k <= m_degree && 2 * k < m_coefficients.size(); ++k)
        result +=
            m_coefficients[2 * k - 1] * std::cos(k * t) + m_coefficients[2 * k] * std::sin(k * t);
    return float(result);
}

std::unique_ptr<nyTrigPolynom> nyTrigPolynom::fit(const QVector<nyStgPoint>& sidePoints, int n)
{
    if (n < 0)
        return nullptr;
    const int m = 2 * n + 1;
    if (sidePoints.size() < m)
        return nullptr;
    const float first = sidePoints.first().x;
    const float last = sidePoints.last().x;
    // All points on one x leave nothing to map the abscissas over.
    if (!(last > first))
        return nullptr;

    // Normal equations M c = r: M[j][e] = sum f_j f_e, r[j] = sum f_j gap.
    nyDenseMatrix M(m, m);
    QVector<double> r(m, 0.0);
    QVector<double> f(m, 0.0);
    for (const nyStgPoint& p : sidePoints) {
        basis(sideParameter(p.x, first, last), n, f);
        for (int j = 0; j < m; ++j) {
            for (int e = j; e < m; ++e)
                M.at(j, e) += f[j] * f[e];
            r[j] += f[j] * p.gap;
        }
    }
    for (int j = 0; j < m; ++j)
        for (int e = 0; e < j; ++e)
            M.at(j, e) = M.at(e, j);

    nyDenseMatrix inverse(m, m);
    if (invertSpdMatrix(m, M, inverse) != 0)
        return nullptr;

    // c = M^-1 r
    auto polynom = std::make_unique<nyTrigPolynom>();
    polynom->m_degree = n;
    polynom->m_coefficients.resize(m);
    for (int j = 0; j < m; ++j) {
        double c = 0.0;
        for (int e = 0; e < m; ++e)
            c += inverse.at(j, e) * r[e];
        if (!std::isfinite(c))
            return nullptr;
        polynom->m_coefficients[j] = float(c);
    }
    polynom->m_abscissas.reserve(sidePoints.size());
    for (const nyStgPoint& p : sidePoints)
        polynom->m_abscissas.append(p.x);
    return polynom;
}
