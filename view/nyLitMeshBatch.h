#pragma once

#include "core/nyMatrix4.h"

#include <QOpenGLBuffer>
#include <QRgb>
#include <vector>

class QOpenGLContext;
class nyGlGeo;

// Copies of lit meshes, each placed by its own model matrix and coloured, baked into one mesh
// on the CPU and kept in a buffer object (client arrays where none can be made), drawn with one
// call and colour material. Drawn so, the copies look as each mesh drawn alone under its matrix
// with its colour as material: positions by the matrix, normals by its inverse transpose (GL
// applies the view's own to both), the rest of the state as nyGlGeo::draw sets it for a lit,
// untextured mesh of triangles. The owners decide when to rebuild.
class nyLitMeshBatch
{
public:
    nyLitMeshBatch() = default;
    ~nyLitMeshBatch();
    nyLitMeshBatch(const nyLitMeshBatch&) = delete;
    nyLitMeshBatch& operator=(const nyLitMeshBatch&) = delete;

    // True when the mesh can be a copy drawn with look's state: lit, untextured, triangles
    // only, with normals, and look's culling and specular colour.
    static bool canJoin(const nyGlGeo& mesh, const nyGlGeo& look);

    // Starts a build of at most the given counts; keeps the memory of the last build.
    void begin(size_t vertexCount, size_t indexCount);
    // Adds the first vertexCount vertices of mesh (fewer when it holds fewer) and its
    // triangles under matrix, in colour (alpha included). Indices past those vertices are
    // clamped to the last; nothing is added beyond the counts given to begin().
    void append(const nyGlGeo& mesh, size_t vertexCount, const nyMatrix4Float& matrix, QRgb color);
    // Marks the triangles added so far as closed outward surfaces (see isClosedOutward),
    // placed without a mirror: drawn with back faces culled, which changes no pixel of an
    // opaque one seen from outside, while the rasterizer sets up half the triangles.
    void endClosedPart();
    // Ends the build: into buffer objects of the current context when it has them.
    void end();
    // Draws the copies with look's culling, specular colour and lighting; needs the context
    // of the build current. Leaves no buffer object bound.
    void draw(const nyGlGeo& look);

    // True when every edge of the mesh's triangles (by vertex position) is met once in each
    // direction and the surface encloses a positive volume: a closed surface whose triangles
    // all face outwards.
    static bool isClosedOutward(const nyGlGeo& mesh);

    // True when the last build was made in the current context (buffers are per context).
    bool builtInCurrentContext() const;
    int vertexCount() const { return int(m_vertexCount); }
    int triangleCount() const { return int(m_indexCount / 3); }

private:
    // A vertex of the mesh: place and normal in the display frame, colour as bytes.
    struct Vertex
    {
        float position[3];
        float normal[3];
        unsigned char color[4];
    };

    void release();

    // Kept between builds so that a rebuild of the same size allocates nothing.
    std::vector<Vertex> m_vertices;
    std::vector<unsigned> m_indices;
    size_t m_vertexCount = 0;
    size_t m_indexCount = 0;
    size_t m_closedIndexCount = 0;
    QOpenGLContext* m_context = nullptr;
    QOpenGLBuffer m_vertexBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_indexBuffer{QOpenGLBuffer::IndexBuffer};
    bool m_inBuffers = false;
};
