#pragma once

#include "core/nyV3d.h"
#include "scene/nyGlSphere.h"

#include <QOpenGLBuffer>
#include <QVector>
#include <memory>
#include <vector>

class QOpenGLContext;
class QOpenGLShaderProgram;

// Many copies of one lit sphere, each at its own centre, kept as a single mesh in a buffer
// object and drawn with one call. Thousands of markers drawn one by one cost a draw call, a
// matrix change and a copy of the sphere's arrays each; the batch costs one draw, and it is
// rebuilt only when the centres, the radius or the detail change.
//
// Where the context compiles a small shader, the markers are instead drawn as shaded discs:
// one camera-facing quad per marker (or one point, under a parallel projection, where the
// marker lies inside the view) whose fragments are traced against the true sphere,
// lit as the fixed pipeline lights the sphere mesh and given the sphere's own depth. Two
// triangles per marker instead of hundreds: a software rasterizer spends most of a frame
// setting up triangles, and small markers are many triangles over few pixels.
class nyMarkerBatch
{
public:
    nyMarkerBatch();
    ~nyMarkerBatch();
    nyMarkerBatch(const nyMarkerBatch&) = delete;
    nyMarkerBatch& operator=(const nyMarkerBatch&) = delete;

    // True when drawing the batch with look's material looks the same as drawing look at every
    // centre: look is a lit, untextured sphere drawn as triangles only, whose model matrix only
    // translates.
    static bool canStandFor(const nyGlSphere& look);
    // The sphere detail (slices) for markers of the given radius in window pixels: the fewest
    // of 6, 8, 12 and 16 slices whose outline departs from the true circle by at most a third
    // of a pixel, and never more than maxSlices (the shared sphere's own detail).
    static int slicesFor(float pixelRadius, int maxSlices);
    // The largest window radius in pixels of a sphere of the given radius at any of the
    // centres, under the column-major projection and modelview matrices and a viewport of the
    // given height; centres at or behind the eye are left out (0 when none is in front).
    static float largestPixelRadius(const QVector<nyV3d>& centres, float radius,
                                    const float* projection, const float* modelview,
                                    int viewportHeight);
    // The same with the current GL matrices and viewport.
    static float largestPixelRadius(const QVector<nyV3d>& centres, float radius);

    // Makes the batch hold a sphere of radius and slices at each centre; nothing is done when
    // key (the caller's fingerprint of the centres), their count, the radius and the slices
    // equal those of the last build.
    void update(const QVector<nyV3d>& centres, quint64 key, float radius, int slices);
    // Draws every copy with look's material, culling and lighting, as nyGlGeo::draw would for
    // each; needs the GL context current. Leaves no buffer object bound.
    void draw(const nyGlSphere& look);

    // Makes the shaded discs stand at the centres (rebuilt only when key or the count differ
    // from the last build) and draws them with look's material, lighting and culling, at the
    // given radius; false, with nothing drawn, when the context cannot run the shader or light
    // 0 is positional, so that the caller draws the mesh instead. A translucent marker drawn
    // without culling shows its inner far side through its near side, as a closed translucent
    // sphere drawn far faces first does; with back faces culled only the near side is drawn.
    // Both sides are drawn in one pass where the scene's depth can be copied.
    bool drawShaded(const QVector<nyV3d>& centres, quint64 key, float radius,
                    const nyGlSphere& look);
    // Off: drawShaded draws nothing and says false in every batch, so the mesh is drawn
    // (comparisons with the mesh; on by default).
    static void setShadedAllowed(bool allowed);
    // Off: translucent markers are drawn in two passes, far sides then near sides, instead of
    // both sides in one pass over a copy of the scene's depth (comparisons; on by default).
    static void setOnePassAllowed(bool allowed);
    // Off: every disc is a quad, also where a point would serve (comparisons; on by default).
    static void setPointsAllowed(bool allowed);

    // How often the mesh was rebuilt (the cache's misses).
    int buildCount() const { return m_builds; }
    int markerCount() const { return m_markers; }
    int slices() const { return m_slices; }
    int discBuildCount() const { return m_discBuilds; }
    // Whether the last shaded draw gave both sides of the markers in one pass.
    bool lastDrawWasOnePass() const { return m_lastOnePass; }
    // How many markers the last shaded draw gave as points (the rest were quads).
    int lastPointCount() const { return m_lastPointCount; }

private:
    void release();
    // The disc shader, with or without the specular term, for one side per pass or both at
    // once; null where it cannot run.
    QOpenGLShaderProgram* program(bool specular, bool bothSides, bool points);
    // Under a parallel projection with square pixels: puts the markers whose point square
    // lies inside the viewport and its depth range into m_pointIndices, the others' quads into
    // m_edgeQuads, and gives the point size; false, with both lists empty, where points
    // cannot serve (perspective, unequal scales, a size beyond the context's points).
    bool sortForPoints(const QVector<nyV3d>& centres, float radius, const int* viewport,
                       float& pointSize);
    // Copies the depth buffer under the viewport into m_depthTexture; false where it cannot.
    bool copySceneDepth(const int* viewport);
    void updateDiscs(const QVector<nyV3d>& centres, quint64 key);

    nyGlSphere m_shape;
    QOpenGLBuffer m_vertexBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_indexBuffer{QOpenGLBuffer::IndexBuffer};
    // Used only when no buffer object could be made: the same mesh in client memory.
    std::vector<float> m_vertices;
    std::vector<unsigned> m_indices;
    bool m_inBuffers = false;
    bool m_built = false;
    quint64 m_key = 0;
    int m_markers = 0;
    float m_radius = 0.0f;
    int m_slices = 0;
    int m_indexCount = 0;
    int m_builds = 0;

    // The shaded discs: four corners per marker, each its centre and its corner's offset.
    std::unique_ptr<QOpenGLShaderProgram> m_programs[8];
    // Markers drawn as points this frame (the first corner's index of each), the quads of the
    // rest; kept between frames so that sorting allocates nothing.
    std::vector<unsigned> m_pointIndices;
    std::vector<unsigned> m_edgeQuads;
    float m_pixelRadius = 0.0f;
    int m_lastPointCount = 0;
    bool m_pointsFailed = false;
    // The scene's depth before the markers, for both sides in one pass.
    QOpenGLContext* m_depthContext = nullptr;
    unsigned m_depthTexture = 0;
    unsigned m_depthFramebuffer = 0;
    int m_depthWidth = 0;
    int m_depthHeight = 0;
    int m_depthStencilBits = -1;
    bool m_depthCopyFailed = false;
    bool m_lastOnePass = false;
    bool m_programFailed = false;
    QOpenGLBuffer m_discBuffer{QOpenGLBuffer::VertexBuffer};
    std::vector<float> m_discVertices; // only when no buffer object could be made
    bool m_discsBuilt = false;
    quint64 m_discKey = 0;
    int m_discMarkers = 0;
    int m_discBuilds = 0;
};
