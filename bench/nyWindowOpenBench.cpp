// Opening the sample lap joint in the main window, as the run command does (the project read,
// the window's set-up of it and its three calculations: user range, result type, rainbow
// texture), beside the bare model's open plus three Calculates of the same project. The
// difference is what the window adds. Needs a display (xvfb-run on a machine without one).
// Prints one Markdown table row per step: best and median wall-clock seconds of the repeats.
//
// Usage: bench_window_open [--small] [--threads N] [--repeats N]

#include "app/nyWinMain.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyResources.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"
#include "tests/support/nySampleWriter.h"
#include "view/nyGlWidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Answers every box at once: questions with Yes, the others with Ok.
class QuietDialogs : public nyDialogProvider
{
public:
    QMessageBox::StandardButton message(QMessageBox::Icon, QWidget*, const QString&, const QString&,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton) override
    {
        return (buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }
};

// The model alone, as a script without a window would see it: the data folder for the results.
class BareServices : public nyAppServices
{
public:
    QString dataPath() const override { return m_path; }
    QString m_path;
};

void row(const char* step, std::vector<double> seconds, const char* note = "")
{
    std::sort(seconds.begin(), seconds.end());
    std::printf("| %s | %.3f | %.3f | %s |\n", step, seconds.front(), seconds[seconds.size() / 2],
                note);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // The window keeps its settings (recent files, layout) and script logs in the home folder:
    // a temporary one, so that the bench leaves the user's alone.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Ostrel");
    QCoreApplication::setApplicationName("nyro_KLD_bench");
    nyInitResources();

    nySampleLayout layout;
    int threads = 1;
    int repeats = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            layout.columns = 30;
            layout.rows = 6;
            layout.endMargin = 3;
            layout.holePitch = 5;
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        }
    }

    QTemporaryDir data;
    const QString folder = data.filePath("lapjoint");
    const QString path = writeSampleProject(folder, layout);
    if (path.isEmpty()) {
        std::fprintf(stderr, "cannot write the sample into %s\n", qPrintable(folder));
        return 1;
    }

    auto window = std::make_unique<nyWinMain>();
    window->init();
    window->m_numThreads = threads;
    window->resize(800, 632);
    window->onSignalTimerIntro();
    QuietDialogs dialogs;
    nyDialogs::install(&dialogs);
    BareServices bare;
    bare.m_path = folder;

    std::printf("Sample lap joint: %d x %d net nodes per part, %d unknowns; OpenMP threads: %d; "
                "%d repeats\n\n",
                layout.columns, layout.rows, 2 * layout.columns * layout.rows, threads, repeats);
    std::printf("| step | best (s) | median (s) | note |\n|---|---|---|---|\n");

    // The bare model: open, then three Calculates as the window runs them.
    auto bareOpen = [&]() {
        nyAppServices::install(&bare);
        omp_set_num_threads(threads);
        QElapsedTimer timer;
        timer.start();
        auto scene = std::make_unique<nyNetScene>(nullptr);
        const int result = scene->openProject(path);
        for (int k = 0; result == 0 && k < 3; ++k)
            scene->multinet()->solveAllNets();
        const double seconds = timer.nsecsElapsed() * 1e-9;
        scene.reset();
        nyAppServices::install(&window->services());
        return result == 0 ? seconds : -1.0;
    };
    // The window: the run command's way in, up to the first frame drawn.
    auto windowOpen = [&]() {
        QElapsedTimer timer;
        timer.start();
        window->onActionOpenProject(path);
        window->view()->updateGL();
        const double seconds = timer.nsecsElapsed() * 1e-9;
        return window->view()->scene() ? seconds : -1.0;
    };

    // The first open factorises and fills the solver caches; the rows time the later ones.
    if (bareOpen() < 0.0 || windowOpen() < 0.0) {
        std::fprintf(stderr, "the sample does not open\n");
        return 1;
    }
    std::vector<double> bareTimes, windowTimes;
    for (int r = 0; r < repeats; ++r) {
        bareTimes.push_back(bareOpen());
        windowTimes.push_back(windowOpen());
    }
    row("model open + three Calculates", bareTimes);
    row("window open (three Calculates, first frame)", windowTimes);
    std::vector<double> differences;
    for (int r = 0; r < repeats; ++r)
        differences.push_back(windowTimes[r] - bareTimes[r]);
    row("difference, window minus model", differences);

    window.reset();
    nyDialogs::install(nullptr);
    nyAppServices::install(nullptr);
    return 0;
}
