#pragma once

#include "core/nyMatrix4.h"
#include "core/nyV3d.h"

// The angle search of the three-point gap reset: a point D turned by angle t about a unit axis
// through a centre C is brought onto a plane through q with normal m. The plane test is
// f(t) = m . (C + R(t) (D - C) - q), the signed distance scaled by |m|. Angles are searched as
// factors k of a first estimate t0 (angle k t0), in single precision.

// R(t) about the unit axis: the rotation matrix; the identity for a zero axis.
nyMatrix4Float rotationAboutAxis(float angle, const nyV3d& axis);
// M v for the rotation part of m (no translation).
nyV3d rotateVector(const nyMatrix4Float& m, const nyV3d& v);
// f(t) of the plane test.
float rotatedPlaneDistance(const nyV3d& axis, const nyV3d& centre, const nyV3d& planeNormal,
                           const nyV3d& moving, const nyV3d& planePoint, float angle);

// Steps the factor from 1 by 0.1 (forward) or -0.1 up to 19 times, looking for a change of sign
// of f(k t0) against reference = f(t0). True, upper = the factor where the sign changed (or f
// reached 0) and lower = the factor before it. False when the point moves away from the plane
// (both factors 1) or no change of sign is met (both factors the last one tried).
bool findRotationAngleBracket(const nyV3d& axis, const nyV3d& centre, const nyV3d& planeNormal,
                              const nyV3d& moving, const nyV3d& planePoint, float& lower,
                              float& upper, float unitAngle, float reference, bool forward);
// Halves the bracket [lower, upper] 24 times, keeping the sign of reference at lower; writes the
// factors back and returns the last middle factor times unitAngle.
float bisectRotationAngle(const nyV3d& axis, const nyV3d& centre, const nyV3d& planeNormal,
                          const nyV3d& moving, const nyV3d& planePoint, float& lower, float& upper,
                          float unitAngle, float reference);
// The angle t0 refined: bracketed forward, else backward, then bisected; t0 itself when neither
// direction gives a bracket.
float refineRotationAngle(const nyV3d& axis, const nyV3d& centre, const nyV3d& planeNormal,
                          const nyV3d& moving, const nyV3d& planePoint, float unitAngle);
