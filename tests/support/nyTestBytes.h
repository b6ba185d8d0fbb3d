#pragma once

#include <QByteArray>
#include <QtEndian>

// Builders of little-endian binary file contents for tests: each appends one value to bytes.
// Only QtCore is used, so that the project generators in tools/ can use them too.
namespace nyTestBytes {

inline void putInt32(QByteArray& bytes, qint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

inline void putFloat(QByteArray& bytes, float value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

inline void putDouble(QByteArray& bytes, double value)
{
    char le[8];
    qToLittleEndian(value, le);
    bytes.append(le, 8);
}

// int32 length n, the n bytes of text, one zero byte.
inline void putText(QByteArray& bytes, const QByteArray& text)
{
    putInt32(bytes, text.size());
    bytes += text;
    bytes += '\0';
}

} // namespace nyTestBytes
