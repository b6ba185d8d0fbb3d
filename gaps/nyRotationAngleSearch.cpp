/*
 * Finds the rotation angle about an axis that puts a moving point onto a plane, by a sign-change
 * search over factors of a first estimate t0. refineRotationAngle takes f(t0) as the reference
 * sign. It asks findRotationAngleBracket for a bracket, forward first and then backward, and
 * passes any bracket found to bisectRotationAngle. All three sample f through
 * rotatedPlaneDistance, which builds R(t) with rotationAboutAxis and applies it with rotateVector.
 */
#include "gaps/nyRotationAngleSearch.h"

#include <cmath>

nyMatrix4Float rotationAboutAxis(float angle, const nyV3d& axis)
{
    nyMatrix4Float m;
    // A zero axis leaves m the identity.
    rotationMatrix4Float(m, angle, axis.x, axis.y, axis.z);
    return m;
}

nyV3d rotateVector(const nyMatrix4Float& m, const nyV3d& v)
{
    // Uses only the upper-left 3x3 block of m, so a translation held in m does not move v.
    return nyV3d{m.at(0, 0) * v.x + m.at(0, 1) * v.y + m.at(0, 2) * v.z,
                 m.at(1, 0) * v.x + m.at(1, 1) * v.y + m.at(1, 2) * v.z,
                 m.at(2, 0) * v.x + m.at(2, 1) * v.y + m.at(2, 2) * v.z};
}

float rotatedPlaneDistance(const nyV3d& axis, const nyV3d& centre, const nyV3d& planeNormal,
                           const nyV3d& moving, const nyV3d& planePoint, float angle)
{
    // f(t) = m . (C + R(t) (D - C) - q)
    const nyV3d turned = centre + rotateVector(rotationAboutAxis(angle, axis), moving - centre);
    return dot(planeNormal, turned - planePoint);
}

bool findRotationAngleBracket(const nyV3d& axis, const nyV3d& centre, const nyV3d& planeNormal,
                              const nyV3d& moving, const nyV3d& planePoint, float& lower,
                              float& upper, float unitAngle, float reference, bool forward)
{
    // Forward tries the factors 1.1, 1.2, ... 2.9 and backward tries 0.9, 0.8, ... -0.9, so the
    // backward run also covers turning the other way.
    const float step = forward ? 0.1f : -0.1f;
    lower = 1.0f;
    float k = 1.0f;
    for (int i = 1; i <= 19; ++i) {
        k = 1.0f + float(i) * step;
        const float a =
            rotatedPlaneDistance(axis, centre, planeNormal, moving, planePoint, k * unitAngle);
        // A value with the same sign as f(t0) but a larger size means the step raised the distance
        // instead of lowering it.
        if (std::fabs(a) > std::fabs(reference) && a * reference > 0.0f) {
            // Moving away from the plane: this direction has no root.
            lower = 1.0f;
            upper = 1.0f;
            return false;
        }
        if (a * reference > 0.0f) {
            lower = k;
        } else {
            // A product of zero or less means f changed sign, or reached 0, between the previous
            // factor and k. If this happens on the first step, lower stays 1.
            upper = k;
            return true;
        }
    }
    lower = k;
    upper = k;
    return false;
}

float bisectRotationAngle(const nyV3d& axis, const nyV3d& centre, const nyV3d& planeNormal,
                          const nyV3d& moving, const nyV3d& planePoint, float& lower, float& upper,
                          float unitAngle, float reference)
{
    float k = lower;
    // 24 halvings shrink a 0.1 bracket to about 6e-9, which is below the float spacing near 1, so
    // more halvings would change nothing.
    for (int i = 0; i < 24; ++i) {
        k = (lower + upper) * 0.5f;
        const float a =
            rotatedPlaneDistance(axis, centre, planeNormal, moving, planePoint, k * unitAngle);
        if (a * reference > 0.0f)
            lower = k;
        else
            upper = k;
    }
    // Returns the last middle rather than a bracket end, so the result lies within half the final
    // bracket width of the sign change.
    return k * unitAngle;
}

float refineRotationAngle(const nyV3d& axis, const nyV3d& centre, const nyV3d& planeNormal,
                          const nyV3d& moving, const nyV3d& planePoint, float unitAngle)
{
    // With f(t0) = 0, the forward search brackets at once as [1, 1.1], and every later product is
    // 0, so the bisection drifts to factor 1 and about t0 comes back.
    const float reference =
        rotatedPlaneDistance(axis, centre, planeNormal, moving, planePoint, unitAngle);
    float lower = 1.0f;
    float upper = 1.0f;
    // The backward search runs only when the forward one fails. It starts afresh, because it
    // resets lower and sets upper on every exit.
    if (findRotationAngleBracket(axis, centre, planeNormal, moving, planePoint, lower, upper,
                                 unitAngle, reference, true) ||
        findRotationAngleBracket(axis, centre, planeNormal, moving, planePoint, lower, upper,
                                 unitAngle, reference, false))
        return bisectRotationAngle(axis, centre, planeNormal, moving, planePoint, lower, upper,
                                   unitAngle, reference);
    // Neither direction gave a bracket, so the estimate is returned unchanged.
    return unitAngle;
}
