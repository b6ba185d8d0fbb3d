#pragma once

#include <QDateTime>
#include <QString>

// The application log: one global file in the temp folder to which callers append complete
// lines. The file is opened and closed for every line so that nothing is lost if the process
// ends abnormally. The log adds nothing of its own to a line but the CR LF line end.
class nyAppLog
{
public:
    // Sets the log path to folder + "/nyro_simulator_hh-mm-ss_dd-MM-yyyy.log" from the current
    // local date and time. The folder is used unchanged; creates no file.
    static void createFileName(const QString& folder);
    // As above for a given local date and time.
    static void createFileName(const QString& folder, const QDateTime& now);
    // The current log file path; empty before the first createFileName.
    static QString fileName();
    // Appends text and CR LF, text in Latin-1 (characters outside it become '?'); false when
    // there is no path yet or the file cannot be opened or written (a full disk included).
    static bool appendLine(const QString& text);
    // Sets the path directly (tests and callers that restore a previous log).
    static void setFileName(const QString& path);

private:
    static QString& path();
};
