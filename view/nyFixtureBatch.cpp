#include "view/nyFixtureBatch.h"

#include "core/nyDisplayFrame.h"
#include "core/nyMatrix4.h"
#include "scene/nyFixtureGlyphSet.h"
#include "scene/nyFixtureType.h"
#include "scene/nyGlLine.h"
#include "scene/nyGlStl.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

bool g_batchAllowed = true;

// The meshes one by one drawing shows of a fixture set: the glyphs of the fixture types (not
// the highlight glyphs) and the tube.
template <typename Visit> void visitBatchedMeshes(const nyFixtureGlyphSet& glyphs, Visit visit)
{
    for (int slot = 0; slot < nyFixtureGlyphSet::HIGHLIGHT_START_SLOT; ++slot)
        if (glyphs.m_glyphs[slot])
            visit(*glyphs.m_glyphs[slot]);
    if (glyphs.m_connector)
        visit(*glyphs.m_connector);
}

// The first mesh of the set that the batch draws, whose material and culling it uses.
const nyGlGeo* lookOf(const nyFixtureGlyphSet& glyphs)
{
    const nyGlGeo* look = nullptr;
    visitBatchedMeshes(glyphs, [&look](const nyGlGeo& mesh) {
        if (!look)
            look = &mesh;
    });
    return look;
}

// Column-major 3 x 3 that maps normals for matrix: the inverse transpose of its upper 3 x 3.
// The upper 3 x 3 itself when the matrix is singular.
void normalMatrix(const nyMatrix4Float& matrix, float* out)
{
    nyMatrix4Float inverse;
    if (!invertMatrix4Float(inverse, matrix)) {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                out[3 * c + r] = matrix.at(r, c);
        return;
    }
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[3 * c + r] = inverse.at(c, r);
}

} // namespace

nyFixtureBatch::nyFixtureBatch() = default;

nyFixtureBatch::~nyFixtureBatch()
{
    // Buffer objects left without a current context are freed with their context.
    release();
}

bool nyFixtureBatch::canStandFor(const nyFixtureGlyphSet& glyphs)
{
    const nyGlGeo* look = lookOf(glyphs);
    if (!look)
        return false;
    bool alike = true;
    visitBatchedMeshes(glyphs, [look, &alike](const nyGlGeo& mesh) {
        alike = alike && mesh.m_drawFlags == nyGlGeo::DRAW_TRIANGLES && mesh.m_lit &&
                !mesh.isTextured() && mesh.m_normals.size() >= 3 * size_t(mesh.m_vertexCount) &&
                mesh.m_vertices.size() >= 3 * size_t(mesh.m_vertexCount) &&
                mesh.m_cullMode == look->m_cullMode &&
                std::equal(std::begin(mesh.m_specular), std::end(mesh.m_specular),
                           std::begin(look->m_specular));
    });
    return alike;
}

void nyFixtureBatch::setBatchAllowed(bool allowed)
{
    g_batchAllowed = allowed;
}

bool nyFixtureBatch::batchAllowed()
{
    return g_batchAllowed;
}

void nyFixtureBatch::begin()
{
    m_items.clear();
}

void nyFixtureBatch::add(int type, const nyV3d& start, const nyV3d& end, int color, bool highlight,
                         bool boxed)
{
    // The hole type has no glyphs, tube or marks.
    if (type == FIXTURE_HOLE)
        return;
    m_items.push_back(Item{type, start, end, color & 0xffffff, highlight, boxed});
}

bool nyFixtureBatch::upToDate(const nyFixtureGlyphSet& glyphs) const
{
    if (!m_hasBuild || m_set != &glyphs || m_generation != glyphs.generation() ||
        m_connector != glyphs.m_connector || m_scaleRatio != glyphs.scaleRatio() ||
        m_context != QOpenGLContext::currentContext() || m_items.size() != m_built.size())
        return false;
    // Highlights and boxes are drawn apart from the mesh: they do not count.
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item& a = m_items[i];
        const Item& b = m_built[i];
        if (a.type != b.type || a.color != b.color || a.start.x != b.start.x ||
            a.start.y != b.start.y || a.start.z != b.start.z || a.end.x != b.end.x ||
            a.end.y != b.end.y || a.end.z != b.end.z)
            return false;
    }
    return true;
}

void nyFixtureBatch::release()
{
    if ((m_vertexBuffer.isCreated() || m_indexBuffer.isCreated()) &&
        QOpenGLContext::currentContext()) {
        m_vertexBuffer.destroy();
        m_indexBuffer.destroy();
    }
    m_inBuffers = false;
    m_indexCount = 0;
}

void nyFixtureBatch::build(nyFixtureGlyphSet& glyphs)
{
    // Buffers of another context cannot be refilled here.
    if (m_context != QOpenGLContext::currentContext())
        release();
    m_built.assign(m_items.begin(), m_items.end());
    m_hasBuild = true;
    m_set = &glyphs;
    m_generation = glyphs.generation();
    m_connector = glyphs.m_connector;
    m_scaleRatio = glyphs.scaleRatio();
    m_context = QOpenGLContext::currentContext();
    ++m_builds;

    // Sizes first, so that the arrays are sized once.
    size_t vertexTotal = 0;
    size_t indexTotal = 0;
    const auto triangleIndices = [](const nyGlGeo& mesh) {
        return std::min(3 * size_t(std::max(mesh.m_triangleCount, 0)),
                        mesh.m_triangles.size() / 3 * 3);
    };
    nyGlLine* const tube = glyphs.m_connector;
    for (const Item& item : m_built) {
        for (int end = 0; end < 2; ++end)
            if (const nyGlStl* glyph = glyphs.typeGlyph(item.type, end)) {
                vertexTotal += size_t(glyph->m_vertexCount);
                indexTotal += triangleIndices(*glyph);
            }
        if (tube && nyFixtureGlyphSet::connectorRadius(item.type, m_scaleRatio) > 0.0f) {
            vertexTotal += 2 * size_t(std::max(tube->m_segmentCount, 0));
            indexTotal += triangleIndices(*tube);
        }
    }
    m_vertices.resize(vertexTotal);
    m_indices.resize(indexTotal);
    // 32-bit indices reach every vertex of any batch that fits in memory.
    if (vertexTotal > size_t(UINT32_MAX)) {
        m_indexCount = 0;
        return;
    }

    size_t vertexCount = 0;
    size_t indexCount = 0;
    const auto append = [&](const nyGlGeo& mesh, const nyMatrix4Float& matrix, int color,
                            size_t meshVertices) {
        float n[9];
        normalMatrix(matrix, n);
        const float* m = matrix.m;
        const unsigned char rgb[3] = {static_cast<unsigned char>((color >> 16) & 0xff),
                                      static_cast<unsigned char>((color >> 8) & 0xff),
                                      static_cast<unsigned char>(color & 0xff)};
        // Never more than the mesh holds, nor than was counted for it.
        meshVertices = std::min({meshVertices, mesh.m_vertices.size() / 3,
                                 mesh.m_normals.size() / 3, m_vertices.size() - vertexCount});
        for (size_t k = 0; k < meshVertices; ++k) {
            const float* p = &mesh.m_vertices[3 * k];
            const float* q = &mesh.m_normals[3 * k];
            Vertex& v = m_vertices[vertexCount + k];
            for (int r = 0; r < 3; ++r) {
                v.position[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
                v.normal[r] = n[r] * q[0] + n[3 + r] * q[1] + n[6 + r] * q[2];
                v.color[r] = rgb[r];
            }
            v.color[3] = 255;
        }
        const size_t meshIndices =
            meshVertices ? std::min(triangleIndices(mesh), m_indices.size() - indexCount) : 0;
        for (size_t k = 0; k < meshIndices; ++k) {
            // An index past the mesh's vertices would reach a neighbour's: it is clamped to
            // the mesh's own last vertex.
            const size_t local =
                std::min(size_t(std::max(mesh.m_triangles[k], 0)), meshVertices - 1);
            m_indices[indexCount + k] = unsigned(vertexCount + local);
        }
        vertexCount += meshVertices;
        indexCount += meshIndices;
    };

    for (const Item& item : m_built) {
        const nyV3d s = toDisplayFrame(item.start);
        const nyV3d e = toDisplayFrame(item.end);
        for (int end = 0; end < 2; ++end)
            if (const nyGlStl* glyph = glyphs.typeGlyph(item.type, end))
                append(*glyph, glyphs.glyphMatrix(end, s, e), item.color,
                       size_t(glyph->m_vertexCount));
        const float radius = nyFixtureGlyphSet::connectorRadius(item.type, m_scaleRatio);
        if (tube && radius > 0.0f) {
            // The tube builds its rings for the segment (as drawing it alone does) and is
            // copied under its placing matrix.
            tube->setSegment(s, e, radius, radius);
            append(*tube, tube->m_modelMatrix, item.color,
                   2 * size_t(std::max(tube->m_segmentCount, 0)));
        }
    }
    m_vertices.resize(vertexCount);
    m_indices.resize(indexCount);
    m_indexCount = int(indexCount);

    // Into buffer objects when the context has them; the client copies stay for the next build.
    if (m_indexCount > 0 && m_context && (m_vertexBuffer.isCreated() || m_vertexBuffer.create()) &&
        (m_indexBuffer.isCreated() || m_indexBuffer.create())) {
        m_vertexBuffer.bind();
        m_vertexBuffer.allocate(m_vertices.data(), int(m_vertices.size() * sizeof(Vertex)));
        m_vertexBuffer.release();
        m_indexBuffer.bind();
        m_indexBuffer.allocate(m_indices.data(), int(m_indices.size() * sizeof(unsigned)));
        m_indexBuffer.release();
        m_inBuffers = true;
    } else {
        m_inBuffers = false;
    }
}

void nyFixtureBatch::draw(nyFixtureGlyphSet& glyphs, float boxScale)
{
    if (!upToDate(glyphs))
        build(glyphs);

    const nyGlGeo* look = lookOf(glyphs);
    if (look && m_indexCount > 0) {
        // The state nyGlGeo::draw sets for a lit, untextured mesh of triangles, with the
        // ambient and diffuse colours following each vertex's colour.
        if (look->m_cullMode == 0) {
            glCullFace(GL_BACK);
            glEnable(GL_CULL_FACE);
        } else if (look->m_cullMode == 1) {
            glDisable(GL_CULL_FACE);
        }
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, look->m_specular);
        GLfloat currentColor[4];
        glGetFloatv(GL_CURRENT_COLOR, currentColor);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnable(GL_LIGHTING);

        const GLsizei stride = sizeof(Vertex);
        const char* base = nullptr;
        if (m_inBuffers) {
            m_vertexBuffer.bind();
            m_indexBuffer.bind();
        } else {
            base = reinterpret_cast<const char*>(m_vertices.data());
        }
        glVertexPointer(3, GL_FLOAT, stride, base + offsetof(Vertex, position));
        glNormalPointer(GL_FLOAT, stride, base + offsetof(Vertex, normal));
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offsetof(Vertex, color));
        glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_INT,
                       m_inBuffers ? nullptr : m_indices.data());
        if (m_inBuffers) {
            // The rest of the view draws from client arrays.
            m_indexBuffer.release();
            m_vertexBuffer.release();
        }
        glDisableClientState(GL_COLOR_ARRAY);
        glDisable(GL_COLOR_MATERIAL);
        // The colour array leaves the current colour undefined.
        glColor4fv(currentColor);
    }

    // The rare highlight glyphs and wire boxes, over the glyphs.
    for (const Item& item : m_items)
        if (item.highlight || item.boxed)
            glyphs.drawMarks(item.type, item.start, item.end, item.highlight, item.boxed, boxScale);
}
