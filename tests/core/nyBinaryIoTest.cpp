/*
 * Tests the nyBinaryIo functions that read and write little-endian values through a QIODevice.
 * Texts are stored as an int32 length, then the bytes, then a zero byte. Reads that run short, and
 * lengths or counts that don't fit the remaining bytes, return false and leave the output
 * unchanged. Writes report false when the device takes fewer bytes than asked.
 */
#include "core/nyBinaryIo.h"
#include "nyLimitedDevice.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <limits>

using namespace nyBinaryIo;

namespace {

// A read buffer over fixed bytes.
struct Reader
{
    // Declared before buffer, so it is built first; buffer keeps its address, so it must outlive
    // buffer.
    QByteArray bytes;
    QBuffer buffer;
    explicit Reader(const QByteArray& data) : bytes(data), buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
    }
};

} // namespace

TEST(nyBinaryIoTest, WritesLittleEndianBytes)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writeByte(&buffer, 0xab));
    // -2 in two's complement, low byte first, gives fe ff ff ff; 0xffaaaa1f gives 1f aa aa ff.
    EXPECT_TRUE(writeInt32(&buffer, -2));
    EXPECT_TRUE(writeUInt32(&buffer, 0xffaaaa1fu));
    EXPECT_TRUE(writeFloat(&buffer, 1.0f));
    EXPECT_TRUE(writeDouble(&buffer, -2.0));
    // Two Latin-1 characters give length 02000000, bytes 41 e9 and the zero byte.
    EXPECT_TRUE(writeLatin1(&buffer, QString::fromLatin1("A\xe9")));
    // An empty text still takes five bytes: a zero length and the terminating zero.
    EXPECT_TRUE(writeText(&buffer, QByteArray()));
    const QByteArray expected = QByteArray::fromHex("ab"
                                                    "feffffff"
                                                    "1faaaaff"
                                                    "0000803f"
                                                    "00000000000000c0"
                                                    "0200000041e900"
                                                    "0000000000");
    EXPECT_EQ(buffer.data().toHex(), expected.toHex());
}

TEST(nyBinaryIoTest, ReadsBackWhatWasWritten)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Extreme values, the smallest int32 and a float near its maximum, must come back bit for bit.
    writeInt32(&out, std::numeric_limits<qint32>::min());
    writeFloat(&out, 3.4e38f);
    writeDouble(&out, 1e-300);
    writeV3d(&out, nyV3d{1.5f, -2.0f, 0.25f});
    writeLatin1(&out, QString::fromLatin1("name \xfc"));
    writeInt32(&out, 7);
    writeInt32(&out, -8);

    Reader in(out.data());
    qint32 i = 0;
    float f = 0;
    double d = 0;
    nyV3d v{0, 0, 0};
    QString text;
    QVector<int> ints;
    ASSERT_TRUE(readInt32(&in.buffer, i));
    ASSERT_TRUE(readFloat(&in.buffer, f));
    ASSERT_TRUE(readDouble(&in.buffer, d));
    ASSERT_TRUE(readV3d(&in.buffer, v));
    ASSERT_TRUE(readLatin1(&in.buffer, text));
    // Reads the last two int32s, 7 and -8, into ints.
    ASSERT_TRUE(readInt32s(&in.buffer, 2, ints));
    EXPECT_EQ(i, std::numeric_limits<qint32>::min());
    EXPECT_EQ(f, 3.4e38f);
    EXPECT_EQ(d, 1e-300);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 0.25f);
    EXPECT_EQ(text, QString::fromLatin1("name \xfc"));
    EXPECT_EQ(ints, QVector<int>({7, -8}));
    // Zero remaining bytes shows the reads used exactly what was written.
    EXPECT_EQ(remaining(&in.buffer), 0);
}

TEST(nyBinaryIoTest, ShortReadsFailAndLeaveTheValue)
{
    Reader in(QByteArray::fromHex("010203"));
    qint32 i = 42;
    EXPECT_FALSE(readInt32(&in.buffer, i));
    EXPECT_EQ(i, 42);

    Reader in2(QByteArray::fromHex("0000803f00000040"));
    nyV3d v{9, 9, 9};
    // Only two of the three floats are present; x stays 9, so the read is all or nothing.
    EXPECT_FALSE(readV3d(&in2.buffer, v));
    EXPECT_EQ(v.x, 9.0f);

    // Braces are used because Reader in3(QByteArray()) would declare a function.
    Reader in3{QByteArray()};
    quint8 b = 5;
    EXPECT_FALSE(readByte(&in3.buffer, b));
    EXPECT_EQ(b, 5);
}

TEST(nyBinaryIoTest, RefusesBadLengthsAndCounts)
{
    struct Case
    {
        const char* hex;
        const char* what;
    };
    const Case texts[] = {
        {"ffffffff41", "negative length"},
        {"ffffff7f41", "length of 2^31 - 1"},
        {"0200000041", "text shorter than its length"},
        {"020000004142", "terminating byte missing"},
        {"0000", "length cut short"},
    };
    for (const Case& c : texts) {
        Reader in(QByteArray::fromHex(c.hex));
        QByteArray bytes("kept");
        EXPECT_FALSE(readText(&in.buffer, bytes)) << c.what;
        EXPECT_EQ(bytes, QByteArray("kept")) << c.what;
    }
    // An empty text is its length and the zero byte.
    Reader empty(QByteArray::fromHex("0000000000"));
    QByteArray bytes("kept");
    EXPECT_TRUE(readText(&empty.buffer, bytes));
    EXPECT_TRUE(bytes.isEmpty());

    // Eight zero bytes: room for two int32s, one double or two floats.
    Reader in(QByteArray(8, '\0'));
    QVector<int> ints{1};
    QVector<double> doubles{1.0};
    QVector<float> floats{1.0f};
    // A negative count is refused, and three int32s need 12 bytes where only 8 exist.
    EXPECT_FALSE(readInt32s(&in.buffer, -1, ints));
    EXPECT_FALSE(readInt32s(&in.buffer, 3, ints));
    EXPECT_FALSE(readDoubles(&in.buffer, 2, doubles));
    // The largest qint64 count, whose byte size cannot fit, is refused as well.
    EXPECT_FALSE(readFloats(&in.buffer, std::numeric_limits<qint64>::max(), floats));
    EXPECT_EQ(ints, QVector<int>({1}));
    EXPECT_EQ(doubles, QVector<double>({1.0}));
    EXPECT_EQ(floats, QVector<float>({1.0f}));
    // The vector is replaced, not appended to, and this read uses all eight bytes.
    EXPECT_TRUE(readDoubles(&in.buffer, 1, doubles));
    EXPECT_EQ(doubles, QVector<double>({0.0}));

    // Zero elements always fit, but after the double nothing is left for one 4-byte element.
    EXPECT_TRUE(fits(&in.buffer, 0, 4));
    EXPECT_FALSE(fits(&in.buffer, 1, 4));
    EXPECT_FALSE(fits(&in.buffer, -1, 0));
}

TEST(nyBinaryIoTest, ShortWritesAreReported)
{
    // The device takes six bytes: the int32 uses four, so the float's four do not fit.
    nyLimitedDevice device(6);
    EXPECT_TRUE(writeInt32(&device, 1));
    EXPECT_FALSE(writeFloat(&device, 2.0f));
    EXPECT_FALSE(writeInt32(&device, 3));
    EXPECT_FALSE(writeLatin1(nullptr, "x"));

    // The text's zero byte counts: a device with room for the length and the text alone fails.
    nyLimitedDevice textDevice(5);
    EXPECT_FALSE(writeText(&textDevice, "A"));
}
