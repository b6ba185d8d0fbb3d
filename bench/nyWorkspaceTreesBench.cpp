// Refilling the workspace's fixture, hole and stage trees, as every change of the model does,
// on a generated scene: 2000 holes of four diameters and a current stage of 2000 fixtures
// (1800 fasteners of twenty library kinds, 100 clamps, 100 probes) among three stages. Prints
// the median wall-clock milliseconds of one refill of all four tabs and of each tab.
//
// Usage: bench_workspace_trees [--repeat N]

#include "scene/nyClampTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"
#include "scene/nySceneGroup.h"
#include "ui/nyWinWork.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int HOLES = 2000;
constexpr int KINDS = 20;

// Sorts a copy and takes the element at size / 2; with the default 20 repeats that is index 10,
// the upper of the two middle values. It needs a non-empty vector, which the at-least-one repeat
// guarantees.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void buildScene(nyNetScene& scene)
{
    scene.m_project.partCount = 3;
    for (int p = 0; p < 3; ++p) {
        scene.m_project.partNames[p] = QString("Part%1").arg(p);
        scene.m_groups << new nySceneGroup(scene.m_project.partNames[p]);
    }
    for (int k = 0; k < KINDS; ++k)
        scene.m_fixtureLibrary.addEntry(FIXTURE_FASTENER)->name = QString("F%1").arg(k);
    for (int h = 0; h < HOLES; ++h) {
        auto* hole = new nyHoleTerm;
        hole->name = QString("H%1").arg(h);
        // Sizes cycle 4, 5, 6, 7 with the hole index, giving the four diameters.
        hole->size = 4.0f + float(h % 4);
        hole->partIndices = {0, 1};
        hole->posStart = {nyV3d{0, 0, 0}, nyV3d{0, 0, 1}};
        hole->posEnd = {nyV3d{0, 0, 1}, nyV3d{0, 0, 2}};
        scene.m_holes << hole;
    }
    scene.buildFastenerHoleLinks();
    // Stages are appended only after the holes are linked; the fixtures then go into the second
    // stage, index 1.
    for (int s = 0; s < 3; ++s) {
        auto* stage = new nyOperationStage;
        stage->setName(QString("Stage %1").arg(s));
        stage->setStageParts({0, 1, 2});
        scene.appendStage(stage);
    }
    nyOperationStage* stage = scene.m_stages[1];
    for (int f = 0; f < HOLES; ++f) {
        nyThroughConnectionTerm* term = nullptr;
        // Of every twenty fixtures, one is a clamp and one a probe: 100 of each and 1800 fasteners
        // out of 2000. Fastener f sits in hole f.
        if (f % 20 == 7) {
            term = new nyClampTerm;
        } else if (f % 20 == 13) {
            term = new nyProbeTerm;
        } else {
            auto* fastener = new nyFastenerTerm;
            fastener->holeIndex = f;
            fastener->forceN = float(f);
            term = fastener;
        }
        // Fastener names cycle through F0 to F19, the names of the twenty library entries added
        // above; other kinds get a unique T name.
        term->name =
            term->type == FIXTURE_FASTENER ? QString("F%1").arg(f % KINDS) : QString("T%1").arg(f);
        term->partIndices = {0, 1};
        stage->addFixture(term);
    }
    // Stage 1 becomes current before its fixtures are attached to the holes.
    scene.setCurrentStage(1);
    scene.attachStageFixturesToHoles();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 20;
    // A missing or non-numeric count after --repeat gives atoi 0, which is raised to 1.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));

    nyNetScene scene(nullptr);
    buildScene(scene);
    // The scene override is set before the dock is built and cleared before main returns.
    nyWinWork::overrideScene(&scene);
    nyWinWork dock(nullptr);

    // Each step times one call to fillByName for each listed fill method and records one
    // millisecond figure per repeat.
    struct Step
    {
        const char* name;
        std::vector<const char*> fills;
        std::vector<double> ms;
    } steps[] = {{"all four tabs",
                  {"fillFastenerTree", "fillProbeTree", "fillHoleTree", "fillStageTree"},
                  {}},
                 {"FFE and Clamp", {"fillFastenerTree"}, {}},
                 {"Probe", {"fillProbeTree"}, {}},
                 {"Hole", {"fillHoleTree"}, {}},
                 {"Operations", {"fillStageTree"}, {}}};
    // Each round runs every step in turn, so the combined refill and the single tabs are timed
    // alternately.
    for (int r = 0; r < repeat; ++r)
        for (Step& step : steps) {
            QElapsedTimer timer;
            timer.start();
            for (const char* fill : step.fills)
                dock.fillByName(fill);
            step.ms.push_back(timer.nsecsElapsed() / 1e6);
        }
    // The fixture count equals HOLES because the stage loop above adds one fixture per hole index.
    std::printf("%d holes, %d fixtures in the current stage, median of %d\n", HOLES, HOLES, repeat);
    for (const Step& step : steps)
        std::printf("  %-14s %8.2f ms\n", step.name, median(step.ms));
    nyWinWork::overrideScene(nullptr);
    return 0;
}
