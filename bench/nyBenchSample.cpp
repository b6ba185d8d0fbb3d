/*
 * Holds the helpers the sample benchmarks share. It chooses Qt's platform, reads the load average
 * and pulls solver times out of the log. It also shrinks the sample layout for --small.
 * nyBenchData installs the quiet dialogs and the services that point into its temporary folder,
 * for its own lifetime. nyOpenBenchSample then opens the written project once or several times.
 */
#include "bench/nyBenchSample.h"

#include "core/nyAppLog.h"
#include "scene/nyNetScene.h"

#include <QFile>

#include <cctype>
#include <cstdio>

void nyBenchPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QByteArray nyLoadAverage()
{
    QFile file("/proc/loadavg");
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    // simplified() collapses runs of whitespace, so "0.52 0.40 0.31 1/200 99" splits into fields
    // whose first three are kept.
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() >= 3 ? fields[0] + ' ' + fields[1] + ' ' + fields[2] : "unknown";
}

std::vector<double> nySolverSecondsInLog(const QString& logPath, qint64 from)
{
    std::vector<double> times;
    QFile file(logPath);
    // Seeking to `from` skips what the log held before, so only later solves count; a failed open
    // or seek gives an empty list.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return times;
    const QByteArray text = file.readAll();
    for (int at = text.indexOf("time:"); at >= 0; at = text.indexOf("time:", at + 5)) {
        const QByteArray rest = text.mid(at + 5, 40).trimmed();
        int end = 0;
        while (end < rest.size() &&
               (std::isdigit(static_cast<unsigned char>(rest[end])) || rest[end] == '.'))
            ++end;
        bool ok = false;
        const double seconds = rest.left(end).toDouble(&ok);
        if (ok)
            times.push_back(seconds);
    }
    return times;
}

void nySmallSample(nySampleLayout& layout)
{
    layout.columns = 30;
    layout.rows = 6;
    layout.endMargin = 3;
    layout.holePitch = 5;
}

QMessageBox::StandardButton nyQuietDialogs::message(QMessageBox::Icon, QWidget*, const QString&,
                                                    const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton)
{
    // A box offering Yes is answered Yes and is not counted.
    if (buttons & QMessageBox::Yes)
        return QMessageBox::Yes;
    ++m_shown;
    m_last = text;
    return QMessageBox::Ok;
}

nyBenchData::nyBenchData(const nySampleLayout& layout)
{
    m_services.m_path = m_data.filePath("lapjoint");
    m_services.m_name = layout.baseName + ".nyr";
    nyAppServices::install(&m_services);
    nyDialogs::install(&m_dialogs);
    nyAppLog::setFileName(m_data.filePath("bench.log"));
}

nyBenchData::~nyBenchData()
{
    nyDialogs::install(nullptr);
    nyAppServices::install(nullptr);
}

std::unique_ptr<nyNetScene> nyOpenBenchSample(const QString& path, int openings)
{
    if (path.isEmpty()) {
        std::fprintf(stderr, "the sample could not be written\n");
        return nullptr;
    }
    std::unique_ptr<nyNetScene> scene;
    for (int open = 0; open < openings; ++open) {
        // The previous scene is destroyed before the next one is built, so two never exist at
        // once.
        scene.reset();
        scene = std::make_unique<nyNetScene>(nullptr);
        if (scene->openProject(path) != 0) {
            std::fprintf(stderr, "cannot open the sample %s\n", qPrintable(path));
            return nullptr;
        }
    }
    return scene;
}
