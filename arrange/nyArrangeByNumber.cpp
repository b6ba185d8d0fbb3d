// Arrangement of a given number of new fasteners: greedy placement at the largest hole gap
// (step 0), then local moves of each fastener within the localization radius that stay only
// when they improve the objective.

#include "arrange/nyArrangeProgress.h"
#include "arrange/nyArrangeTask.h"
#include "scene/nyNetScene.h"

#include <QElapsedTimer>

#include <cmath>

// Candidate positions j (i included) whose holes lie within radius of candidate i's hole;
// holes that share no part are too far apart by construction of holeDistance.
QVector<QVector<int>> arrangeNeighbourLists(const nyNetScene* scene, const nyArrangeTask& task,
                                            float radius)
{
    const int n = task.candidates.size();
    QVector<QVector<int>> lists(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (j == i) {
                lists[i] << j;
                continue;
            }
            const nyV3d d = scene->holeDistance(task.candidates[i], task.candidates[j]);
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (length <= radius)
                lists[i] << j;
        }
    }
    return lists;
}

namespace {

// The state of one run of nyNetScene::arrangeByNumber.
class nyArrangeByNumberRun
{
public:
    nyArrangeByNumberRun(nyNetScene* scene, nyArrangeTask& task, QVector<qint32>& chosenHoles,
                         bool byGap)
        : s(scene), task(task), chosenHoles(chosenHoles), byGap(byGap),
          percentObjective(task.objectiveBound >= 0.0f)
    {
    }

    int run();

private:
    // Evaluation of the current arrangement. Over a cloud only the objective's own value is
    // measured; false when the cloud cannot be read or a solve fails.
    bool evaluate(float& gap, float& percent)
    {
        if (task.useGapCloud) {
            if (percentObjective)
                return s->gapStatsOverGapCloud(task.cloudFolder, task.objectiveBound, percent);
            return s->maxGapOverGapCloud(task.cloudFolder, gap);
        }
        if (!s->solveCurrentNetForArrangement())
            return false;
        if (percentObjective)
            percent = s->percentNodesWithGapAtLeast(task.objectiveBound);
        else
            gap = s->m_maxComputedGap;
        return true;
    }
    // The acceptance rule: a largest gap better by more than the tolerance, a smaller
    // percentage.
    bool better(float gap, float percent) const
    {
        if (percentObjective)
            return percent < bestPercent;
        return bestGap - gap > arrangeGapTolerance;
    }
    void accept(float gap, float percent)
    {
        bestMask = mask;
        if (percentObjective)
            bestPercent = percent;
        else
            bestGap = gap;
    }
    // By gap: ends the run once the best largest gap is within the required gap.
    bool completedByGap()
    {
        if (!byGap || !(bestGap < task.requiredGap + arrangeGapTolerance))
            return false;
        s->removeLastStageFixtures(task.preInstalled, task.numberToSet);
        maskToHoleList(chosenHoles, task, mask);
        arrangeLog("\r\n Arrangement by number is complete\r\n   max gap    " +
                   arrangeNumber(bestGap) + "\r\n");
        s->m_maxComputedGap = bestGap;
        return true;
    }
    void install(int position, bool on) { s->setHoleFastened(task.candidates[position], on); }
    // A run whose evaluation failed (a gap cloud that cannot be read, a failed solve) leaves
    // none of its fasteners behind.
    int evaluationFailed() { return arrangeRunFailed(s, task, arrangeEvaluationFailure(s)); }
    int unreachable()
    {
        s->removeArrangedFasteners(task);
        arrangeLog("\r\n ! Arrangement failed - required gap is unreachable, all installed "
                   "fasteners deleted ");
        return ARRANGE_GAP_UNREACHABLE;
    }
    QString elapsed() const { return arrangeNumber(float(timer.elapsed()) / 1000.0f); }
    // The closing lines of step 0, an iteration or the run (not by gap): the elapsed time, the
    // largest gap (with withGap also for the percentage objective), the percentage, and the
    // 1-based positions of the occupied entries of shown.
    QString summary(const QString& indent, bool withGap, const candidateMask& shown) const
    {
        QString text = "\r\n" + indent + "elapsed time    " + elapsed() + " sec";
        if (!percentObjective || withGap)
            text += "\r\n" + indent + "max gap    " + arrangeNumber(bestGap);
        if (percentObjective)
            text += "\r\n    % points where gap >= " + arrangeNumber(task.objectiveBound) +
                    " mm    " + arrangeNumber(bestPercent);
        return text + "\r\n\r\n Fasteners are installed in holes: \r\n" +
               arrangeOccupiedPositions(shown);
    }
    int stepZero();
    int improve();

    nyNetScene* s;
    nyArrangeTask& task;
    QVector<qint32>& chosenHoles;
    const bool byGap;
    const bool percentObjective;
    candidateMask mask;
    candidateMask bestMask;
    float bestGap = 0.0f;
    float bestPercent = 0.0f;
    bool stop = false;
    QElapsedTimer timer;
};

int nyArrangeByNumberRun::run()
{
    const int n = task.candidates.size();
    // 1.
    timer.start();
    arrangeLog("\r\n\r\n---- Arrange fasteners by number ==> \r\n  number of valid holes  = " +
               QString::number(n) +
               "\r\n  number of new elements = " + QString::number(task.numberToSet) + "\r\n");
    // 2.
    if (n < task.numberToSet) {
        arrangeLog("\r\n ! Arrangement failed - too less empty positions ");
        return ARRANGE_TOO_FEW_CANDIDATES;
    }
    // 3.
    mask.fill(-1, n);
    s->setNeedsComputation(true, true);
    // 4. The percentage objective does not measure the initial largest gap.
    float initialGap = 0.0f;
    float initialPercent = 0.0f;
    if (task.useGapCloud) {
        const bool read =
            percentObjective
                ? s->gapStatsOverGapCloud(task.cloudFolder, task.objectiveBound, initialPercent)
                : s->maxGapOverGapCloud(task.cloudFolder, initialGap);
        if (!read)
            return evaluationFailed();
    } else {
        if (!s->solveCurrentNetForArrangement())
            return evaluationFailed();
        if (percentObjective)
            initialPercent = s->percentNodesWithGapAtLeast(task.objectiveBound);
        else
            initialGap = s->m_maxComputedGap;
    }
    QString text = "\r\n   initial max gap  = " + arrangeNumber(initialGap);
    if (!byGap && percentObjective)
        text += "\r\n    % points where gap >= " + arrangeNumber(task.objectiveBound) + " mm    " +
                arrangeNumber(initialPercent);
    arrangeLog(text + "\r\n");
    // 5.
    arrangeLog("\r\n Step 0 - Initial positioning \r\n");
    showArrangeIteration(0, initialGap);
    // 6.
    const int placed = stepZero();
    if (placed != 0)
        return placed;
    // 7.
    setArrangeProgressBar(0);
    if (task.useGapCloud) {
        if (!s->maxGapOverGapCloud(task.cloudFolder, bestGap))
            return evaluationFailed();
        if (percentObjective &&
            !s->gapStatsOverGapCloud(task.cloudFolder, task.objectiveBound, bestPercent))
            return evaluationFailed();
    } else {
        bestGap = s->m_maxComputedGap;
        if (percentObjective) {
            int count = 0;
            for (const nyComplexNode& c : s->m_complexNodes)
                if (c.maxCurrentGap() >= task.objectiveBound)
                    ++count;
            const int nodes = s->m_complexNodes.size();
            bestPercent = nodes > 0 ? 100.0f * float(count) / float(nodes) : 0.0f;
        }
    }
    // 8.
    if (byGap)
        arrangeLog("\r\n   max gap    " + arrangeNumber(bestGap) + "\r\n");
    else
        arrangeLog(summary("   ", true, mask) + "\r\n");
    bestMask = mask;
    stop = false;
    // 9.
    if (task.algorithm > 0 && (task.iterations > 0 || task.algorithm == 4) &&
        (!percentObjective || bestPercent > 0.0f)) {
        const int code = improve();
        if (code != 0)
            return code;
    }
    // 10.
    s->removeLastStageFixtures(task.preInstalled, task.numberToSet);
    mask = bestMask;
    maskToHoleList(chosenHoles, task, mask);
    reportArrangeProgress(task.iterations, bestGap);
    text = "\r\n Auto arrangement by number is complete \r\n";
    if (byGap) {
        text += "\r\n    max gap    " + arrangeNumber(bestGap);
        s->m_maxComputedGap = bestGap;
    } else {
        text += summary("    ", false, mask);
    }
    arrangeLog(text + "\r\n");
    s->removeArrangedFasteners(task);
    return stop ? ARRANGE_STOPPED : ARRANGE_BY_NUMBER_DONE;
}

// Step 0: one fastener after the other at the largest hole gap, or at the hole that most gap
// files of the cloud vote for. 0 when all are placed, else the run's result code.
int nyArrangeByNumberRun::stepZero()
{
    for (int k = 0; k < task.numberToSet; ++k) {
        int p = -1;
        float gap = 0.0f;
        if (!task.useGapCloud) {
            p = s->holeWithLargestGap(task.candidates, mask, gap);
            if (p == -1)
                return unreachable();
            mask[p] = task.preInstalled + k;
            install(p, true);
            s->setNeedsComputation(true, true);
            if (!s->solveCurrentNetForArrangement())
                return evaluationFailed();
        } else {
            int leader = 0;
            const int code = voteOverGapCloud(s, task, mask, leader, gap);
            if (code == ARRANGE_GAP_CLOUD_FAILED || code == ARRANGE_SOLVE_FAILED)
                return arrangeRunFailed(s, task, code);
            if (code != 0)
                return unreachable();
            mask[leader] = task.preInstalled + k;
            install(leader, true);
        }
        setArrangeProgressBar(int(unsigned(100 * (k + 1)) / unsigned(task.numberToSet)));
    }
    return 0;
}

// Step 9: local moves within the radius. 0 when the phase ended normally, else the run's
// result code (by-gap completion, a cloud that cannot be read or a failed solve).
int nyArrangeByNumberRun::improve()
{
    // 9.1
    arrangeLog("\r\n Iterative arrangement by number \r\n");
    float r = task.radius;
    const float factor = task.algorithm == 3 ? 0.5f : 1.0f;
    QVector<QVector<int>> neighbours = arrangeNeighbourLists(s, task, r);
    const int n = task.candidates.size();
    // 9.2
    for (int t = 1; t <= task.iterations || task.algorithm == 4; ++t) {
        // 9.2.1
        int moves = 0;
        showArrangeIteration(t, bestGap);
        unsigned progress = 0;
        // 9.2.2
        for (int i = 0; i < n; ++i) {
            if (mask[i] == -1)
                continue;
            int cur = i;
            float gap = bestGap;
            float percent = bestPercent;
            if (!evaluate(gap, percent))
                return evaluationFailed();
            bool leaveCandidates = false;
            if (better(gap, percent)) {
                accept(gap, percent);
                if (completedByGap())
                    return ARRANGE_BY_NUMBER_DONE;
                leaveCandidates = percentObjective && bestPercent == 0.0f;
            }
            if (leaveCandidates)
                break;
            for (int j : neighbours[i]) {
                if (!reportArrangeProgress(t, bestGap)) {
                    stop = true;
                    break;
                }
                if (mask[j] != -1)
                    continue;
                mask[j] = mask[cur];
                mask[cur] = -1;
                install(cur, false);
                install(j, true);
                gap = bestGap;
                percent = bestPercent;
                if (!evaluate(gap, percent))
                    return evaluationFailed();
                if (!better(gap, percent)) {
                    mask[cur] = mask[j];
                    mask[j] = -1;
                    install(j, false);
                    install(cur, true);
                    continue;
                }
                accept(gap, percent);
                cur = j;
                ++moves;
                if (completedByGap())
                    return ARRANGE_BY_NUMBER_DONE;
                if (percentObjective && bestPercent == 0.0f)
                    break;
            }
            progress += 100;
            setArrangeProgressBar(int(progress / unsigned(task.numberToSet + 1)));
            if (stop)
                break;
        }
        // 9.2.3
        setArrangeProgressBar(0);
        QString text = "\r\n Iteration " + QString::number(t) + " by number is complete \r\n";
        if (byGap) {
            text += "\r\n    max gap    " + arrangeNumber(bestGap);
            s->m_maxComputedGap = bestGap;
        } else {
            text += summary("    ", false, bestMask);
        }
        arrangeLog(text + "\r\n");
        // 9.2.4
        if (percentObjective && bestPercent == 0.0f)
            break;
        // 9.2.5
        r *= factor;
        if (task.algorithm == 3)
            neighbours = arrangeNeighbourLists(s, task, r);
        // 9.2.6
        if (stop || moves == 0)
            break;
    }
    return 0;
}

} // namespace

int nyNetScene::arrangeByNumber(nyArrangeTask& task, QVector<qint32>& chosenHoles, bool byGap)
{
    return nyArrangeByNumberRun(this, task, chosenHoles, byGap).run();
}
