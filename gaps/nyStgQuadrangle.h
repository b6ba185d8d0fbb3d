#pragma once

#include <QVector>
#include <QtGlobal>

// One quadrangle of a gap stencil, its corners given by 1-based stg point numbers. Plain
// record, copied by value.
struct nyStgQuadrangle
{
    // 1-based point numbers of the four corners, in cyclic order.
    qint32 corners[4] = {0, 0, 0, 0};
    // Corner point numbers whose gap is known (the master corners when the stencil is read).
    QVector<int> known;
    // 0-based position of the quadrangle in the stencil text file; messages show it plus one.
    qint32 tag = 0;
};
