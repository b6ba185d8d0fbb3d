// Greedy placement of new fasteners, one at a time into the empty candidate hole of largest
// gap (over a gap cloud: the hole that most gap files vote for): by number and until a
// required gap is reached.

#include "arrange/nyArrangeProgress.h"
#include "arrange/nyArrangeTask.h"
#include "scene/nyNetScene.h"

#include <QElapsedTimer>

namespace {

// The next hole: the free candidate of largest hole gap after a solve (single initial gap), or
// the leader of one vote per gap file. gap receives the hole search's gap (of the last file).
// markChanged solves afresh before the single search; by number the search relies on the solve
// of the previous step. 0 when a hole was found, ARRANGE_GREEDY_GAP_UNREACHABLE when none is
// left, else the code of the failed evaluation (ARRANGE_GAP_CLOUD_FAILED, ARRANGE_SOLVE_FAILED).
int chooseNextHole(nyNetScene* s, const nyArrangeTask& task, const candidateMask& mask,
                   bool markChanged, int& position, float& gap)
{
    if (!task.useGapCloud) {
        if (markChanged) {
            s->setNeedsComputation(true, true);
            if (!s->solveCurrentNetForArrangement())
                return arrangeEvaluationFailure(s);
        }
        position = s->holeWithLargestGap(task.candidates, mask, gap);
        return position == -1 ? ARRANGE_GREEDY_GAP_UNREACHABLE : 0;
    }
    const int code = voteOverGapCloud(s, task, mask, position, gap);
    if (code == 0 || code == ARRANGE_GAP_CLOUD_FAILED || code == ARRANGE_SOLVE_FAILED)
        return code;
    return ARRANGE_GREEDY_GAP_UNREACHABLE;
}

// The largest gap of the model as it stands: over the gap cloud when the task takes one, else
// of a solve of the current net; markChanged first marks the model changed, for a solve after
// fasteners were set. False when the cloud cannot be read or a solve fails.
bool arrangementGap(nyNetScene* s, const nyArrangeTask& task, bool markChanged, float& gap)
{
    if (task.useGapCloud)
        return s->maxGapOverGapCloud(task.cloudFolder, gap);
    if (markChanged)
        s->setNeedsComputation(true, true);
    if (!s->solveCurrentNetForArrangement())
        return false;
    gap = s->m_maxComputedGap;
    return true;
}

// Fastens the next hole (chooseNextHole) as the arrangement's fastener number `number`: 0 to go
// on. Otherwise the arrangement's fasteners are removed and the code ends the run: an
// evaluation failed, or no hole is left (unreachable is logged then).
int fastenNextHole(nyNetScene* s, const nyArrangeTask& task, candidateMask& mask, bool markChanged,
                   int number, float& gap, const char* unreachable)
{
    int p = -1;
    const int code = chooseNextHole(s, task, mask, markChanged, p, gap);
    if (code == ARRANGE_GREEDY_GAP_UNREACHABLE)
        arrangeLog(unreachable);
    if (code != 0)
        return arrangeRunFailed(s, task, code);
    mask[p] = task.preInstalled + number;
    s->setHoleFastened(task.candidates[p], true);
    return 0;
}

QString installedPositions(const candidateMask& mask)
{
    return "\r\n Fasteners are installed in holes: \r\n" + arrangeOccupiedPositions(mask) + "\r\n";
}

} // namespace

int nyNetScene::autoAddFastenersByNumber(const nyArrangeTask& task, QVector<qint32>& chosenHoles)
{
    const int n = task.candidates.size();
    const int N = task.numberToSet;
    // 1.
    QElapsedTimer timer;
    timer.start();
    arrangeLog("\r\n\r\n---- Automatically add new fasteners ==> \r\n  number of valid holes  = " +
               QString::number(n) + "\r\n  number of new elements = " + QString::number(N) +
               "\r\n");
    // 2.
    if (N > n) {
        arrangeLog("\r\n ! Automatic initial positioning failed - too less empty positions ");
        return ARRANGE_GREEDY_TOO_FEW_CANDIDATES;
    }
    // 3.
    candidateMask mask(n, -1);
    setNeedsComputation(true, true);
    // 4.
    float g = 0.0f;
    if (!arrangementGap(this, task, false, g))
        return arrangeEvaluationFailure(this);
    arrangeLog("\r\n   initial max gap  = " + arrangeNumber(g) + "\r\n");
    arrangeLog("\r\n Initial positioning - start \r\n");
    showArrangeIteration(0, g);
    float current = g;
    // 5.
    bool stop = false;
    for (int k = 0; k < N; ++k) {
        if (!reportArrangeProgress(0, current)) {
            stop = true;
            break;
        }
        if (const int code = fastenNextHole(this, task, mask, false, k, current,
                                            "\r\n ! Initial positioning failed - required gap "
                                            "is unreachable, all installed fasteners deleted "))
            return code;
        // The progress shows the hole search's gap, not the largest gap of this solve.
        float solvedGap = 0.0f;
        if (!task.useGapCloud && !arrangementGap(this, task, true, solvedGap))
            return arrangeRunFailed(this, task, arrangeEvaluationFailure(this));
        setArrangeProgressBar(100 * (k + 1) / N);
    }
    // 6.
    setArrangeProgressBar(0);
    // 7.
    float f = m_maxComputedGap;
    if (task.useGapCloud && !maxGapOverGapCloud(task.cloudFolder, f))
        return arrangeRunFailed(this, task, arrangeEvaluationFailure(this));
    // 8.
    arrangeLog("\r\n Initial positioning - complete \r\n\r\n   elapsed time    " +
               arrangeNumber(float(timer.elapsed()) / 1000.0f) + " sec\r\n   max gap    " +
               arrangeNumber(f) + "\r\n" + installedPositions(mask));
    // 9.
    removeLastStageFixtures(task.preInstalled, N);
    maskToHoleList(chosenHoles, task, mask);
    // 10.
    reportArrangeProgress(task.iterations, f);
    removeArrangedFasteners(task);
    // 11.
    return stop ? ARRANGE_GREEDY_STOPPED : ARRANGE_GREEDY_DONE;
}

int nyNetScene::autoAddFastenersByGap(const nyArrangeTask& task, QVector<qint32>& chosenHoles)
{
    const int n = task.candidates.size();
    const float threshold = task.requiredGap + arrangeGapTolerance;
    // 1.
    setNeedsComputation(true, true);
    float g = 0.0f;
    if (!arrangementGap(this, task, false, g))
        return arrangeEvaluationFailure(this);
    // 2.
    QElapsedTimer timer;
    timer.start();
    arrangeLog("\r\n\r\n---- Automatically add new fasteners ==> \r\n  number of valid holes  = " +
               QString::number(n) +
               "\r\n  required gap          <= " + arrangeNumber(task.requiredGap) +
               "\r\n  initial max gap        = " + arrangeNumber(g) + "\r\n");
    // 3.
    if (g <= threshold) {
        arrangeLog("\r\n ! Automatic initial positioning is complete - the gap is already "
                   "smaller than the required gap ");
        return ARRANGE_GREEDY_GAP_ALREADY_MET;
    }
    // 4.
    candidateMask mask(n, -1);
    showArrangeIteration(0, g);
    for (int j = 0; j < n; ++j) {
        mask[j] = task.preInstalled + j;
        setHoleFastened(task.candidates[j], true);
    }
    float a = 0.0f;
    if (!arrangementGap(this, task, true, a))
        return arrangeRunFailed(this, task, arrangeEvaluationFailure(this));
    arrangeLog("\r\n  Gap with all fasteners    = " + arrangeNumber(a) + "\r\n");
    m_maxComputedGap = a;
    // 5.
    if (a > threshold) {
        arrangeLog("\r\n ! Automatic initial positioning failed - required gap is unreachable ");
        removeArrangedFasteners(task);
        return ARRANGE_GREEDY_GAP_UNREACHABLE;
    }
    // 6.
    mask.fill(-1);
    removeArrangedFasteners(task);
    arrangeLog("\r\n Initial positioning - start ");
    showArrangeIteration(0, g);
    float current = g;
    float e = g;
    // 7.
    bool stop = false;
    int m = 0;
    for (;;) {
        if (!reportArrangeProgress(0, current)) {
            stop = true;
            break;
        }
        if (const int code = fastenNextHole(this, task, mask, true, m, current,
                                            "\r\n ! Initial positioning - required gap is "
                                            "unreachable, all installed fasteners deleted "))
            return code;
        if (!arrangementGap(this, task, true, e))
            return arrangeRunFailed(this, task, arrangeEvaluationFailure(this));
        ++m;
        if (e <= threshold)
            break;
    }
    // 8.
    arrangeLog("\r\n Initial positioning - complete \r\n\r\n   elapsed time    " +
               QString::number(timer.elapsed() / 1000) + " sec\r\n   max gap                     " +
               arrangeNumber(e) + "\r\n   number of added fasteners   " + QString::number(m) +
               "\r\n");
    arrangeLog(installedPositions(mask));
    // 9.
    removeLastStageFixtures(task.preInstalled, m);
    maskToHoleList(chosenHoles, task, mask);
    // 10.
    reportArrangeProgress(task.iterations, e);
    removeArrangedFasteners(task);
    // 11.
    return stop ? ARRANGE_GREEDY_STOPPED : ARRANGE_GREEDY_DONE;
}
