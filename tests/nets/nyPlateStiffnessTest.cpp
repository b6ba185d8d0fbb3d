#include "nyPlateStiffness.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {

// A strip clamped along rows 0 and 1 (w and slope held at row 1), free elsewhere.
nyPlateStiffness cantileverStrip(int columns, int rows, double h, double rigidity, double nu)
{
    nyPlateStiffness plate(columns, rows, h, rigidity, nu);
    plate.clampRow(0);
    plate.clampRow(1);
    return plate;
}

} // namespace

TEST(nyPlateStiffness, cantileverStripFollowsBeamTheory)
{
    // Cylindrical bending (nu = 0): a line load q per length at the free edge deflects it by
    // q L^3 / (3 D), L measured from the clamped edge (midway between rows 0 and 1) to the free
    // edge.
    const int columns = 4, rows = 41;
    const double h = 2.0, D = 5000.0;
    nyPlateStiffness plate = cantileverStrip(columns, rows, h, D, 0.0);
    const double q = 10.0; // N per mm of edge
    std::vector<double> loads(size_t(plate.nodeCount()), 0.0);
    for (int c = 0; c < columns; ++c)
        loads[size_t(plate.node(c, rows - 1))] = q * h * (c == 0 || c == columns - 1 ? 0.5 : 1.0);
    const std::vector<double> w = plate.deflection(loads);
    ASSERT_EQ(w.size(), loads.size());
    const double L = (rows - 1.5) * h;
    const double expected = q * L * L * L / (3.0 * D);
    for (int c = 0; c < columns; ++c)
        EXPECT_NEAR(w[size_t(plate.node(c, rows - 1))], expected, 0.02 * expected) << c;
    // Held rows stay put; deflection grows monotonically towards the free edge.
    EXPECT_EQ(w[size_t(plate.node(2, 0))], 0.0);
    EXPECT_EQ(w[size_t(plate.node(2, 1))], 0.0);
    for (int r = 2; r < rows; ++r)
        EXPECT_GT(w[size_t(plate.node(1, r))], w[size_t(plate.node(1, r - 1))]) << r;
}

TEST(nyPlateStiffness, clampedSquarePlateUnderCentralLoad)
{
    // Clamped square plate of side a, central load P (nu = 0.3): w = 0.00560 P a^2 / D.
    const int n = 33; // clamped on the two outer lines of each side
    const double h = 2.0, nu = 0.3;
    const double D = nyPlateStiffness::flexuralRigidity(7000.0, 2.0, nu);
    nyPlateStiffness plate(n, n, h, D, nu);
    for (int k : {0, 1, n - 2, n - 1}) {
        plate.clampRow(k);
        plate.clampColumn(k);
    }
    std::vector<double> loads(size_t(plate.nodeCount()), 0.0);
    const double P = 100.0;
    loads[size_t(plate.node(n / 2, n / 2))] = P;
    const std::vector<double> w = plate.deflection(loads);
    ASSERT_FALSE(w.empty());
    const double a = (n - 2) * h; // between the clamped edges, midway between the two lines
    const double expected = 0.0056 * P * a * a / D;
    const double centre = w[size_t(plate.node(n / 2, n / 2))];
    EXPECT_NEAR(centre, expected, 0.03 * expected);
    // The field is symmetric about both axes and largest at the load.
    EXPECT_NEAR(w[size_t(plate.node(n / 2 - 5, n / 2))], w[size_t(plate.node(n / 2 + 5, n / 2))],
                1e-9 * centre);
    EXPECT_NEAR(w[size_t(plate.node(n / 2, n / 2 - 5))], w[size_t(plate.node(n / 2 - 5, n / 2))],
                1e-9 * centre);
    EXPECT_EQ(*std::max_element(w.begin(), w.end()), centre);
}

TEST(nyPlateStiffness, condensedStiffnessReproducesTheFullSolution)
{
    // A plate held on three sides; masters a 5 x 3 patch at the free edge in arbitrary order.
    const int columns = 11, rows = 8;
    nyPlateStiffness plate(columns, rows, 5.0, 3000.0, 0.33);
    for (int k : {0, 1, columns - 2, columns - 1})
        plate.clampColumn(k);
    plate.clampRow(rows - 1);
    plate.clampRow(rows - 2);
    std::vector<int> masters;
    for (int r = 2; r >= 0; --r)
        for (int c = 3; c < 8; ++c)
            masters.push_back(plate.node(c, r));
    const int m = int(masters.size());
    const std::vector<double> Kc = plate.condensed(masters);
    ASSERT_EQ(Kc.size(), size_t(m * m));
    for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b)
            EXPECT_EQ(Kc[size_t(a * m + b)], Kc[size_t(b * m + a)]);

    std::vector<double> loads(size_t(plate.nodeCount()), 0.0);
    std::vector<double> f(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k) {
        f[size_t(k)] = std::sin(1.0 + 0.7 * k) * 20.0;
        loads[size_t(masters[size_t(k)])] = f[size_t(k)];
    }
    const std::vector<double> full = plate.deflection(loads);
    ASSERT_FALSE(full.empty());
    // Kc u = f at the masters must give the full plate's deflection there.
    std::vector<double> factor = Kc;
    ASSERT_TRUE(nyDenseSpd::factor(factor, m));
    nyDenseSpd::solve(factor, m, f, 1);
    double largest = 0.0;
    for (int k = 0; k < m; ++k)
        largest = std::max(largest, std::fabs(full[size_t(masters[size_t(k)])]));
    ASSERT_GT(largest, 0.0);
    for (int k = 0; k < m; ++k)
        EXPECT_NEAR(f[size_t(k)], full[size_t(masters[size_t(k)])], 1e-9 * largest) << k;
}

TEST(nyPlateStiffness, refusesUnheldPlatesAndBadMasters)
{
    nyPlateStiffness loose(6, 5, 5.0, 3000.0, 0.3);
    // Rigid motions are free: no condensed stiffness, no deflection.
    EXPECT_TRUE(loose.condensed({0, 1, 2}).empty());
    EXPECT_TRUE(loose.deflection(std::vector<double>(30, 1.0)).empty());
    // One clamped line leaves the rotation about it free; masters off that line then have no
    // definite stiffness, although the eliminated nodes alone would.
    loose.clampRow(0);
    EXPECT_TRUE(loose.condensed({7, 8}).empty());
    EXPECT_TRUE(loose.deflection(std::vector<double>(30, 1.0)).empty());

    nyPlateStiffness held = cantileverStrip(6, 5, 5.0, 3000.0, 0.3);
    EXPECT_FALSE(held.condensed({20, 21}).empty());
    EXPECT_TRUE(held.condensed({20, 20}).empty()) << "repeated master";
    EXPECT_TRUE(held.condensed({3, 20}).empty()) << "clamped master";
    EXPECT_TRUE(held.condensed({20, 30}).empty()) << "out of range";
    EXPECT_TRUE(held.deflection(std::vector<double>(29, 1.0)).empty()) << "short load vector";
}
