#pragma once

#include <QtGlobal>

// A trial point of the gap verification: the complex node nearest to it becomes a trial node,
// and with a radius the nodes of the verification quadrangle within the radius too.
struct nyTrialPoint
{
    // Position in model coordinates.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // 0 when the line gave none.
    float radius = 0.0f;
    // 1: the line gave a position only; -1: a position and a radius.
    qint32 kind = 1;
};
