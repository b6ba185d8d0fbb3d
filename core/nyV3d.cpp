/*
 * Normalizes vectors in both precisions and measures the angle between two float vectors, guarding
 * zero lengths before dividing.
 */
#include "core/nyV3d.h"

#include <algorithm>

float nyV3d::normalize()
{
    const float sq = x * x + y * y + z * z;
    // The negated test also returns a NaN squared length with the vector unchanged; {3,4,0} gives
    // sq 25, len 5 and becomes {0.6,0.8,0}.
    if (!(sq > 0.0f))
        return sq;
    const float len = std::sqrt(sq);
    x /= len;
    y /= len;
    z /= len;
    return len;
}

float nyV3d::angleTo(const nyV3d& other) const
{
    const float norms = length(*this) * length(other);
    if (!(norms > 0.0f))
        return std::acos(0.0f);
    // Parallel vectors may round the cosine just past 1; acos would give NaN there.
    const float cosine = std::clamp(dot(*this, other) / norms, -1.0f, 1.0f);
    return std::acos(cosine);
}

double nyV3dDouble::normalize()
{
    const double sq = x * x + y * y + z * z;
    if (!(sq > 0.0))
        return sq;
    const double len = std::sqrt(sq);
    x /= len;
    y /= len;
    z /= len;
    return len;
}
