#pragma once

#include "core/nyRandom.h"
#include "solvers/nyDenseMatrix.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// Test matrices made from the project's 15-bit generator.
class nyTestRandom
{
public:
    explicit nyTestRandom(uint32_t seed) : m_generator(seed) {}
    // Uniform in [-1, 1).
    double next() { return double(m_generator.draw()) / 16384.0 - 1.0; }

private:
    nyRandomGenerator m_generator;
};

// A lower-triangular factor with a positive diagonal of about 1..2 and a symmetric positive
// definite A = L L^T built from it.
struct nyKnownSpd
{
    nyDenseMatrix L;
    nyDenseMatrix A;
};

inline nyKnownSpd makeKnownSpd(int n, uint32_t seed)
{
    nyTestRandom random(seed);
    nyKnownSpd s{nyDenseMatrix(n, n), nyDenseMatrix(n, n)};
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j)
            s.L.at(i, j) = 0.5 * random.next();
        s.L.at(i, i) = 1.5 + 0.5 * random.next();
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            double x = 0.0;
            for (int k = 0; k <= j; ++k)
                x += s.L.at(i, k) * s.L.at(j, k);
            s.A.at(i, j) = x;
            s.A.at(j, i) = x;
        }
    }
    return s;
}

// A general square matrix with a dominant diagonal (no pivoting needed).
inline nyDenseMatrix makeGeneral(int n, uint32_t seed)
{
    nyTestRandom random(seed);
    nyDenseMatrix m(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            m.at(i, j) = random.next();
        m.at(i, i) += (i % 2 ? -1.0 : 1.0) * (2.0 + 0.1 * n);
    }
    return m;
}

// Largest |(X Y)(i, j) - I(i, j)| of two n x n matrices.
inline double identityError(const nyDenseMatrix& X, const nyDenseMatrix& Y)
{
    const int n = X.rows;
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double x = 0.0;
            for (int k = 0; k < n; ++k)
                x += X.at(i, k) * Y.at(k, j);
            x -= i == j ? 1.0 : 0.0;
            worst = std::max(worst, x < 0 ? -x : x);
        }
    }
    return worst;
}

// Largest |a_i - b_i| over the largest |b_i| (0 for equal arrays); 1 for arrays of different
// lengths.
inline double relativeDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return 1.0;
    double worst = 0.0, largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = a[i] - b[i];
        worst = std::max(worst, d < 0 ? -d : d);
        largest = std::max(largest, b[i] < 0 ? -b[i] : b[i]);
    }
    if (!(worst == worst))
        return 1.0;
    return largest > 0.0 ? worst / largest : worst;
}

// Owned matrices with a list of raw pointers, as the kernels take them.
struct nyMatrixList
{
    std::vector<std::unique_ptr<nyDenseMatrix>> owned;
    std::vector<nyDenseMatrix*> list;

    nyDenseMatrix* add(nyDenseMatrix m)
    {
        owned.push_back(std::make_unique<nyDenseMatrix>(std::move(m)));
        list.push_back(owned.back().get());
        return list.back();
    }
    ~nyMatrixList()
    {
        // Matrices a kernel appended to the list belong to the test too.
        for (nyDenseMatrix* m : list) {
            bool known = false;
            for (const auto& o : owned)
                known = known || o.get() == m;
            if (!known)
                delete m;
        }
    }
};
