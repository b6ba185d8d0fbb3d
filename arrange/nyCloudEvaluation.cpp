#include "arrange/nyCloudEvaluation.h"

#include "arrange/nyArrangeTask.h"
#include "nets/nyCalcNet.h"
#include "arrange/nyRandomForceTest.h"
#include "nets/nyNetGapLists.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyNetScene.h"

#include <omp.h>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> s_threads{0};

// One member on the model itself, as the serial loop runs it; false when the file cannot be
// read (its box shown, the model unchanged).
bool runOnModel(nyNetScene* scene, const QString& path, const nyCloudRequest& request,
                nyCloudMemberResult& result)
{
    if (!scene->loadInitialGapFromBin(path, true))
        return false;
    result = nyCloudMemberResult();
    if (request.loadOnly)
        return true;
    if (request.fastenerForceTarget >= 0.0f) {
        scene->setNeedsComputation(true, false);
        const nyCalcNet* net = scene->m_multinet ? scene->m_multinet->currentNet() : nullptr;
        if (net && scene->m_problemSet) {
            result.groupForces =
                scene->m_problemSet->computeFastenerForces(net->m_index, request.fastenerForceTarget);
            if (!result.groupForces.isEmpty())
                result.holeForces = net->m_holeForces;
        }
    } else {
        scene->setNeedsComputation(true, true);
        scene->solveCurrentNetForArrangement();
    }
    result.maxGap = scene->m_maxComputedGap;
    if (request.percentBound >= 0.0f)
        result.percent = scene->percentNodesWithGapAtLeast(request.percentBound);
    if (request.candidates && request.markers)
        result.hole = scene->holeWithLargestGap(*request.candidates, *request.markers,
                                                result.holeGap);
    if (request.gapCountBound >= 0.0f && scene->m_multinet && scene->m_multinet->currentNet()) {
        QVector<float> gaps;
        collectNetGaps(*scene->m_multinet->currentNet(), gaps, -1);
        result.gapsUpTo =
            countGapsPerFastenerSet(scene, gaps, result.gapBins, request.gapCountBound);
    }
    return true;
}

// What a parallel member reads only: set up once on the calling thread.
struct nyMemberInputs
{
    const nyNetScene* scene = nullptr;
    const nyMultinet* multinet = nullptr;
    const nyCalcNet* net = nullptr;
    nyComplexNodeTable nodes;
    QVector<QVector<nyNetPointCell>> holeCells;
};

struct nyMemberOutput
{
    bool read = false;
    nyCloudMemberResult result;
};

// One member on its own copy of the complex-node table, through the thread-safe solve hook.
// Touches nothing shared but what it reads.
nyMemberOutput runOnCopy(const nyMemberInputs& in, const QString& path,
                         const nyCloudRequest& request)
{
    nyMemberOutput out;
    const nyGapField field = in.scene->readGapBin(path);
    if (field.isEmpty())
        return out;
    out.read = true;
    nyComplexNodeTable nodes = in.nodes;
    nyNetModel::setInitialGapField(nodes, field);
    nyNetModel::clearComputedGaps(nodes);
    // A failed solve is used as it is, as the serial loop uses it.
    nyMultinet::threadSafeSolveHook()(*in.multinet, *in.net, nodes);
    nyCloudMemberResult& r = out.result;
    r.maxGap = nyNetModel::maxComputedGap(nodes);
    if (request.percentBound >= 0.0f)
        r.percent = nyNetModel::percentNodesWithGapAtLeast(nodes, request.percentBound);
    if (request.candidates && request.markers) {
        const QVector<float> gaps = nyNetScene::holeGaps(in.holeCells, nodes);
        r.hole = nyNetModel::holeWithLargestGap(
            *request.candidates, *request.markers, r.holeGap,
            [&gaps](int h) { return h >= 0 && h < gaps.size() ? gaps[h] : -10.0f; });
    }
    if (request.gapCountBound >= 0.0f) {
        QVector<float> gaps;
        collectNetGaps(*in.net, nodes, gaps, -1);
        r.gapsUpTo = countGapsPerFastenerSet(in.scene, gaps, r.gapBins, request.gapCountBound);
    }
    return out;
}

// Leaves the model as the serial loop leaves it after member last (-1: untouched).
void replayOnModel(nyNetScene* scene, const QStringList& files, int last,
                   const nyCloudRequest& request)
{
    if (last < 0)
        return;
    nyCloudMemberResult ignored;
    runOnModel(scene, files.at(last), request, ignored);
}

nyCloudEvaluation runSerially(nyNetScene* scene, nyCloudEvaluation e, const nyCloudRequest& request)
{
    const int n = e.files.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && request.betweenBatches && !request.betweenBatches(i, n)) {
            e.status = nyCloudStatus::Stopped;
            return e;
        }
        nyCloudMemberResult result;
        if (!runOnModel(scene, e.files.at(i), request, result)) {
            e.status = nyCloudStatus::Unreadable;
            e.failedFile = i;
            return e;
        }
        e.members << result;
        if (request.endsAt && request.endsAt(i, result)) {
            e.status = nyCloudStatus::Ended;
            return e;
        }
    }
    e.status = nyCloudStatus::Done;
    return e;
}

nyCloudEvaluation runInParallel(nyNetScene* scene, nyCloudEvaluation e,
                                const nyCloudRequest& request, int threads)
{
    nyMemberInputs in;
    in.scene = scene;
    in.multinet = scene->m_multinet;
    in.net = scene->m_multinet->currentNet();
    in.nodes = scene->m_complexNodes;
    // The cells are found here, where the nets' lazy lookups may be built.
    if (request.candidates && request.markers)
        in.holeCells = scene->holeGapCells();

    const int n = e.files.size();
    for (int start = 0; start < n; start += threads) {
        if (start > 0 && request.betweenBatches && !request.betweenBatches(start, n)) {
            replayOnModel(scene, e.files, start - 1, request);
            e.status = nyCloudStatus::Stopped;
            return e;
        }
        const int count = std::min(threads, n - start);
        QVector<nyMemberOutput> batch(count);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
        for (int j = 0; j < count; ++j)
            batch[j] = runOnCopy(in, e.files.at(start + j), request);

        // File order from here on, whatever order the members finished in.
        for (int j = 0; j < count; ++j) {
            const int i = start + j;
            if (!batch[j].read) {
                replayOnModel(scene, e.files, i - 1, request);
                // Shows the file's box, as the serial loop does there.
                scene->loadInitialGapFromBin(e.files.at(i), true);
                e.status = nyCloudStatus::Unreadable;
                e.failedFile = i;
                return e;
            }
            e.members << batch[j].result;
            if (request.endsAt && request.endsAt(i, batch[j].result)) {
                replayOnModel(scene, e.files, i, request);
                e.status = nyCloudStatus::Ended;
                return e;
            }
        }
    }
    replayOnModel(scene, e.files, n - 1, request);
    e.status = nyCloudStatus::Done;
    return e;
}

} // namespace

int nyCloudEvaluation::threadCount()
{
    int threads = s_threads.load();
    if (threads <= 0) {
        threads = std::max(1, omp_get_max_threads());
        s_threads.store(threads);
    }
    return threads;
}

void nyCloudEvaluation::setThreadCount(int threads)
{
    s_threads.store(std::max(0, threads));
}

bool nyCloudEvaluation::runsInParallel()
{
    return threadCount() > 1 && bool(nyMultinet::threadSafeSolveHook());
}

nyCloudEvaluation nyCloudEvaluation::run(nyNetScene* scene, const QString& folder,
                                         const nyCloudRequest& request)
{
    nyCloudEvaluation e;
    e.files = arrangeGapCloudFiles(folder);
    if (e.files.isEmpty()) {
        e.status = nyCloudStatus::NoFiles;
        return e;
    }
    // The force computation adds to the net's statistics, and a caller's own work on loaded
    // members needs the model, so their members run one by one.
    const bool serialOnly = request.fastenerForceTarget >= 0.0f || request.loadOnly;
    if (!serialOnly && runsInParallel() && e.files.size() > 1 && scene->m_multinet &&
        scene->m_multinet->currentNet())
        return runInParallel(scene, e, request, threadCount());
    return runSerially(scene, e, request);
}
