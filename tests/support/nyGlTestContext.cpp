/*
 * Wraps a shown QGLWidget as a fixed-size GL context for drawing tests: the constructor makes it
 * current and sets the viewport, resetFrame restores a known projection and clears, and pixel
 * reads a colour back from the back buffer.
 */
#include "nyGlTestContext.h"

#include <QGLWidget>

nyGlTestContext::nyGlTestContext(int width, int height) : m_width(width), m_height(height)
{
    QGLFormat format;
    format.setProfile(QGLFormat::CompatibilityProfile);
    format.setDepth(true);
    format.setDoubleBuffer(true);
    m_widget = std::make_unique<QGLWidget>(format);
    m_widget->resize(width, height);
    m_widget->show();
    m_widget->makeCurrent();
    glViewport(0, 0, width, height);
}

nyGlTestContext::~nyGlTestContext() = default;

bool nyGlTestContext::isValid() const
{
    return m_widget && m_widget->isValid() && m_widget->context() &&
           m_widget->context()->isValid();
}

void nyGlTestContext::makeCurrent()
{
    m_widget->makeCurrent();
}

void nyGlTestContext::resetFrame(const QColor& clear)
{
    // Makes the context current first, since GL calls act on whichever context is current.
    m_widget->makeCurrent();
    glViewport(0, 0, m_width, m_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClearColor(clear.redF(), clear.greenF(), clear.blueF(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

QColor nyGlTestContext::pixel(int x, int y) const
{
    unsigned char rgba[4] = {0, 0, 0, 0};
    // Waits until queued drawing is done so the read sees it; the alpha byte is dropped.
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return QColor(rgba[0], rgba[1], rgba[2]);
}
