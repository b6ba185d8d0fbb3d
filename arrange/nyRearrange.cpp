// Rearrangement of fasteners that are already installed: single fasteners move to free holes
// within the localization radius while that makes the gaps strictly better, and by gap the
// arrangement is retried with one fastener fewer while the required gap still holds.

#include "arrange/nyRearrange.h"

#include "arrange/nyArrangeProgress.h"
#include "arrange/nyArrangeTask.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyThroughConnectionTerm.h"

#include <QElapsedTimer>

#include <algorithm>

float arrangeExceedanceArea(const nyNetScene* scene, float bound)
{
    // Worked example: bound 1 gives h = 0.2 and thresholds 0, 0.2, …, 1.0; if every node's gap is
    // 0.5, the percentages are 100, 100, 100, 0, 0, 0, so the steps add 20 + 20 + 10 + 0 + 0 = 50,
    // which is 100 × 0.5. A bound of 0 makes every step 0.
    const float h = bound / 5.0f;
    double sum = 0.0;
    for (int s = 0; s < 5; ++s) {
        // Each threshold is computed from s rather than by adding h again and again, so rounding
        // does not build up over the five steps.
        const float lower = float(double(s) * double(h));
        const float upper = float(double(s + 1) * double(h));
        sum += (double(scene->percentNodesWithGapAtLeast(lower)) +
                double(scene->percentNodesWithGapAtLeast(upper))) *
               double(h) / 2.0;
    }
    return float(sum);
}

nyRearrangeOriginals::nyRearrangeOriginals(nyNetScene* scene, const nyArrangeTask& task)
    : m_scene(scene), m_candidates(task.candidates)
{
    struct Kept
    {
        int position;
        int hole;
    };
    QVector<Kept> kept;
    // Only candidate holes whose fixture is found in the current stage are kept; a hole that is
    // empty, or whose fixture has no stage position (-1), is skipped.
    for (qint32 c : task.candidates) {
        const nyHoleTerm* h = scene->hole(c);
        if (!h || !h->installedFixture)
            continue;
        const int position = scene->stageFixtureIndex(h->installedFixture);
        if (position >= 0)
            kept.append({position, int(c)});
    }
    // Sorting by position makes m_positions ascending, which restore needs to insert the copies
    // back one after another.
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return a.position < b.position; });
    for (const Kept& k : kept) {
        m_positions << k.position;
        m_holes << k.hole;
        m_copies.emplace_back(scene->stageFixture(k.position)->clone());
    }
    // m_holes is sorted on its own, so after this it no longer lines up index by index with
    // m_positions and m_copies.
    std::sort(m_holes.begin(), m_holes.end());
}

nyRearrangeOriginals::~nyRearrangeOriginals() = default;

void nyRearrangeOriginals::restore()
{
    for (int i = m_candidates.size() - 1; i >= 0; --i) {
        const nyHoleTerm* h = m_scene->hole(m_candidates[i]);
        if (h && h->installedFixture)
            m_scene->setHoleFastened(m_candidates[i], false);
    }
    // The other fixtures of the stage kept their order, so putting the copies back in
    // ascending position order gives every one its old place.
    for (size_t k = 0; k < m_copies.size(); ++k) {
        // The position is clamped to the stage size, so a stage that has grown shorter gets the
        // copy appended: position 5 in a stage of 3 fixtures inserts at 3.
        const int position = std::min(m_positions[int(k)], m_scene->stageFixtureCount());
        m_scene->insertTerm(m_copies[k].get(), position);
    }
    // Holes are linked to the reinserted fixtures again and the model is marked for a full
    // recomputation.
    m_scene->attachStageFixturesToHoles();
    m_scene->setNeedsComputation(true, true);
}

namespace {

// The state of one run of nyNetScene::rearrangeByNumber.
class nyRearrangeRun
{
public:
    nyRearrangeRun(nyNetScene* scene, nyArrangeTask& task, QVector<qint32>& chosenHoles, bool byGap)
        : s(scene), task(task), chosenHoles(chosenHoles), byGap(byGap)
    {
    }

    int run();

private:
    // m is the largest gap, p the percentage of nodes with gap at least b, and a the exceedance
    // area for b.
    struct Values
    {
        float m = 0.0f;
        float p = 0.0f;
        float a = 0.0f;
    };

    // Solves (or runs the cloud) for the arrangement installed now; false when the cloud
    // cannot be read or a solve fails (arrangeEvaluationFailure gives the run's code).
    bool evaluate(Values& v)
    {
        // Over a gap cloud v.a is not written, so it keeps whatever the caller's Values held.
        if (task.useGapCloud) {
            if (!s->maxGapOverGapCloud(task.cloudFolder, v.m))
                return false;
            return s->gapStatsOverGapCloud(task.cloudFolder, b, v.p);
        }
        s->setNeedsComputation(true, true);
        if (!s->solveCurrentNetForArrangement())
            return false;
        v.m = s->m_maxComputedGap;
        v.p = s->percentNodesWithGapAtLeast(b);
        v.a = arrangeExceedanceArea(s, b);
        return true;
    }
    // All three must improve; over a gap cloud no area is measured for a trial, so the area
    // takes no part in the test there. A NaN fails every comparison.
    bool better(const Values& v) const
    {
        const bool area = task.useGapCloud || best.a > v.a;
        // The largest gap must fall by more than arrangeGapTolerance, while the percentage and the
        // area need only fall at all.
        return best.m - v.m > arrangeGapTolerance && best.p > v.p && area;
    }
    void accept(const Values& v)
    {
        // Over a cloud, best.a is reset to bestArea, the area measured once in step 6, because a
        // trial leaves v.a unmeasured.
        bestMask = mask;
        best = v;
        if (task.useGapCloud)
            best.a = bestArea;
    }
    bool reachedByGap(const Values& v) const
    {
        return byGap && v.m < task.requiredGap + arrangeGapTolerance;
    }
    // Example: b = 0.2 and best.m = 0.15 mean that no node can reach b, so the pass ends early.
    bool nothingLeft() const { return best.p == 0.0f || b >= best.m; }
    void install(int position, bool on) { s->setHoleFastened(task.candidates[position], on); }
    QString elapsed() const { return arrangeNumber(float(timer.elapsed()) / 1000.0f); }
    // The closing lines of a pass or of the run.
    QString summary() const
    {
        if (byGap)
            return "\r\n    max gap    " + arrangeNumber(best.m);
        return "\r\n    elapsed time    " + elapsed() + " sec" + "\r\n    max gap    " +
               arrangeNumber(best.m) + "\r\n    % points where gap >= " + arrangeNumber(b) +
               " mm    " + arrangeNumber(best.p) + "\r\n" +
               "\r\n Fasteners are installed in holes: \r\n" + arrangeOccupiedPositions(bestMask);
    }
    int successByGap(const Values& v);
    // One pass over the fasteners; 0, or the run's code when it ended inside the pass.
    int pass(int number, const QVector<QVector<int>>& neighbours);

    nyNetScene* s;
    nyArrangeTask& task;
    QVector<qint32>& chosenHoles;
    const bool byGap;
    bool largestGapMode = false;
    float b = 0.0f;
    // One entry per candidate: -1 for an empty hole, otherwise the number of the fastener that
    // sits in it.
    candidateMask mask;
    candidateMask bestMask;
    Values best;
    float bestArea = 0.0f;
    int improvements = 0;
    unsigned progress = 0;
    bool stop = false;
    QElapsedTimer timer;
};

int nyRearrangeRun::run()
{
    const int n = task.candidates.size();
    // 1.
    timer.start();
    arrangeLog("\r\n\r\n---- Rearrange fasteners by modification ==> " +
               QString("\r\n  number of valid holes         = ") + QString::number(n) +
               "\r\n  number of fasteners in them   = " + QString::number(task.preInstalled) +
               "\r\n");
    // 2.
    b = task.objectiveBound;
    // A negative bound selects largest-gap mode: b is fixed at 0.2, the passes run even when no
    // node reaches b, and they do not stop when the percentage reaches 0.
    if (b < 0.0f) {
        largestGapMode = true;
        b = 0.2f;
    }
    s->setNeedsComputation(true, true);
    // 3.
    Values initial;
    // Nothing in the stage has changed yet when this fails, so the run can end here.
    if (!evaluate(initial))
        return arrangeEvaluationFailure(s);
    best = initial;
    // 4.
    QString text = "\r\n   initial max gap  = " + arrangeNumber(best.m);
    if (!byGap && !largestGapMode)
        text +=
            "\r\n    % points where gap >= " + arrangeNumber(b) + " mm    " + arrangeNumber(best.p);
    arrangeLog(text + "\r\n");
    // 5. Every taking-part fixture becomes the hole's default fastener, appended to the stage.
    mask.fill(-1, n);
    int number = 0;
    for (int i = 0; i < n; ++i) {
        if (!task.candidateInstalled.value(i))
            continue;
        const nyHoleTerm* h = s->hole(task.candidates[i]);
        // The fixture in the hole is taken out of the stage before install puts a fastener in, so
        // each hole holds one fastener. Numbers follow candidate order: fasteners in candidates 1
        // and 4 give mask[1] = 0 and mask[4] = 1.
        if (h && h->installedFixture) {
            const int position = s->stageFixtureIndex(h->installedFixture);
            if (position >= 0)
                s->removeStageFixture(position, true);
        }
        install(i, true);
        mask[i] = number++;
    }
    // 6.
    best.a = arrangeExceedanceArea(s, b);
    bestArea = best.a;
    bestMask = mask;
    stop = false;
    // 7.
    if (largestGapMode || best.p > 0.0f) {
        // 8.
        arrangeLog("\r\n Iterative arrangement by number \r\n");
        // Neighbour lists are built once, within task.radius, and reused by every pass.
        const QVector<QVector<int>> neighbours = arrangeNeighbourLists(s, task, task.radius);
        // Passes repeat until one makes no improvement, a stop is asked for, a pass returns a
        // code, or (outside largest-gap mode) no node reaches b.
        for (int passNumber = 1;; ++passNumber) {
            const int code = pass(passNumber, neighbours);
            if (code != 0)
                return code;
            // 12.
            if ((!largestGapMode && best.p == 0.0f) || stop || improvements == 0)
                break;
        }
    }
    // 13.
    mask = bestMask;
    // The best arrangement, not the last one tried, becomes the chosen holes.
    maskToHoleList(chosenHoles, task, mask);
    reportArrangeProgress(task.iterations, best.m);
    text = "\r\n Auto arrangement by number is complete \r\n" + summary();
    if (byGap)
        s->m_maxComputedGap = best.m;
    arrangeLog(text + "\r\n");
    s->removeArrangedFasteners(task);
    return stop ? ARRANGE_STOPPED : ARRANGE_BY_NUMBER_DONE;
}

int nyRearrangeRun::pass(int number, const QVector<QVector<int>>& neighbours)
{
    const int n = task.candidates.size();
    // 9.
    showArrangeIteration(number, best.m);
    improvements = 0;
    progress = 0;
    // 10.
    for (int i = 0; i < n; ++i) {
        if (mask[i] == -1)
            continue;
        // c follows fastener i: after an accepted move to j, further neighbours are tried from j.
        int c = i;
        // 10.1
        Values v;
        if (!evaluate(v))
            return arrangeEvaluationFailure(s);
        if (better(v)) {
            accept(v);
            if (reachedByGap(v))
                return successByGap(v);
            if (nothingLeft())
                break;
        }
        // 10.2
        for (int j : neighbours[i]) {
            if (!reportArrangeProgress(number, best.m)) {
                stop = true;
                break;
            }
            if (mask[j] != -1)
                continue;
            // The move updates the mask and then the scene: with mask[c] = 2 and j free, the
            // result is mask[j] = 2 and mask[c] = -1.
            mask[j] = mask[c];
            mask[c] = -1;
            install(c, false);
            install(j, true);
            if (!evaluate(v))
                return arrangeEvaluationFailure(s);
            if (better(v)) {
                accept(v);
                c = j;
                ++improvements;
                if (reachedByGap(v))
                    return successByGap(v);
                if (nothingLeft())
                    break;
            } else {
                // A rejected move is undone in the same way, in reverse, so the scene again
                // matches the best arrangement.
                mask[c] = mask[j];
                mask[j] = -1;
                install(j, false);
                install(c, true);
            }
        }
        // 10.3
        progress += 100;
        // The +1 prevents division by zero when no fastener was preinstalled. With 4 preinstalled,
        // three fasteners handled give 300 / 5 = 60.
        setArrangeProgressBar(int(progress / unsigned(task.preInstalled + 1)));
        if (stop)
            break;
    }
    // 11.
    setArrangeProgressBar(0);
    QString text = "\r\n Iteration " + QString::number(number) + " by number is complete \r\n";
    text += summary();
    if (byGap)
        s->m_maxComputedGap = best.m;
    arrangeLog(text + "\r\n");
    return 0;
}

// 14. The arrangement found stays installed.
int nyRearrangeRun::successByGap(const Values& v)
{
    // mask equals bestMask here, because accept has just copied it.
    maskToHoleList(chosenHoles, task, mask);
    arrangeLog("\r\n Arrangement by number is complete" + QString("\r\n   max gap    ") +
               arrangeNumber(v.m) + "\r\n");
    s->m_maxComputedGap = v.m;
    return ARRANGE_BY_NUMBER_DONE;
}

// The position in the current stage of the last fixture that sits in one of the task's
// candidate holes; -1 when none does.
int lastCandidateFixture(const nyNetScene* s, const nyArrangeTask& task)
{
    // The stage is scanned from its end, so the last matching fixture is found first. Each fixture
    // is checked against every candidate hole.
    for (int i = s->stageFixtureCount() - 1; i >= 0; --i) {
        const nyThroughConnectionTerm* f = s->stageFixture(i);
        for (qint32 c : task.candidates) {
            const nyHoleTerm* h = s->hole(c);
            if (h && h->installedFixture == f)
                return i;
        }
    }
    return -1;
}

} // namespace

int nyNetScene::rearrangeByNumber(nyArrangeTask& task, QVector<qint32>& chosenHoles, bool byGap)
{
    return nyRearrangeRun(this, task, chosenHoles, byGap).run();
}

int nyNetScene::rearrangeByGap(nyArrangeTask& task, QVector<qint32>& chosenHoles, bool selectedOnly)
{
    // 1.
    QElapsedTimer timer;
    timer.start();
    const float required = task.requiredGap;
    // k counts down from the preinstalled number: with 5 fasteners the tries use 4, 3, 2 and then
    // 1.
    int k = task.preInstalled;
    arrangeLog("\r\n\r\n---- Rearrange fasteners and try to decrease their number ==> " +
               QString("\r\n  required gap                          <= ") +
               arrangeNumber(required) +
               "\r\n  number of fasteners in selected holes  = " + QString::number(k) + "\r\n");
    // A cloud without a gap file gives no gap to hold; no try could tell a better arrangement.
    if (task.useGapCloud && arrangeGapCloudFiles(task.cloudFolder).isEmpty())
        return ARRANGE_GAP_CLOUD_FAILED;
    // 2.
    float d = m_maxComputedGap;
    // mask keeps the last arrangement that met the required gap; it starts from the chosen holes
    // passed in.
    candidateMask mask(task.candidates.size(), -1);
    holeListToMask(chosenHoles, task, mask);
    // 3.
    while (k > 1) {
        --k;
        arrangeLog("\r\n  Number of fasteners to try  = " + QString::number(k));
        // The fastener installed last goes; a clamp or probe appended after it stays.
        const int last = lastCandidateFixture(this, task);
        if (last >= 0)
            removeStageFixture(last, true);
        // Before each try, the number to set is cleared, the fastener count is taken after the
        // removal, and the candidate holes are collected again.
        task.numberToSet = 0;
        task.preInstalled = countInstalledFasteners(selectedOnly);
        collectSelectedHoles(selectedOnly, this, task);
        const int code = rearrangeByNumber(task, chosenHoles, true);
        const float g = m_maxComputedGap;
        // A failed solve ends the whole run: no arrangement stands on it.
        if (code == ARRANGE_SOLVE_FAILED) {
            chosenHoles.clear();
            return arrangeRunFailed(this, task, code);
        }
        // A stopped run, or a gap above required + tolerance, ends the search; mask still holds
        // the previous try, which met the requirement.
        if (code != ARRANGE_BY_NUMBER_DONE || g > required + arrangeGapTolerance)
            break;
        holeListToMask(chosenHoles, task, mask);
        d = g;
    }
    // 4.
    maskToHoleList(chosenHoles, task, mask);
    // 5.
    arrangeLog("\r\n \r\n Auto arrangement by gap is complete \r\n" +
               QString("\r\n    elapsed time    ") +
               arrangeNumber(float(timer.elapsed()) / 1000.0f) + " sec" + "\r\n    " +
               QString::number(chosenHoles.size()) + " fasteners" + "\r\n    max gap    " +
               arrangeNumber(d) + "\r\n");
    // 6.
    removeArrangedFasteners(task);
    return ARRANGE_BY_GAP_DONE;
}
