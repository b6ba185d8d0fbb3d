/*
 * Implements the little-endian records of the header on any QIODevice. Every reader and writer
 * ends in writeBytes or readBytes, which count a call as done only when the device moved exactly
 * the bytes asked. Multi-byte values pass through writeLittle and readLittle, which convert
 * through a stack buffer of sizeof(T) bytes. Readers fill a local first and assign the output only
 * after every read succeeded. readText and readArray ask fits() before they allocate, so a corrupt
 * count is refused before any buffer of that size exists.
 */
#include "core/nyBinaryIo.h"

#include <QIODevice>
#include <QtEndian>

#include <limits>

namespace nyBinaryIo {

namespace {

// A null device, a write returning -1 and a short write all fail the call alike.
bool writeBytes(QIODevice* device, const char* data, qint64 size)
{
    return device && device->write(data, size) == size;
}

// A read returning -1 or fewer bytes, as at end of file, fails the call; bytes already consumed
// stay consumed.
bool readBytes(QIODevice* device, char* data, qint64 size)
{
    return device && device->read(data, size) == size;
}

template <typename T> bool writeLittle(QIODevice* device, T value)
{
    // The bytes come out in little-endian order whatever the host order: qint32 1 becomes 01 00 00
    // 00.
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    return writeBytes(device, bytes, sizeof(T));
}

template <typename T> bool readLittle(QIODevice* device, T& value)
{
    char bytes[sizeof(T)];
    if (!readBytes(device, bytes, sizeof(T)))
        return false;
    // Assigned only after the full read, so value keeps its old content on failure.
    value = qFromLittleEndian<T>(bytes);
    return true;
}

// Reads count items of T into values, all or nothing.
template <typename T, typename Out>
bool readArray(QIODevice* device, qint64 count, QVector<Out>& values)
{
    // Refuses a negative count, more bytes than remain, and counts beyond int, since the vector is
    // sized by int; for example 10 floats with 30 bytes left fail, as 30 / 4 = 7 < 10.
    if (!fits(device, count, qint64(sizeof(T))) || count > std::numeric_limits<int>::max())
        return false;
    QByteArray bytes(int(count * qint64(sizeof(T))), Qt::Uninitialized);
    if (!readBytes(device, bytes.data(), bytes.size()))
        return false;
    // Items are decoded into a fresh vector from the byte copy, and values is replaced only at the
    // end.
    QVector<Out> items(static_cast<int>(count));
    for (int i = 0; i < items.size(); ++i)
        items[i] = Out(qFromLittleEndian<T>(bytes.constData() + qint64(i) * qint64(sizeof(T))));
    values = items;
    return true;
}

} // namespace

qint64 remaining(QIODevice* device)
{
    if (!device)
        return 0;
    if (device->isSequential())
        return device->bytesAvailable();
    // qMax keeps a position past the end from giving a negative count.
    return qMax<qint64>(0, device->size() - device->pos());
}

bool fits(QIODevice* device, qint64 count, qint64 bytesEach)
{
    if (count < 0 || bytesEach < 0)
        return false;
    // Dividing instead of multiplying keeps the check free of overflow: count 3 of 4 bytes with 10
    // left gives 10 / 4 = 2 and fails; items of zero bytes fit for any non-negative count.
    const qint64 left = remaining(device);
    // count * bytesEach <= left without overflow
    return bytesEach == 0 || count <= left / bytesEach;
}

bool writeByte(QIODevice* device, quint8 value)
{
    const char byte = char(value);
    return writeBytes(device, &byte, 1);
}

bool writeInt32(QIODevice* device, qint32 value)
{
    return writeLittle(device, value);
}

bool writeUInt32(QIODevice* device, quint32 value)
{
    return writeLittle(device, value);
}

bool writeFloat(QIODevice* device, float value)
{
    return writeLittle(device, value);
}

bool writeDouble(QIODevice* device, double value)
{
    return writeLittle(device, value);
}

// Stops at the first failed coordinate, so a failure may leave x, or x and y, already written.
bool writeV3d(QIODevice* device, const nyV3d& value)
{
    return writeFloat(device, value.x) && writeFloat(device, value.y) &&
           writeFloat(device, value.z);
}

// An empty array writes length 0 and the zero byte: five bytes in all.
bool writeText(QIODevice* device, const QByteArray& bytes)
{
    // constData() is zero-terminated, so the terminating byte comes with the text.
    return writeInt32(device, bytes.size()) &&
           writeBytes(device, bytes.constData(), bytes.size() + 1);
}

bool writeLatin1(QIODevice* device, const QString& text)
{
    return writeText(device, text.toLatin1());
}

bool readByte(QIODevice* device, quint8& value)
{
    char byte = 0;
    if (!readBytes(device, &byte, 1))
        return false;
    value = quint8(byte);
    return true;
}

bool readInt32(QIODevice* device, qint32& value)
{
    return readLittle(device, value);
}

bool readUInt32(QIODevice* device, quint32& value)
{
    return readLittle(device, value);
}

bool readFloat(QIODevice* device, float& value)
{
    return readLittle(device, value);
}

bool readDouble(QIODevice* device, double& value)
{
    return readLittle(device, value);
}

bool readV3d(QIODevice* device, nyV3d& value)
{
    // Read into a temporary so that value is untouched when y or z is short.
    nyV3d read;
    if (!readFloat(device, read.x) || !readFloat(device, read.y) || !readFloat(device, read.z))
        return false;
    value = read;
    return true;
}

bool readText(QIODevice* device, QByteArray& bytes)
{
    qint32 length = 0;
    if (!readInt32(device, length))
        return false;
    // n bytes of text and the terminating byte must still be there.
    if (length < 0 || !fits(device, qint64(length) + 1, 1))
        return false;
    QByteArray read(length + 1, Qt::Uninitialized);
    if (!readBytes(device, read.data(), read.size()))
        return false;
    // Drops the terminating byte without looking at it: length 3 reads four bytes and keeps three.
    read.truncate(length);
    bytes = read;
    return true;
}

bool readLatin1(QIODevice* device, QString& text)
{
    QByteArray bytes;
    if (!readText(device, bytes))
        return false;
    // Every byte becomes the character of the same code, so any byte sequence decodes.
    text = QString::fromLatin1(bytes);
    return true;
}

bool readInt32s(QIODevice* device, qint64 count, QVector<int>& values)
{
    return readArray<qint32>(device, count, values);
}

bool readFloats(QIODevice* device, qint64 count, QVector<float>& values)
{
    return readArray<float>(device, count, values);
}

bool readDoubles(QIODevice* device, qint64 count, QVector<double>& values)
{
    return readArray<double>(device, count, values);
}

} // namespace nyBinaryIo
