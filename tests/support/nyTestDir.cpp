#include "nyTestDir.h"

#include <QFile>

bool nyTestDir::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray nyTestDir::read(const QString& name) const
{
    QFile f(QFileInfo(name).isAbsolute() ? name : file(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}
