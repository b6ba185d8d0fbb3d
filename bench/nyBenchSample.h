#pragma once

// What the sample benchmarks share: Qt off screen without a display, the small sample of
// --small, and a temporary data folder where the window's seams are answered without a window.

#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "tests/support/nySampleWriter.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class nyNetScene;

// Qt's platform off screen when there is no display; call before the QApplication is made.
void nyBenchPlatform();

// The machine's load averages over 1, 5 and 15 minutes as "a b c", for the record of a run.
QByteArray nyLoadAverage();

// The solver's own times, in order, from the time field of the summary lines the drivers
// appended to the log ("... time: 0.123 s ...") after its first `from` bytes.
std::vector<double> nySolverSecondsInLog(const QString& logPath, qint64 from = 0);

// The sample of --small: 30 x 6 net nodes per part, a shorter end margin, a hole every fifth
// column.
void nySmallSample(nySampleLayout& layout);

// Services that name the data folder and the project file, so that what the model writes
// lands in the benchmark's folder.
class nyBenchServices : public nyAppServices
{
public:
    QString dataPath() const override { return m_path; }
    QString projectFileName() const override { return m_name; }
    QString m_path;
    QString m_name;
};

// Answers every message box at once, so that nothing blocks: questions with Yes, the others
// with Ok; counts the others and keeps the text of the last of them.
class nyQuietDialogs : public nyDialogProvider
{
public:
    QMessageBox::StandardButton message(QMessageBox::Icon, QWidget*, const QString&,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton) override;
    int m_shown = 0;
    QString m_last;
};

// A temporary data folder, with the sample's folder "lapjoint" as the services' data folder and
// the program's log in "bench.log"; the services and the quiet dialogs are installed for the
// object's lifetime.
class nyBenchData
{
public:
    explicit nyBenchData(const nySampleLayout& layout);
    ~nyBenchData();

    // The sample's folder.
    QString sampleFolder() const { return m_services.m_path; }
    // A file or folder in the data folder.
    QString filePath(const QString& name) const { return m_data.filePath(name); }

    nyQuietDialogs m_dialogs;

private:
    QTemporaryDir m_data;
    nyBenchServices m_services;
};

// Opens the written sample's project file `openings` times: the first opening fills the solver
// caches, a second reads them, as a user's would. Null, after a line on stderr, when the sample
// was not written (path empty) or cannot be opened.
std::unique_ptr<nyNetScene> nyOpenBenchSample(const QString& path, int openings);
