#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

class nyCalcNet;
class nyQuadraticProblem;

// The gravity forces of one node, one node block of a gravity matrix file: one value per degree
// of freedom of the node in the contact problem (normal; then tangent and normal x tangent for
// a 3-D node in 3-D mode).
struct nyGravityNodeForces
{
    // Number of values of the block.
    qint32 valueCount = 0;
    // Node number: the net node's id plus one.
    qint32 nodeNumber = 0;
    // The values, valueCount of them.
    QVector<float> values;
};

// The gravity forces of one part on one net, as read from one gravity matrix file.
struct nyGravityPartForces
{
    // Part index.
    qint32 part = -1;
    // True for a 3-D matrix.
    bool is3D = false;
    // The node blocks in file order.
    QVector<nyGravityNodeForces> nodes;
};

// Subtracts factor times the gravity forces of every computed node of the net from the load
// vector of its primal problem, the node's entries in load-vector order. 0 when every computed
// node has gravity forces that fit its entries; 7 (after a log line) at the first node without,
// the following nodes then getting no gravity.
int applyGravityForces(const nyCalcNet& net, nyQuadraticProblem& problem, float factor);

// Facts carried by the name of a gravity matrix file: the text after the last "GravMatr", the
// part name (that text up to its first "_", else without its last four characters) and the 3-D
// flag ("3D" in that text).
struct nyGravityMatrixName
{
    QString remainder;
    QString partName;
    bool is3D = false;
};
nyGravityMatrixName parseGravityMatrixName(const QString& path);
