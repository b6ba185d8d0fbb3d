#include "solvers/nyInteriorPointSolver.h"

#include "solvers/nyBlockCholesky.h"
#include "solvers/nySparseSymMatrix.h"
#include "solvers/nyVectorKernels.h"

#include <algorithm>
#include <cmath>

const char* ipmStartKindName(nyIpmStartKind kind)
{
    return kind == ALL_GAPS ? "ALL_GAPS" : "INFEASIBLE2";
}

static size_t packedIndex(int row, int col)
{
    return size_t(row) * (row + 1) / 2 + size_t(col);
}

nyInteriorPointSolver::nyInteriorPointSolver(int n, int m, const nyNodePair* pairs,
                                             const double* rhs, const double* linear,
                                             const std::vector<nyDenseMatrix*>& blocks,
                                             const std::vector<int>& blockSizes,
                                             const QString& factorPath, bool dual)
    : m_dual(dual), m_n(n), m_m(m)
{
    // Pairs: (-1, v) becomes (v, -1) and its variable is solved for negated.
    std::vector<char> flipped(size_t(n), 0);
    m_pairs.assign(pairs, pairs + m);
    for (nyNodePair& p : m_pairs) {
        if (p.first == -1 && p.second >= 0) {
            if (p.second < n)
                flipped[p.second] = 1;
            p.first = p.second;
            p.second = -1;
        }
    }
    m_first.resize(size_t(m));
    m_second.resize(size_t(m));
    for (int j = 0; j < m; ++j) {
        m_first[j] = m_pairs[j].first;
        m_second[j] = (m != n && m_pairs[j].second >= 0) ? m_pairs[j].second : -1;
    }

    // The method solves min 1/2 x^T K x - q^T x: q = -f, and +f for a negated variable.
    m_f.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_f[i] = flipped[i] ? linear[i] : -linear[i];
    m_g.resize(size_t(m));
    for (int j = 0; j < m; ++j)
        m_g[j] = -rhs[j];

    // K from the lower triangles of the blocks; an entry between a negated and a plain variable
    // changes sign.
    m_K.assign(size_t(n) * (n + 1) / 2, 0.0);
    int offset = 0;
    for (size_t b = 0; b < blockSizes.size() && b < blocks.size(); ++b) {
        const int size = blockSizes[b];
        const double* block = blocks[b]->data.data();
        for (int l = 0; l < size; ++l)
            for (int h = 0; h <= l; ++h) {
                const int row = offset + l, col = offset + h;
                const double sign = flipped[row] == flipped[col] ? 1.0 : -1.0;
                m_K[packedIndex(row, col)] = sign * block[size_t(l) * size + h];
            }
        offset += size;
    }

    m_preconditioner = std::make_unique<nyCholFullPreconditioner>(n, m, m_pairs.data(), factorPath);
    m_pcg = std::make_unique<nyPcgSolver>(n, 10.0, 1.0, m_preconditioner.get());
    m_factorFromFile = m_preconditioner->setup(nyCholFullPreconditioner::CHOL_FULL);
    if (!m_factorFromFile) {
        // Without a usable factor file the preconditioner gets the factor of K computed here,
        // so that a missing or stale cache costs time, not the result.
        nyDenseMatrix packed = nyDenseMatrix::packed(n);
        if (choleskyBlocks(blockSizes, blocks, packed) == 0)
            m_preconditioner->setupFromFactor(packed.data.data());
    }

    m_H = m_K;
    m_z.assign(size_t(m), 0.0);
    m_w.assign(size_t(m), 0.0);
    m_rp.assign(size_t(m), 0.0);
    m_rc.assign(size_t(m), 0.0);
    m_dz.assign(size_t(m), 0.0);
    m_dlam.assign(size_t(m), 0.0);
    m_rd.assign(size_t(n), 0.0);
    m_dx.assign(size_t(n), 0.0);
    m_dxp.assign(size_t(n), 0.0);
    m_rhs.assign(size_t(n), 0.0);
    m_work.assign(size_t(n), 0.0);
    m_startKind = INFEASIBLE2;
}

nyInteriorPointSolver::~nyInteriorPointSolver() = default;

double nyInteriorPointSolver::infeasibleStartThreshold(int n)
{
    if (n >= 1000 && n <= 9999)
        return 0.1;
    return n >= 10001 ? 0.01 : 1.0;
}

double nyInteriorPointSolver::startPoint(double* x, double* lam)
{
    const int n = m_n, m = m_m;
    double* z = m_z.data();
    double* Kx = m_work.data();

    if (m_startKind == ALL_GAPS) {
        // Dual form (one constraint x_j >= 0 per variable): raise the slacks until K z > 0,
        // then scale them until every multiplier (K x - q)_j exceeds 1e-10.
        std::fill(z, z + m, 1.0);
        int t = 0;
        for (;;) {
            bool marked = false;
            for (int j = 0; j < m && j < n; ++j) {
                // s = (K z)_j from the lower-triangle row j and column j below it
                const double* row = &m_K[packedIndex(j, 0)];
                double s = 0.0;
                for (int k = 0; k <= j; ++k)
                    s += row[k] * z[k];
                for (int k = j + 1; k < n; ++k)
                    s += m_K[packedIndex(k, j)] * z[k];
                if (s <= 0.0) {
                    z[j] += (std::fabs(s) + 0.01) / m_K[packedIndex(j, j)];
                    marked = true;
                }
            }
            if (!marked || t > 10000)
                break;
            ++t;
        }
        double phi = 1.0;
        int computed = 0;
        for (;;) {
            for (int j = 0; j < m; ++j) {
                z[j] *= phi;
                lam[j] = 0.0;
            }
            for (int j = 0; j < n; ++j)
                x[j] = j < m ? z[j] : 0.0;
            productK(x, Kx);
            bool failed = false;
            computed = 0;
            for (int j = 0; j < m && j < n; ++j) {
                lam[j] = Kx[j] - m_f[j];
                ++computed;
                if (lam[j] < 1e-10) {
                    failed = true;
                    break;
                }
            }
            if (!failed || t > 10000)
                break;
            ++t;
            phi = 1.5;
        }
        double sum = 0.0;
        for (int j = 0; j < computed; ++j)
            sum += lam[j] * z[j];
        return m > 0 ? sum / m : 0.0;
    }

    // INFEASIBLE2: one value for every slack and multiplier, scaled by the residuals at x = 0.
    const double h = infeasibleStartThreshold(n);
    std::fill(x, x + n, 0.0);
    std::fill(z, z + m, 1.0);
    std::fill(lam, lam + m, 1.0);
    // r_d = q - K x + B^T lam; r_p = z - g - B x
    productK(x, Kx);
    for (int i = 0; i < n; ++i)
        m_rd[i] = m_f[i] - Kx[i];
    for (int j = 0; j < m; ++j) {
        m_rd[m_first[j]] += lam[j];
        if (m_second[j] >= 0)
            m_rd[m_second[j]] -= lam[j];
        m_rp[j] = z[j] - m_g[j] - incidence(j, x);
    }
    const double c = std::max(vectorNorm2(m_rd.data(), n), vectorNorm2(m_rp.data(), m));
    const double scale = (m > 0 && h <= c / m) ? c / (m * h) : 1.0;
    std::fill(z, z + m, scale);
    std::fill(lam, lam + m, scale);
    return scale * scale;
}

void nyInteriorPointSolver::buildNewtonMatrix()
{
    // H = K + B^T W B on the entries the constraints touch: reset them from K, then add the
    // weights of every constraint that names them.
    for (int j = 0; j < m_m; ++j) {
        const int a = m_first[j], b = m_second[j];
        m_H[packedIndex(a, a)] = m_K[packedIndex(a, a)];
        if (b >= 0) {
            m_H[packedIndex(b, b)] = m_K[packedIndex(b, b)];
            const size_t ab = packedIndex(std::max(a, b), std::min(a, b));
            m_H[ab] = m_K[ab];
        }
    }
    for (int j = 0; j < m_m; ++j) {
        const int a = m_first[j], b = m_second[j];
        const double w = m_w[j];
        m_H[packedIndex(a, a)] += w;
        if (b >= 0) {
            m_H[packedIndex(b, b)] += w;
            m_H[packedIndex(std::max(a, b), std::min(a, b))] -= w;
        }
    }
    m_preconditioner->updateWeights(m_w.data());
}

double nyInteriorPointSolver::directionsAndStep(const double* lam)
{
    // dz = B dx - r_p; dlam = (r_c - dz lam) / z; alpha keeps z and lam positive (0.9 of the
    // distance to the boundary)
    double alpha = 1.0;
    for (int j = 0; j < m_m; ++j) {
        const double z = m_z[j];
        const double dz = incidence(j, m_dx.data()) - m_rp[j];
        const double dlam = (m_rc[j] - dz * lam[j]) / z;
        m_dz[j] = dz;
        m_dlam[j] = dlam;
        if (z + alpha * dz <= 0.0)
            alpha = 0.9 * (-z / dz);
        if (lam[j] + alpha * dlam <= 0.0)
            alpha = 0.9 * (-lam[j] / dlam);
    }
    return alpha;
}

void nyInteriorPointSolver::solve(double* x, double* lam, double tolerance)
{
    const int n = m_n, m = m_m;
    m_notConverged = false;
    m_steps = 0;
    m_activeCount = 0;

    if (m == 0) {
        // Nothing to keep apart: the unconstrained minimum K x = q.
        std::fill(x, x + n, 0.0);
        m_pcg->tolerance = 1e-14;
        m_pcg->relativeTolerance = 1e-14;
        m_pcg->solve(m_K.data(), m_f.data(), x);
        return;
    }

    double mu = startPoint(x, lam);
    double* z = m_z.data();
    m_pcg->tolerance = 0.1;
    m_pcg->relativeTolerance = 0.1;

    do {
        // 1. Newton matrix and preconditioner weights
        for (int j = 0; j < m; ++j)
            m_w[j] = lam[j] / z[j];
        buildNewtonMatrix();

        // 2. Residuals r_d = q - K x + B^T lam, r_p = z - g - B x, r_c = -lam z, and the
        //    reduced right-hand side rhs = r_d + B^T ((r_p lam + r_c) / z)
        productK(x, m_work.data());
        for (int i = 0; i < n; ++i)
            m_rd[i] = m_f[i] - m_work[i];
        for (int j = 0; j < m; ++j) {
            m_rd[m_first[j]] += lam[j];
            if (m_second[j] >= 0)
                m_rd[m_second[j]] -= lam[j];
            m_rp[j] = z[j] - m_g[j] - incidence(j, x);
            m_rc[j] = -lam[j] * z[j];
        }
        std::copy(m_rd.begin(), m_rd.end(), m_rhs.begin());
        for (int j = 0; j < m; ++j) {
            const double t = (m_rp[j] * lam[j] + m_rc[j]) / z[j];
            m_rhs[m_first[j]] += t;
            if (m_second[j] >= 0)
                m_rhs[m_second[j]] -= t;
        }

        // 3. Predictor: H dx = rhs from dx = 0
        std::fill(m_dx.begin(), m_dx.end(), 0.0);
        m_pcg->solve(m_H.data(), m_rhs.data(), m_dx.data());

        // 4. Affine directions and step
        double alpha = directionsAndStep(lam);

        // 5. Centring parameter sigma = (mu_aff / mu)^3
        double muAff = 0.0;
        for (int j = 0; j < m; ++j)
            muAff += (z[j] + alpha * m_dz[j]) * (lam[j] + alpha * m_dlam[j]);
        muAff /= m;
        const double ratio = muAff / mu;
        const double sigma = ratio * ratio * ratio;

        // 6. Corrector when the affine step is short: H dx_c = B^T ((sigma mu - dlam dz) / z),
        //    warm-started from the predictor, and dx = dx_p + dx_c
        if (alpha < 0.7) {
            std::copy(m_dx.begin(), m_dx.end(), m_dxp.begin());
            std::fill(m_rhs.begin(), m_rhs.end(), 0.0);
            for (int j = 0; j < m; ++j) {
                const double cross = m_dlam[j] * m_dz[j] - sigma * mu;
                const double t = -cross / z[j];
                m_rhs[m_first[j]] += t;
                if (m_second[j] >= 0)
                    m_rhs[m_second[j]] -= t;
                m_rc[j] = -(z[j] * lam[j] + cross);
            }
            m_pcg->solve(m_H.data(), m_rhs.data(), m_dx.data());
            for (int i = 0; i < n; ++i)
                m_dx[i] += m_dxp[i];
            alpha = directionsAndStep(lam);
        }

        // 7. Update
        for (int i = 0; i < n; ++i)
            x[i] += alpha * m_dx[i];
        mu = 0.0;
        for (int j = 0; j < m; ++j) {
            z[j] += alpha * m_dz[j];
            lam[j] += alpha * m_dlam[j];
            mu += z[j] * lam[j];
        }
        mu /= m;
        m_activeCount = 0;

        // 8. Step limit; a non-finite mu can never meet the tolerance either
        ++m_steps;
        if (m_steps > 150 || !std::isfinite(mu)) {
            m_notConverged = true;
            return;
        }

        // 9. Inner tolerances follow mu
        double cgTolerance = m_pcg->tolerance;
        if (mu < 1e-8)
            cgTolerance = 1e-7;
        else if (mu < 1e-6)
            cgTolerance = 0.01;
        else if (mu < 1e-3)
            cgTolerance = 0.1;
        m_pcg->tolerance = cgTolerance;
        m_pcg->relativeTolerance = cgTolerance;
    } while (mu > tolerance);

    // mu alone ends the iteration. The inexact inner solves can leave the primal residual
    // behind, so that x still violates its constraints: that is no solution, nor is one that
    // holds a value that is not finite.
    m_primalResidual = 0.0;
    double size = 1.0;
    for (int j = 0; j < m; ++j) {
        const double r = std::fabs(z[j] - m_g[j] - incidence(j, x));
        m_primalResidual = (r > m_primalResidual || std::isnan(r)) ? r : m_primalResidual;
        size = std::max(size, std::fabs(m_g[j]));
    }
    bool finite = true;
    for (int i = 0; i < n && finite; ++i)
        finite = std::isfinite(x[i]);
    for (int j = 0; j < m && finite; ++j)
        finite = std::isfinite(lam[j]);
    if (!finite || !(m_primalResidual <= std::sqrt(tolerance) * size))
        m_notConverged = true;
}

bool nyInteriorPointSolver::pairsFit(int n, int m, const nyNodePair* pairs)
{
    const auto variable = [n](int v) { return v >= 0 && v < n; };
    if (m == n) {
        // One variable of its own per constraint.
        std::vector<char> seen(size_t(std::max(n, 0)), 0);
        for (int j = 0; j < m; ++j) {
            const nyNodePair& p = pairs[j];
            if ((p.first >= 0) == (p.second >= 0))
                return false;
            const int v = p.first >= 0 ? p.first : p.second;
            if (!variable(v) || seen[size_t(v)])
                return false;
            seen[size_t(v)] = 1;
        }
        return true;
    }
    // Two distinct variables per constraint.
    for (int j = 0; j < m; ++j)
        if (!variable(pairs[j].first) || !variable(pairs[j].second) ||
            pairs[j].first == pairs[j].second)
            return false;
    return true;
}

void nyInteriorPointSolver::residualMultipliers(const double* x, double* out) const
{
    // The gradient K x - q at the constraint's own variable; with pair i = (i, -1) this is
    // (K x)_i - f_i in the solver's signs.
    std::vector<double> Kx(static_cast<size_t>(m_n));
    productK(x, Kx.data());
    for (int j = 0; j < m_m; ++j) {
        const int a = m_first[j];
        out[j] = (a >= 0 && a < m_n) ? Kx[a] - m_f[a] : 0.0;
    }
}

bool nyInteriorPointSolver::oneVariablePerConstraint() const
{
    std::vector<char> seen(static_cast<size_t>(m_n), 0);
    for (int j = 0; j < m_m; ++j) {
        const int a = m_first[j];
        if (m_second[j] >= 0 || a < 0 || a >= m_n || seen[a])
            return false;
        seen[a] = 1;
    }
    return true;
}

void nyInteriorPointSolver::leastSquaresMultipliers(const double* x, const double* lam,
                                                    double* out) const
{
    // The constraints the iterate holds active (multiplier above slack) carry the gradient:
    // lam_S solves (B_S B_S^T) lam_S = B_S (K x - q), the least-squares solution of
    // B_S^T lam_S = K x - q; the others get 0.
    std::vector<double> g(static_cast<size_t>(m_n));
    productK(x, g.data());
    for (int i = 0; i < m_n; ++i)
        g[i] -= m_f[i];
    std::vector<nyNodePair> pairs(static_cast<size_t>(m_m));
    std::vector<int> active;
    for (int j = 0; j < m_m; ++j) {
        pairs[j].first = m_first[j];
        pairs[j].second = m_second[j];
        out[j] = 0.0;
        if (lam[j] > m_z[j])
            active.push_back(j);
    }
    if (active.empty())
        return;
    const nySparseSymMatrix gram = buildSubsetPairGram(pairs, active);
    const size_t k = active.size();
    std::vector<double> b(k), r(k), ap(k), p(k), y(k);
    for (size_t i = 0; i < k; ++i)
        b[i] = incidence(active[i], g.data());
    gram.solveCg(b.data(), r.data(), ap.data(), p.data(), y.data());
    for (size_t i = 0; i < k; ++i)
        out[active[i]] = y[i];
}
