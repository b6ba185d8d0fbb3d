#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The small files committed under tests/data/ (damaged-file reproducers and the like).
namespace nyTestData {

// The path of a committed data file.
inline QString path(const QString& name)
{
    return QStringLiteral(NYRO_TEST_DATA_DIR "/") + name;
}

// The bytes of a committed data file; empty when it cannot be read.
inline QByteArray bytes(const QString& name)
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace nyTestData
