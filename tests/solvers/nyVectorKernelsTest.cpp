#include "solvers/nyVectorKernels.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(VectorKernels, Norm2)
{
    const double v[] = {3.0, 4.0};
    EXPECT_EQ(vectorNorm2(v, 2), 5.0);
    const double w[] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_DOUBLE_EQ(vectorNorm2(w, 7), std::sqrt(140.0));
    EXPECT_EQ(vectorNorm2(w, 0), 0.0);
}

TEST(VectorKernels, TwoSumAndTwoProductAreExact)
{
    double a = 1e16, b = 1.0;
    twoSum(a, b);
    EXPECT_EQ(a, 1e16);
    EXPECT_EQ(b, 1.0);

    // The product's error term makes p + e the exact product (checked in 113-bit arithmetic).
    const double pairs[][2] = {{0.1, 0.3},
                               {1.0 / 3.0, 3.0},
                               {123456789.123, -9.87654321e-5},
                               {1e150, 1e-150},
                               {-2.5, 4.0}};
    for (const auto& ab : pairs) {
        double p, e;
        twoProduct(ab[0], ab[1], p, e);
        EXPECT_EQ(p, ab[0] * ab[1]);
        const __float128 exact = __float128(ab[0]) * __float128(ab[1]);
        EXPECT_TRUE(exact == __float128(p) + __float128(e)) << ab[0] << " * " << ab[1];
    }
}

TEST(VectorKernels, AccurateSumCancels)
{
    std::vector<double> v = {1e16, 1.0, -1e16};
    EXPECT_EQ(accurateSum(2, v), 1.0);
    v = {1e16, 1.0, -1e16};
    EXPECT_EQ(accurateSum(1, v), 0.0); // the plain sum loses the 1

    // Terms: K = 2 gives a leading term and a remainder whose sum is the exact sum.
    std::vector<double> w = {1e16, 1.0, -1e16, 0.5, 1e-3};
    double out[2];
    accurateSumTerms(2, w, out);
    // The pass leaves the rounded left-to-right sum on top and the lost 1 among the errors.
    EXPECT_NEAR(out[0], 0.501, 1e-15);
    EXPECT_NEAR(out[1], 1.0, 1e-15);

    std::vector<double> x = {1.0, 1e-20};
    double three[3];
    accurateSumTerms(3, x, three);
    EXPECT_EQ(three[0], 1.0);
    EXPECT_EQ(three[1], 1e-20);
    EXPECT_EQ(three[2], 0.0);

    // Fewer values than terms: the missing terms are 0.
    std::vector<double> one = {2.0};
    double four[4] = {9, 9, 9, 9};
    accurateSumTerms(4, one, four);
    EXPECT_EQ(four[0], 2.0);
    EXPECT_EQ(four[1], 0.0);
    EXPECT_EQ(four[2], 0.0);
    EXPECT_EQ(four[3], 0.0);

    std::vector<double> none;
    double single = 9.0;
    accurateSumTerms(1, none, &single);
    EXPECT_EQ(single, 0.0);
}

TEST(VectorKernels, AccurateSumOfManyTermsMatchesExactSum)
{
    // Terms of mixed magnitude whose exact sum is known: (k * 1e15 + 1/8) and -(k * 1e15).
    std::vector<double> v;
    for (int k = 1; k <= 50; ++k) {
        v.push_back(k * 1e15);
        v.push_back(0.125);
        v.push_back(-k * 1e15);
    }
    EXPECT_EQ(accurateSum(2, v), 50 * 0.125);
}
