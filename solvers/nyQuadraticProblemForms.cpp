// The dual and relative forms of a quadratic problem: creating them from the primal problem,
// the relative rigidity, their linear terms and the primal displacement from multipliers.

#include "solvers/nyQuadraticProblem.h"

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "solvers/nyDenseInverse.h"
#include "solvers/nyVectorKernels.h"

#include <QElapsedTimer>
#include <QFile>

#include <omp.h>

#include <cmath>

namespace {

// Raises the OpenMP thread count to the number of processors for its lifetime and restores
// the user's count on every way out.
class nyAllProcessorsThreads
{
public:
    nyAllProcessorsThreads() : m_saved(omp_get_max_threads())
    {
        omp_set_num_threads(omp_get_num_procs());
    }
    // Restores the saved count when the guard leaves scope, including the early returns of
    // buildRelativeRigidity's failure paths.
    ~nyAllProcessorsThreads() { omp_set_num_threads(m_saved); }

private:
    int m_saved;
};

// Block and local index of a primal variable; false for -1 or an index beyond the blocks.
bool locate(const std::vector<int>& blockSizes, int node, int* block, int* start)
{
    if (node < 0)
        return false;
    int offset = 0;
    for (int b = 0; b < int(blockSizes.size()); ++b) {
        // Example: with sizes {3, 4}, node 5 misses the first block (5 >= 3) and hits the second
        // (5 < 7), giving block 1 and start 3. Node 7 falls past both and returns false.
        if (node < offset + blockSizes[b]) {
            *block = b;
            *start = offset;
            return true;
        }
        offset += blockSizes[b];
    }
    return false;
}

// w = C f, block by block over the flexibility blocks.
std::vector<double> flexibilityTimes(const std::vector<nyDenseMatrix*>& flexibility,
                                     const std::vector<int>& blockSizes, int n,
                                     const std::vector<double>& f)
{
    // Each block is read as a d by d row-major array at the running offset. Rows past n are
    // dropped, and entries past the end of f count as zero.
    std::vector<double> w(size_t(std::max(n, 0)), 0.0);
    const int fSize = int(f.size());
    const int blocks = int(std::min(flexibility.size(), blockSizes.size()));
    int start = 0;
    for (int b = 0; b < blocks; ++b) {
        const int d = blockSizes[b];
        const double* block = flexibility[b]->data.data();
        for (int i = 0; i < d && start + i < n; ++i) {
            double sum = 0;
            for (int k = 0; k < d && start + k < fSize; ++k)
                sum += block[i * d + k] * f[start + k];
            w[start + i] = sum;
        }
        start += d;
    }
    return w;
}

// Checks the inverse's output: one NaN or infinity anywhere rejects the whole matrix.
bool allFinite(const nyDenseMatrix& m)
{
    for (double v : m.data)
        if (!std::isfinite(v))
            return false;
    return true;
}

// A free function, so the inverse routine can report progress through a capture-free lambda.
void progress(int phase, int value)
{
    nyAppServices::instance().progress(phase, value);
}

} // namespace

// Builds the dual form of this primal problem: one dense block Q = B C B' over the constraints,
// the primal gaps as linear term, and one pair per multiplier. Q is built and factored only when
// the cached files are missing or do not fit. The dual keeps the flexibility blocks, primal pairs
// and primal block sizes for updateLinearTerm and primalFromMultipliers.
nyQuadraticProblem*
nyQuadraticProblem::createDualProblem(const std::vector<nyDenseMatrix*>& flexibility)
{
    const int n = m_size;
    const int cnum = m_constraintCount;
    // Net 3 gives the tag "3_"; a negative index gives an empty tag.
    const QString tag = m_netIndex >= 0 ? QString::number(m_netIndex) + "_" : QString();

    auto* dual = new nyQuadraticProblem;
    dual->m_netIndex = m_netIndex;
    dual->m_threeD = m_threeD;
    dual->m_flexibility = flexibility;
    dual->m_primalBlockSizes = m_blockSizes;
    dual->m_dual = 1;
    dual->m_blockCount = 1;
    dual->m_blockSizes = {cnum};
    dual->m_constraintCount = dual->m_size = cnum;
    dual->m_multipliers.assign(size_t(cnum), 0.0);
    dual->m_primalPairs = m_pairs;
    // Each net has its own Hessian file: the primal prefix names only the folder.
    dual->m_matrixPath = m_matrixPath + "dual_matr_" + tag;
    dual->m_cholPath = m_cholPath + "dual_";
    dual->m_icholPath = m_icholPath + "dual_";
    dual->m_primalSize = n;

    // The cache counts only when all three files are there and fit.
    const bool cached = fullFileFits(dual->m_matrixPath, cnum, cnum) &&
                        dual->factorFilesFit(dual->m_cholPath, dual->m_icholPath);
    if (!cached) {
        // Q = B C B', one column per constraint d with s = C (e_a - e_b).
        auto* q = new nyDenseMatrix(cnum, cnum);
        std::vector<double> s(size_t(n), 0.0);
        const int flexibilityCount = int(flexibility.size());
        // For constraint d = (a, b), s gets row a of a's flexibility block minus row b of b's
        // block, each laid over that block's range. Entry j = (a', b') is then s[a'] - s[b'].
        for (int d = 0; d < cnum; ++d) {
            std::fill(s.begin(), s.end(), 0.0);
            const nyNodePair pair = size_t(d) < m_pairs.size() ? m_pairs[d] : nyNodePair{};
            int block = 0, start = 0;
            // A held side (-1), a node at or past n, or a block without a flexibility matrix adds
            // nothing to s.
            if (pair.first < n && locate(m_blockSizes, pair.first, &block, &start) &&
                block < flexibilityCount) {
                const int size = m_blockSizes[block];
                const double* row =
                    flexibility[block]->data.data() + qint64(pair.first - start) * size;
                for (int k = 0; k < size; ++k)
                    s[start + k] += row[k];
            }
            if (pair.second < n && locate(m_blockSizes, pair.second, &block, &start) &&
                block < flexibilityCount) {
                const int size = m_blockSizes[block];
                const double* row =
                    flexibility[block]->data.data() + qint64(pair.second - start) * size;
                for (int k = 0; k < size; ++k)
                    s[start + k] -= row[k];
            }
            // Row d of Q holds constraint d against every constraint j.
            double* out = q->data.data() + qint64(d) * cnum;
            for (int j = 0; j < cnum; ++j) {
                const nyNodePair other = size_t(j) < m_pairs.size() ? m_pairs[j] : nyNodePair{};
                double value = 0;
                if (other.first >= 0 && other.first < n)
                    value += s[other.first];
                if (other.second >= 0 && other.second < n)
                    value -= s[other.second];
                out[j] = value;
            }
        }
        // Q is written to its cache file before the factors are built and is released afterwards,
        // so a fresh dual holds no dense matrix; buildRelativeRigidity loads it again when it
        // needs Q.
        q->save(dual->m_matrixPath);
        dual->m_blocks.push_back(q);
        dual->buildFactors(dual->m_cholPath, dual->m_icholPath);
        dual->releaseMatrices();
    }

    // The primal gaps c start as the linear term; updateLinearTerm later replaces it with c + B C
    // f.
    dual->m_linear = m_rhs;
    dual->m_pairs.resize(cnum);
    // Multiplier i gets one pair with a held first side and a zero gap, so each dual unknown
    // carries its own bound and no pair couples two of them.
    for (int i = 0; i < cnum; ++i)
        dual->m_pairs[i] = nyNodePair{-1, i};
    dual->m_rhs.assign(size_t(cnum), 0.0);
    dual->m_solution.assign(size_t(cnum), 0.0);
    dual->m_activeValues.assign(size_t(cnum), 0.0);
    dual->m_dualStart.assign(size_t(cnum), 0.0);
    return dual;
}

// Sets up the relative form over the constraint unknowns without building its matrices, and
// returns null when called on a relative problem. It borrows the dual's flexibility blocks when a
// dual is given. buildRelativeRigidity supplies the rigidity matrices and factors later.
nyQuadraticProblem* nyQuadraticProblem::createRelativeProblem(nyQuadraticProblem* dual)
{
    if (m_relative == 1)
        return nullptr;
    const int cnum = m_constraintCount;
    const QString tag = m_netIndex >= 0 ? QString::number(m_netIndex) + "_" : QString();

    auto* relative = new nyQuadraticProblem;
    relative->m_netIndex = m_netIndex;
    relative->m_threeD = m_threeD;
    relative->m_primalBlockSizes = m_blockSizes;
    relative->m_dual = 0;
    relative->m_blockCount = 1;
    relative->m_blockSizes = {cnum};
    relative->m_constraintCount = relative->m_size = cnum;
    relative->m_relative = 1;
    relative->m_multipliers.assign(size_t(cnum), 0.0);
    relative->m_primalPairs = m_pairs;
    // Without a dual the flexibility list stays empty, and updateLinearTerm then finds w all zero.
    if (dual)
        relative->m_flexibility = dual->m_flexibility;

    // All processors for the rest of this function, restored on return.
    nyAllProcessorsThreads threads;
    relative->m_matrixPath = m_matrixPath + "rel_matr_" + tag;
    relative->m_cholPath = m_cholPath + "rel_";
    relative->m_icholPath = m_icholPath + "rel_";
    relative->m_linear.assign(size_t(cnum), 0.0);
    relative->m_pairs.resize(cnum);
    nyNodePair* pairs = relative->m_pairs.data();
#pragma omp parallel for schedule(dynamic, 1)
    for (int i = 0; i < cnum; ++i)
        pairs[i] = nyNodePair{i, -1};
    relative->m_rhs = m_rhs;
    relative->m_solution.assign(size_t(cnum), 0.0);
    relative->m_activeValues.assign(size_t(cnum), 0.0);
    relative->m_primalSize = m_size;
    return relative;
}

// Builds or loads the relative rigidity Kr = Q^-1 as a leading matrix plus a correction, and the
// relative form's factors. It returns true at once when all four cache files fit. It returns false
// on a relative problem, a null argument, a declined question or any failure; a failure also
// removes the cache files.
bool nyQuadraticProblem::buildRelativeRigidity(nyQuadraticProblem* relative,
                                               nyQuadraticProblem* dual)
{
    if (m_relative == 1 || !relative || !dual)
        return false;
    nyAllProcessorsThreads threads;

    const int cnum = relative->m_constraintCount;
    const QString firstPath = relative->m_matrixPath;
    const QString secondPath = relative->secondMatrixPath();
    // m_size must still equal cnum before the matrix files are trusted.
    const bool matricesFit = relative->m_size == cnum && fullFileFits(firstPath, cnum, cnum) &&
                             fullFileFits(secondPath, cnum, cnum);
    // The cache counts only when all four files are there and fit.
    if (matricesFit && relative->factorFilesFit(relative->m_cholPath, relative->m_icholPath))
        return true;

    const QString text =
        m_threeD ? "Creation of the 3D relative problem requires some time (once per model). "
                   "Do you want to proceed?"
                 : "Creation of the relative problem requires some time (once per model). Do "
                   "you want to proceed?";
    // Declining returns false before any matrix or file is touched.
    if (nyDialogs::question(nyAppServices::instance().mainWindow(), "Warning", text,
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::NoButton) != QMessageBox::Yes)
        return false;

    progress(0, 0);
    progress(2, 0);
    relative->releaseMatrices();

    // Gives up without leaving any file of the relative cache behind.
    auto fail = [&] {
        relative->releaseMatrices();
        QFile::remove(firstPath);
        QFile::remove(secondPath);
        QFile::remove(relative->m_cholPath);
        QFile::remove(relative->m_icholPath);
        progress(1, 0);
        return false;
    };

    bool haveMatrices = false;
    // When both matrix files fit but the factors did not, the matrices are loaded instead of
    // recomputed, and only the factors are rebuilt. A failed load falls back to inverting Q.
    if (matricesFit) {
        auto* first = new nyDenseMatrix(cnum, cnum);
        auto* second = new nyDenseMatrix(cnum, cnum);
        if (first->load(firstPath) && second->load(secondPath)) {
            relative->m_blocks = {first, second};
            haveMatrices = true;
        } else {
            delete first;
            delete second;
        }
    }

    if (!haveMatrices) {
        QElapsedTimer clock;
        clock.start();
        // Q is loaded only when the dual did not already hold it, and in that case it is released
        // right after the inversion.
        const bool dualWasLoaded = !dual->m_blocks.empty();
        if (!dualWasLoaded && !dual->loadMatrices())
            return fail();
        if (dual->m_blocks.empty() || dual->m_constraintCount != cnum)
            return fail();
        // Kr = Q^-1 as leading part plus correction.
        relative->m_blocks.push_back(new nyDenseMatrix(cnum, cnum));
        // The leading matrix is pushed first. The check below expects accurateInverse to leave
        // exactly two blocks: the leading part and its correction.
        const int result = accurateInverse(cnum, *dual->m_blocks[0], relative->m_blocks,
                                           [](int phase, int value) { progress(phase, value); });
        if (!dualWasLoaded)
            dual->releaseMatrices();
        if (result != 0 || relative->m_blocks.size() != 2 || !allFinite(*relative->m_blocks[0]) ||
            !allFinite(*relative->m_blocks[1]))
            return fail();
        nyAppLog::appendLine(
            QString::asprintf("\nrelative rigidity matrix: %gs", clock.elapsed() / 1000.0));
        // The leading matrix goes to firstPath, and each further block to firstPath with its index
        // and an underscore appended, e.g. the correction to firstPath + "1_".
        relative->m_blocks[0]->save(firstPath);
        for (size_t i = 1; i < relative->m_blocks.size(); ++i)
            relative->m_blocks[i]->save(firstPath + QString::number(i) + "_");
    }

    progress(2, 232);
    // A nonzero return from buildFactors counts as failure and removes the fresh matrix files as
    // well.
    if (relative->buildFactors(relative->m_cholPath, relative->m_icholPath) != 0)
        return fail();
    progress(1, 0);
    return true;
}

// Refreshes the form's linear term for a primal load f and gaps c. The dual form takes c + B C f.
// The relative form takes c as its gaps and Kr (B C f) as its linear term. Primal problems are
// left unchanged.
void nyQuadraticProblem::updateLinearTerm(const std::vector<double>& f,
                                          const std::vector<double>& c)
{
    if (m_dual != 1 && m_relative != 1)
        return;
    const int n = m_primalSize;
    const int cnum = m_constraintCount;
    const std::vector<double> w = flexibilityTimes(m_flexibility, m_primalBlockSizes, n, f);
    const int cSize = int(c.size());

    // v_i = (B C f)_i
    std::vector<double> v(size_t(std::max(cnum, 0)), 0.0);
    // Example: primal pair i = (3, 7) gives v_i = w_3 - w_7; a held side (-1) contributes nothing.
    for (int i = 0; i < cnum && size_t(i) < m_primalPairs.size(); ++i) {
        const nyNodePair pair = m_primalPairs[i];
        if (pair.first >= 0 && pair.first < n)
            v[i] += w[pair.first];
        if (pair.second >= 0 && pair.second < n)
            v[i] -= w[pair.second];
    }

    if (int(m_linear.size()) < cnum)
        m_linear.resize(size_t(cnum));
    if (m_dual == 1) {
        // c + B C f
        for (int i = 0; i < cnum; ++i)
            m_linear[i] = (i < cSize ? c[i] : 0.0) + v[i];
        return;
    }

    // Relative: rhs = c, linear = Kr v with every product split exactly and summed accurately,
    // because Kr = Q^-1 of a nearly singular Q loses accuracy in plain double precision.
    if (int(m_rhs.size()) < cnum)
        m_rhs.resize(size_t(cnum));
    for (int i = 0; i < cnum; ++i)
        m_rhs[i] = i < cSize ? c[i] : 0.0;
    // With no rigidity matrices loaded, the gaps are updated but the linear term keeps its old
    // values.
    if (m_blocks.empty())
        return;
    const int matrices = int(m_blocks.size());
    // Two terms per product per matrix: cnum 4 with the leading and correction matrices gives 2 *
    // 4 * 2 = 16 terms for each row.
    const int parts = 2 * cnum * matrices;
    double* linear = m_linear.data();
    const double* vk = v.data();
#pragma omp parallel
    {
        // Each thread owns its term buffer, so rows run in parallel; every row overwrites all
        // entries before summing.
        std::vector<double> terms(size_t(parts), 0.0);
#pragma omp for schedule(static)
        for (int i = 0; i < cnum; ++i) {
            // linear_i = sum over M and k of M(i, k) v_k, each product split exactly
            double* out = terms.data();
            for (int m = 0; m < matrices; ++m) {
                const double* row = m_blocks[m]->row(i);
                for (int k = 0; k < cnum; ++k, out += 2)
                    twoProduct(row[k], vk[k], out[0], out[1]);
            }
            linear[i] = accurateSum(2, terms.data(), parts);
        }
    }
}

// Recovers the primal displacement x = -C (f - B' lambda) for multipliers lambda on the given
// pairs, using this form's flexibility blocks. It is used after a dual or relative solve.
void nyQuadraticProblem::primalFromMultipliers(const std::vector<nyNodePair>& pairs,
                                               const std::vector<double>& lambda,
                                               const std::vector<double>& f, int extraCount,
                                               std::vector<double>& x) const
{
    const int n = m_primalSize;
    // r = f - B'lambda
    std::vector<double> r(size_t(std::max(n, 0)), 0.0);
    for (int j = 0; j < n && size_t(j) < f.size(); ++j)
        r[j] = f[j];
    // At most extraCount + m_size multipliers are applied, and never more than pairs or lambda
    // hold.
    const int count = std::min({extraCount + m_size, int(pairs.size()), int(lambda.size())});
    for (int i = 0; i < count; ++i) {
        // Example: pair (a, b) with lambda 2 takes 2 from r_a and adds 2 to r_b.
        if (pairs[i].first >= 0 && pairs[i].first < n)
            r[pairs[i].first] -= lambda[i];
        if (pairs[i].second >= 0 && pairs[i].second < n)
            r[pairs[i].second] += lambda[i];
    }

    // x = -C r, each block read through its lower triangle
    x.assign(size_t(std::max(n, 0)), 0.0);
    // Only the lower triangle of each block is read: entry (0, 2) of a 3 by 3 block comes from
    // block[2 * 3 + 0].
    const int blocks = int(std::min(m_flexibility.size(), m_primalBlockSizes.size()));
    int start = 0;
    for (int b = 0; b < blocks; ++b) {
        const int d = m_primalBlockSizes[b];
        const double* block = m_flexibility[b]->data.data();
        for (int i = 0; i < d && start + i < n; ++i) {
            double sum = 0;
            for (int k = 0; k < d && start + k < n; ++k)
                sum += (k <= i ? block[i * d + k] : block[k * d + i]) * r[start + k];
            x[start + i] = -sum;
        }
        start += d;
    }
}
