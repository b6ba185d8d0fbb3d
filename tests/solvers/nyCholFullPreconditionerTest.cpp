#include "solvers/nyCholFullPreconditioner.h"

#include "nyTestDir.h"
#include "solvers/nyDenseMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Writes the packed factor file of the dense lower-triangular L (row-major n x n) and returns
// its path.
QString writeFactor(const nyTestDir& dir, int n, const std::vector<double>& L)
{
    nyDenseMatrix packed = nyDenseMatrix::packed(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            packed.data[size_t(nyDenseMatrix::packedIndex(i, j))] = L[size_t(i) * n + j];
    const QString path = dir.file("chol");
    EXPECT_TRUE(packed.savePacked(path));
    return path;
}

// r = M M^T z for a dense lower-triangular M (row-major n x n).
std::vector<double> productMMt(int n, const std::vector<double>& M, const std::vector<double>& z)
{
    std::vector<double> t(n, 0.0), r(n, 0.0);
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i)
            t[k] += M[size_t(i) * n + k] * z[i]; // M^T z
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            r[i] += M[size_t(i) * n + k] * t[k];
    return r;
}

std::vector<nyNodePair> pairsOf(std::initializer_list<std::pair<int, int>> list)
{
    std::vector<nyNodePair> out;
    for (const auto& p : list) {
        nyNodePair q;
        q.first = p.first;
        q.second = p.second;
        out.push_back(q);
    }
    return out;
}

} // namespace

TEST(nyCholFullPreconditioner, OneVariableAddsTheRootOfTheWeight)
{
    nyTestDir dir;
    const auto pairs = pairsOf({{0, -1}});
    nyCholFullPreconditioner pre(1, 1, pairs.data(), writeFactor(dir, 1, {2.0}));
    ASSERT_TRUE(pre.setup(nyCholFullPreconditioner::CHOL_FULL));
    const double w[] = {9.0}, r[] = {25.0};
    double z[1];
    pre.updateWeights(w);
    pre.apply(r, z);
    EXPECT_DOUBLE_EQ(z[0], 1.0); // M = 2 + 3 = 5, 25 / 25
}

TEST(nyCholFullPreconditioner, ConstraintsAreRankedByTheirFirstVariable)
{
    // Pairs (1, -1) and (0, -1): order [1, 0], so the second constraint's weight goes to
    // column 0 and the first's to column 1: M = L + diag(sqrt(w1), sqrt(w0)).
    nyTestDir dir;
    const auto pairs = pairsOf({{1, -1}, {0, -1}});
    nyCholFullPreconditioner pre(2, 2, pairs.data(), writeFactor(dir, 2, {2, 0, 1, 3}));
    ASSERT_TRUE(pre.setup(nyCholFullPreconditioner::CHOL_FULL));
    EXPECT_EQ(pre.order(), (std::vector<int>{1, 0}));
    const double w[] = {16.0, 4.0};
    pre.updateWeights(w);
    const std::vector<double> M = {4, 0, 1, 7};
    const std::vector<double> zTrue = {1.0, 2.0};
    const std::vector<double> r = productMMt(2, M, zTrue);
    double z[2];
    pre.apply(r.data(), z);
    EXPECT_NEAR(z[0], 1.0, 1e-14);
    EXPECT_NEAR(z[1], 2.0, 1e-14);
}

TEST(nyCholFullPreconditioner, ZeroWeightsSolveWithTheFactorOfK)
{
    nyTestDir dir;
    const std::vector<double> L = {2, 0, 0, -1, 3, 0, 0.5, 1, 1.5};
    const auto pairs = pairsOf({{2, -1}, {0, -1}, {1, -1}});
    nyCholFullPreconditioner pre(3, 3, pairs.data(), writeFactor(dir, 3, L));
    ASSERT_TRUE(pre.setup(nyCholFullPreconditioner::CHOL_FULL));
    const double w[] = {0, 0, 0};
    pre.updateWeights(w);
    const std::vector<double> zTrue = {0.25, -1.0, 3.0};
    const std::vector<double> r = productMMt(3, L, zTrue); // K z with K = L L^T
    double z[3];
    pre.apply(r.data(), z);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(z[i], zTrue[i], 1e-13) << i;
}

TEST(nyCholFullPreconditioner, TwoSidedPairsPlaceBothCoefficientsAndDropThoseAboveTheDiagonal)
{
    // n = 4, m = 3 (m != n, so the second coefficient counts); order by first variable:
    // rank 0 = constraint 1 (0, 2), rank 1 = constraint 2 (1, 0), rank 2 = constraint 0 (3, 1).
    // Column 0: +s1 at row 0 (diagonal, not scaled), -s1 at row 2. Column 1: +s2 at row 1,
    // -s2 at row 0 (above the diagonal: dropped). Column 2: +s0 at row 3, -s0 at row 1
    // (dropped). Off-diagonal entries are scaled by sigma = sqrt(shift) = 2.
    nyTestDir dir;
    const std::vector<double> L = {1, 0, 0, 0, 0.5, 2, 0, 0, -0.25, 0.5, 1.5, 0, 0.1, 0.2, 0.3, 1};
    const auto pairs = pairsOf({{3, 1}, {0, 2}, {1, 0}});
    nyCholFullPreconditioner pre(4, 3, pairs.data(), writeFactor(dir, 4, L));
    ASSERT_TRUE(pre.setup(nyCholFullPreconditioner::CHOL_FULL));
    pre.setShift(4.0);
    const double w[] = {9.0, 4.0, 1.0}; // s0 = 3, s1 = 2, s2 = 1
    pre.updateWeights(w);
    std::vector<double> M(16);
    for (int i = 0; i < 16; ++i)
        M[i] = 2.0 * L[i];
    M[0 * 4 + 0] += 2.0;        // s1 on the diagonal
    M[2 * 4 + 0] += 2.0 * -2.0; // -s1 at row 2
    M[1 * 4 + 1] += 1.0;        // s2 on the diagonal
    M[3 * 4 + 2] += 2.0 * 3.0;  // s0 at row 3
    const std::vector<double> zTrue = {1.0, -2.0, 0.5, 4.0};
    const std::vector<double> r = productMMt(4, M, zTrue);
    double z[4];
    pre.apply(r.data(), z);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(z[i], zTrue[i], 1e-12) << i;
}

TEST(nyCholFullPreconditioner, IdentityAndUnusableFactorFilesLeaveZEqualToR)
{
    nyTestDir dir;
    const auto pairs = pairsOf({{0, -1}, {1, -1}});
    const double r[] = {3.0, -4.0};
    double z[2];

    nyCholFullPreconditioner identity(2, 2, pairs.data(), dir.file("chol"));
    identity.apply(r, z);
    EXPECT_EQ(z[0], 3.0);
    EXPECT_EQ(z[1], -4.0);

    // A missing file, a factor of another order and a full (not packed) matrix file are
    // refused: the preconditioner stays the identity.
    nyCholFullPreconditioner missing(2, 2, pairs.data(), dir.file("none"));
    EXPECT_FALSE(missing.setup(nyCholFullPreconditioner::CHOL_FULL));
    const QString wrongOrder = writeFactor(dir, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    nyCholFullPreconditioner other(2, 2, pairs.data(), wrongOrder);
    EXPECT_FALSE(other.setup(nyCholFullPreconditioner::CHOL_FULL));
    nyDenseMatrix full(2, 2);
    full.save(dir.file("full"));
    nyCholFullPreconditioner fullFile(2, 2, pairs.data(), dir.file("full"));
    EXPECT_FALSE(fullFile.setup(nyCholFullPreconditioner::CHOL_FULL));
    EXPECT_EQ(fullFile.kind(), nyCholFullPreconditioner::IDENTITY);
    fullFile.apply(r, z);
    EXPECT_EQ(z[0], 3.0);
    EXPECT_EQ(z[1], -4.0);
}
