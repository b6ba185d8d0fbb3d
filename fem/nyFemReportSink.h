#pragma once

#include <QString>

// Where the bulk-data reader and the finite-element model send their log lines and progress. The
// window passes one that emits the 3-D view's loading and log signals; without one the reader
// runs silently, so it works without a window. Every operation does nothing by default.
class nyFemReportSink
{
public:
    virtual ~nyFemReportSink() = default;
    // One log message and its kind (1 stage start, 2 reader and node count, 3 a property record
    // with bad fields, 128 a file that cannot be read).
    virtual void addLogString(const QString& text, int kind) {}
    // Before a load stage's loop and for every file that is parsed.
    virtual void loadingStart() {}
    // Progress in percent, 0 to 99.
    virtual void loadingSet(int percent) {}
    // After a load stage's loop, when a stage fails and at the end of every parsed file.
    virtual void loadingStop() {}
};
