#pragma once

#include "core/nyBoundingBox.h"
#include "core/nyMatrix4.h"
#include "core/nyV3d.h"

class QIODevice;

// The camera of the view: a viewing frame (eye, target, up) with the size of the visible region
// at the target plane, the box of the visible scene and the viewport size. It builds the GL view
// and projection matrices (orthographic, or perspective with the perspective flag), zooms, fits
// boxes, turns about its target and converts between window pixels, normalised device
// coordinates and world points. Plain value class: it makes no GL call; the conversions that
// need the GL viewport take it as an argument.
//
// Eye space has its origin at the target: the target plane is z = 0, the eye lies on the back
// axis and the view looks along -z.
class nyGlCamera
{
public:
    // Eye (0, 0, -1), target 0, up +y, right +x, back +z, identity matrices, view 1 x 1,
    // empty scene box, 800 x 600 viewport in a 600-pixel window, lens 50, orthographic.
    nyGlCamera() = default;

    // Sets eye, target and up; rebuilds right = up x back and up = back x right (all unit),
    // the eye distance, and marks the matrices for rebuilding.
    void lookAt(const nyV3dDouble& eye, const nyV3dDouble& target, const nyV3dDouble& up);

    // Visible width and height at the target plane after the viewport's aspect ratio is
    // applied: the region holds at least the requested view size.
    double effectiveViewWidth() const;
    double effectiveViewHeight() const;

    // out = camera-to-world matrix (columns right, up, back, target), rebuilt first when dirty.
    void cameraToWorldMatrix(nyMatrix4Double& out) const;
    // out = view (world-to-eye) matrix, rebuilt first when dirty.
    void viewMatrix(nyMatrix4Double& out) const;
    // out = projection matrix for the current view size, scene box and projection kind; the
    // depth range hugs the scene box (one unit either side).
    void projectionMatrix(nyMatrix4Double& out) const;
    // Distance from the target to the centre of projection of the perspective view:
    // diagonal of the effective view times lens / 42.
    double perspectiveDistance() const;

    // Enlarges the picture by factor (above 1 zooms in); ignored unless factor > 0.
    void zoom(double factor);
    // Moves the camera within its view plane and resizes the view so the box just fits; the
    // viewing direction and eye distance stay. An empty box (a max below its min) leaves the
    // camera as it is. A camera already fitted (changes within 1e-10) is not touched.
    void fitBox(const nyV3dDouble& boxMin, const nyV3dDouble& boxMax);
    // Moves eye and target by right * v.x + up * v.y + back * v.z.
    void moveInViewFrame(const nyV3dDouble& v);
    // Turns the eye about the target: by a (radians) about the right axis, then by b about
    // the up axis.
    void rotate(double a, double b);

    // The world point under window pixel (x, y) (origin top left) on the plane through the
    // target perpendicular to the viewing direction.
    nyV3dDouble windowToTargetPlane(int x, int y, const nyViewport& viewport) const;
    // Window pixel (origin top left) of a world point; false, outputs untouched, when the point
    // lies on or outside the edge of the view rectangle (depth is not tested).
    bool projectToWindow(const nyV3dDouble& point, const nyViewport& viewport, double& x,
                         double& y) const;
    // Normalised device x, y of each point (float triples) through projection x view, two
    // floats per point in input order; nothing for count <= 0.
    void projectPoints(const float* points, int count, float* out) const;
    // As projectPoints after mapping each point by the float model matrix (16 floats,
    // column-major, no divide).
    void projectPointsTransformed(const float* modelMatrix, const float* points, int count,
                                  float* out) const;
    // Window pixel (origin top left) of a normalised device point.
    void ndcToWindowPoint(float nx, float ny, const nyViewport& viewport, float& x, float& y) const;
    // Normalised device point of a window pixel (origin top left); the outputs may be the
    // inputs.
    void windowToNdc(float x, float y, const nyViewport& viewport, float& nx, float& ny) const;
    // The ray under window pixel (x, y): nearPoint on the near clipping plane and the unit
    // direction into the scene.
    void unprojectRay(double x, double y, const nyViewport& viewport, nyV3dDouble& nearPoint,
                      nyV3dDouble& direction) const;

    // Writes the 97-byte camera record (eye, target, up, perspective byte, lens, view width and
    // height, little-endian). False when the device takes fewer bytes.
    bool save(QIODevice* device) const;
    // Reads a camera record and looks at the read eye, target and up. False, camera unchanged,
    // when fewer than 97 bytes remain, a number is not finite, or they give no usable frame.
    bool load(QIODevice* device);
    // Whether right, up and back are unit axes and the eye, the target, the eye distance, the
    // perspective distance and the three matrices hold only finite numbers.
    bool hasUsableFrame() const;
    // Size of the camera record in bytes.
    static constexpr int FILE_RECORD_SIZE = 97;

    // The viewport the view keeps: origin 0, 0 and the camera's viewport size.
    nyViewport viewport() const { return nyViewport{0, 0, m_viewportWidth, m_viewportHeight}; }
    // The scene box from a float box (an empty box stays empty).
    void setSceneBox(const nyBoundingBox& box);
    // True when the scene box has max >= min on all three axes.
    bool hasSceneBox() const;
    // Centre of the scene box; the origin when the box is empty.
    nyV3dDouble sceneBoxCenter() const;

    const nyV3dDouble& eye() const { return m_eye; }
    const nyV3dDouble& target() const { return m_target; }
    const nyV3dDouble& up() const { return m_up; }
    const nyV3dDouble& right() const { return m_right; }
    const nyV3dDouble& back() const { return m_back; }
    double eyeDistance() const { return m_eyeDistance; }
    double viewWidth() const { return m_viewWidth; }
    double viewHeight() const { return m_viewHeight; }
    // Sets the requested view size (world units at the target plane).
    void setViewSize(double width, double height);
    // True when the cached matrices wait for rebuilding.
    bool isDirty() const { return m_dirty; }

    // Box of the visible scene in world coordinates; min above max means empty. Written by
    // the view and the project opening.
    nyV3dDouble m_sceneBoxMin{1e20, 1e20, 1e20};
    nyV3dDouble m_sceneBoxMax{-1e20, -1e20, -1e20};
    // Viewport size in pixels and the window height that flips window y (origin top left) into
    // GL y; written by the view at every resize.
    int m_viewportWidth = 800;
    int m_viewportHeight = 600;
    int m_windowHeight = 600;
    // Perspective strength: the centre of projection lies lens / 42 diagonals from the target.
    double m_lens = 50.0;
    // Perspective projection instead of orthographic.
    bool m_perspective = false;

private:
    // Rebuilds the camera-to-world matrix and its inverse when dirty.
    void updateMatrices() const;
    // The effective size, each held at least 1e-15 away from zero.
    double safeEffectiveWidth() const;
    double safeEffectiveHeight() const;
    // projection x view.
    void projectionViewMatrix(nyMatrix4Double& out) const;

    nyV3dDouble m_eye{0.0, 0.0, -1.0};
    nyV3dDouble m_target{0.0, 0.0, 0.0};
    nyV3dDouble m_up{0.0, 1.0, 0.0};
    nyV3dDouble m_right{1.0, 0.0, 0.0};
    nyV3dDouble m_back{0.0, 0.0, 1.0};
    mutable nyMatrix4Double m_cameraToWorld;
    mutable nyMatrix4Double m_viewMatrix;
    double m_viewWidth = 1.0;
    double m_viewHeight = 1.0;
    double m_eyeDistance = 1.0;
    mutable bool m_dirty = false;
};
