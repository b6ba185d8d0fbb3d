/*
 * Bakes copies of meshes into one interleaved vertex array and one 32-bit index array on the CPU,
 * and uploads them to buffer objects of the build's context. A build runs begin with the total
 * counts, then append for each copy, then endClosedPart after the copies meant to be culled, then
 * end. Each append transforms positions by its matrix and normals by normalMatrix, and offsets its
 * indices by the vertices already added. draw sets lit colour-material state from a look, then
 * draws the closed prefix with back faces culled and the rest with the look's own culling. The
 * arrays' capacity and the context pointer persist between builds.
 */
#include "view/nyLitMeshBatch.h"

#include "scene/nyGlGeo.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

namespace {

// Column-major 3 x 3 that maps normals for matrix: the inverse transpose of its upper 3 x 3.
// The upper 3 x 3 itself when the matrix is singular.
void normalMatrix(const nyMatrix4Float& matrix, float* out)
{
    // out is filled column-major with inverse(c, r) at column c, row r, which is the transpose of
    // the inverse. For a scale of 2 along x, a normal (1, 0, 0) becomes (0.5, 0, 0): same
    // direction, not renormalized here.
    nyMatrix4Float inverse;
    if (!invertMatrix4Float(inverse, matrix)) {
        // This fallback copies the upper 3 x 3 untransposed.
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

nyLitMeshBatch::~nyLitMeshBatch()
{
    // Buffer objects left without a current context are freed with their context.
    release();
}

bool nyLitMeshBatch::canJoin(const nyGlGeo& mesh, const nyGlGeo& look)
{
    // Both the vertex and normal arrays must hold three floats for each counted vertex; a negative
    // count is treated as zero.
    return mesh.m_drawFlags == nyGlGeo::DRAW_TRIANGLES && mesh.m_lit && !mesh.isTextured() &&
           mesh.m_normals.size() >= 3 * size_t(std::max(mesh.m_vertexCount, 0)) &&
           mesh.m_vertices.size() >= 3 * size_t(std::max(mesh.m_vertexCount, 0)) &&
           mesh.m_cullMode == look.m_cullMode &&
           std::equal(std::begin(mesh.m_specular), std::end(mesh.m_specular),
                      std::begin(look.m_specular));
}

bool nyLitMeshBatch::builtInCurrentContext() const
{
    // With no context current and no build yet, both pointers are null, so this reports true.
    return m_context == QOpenGLContext::currentContext();
}

void nyLitMeshBatch::release()
{
    // Without a current context the buffer objects cannot be destroyed. Clearing m_inBuffers still
    // sends draw to the client arrays.
    if ((m_vertexBuffer.isCreated() || m_indexBuffer.isCreated()) &&
        QOpenGLContext::currentContext()) {
        m_vertexBuffer.destroy();
        m_indexBuffer.destroy();
    }
    m_inBuffers = false;
}

void nyLitMeshBatch::begin(size_t vertexCount, size_t indexCount)
{
    // Buffers of another context cannot be refilled here.
    if (!builtInCurrentContext())
        release();
    // Stored even when null; end then keeps the build in client arrays.
    m_context = QOpenGLContext::currentContext();
    // 32-bit indices reach every vertex of any batch that fits in memory.
    if (vertexCount > size_t(UINT32_MAX))
        vertexCount = indexCount = 0;
    // resize rather than reserve, because append writes by position.
    m_vertices.resize(vertexCount);
    m_indices.resize(indexCount);
    m_vertexCount = 0;
    m_indexCount = 0;
    m_closedIndexCount = 0;
}

void nyLitMeshBatch::endClosedPart()
{
    // The closed part is always a prefix: everything appended before this call.
    m_closedIndexCount = m_indexCount;
}

bool nyLitMeshBatch::isClosedOutward(const nyGlGeo& mesh)
{
    // Counts are clamped to what the arrays hold, and a trailing partial triangle is dropped. For
    // example, triangleCount 4 with 10 ints gives min(12, 9) = 9 indices.
    const size_t vertices = std::min(mesh.m_vertices.size() / 3,
                                     size_t(std::max(mesh.m_vertexCount, 0)));
    const size_t indices =
        std::min(3 * size_t(std::max(mesh.m_triangleCount, 0)), mesh.m_triangles.size() / 3 * 3);
    if (indices == 0)
        return false;
    // Vertices at one place are one vertex (a facet list repeats them).
    std::map<std::array<float, 3>, int> places;
    std::vector<int> place(vertices);
    for (size_t v = 0; v < vertices; ++v) {
        const std::array<float, 3> at{mesh.m_vertices[3 * v], mesh.m_vertices[3 * v + 1],
                                      mesh.m_vertices[3 * v + 2]};
        place[v] = places.emplace(at, int(places.size())).first->second;
    }
    std::map<std::pair<int, int>, int> edges;
    double volume = 0.0;
    // Each triangle adds its three directed edges and the triple product a·(b×c). These terms sum
    // to six times the enclosed volume, which is positive when the windings face outward.
    for (size_t t = 0; t < indices; t += 3) {
        int corner[3];
        for (int k = 0; k < 3; ++k) {
            const int index = mesh.m_triangles[t + size_t(k)];
            // Any index outside the vertices makes the mesh not closed.
            if (index < 0 || size_t(index) >= vertices)
                return false;
            corner[k] = place[size_t(index)];
        }
        for (int k = 0; k < 3; ++k)
            ++edges[{corner[k], corner[(k + 1) % 3]}];
        const float* a = &mesh.m_vertices[3 * size_t(mesh.m_triangles[t])];
        const float* b = &mesh.m_vertices[3 * size_t(mesh.m_triangles[t + 1])];
        const float* c = &mesh.m_vertices[3 * size_t(mesh.m_triangles[t + 2])];
        volume += double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
                  double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
                  double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0]);
    }
    // Every directed edge must occur once and its reverse once, and an edge whose ends share a
    // place fails. A tetrahedron gives 12 directed edges in 6 such pairs.
    for (const auto& [edge, count] : edges) {
        if (count != 1 || edge.first == edge.second)
            return false;
        const auto back = edges.find({edge.second, edge.first});
        if (back == edges.end() || back->second != 1)
            return false;
    }
    return volume > 0.0;
}

void nyLitMeshBatch::append(const nyGlGeo& mesh, size_t vertexCount, const nyMatrix4Float& matrix,
                            QRgb color)
{
    float n[9];
    normalMatrix(matrix, n);
    const float* m = matrix.m;
    // RGBA byte order matches the 4-component GL_UNSIGNED_BYTE colour pointer in draw.
    const unsigned char rgba[4] = {
        static_cast<unsigned char>(qRed(color)), static_cast<unsigned char>(qGreen(color)),
        static_cast<unsigned char>(qBlue(color)), static_cast<unsigned char>(qAlpha(color))};
    // Never more than the mesh holds, nor than was counted for it.
    const size_t meshVertices =
        std::min({vertexCount, mesh.m_vertices.size() / 3, mesh.m_normals.size() / 3,
                  m_vertices.size() - m_vertexCount});
    for (size_t k = 0; k < meshVertices; ++k) {
        const float* p = &mesh.m_vertices[3 * k];
        const float* q = &mesh.m_normals[3 * k];
        Vertex& v = m_vertices[m_vertexCount + k];
        for (int r = 0; r < 3; ++r) {
            // Column-major, with w taken as 1 and the bottom row ignored. A translation with m[12]
            // = 5 moves (1, 0, 0) to (6, 0, 0).
            v.position[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
            v.normal[r] = n[r] * q[0] + n[3 + r] * q[1] + n[6 + r] * q[2];
        }
        std::copy(std::begin(rgba), std::end(rgba), v.color);
    }
    // Without vertices no indices are taken, which also keeps meshVertices - 1 below from wrapping
    // around.
    const size_t meshIndices =
        meshVertices ? std::min({3 * size_t(std::max(mesh.m_triangleCount, 0)),
                                 mesh.m_triangles.size() / 3 * 3, m_indices.size() - m_indexCount})
                     : 0;
    for (size_t k = 0; k < meshIndices; ++k) {
        // An index past the mesh's vertices would reach a neighbour's: it is clamped to the
        // mesh's own last vertex.
        const size_t local = std::min(size_t(std::max(mesh.m_triangles[k], 0)), meshVertices - 1);
        m_indices[m_indexCount + k] = unsigned(m_vertexCount + local);
    }
    m_vertexCount += meshVertices;
    // Rounded down to whole triangles when the remaining space cut the indices short. Those tail
    // indices are overwritten by the next append or dropped by end.
    m_indexCount += meshIndices / 3 * 3;
}

void nyLitMeshBatch::end()
{
    // Shrinks the arrays to what was filled so the upload sizes match; their capacity stays.
    m_vertices.resize(m_vertexCount);
    m_indices.resize(m_indexCount);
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

void nyLitMeshBatch::draw(const nyGlGeo& look)
{
    // An empty build draws nothing and changes no state.
    if (m_indexCount == 0)
        return;
    // The state nyGlGeo::draw sets for a lit, untextured mesh of triangles, with the ambient and
    // diffuse colours following each vertex's colour.
    look.applyCullMode();
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, look.m_specular);
    GLfloat currentColor[4];
    // Saved because the colour array overwrites the current colour; it is restored at the end.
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
    // In buffer mode, null plus offsetof gives byte offsets into the bound buffer; otherwise these
    // are real pointers into m_vertices.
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
    const auto drawRange = [this](size_t first, size_t count) {
        // In buffer mode, indices + first is a byte offset of 4 × first into the bound index
        // buffer.
        const unsigned* indices = m_inBuffers ? nullptr : m_indices.data();
        glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, indices + first);
    };
    // When the look's cull mode is 0, the closed part gets no separate culled draw and everything
    // is drawn in one range with the look's culling.
    const size_t closed = look.m_cullMode == 0 ? 0 : m_closedIndexCount;
    if (closed > 0) {
        // The culling enable and face are saved so the look's culling is back in place for the
        // remaining range.
        const bool culling = glIsEnabled(GL_CULL_FACE);
        GLint culledFace = GL_BACK;
        glGetIntegerv(GL_CULL_FACE_MODE, &culledFace);
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        drawRange(0, closed);
        glCullFace(GLenum(culledFace));
        if (!culling)
            glDisable(GL_CULL_FACE);
    }
    if (m_indexCount > closed)
        drawRange(closed, m_indexCount - closed);
    if (m_inBuffers) {
        // The rest of the view draws from client arrays.
        m_indexBuffer.release();
        m_vertexBuffer.release();
    }
    // The vertex and normal arrays are left enabled; only the colour array and colour material are
    // turned off.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_COLOR_MATERIAL);
    // The colour array leaves the current colour undefined.
    glColor4fv(currentColor);
}
