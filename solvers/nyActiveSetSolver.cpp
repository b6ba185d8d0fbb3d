#include "solvers/nyActiveSetSolver.h"

#include "solvers/nyActiveSetKernels.h"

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
class nyActiveSetRun
{
public:
    nyActiveSetRun(int n, int m, int meq, const std::vector<nyNodePair>& pairs,
                   const std::vector<double>& c, const std::vector<double>& f,
                   const nyBlockLayout& K, nyDenseMatrix& packed, nyDenseMatrix& inverse,
                   std::vector<double>& x, std::vector<int>& A, std::vector<double>& u,
                   bool overlapped)
        : m_n(n), m_m(m), m_meq(meq), m_pairs(pairs.data()), m_c(c.data()), m_f(f.data()), m_K(K),
          m_F(n, inverse, packed), m_x(x.data()), m_A(A.data()), m_u(u.data()),
          m_overlapped(overlapped), m_restartFraction(overlapped ? 0.001 : 0.01)
    {
        // Every work array is sized once here: the iterations allocate nothing.
        m_w.resize(size_t(m));
        m_z.resize(size_t(n));
        m_xs.resize(size_t(n));
        m_r.resize(size_t(std::max(n, 1)));
        m_rotations.resize(size_t(2 * std::max(n, 1)));
        m_work.resize(size_t(std::max(n, 1)));
    }

    // Runs the method from q active constraints (cold: none). Returns the result and leaves
    // the final active count in q.
    int run(int& q, bool cold, int* failedConstraint);

private:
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
    nyActiveSetFactors m_F;
    double* m_x;
    int* m_A;
    double* m_u;
    const bool m_overlapped;
    const double m_restartFraction;

    std::vector<double> m_w, m_z, m_xs, m_r, m_work, m_rotations;
    int m_q = 0;
    int m_pass = 0;
    int m_steps = 1;
    int m_h = 0;
    double m_M = 0.0;
    bool m_restart = false;
};

int nyActiveSetRun::run(int& q, bool cold, int* failedConstraint)
{
    // Step 1: weights 1/|n_i|, negated for the starting active constraints.
    for (int i = 0; i < m_m; ++i) {
        const nyNodePair& pr = m_pairs[i];
        m_w[i] = (pr.first >= 0 && pr.second >= 0) ? 1.0 / std::sqrt(2.0) : 1.0;
    }
    m_q = cold ? 0 : q;
    for (int k = 0; k < m_q; ++k)
        m_w[m_A[k]] = -m_w[m_A[k]];
    m_restart = cold;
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
            // x = 0, z = f, u = 0, border_k = c_(A_k)
            std::fill(m_x, m_x + m_n, 0.0);
            std::copy(m_f, m_f + m_n, m_z.begin());
            for (int k = 0; k < m_q; ++k) {
                m_u[k] = 0.0;
                border[k] = m_c[m_A[k]];
            }
            m_M = 0.0;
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
        }
        if (m_q > 0) {
            // y = T^-1 border; x += J1 y; z += K J1 y
            forwardSolveActiveTriangle(m_F, m_q);
            rangeCorrection();
        }
        // border = J^T z
        borderRowProduct(m_F, m_z.data());
        // x -= J2 J2^T z
        if (m_q < m_n)
            nullSpaceStep(m_F, m_q, m_x);
        // u += T^-T J1^T z
        if (m_q > 0) {
            backSolveAndRatioTest(m_F, m_q, m_meq, m_A, m_n, false, 0.0, m_u, m_r.data(), nullptr);
            for (int k = 0; k < m_q; ++k)
                m_u[k] += m_r[k];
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
        removeActiveRow(m_F, negative, m_q + 1, m_q, m_A, m_w.data(), m_u, m_rotations.data());
        --m_q;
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
    // directions vanishes against nu = |J column q| |n_p|, the size to which the rotations that
    // formed that column are exact. A projection whose terms cancel (terms of 1 summing to
    // 1e-16) and one whose terms vanish (terms of 1e-17) are both rounding noise of an exact
    // zero, and a step along it would be huge. Measured against nu, the test holds for any
    // scale of the stiffness.
    const nyNodePair& pr = m_pairs[p];
    const double* Jq = m_F.jColumn(m_q);
    const double ja = pr.first >= 0 ? Jq[pr.first] : 0.0;
    const double jb = pr.second >= 0 ? -Jq[pr.second] : 0.0;
    const double zeta = std::fabs(ja + jb);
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

    // Pending row = J^T n_p
    pendingRowOverlap(m_F, m_q, m_pairs[p].first, m_pairs[p].second);

    // No free direction (q = n): only a dual step is possible, after which p is added
    // without a primal step.
    const bool partialOnly = m_q == m_n;
    if (!partialOnly)
        reducePendingRow(m_F, m_q, m_rotations.data());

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
            removeActiveRow(m_F, blocking, m_q + 1, m_q, m_A, m_w.data(), m_u,
                            m_rotations.data());
            --m_q;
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
    m_u[m_q] = up;
    m_A[m_q] = p;
    m_w[p] = -m_w[p];
    ++m_q;
    return true;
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
