/*
 * Computes the Euclidean norm with four running sums, and K-fold accurate sums. Each pass runs
 * twoSum up the array, moving the rounded running sum to the top position and leaving each
 * rounding error below it; a final plain sum gathers the rest. accurateSumTerms keeps each pass's
 * top value as a term and shrinks the range by one.
 */
#include "solvers/nyVectorKernels.h"

#include <algorithm>
#include <cmath>

double vectorNorm2(const double* values, int n)
{
    // Four partial sums: unrolled by four.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += values[i] * values[i];
        s1 += values[i + 1] * values[i + 1];
        s2 += values[i + 2] * values[i + 2];
        s3 += values[i + 3] * values[i + 3];
    }
    for (; i < n; ++i)
        s0 += values[i] * values[i];
    return std::sqrt((s0 + s1) + (s2 + s3));
}

namespace {

// One error-free vector-sum pass over the first L positions: afterwards values[L-1] holds the
// rounded sum and the lower positions hold the rounding errors.
void vectorSumPass(double* values, int L)
{
    for (int i = 1; i < L; ++i)
        twoSum(values[i], values[i - 1]);
}

double plainSum(const double* values, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += values[i];
    return s;
}

} // namespace

// With K = 2 on {1e16, 1, -1e16}, the pass gives {1, 0, 0}: 1e16 + 1 rounds to 1e16 with error 1,
// then 1e16 - 1e16 is exactly 0. The sum is 1, where a plain sum gives 0.
double accurateSum(int K, double* values, int n)
{
    for (int pass = 0; pass < K - 1; ++pass)
        vectorSumPass(values, n);
    return plainSum(values, n);
}

double accurateSum(int K, std::vector<double>& values)
{
    return accurateSum(K, values.data(), int(values.size()));
}

void accurateSumTerms(int K, double* values, int n, double* out)
{
    if (K <= 0)
        return;
    // Each pass drops the top position, so at most n passes have values left, and any further
    // terms are zero.
    const int passes = std::min(K - 1, n);
    for (int i = 0; i < passes; ++i) {
        vectorSumPass(values, n - i);
        out[i] = values[n - i - 1];
    }
    for (int i = passes; i < K - 1; ++i)
        out[i] = 0.0;
    out[K - 1] = plainSum(values, std::max(n - (K - 1), 0));
}

void accurateSumTerms(int K, std::vector<double>& values, double* out)
{
    accurateSumTerms(K, values.data(), int(values.size()), out);
}
