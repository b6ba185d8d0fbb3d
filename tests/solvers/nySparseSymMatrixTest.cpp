#include "solvers/nySparseSymMatrix.h"
#include "solvers/nyDenseMatrix.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The matrix as dense rows (absent entries 0).
std::vector<std::vector<double>> dense(const nySparseSymMatrix& m, int cols)
{
    std::vector<std::vector<double>> out(size_t(m.size()), std::vector<double>(size_t(cols), 0.0));
    for (int i = 0; i < m.size(); ++i) {
        for (const nySparseEntry& e : m.rows[size_t(i)])
            out[size_t(i)][size_t(e.column)] += e.value;
    }
    return out;
}

// Dense incidence rows of the pairs over nodes 0..nodes-1.
std::vector<std::vector<double>> incidence(const std::vector<nyNodePair>& pairs, int nodes)
{
    std::vector<std::vector<double>> B(pairs.size(), std::vector<double>(size_t(nodes), 0.0));
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first >= 0)
            B[i][size_t(pairs[i].first)] += 1.0;
        if (pairs[i].second >= 0)
            B[i][size_t(pairs[i].second)] -= 1.0;
    }
    return B;
}

// A chain of contact pairs over 12 nodes with some one-sided pairs: independent rows.
std::vector<nyNodePair> chainPairs()
{
    return {{0, 1}, {1, 2}, {3, -1}, {4, 2}, {5, 6}, {-1, 7}, {8, 9}, {9, 10}, {11, 0}};
}

} // namespace

TEST(PairGram, SmallExamples)
{
    using Rows = std::vector<std::vector<double>>;
    EXPECT_EQ(dense(buildPairGram({{0, 1}, {1, 2}}), 2), (Rows{{2, -1}, {-1, 2}}));
    EXPECT_EQ(dense(buildPairGram({{3, -1}}), 1), (Rows{{1}}));
    EXPECT_EQ(dense(buildPairGram({{-1, 3}, {3, -1}}), 2), (Rows{{1, -1}, {-1, 1}}));
    // Rows hold only non-zeros, in ascending column.
    const nySparseSymMatrix A = buildPairGram({{0, 1}, {5, 6}, {1, 2}});
    ASSERT_EQ(A.rows[0].size(), 2u);
    EXPECT_EQ(A.rows[0][0].column, 0);
    EXPECT_EQ(A.rows[0][1].column, 2);
    EXPECT_EQ(A.rows[1].size(), 1u);
}

TEST(PairGram, EqualsIncidenceTimesItsTransposeAndSubsetsPickRows)
{
    const std::vector<nyNodePair> pairs = chainPairs();
    const auto B = incidence(pairs, 12);
    const auto A = dense(buildPairGram(pairs), int(pairs.size()));
    for (size_t i = 0; i < pairs.size(); ++i) {
        for (size_t j = 0; j < pairs.size(); ++j) {
            double x = 0.0;
            for (int k = 0; k < 12; ++k)
                x += B[i][size_t(k)] * B[j][size_t(k)];
            EXPECT_EQ(A[i][j], x) << i << "," << j;
        }
    }
    const std::vector<int> subset = {7, 1, 3};
    const auto S = dense(buildSubsetPairGram(pairs, subset), 3);
    for (size_t i = 0; i < 3; ++i) {
        for (size_t j = 0; j < 3; ++j)
            EXPECT_EQ(S[i][j], A[size_t(subset[i])][size_t(subset[j])]);
    }
}

TEST(PairGram, ConjugateGradientsSolveTheGramSystem)
{
    const std::vector<nyNodePair> pairs = chainPairs();
    const nySparseSymMatrix A = buildPairGram(pairs);
    const int n = A.size();
    const size_t m = static_cast<size_t>(n);
    std::vector<double> b(m), r(m), Ap(m), p(m), x(m);
    for (int i = 0; i < n; ++i)
        b[size_t(i)] = std::sin(i + 1.0);
    ASSERT_TRUE(A.solveCg(b.data(), r.data(), Ap.data(), p.data(), x.data()));
    std::vector<double> y(m);
    A.multiply(x.data(), y.data());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(y[size_t(i)], b[size_t(i)], 1e-6);

    // A zero right-hand side gives x = 0 without an iteration (x is cleared).
    std::fill(b.begin(), b.end(), 0.0);
    std::fill(x.begin(), x.end(), 5.0);
    EXPECT_TRUE(A.solveCg(b.data(), r.data(), Ap.data(), p.data(), x.data()));
    EXPECT_EQ(x, std::vector<double>(size_t(n), 0.0));

    // A right-hand side too large for the absolute test still converges.
    for (int i = 0; i < n; ++i)
        b[size_t(i)] = 1e12 * std::cos(i + 1.0);
    ASSERT_TRUE(A.solveCg(b.data(), r.data(), Ap.data(), p.data(), x.data()));
    A.multiply(x.data(), y.data());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(y[size_t(i)] / 1e12, b[size_t(i)] / 1e12, 1e-9);
}

TEST(PairGram, SingularGramMatrixEndsWithoutSolution)
{
    // Three pairs round a triangle are dependent: the Gram matrix is singular and the right-hand
    // side is outside its range.
    const nySparseSymMatrix A = buildPairGram({{0, 1}, {1, 2}, {2, 0}});
    const double b[3] = {1.0, 0.0, 0.0};
    double r[3], Ap[3], p[3], x[3];
    EXPECT_FALSE(A.solveCg(b, r, Ap, p, x));
    // A duplicated pair: the Gram matrix is all ones twice over.
    const nySparseSymMatrix D = buildPairGram({{0, 1}, {0, 1}});
    const double c[2] = {1.0, -1.0};
    EXPECT_FALSE(D.solveCg(c, r, Ap, p, x));
}

TEST(PairAlgebra, CompletePairListAppendsFreeNodesInOrder)
{
    const std::vector<nyNodePair> pairs = {{2, 0}, {0, -1}, {4, 1}};
    const std::vector<nyNodePair> expected = {{2, 0}, {0, -1}, {4, 1}, {1, -1}, {3, -1}};
    EXPECT_EQ(completePairList(5, 3, pairs), expected);
    // Only the first count pairs are copied and counted.
    const std::vector<nyNodePair> two = {{2, 0}, {0, -1}, {1, -1}, {3, -1}};
    EXPECT_EQ(completePairList(4, 2, pairs), two);
    // No free node name outside the problem is invented.
    EXPECT_EQ(completePairList(3, 3, {{0, 1}, {1, 2}, {2, 0}}).size(), 3u);
    EXPECT_EQ(completePairList(4, 3, {{0, 1}, {1, 2}, {2, 0}}).back(), (nyNodePair{3, -1}));
}

TEST(PairAlgebra, GramInverseTimesIncidence)
{
    // Pairs (0, 1), (1, 2): S = A^-1 B = 1/3 [[2, -1, -1], [1, 1, -2]].
    const std::vector<nyNodePair> chain = {{0, 1}, {1, 2}};
    const auto S = dense(gramInverseTimesIncidence(chain, buildPairGram(chain)), 3);
    const double expected[2][3] = {{2, -1, -1}, {1, 1, -2}};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(S[size_t(i)][size_t(j)], expected[i][j] / 3.0, 1e-12);
    }

    // Pairs (0, 1), (1, -1): B^-T = [[1, 0], [1, 1]]; node 1 cancels in row 0 and its entry
    // is removed, so the rows hold one and two entries.
    const std::vector<nyNodePair> square = {{0, 1}, {1, -1}};
    const nySparseSymMatrix T = gramInverseTimesIncidence(square, buildPairGram(square));
    ASSERT_EQ(T.rows[0].size(), 1u);
    EXPECT_EQ(T.rows[0][0].column, 0);
    EXPECT_NEAR(T.rows[0][0].value, 1.0, 1e-12);
    ASSERT_EQ(T.rows[1].size(), 2u);
    EXPECT_NEAR(T.rows[1][0].value, 1.0, 1e-12);
    EXPECT_NEAR(T.rows[1][1].value, 1.0, 1e-12);

    // In general S B^T = I.
    const std::vector<nyNodePair> pairs = chainPairs();
    const auto G = dense(gramInverseTimesIncidence(pairs, buildPairGram(pairs)), 12);
    const auto B = incidence(pairs, 12);
    for (size_t i = 0; i < pairs.size(); ++i) {
        for (size_t j = 0; j < pairs.size(); ++j) {
            double x = 0.0;
            for (size_t k = 0; k < 12; ++k)
                x += G[i][k] * B[j][k];
            EXPECT_NEAR(x, i == j ? 1.0 : 0.0, 1e-9) << i << "," << j;
        }
    }
}

TEST(PairAlgebra, BlockCongruenceIsSKSt)
{
    // Blocks of sizes 3, 1 and 2 (not symmetric, to see which entry is read).
    std::vector<std::unique_ptr<nyDenseMatrix>> owned;
    std::vector<nyDenseMatrix*> blocks;
    for (int size : {3, 1, 2}) {
        owned.push_back(std::make_unique<nyDenseMatrix>(size, size));
        for (int i = 0; i < size; ++i) {
            for (int j = 0; j < size; ++j)
                owned.back()->at(i, j) = 1.0 + i * 0.5 + j * 0.25 + size;
        }
        blocks.push_back(owned.back().get());
    }
    nySparseSymMatrix S(3);
    S.rows[0] = {{0, 1.0}, {4, -2.0}};
    S.rows[1] = {{2, 0.5}, {3, 1.5}, {5, 1.0}};
    S.rows[2] = {{1, -1.0}};
    std::vector<std::vector<double>> K(6, std::vector<double>(6, 0.0));
    int start = 0;
    for (const nyDenseMatrix* b : blocks) {
        for (int i = 0; i < b->rows; ++i) {
            for (int j = 0; j < b->rows; ++j)
                K[size_t(start + i)][size_t(start + j)] = b->at(i, j);
        }
        start += b->rows;
    }
    const auto Sd = dense(S, 6);
    std::unique_ptr<nyDenseMatrix> R(blockCongruence(blocks, S));
    ASSERT_EQ(R->rows, 3);
    ASSERT_EQ(R->cols, 3);
    for (int k = 0; k < 3; ++k) {
        for (int i = k; i < 3; ++i) {
            // entry (k, i) = s_k . (K s_i)
            double x = 0.0;
            for (int a = 0; a < 6; ++a) {
                for (int m = 0; m < 6; ++m)
                    x += Sd[size_t(k)][size_t(m)] * K[size_t(m)][size_t(a)] *
                         Sd[size_t(i)][size_t(a)];
            }
            EXPECT_NEAR(R->at(k, i), x, 1e-12) << k << "," << i;
            EXPECT_EQ(R->at(i, k), R->at(k, i));
        }
    }
}
