/*
 * Holds a mesh in flat client-side arrays and turns it into fixed-pipeline GL draw calls and CPU
 * ray picks. allocate() and allocateSecondSurface() size and zero the arrays, and m_capabilities
 * decides which arrays exist. The owner then fills them before draw(), buildNormalWhiskers() or
 * buildPickCache() read them. The pick cache is a snapshot of triangle corners that pickRecords()
 * tests against a ray, so it must be rebuilt after the vertices change. Every reader limits its
 * loop both by the stored counts and by the real array sizes, so shorter arrays are read only up
 * to their end.
 */
#include "scene/nyGlGeo.h"

#include "core/nyGeometry.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Replaces the array by count zeros; false (and an empty array) when memory runs out.
template <typename T> bool zeroFill(std::vector<T>& array, size_t count)
{
    // vector::assign throws std::bad_alloc when memory runs out; the catch turns that into a false
    // return with nothing half-filled left behind.
    try {
        array.assign(count, T());
    } catch (const std::bad_alloc&) {
        array.clear();
        return false;
    }
    return true;
}

template <typename T> void freeArray(std::vector<T>& array)
{
    // Swapping with an empty temporary gives the memory back; clear() alone would keep the
    // capacity.
    std::vector<T>().swap(array);
}

void colorToFloats(const QColor& color, float* out)
{
    out[0] = static_cast<float>(color.redF());
    out[1] = static_cast<float>(color.greenF());
    out[2] = static_cast<float>(color.blueF());
    out[3] = static_cast<float>(color.alphaF());
}

const float* pointerOrNull(const std::vector<float>& array)
{
    // An empty array gives GL a null pointer rather than data() of an empty vector.
    return array.empty() ? nullptr : array.data();
}

nyV3d vertexAt(const std::vector<float>& array, int index)
{
    // Unchecked; callers keep index within both the vertex count and the array.
    return nyV3d{array[3 * size_t(index)], array[3 * size_t(index) + 1],
                 array[3 * size_t(index) + 2]};
}

// A triangle whose vertex indices lie outside the array gives a zero vertex, never a read
// beyond the array.
nyV3d vertexOrZero(const std::vector<float>& array, int vertexCount, int index)
{
    // Both the stored count and the real array size are checked, because an owner may resize the
    // arrays without updating the count.
    if (index < 0 || index >= vertexCount || 3 * size_t(index) + 2 >= array.size())
        return nyV3d{0.0f, 0.0f, 0.0f};
    return vertexAt(array, index);
}

// p' = M p with the column-major matrix, no perspective divide.
nyV3d transformPoint(const float* m, const nyV3d& p)
{
    return nyV3d{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                 m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                 m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

} // namespace

// Capabilities are fixed to the construction flags; setDrawFlags() later changes only what is
// drawn, not which arrays allocate() creates.
nyGlGeo::nyGlGeo(int drawFlags) : m_capabilities(drawFlags), m_drawFlags(drawFlags)
{
    setObjectName("nyGlGeo");
}

nyGlGeo::~nyGlGeo()
{
    // The texture releases its pixels and GL name itself.
}

void nyGlGeo::setColor(const QColor& color)
{
    colorToFloats(color, m_ambientDiffuse);
}

void nyGlGeo::setSpecular(const QColor& color)
{
    colorToFloats(color, m_specular);
}

void nyGlGeo::setVertexColors(const QColor& color)
{
    const float r = static_cast<float>(color.redF());
    const float g = static_cast<float>(color.greenF());
    const float b = static_cast<float>(color.blueF());
    // Steps by whole triples, so a trailing one or two floats are left untouched.
    for (size_t i = 0; i + 2 < m_vertexColors.size(); i += 3) {
        m_vertexColors[i] = r;
        m_vertexColors[i + 1] = g;
        m_vertexColors[i + 2] = b;
    }
}

void nyGlGeo::setSecondSurfaceColor(const QColor& color)
{
    const float r = static_cast<float>(color.redF());
    const float g = static_cast<float>(color.greenF());
    const float b = static_cast<float>(color.blueF());
    for (size_t i = 0; i + 2 < m_secondColors.size(); i += 3) {
        m_secondColors[i] = r;
        m_secondColors[i + 1] = g;
        m_secondColors[i + 2] = b;
    }
}

void nyGlGeo::boundingBox(nyBoundingBox& box)
{
    // Reset first, so that without vertices the caller gets the empty box and not a stale one.
    box = nyBoundingBox();
    for (int i = 0; i < m_vertexCount && 3 * size_t(i) + 2 < m_vertices.size(); ++i)
        box.extend(vertexAt(m_vertices, i));
}

void nyGlGeo::visibleBoundingBox(nyBoundingBox& box)
{
    Q_UNUSED(box);
}

void nyGlGeo::releaseMainArrays()
{
    // Whiskers are derived from the vertices and normals, so they go with them.
    freeArray(m_vertices);
    freeArray(m_normals);
    freeArray(m_triangles);
    freeArray(m_edges);
    freeArray(m_texCoords);
    freeArray(m_vertexColors);
    releaseWhiskers();
    m_vertexCount = 0;
    m_triangleCount = 0;
    m_edgeCount = 0;
}

void nyGlGeo::releaseSecondSurface()
{
    freeArray(m_secondVertices);
    freeArray(m_secondNormals);
    freeArray(m_secondColors);
    freeArray(m_secondTriangles);
    m_secondVertexCount = 0;
    m_secondTriangleCount = 0;
}

void nyGlGeo::releaseWhiskers()
{
    freeArray(m_whiskerVertices);
    freeArray(m_whiskerIndices);
}

bool nyGlGeo::allocate(int vertexCount, int triangleCount, int edgeCount, bool withTexCoords)
{
    // Released before validating, so even a rejected call leaves no old arrays and zero counts.
    releaseMainArrays();
    if (vertexCount < 0 || triangleCount < 0 || edgeCount < 0)
        return false;

    const bool withTriangles = (m_capabilities & DRAW_TRIANGLES) != 0;
    const bool withEdges = (m_capabilities & DRAW_EDGES) != 0;
    // Without the capability the requested count is dropped to 0, so draw() and buildPickCache()
    // see no triangles or edges.
    const int triangles = withTriangles ? triangleCount : 0;
    const int edges = withEdges ? edgeCount : 0;
    const size_t vertices = size_t(vertexCount);

    // Positions and vertex colours are created whatever the capabilities.
    bool ok = zeroFill(m_vertices, 3 * vertices) && zeroFill(m_vertexColors, 3 * vertices);
    if (ok && withTriangles)
        ok = zeroFill(m_normals, 3 * vertices) && zeroFill(m_triangles, 3 * size_t(triangles));
    if (ok && withTexCoords)
        ok = zeroFill(m_texCoords, 2 * vertices);
    if (ok && withEdges)
        ok = zeroFill(m_edges, 2 * size_t(edges));
    // Any failed allocation frees what did succeed, so arrays and counts never disagree.
    if (!ok) {
        releaseMainArrays();
        return false;
    }
    m_vertexCount = vertexCount;
    m_triangleCount = triangles;
    m_edgeCount = edges;
    return true;
}

bool nyGlGeo::allocateSecondSurface(int vertexCount, int triangleCount)
{
    releaseSecondSurface();
    // The counts are stored before the early return, so with vertexCount <= 0 they remain as given
    // while no arrays exist.
    m_secondVertexCount = vertexCount;
    m_secondTriangleCount = triangleCount;
    if (vertexCount <= 0)
        return true;
    if (triangleCount < 0) {
        releaseSecondSurface();
        return false;
    }
    const size_t vertices = size_t(vertexCount);
    bool ok = zeroFill(m_secondVertices, 3 * vertices) && zeroFill(m_secondColors, 3 * vertices);
    if (ok && (m_capabilities & DRAW_TRIANGLES))
        ok = zeroFill(m_secondNormals, 3 * vertices) &&
             zeroFill(m_secondTriangles, 3 * size_t(triangleCount));
    if (!ok) {
        releaseSecondSurface();
        return false;
    }
    // Without triangle capability no index array exists, so the count is zeroed to match.
    if (!(m_capabilities & DRAW_TRIANGLES))
        m_secondTriangleCount = 0;
    return true;
}

void nyGlGeo::setDrawFlags(int flags)
{
    const bool hadWhiskers = (m_drawFlags & DRAW_WHISKERS) != 0;
    const bool wantsWhiskers = (flags & DRAW_WHISKERS) != 0;
    m_drawFlags = flags;
    // Only a change of bit 3 acts: setting it again while already set does not rebuild the
    // whiskers.
    if (wantsWhiskers && !hadWhiskers)
        buildNormalWhiskers();
    else if (!wantsWhiskers && hadWhiskers)
        releaseWhiskers();
}

void nyGlGeo::buildNormalWhiskers()
{
    releaseWhiskers();
    if (m_vertexCount <= 0 || m_vertices.empty())
        return;
    nyBoundingBox box;
    boundingBox(box);
    const float dx = box.maxX - box.minX;
    const float dy = box.maxY - box.minY;
    const float dz = box.maxZ - box.minZ;
    // A quarter of the bounding-box diagonal, e.g. a 2 x 2 x 1 box has diagonal 3, so each whisker
    // is 0.75 long.
    const float length = 0.25f * std::sqrt(dx * dx + dy * dy + dz * dz);

    // Limited by the positions actually present, whatever m_vertexCount claims.
    const size_t count = std::min(size_t(m_vertexCount), m_vertices.size() / 3);
    if (!zeroFill(m_whiskerVertices, 6 * count) || !zeroFill(m_whiskerIndices, 2 * count)) {
        releaseWhiskers();
        return;
    }
    // Without enough normals each whisker's end equals its start and draws as nothing.
    const bool withNormals = m_normals.size() >= 3 * count;
    for (size_t i = 0; i < count; ++i) {
        for (size_t k = 0; k < 3; ++k) {
            const float p = m_vertices[3 * i + k];
            const float n = withNormals ? m_normals[3 * i + k] : 0.0f;
            m_whiskerVertices[6 * i + k] = p;
            m_whiskerVertices[6 * i + 3 + k] = p + n * length;
        }
        // Vertex i owns whisker points 2i (position) and 2i + 1 (end), so the indices are simply
        // sequential.
        m_whiskerIndices[2 * i] = static_cast<int>(2 * i);
        m_whiskerIndices[2 * i + 1] = static_cast<int>(2 * i + 1);
    }
}

void nyGlGeo::drawNormalWhiskers()
{
    // Bit 3 may be set while building failed for lack of memory; the empty index array catches
    // that.
    if (!(m_drawFlags & DRAW_WHISKERS) || m_whiskerIndices.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    // Lighting and texturing stay disabled after this call; the next draw() sets them again.
    glDisable(GL_LIGHTING);
    glVertexPointer(3, GL_FLOAT, 0, m_whiskerVertices.data());
    glColor3f(0.99f, 0.99f, 0.99f);
    glDrawElements(GL_LINES, static_cast<GLsizei>(m_whiskerIndices.size()), GL_UNSIGNED_INT,
                   m_whiskerIndices.data());
}

void nyGlGeo::applyCullMode() const
{
    // Any mode other than 0 or 1 leaves the current culling state unchanged.
    if (m_cullMode == 0) {
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
    } else if (m_cullMode == 1) {
        glDisable(GL_CULL_FACE);
    }
}

void nyGlGeo::draw()
{
    applyCullMode();
    // Both faces get the material because culling may be off and back faces then show.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, m_ambientDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m_specular);

    // A texture made while no context was current is uploaded now, into the drawing context.
    m_texture.uploadIfPending();
    // Texturing needs texture coordinates for every vertex.
    const bool textured =
        isTextured() && m_texCoords.size() >= 2 * size_t(m_vertexCount) && m_texture.m_name != -1;
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_texture.m_name));
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // All later pointers and draw calls index into these positions.
    glVertexPointer(3, GL_FLOAT, 0, pointerOrNull(m_vertices));

    // Normals are fed only when triangles are drawn; edges and points use none.
    const bool withNormals = (m_drawFlags & DRAW_TRIANGLES) && !m_normals.empty();
    if (withNormals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, m_normals.data());
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }

    // Per-vertex colours are used for edges and for unlit triangles; lit triangles take the
    // material colour.
    if (((m_drawFlags & DRAW_EDGES) || !m_lit) && !m_vertexColors.empty()) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, m_vertexColors.data());
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }

    if (textured)
        glTexCoordPointer(2, GL_FLOAT, 0, m_texCoords.data());

    if ((m_drawFlags & DRAW_TRIANGLES) && m_triangleCount > 0 && !m_triangles.empty()) {
        if (m_lit)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
        // Clamped to whole triangles in the array, e.g. 10 triangles stored in 25 ints give
        // min(30, 24) = 24 indices, 8 triangles.
        const size_t count = std::min(3 * size_t(m_triangleCount), m_triangles.size() / 3 * 3);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       m_triangles.data());
    }
    if ((m_drawFlags & DRAW_EDGES) && m_edgeCount > 0 && !m_edges.empty()) {
        // Edges and points are always unlit and untextured, whatever m_lit says.
        glDisable(GL_LIGHTING);
        if (textured)
            glDisable(GL_TEXTURE_2D);
        // Clamped to whole edges present, as for triangles.
        const size_t count = std::min(2 * size_t(m_edgeCount), m_edges.size() / 2 * 2);
        glDrawElements(GL_LINES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, m_edges.data());
    }
    if ((m_drawFlags & DRAW_POINTS) && m_vertexCount > 0) {
        glDisable(GL_LIGHTING);
        if (textured)
            glDisable(GL_TEXTURE_2D);
        // Points are drawn straight from the position array, one per vertex, without indices.
        glDrawArrays(GL_POINTS, 0,
                     static_cast<GLsizei>(std::min(size_t(m_vertexCount), m_vertices.size() / 3)));
    }
    // Drawn last, over the mesh, with the GL state it leaves behind.
    drawNormalWhiskers();
}

bool nyGlGeo::buildPickCache()
{
    // Freed first, so any false return leaves no cache and hasPickCache() reports false.
    freeArray(m_pickCache);
    if (m_triangles.empty() || m_triangleCount <= 0)
        return false;
    if (m_vertices.empty() || m_vertexCount <= 0)
        return false;
    // Counts never reach past the index arrays an owner may have replaced.
    const bool withSecond = !m_secondTriangles.empty() && m_secondTriangleCount > 0;
    // Record count clamps the stored triangle count to the whole triangles present in the index
    // array.
    const size_t mainCount = std::min(size_t(m_triangleCount), m_triangles.size() / 3);
    const size_t secondCount =
        withSecond ? std::min(size_t(m_secondTriangleCount), m_secondTriangles.size() / 3) : 0;
    if (!zeroFill(m_pickCache, mainCount + secondCount))
        return false;

    // Normals and texture coordinates are copied only when complete for every vertex; otherwise
    // the record keeps the zeros from zeroFill.
    const bool withNormals = m_normals.size() >= 3 * size_t(m_vertexCount);
    const bool withSecondNormals =
        withSecond && m_secondNormals.size() >= 3 * size_t(m_secondVertexCount);
    const bool withTexCoords = m_texCoords.size() >= 2 * size_t(m_vertexCount);

    for (size_t t = 0; t < mainCount; ++t) {
        nyGlPickTriangle& record = m_pickCache[t];
        const int* index = &m_triangles[3 * t];
        record.a = vertexOrZero(m_vertices, m_vertexCount, index[0]);
        record.b = vertexOrZero(m_vertices, m_vertexCount, index[1]);
        record.c = vertexOrZero(m_vertices, m_vertexCount, index[2]);
        // Called once the three corners are set and before normals and texture coordinates are
        // copied.
        record.update();
        if (withNormals) {
            record.normalA = vertexOrZero(m_normals, m_vertexCount, index[0]);
            record.normalB = vertexOrZero(m_normals, m_vertexCount, index[1]);
            record.normalC = vertexOrZero(m_normals, m_vertexCount, index[2]);
        }
        if (withTexCoords) {
            // An index out of range leaves that corner's texture coordinates at zero, matching the
            // zero vertex vertexOrZero gives it.
            for (int k = 0; k < 3; ++k) {
                const int v = index[k];
                if (v < 0 || v >= m_vertexCount)
                    continue;
                record.texCoords[2 * k] = m_texCoords[2 * size_t(v)];
                record.texCoords[2 * k + 1] = m_texCoords[2 * size_t(v) + 1];
            }
        }
    }
    // Second-surface records follow the main ones, at offset mainCount, and get no texture
    // coordinates.
    for (size_t t = 0; t < secondCount; ++t) {
        nyGlPickTriangle& record = m_pickCache[mainCount + t];
        const int* index = &m_secondTriangles[3 * t];
        record.a = vertexOrZero(m_secondVertices, m_secondVertexCount, index[0]);
        record.b = vertexOrZero(m_secondVertices, m_secondVertexCount, index[1]);
        record.c = vertexOrZero(m_secondVertices, m_secondVertexCount, index[2]);
        record.update();
        if (withSecondNormals) {
            record.normalA = vertexOrZero(m_secondNormals, m_secondVertexCount, index[0]);
            record.normalB = vertexOrZero(m_secondNormals, m_secondVertexCount, index[1]);
            record.normalC = vertexOrZero(m_secondNormals, m_secondVertexCount, index[2]);
        }
    }
    return true;
}

bool nyGlGeo::pickRecords(int recordCount, const float* matrix, bool cullBackFaces,
                          const nyV3d& rayStart, const nyV3d& rayDirection, nyV3d& hit,
                          nyGlPickTriangle** triangle)
{
    const int maxHits = 8;
    // recordCount may exceed the cache; base pick() passes m_triangleCount, which covers the main
    // records only since they come first.
    const int count = std::min(recordCount, static_cast<int>(m_pickCache.size()));
    int hitCount = 0;
    int best = -1;
    float bestT = 0.0f;
    nyV3d bestPoint{0.0f, 0.0f, 0.0f};
    // The search stops after eight hits in record order, so a nearer triangle later in the cache
    // can be missed.
    for (int i = 0; i < count && hitCount < maxHits; ++i) {
        const nyGlPickTriangle& record = m_pickCache[size_t(i)];
        nyV3d a = record.a, b = record.b, c = record.c;
        // Corners are mapped on the fly; the cache itself stays in local coordinates.
        if (matrix) {
            a = transformPoint(matrix, a);
            b = transformPoint(matrix, b);
            c = transformPoint(matrix, c);
        }
        nyV3d point;
        float t = 0.0f;
        if (!rayHitsTriangle(rayStart, rayDirection, a, b, c, point, t, cullBackFaces))
            continue;
        ++hitCount;
        // The nearest wins; on equal distance the earlier one stays.
        if (best < 0 || t < bestT) {
            best = i;
            bestT = t;
            bestPoint = point;
        }
    }
    if (best < 0)
        return false;
    hit = bestPoint;
    // The pointer is into m_pickCache and becomes invalid when the cache is rebuilt.
    if (triangle)
        *triangle = &m_pickCache[size_t(best)];
    return true;
}

bool nyGlGeo::pick(const nyV3d& rayStart, const nyV3d& rayDirection, nyV3d& hit,
                   nyGlPickTriangle** triangle)
{
    // No cache means no records to test.
    if (m_pickCache.empty())
        return false;
    // Second-surface records are not tested here.
    return pickRecords(m_triangleCount, nullptr, true, rayStart, rayDirection, hit, triangle);
}
