#pragma once

#include "view/nyGlCamera.h"

#include <QGLWidget>

// Stand-in for the three-dimensional view: only the camera and the overlay start that the
// screen-space drawables use. The full view replaces this file.
class nyGlWidget : public QGLWidget
{
public:
    explicit nyGlWidget(QWidget* parent = nullptr) : QGLWidget(parent) {}

    // The view's camera.
    nyGlCamera& camera() { return m_camera; }
    const nyGlCamera& camera() const { return m_camera; }

    // Starts 2-D overlay drawing in window pixels counted from the top left: identity
    // projection and a pixel-to-NDC modelview, both pushed, depth and lighting attributes
    // pushed, depth test and lighting off. The caller pops attributes and both matrices and
    // enables the depth test again.
    void beginOverlay2d();

private:
    nyGlCamera m_camera;
};
