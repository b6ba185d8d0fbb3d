#include "solvers/nyBoundConstrainedQp.h"

#include "solvers/nyFreeSetFactor.h"
#include "solvers/nyGpmBitSet.h"
#include "solvers/nyGpmKernels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// A breakpoint of the projected path: the variable and the path parameter at which it reaches
// a bound.
struct nyGpmBreakpoint
{
    int index;
    double t;
};

double dot(const double* a, const double* b, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

// One run of the core. Every array is sized in the constructor: the trial loop allocates
// nothing.
class nyGpmCore
{
public:
    nyGpmCore(double tolerance, const nyDenseMatrix& A, const std::vector<double>& b,
              const std::vector<double>& l, const std::vector<double>& u,
              const std::vector<double>* w)
        : m(A.rows), tol2(tolerance * tolerance), A(A), b(b.data()), l(l.data()), u(u.data()),
          w(w ? w->data() : nullptr), J(m), newActive(m), trialActive(m), inside(m), trialInside(m),
          changed(m), d(size_t(m)), x0(size_t(m)), Ad(size_t(m)), Ax(size_t(m)), Ax0(size_t(m)),
          g(size_t(m)), gTrial(size_t(m)), path(size_t(m)), breakpoints(size_t(m) + 1)
    {
    }

    bool run(std::vector<double>& zOut, std::vector<int>& active);
    // Trials made (the one refused by the limit included).
    int trialCount() const { return trials; }

private:
    // Lowers the conjugate-gradient tolerance: divided by 100, and 0 (the exact factor from
    // then on) once it is 0.01 or less.
    void lowerTau()
    {
        tau /= 100.0;
        if (tau <= 0.01)
            tau = 0.0;
    }
    // Ax, the decrease from x0, the projected gradient, the binding and inside sets and mu at
    // the point z.
    void evaluateTrial()
    {
        parallelMatVec(m, m, A.data.data(), z, Ax.data());
        delta = gpmDecrease(m, b, l, u, w, x0.data(), Ax0.data(), z, Ax.data());
        trialInside.copyFrom(inside);
        gpmProjectedGradient(m, b, Ax.data(), l, u, w, z, gTrial.data(), trialActive, trialInside);
        mu = squaredNorm(gTrial.data(), m) / m;
    }
    // The search along the projected path from x0 in the direction -d (step 12). False when
    // the backtracking used up the trial limit.
    bool searchPath();
    void buildActiveList(bool converged, std::vector<int>& active) const;

    const int m;
    const double tol2;
    const nyDenseMatrix& A;
    const double* b;
    const double* l;
    const double* u;
    const double* w;
    double* z = nullptr;

    nyGpmBitSet J, newActive, trialActive, inside, trialInside, changed;
    std::vector<double> d, x0, Ad, Ax, Ax0, g, gTrial, path;
    std::vector<nyGpmBreakpoint> breakpoints;

    int trials = 0;
    double tau = 0.01;
    bool keep = false;
    bool switchToDirect = false;
    bool adoptNewActive = false;
    bool useUpdate = false;
    bool directEngaged = false;
    bool same = false;
    double mu = 0.0;
    double delta = 0.0;
    double v = 0.0;
};

bool nyGpmCore::run(std::vector<double>& zOut, std::vector<int>& active)
{
    zOut.assign(size_t(m), 0.0);
    z = zOut.data();

    // Start: the start point, clamped to the hard bounds; its projected gradient and sets.
    gpmStartPoint(m, b, l, u, z);
    gpmClampToBounds(m, l, u, w, z);
    parallelMatVec(m, m, A.data.data(), z, Ax.data());
    gpmProjectedGradient(m, b, Ax.data(), l, u, w, z, g.data(), J, inside);
    mu = m > 0 ? squaredNorm(g.data(), m) / m : 0.0;
    nyFreeSetFactor factor(m, &A);
    if (m == 0 || mu < tol2) {
        buildActiveList(true, active);
        return true;
    }

    bool newBase = true;
    for (;;) {
        // 1. New base point.
        if (newBase) {
            std::copy(z, z + m, x0.begin());
            Ax0 = Ax;
            adoptNewActive = false;
        }
        // 2. Trial.
        if (++trials > nyGpmTrialLimit)
            break;
        // 3.
        if (adoptNewActive)
            J.copyFrom(newActive);
        if (switchToDirect) {
            switchToDirect = false;
            lowerTau();
        }
        if (keep)
            lowerTau();
        // 4.-5. The direction on the free variables.
        const int freeCount = m - J.count();
        const int iterations = factor.solve(
            g.data(), J, directEngaged && useUpdate ? &changed : nullptr, d.data(), tau, keep);
        if (tau == 0.0)
            directEngaged = true;
        // 6. The predicted decrease of the full step.
        v = dot(g.data(), d.data(), m);
        if (iterations > freeCount / 6)
            tau = 0.0;
        // 7. A direction nearly orthogonal to the gradient, or too short, is computed again.
        const double dNorm = std::sqrt(squaredNorm(d.data(), m));
        const double gNorm = std::sqrt(squaredNorm(g.data(), m));
        if ((dNorm < 1e-15 || (v / gNorm) / dNorm < 1e-5) && (tau > 0.0 || useUpdate)) {
            keep = true;
            useUpdate = false;
            newBase = false;
            continue;
        }
        // 8. The projected full step.
        keep = false;
        newActive.copyFrom(J);
        gpmProjectedStep(m, x0.data(), d.data(), 1.0, l, u, w, inside, z);
        // 9. Free variables that sit at a bound and did not move are newly blocked.
        int blockedCount = 0;
        for (int i = 0; i < m; ++i) {
            if (!J.test(i) && z[i] == x0[i] && (x0[i] == u[i] || x0[i] == l[i])) {
                newActive.set(i);
                ++blockedCount;
            }
        }
        const bool blocked = blockedCount > 0;
        // 10. The trial point.
        evaluateTrial();
        same = trialActive == J;
        // 11.
        const bool insufficient = delta < 0.1 * v;
        if (insufficient && blockedCount > 0) {
            adoptNewActive = true;
            keep = false;
        } else {
            adoptNewActive = false;
            keep = same && tau > 0.0;
        }
        switchToDirect =
            tau > 0.0 && ((blocked == same && insufficient) || std::fabs(delta) < 1e-15);
        // 12.
        if (insufficient && !adoptNewActive) {
            if (!searchPath())
                break;
        }
        changed.setXor(J, newActive);
        useUpdate = 4 * changed.count() < freeCount && tau == 0.0;
        // 13. A new active set or a kept direction is tried again from the same base point.
        // (A NaN mu never counts as converged.)
        if ((adoptNewActive || keep) && !(mu < tol2)) {
            newBase = false;
            continue;
        }
        // 14. Accept the trial point.
        int cost = 0;
        for (int i = 0; i < m; ++i) {
            if (J.test(i) != trialActive.test(i))
                cost += trialActive.test(i) ? 4 : 6;
        }
        changed.setXor(J, trialActive);
        J.copyFrom(trialActive);
        g = gTrial;
        inside.copyFrom(trialInside);
        useUpdate = cost < freeCount && tau == 0.0;
        if (!(mu < tol2)) {
            newBase = true;
            continue;
        }
        buildActiveList(true, active);
        return true;
    }

    // The trial limit: the last accepted point is the result.
    std::copy(x0.begin(), x0.end(), z);
    Ax = Ax0;
    buildActiveList(false, active);
    return false;
}

bool nyGpmCore::searchPath()
{
    // 1. Ad = A d
    parallelMatVec(m, m, A.data.data(), d.data(), Ad.data());
    // 2. Breakpoints: where each variable reaches a bound along x0 - t d.
    for (int i = 0; i < m; ++i) {
        double t = -1.0;
        if (std::fabs(d[size_t(i)]) > 1e-15)
            t = std::max((x0[size_t(i)] - l[i]) / d[size_t(i)],
                         (x0[size_t(i)] - u[i]) / d[size_t(i)]);
        breakpoints[size_t(i)] = {i, t};
    }
    breakpoints[size_t(m)] = {m, DBL_MAX};
    // Ties in ascending index, so that the scan does not depend on the sort.
    std::sort(breakpoints.begin(), breakpoints.end(),
              [](const nyGpmBreakpoint& x, const nyGpmBreakpoint& y) {
                  return x.t < y.t || (x.t == y.t && x.index < y.index);
              });
    // 3.
    std::copy(x0.begin(), x0.end(), z);
    Ax = Ax0;
    path = d;
    double tPrevious = 0.0;
    double tStar = 0.0;
    // 4. Scan the breakpoints while the minimiser along the current segment lies beyond them.
    for (const nyGpmBreakpoint& record : breakpoints) {
        if (!(record.t > 1e-15))
            continue;
        // t* = (p.Ax + p.b) / (p.Ad), not negative; a vanishing path gives 0.
        const double pAd = dot(path.data(), Ad.data(), m);
        const double slope = dot(path.data(), Ax.data(), m) + dot(path.data(), b, m);
        tStar = pAd > 0.0 ? slope / pAd : 0.0;
        if (tStar < 0.0)
            tStar = 0.0;
        if (record.index == m || tStar < record.t - tPrevious)
            break;
        const double dt = record.t - tPrevious;
        for (int i = 0; i < m; ++i) {
            z[i] -= dt * path[size_t(i)];
            Ax[size_t(i)] -= dt * Ad[size_t(i)];
        }
        // The variable stops at its bound: Ad -= A(:, r) p_r (A is symmetric: its row r).
        const int r = record.index;
        const double pr = path[size_t(r)];
        const double* Ar = A.row(r);
        for (int i = 0; i < m; ++i)
            Ad[size_t(i)] -= Ar[i] * pr;
        path[size_t(r)] = 0.0;
        z[r] = std::fabs(z[r] - l[r]) < 1e-10 ? l[r] : u[r];
        tPrevious = record.t;
        tStar = 0.0;
    }
    // 5. The minimiser on the last segment.
    for (int i = 0; i < m; ++i)
        z[i] -= tStar * path[size_t(i)];
    double Y = tPrevious + tStar;
    const bool inUnit = Y > 0.0 && Y < 1.0;
    // 6.-7. The path point is the trial point when it decreases enough.
    if (inUnit) {
        evaluateTrial();
        if (delta >= 0.1 * Y * v)
            return true;
    }
    // 8.
    if (tau != 0.0) {
        keep = same;
        switchToDirect = !same;
        // The point the iterate stays at is evaluated, so that its gradient and sets agree
        // with it.
        if (!inUnit)
            evaluateTrial();
        return true;
    }
    // Backtracking along the projected step. Every further try counts as a trial, so that a
    // direction without descent (a NaN factor, an indefinite matrix) ends at the trial limit.
    Y = inUnit ? 0.95 * Y : 0.95;
    for (;;) {
        gpmProjectedStep(m, x0.data(), d.data(), Y, l, u, w, inside, z);
        const double used = Y;
        Y *= 0.95;
        evaluateTrial();
        if (delta >= 0.1 * used * v)
            return true;
        if (++trials > nyGpmTrialLimit)
            return false;
    }
}

void nyGpmCore::buildActiveList(bool converged, std::vector<int>& active) const
{
    active.clear();
    for (int i = 0; i < m; ++i) {
        if (u[i] - l[i] < 1e-10) {
            // A fixed variable is listed once, by the sign of its gradient.
            const double gi = b[i] + Ax[size_t(i)];
            const bool upper = converged ? gi < 0.0 : gi <= 0.0;
            active.push_back(upper ? i + m : i);
            continue;
        }
        if (std::fabs(z[i] - l[i]) <= 1e-10)
            active.push_back(i);
        if (std::fabs(z[i] - u[i]) <= 1e-10)
            active.push_back(i + m);
    }
}

} // namespace

bool solveBoundConstrainedQp(double tolerance, const nyDenseMatrix& A, const std::vector<double>& b,
                             const std::vector<double>& l, const std::vector<double>& u,
                             std::vector<double>& z, std::vector<int>& active,
                             const std::vector<double>* w, int* trialCount)
{
    nyGpmCore core(tolerance, A, b, l, u, w);
    const bool converged = core.run(z, active);
    if (trialCount)
        *trialCount = core.trialCount();
    return converged;
}

bool solveTwoPartBoundedQp(double tolerance, const std::vector<const nyDenseMatrix*>& blocks,
                           const std::vector<double>& b, const std::vector<double>& l,
                           const std::vector<double>& u, std::vector<double>& z,
                           std::vector<int>& active)
{
    const nyDenseMatrix& K0 = *blocks[0];
    const nyDenseMatrix& K1 = *blocks[1];
    const int c = K0.rows;
    const int m = 2 * c;
    // [[K0, K0], [K0, K0 + K1]] and (b_p, b_p + b_q)
    nyDenseMatrix A(m, m);
    std::vector<double> by(size_t(m), 0.0);
    std::vector<double> ly(size_t(m), -nyGpmNoBound);
    std::vector<double> uy(size_t(m), nyGpmNoBound);
    for (int i = 0; i < c; ++i) {
        for (int k = 0; k < c; ++k) {
            const double k0 = K0.at(i, k);
            A.at(i, k) = k0;
            A.at(i, c + k) = k0;
            A.at(c + i, k) = k0;
            A.at(c + i, c + k) = k0 + K1.at(i, k);
        }
        by[size_t(i)] = b[size_t(i)];
        by[size_t(c + i)] = b[size_t(i)] + b[size_t(c + i)];
        ly[size_t(i)] = l[size_t(i)];
        uy[size_t(i)] = u[size_t(i)];
    }
    std::vector<double> y;
    const bool converged = solveBoundConstrainedQp(tolerance, A, by, ly, uy, y, active);
    // p = y_first + y_second, q = y_second
    z.assign(size_t(m), 0.0);
    for (int i = 0; i < c; ++i) {
        z[size_t(i)] = y[size_t(i)] + y[size_t(c + i)];
        z[size_t(c + i)] = y[size_t(c + i)];
    }
    return converged;
}
