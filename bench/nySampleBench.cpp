// The sample lap joint end to end: writes it (full size unless --small), opens it twice (the
// first opening factorises and fills the solver caches, the second reads them) and runs one
// Calculate per solution method. Prints one Markdown table row per step: wall-clock seconds
// and the process's peak resident memory after the step.
//
// Usage: bench_sample [--small] [--threads N] [--default-only] [--repeat N]
// (--default-only: only the default Calculate, primal active set; --repeat: each Calculate
// N times, every run printed, for profiling and for the spread on a loaded machine)

#include "bench/nyBenchSample.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyNetScene.h"
#include "solvers/nyLapack.h"
#include "solvers/nyQuadraticProblem.h"
#include "tests/support/nySampleWriter.h"

#include <QApplication>
#include <QElapsedTimer>

#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Peak resident memory of the process so far, MiB.
double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void row(const char* step, double seconds, const char* note = "")
{
    std::printf("| %s | %.3f | %.0f | %s |\n", step, seconds, peakMiB(), note);
    std::fflush(stdout);
}

// Best of five OpenBLAS dpotrf of the primal matrix of the first net, assembled dense (its
// blocks on the diagonal), the yardstick of a Calculate; 0 when there is no primal problem.
double primalFactorSeconds(nyNetScene& scene, int& order)
{
    order = 0;
    nyQuadraticProblemSet* set = scene.netProblemSet();
    nyQuadraticProblem* P = set ? set->find(0, 0, false, 0) : nullptr;
    if (!P || P->m_size <= 0)
        return 0.0;
    const int n = P->m_size;
    order = n;
    std::vector<double> A(size_t(n) * size_t(n), 0.0), work(A.size());
    int offset = 0;
    for (size_t b = 0; b < P->m_blocks.size() && b < P->m_blockSizes.size(); ++b) {
        const int d = P->m_blockSizes[b];
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j)
                A[size_t(offset + i) * size_t(n) + size_t(offset + j)] = P->m_blocks[b]->at(i, j);
        offset += d;
    }
    double best = HUGE_VAL;
    for (int rep = 0; rep < 5; ++rep) {
        work = A;
        QElapsedTimer timer;
        timer.start();
        int info = 0;
        dpotrf_("U", &n, work.data(), &n, &info, 1);
        best = std::min(best, timer.nsecsElapsed() * 1e-9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    nyBenchPlatform();
    QApplication app(argc, argv);
    nySampleLayout layout;
    int threads = 1;
    bool defaultOnly = false;
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            nySmallSample(layout);
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--default-only") == 0) {
            defaultOnly = true;
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        }
    }
    omp_set_num_threads(threads);

    nyBenchData data(layout);
    const QString folder = data.sampleFolder();
    nyQuietDialogs& dialogs = data.m_dialogs;

    std::printf("Sample lap joint: %d x %d net nodes per part, %d unknowns; OpenMP threads: "
                "%d; load average at start: %s\n\n",
                layout.columns, layout.rows, 2 * layout.columns * layout.rows, threads,
                nyLoadAverage().constData());
    std::printf("| step | time (s) | peak memory (MiB) | note |\n|---|---|---|---|\n");

    QElapsedTimer timer;
    timer.start();
    const QString path = writeSampleProject(folder, layout);
    row("write the sample", timer.nsecsElapsed() * 1e-9);
    if (path.isEmpty()) {
        std::fprintf(stderr, "cannot write the sample into %s\n", qPrintable(folder));
        return 1;
    }

    std::unique_ptr<nyNetScene> scene;
    for (const char* step : {"open (factorise, fill caches)", "open again (cached factors)"}) {
        scene.reset();
        scene = std::make_unique<nyNetScene>(nullptr);
        timer.restart();
        const int result = scene->openProject(path);
        row(step, timer.nsecsElapsed() * 1e-9, result == 0 ? "" : "failed");
        if (result != 0)
            return 1;
    }
    int order = 0;
    const double factorSeconds = primalFactorSeconds(*scene, order);
    std::printf("| OpenBLAS dpotrf of the %d x %d primal matrix (kernel %s) | %.4f | %.0f | "
                "best of 5 |\n",
                order, order, openblas_get_corename(), factorSeconds, peakMiB());

    struct Method
    {
        const char* name;
        nyProblemType type;
        bool relative;
        nySolverMethod method;
    };
    const Method methods[] = {
        {"Calculate, primal active set", nyPRIMAL, false, nyASM},
        {"Calculate, primal gradient projection", nyPRIMAL, false, nyGPM},
        {"Calculate, relative active set", nyPRIMAL, true, nyASM},
        {"Calculate, dual active set", nyDUAL, false, nyASM},
        {"Calculate, dual gradient projection", nyDUAL, false, nyGPM},
        {"Calculate, dual interior point", nyDUAL, false, nyIPM},
        {"Calculate, dual pivoting", nyDUAL, false, nyLM},
    };
    for (const Method& m : methods) {
        if (defaultOnly && &m != methods)
            break;
        for (int run = 0; run < repeat; ++run) {
            scene->m_problemType = m.type;
            scene->m_relative = m.relative;
            scene->m_solverMethod = m.method;
            scene->m_needsComputation = true;
            const int shown = dialogs.m_shown;
            timer.restart();
            const bool ok = scene->m_multinet->solveAllNets();
            const double seconds = timer.nsecsElapsed() * 1e-9;
            const QByteArray note =
                ok ? QByteArray()
                   : "refused: " +
                         (dialogs.m_shown > shown ? dialogs.m_last.toLatin1() : "no message");
            QByteArray text = note;
            if (factorSeconds > 0.0)
                text += (text.isEmpty() ? "" : "; ") +
                        QByteArray::number(seconds / factorSeconds, 'f', 1) + " factorisations";
            const std::vector<double> solves = nySolverSecondsInLog(data.filePath("bench.log"));
            const double solver = solves.empty() ? -1.0 : solves.back();
            if (solver >= 0.0)
                text += "; solver " + QByteArray::number(solver, 'f', 3) + " s (" +
                        QByteArray::number(solver / std::max(factorSeconds, 1e-9), 'f', 1) +
                        " factorisations)";
            row(m.name, seconds, text.constData());
        }
    }
    std::printf("\nLoad average at the end: %s\n", nyLoadAverage().constData());
    return 0;
}
