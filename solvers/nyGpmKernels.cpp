/*
 * Holds the per-variable kernels of the gradient projection loop on the box problem: a dense
 * product, the start point, clamping to hard bounds, the projected gradient with its binding set J
 * and inside set, the projected step and the decrease between two points. All of them read l, u
 * and the optional weights w with the same meaning. The inside bits written by
 * gpmProjectedGradient then decide which variables gpmProjectedStep clips to their box. None of
 * them allocates; every array holds m entries.
 */
#include "solvers/nyGpmKernels.h"

#include <cmath>
#include <cstdint>

// A 128 x 128 product (16384 entries) still runs on the calling thread, while 129 x 128 goes
// parallel. The size is multiplied in 64 bits so that large sizes do not overflow int.
void parallelMatVec(int rows, int cols, const double* A, const double* x, double* y)
{
    // Small products stay on the calling thread: starting the team would cost more than the
    // product.
#pragma omp parallel for schedule(static) if (int64_t(rows) * cols > 16384)
    for (int i = 0; i < rows; ++i) {
        const double* row = A + size_t(i) * size_t(cols);
        double s = 0.0;
        for (int j = 0; j < cols; ++j)
            s += row[j] * x[j];
        y[i] = s;
    }
}

double squaredNorm(const double* x, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += x[i] * x[i];
    return s;
}

void gpmStartPoint(int m, const double* b, const double* l, const double* u, double* z)
{
    // zeroFits turns false at the first variable whose box excludes 0 or whose |b_i| exceeds
    // 1e-12. The loop stops there, and every variable then gets its bound point instead.
    bool zeroFits = true;
    for (int i = 0; i < m && zeroFits; ++i)
        zeroFits = !(u[i] < 0.0) && !(l[i] > 0.0) && std::fabs(b[i]) <= 1e-12;
    for (int i = 0; i < m; ++i) {
        if (zeroFits)
            z[i] = 0.0;
        else if (u[i] != nyGpmNoBound)
            z[i] = u[i];
        else if (l[i] != -nyGpmNoBound)
            z[i] = l[i];
        else
            z[i] = 0.0;
    }
}

void gpmClampToBounds(int m, const double* l, const double* u, const double* w, double* z)
{
    for (int i = 0; i < m; ++i) {
        // With weights, a soft or exempt variable (w_i >= 0) is left alone; without weights every
        // variable is clamped. The upper bound is applied first, so when l_i > u_i the result is
        // l_i.
        if (w && !(w[i] < 0.0))
            continue;
        // z = max(min(z, u), l)
        if (z[i] > u[i])
            z[i] = u[i];
        if (z[i] < l[i])
            z[i] = l[i];
    }
}

void gpmProjectedGradient(int m, const double* b, const double* Az, const double* l,
                          const double* u, const double* w, const double* z, double* g,
                          nyGpmBitSet& J, nyGpmBitSet& inside)
{
    for (int i = 0; i < m; ++i) {
        double gi = b[i] + Az[i];
        J.reset(i);
        // Without weights wi is -1, which makes soft false and hard true below.
        const double wi = w ? w[i] : -1.0;
        const bool soft = w && wi >= 0.0;
        const bool atU = z[i] == u[i];
        const bool atL = z[i] == l[i];
        // atU and atL need exact equality, so a value a rounding error off its bound counts as
        // strictly inside or outside. The 1e-10 slack lets a gradient of nearly zero bind as well.
        const bool upperHolds = atU && gi < 1e-10;
        const bool lowerHolds = atL && gi > -1e-10;
        if (l[i] < z[i] && z[i] < u[i]) {
            inside.set(i);
        } else if (soft && z[i] < l[i]) {
            // Beyond a soft lower bound: the kink weight pulls back.
            inside.reset(i);
            gi -= wi;
        } else if (soft && z[i] > u[i]) {
            inside.reset(i);
            gi += wi;
        } else if (upperHolds || lowerHolds) {
            // For example u = 1, z = 1, g = -0.5: with w = 2, -0.5 + 2 > 0, so the kink holds, the
            // variable joins J and g becomes 0. With w = 0.3 the sum is -0.2, so the variable
            // leaves its box with g = -0.2.
            const bool kinkHolds = (atU && gi + wi > -1e-10) || (atL && gi - wi < 1e-10);
            if (soft && !kinkHolds) {
                // A soft kink that the gradient pushes through: the variable leaves its box.
                inside.reset(i);
                gi += atU ? wi : -wi;
            } else {
                J.set(i);
                const bool outwards = (atU && gi < 0.0) || (atL && gi > 0.0);
                const bool hard =
                    !w || wi < 0.0 || (atU && gi + wi > 0.0) || (atL && gi - wi < 0.0);
                // A binding variable whose gradient is about 0 or points inwards stays in J with
                // gi unchanged and keeps its previous inside bit.
                if (outwards && hard)
                    gi = 0.0;
            }
        } else if (atU || atL) {
            // At a bound with the gradient pointing into the box.
            inside.set(i);
        }
        g[i] = gi;
    }
}

void gpmProjectedStep(int m, const double* x0, const double* d, double alpha, const double* l,
                      const double* u, const double* w, const nyGpmBitSet& inside, double* z)
{
    for (int i = 0; i < m; ++i) {
        double zi = x0[i] - alpha * d[i];
        // With w_i = 0 the raw step is kept, even outside the box.
        if (!(w && w[i] == 0.0)) {
            // A variable not in inside is stopped only when it crosses back: from x0 = 1.5 with u
            // = 1, a step to 0.7 ends at 1, while a step to 2 is kept.
            if (inside.test(i)) {
                if (zi > u[i])
                    zi = u[i];
                else if (zi < l[i])
                    zi = l[i];
            } else if (zi < u[i] && u[i] <= x0[i]) {
                // On or beyond a kink: stop at the kink the step would pass back over.
                zi = u[i];
            } else if (x0[i] <= l[i] && l[i] < zi) {
                zi = l[i];
            }
        }
        z[i] = zi;
    }
}

double gpmDecrease(int m, const double* b, const double* l, const double* u, const double* w,
                   const double* x0, const double* Ax0, const double* z, const double* Az)
{
    // delta = 1/2 (Ax0 + Az).s + b.s with s = x0 - z, that is f(x0) - f(z)
    double delta = 0.0;
    for (int i = 0; i < m; ++i) {
        const double s = x0[i] - z[i];
        delta += (0.5 * (Ax0[i] + Az[i]) + b[i]) * s;
    }
    if (!w)
        return delta;
    for (int i = 0; i < m; ++i) {
        if (!(w[i] > 0.0))
            continue;
        const double s = x0[i] - z[i];
        // When both points lie below l the kink term is exact: with l = 0, x0 = -2, z = -1 and w =
        // 3 the penalties are 6 and 3, and -w s = -3 * (-1) = 3.
        if (z[i] < l[i] || x0[i] < l[i])
            delta -= w[i] * s;
        if (z[i] > u[i] || x0[i] > u[i])
            delta += w[i] * s;
    }
    return delta;
}
