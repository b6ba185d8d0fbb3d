// Arrangement over gap clouds on the sample lap joint: one arrangement trial against one warm
// Calculate, one cloud evaluation with 1, 2 and 4 threads over generated clouds of 16 and 64
// gap files, a whole arrangement by number of 5 fasteners over the 16-file cloud and one by
// probability of up to 5 over the 64-file cloud, with 1 and 4 threads. Prints
// Markdown table rows of wall-clock seconds (median of the repeats).
//
// The cloud evaluations run twice: with the solvers, and with a thread-safe stand-in solve of
// about the same cost as one solve (copies each initial gap into the current gap, then spins),
// which shows what the evaluation itself scales to when members may run in parallel.
//
// With one thread every member of a cloud is solved on the model by the Calculate path; a row
// gives such a member's time against the solver's own time inside it.
//
// Usage: bench_arrange [--small] [--repeat N] [--serial-only]
// (--serial-only: only the warm Calculate and the one-thread evaluations with the solvers)

#include "arrange/nyArrangeTask.h"
#include "arrange/nyCloudEvaluation.h"
#include "arrange/nyProbabilityArranger.h"
#include "bench/nyBenchSample.h"
#include "core/nyRandom.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "tests/support/nySampleWriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Median wall-clock seconds of repeat runs of f.
double medianSeconds(int repeat, const std::function<void()>& f)
{
    std::vector<double> times;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer timer;
        timer.start();
        f();
        times.push_back(timer.nsecsElapsed() * 1e-9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void row(const QString& step, double seconds, const QString& note = QString())
{
    std::printf("| %s | %.3f | %s |\n", qPrintable(step), seconds, qPrintable(note));
    std::fflush(stdout);
}

// count gap files: the model's initial gaps each scaled by a factor drawn from 0.5 to 1.5,
// one generator seeded per file; the model's own initial gaps restored afterwards.
bool writeCloud(nyNetScene& scene, const QString& folder, int count)
{
    QDir().mkpath(folder);
    nyGapField original;
    scene.initialGapField(original);
    bool written = true;
    for (int k = 0; k < count && written; ++k) {
        nyRandomGenerator random(quint32(k + 1));
        nyGapField field = original;
        for (QVector<float>& values : field)
            for (float& v : values)
                v *= 0.5f + float(random.draw()) / float(nyRandomGenerator::maxDraw);
        scene.setInitialGapField(field);
        written = scene.saveRandomGapToBinFile(folder + QString("/g%1.bin").arg(k, 3, 10,
                                                                              QChar('0')),
                                               true);
    }
    scene.setInitialGapField(original);
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    nyBenchPlatform();
    QApplication app(argc, argv);
    nySampleLayout layout;
    int repeat = 3;
    bool serialOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            nySmallSample(layout);
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--serial-only") == 0) {
            serialOnly = true;
        }
    }

    nyBenchData data(layout);
    const QString logPath = data.filePath("bench.log");
    const QString path = writeSampleProject(data.sampleFolder(), layout);
    std::unique_ptr<nyNetScene> scene = nyOpenBenchSample(path, 2);
    if (!scene)
        return 1;
    scene->loadFixtureLibrary(path);
    scene->attachStageFixturesToHoles();
    nyArrangeTask task;
    collectCandidateHoles(false, scene.get(), task);
    if (task.candidates.isEmpty())
        return 1;
    std::printf("Sample lap joint: %d x %d net nodes per part, %d candidate holes; median of %d; "
                "load average at start: %s\n\n",
                layout.columns, layout.rows, int(task.candidates.size()), repeat,
                nyLoadAverage().constData());
    std::printf("| step | time (s) | note |\n|---|---|---|\n");

    // 1. One trial against one warm Calculate.
    scene->m_needsComputation = true;
    scene->m_multinet->solveAllNets();
    const double calculate = medianSeconds(repeat, [&] {
        scene->m_needsComputation = true;
        scene->m_multinet->solveAllNets();
    });
    row("warm Calculate", calculate);
    const int hole = task.candidates.at(task.candidates.size() / 2);
    const candidateMask freeMask(task.candidates.size(), -1);
    const double trial = medianSeconds(repeat, [&] {
        scene->setHoleFastened(hole, true);
        scene->setNeedsComputation(true, true);
        scene->solveCurrentNetForArrangement();
        float gap = 0.0f;
        scene->holeWithLargestGap(task.candidates, freeMask, gap);
        scene->setHoleFastened(hole, false);
    });
    row("arrangement trial (install, solve, hole gaps, remove)", trial,
        QString("%1 x Calculate").arg(trial / calculate, 0, 'f', 2));

    // 2. Cloud evaluations.
    const QString cloud16 = data.filePath("cloud16");
    const QString cloud64 = data.filePath("cloud64");
    if (!writeCloud(*scene, cloud16, 16) || !writeCloud(*scene, cloud64, 64))
        return 1;
    // The stand-in spins for about one solve of the current net.
    const auto spin = std::chrono::nanoseconds(qint64(trial * 1e9));
    const nyMultinet::ThreadSafeSolveHook standIn =
        [spin](const nyMultinet&, const nyCalcNet&, nyComplexNodeTable& nodes) {
            for (int i = 0; i < nodes.size(); ++i) {
                nyComplexNode c = nodes.at(i);
                for (nyNodePairGap& p : c.m_pairs)
                    p.gap = p.initialGap;
                nodes.replace(i, c);
            }
            const auto until = std::chrono::steady_clock::now() + spin;
            volatile double sink = 0.0;
            while (std::chrono::steady_clock::now() < until)
                sink = sink + 1.0;
            return true;
        };
    for (int pass = 0; pass < 2; ++pass) {
        const char* solve = pass == 0 ? "solvers" : "thread-safe stand-in";
        nyMultinet::setThreadSafeSolveHook(pass == 0 ? nyMultinet::ThreadSafeSolveHook()
                                                     : standIn);
        for (const QString& cloud : {cloud16, cloud64}) {
            const int files = arrangeGapCloudFiles(cloud).size();
            double one = 0.0;
            for (int threads : {1, 2, 4}) {
                if (serialOnly && (threads != 1 || pass != 0))
                    continue;
                nyCloudEvaluation::setThreadCount(threads);
                float gap = 0.0f;
                const qint64 logFrom = QFileInfo(logPath).size();
                const double seconds =
                    medianSeconds(repeat, [&] { scene->maxGapOverGapCloud(cloud, gap); });
                if (threads == 1)
                    one = seconds;
                if (threads == 1 && pass == 0) {
                    // A serial member against the solve inside it (the solver's own time).
                    const std::vector<double> solves = nySolverSecondsInLog(logPath, logFrom);
                    double solving = 0.0;
                    for (double t : solves)
                        solving += t;
                    const double member = seconds / files;
                    const double solve = solving / std::max<size_t>(solves.size(), 1);
                    row(QString("serial cloud member, %1 files, solvers").arg(files), member,
                        QString("solve %1 s (mean of %2 solves); member / solve %3")
                            .arg(solve, 0, 'f', 4)
                            .arg(solves.size())
                            .arg(member / std::max(solve, 1e-9), 0, 'f', 2));
                }
                row(QString("cloud evaluation, %1 files, %2 thread(s), %3")
                        .arg(files)
                        .arg(threads)
                        .arg(solve),
                    seconds,
                    QString("%1 x faster than 1 thread; %2")
                        .arg(one / seconds, 0, 'f', 2)
                        .arg(nyCloudEvaluation::runsInParallel(scene.get()) ? "parallel" : "serial"));
            }
        }
    }
    nyMultinet::setSolveHook(nullptr);
    if (serialOnly) {
        std::printf("\nLoad average at the end: %s\n", nyLoadAverage().constData());
        return 0;
    }

    // 3. and 4. start from a stage without fasteners, so that five holes are free to choose.
    const auto emptyHoles = [&scene] {
        for (int h = 0; h < scene->m_holes.size(); ++h)
            if (scene->m_holes[h]->installedFixture)
                scene->setHoleFastened(h, false);
        scene->setNeedsComputation(true, true);
    };
    const auto holeList = [](const QVector<qint32>& holes) {
        QStringList list;
        for (qint32 h : holes)
            list << QString::number(h);
        return list.join(' ');
    };
    const auto mode = [&scene] {
        return nyCloudEvaluation::runsInParallel(scene.get()) ? "parallel" : "serial";
    };
    emptyHoles();
    nyArrangeTask freeTask;
    collectCandidateHoles(false, scene.get(), freeTask);

    // 3. A whole arrangement by number of 5 over the 16-file cloud (greedy placement).
    for (int threads : {1, 4}) {
        nyCloudEvaluation::setThreadCount(threads);
        emptyHoles();
        nyArrangeTask byNumber = freeTask;
        byNumber.algorithm = 0;
        byNumber.numberToSet = 5;
        byNumber.preInstalled = scene->stageFixtureCount();
        byNumber.useGapCloud = true;
        byNumber.cloudFolder = cloud16;
        QVector<qint32> chosen;
        QElapsedTimer timer;
        timer.start();
        const int code = scene->arrangeByNumber(byNumber, chosen, false);
        row(QString("arrangement by number of 5 over 16 files, %1 thread(s)").arg(threads),
            timer.nsecsElapsed() * 1e-9,
            QString("code %1, holes %2; %3").arg(code).arg(holeList(chosen)).arg(mode()));
    }

    // 4. An arrangement by probability of up to 5 fasteners over the 64-file cloud: a required
    // gap of 0 and probability 1 are not reached, so every step evaluates the whole cloud.
    for (int threads : {1, 4}) {
        nyCloudEvaluation::setThreadCount(threads);
        emptyHoles();
        probabilityStopFlag = false;
        nyProbabilityArranger arranger(scene.get(), arrangeGapCloudFiles(cloud64).size(), cloud64,
                                       0, 0.0f, 1.0f, nullptr);
        QElapsedTimer timer;
        timer.start();
        int code = PROBABILITY_STEP_DONE;
        float probability = 0.0f;
        QVector<qint32> placed;
        for (int step = 0; step < 5 && code == PROBABILITY_STEP_DONE && probability < 1.0f;
             ++step) {
            int hole = -1;
            code = arranger.run(probability, hole);
            if (hole >= 0)
                placed << hole;
        }
        row(QString("arrangement by probability of 5 over 64 files, %1 thread(s)").arg(threads),
            timer.nsecsElapsed() * 1e-9,
            QString("code %1, probability %2, holes %3; %4")
                .arg(code)
                .arg(double(probability), 0, 'f', 4)
                .arg(holeList(placed))
                .arg(mode()));
    }
    std::printf("\nLoad average at the end: %s\n", nyLoadAverage().constData());
    return 0;
}
