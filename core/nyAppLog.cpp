#include "core/nyAppLog.h"

#include "core/nyTextFile.h"

QString& nyAppLog::path()
{
    static QString s_path;
    return s_path;
}

void nyAppLog::createFileName(const QString& folder)
{
    // One clock reading, so that date and time cannot straddle midnight.
    createFileName(folder, QDateTime::currentDateTime());
}

void nyAppLog::createFileName(const QString& folder, const QDateTime& now)
{
    path() = folder + "/" + "nyro_simulator" + "_" + now.time().toString("hh-mm-ss") + "_" +
             now.date().toString("dd-MM-yyyy") + ".log";
}

QString nyAppLog::fileName()
{
    return path();
}

void nyAppLog::setFileName(const QString& p)
{
    path() = p;
}

bool nyAppLog::appendLine(const QString& text)
{
    if (path().isEmpty())
        return false;
    // Append mode needs no read permission and never empties an existing log.
    return appendFileBytes(path(), text.toLatin1() + "\r\n");
}
