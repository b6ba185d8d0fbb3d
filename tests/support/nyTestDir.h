#pragma once

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// A temporary folder that is also the process's current folder for its lifetime, for code that
// writes files to the current folder. Restores the previous folder on destruction.
class nyTestDir
{
public:
    nyTestDir() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~nyTestDir() { QDir::setCurrent(m_previous); }

    // The folder's path without a trailing "/".
    QString path() const { return m_dir.path(); }
    // path() + "/" + name.
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Writes bytes to a file in the folder; false on failure.
    bool write(const QString& name, const QByteArray& bytes) const;
    // The bytes of a file in the folder (empty when it cannot be read).
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// The bytes of every file of a folder (hidden ones too), by name; empty when the folder is not
// there.
QMap<QString, QByteArray> folderBytes(const QString& folder);
