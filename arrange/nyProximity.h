#pragma once

#include "arrange/nyGeodesicDistance.h"
#include "core/nyV3d.h"

#include <QPair>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

class nyNetModel;
class nyNetScene;

// One entry of a net's node-force list: the part of the computed node (as a float) and its
// contact force (never negative). Entry k belongs to element k of the net's computed-node list
// (nyCalcNet::computedNodeIndices without degrees of freedom).
struct nyNodeForce
{
    float partIndex;
    float force;
};

// The node-force list of the problem set's {part, force} pairs.
QVector<nyNodeForce> toNodeForces(const QVector<QPair<float, float>>& pairs);

// Node forces as the geodesic distance reads them: one value per scene net node (sceneNodeCount
// entries), forces[k] at the scene index computed[k], 0 at every node that is not computed.
QVector<nyNodeValue> nodeValuesBySceneIndex(const QVector<nyNodeForce>& forces,
                                            const QVector<qint32>& computed, int sceneNodeCount);

// The point that stands for hole h in the proximity maps: its entry point on the lowest-numbered
// part it pierces (parts 0 .. group count - 1), else on the first part it pierces. False when
// there is no such hole or it has no entry point at all.
bool holePoint(const nyNetScene& scene, int hole, nyV3d& point);

// One member of a gap cloud, solved: its position in the cloud and the node forces of the
// current net for it; false stops the run.
using nyCloudForcesVisit = std::function<bool(int member, const QVector<nyNodeForce>& forces)>;

// Loads each gap file in turn as the scene's initial gap (with the reader's error box), solves
// the current net for its node forces at target gap delta and hands them to visit, in file
// order. The number of files visited; -1 at the first file that cannot be read (its position in
// unreadable, else -1) or that visit refuses, the files before it visited.
int visitCloudNodeForces(nyNetScene& scene, const QStringList& files, float delta,
                         const nyCloudForcesVisit& visit, int& unreadable);
