#pragma once

#include "core/nyAppLog.h"
#include "nyTestDir.h"

#include <QStringList>

// Points the application log at a temporary file for the lifetime of the object and gives its
// lines back.
class nyLogCapture
{
public:
    nyLogCapture() : m_previous(nyAppLog::fileName()) { nyAppLog::setFileName(m_dir.file("log")); }
    ~nyLogCapture() { nyAppLog::setFileName(m_previous); }

    // The lines appended so far, without their CR LF.
    QStringList lines() const
    {
        QString text = QString::fromLatin1(m_dir.read("log"));
        if (text.endsWith("\r\n"))
            text.chop(2);
        return text.isEmpty() ? QStringList() : text.split("\r\n");
    }

private:
    nyTestDir m_dir;
    QString m_previous;
};
