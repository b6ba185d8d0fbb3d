// Geodesic positioning with two arrangements (algorithm 5 of the arrange-by-number dialog): the
// free holes are shared between two installation patterns built in turns by the weighted
// farthest-point rule, each pattern spreading its own holes, the hole forces gathered at every
// step with the other pattern's holes left out. The patterns are saved, not installed.

#include "arrange/nyGeodesicArrange.h"

#include "arrange/nyArrangeProgress.h"
#include "arrange/nyArrangeTask.h"
#include "core/nyAppServices.h"
#include "core/nyAtomicFile.h"
#include "core/nyRunFiles.h"
#include "core/nyDialogs.h"
#include "scene/nyNetScene.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace {

// One of the two patterns: its holes, its share of the candidates and each hole's smallest
// distance to the pattern's holes whose rows were taken.
struct Pattern
{
    QVector<qint32> holes;
    int share = 0;
    QVector<float> nearest;

    bool full() const { return holes.size() >= share; }
};

// A real in a pattern file name: shortest general form, never "-0".
QString nameNumber(float value)
{
    return QString::number(value == 0.0f ? 0.0 : double(value), 'g', 6);
}

} // namespace

QString geodesicPatternPath(int number, float delta, float a, int p)
{
    QString data = nyAppServices::instance().dataPath();
    if (data.isEmpty())
        data = QDir::currentPath();
    return data + "/two_patterns_geodesic/pattern" + QString::number(number) + "_lp-norm" +
           QString::number(p) + "_delta" + nameNumber(delta) + "_a_pow" + nameNumber(a) + ".slv";
}

bool saveGeodesicPattern(nyNetScene*, int n, const QVector<qint32>& holes, int number, float delta,
                         float a, int p)
{
    const QString path = geodesicPatternPath(number, delta, a, p);
    nyRunFiles::makePath(QFileInfo(path).path());
    QByteArray text;
    for (int i = 0; i < n && i < holes.size(); ++i)
        text += QByteArray::number(holes[i]) + ' ';
    // The old file, if any, stays whole; the user must know that the pattern is not there.
    if (writeFileAtomically(path, text))
        return true;
    nyDialogs::cannotWrite(nyAppServices::instance().mainWindow(),
                           QStringLiteral("Arrange by number"), path);
    return false;
}

int arrangeGeodesicByNumber2(nyNetScene* scene, nyArrangeTask& task, QVector<qint32>& chosenHoles)
{
    // The patterns go to files: nothing for the undo command.
    chosenHoles.clear();
    nyGeodesicPreparation run(scene, task);
    const int V = task.candidates.size();
    // 1.
    run.logHead();
    // 2.
    if (!run.askExponents())
        return ARRANGE_CANCELLED;
    // 3.
    if (V < 2) {
        arrangeLog("\r\n ! Arrangement failed - too less empty positions ");
        return ARRANGE_TOO_FEW_CANDIDATES;
    }
    // 4 (the run's set-up), 5.
    run.logExponents();
    // 6.
    if (const int failed = run.computeForces())
        return failed;
    // 7.
    int otherPart = 0;
    for (const nyNodeForce& f : run.forces)
        if (f.partIndex != 0.0f)
            ++otherPart;
    arrangeLog("\r\n  numberOfNodesOtherPart =  " + QString::number(otherPart));
    // 8.
    run.selectReferenceNodes();
    // 9.
    run.gatherHoleForces();
    run.progressStep();
    if (!run.prepareQuadrangles())
        return ARRANGE_NO_GEODESIC_DISTANCES;

    // 10. Occupied holes take part in neither pattern.
    const int H = run.holeCount;
    QVector<bool> used(H, false);
    for (const qint32 h : run.occupied)
        used[h] = true;
    Pattern patterns[2];
    patterns[0].share = int(V * 0.5);
    patterns[1].share = V - patterns[0].share;
    for (Pattern& pattern : patterns)
        pattern.nearest.fill(std::numeric_limits<float>::infinity(), H);
    const int first = run.holeOfLargestMeanForce(used);
    if (first < 0)
        return ARRANGE_TOO_FEW_CANDIDATES; // not expected: the candidates are free holes

    // 11.
    run.fixWeightScale();
    run.progressStep();
    patterns[0].holes << first;
    used[first] = true;
    run.releaseGraph();
    arrangeLog("\r\n data preparation " + run.lap());

    // 12.
    int current = 0;
    int turn = 0;
    while (!patterns[0].full() || !patterns[1].full()) {
        Pattern& X = patterns[current];
        const Pattern& Y = patterns[1 - current];
        // 1. A new graph for every step.
        const QVector<float> row = run.distancesFromHole(X.holes.last(), 1);
        if (row.isEmpty())
            return ARRANGE_NO_GEODESIC_DISTANCES;
        // 2. The other pattern's holes are left out, but for the one it took last.
        const QVector<qint32> excluded = Y.holes.mid(0, qMax(0, Y.holes.size() - 1));
        scene->gatherForcesAtNearestHolesExcept(run.forces, run.holeForces, run.selected, H,
                                                excluded);
        // 3.
        run.releaseGraph();
        for (int h = 0; h < H; ++h)
            X.nearest[h] = qMin(X.nearest[h], row[h]);
        // 4.
        int next = -1;
        float best = 0.0f;
        for (int h = 0; h < H; ++h) {
            if (used[h])
                continue;
            const float score = farthestPointScore(run.weight(run.holeForces[h]), X.nearest[h]);
            if (next < 0 || score >= best) {
                best = score;
                next = h;
            }
        }
        // 5.
        if (!X.full() && next >= 0) {
            X.holes << next;
            used[next] = true;
            if (++turn > 2) {
                turn = 0;
                current = 1 - current;
            }
        } else {
            if (!X.full())
                break; // not expected: no free hole left for a pattern that needs one
            current = 1 - current;
        }
        // 6.
        if (&X == &patterns[0] && patterns[1].holes.isEmpty()) {
            const int second = run.holeOfLargestMeanForce(used);
            if (second < 0)
                break;
            patterns[1].holes << second;
            used[second] = true;
        }
    }

    // 13.
    arrangeLog("\r\n Optimization finished, time = \r\n " + run.lap());
    run.progressStep();
    // 14.
    // The patterns are the run's only result: one that cannot be written ends it.
    const float a = float(run.a);
    if (!saveGeodesicPattern(scene, patterns[0].holes.size(), patterns[0].holes, 1, run.delta, a,
                             run.p))
        return ARRANGE_NOT_WRITTEN;
    setArrangeProgressBar(95);
    arrangeLog("\r\n\r\n---- Geodesic Arrange fasteners by number 2 ==> \r\n");
    if (!saveGeodesicPattern(scene, patterns[1].holes.size(), patterns[1].holes, 2, run.delta, a,
                             run.p))
        return ARRANGE_NOT_WRITTEN;
    // 15.
    scene->setNeedsComputation(true, true);
    arrangeLog("\r\n Patterns saving and memory clearance finished = \r\n " + run.lap());
    arrangeLog("\r\n\r\n------------------------------------------------------ \r\n");
    setArrangeProgressBar(100);
    return ARRANGE_BY_NUMBER_DONE;
}
