#pragma once

#include "core/nyV3d.h"

// 4x4 matrices in OpenGL column-major order: the element of row r and column c is at index
// 4c + r, the translation at 12, 13, 14. Matrices act on column vectors (p' = M p) and a product
// a b applies b first. Both types are plain arrays that can be handed to glMultMatrixf/d; a
// default-constructed matrix is the identity.

// Single precision: the model matrices of drawables.
struct nyMatrix4Float
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    // Element of row r, column c.
    float& at(int r, int c) { return m[4 * c + r]; }
    float at(int r, int c) const { return m[4 * c + r]; }
    float* data() { return m; }
    const float* data() const { return m; }
    // Makes this the identity.
    void setIdentity();
    // The identity matrix.
    static nyMatrix4Float identity() { return nyMatrix4Float(); }
};

// Double precision: the camera and picking mathematics of the view.
struct nyMatrix4Double
{
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double& operator[](int i) { return m[i]; }
    double operator[](int i) const { return m[i]; }
    double& at(int r, int c) { return m[4 * c + r]; }
    double at(int r, int c) const { return m[4 * c + r]; }
    double* data() { return m; }
    const double* data() const { return m; }
    void setIdentity();
    static nyMatrix4Double identity() { return nyMatrix4Double(); }

    // Transforms point in place with the perspective divide and returns w = row 3 . (p, 1).
    // When w is 0 the point is left unchanged (there is no finite image) and 0 is returned.
    double transformPoint(nyV3dDouble& point) const;
};

static_assert(sizeof(nyMatrix4Float) == 16 * sizeof(float), "handed to OpenGL as an array");
static_assert(sizeof(nyMatrix4Double) == 16 * sizeof(double), "handed to OpenGL as an array");

// The GL viewport (x, y, width, height) as glGetIntegerv(GL_VIEWPORT) gives it. The viewport
// operations take it as an argument so that the camera mathematics needs no GL context.
struct nyViewport
{
    int x;
    int y;
    int width;
    int height;
};

// destination = source.
void copyMatrix4Float(nyMatrix4Float& destination, const nyMatrix4Float& source);
// out = a b; out must not be a or b.
void multiplyMatrix4Float(nyMatrix4Float& out, const nyMatrix4Float& a, const nyMatrix4Float& b);
// a = a b, through a temporary.
void multiplyMatrix4FloatInPlace(nyMatrix4Float& a, const nyMatrix4Float& b);
// det(m) by full cofactor expansion.
float determinantMatrix4Float(const nyMatrix4Float& m);
// out = adjugate(m) / det(m); false, out untouched, when det(m) is exactly 0. out may be m.
bool invertMatrix4Float(nyMatrix4Float& out, const nyMatrix4Float& m);
// out = rotation by angle (radians, counter-clockwise when the axis points at the viewer) about
// the axis, as glRotate; false, out untouched, when the axis length is below 1e-4.
bool rotationMatrix4Float(nyMatrix4Float& out, float angle, float axisX, float axisY, float axisZ);
// out = the viewing matrix of gluLookAt(eye, target, up).
void lookAtMatrix4Float(nyMatrix4Float& out, const nyV3d& eye, const nyV3d& target,
                        const nyV3d& up);
// out = the matrix that places an object at position with its local -z axis along direction
// (local x along up x -direction, up being (0, 1, 0), or (1, 0, 0) when direction is within
// about 0.001 of the y axis); false, out untouched, when the intermediate inverse fails.
bool orientationMatrix4Float(nyMatrix4Float& out, const nyV3d& position, const nyV3d& direction);

// out = matrix from normalised device coordinates to window pixels, y counted down from the top
// of a window of windowHeight pixels.
void viewportMatrixPixels(nyMatrix4Double& out, int windowHeight, const nyViewport& viewport);
// out = inverse of viewportMatrixPixels: window pixels to normalised device coordinates.
void viewportMatrixNdc(nyMatrix4Double& out, int windowHeight, const nyViewport& viewport);
// The pixel (pixelX, pixelY), counted from the top left, of normalised device point (ndcX, ndcY).
void ndcToWindow(double ndcX, double ndcY, double& pixelX, double& pixelY, int windowHeight,
                 const nyViewport& viewport);

// out = a b; out must not be a or b.
void multiplyMatrix4Double(nyMatrix4Double& out, const nyMatrix4Double& a,
                           const nyMatrix4Double& b);
// a = a b, through a temporary.
void multiplyMatrix4DoubleInPlace(nyMatrix4Double& a, const nyMatrix4Double& b);
// det(m) by full cofactor expansion.
double determinantMatrix4Double(const nyMatrix4Double& m);
// out = adjugate(m) / det(m); false, out untouched, when |det(m)| < 1e-40. out may be m.
bool invertMatrix4Double(nyMatrix4Double& out, const nyMatrix4Double& m);
// As rotationMatrix4Float; false, out untouched, when the axis length is below 1e-10.
bool rotationMatrix4Double(nyMatrix4Double& out, double angle, double axisX, double axisY,
                           double axisZ);
