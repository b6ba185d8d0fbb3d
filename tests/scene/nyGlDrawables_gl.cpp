#include "nyGlTestContext.h"
#include "nyTestDir.h"
#include "scene/nyGlArrow.h"
#include "scene/nyGlCircle2d.h"
#include "scene/nyGlCone.h"
#include "scene/nyGlGeoLine.h"
#include "scene/nyGlLineBox.h"
#include "scene/nyGlPie.h"
#include "scene/nyGlQuad2d.h"
#include "scene/nyGlSphere.h"
#include "view/nyGlWidget.h"

#include <QImage>
#include <gtest/gtest.h>

// Drawing in a 64 x 64 context whose projection maps [-1, 1]^2 onto the window; pixels are
// counted from the bottom left, so the model point (x, y) lands near pixel (32 (x + 1),
// 32 (y + 1)).

namespace {

const QColor BACKGROUND(200, 200, 255);
const QColor RED(255, 0, 0);

void setVertex(std::vector<float>& array, int index, float x, float y, float z)
{
    array[3 * size_t(index)] = x;
    array[3 * size_t(index) + 1] = y;
    array[3 * size_t(index) + 2] = z;
}

// One unlit triangle (vertex colours) around the origin, counter-clockwise unless clockwise.
template <typename Geo> void makeTriangle(Geo& geo, bool clockwise = false)
{
    geo.m_lit = false;
    ASSERT_TRUE(geo.allocate(3, 1, 0, false));
    setVertex(geo.m_vertices, 0, -0.5f, -0.5f, 0.0f);
    setVertex(geo.m_vertices, 1, 0.5f, -0.5f, 0.0f);
    setVertex(geo.m_vertices, 2, 0.0f, 0.5f, 0.0f);
    geo.m_triangles = clockwise ? std::vector<int>{0, 2, 1} : std::vector<int>{0, 1, 2};
    geo.setVertexColors(RED);
}

class GlDrawables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        m_gl.resetFrame(BACKGROUND);
        glLineWidth(1.0f);
    }
    void expectNoGlError() { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }
    bool isBackground(int x, int y) { return m_gl.pixel(x, y) == BACKGROUND; }

    nyGlTestContext m_gl{64, 64};
};

} // namespace

TEST_F(GlDrawables, UnlitTrianglesUseVertexColours)
{
    nyGlGeo geo(1);
    makeTriangle(geo);
    geo.draw();
    expectNoGlError();
    EXPECT_EQ(m_gl.pixel(32, 28), RED);
    EXPECT_TRUE(isBackground(2, 2));
    EXPECT_TRUE(isBackground(61, 61));
}

TEST_F(GlDrawables, CullModeDecidesWhetherBackFacesShow)
{
    nyGlGeo geo(1);
    makeTriangle(geo, true);
    geo.m_cullMode = 0;
    geo.draw();
    EXPECT_TRUE(isBackground(32, 28));
    geo.m_cullMode = 1;
    geo.draw();
    EXPECT_EQ(m_gl.pixel(32, 28), RED);
    expectNoGlError();
}

TEST_F(GlDrawables, EmptyDrawableDrawsNothing)
{
    nyGlGeo geo(15);
    ASSERT_TRUE(geo.allocate(0, 0, 0, false));
    geo.draw();
    nyGlGeo never(15);
    never.draw();
    expectNoGlError();
    EXPECT_TRUE(isBackground(32, 32));
}

TEST_F(GlDrawables, ModelMatrixMovesTheDrawing)
{
    nyGlGeoM geo(1);
    makeTriangle(geo);
    geo.m_modelMatrix[12] = 0.5f;
    geo.m_modelMatrix[13] = 0.5f;
    geo.draw();
    expectNoGlError();
    EXPECT_TRUE(isBackground(32, 28));
    EXPECT_EQ(m_gl.pixel(48, 44), RED);
    // The modelview is restored.
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(modelview[12], 0.0f);
}

TEST_F(GlDrawables, EdgesPointsAndWhiskers)
{
    nyGlGeo geo(1 | 2 | 4);
    geo.m_lit = true;
    ASSERT_TRUE(geo.allocate(3, 0, 1, false));
    setVertex(geo.m_vertices, 0, -0.9f, 0.5f, 0.0f);
    setVertex(geo.m_vertices, 1, 0.9f, 0.5f, 0.0f);
    setVertex(geo.m_vertices, 2, -0.49f, -0.5f, 0.0f);
    setVertex(geo.m_normals, 2, 0.0f, 1.0f, 0.0f); // whisker of length 0.25 * diagonal
    geo.m_edges = {0, 1};
    geo.setVertexColors(QColor(0, 255, 0));
    geo.setDrawFlags(1 | 2 | 4 | 8);
    glLineWidth(3.0f);
    glPointSize(3.0f);
    geo.draw();
    expectNoGlError();
    // The edge in vertex colours (bit 1 enables them even when lit).
    EXPECT_EQ(m_gl.pixel(32, 48), QColor(0, 255, 0));
    // The whisker in near white from (-0.49, -0.5) upwards, about 0.5 long.
    EXPECT_EQ(m_gl.pixel(16, 22), QColor(252, 252, 252));
    EXPECT_TRUE(isBackground(16, 34));
    EXPECT_TRUE(isBackground(32, 32));
}

TEST_F(GlDrawables, TexturesReplaceTheColour)
{
    // Left column red, right column blue, clamped: the left half of the quad is red.
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(0, 1, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(0, 0, 255));

    nyGlGeo geo(1);
    geo.m_lit = false;
    ASSERT_TRUE(geo.allocate(4, 2, 0, true));
    const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
    for (int i = 0; i < 4; ++i) {
        setVertex(geo.m_vertices, i, corners[2 * i], corners[2 * i + 1], 0.0f);
        geo.m_texCoords[2 * size_t(i)] = (corners[2 * i] + 1.0f) / 2.0f;
        geo.m_texCoords[2 * size_t(i) + 1] = (corners[2 * i + 1] + 1.0f) / 2.0f;
    }
    geo.m_triangles = {0, 1, 2, 0, 2, 3};
    geo.setVertexColors(QColor(0, 255, 0));
    geo.m_texture.m_wrapMode = 1;
    ASSERT_TRUE(geo.m_texture.fromImage(image));
    EXPECT_NE(geo.m_texture.m_name, -1);
    geo.draw();
    expectNoGlError();
    EXPECT_EQ(m_gl.pixel(10, 32), RED);
    EXPECT_EQ(m_gl.pixel(54, 32), QColor(0, 0, 255));

    // A flat texture from a caller's buffer replaces the first.
    std::vector<unsigned char> pixels(512 * 512 * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i + 1] = 128;
        pixels[i + 3] = 255;
    }
    const GLuint first = static_cast<GLuint>(geo.m_texture.m_name);
    ASSERT_TRUE(makeFlatTexture(geo.m_texture, pixels.data()));
    EXPECT_EQ(geo.m_texture.m_width, 512);
    EXPECT_FALSE(glIsTexture(first) && GLuint(geo.m_texture.m_name) != first);
    m_gl.resetFrame(BACKGROUND);
    geo.draw();
    EXPECT_EQ(m_gl.pixel(10, 32), QColor(0, 128, 0));

    const GLuint name = static_cast<GLuint>(geo.m_texture.m_name);
    geo.m_texture.release();
    EXPECT_EQ(geo.m_texture.m_name, -1);
    EXPECT_FALSE(glIsTexture(name));
    // Untextured again: the vertex colours show.
    m_gl.resetFrame(BACKGROUND);
    geo.draw();
    EXPECT_EQ(m_gl.pixel(10, 32), QColor(0, 255, 0));
    expectNoGlError();
}

TEST_F(GlDrawables, SolidPrimitivesCoverTheirPlace)
{
    nyGlSphere sphere;
    ASSERT_TRUE(sphere.build(0.3f, 16));
    sphere.m_lit = false;
    sphere.setVertexColors(RED);
    sphere.m_modelMatrix[12] = -0.5f;
    sphere.draw();

    nyGlCone cone;
    ASSERT_TRUE(cone.setShape({0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, 0.3f));
    cone.m_lit = false;
    cone.setVertexColors(QColor(0, 0, 255));
    cone.draw();

    nyGlGeoLine tube;
    tube.m_line.m_segmentCount = 8;
    ASSERT_TRUE(tube.m_line.allocate(16, 16, 0, false));
    tube.m_line.setSegment({-0.9f, 0.8f, 0.0f}, {0.9f, 0.8f, 0.0f}, 0.1f, 0.1f);
    tube.m_line.m_lit = false;
    tube.applyColor(nullptr);
    tube.draw();
    expectNoGlError();

    EXPECT_EQ(m_gl.pixel(16, 32), RED);               // sphere centre
    EXPECT_EQ(m_gl.pixel(48, 24), QColor(0, 0, 255)); // near the cone's base
    EXPECT_TRUE(isBackground(48 - 8, 44));            // beside the cone's tip
    EXPECT_EQ(m_gl.pixel(32, 57), RED);               // the tube
    EXPECT_TRUE(isBackground(32, 40));
}

TEST_F(GlDrawables, WireBoxAndPieHighlight)
{
    nyGlLineBox box;
    ASSERT_TRUE(box.setSegment({-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, 0.2f));
    box.setVertexColors(QColor(0, 255, 0));
    box.draw();
    // Edges along the segment at y = -0.5 +- 0.2, drawn 5 pixels wide.
    EXPECT_EQ(m_gl.pixel(32, 22), QColor(0, 255, 0));
    EXPECT_TRUE(isBackground(32, 16));

    nyGlPie pie;
    ASSERT_TRUE(pie.setShape({0.0f, 0.0f, 0.0f}, {0.8f, 0.0f, 0.0f}, {0.0f, 0.8f, 0.0f}));
    pie.setVertexColors(QColor(0, 0, 255));
    glLineWidth(5.0f);
    pie.drawHighlight();
    expectNoGlError();
    // The arc at 45 degrees: between vertices 2 and 3, near (0.63, 0.48).
    EXPECT_EQ(m_gl.pixel(52, 47), QColor(255, 255, 0));
    EXPECT_TRUE(isBackground(40, 40));
    EXPECT_EQ(pie.m_vertexColors[3 * 13 + 2], 1.0f); // colours restored
    EXPECT_EQ(pie.m_vertexColors[0], 0.0f);

    // Solid, the pie covers the quarter disc.
    m_gl.resetFrame(BACKGROUND);
    pie.m_lit = false;
    pie.draw();
    expectNoGlError();
    EXPECT_EQ(m_gl.pixel(40, 40), QColor(0, 0, 255));
    EXPECT_TRUE(isBackground(24, 40));
}

TEST_F(GlDrawables, ScreenSpaceOverlaysDrawInWindowPixels)
{
    nyGlWidget widget;
    m_gl.makeCurrent();
    widget.camera().m_viewportWidth = 64;
    widget.camera().m_viewportHeight = 64;
    widget.camera().m_windowHeight = 64;
    glEnable(GL_DEPTH_TEST);

    // Circle of radius 20 about window pixel (32, 32): it passes (52, 32).
    nyGlCircle2d circle(2, &widget);
    circle.m_radius = 20.0f;
    circle.m_color = RED;
    ASSERT_TRUE(circle.build());
    circle.m_position[0] = 32.0f;
    circle.m_position[1] = 32.0f;
    circle.draw();
    expectNoGlError();
    EXPECT_EQ(m_gl.pixel(52, 32), RED);
    EXPECT_TRUE(isBackground(32, 32));
    // The overlay is closed: matrices popped, depth test on again.
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    // An arrow along window row 10 (GL row 54), inside an overlay started by the view.
    nyGlArrow arrow(2);
    ASSERT_TRUE(arrow.allocate(4, 0, 3, false));
    arrow.m_start[0] = 4.0f;
    arrow.m_start[1] = 10.0f;
    arrow.m_end[0] = 60.0f;
    arrow.m_end[1] = 10.0f;
    arrow.m_lineWidth = 3.0f;
    arrow.m_color = QColor(0, 0, 255);
    ASSERT_TRUE(arrow.build());
    nyGlLine2d band(2);
    ASSERT_TRUE(band.allocate(2, 0, 1, false));
    band.m_start[0] = 10.0f;
    band.m_start[1] = 4.0f;
    band.m_end[0] = 10.0f;
    band.m_end[1] = 40.0f;
    band.m_color = QColor(0, 255, 0);
    ASSERT_TRUE(band.build());
    widget.beginOverlay2d();
    arrow.draw();
    glLineWidth(3.0f);
    band.draw();
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    expectNoGlError();
    EXPECT_EQ(m_gl.pixel(30, 54), QColor(0, 0, 255));
    EXPECT_EQ(m_gl.pixel(10, 40), QColor(0, 255, 0));
}

TEST_F(GlDrawables, LetterQuadIsTexturedAndPlacedInWindowPixels)
{
    nyTestDir dir;
    // Left half opaque black (becomes transparent), right half white.
    QImage letter(12, 12, QImage::Format_RGB32);
    letter.fill(Qt::white);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 6; ++x)
            letter.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(letter.save(dir.file("x.png"), "PNG"));

    nyGlWidget widget;
    m_gl.makeCurrent();
    widget.camera().m_windowHeight = 64;
    nyGlQuad2d quad(1);
    quad.m_lit = false;
    ASSERT_TRUE(quad.loadImage(&widget, dir.file("x.png")));
    ASSERT_TRUE(quad.isTextured());
    EXPECT_EQ(quad.m_texture.m_format, GL_RGBA);
    EXPECT_EQ(quad.m_texture.m_pixels[3], 0); // black became transparent
    EXPECT_EQ(quad.m_texture.m_pixels[6 * 4 + 3], 255);
    // One texel per pixel: the quad is as wide as its image.
    EXPECT_EQ(quad.m_size, 12.0f);

    // Window pixels x 20..32, y 10..22 from the top: GL rows 42..54.
    quad.m_position[0] = 20.0f;
    quad.m_position[1] = 10.0f;
    quad.draw();
    expectNoGlError();
    EXPECT_EQ(m_gl.pixel(28, 49), QColor(255, 255, 255));
    EXPECT_TRUE(isBackground(35, 49));
    EXPECT_TRUE(isBackground(28, 40));
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);

    // Without a view nothing is drawn.
    m_gl.resetFrame(BACKGROUND);
    quad.m_widget = nullptr;
    quad.draw();
    EXPECT_TRUE(isBackground(28, 49));
}
