// Which hole each net node and each geodesic quadrangle is nearest to, and the node forces of
// the current net combined over a gap cloud: the quantities the geodesic arrangements rank
// holes by.

#include "arrange/nyProximity.h"

#include "arrange/nyArrangeProgress.h"
#include "arrange/nyArrangeTask.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <cmath>

namespace {

// Straight distance in single precision.
float distance(const nyV3d& a, const nyV3d& b)
{
    return length(a - b);
}

// Position of the net node behind entry k of the node-force list; false outside the lists.
bool computedNodePoint(const nyNetScene& scene, const QVector<qint32>& computed, int k,
                       nyV3d& point)
{
    // Entry k of the force list maps through computed to a scene node, and both the list position
    // and the node index are range-checked.
    if (k < 0 || k >= computed.size())
        return false;
    const int node = computed.at(k);
    if (node < 0 || node >= scene.m_netNodes.size())
        return false;
    point = scene.m_netNodes.at(node).m_position;
    return true;
}

QVector<qint32> currentComputedNodes(const nyNetScene& scene)
{
    const nyCalcNet* net = scene.m_multinet ? scene.m_multinet->currentNet() : nullptr;
    // Without a multinet or a current net the list is empty, so every node lookup fails and
    // nothing is gathered.
    return net ? net->computedNodeIndices(false) : QVector<qint32>();
}

// f^power in single precision by repeated squaring; a negative power gives the reciprocal.
float integerPower(float f, int power)
{
    // Negating in unsigned arithmetic gives the magnitude even for the most negative int.
    unsigned n = power < 0 ? 0u - unsigned(power) : unsigned(power);
    float result = 1.0f;
    float base = f;
    // For f^5 (binary 101), result takes f and then f^4 across three squarings. A power of 0
    // returns 1.
    while (n) {
        if (n & 1u)
            result *= base;
        base *= base;
        n >>= 1;
    }
    return power < 0 ? 1.0f / result : result;
}

} // namespace

QVector<nyNodeForce> toNodeForces(const QVector<QPair<float, float>>& pairs)
{
    QVector<nyNodeForce> forces;
    forces.reserve(pairs.size());
    for (const auto& p : pairs)
        forces.append(nyNodeForce{p.first, p.second});
    return forces;
}

QVector<nyNodeValue> nodeValuesBySceneIndex(const QVector<nyNodeForce>& forces,
                                            const QVector<qint32>& computed, int sceneNodeCount)
{
    // Every scene node starts at 0, so nodes that are not computed read zero force. The size comes
    // from sceneNodeCount alone.
    QVector<nyNodeValue> values(qMax(0, sceneNodeCount), nyNodeValue{0, 0.0f});
    // Only the common prefix of forces and computed is used, so a shorter list leaves the
    // remaining nodes at 0.
    const int n = qMin(forces.size(), computed.size());
    for (int k = 0; k < n; ++k) {
        const int node = computed.at(k);
        if (node >= 0 && node < values.size())
            values[node].value = forces.at(k).force;
    }
    return values;
}

bool holePoint(const nyNetScene& scene, int hole, nyV3d& point)
{
    if (hole < 0 || hole >= scene.m_holes.size() || !scene.m_holes.at(hole))
        return false;
    const nyHoleTerm& h = *scene.m_holes.at(hole);
    // Parts are tried in ascending number. For example, partIndices {2, 0} with posStart {A, B}
    // gives B, the entry point on part 0.
    for (int part = 0; part < scene.m_groups.size(); ++part) {
        const int position = h.partIndices.indexOf(part);
        if (position >= 0 && position < h.posStart.size()) {
            point = h.posStart.at(position);
            return true;
        }
    }
    // Not expected: a hole through none of the numbered parts stands at its first entry point.
    if (h.posStart.isEmpty())
        return false;
    point = h.posStart.first();
    return true;
}

void nyNetScene::gatherForcesAtNearestHoles(const QVector<nyNodeForce>& forces,
                                            QVector<double>& holeSums, const QVector<qint32>& nodes,
                                            int holeCount) const
{
    // 1.
    const QVector<qint32> computed = currentComputedNodes(*this);
    // A hole without a point stands as an empty slot does, far from every node.
    QVector<nyV3d> points(holeCount);
    QVector<bool> present(holeCount, false);
    for (int h = 0; h < holeCount; ++h)
        present[h] = holePoint(*this, h, points[h]);
    // 2.
    for (const qint32 k : nodes) {
        nyV3d p;
        // Nodes outside the force list or without a scene position are skipped.
        if (k < 0 || k >= forces.size() || !computedNodePoint(*this, computed, k, p))
            continue;
        // 3.
        double best = 1e18;
        // A missing hole counts as 1e17 away, so it wins only when every hole is missing, and then
        // hole 0 wins. With holeCount 0 nothing is added. Sums are added to without a reset, so
        // repeated calls accumulate.
        int nearest = 0;
        for (int h = 0; h < holeCount && h < m_holes.size(); ++h) {
            const double d = present[h] ? double(distance(p, points[h])) : 1e17;
            if (d < best) {
                best = d;
                nearest = h;
            }
        }
        // 4.
        if (nearest < holeCount && nearest < holeSums.size())
            holeSums[nearest] += double(forces.at(k).force);
    }
}

void nyNetScene::gatherForcesAtNearestHolesExcept(const QVector<nyNodeForce>& forces,
                                                  QVector<double>& holeSums,
                                                  const QVector<qint32>& nodes, int holeCount,
                                                  const QVector<qint32>& excluded) const
{
    // 1.
    for (int h = 0; h < holeCount && h < holeSums.size(); ++h)
        holeSums[h] = 0.0;
    // Unlike gatherForcesAtNearestHoles, this one resets the sums first, so each call stands on
    // its own.
    const QVector<qint32> computed = currentComputedNodes(*this);
    QVector<nyV3d> points(holeCount);
    QVector<bool> present(holeCount, false);
    QVector<bool> left(holeCount, false);
    for (int h = 0; h < holeCount; ++h)
        present[h] = holePoint(*this, h, points[h]);
    // An excluded hole never takes a force, and its nodes go to the nearest remaining hole.
    for (const qint32 h : excluded)
        if (h >= 0 && h < holeCount)
            left[h] = true;
    // 2.
    for (const qint32 k : nodes) {
        nyV3d p;
        if (k < 0 || k >= forces.size() || !computedNodePoint(*this, computed, k, p))
            continue;
        double best = 1e18;
        int nearest = 0;
        for (int h = 0; h < holeCount; ++h) {
            if (left[h])
                continue;
            const double d = present[h] ? double(distance(p, points[h])) : 1e12;
            if (d < best) {
                best = d;
                nearest = h;
            }
        }
        // With every hole excluded nearest stays 0, and that sum is then overwritten. The -1 set
        // on excluded holes lies below any real sum, since forces are never negative.
        if (nearest < holeSums.size())
            holeSums[nearest] += double(forces.at(k).force);
    }
    // 3.
    for (int h = 0; h < holeCount && h < holeSums.size(); ++h)
        if (left[h])
            holeSums[h] = -1.0;
}

void nyNetScene::nearestPointOfHoles(const std::vector<nyGeodesicArrangeRecord>& records,
                                     QVector<qint32>& quadOfHole, int holeCount) const
{
    // Every hole gets a record, however far it lies, so that no caller reads an unset entry.
    quadOfHole.fill(-1, qMax(0, holeCount));
    // With no records every entry stays -1.
    if (records.empty())
        return;
    for (int h = 0; h < holeCount; ++h) {
        nyV3d p;
        // A hole without a point keeps quad 0, as does a hole nearest to the first record.
        quadOfHole[h] = 0;
        if (!holePoint(*this, h, p))
            continue;
        float best = distance(p, nyV3d{records[0].x, records[0].y, records[0].z});
        // The strict < keeps the lowest record index on a tie.
        for (size_t j = 1; j < records.size(); ++j) {
            const float d = distance(p, nyV3d{records[j].x, records[j].y, records[j].z});
            if (d < best) {
                best = d;
                quadOfHole[h] = int(j);
            }
        }
    }
}

int visitCloudNodeForces(nyNetScene& scene, const QStringList& files, float delta,
                         const nyCloudForcesVisit& visit, int& unreadable)
{
    unreadable = -1;
    // The current net is fetched once, and every file is solved on it.
    const nyCalcNet* net = scene.m_multinet ? scene.m_multinet->currentNet() : nullptr;
    for (int i = 0; i < files.size(); ++i) {
        // The first file that fails to load ends the loop, and the files after it are neither
        // loaded nor visited.
        if (!scene.loadInitialGapFromBin(files.at(i), true)) {
            unreadable = i;
            return -1;
        }
        // Without a net or a problem set the visit gets an empty list. forcesOverGapCloud treats
        // that as a failed solve whenever it expects nodes.
        const QVector<nyNodeForce> forces =
            net && scene.m_problemSet
                ? toNodeForces(scene.m_problemSet->computeNodeForces(net->m_index, delta))
                : QVector<nyNodeForce>();
        if (!visit(i, forces))
            return -1;
    }
    return files.size();
}

bool nyNetScene::forcesOverGapCloud(const QString& folder, double delta, int nodeCount,
                                    float& progressTotal, float progressBase,
                                    QVector<double>& nodeValues, QVector<qint32>& nodeParts,
                                    float& progressCurrent, int power)
{
    // 1.
    const QStringList files = arrangeGapCloudFiles(folder);
    // For example, 20 files with a base of 5 give a total of 25, so member 10 sets the bar to 40%.
    progressTotal = float(files.size()) + progressBase;
    showArrangeIteration(0, progressTotal);
    // Only the first n nodes are combined, n being the smallest of nodeCount and the two output
    // sizes.
    const int n = qMin(nodeCount, qMin(nodeValues.size(), nodeParts.size()));

    // 2.
    int unreadable = -1;
    // Cleared, so no failure named by an earlier run is left behind.
    m_arrangeSolveFailure.clear();
    const int visited = visitCloudNodeForces(
        *this, files, float(delta),
        [&](int member, const QVector<nyNodeForce>& forces) {
            progressCurrent = float(member);
            // A solution that failed (its warning shown) has no forces to combine: it ends the
            // run, named for the arrangement's error box.
            if (forces.size() < n) {
                m_arrangeSolveFailure = "the gap file " + files.value(member);
                return false;
            }
            for (int k = 0; k < n; ++k) {
                const float f = forces.at(k).force;
                // Each member overwrites the parts, so the last visited member's parts remain.
                nodeParts[k] = qint32(forces.at(k).partIndex);
                // A power below 10 adds f^power onto nodeValues without a reset, e.g. power 2 adds
                // squares. A power of 10 or more keeps the largest force per node, with member 0
                // overwriting the value.
                if (power < 10)
                    nodeValues[k] += double(integerPower(f, power));
                else if (member == 0 || double(f) > nodeValues[k])
                    nodeValues[k] = double(f);
            }
            setArrangeProgressBar(int(progressCurrent * 100.0f / progressTotal));
            return true;
        },
        unreadable);
    if (visited < 0) {
        // A refused visit (a failed solve) shows no box here; only an unreadable file does, with
        // progressCurrent set to its position.
        if (unreadable >= 0) {
            progressCurrent = float(unreadable);
            nyDialogs::critical(nyAppServices::instance().mainWindow(), QStringLiteral("Error"),
                                QStringLiteral("Cannot  read gaps from this folder"),
                                QMessageBox::Ok);
        }
        return false;
    }
    // 3.
    return true;
}
