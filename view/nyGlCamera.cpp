/*
 * Keeps a camera as eye, target and an orthonormal right, up and back frame, and turns it into
 * view and projection matrices and conversions between window, NDC and world. lookAt, rotate,
 * zoom, fitBox, moveInViewFrame and setViewSize change that state and set m_dirty. The matrix
 * getters call updateMatrices, which rebuilds the camera-to-world matrix and its inverse only when
 * m_dirty is set. The projection uses the view size widened to the viewport's aspect, the lens and
 * the scene box's depth, and window conversions need m_windowHeight set for the current widget.
 * save writes eye, target, up, mode, lens and view size as one little-endian record, and load
 * rebuilds the frame from it with lookAt.
 */
#include "view/nyGlCamera.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// A size v with |v| < 1e-15 becomes +-1e-15 (keeping its sign; 0 counts as positive).
double awayFromZero(double v)
{
    // Keeps divisions such as 2 / w finite: 0 gives 1e-15 and -1e-20 gives -1e-15.
    if (v >= 0.0 && v < 1e-15)
        return 1e-15;
    if (v < 0.0 && v > -1e-15)
        return -1e-15;
    return v;
}

// A viewport side strictly between -0.5 and 0.5 counts as 0.5.
double viewportSide(int side)
{
    // Since the side is an int, only 0 is affected; it keeps the aspect ratio from dividing by
    // zero.
    const double v = side;
    return (v > -0.5 && v < 0.5) ? 0.5 : v;
}

// (M p).x / w and (M p).y / w of a point widened to double.
void projectOne(const nyMatrix4Double& matrix, double x, double y, double z, float* out)
{
    // Column-major, like the rest of this file: m[3], m[7], m[11] and m[15] form the w row.
    const double* m = matrix.m;
    const double w = m[3] * x + m[7] * y + m[11] * z + m[15];
    out[0] = static_cast<float>((m[0] * x + m[4] * y + m[8] * z + m[12]) / w);
    out[1] = static_cast<float>((m[1] * x + m[5] * y + m[9] * z + m[13]) / w);
}

// (M (x, y, z, 1)) divided by its w.
nyV3dDouble transformHomogeneous(const nyMatrix4Double& matrix, double x, double y, double z)
{
    nyV3dDouble p{x, y, z};
    matrix.transformPoint(p);
    return p;
}

// Rotates v by angle about axis (right-hand rule); an axis shorter than 1e-10 leaves v.
nyV3dDouble rotated(const nyV3dDouble& v, double angle, const nyV3dDouble& axis)
{
    nyMatrix4Double rotation;
    // Only the 3 x 3 part of the rotation is applied, so v is turned as a direction.
    if (!rotationMatrix4Double(rotation, angle, axis.x, axis.y, axis.z))
        return v;
    const double* m = rotation.m;
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

void putDouble(char* at, double value)
{
    // The raw bits are copied and then written little-endian, so a record reads the same on either
    // host byte order and needs no alignment.
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, at);
}

double takeDouble(const char* at)
{
    const quint64 bits = qFromLittleEndian<quint64>(at);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

void nyGlCamera::lookAt(const nyV3dDouble& eye, const nyV3dDouble& target, const nyV3dDouble& up)
{
    // Re-orthonormalizes the frame: back points from target to eye, right = up x back and up =
    // back x right, which straightens an up that is not at right angles to back. Example: eye (0,
    // 0, 5), target at the origin and up (0, 1, 1) give back (0, 0, 1), right (1, 0, 0), up (0, 1,
    // 0) and eye distance 5.
    m_eye = eye;
    m_target = target;
    m_up = up;
    m_back = eye - target;
    m_eyeDistance = length(m_back);
    if (lengthSquared(m_back) > 0.0)
        m_back.normalize();
    m_up.normalize();
    m_right = cross(m_up, m_back);
    m_right.normalize();
    m_up = cross(m_back, m_right);
    m_up.normalize();
    m_dirty = true;
}

double nyGlCamera::effectiveViewWidth() const
{
    // a is the viewport aspect. The view grows in one direction so the whole requested view fits:
    // a 10 x 10 view in a 300 x 150 viewport gives a = 2, width max(10, 20) = 20 and height 10.
    const double a = std::fabs(viewportSide(m_viewportWidth) / viewportSide(m_viewportHeight));
    return std::max(m_viewWidth, a * m_viewHeight);
}

double nyGlCamera::effectiveViewHeight() const
{
    const double a = std::fabs(viewportSide(m_viewportWidth) / viewportSide(m_viewportHeight));
    // Paired with the width: a 10 x 2 view in a square viewport gives width 10 and height 10 / 1 =
    // 10.
    return m_viewWidth > a * m_viewHeight ? m_viewWidth / a : m_viewHeight;
}

double nyGlCamera::safeEffectiveWidth() const
{
    return awayFromZero(effectiveViewWidth());
}

double nyGlCamera::safeEffectiveHeight() const
{
    return awayFromZero(effectiveViewHeight());
}

void nyGlCamera::updateMatrices() const
{
    if (!m_dirty)
        return;
    // The columns are right, up, back and the target rather than the eye, so eye space has its
    // origin on the target plane. The projection puts its centre at z = perspectiveDistance().
    // These are mutable caches, so const getters can refresh them.
    nyMatrix4Double& c = m_cameraToWorld;
    c.m[0] = m_right.x, c.m[1] = m_right.y, c.m[2] = m_right.z, c.m[3] = 0.0;
    c.m[4] = m_up.x, c.m[5] = m_up.y, c.m[6] = m_up.z, c.m[7] = 0.0;
    c.m[8] = m_back.x, c.m[9] = m_back.y, c.m[10] = m_back.z, c.m[11] = 0.0;
    c.m[12] = m_target.x, c.m[13] = m_target.y, c.m[14] = m_target.z, c.m[15] = 1.0;
    invertMatrix4Double(m_viewMatrix, m_cameraToWorld);
    m_dirty = false;
}

void nyGlCamera::cameraToWorldMatrix(nyMatrix4Double& out) const
{
    updateMatrices();
    out = m_cameraToWorld;
}

void nyGlCamera::viewMatrix(nyMatrix4Double& out) const
{
    updateMatrices();
    out = m_viewMatrix;
}

double nyGlCamera::perspectiveDistance() const
{
    const double w = safeEffectiveWidth(), h = safeEffectiveHeight();
    // The effective view's diagonal scaled by lens / 42: a 30 x 40 view with lens 42 gives 50. The
    // projection uses it as the eye's distance from the target plane.
    return std::sqrt(w * w + h * h) * (m_lens / 42.0);
}

void nyGlCamera::projectionMatrix(nyMatrix4Double& out) const
{
    const double w = safeEffectiveWidth(), h = safeEffectiveHeight();

    // Depth range: the scene box in eye space, one unit either side (z grows towards the eye,
    // so near is the larger value).
    double nearZ = 1e20 + 1.0, farZ = -1e20 - 1.0;
    if (hasSceneBox()) {
        nyMatrix4Double view;
        viewMatrix(view);
        double zMin = DBL_MAX, zMax = -DBL_MAX;
        // The bits of corner pick the box sides: bit 0 for x, bit 1 for y, bit 2 for z.
        for (int corner = 0; corner < 8; ++corner) {
            const nyV3dDouble p =
                transformHomogeneous(view, (corner & 1) ? m_sceneBoxMax.x : m_sceneBoxMin.x,
                                     (corner & 2) ? m_sceneBoxMax.y : m_sceneBoxMin.y,
                                     (corner & 4) ? m_sceneBoxMax.z : m_sceneBoxMin.z);
            zMin = std::min(zMin, p.z);
            zMax = std::max(zMax, p.z);
        }
        nearZ = zMax + 1.0;
        farZ = zMin - 1.0;
    }

    const double d = perspectiveDistance();
    if (m_perspective) {
        // The perspective division w = 1 - z / d maps eye depth z to z / (m z + 1).
        if (nearZ > d)
            nearZ = d * 0.9999999999;
        // With d near zero, m falls back to -1. Far is remapped only when it lies in front of d,
        // while near always is. Example: d 10 and near 5 give m = -0.1 and near 5 / (-0.5 + 1) =
        // 10.
        const double m = std::fabs(d) > 1e-10 ? -1.0 / d : -1.0;
        if (d > farZ)
            farZ = farZ / (m * farZ + 1.0);
        nearZ = nearZ / (m * nearZ + 1.0);
        // Keep the depth range within what a float depth can resolve.
        if (std::fabs(1.0 / (nearZ - farZ)) < 1.1920928955078125e-7)
            nearZ = farZ + 838860.8;
    }
    // Without a scene box, these bring the starting ±(1e20 + 1) to ±1e20.
    nearZ = std::max(-1e20, std::min(nearZ, 1e20));
    farZ = std::max(-1e20, std::min(farZ, 1e20));

    out.setIdentity();
    // At z = 0, the target plane, w stays 1, so the effective width and height just fill NDC
    // there. Perspective adds w = 1 - z / d and folds it into the depth row.
    out.m[0] = 2.0 / w;
    out.m[5] = 2.0 / h;
    out.m[10] = 2.0 / (farZ - nearZ);
    out.m[14] = -(nearZ + farZ) / (farZ - nearZ);
    if (m_perspective) {
        out.m[11] = -1.0 / d;
        out.m[10] = 2.0 / (farZ - nearZ) - out.m[14] / d;
    }
}

void nyGlCamera::projectionViewMatrix(nyMatrix4Double& out) const
{
    nyMatrix4Double projection, view;
    projectionMatrix(projection);
    viewMatrix(view);
    multiplyMatrix4Double(out, projection, view);
}

void nyGlCamera::zoom(double factor)
{
    // A factor of zero, below zero or NaN fails this test and changes nothing.
    if (!(factor > 0.0))
        return;
    if (!m_perspective) {
        m_viewWidth /= factor;
        m_viewHeight /= factor;
        m_dirty = true;
        return;
    }
    nyV3dDouble v = m_target - m_eye;
    double dist = length(v);
    if (lengthSquared(v) > 0.0)
        v.normalize();
    const double d = perspectiveDistance();
    const double l = m_lens + d;
    // The eye is first pushed back to at least lens + d from the target. Example: lens 42, d 50
    // and an eye 100 away give l = 92, so there is no push. With factor 2, 84 is not above 100, so
    // the view halves and the eye moves to 46 from the target.
    if (l > dist) {
        m_eye = m_target - v * l;
        v = m_target - m_eye;
        v.normalize();
        dist = l;
    }
    if (m_lens * factor > dist) {
        // Walk forward or backward; the visible size stays.
        const nyV3dDouble step = v * (dist * (factor - 1.0));
        m_eye += step;
        m_target += step;
    } else {
        m_viewWidth *= 1.0 / factor;
        m_viewHeight *= 1.0 / factor;
        m_eye = m_target - v * (l / factor);
    }
    m_dirty = true;
}

void nyGlCamera::fitBox(const nyV3dDouble& boxMin, const nyV3dDouble& boxMax)
{
    // An empty box (all parts hidden) has no size to fit; fitting it would leave a negative,
    // astronomically large view.
    if (!(boxMin.x <= boxMax.x && boxMin.y <= boxMax.y && boxMin.z <= boxMax.z))
        return;
    const nyV3dDouble t = m_target;
    const nyV3dDouble r = unit(m_right);
    const nyV3dDouble u = unit(m_up);
    const nyV3dDouble b = m_back;
    nyV3dDouble corners[8];
    for (int corner = 0; corner < 8; ++corner)
        corners[corner] = {(corner & 1) ? boxMax.x : boxMin.x, (corner & 2) ? boxMax.y : boxMin.y,
                           (corner & 4) ? boxMax.z : boxMin.z};

    nyV3dDouble offset{0.0, 0.0, 0.0};
    double newWidth = m_viewWidth, newHeight = m_viewHeight;
    if (!m_perspective) {
        // Orthographic: the extents of the corners along right and up from the target become the
        // view, and depth is untouched. Example: a box from (0, 0, 0) to (2, 4, 0) with right x,
        // up y and target at the origin gives width 2, height 4 and offset (1, 2, 0).
        double rMin = 1e20, rMax = -1e20, uMin = 1e20, uMax = -1e20;
        for (const nyV3dDouble& p : corners) {
            const double pr = dot(p - t, r), pu = dot(p - t, u);
            rMin = std::min(rMin, pr);
            rMax = std::max(rMax, pr);
            uMin = std::min(uMin, pu);
            uMax = std::max(uMax, pu);
        }
        newWidth = rMax - rMin;
        newHeight = uMax - uMin;
        offset = r * (rMin + (rMax - rMin) / 2.0) + u * (uMin + (uMax - uMin) / 2.0);
    } else {
        // tx, ty: tangents of the half opening angles. Find the corners that touch the four
        // side planes of the narrowest frustum with these angles, then its apex.
        const double d = perspectiveDistance();
        const double tx = safeEffectiveWidth() / d / 2.0;
        const double ty = safeEffectiveHeight() / d / 2.0;
        double bestL = DBL_MAX, bestR = DBL_MAX, bestB = DBL_MAX, bestT = DBL_MAX;
        double rL = 0, sL = 0, rR = 0, sR = 0, uB = 0, sB = 0, uT = 0, sT = 0;
        for (const nyV3dDouble& p : corners) {
            const double s = dot(p - t, b), pr = dot(p - t, r), pu = dot(p - t, u);
            if (pr - s * tx < bestL)
                bestL = pr - s * tx, rL = pr, sL = s;
            if (-pr - s * tx < bestR)
                bestR = -pr - s * tx, rR = pr, sR = s;
            if (pu - s * ty < bestB)
                bestB = pu - s * ty, uB = pu, sB = s;
            if (-pu - s * ty < bestT)
                bestT = -pu - s * ty, uT = pu, sT = s;
        }
        // kx and ky solve where the left and right planes, and the bottom and top planes, meet.
        // apexS takes the further back of the two so both pairs hold the box. Scaling the view
        // size by dist / d keeps the opening angles.
        const double kx = -((sR - sL) * tx + (rR - rL)) / (2.0 * tx);
        const double ky = -((sT - sB) * ty + (uT - uB)) / (2.0 * ty);
        const double apexR = rL - kx * tx;
        const double apexU = uB - ky * ty;
        const double apexS = std::max(sL - kx, sB - ky);
        nyMatrix4Double cameraToWorld;
        cameraToWorldMatrix(cameraToWorld);
        const nyV3dDouble e = transformHomogeneous(cameraToWorld, apexR, apexU, apexS);
        // The new target: the apex moved along the back axis onto the old target plane.
        const nyV3dDouble newTarget = e - b * dot(e - t, b);
        const double dist = length(e - newTarget);
        newWidth = m_viewWidth / d * dist;
        newHeight = m_viewHeight / d * dist;
        offset = newTarget - t;
    }

    // When nothing moved or resized by more than 1e-10, it returns without marking the matrices
    // dirty.
    if (length(offset) <= 1e-10 && std::fabs(newWidth - m_viewWidth) <= 1e-10 &&
        std::fabs(newHeight - m_viewHeight) <= 1e-10)
        return;
    m_eye += offset;
    m_target += offset;
    m_viewWidth = newWidth;
    m_viewHeight = newHeight;
    m_dirty = true;
}

void nyGlCamera::moveInViewFrame(const nyV3dDouble& v)
{
    // Pans: eye and target move together along the current axes, so the frame and eye distance
    // stay.
    const nyV3dDouble step = m_right * v.x + m_up * v.y + m_back * v.z;
    m_eye += step;
    m_target += step;
    m_dirty = true;
}

void nyGlCamera::rotate(double a, double b)
{
    // a turns about right, changing up and back, then b turns about the new up, changing right and
    // back. When the eye sits on the target, the last eye distance along back is used. NaN angles
    // pass the != 0 tests and turn too.
    nyV3dDouble o = m_eye - m_target;
    if (length(o) < 1e-10)
        o = m_back * m_eyeDistance;
    bool turned = false;
    if (a != 0.0 || std::isnan(a)) {
        o = rotated(o, a, m_right);
        m_up = rotated(m_up, a, m_right);
        m_back = o;
        m_eyeDistance = length(m_back);
        m_back.normalize();
        m_up.normalize();
        m_eye = m_target + o;
        turned = true;
    }
    if (b != 0.0 || std::isnan(b)) {
        o = rotated(o, b, m_up);
        m_back = o;
        m_eyeDistance = length(m_back);
        m_back.normalize();
        m_eye = m_target + o;
        m_right = cross(m_up, m_back);
        m_right.normalize();
        turned = true;
    }
    if (turned)
        m_dirty = true;
}

nyV3dDouble nyGlCamera::windowToTargetPlane(int x, int y, const nyViewport& viewport) const
{
    nyMatrix4Double projection, pixels, q, qInverse;
    projectionMatrix(projection);
    viewportMatrixPixels(pixels, m_windowHeight, viewport);
    // pixels x projection maps eye space to window, so its inverse takes the window point back to
    // eye space. Forcing z to 0 puts the point on the target plane before it goes to world.
    multiplyMatrix4Double(q, pixels, projection);
    invertMatrix4Double(qInverse, q);
    // Window depth of the target plane.
    const double depth = m_perspective ? projection.m[14] : 0.0;
    nyV3dDouble eyePoint = transformHomogeneous(qInverse, x, y, depth);
    eyePoint.z = 0.0;
    nyMatrix4Double cameraToWorld;
    cameraToWorldMatrix(cameraToWorld);
    return transformHomogeneous(cameraToWorld, eyePoint.x, eyePoint.y, eyePoint.z);
}

bool nyGlCamera::projectToWindow(const nyV3dDouble& point, const nyViewport& viewport, double& x,
                                 double& y) const
{
    nyMatrix4Double matrix;
    projectionViewMatrix(matrix);
    const nyV3dDouble ndc = transformHomogeneous(matrix, point.x, point.y, point.z);
    // Points on the edge of the NDC square count as outside and return false, leaving x and y
    // unset.
    if (ndc.x <= -1.0 || ndc.y <= -1.0 || ndc.x >= 1.0 || ndc.y >= 1.0)
        return false;
    ndcToWindow(ndc.x, ndc.y, x, y, m_windowHeight, viewport);
    return true;
}

void nyGlCamera::projectPoints(const float* points, int count, float* out) const
{
    if (count <= 0 || !points || !out)
        return;
    nyMatrix4Double matrix;
    projectionViewMatrix(matrix);
    for (int i = 0; i < count; ++i) {
        const float* p = points + 3 * i;
        projectOne(matrix, p[0], p[1], p[2], out + 2 * i);
    }
}

void nyGlCamera::projectPointsTransformed(const float* modelMatrix, const float* points, int count,
                                          float* out) const
{
    if (count <= 0 || !points || !out || !modelMatrix)
        return;
    nyMatrix4Double matrix;
    projectionViewMatrix(matrix);
    const float* m = modelMatrix;
    for (int i = 0; i < count; ++i) {
        const float* p = points + 3 * i;
        const float x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
        const float y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        const float z = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
        projectOne(matrix, x, y, z, out + 2 * i);
    }
}

void nyGlCamera::ndcToWindowPoint(float nx, float ny, const nyViewport& viewport, float& x,
                                  float& y) const
{
    // x = vpw / 2 (nx + 1) + vpx; y = window height - vpy - vph / 2 (ny + 1)
    x = static_cast<float>(viewport.width * 0.5f * (nx + 1.0f) + viewport.x);
    // Example: window height 600 and viewport (0, 0, 800, 600) map NDC (0, 0) to (400, 300). y is
    // flipped so window y grows downward.
    y = static_cast<float>(m_windowHeight - viewport.y - viewport.height * 0.5f * (ny + 1.0f));
}

void nyGlCamera::windowToNdc(float x, float y, const nyViewport& viewport, float& nx,
                             float& ny) const
{
    // nx = (x - vpx) 2 / vpw - 1; ny = (vpy + y - window height) (-2) / vph - 1
    const float outX = (x - viewport.x) * 2.0f / viewport.width - 1.0f;
    // The inverse of ndcToWindowPoint: with the same window and viewport, the top-left pixel (0,
    // 0) gives (-1, 1).
    const float outY = (viewport.y + y - m_windowHeight) * -2.0f / viewport.height - 1.0f;
    nx = outX;
    ny = outY;
}

void nyGlCamera::unprojectRay(double x, double y, const nyViewport& viewport,
                              nyV3dDouble& nearPoint, nyV3dDouble& direction) const
{
    // The same NDC conversion as windowToNdc, in double. NDC depths -1 and 1 give points on the
    // near and far planes, and the ray runs from near to far with a unit direction.
    const double nx = (x - viewport.x) * 2.0 / viewport.width - 1.0;
    const double ny = (viewport.y + y - m_windowHeight) * -2.0 / viewport.height - 1.0;
    nyMatrix4Double matrix, inverse;
    projectionViewMatrix(matrix);
    invertMatrix4Double(inverse, matrix);
    nearPoint = transformHomogeneous(inverse, nx, ny, -1.0);
    const nyV3dDouble farPoint = transformHomogeneous(inverse, nx, ny, 1.0);
    direction = farPoint - nearPoint;
    direction.normalize();
}

bool nyGlCamera::save(QIODevice* device) const
{
    if (!device)
        return false;
    // Layout: eye, target and up as nine doubles at bytes 0 to 71, the perspective flag at 72,
    // lens at 73, view width at 81 and height at 89. Right, back, the scene box and the viewport
    // are not stored; load rebuilds the frame with lookAt.
    QByteArray record(FILE_RECORD_SIZE, '\0');
    char* at = record.data();
    const double leading[9] = {m_eye.x,    m_eye.y, m_eye.z, m_target.x, m_target.y,
                               m_target.z, m_up.x,  m_up.y,  m_up.z};
    for (int i = 0; i < 9; ++i)
        putDouble(at + 8 * i, leading[i]);
    at[72] = m_perspective ? 1 : 0;
    putDouble(at + 73, m_lens);
    putDouble(at + 81, m_viewWidth);
    putDouble(at + 89, m_viewHeight);
    // True only when the whole record was written.
    return device->write(record) == FILE_RECORD_SIZE;
}

bool nyGlCamera::load(QIODevice* device)
{
    if (!device)
        return false;
    const QByteArray record = device->read(FILE_RECORD_SIZE);
    // A short read returns false and leaves the camera unchanged, as do the non-finite checks
    // below.
    if (record.size() != FILE_RECORD_SIZE)
        return false;
    const char* at = record.constData();
    double v[9];
    for (int i = 0; i < 9; ++i)
        v[i] = takeDouble(at + 8 * i);
    const double lens = takeDouble(at + 73);
    const double width = takeDouble(at + 81);
    const double height = takeDouble(at + 89);
    for (double value : v)
        if (!std::isfinite(value))
            return false;
    if (!std::isfinite(lens) || !std::isfinite(width) || !std::isfinite(height))
        return false;
    // Finite numbers can still make a frame that is not (1e308 overflows in eye - target), or
    // no frame at all (a zero up, the eye on the target): the record is tried on a copy and
    // taken only when it gives a usable one.
    nyGlCamera loaded = *this;
    // The copy keeps this camera's scene box, viewport and window height; only the stored fields
    // are replaced.
    loaded.m_perspective = at[72] != 0;
    loaded.m_lens = lens;
    loaded.m_viewWidth = width;
    loaded.m_viewHeight = height;
    loaded.lookAt({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]});
    if (!loaded.hasUsableFrame())
        return false;
    loaded.m_dirty = true; // as lookAt left it: the check built the caches
    *this = loaded;
    return true;
}

bool nyGlCamera::hasUsableFrame() const
{
    // Building the three matrices refreshes the caches and clears m_dirty. Axes count as unit when
    // their length is within 1e-6 of 1.
    const auto finite = [](const nyV3dDouble& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    const auto finiteMatrix = [](const nyMatrix4Double& m) {
        return std::all_of(m.m, m.m + 16, [](double e) { return std::isfinite(e); });
    };
    const auto unit = [](const nyV3dDouble& p) { return std::fabs(length(p) - 1.0) <= 1e-6; };
    if (!finite(m_eye) || !finite(m_target) || !std::isfinite(m_eyeDistance) ||
        !std::isfinite(perspectiveDistance()))
        return false;
    if (!unit(m_up) || !unit(m_right) || !unit(m_back))
        return false;
    nyMatrix4Double toWorld, view, projection;
    cameraToWorldMatrix(toWorld);
    viewMatrix(view);
    projectionMatrix(projection);
    return finiteMatrix(toWorld) && finiteMatrix(view) && finiteMatrix(projection);
}

void nyGlCamera::setSceneBox(const nyBoundingBox& box)
{
    // hasSceneBox treats min above max on any axis as no box.
    m_sceneBoxMin = {box.minX, box.minY, box.minZ};
    m_sceneBoxMax = {box.maxX, box.maxY, box.maxZ};
}

bool nyGlCamera::hasSceneBox() const
{
    return m_sceneBoxMax.x >= m_sceneBoxMin.x && m_sceneBoxMax.y >= m_sceneBoxMin.y &&
           m_sceneBoxMax.z >= m_sceneBoxMin.z;
}

nyV3dDouble nyGlCamera::sceneBoxCenter() const
{
    // With no scene box the origin is returned.
    if (!hasSceneBox())
        return {0.0, 0.0, 0.0};
    return m_sceneBoxMin + (m_sceneBoxMax - m_sceneBoxMin) * 0.5;
}

void nyGlCamera::setViewSize(double width, double height)
{
    // No check on sign or zero; the projection's divisions go through awayFromZero.
    m_viewWidth = width;
    m_viewHeight = height;
    m_dirty = true;
}
