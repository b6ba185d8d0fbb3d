#include "bench/nyBenchSample.h"

#include "core/nyAppLog.h"
#include "scene/nyNetScene.h"

#include <cstdio>

void nyBenchPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
        scene.reset();
        scene = std::make_unique<nyNetScene>(nullptr);
        if (scene->openProject(path) != 0) {
            std::fprintf(stderr, "cannot open the sample %s\n", qPrintable(path));
            return nullptr;
        }
    }
    return scene;
}
