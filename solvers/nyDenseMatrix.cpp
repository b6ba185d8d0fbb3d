/*
 * Stores a dense or packed matrix as an 8-byte little-endian header (rows, then cols or -1 for a
 * packed factor) followed by every value as a little-endian float64. save and savePacked differ
 * only in that cols field and both go through write, which commits the atomic file only after
 * every byte is written. load never resizes: the matrix must already have the shape the file
 * describes, and the header and file length are checked against it before any value is read.
 */
#include "solvers/nyDenseMatrix.h"
#include "core/nyAtomicFile.h"
#include "core/nyTextFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Values are converted in chunks so that a large matrix needs no second full-size buffer.
constexpr size_t chunkValues = 8192;

void putInt32(char* out, int32_t value)
{
    qToLittleEndian<qint32>(value, out);
}

int32_t getInt32(const char* in)
{
    return qFromLittleEndian<qint32>(in);
}

// Each double's bit pattern goes through a quint64, so the bytes do not depend on host byte order;
// the buffer holds at most one chunk, and an empty store writes nothing and returns true.
bool writeValues(nyAtomicFile& file, const nyMatrixStore& values)
{
    std::vector<char> buffer(std::min(values.size(), chunkValues) * 8);
    for (size_t start = 0; start < values.size(); start += chunkValues) {
        const size_t count = std::min(chunkValues, values.size() - start);
        for (size_t k = 0; k < count; ++k) {
            quint64 bits;
            std::memcpy(&bits, &values[start + k], 8);
            qToLittleEndian<quint64>(bits, buffer.data() + 8 * k);
        }
        const qint64 bytes = qint64(count * 8);
        if (file.write(buffer.data(), bytes) != bytes)
            return false;
    }
    return true;
}

// Fills exactly values.size() doubles chunk by chunk; on a short read it returns false, and the
// chunks read before it stay written.
bool readValues(QFile& file, nyMatrixStore& values)
{
    std::vector<char> buffer(std::min(values.size(), chunkValues) * 8);
    for (size_t start = 0; start < values.size(); start += chunkValues) {
        const size_t count = std::min(chunkValues, values.size() - start);
        const qint64 bytes = qint64(count * 8);
        if (file.read(buffer.data(), bytes) != bytes)
            return false;
        for (size_t k = 0; k < count; ++k) {
            const quint64 bits = qFromLittleEndian<quint64>(buffer.data() + 8 * k);
            std::memcpy(&values[start + k], &bits, 8);
        }
    }
    return true;
}

} // namespace

// Either dimension zero or negative gives empty data, while rows and cols still keep the given
// values.
nyDenseMatrix::nyDenseMatrix(int rows, int cols)
    : rows(rows), cols(cols), data(rows > 0 && cols > 0 ? size_t(rows) * size_t(cols) : 0, 0.0)
{
}

nyDenseMatrix::~nyDenseMatrix() = default;

nyDenseMatrix nyDenseMatrix::packed(int n)
{
    nyDenseMatrix m;
    m.rows = n;
    m.cols = n;
    // A negative n would give a negative packedSize, so the count is clamped to zero; n = 3 gives
    // 9 values.
    m.data.assign(size_t(std::max<int64_t>(packedSize(n), 0)), 0.0);
    return m;
}

bool nyDenseMatrix::save(const QString& path, nyFileSync sync) const
{
    return write(path, cols, sync);
}

bool nyDenseMatrix::savePacked(const QString& path, nyFileSync sync) const
{
    return write(path, -1, sync);
}

bool nyDenseMatrix::write(const QString& path, int32_t colsField, nyFileSync sync) const
{
    nyAtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Deferred leaves out the sync to disk before commit.
    if (sync == nyFileSync::Deferred)
        file.skipSyncToDisk();
    char header[8];
    putInt32(header, rows);
    putInt32(header + 4, colsField);
    // Any short write cancels the atomic file instead of committing it.
    if (file.write(header, 8) != 8 || !writeValues(file, data)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool nyDenseMatrix::load(const QString& path)
{
    QFile file(path);
    if (!openRegularFile(file))
        return false;
    char header[8];
    if (file.read(header, 8) != 8)
        return false;
    const int32_t fileRows = getInt32(header);
    const int32_t fileCols = getInt32(header + 4);
    if (fileRows != rows || fileRows < 0)
        return false;
    // The header must describe exactly the values this matrix holds: a stale or foreign file
    // of another size would otherwise be taken for this matrix.
    int64_t expected;
    if (fileCols == -1) {
        expected = packedSize(fileRows);
    } else {
        if (fileCols != cols || fileCols < 0)
            return false;
        expected = int64_t(fileRows) * fileCols;
    }
    // For a packed file with rows 3, expected is 9, so the file must be exactly 8 + 72 = 80 bytes
    // long.
    if (expected != int64_t(data.size()) || file.size() != 8 + 8 * expected)
        return false;
    return readValues(file, data);
}
