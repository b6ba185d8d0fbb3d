// Geodesic distances over the sample lap joint's net: one arrangement call that builds the
// graph (mode 1) and the calls on the kept graph (mode 0) that the geodesic arrangement makes
// once per hole. Prints the median wall-clock milliseconds over the repetitions.
//
// The sample's net holds one structured quadrangle per part, so its graph is a single vertex;
// --cells splits that quadrangle into one quadrangle per grid cell, linked to its four
// neighbours, the way finer nets are written, to time a graph of realistic size.
//
// Usage: bench_geodesic [--small] [--cells] [--repeat N]

#include "arrange/nyGeodesicDistance.h"
#include "bench/nyBenchSample.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetQuadrangle.h"
#include "scene/nyNetScene.h"
#include "tests/support/nySampleWriter.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    nyBenchPlatform();
    QApplication app(argc, argv);
    nySampleLayout layout;
    int repeat = 50;
    bool cells = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            nySmallSample(layout);
        } else if (std::strcmp(argv[i], "--cells") == 0) {
            cells = true;
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        }
    }

    nyBenchData data(layout);
    const std::unique_ptr<nyNetScene> scene =
        nyOpenBenchSample(writeSampleProject(data.sampleFolder(), layout), 1);
    if (!scene)
        return 1;
    nyCalcNet* net = scene->multinet() ? scene->multinet()->currentNet() : nullptr;
    const int part = 0;
    if (net && cells) {
        for (const qint32 position : net->quadranglesOfPart(part)) {
            nyNetQuadrangle* whole = net->m_quadrangles[position];
            const int columns = whole->m_redNodeCount, rows = whole->m_blueNodeCount;
            if (whole->m_nodes.size() < columns * rows)
                continue;
            whole->m_part = -1; // hidden from the part's quadrangle list
            auto id = [&](int c, int r) {
                return c < 0 || r < 0 || c >= columns - 1 || r >= rows - 1
                           ? -1
                           : 1000000 + r * (columns - 1) + c;
            };
            for (int r = 0; r + 1 < rows; ++r)
                for (int c = 0; c + 1 < columns; ++c) {
                    auto* q = new nyNetQuadrangle;
                    q->m_net = net;
                    q->m_id = id(c, r);
                    q->m_part = part;
                    q->m_redNodeCount = 2;
                    q->m_blueNodeCount = 2;
                    const qint32 links[6] = {id(c - 1, r), id(c + 1, r), id(c, r - 1),
                                             id(c, r + 1), -1, -1};
                    std::copy(links, links + 6, q->m_links);
                    for (int b = 0; b < 2; ++b)
                        for (int a = 0; a < 2; ++a)
                            q->addNode(whole->m_nodes.at((r + b) * columns + c + a));
                    net->addQuadrangle(q);
                }
        }
    }
    const int quadrangles = net ? net->quadranglesOfPart(part).size() : 0;
    if (quadrangles == 0) {
        std::fprintf(stderr, "the sample's net has no quadrangles of part %d\n", part);
        return 1;
    }
    std::vector<nyNodeValue> values(size_t(scene->m_netNodes.size()), nyNodeValue{0, 0.1f});

    std::vector<double> build, kept;
    double checksum = 0.0;
    for (int r = 0; r < repeat; ++r) {
        nyGeodesicDistance geodesic(scene.get());
        QElapsedTimer timer;
        timer.start();
        auto records = geodesic.distancesForArrangement(0, values.data(), int(values.size()),
                                                        true, part, 1);
        build.push_back(timer.nsecsElapsed() * 1e-6);
        const int source = (r * 7919) % quadrangles;
        timer.restart();
        records = geodesic.distancesForArrangement(source, values.data(), int(values.size()), true,
                                                   part, 0);
        kept.push_back(timer.nsecsElapsed() * 1e-6);
        checksum += records.empty() ? 0.0 : records.back().distance;
        geodesic.distancesForArrangement(0, nullptr, 0, true, part, 2);
    }

    std::printf("Sample lap joint, %d x %d net nodes per part: %d quadrangles of part %d\n",
                layout.columns, layout.rows, quadrangles, part);
    std::printf("| call | median (ms) | repetitions |\n|---|---|---|\n");
    std::printf("| distancesForArrangement, mode 1 (build graph + Dijkstra) | %.3f | %d |\n",
                median(build), repeat);
    std::printf("| distancesForArrangement, mode 0 (kept graph) | %.3f | %d |\n", median(kept),
                repeat);
    std::printf("(checksum %.3f)\n", checksum);
    return 0;
}
