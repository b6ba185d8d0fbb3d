// The two line-list inputs of the batch tests at N and 4N lines: the trial-point settings with
// N skip lines (distinct complex-node ids, two trial points so that the skips are applied) and
// the fastener-set list "__slavesList.txt" with one set of N distinct holes. The time should
// grow about linearly with N, not with its square.
//
// Usage: bench_batch_inputs [Google Benchmark options]

#include "arrange/nyVerifyArrangement.h"
#include "arrange/nyVerifySettings.h"
#include "core/nyAppLog.h"
#include "scene/nyNetScene.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Without a window the batch-test folder is "gaps_TEST" in the current folder: the benchmark
// runs in a folder of its own.
void BM_TrialPointSkipLines(benchmark::State& state)
{
    const int lines = int(state.range(0));
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QDir().mkpath(QStringLiteral("gaps_TEST"));
    nyAppLog::setFileName(dir.filePath(QStringLiteral("bench.log")));
    QByteArray text = "1 2 3\r\n4 5 6\r\n";
    for (int i = 0; i < lines; ++i)
        text += "ID = " + QByteArray::number(i) + "\r\n";
    if (!writeFile(QStringLiteral("gaps_TEST/trialPointsVerifyGap.txt"), text))
        state.SkipWithError("cannot write the trial-point file");

    nyNetScene scene(nullptr);
    for (auto _ : state) {
        readVerifyGapSettings(&scene);
        if (scene.m_trialPoints.size() != 2)
            state.SkipWithError("the trial points were not read");
        // The log of the skipped nodes only grows: start it afresh for the next round.
        state.PauseTiming();
        QFile::remove(QStringLiteral("nearestCnodeTry.txt"));
        state.ResumeTiming();
    }
    QDir::setCurrent(previous);
    state.SetComplexityN(lines);
    state.counters["lines"] = double(lines);
}

void BM_SlavesListHoles(benchmark::State& state)
{
    const int holes = int(state.range(0));
    QTemporaryDir dir;
    QByteArray line;
    for (int i = 0; i < holes; ++i)
        line += QByteArray::number(i) + (i % 3 == 0 ? ", " : i % 3 == 1 ? " " : ";");
    if (!writeFile(dir.filePath(QStringLiteral("__slavesList.txt")), line + "\r\n"))
        state.SkipWithError("cannot write the fastener-set list");

    for (auto _ : state) {
        QStringList lines;
        bool removeAll = false;
        if (!readSlavesListFile(dir.path(), lines, removeAll) || lines.size() != 1)
            state.SkipWithError("the fastener-set list was not read");
        const QVector<int> set = slavesListLineHoles(lines.value(0));
        if (set.size() != holes)
            state.SkipWithError("the set lost holes");
        benchmark::DoNotOptimize(set.data());
    }
    state.SetComplexityN(holes);
    state.counters["holes"] = double(holes);
}

} // namespace

BENCHMARK(BM_TrialPointSkipLines)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SlavesListHoles)
    ->Arg(250000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
