/*
 * Tests nyStlMesh reading binary and ASCII STL files written into a temporary folder by the
 * fixture. The return codes seen here are 0 for success, 1 for a file that cannot be opened and 4
 * for a format error. A failed read keeps the facets from before the bad record or line. A binary
 * read copies the header once 80 bytes are available. Each successful read replaces the facets,
 * but the bounding box grows across reads, so the expected boxes depend on which reads came
 * earlier in the same test.
 */
#include "core/nyStlMesh.h"
#include "nyLogCapture.h"
#include "nyTestBytes.h"
#include "nyTestDir.h"

#include <QtEndian>
#include <limits>
#include <gtest/gtest.h>

namespace {

using nyTestBytes::putFloat;

// Mirrors one binary record: three normal floats, nine corner floats and a 16-bit attribute.
// binaryStl writes it field by field, so each record takes 50 bytes and no struct padding reaches
// the file.
struct Triangle
{
    float normal[3];
    float vertices[3][3];
    quint16 attribute;
};

// A binary STL file: header beginning with magic, the count as stored, the given records.
QByteArray binaryStl(const QByteArray& magic, qint32 count, const QVector<Triangle>& triangles)
{
    QByteArray out = magic;
    // Pads the header to 80 bytes, so magic must not be longer than 80.
    out.append(80 - magic.size(), 'x');
    char bytes[4];
    // The count is written as given, so it can differ from the number of records and produce a
    // damaged file on purpose.
    qToLittleEndian(count, bytes);
    out.append(bytes, 4);
    for (const Triangle& t : triangles) {
        for (float v : t.normal)
            putFloat(out, v);
        for (const auto& vertex : t.vertices)
            for (float v : vertex)
                putFloat(out, v);
        char word[2];
        qToLittleEndian(t.attribute, word);
        out.append(word, 2);
    }
    return out;
}

// Triangle i of a strip: distinct coordinates per facet and a varying attribute word.
Triangle stripTriangle(int i)
{
    const float x = float(i);
    // Corner x runs from i to i+1, y from 0 to 2 and z from -1 to 0.25. A strip of n facets
    // therefore has the box (0,0,-1)-(n,2,0.25). The first facet gets a distinct attribute word,
    // and later facets alternate between 0 and 1.
    return Triangle{{0.0f, 0.0f, 1.0f},
                    {{x, 0.0f, -1.0f}, {x + 1.0f, 0.5f, 0.0f}, {x, 2.0f, 0.25f}},
                    quint16(i == 0 ? 0xBEEF : i % 2)};
}

QVector<Triangle> strip(int count)
{
    QVector<Triangle> out;
    for (int i = 0; i < count; ++i)
        out.append(stripTriangle(i));
    return out;
}

void expectVector(const nyV3d& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

void expectBox(const nyBoundingBox& b, float minX, float minY, float minZ, float maxX, float maxY,
               float maxZ)
{
    EXPECT_FLOAT_EQ(b.minX, minX);
    EXPECT_FLOAT_EQ(b.minY, minY);
    EXPECT_FLOAT_EQ(b.minZ, minZ);
    EXPECT_FLOAT_EQ(b.maxX, maxX);
    EXPECT_FLOAT_EQ(b.maxY, maxY);
    EXPECT_FLOAT_EQ(b.maxZ, maxZ);
}

bool boxIsEmpty(const nyBoundingBox& b)
{
    // A box that has taken no point keeps every min above 3e38 and every max below -3e38, which
    // lies near the limits of the float range.
    return b.minX > 3e38f && b.minY > 3e38f && b.minZ > 3e38f && b.maxX < -3e38f &&
           b.maxY < -3e38f && b.maxZ < -3e38f;
}

// The triangle (0,0,0), (1,0,0), (0,1,0) with normal (0,0,1) as an ASCII block, lines in CR LF.
QByteArray asciiBlock(const QByteArray& facetIndent = "  ")
{
    return facetIndent + "facet normal 0 0 1\r\n"
                         "    outer loop\r\n"
                         "      vertex 0 0 0\r\n"
                         "      vertex 1 0 0\r\n"
                         "      vertex 0 1 0\r\n"
                         "    endloop\r\n"
                         "  endfacet\r\n";
}

QByteArray asciiStl(const QByteArray& blocks)
{
    return "solid sample\r\n" + blocks + "endsolid sample\r\n";
}

class StlMeshTest : public ::testing::Test
{
protected:
    // Both helpers reuse one file name each, so every call overwrites the previous file before
    // reading it.
    int readBinary(const QByteArray& bytes)
    {
        EXPECT_TRUE(dir.write("mesh.stl", bytes));
        return mesh.readBinary(dir.file("mesh.stl"));
    }
    int readAscii(const QByteArray& bytes)
    {
        EXPECT_TRUE(dir.write("mesh_text.stl", bytes));
        return mesh.readAscii(dir.file("mesh_text.stl"));
    }

    nyTestDir dir;
    nyStlMesh mesh;
};

} // namespace

TEST_F(StlMeshTest, NewMeshIsEmptyWithZeroHeader)
{
    EXPECT_EQ(mesh.facetCount, 0);
    EXPECT_EQ(mesh.facets, nullptr);
    EXPECT_EQ(QByteArray(mesh.header, 80), QByteArray(80, '\0'));
    EXPECT_TRUE(boxIsEmpty(mesh.box));
}

TEST_F(StlMeshTest, BinaryWithEitherHeaderReadsEveryFieldExactly)
{
    for (const QByteArray& magic : {QByteArray("STLE"), QByteArray("STL ")}) {
        SCOPED_TRACE(magic.constData());
        mesh = nyStlMesh();
        const QByteArray file = binaryStl(magic, 24, strip(24));
        // 80 header bytes + 4 count bytes + 24 records of 50 bytes = 1284.
        ASSERT_EQ(file.size(), 1284);
        ASSERT_EQ(readBinary(file), 0);

        ASSERT_EQ(mesh.facetCount, 24);
        EXPECT_EQ(QByteArray(mesh.header, 80), file.left(80));
        for (int i = 0; i < 24; ++i) {
            const nyStlFacet& f = mesh.facets[i];
            const Triangle t = stripTriangle(i);
            expectVector(f.normal, 0.0f, 0.0f, 1.0f);
            for (int k = 0; k < 3; ++k) {
                expectVector(f.vertices[k], t.vertices[k][0], t.vertices[k][1], t.vertices[k][2]);
                expectVector(f.vertexNormals[k], 0.0f, 0.0f, 1.0f);
            }
            EXPECT_EQ(f.attribute, t.attribute);
        }
        // The last facet, i = 23, reaches x = 24. Every facet spans y 0 to 2 and z -1 to 0.25.
        expectBox(mesh.box, 0.0f, 0.0f, -1.0f, 24.0f, 2.0f, 0.25f);
    }
}

TEST_F(StlMeshTest, BinaryWithZeroCountGivesEmptyMesh)
{
    ASSERT_EQ(readBinary(binaryStl("STLE", 0, {})), 0);
    EXPECT_EQ(mesh.facetCount, 0);
    EXPECT_TRUE(boxIsEmpty(mesh.box));
}

TEST_F(StlMeshTest, BadBinaryFilesGiveFormatErrorAndKeepEarlierFacets)
{
    const QByteArray good = binaryStl("STLE", 3, strip(3));
    const QByteArray solidHeader = binaryStl("solid", 3, strip(3));
    const QByteArray overCounted = binaryStl("STL ", 4, strip(3));
    const QByteArray negativeCount = binaryStl("STL ", -1, strip(3));
    const QByteArray hugeCount = binaryStl("STL ", 0x7fffffff, strip(3));
    struct Case
    {
        const char* name;
        QByteArray bytes;
        // False only when the file is shorter than 80 bytes; the previous header then stays
        // untouched.
        bool headerCopied;
    };
    const Case cases[] = {
        {"header begins with solid", solidHeader, true},
        {"count one more than the records", overCounted, true},
        {"negative count", negativeCount, true},
        {"count far beyond the file", hugeCount, true},
        {"last record cut short", good.left(good.size() - 1), true},
        {"count cut short", good.left(82), true},
        {"header only", good.left(80), true},
        {"header cut short", good.left(79), false},
        {"empty file", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mesh.release();
        // Each case starts from a good two-facet mesh, so the check can show that a failed read
        // leaves those facets and not its own.
        ASSERT_EQ(readBinary(binaryStl("STLE", 2, strip(2))), 0);
        const QByteArray before(mesh.header, 80);
        EXPECT_EQ(readBinary(c.bytes), 4);
        // The earlier facets stay; the header is overwritten once the reader reaches it.
        EXPECT_EQ(mesh.facetCount, 2);
        // For i = 1 the second corner is (1+1, 0.5, 0).
        expectVector(mesh.facets[1].vertices[1], 2.0f, 0.5f, 0.0f);
        EXPECT_EQ(QByteArray(mesh.header, 80), c.headerCopied ? c.bytes.left(80) : before);
    }
}

TEST_F(StlMeshTest, EveryTruncationOfABinaryFileIsRejected)
{
    const QByteArray file = binaryStl("STL ", 3, strip(3));
    // No read in this loop succeeds before the full file, so there are no earlier facets to keep
    // and the count stays 0.
    for (int size = 0; size < file.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_EQ(readBinary(file.left(size)), 4);
        EXPECT_EQ(mesh.facetCount, 0);
    }
    EXPECT_EQ(readBinary(file), 0);
    EXPECT_EQ(mesh.facetCount, 3);
}

TEST_F(StlMeshTest, MissingFileGivesOneAndLeavesMeshUnchanged)
{
    ASSERT_EQ(readBinary(binaryStl("STLE", 2, strip(2))), 0);
    const QByteArray header(mesh.header, 80);
    EXPECT_EQ(mesh.readBinary(dir.file("missing.stl")), 1);
    EXPECT_EQ(mesh.readAscii(dir.file("missing_text.stl")), 1);
    // A folder path fails to open, just as a missing file does.
    EXPECT_EQ(mesh.readBinary(dir.path()), 1);
    EXPECT_EQ(mesh.facetCount, 2);
    EXPECT_EQ(QByteArray(mesh.header, 80), header);
}

TEST_F(StlMeshTest, AsciiSampleReadsOneFacet)
{
    nyStlMesh untouched;
    ASSERT_EQ(readAscii(asciiStl(asciiBlock())), 0);
    ASSERT_EQ(mesh.facetCount, 1);
    const nyStlFacet& f = mesh.facets[0];
    expectVector(f.normal, 0.0f, 0.0f, 1.0f);
    expectVector(f.vertices[0], 0.0f, 0.0f, 0.0f);
    expectVector(f.vertices[1], 1.0f, 0.0f, 0.0f);
    expectVector(f.vertices[2], 0.0f, 1.0f, 0.0f);
    for (const nyV3d& n : f.vertexNormals)
        expectVector(n, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(f.attribute, 0);
    // The box spans exactly the three corners, so z stays flat at 0.
    expectBox(mesh.box, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    // The ASCII reader leaves the header alone.
    EXPECT_EQ(QByteArray(mesh.header, 80), QByteArray(80, '\0'));
}

TEST_F(StlMeshTest, AsciiFacetLineNeedsExactlyTwoLeadingCharacters)
{
    // A single leading space shifts the facet keyword one place, and the first block is already
    // rejected.
    EXPECT_EQ(readAscii(asciiStl(asciiBlock(" "))), 4);
    EXPECT_EQ(mesh.facetCount, 0);
    EXPECT_EQ(mesh.facets, nullptr);
    EXPECT_TRUE(boxIsEmpty(mesh.box));

    // Any two characters will do.
    EXPECT_EQ(readAscii(asciiStl(asciiBlock("\tx"))), 0);
    EXPECT_EQ(mesh.facetCount, 1);
}

TEST_F(StlMeshTest, AsciiFormatErrorKeepsFacetsBeforeTheBadLineWithoutBox)
{
    // Only the third block is damaged, so the first two facets survive.
    const QByteArray text =
        asciiStl(asciiBlock() + asciiBlock() + asciiBlock().replace("facet", "facit"));
    EXPECT_EQ(readAscii(text), 4);
    EXPECT_EQ(mesh.facetCount, 2);
    expectVector(mesh.facets[1].vertices[1], 1.0f, 0.0f, 0.0f);
    // Neither the box nor the vertex normals are computed after a format error.
    EXPECT_TRUE(boxIsEmpty(mesh.box));
}

TEST_F(StlMeshTest, AsciiZeroByteIsAFormatErrorAndKeepsTheFacetsBefore)
{
    // A zero byte after a vertex's last number once read as the end of that number.
    QByteArray cut = asciiBlock();
    // The explicit size of 13 keeps the zero byte, which a string literal would otherwise drop.
    cut.replace("vertex 0 1 0", QByteArray("vertex 0 1 0\0", 13));
    EXPECT_EQ(readAscii(asciiStl(asciiBlock() + cut + asciiBlock())), 4);
    // Only the block before the damaged one is kept.
    EXPECT_EQ(mesh.facetCount, 1);
    // A file of line feeds alone holds no facet block.
    EXPECT_EQ(readAscii(QByteArray(4096, '\n')), 4);
    EXPECT_EQ(mesh.facetCount, 0);
    EXPECT_EQ(mesh.facets, nullptr);
}

TEST_F(StlMeshTest, AsciiNumbersAndSeparators)
{
    // The trailing abc leaves the normal's z at 0. The v line shows that a corner line is accepted
    // without the full vertex word, and that lines after the facet line need no particular indent.
    const QByteArray block = "  facet normal  1.5e+000   -2.25 abc\r\n"
                             "outer loop\r\n"
                             "vertex 1e1 2 3\r\n"
                             "   v   4 5 6 \r\n"
                             "vertex -0.5 +7 8.\r\n"
                             "endloop\r\n"
                             "endfacet\r\n";
    ASSERT_EQ(readAscii(asciiStl(block)), 0);
    ASSERT_EQ(mesh.facetCount, 1);
    const nyStlFacet& f = mesh.facets[0];
    expectVector(f.normal, 1.5f, -2.25f, 0.0f);
    expectVector(f.vertices[0], 10.0f, 2.0f, 3.0f);
    expectVector(f.vertices[1], 4.0f, 5.0f, 6.0f);
    expectVector(f.vertices[2], -0.5f, 7.0f, 8.0f);
}

TEST_F(StlMeshTest, AsciiWithLineFeedsAloneOrCarriageReturnsAloneIsRead)
{
    for (const char* end : {"\n", "\r"}) {
        SCOPED_TRACE(end[0] == '\n' ? "LF" : "CR");
        QByteArray text = asciiStl(asciiBlock() + asciiBlock());
        text.replace("\r\n", end);
        ASSERT_EQ(readAscii(text), 0);
        EXPECT_EQ(mesh.facetCount, 2);
        expectBox(mesh.box, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    }
}

TEST_F(StlMeshTest, EveryTruncationOfAnAsciiFileIsRejected)
{
    const QByteArray blocks = asciiBlock() + asciiBlock();
    const QByteArray text = asciiStl(blocks);
    // 14 bytes of solid line + 123 bytes of block = 137. The first block's final LF sits at offset
    // 136.
    const int firstBlockEnd = int(QByteArray("solid sample\r\n").size() + asciiBlock().size());
    const int endsolidStart = text.indexOf("endsolid");
    // endsolidStart is 14 + 2 × 123 = 260. Prefixes up to 267 bytes end before the eighth
    // character of endsolid.
    for (int size = 0; size < endsolidStart + 8; ++size) {
        SCOPED_TRACE(size);
        EXPECT_EQ(readAscii(text.left(size)), 4);
        // Only whole blocks are kept; the CR of a block's last CR LF already ends its line.
        const int wholeBlocks =
            size >= endsolidStart - 1 ? 2 : (size >= firstBlockEnd - 1 ? 1 : 0);
        EXPECT_EQ(mesh.facetCount, wholeBlocks);
    }
    // The closing line needs only its first eight characters.
    EXPECT_EQ(readAscii(text.left(endsolidStart + 8)), 0);
    EXPECT_EQ(mesh.facetCount, 2);
}

TEST_F(StlMeshTest, LaterReadsReplaceFacetsAndExtendTheBox)
{
    ASSERT_EQ(readBinary(binaryStl("STLE", 2, strip(2))), 0);
    expectBox(mesh.box, 0.0f, 0.0f, -1.0f, 2.0f, 2.0f, 0.25f);

    // Moving a corner to (0,5,3) lifts the box maxima beyond the first read. The minimum z of -1
    // comes from the earlier binary mesh.
    QByteArray far = asciiStl(asciiBlock());
    far.replace("vertex 0 1 0", "vertex 0 5 3");
    ASSERT_EQ(readAscii(far), 0);
    EXPECT_EQ(mesh.facetCount, 1);
    expectBox(mesh.box, 0.0f, 0.0f, -1.0f, 2.0f, 5.0f, 3.0f);

    mesh.release();
    EXPECT_EQ(mesh.facetCount, 0);
    EXPECT_EQ(mesh.facets, nullptr);
    // A second release on an empty mesh is harmless and leaves the count at 0.
    mesh.release();
    EXPECT_EQ(mesh.facetCount, 0);
}

// A number that is no finite float (nan, inf, beyond the float range) is a damaged mesh, never
// a corner at 0 or at infinity: the file is refused as a format error naming the line, and the
// facets before it stay as after any format error. An underflow reads as 0.
TEST_F(StlMeshTest, AsciiNumbersThatAreNoFiniteFloatAreRefusedNamingTheLine)
{
    for (const char* place : {"facet normal 0 0 1", "vertex 1 0 0"}) {
        for (const char* bad : {"1e39", "-3.5e38", "1e400", "-1e999", "nan", "-inf", "Infinity"}) {
            SCOPED_TRACE(std::string(place) + " " + bad);
            QByteArray line = place;
            // Swaps the line's last 0 for the bad text: the y component in the normal line, the z
            // component in the vertex line.
            line.replace(line.lastIndexOf('0'), 1, bad);
            QByteArray damaged = asciiBlock();
            ASSERT_TRUE(damaged.contains(place));
            damaged.replace(place, line);
            nyLogCapture log;
            EXPECT_EQ(readAscii(asciiStl(asciiBlock() + damaged + asciiBlock())), 4);
            // The first block, read before the damaged one, is kept.
            EXPECT_EQ(mesh.facetCount, 1);
            EXPECT_EQ(log.lines(),
                      QStringList("Format error: number out of range in " +
                                  dir.file("mesh_text.stl") + ", line \"" +
                                  QString::fromLatin1(line) + "\""));
        }
    }
    nyLogCapture log;
    QByteArray edge = asciiBlock();
    // The largest float is accepted as it stands, and both tiny values underflow to 0 without a
    // log line.
    edge.replace("vertex 1 0 0", "vertex 3.4028234e38 1e-400 -1e-60");
    ASSERT_EQ(readAscii(asciiStl(edge)), 0);
    expectVector(mesh.facets[0].vertices[1], 3.4028234e38f, 0.0f, 0.0f);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(StlMeshTest, BinaryCornersThatAreNotFiniteAreRefusedNamingTheFacet)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float bad : {nan, inf, -inf}) {
        SCOPED_TRACE(bad);
        ASSERT_EQ(readBinary(binaryStl("STLE", 2, strip(2))), 0);
        QVector<Triangle> damaged = strip(3);
        // Damages the second record, which the message names as facet 2 because it counts from 1.
        damaged[1].vertices[2][1] = bad;
        nyLogCapture log;
        EXPECT_EQ(readBinary(binaryStl("STLE", 3, damaged)), 4);
        // Nothing is replaced: the earlier mesh stays.
        EXPECT_EQ(mesh.facetCount, 2);
        EXPECT_EQ(log.lines(), QStringList("Format error: corner not finite in " +
                                           dir.file("mesh.stl") + ", facet 2"));
    }
    // A facet normal is only drawn: one that is not finite, as some exporters write for a
    // degenerate facet, keeps the mesh readable.
    QVector<Triangle> odd = strip(2);
    // A non-finite normal alone does not make the read fail.
    odd[0].normal[0] = nan;
    EXPECT_EQ(readBinary(binaryStl("STLE", 2, odd)), 0);
}
