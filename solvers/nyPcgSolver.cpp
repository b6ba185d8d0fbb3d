#include "solvers/nyPcgSolver.h"

#include <algorithm>
#include <cmath>

nyPcgSolver::nyPcgSolver(int n, double tolerance, double relativeTolerance,
                         nyAbstractPreconditioner* preconditioner)
    : n(n), preconditioner(preconditioner), tolerance(tolerance),
      relativeTolerance(relativeTolerance), m_r(size_t(n)), m_p(size_t(n)), m_z(size_t(n)),
      m_ap(size_t(n))
{
}

void nyPcgSolver::symmetricProduct(int n, const double* lower, const double* x, double* y)
{
    // y_i = sum_(j<=i) A(i,j) x_j + sum_(j>i) A(j,i) x_j: row i gives its dot product to y_i and
    // scatters x_i into the entries above.
    std::fill(y, y + n, 0.0);
    for (int i = 0; i < n; ++i) {
        const double* row = lower + size_t(i) * (i + 1) / 2;
        const double xi = x[i];
        double s = 0.0;
        for (int j = 0; j < i; ++j) {
            s += row[j] * x[j];
            y[j] += row[j] * xi;
        }
        y[i] += s + row[i] * xi;
    }
}

static double dot(int n, const double* a, const double* b)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

void nyPcgSolver::solve(const double* lower, const double* b, double* x)
{
    double* r = m_r.data();
    double* p = m_p.data();
    double* z = m_z.data();
    double* ap = m_ap.data();
    iteration = 0;
    iterations = 0;

    // r = b - A x; z = M^-1 r; p = z
    symmetricProduct(n, lower, x, ap);
    for (int i = 0; i < n; ++i)
        r[i] = b[i] - ap[i];
    preconditioner->apply(r, z);
    std::copy(z, z + n, p);

    for (;;) {
        const int k = iteration;
        if (k > 3 * n && k > 1000)
            break;
        // Ap = A p; breakdown when p^T A p or r^T z vanishes
        symmetricProduct(n, lower, p, ap);
        const double pAp = dot(n, p, ap);
        const double rz = dot(n, r, z);
        if (std::fabs(pAp) < 1e-15 || std::fabs(rz) < 1e-15)
            break;
        // x += alpha p; r -= alpha Ap, keeping the largest step and the largest |x_i|
        const double alpha = rz / pAp;
        double largestStep = 0.0;
        double largestX = 0.0;
        for (int i = 0; i < n; ++i) {
            const double step = alpha * p[i];
            x[i] += step;
            r[i] -= alpha * ap[i];
            largestStep = std::max(largestStep, std::fabs(step));
            largestX = std::max(largestX, std::fabs(x[i]));
        }
        // relativeTolerance > largestStep / largestX, written without the division
        if (pAp < tolerance && largestX > 0.0 && largestStep < relativeTolerance * largestX)
            break;
        // z = M^-1 r; p = beta p + z
        preconditioner->apply(r, z);
        const double beta = dot(n, r, z) / rz;
        for (int i = 0; i < n; ++i)
            p[i] = beta * p[i] + z[i];
        iteration = k + 1;
    }
    iterations = iteration;
}
