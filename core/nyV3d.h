#pragma once

#include <cmath>

// Single-precision 3-vector: model points, normals and directions. A plain aggregate of three
// floats (12 bytes, no constructor: callers initialise it) because it is embedded in binary
// records and vertex arrays.
struct nyV3d
{
    float x;
    float y;
    float z;

    // Divides the vector by its length and returns the former length. A vector whose squared
    // length is not above 0 is left unchanged and that squared length (0) is returned.
    float normalize();
    // Angle to other in radians, acos(a.b / (|a| |b|)); pi/2 when either vector is zero. The
    // cosine is clamped to [-1, 1] so that rounding cannot give NaN for parallel vectors.
    float angleTo(const nyV3d& other) const;

    nyV3d& operator+=(const nyV3d& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    nyV3d& operator-=(const nyV3d& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    nyV3d& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
};

// Double-precision 3-vector of the camera and of ray picking. Aggregate, no constructor.
struct nyV3dDouble
{
    double x;
    double y;
    double z;

    // As nyV3d::normalize in double precision.
    double normalize();

    nyV3dDouble& operator+=(const nyV3dDouble& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    nyV3dDouble& operator-=(const nyV3dDouble& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    nyV3dDouble& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
};

static_assert(sizeof(nyV3d) == 12, "nyV3d is embedded in binary layouts");

// Vector arithmetic, single precision.
inline nyV3d operator+(const nyV3d& a, const nyV3d& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline nyV3d operator-(const nyV3d& a, const nyV3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline nyV3d operator-(const nyV3d& a)
{
    return {-a.x, -a.y, -a.z};
}
inline nyV3d operator*(const nyV3d& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline nyV3d operator*(float s, const nyV3d& a)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline bool operator==(const nyV3d& a, const nyV3d& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const nyV3d& a, const nyV3d& b)
{
    return !(a == b);
}
// a . b
inline float dot(const nyV3d& a, const nyV3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// a x b
inline nyV3d cross(const nyV3d& a, const nyV3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// |a|^2
inline float lengthSquared(const nyV3d& a)
{
    return dot(a, a);
}
// |a|
inline float length(const nyV3d& a)
{
    return std::sqrt(dot(a, a));
}
// a / |a|, or a unchanged when it is the zero vector.
inline nyV3d unit(nyV3d a)
{
    a.normalize();
    return a;
}

// Vector arithmetic, double precision.
inline nyV3dDouble operator+(const nyV3dDouble& a, const nyV3dDouble& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline nyV3dDouble operator-(const nyV3dDouble& a, const nyV3dDouble& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline nyV3dDouble operator-(const nyV3dDouble& a)
{
    return {-a.x, -a.y, -a.z};
}
inline nyV3dDouble operator*(const nyV3dDouble& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline nyV3dDouble operator*(double s, const nyV3dDouble& a)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline bool operator==(const nyV3dDouble& a, const nyV3dDouble& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const nyV3dDouble& a, const nyV3dDouble& b)
{
    return !(a == b);
}
inline double dot(const nyV3dDouble& a, const nyV3dDouble& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline nyV3dDouble cross(const nyV3dDouble& a, const nyV3dDouble& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double lengthSquared(const nyV3dDouble& a)
{
    return dot(a, a);
}
inline double length(const nyV3dDouble& a)
{
    return std::sqrt(dot(a, a));
}
inline nyV3dDouble unit(nyV3dDouble a)
{
    a.normalize();
    return a;
}

// Conversions between the precisions.
inline nyV3dDouble toDouble(const nyV3d& a)
{
    return {a.x, a.y, a.z};
}
inline nyV3d toFloat(const nyV3dDouble& a)
{
    return {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)};
}
