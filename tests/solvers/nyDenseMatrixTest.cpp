/*
 * Tests the dense matrix type's row-major storage and its binary file format. A file is an 8-byte
 * little-endian header (rows, then columns, with -1 columns marking packed storage) followed by
 * each value's 64-bit pattern, also little-endian. The header and values helpers build the
 * expected bytes separately from the save code, so saved output and load input are both checked
 * byte for byte. Load must refuse a file whose header or length does not match the matrix's own
 * shape, and must then leave its data untouched.
 */
#include "solvers/nyDenseMatrix.h"
#include "nyTestDir.h"

#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Rows go at offset 0 and columns at offset 4, each as a little-endian 32-bit integer; header(3,
// -1), for example, is the header of a packed file of order 3.
QByteArray header(qint32 rows, qint32 cols)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<qint32>(rows, bytes.data());
    qToLittleEndian<qint32>(cols, bytes.data() + 4);
    return bytes;
}

QByteArray values(const std::vector<double>& v)
{
    QByteArray bytes(int(v.size() * 8), '\0');
    for (size_t k = 0; k < v.size(); ++k) {
        quint64 bits;
        // memcpy copies the double's exact bits, so the expected bytes are the same as a save
        // would write, even for values such as 1e-300.
        std::memcpy(&bits, &v[k], 8);
        qToLittleEndian<quint64>(bits, bytes.data() + 8 * k);
    }
    return bytes;
}

} // namespace

TEST(DenseMatrix, IsCreatedZeroFilled)
{
    nyDenseMatrix m(3, 4);
    EXPECT_EQ(m.rows, 3);
    EXPECT_EQ(m.cols, 4);
    EXPECT_EQ(m.data, std::vector<double>(12, 0.0));
    // Row-major: in a 3 x 4 matrix, entry (1, 2) sits at 1 * 4 + 2 = 6, and row 2 starts at 2 * 4
    // = 8.
    m.at(1, 2) = 5.0;
    EXPECT_EQ(m.data[6], 5.0);
    EXPECT_EQ(m.row(2), m.data.data() + 8);

    const nyDenseMatrix p = nyDenseMatrix::packed(3);
    EXPECT_EQ(p.rows, 3);
    EXPECT_EQ(p.data, std::vector<double>(9, 0.0));
    // Rows of the lower triangle are stored one after another: rows 0 and 1 hold 1 + 2 = 3
    // entries, so (2, 1) is at 3 + 1 = 4.
    EXPECT_EQ(nyDenseMatrix::packedIndex(2, 1), 4);
}

TEST(DenseMatrix, FullFileIsHeaderThenRowMajorValues)
{
    nyTestDir dir;
    nyDenseMatrix m(2, 3);
    m.data = {1.5, -2.0, 3.25, 0.0, 1e-300, -7.0};
    ASSERT_TRUE(m.save(dir.file("m.bin")));
    EXPECT_EQ(dir.read("m.bin"), header(2, 3) + values(m.data));

    nyDenseMatrix back(2, 3);
    ASSERT_TRUE(back.load(dir.file("m.bin")));
    EXPECT_EQ(back.data, m.data);
}

TEST(DenseMatrix, PackedFileHasMinusOneAsColumns)
{
    nyTestDir dir;
    nyDenseMatrix p = nyDenseMatrix::packed(3);
    for (size_t k = 0; k < p.data.size(); ++k)
        p.data[k] = double(k) + 0.5;
    ASSERT_TRUE(p.savePacked(dir.file("p.bin")));
    const QByteArray bytes = dir.read("p.bin");
    // The 8 header bytes plus nine 8-byte values give 80 bytes.
    EXPECT_EQ(bytes.size(), 8 + 8 * 9);
    EXPECT_EQ(bytes, header(3, -1) + values(p.data));

    nyDenseMatrix back = nyDenseMatrix::packed(3);
    ASSERT_TRUE(back.load(dir.file("p.bin")));
    EXPECT_EQ(back.data, p.data);
}

TEST(DenseMatrix, EmptyMatrixSavesEightBytes)
{
    nyTestDir dir;
    nyDenseMatrix m(0, 0);
    ASSERT_TRUE(m.save(dir.file("e.bin")));
    EXPECT_EQ(dir.read("e.bin"), header(0, 0));
    nyDenseMatrix back(0, 0);
    EXPECT_TRUE(back.load(dir.file("e.bin")));
    EXPECT_TRUE(back.data.empty());
}

TEST(DenseMatrix, MalformedFilesAreRefusedAndLeaveTheMatrixUnchanged)
{
    nyTestDir dir;
    const std::vector<double> four = {1, 2, 3, 4};
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // The swapped case holds exactly four values, so load must compare the header's rows and
    // columns with the matrix's own, not just the count of values.
    const Case cases[] = {
        {"header 5 x 5 for a 2 x 2 matrix", header(5, 5) + values(std::vector<double>(25, 9.0))},
        {"header 5 x 5 cut after four values", header(5, 5) + values(four)},
        {"rows and columns swapped", header(1, 4) + values(four)},
        {"shorter than its header", header(2, 2) + values({1, 2, 3})},
        {"longer than its header", header(2, 2) + values({1, 2, 3, 4, 5})},
        {"half a value missing", header(2, 2) + values(four).left(28)},
        {"packed header for a full matrix", header(2, -1) + values({1, 2, 3, 4, 5})},
        {"negative size", header(-2, -2) + values(four)},
        {"no header", QByteArray("\x02\0\0\0", 4)},
        {"empty file", QByteArray()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(dir.write("bad.bin", c.bytes));
        nyDenseMatrix m(2, 2);
        m.data = {7, 7, 7, 7};
        EXPECT_FALSE(m.load(dir.file("bad.bin"))) << c.what;
        // A refused file must not overwrite any value partway through.
        EXPECT_EQ(m.data, std::vector<double>(4, 7.0)) << c.what;
    }
    // A packed factor refuses a full file of the same number of values.
    ASSERT_TRUE(dir.write("full.bin", header(1, 2) + values({1, 2})));
    nyDenseMatrix p = nyDenseMatrix::packed(1);
    EXPECT_FALSE(p.load(dir.file("full.bin")));
}

TEST(DenseMatrix, UnopenableFilesReportFailure)
{
    nyTestDir dir;
    nyDenseMatrix m(1, 1);
    m.data = {3.0};
    EXPECT_FALSE(m.load(dir.file("missing.bin")));
    EXPECT_EQ(m.data[0], 3.0);
    EXPECT_FALSE(m.save(dir.file("no/such/folder/m.bin")));
    // path() names the directory itself, which cannot be opened as a file for writing.
    EXPECT_FALSE(m.savePacked(dir.path()));
}
