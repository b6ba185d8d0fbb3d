/*
 * Each overridden service appends one text line to m_calls, in the order of the calls.
 * setCalcState, setScriptLogRecording and exitProcess also keep their argument in a field a test
 * can read. Construction installs the object through nyAppServices::install, and destruction
 * passes it a null pointer.
 */
#include "nyRecordingServices.h"

nyRecordingServices::nyRecordingServices()
{
    nyAppServices::install(this);
}

nyRecordingServices::~nyRecordingServices()
{
    nyAppServices::install(nullptr);
}

void nyRecordingServices::progress(int phase, int value)
{
    m_calls << QString("progress %1 %2").arg(phase).arg(value);
}

void nyRecordingServices::loadingProgress(int phase, int value)
{
    m_calls << QString("loadingProgress %1 %2").arg(phase).arg(value);
}

void nyRecordingServices::repaintNow()
{
    m_calls << "repaint";
}

void nyRecordingServices::setCalcState(int state)
{
    m_lastCalcState = state;
    m_calls << QString("calcState %1").arg(state);
}

void nyRecordingServices::setCalcIcon(const QString& iconPath)
{
    m_calls << "calcIcon " + iconPath;
}

void nyRecordingServices::refreshTree(const QString& treeName)
{
    m_calls << "tree " + treeName;
}

void nyRecordingServices::setScriptLogRecording(bool on)
{
    m_scriptLogRecording = on;
    // The flag is written as 1 or 0, so a test can match it as text.
    m_calls << QString("scriptLogRecording %1").arg(on ? 1 : 0);
}

void nyRecordingServices::exitProcess(int code)
{
    m_exitCode = code;
    m_calls << QString("exit %1").arg(code);
}

// Lines are returned in recorded order; an empty prefix matches every line.
QStringList nyRecordingServices::callsStartingWith(const QString& prefix) const
{
    QStringList out;
    for (const QString& c : m_calls)
        if (c.startsWith(prefix))
            out << c;
    return out;
}
