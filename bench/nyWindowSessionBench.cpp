// A long seeded random editing session in the main window (see tests/support/nyWindowSession.h):
// bench_window_session [--sample[=small]] [seed] [steps] [segment] [open|all] [kind/check ...].
// Prints the kinds taken and the first failure, and exits with 1 on a failure. Needs a display
// (xvfb-run). --sample runs the session on the lap-joint sample (--sample=small: its reduced
// joint) instead of the session's own small project.

#include "app/nyWinMain.h"
#include "core/nyAppSettings.h"
#include "core/nyResources.h"
#include "view/nyGlWidget.h"

#include "nySampleProject.h"
#include "nySampleWriter.h"
#include "nyScriptedDialogs.h"
#include "nyTestProject.h"
#include "nyWindowSession.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The project option, wherever it stands, is taken out before the positional arguments.
    QString sample;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (i > 0 && (arg == "--sample" || arg == "--sample=small"))
            sample = arg.mid(2);
        else
            rest.push_back(argv[i]);
    }
    argc = int(rest.size());
    argv = rest.data();
    const quint32 seed = argc > 1 ? quint32(std::strtoul(argv[1], nullptr, 10)) : 1u;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int segment = argc > 3 ? std::atoi(argv[3]) : 50;

    // A private folder, home and settings, as the tests have them.
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QDir().mkpath(dir.filePath("home"));
    qputenv("HOME", dir.filePath("home").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath("home/.config").toLocal8Bit());
    nyInitResources();
    QApplication::setQuitOnLastWindowClosed(false);
    appSettings().clear();

    nyTestProject project;
    if (sample.isEmpty()) {
        project = writeTestProject(dir.filePath("project"), nyWindowSession::projectLayout());
    } else {
        nySampleLayout layout;
        if (sample == "sample=small") {
            // The reduced joint, as the sample generator's --small writes it.
            layout.columns = 30;
            layout.rows = 6;
            layout.endMargin = 3;
        }
        project.projectFile = writeSampleProject(dir.filePath("project"), layout);
    }
    if (project.projectFile.isEmpty()) {
        std::fprintf(stderr, "cannot write the project\n");
        return 1;
    }

    auto window = std::make_unique<nyWinMain>();
    window->init();
    window->resize(nyWinMain::startSize());
    int failed = 0;
    {
        nyScriptedDialogs dialogs;
        window->setTempPath(dir.filePath("temp"));
        window->onActionOpenProject(project.projectFile);
        nyWindowSession session(*window, dialogs, project.projectFile, seed);
        session.m_segment = segment > 0 ? segment : 50;
        // The checks known to be open elsewhere; pass "all" as a fourth argument to assert them.
        if (argc <= 4 || QByteArray(argv[4]) != "all")
            session.m_knownOpen = nyWindowSession::knownOpen();
        // Further arguments pass over more checks ("stage create/a", or a kind alone, which is
        // then not taken), to look past a first failure.
        for (int i = 5; i < argc; ++i)
            session.m_knownOpen.insert(QString::fromLocal8Bit(argv[i]));
        QElapsedTimer timer;
        timer.start();
        const QString failure = session.run(steps);
        std::printf("seed %u, %d steps, segment %d: %.1f s\n", seed, steps, session.m_segment,
                    timer.elapsed() / 1000.0);
        for (auto it = session.m_taken.cbegin(); it != session.m_taken.cend(); ++it)
            std::printf("  %-16s %d\n", qPrintable(it.key()), it.value());
        std::printf("%s\n", failure.isEmpty() ? "no failure" : qPrintable(failure));
        failed = failure.isEmpty() ? 0 : 1;
        window.reset();
    }
    return failed;
}
