// Geodesic positioning (algorithm 1 of the arrange-by-number dialog): the holes are ordered by a
// weighted farthest-point rule over geodesic distances on the contact surface, each hole
// weighted by the contact force around it, and the default fastener goes into the first holes
// of that order. No trial solutions: the forces are computed once, the result solved once.

#include "arrange/nyGeodesicArrange.h"

#include "arrange/nyArrangeProgress.h"
#include "arrange/nyArrangeTask.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <cmath>
#include <limits>

namespace {

QString real(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

float farthestPointScore(double weight, float smallestDistance)
{
    // The smallest weighted distance over the taken holes is the weight times the smallest
    // distance, the weight being positive; a score that is not below 1e11 (an unreached
    // quadrangle) stays at 1e11.
    const float score = float(weight * double(smallestDistance));
    return score < 1e11f ? score : 1e11f;
}

nyGeodesicPreparation::nyGeodesicPreparation(nyNetScene* s, const nyArrangeTask& t)
    : scene(s), task(t)
{
    net = scene->m_multinet ? scene->m_multinet->currentNet() : nullptr;
    holeCount = scene->m_holes.size();
    if (net)
        computed = net->computedNodeIndices(false);
    nodeCount = computed.size();
    for (int h = 0; h < holeCount; ++h)
        if (scene->m_holes[h] && scene->m_holes[h]->installedFixture)
            occupied << h;
    delta = task.objectiveBound;
    m_clock.start();
}

nyGeodesicPreparation::~nyGeodesicPreparation()
{
    releaseGraph();
}

void nyGeodesicPreparation::logHead() const
{
    arrangeLog("\r\n\r\n---- Arrange fasteners by number ==> \r\n  number of valid holes  = " +
               QString::number(task.candidates.size()) +
               "\r\n  number of new elements = " + QString::number(task.numberToSet) + "\r\n");
}

bool nyGeodesicPreparation::askExponents()
{
    QWidget* window = nyAppServices::instance().mainWindow();
    const QString title = QStringLiteral("Forces calculation");
    bool ok = false;
    a = nyDialogs::getDouble(window, title, QStringLiteral("distance * (force)^a, a ="), 1.0, 0.0,
                             10.0, 5, &ok);
    if (!ok)
        return false;
    p = nyDialogs::getInt(window, title, QStringLiteral("lp-norm, p = "), 3, 0, 100, 5, &ok);
    return ok;
}

void nyGeodesicPreparation::logExponents()
{
    arrangeLog("\r\n  Delta =  " + arrangeNumber(delta));
    arrangeLog("\r\n  alfaPow =  " + real(a));
    arrangeLog("\r\n  Pow =  " + QString::number(p));
    m_clock.restart();
}

int nyGeodesicPreparation::computeForces()
{
    forces.clear();
    if (task.useGapCloud) {
        if (arrangeGapCloudFiles(task.cloudFolder).isEmpty())
            return ARRANGE_GAP_CLOUD_FAILED;
        QVector<double> nodeValues(nodeCount, 0.0);
        QVector<qint32> nodeParts(nodeCount, 0);
        // p = 0 has no root: it takes the largest force over the cloud, as p of 10 and above do.
        const bool largest = p >= 10 || p == 0;
        if (!scene->forcesOverGapCloud(task.cloudFolder, double(delta), nodeCount, progressTotal,
                                       4.0f, nodeValues, nodeParts, progressCurrent,
                                       largest ? 10 : p))
            return arrangeEvaluationFailure(scene);
        for (int k = 0; k < nodeCount; ++k) {
            const double w = largest ? nodeValues[k] : std::pow(nodeValues[k], 1.0 / p);
            forces.append(nyNodeForce{float(nodeParts[k]), float(w)});
        }
    } else {
        progressTotal = 5.0f;
        showArrangeIteration(0, progressTotal);
        if (net && scene->m_problemSet) {
            forces = toNodeForces(scene->m_problemSet->computeNodeForces(net->m_index, delta));
            // A solution that failed has shown its warning and left no forces: no order may be
            // taken from it.
            if (forces.isEmpty() && nodeCount > 0) {
                scene->m_arrangeSolveFailure = QStringLiteral("the current initial gap");
                return arrangeEvaluationFailure(scene);
            }
        }
        progressCurrent = 1.0f;
        setArrangeProgressBar(20);
    }
    // Nodes past the forces computed (none without a problem set) carry none.
    for (int k = forces.size(); k < nodeCount; ++k) {
        const int node = computed.at(k);
        const float part = node >= 0 && node < scene->m_netNodes.size()
                               ? float(scene->m_netNodes.at(node).m_part)
                               : -1.0f;
        forces.append(nyNodeForce{part, 0.0f});
    }
    forces.resize(nodeCount);
    values = nodeValuesBySceneIndex(forces, computed, scene->m_netNodes.size());
    arrangeLog("\r\n Forces calculated, time = \r\n " + lap());
    return 0;
}

void nyGeodesicPreparation::selectReferenceNodes()
{
    referencePart = 1;
    for (const nyNodeForce& f : forces)
        if (f.partIndex == 0.0f)
            referencePart = 0;
    selected.clear();
    bool allZero = true;
    for (int k = 0; k < forces.size(); ++k) {
        if (forces[k].partIndex != float(referencePart))
            continue;
        selected << k;
        if (forces[k].force != 0.0f)
            allZero = false;
    }
    arrangeLog("\r\n allForcesEqualZero =  " + QString::number(allZero ? 1 : 0));
    arrangeLog("\r\n forcesOfZeroPartNodes =  " + QString::number(selected.size()));
}

void nyGeodesicPreparation::gatherHoleForces()
{
    holeForces.fill(0.0, holeCount);
    scene->gatherForcesAtNearestHoles(forces, holeForces, selected, holeCount);
}

void nyGeodesicPreparation::progressStep()
{
    progressCurrent += 1.0f;
    setArrangeProgressBar(int(progressCurrent * 100.0f / progressTotal));
}

bool nyGeodesicPreparation::prepareQuadrangles()
{
    geodesic = std::make_unique<nyGeodesicDistance>(scene);
    records = geodesic->distancesForArrangement(0, values.constData(), values.size(), true,
                                                referencePart, 1);
    if (records.empty())
        return false;
    scene->nearestPointOfHoles(records, quadOfHole, holeCount);
    return true;
}

int nyGeodesicPreparation::holeOfLargestMeanForce(const QVector<bool>& skip) const
{
    int best = -1;
    float bestValue = 0.0f;
    for (int h = 0; h < holeCount; ++h) {
        if (skip.value(h))
            continue;
        const int q = quadOfHole.value(h, -1);
        const float value =
            q >= 0 && size_t(q) < records.size() ? records[size_t(q)].cornerValue : 0.0f;
        if (best < 0 || value > bestValue) {
            best = h;
            bestValue = qMax(value, 0.0f);
        }
    }
    return best;
}

void nyGeodesicPreparation::fixWeightScale()
{
    sum = 0.0;
    smallest = std::numeric_limits<double>::max();
    for (const double d : holeForces) {
        sum += d;
        if (d > 0.0 && d < smallest)
            smallest = d;
    }
    if (sum == 0.0)
        sum = 1.0;
    if (smallest == std::numeric_limits<double>::max())
        smallest = 0.001;
    mean = sum / qMax(holeCount, 1);
}

double nyGeodesicPreparation::weight(double d) const
{
    if (a == 0.0)
        return 1.0;
    // A hole that attracts no force weighs as half the smallest positive hole force.
    if (d == 0.0)
        return std::pow(0.5 * smallest / mean, a);
    return std::pow(d / mean, a);
}

QVector<float> nyGeodesicPreparation::distancesFromHole(int hole, int mode)
{
    const int source = quadOfHole.value(hole, -1);
    records = geodesic ? geodesic->distancesForArrangement(source, values.constData(),
                                                           values.size(), true, referencePart, mode)
                       : std::vector<nyGeodesicArrangeRecord>();
    if (records.empty())
        return {};
    QVector<float> row(holeCount);
    for (int h = 0; h < holeCount; ++h) {
        const int q = quadOfHole.value(h, -1);
        row[h] = q >= 0 && size_t(q) < records.size() ? records[size_t(q)].distance
                                                      : std::numeric_limits<float>::infinity();
    }
    return row;
}

void nyGeodesicPreparation::releaseGraph()
{
    if (geodesic)
        geodesic->distancesForArrangement(0, nullptr, 0, true, referencePart, 2);
}

QString nyGeodesicPreparation::lap()
{
    const QString text = real(double(m_clock.elapsed()) / 1000.0);
    m_clock.restart();
    return text;
}

int arrangeGeodesicByNumber(nyNetScene* scene, nyArrangeTask& task, QVector<qint32>& chosenHoles)
{
    // The fasteners go straight into the current stage: no list for the undo command.
    chosenHoles.clear();
    nyGeodesicPreparation run(scene, task);
    // 1.
    run.logHead();
    // 2.
    if (task.candidates.size() < task.numberToSet) {
        arrangeLog("\r\n ! Arrangement failed - too less empty positions ");
        return ARRANGE_TOO_FEW_CANDIDATES;
    }
    // 3, 4 (the run's set-up), 5.
    if (!run.askExponents())
        return ARRANGE_CANCELLED;
    // 6.
    run.logExponents();
    // 7.
    if (const int failed = run.computeForces())
        return failed;
    // 8.
    run.selectReferenceNodes();
    // 9.
    run.gatherHoleForces();
    run.progressStep();
    // 10.
    if (!run.prepareQuadrangles())
        return ARRANGE_NO_GEODESIC_DISTANCES;

    // 11. The occupied holes lead; there may be fewer of them than fixtures in the stage.
    const int H = run.holeCount;
    const int leading = qMin(task.preInstalled, run.occupied.size());
    QVector<qint32> sequence;
    QVector<bool> taken(H, false);
    if (H > 0) {
        const int first = leading > 0 ? run.occupied.first() : run.holeOfLargestMeanForce(taken);
        sequence << first;
        taken[first] = true;
    }

    // 12.
    run.fixWeightScale();
    QVector<double> weights(H);
    for (int h = 0; h < H; ++h)
        weights[h] = run.weight(run.holeForces[h]);
    arrangeLog("\r\n Data preparation, time = \r\n " + run.lap());

    // 13. Each hole keeps its smallest distance to the sequence so far, so that one pass over
    // the holes per step scores them all.
    QVector<float> nearest(H, std::numeric_limits<float>::infinity());
    while (sequence.size() < H) {
        const QVector<float> row = run.distancesFromHole(sequence.last(), 0);
        if (row.isEmpty())
            return ARRANGE_NO_GEODESIC_DISTANCES;
        for (int h = 0; h < H; ++h)
            nearest[h] = qMin(nearest[h], row[h]);
        int next = -1;
        if (sequence.size() < leading) {
            next = run.occupied.at(sequence.size());
        } else {
            float best = 0.0f;
            for (int h = 0; h < H; ++h) {
                if (taken[h])
                    continue;
                const float score = farthestPointScore(weights[h], nearest[h]);
                if (next < 0 || score >= best) {
                    best = score;
                    next = h;
                }
            }
        }
        sequence << next;
        taken[next] = true;
    }

    // 14.
    arrangeLog("\r\n Optimization ended, time = \r\n " + run.lap());
    run.releaseGraph();
    setArrangeProgressBar(95);

    // 15. Every library name is found before anything is installed, so that a missing one
    // leaves the model as it was.
    const int count = qMin(task.numberToSet + leading, sequence.size());
    QVector<const nyFixtureTerm*> prototypes;
    for (int i = 0; i < count; ++i) {
        const nyFixtureTerm* prototype =
            scene->m_fixtureLibrary.find(scene->m_holes[sequence[i]]->defaultFastenerName);
        if (!prototype)
            return ARRANGE_NO_DEFAULT_FASTENER;
        prototypes << prototype;
    }
    for (int i = 0; i < count; ++i)
        scene->installFixture(prototypes[i], sequence[i]); // an occupied hole keeps its fixture

    // 16.
    scene->setNeedsComputation(true, true);
    // A failed solve is no result: the fasteners of the run come out again.
    if (!scene->solveCurrentNetForArrangement())
        return arrangeRunFailed(scene, task, arrangeEvaluationFailure(scene));
    // 17.
    arrangeLog("\r\n Patterns saving and memory clearence finished, time = \r\n " + run.lap());
    arrangeLog("\r\n\r\n------------------------------------------------------ \r\n");
    setArrangeProgressBar(100);
    return ARRANGE_BY_NUMBER_DONE;
}
