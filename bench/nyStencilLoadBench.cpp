// Loading a binary stencil file whose slave values are all recovered from one master point:
// an n x n grid of quadrangles taken row by row, so every quadrangle's values reach the ones
// after it. The loading time should grow about linearly with the quadrangle count (the
// reported complexity), not with its square.
//
// Usage: bench_stencil_load [Google Benchmark options]

#include "core/nyAppLog.h"
#include "gaps/nyGapStencil.h"
#include "gaps/nyStencilFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Writes a stencil of side x side quadrangles over a unit grid to the file; point 1 is the
// only master.
void writeGridStencil(const QString& fileName, int side)
{
    const int columns = side + 1;
    nyGapStencil stencil;
    stencil.m_part1 = 0;
    stencil.m_part2 = 1;
    stencil.setPointCount(columns * columns);
    for (int i = 0; i < columns * columns; ++i) {
        nyStgPoint p;
        p.node = -1;
        p.x = float(i % columns);
        p.y = float(i / columns);
        p.z = 0.0f;
        p.gap = i == 0 ? 0.5f : 0.0f;
        stencil.setPoint(i, p);
        if (i == 0)
            stencil.addMasterPoint(1);
        else
            stencil.addSlavePoint(i + 1);
    }
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            nyStgQuadrangle q;
            const int first = r * columns + c + 1;
            q.corners[0] = first;
            q.corners[1] = first + 1;
            q.corners[2] = first + 1 + columns;
            q.corners[3] = first + columns;
            for (const qint32 corner : q.corners)
                if (stencil.hasMasterPoint(corner))
                    q.known.append(corner);
            q.tag = r * side + c;
            stencil.addQuadrangle(q);
        }
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray count("\x01\x00\x00\x00", 4);
    file.write(count);
    stencil.write(file);
}

void BM_LoadStencilFile(benchmark::State& state)
{
    const int quadrangles = int(state.range(0));
    const int side = int(std::lround(std::sqrt(double(quadrangles))));
    QTemporaryDir dir;
    const QString fileName = dir.filePath("grid.stn");
    writeGridStencil(fileName, side);
    // Recovery logs nothing for this grid; keep the log out of the current folder anyway.
    nyAppLog::setFileName(dir.filePath("bench.log"));

    for (auto _ : state) {
        int loaded = 0;
        const int result = loadInitGapStencil(
            fileName,
            [&loaded](nyGapStencil* stencil) {
                ++loaded;
                delete stencil;
            },
            nullptr);
        if (result != nyStencilFileLoaded || loaded != 1)
            state.SkipWithError("the stencil file did not load");
        benchmark::DoNotOptimize(loaded);
    }
    state.SetComplexityN(side * side);
    state.counters["quadrangles"] = double(side * side);
}

} // namespace

BENCHMARK(BM_LoadStencilFile)
    ->Arg(1024)
    ->Arg(2025)
    ->Arg(4096)
    ->Arg(8100)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
