/*
 * Builds a finite-difference bending stiffness for a plate on a node grid and solves with it.
 * fullStiffness sums weighted outer products through addSquare, one per node curvature term and
 * one per cell twist term. condensed and deflection copy out the rows of the nodes that are not
 * clamped and use the profile-skipping Cholesky in nyDenseSpd on them. factor overwrites its
 * matrix with L, so solve and forward recompute the same row profile from L; they skip only
 * entries that are zero, so this gives the same sums as the profile of A.
 */
#include "nyPlateStiffness.h"

#include <algorithm>
#include <cmath>

namespace {

// First column of row i whose entry is not zero (i itself when none before it).
std::vector<int> rowProfile(const std::vector<double>& a, int n)
{
    // Example: a row 2 that reads (0, 5, 7) gives first[2] = 1; a row 2 that reads (0, 0, 7) gives
    // 2.
    std::vector<int> first(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int j = 0;
        while (j < i && a[size_t(i) * n + j] == 0.0)
            ++j;
        first[size_t(i)] = j;
    }
    return first;
}

// y = L^-1 b for m right-hand sides (rows of b are the unknowns), skipping the profile.
void forward(const std::vector<double>& l, const std::vector<int>& first, int n,
             std::vector<double>& b, int m)
{
    // Row i subtracts the rows k < i, which are already solved; entries before first[i] are zero,
    // so the loop starts there, and it divides by L_ii, which factor made positive.
    for (int i = 0; i < n; ++i) {
        double* bi = &b[size_t(i) * m];
        for (int k = first[size_t(i)]; k < i; ++k) {
            const double lik = l[size_t(i) * n + k];
            if (lik == 0.0)
                continue;
            const double* bk = &b[size_t(k) * m];
            for (int c = 0; c < m; ++c)
                bi[c] -= lik * bk[c];
        }
        const double d = l[size_t(i) * n + i];
        for (int c = 0; c < m; ++c)
            bi[c] /= d;
    }
}

} // namespace

namespace nyDenseSpd {

bool factor(std::vector<double>& a, int n)
{
    // The profile is taken from A before any overwriting; Cholesky adds no entries before a row's
    // first one, so the same bounds hold for L.
    const std::vector<int> first = rowProfile(a, n);
    for (int i = 0; i < n; ++i) {
        double* ai = &a[size_t(i) * n];
        for (int j = first[size_t(i)]; j <= i; ++j) {
            const double* aj = &a[size_t(j) * n];
            // L_ij = (A_ij - sum_k L_ik L_jk) / L_jj over the common profile
            double s = ai[j];
            // The product L_ik L_jk is zero before either row's first entry, so the sum starts at
            // the later of the two.
            for (int k = std::max(first[size_t(i)], first[size_t(j)]); k < j; ++k)
                s -= ai[k] * aj[k];
            if (j < i) {
                // L_jj is final here because row j < i was finished on an earlier pass of the
                // outer loop.
                ai[j] = s / aj[j];
            } else {
                // relative to the diagonal: a plate that is not held is singular only up
                // to rounding
                if (!(s > 1e-11 * ai[i]))
                    return false;
                // Example: with A_ii = 4 the pivot must exceed 4e-11; zero, a negative value and
                // NaN all fail the test above, since it is written as a negation.
                ai[i] = std::sqrt(s);
            }
        }
        // After this, a holds exactly L, with zeros above the diagonal.
        for (int j = i + 1; j < n; ++j)
            ai[j] = 0.0;
    }
    return true;
}

void solve(const std::vector<double>& l, int n, std::vector<double>& b, int m)
{
    // b is n x m row-major, each column one right-hand side.
    const std::vector<int> first = rowProfile(l, n);
    forward(l, first, n, b, m);
    // x = L^-T y, backwards
    for (int i = n - 1; i >= 0; --i) {
        // Row i of b already holds every later row's contribution, so dividing by L_ii makes it
        // final; it is then scattered into the rows k < i through row i of L, which is column i of
        // L^T.
        double* bi = &b[size_t(i) * m];
        const double d = l[size_t(i) * n + i];
        for (int c = 0; c < m; ++c)
            bi[c] /= d;
        for (int k = first[size_t(i)]; k < i; ++k) {
            const double lik = l[size_t(i) * n + k];
            if (lik == 0.0)
                continue;
            double* bk = &b[size_t(k) * m];
            for (int c = 0; c < m; ++c)
                bk[c] -= lik * bi[c];
        }
    }
}

} // namespace nyDenseSpd

// Counts below 1 become 1, so nodeCount is at least 1; every node starts free, and spacing,
// rigidity and ratio are not checked.
nyPlateStiffness::nyPlateStiffness(int columns, int rows, double spacing, double rigidity,
                                   double poisson)
    : m_columns(std::max(columns, 1)), m_rows(std::max(rows, 1)), m_spacing(spacing),
      m_rigidity(rigidity), m_poisson(poisson),
      m_clamped(static_cast<size_t>(m_columns) * m_rows, false)
{
}

// Example: E = 210000 N/mm^2, t = 1 mm, nu = 0.3 gives 210000 / 10.92, about 19231 N mm.
double nyPlateStiffness::flexuralRigidity(double youngModulus, double thickness, double poisson)
{
    return youngModulus * thickness * thickness * thickness / (12.0 * (1.0 - poisson * poisson));
}

void nyPlateStiffness::clampNode(int column, int row)
{
    if (column >= 0 && column < m_columns && row >= 0 && row < m_rows)
        m_clamped[static_cast<size_t>(node(column, row))] = true;
}

void nyPlateStiffness::clampColumn(int column)
{
    for (int r = 0; r < m_rows; ++r)
        clampNode(column, r);
}

void nyPlateStiffness::clampRow(int row)
{
    for (int c = 0; c < m_columns; ++c)
        clampNode(c, row);
}

// Both (a, b) and (b, a) are added, so K stays symmetric. Example: with the stencil {1, -2, 1},
// the centre diagonal gains 4w, each centre-neighbour pair -2w, and the two neighbours +w with
// each other.
void nyPlateStiffness::addSquare(std::vector<double>& K, const int* nodes,
                                 const double* coefficients, int count, double weight) const
{
    const int n = nodeCount();
    for (int a = 0; a < count; ++a)
        for (int b = 0; b < count; ++b)
            K[size_t(nodes[a]) * n + nodes[b]] += weight * coefficients[a] * coefficients[b];
}

std::vector<double> nyPlateStiffness::fullStiffness() const
{
    const int n = nodeCount();
    std::vector<double> K(size_t(n) * n, 0.0);
    const double h2 = m_spacing * m_spacing;
    const double nu = m_poisson;
    // Each curvature is (coefficients / h^2) . w; its energy weight D/2 h^2 w2 gives the
    // stiffness term D h^2 w2 / h^4 b b^T = (D w2 / h^2) b b^T.
    const double nodeScale = m_rigidity / h2;
    const double second[3] = {1.0, -2.0, 1.0};
    // Trapezoidal area weights: a node on an edge of the grid carries half its area (a quarter
    // at a corner), so that a free edge is not stiffer than the plate inside.
    const auto edgeWeight = [](int k, int count) { return k == 0 || k + 1 == count ? 0.5 : 1.0; };
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c) {
            // Example on a 4 x 3 grid: node (0, 0) takes a quarter of nodeScale, (1, 0) half, and
            // (1, 1) all of it.
            const double scale = nodeScale * edgeWeight(c, m_columns) * edgeWeight(r, m_rows);
            // The index arrays below are read only when the matching flag holds, so a neighbour
            // index off the grid is never used.
            const bool hasX = c > 0 && c + 1 < m_columns;
            const bool hasY = r > 0 && r + 1 < m_rows;
            const int xs[3] = {node(c - 1, r), node(c, r), node(c + 1, r)};
            const int ys[3] = {node(c, r - 1), node(c, r), node(c, r + 1)};
            if (hasX && hasY) {
                // (1 - nu)(kxx^2 + kyy^2) + nu (kxx + kyy)^2
                addSquare(K, xs, second, 3, scale * (1.0 - nu));
                addSquare(K, ys, second, 3, scale * (1.0 - nu));
                // kxx + kyy as one five-point stencil: each neighbour has coefficient 1, and the
                // centre has -4, the -2 of both directions.
                const int both[5] = {xs[0], xs[2], ys[0], ys[2], xs[1]};
                const double sum[5] = {1.0, 1.0, 1.0, 1.0, -4.0};
                addSquare(K, both, sum, 5, scale * nu);
            } else if (hasX) {
                // A node on a free edge has only kxx; a corner has neither curvature and gets
                // stiffness only from the twist of its cell.
                addSquare(K, xs, second, 3, scale * (1.0 - nu * nu));
            } else if (hasY) {
                addSquare(K, ys, second, 3, scale * (1.0 - nu * nu));
            }
        }
    // Twist per cell: weight 2 (1 - nu).
    const double twist[4] = {1.0, -1.0, -1.0, 1.0};
    // There are (rows - 1)(columns - 1) whole cells, so no edge weight applies here.
    for (int r = 0; r + 1 < m_rows; ++r)
        for (int c = 0; c + 1 < m_columns; ++c) {
            const int cell[4] = {node(c, r), node(c + 1, r), node(c, r + 1), node(c + 1, r + 1)};
            addSquare(K, cell, twist, 4, nodeScale * 2.0 * (1.0 - nu));
        }
    return K;
}

std::vector<double> nyPlateStiffness::condensed(const std::vector<int>& masters) const
{
    const int n = nodeCount();
    const int m = static_cast<int>(masters.size());
    // Each node's role is exactly one of: clamped, a master (by its position in masters), or a
    // slave.
    std::vector<int> role(size_t(n), -1); // position among masters, -1 slave, -2 clamped
    for (int i = 0; i < n; ++i)
        if (m_clamped[size_t(i)])
            role[size_t(i)] = -2;
    for (int k = 0; k < m; ++k) {
        const int v = masters[size_t(k)];
        // A master that is clamped (-2) or already taken (>= 0) fails here, and so does one out of
        // range.
        if (v < 0 || v >= n || role[size_t(v)] != -1)
            return {};
        role[size_t(v)] = k;
    }
    std::vector<int> slaves;
    for (int i = 0; i < n; ++i)
        if (role[size_t(i)] == -1)
            slaves.push_back(i);
    const int s = static_cast<int>(slaves.size());

    const std::vector<double> K = fullStiffness();
    const auto at = [&K, n](int a, int b) { return K[size_t(a) * n + b]; };
    std::vector<double> result(size_t(m) * m);
    for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b)
            result[size_t(a) * m + b] = at(masters[size_t(a)], masters[size_t(b)]);
    // With no slaves, K_mm is returned as it is, before the positive-definiteness check further
    // down.
    if (s == 0)
        return result;

    std::vector<double> kss(size_t(s) * s), ksm(size_t(s) * m);
    for (int a = 0; a < s; ++a) {
        for (int b = 0; b < s; ++b)
            kss[size_t(a) * s + b] = at(slaves[size_t(a)], slaves[size_t(b)]);
        for (int b = 0; b < m; ++b)
            ksm[size_t(a) * m + b] = at(slaves[size_t(a)], masters[size_t(b)]);
    }
    // A singular K_ss means the slaves can move freely, so the result is empty.
    if (!nyDenseSpd::factor(kss, s))
        return {};
    // Y = L^-1 K_sm, then K_c = K_mm - Y^T Y
    forward(kss, rowProfile(kss, s), s, ksm, m);
    // Y^T Y is added up one row of Y at a time, as outer products, and zero entries of Y are
    // skipped.
    for (int i = 0; i < s; ++i) {
        const double* yi = &ksm[size_t(i) * m];
        for (int a = 0; a < m; ++a) {
            const double ya = yi[a];
            if (ya == 0.0)
                continue;
            double* row = &result[size_t(a) * m];
            for (int b = 0; b < m; ++b)
                row[b] -= ya * yi[b];
        }
    }
    // A master set that the jig does not hold leaves the condensed stiffness singular.
    std::vector<double> check = result;
    // The check factors a copy, so result stays the plain matrix.
    if (!nyDenseSpd::factor(check, m))
        return {};
    // Symmetric to the last bit, whatever the rounding of the two triangles.
    for (int a = 0; a < m; ++a)
        for (int b = 0; b < a; ++b) {
            const double v = 0.5 * (result[size_t(a) * m + b] + result[size_t(b) * m + a]);
            result[size_t(a) * m + b] = v;
            result[size_t(b) * m + a] = v;
        }
    return result;
}

std::vector<double> nyPlateStiffness::deflection(const std::vector<double>& loads) const
{
    const int n = nodeCount();
    // A load vector of the wrong length gives an empty result rather than a guess.
    if (static_cast<int>(loads.size()) != n)
        return {};
    std::vector<int> movable;
    for (int i = 0; i < n; ++i)
        if (!m_clamped[size_t(i)])
            movable.push_back(i);
    const int f = static_cast<int>(movable.size());
    std::vector<double> w(size_t(n), 0.0);
    // With every node clamped, the result is all zeros and nothing is solved.
    if (f == 0)
        return w;
    const std::vector<double> K = fullStiffness();
    std::vector<double> kff(static_cast<size_t>(f) * f);
    std::vector<double> rhs(static_cast<size_t>(f));
    for (int a = 0; a < f; ++a) {
        for (int b = 0; b < f; ++b)
            kff[size_t(a) * f + b] = K[size_t(movable[size_t(a)]) * n + movable[size_t(b)]];
        // Loads at clamped nodes are dropped here.
        rhs[size_t(a)] = loads[size_t(movable[size_t(a)])];
    }
    if (!nyDenseSpd::factor(kff, f))
        return {};
    nyDenseSpd::solve(kff, f, rhs, 1);
    // The solution for the free nodes is scattered back to their node numbers; clamped nodes keep
    // 0.
    for (int a = 0; a < f; ++a)
        w[size_t(movable[size_t(a)])] = rhs[size_t(a)];
    return w;
}
