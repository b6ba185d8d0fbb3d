/*
 * Implements nyTestDir's file access with QFile, relative to the temporary folder, and
 * folderBytes, which reads a folder's files into a map keyed by file name.
 */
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
    // An absolute name is read as given, not inside the folder.
    QFile f(QFileInfo(name).isAbsolute() ? name : file(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QMap<QString, QByteArray> folderBytes(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(info.filePath());
        if (f.open(QIODevice::ReadOnly))
            files[info.fileName()] = f.readAll();
    }
    return files;
}
