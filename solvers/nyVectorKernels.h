#pragma once

#include <vector>

// Small vector kernels shared by the solvers: the Euclidean norm and error-free (accurate)
// summation. These rely on strict IEEE double arithmetic: never build them with fast-math.

// sqrt(sum of values[i]^2) over n values.
double vectorNorm2(const double* values, int n);

// Error-free sum: s = a + b and e its exact rounding error; s replaces a, e replaces b.
inline void twoSum(double& a, double& b)
{
    const double s = a + b;
    const double t = s - a;
    const double e = (a - (s - t)) + (b - t);
    a = s;
    b = e;
}

// Error-free product by Veltkamp splitting (factor 2^27 + 1): p = a * b, e its exact error.
inline void twoProduct(double a, double b, double& p, double& e)
{
    constexpr double split = 134217729.0;
    const double ca = a * split;
    const double ahi = ca - (ca - a);
    const double alo = a - ahi;
    const double cb = b * split;
    const double bhi = cb - (cb - b);
    const double blo = b - bhi;
    p = a * b;
    e = alo * blo - (((p - ahi * bhi) - ahi * blo) - alo * bhi);
}

// The sum of n values as if computed in K-fold working precision (K - 1 error-free passes,
// then a plain sum). The values are overwritten.
double accurateSum(int K, double* values, int n);
double accurateSum(int K, std::vector<double>& values);

// out[0..K-1]: K doubles whose sum represents the sum of the n values to K-fold working
// precision, out[0] the leading term. The values are overwritten.
void accurateSumTerms(int K, double* values, int n, double* out);
void accurateSumTerms(int K, std::vector<double>& values, double* out);
