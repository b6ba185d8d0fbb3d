#include "solvers/nySparseSymMatrix.h"

#include "solvers/nyDenseMatrix.h"

#include <algorithm>
#include <cmath>

namespace {

// Dot product unrolled by four.
double dot(const double* a, const double* b, int n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i)
        s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

// Gram entry b_i . b_j of the incidence rows of pairs (ui, vi) and (uj, vj).
double gramEntry(const nyNodePair& pi, const nyNodePair& pj)
{
    double x = 0.0;
    if (pi.second != -1) {
        if (pi.second == pj.first)
            x -= 1.0;
        if (pi.second == pj.second)
            x += 1.0;
    }
    if (pi.first != -1) {
        if (pi.first == pj.first)
            x += 1.0;
        if (pi.first == pj.second)
            x -= 1.0;
    }
    return x;
}

} // namespace

void nySparseSymMatrix::multiply(const double* x, double* y) const
{
    const int n = size();
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (const nySparseEntry& e : rows[size_t(i)])
            s += e.value * x[e.column];
        y[i] = s;
    }
}

bool nySparseSymMatrix::solveCg(const double* b, double* r, double* Ap, double* p, double* x) const
{
    const int n = size();
    for (int i = 0; i < n; ++i) {
        x[i] = 0.0;
        r[i] = b[i];
        p[i] = b[i];
    }
    double rho = dot(r, r, n);
    // The absolute test of the callers, widened for right-hand sides so large that it cannot be
    // met in double precision; the iteration cap ends the loop for a singular matrix.
    const double tolerance = std::max(1e-12, 1e-26 * rho);
    const int maxIterations = 10 * n + 100;
    for (int iteration = 0; rho > tolerance; ++iteration) {
        if (iteration >= maxIterations)
            return false;
        multiply(p, Ap);
        const double pAp = dot(p, Ap, n);
        if (!(pAp > 0.0) || !std::isfinite(pAp))
            return false;
        // x += alpha p; r -= alpha Ap
        const double alpha = rho / pAp;
        for (int i = 0; i < n; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * Ap[i];
        }
        const double rhoNext = dot(r, r, n);
        // p = beta p + r
        const double beta = rhoNext / rho;
        for (int i = 0; i < n; ++i)
            p[i] = beta * p[i] + r[i];
        rho = rhoNext;
    }
    // A NaN residual fails the loop test too: that is no solution.
    return rho <= tolerance;
}

std::vector<nyNodePair> completePairList(int total, int count, const std::vector<nyNodePair>& pairs)
{
    count = std::clamp(count, 0, int(pairs.size()));
    std::vector<nyNodePair> result(pairs.begin(), pairs.begin() + count);
    if (total <= count)
        return result;
    result.reserve(size_t(total));
    std::vector<int> firstCount(size_t(total), 0);
    for (int i = 0; i < count; ++i) {
        const int node = pairs[size_t(i)].first;
        if (node >= 0 && node < total)
            ++firstCount[size_t(node)];
    }
    // Free nodes are only sought below total: the list stays short rather than naming a node
    // the problem does not have.
    for (int k = 0; k < total && int(result.size()) < total; ++k) {
        if (firstCount[size_t(k)] == 0)
            result.push_back(nyNodePair{k, -1});
    }
    return result;
}

nySparseSymMatrix buildPairGram(const std::vector<nyNodePair>& pairs)
{
    const int count = int(pairs.size());
    nySparseSymMatrix A(count);
    for (int i = 0; i < count; ++i) {
        std::vector<nySparseEntry>& row = A.rows[size_t(i)];
        row.reserve(3);
        for (int j = 0; j < count; ++j) {
            const double x = gramEntry(pairs[size_t(i)], pairs[size_t(j)]);
            if (x != 0.0)
                row.push_back(nySparseEntry{j, x});
        }
    }
    return A;
}

nySparseSymMatrix buildSubsetPairGram(const std::vector<nyNodePair>& pairs,
                                      const std::vector<int>& subset)
{
    const int count = int(subset.size());
    nySparseSymMatrix A(count);
    for (int i = 0; i < count; ++i) {
        std::vector<nySparseEntry>& row = A.rows[size_t(i)];
        row.reserve(3);
        const nyNodePair& pi = pairs.at(size_t(subset[size_t(i)]));
        for (int j = 0; j < count; ++j) {
            const double x = gramEntry(pi, pairs.at(size_t(subset[size_t(j)])));
            if (x != 0.0)
                row.push_back(nySparseEntry{j, x});
        }
    }
    return A;
}

nySparseSymMatrix gramInverseTimesIncidence(const std::vector<nyNodePair>& pairs,
                                            const nySparseSymMatrix& A)
{
    const int count = int(pairs.size());
    nySparseSymMatrix S(count);
    int nodeCount = 0;
    for (const nyNodePair& pair : pairs)
        nodeCount = std::max({nodeCount, pair.first + 1, pair.second + 1});

    const size_t m = size_t(count);
    std::vector<double> rhs(m, 0.0), r(m, 0.0), Ap(m, 0.0), p(m, 0.0), y(m, 0.0);
    // Row c is accumulated densely: value and position (in the row's entry order) per node, -1
    // when the node has no entry. A removed entry leaves a hole that is squeezed out at the end,
    // so the surviving entries keep the order in which they were first appended.
    std::vector<double> value(size_t(nodeCount), 0.0);
    std::vector<int> position(size_t(nodeCount), -1);
    std::vector<int> order;
    order.reserve(size_t(nodeCount));

    for (int c = 0; c < count; ++c) {
        rhs[size_t(c)] = 1.0;
        A.solveCg(rhs.data(), r.data(), Ap.data(), p.data(), y.data());
        rhs[size_t(c)] = 0.0;

        order.clear();
        auto add = [&](int node, double x) {
            if (node < 0)
                return;
            int& at = position[size_t(node)];
            if (at < 0) {
                at = int(order.size());
                order.push_back(node);
                value[size_t(node)] = x;
                return;
            }
            value[size_t(node)] += x;
            if (std::fabs(value[size_t(node)]) < 1e-15) {
                order[size_t(at)] = -1;
                at = -1;
            }
        };
        for (int k = 0; k < count; ++k) {
            const double yk = y[size_t(k)];
            if (yk == 0.0)
                continue;
            add(pairs[size_t(k)].first, yk);
            add(pairs[size_t(k)].second, -yk);
        }
        std::vector<nySparseEntry>& row = S.rows[size_t(c)];
        for (int node : order) {
            if (node < 0)
                continue;
            row.push_back(nySparseEntry{node, value[size_t(node)]});
            position[size_t(node)] = -1;
        }
    }
    return S;
}

nyDenseMatrix* blockCongruence(const std::vector<nyDenseMatrix*>& blocks,
                               const nySparseSymMatrix& S)
{
    const int n = S.size();
    std::vector<int> blockOf, start;
    int total = 0;
    for (size_t l = 0; l < blocks.size(); ++l) {
        start.push_back(total);
        blockOf.insert(blockOf.end(), size_t(blocks[l]->rows), int(l));
        total += blocks[l]->rows;
    }
    auto* result = new nyDenseMatrix(n, n);
    std::vector<double> p(size_t(total), 0.0);
    for (int i = 0; i < n; ++i) {
        // p = K s_i
        std::fill(p.begin(), p.end(), 0.0);
        for (const nySparseEntry& e : S.rows[size_t(i)]) {
            if (e.column < 0 || e.column >= total)
                continue;
            const int l = blockOf[size_t(e.column)];
            const nyDenseMatrix& K = *blocks[size_t(l)];
            const int b = start[size_t(l)];
            const int a = e.column - b;
            for (int m = 0; m < K.rows; ++m)
                p[size_t(b + m)] += e.value * K.at(m, a);
        }
        // result(k, i) = s_k . p for k <= i, mirrored
        for (int k = 0; k <= i; ++k) {
            double s = 0.0;
            for (const nySparseEntry& e : S.rows[size_t(k)]) {
                if (e.column >= 0 && e.column < total)
                    s += e.value * p[size_t(e.column)];
            }
            result->at(k, i) += s;
            result->at(i, k) = result->at(k, i);
        }
    }
    return result;
}
