#include "solvers/nyQuadraticProblem.h"

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyAtomicFile.h"
#include "core/nyTextFile.h"
#include "solvers/nyBlockCholesky.h"
#include "solvers/nySolverDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The lower triangle's n(n+1)/2 entries plus n more: n = 4 gives 4 * 7 / 2 = 14 = 10 + 4;
// packedFileFits compares a file's value count with this.
qint64 packedCount(qint64 n)
{
    return n * (n + 3) / 2;
}

// The two int32 of a dense-matrix file header and the number of float64 that follow; false
// when the file cannot be opened or its length is not a header plus whole values.
bool readMatrixHeader(const QString& path, qint32* rows, qint32* cols, qint64* values)
{
    QFile file(path);
    if (!openRegularFile(file))
        return false;
    // The header is two int32, rows then columns, read byte by byte so the host's byte order does
    // not matter.
    unsigned char header[8];
    if (file.read(reinterpret_cast<char*>(header), 8) != 8)
        return false;
    auto le32 = [](const unsigned char* b) {
        return qint32(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 |
                      quint32(b[3]) << 24);
    };
    *rows = le32(header);
    *cols = le32(header + 4);
    const qint64 rest = file.size() - 8;
    // A file shorter than the header already failed the read above; here a trailing partial double
    // is refused.
    if (rest % 8 != 0)
        return false;
    *values = rest / 8;
    return true;
}

nyDenseMatrix* newPackedFactor(int n)
{
    return new nyDenseMatrix(nyDenseMatrix::packed(n));
}

void putLe32(QByteArray& out, qint32 v)
{
    // Writes the low byte first, whatever the host's byte order; getLe32 reverses it.
    const quint32 u = quint32(v);
    for (int s = 0; s < 32; s += 8)
        out.append(char((u >> s) & 0xff));
}

qint32 getLe32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return qint32(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
}

void putLeDouble(QByteArray& out, double v)
{
    quint64 u;
    std::memcpy(&u, &v, 8);
    for (int s = 0; s < 64; s += 8)
        out.append(char((u >> s) & 0xff));
}

double getLeDouble(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    quint64 u = 0;
    // Walks from byte 7 down to byte 0 so byte 0 ends in the lowest bits; memcpy then reinterprets
    // the 64 bits as a double.
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | b[i];
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

bool readWhole(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!openRegularFile(file))
        return false;
    *bytes = file.readAll();
    // A read error makes the call fail even when some bytes were read.
    return file.error() == QFileDevice::NoError;
}

} // namespace

nyQuadraticProblem::nyQuadraticProblem()
    : m_netIndex(-1), m_blockCount(0), m_chol(nullptr), m_ichol(nullptr), m_extraCount(0),
      m_primalSize(0), m_relative(0), m_dual(0), m_threeD(false), m_size(0), m_constraintCount(0),
      m_status(0)
{
}

nyQuadraticProblem::~nyQuadraticProblem()
{
    // The blocks and factors are always freed here; m_flexibility only when the problem is not in
    // the relative form.
    qDeleteAll(m_blocks);
    deleteFactors();
    if (m_relative != 1)
        qDeleteAll(m_flexibility);
}

QString nyQuadraticProblem::cacheFolder(bool create)
{
    // Without a window there is no data folder: the current folder stands in for it rather
    // than the root of the file system.
    QString data = nyAppServices::instance().dataPath();
    if (data.isEmpty())
        data = QDir::currentPath();
    const QString folder = data + "/calc_tmp";
    // The folder is made only on request; cacheFilePath and matrixPathPrefix pass false, so they
    // only name paths.
    if (create && !QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return folder;
}

QString nyQuadraticProblem::netTag(int netIndex, bool threeD)
{
    // Net 5 gives "5_3D_" in 3-D and "5_" otherwise; cacheFilePath puts the role before it.
    return QString::number(netIndex) + (threeD ? "_3D_" : "_");
}

QString nyQuadraticProblem::cacheFilePath(const QString& role, int netIndex, bool threeD)
{
    return cacheFolder(false) + "/" + role + netTag(netIndex, threeD);
}

QString nyQuadraticProblem::matrixPathPrefix(bool threeD)
{
    return cacheFolder(false) + "/" + (threeD ? "3D_" : "");
}

bool nyQuadraticProblem::fullFileFits(const QString& path, int rows, int cols)
{
    qint32 r = 0, c = 0;
    qint64 values = 0;
    // The header must give exactly rows x cols and the file must hold that many doubles.
    return readMatrixHeader(path, &r, &c, &values) && r == rows && c == cols &&
           values == qint64(rows) * cols;
}

bool nyQuadraticProblem::packedFileFits(const QString& path, int n)
{
    qint32 r = 0, c = 0;
    qint64 values = 0;
    // A packed file carries -1 as its column count and packedCount(n) values.
    return readMatrixHeader(path, &r, &c, &values) && r == n && c == -1 && values == packedCount(n);
}

int nyQuadraticProblem::constraintIndex(int a, int b) const
{
    // A linear search in order: the first pair matching (a, b) wins, and (b, a) does not match (a,
    // b).
    const int count = std::min(m_constraintCount, int(m_pairs.size()));
    for (int i = 0; i < count; ++i)
        if (m_pairs[i].first == a && m_pairs[i].second == b)
            return i;
    return -1;
}

void nyQuadraticProblem::deleteFactors()
{
    delete m_ichol;
    delete m_chol;
    // Reset so that a second call, or the destructor after this one, deletes nothing twice.
    m_ichol = nullptr;
    m_chol = nullptr;
}

int nyQuadraticProblem::buildFactors(const QString& cholPath, const QString& icholPath)
{
    const int n = m_size;
    deleteFactors();
    m_ichol = new nyDenseMatrix(n, n);
    m_chol = newPackedFactor(n);
    m_cholPath = cholPath;
    m_icholPath = icholPath;

    QString threads;
    logFactorThreads(threads);

    // A Hessian that does not cover the n variables cannot be factorised.
    bool covered = m_blocks.size() >= m_blockSizes.size();
    int total = 0;
    for (size_t b = 0; b < m_blockSizes.size() && covered; ++b) {
        const int size = m_blockSizes[b];
        // Every block must be square and at least its declared size, and the sizes must add up to
        // n.
        covered = size >= 0 && m_blocks[b] && m_blocks[b]->rows >= size &&
                  m_blocks[b]->cols == m_blocks[b]->rows;
        total += size;
    }
    if (!covered || total != n) {
        // The cache files go so that a later readFactors cannot take a stale pair for this
        // Hessian.
        QFile::remove(cholPath);
        QFile::remove(icholPath);
        return nyErrorNotPositiveDefinite;
    }

    // L L' = K, block by block.
    QElapsedTimer clock;
    clock.start();
    const int result = choleskyBlocks(m_blockSizes, m_blocks, *m_chol);
    nyAppLog::appendLine(QString::asprintf("\nchol | size: %5i | block: %2i | time: %lf s", n,
                                           int(m_blockSizes.size()), clock.elapsed() / 1000.0));
    if (result != 0) {
        // No cache of a failed factorisation: an old file would be taken for this model's.
        QFile::remove(cholPath);
        QFile::remove(icholPath);
        // The factorisation's nonzero code is passed on to the caller.
        return result;
    }

    // L^-1, block by block.
    clock.restart();
    if (n > 0)
        invertPackedFactor(m_blockSizes, *m_chol, *m_ichol);
    nyAppLog::appendLine(QString::asprintf("\nichol | size: %5i | block: %2i | time: %lf s", n,
                                           int(m_blockSizes.size()), clock.elapsed() / 1000.0));

    // The files are written only after both the factor and its inverse succeeded.
    m_chol->savePacked(cholPath);
    m_ichol->save(icholPath);
    return 0;
}

bool nyQuadraticProblem::factorFilesFit(const QString& cholPath, const QString& icholPath) const
{
    return packedFileFits(cholPath, m_size) && fullFileFits(icholPath, m_size, m_size);
}

bool nyQuadraticProblem::readFactors(const QString& cholPath, const QString& icholPath)
{
    // The headers are checked before any matrix is allocated.
    if (!factorFilesFit(cholPath, icholPath))
        return false;
    auto* ichol = new nyDenseMatrix(m_size, m_size);
    auto* chol = newPackedFactor(m_size);
    // A cache written for a block that is singular to working precision (by a rule that took
    // round-off pivots) is not used: the rebuild refuses the block.
    if (!ichol->load(icholPath) || !chol->load(cholPath) || !cachedPivotsAccepted(*chol)) {
        // On failure the factors already held are left as they were.
        delete ichol;
        delete chol;
        return false;
    }
    // The old factors are replaced only once both new ones loaded and passed.
    deleteFactors();
    m_ichol = ichol;
    m_chol = chol;
    return true;
}

bool nyQuadraticProblem::cachedPivotsAccepted(const nyDenseMatrix& chol) const
{
    // Only the blocks of the Hessian the factor belongs to can judge it (the relative form's
    // factor is that of its first matrix); without them the cache is taken as before.
    int total = 0;
    for (int size : m_blockSizes)
        total += size;
    // Returns true, accepting the cache, when the blocks do not cover m_size.
    if (m_blocks.size() < m_blockSizes.size() || total != m_size)
        return true;
    // Only the first m_blockSizes.size() blocks are passed on.
    const std::vector<nyDenseMatrix*> blocks(m_blocks.begin(),
                                             m_blocks.begin() + long(m_blockSizes.size()));
    return factorPivotsAccepted(m_blockSizes, blocks, chol);
}

bool nyQuadraticProblem::loadFactors()
{
    if (readFactors(m_cholPath, m_icholPath))
        return true;
    // The cache is missing or does not fit: rebuild it when the Hessian is at hand.
    int total = 0;
    for (int size : m_blockSizes)
        total += size;
    // A rebuild needs blocks covering m_size and both cache paths; it counts as success only when
    // buildFactors returns 0.
    const bool haveHessian = !m_blocks.empty() && m_blocks.size() >= m_blockSizes.size() &&
                             total == m_size && !m_cholPath.isEmpty() && !m_icholPath.isEmpty();
    if (!haveHessian)
        return false;
    return buildFactors(m_cholPath, m_icholPath) == 0;
}

bool nyQuadraticProblem::setFactorFiles(const QString& cholPath, const QString& icholPath)
{
    // The paths are kept even when loading fails, so a later loadFactors retries them.
    m_cholPath = cholPath;
    m_icholPath = icholPath;
    return loadFactors();
}

bool nyQuadraticProblem::saveCurrentState(const QString& cholName, const QString& icholName,
                                          const QString& indexName, const QString& valueName)
{
    // An empty name keeps the path of the previous save.
    if (!cholName.isEmpty())
        m_currentCholPath = cholName;
    if (!icholName.isEmpty())
        m_currentIcholPath = icholName;
    // A factor the problem does not hold or has no file for is left out.
    bool ok = true;
    if (m_ichol && !m_currentIcholPath.isEmpty())
        ok = m_ichol->save(m_currentIcholPath, nyFileSync::Deferred) && ok;
    if (m_chol && !m_currentCholPath.isEmpty())
        ok = m_chol->savePacked(m_currentCholPath, nyFileSync::Deferred) && ok;

    // The index and value names are kept only once their files were written.
    const QString indexPath = indexName.isEmpty() ? m_activeIndexPath : indexName;
    // On failure the paths are not updated and the value file is not written; a failed factor save
    // is reported only at the end.
    if (!writeActiveIndexFile(indexPath, m_activeIndices))
        return false;
    if (!indexName.isEmpty())
        m_activeIndexPath = indexName;
    const QString valuePath = valueName.isEmpty() ? m_activeValuePath : valueName;
    if (!writeActiveValueFile(valuePath, m_activeIndices, m_activeValues))
        return false;
    if (!valueName.isEmpty())
        m_activeValuePath = valueName;
    return ok;
}

bool nyQuadraticProblem::writeActiveIndexFile(const QString& path, const std::vector<int>& indices)
{
    if (path.isEmpty())
        return false;
    QByteArray bytes;
    // The index file is the count followed by that many indices, all int32.
    putLe32(bytes, int(indices.size()));
    for (int index : indices)
        putLe32(bytes, index);
    return writeFileAtomically(path, bytes, nyFileSync::Deferred);
}

bool nyQuadraticProblem::writeActiveValueFile(const QString& path, const std::vector<int>& indices,
                                              const std::vector<double>& values)
{
    if (path.isEmpty())
        return false;
    QByteArray bytes;
    // The value file has no header: one double per index, 0 where values is shorter, so it holds 8
    // bytes per index.
    for (size_t p = 0; p < indices.size(); ++p)
        putLeDouble(bytes, p < values.size() ? values[p] : 0.0);
    return writeFileAtomically(path, bytes, nyFileSync::Deferred);
}

bool nyQuadraticProblem::loadCurrentState(const QString& cholName, const QString& icholName,
                                          const QString& indexName, const QString& valueName)
{
    // Empty names fall back to the paths of the last save or load.
    const QString icholPath = icholName.isEmpty() ? m_currentIcholPath : icholName;
    const QString cholPath = cholName.isEmpty() ? m_currentCholPath : cholName;
    const QString indexPath = indexName.isEmpty() ? m_activeIndexPath : indexName;
    const QString valuePath = valueName.isEmpty() ? m_activeValuePath : valueName;

    // Check everything before changing anything, so that a bad file means a cold start.
    if (!factorFilesFit(cholPath, icholPath))
        return false;
    QByteArray indexBytes, valueBytes;
    if (!readWhole(indexPath, &indexBytes) || !readWhole(valuePath, &valueBytes))
        return false;
    // Without the four-byte count there is nothing to check.
    if (indexBytes.size() < 4)
        return false;
    const qint64 k = getLe32(indexBytes.constData());
    const int constraints = m_constraintCount + m_extraCount;
    // At most one active constraint per variable: the active triangle lives in the factor.
    if (k < 0 || k > m_size || k > constraints)
        return false;
    // Both files must hold exactly k entries: k = 3 needs 4 + 12 = 16 index bytes and 24 value
    // bytes.
    if (indexBytes.size() != 4 + 4 * k || valueBytes.size() != 8 * k)
        return false;
    std::vector<int> indices(size_t(k), 0);
    std::vector<char> seen(size_t(std::max(constraints, 0)), 0);
    for (int p = 0; p < k; ++p) {
        const qint32 index = getLe32(indexBytes.constData() + 4 + 4 * p);
        // seen rejects an index that occurs twice as well as one out of range.
        if (index < 0 || index >= constraints || seen[index])
            return false;
        seen[index] = 1;
        indices[p] = index;
    }
    std::vector<double> values(size_t(k), 0.0);
    for (int p = 0; p < k; ++p)
        values[p] = getLeDouble(valueBytes.constData() + 8 * p);

    // unique_ptr frees both matrices on every early return below.
    std::unique_ptr<nyDenseMatrix> ichol(new nyDenseMatrix(m_size, m_size));
    std::unique_ptr<nyDenseMatrix> chol(newPackedFactor(m_size));
    if (!ichol->load(icholPath) || !chol->load(cholPath) ||
        !warmStateConsistent(*chol, *ichol, indices, values))
        return false;
    // Nothing of the problem changes until every check passed.
    deleteFactors();
    m_ichol = ichol.release();
    m_chol = chol.release();
    m_activeIndices = indices;
    m_activeValues = values;
    return true;
}

bool nyQuadraticProblem::warmStateConsistent(const nyDenseMatrix& packed,
                                             const nyDenseMatrix& inverse,
                                             const std::vector<int>& activeIndices,
                                             const std::vector<double>& activeValues) const
{
    const int n = m_size;
    const int q = int(activeIndices.size());
    // The packed store must hold exactly the packed size of n and the inverse exactly n x n
    // values.
    if (n <= 0 || q > n || packed.rows != n ||
        int64_t(packed.data.size()) != nyDenseMatrix::packedSize(n) || inverse.rows != n ||
        inverse.cols != n || int64_t(inverse.data.size()) != int64_t(n) * n)
        return false;
    const auto finite = [](const double* v, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (!std::isfinite(v[i]))
                return false;
        return true;
    };
    // The packed store's rows past the active triangle are the method's scratch rows.
    const size_t triangle = size_t(nyDenseMatrix::packedIndex(q, 0));
    if (!finite(activeValues.data(), activeValues.size()) ||
        !finite(packed.data.data(), triangle) || !finite(inverse.data.data(), inverse.data.size()))
        return false;

    int covered = 0;
    bool blocksFit = m_blocks.size() >= m_blockSizes.size();
    for (int size : m_blockSizes) {
        blocksFit = blocksFit && size > 0;
        covered += size;
    }
    // Blocks that do not cover n cannot be multiplied; the state is accepted on the finiteness
    // checks alone.
    if (!blocksFit || covered != n)
        return true;

    // G K G^T v = v for a fixed vector of +-1 entries: t = G^T v, u = K t, z = G u.
    const double* G = inverse.data.data();
    const size_t count = size_t(n);
    std::vector<double> v(count), t(count, 0.0), u(count, 0.0);
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = (i * 7 + 3) % 5 < 2 ? -1.0 : 1.0;
    // t = G^T v is built from the rows of G, each scaled by v_i, so G is read row by row.
    for (int i = 0; i < n; ++i) {
        const double* row = G + size_t(i) * size_t(n);
        for (int j = 0; j < n; ++j)
            t[size_t(j)] += row[j] * v[size_t(i)];
    }
    int offset = 0;
    // K is block-diagonal: u takes each block's product with its own slice of t, using every entry
    // of the block's rows.
    for (size_t b = 0; b < m_blockSizes.size(); ++b) {
        const int d = m_blockSizes[b];
        const nyDenseMatrix& K = *m_blocks[b];
        if (K.rows < d || K.cols < d)
            return false;
        for (int i = 0; i < d; ++i) {
            const double* row = K.row(i);
            double sum = 0.0;
            for (int j = 0; j < d; ++j)
                sum += row[j] * t[size_t(offset + j)];
            u[size_t(offset + i)] = sum;
        }
        offset += d;
    }
    // Rounding grows with the sizes of the terms summed; a damaged store misses by far more.
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        const double* row = G + size_t(i) * size_t(n);
        double sum = 0.0, size = 0.0;
        for (int j = 0; j < n; ++j) {
            sum += row[j] * u[size_t(j)];
            size += std::fabs(row[j] * u[size_t(j)]);
        }
        // The miss is scaled by the sum of the term sizes: with terms summing to 1e6 in magnitude,
        // a miss of about 1 still passes.
        worst = std::max(worst, std::fabs(sum - v[size_t(i)]) / (1.0 + size));
    }
    // Written as !(<=) so that a NaN fails the check.
    if (!(worst <= 1e-6))
        return false;

    // The active triangle: row p holds G n_p in its entries 0..p for the normal n_p of the
    // p-th active constraint; the entries of G n_p past p are zero.
    std::vector<double> w(count);
    for (int p = 0; p < q; ++p) {
        const int index = activeIndices[size_t(p)];
        if (index < 0 || size_t(index) >= m_pairs.size())
            return true; // a further constraint of the 3-D form: its normal is not at hand
        const nyNodePair& pair = m_pairs[size_t(index)];
        double scale = 0.0;
        for (int k = 0; k < n; ++k) {
            const double* row = G + size_t(k) * size_t(n);
            // w = G (e_first - e_second), the column of first minus the column of second, the
            // normal's signs being +1 and -1; a side of -1 or out of range adds nothing.
            const double a = pair.first >= 0 && pair.first < n ? row[pair.first] : 0.0;
            const double b = pair.second >= 0 && pair.second < n ? row[pair.second] : 0.0;
            w[size_t(k)] = a - b;
            scale = std::max(scale, std::fabs(a) + std::fabs(b));
        }
        const double* T = packed.data.data() + nyDenseMatrix::packedIndex(p, 0);
        const double tolerance = 1e-6 * (1.0 + scale);
        for (int k = 0; k < n; ++k) {
            // Entries past p must be zero within the tolerance, which grows with the size of the
            // columns used.
            const double expected = k <= p ? T[k] : 0.0;
            if (!(std::fabs(w[size_t(k)] - expected) <= tolerance))
                return false;
        }
    }
    return true;
}

QString nyQuadraticProblem::secondMatrixPath() const
{
    // A matrix path "X" gives "X1_" for the relative form's second matrix.
    return m_matrixPath + "1" + "_";
}

bool nyQuadraticProblem::loadMatrices()
{
    // Only the dual and relative forms have matrix files.
    if (m_dual != 1 && m_relative != 1)
        return false;
    const int cnum = m_constraintCount;
    const QString second = secondMatrixPath();
    // Each matrix must be cnum x m_size.
    if (!fullFileFits(m_matrixPath, cnum, m_size))
        return false;
    if (m_relative == 1 && !fullFileFits(second, cnum, m_size))
        return false;

    const int wanted = m_relative == 1 ? 2 : 1;
    std::vector<nyDenseMatrix*> blocks;
    for (int i = 0; i < wanted; ++i) {
        auto* block = new nyDenseMatrix(cnum, m_size);
        if (!block->load(i == 0 ? m_matrixPath : second)) {
            delete block;
            qDeleteAll(blocks);
            return false;
        }
        blocks.push_back(block);
    }
    // The old blocks go only after every new one loaded.
    qDeleteAll(m_blocks);
    m_blocks = blocks;
    if (!loadFactors()) {
        // Without factors the new blocks are dropped too, so no half-loaded state is left.
        releaseMatrices();
        return false;
    }
    return true;
}

void nyQuadraticProblem::releaseMatrices()
{
    qDeleteAll(m_blocks);
    m_blocks.clear();
    deleteFactors();
}

void nyQuadraticProblem::expandActiveSet(std::vector<double>& out, int extraCount) const
{
    const size_t total = size_t(std::max(extraCount + m_constraintCount, 0));
    // out grows to the total but is never shrunk; entries past the total keep their values.
    if (out.size() < total)
        out.resize(total);
    std::fill(out.begin(), out.begin() + total, 0.0);
    const size_t q = std::min(m_activeIndices.size(), m_activeValues.size());
    for (size_t p = 0; p < q; ++p) {
        const int index = m_activeIndices[p];
        // An active index out of range of out is skipped.
        if (index >= 0 && size_t(index) < out.size())
            out[index] = m_activeValues[p];
    }
}

namespace {

// The larger of two error terms; NaN when either is NaN.
double largerTerm(double a, double b)
{
    // When only b is NaN, a > b is false and b is returned, so a NaN on either side wins.
    return (a > b || std::isnan(a)) ? a : b;
}

} // namespace

double nyQuadraticProblem::solutionError(const std::vector<nyNodePair>& pairs,
                                         const std::vector<double>& rhs,
                                         const std::vector<double>& x,
                                         const std::vector<double>* multipliers,
                                         int extraCount) const
{
    const int n = m_size;
    // Only constraints with a pair and a right-hand side are counted.
    const int count =
        std::min({extraCount + m_constraintCount, int(pairs.size()), int(rhs.size())});
    std::vector<double> expanded;
    // Without multipliers the stored active set is expanded to full length and used.
    if (!multipliers) {
        expandActiveSet(expanded, extraCount);
        multipliers = &expanded;
    }
    const std::vector<double>& lambda = *multipliers;
    const int xSize = int(x.size());
    const int lambdaSize = int(lambda.size());
    auto valid = [n](int node) { return node >= 0 && node < n; };

    // r = f - B'lambda
    std::vector<double> r(size_t(std::max(n, 0)), 0.0);
    for (int j = 0; j < n && size_t(j) < m_linear.size(); ++j)
        r[j] = m_linear[j];
    for (int i = 0; i < count && i < lambdaSize; ++i) {
        // The constraint's incidence is +1 at first and -1 at second, so B'lambda takes lambda_i
        // from first and gives it to second.
        if (valid(pairs[i].first))
            r[pairs[i].first] -= lambda[i];
        if (valid(pairs[i].second))
            r[pairs[i].second] += lambda[i];
    }

    // S = max_j |(Kx)_j + r_j|
    double stationarity = 0;
    int start = 0;
    const int blocks = int(std::min(m_blockSizes.size(), m_blocks.size()));
    for (int b = 0; b < blocks; ++b) {
        const int d = m_blockSizes[b];
        // The relative form's one block is the sum of all its matrices.
        const int last = m_relative == 1 && b == 0 ? int(m_blocks.size()) : b + 1;
        for (int i = 0; i < d && start + i < n; ++i) {
            double kx = 0;
            for (int m = b; m < last; ++m) {
                const double* row = m_blocks[m]->row(i);
                for (int k = 0; k < d && start + k < xSize; ++k)
                    kx += row[k] * x[start + k];
            }
            // |-kx - r| equals |Kx + r|; largerTerm keeps a NaN.
            stationarity = largerTerm(stationarity, std::fabs(-kx - r[start + i]));
        }
        start += d;
    }

    // C = max_i |s_i lambda_i|, V = |min(0, min_i s_i)|, s = Bx - c
    double complementarity = 0, lowest = 0;
    for (int i = 0; i < count; ++i) {
        // s = x_first - x_second - rhs_i, the constraint's slack Bx - c for this row.
        double s = -rhs[i];
        if (valid(pairs[i].first) && pairs[i].first < xSize)
            s += x[pairs[i].first];
        if (valid(pairs[i].second) && pairs[i].second < xSize)
            s -= x[pairs[i].second];
        const double l = i < lambdaSize ? lambda[i] : 0.0;
        complementarity = largerTerm(complementarity, std::fabs(s * l));
        // lowest stays min(0, min s) by negating largerTerm, so a NaN slack passes through: slacks
        // 2 and -0.5 leave -0.5 and V = 0.5.
        lowest = -largerTerm(-lowest, -s);
    }
    // A NaN anywhere makes the error NaN: std::max would drop it and report 0.
    return largerTerm(largerTerm(stationarity, complementarity), std::fabs(lowest));
}
