#include "view/nyGlWidget.h"

#include "core/nyBoundingBox.h"
#include "scene/nyNetScene.h"

#include <algorithm>
#include <cmath>

nyGlWidget::nyGlWidget(QWidget* parent) : QGLWidget(parent)
{
    setMouseTracking(true);
}

nyGlWidget::~nyGlWidget()
{
    setMouseTracking(false);
    delete m_scene;
}

void nyGlWidget::beginOverlay2d()
{
    const double w = m_camera.m_viewportWidth != 0 ? m_camera.m_viewportWidth : 1;
    const double h = m_camera.m_viewportHeight != 0 ? m_camera.m_viewportHeight : 1;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // x' = 2x / w - 1, y' = 1 - 2y / h.
    nyMatrix4Double pixelsToNdc;
    pixelsToNdc.m[0] = 2.0 / w;
    pixelsToNdc.m[5] = -2.0 / h;
    pixelsToNdc.m[12] = -1.0;
    pixelsToNdc.m[13] = 1.0;
    glLoadMatrixd(pixelsToNdc.m);
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

void nyGlWidget::setWheelZoomSpeed(int c)
{
    if (c == 3)
        m_wheelFactor = 0.97;
    else if (c == 100)
        m_wheelFactor = 0.5;
    else if (c == 12 || c < 3 || c > 100)
        m_wheelFactor = 0.9;
    else
        m_wheelFactor = 2.90852776270574e-5 * c * c - 0.00784114442032918 * c
                        + 0.993261665762344;
}

void nyGlWidget::setBackgroundColor(const QColor& colour)
{
    m_backgroundColor = colour;
    if (isValid()) {
        makeCurrent();
        glClearColor(colour.redF(), colour.greenF(), colour.blueF(), 1.0f);
    }
    update();
}

void nyGlWidget::zoomFit()
{
    if (!m_scene)
        return;
    nyBoundingBox box;
    m_scene->visibleBoundingBox(box);
    if (box.minX > box.maxX)
        return;
    m_fitCentre[0] = 0.5 * (box.minX + box.maxX);
    m_fitCentre[1] = 0.5 * (box.minY + box.maxY);
    m_fitCentre[2] = 0.5 * (box.minZ + box.maxZ);
    const double dx = box.maxX - box.minX, dy = box.maxY - box.minY, dz = box.maxZ - box.minZ;
    m_fitRadius = std::max(0.5 * std::sqrt(dx * dx + dy * dy + dz * dz), 1e-6);
    update();
}

void nyGlWidget::onActionLighting()
{
    m_lighting = !m_lighting;
    update();
}

void nyGlWidget::onActionVectorVis()
{
    m_vectors = !m_vectors;
    update();
}

void nyGlWidget::initializeGL()
{
    glClearColor(m_backgroundColor.redF(), m_backgroundColor.greenF(),
                 m_backgroundColor.blueF(), 1.0f);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
}

void nyGlWidget::resizeGL(int width, int height)
{
    glViewport(0, 0, width, height);
    m_camera.m_viewportWidth = width;
    m_camera.m_viewportHeight = height;
    m_camera.m_windowHeight = height;
}

void nyGlWidget::paintGL()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!m_scene)
        return;
    const double aspect =
        double(std::max(width(), 1)) / double(std::max(height(), 1));
    const double r = m_fitRadius;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-r * std::max(aspect, 1.0), r * std::max(aspect, 1.0), -r / std::min(aspect, 1.0),
            r / std::min(aspect, 1.0), -4 * r, 4 * r);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat light[4] = {0.5f, 5.0f, 7.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    // An oblique view from above the plates.
    glRotated(35.0, 1.0, 0.0, 0.0);
    glRotated(-40.0, 0.0, 1.0, 0.0);
    glTranslated(-m_fitCentre[0], -m_fitCentre[1], -m_fitCentre[2]);
    if (m_lighting)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    m_scene->draw();
}
