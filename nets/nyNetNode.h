#pragma once

#include "core/nyV3d.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

class nyNetQuadrangle;

// One node of one part on a computation net. The scene keeps these by value in its net-node table
// (a node of one part that lies on several nets is stored once); a net keeps heap copies of its
// own nodes for its search tree. Records refer to other records by table index, except the
// quadrangles, which are held by pointer and not owned. Copy and destruction are the defaults.
class nyNetNode
{
public:
    nyNetNode();

    // A copy of m_quadrangles.
    QVector<nyNetQuadrangle*> quadrangles() const { return m_quadrangles; }

    // Normal displacement d . n (d the displacement, n the normal).
    float normalDisplacement() const;
    // Tangential displacement d - n (d . n).
    nyV3d tangentialDisplacement() const;
    // Normal force n . F (F the contact force).
    float normalForce() const;
    // Tangential force F - n (n . F).
    nyV3d tangentialForce() const;
    // The value of a node result quantity 3 to 11 (displacement x, y, z, normal displacement,
    // displacement length, tangential displacement length, pressure, tangential force length,
    // absolute normal force); 0 for any other quantity number.
    float quantity(int quantity) const;

    // Name.
    QString m_name;
    // Node id: the finite-element grid id; -1 when unset.
    qint32 m_id = -1;
    // Position in model coordinates.
    nyV3d m_position;
    // Unit normal.
    nyV3d m_normal;
    // Unit tangent: the first tangential direction.
    nyV3d m_tangent;
    // Sub-area id: the node's tag, the value that identifies its stack together with the part
    // and the node id; -1 when unset.
    qint32 m_subArea = -1;
    // Second integer column of the node record of the structure file, carried as read.
    qint32 m_auxId = -1;
    // Part index; negative when the node belongs to no part.
    qint32 m_part = -1;
    // Complex-node indices of the stacks that hold the node, in registration order.
    QVector<qint32> m_complexNodes;
    // Carried, not interpreted by the contact model.
    qint32 m_marker = -1;
    // Displacement of the node.
    nyV3d m_displacement;
    // Contact pressure.
    float m_pressure = 0.0f;
    // Applied load: the fixture loads mapped onto the net, cleared before each mapping.
    nyV3d m_appliedLoad;
    // Contact force vector.
    nyV3d m_force;
    // True for a node with three degrees of freedom (normal and two tangential) instead of one.
    bool m_is3D = false;
    // Area weight of the node in each net, indexed by net index.
    QVector<double> m_areaWeights;
    // Own index in the scene's net-node table; set in the copies that a net keeps.
    qint32 m_sceneIndex = -1;
    // Quadrangles of any net that list the node; not owned.
    QVector<nyNetQuadrangle*> m_quadrangles;
    // Carried, not interpreted by the contact model.
    quint64 m_auxWord = 0;
};
