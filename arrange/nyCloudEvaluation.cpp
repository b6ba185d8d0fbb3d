#include "arrange/nyCloudEvaluation.h"

#include "arrange/nyArrangeTask.h"
#include "arrange/nyRandomForceTest.h"
#include "core/nyAppLog.h"
#include "core/nyDialogs.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetGapLists.h"
#include "nets/nyNetSolveCopy.h"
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
            result.groupForces = scene->m_problemSet->computeFastenerForces(
                net->m_index, request.fastenerForceTarget, &result.solved);
            if (!result.groupForces.isEmpty())
                result.holeForces = net->m_holeForces;
        }
    } else {
        scene->setNeedsComputation(true, true);
        result.solved = scene->solveCurrentNetForArrangement();
    }
    result.maxGap = scene->m_maxComputedGap;
    if (request.percentBound >= 0.0f)
        result.percent = scene->percentNodesWithGapAtLeast(request.percentBound);
    if (request.candidates && request.markers)
        result.hole =
            scene->holeWithLargestGap(*request.candidates, *request.markers, result.holeGap);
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
    // The real solve on a copy; null: the thread-safe solve hook.
    const nyNetSolveCopy* copy = nullptr;
};

struct nyMemberOutput
{
    bool read = false;
    nyCloudMemberResult result;
    // The solve's status and the log lines it would have written, for the calling thread.
    nyNetSolveCopy::Outcome solve;
};

// One member on its own copy of the complex-node table, by the solve on a copy or the
// thread-safe solve hook. Touches nothing shared but what it reads.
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
    // A failed solve is marked; the calling thread ends the evaluation there.
    nyCloudMemberResult& r = out.result;
    if (in.copy) {
        out.solve = in.copy->solve(nodes);
        r.solved = nyMultinet::statusMessage(out.solve.status).isEmpty();
    } else {
        r.solved = nyMultinet::threadSafeSolveHook()(*in.multinet, *in.net, nodes);
    }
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

// What the serial solve of a member writes to the log and shows, written on the calling thread.
void writeMemberSolve(const nyNetSolveCopy::Outcome& solve)
{
    for (const QString& line : solve.logLines)
        nyAppLog::appendLine(line);
    const QString message = nyMultinet::statusMessage(solve.status);
    if (!message.isEmpty())
        nyDialogs::warning(nullptr, QStringLiteral("Warning"), message, QMessageBox::Ok);
}

// The members accepted in file order. The last one accepted is solved again on the model at
// the end, which writes its log lines and boxes itself: so a member's are written only once
// the next member is accepted.
class nyMemberLedger
{
public:
    nyMemberLedger(nyNetScene* scene, const QStringList& files, const nyCloudRequest& request)
        : m_scene(scene), m_files(files), m_request(request)
    {
    }
    // Member i was evaluated on the model itself (its lines written, the model holding it).
    void acceptOnModel(int i)
    {
        flush();
        m_onModel = i;
        m_last = i;
    }
    void accept(int i, const nyMemberOutput& out)
    {
        flush();
        m_last = i;
        m_pending = out.solve;
        m_hasPending = true;
    }
    // Leaves the model as the serial loop leaves it after the last member accepted.
    void finish()
    {
        m_hasPending = false;
        if (m_last < 0 || m_last == m_onModel)
            return;
        nyCloudMemberResult ignored;
        runOnModel(m_scene, m_files.at(m_last), m_request, ignored);
        m_onModel = m_last;
    }

private:
    void flush()
    {
        if (m_hasPending)
            writeMemberSolve(m_pending);
        m_hasPending = false;
    }
    nyNetScene* m_scene;
    const QStringList& m_files;
    const nyCloudRequest& m_request;
    int m_last = -1;
    int m_onModel = -1;
    bool m_hasPending = false;
    nyNetSolveCopy::Outcome m_pending;
};

// The evaluation ends at member i, whose solve failed.
nyCloudEvaluation solveFailed(nyCloudEvaluation& e, int i)
{
    e.status = nyCloudStatus::SolveFailed;
    e.failedFile = i;
    return e;
}

// From member from on; the members before it are in e.
nyCloudEvaluation runSerially(nyNetScene* scene, nyCloudEvaluation e, const nyCloudRequest& request,
                              int from = 0)
{
    const int n = e.files.size();
    for (int i = from; i < n; ++i) {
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
        if (!result.solved)
            return solveFailed(e, i);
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
    nyMemberLedger ledger(scene, e.files, request);
    nyNetSolveCopy copy;
    nyMemberInputs in;
    int first = 0;
    if (!nyMultinet::threadSafeSolveHook()) {
        // The first member runs on the model: it maps the arrangement and builds the load
        // vector the copies share.
        nyCloudMemberResult result;
        if (!runOnModel(scene, e.files.at(0), request, result)) {
            e.status = nyCloudStatus::Unreadable;
            e.failedFile = 0;
            return e;
        }
        if (!result.solved)
            return solveFailed(e, 0);
        e.members << result;
        ledger.acceptOnModel(0);
        if (request.endsAt && request.endsAt(0, result)) {
            e.status = nyCloudStatus::Ended;
            return e;
        }
        // Not expected after runsInParallel(scene): the rest then runs serially.
        if (!copy.prepare(*scene->m_multinet, *scene->m_multinet->currentNet()))
            return runSerially(scene, e, request, 1);
        in.copy = &copy;
        first = 1;
    }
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
            ledger.finish();
            e.status = nyCloudStatus::Stopped;
            return e;
        }
        const int count = std::min(threads, n - start);
        const int from = start == 0 ? first : 0;
        QVector<nyMemberOutput> batch(count);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
        for (int j = from; j < count; ++j) {
            // The solvers' own parallel regions run on this thread alone.
            omp_set_num_threads(1);
            batch[j] = runOnCopy(in, e.files.at(start + j), request);
        }

        // File order from here on, whatever order the members finished in.
        for (int j = from; j < count; ++j) {
            const int i = start + j;
            if (!batch[j].read) {
                ledger.finish();
                // Shows the file's box, as the serial loop does there.
                scene->loadInitialGapFromBin(e.files.at(i), true);
                e.status = nyCloudStatus::Unreadable;
                e.failedFile = i;
                return e;
            }
            ledger.accept(i, batch[j]);
            if (!batch[j].result.solved) {
                // Solved again on the model, which shows the member's box, as serially.
                ledger.finish();
                return solveFailed(e, i);
            }
            e.members << batch[j].result;
            if (request.endsAt && request.endsAt(i, batch[j].result)) {
                ledger.finish();
                e.status = nyCloudStatus::Ended;
                return e;
            }
        }
    }
    ledger.finish();
    e.status = nyCloudStatus::Done;
    return e;
}

} // namespace

int nyCloudEvaluation::threadCount()
{
    const int threads = s_threads.load();
    return threads > 0 ? threads : std::max(1, omp_get_max_threads());
}

void nyCloudEvaluation::setThreadCount(int threads)
{
    s_threads.store(std::max(0, threads));
}

bool nyCloudEvaluation::runsInParallel()
{
    return threadCount() > 1 &&
           (bool(nyMultinet::threadSafeSolveHook()) || !nyMultinet::solveHookInstalled());
}

bool nyCloudEvaluation::runsInParallel(const nyNetScene* scene)
{
    if (!runsInParallel() || !scene || !scene->m_multinet || !scene->m_multinet->currentNet())
        return false;
    return bool(nyMultinet::threadSafeSolveHook()) ||
           nyNetSolveCopy::covers(*scene->m_multinet, *scene->m_multinet->currentNet());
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
    if (!serialOnly && e.files.size() > 1 && runsInParallel(scene))
        return runInParallel(scene, e, request, threadCount());
    return runSerially(scene, e, request);
}
