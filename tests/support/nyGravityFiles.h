#pragma once

#include "nyTestBytes.h"

#include <QByteArray>
#include <QVector>

// Gravity matrix files for tests: a name, the block count, two unused words, then per node
// block its value count, its node number (the node id plus one) and its values.
struct nyGravityBlock
{
    qint32 count;
    qint32 nodeNumber;
    QVector<float> values;
};

inline QByteArray nyGravityMatrixBytes(const QVector<nyGravityBlock>& blocks,
                                       const QByteArray& name = "GRAV")
{
    QByteArray out;
    nyTestBytes::putInt32(out, name.size());
    out.append(name);
    out.append('\0');
    nyTestBytes::putInt32(out, blocks.size());
    nyTestBytes::putInt32(out, 0);
    nyTestBytes::putInt32(out, 0);
    for (const nyGravityBlock& b : blocks) {
        nyTestBytes::putInt32(out, b.count);
        nyTestBytes::putInt32(out, b.nodeNumber);
        for (const float v : b.values)
            nyTestBytes::putFloat(out, v);
    }
    return out;
}
