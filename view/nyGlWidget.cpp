#include "view/nyGlWidget.h"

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
