#pragma once

#include "core/nyMatrix4.h"

// Stand-in for the camera of the view: only what the drawables and picking need today (the
// viewport numbers, the window height and the projection of point lists). The projection and
// view matrices are plain data here; the full camera builds them from its viewing frame.
class nyGlCamera
{
public:
    // The view matrix (world to eye).
    void viewMatrix(nyMatrix4Double& out) const { out = m_viewMatrix; }
    // The projection matrix.
    void projectionMatrix(nyMatrix4Double& out) const { out = m_projectionMatrix; }
    // Stand-in only: sets the two matrices.
    void setMatrices(const nyMatrix4Double& projection, const nyMatrix4Double& view)
    {
        m_projectionMatrix = projection;
        m_viewMatrix = view;
    }

    // Normalised device x, y of each point (float triples, display frame) through projection x
    // view, two floats per point in input order; nothing for count <= 0.
    void projectPoints(const float* points, int count, float* out) const;
    // As projectPoints after mapping each point by the float model matrix (16 floats,
    // column-major, no divide).
    void projectPointsTransformed(const float* modelMatrix, const float* points, int count,
                                  float* out) const;

    // Viewport size in pixels and the window height that flips window y (origin top left) into
    // GL y; written by the view at every resize.
    int m_viewportWidth = 800;
    int m_viewportHeight = 600;
    int m_windowHeight = 600;

private:
    nyMatrix4Double m_projectionMatrix;
    nyMatrix4Double m_viewMatrix;
};
