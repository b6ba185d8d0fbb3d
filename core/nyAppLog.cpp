#include "core/nyAppLog.h"

#include <QDate>
#include <QFile>
#include <QTime>

QString& nyAppLog::path()
{
    static QString s_path;
    return s_path;
}

void nyAppLog::createFileName(const QString& folder)
{
    const QDate date = QDate::currentDate();
    const QTime time = QTime::currentTime();
    path() = folder + "/" + "nyro_simulator" + "_" + time.toString("hh-mm-ss") + "_" +
             date.toString("dd-MM-yyyy") + ".log";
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
    QFile file(path());
    if (!file.open(QIODevice::ReadWrite)) {
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    file.seek(file.size());
    file.write(text.toLatin1());
    file.write("\r\n", 2);
    file.close();
    return true;
}
