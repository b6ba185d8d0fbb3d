#pragma once

#include <QString>

// The script log of the open project: a ".js" file in "<temp>/Simulator_scripts/" named after
// the project, one script line per undoable change, so that the changes can be replayed. No
// file stays open between calls: every line is on disk once append() returns.
class nyScriptLog
{
public:
    nyScriptLog() = default;

    // Begins a new log for the project in the temp folder: creates the folder
    // "Simulator_scripts" when missing, replaces the project's log file by one holding only the
    // header line "// Log was created at yyyy_MM_dd hh_mm_ss". 0 on success, 1 otherwise. An
    // empty temp folder stands for the current folder.
    int start(const QString& projectPath, const QString& tempFolder);
    // Appends one line (given without its line end) and CR LF, in UTF-8. 0 when written, 2 when
    // no log has been started, 3 when the file cannot be opened or written; a failed append
    // leaves the file as it was, with no part of the line in it.
    int append(const QString& line);

    // The log file's path; empty until the first start().
    QString path() const { return m_path; }

    // The log file name for a project path: the part after the last "/" cut before its last
    // ".", with ".js".
    static QString fileNameFor(const QString& projectPath);
    // The text of a script file: UTF-8 when the bytes are valid UTF-8 (the logs written now),
    // else Latin-1 (the 8-bit logs written before).
    static QString decodeText(const QByteArray& bytes);

private:
    QString m_path;
};
