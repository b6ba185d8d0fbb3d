/*
 * Draws a textured square in window pixels, independent of the 3-D camera. loadImage stores the
 * view and the texture and then calls buildQuad. draw replaces both GL matrices for one pass of
 * the base drawing and then restores them.
 */
#include "scene/nyGlQuad2d.h"

#include "core/nyMatrix4.h"
#include "view/nyGlWidget.h"

#include <GL/gl.h>
#include <QImage>
#include <QPixmap>

bool nyGlQuad2d::loadImage(nyGlWidget* widget, const QString& fileName)
{
    m_widget = widget;
    QPixmap pixmap;
    if (pixmap.load(fileName)) {
        // Straight alpha so that the replaced pixels keep their transparency.
        QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Only fully opaque pure black matches; dark or partly transparent pixels stay as
                // they are.
                if (line[x] == 0xff000000u)
                    line[x] = 0;
            }
        }
        m_texture.fromImage(image);
        // One texel per pixel: a letter drawn smaller than its image cannot be read.
        m_size = float(image.width());
    }
    return buildQuad();
}

bool nyGlQuad2d::buildQuad()
{
    if (!allocate(4, 2, 0, true) || m_triangleCount < 2)
        return false;
    // The corners are (0,0), (0,s), (s,s) and (s,0) at z = 1; for example, a 32-pixel-wide image
    // gives a 32 x 32 square.
    const float vertices[12] = {0, 0, 1, 0, m_size, 1, m_size, m_size, 1, m_size, 0, 1};
    const float texCoords[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    const int triangles[6] = {0, 1, 2, 0, 2, 3};
    m_vertices.assign(vertices, vertices + 12);
    m_texCoords.assign(texCoords, texCoords + 8);
    m_triangles.assign(triangles, triangles + 6);
    setColor(QColor(250, 250, 250, 255));
    return true;
}

void nyGlQuad2d::draw()
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (!m_widget || viewport[2] == 0 || viewport[3] == 0)
        return;
    // Window pixels from the top left to normalised device coordinates, then the position.
    nyMatrix4Double matrix;
    viewportMatrixNdc(matrix, m_widget->camera().m_windowHeight,
                      nyViewport{viewport[0], viewport[1], viewport[2], viewport[3]});
    nyMatrix4Double translation;
    translation.m[12] = m_position[0];
    translation.m[13] = m_position[1];
    multiplyMatrix4DoubleInPlace(matrix, translation);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // With an identity projection, the loaded modelview alone maps the quad into normalised device
    // coordinates.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(matrix.m);
    nyGlGeo::draw();
    // Both stacks are restored so that the 3-D drawing that follows sees its own matrices.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
