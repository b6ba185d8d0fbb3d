#include "solvers/nyActiveSetKernels.h"
#include "nyActiveSetFixture.h"

#include <omp.h>

namespace {

// A working state: a random SPD K in blocks, G = L^-1 and the packed storage.
struct KernelState
{
    nyQpReference::Problem p;
    nyAsmCase a;
    nyActiveSetFactors F;
    nyBlockLayout K;

    KernelState(quint32 seed, int n0, int n1)
        : p(nyQpReference::randomContactProblem(seed, n0, n1, 0)), a(p),
          F(p.n, a.inverse, a.packed), K(a.blocks.list, p.blockSizes)
    {
    }

    // J^T n for the normal of (first, second): entry k = G(k, first) - G(k, second).
    std::vector<double> jtNormal(int first, int second) const
    {
        std::vector<double> v(size_t(F.n), 0.0);
        for (int k = 0; k < F.n; ++k)
            v[k] = (first >= 0 ? F.jColumn(k)[first] : 0.0) -
                   (second >= 0 ? F.jColumn(k)[second] : 0.0);
        return v;
    }

    // Adds the normal of a pair as the next active row with a full reduction.
    void add(int& q, const nyNodePair& pair)
    {
        pendingRowOverlap(F, q, pair.first, pair.second);
        reducePendingRow(F, q);
        ++q;
    }

    // Largest deviation of T from J^T N: row r must equal the first r + 1 entries of J^T n_r
    // and the later entries must vanish.
    double triangleError(const std::vector<nyNodePair>& normals) const
    {
        double worst = 0.0;
        for (size_t r = 0; r < normals.size(); ++r) {
            const std::vector<double> v = jtNormal(normals[r].first, normals[r].second);
            for (int k = 0; k < F.n; ++k) {
                const double expected = k <= int(r) ? F.row(int(r))[k] : 0.0;
                worst = std::max(worst, std::fabs(v[k] - expected));
            }
        }
        return worst;
    }

    // Largest |G K G^T - I|: the columns of J stay K-orthonormal under rotations.
    double orthonormalityError() const
    {
        const int n = F.n;
        double worst = 0.0;
        std::vector<double> KG(size_t(n) * n, 0.0);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                double s = 0.0;
                for (int k = 0; k < n; ++k)
                    s += p.K[size_t(i) * n + k] * F.jColumn(j)[k];
                KG[size_t(j) * n + i] = s;
            }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double s = 0.0;
                for (int k = 0; k < n; ++k)
                    s += F.jColumn(i)[k] * KG[size_t(j) * n + k];
                worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
            }
        return worst;
    }
};

std::vector<double> denseProduct(const nyQpReference::Problem& p, const std::vector<double>& x)
{
    std::vector<double> y(size_t(p.n), 0.0);
    for (int i = 0; i < p.n; ++i)
        for (int j = 0; j < p.n; ++j)
            y[i] += p.K[size_t(i) * p.n + j] * x[j];
    return y;
}

std::vector<double> randomVector(nyRandomGenerator& rng, int n)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v)
        x = nyQpReference::uniform(rng, -1.0, 1.0);
    return v;
}

} // namespace

TEST(ActiveSetKernels, ReducePendingRow)
{
    KernelState s(3, 4, 2);
    const std::vector<double> G0 = s.a.inverse.data;

    // q = n - 1: nothing to reduce.
    pendingRowOverlap(s.F, s.F.n - 1, 1, 4);
    const std::vector<double> pending(s.F.row(s.F.n - 1), s.F.row(s.F.n - 1) + s.F.n);
    reducePendingRow(s.F, s.F.n - 1);
    EXPECT_EQ(s.a.inverse.data, G0);
    EXPECT_EQ(std::vector<double>(s.F.row(s.F.n - 1), s.F.row(s.F.n - 1) + s.F.n), pending);

    // A pending row that is zero beyond entry q makes no rotation.
    std::fill(s.F.row(2), s.F.row(2) + s.F.n, 0.0);
    s.F.row(2)[0] = 1.0;
    s.F.row(2)[2] = 3.0;
    reducePendingRow(s.F, 2);
    EXPECT_EQ(s.a.inverse.data, G0);

    // The general case folds the norm of J^T n into entry q and rotates J accordingly.
    const std::vector<double> before = s.jtNormal(1, 4);
    double norm = 0.0;
    for (double v : before)
        norm += v * v;
    pendingRowOverlap(s.F, 0, 1, 4);
    reducePendingRow(s.F, 0);
    EXPECT_NEAR(s.F.row(0)[0], std::sqrt(norm), 1e-13);
    const std::vector<double> after = s.jtNormal(1, 4);
    EXPECT_NEAR(after[0], std::sqrt(norm), 1e-13);
    for (int k = 1; k < s.F.n; ++k)
        EXPECT_NEAR(after[k], 0.0, 1e-13) << k;
    EXPECT_LT(s.orthonormalityError(), 1e-12);

    // Angles found first and applied by column chunks: the same arithmetic, the same result.
    KernelState one(3, 4, 2), two(3, 4, 2);
    std::vector<double> rotations(static_cast<size_t>(2 * two.F.n));
    for (KernelState* k : {&one, &two}) {
        // Row 1: J^T n with entry 3 cleared, so that one rotation is skipped.
        pendingRowOverlap(k->F, 1, 0, 5);
        k->F.row(1)[3] = 0.0;
    }
    reducePendingRow(one.F, 1);
    reducePendingRow(two.F, 1, rotations.data());
    EXPECT_EQ(one.a.inverse.data, two.a.inverse.data);
    EXPECT_EQ(std::vector<double>(one.F.row(1), one.F.row(1) + 6),
              std::vector<double>(two.F.row(1), two.F.row(1) + 6));
    EXPECT_NE(one.a.inverse.data, G0);
}

TEST(ActiveSetKernels, RemoveActiveRowKeepsTheTriangleOfTheRemainingConstraints)
{
    KernelState s(9, 3, 3);
    const std::vector<nyNodePair> normals = {{0, -1}, {1, 4}, {2, 5}, {-1, 3}};
    int q = 0;
    for (const nyNodePair& n : normals)
        s.add(q, n);
    ASSERT_LT(s.triangleError(normals), 1e-12);

    std::vector<int> A = {10, 11, 12, 13};
    std::vector<double> w(14, -1.0), u = {0.1, 0.2, 0.3, 0.4};

    // The last position only gives its weight back.
    const std::vector<double> G0 = s.a.inverse.data, packed0 = s.a.packed.data;
    removeActiveRow(s.F, 3, q + 1, q, A.data(), w.data(), u.data());
    EXPECT_EQ(w[13], 1.0);
    EXPECT_EQ(s.a.inverse.data, G0);
    EXPECT_EQ(s.a.packed.data, packed0);

    // Removing position 1 of the first three rotates the rows below it up.
    removeActiveRow(s.F, 1, 3 + 1, 3, A.data(), w.data(), u.data());
    EXPECT_EQ(w[11], 1.0);
    EXPECT_EQ(w[10], -1.0);
    EXPECT_EQ((std::vector<int>{A[0], A[1]}), (std::vector<int>{10, 12}));
    EXPECT_EQ((std::vector<double>{u[0], u[1]}), (std::vector<double>{0.1, 0.3}));
    EXPECT_LT(s.triangleError({normals[0], normals[2]}), 1e-12);
    EXPECT_LT(s.orthonormalityError(), 1e-12);
}

TEST(ActiveSetKernels, RemoveActiveRowRotatesThePendingRowBelow)
{
    KernelState s(4, 5, 0);
    const std::vector<nyNodePair> normals = {{0, -1}, {1, 2}, {3, -1}};
    int q = 0;
    for (const nyNodePair& n : normals)
        s.add(q, n);
    // Pending row of a fourth constraint, reduced below the triangle.
    pendingRowOverlap(s.F, q, 4, 1);
    reducePendingRow(s.F, q);
    std::vector<int> A = {0, 1, 2};
    std::vector<double> w(3, -1.0), u(3, 1.0);
    removeActiveRow(s.F, 0, q + 1, q, A.data(), w.data(), u.data());
    // The pending row (still one row below the shrunk triangle) is J^T n in the new J.
    const std::vector<double> v = s.jtNormal(4, 1);
    for (int k = 0; k <= q; ++k)
        EXPECT_NEAR(s.F.row(q)[k], v[k], 1e-12) << k;
    EXPECT_LT(s.triangleError({normals[1], normals[2]}), 1e-12);
}

TEST(ActiveSetKernels, ForwardAndBackSolvesOnTheTriangle)
{
    // T = [[2], [1, 4], [-1, 2, 0.5]] in rows 0..2 of a store with n = 3.
    nyDenseMatrix G(3, 3), packed = nyDenseMatrix::packed(3);
    nyActiveSetFactors F(3, G, packed);
    const double T[] = {2, 1, 4, -1, 2, 0.5};
    std::copy(T, T + 6, packed.data.begin());

    // T y = b with b = T (1, -1, 2)
    double* border = F.border();
    border[0] = 2.0;
    border[1] = 1.0 - 4.0;
    border[2] = -1.0 - 2.0 + 1.0;
    forwardSolveActiveTriangle(F, 3);
    EXPECT_DOUBLE_EQ(border[0], 1.0);
    EXPECT_DOUBLE_EQ(border[1], -1.0);
    EXPECT_DOUBLE_EQ(border[2], 2.0);

    // T^T r = d with r = (1, 2, -2): d = (2 + 2 + 2, 8 - 4, -1)
    border[0] = 6.0;
    border[1] = 4.0;
    border[2] = -1.0;
    const int A[] = {0, 1, 2};
    double r[3];
    EXPECT_EQ(backSolveAndRatioTest(F, 3, 0, A, 3, false, -1.0, nullptr, r, nullptr), -1);
    EXPECT_DOUBLE_EQ(r[0], 1.0);
    EXPECT_DOUBLE_EQ(r[1], 2.0);
    EXPECT_DOUBLE_EQ(r[2], -2.0);

    // Ratio test with t < 0: positions with r > 0 qualify; the smallest |u / r| wins, the
    // first of equal ratios, and positions of equality constraints (A < meq) are passed over.
    struct Case
    {
        double u0, u1;
        int meq;
        int position;
        double ratio;
    };
    const Case cases[] = {
        {0.5, 3.0, 0, 0, 0.5}, {4.0, 3.0, 0, 1, 1.5}, {3.0, 6.0, 0, 0, 3.0}, {0.5, 3.0, 1, 1, 1.5}};
    for (const Case& c : cases) {
        const double u[] = {c.u0, c.u1, 0.0};
        double ratio = -7.0;
        EXPECT_EQ(backSolveAndRatioTest(F, 3, c.meq, A, 3, true, -1.0, u, r, &ratio), c.position);
        EXPECT_DOUBLE_EQ(ratio, c.ratio);
    }
    // t > 0: only the negative r_2 qualifies.
    const double u[] = {1.0, 1.0, 0.4};
    double ratio = 0.0;
    EXPECT_EQ(backSolveAndRatioTest(F, 3, 0, A, 3, true, 1.0, u, r, &ratio), 2);
    EXPECT_DOUBLE_EQ(ratio, -0.2);

    // q = 1: r_0 = d_0 / T(0, 0); no position with r_0 t < 0 gives -1.
    border[0] = 3.0;
    EXPECT_EQ(backSolveAndRatioTest(F, 1, 0, A, 3, true, 1.0, u, r, &ratio), -1);
    EXPECT_DOUBLE_EQ(r[0], 1.5);
}

TEST(ActiveSetKernels, NullSpaceStepFromTheBorderRowIsTheNewtonStep)
{
    // With q = 0, border = J^T z and x -= J J^T z = K^-1 z.
    KernelState s(21, 5, 4);
    nyRandomGenerator rng(1);
    const std::vector<double> z = randomVector(rng, s.p.n);
    std::vector<double> x(size_t(s.p.n), 0.0);
    borderRowProduct(s.F, z.data());
    nullSpaceStep(s.F, 0, x.data());
    const std::vector<double> Kx = denseProduct(s.p, x);
    for (int i = 0; i < s.p.n; ++i)
        EXPECT_NEAR(Kx[i], -z[i], 1e-12) << i;

    // With q = n nothing is left of the null space.
    std::vector<double> y(x);
    nullSpaceStep(s.F, s.p.n, y.data());
    EXPECT_EQ(y, x);
}

TEST(ActiveSetKernels, MeasuresAndProductsOfThePlainLayout)
{
    KernelState s(15, 4, 3);
    nyRandomGenerator rng(2);
    const std::vector<double> x = randomVector(rng, s.p.n), xs = randomVector(rng, s.p.n);
    const std::vector<double>& f = s.p.f;

    std::vector<double> z(static_cast<size_t>(s.p.n));
    gradientProduct(s.K, x.data(), f.data(), z.data());
    const std::vector<double> Kx = denseProduct(s.p, x);
    for (int i = 0; i < s.p.n; ++i)
        EXPECT_NEAR(z[i], f[i] + Kx[i], 1e-13);

    double sigma = 0.0;
    for (int j = 0; j < s.p.n; ++j)
        sigma += std::fabs(x[j] * s.p.K[size_t(j) * s.p.n + j]) + std::fabs(f[j] * x[j]);
    EXPECT_NEAR(scaleMeasure(s.K, x.data(), f.data()), sigma, 1e-13);

    double S = 0.0, U = 0.0, S0 = 0.0, U0 = 0.0;
    for (int k = 0; k < s.p.n; ++k) {
        double inner = 0.0, innerAbs = 0.0;
        for (int j = 0; j < s.p.n; ++j) {
            const double t = s.p.K[size_t(k) * s.p.n + j] * (x[j] + xs[j]);
            inner += t;
            innerAbs += std::fabs(t);
        }
        S0 += (x[k] - xs[k]) * (2 * f[k] + inner);
        U0 += std::fabs(x[k] - xs[k]) * (std::fabs(2 * f[k]) + innerAbs);
    }
    stagnationMeasure(s.K, x.data(), xs.data(), f.data(), S, U);
    EXPECT_NEAR(S, S0, 1e-12);
    EXPECT_NEAR(U, U0, 1e-12);
    // S is twice the growth of the objective from xs to x.
    EXPECT_NEAR(S, 2 * (nyQpReference::objective(s.p, x) - nyQpReference::objective(s.p, xs)),
                1e-12);

    // Range-space correction: x += J1 y, z += K J1 y.
    int q = 0;
    s.add(q, {0, 4});
    s.add(q, {2, -1});
    s.F.border()[0] = 0.3;
    s.F.border()[1] = -0.7;
    std::vector<double> x1(x), z1(z);
    rangeSpaceCorrection(s.F, s.K, q, x1.data(), z1.data());
    std::vector<double> p(size_t(s.p.n), 0.0);
    for (int g = 0; g < s.p.n; ++g)
        p[g] = s.F.jColumn(0)[g] * 0.3 - s.F.jColumn(1)[g] * 0.7;
    const std::vector<double> Kp = denseProduct(s.p, p);
    for (int i = 0; i < s.p.n; ++i) {
        EXPECT_NEAR(x1[i], x[i] + p[i], 1e-13);
        EXPECT_NEAR(z1[i], z[i] + Kp[i], 1e-13);
    }
}

TEST(ActiveSetKernels, OverlapVariantsWorkOnTheOverlappedMatrix)
{
    nyRandomGenerator rng(31);
    const std::vector<int> sizes = {4, 5, 3};
    nyMatrixList list;
    std::vector<std::vector<double>> raw;
    for (int d : sizes) {
        raw.push_back(nyQpReference::randomSpdBlock(rng, d));
        nyDenseMatrix m(d, d);
        m.data = raw.back();
        list.add(std::move(m));
    }
    for (int s : {0, 2}) {
        const int ob = 1, n = 4 + 5 + 3 - s;
        // The overlapped K as a dense matrix; the s x s corner of block ob is not used.
        nyQpReference::Problem d;
        d.n = n;
        d.K.assign(size_t(n) * n, 0.0);
        const int offsets[] = {0, 4 - s, 9 - s};
        for (int b = 0; b < 3; ++b)
            for (int i = 0; i < sizes[b]; ++i)
                for (int j = 0; j < sizes[b]; ++j)
                    if (!(b == ob && i < s && j < s))
                        d.K[size_t(offsets[b] + i) * n + offsets[b] + j] +=
                            raw[b][size_t(i) * sizes[b] + j];
        const nyBlockLayout K(list.list, sizes, ob, s);
        ASSERT_EQ(K.n, n);
        const std::vector<double> x = randomVector(rng, n), xs = randomVector(rng, n),
                                  f = randomVector(rng, n);

        std::vector<double> z(static_cast<size_t>(n)), zPlain(static_cast<size_t>(n));
        gradientProductOverlap(K, x.data(), f.data(), z.data());
        const std::vector<double> Kx = denseProduct(d, x);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(z[i], f[i] + Kx[i], 1e-13) << s << " " << i;

        double sigma = 0.0;
        for (int j = 0; j < n; ++j)
            sigma += std::fabs(x[j] * d.K[size_t(j) * n + j]) + std::fabs(f[j] * x[j]);
        EXPECT_NEAR(scaleMeasureOverlap(K, x.data(), f.data()), sigma, 1e-13) << s;

        double S, U;
        stagnationMeasureOverlap(K, x.data(), xs.data(), f.data(), S, U);
        d.f = f;
        EXPECT_NEAR(S, 2 * (nyQpReference::objective(d, x) - nyQpReference::objective(d, xs)),
                    1e-12)
            << s;

        // Range-space correction with an arbitrary G (the kernel does not need an inverse).
        nyDenseMatrix G(n, n), packed = nyDenseMatrix::packed(n);
        for (double& v : G.data)
            v = nyQpReference::uniform(rng, -1.0, 1.0);
        nyActiveSetFactors F(n, G, packed);
        F.border()[0] = 0.4;
        F.border()[1] = -1.1;
        std::vector<double> x1(x), z1(z), work(static_cast<size_t>(n));
        rangeSpaceCorrectionOverlap(F, K, 2, x1.data(), z1.data(), work.data());
        std::vector<double> p(static_cast<size_t>(n));
        for (int g = 0; g < n; ++g)
            p[g] = G.at(0, g) * 0.4 - G.at(1, g) * 1.1;
        const std::vector<double> Kp = denseProduct(d, p);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(x1[i], x[i] + p[i], 1e-13) << s << " " << i;
            EXPECT_NEAR(z1[i], z[i] + Kp[i], 1e-13) << s << " " << i;
        }

        // With s = 0 the overlap variants are the plain kernels.
        if (s == 0) {
            const nyBlockLayout plain(list.list, sizes);
            gradientProduct(plain, x.data(), f.data(), zPlain.data());
            EXPECT_EQ(zPlain, z);
            // (sum reductions: equal up to the order of the partial sums)
            EXPECT_NEAR(scaleMeasure(plain, x.data(), f.data()),
                        scaleMeasureOverlap(K, x.data(), f.data()), 1e-13);
            double Sp, Up;
            stagnationMeasure(plain, x.data(), xs.data(), f.data(), Sp, Up);
            EXPECT_NEAR(Sp, S, 1e-13);
            EXPECT_NEAR(Up, U, 1e-13);
            std::vector<double> x2(x), z2(z);
            rangeSpaceCorrection(F, plain, 2, x2.data(), z2.data());
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(x2[i], x1[i], 1e-14);
                EXPECT_NEAR(z2[i], z1[i], 1e-13);
            }
        }
    }
}

TEST(ActiveSetKernels, RowKernelsDoNotDependOnTheThreadCount)
{
    // Large enough for the row loops to run in parallel. The products of the library may sum
    // in another order on more threads (to rounding); our rotations of G are the same bit for
    // bit, and removing an active row rotates G alike whether its rotations run one by one or
    // together over column ranges.
    const int previous = omp_get_max_threads();
    std::vector<double> products[2], factors[2];
    for (int t = 0; t < 2; ++t) {
        omp_set_num_threads(t == 0 ? 1 : 4);
        KernelState s(8, 160, 140);
        nyRandomGenerator rng(3);
        const std::vector<double> x = randomVector(rng, s.p.n);
        std::vector<double> z(static_cast<size_t>(s.p.n)), y(x);
        gradientProduct(s.K, x.data(), s.p.f.data(), z.data());
        borderRowProduct(s.F, z.data());
        nullSpaceStep(s.F, 7, y.data());
        int q = 0;
        std::vector<double> rotations(static_cast<size_t>(2 * s.p.n));
        std::vector<int> A = {0, 1, 2, 3};
        std::vector<double> w(4, -1.0), u = {0.1, 0.2, 0.3, 0.4};
        for (const nyNodePair& pair :
             {nyNodePair{5, 200}, nyNodePair{17, -1}, nyNodePair{40, 90}, nyNodePair{-1, 123}}) {
            pendingRowOverlap(s.F, q, pair.first, pair.second);
            reducePendingRow(s.F, q, rotations.data());
            ++q;
        }
        s.F.border()[0] = 0.2;
        s.F.border()[1] = 0.9;
        rangeSpaceCorrection(s.F, s.K, 2, y.data(), z.data());
        products[t] = z;
        products[t].insert(products[t].end(), y.begin(), y.end());

        nyActiveSetFactors copy = s.F;
        std::vector<double> G(s.a.inverse.data), packed(s.a.packed.data);
        copy.G = G.data();
        copy.packed = packed.data();
        std::vector<int> A2(A);
        std::vector<double> w2(w), u2(u);
        removeActiveRow(s.F, 1, q + 1, q, A.data(), w.data(), u.data(), rotations.data());
        removeActiveRow(copy, 1, q + 1, q, A2.data(), w2.data(), u2.data());
        EXPECT_EQ(s.a.inverse.data, G);
        EXPECT_EQ(s.a.packed.data, packed);
        factors[t] = s.a.inverse.data;
    }
    omp_set_num_threads(previous);
    EXPECT_LT(relativeDifference(products[0], products[1]), 1e-12);
    EXPECT_EQ(factors[0], factors[1]);
}

namespace {

// A block lower triangular matrix as L^-1 of a two-block K is: blocks of sizes n0 and n1 on
// the diagonal, lower triangles filled, some leading entries of rows zero (a row may be zero).
std::vector<double> blockLowerMatrix(quint32 seed, int n0, int n1)
{
    nyRandomGenerator rng(seed);
    const int n = n0 + n1;
    std::vector<double> B(size_t(n) * n, 0.0);
    for (int k = 0; k < n; ++k) {
        const int o = k < n0 ? 0 : n0;
        const int skip = rng.draw() % 5 == 0 ? int(rng.draw() % (k - o + 1)) : 0;
        for (int j = o + skip; j <= k; ++j)
            B[size_t(k) * n + j] = nyQpReference::uniform(rng, -1.0, 1.0);
    }
    std::fill(B.begin() + size_t(3) * n, B.begin() + size_t(4) * n, 0.0);
    return B;
}

} // namespace

TEST(ActiveSetKernels, BaseFactorProductsAgreeWithThePlainFormulas)
{
    // Orders beyond the one-thread threshold, no multiple of the column chunks; 1 and 4 threads.
    const int n0 = 300, n1 = 211, n = n0 + n1;
    const std::vector<double> B = blockLowerMatrix(17, n0, n1);
    const nyFactorBase base(n, B.data());
    EXPECT_EQ(base.end[3], base.first[3]); // the zero row
    for (int k = 0; k < n; ++k) {
        if (k == 3)
            continue;
        EXPECT_GE(base.first[k], k < n0 ? 0 : n0) << k;
        EXPECT_LE(base.end[k], k + 1) << k;
    }
    nyRandomGenerator rng(4);
    const std::vector<double> v = randomVector(rng, n);
    std::vector<double> plainBv(static_cast<size_t>(n), 0.0), plainBtv(static_cast<size_t>(n), 0.0),
        plainPair(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j) {
            plainBv[k] += B[size_t(k) * n + j] * v[j];
            plainBtv[j] += B[size_t(k) * n + j] * v[k];
        }
    for (int k = 0; k < n; ++k)
        plainPair[k] = B[size_t(k) * n + 5] - B[size_t(k) * n + 400];

    const int previous = omp_get_max_threads();
    std::vector<double> transposed[2];
    for (int t = 0; t < 2; ++t) {
        omp_set_num_threads(t == 0 ? 1 : 4);
        std::vector<double> y(static_cast<size_t>(n)), w(static_cast<size_t>(n));
        baseProduct(base, v.data(), y.data());
        EXPECT_LT(relativeDifference(y, plainBv), 1e-13);
        baseTransposedProduct(base, v.data(), y.data());
        EXPECT_LT(relativeDifference(y, plainBtv), 1e-13);
        transposed[t] = y;
        baseNormalProduct(base, 5, 400, w.data());
        EXPECT_EQ(w, plainPair);
        baseNormalProduct(base, -1, 400, w.data());
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(w[k], -B[size_t(k) * n + 400]) << k;
    }
    omp_set_num_threads(previous);
    EXPECT_EQ(transposed[0], transposed[1]);
}

TEST(ActiveSetKernels, ProjectionOffOrthonormalRows)
{
    // q orthonormal rows of n values, 2n apart (the second halves hold values the projection
    // must not read): v = rows^T l + v', v' orthogonal to the rows, |v'| returned.
    const int n = 40, q = 12;
    nyRandomGenerator rng(6);
    std::vector<double> rows(static_cast<size_t>(q) * 2 * n, 7.0);
    for (int k = 0; k < q; ++k) {
        double* r = rows.data() + size_t(k) * 2 * n;
        for (int i = 0; i < n; ++i)
            r[i] = nyQpReference::uniform(rng, -1.0, 1.0);
        for (int pass = 0; pass < 2; ++pass)
            for (int j = 0; j < k; ++j) {
                const double* s = rows.data() + size_t(j) * 2 * n;
                double d = 0.0;
                for (int i = 0; i < n; ++i)
                    d += r[i] * s[i];
                for (int i = 0; i < n; ++i)
                    r[i] -= d * s[i];
            }
        const double norm = scaledNorm(r, n);
        for (int i = 0; i < n; ++i)
            r[i] /= norm;
    }
    std::vector<double> work(static_cast<size_t>(n)), l(static_cast<size_t>(q));
    const std::vector<double> v0 = randomVector(rng, n);
    std::vector<double> v = v0;
    const double length =
        projectOffRows(rows.data(), 2 * size_t(n), q, n, v.data(), l.data(), work.data());
    EXPECT_NEAR(length, scaledNorm(v.data(), n), 1e-15);
    for (int k = 0; k < q; ++k) {
        const double* r = rows.data() + size_t(k) * 2 * n;
        double along = 0.0, onV0 = 0.0;
        for (int i = 0; i < n; ++i) {
            along += r[i] * v[i];
            onV0 += r[i] * v0[i];
        }
        EXPECT_NEAR(along, 0.0, 1e-15) << k;
        EXPECT_NEAR(l[k], onV0, 1e-14) << k;
    }
    for (int i = 0; i < n; ++i) {
        double back = v[i];
        for (int k = 0; k < q; ++k)
            back += l[k] * rows[size_t(k) * 2 * n + i];
        EXPECT_NEAR(back, v0[i], 1e-14) << i;
    }

    // A vector in the rows' span leaves rounding noise only; no rows leave v as it is.
    std::vector<double> inSpan(static_cast<size_t>(n), 0.0);
    for (int k = 0; k < q; ++k)
        for (int i = 0; i < n; ++i)
            inSpan[i] += (k + 1.0) * rows[size_t(k) * 2 * n + i];
    EXPECT_LT(
        projectOffRows(rows.data(), 2 * size_t(n), q, n, inSpan.data(), l.data(), work.data()),
        1e-13);
    EXPECT_NEAR(l[4], 5.0, 1e-13);
    std::vector<double> same = v0;
    EXPECT_DOUBLE_EQ(
        projectOffRows(rows.data(), 2 * size_t(n), 0, n, same.data(), l.data(), work.data()),
        scaledNorm(v0.data(), n));
    EXPECT_EQ(same, v0);
}
