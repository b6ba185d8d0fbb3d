// Arrangement by required gap: greedy placement until the largest gap is within the required
// gap, then complete arrangements by number with one fastener fewer after another while they
// still meet it.

#include "arrange/nyArrangeProgress.h"
#include "arrange/nyArrangeTask.h"
#include "scene/nyNetScene.h"

#include <QElapsedTimer>

namespace {

// The by-number algorithm of the same name as a by-gap dialog index (1 constant radius,
// 2 descending radius, 3 until local optimum).
int byNumberAlgorithm(int byGapAlgorithm)
{
    // The by-gap dialog indices are one below the matching by-number ones: by-gap 2 (descending
    // radius) becomes by-number 3.
    return byGapAlgorithm + 1;
}

// The largest gap of the current arrangement: over the cloud, or one solve of the current net.
// False when the cloud cannot be read or a solve fails.
bool largestGap(nyNetScene* s, const nyArrangeTask& task, float& gap)
{
    if (task.useGapCloud)
        return s->maxGapOverGapCloud(task.cloudFolder, gap);
    // Marked as needing computation so the solve sees the fasteners just added or removed.
    s->setNeedsComputation(true, true);
    if (!s->solveCurrentNetForArrangement())
        return false;
    gap = s->m_maxComputedGap;
    return true;
}

} // namespace

int arrangeByGap(nyNetScene* s, nyArrangeTask& task, QVector<qint32>& chosenHoles)
{
    const int n = task.candidates.size();
    // A gap counts as met up to the tolerance: with a required gap of 1.0 and a tolerance of 0.05,
    // a largest gap of 1.04 passes.
    const float threshold = task.requiredGap + arrangeGapTolerance;
    // 1. With at least one candidate an empty library refuses too.
    if (!candidatesHaveDefaultFasteners(s, task))
        return ARRANGE_NO_DEFAULT_FASTENER;
    // 2.
    s->setNeedsComputation(true, true);
    float g0 = 0.0f;
    if (task.useGapCloud) {
        if (!s->maxGapOverGapCloud(task.cloudFolder, g0))
            return arrangeEvaluationFailure(s);
    } else {
        if (!s->solveCurrentNetForArrangement())
            return arrangeEvaluationFailure(s);
        g0 = s->m_maxComputedGap;
    }
    // 3.
    QElapsedTimer timer;
    timer.start();
    arrangeLog("\r\n\r\n---- Arrange fasteners by gap ==> \r\n  number of valid holes  = " +
               QString::number(n) +
               "\r\n  required gap          <= " + arrangeNumber(task.requiredGap) +
               "\r\n  initial max gap        = " + arrangeNumber(g0) + "\r\n");
    // 4.
    if (g0 <= threshold) {
        arrangeLog("\r\n ! Arrangement is complete - the gap is already smaller than the "
                   "required gap ");
        return ARRANGE_GAP_ALREADY_MET;
    }
    // 5.
    candidateMask mask(n, -1);
    showArrangeIteration(0, g0);
    // Every candidate is fastened at once to learn whether the required gap can be reached at all.
    // Mask values number holes after the pre-installed fasteners: with 3 pre-installed, candidate
    // 0 gets 3.
    for (int i = 0; i < n; ++i) {
        mask[i] = task.preInstalled + i;
        s->setHoleFastened(task.candidates[i], true);
    }
    float gAll = 0.0f;
    if (!largestGap(s, task, gAll))
        return arrangeRunFailed(s, task, arrangeEvaluationFailure(s));
    arrangeLog("\r\n  Gap with all fasteners    = " + arrangeNumber(gAll) + "\r\n");
    s->m_maxComputedGap = gAll;
    // 6.
    if (gAll > threshold) {
        arrangeLog("\r\n ! Required gap is unreachable ");
        s->removeArrangedFasteners(task);
        return ARRANGE_GAP_UNREACHABLE;
    }
    // 7.
    mask.fill(-1);
    // The state from before the reachability check is restored, so the greedy placement starts
    // from the pre-installed fasteners alone.
    s->removeArrangedFasteners(task);
    arrangeLog("\r\n Step 0 - Initial positioning \r\n");
    showArrangeIteration(0, g0);
    int k = 0;
    // 8.
    float g = g0;
    // Each round fastens the hole with the largest gap, or the hole the cloud votes for, and
    // measures again. The loop runs until the largest gap is within the threshold or no hole is
    // left to choose.
    do {
        int p = -1;
        float holeGap = 0.0f;
        if (!task.useGapCloud) {
            s->setNeedsComputation(true, true);
            if (!s->solveCurrentNetForArrangement())
                return arrangeRunFailed(s, task, arrangeEvaluationFailure(s));
            p = s->holeWithLargestGap(task.candidates, mask, holeGap);
        } else {
            const int code = voteOverGapCloud(s, task, mask, p, holeGap);
            if (code == ARRANGE_GAP_CLOUD_FAILED || code == ARRANGE_SOLVE_FAILED)
                return arrangeRunFailed(s, task, code);
            // Any other nonzero vote code counts as no hole found and ends the run as unreachable.
            if (code != 0)
                p = -1;
        }
        if (p == -1) {
            s->removeArrangedFasteners(task);
            arrangeLog("\r\n ! Arrangement failed - required gap is unreachable, all installed "
                       "fasteners deleted ");
            return ARRANGE_GAP_UNREACHABLE;
        }
        // The mask records the order of placement: the k-th added fastener gets preInstalled + k.
        mask[p] = task.preInstalled + k;
        s->setHoleFastened(task.candidates[p], true);
        ++k;
        if (!largestGap(s, task, g))
            return arrangeRunFailed(s, task, arrangeEvaluationFailure(s));
    } while (g > threshold);
    // 9.
    arrangeLog("\r\n   elapsed time    " + QString::number(timer.elapsed() / 1000) + " sec");
    arrangeLog("\r\n   max gap                     " + arrangeNumber(g) +
               "\r\n   number of added fasteners   " + QString::number(k) + "\r\n");
    candidateMask bestMask = mask;
    float bestGap = g;
    // 10.
    if (task.algorithm > 0 && k > 1) {
        arrangeLog("\r\n\r\n Iterative arrangement - try to decrease the number of new "
                   "fasteners \r\n");
        nyArrangeTask byNumber = task;
        byNumber.algorithm = byNumberAlgorithm(task.algorithm);
        // Tries count down from one fewer than greedy used. With 5 greedy fasteners, if 4 and 3
        // succeed but 2 exceeds the threshold, k ends at 3 with the 3-fastener mask.
        int tried = k - 1;
        for (;;) {
            // 10.1
            mask.fill(-1);
            s->removeArrangedFasteners(task);
            byNumber.numberToSet = tried;
            chosenHoles.clear();
            arrangeLog("\r\n  Number fasteners to try  = " + QString::number(tried));
            // 10.2
            const int code = s->arrangeByNumber(byNumber, chosenHoles, true);
            const float v = s->m_maxComputedGap;
            // A failed solve ends the whole run: no arrangement stands on it.
            if (code == ARRANGE_SOLVE_FAILED) {
                chosenHoles.clear();
                return arrangeRunFailed(s, task, code);
            }
            // 10.3 A failed, stopped or unusable try ends the phase; the best so far stands.
            if (code != ARRANGE_BY_NUMBER_DONE || v > threshold)
                break;
            // 10.4
            if (holeListToMask(chosenHoles, task, mask) != tried) {
                arrangeLog("\r\n ! Error in Arrange by num algorithm - number of fasteners is "
                           "not correct");
                break;
            }
            bestMask = mask;
            k = tried;
            bestGap = v;
            // Stops at one fastener; a try with none is never made.
            if (tried <= 1)
                break;
            --tried;
        }
        // This is the last number tried, which can be one below the kept k when the last try
        // failed.
        task.numberToSet = byNumber.numberToSet;
    }
    // 11.
    s->removeLastStageFixtures(task.preInstalled, k);
    mask = bestMask;
    maskToHoleList(chosenHoles, task, mask);
    reportArrangeProgress(task.iterations, bestGap);
    arrangeLog("\r\n\r\nAuto arrangement by gap is complete\r\n\r\n    elapsed time    " +
               arrangeNumber(float(timer.elapsed()) / 1000.0f) + " sec\r\n    " +
               QString::number(k) + " fasteners installed\r\n    max gap    " +
               arrangeNumber(bestGap) + "\r\n");
    // The fasteners are taken off the scene again; the result is returned only through
    // chosenHoles, rebuilt from the best mask.
    s->removeArrangedFasteners(task);
    return ARRANGE_BY_GAP_DONE;
}
