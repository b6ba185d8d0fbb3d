#pragma once

#include <QString>

// The application log: one global file in the temp folder to which callers append complete
// lines. The file is opened and closed for every line so that nothing is lost if the process
// ends abnormally.
class nyAppLog
{
public:
    // Sets the log path to folder + "/nyro_simulator_hh-mm-ss_dd-MM-yyyy.log" from the current
    // local date and time. Creates no file.
    static void createFileName(const QString& folder);
    // The current log file path; empty before the first createFileName.
    static QString fileName();
    // Appends text and CR LF in the local 8-bit encoding; false when the file cannot be opened.
    static bool appendLine(const QString& text);
    // Sets the path directly (tests and callers that restore a previous log).
    static void setFileName(const QString& path);

private:
    static QString& path();
};
