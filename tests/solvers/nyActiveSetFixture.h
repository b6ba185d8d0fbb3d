#pragma once

// A contact problem of nyQpReference in the form the active-set kernels take: owned stiffness
// blocks, the packed Cholesky factor and its inverse, node pairs.

#include "nyQpReference.h"
#include "nySolverTestMatrices.h"
#include "solvers/nyActiveSetSolver.h"
#include "solvers/nyBlockCholesky.h"

#include <gtest/gtest.h>

struct nyAsmCase
{
    nyQpReference::Problem p;
    nyMatrixList blocks;
    std::vector<nyNodePair> pairs;
    nyDenseMatrix packed;
    nyDenseMatrix inverse;
    std::vector<double> x;
    std::vector<int> active;
    std::vector<double> values;
    int q = 0;
    int failed = -1;

    explicit nyAsmCase(const nyQpReference::Problem& problem) : p(problem)
    {
        for (int b = 0; b < int(p.blockSizes.size()); ++b) {
            const int s = p.blockSizes[b];
            nyDenseMatrix m(s, s);
            m.data = p.block(b);
            blocks.add(std::move(m));
        }
        for (const auto& pr : p.pairs)
            pairs.push_back({pr.first, pr.second});
        resetFactors();
    }

    // Fresh L and L^-1 of K, as a cold solve needs them.
    void resetFactors()
    {
        packed = nyDenseMatrix::packed(p.n);
        inverse = nyDenseMatrix(p.n, p.n);
        ASSERT_EQ(choleskyBlocks(p.blockSizes, blocks.list, packed), 0);
        if (p.n > 0)
            invertPackedFactor(p.blockSizes, packed, inverse);
    }

    int solve(bool cold = true)
    {
        return activeSetSolve(p.n, int(p.pairs.size()), 0, pairs, p.c, p.f, blocks.list,
                              p.blockSizes, packed, inverse, x, q, active, values, cold, &failed);
    }

    // One multiplier per constraint from the active set.
    std::vector<double> multipliers() const
    {
        std::vector<double> lambda(p.pairs.size(), 0.0);
        for (int k = 0; k < q; ++k)
            lambda[active[k]] = values[k];
        return lambda;
    }

    double kktError() const
    {
        const std::vector<double> lambda = multipliers();
        return nyQpReference::kktError(p, pairs, x.data(), lambda.data());
    }

    // The scale the KKT error is measured against: the largest entry of K, f, c and x.
    double scale() const
    {
        double s = 1.0;
        for (double v : p.K)
            s = std::max(s, std::fabs(v));
        for (double v : p.f)
            s = std::max(s, std::fabs(v));
        for (double v : p.c)
            s = std::max(s, std::fabs(v));
        for (double v : x)
            s = std::max(s, std::fabs(v));
        return s;
    }
};

// A problem given by its dense K (block-diagonal with the given sizes), f and constraints.
inline nyQpReference::Problem makeProblem(const std::vector<int>& sizes,
                                          const std::vector<double>& K,
                                          const std::vector<double>& f,
                                          const std::vector<nyQpReference::Pair>& pairs,
                                          const std::vector<double>& c)
{
    nyQpReference::Problem p;
    p.n = int(f.size());
    p.blockSizes = sizes;
    p.K = K;
    p.f = f;
    p.pairs = pairs;
    p.c = c;
    return p;
}
