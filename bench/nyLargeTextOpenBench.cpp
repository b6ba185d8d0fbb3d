// Opening large text files whose readers once grew with the square of their size: a script
// file in the script runner (one list row per line) and a coordinate-grid file with many
// polyline names. Each runs at several sizes; Google Benchmark fits the complexity, which
// should come out as about N.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_large_text_open

#include "nyScriptedDialogs.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogScript.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Writes a file once per name and size; gives its path.
QString writeOnce(const QString& name, const QByteArray& bytes)
{
    const QString path = folder().filePath(name);
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
    }
    return path;
}

// A script log of n command lines after its header.
void BM_OpenScriptFile(benchmark::State& state)
{
    const int n = int(state.range(0));
    QByteArray bytes = "// Script log\r\nOpenNyr(\"lapjoint.nyr\");\r\n";
    for (int i = 0; i < n; ++i)
        bytes += "DeleteFFE(\"Fastener(H" + QByteArray::number(i) + ", 1)\");\r\n";
    const QString path = writeOnce(QString("script%1.js").arg(n), bytes);

    nyScriptedDialogs dialogs;
    nyDialogScript runner;
    runner.show();
    for (auto _ : state) {
        dialogs.answer(path);
        runner.onButtonOpen();
        QApplication::processEvents(); // the list lays out its rows
        benchmark::DoNotOptimize(runner.lines().size());
    }
    if (runner.lines().size() != n + 2)
        state.SkipWithError("the script did not load");
    state.SetComplexityN(n);
}
BENCHMARK(BM_OpenScriptFile)
    ->RangeMultiplier(2)
    ->Range(25000, 400000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A grid of n polylines of two points each, written polyline by polyline.
void BM_ReadCoordinateGrid(benchmark::State& state)
{
    const int n = int(state.range(0));
    QByteArray bytes = "NumLines " + QByteArray::number(n) + "\r\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray name = "L" + QByteArray::number(i);
        bytes += name + " 0 " + QByteArray::number(i) + " 0\r\n";
        bytes += name + " 10 " + QByteArray::number(i) + " 0\r\n";
    }
    const QString path = writeOnce(QString("grid%1.txt").arg(n), bytes);

    nyNetScene scene(nullptr);
    for (auto _ : state)
        if (scene.readCoordinateGrid(path) != 0)
            state.SkipWithError("the grid did not read");
    state.SetComplexityN(n);
}
BENCHMARK(BM_ReadCoordinateGrid)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
