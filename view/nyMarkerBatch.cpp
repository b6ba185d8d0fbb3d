#include "view/nyMarkerBatch.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// How far (window pixels) a marker's polygon outline may depart from the true circle.
constexpr float OUTLINE_TOLERANCE = 1.0f / 3.0f;
constexpr int DETAIL_LEVELS[] = {6, 8, 12, 16};

// Floats per vertex: position, then normal.
constexpr int STRIDE = 6;

} // namespace

nyMarkerBatch::nyMarkerBatch() : m_shape(nyGlGeo::DRAW_TRIANGLES) {}

nyMarkerBatch::~nyMarkerBatch()
{
    // Buffer objects left without a current context are freed with their context.
    release();
}

bool nyMarkerBatch::canStandFor(const nyGlSphere& look)
{
    if (look.m_drawFlags != nyGlGeo::DRAW_TRIANGLES || !look.m_lit || look.isTextured() ||
        look.m_slices <= 0)
        return false;
    const float* m = look.m_modelMatrix.m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (c < 3 || r == 3)
                if (m[4 * c + r] != (r == c ? 1.0f : 0.0f))
                    return false;
    return true;
}

int nyMarkerBatch::slicesFor(float pixelRadius, int maxSlices)
{
    int chosen = DETAIL_LEVELS[0];
    for (const int slices : DETAIL_LEVELS) {
        chosen = slices;
        // The outline of n slices lies inside the circle by r (1 - cos(pi / n)).
        if (pixelRadius * (1.0f - std::cos(3.1415927f / float(slices))) <= OUTLINE_TOLERANCE)
            break;
    }
    return std::max(4, std::min(chosen, maxSlices));
}

float nyMarkerBatch::largestPixelRadius(const QVector<nyV3d>& centres, float radius,
                                        const float* projection, const float* modelview,
                                        int viewportHeight)
{
    const float* mv = modelview;
    const float* p = projection;
    // The modelview's scale (uniform in this view) and the projection's pixels per unit at
    // clip w = 1.
    const float scale = std::sqrt(mv[0] * mv[0] + mv[1] * mv[1] + mv[2] * mv[2]);
    const float pixels = std::fabs(p[5]) * 0.5f * float(viewportHeight) * scale * radius;
    float largest = 0.0f;
    for (const nyV3d& c : centres) {
        const float ex = mv[0] * c.x + mv[4] * c.y + mv[8] * c.z + mv[12];
        const float ey = mv[1] * c.x + mv[5] * c.y + mv[9] * c.z + mv[13];
        const float ez = mv[2] * c.x + mv[6] * c.y + mv[10] * c.z + mv[14];
        const float w = p[3] * ex + p[7] * ey + p[11] * ez + p[15] * 1.0f;
        if (w > 1e-6f)
            largest = std::max(largest, pixels / w);
    }
    return largest;
}

float nyMarkerBatch::largestPixelRadius(const QVector<nyV3d>& centres, float radius)
{
    GLfloat projection[16], modelview[16];
    GLint viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetIntegerv(GL_VIEWPORT, viewport);
    return largestPixelRadius(centres, radius, projection, modelview, viewport[3]);
}

void nyMarkerBatch::release()
{
    if (m_vertexBuffer.isCreated() || m_indexBuffer.isCreated()) {
        if (QOpenGLContext::currentContext()) {
            m_vertexBuffer.destroy();
            m_indexBuffer.destroy();
        }
    }
    std::vector<float>().swap(m_vertices);
    std::vector<unsigned>().swap(m_indices);
    m_inBuffers = false;
    m_built = false;
    m_indexCount = 0;
}

void nyMarkerBatch::update(const QVector<nyV3d>& centres, quint64 key, float radius, int slices)
{
    if (m_built && key == m_key && centres.size() == m_markers && radius == m_radius &&
        slices == m_slices)
        return;
    release();
    m_key = key;
    m_markers = centres.size();
    m_radius = radius;
    m_slices = slices;
    m_built = true;
    ++m_builds;
    if (centres.isEmpty() || !m_shape.build(radius, slices))
        return;

    const int shapeVertices = m_shape.m_vertexCount;
    const int shapeIndices = 3 * m_shape.m_triangleCount;
    const size_t markers = size_t(centres.size());
    // 32-bit indices reach every vertex of any batch that fits in memory.
    if (markers * size_t(shapeVertices) > size_t(UINT32_MAX))
        return;
    m_vertices.resize(markers * size_t(shapeVertices) * STRIDE);
    m_indices.resize(markers * size_t(shapeIndices));
    float* v = m_vertices.data();
    unsigned* index = m_indices.data();
    for (size_t n = 0; n < markers; ++n) {
        const nyV3d& c = centres.at(int(n));
        for (int k = 0; k < shapeVertices; ++k) {
            const float* local = &m_shape.m_vertices[3 * size_t(k)];
            const float* normal = &m_shape.m_normals[3 * size_t(k)];
            *v++ = c.x + local[0];
            *v++ = c.y + local[1];
            *v++ = c.z + local[2];
            *v++ = normal[0];
            *v++ = normal[1];
            *v++ = normal[2];
        }
        const unsigned base = unsigned(n * size_t(shapeVertices));
        for (int k = 0; k < shapeIndices; ++k)
            *index++ = base + unsigned(m_shape.m_triangles[size_t(k)]);
    }
    m_indexCount = int(m_indices.size());

    // Into buffer objects when the context has them; the client copies are then dropped.
    if (QOpenGLContext::currentContext() && m_vertexBuffer.create() && m_indexBuffer.create()) {
        m_vertexBuffer.bind();
        m_vertexBuffer.allocate(m_vertices.data(), int(m_vertices.size() * sizeof(float)));
        m_vertexBuffer.release();
        m_indexBuffer.bind();
        m_indexBuffer.allocate(m_indices.data(), int(m_indices.size() * sizeof(unsigned)));
        m_indexBuffer.release();
        m_inBuffers = true;
        std::vector<float>().swap(m_vertices);
        std::vector<unsigned>().swap(m_indices);
    } else {
        m_vertexBuffer.destroy();
        m_indexBuffer.destroy();
    }
}

void nyMarkerBatch::draw(const nyGlSphere& look)
{
    if (m_indexCount <= 0)
        return;
    // The state nyGlGeo::draw sets for a lit, untextured sphere of triangles.
    if (look.m_cullMode == 0) {
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
    } else if (look.m_cullMode == 1) {
        glDisable(GL_CULL_FACE);
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, look.m_ambientDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, look.m_specular);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_LIGHTING);

    const GLsizei stride = STRIDE * sizeof(float);
    if (m_inBuffers) {
        m_vertexBuffer.bind();
        m_indexBuffer.bind();
        glVertexPointer(3, GL_FLOAT, stride, nullptr);
        glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
        glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_INT, nullptr);
        // The rest of the view draws from client arrays.
        m_indexBuffer.release();
        m_vertexBuffer.release();
    } else {
        glVertexPointer(3, GL_FLOAT, stride, m_vertices.data());
        glNormalPointer(GL_FLOAT, stride, m_vertices.data() + 3);
        glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_INT, m_indices.data());
    }
}
