#include "view/nyMarkerBatch.h"

#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QVector4D>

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
// Floats per disc corner: the marker's centre, then the corner (-1 or 1 in x and y).
constexpr int DISC_STRIDE = 5;
// How far a disc's quad or point reaches beyond the sphere's outline, in radii.
constexpr float DISC_MARGIN = 1.02f;
// Not in every GL header; the point sprite switch of a compatibility context.
constexpr GLenum GL_POINT_SPRITE_ENABLE = 0x8861;

bool g_shadedAllowed = true;
bool g_onePassAllowed = true;
bool g_pointsAllowed = true;

// What the vertex stage hands the fragment stage, declared once for both.
const char* const DISC_VARYINGS = R"(
#ifdef POINTS
varying vec3 windowCentre;
varying vec4 depthTerms;
#else
varying vec3 along;
varying vec3 across;
varying vec3 terms;
varying vec4 clipRay;
#ifdef SPECULAR
varying vec2 halfTerms;
#endif
#endif
)";

// Each corner moves from the centre, in the eye plane, far enough that the quad covers the
// sphere's outline: under perspective the outline's far edge lies r / cos(theta + alpha) from
// the centre in that plane (theta: the centre's angle off the view axis as seen from the
// viewpoint, the centre of projection in eye space; alpha: the half angle the sphere
// subtends).
//
// The line of sight through a corner is origin + t * dir (eye space; from the viewpoint
// under perspective, along -z from the eye plane otherwise). In units of the radius, with
// o = (origin - centre) / r and d = dir / r, the point o + t d is on the sphere where
// |o + t d| = 1, and it is then the sphere's unit normal there. Everything the fragments need
// is affine in the position on the quad (o or d is constant on it), so it is interpolated
// exactly and the fragment work is a square root, a division and a few products: the
// quadratic's terms (b = o.d, and |o x d|^2 in place of b^2 - |d|^2 (|o|^2 - 1), which
// loses no digits to cancellation), the normal's product with the light direction (and the
// half vector) and the clip depth and w, each as a value at t = 0 and a rate per t.
const char* const DISC_VERTEX_SHADER = R"(
uniform float radius;
uniform bool perspective;
uniform vec3 viewpoint;
void main()
{
    vec4 c = gl_ModelViewMatrix * gl_Vertex;
    vec3 centreEye = c.xyz / c.w;
    float radiusEye = radius * length(gl_ModelViewMatrix[0].xyz);
    float spread = 1.0;
    if (perspective) {
        vec3 line = centreEye - viewpoint;
        float d = length(line);
        float theta = acos(clamp(-line.z / max(d, 1e-20), -1.0, 1.0));
        float alpha = asin(clamp(radiusEye / max(d, 1e-20), 0.0, 1.0));
        spread = 1.0 / max(cos(min(theta + alpha, 1.5)), 0.07);
    }
    vec3 pointEye = centreEye + vec3(gl_MultiTexCoord0.xy * (DISC_MARGIN * spread * radiusEye), 0.0);
    gl_Position = gl_ProjectionMatrix * vec4(pointEye, 1.0);

    vec3 origin = perspective ? viewpoint : vec3(pointEye.xy, 0.0);
    vec3 dir = perspective ? pointEye - viewpoint : vec3(0.0, 0.0, -1.0);
    float inverse = 1.0 / radiusEye;
    vec3 o = (origin - centreEye) * inverse;
    along = dir * inverse;
    across = cross(o, along);
    vec3 toLight = normalize(gl_LightSource[0].position.xyz);
    terms = vec3(dot(o, along), dot(o, toLight), dot(along, toLight));
    vec4 clipOrigin = gl_ProjectionMatrix * vec4(origin, 1.0);
    vec4 clipDir = gl_ProjectionMatrix * vec4(dir, 0.0);
    clipRay = vec4(clipOrigin.zw, clipDir.zw);
#ifdef SPECULAR
    vec3 halfway = normalize(toLight + vec3(0.0, 0.0, 1.0));
    halfTerms = vec2(dot(o, halfway), dot(along, halfway));
#endif
}
)";

// A marker as one point under a parallel projection: a square of the marker's window
// diameter (with the quads' margin) about its centre, set by the caller as the point size. A
// software rasterizer sets up and bins one primitive instead of a quad's two triangles, and
// shades each block of pixels once instead of once per triangle along the diagonal.
//
// The line of sight through a pixel (u, v) radii off the centre meets the sphere where its
// unit normal is (u, v, -+s), s = sqrt(1 - u^2 - v^2), near side first; the window depth is
// affine in u, v and the eye depth, so it is handed on as a value at the centre and rates per
// radius.
const char* const POINT_VERTEX_SHADER = R"(
uniform float radius;
uniform vec4 viewport;
uniform float pixelRadius;
void main()
{
    vec4 c = gl_ModelViewMatrix * gl_Vertex;
    float radiusEye = radius * length(gl_ModelViewMatrix[0].xyz);
    gl_Position = gl_ProjectionMatrix * vec4(c.xyz / c.w, 1.0);
    float toWindow = 0.5 / gl_Position.w;
    vec2 ndc = gl_Position.xy * (2.0 * toWindow);
    windowCentre = vec3(viewport.xy + (0.5 * ndc + 0.5) * viewport.zw, 1.0 / pixelRadius);
    float scale = gl_DepthRange.diff * toWindow * radiusEye;
    depthTerms = vec4(gl_DepthRange.diff * gl_Position.z * toWindow +
                          0.5 * (gl_DepthRange.near + gl_DepthRange.far),
                      scale * gl_ProjectionMatrix[0][2], scale * gl_ProjectionMatrix[1][2],
                      scale * gl_ProjectionMatrix[2][2]);
}
)";

// Lights the near hit or the inner far side (rootSign -1 or 1) as the fixed pipeline lights a
// vertex (directional light 0, the material, the scene ambient, an infinite viewer); the
// far side's normal is turned to the viewer (normalSign -1) under two-sided lighting. Writes
// the hit's own depth.
//
// With BOTH_SIDES one fragment gives what the far side drawn first and the near side blended
// over it give (premultiplied, for a blend of one and one minus the source alpha): the far
// side counts where it lies in front of the scene's depth as copied before the markers.
const char* const DISC_FRAGMENT_SHADER = R"(
uniform float rootSign;
uniform float normalSign;
#ifdef BOTH_SIDES
uniform sampler2D sceneDepth;
uniform vec4 viewportScale;
#endif
#ifdef POINTS
// In eye space: the direction to light 0 and the half vector with the viewer.
uniform vec3 lightDirection;
uniform vec3 halfDirection;
vec2 uv;
#else
float a;
#endif
float root;

// Whether the line of sight through this pixel meets the sphere; sets root.
bool meets()
{
#ifdef POINTS
    uv = (gl_FragCoord.xy - windowCentre.xy) * windowCentre.z;
    float disc = 1.0 - dot(uv, uv);
#else
    a = dot(along, along);
    float disc = a - dot(across, across);
#endif
    if (disc < 0.0)
        return false;
    root = sqrt(disc);
    return true;
}

// The hit on the near (side -1) or the far (side 1) surface: its outward normal's products
// with the light and the half vector, and its window depth.
float hit(float side, out vec2 products)
{
#ifdef POINTS
    vec3 normal = vec3(uv, -side * root);
    products = vec2(dot(normal, lightDirection), dot(normal, halfDirection));
    return depthTerms.x + dot(uv, depthTerms.yz) - side * root * depthTerms.w;
#else
    float t = (side * root - terms.x) / a;
    products = vec2(terms.y + t * terms.z, 0.0);
#ifdef SPECULAR
    products.y = halfTerms.x + t * halfTerms.y;
#endif
    vec2 clip = clipRay.xy + t * clipRay.zw;
    return 0.5 * (gl_DepthRange.diff * (clip.x / clip.y) + gl_DepthRange.near +
                  gl_DepthRange.far);
#endif
}

vec3 lit(vec2 products, float sign)
{
    float diffuse = max(sign * products.x, 0.0);
    vec4 color = gl_FrontLightModelProduct.sceneColor + gl_FrontLightProduct[0].ambient +
                 diffuse * gl_FrontLightProduct[0].diffuse;
#ifdef SPECULAR
    float h = max(sign * products.y, 0.0);
    if (diffuse > 0.0 && h > 0.0)
        color += pow(h, gl_FrontMaterial.shininess) * gl_FrontLightProduct[0].specular;
#endif
    return clamp(color.rgb, 0.0, 1.0);
}

void main()
{
    if (!meets())
        discard;
    vec2 products;
#ifdef BOTH_SIDES
    float nearDepth = hit(-1.0, products);
    float alpha = gl_FrontMaterial.diffuse.a;
    vec3 color = alpha * lit(products, 1.0);
    float cover = alpha;
    float scene = texture2D(sceneDepth, (gl_FragCoord.xy - viewportScale.xy) * viewportScale.zw).r;
    if (hit(1.0, products) < scene) {
        float through = (1.0 - alpha) * alpha;
        color += through * lit(products, normalSign);
        cover += through;
    }
    gl_FragColor = vec4(color, cover);
    gl_FragDepth = nearDepth;
#else
    gl_FragDepth = hit(rootSign, products);
    gl_FragColor = vec4(lit(products, normalSign), gl_FrontMaterial.diffuse.a);
#endif
}
)";

} // namespace

nyMarkerBatch::nyMarkerBatch() : m_shape(nyGlGeo::DRAW_TRIANGLES) {}

nyMarkerBatch::~nyMarkerBatch()
{
    // Buffer objects left without a current context are freed with their context.
    release();
    if (QOpenGLContext* context = QOpenGLContext::currentContext();
        context && context == m_depthContext) {
        if (m_depthFramebuffer)
            context->extraFunctions()->glDeleteFramebuffers(1, &m_depthFramebuffer);
        if (m_depthTexture)
            glDeleteTextures(1, &m_depthTexture);
    }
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
    if (m_discBuffer.isCreated() && QOpenGLContext::currentContext())
        m_discBuffer.destroy();
    std::vector<float>().swap(m_discVertices);
    m_discsBuilt = false;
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
    look.applyCullMode();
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

void nyMarkerBatch::setShadedAllowed(bool allowed)
{
    g_shadedAllowed = allowed;
}

void nyMarkerBatch::setOnePassAllowed(bool allowed)
{
    g_onePassAllowed = allowed;
}

void nyMarkerBatch::setPointsAllowed(bool allowed)
{
    g_pointsAllowed = allowed;
}

QOpenGLShaderProgram* nyMarkerBatch::program(bool specular, bool bothSides, bool points)
{
    std::unique_ptr<QOpenGLShaderProgram>& made =
        m_programs[(specular ? 1 : 0) + (bothSides ? 2 : 0) + (points ? 4 : 0)];
    if (made)
        return made.get();
    if (m_programFailed || (points && m_pointsFailed) || !QOpenGLContext::currentContext())
        return nullptr;
    // Without a specular light the lighting needs no power: a form of its own.
    QByteArray head = "#version 120\n";
    if (specular)
        head += "#define SPECULAR\n";
    if (bothSides)
        head += "#define BOTH_SIDES\n";
    if (points)
        head += "#define POINTS\n";
    head += "#define DISC_MARGIN " + QByteArray::number(double(DISC_MARGIN)) + "\n";
    head += DISC_VARYINGS;
    auto linked = std::make_unique<QOpenGLShaderProgram>();
    if (!linked->addShaderFromSourceCode(QOpenGLShader::Vertex,
                                         head + (points ? POINT_VERTEX_SHADER
                                                        : DISC_VERTEX_SHADER)) ||
        !linked->addShaderFromSourceCode(QOpenGLShader::Fragment, head + DISC_FRAGMENT_SHADER) ||
        !linked->link()) {
        // Never tried again in this context: the quads serve the points, the mesh the quads
        // (or, for both sides at once, two passes do).
        if (points)
            m_pointsFailed = true;
        else if (bothSides)
            m_depthCopyFailed = true;
        else
            m_programFailed = true;
        return nullptr;
    }
    made = std::move(linked);
    return made.get();
}

bool nyMarkerBatch::copySceneDepth(const int* viewport)
{
    QOpenGLContext* const context = QOpenGLContext::currentContext();
    if (!g_onePassAllowed || m_depthCopyFailed || !context)
        return false;
    if (context->format().majorVersion() < 3) {
        m_depthCopyFailed = true;
        return false;
    }
    // The copy's format must be the depth buffer's own for a blit.
    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    if (depthBits != 24 || (stencilBits != 0 && stencilBits != 8)) {
        m_depthCopyFailed = true;
        return false;
    }
    QOpenGLExtraFunctions* const f = context->extraFunctions();
    const int width = viewport[2], height = viewport[3];
    if (width <= 0 || height <= 0)
        return false;
    GLint drawFramebuffer = 0, readFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    if (m_depthContext && m_depthContext != context) {
        // Made in another context: not ours to use or free here.
        m_depthCopyFailed = true;
        return false;
    }
    m_depthContext = context;
    if (!m_depthTexture || width != m_depthWidth || height != m_depthHeight ||
        stencilBits != m_depthStencilBits) {
        if (!m_depthTexture)
            glGenTextures(1, &m_depthTexture);
        if (!m_depthFramebuffer)
            f->glGenFramebuffers(1, &m_depthFramebuffer);
        GLint boundTexture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
        glBindTexture(GL_TEXTURE_2D, m_depthTexture);
        if (stencilBits == 8)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, width, height, 0,
                         GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0,
                         GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
        f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_depthFramebuffer);
        f->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER,
                                  stencilBits == 8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                   : GL_DEPTH_ATTACHMENT,
                                  GL_TEXTURE_2D, m_depthTexture, 0);
        const GLenum none = GL_NONE;
        f->glDrawBuffers(1, &none);
        const bool complete =
            f->glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
        if (!complete) {
            m_depthCopyFailed = true;
            return false;
        }
        m_depthWidth = width;
        m_depthHeight = height;
        m_depthStencilBits = stencilBits;
    }
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(drawFramebuffer));
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_depthFramebuffer);
    f->glBlitFramebuffer(viewport[0], viewport[1], viewport[0] + width, viewport[1] + height, 0,
                         0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    if (glGetError() != GL_NO_ERROR) {
        m_depthCopyFailed = true;
        return false;
    }
    return true;
}


void nyMarkerBatch::updateDiscs(const QVector<nyV3d>& centres, quint64 key)
{
    if (m_discsBuilt && key == m_discKey && centres.size() == m_discMarkers)
        return;
    if (m_discBuffer.isCreated())
        m_discBuffer.destroy();
    m_discKey = key;
    m_discMarkers = centres.size();
    m_discsBuilt = true;
    ++m_discBuilds;
    static const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    m_pointIndices.reserve(size_t(centres.size()));
    m_edgeQuads.reserve(4 * size_t(centres.size()));
    m_discVertices.resize(size_t(centres.size()) * 4 * DISC_STRIDE);
    float* v = m_discVertices.data();
    for (const nyV3d& c : centres)
        for (const auto& corner : corners) {
            *v++ = c.x;
            *v++ = c.y;
            *v++ = c.z;
            *v++ = corner[0];
            *v++ = corner[1];
        }
    if (m_discBuffer.create()) {
        m_discBuffer.bind();
        m_discBuffer.allocate(m_discVertices.data(), int(m_discVertices.size() * sizeof(float)));
        m_discBuffer.release();
        std::vector<float>().swap(m_discVertices);
    }
}

bool nyMarkerBatch::drawShaded(const QVector<nyV3d>& centres, quint64 key, float radius,
                               const nyGlSphere& look)
{
    if (!g_shadedAllowed || !QOpenGLContext::currentContext())
        return false;
    // The discs are lit by a directional light; a positional one leaves it to the mesh.
    GLfloat lightPosition[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    glGetLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    if (lightPosition[3] != 0.0f)
        return false;
    GLfloat lightSpecular[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetLightfv(GL_LIGHT0, GL_SPECULAR, lightSpecular);
    bool specular = false;
    for (int i = 0; i < 3; ++i)
        specular = specular || (lightSpecular[i] != 0.0f && look.m_specular[i] != 0.0f);
    if (!program(specular, false, false))
        return false;
    updateDiscs(centres, key);
    m_lastPointCount = 0;
    if (centres.isEmpty())
        return true;

    // The culling the mesh would be drawn with decides whether its far side shows.
    look.applyCullMode();
    GLint culledFace = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &culledFace);
    const bool culling = glIsEnabled(GL_CULL_FACE);
    const bool nearSide = !culling || culledFace == GL_BACK;
    const bool farSide = !culling || culledFace == GL_FRONT;
    if (!nearSide && !farSide)
        return true;
    GLboolean twoSided = GL_FALSE;
    glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    // The centre of projection in eye space: what the projection sends to w = 0 at x = y = 0
    // (the view's perspective puts it in front of the eye-space origin, not at it); none for
    // a parallel projection.
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    bool invertible = false;
    const QMatrix4x4 inverse = QMatrix4x4(projection).transposed().inverted(&invertible);
    const QVector4D centre = inverse * QVector4D(0.0f, 0.0f, 1.0f, 0.0f);
    const bool perspective =
        invertible && std::fabs(centre.w()) > 1e-6f * centre.toVector3D().length();
    const QVector3D viewpoint = perspective ? centre.toVector3D() / centre.w() : QVector3D();

    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, look.m_ambientDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, look.m_specular);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_LIGHTING);
    // The quads face either way; the shader decides which side of the sphere each draws.
    glDisable(GL_CULL_FACE);

    const GLsizei stride = DISC_STRIDE * sizeof(float);
    const bool inBuffer = m_discBuffer.isCreated();
    const float* base = inBuffer ? nullptr : m_discVertices.data();
    if (inBuffer)
        m_discBuffer.bind();
    glVertexPointer(3, GL_FLOAT, stride, base);
    glTexCoordPointer(2, GL_FLOAT, stride, base + 3);
    // Each fragment keeps or drops the whole pixel (its depth and its discard are the
    // pixel's), so multisampling adds nothing to a disc but the rasterizer's work per sample;
    // off, every sample of a kept pixel is covered and depth-tested as before.
    const bool multisample = glIsEnabled(GL_MULTISAMPLE);
    glDisable(GL_MULTISAMPLE);
    // Both sides of translucent markers at once, where the depth test and the blending are
    // the view's usual ones and the scene's depth can be copied: half the fragments.
    const float alpha = look.m_ambientDiffuse[3];
    GLint depthFunction = GL_LESS, blendSource = GL_ONE, blendDestination = GL_ZERO;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glGetIntegerv(GL_BLEND_SRC, &blendSource);
    glGetIntegerv(GL_BLEND_DST, &blendDestination);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    m_lastOnePass = farSide && nearSide && alpha < 1.0f && glIsEnabled(GL_DEPTH_TEST) &&
                    depthFunction == GL_LESS && glIsEnabled(GL_BLEND) &&
                    blendSource == GL_SRC_ALPHA &&
                    blendDestination == GL_ONE_MINUS_SRC_ALPHA && viewport[2] > 0 &&
                    viewport[3] > 0 && program(specular, true, false) &&
                    copySceneDepth(viewport);
    // Markers whose square lies inside the view as points (parallel projection only), the
    // others as quads.
    float pointSize = 0.0f;
    const bool points = !perspective && program(specular, m_lastOnePass, true) &&
                        sortForPoints(centres, radius, viewport, pointSize);
    m_lastPointCount = points ? int(m_pointIndices.size()) : 0;

    const QVector3D lightDirection =
        QVector3D(lightPosition[0], lightPosition[1], lightPosition[2]).normalized();
    const QVector3D halfDirection = (lightDirection + QVector3D(0.0f, 0.0f, 1.0f)).normalized();
    QOpenGLFunctions* const f = QOpenGLContext::currentContext()->functions();
    GLint boundTexture = 0;
    if (m_lastOnePass) {
        f->glActiveTexture(GL_TEXTURE1);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
        glBindTexture(GL_TEXTURE_2D, m_depthTexture);
        f->glActiveTexture(GL_TEXTURE0);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    GLfloat oldPointSize = 1.0f;
    const bool pointSmooth = glIsEnabled(GL_POINT_SMOOTH);
    if (points) {
        glGetFloatv(GL_POINT_SIZE, &oldPointSize);
        glPointSize(pointSize);
        glDisable(GL_POINT_SMOOTH);
        // Sprites: a square of exactly the point size, not rounded to whole pixels.
        glEnable(GL_POINT_SPRITE_ENABLE);
    }
    // One pass: the points, then the quads (all of them without points).
    auto drawPass = [&](float rootSign, float normalSign) {
        for (const bool asPoints : {true, false}) {
            if (asPoints ? !points : (points && m_edgeQuads.empty()))
                continue;
            QOpenGLShaderProgram* const shader = program(specular, m_lastOnePass, asPoints);
            shader->bind();
            shader->setUniformValue("radius", radius);
            if (asPoints) {
                shader->setUniformValue("viewport",
                                        QVector4D(float(viewport[0]), float(viewport[1]),
                                                  float(viewport[2]), float(viewport[3])));
                shader->setUniformValue("pixelRadius", m_pixelRadius);
                shader->setUniformValue("lightDirection", lightDirection);
                shader->setUniformValue("halfDirection", halfDirection);
            } else {
                shader->setUniformValue("perspective", perspective);
                shader->setUniformValue("viewpoint", viewpoint);
            }
            shader->setUniformValue("normalSign", normalSign);
            if (m_lastOnePass) {
                shader->setUniformValue("sceneDepth", 1);
                shader->setUniformValue(
                    "viewportScale",
                    QVector4D(float(viewport[0]), float(viewport[1]), 1.0f / float(viewport[2]),
                              1.0f / float(viewport[3])));
            } else {
                shader->setUniformValue("rootSign", rootSign);
            }
            if (asPoints)
                glDrawElements(GL_POINTS, GLsizei(m_pointIndices.size()), GL_UNSIGNED_INT,
                               m_pointIndices.data());
            else if (points)
                glDrawElements(GL_QUADS, GLsizei(m_edgeQuads.size()), GL_UNSIGNED_INT,
                               m_edgeQuads.data());
            else
                glDrawArrays(GL_QUADS, 0, GLsizei(4 * centres.size()));
            shader->release();
        }
    };
    if (m_lastOnePass) {
        drawPass(-1.0f, twoSided ? -1.0f : 1.0f);
    } else {
        // The far sides first, as a translucent closed mesh is drawn: where the depth buffer
        // lets them, they show through the near sides drawn over them. Behind an opaque near
        // side they never show. The inner side's normal faces the viewer only with two-sided
        // lighting.
        if (farSide && !(nearSide && alpha >= 1.0f))
            drawPass(1.0f, twoSided ? -1.0f : 1.0f);
        if (nearSide)
            drawPass(-1.0f, 1.0f);
    }

    if (points) {
        glDisable(GL_POINT_SPRITE_ENABLE);
        glPointSize(oldPointSize);
        if (pointSmooth)
            glEnable(GL_POINT_SMOOTH);
    }
    if (m_lastOnePass) {
        glBlendFunc(GLenum(blendSource), GLenum(blendDestination));
        f->glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
        f->glActiveTexture(GL_TEXTURE0);
    }
    if (multisample)
        glEnable(GL_MULTISAMPLE);
    if (inBuffer)
        m_discBuffer.release();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (culling)
        glEnable(GL_CULL_FACE);
    return true;
}

bool nyMarkerBatch::sortForPoints(const QVector<nyV3d>& centres, float radius,
                                  const int* viewport, float& pointSize)
{
    m_pointIndices.clear();
    m_edgeQuads.clear();
    if (!g_pointsAllowed || viewport[2] <= 0 || viewport[3] <= 0)
        return false;
    GLfloat p[16], mv[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    // A parallel projection that maps eye x and y to window x and y alone, at equal scales:
    // a sphere is then a circle about its centre's window point.
    if (p[3] != 0.0f || p[7] != 0.0f || p[11] != 0.0f || p[15] == 0.0f || p[1] != 0.0f ||
        p[4] != 0.0f || p[8] != 0.0f || p[9] != 0.0f)
        return false;
    const float radiusEye = radius * std::sqrt(mv[0] * mv[0] + mv[1] * mv[1] + mv[2] * mv[2]);
    const float w = p[15];
    const float halfWidth = 0.5f * float(viewport[2]), halfHeight = 0.5f * float(viewport[3]);
    const float across = std::fabs(p[0] / w) * halfWidth * radiusEye;
    const float up = std::fabs(p[5] / w) * halfHeight * radiusEye;
    if (!(across > 0.0f) || std::fabs(across - up) > 1e-3f * across)
        return false;
    GLfloat aliased[2] = {1.0f, 1.0f}, smooth[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, aliased);
    glGetFloatv(GL_POINT_SIZE_RANGE, smooth);
    pointSize = 2.0f * DISC_MARGIN * across;
    if (pointSize > std::min(aliased[1], smooth[1]))
        return false;
    m_pixelRadius = across;

    // A point is clipped by its centre, not by its square: one reaching past the view's
    // edges or depth range is drawn as a quad, which is clipped as the sphere is. A pixel of
    // slack keeps rounding on the safe side.
    const float reach = DISC_MARGIN * across + 1.0f;
    const float left = float(viewport[0]) + reach, right = float(viewport[0] + viewport[2]) - reach;
    const float bottom = float(viewport[1]) + reach, top = float(viewport[1] + viewport[3]) - reach;
    for (int i = 0; i < centres.size(); ++i) {
        const nyV3d& c = centres.at(i);
        const float ex = mv[0] * c.x + mv[4] * c.y + mv[8] * c.z + mv[12];
        const float ey = mv[1] * c.x + mv[5] * c.y + mv[9] * c.z + mv[13];
        const float ez = mv[2] * c.x + mv[6] * c.y + mv[10] * c.z + mv[14];
        const float x = float(viewport[0]) + ((p[0] * ex + p[12]) / w + 1.0f) * halfWidth;
        const float y = float(viewport[1]) + ((p[5] * ey + p[13]) / w + 1.0f) * halfHeight;
        const float zFront = (p[2] * ex + p[6] * ey + p[10] * (ez + radiusEye) + p[14]) / w;
        const float zBack = (p[2] * ex + p[6] * ey + p[10] * (ez - radiusEye) + p[14]) / w;
        const bool inside = x >= left && x <= right && y >= bottom && y <= top &&
                            std::fabs(zFront) <= 1.0f && std::fabs(zBack) <= 1.0f;
        const unsigned first = 4u * unsigned(i);
        if (inside) {
            m_pointIndices.push_back(first);
        } else {
            for (unsigned k = 0; k < 4; ++k)
                m_edgeQuads.push_back(first + k);
        }
    }
    return true;
}
