#include "solvers/nyActiveSetSolver.h"

#include "solvers/nyActiveSetKernels.h"
#include "solvers/nyLapack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The tolerances are single-precision constants widened to double.
const double violationTolerance = double(1e-10f);
constexpr int stepLimit = 100000;
// A projection below this fraction of its direction's size is rounding noise of a zero.
constexpr double dependenceTolerance = 1e-10;

// One run of the method: the working state and the steps of the algorithm.
//
// J is not rotated in place. The run keeps the inverse-factor store as it found it, B, and
// writes J = B^T Q with an orthogonal Q: the plane rotations that keep the active triangle
// act on the active columns only, and a constraint's direction in the free space is found by
// projecting B n off Q's active columns (Gram-Schmidt, repeated), so that adding a constraint costs
// work in proportion to n times the active count plus one product with B^T instead of
// rotations of all of G. Row k of the basis holds J's column k followed by Q's column k. The
// values are those of the rotations to rounding: the same constraints enter and leave. At the
// end, the free columns of Q are completed by Householder reflections and J is written back.
//
// The projection costs work in proportion to the active count, the rotations in proportion to
// the free count. When most directions are active (the bounds of the dual form), the run
// writes the whole J into the store once, at the first addition past half of the variables,
// and from then on keeps it by plane rotations of its free columns, as the method does without
// the projection.
class nyActiveSetRun
{
public:
    nyActiveSetRun(int n, int m, int meq, const std::vector<nyNodePair>& pairs,
                   const std::vector<double>& c, const std::vector<double>& f,
                   const nyBlockLayout& K, nyDenseMatrix& packed, nyDenseMatrix& inverse,
                   std::vector<double>& x, std::vector<int>& A, std::vector<double>& u,
                   bool overlapped)
        : m_n(n), m_m(m), m_meq(meq), m_pairs(pairs.data()), m_c(c.data()), m_f(f.data()), m_K(K),
          m_B(n, inverse.data.data()), m_inverse(inverse.data.data()), m_packed(packed.data.data()),
          m_basisRows(std::min(n, m) + 1),
          m_basis(nyBlas::threadScratch(size_t(m_basisRows) * 2 * size_t(n), 1)),
          m_F(n, m_basis, 2 * size_t(n), 2 * n, packed.data.data()), m_x(x.data()), m_A(A.data()),
          m_u(u.data()), m_overlapped(overlapped), m_restartFraction(overlapped ? 0.001 : 0.01)
    {
        // Every work array is sized once here: the iterations allocate nothing. The basis
        // and the blocks of K^-1 live in the thread's kept work space (first touching tens of
        // megabytes at every solve costs more than the solve on some machines); the basis
        // rows are touched only as the active count grows.
        m_w.resize(size_t(m));
        m_z.resize(size_t(n));
        m_xs.resize(size_t(n));
        m_xFresh.resize(size_t(n));
        m_x0.resize(size_t(n));
        m_r.resize(size_t(std::max(n, 1)));
        m_rotations.resize(size_t(2 * std::max(n, 1)));
        m_work.resize(size_t(std::max(n, 1)));
        m_v.resize(size_t(std::max(n, 1)));
        m_g.resize(size_t(std::max(n, 1)));
        m_blockOf.resize(size_t(n));
        m_inverseOffset.resize(size_t(K.count()));
        for (int k = 0; k < n; ++k)
            m_baseNonzeros += std::max(0, m_B.end[k] - m_B.first[k]);
    }

    // Runs the method from q active constraints (cold: none). Returns the result and leaves
    // the final active count in q.
    int run(int& q, bool cold, int* failedConstraint);

private:
    int iterate(int& q, bool cold, int* failedConstraint);
    // Writes J = B^T Q into the inverse-factor store: Q's active columns as kept, the free ones
    // their orthogonal complement (Householder reflections of the active ones).
    void storeFactors();
    // Writes the whole J into the inverse-factor store and goes on with rotations of it.
    void switchToRotations();
    // Pending row of p: J1^T n_p in entries 0..q-1 and, when q < n, the length d of n_p's
    // projection on the free directions in entry q, with the direction's J and Q columns in
    // basis row q.
    void pendingRow(int p);
    // x0 = -K^-1 f = -B^T B f, computed at the first fresh recomputation.
    void unconstrainedMinimum();
    // K^-1 = B^T B block by block, kept symmetric in full, when B is the block lower
    // triangular L^-1 of the plain layout (a cold start); false otherwise. Made at the first
    // addition: with it a new column of J costs a product with the active columns instead
    // of one with B^T.
    bool inverseBlocks();
    // J column q = B^T u for the free direction u = v / d, v = B n_p - Q1 l, as
    // (K^-1 n_p - J1 l) / d when that is cheaper than the product with B^T and exact enough.
    void newColumn(int p, double d, double projected);
    // Step 2: recomputation of x, z and u from the active set, dropping negative multipliers.
    void recompute();
    // Step 3: the most violated significant constraint; false when none exceeds the tolerance.
    bool select(int& p, double& t) const;
    // Step 5 (stagnation part): true when the pass ends with stagnation.
    bool stagnated();
    // Step 6: adds constraint p with slack t < 0; false when it cannot be added.
    bool addConstraint(int p, double t);
    // True when the reduced pending row of p leaves no primal direction (see addConstraint).
    bool dependent(int p) const;
    // Drops active position k (see removeActiveRow) and turns m_g with J's columns.
    void dropActive(int k);
    // m_g[k] = J column k . f
    void activeGradient(int k)
    {
        const double* J = m_F.jColumn(k);
        double s = 0.0;
        for (int i = 0; i < m_n; ++i)
            s += J[i] * m_f[i];
        m_g[k] = s;
    }
    // Ratio test of a dual-only step for a constraint that depends on the active ones.
    int dualRatioTest(double t, double* r, double& t1) const;

    // (B x)_i - c_i and x_a - x_b of constraint i.
    double difference(int i) const
    {
        const nyNodePair& pr = m_pairs[i];
        double v = 0.0;
        if (pr.first >= 0)
            v += m_x[pr.first];
        if (pr.second >= 0)
            v -= m_x[pr.second];
        return v;
    }
    double scale() const
    {
        return m_overlapped ? scaleMeasureOverlap(m_K, m_x, m_f) : scaleMeasure(m_K, m_x, m_f);
    }
    void gradient()
    {
        if (m_overlapped)
            gradientProductOverlap(m_K, m_x, m_f, m_z.data());
        else
            gradientProduct(m_K, m_x, m_f, m_z.data());
    }
    void rangeCorrection()
    {
        if (m_overlapped)
            rangeSpaceCorrectionOverlap(m_F, m_K, m_q, m_x, m_z.data(), m_work.data());
        else
            rangeSpaceCorrection(m_F, m_K, m_q, m_x, m_z.data(), m_work.data());
    }
    double* qColumn(int k) const { return m_F.jColumn(k) + m_n; }
    // x += factor * (J column q)
    void primalStep(double factor)
    {
        const double* J = m_F.jColumn(m_q);
        for (int i = 0; i < m_n; ++i)
            m_x[i] += factor * J[i];
    }

    const int m_n, m_m, m_meq;
    const nyNodePair* m_pairs;
    const double* m_c;
    const double* m_f;
    const nyBlockLayout& m_K;
    const nyFactorBase m_B; // the store as the run found it: read only while m_rotating is false
    double* m_inverse;
    double* m_packed;
    const int m_basisRows;
    double* m_basis;
    nyActiveSetFactors m_F;
    double* m_x;
    int* m_A;
    double* m_u;
    const bool m_overlapped;
    const double m_restartFraction;

    std::vector<double> m_w, m_z, m_xs, m_x0, m_r, m_work, m_rotations, m_v;
    // J1^T f, kept along with J's active columns (their rotations turn it alike), so that a
    // fresh recomputation reads the active columns once instead of twice.
    std::vector<double> m_g;
    bool m_x0Known = false;
    // The fresh x = x0 + J1 h is summed column after column, and the sum over the first
    // m_freshCount columns is kept: while those columns, their triangle rows and their entries
    // of h stay as they were (no drop below), the next fresh x adds the new columns only, and
    // is the same sum to the last bit. -1: nothing kept.
    std::vector<double> m_xFresh;
    int m_freshCount = -1;
    int64_t m_baseNonzeros = 0;
    std::vector<int> m_blockOf;
    std::vector<size_t> m_inverseOffset;
    double* m_inverseBlocks = nullptr;
    int m_inverseState = 0;  // 0 not tried, 1 made, -1 not available
    bool m_rotating = false; // J is kept whole in the store, by rotations
    int m_q = 0;
    int m_pass = 0;
    int m_steps = 1;
    int m_h = 0;
    double m_M = 0.0;
    bool m_restart = false;
};

int nyActiveSetRun::run(int& q, bool cold, int* failedConstraint)
{
    const int result = iterate(q, cold, failedConstraint);
    storeFactors();
    return result;
}

int nyActiveSetRun::iterate(int& q, bool cold, int* failedConstraint)
{
    // Step 1: weights 1/|n_i|, negated for the starting active constraints.
    for (int i = 0; i < m_m; ++i) {
        const nyNodePair& pr = m_pairs[i];
        m_w[i] = (pr.first >= 0 && pr.second >= 0) ? 1.0 / std::sqrt(2.0) : 1.0;
    }
    m_q = cold ? 0 : q;
    for (int k = 0; k < m_q; ++k)
        m_w[m_A[k]] = -m_w[m_A[k]];
    // Q = I: the active columns of J are the first rows of the store.
    for (int k = 0; k < m_q; ++k) {
        std::copy(m_B.row(k), m_B.row(k) + m_n, m_F.jColumn(k));
        std::fill(qColumn(k), qColumn(k) + m_n, 0.0);
        qColumn(k)[k] = 1.0;
        activeGradient(k);
    }
    m_restart = cold;
    m_freshCount = -1;
    m_pass = 0;
    m_steps = 1;
    m_h = -std::max(m_n, 10);
    m_M = 0.0;
    if (failedConstraint)
        *failedConstraint = -1;

    for (;;) {
        recompute();
        int result = nyASM_CONVERGED;
        int failed = -1;
        for (;;) {
            int p = -1;
            double t = 0.0;
            // Steps 3 and 4
            if (!select(p, t))
                break;
            // Step 5
            if (stagnated()) {
                result = nyASM_STAGNATION;
                break;
            }
            if (++m_steps > stepLimit) {
                q = m_q;
                return nyASM_STEP_LIMIT;
            }
            // Step 6
            if (!addConstraint(p, t)) {
                result = nyASM_INFEASIBLE;
                failed = p;
                break;
            }
            const double V = scale();
            m_M = std::max(m_M, V);
            if (V < m_restartFraction * m_M)
                m_restart = true;
            if (m_pass == 1) {
                m_restart = false;
                recompute();
            } else if (m_restart) {
                recompute();
            }
        }
        // Step 7: every run ends with a verification pass from the final active set.
        if (m_pass == 0) {
            m_pass = 1;
            m_h = -1;
            m_restart = false;
            continue;
        }
        q = m_q;
        if (failedConstraint)
            *failedConstraint = failed;
        return result;
    }
}

void nyActiveSetRun::recompute()
{
    double* border = m_F.border();
    for (;;) {
        const bool fresh = m_restart;
        if (fresh) {
            // The minimum on the active constraints from scratch. With y = T^-1 c_A and
            // g = J1^T f: x = J1 y - J2 J2^T (f + K J1 y) = -K^-1 f + J1 (y + g) and
            // u = T^-T J1^T (f + K J1 y) = T^-T (y + g), as J1^T K J1 = I and J2^T K J1 = 0.
            unconstrainedMinimum();
            std::copy(m_x0.begin(), m_x0.end(), m_x);
            for (int k = 0; k < m_q; ++k) {
                m_u[k] = 0.0;
                border[k] = m_c[m_A[k]];
            }
            m_M = 0.0;
            if (m_q > 0) {
                forwardSolveActiveTriangle(m_F, m_q);
                for (int k = 0; k < m_q; ++k)
                    border[k] += m_g[k];
                // x = x0 + sum_k h_k (J column k), from the kept partial sum when it holds
                int from = 0;
                if (m_freshCount >= 0 && m_freshCount <= m_q) {
                    from = m_freshCount;
                    std::copy(m_xFresh.begin(), m_xFresh.end(), m_x);
                }
                for (int k = from; k < m_q; ++k)
                    addScaledColumn(m_x, m_F.jColumn(k), border[k], m_n);
                std::copy(m_x, m_x + m_n, m_xFresh.begin());
                m_freshCount = m_q;
                backSolveAndRatioTest(m_F, m_q, m_meq, m_A, m_n, false, 0.0, m_u, m_r.data(),
                                      nullptr);
                for (int k = 0; k < m_q; ++k)
                    m_u[k] += m_r[k];
            }
        } else {
            // z = f + K x - N u, border_k = c_(A_k) - (x_a - x_b)
            m_M = std::max(m_M, scale());
            gradient();
            for (int k = 0; k < m_q; ++k) {
                const nyNodePair& pr = m_pairs[m_A[k]];
                if (pr.first >= 0)
                    m_z[pr.first] -= m_u[k];
                if (pr.second >= 0)
                    m_z[pr.second] += m_u[k];
                border[k] = m_c[m_A[k]] - difference(m_A[k]);
            }
            if (m_q > 0) {
                // y = T^-1 border; x += J1 y; z += K J1 y
                forwardSolveActiveTriangle(m_F, m_q);
                rangeCorrection();
            }
            if (m_rotating) {
                // border = J^T z; x -= J2 J2^T z
                borderRowProduct(m_F, m_z.data());
                if (m_q < m_n)
                    nullSpaceStep(m_F, m_q, m_x);
            } else if (m_q < m_n) {
                // s = B z; J1^T z = Q1^T s into the border; x -= J2 J2^T z = B^T (s - Q1 Q1^T s)
                double* s = m_v.data();
                baseProduct(m_B, m_z.data(), s);
                projectOffRows(qColumn(0), m_F.stride, m_q, m_n, s, border, m_work.data());
                baseTransposedProduct(m_B, s, m_work.data());
                for (int i = 0; i < m_n; ++i)
                    m_x[i] -= m_work[i];
            } else {
                nyBlas::rowMajorGemv(m_q, m_n, 1.0, m_F.G, int(m_F.stride), m_z.data(), 0.0,
                                     border);
            }
            // u += T^-T J1^T z
            if (m_q > 0) {
                backSolveAndRatioTest(m_F, m_q, m_meq, m_A, m_n, false, 0.0, m_u, m_r.data(),
                                      nullptr);
                for (int k = 0; k < m_q; ++k)
                    m_u[k] += m_r[k];
            }
        }
        m_M = std::max(m_M, scale());

        if (fresh && m_pass == 1) {
            m_restart = false;
            continue;
        }
        int negative = -1;
        for (int k = 0; k < m_q && negative < 0; ++k)
            if (m_u[k] < 0.0 && m_A[k] >= m_meq)
                negative = k;
        if (negative < 0)
            return;
        dropActive(negative);
        m_restart = false;
    }
}

bool nyActiveSetRun::select(int& p, double& t) const
{
    double best = 0.0;
    for (int i = 0; i < m_m; ++i) {
        if (!(m_w[i] > 0.0))
            continue;
        const double diff = difference(i);
        const double s = diff - m_c[i];
        double v = -s * m_w[i];
        if (i < m_meq)
            v = std::fabs(v);
        if (!(v > best))
            continue;
        // A violation that vanishes against the size of its own terms is rounding noise.
        const double g = std::fabs(m_c[i]) + std::fabs(diff);
        const double as = std::fabs(s);
        if (g < g + as && g + as < g + 1.5 * as) {
            best = v;
            t = s;
            p = i;
        }
    }
    return best > violationTolerance;
}

bool nyActiveSetRun::stagnated()
{
    ++m_h;
    if (m_h == 0)
        std::copy(m_x, m_x + m_n, m_xs.begin());
    if (m_h == 3) {
        double S = 0.0, U = 0.0;
        if (m_overlapped)
            stagnationMeasureOverlap(m_K, m_x, m_xs.data(), m_f, S, U);
        else
            stagnationMeasure(m_K, m_x, m_xs.data(), m_f, S, U);
        if (U + S <= U || U + 1.5 * S <= U + S)
            return true;
        m_h = 0;
        std::copy(m_x, m_x + m_n, m_xs.begin());
    }
    return false;
}

bool nyActiveSetRun::dependent(int p) const
{
    // An exactly zero projection leaves no primal direction.
    const double d = m_F.row(m_q)[m_q];
    if (d == 0.0)
        return true;
    if (m_q == 0)
        return false;
    // n_p depends on the active normals when its projection zeta on the remaining free
    // directions vanishes against nu = |J column q| |n_p|, the size to which the column is
    // exact. A projection whose terms cancel (terms of 1 summing to 1e-16) and one whose terms
    // vanish (terms of 1e-17) are both rounding noise of an exact zero, and a step along it
    // would be huge. Measured against nu, the test holds for any scale of the stiffness. zeta
    // is the length d of the projection itself (n_p^T J column q in exact arithmetic): when
    // n_p lies in the active span, what the projection leaves is noise of any direction, and
    // its product with n_p is not small.
    const double zeta = std::fabs(d);
    const double* Jq = m_F.jColumn(m_q);
    double norm2 = 0.0;
    for (int i = 0; i < m_n; ++i)
        norm2 += Jq[i] * Jq[i];
    const double nu = std::sqrt(norm2) / std::fabs(m_w[p]);
    return zeta <= dependenceTolerance * nu;
}

int nyActiveSetRun::dualRatioTest(double t, double* r, double& t1) const
{
    // r holds the coefficients of n_p in the active normals. Normals made of incidence rows
    // combine with coefficients 0 and +-1 only, so an entry far below the largest is rounding
    // noise: it must neither block (its ratio would be a huge step that inflates the
    // multipliers instead of finding the infeasibility) nor move its multiplier.
    backSolveAndRatioTest(m_F, m_q, m_meq, m_A, m_q, false, t, m_u, r, nullptr);
    double largest = 0.0;
    for (int k = 0; k < m_q; ++k)
        largest = std::max(largest, std::fabs(r[k]));
    const double noise = 1e-8 * largest;
    int position = -1;
    double kept = 0.0;
    for (int k = 0; k < m_q; ++k) {
        if (std::fabs(r[k]) <= noise) {
            r[k] = 0.0;
            continue;
        }
        if (!(r[k] * t < 0.0) || m_A[k] < m_meq)
            continue;
        const double candidate = m_u[k] / r[k];
        if (position == -1 || std::fabs(candidate) < std::fabs(kept)) {
            kept = candidate;
            position = k;
        }
    }
    t1 = kept;
    return position;
}

bool nyActiveSetRun::addConstraint(int p, double t)
{
    double* r = m_r.data();

    // Pending row = J^T n_p, reduced into entry q
    pendingRow(p);

    // No free direction (q = n): only a dual step is possible, after which p is added
    // without a primal step.
    const bool partialOnly = m_q == m_n;

    int blocking = -1;
    double up = 0.0, step = 0.0, t1 = 0.0;
    bool stepTaken = false;
    if (partialOnly) {
        blocking = dualRatioTest(t, r, t1);
        if (blocking < 0)
            return false;
        step = t1;
        up = t1;
        stepTaken = true;
    }

    for (;;) {
        if (stepTaken) {
            // u -= step r, negative multipliers of inequalities clamped to 0
            for (int k = 0; k < m_q; ++k) {
                m_u[k] -= step * r[k];
                if (m_A[k] >= m_meq && m_u[k] < 0.0)
                    m_u[k] = 0.0;
            }
            if (blocking < 0)
                break;
            dropActive(blocking);
            // The pending row moves up one row; beyond entry q + 1 it is zero.
            double* from = m_F.row(m_q + 1);
            double* to = m_F.row(m_q);
            const int kept = std::min(m_q + 2, m_n);
            std::memmove(to, from, sizeof(double) * size_t(kept));
            std::fill(to + kept, to + m_n, 0.0);
            reducePendingRow(m_F, m_q, m_rotations.data());
        }
        if (partialOnly)
            break;

        if (dependent(p)) {
            // No primal direction: a dual step up to the blocking multiplier, whose
            // constraint is then dropped; without one p cannot be satisfied. The test is
            // repeated after every drop, since p may still depend on the others.
            blocking = dualRatioTest(t, r, t1);
            if (blocking < 0)
                return false;
            step = t1;
            up += step;
            stepTaken = true;
            continue;
        }

        const double d = m_F.row(m_q)[m_q];
        const double t2 = -t / (d * d);
        blocking = -1;
        bool partial = false;
        if (m_q >= 1) {
            const int k = backSolveAndRatioTest(m_F, m_q, m_meq, m_A, m_q, true, t, m_u, r, &t1);
            if (k >= 0 && 1.0 - t1 / t2 > 0.0) {
                blocking = k;
                partial = true;
            }
        }
        if (partial) {
            // Partial step up to the blocking multiplier; the slack shrinks accordingly.
            step = t1;
            primalStep(d * t1);
            t = t * (1.0 - t1 / t2);
        } else {
            // Full step: the constraint becomes exactly active.
            step = t2;
            primalStep(-t / d);
        }
        up += step;
        stepTaken = true;
        if (m_q == 0)
            break;
    }

    // Add p to the active set.
    activeGradient(m_q);
    m_u[m_q] = up;
    m_A[m_q] = p;
    m_w[p] = -m_w[p];
    ++m_q;
    return true;
}

void nyActiveSetRun::dropActive(int k)
{
    if (k < m_freshCount)
        m_freshCount = -1;
    removeActiveRow(m_F, k, m_q + 1, m_q, m_A, m_w.data(), m_u, m_rotations.data());
    // The rotations of rows (i, i + 1) of J, i = k .. q-2, as rotateRowsUp applies them.
    const double* rot = m_rotations.data();
    for (int i = k; i + 1 < m_q; ++i) {
        const double cs = rot[2 * (i - k)], sn = rot[2 * (i - k) + 1];
        const double g0 = m_g[i], g1 = m_g[i + 1];
        m_g[i] = g1 * sn + g0 * cs;
        m_g[i + 1] = g1 * cs - g0 * sn;
    }
    --m_q;
}

void nyActiveSetRun::unconstrainedMinimum()
{
    if (m_x0Known)
        return;
    baseProduct(m_B, m_f, m_v.data());
    baseTransposedProduct(m_B, m_v.data(), m_x0.data());
    for (double& v : m_x0)
        v = -v;
    m_x0Known = true;
}

void nyActiveSetRun::pendingRow(int p)
{
    // Past half of the variables active, rotations of the free columns cost less than the
    // projection on the active ones (measured on the dual form at 1024 and 2048 variables).
    if (!m_rotating && m_q > 0 && 2 * m_q >= m_n)
        switchToRotations();
    const int n = m_n, q = m_q;
    double* pending = m_F.row(q);
    if (m_rotating) {
        // J^T n_p, its part beyond the active directions rotated into entry q
        pendingRowOverlap(m_F, q, m_pairs[p].first, m_pairs[p].second);
        if (q < n)
            reducePendingRow(m_F, q, m_rotations.data());
        return;
    }
    double* w = m_v.data();
    baseNormalProduct(m_B, m_pairs[p].first, m_pairs[p].second, w);
    if (q == n) {
        // Every direction is active: the pending row is Q^T B n_p.
        nyBlas::rowMajorGemv(n, n, 1.0, qColumn(0), int(m_F.stride), w, 0.0, pending);
        return;
    }
    // B n_p = Q1 l + (its part in the free directions), the latter of length d: after the
    // rotations of the free columns that part lies along one column, q, of length d.
    const double size = scaledNorm(w, n);
    const double d = projectOffRows(qColumn(0), m_F.stride, q, n, w, pending, m_work.data());
    pending[q] = d;
    newColumn(p, d, size);
}

void nyActiveSetRun::newColumn(int p, double d, double projected)
{
    const int n = m_n, q = m_q;
    double* J = m_F.jColumn(q);
    double* Q = qColumn(q);
    if (!(d > 0.0)) {
        std::fill(J, J + 2 * size_t(n), 0.0);
        return;
    }
    const double* w = m_v.data();
    for (int i = 0; i < n; ++i)
        Q[i] = w[i] / d;
    // B^T v = K^-1 n_p - J1 l: its terms are of the size of |B| |B n_p|, so their rounding,
    // divided by d, stays small while d is not far below |B n_p|.
    if (d >= 0.1 * projected && int64_t(q) * n < m_baseNonzeros && inverseBlocks()) {
        nyBlas::rowMajorGemvTransposed(q, n, -1.0, m_F.G, int(m_F.stride), m_F.row(q), 0.0, J);
        const nyNodePair& pr = m_pairs[p];
        for (int side = 0; side < 2; ++side) {
            const int g = side == 0 ? pr.first : pr.second;
            if (g < 0)
                continue;
            const int b = m_blockOf[g];
            const int o = m_K.offsets[b], size = m_K.sizes[b];
            const double* row = m_inverseBlocks + m_inverseOffset[b] + size_t(g - o) * size;
            const double sign = side == 0 ? 1.0 : -1.0;
            for (int i = 0; i < size; ++i)
                J[o + i] += sign * row[i];
        }
        const double scale = 1.0 / d;
        for (int i = 0; i < n; ++i)
            J[i] *= scale;
        return;
    }
    baseTransposedProduct(m_B, Q, J);
}

bool nyActiveSetRun::inverseBlocks()
{
    if (m_inverseState != 0)
        return m_inverseState > 0;
    m_inverseState = -1;
    if (m_overlapped || m_K.overlapBlock >= 0)
        return false;
    // B must be zero outside the diagonal blocks' lower triangles.
    size_t total = 0;
    for (int b = 0; b < m_K.count(); ++b) {
        const int o = m_K.offsets[b], size = m_K.sizes[b];
        for (int i = 0; i < size; ++i) {
            const int k = o + i;
            if (m_B.end[k] > m_B.first[k] && (m_B.first[k] < o || m_B.end[k] > k + 1))
                return false;
            m_blockOf[k] = b;
        }
        m_inverseOffset[b] = total;
        total += size_t(size) * size_t(size);
    }
    m_inverseBlocks = nyBlas::threadScratch(total, 0);
    for (int b = 0; b < m_K.count(); ++b) {
        const int o = m_K.offsets[b], size = m_K.sizes[b];
        if (size == 0)
            continue;
        double* A = m_inverseBlocks + m_inverseOffset[b];
        for (int i = 0; i < size; ++i)
            std::copy(m_B.row(o + i) + o, m_B.row(o + i) + o + i + 1, A + size_t(i) * size);
        // Row-major lower L^-1 is column-major upper U = L^-T; U U^T = L^-T L^-1 = K^-1 lands in
        // the same triangle.
        int info = 0;
        dlauum_("U", &size, A, &size, &info, 1);
        if (info != 0)
            return false;
        for (int i = 0; i < size; ++i)
            for (int j = i + 1; j < size; ++j)
                A[size_t(i) * size + j] = A[size_t(j) * size + i];
    }
    m_inverseState = 1;
    return true;
}

void nyActiveSetRun::switchToRotations()
{
    // x0 is read from B, which the store no longer holds afterwards.
    unconstrainedMinimum();
    storeFactors();
    m_F = nyActiveSetFactors(m_n, m_inverse, size_t(m_n), m_n, m_packed);
    m_rotating = true;
}

void nyActiveSetRun::storeFactors()
{
    const int n = m_n, q = m_q;
    if (m_rotating || q == 0)
        return; // the store holds J^T already
    if (q < n) {
        // Q1 = H [R; 0] with H = I - V S V^T (Householder, R diagonal +-1 to rounding); J is
        // B^T H with its first q columns replaced by the kept ones, so only the free columns
        // q.. of B^T H = B^T - (B^T V) S V^T are formed: one product with B (triangular on a cold
        // start) and one rank-q update of those columns. Row-major B is column-major B^T.
        double* Q1 = qColumn(0);
        const int ld = int(m_F.stride);
        const size_t nq = size_t(n) * size_t(q);
        int info = 0, lwork = -1;
        double query = 0.0;
        std::vector<double> tau(static_cast<size_t>(q));
        dgeqrf_(&n, &q, Q1, &ld, tau.data(), &query, &lwork, &info);
        lwork = int(query) + 1;
        std::vector<double> work(static_cast<size_t>(lwork));
        dgeqrf_(&n, &q, Q1, &ld, tau.data(), work.data(), &lwork, &info);
        std::vector<double> S(size_t(q) * size_t(q), 0.0);
        dlarft_("F", "C", &n, &q, Q1, &ld, tau.data(), S.data(), &q, 1, 1);
        // V with its unit diagonal and zeros above, column-major n x q
        std::vector<double> V(nq), W(nq);
        for (int j = 0; j < q; ++j) {
            double* v = V.data() + size_t(j) * n;
            const double* h = Q1 + size_t(j) * ld;
            std::fill(v, v + j, 0.0);
            v[j] = 1.0;
            std::copy(h + j + 1, h + n, v + j + 1);
        }
        bool lower = true;
        for (int k = 0; k < n && lower; ++k)
            lower = m_B.end[k] <= k + 1;
        const double one = 1.0, zero = 0.0, minusOne = -1.0;
        if (lower) {
            W = V;
            dtrmm_("L", "U", "N", "N", &n, &q, &one, m_inverse, &n, W.data(), &n, 1, 1, 1, 1);
        } else {
            dgemm_("N", "N", &n, &q, &n, &one, m_inverse, &n, V.data(), &n, &zero, W.data(), &n, 1,
                   1);
        }
        dtrmm_("R", "U", "N", "N", &n, &q, &one, S.data(), &q, W.data(), &n, 1, 1, 1, 1);
        const int free = n - q;
        dgemm_("N", "T", &n, &free, &q, &minusOne, W.data(), &n, V.data() + q, &n, &one,
               m_inverse + size_t(q) * n, &n, 1, 1);
    }
    for (int k = 0; k < q; ++k)
        std::copy(m_F.jColumn(k), m_F.jColumn(k) + n, m_inverse + size_t(k) * size_t(n));
}

// Sizes and pair indices that the run can rely on.
bool inputFits(int n, int m, int meq, const std::vector<nyNodePair>& pairs,
               const std::vector<double>& c, const std::vector<double>& f, const nyBlockLayout& K,
               const nyDenseMatrix& packed, const nyDenseMatrix& inverse)
{
    if (n < 0 || m < 0 || meq < 0 || meq > m || int(pairs.size()) < m || int(c.size()) < m ||
        int(f.size()) < n || K.n != n)
        return false;
    if (int64_t(packed.data.size()) < nyDenseMatrix::packedSize(n) ||
        int64_t(inverse.data.size()) < int64_t(n) * n)
        return false;
    for (int b = 0; b < K.count(); ++b) {
        const nyDenseMatrix* block = K.blocks[b];
        if (!block || K.sizes[b] < 0 || block->rows != K.sizes[b] || block->cols != K.sizes[b] ||
            int64_t(block->data.size()) < int64_t(K.sizes[b]) * K.sizes[b])
            return false;
    }
    if (K.overlapBlock >= 0 &&
        (K.overlapBlock < 1 || K.overlapBlock >= K.count() || K.overlap < 0 ||
         K.overlap > K.sizes[K.overlapBlock] || K.overlap > K.sizes[K.overlapBlock - 1]))
        return false;
    for (int i = 0; i < m; ++i)
        if (pairs[i].first < -1 || pairs[i].first >= n || pairs[i].second < -1 ||
            pairs[i].second >= n)
            return false;
    return true;
}

// A warm start's active set: a count within reach and distinct indices of constraints.
bool activeSetFits(int n, int m, int q, const std::vector<int>& A, const std::vector<double>& u)
{
    if (q < 0 || q > std::min(n, m) || int(A.size()) < q || int(u.size()) < q)
        return false;
    std::vector<char> seen(size_t(m), 0);
    for (int k = 0; k < q; ++k) {
        if (A[k] < 0 || A[k] >= m || seen[A[k]])
            return false;
        seen[A[k]] = 1;
    }
    return true;
}

void prepareOutputs(int n, int m, std::vector<double>& x, std::vector<int>& A,
                    std::vector<double>& u)
{
    const size_t reach = size_t(std::max(std::min(n, m), 0));
    if (x.size() < size_t(n))
        x.resize(size_t(n), 0.0);
    if (A.size() < reach)
        A.resize(reach, 0);
    if (u.size() < reach)
        u.resize(reach, 0.0);
}

} // namespace

int activeSetSolve(int n, int m, int meq, const std::vector<nyNodePair>& pairs,
                   const std::vector<double>& c, const std::vector<double>& f,
                   const std::vector<nyDenseMatrix*>& blocks, const std::vector<int>& blockSizes,
                   nyDenseMatrix& packed, nyDenseMatrix& inverse, std::vector<double>& x, int& q,
                   std::vector<int>& activeIndices, std::vector<double>& activeValues, bool cold,
                   int* failedConstraint)
{
    if (failedConstraint)
        *failedConstraint = -1;
    if (blocks.size() != blockSizes.size())
        return nyASM_BAD_INPUT;
    const nyBlockLayout K(blocks, blockSizes);
    if (!inputFits(n, m, meq, pairs, c, f, K, packed, inverse) ||
        (!cold && !activeSetFits(n, m, q, activeIndices, activeValues)))
        return nyASM_BAD_INPUT;
    prepareOutputs(n, m, x, activeIndices, activeValues);
    nyActiveSetRun run(n, m, meq, pairs, c, f, K, packed, inverse, x, activeIndices, activeValues,
                       false);
    return run.run(q, cold, failedConstraint);
}

int activeSetSolveOverlap(int n, int m, const std::vector<nyNodePair>& pairs,
                          const std::vector<double>& c, const std::vector<double>& f,
                          const std::vector<nyDenseMatrix*>& blocks,
                          const std::vector<int>& blockSizes, nyDenseMatrix& packed,
                          nyDenseMatrix& inverse, std::vector<double>& x, int& q,
                          std::vector<int>& activeIndices, std::vector<double>& activeValues,
                          int overlap, int overlapBlock, int* failedConstraint)
{
    if (failedConstraint)
        *failedConstraint = -1;
    if (blocks.size() != blockSizes.size() || overlapBlock < 1)
        return nyASM_BAD_INPUT;
    const nyBlockLayout K(blocks, blockSizes, overlapBlock, overlap);
    if (!inputFits(n, m, 0, pairs, c, f, K, packed, inverse))
        return nyASM_BAD_INPUT;
    prepareOutputs(n, m, x, activeIndices, activeValues);
    nyActiveSetRun run(n, m, 0, pairs, c, f, K, packed, inverse, x, activeIndices, activeValues,
                       true);
    return run.run(q, true, failedConstraint);
}
