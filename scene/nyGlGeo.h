#pragma once

#include "core/nyBoundingBox.h"
#include "core/nyV3d.h"
#include "scene/nyGlPickTriangle.h"
#include "scene/nyGlTextureImage.h"

#include <QColor>
#include <QObject>
#include <vector>

// The one drawable type of the view: an indexed triangle mesh with optional edges, points and
// normal whiskers in flat client-side arrays, drawn with the GL 1.x fixed pipeline, plus a
// triangle cache for ray picks on the CPU. The owner fills the public arrays after allocate().
class nyGlGeo : public QObject
{
    Q_OBJECT
public:
    // Draw-flag bits (capabilities and what draw() renders).
    enum DrawFlag {
        DRAW_TRIANGLES = 1, // triangles with normals
        DRAW_EDGES = 2,     // edges as lines
        DRAW_POINTS = 4,    // points
        DRAW_WHISKERS = 8,  // normal whiskers
    };

    explicit nyGlGeo(int drawFlags);
    ~nyGlGeo() override;
    nyGlGeo(const nyGlGeo&) = delete;
    nyGlGeo& operator=(const nyGlGeo&) = delete;

    // Material colour (GL_AMBIENT_AND_DIFFUSE), components as floats in [0, 1].
    virtual void setColor(const QColor& color);
    // Specular material colour, components as floats in [0, 1].
    virtual void setSpecular(const QColor& color);
    // Writes the colour's red, green, blue into every vertex colour; nothing without vertices.
    virtual void setVertexColors(const QColor& color);
    // The box of all vertices, no matrix applied; the empty box without vertices.
    virtual void boundingBox(nyBoundingBox& box);
    // The box of what is visible; the base leaves box untouched (the scene overrides it).
    virtual void visibleBoundingBox(nyBoundingBox& box);
    // Draws the arrays with the fixed pipeline; needs a current GL context.
    virtual void draw();
    // Sets the face culling a cull mode asks for (see m_cullMode); needs a current context.
    void applyCullMode() const;
    // Nearest hit of the ray on the front faces of the main triangles (first eight hits only);
    // hit gets the point, triangle (when not null) the cache record. False when nothing is hit
    // or there is no pick cache.
    virtual bool pick(const nyV3d& rayStart, const nyV3d& rayDirection, nyV3d& hit,
                      nyGlPickTriangle** triangle);

    // Replaces all per-vertex and index arrays, zero-filled; triangles and normals need
    // capability bit 0, edges bit 1. False (and no arrays) on a negative count or no memory.
    bool allocate(int vertexCount, int triangleCount, int edgeCount, bool withTexCoords);
    // Replaces the second surface; vertexCount <= 0 leaves none. False on no memory.
    bool allocateSecondSurface(int vertexCount, int triangleCount);
    // Sets what draw() renders; whiskers are built when bit 3 becomes set, freed when it clears.
    void setDrawFlags(int flags);
    // Builds the whiskers: each vertex to vertex + normal * 0.25 * the bounding-box diagonal.
    void buildNormalWhiskers();
    // Draws the whiskers (draw-flag bit 3 and existing whiskers only).
    void drawNormalWhiskers();
    // Writes the colour into every entry of the second surface's colours.
    void setSecondSurfaceColor(const QColor& color);
    // Rebuilds the pick cache from the current vertices (main, then second surface); false
    // when there are no triangles or vertices, or no memory.
    bool buildPickCache();

    // True when the drawable has a texture (its pixel bytes exist).
    bool isTextured() const { return m_texture.isTextured(); }
    // True when a pick cache exists.
    bool hasPickCache() const { return !m_pickCache.empty(); }

    int m_vertexCount = 0;
    int m_triangleCount = 0;
    int m_edgeCount = 0;
    // 3 vertex indices per triangle, counter-clockwise seen from the front.
    std::vector<int> m_triangles;
    // 2 vertex indices per edge.
    std::vector<int> m_edges;
    std::vector<float> m_vertices;
    // Only with capability bit 0.
    std::vector<float> m_normals;
    // Only when requested at allocation; a textured drawable must have them.
    std::vector<float> m_texCoords;
    // Red, green, blue in [0, 1] per vertex.
    std::vector<float> m_vertexColors;
    // The second surface (drawn by the scene's part drawing, picked by nyGlGeoM).
    std::vector<float> m_secondVertices;
    std::vector<float> m_secondNormals;
    std::vector<float> m_secondColors;
    std::vector<int> m_secondTriangles;
    int m_secondTriangleCount = 0;
    int m_secondVertexCount = 0;
    // For each vertex its position and its whisker's end; indices (2i, 2i + 1).
    std::vector<float> m_whiskerVertices;
    std::vector<int> m_whiskerIndices;
    // One record per triangle, main triangles first; valid until the vertices change.
    std::vector<nyGlPickTriangle> m_pickCache;
    float m_ambientDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float m_specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // 0: cull back faces; 1: no culling; other: culling left as found.
    int m_cullMode = 1;
    nyGlTextureImage m_texture;
    // Decide which arrays allocate() creates.
    int m_capabilities = 0;
    int m_drawFlags = 0;
    // Lighting for triangles.
    bool m_lit = true;

protected:
    // Collects up to eight hits of the ray over the given records, with each record's vertices
    // first mapped by matrix (16 floats, column-major; null for none), and returns the nearest.
    bool pickRecords(int recordCount, const float* matrix, bool cullBackFaces,
                     const nyV3d& rayStart, const nyV3d& rayDirection, nyV3d& hit,
                     nyGlPickTriangle** triangle);

private:
    void releaseMainArrays();
    void releaseSecondSurface();
    void releaseWhiskers();
};
