#include "nets/nyComplianceMatrices.h"

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyAtomicFile.h"
#include "core/nyErrorTexts.h"
#include "core/nyNumberText.h"
#include "core/nyTextFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyFactorCache.h"
#include "nets/nyNetModel.h"
#include "solvers/nyBlockCholesky.h"
#include "solvers/nyDenseMatrix.h"
#include "solvers/nyQuadraticProblem.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The flexibility cache is read and written in this many equal chunks.
constexpr int flexibilityChunks = 8;

void loadingProgress(int phase, int value)
{
    nyAppServices::instance().loadingProgress(phase, value);
}

bool readInt32(QFile& file, qint32& value)
{
    char bytes[4];
    if (file.read(bytes, 4) != 4)
        return false;
    value = qFromLittleEndian<qint32>(bytes);
    return true;
}

// Reads count float64 values into out.
bool readDoubles(QFile& file, double* out, qint64 count)
{
    const qint64 bytes = count * 8;
    if (file.read(reinterpret_cast<char*>(out), bytes) != bytes)
        return false;
    for (qint64 i = 0; i < count; ++i)
        out[i] = qFromLittleEndian<double>(reinterpret_cast<const uchar*>(out + i));
    return true;
}

// Splits a header line at runs of '=', ',', LF, CR and space, dropping empty pieces.
QStringList headerPieces(const QByteArray& line)
{
    QStringList pieces;
    QByteArray piece;
    for (const char c : line) {
        if (c == '=' || c == ',' || c == '\n' || c == '\r' || c == ' ') {
            if (!piece.isEmpty())
                pieces << QString::fromLatin1(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty())
        pieces << QString::fromLatin1(piece);
    return pieces;
}

// True when every value of the matrix is a finite number (named apart from the vector check
// of the solve, which a batched build compiles together with this file).
bool matrixAllFinite(const nyDenseMatrix& m)
{
    for (const double v : m.data)
        if (!std::isfinite(v))
            return false;
    return true;
}

int readBinaryStiffness(QFile& file, bool threeD, int maxSize, nyDenseMatrix*& matrix, int& mark)
{
    qint32 nodeCount = 0, dofs = 0;
    if (!readInt32(file, nodeCount) || !readInt32(file, dofs))
        return stiffnessCannotRead;
    // In 64 bits: 3 N of a header claiming a billion nodes does not fit an int.
    const qint64 n = stiffnessBlockSize(nodeCount, dofs, threeD);
    // The block must fit the net and the file before n x n values are allocated; the file's
    // room is divided, never the count multiplied.
    const qint64 room = (file.size() - file.pos()) / 8;
    if (n < 0 || n > maxSize || (n > 0 && room / n < n))
        return stiffnessCannotRead;
    std::unique_ptr<nyDenseMatrix> m(new nyDenseMatrix(int(n), int(n)));
    for (int r = 0; r < n; ++r) {
        if (!readDoubles(file, m->row(r), n))
            return stiffnessCannotRead;
        loadingProgress(2, int(255 * r / n));
    }
    if (!matrixAllFinite(*m))
        return stiffnessCannotRead;
    qint32 marker = 0;
    mark = readInt32(file, marker) && (marker == stiffnessMarkFree || marker == stiffnessMarkRigid)
               ? marker
               : stiffnessMarkNone;
    matrix = m.release();
    return 0;
}

// The count a header piece gives; false when it is no whole number or negative.
bool headerCount(const QString& piece, qint64& count)
{
    bool ok = false;
    count = piece.toLongLong(&ok);
    return ok && count >= 0;
}

int readTextStiffness(QFile& file, int maxSize, nyDenseMatrix*& matrix, int& mark)
{
    // CR, LF and CR LF line ends alike; a zero byte makes the file a damaged one.
    nyTextLineReader lines(file);
    QByteArray first;
    lines.next(first);
    const QStringList firstPieces = headerPieces(first);
    qint64 nodeCount = 0;
    if (!(first.contains("NumNodes") || first.contains("numNodes")) || firstPieces.size() != 2 ||
        !headerCount(firstPieces[1], nodeCount) || nodeCount > std::numeric_limits<qint32>::max())
        return stiffnessBadHeader;
    qint64 n = nodeCount;
    const qint64 secondStart = lines.pos();
    QByteArray second;
    lines.next(second);
    const QStringList secondPieces = headerPieces(second);
    if (second.contains("numDOF") && secondPieces.size() == 2) {
        qint64 dofs = 0;
        if (!headerCount(secondPieces[1], dofs) || dofs > std::numeric_limits<qint32>::max())
            return stiffnessBadHeader;
        n = nodeCount * dofs; // both below 2^31: no overflow
    }
    if (n > maxSize)
        return stiffnessCannotRead;
    // Every value takes a line of at least one character and a line end (the last may have
    // none): a count the rest of the file cannot hold is refused before allocating.
    const qint64 valueRoom = (file.size() - secondStart + 1) / 2;
    if (n > 0 && valueRoom / n < n)
        return stiffnessBadHeader;

    std::unique_ptr<nyDenseMatrix> m(new nyDenseMatrix(int(n), int(n)));
    const qint64 total = n * n;
    qint64 filled = 0;
    QByteArray text;
    while (lines.next(text)) {
        if (lines.sawZeroByte())
            return stiffnessBadHeader;
        const QByteArray line = text.trimmed();
        if (line.isEmpty() || line == "Matrix")
            continue;
        if (line == "Matrix Free") {
            mark = stiffnessMarkFree;
            continue;
        }
        if (line == "Matrix Rigid") {
            mark = stiffnessMarkRigid;
            continue;
        }
        if (filled >= total)
            continue; // values after the last row are ignored
        // A line that is no finite number would leave a meaningless block.
        double value = 0.0;
        if (readNumber(line, value) != nyNumberRead::Read)
            return stiffnessBadHeader;
        m->data[size_t(filled)] = value;
        ++filled;
        loadingProgress(2, int(255 * (filled / n) / n)); // n > 0 once a value is stored
    }
    // A file that ends before the last row is full holds no whole block.
    if (filled < total)
        return stiffnessBadHeader;
    matrix = m.release();
    return 0;
}

// Why the last readNetRigidityMatrices refused its net's blocks, when a block told.
QString& lastRefusal()
{
    static QString text;
    return text;
}

void failWith(const QString& path)
{
    setLastFailedFileName(path);
}

// The first block of the problem's Hessian that the factorisation refuses on its own; -1 when
// each is positive definite.
int firstSingularBlock(const nyQuadraticProblem& problem)
{
    for (size_t b = 0; b < problem.m_blockSizes.size() && b < problem.m_blocks.size(); ++b) {
        const int d = problem.m_blockSizes[b];
        nyDenseMatrix packed = nyDenseMatrix::packed(d);
        if (choleskyBlocks({d}, {problem.m_blocks[b]}, packed) != 0)
            return int(b);
    }
    return -1;
}

// The name of the part whose unknowns block b holds (the part of its first computed node), or
// "block b" when the net does not tell.
QString blockPartName(const nyCalcNet& net, const nyQuadraticProblem& problem, int block,
                      bool threeD)
{
    int offset = 0;
    for (int b = 0; b < block; ++b)
        offset += problem.m_blockSizes[size_t(b)];
    const QVector<qint32> nodes = net.computedNodeIndices(threeD);
    const nyNetModel* model = net.m_scene;
    if (model && offset < nodes.size() && nodes[offset] >= 0 &&
        nodes[offset] < model->m_netNodes.size()) {
        const QString name = model->netPartName(model->m_netNodes.at(nodes[offset]).m_part);
        if (!name.isEmpty())
            return name;
    }
    return QString("block %1").arg(block);
}

} // namespace

bool stiffnessListIs3d(const QStringList& files, int first)
{
    return first >= 0 && first < files.size() && files[first].contains(QLatin1String("_3D."));
}

qint64 stiffnessBlockSize(qint32 nodeCount, qint32 dofs, bool threeD)
{
    if (!threeD)
        return nodeCount;
    return dofs == 3 ? 3 * qint64(nodeCount) : dofs;
}

int readStiffnessFile(const QString& path, bool threeD, int maxSize, nyDenseMatrix*& matrix,
                      int& mark)
{
    matrix = nullptr;
    mark = stiffnessMarkNone;
    QFile file(path);
    if (!openRegularFile(file))
        return stiffnessCannotRead;
    loadingProgress(0, 0);
    const int result = path.contains(QLatin1String(".bnr"))
                           ? readBinaryStiffness(file, threeD, maxSize, matrix, mark)
                           : readTextStiffness(file, maxSize, matrix, mark);
    loadingProgress(1, 0);
    return result;
}

QString stiffnessRefusal()
{
    return lastRefusal();
}

int readNetRigidityMatrices(nyQuadraticProblem* problem, const nyCalcNet& net, int first, int end,
                            const QStringList& files, std::vector<int>& marks)
{
    lastRefusal().clear();
    const bool threeD = stiffnessListIs3d(files, first);
    const int expected = net.computedNodeCount(threeD);
    for (nyDenseMatrix* block : problem->m_blocks)
        delete block;
    problem->m_blocks.clear();
    marks.clear();
    const int count = std::max(0, end - first);
    problem->m_blockCount = count;
    problem->m_blockSizes.assign(size_t(count), 0);
    problem->m_size = 0;

    for (int k = 0; k < count; ++k) {
        const QString path = files.value(first + k);
        nyDenseMatrix* matrix = nullptr;
        int mark = stiffnessMarkNone;
        const int result =
            first + k < 0 || first + k >= files.size()
                ? stiffnessCannotRead
                : readStiffnessFile(path, threeD, expected - problem->m_size, matrix, mark);
        if (result != 0) {
            failWith(path);
            return result;
        }
        problem->m_size += matrix->rows;
        problem->m_blockSizes[size_t(k)] = matrix->rows;
        problem->m_blocks.push_back(matrix);
        marks.push_back(mark);
    }
    if (problem->m_size != expected) {
        failWith(files.value(first));
        return stiffnessCannotRead;
    }

    const int g = problem->m_netIndex;
    nyQuadraticProblem::cacheFolder(true);
    problem->m_matrixPath = nyQuadraticProblem::matrixPathPrefix(threeD);
    const QString chol = nyQuadraticProblem::cacheFilePath("_init_chol_", g, threeD);
    const QString ichol = nyQuadraticProblem::cacheFilePath("_init_ichol_", g, threeD);
    bool factored = false;
    if (QFileInfo::exists(chol) && QFileInfo::exists(ichol))
        factored = problem->setFactorFiles(chol, ichol); // rebuilds a cache that does not fit
    else
        factored = problem->buildFactors(chol, ichol) == 0;
    if (!factored) {
        // Without factors every solution of the net would be meaningless: the net gets no
        // load or solution vectors, which Calculate refuses. The block that is not positive
        // definite (two unknowns with one stiffness row, say) is named by its part and file.
        const int block = firstSingularBlock(*problem);
        const QString file = files.value(first + std::max(block, 0));
        if (block >= 0) {
            lastRefusal() = QString("the stiffness matrix of part \"%1\" in net %2 is not "
                                    "positive definite")
                                .arg(blockPartName(net, *problem, block, threeD))
                                .arg(g);
            nyAppLog::appendLine("The " + lastRefusal().mid(4) + " (" + file +
                                 "): the net has no contact problem\r\n");
        } else
            nyAppLog::appendLine(QString("The rigidity matrices of net %1 are not positive "
                                         "definite; the net has no factors: %2\r\n")
                                     .arg(g)
                                     .arg(files.mid(first, count).join(", ")));
        failWith(file);
        return stiffnessCannotRead;
    }
    problem->saveCurrentState(nyQuadraticProblem::cacheFilePath("_curr_chol_", g, threeD),
                              nyQuadraticProblem::cacheFilePath("_curr_ichol_", g, threeD),
                              nyQuadraticProblem::cacheFilePath("_curr_act_", g, threeD),
                              nyQuadraticProblem::cacheFilePath("_curr_resid_", g, threeD));
    problem->m_solution.assign(size_t(problem->m_size), 0.0);
    problem->m_linear.assign(size_t(problem->m_size), 0.0);
    return 0;
}

QString flexibilityCachePath(int block, int netIndex, bool threeD)
{
    return nyQuadraticProblem::cacheFolder(false) + "/flex" + QString::number(block) + "_" +
           QString::number(netIndex) + (threeD ? "_3D" : "");
}

QString cacheStampPath(int netIndex, bool threeD)
{
    return nyQuadraticProblem::cacheFilePath("_init_stamp_", netIndex, threeD);
}

QByteArray sourceFilesStamp(const QStringList& files)
{
    QByteArray stamp;
    for (const QString& path : files) {
        const nyFactorCache::FileStamp s = nyFactorCache::stampOf(path);
        stamp += QByteArray::number(s.exists ? s.size : -1) + " " +
                 QByteArray::number(s.modifiedNs) + " " + QByteArray::number(s.inode) + " " +
                 QByteArray::number(s.device) + " " + path.toLocal8Bit() + "\r\n";
    }
    return stamp;
}

namespace {

// Every cache file derived from the matrices of net g: the initial factors of its primal,
// dual and relative problems, the dual and relative Hessians and the flexibility caches.
QStringList derivedCacheFiles(int g, bool threeD, int blockCount)
{
    QStringList files;
    for (const char* role : {"_init_chol_", "_init_ichol_"}) {
        const QString path = nyQuadraticProblem::cacheFilePath(role, g, threeD);
        files << path << path + "dual_" << path + "rel_";
    }
    const QString prefix = nyQuadraticProblem::matrixPathPrefix(threeD);
    const QString tag = QString::number(g) + "_";
    files << prefix + "dual_matr_" + tag << prefix + "rel_matr_" + tag
          << prefix + "rel_matr_" + tag + "1_";
    for (int k = 0; k < blockCount; ++k)
        files << flexibilityCachePath(k, g, threeD);
    return files;
}

} // namespace

bool discardStaleCaches(int netIndex, bool threeD, int blockCount, const QByteArray& stamp)
{
    const QString stampPath = cacheStampPath(netIndex, threeD);
    QFile stored(stampPath);
    if (openRegularFile(stored) && stored.readAll() == stamp)
        return true;
    stored.close();
    for (const QString& path : derivedCacheFiles(netIndex, threeD, blockCount))
        QFile::remove(path);
    // By its path: a file opened on its descriptor has no name of its own.
    QFile::remove(stampPath);
    return false;
}

bool writeCacheStamp(int netIndex, bool threeD, const QByteArray& stamp)
{
    nyQuadraticProblem::cacheFolder(true);
    return writeFileAtomically(cacheStampPath(netIndex, threeD), stamp);
}

namespace {

// The listed flexibility file: n n + 1 float64 values (up to 7 further bytes ignored).
bool readListedFlexibility(const QString& path, nyDenseMatrix& m)
{
    QFile file(path);
    const qint64 nn = qint64(m.rows) * m.rows;
    if (path.isEmpty() || !openRegularFile(file) || file.size() / 8 != nn + 1)
        return false;
    return readDoubles(file, m.data.data(), nn);
}

// The cache: exactly n n float64 values; a cache of another length is not used.
bool readCachedFlexibility(const QString& path, nyDenseMatrix& m)
{
    QFile file(path);
    const qint64 nn = qint64(m.rows) * m.rows;
    if (!openRegularFile(file) || file.size() != nn * 8)
        return false;
    nyMatrixStore values(static_cast<size_t>(nn));
    if (!readDoubles(file, values.data(), nn))
        return false;
    m.data.swap(values);
    return true;
}

// Relative tolerance of the probe K F x = x: an inverse computed in double precision of any
// stiffness the factorisation accepts meets it by orders of magnitude; a damaged or foreign
// block misses it by about 1.
constexpr double flexibilityProbeTolerance = 1e-4;

// True when F holds finite values only and is the inverse of the stiffness block K (lower
// triangle read, as the factorisation reads it): K (F x) = x for a fixed probe vector x of
// entries of both signs and several sizes, to flexibilityProbeTolerance of the largest |x_i|.
// O(n^2), against the O(n^3) inversion it can spare.
bool flexibilityInvertsStiffness(const nyDenseMatrix& F, const nyDenseMatrix& K, int n)
{
    if (F.rows < n || F.cols < n || K.rows < n || K.cols < n)
        return false;
    for (const double v : F.data)
        if (!std::isfinite(v))
            return false;
    const size_t count = size_t(n);
    std::vector<double> x(count), y(count, 0.0);
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        x[size_t(i)] = (i % 3 == 1 ? -1.0 : 1.0) * (1.0 + double((i * 7) % 11) / 11.0);
        largest = std::max(largest, std::fabs(x[size_t(i)]));
    }
    // y = F x, by full rows as the dual form's Hessian reads them.
    for (int i = 0; i < n; ++i) {
        const double* row = F.row(i);
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
            sum += row[j] * x[size_t(j)];
        y[size_t(i)] = sum;
    }
    // K y against x, K symmetric from its lower triangle.
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
            sum += (j <= i ? K.at(i, j) : K.at(j, i)) * y[size_t(j)];
        if (!(std::fabs(sum - x[size_t(i)]) <= flexibilityProbeTolerance * largest))
            return false;
    }
    return true;
}

bool writeCachedFlexibility(const QString& path, const nyDenseMatrix& m)
{
    nyAtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qint64 nn = qint64(m.rows) * m.rows;
    const qint64 chunk = (nn + flexibilityChunks - 1) / flexibilityChunks;
    QByteArray bytes;
    for (qint64 start = 0; start < nn; start += chunk) {
        const qint64 count = std::min(chunk, nn - start);
        bytes.resize(int(count * 8));
        for (qint64 i = 0; i < count; ++i)
            qToLittleEndian(m.data[size_t(start + i)], bytes.data() + i * 8);
        if (file.write(bytes) != bytes.size())
            return false;
    }
    return file.commit();
}

} // namespace

std::vector<nyDenseMatrix*> netFlexibilityMatrices(const nyQuadraticProblem& problem, int first,
                                                   const QStringList& files, bool& ok,
                                                   QStringList* unreadListed)
{
    ok = true;
    std::vector<nyDenseMatrix*> result;
    const int g = problem.m_netIndex;
    for (int k = 0; k < int(problem.m_blocks.size()); ++k) {
        const int n = problem.m_blockSizes.at(size_t(k));
        std::unique_ptr<nyDenseMatrix> m(new nyDenseMatrix(n, n));
        const QString listed = files.isEmpty() ? QString() : files.value(first + k);
        const QString cache = flexibilityCachePath(k, g, problem.m_threeD);
        const nyDenseMatrix& stiffness = *problem.m_blocks[size_t(k)];
        // A listed or cached block of the right length is taken only when it is what it claims
        // to be, the inverse of the stiffness block; otherwise it is computed.
        const bool listedRead =
            readListedFlexibility(listed, *m) && flexibilityInvertsStiffness(*m, stiffness, n);
        if (!listedRead && !listed.isEmpty() && unreadListed)
            unreadListed->append(listed);
        if (!listedRead &&
            !(readCachedFlexibility(cache, *m) && flexibilityInvertsStiffness(*m, stiffness, n))) {
            nyAppLog::appendLine("File " + listed + "\r\n" +
                                 " contains not correct flexibility matrix, rigidity matrix is "
                                 "inversed");
            m.reset(new nyDenseMatrix(n, n));
            const int code = invertSpdMatrix(n, stiffness, *m);
            if (code != 0) {
                nyAppLog::appendLine(
                    QString("Rigidity matrix %1 of net %2 cannot be inversed (error %3); the "
                            "net has no dual or relative problem\r\n")
                        .arg(k)
                        .arg(g)
                        .arg(code));
                for (nyDenseMatrix* done : result)
                    delete done;
                ok = false;
                return {};
            }
            writeCachedFlexibility(cache, *m);
        }
        result.push_back(m.release());
    }
    return result;
}
