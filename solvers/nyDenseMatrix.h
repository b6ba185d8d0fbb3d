#pragma once

#include "core/nyAtomicFile.h"
#include "solvers/nyLargePageAllocator.h"

#include <QString>
#include <cstdint>
#include <vector>

// A dense matrix of doubles in row-major order, entry (i, j) at data[i * cols + j]. The same
// record holds a packed lower-triangular Cholesky factor: rows = n and n(n+3)/2 values, row r
// starting at r(r+1)/2 (see nyBlockCholesky.h); cols then has no meaning.
//
// File form (little-endian, no magic): int32 rows, int32 cols (-1 for a packed factor), then
// every value of data as float64 in storage order.
class nyDenseMatrix
{
public:
    // A rows x cols matrix of zeros.
    explicit nyDenseMatrix(int rows = 0, int cols = 0);
    nyDenseMatrix(const nyDenseMatrix&) = default;
    nyDenseMatrix(nyDenseMatrix&&) noexcept = default;
    nyDenseMatrix& operator=(const nyDenseMatrix&) = default;
    nyDenseMatrix& operator=(nyDenseMatrix&&) noexcept = default;
    ~nyDenseMatrix();

    // A zero-filled packed factor of order n: rows = n, cols = n, packedSize(n) values.
    static nyDenseMatrix packed(int n);
    // Number of values of a packed factor of order n: n(n+3)/2.
    static int64_t packedSize(int n) { return int64_t(n) * (n + 3) / 2; }
    // Position of entry (r, j), j <= r, in a packed factor: r(r+1)/2 + j.
    static int64_t packedIndex(int r, int j) { return int64_t(r) * (r + 1) / 2 + j; }

    // Entry (i, j) of a full matrix.
    double& at(int i, int j) { return data[size_t(i) * size_t(cols) + size_t(j)]; }
    double at(int i, int j) const { return data[size_t(i) * size_t(cols) + size_t(j)]; }
    // First value of row i of a full matrix (the row is contiguous).
    double* row(int i) { return data.data() + size_t(i) * size_t(cols); }
    const double* row(int i) const { return data.data() + size_t(i) * size_t(cols); }

    // Writes the full-matrix file with rows and cols. The old file is replaced only once the
    // new one is complete (synced to disk first unless sync says otherwise). False when the
    // file cannot be written.
    bool save(const QString& path, nyFileSync sync = nyFileSync::ToDisk) const;
    // Writes the same layout with -1 in place of cols (a packed factor).
    bool savePacked(const QString& path, nyFileSync sync = nyFileSync::ToDisk) const;
    // Fills the already sized data from a file of this layout. The file is refused (false,
    // data unchanged) when it cannot be opened, when its header does not describe exactly the
    // values this matrix holds (rows equal, and cols equal for a full file or data holding
    // packedSize(rows) values for a packed one), or when its length differs from what the
    // header says.
    bool load(const QString& path);

    int32_t rows = 0;
    int32_t cols = 0;
    nyMatrixStore data;

private:
    bool write(const QString& path, int32_t colsField, nyFileSync sync) const;
};
