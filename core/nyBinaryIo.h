#pragma once

#include "core/nyV3d.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class QIODevice;

// Little-endian binary records of the program's own files: int32 counts, 32-bit floats, 64-bit
// doubles, and texts as an int32 length n followed by n bytes and one zero byte. Every writer
// answers false when the device takes fewer bytes than asked; every reader answers false on a
// short read and then leaves its output unchanged. Counts and lengths read from a file are
// checked against what remains of it before anything is allocated.
namespace nyBinaryIo {

// Bytes left to read: size - position for files and buffers, the bytes available for a
// sequential device.
qint64 remaining(QIODevice* device);
// True when count items of bytesEach bytes can still be in the device: 0 <= count and
// count * bytesEach <= remaining.
bool fits(QIODevice* device, qint64 count, qint64 bytesEach);

bool writeByte(QIODevice* device, quint8 value);
bool writeInt32(QIODevice* device, qint32 value);
bool writeUInt32(QIODevice* device, quint32 value);
bool writeFloat(QIODevice* device, float value);
bool writeDouble(QIODevice* device, double value);
// Three floats x, y, z.
bool writeV3d(QIODevice* device, const nyV3d& value);
// int32 n, the n bytes, one zero byte.
bool writeText(QIODevice* device, const QByteArray& bytes);
// The text in Latin-1 (the files' 8-bit code page) with writeText.
bool writeLatin1(QIODevice* device, const QString& text);

bool readByte(QIODevice* device, quint8& value);
bool readInt32(QIODevice* device, qint32& value);
bool readUInt32(QIODevice* device, quint32& value);
bool readFloat(QIODevice* device, float& value);
bool readDouble(QIODevice* device, double& value);
bool readV3d(QIODevice* device, nyV3d& value);
// A text as writeText puts it: false when the length is negative or more than n + 1 bytes
// would be needed than remain. bytes gets the first n bytes; the terminating byte is read and
// not examined.
bool readText(QIODevice* device, QByteArray& bytes);
// readText taken as Latin-1.
bool readLatin1(QIODevice* device, QString& text);

// count values of a kind, replacing values; false (values unchanged) when count is negative or
// more than remains.
bool readInt32s(QIODevice* device, qint64 count, QVector<int>& values);
bool readFloats(QIODevice* device, qint64 count, QVector<float>& values);
bool readDoubles(QIODevice* device, qint64 count, QVector<double>& values);

} // namespace nyBinaryIo
