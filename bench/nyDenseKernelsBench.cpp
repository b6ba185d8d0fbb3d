// Dense solver kernels beside OpenBLAS's LAPACK on the same matrices, in the same run and with
// the same thread counts (one thread and all processors): block Cholesky (dpotrf), factor
// inverse (dtrtri), SPD inverse (dpotrf + dpotri), LU inverse (dgetrf + dgetri), and the
// accurate inverse. Arguments: the order n and the OpenMP thread count, which the OpenMP build
// of OpenBLAS follows too. Our kernels call the same library on our packed and row-major
// formats, so the difference is the cost of those formats (copies) and of our own steps.
// Row-major lower triangles are LAPACK's column-major upper triangles, hence "U" below.

#include "core/nyRandom.h"
#include "solvers/nyBlockCholesky.h"
#include "solvers/nyDenseInverse.h"
#include "solvers/nyLapack.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
}

namespace {

// A symmetric positive definite matrix from the project's 15-bit generator: random entries in
// [-1, 1) with n added on the diagonal.
const nyDenseMatrix& spdMatrix(int n)
{
    static std::map<int, nyDenseMatrix> cache;
    auto found = cache.find(n);
    if (found != cache.end())
        return found->second;
    nyDenseMatrix A(n, n);
    nyRandomGenerator random(12345);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            const double x = double(random.draw()) / 16384.0 - 1.0;
            A.at(i, j) = x;
            A.at(j, i) = x;
        }
        A.at(i, i) += n;
    }
    return cache.emplace(n, std::move(A)).first->second;
}

const nyDenseMatrix& packedFactor(int n)
{
    static std::map<int, nyDenseMatrix> cache;
    auto found = cache.find(n);
    if (found != cache.end())
        return found->second;
    nyDenseMatrix packed = nyDenseMatrix::packed(n);
    nyDenseMatrix A = spdMatrix(n);
    choleskyBlocks({n}, {&A}, packed);
    return cache.emplace(n, std::move(packed)).first->second;
}

void setRate(benchmark::State& state, double flops)
{
    state.counters["GFLOP/s"] =
        benchmark::Counter(flops * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

double cube(int n)
{
    return double(n) * double(n) * double(n);
}

class Threads
{
public:
    explicit Threads(int count) : m_saved(omp_get_max_threads()) { omp_set_num_threads(count); }
    ~Threads() { omp_set_num_threads(m_saved); }

private:
    int m_saved;
};

void BM_choleskyBlocks(benchmark::State& state)
{
    const int n = int(state.range(0));
    Threads threads(int(state.range(1)));
    nyDenseMatrix A = spdMatrix(n);
    nyDenseMatrix packed = nyDenseMatrix::packed(n);
    for (auto _ : state) {
        std::fill(packed.data.begin(), packed.data.end(), 0.0);
        benchmark::DoNotOptimize(choleskyBlocks({n}, {&A}, packed));
    }
    setRate(state, cube(n) / 3);
}

void BM_dpotrf(benchmark::State& state)
{
    const int n = int(state.range(0));
    Threads threads(int(state.range(1)));
    const nyDenseMatrix& A = spdMatrix(n);
    std::vector<double> work(A.data.size());
    int info = 0;
    for (auto _ : state) {
        std::copy(A.data.begin(), A.data.end(), work.begin());
        dpotrf_("U", &n, work.data(), &n, &info, 1);
        benchmark::DoNotOptimize(info);
    }
    setRate(state, cube(n) / 3);
}

void BM_invertPackedFactor(benchmark::State& state)
{
    const int n = int(state.range(0));
    Threads threads(int(state.range(1)));
    const nyDenseMatrix& packed = packedFactor(n);
    nyDenseMatrix inverse(n, n);
    for (auto _ : state) {
        std::fill(inverse.data.begin(), inverse.data.end(), 0.0);
        invertPackedFactor({n}, packed, inverse);
        benchmark::DoNotOptimize(inverse.data.data());
    }
    setRate(state, cube(n) / 3);
}

void BM_dtrtri(benchmark::State& state)
{
    const int n = int(state.range(0));
    Threads threads(int(state.range(1)));
    std::vector<double> factor(spdMatrix(n).data);
    int info = 0;
    dpotrf_("U", &n, factor.data(), &n, &info, 1);
    std::vector<double> work(factor.size());
    for (auto _ : state) {
        std::copy(factor.begin(), factor.end(), work.begin());
        dtrtri_("U", "N", &n, work.data(), &n, &info, 1, 1);
        benchmark::DoNotOptimize(info);
    }
    setRate(state, cube(n) / 3);
}

void BM_invertSpdMatrix(benchmark::State& state)
{
    const int n = int(state.range(0));
    Threads threads(int(state.range(1)));
    const nyDenseMatrix& A = spdMatrix(n);
    nyDenseMatrix out(n, n);
    for (auto _ : state)
        benchmark::DoNotOptimize(invertSpdMatrix(n, A, out));
    setRate(state, cube(n));
}

void BM_dpotrf_dpotri(benchmark::State& state)
{
    const int n = int(state.range(0));
    Threads threads(int(state.range(1)));
    const nyDenseMatrix& A = spdMatrix(n);
    std::vector<double> work(A.data.size());
    int info = 0;
    for (auto _ : state) {
        std::copy(A.data.begin(), A.data.end(), work.begin());
        dpotrf_("U", &n, work.data(), &n, &info, 1);
        dpotri_("U", &n, work.data(), &n, &info, 1);
        benchmark::DoNotOptimize(info);
    }
    setRate(state, cube(n));
}

void BM_invertDenseLu(benchmark::State& state)
{
    const int n = int(state.range(0));
    Threads threads(int(state.range(1)));
    const nyDenseMatrix& A = spdMatrix(n);
    nyDenseMatrix out(n, n);
    for (auto _ : state)
        benchmark::DoNotOptimize(invertDenseLu(n, A, out));
    setRate(state, 2 * cube(n));
}

void BM_dgetrf_dgetri(benchmark::State& state)
{
    const int n = int(state.range(0));
    Threads threads(int(state.range(1)));
    const nyDenseMatrix& A = spdMatrix(n);
    std::vector<double> work(A.data.size());
    std::vector<int> pivots(static_cast<size_t>(n));
    const int lwork = 64 * n;
    std::vector<double> scratch(static_cast<size_t>(lwork));
    int info = 0;
    for (auto _ : state) {
        std::copy(A.data.begin(), A.data.end(), work.begin());
        dgetrf_(&n, &n, work.data(), &n, pivots.data(), &info);
        dgetri_(&n, work.data(), &n, pivots.data(), scratch.data(), &lwork, &info);
        benchmark::DoNotOptimize(info);
    }
    setRate(state, 2 * cube(n));
}

void BM_accurateInverse(benchmark::State& state)
{
    const int n = int(state.range(0));
    Threads threads(int(state.range(1)));
    const nyDenseMatrix& A = spdMatrix(n);
    for (auto _ : state) {
        std::vector<nyDenseMatrix*> terms{new nyDenseMatrix(n, n)};
        benchmark::DoNotOptimize(accurateInverse(n, A, terms));
        for (nyDenseMatrix* m : terms)
            delete m;
    }
}

// Our factor against dpotrf's on the same matrix, before any timing.
bool factorsAgree(int n)
{
    const nyDenseMatrix& packed = packedFactor(n);
    std::vector<double> reference(spdMatrix(n).data);
    int info = 0;
    dpotrf_("U", &n, reference.data(), &n, &info, 1);
    // Normwise: the largest difference over the largest entry of the factor.
    double worst = 0.0, largest = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            const double ours = packed.data[size_t(nyDenseMatrix::packedIndex(i, j))];
            const double theirs = reference[size_t(i) * size_t(n) + size_t(j)];
            worst = std::max(worst, std::fabs(ours - theirs));
            largest = std::max(largest, std::fabs(theirs));
        }
    }
    worst /= largest;
    std::printf("n = %d: largest difference of the factor from dpotrf, relative: %.3g\n", n, worst);
    return info == 0 && worst < 1e-12;
}

const std::vector<int64_t> sizes = {512, 1024, 2048};

// Three repetitions and their minimum beside the mean and median: on a machine shared with
// other work the fastest run is the one least disturbed.
double minimum(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

void threadArgs(benchmark::internal::Benchmark* b)
{
    for (int64_t n : sizes) {
        for (int64_t threads : {1, omp_get_num_procs()})
            b->Args({n, threads});
    }
    b->ArgNames({"n", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
    b->Repetitions(3)->ComputeStatistics("min", minimum)->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_choleskyBlocks)->Apply(threadArgs);
BENCHMARK(BM_dpotrf)->Apply(threadArgs);
BENCHMARK(BM_invertPackedFactor)->Apply(threadArgs);
BENCHMARK(BM_dtrtri)->Apply(threadArgs);
BENCHMARK(BM_invertSpdMatrix)->Apply(threadArgs);
BENCHMARK(BM_dpotrf_dpotri)->Apply(threadArgs);
BENCHMARK(BM_invertDenseLu)->Apply(threadArgs);
BENCHMARK(BM_dgetrf_dgetri)->Apply(threadArgs);
BENCHMARK(BM_accurateInverse)
    ->Args({512, 1})
    ->Args({512, omp_get_num_procs()})
    ->Args({2048, 1})
    ->Args({2048, omp_get_num_procs()})
    ->ArgNames({"n", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    // The kernel OpenBLAS chose for this processor (OPENBLAS_CORETYPE overrides the choice).
    std::printf("OpenBLAS: %s, kernel %s; OpenMP processors: %d\n", openblas_get_config(),
                openblas_get_corename(), omp_get_num_procs());
    if (!factorsAgree(512) || !factorsAgree(1024))
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
