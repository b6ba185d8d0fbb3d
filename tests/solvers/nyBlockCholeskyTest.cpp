#include "solvers/nyBlockCholesky.h"
#include "nySolverTestMatrices.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <omp.h>

namespace {

// The formulas of the block Cholesky, the factor inverse and the inverse from the inverse
// factor written out plainly, with every sum in ascending index order.
int plainCholesky(const std::vector<int>& sizes, const std::vector<nyDenseMatrix*>& blocks,
                  nyDenseMatrix& packed)
{
    auto L = [&](int r, int j) -> double& { return packed.data[size_t(r * (r + 1) / 2 + j)]; };
    int c = 0;
    for (size_t b = 0; b < sizes.size(); ++b) {
        const int d = sizes[b];
        for (int i = 0; i < d; ++i) {
            const int e = c + i;
            double sum = 0.0;
            for (int j = 0; j <= i; ++j) {
                double dot = 0.0;
                for (int k = 0; k < j; ++k)
                    dot += L(e, c + k) * L(c + j, c + k);
                sum = blocks[b]->at(i, j) - dot;
                if (j < i) {
                    if (std::fabs(L(c + j, c + j)) < 1e-25)
                        return 108;
                    L(e, c + j) = sum / L(c + j, c + j);
                }
            }
            if (sum < 1e-25)
                return 108;
            L(e, e) = std::sqrt(sum);
        }
        c += d;
    }
    return 0;
}

void plainInvert(const std::vector<int>& sizes, const nyDenseMatrix& packed, nyDenseMatrix& inv)
{
    auto L = [&](int r, int j) { return packed.data[size_t(r * (r + 1) / 2 + j)]; };
    int c = 0;
    for (int d : sizes) {
        for (int j = 0; j < d; ++j) {
            const int a = c + j;
            inv.at(a, a) = 1.0 / L(a, a);
            for (int k = 0; k < j; ++k) {
                double s = 0.0;
                for (int l = k; l < j; ++l)
                    s += L(a, c + l) * inv.at(c + l, c + k);
                inv.at(a, c + k) = -s / L(a, a);
            }
        }
        c += d;
    }
}

void plainInverseFromFactor(int n, const nyDenseMatrix& inv, nyDenseMatrix& out)
{
    for (int k = 0; k < n; ++k) {
        for (int i = k; i < n; ++i) {
            double s = 0.0;
            for (int d = i; d < n; ++d)
                s += inv.at(d, k) * inv.at(d, i);
            out.at(k, i) = s;
            out.at(i, k) = s;
        }
    }
}

// Blocks of the given sizes, each a known L L^T.
struct Blocks
{
    std::vector<int> sizes;
    std::vector<nyKnownSpd> known;
    nyMatrixList matrices;
    int n = 0;

    explicit Blocks(const std::vector<int>& s, uint32_t seed = 7) : sizes(s)
    {
        for (size_t b = 0; b < s.size(); ++b) {
            known.push_back(makeKnownSpd(s[b], seed + uint32_t(b)));
            matrices.add(known.back().A);
            n += s[b];
        }
    }
};

class ThreadCount
{
public:
    explicit ThreadCount(int n) : m_saved(omp_get_max_threads()) { omp_set_num_threads(n); }
    ~ThreadCount() { omp_set_num_threads(m_saved); }

private:
    int m_saved;
};

} // namespace

TEST(BlockCholesky, SmallExamples)
{
    nyMatrixList one;
    one.add(nyDenseMatrix(1, 1))->data = {4.0};
    nyDenseMatrix packed = nyDenseMatrix::packed(1);
    ASSERT_EQ(choleskyBlocks({1}, one.list, packed), 0);
    EXPECT_EQ(packed.data, (std::vector<double>{2.0, 0.0}));
    nyDenseMatrix inverse(1, 1);
    invertPackedFactor({1}, packed, inverse);
    EXPECT_EQ(inverse.data, (std::vector<double>{0.5}));

    nyMatrixList two;
    two.add(nyDenseMatrix(2, 2))->data = {4, 2, 2, 5};
    two.add(nyDenseMatrix(1, 1))->data = {9};
    nyDenseMatrix p3 = nyDenseMatrix::packed(3);
    ASSERT_EQ(choleskyBlocks({2, 1}, two.list, p3), 0);
    // Rows (2), (1, 2), (0, 0, 3), then three spare zeros.
    EXPECT_EQ(p3.data, (std::vector<double>{2, 1, 2, 0, 0, 3, 0, 0, 0}));
    nyDenseMatrix inv3(3, 3);
    invertPackedFactor({2, 1}, p3, inv3);
    EXPECT_EQ(inv3.data, (std::vector<double>{0.5, 0, 0, -0.25, 0.5, 0, 0, 0, 1.0 / 3.0}));
}

TEST(BlockCholesky, BlocksThatAreNotPositiveDefiniteGive108)
{
    struct Case
    {
        const char* what;
        std::vector<int> sizes;
        std::vector<std::vector<double>> blocks;
    };
    const Case cases[] = {
        {"zero pivot", {1}, {{0.0}}},
        {"negative pivot", {1}, {{-4.0}}},
        {"indefinite at the second row", {2}, {{1, 2, 2, 1}}},
        {"semidefinite", {2}, {{1, 1, 1, 1}}},
        {"second block fails", {1, 2}, {{4}, {1, 2, 2, 1}}},
        {"NaN entry", {1}, {{std::nan("")}}},
    };
    for (const Case& c : cases) {
        nyMatrixList list;
        int n = 0;
        for (size_t b = 0; b < c.sizes.size(); ++b) {
            list.add(nyDenseMatrix(c.sizes[b], c.sizes[b]))->data = c.blocks[b];
            n += c.sizes[b];
        }
        nyDenseMatrix packed = nyDenseMatrix::packed(n);
        EXPECT_EQ(choleskyBlocks(c.sizes, list.list, packed), nyErrorNotPositiveDefinite) << c.what;
        nyDenseMatrix out(n, n);
        out.data.assign(out.data.size(), 7.0);
        if (c.sizes.size() == 1) {
            EXPECT_EQ(invertSpdMatrix(n, *list.list[0], out), nyErrorNotPositiveDefinite);
            EXPECT_EQ(out.data, std::vector<double>(out.data.size(), 7.0)) << c.what;
        }
    }
    // A factor too small for the blocks is refused rather than overrun.
    Blocks blocks({3});
    nyDenseMatrix small = nyDenseMatrix::packed(2);
    EXPECT_EQ(choleskyBlocks(blocks.sizes, blocks.matrices.list, small),
              nyErrorNotPositiveDefinite);
}

// Two unknowns with one stiffness row (two net nodes tied to one node of the finite-element
// model) make a block that is singular; its last pivot is round-off of zero, which may come
// out positive (1.1e-13 for [[a, a], [a, a]], a = 1001.85). The absolute floor of 1e-25 took
// such a pivot and the inverse then held values near 1e13. The test relative to the row's
// diagonal refuses the block at any scale, while a block that is merely ill-conditioned, or
// tiny in scale, still factorises.
TEST(BlockCholesky, ABlockWithTwoEqualRowsIsRefusedWhateverItsScale)
{
    // The block of a known SPD matrix of order n with its last unknown doubled.
    auto doubledLast = [](int n, uint32_t seed) {
        const nyDenseMatrix A = makeKnownSpd(n, seed).A;
        nyDenseMatrix B(n + 1, n + 1);
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                B.at(i, j) = A.at(std::min(i, n - 1), std::min(j, n - 1));
        return B;
    };
    const double a = 1001.85;
    struct Case
    {
        const char* what;
        nyDenseMatrix block;
    };
    std::vector<Case> cases;
    for (const double scale : {1.0, 1e-9, 1e9}) {
        nyDenseMatrix m(2, 2);
        m.data = {a * scale, a * scale, a * scale, a * scale};
        cases.push_back({"[[a, a], [a, a]] scaled", m});
    }
    cases.push_back({"order 20, last unknown doubled", doubledLast(19, 11)});
    cases.push_back({"order 130, last unknown doubled", doubledLast(129, 12)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int d = c.block.rows;
        nyMatrixList list;
        list.add(makeKnownSpd(3, 5).A);
        list.add(c.block);
        nyDenseMatrix packed = nyDenseMatrix::packed(3 + d);
        EXPECT_EQ(choleskyBlocks({3, d}, list.list, packed), nyErrorNotPositiveDefinite);
        nyDenseMatrix out(d, d);
        EXPECT_EQ(invertSpdMatrix(d, c.block, out), nyErrorNotPositiveDefinite);
    }
    // The round-off pivot of the small case is indeed positive and above the absolute floor.
    const double l = a / std::sqrt(a);
    EXPECT_GT(a - l * l, 1e-25);

    // Positive definite blocks are kept: nearly equal rows (pivot ratio 2e-9), a block scaled
    // down to 1e-20.
    nyMatrixList kept;
    kept.add(nyDenseMatrix(2, 2))->data = {a, a * (1 - 1e-9), a * (1 - 1e-9), a};
    nyDenseMatrix tiny = makeKnownSpd(20, 13).A;
    for (double& v : tiny.data)
        v *= 1e-20;
    kept.add(tiny);
    nyDenseMatrix packed = nyDenseMatrix::packed(22);
    EXPECT_EQ(choleskyBlocks({2, 20}, kept.list, packed), 0);
    EXPECT_TRUE(factorPivotsAccepted({2, 20}, kept.list, packed));
    nyDenseMatrix out(2, 2);
    EXPECT_EQ(invertSpdMatrix(2, *kept.list[0], out), 0);
}

TEST(BlockCholesky, RandomBlocksMatchThePlainFormulasAndTheKnownFactor)
{
    // Sizes below, at and above the register tile, with ragged ends.
    Blocks blocks({1, 3, 8, 13, 37, 70, 4});
    const int n = blocks.n;
    nyDenseMatrix packed = nyDenseMatrix::packed(n);
    ASSERT_EQ(choleskyBlocks(blocks.sizes, blocks.matrices.list, packed), 0);
    nyDenseMatrix plain = nyDenseMatrix::packed(n);
    ASSERT_EQ(plainCholesky(blocks.sizes, blocks.matrices.list, plain), 0);
    EXPECT_EQ(packed.data, plain.data);

    // The factor is the one the blocks were made from, zero outside the blocks.
    int c = 0;
    double worst = 0.0;
    for (size_t b = 0; b < blocks.sizes.size(); ++b) {
        const nyDenseMatrix& L = blocks.known[b].L;
        for (int i = 0; i < L.rows; ++i) {
            const double* row = packed.data.data() + nyDenseMatrix::packedIndex(c + i, 0);
            for (int j = 0; j < c; ++j)
                ASSERT_EQ(row[j], 0.0);
            for (int j = 0; j <= i; ++j)
                worst = std::max(worst, std::fabs(row[c + j] - L.at(i, j)) / L.at(i, i));
        }
        c += L.rows;
    }
    EXPECT_LT(worst, 1e-12);
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(packed.data[size_t(nyDenseMatrix::packedIndex(n, k))], 0.0);

    // The inverse factor: equal to the plain formulas and a true inverse of L.
    nyDenseMatrix inverse(n, n);
    invertPackedFactor(blocks.sizes, packed, inverse);
    nyDenseMatrix plainInverse(n, n);
    plainInvert(blocks.sizes, packed, plainInverse);
    EXPECT_EQ(inverse.data, plainInverse.data);
    nyDenseMatrix Lfull(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j)
            Lfull.at(i, j) = packed.data[size_t(nyDenseMatrix::packedIndex(i, j))];
    }
    EXPECT_LT(identityError(inverse, Lfull), 1e-12);

    // (L^-1)^T L^-1 is the inverse of the block-diagonal matrix.
    nyDenseMatrix Ainv(n, n);
    inverseFromInverseFactor(n, inverse, Ainv);
    nyDenseMatrix plainAinv(n, n);
    plainInverseFromFactor(n, inverse, plainAinv);
    // Orders from 96 on go to the library, whose sums run in another order.
    EXPECT_LT(relativeDifference(Ainv.data, plainAinv.data), 1e-14);
    nyDenseMatrix A(n, n);
    c = 0;
    for (size_t b = 0; b < blocks.sizes.size(); ++b) {
        for (int i = 0; i < blocks.sizes[b]; ++i) {
            for (int j = 0; j < blocks.sizes[b]; ++j)
                A.at(c + i, c + j) = blocks.matrices.list[b]->at(i, j);
        }
        c += blocks.sizes[b];
    }
    EXPECT_LT(identityError(A, Ainv), 1e-12);
}

TEST(BlockCholesky, InvertSpdMatrix)
{
    nyDenseMatrix none(0, 0);
    nyDenseMatrix untouched(1, 1);
    untouched.data = {5.0};
    EXPECT_EQ(invertSpdMatrix(0, none, untouched), 0);
    EXPECT_EQ(untouched.data, std::vector<double>{5.0});

    for (int n : {1, 2, 9, 50}) {
        const nyKnownSpd spd = makeKnownSpd(n, uint32_t(100 + n));
        // Only the lower triangle is read.
        nyDenseMatrix lower = spd.A;
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j)
                lower.at(i, j) = 1e6;
        }
        nyDenseMatrix out(n, n);
        ASSERT_EQ(invertSpdMatrix(n, lower, out), 0);
        EXPECT_LT(identityError(spd.A, out), 1e-12) << n;
    }
}

TEST(BlockCholesky, ResultsDoNotDependOnTheThreadCount)
{
    Blocks blocks({40, 17, 1, 33, 25, 9, 64, 2});
    const int n = blocks.n;
    nyDenseMatrix packed[2] = {nyDenseMatrix::packed(n), nyDenseMatrix::packed(n)};
    nyDenseMatrix inverse[2] = {nyDenseMatrix(n, n), nyDenseMatrix(n, n)};
    nyDenseMatrix full[2] = {nyDenseMatrix(n, n), nyDenseMatrix(n, n)};
    for (int t = 0; t < 2; ++t) {
        ThreadCount threads(t == 0 ? 1 : 4);
        ASSERT_EQ(choleskyBlocks(blocks.sizes, blocks.matrices.list, packed[t]), 0);
        invertPackedFactor(blocks.sizes, packed[t], inverse[t]);
        inverseFromInverseFactor(n, inverse[t], full[t]);
    }
    EXPECT_EQ(packed[0].data, packed[1].data);
    EXPECT_EQ(inverse[0].data, inverse[1].data);
    EXPECT_LT(relativeDifference(full[0].data, full[1].data), 1e-12);

    // A failing block is reported whatever thread meets it.
    ThreadCount threads(4);
    nyMatrixList list;
    for (size_t b = 0; b < blocks.sizes.size(); ++b)
        list.add(*blocks.matrices.list[b]);
    list.list[5]->at(3, 3) = -1.0;
    nyDenseMatrix failed = nyDenseMatrix::packed(n);
    EXPECT_EQ(choleskyBlocks(blocks.sizes, list.list, failed), nyErrorNotPositiveDefinite);
}

TEST(BlockCholesky, LargeBlocksMatchThePlainFormulasWithOneAndFourThreads)
{
    // Blocks large enough for the library, of orders that are no multiple of its blocking:
    // one block alone (factorised with the library's threads), two blocks, and a large block
    // beside small ones (our own kernels); the plain formulas are the reference. The blocks are
    // well conditioned (random symmetric entries in [-1, 1), the order added on the diagonal),
    // so that any difference is the kernels' rounding.
    const std::vector<std::vector<int>> structures = {{517}, {300, 211}, {5, 131, 95}};
    for (const std::vector<int>& sizes : structures) {
        nyMatrixList matrices;
        int n = 0;
        for (int d : sizes) {
            nyTestRandom random(uint32_t(31 + d));
            nyDenseMatrix* A = matrices.add(nyDenseMatrix(d, d));
            for (int i = 0; i < d; ++i) {
                for (int j = 0; j <= i; ++j) {
                    A->at(i, j) = random.next();
                    A->at(j, i) = A->at(i, j);
                }
                A->at(i, i) += d;
            }
            n += d;
        }
        nyDenseMatrix plain = nyDenseMatrix::packed(n);
        ASSERT_EQ(plainCholesky(sizes, matrices.list, plain), 0);
        nyDenseMatrix plainInverse(n, n);
        plainInvert(sizes, plain, plainInverse);
        nyDenseMatrix plainAinv(n, n);
        plainInverseFromFactor(n, plainInverse, plainAinv);
        for (int threads : {1, 4}) {
            ThreadCount count(threads);
            nyDenseMatrix packed = nyDenseMatrix::packed(n);
            ASSERT_EQ(choleskyBlocks(sizes, matrices.list, packed), 0);
            EXPECT_LT(relativeDifference(packed.data, plain.data), 1e-14) << n << " " << threads;
            nyDenseMatrix inverse(n, n);
            invertPackedFactor(sizes, packed, inverse);
            EXPECT_LT(relativeDifference(inverse.data, plainInverse.data), 1e-14)
                << n << " " << threads;
            nyDenseMatrix Ainv(n, n);
            inverseFromInverseFactor(n, inverse, Ainv);
            EXPECT_LT(relativeDifference(Ainv.data, plainAinv.data), 1e-14) << n << " " << threads;
            if (sizes.size() == 1) {
                nyDenseMatrix out(n, n);
                ASSERT_EQ(invertSpdMatrix(n, *matrices.list[0], out), 0);
                EXPECT_LT(relativeDifference(out.data, plainAinv.data), 1e-14)
                    << n << " " << threads;
                // Not positive definite: 108, out unchanged, on the library's path too.
                nyMatrixList bad;
                nyDenseMatrix* B = bad.add(*matrices.list[0]);
                B->at(n - 3, n - 3) = -1.0;
                nyDenseMatrix untouched(n, n);
                EXPECT_EQ(invertSpdMatrix(n, *B, untouched), nyErrorNotPositiveDefinite);
                EXPECT_EQ(untouched.data, std::vector<double>(size_t(n) * size_t(n), 0.0));
                nyDenseMatrix failed = nyDenseMatrix::packed(n);
                EXPECT_EQ(choleskyBlocks(sizes, bad.list, failed), nyErrorNotPositiveDefinite);
            }
        }
    }
}

TEST(BlockCholesky, OverlapVariants)
{
    // Zero overlap, or no overlapping block: the plain results.
    Blocks blocks({12, 20, 7});
    const int n = blocks.n;
    nyDenseMatrix plain = nyDenseMatrix::packed(n);
    ASSERT_EQ(choleskyBlocks(blocks.sizes, blocks.matrices.list, plain), 0);
    nyDenseMatrix plainInverse(n, n);
    invertPackedFactor(blocks.sizes, plain, plainInverse);
    for (int c : {1, 2}) {
        nyDenseMatrix packed = nyDenseMatrix::packed(n);
        ASSERT_EQ(choleskyBlocksOverlap(blocks.sizes, blocks.matrices.list, packed, 0, c), 0);
        EXPECT_EQ(packed.data, plain.data);
        nyDenseMatrix inverse(n, n);
        invertPackedFactorOverlap(blocks.sizes, packed, inverse, 0, c);
        EXPECT_EQ(inverse.data, plainInverse.data);
    }

    // Block 1 overlapping block 0 by s: the same as one merged block whose rows from block 1
    // are block 1's rows s.. shifted, zero left of the overlap, and block 2 after it.
    const int s = 5;
    const int merged = 12 + 20 - s;
    nyDenseMatrix M(merged, merged);
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j <= i; ++j)
            M.at(i, j) = blocks.matrices.list[0]->at(i, j);
    }
    const int shift = 12 - s;
    for (int i = s; i < 20; ++i) {
        for (int j = 0; j <= i; ++j)
            M.at(shift + i, shift + j) = blocks.matrices.list[1]->at(i, j);
    }
    // The s x s corner of block 1 must not be read.
    nyMatrixList overlapList;
    overlapList.add(*blocks.matrices.list[0]);
    nyDenseMatrix* second = overlapList.add(*blocks.matrices.list[1]);
    for (int i = 0; i < s; ++i) {
        for (int j = 0; j <= i; ++j)
            second->at(i, j) = std::nan("");
    }
    overlapList.add(*blocks.matrices.list[2]);
    nyMatrixList mergedList;
    mergedList.add(M);
    mergedList.add(*blocks.matrices.list[2]);

    const int total = merged + 7;
    nyDenseMatrix expected = nyDenseMatrix::packed(total);
    ASSERT_EQ(choleskyBlocks({merged, 7}, mergedList.list, expected), 0);
    nyDenseMatrix packed = nyDenseMatrix::packed(total);
    ASSERT_EQ(choleskyBlocksOverlap(blocks.sizes, overlapList.list, packed, s, 1), 0);
    EXPECT_EQ(packed.data, expected.data);

    nyDenseMatrix expectedInverse(total, total);
    invertPackedFactor({merged, 7}, expected, expectedInverse);
    nyDenseMatrix inverse(total, total);
    invertPackedFactorOverlap(blocks.sizes, packed, inverse, s, 1);
    EXPECT_EQ(inverse.data, expectedInverse.data);

    // A failing overlapped block still gives 108.
    second->at(s + 2, s + 2) = -50.0;
    nyDenseMatrix failed = nyDenseMatrix::packed(total);
    EXPECT_EQ(choleskyBlocksOverlap(blocks.sizes, overlapList.list, failed, s, 1),
              nyErrorNotPositiveDefinite);
}
