#pragma once

#include "arrange/nyGeodesicDistance.h"
#include "arrange/nyProximity.h"

#include <QElapsedTimer>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <memory>
#include <vector>

class nyCalcNet;
class nyNetScene;
struct nyArrangeTask;

// Writes one geodesic fastening pattern: the first n hole indices of holes, each followed by a
// blank, as "pattern<number>_lp-norm<p>_delta<delta>_a_pow<a>.slv" in the data folder's
// "two_patterns_geodesic" folder (made when missing), replacing a file of that name. A file
// that cannot be written keeps its older version and is reported ("Can't write " and the
// file); false then.
bool saveGeodesicPattern(nyNetScene* scene, int n, const QVector<qint32>& holes, int number,
                         float delta, float a, int p);
// The path saveGeodesicPattern writes to.
QString geodesicPatternPath(int number, float delta, float a, int p);

// The preparation that both geodesic arrangements share: the user's exponents, the node forces
// (of the current initial gap or over a gap cloud), the reference part and its nodes, the hole
// forces, the quadrangle of every hole and the hole weights. One object per run; it releases
// the quadrangle graph when it goes.
class nyGeodesicPreparation
{
public:
    nyGeodesicPreparation(nyNetScene* scene, const nyArrangeTask& task);
    ~nyGeodesicPreparation();
    nyGeodesicPreparation(const nyGeodesicPreparation&) = delete;
    nyGeodesicPreparation& operator=(const nyGeodesicPreparation&) = delete;

    // Logs the run's head: the number of valid holes and of new elements.
    void logHead() const;
    // Asks a and p ("Forces calculation"); false when either question is cancelled.
    bool askExponents();
    // Logs Delta, a and p and starts the clock.
    void logExponents();
    // The node-force list for the current initial gap or over the task's gap cloud, then its
    // log entry. 0, or ARRANGE_GAP_CLOUD_FAILED without a gap file or at a file that cannot be
    // read, ARRANGE_SOLVE_FAILED (arrangeEvaluationFailure) where a solve fails.
    int computeForces();
    // The reference part (0 when a computed node lies on part 0, else 1) and its nodes, with
    // their two log entries.
    void selectReferenceNodes();
    // Hole forces D over all holes from the reference nodes.
    void gatherHoleForces();
    // Advances the progress by one step and shows it in the number dialog's bar.
    void progressStep();
    // Builds the quadrangle graph (source 0) and finds the quadrangle of every hole; false,
    // after the "Computation net is missing" warning, when there are no quadrangles.
    bool prepareQuadrangles();
    // The free hole whose quadrangle carries the largest mean force (the lowest index of
    // equals; the lowest free hole when none is positive); -1 when no hole is free. skip marks
    // holes that are not free.
    int holeOfLargestMeanForce(const QVector<bool>& skip) const;
    // S, m and mean from the hole forces D as they are now.
    void fixWeightScale();
    // Weight of a hole of force d: 1 when a is 0, (0.5 m / mean)^a when d is 0, else
    // (d / mean)^a.
    double weight(double d) const;
    // Geodesic distances from the quadrangle of hole to the quadrangle of every hole: mode 1
    // builds a new graph first, mode 0 uses the kept one. Empty when there is nothing.
    QVector<float> distancesFromHole(int hole, int mode);
    // Releases the quadrangle graph.
    void releaseGraph();
    // Seconds since the clock last started, for the log; restarts the clock.
    QString lap();

    nyNetScene* scene;
    const nyArrangeTask& task;
    const nyCalcNet* net = nullptr;
    // Holes (H), computed nodes of the current net and their number (N).
    int holeCount = 0;
    QVector<qint32> computed;
    int nodeCount = 0;
    // Holes with an installed fixture, ascending.
    QVector<qint32> occupied;
    double a = 1.0;
    int p = 3;
    float delta = 0.0f;
    QVector<nyNodeForce> forces;
    // The forces by scene node index, as the geodesic distance reads them.
    QVector<nyNodeValue> values;
    int referencePart = 0;
    QVector<qint32> selected;
    // Hole forces D.
    QVector<double> holeForces;
    std::unique_ptr<nyGeodesicDistance> geodesic;
    std::vector<nyGeodesicArrangeRecord> records;
    QVector<qint32> quadOfHole;
    double sum = 1.0, smallest = 0.001, mean = 1.0;
    float progressTotal = 5.0f;
    float progressCurrent = 0.0f;

private:
    QElapsedTimer m_clock;
};

// Weighted farthest-point score of a hole: weight times the hole's smallest distance to the
// holes taken so far, held in single precision and at most 1e11.
float farthestPointScore(double weight, float smallestDistance);
