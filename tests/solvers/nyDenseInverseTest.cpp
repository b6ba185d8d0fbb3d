#include "solvers/nyDenseInverse.h"
#include "nySolverTestMatrices.h"
#include "solvers/nyBlockCholesky.h"

#include <cmath>
#include <gtest/gtest.h>
#include <omp.h>

namespace {

using quad = __float128;

class ThreadCount
{
public:
    explicit ThreadCount(int n) : m_saved(omp_get_max_threads()) { omp_set_num_threads(n); }
    ~ThreadCount() { omp_set_num_threads(m_saved); }

private:
    int m_saved;
};

quad qabs(quad x)
{
    return x < 0 ? -x : x;
}

// Largest entry of |I - (sum of terms) A|, computed in 113-bit arithmetic.
double quadResidual(const std::vector<nyDenseMatrix*>& terms, const nyDenseMatrix& A)
{
    const int n = A.rows;
    quad worst = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            quad x = i == j ? 1 : 0;
            for (int k = 0; k < n; ++k) {
                quad t = 0;
                for (const nyDenseMatrix* m : terms)
                    t += quad(m->at(i, k));
                x -= t * quad(A.at(k, j));
            }
            worst = std::max(worst, qabs(x));
        }
    }
    return double(worst);
}

// Entries spread over sixteen orders of magnitude, so products cancel heavily.
nyDenseMatrix wideRange(int n, uint32_t seed)
{
    nyTestRandom random(seed);
    nyDenseMatrix m(n, n);
    for (double& x : m.data)
        x = random.next() * std::pow(10.0, std::round(8.0 * random.next()));
    return m;
}

// Uniform in [-1/3, 1/3) with all 53 bits of the mantissa in use (the generator draws 15).
double fullMantissa(nyTestRandom& random)
{
    return (random.next() + std::ldexp(random.next(), -15) + std::ldexp(random.next(), -30) +
            std::ldexp(random.next(), -45)) /
           3.0;
}

// Both accurate products of X and R checked entry by entry against 113-bit arithmetic: the
// rounded one to working precision, the two terms to twice working precision, each relative to
// the entry's magnitude (the sum of the absolute values of its terms).
void expectAccurateProducts(const nyDenseMatrix& X, const nyDenseMatrix& R, const char* what)
{
    const int n = X.rows;
    nyMatrixList left, right, terms;
    left.add(X);
    right.add(R);
    nyDenseMatrix rounded(n, n);
    accurateProductTerms(n, 2, left.list, right.list, terms.list);
    accurateProductRounded(n, 2, left.list, right.list, rounded);
    ASSERT_EQ(terms.list.size(), 2u) << what;
    int failures = 0;
    for (int i = 0; i < n && failures < 5; ++i) {
        for (int k = 0; k < n && failures < 5; ++k) {
            quad exact = 0, magnitude = 0;
            for (int l = 0; l < n; ++l) {
                const quad t = quad(X.at(i, l)) * quad(R.at(l, k));
                exact += t;
                magnitude += qabs(t);
            }
            const quad sum = quad(terms.list[0]->at(i, k)) + quad(terms.list[1]->at(i, k));
            const double termsError = double(qabs(sum - exact));
            const double roundedError = double(qabs(quad(rounded.at(i, k)) - exact));
            const double roundedBound =
                1.2e-16 * std::fabs(double(exact)) + 1e-30 * double(magnitude);
            if (termsError > 1e-30 * double(magnitude) || roundedError > roundedBound) {
                ++failures;
                ADD_FAILURE() << what << ": entry " << i << "," << k << " exact " << double(exact)
                              << " magnitude " << double(magnitude) << " terms error " << termsError
                              << " rounded error " << roundedError;
            }
        }
    }
}

} // namespace

TEST(DenseLu, SmallExamplesAndPivotFailures)
{
    nyDenseMatrix diag(2, 2);
    diag.data = {2, 0, 0, 4};
    nyDenseMatrix out(2, 2);
    ASSERT_EQ(invertDenseLu(2, diag, out), 0);
    EXPECT_EQ(out.data, (std::vector<double>{0.5, 0, 0, 0.25}));

    struct Case
    {
        const char* what;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"no pivoting: zero first pivot", {0, 1, 1, 0}},
        {"second pivot zero", {1, 1, 1, 1}},
        {"pivot below 1e-25", {1e-26, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        nyDenseMatrix A(2, 2);
        A.data = c.values;
        nyDenseMatrix target(2, 2);
        target.data = {7, 7, 7, 7};
        EXPECT_EQ(invertDenseLu(2, A, target), nyErrorLuPivot) << c.what;
        EXPECT_EQ(target.data, std::vector<double>(4, 7.0)) << c.what;
    }

    // A pivot that vanishes exactly deep in a larger matrix, past the first panel: A = L U
    // with small integers and a unit diagonal of U except U(35, 35) = 0, so that the
    // elimination is exact.
    const int n = 40;
    nyDenseMatrix L(n, n), U(n, n), A(n, n);
    for (int i = 0; i < n; ++i) {
        L.at(i, i) = 1;
        U.at(i, i) = i == 35 ? 0 : 1;
        for (int j = 0; j < i; ++j)
            L.at(i, j) = (i + j) % 3 - 1;
        for (int j = i + 1; j < n; ++j)
            U.at(i, j) = (i * j) % 5 - 2;
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k)
                A.at(i, j) += L.at(i, k) * U.at(k, j);
        }
    }
    nyDenseMatrix target(n, n);
    EXPECT_EQ(invertDenseLu(n, A, target), nyErrorLuPivot);
    EXPECT_EQ(target.data, std::vector<double>(size_t(n * n), 0.0));
    U.at(35, 35) = 1;
    A = nyDenseMatrix(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k)
                A.at(i, j) += L.at(i, k) * U.at(k, j);
        }
    }
    ASSERT_EQ(invertDenseLu(n, A, target), 0);
    // Integer factors with unit diagonals: the inverse is exact.
    EXPECT_EQ(identityError(A, target), 0.0);
}

TEST(DenseLu, RandomMatricesAreInverted)
{
    for (int n : {1, 5, 33, 67, 130}) {
        const nyDenseMatrix A = makeGeneral(n, uint32_t(n));
        nyDenseMatrix X(n, n);
        ASSERT_EQ(invertDenseLu(n, A, X), 0) << n;
        EXPECT_LT(identityError(A, X), 1e-12) << n;
        EXPECT_LT(identityError(X, A), 1e-12) << n;
    }
}

TEST(DenseLu, ResultsDoNotDependOnTheThreadCount)
{
    // Orders that are no multiple of the recursive halving's leaves or the library's blocking.
    for (int n : {150, 301}) {
        const nyDenseMatrix A = makeGeneral(n, 3);
        nyDenseMatrix X[2] = {nyDenseMatrix(n, n), nyDenseMatrix(n, n)};
        for (int t = 0; t < 2; ++t) {
            ThreadCount threads(t == 0 ? 1 : 4);
            ASSERT_EQ(invertDenseLu(n, A, X[t]), 0);
            EXPECT_LT(identityError(A, X[t]), 1e-12) << n;
        }
        EXPECT_LT(relativeDifference(X[0].data, X[1].data), 1e-12) << n;
    }
}

TEST(AccurateProducts, RoundedProductIsCorrectToWorkingPrecision)
{
    const int n = 23;
    nyMatrixList R, A;
    R.add(wideRange(n, 1));
    R.add(wideRange(n, 2));
    for (nyDenseMatrix* m : R.list) {
        for (double& x : m->data)
            x *= 1e-17; // a small second term, as a remainder would be
    }
    R.list[0]->data = wideRange(n, 3).data;
    A.add(wideRange(n, 4));
    nyDenseMatrix out(n, n);
    accurateProductRounded(n, 2, R.list, A.list, out);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            quad exact = 0, magnitude = 0;
            for (int k = 0; k < n; ++k) {
                for (const nyDenseMatrix* r : R.list) {
                    exact += quad(r->at(i, k)) * quad(A.list[0]->at(k, j));
                    magnitude += qabs(quad(r->at(i, k)) * quad(A.list[0]->at(k, j)));
                }
            }
            const double bound = 2.3e-16 * std::fabs(double(exact)) + 1e-30 * double(magnitude);
            EXPECT_LE(std::fabs(double(quad(out.at(i, j)) - exact)), bound) << i << "," << j;
        }
    }
}

TEST(AccurateProducts, TermsRepresentTheProductToTwiceWorkingPrecision)
{
    const int n = 17;
    nyMatrixList X, R;
    X.add(wideRange(n, 5));
    R.add(wideRange(n, 6));
    // out is grown to K matrices; an existing one is reused.
    nyMatrixList out;
    out.add(nyDenseMatrix(n, n))->data.assign(size_t(n * n), 9.0);
    accurateProductTerms(n, 2, X.list, R.list, out.list);
    ASSERT_EQ(out.list.size(), 2u);
    ASSERT_EQ(out.list[1]->rows, n);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) {
            quad exact = 0, magnitude = 0;
            for (int l = 0; l < n; ++l) {
                const quad t = quad(X.list[0]->at(i, l)) * quad(R.list[0]->at(l, k));
                exact += t;
                magnitude += qabs(t);
            }
            const quad sum = quad(out.list[0]->at(i, k)) + quad(out.list[1]->at(i, k));
            EXPECT_LE(double(qabs(sum - exact)), 1e-30 * double(magnitude)) << i << "," << k;
        }
    }
}

TEST(AccurateProducts, OneTermIsTheProductToWorkingPrecision)
{
    const int n = 19;
    nyMatrixList X, R, terms;
    X.add(wideRange(n, 11));
    X.add(wideRange(n, 12))->data.assign(size_t(n * n), 0.0);
    X.list[1]->at(3, 4) = 1e-9; // a second term, small but not negligible
    R.add(wideRange(n, 13));
    nyDenseMatrix rounded(n, n);
    accurateProductTerms(n, 1, X.list, R.list, terms.list);
    accurateProductRounded(n, 1, X.list, R.list, rounded);
    ASSERT_EQ(terms.list.size(), 1u);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) {
            quad exact = 0, magnitude = 0;
            for (int l = 0; l < n; ++l) {
                for (const nyDenseMatrix* x : X.list) {
                    const quad t = quad(x->at(i, l)) * quad(R.list[0]->at(l, k));
                    exact += t;
                    magnitude += qabs(t);
                }
            }
            const double bound = 1e-14 * double(magnitude);
            EXPECT_LE(double(qabs(quad(terms.list[0]->at(i, k)) - exact)), bound) << i << "," << k;
            EXPECT_LE(double(qabs(quad(rounded.at(i, k)) - exact)), bound) << i << "," << k;
        }
    }
}

TEST(AccurateProducts, HardCasesStayAccurate)
{
    // Heavy cancellation: X = [A A], R = [B; -B + D] with a tiny D, so X R = A D, about 1e-13
    // of the magnitude, at an order where the library's products must stay exact over 150 terms.
    {
        const int n = 150, h = n / 2;
        nyTestRandom random(21);
        nyDenseMatrix X(n, n), R(n, n);
        for (int i = 0; i < n; ++i) {
            for (int l = 0; l < h; ++l)
                X.at(i, l) = X.at(i, l + h) = fullMantissa(random);
        }
        for (int l = 0; l < h; ++l) {
            for (int k = 0; k < n; ++k) {
                R.at(l, k) = fullMantissa(random);
                R.at(l + h, k) = -R.at(l, k) + 1e-13 * fullMantissa(random);
            }
        }
        expectAccurateProducts(X, R, "cancellation");
    }
    // Products far below the scales of their row and column: the first half of every row of X
    // is of order 1, the second of order 1e-20, and the first half of R's columns meets only
    // the small entries. A product that kept only the slices that matter at the scale of a
    // whole row and column would lose these entries.
    {
        const int n = 48, h = n / 2;
        nyTestRandom random(22);
        nyDenseMatrix X(n, n), R(n, n);
        for (int i = 0; i < n; ++i) {
            for (int l = 0; l < n; ++l)
                X.at(i, l) = (l < h ? 1.0 : 1e-20) * fullMantissa(random);
        }
        for (int l = 0; l < n; ++l) {
            for (int k = 0; k < n; ++k)
                R.at(l, k) = l < h && k < h ? 0.0 : fullMantissa(random);
        }
        expectAccurateProducts(X, R, "far below the scales");
    }
    // Entries across 300 orders of magnitude in one row, beyond what the fast path slices.
    {
        const int n = 20;
        nyTestRandom random(23);
        nyDenseMatrix X(n, n), R(n, n);
        for (int i = 0; i < n; ++i) {
            for (int l = 0; l < n; ++l) {
                X.at(i, l) = std::pow(10.0, -15.0 * ((i + l) % n)) * fullMantissa(random);
                R.at(l, i) = fullMantissa(random);
            }
        }
        expectAccurateProducts(X, R, "wide exponent range");
    }
    // Zero rows and columns, and a zero matrix.
    {
        const int n = 12;
        nyTestRandom random(24);
        nyDenseMatrix X(n, n), R(n, n), zero(n, n);
        for (int i = 0; i < n; ++i) {
            for (int l = 0; l < n; ++l) {
                X.at(i, l) = i % 3 == 0 ? 0.0 : fullMantissa(random);
                R.at(l, i) = i % 4 == 1 ? 0.0 : fullMantissa(random);
            }
        }
        expectAccurateProducts(X, R, "zero rows and columns");
        expectAccurateProducts(zero, R, "zero matrix");
    }
}

TEST(AccurateProducts, ResultsDoNotDependOnTheThreadCount)
{
    // Three terms (summed entry by entry), and two terms at an order large enough for the
    // library to split its products between threads.
    struct Case
    {
        int n, K;
    };
    for (const Case c : {Case{41, 3}, Case{41, 2}, Case{301, 2}}) {
        const int n = c.n;
        nyMatrixList X, R;
        X.add(wideRange(n, 7));
        R.add(wideRange(n, 8));
        nyMatrixList terms[2];
        nyDenseMatrix rounded[2] = {nyDenseMatrix(n, n), nyDenseMatrix(n, n)};
        for (int t = 0; t < 2; ++t) {
            ThreadCount threads(t == 0 ? 1 : 4);
            accurateProductTerms(n, c.K, X.list, R.list, terms[t].list);
            accurateProductRounded(n, 2, X.list, R.list, rounded[t]);
        }
        for (int r = 0; r < c.K; ++r)
            EXPECT_EQ(terms[0].list[size_t(r)]->data, terms[1].list[size_t(r)]->data) << n;
        EXPECT_EQ(rounded[0].data, rounded[1].data) << n;
    }
}

TEST(AccurateInverse, IdentityGivesIdentityAndReportsProgress)
{
    const int n = 4;
    nyDenseMatrix I(n, n);
    for (int i = 0; i < n; ++i)
        I.at(i, i) = 1.0;
    nyMatrixList terms;
    terms.add(nyDenseMatrix(n, n));
    std::vector<std::pair<int, int>> calls;
    EXPECT_EQ(accurateInverse(n, I, terms.list,
                              [&](int phase, int value) { calls.emplace_back(phase, value); }),
              0);
    ASSERT_EQ(terms.list.size(), 2u);
    EXPECT_EQ(terms.list[0]->data, I.data);
    EXPECT_EQ(terms.list[1]->data, std::vector<double>(size_t(n * n), 0.0));
    const std::vector<std::pair<int, int>> expected = {
        {2, 46}, {2, 93}, {2, 139}, {2, 186}, {2, 232}};
    EXPECT_EQ(calls, expected);
}

TEST(AccurateInverse, BeatsThePlainInverseOnAnIllConditionedMatrix)
{
    // The Hilbert matrix of order 10 (condition about 1.6e13).
    const int n = 10;
    nyDenseMatrix H(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            H.at(i, j) = 1.0 / (i + j + 1);
    }
    nyDenseMatrix plain(n, n);
    ASSERT_EQ(invertSpdMatrix(n, H, plain), 0);
    const double plainResidual = quadResidual({&plain}, H);

    nyMatrixList terms;
    terms.add(nyDenseMatrix(n, n));
    EXPECT_EQ(accurateInverse(n, H, terms.list), 0);
    ASSERT_EQ(terms.list.size(), 2u);
    const double accurateResidual = quadResidual(terms.list, H);
    EXPECT_GT(plainResidual, 1e-6);
    EXPECT_LT(accurateResidual, 1e-10);
    EXPECT_LT(accurateResidual, plainResidual * 1e-4);
}

TEST(AccurateInverse, IllConditionedKernelMatrixWithOneAndFourThreads)
{
    // A smooth compliance kernel between points on a line, as a dual Hessian has: the
    // Matern-3/2 correlation (1 + r) exp(-r) of points 1/60 of its length apart.
    const int n = 100;
    nyDenseMatrix A(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double r = std::abs(i - j) / 60.0;
            A.at(i, j) = (1.0 + r) * std::exp(-r);
        }
    }
    nyDenseMatrix plain(n, n);
    ASSERT_EQ(invertSpdMatrix(n, A, plain), 0);
    const double plainResidual = quadResidual({&plain}, A);
    EXPECT_GT(plainResidual, 1e-8);
    nyMatrixList terms[2];
    for (int t = 0; t < 2; ++t) {
        ThreadCount threads(t == 0 ? 1 : 4);
        terms[t].add(nyDenseMatrix(n, n));
        EXPECT_EQ(accurateInverse(n, A, terms[t].list), 0);
        ASSERT_EQ(terms[t].list.size(), 2u);
        const double residual = quadResidual(terms[t].list, A);
        EXPECT_LT(residual, 1e-14) << t;
        EXPECT_LT(residual, plainResidual * 1e-5) << t;
    }
}

TEST(AccurateInverse, ReportsAFailedLu)
{
    nyDenseMatrix A(2, 2);
    A.data = {0, 1, 1, 0};
    nyMatrixList terms;
    terms.add(nyDenseMatrix(2, 2));
    EXPECT_EQ(accurateInverse(2, A, terms.list), nyErrorLuPivot);
    EXPECT_EQ(terms.list.size(), 2u);
}
