#pragma once

// The bilinear value at local coordinates (u, v) of a cell with corner values g0 .. g3 in
// cyclic order, as the expected result of interpolation tests:
// (1 - u)(1 - v) g0 + u (1 - v) g1 + u v g2 + (1 - u) v g3
inline float nyBilinearReference(float u, float v, float g0, float g1, float g2, float g3)
{
    return (1 - u) * (1 - v) * g0 + u * (1 - v) * g1 + u * v * g2 + (1 - u) * v * g3;
}
