/*
 * Column-major 4x4 matrix operations in float and double precision, with element (r, c) at index
 * 4c + r. Product, cofactor expansion and adjugate inversion are shared templates. The camera
 * helpers build a look-at view from eye, target and up vectors, and an orientation by inverting
 * that view. The viewport helpers map normalised device coordinates to top-down window pixels and
 * back.
 */
#include "core/nyMatrix4.h"

#include <cmath>

namespace {

// Both precisions share the algorithms; T is float or double, M the matching matrix type.

// out(r, c) = sum_k a(r, k) b(k, c)
template <typename T> void multiply(T* out, const T* a, const T* b)
{
    // out must not be a or b, because entries of out are written while a and b are still being
    // read; the in-place variants below multiply into a temporary for this reason.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            T sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
}

// Cofactor of row r, column c: (-1)^(r + c) times the determinant of the 3x3 minor without
// that row and column.
template <typename T> T cofactor(const T* m, int r, int c)
{
    int rows[3], cols[3];
    // rows and cols list the three indices that are kept; for r = 1, rows becomes {0, 2, 3}.
    for (int i = 0, j = 0; i < 4; ++i)
        if (i != r)
            rows[j++] = i;
    for (int i = 0, j = 0; i < 4; ++i)
        if (i != c)
            cols[j++] = i;
    // e(i, j) is the minor's element, read column-major from the full matrix through the kept
    // indices.
    auto e = [&](int i, int j) { return m[4 * cols[j] + rows[i]]; };
    const T minor = e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
                    e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
                    e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
    return ((r + c) % 2 == 0) ? minor : -minor;
}

// det(m) = sum_c m(0, c) cofactor(0, c)
template <typename T> T determinant(const T* m)
{
    T det = 0;
    // m[4c] is row 0, column c, so this is Laplace expansion along the first row.
    for (int c = 0; c < 4; ++c)
        det += m[4 * c] * cofactor(m, 0, c);
    return det;
}

// adj(m)(r, c) = cofactor(c, r); inverse = adj(m) / det(m)
template <typename T> void adjugate(T* adj, const T* m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            adj[4 * c + r] = cofactor(m, c, r);
}

// glRotate's matrix about the normalised axis; the caller has checked the axis length.
template <typename T> void rotation(T* out, T angle, T x, T y, T z, T len)
{
    const T nx = x / len, ny = y / len, nz = z / len;
    // The angle goes to std::cos and std::sin unchanged, so it is taken in radians, not in degrees
    // as glRotate takes it.
    const T c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    out[0] = c + k * nx * nx;
    out[1] = k * nx * ny + s * nz;
    out[2] = k * nx * nz - s * ny;
    out[3] = 0;
    out[4] = k * nx * ny - s * nz;
    out[5] = c + k * ny * ny;
    out[6] = k * ny * nz + s * nx;
    out[7] = 0;
    out[8] = k * nx * nz + s * ny;
    out[9] = k * ny * nz - s * nx;
    out[10] = c + k * nz * nz;
    out[11] = 0;
    out[12] = 0;
    out[13] = 0;
    out[14] = 0;
    out[15] = 1;
}

// Normalises v when its length is not exactly 0.
void normalizeIfNonZero(nyV3d& v)
{
    const float len = length(v);
    if (len != 0.0f) {
        v.x /= len;
        v.y /= len;
        v.z /= len;
    }
}

} // namespace

void nyMatrix4Float::setIdentity()
{
    *this = nyMatrix4Float();
}

void nyMatrix4Double::setIdentity()
{
    *this = nyMatrix4Double();
}

double nyMatrix4Double::transformPoint(nyV3dDouble& p) const
{
    // w is the fourth row applied to (x, y, z, 1). A zero w leaves p unchanged and returns 0.
    // Otherwise p gets the perspective divide; for example, w = 2 halves each transformed
    // coordinate.
    const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (w == 0.0)
        return w;
    const double x = (m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]) / w;
    const double y = (m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]) / w;
    const double z = (m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]) / w;
    p = {x, y, z};
    return w;
}

void copyMatrix4Float(nyMatrix4Float& destination, const nyMatrix4Float& source)
{
    destination = source;
}

void multiplyMatrix4Float(nyMatrix4Float& out, const nyMatrix4Float& a, const nyMatrix4Float& b)
{
    multiply(out.m, a.m, b.m);
}

void multiplyMatrix4FloatInPlace(nyMatrix4Float& a, const nyMatrix4Float& b)
{
    nyMatrix4Float tmp;
    multiply(tmp.m, a.m, b.m);
    a = tmp;
}

float determinantMatrix4Float(const nyMatrix4Float& m)
{
    return determinant(m.m);
}

bool invertMatrix4Float(nyMatrix4Float& out, const nyMatrix4Float& m)
{
    const float det = determinant(m.m);
    // Only an exactly zero determinant is refused, and out is written only when an inverse is
    // produced.
    if (det == 0.0f)
        return false;
    nyMatrix4Float inv;
    adjugate(inv.m, m.m);
    for (float& v : inv.m)
        v /= det;
    out = inv;
    return true;
}

bool rotationMatrix4Float(nyMatrix4Float& out, float angle, float axisX, float axisY, float axisZ)
{
    const float len = std::sqrt(axisX * axisX + axisY * axisY + axisZ * axisZ);
    // The negated comparison also returns false for a NaN length, leaving out unwritten.
    if (!(len >= 1e-4f))
        return false;
    rotation(out.m, angle, axisX, axisY, axisZ, len);
    return true;
}

void lookAtMatrix4Float(nyMatrix4Float& out, const nyV3d& eye, const nyV3d& target, const nyV3d& up)
{
    // Forward axis points from the target back to the eye (the view looks along -f).
    nyV3d f = eye - target;
    normalizeIfNonZero(f);
    nyV3d side = cross(up, f);
    // u is built from side before side is normalised; both are normalised afterwards, so only
    // their directions matter. If up is parallel to f, side is zero and stays zero, and the view
    // degenerates.
    nyV3d u = cross(f, side);
    normalizeIfNonZero(side);
    normalizeIfNonZero(u);

    // R has the rows side, u, f; T translates by -eye; out = R T.
    nyMatrix4Float r;
    const nyV3d rows[3] = {side, u, f};
    for (int i = 0; i < 3; ++i) {
        r.at(i, 0) = rows[i].x;
        r.at(i, 1) = rows[i].y;
        r.at(i, 2) = rows[i].z;
    }
    nyMatrix4Float t;
    t[12] = -eye.x;
    t[13] = -eye.y;
    t[14] = -eye.z;
    multiplyMatrix4Float(out, r, t);
}

bool orientationMatrix4Float(nyMatrix4Float& out, const nyV3d& position, const nyV3d& direction)
{
    // Near the y axis (0, 1, 0) is no usable up vector.
    const nyV3d up = (direction.x * direction.x + direction.z * direction.z < 1e-6f)
                         ? nyV3d{1.0f, 0.0f, 0.0f}
                         : nyV3d{0.0f, 1.0f, 0.0f};
    nyMatrix4Float view;
    // view maps world into eye space. Its inverse places the eye frame at position with eye -z
    // along direction, since f = unit(-direction). The function returns false when view cannot be
    // inverted.
    lookAtMatrix4Float(view, position, position + direction, up);
    return invertMatrix4Float(out, view);
}

void viewportMatrixPixels(nyMatrix4Double& out, int windowHeight, const nyViewport& viewport)
{
    const double w = viewport.width, h = viewport.height;
    out.setIdentity();
    // NDC x from -1 to 1 maps to viewport.x through viewport.x + width. y is flipped, so NDC y = 1
    // lands on window row windowHeight - viewport.y - height, the viewport's top in top-down
    // pixels.
    out[0] = w / 2.0;
    out[12] = viewport.x + w / 2.0;
    out[5] = -h / 2.0;
    out[13] = windowHeight - (viewport.y + h / 2.0);
}

void viewportMatrixNdc(nyMatrix4Double& out, int windowHeight, const nyViewport& viewport)
{
    const double w = viewport.width, h = viewport.height;
    out.setIdentity();
    // This is the inverse of viewportMatrixPixels: pixel x = viewport.x gives -1, and pixel y =
    // windowHeight - viewport.y - height gives 1.
    out[0] = 2.0 / w;
    out[12] = -1.0 - viewport.x * 2.0 / w;
    out[5] = -2.0 / h;
    out[13] = -1.0 - (viewport.y - windowHeight) * 2.0 / h;
}

void ndcToWindow(double ndcX, double ndcY, double& pixelX, double& pixelY, int windowHeight,
                 const nyViewport& viewport)
{
    // This is the same mapping as viewportMatrixPixels, applied to one point without building a
    // matrix.
    pixelX = (viewport.width / 2.0) * (ndcX + 1.0) + viewport.x;
    pixelY = (windowHeight - viewport.y) - (viewport.height / 2.0) * (ndcY + 1.0);
}

void multiplyMatrix4Double(nyMatrix4Double& out, const nyMatrix4Double& a, const nyMatrix4Double& b)
{
    multiply(out.m, a.m, b.m);
}

void multiplyMatrix4DoubleInPlace(nyMatrix4Double& a, const nyMatrix4Double& b)
{
    nyMatrix4Double tmp;
    multiply(tmp.m, a.m, b.m);
    a = tmp;
}

double determinantMatrix4Double(const nyMatrix4Double& m)
{
    return determinant(m.m);
}

bool invertMatrix4Double(nyMatrix4Double& out, const nyMatrix4Double& m)
{
    const double det = determinant(m.m);
    // Besides an exact zero, determinants below 1e-40 in magnitude and NaN are refused, leaving
    // out unwritten.
    if (!(std::fabs(det) >= 1e-40))
        return false;
    nyMatrix4Double inv;
    adjugate(inv.m, m.m);
    for (double& v : inv.m)
        v /= det;
    out = inv;
    return true;
}

bool rotationMatrix4Double(nyMatrix4Double& out, double angle, double axisX, double axisY,
                           double axisZ)
{
    const double len = std::sqrt(axisX * axisX + axisY * axisY + axisZ * axisZ);
    // Axes shorter than 1e-10, or with a NaN length, give false and leave out unwritten.
    if (!(len >= 1e-10))
        return false;
    rotation(out.m, angle, axisX, axisY, axisZ, len);
    return true;
}
