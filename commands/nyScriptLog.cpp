#include "commands/nyScriptLog.h"

#include "core/nyTextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

QString nyScriptLog::fileNameFor(const QString& projectPath)
{
    QString base = projectPath.mid(projectPath.lastIndexOf('/') + 1);
    const int dot = base.lastIndexOf('.');
    if (dot >= 0)
        base.truncate(dot);
    return base + ".js";
}

int nyScriptLog::start(const QString& projectPath, const QString& tempFolder)
{
    // Without a temp folder the log goes to the current folder, never to the root.
    const QString folder = tempFolder.isEmpty() ? QDir::currentPath() : tempFolder;
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = now.toString("yyyy_MM_dd") + " " + now.toString("hh_mm_ss");

    QDir dir;
    if (!QFileInfo::exists(folder))
        dir.mkdir(folder); // one level; a failure shows below

    m_path = folder + "/Simulator_scripts/";
    QFileInfo logFolder(m_path);
    if (!logFolder.exists())
        dir.mkpath(m_path);
    logFolder.refresh();
    if (!logFolder.exists() || !logFolder.isDir() || !logFolder.isReadable())
        return 1;

    m_path += fileNameFor(projectPath);
    // The old log is replaced only by a complete new one.
    const QString header = "// Log was created at " + stamp + "\r\n";
    return writeTextFile(header, m_path, true) ? 0 : 1;
}

int nyScriptLog::append(const QString& line)
{
    if (m_path.isEmpty())
        return 2;
    const QFileInfo before(m_path);
    const bool existed = before.exists();
    const qint64 size = existed ? before.size() : 0;
    if (appendFileBytes(m_path, (line + "\r\n").toUtf8()))
        return 0;
    // A torn last line would stop a replay with a syntax error: the log goes back to what it
    // held before (shrinking is allowed even on a full disk).
    if (existed)
        QFile::resize(m_path, size);
    else
        QFile::remove(m_path);
    return 3;
}

QString nyScriptLog::decodeText(const QByteArray& bytes)
{
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QString::fromLatin1(bytes);
}
