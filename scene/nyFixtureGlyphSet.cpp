/*
 * Loads, places, draws and ray-picks the glyph meshes and connector tube of installed fixtures.
 * loadFixtureGlyphs fills the owned slots from resources, scaling every vertex, and builds the
 * tube. drawFixture and pick place the shared meshes on one fixture at a time by rewriting their
 * model matrices, so each call leaves them set for the last fixture. Positions arrive as model
 * points and pass through toDisplayFrame before any frame is built. glyphFrame orients a glyph on
 * the axis, scaledFrame applies the ratio G, and clear deletes everything and advances the
 * generation counter.
 */
#include "scene/nyFixtureGlyphSet.h"

#include "core/nyDisplayFrame.h"
#include "core/nyResources.h"
#include "scene/nyFixtureType.h"
#include "scene/nyGlLine.h"
#include "scene/nyGlLineBox.h"
#include "scene/nyGlStl.h"

#include <QColor>
#include <algorithm>

namespace {

// Indexed by slot, so the pair for type t sits at 2t and 2t + 1. The null entries at 10 and 11
// stay unloaded.
const char* const GLYPH_RESOURCES[nyFixtureGlyphSet::SLOT_COUNT] = {
    "rivet0.stl",    "rivet2.stl",    "fastener0.stl", "fastener2.stl", "clamp0.stl", "clamp2.stl",
    "probe0.stl",    "probe2.stl",    "swirl0.stl",    "swirl2.stl",    nullptr,      nullptr,
    "blackfix0.stl", "blackfix2.stl", "fastener1.stl", "fastener3.stl",
};

const QColor GLYPH_RED(220, 20, 20, 255);
const QColor NO_SPECULAR(0, 0, 0, 255);

// The glyph of type's start (end = 0) or end (end = 1), when loaded; null for the hole type,
// unknown types and slots not loaded.
nyGlStl* glyphInSlot(nyGlStl* const* glyphs, int type, int end)
{
    // For example, type 2 with end 1 reads slot 5; end must be 0 or 1.
    if (type < 0 || type >= FIXTURE_TYPE_COUNT || type == FIXTURE_HOLE)
        return nullptr;
    return glyphs[2 * type + end];
}

bool hasConnector(int type)
{
    return type >= 0 && type < FIXTURE_TYPE_COUNT && type != FIXTURE_HOLE;
}

} // namespace

nyFixtureGlyphSet::nyFixtureGlyphSet()
{
    // The slot array has no default initializer, so it is nulled here; clear and the loader take
    // null to mean not loaded.
    std::fill(std::begin(m_glyphs), std::end(m_glyphs), nullptr);
}

nyFixtureGlyphSet::~nyFixtureGlyphSet()
{
    clear();
}

void nyFixtureGlyphSet::clear()
{
    // The counter moves before anything is deleted, so any copy holding the old generation is
    // stale from this call on.
    ++m_generation;
    for (nyGlStl*& glyph : m_glyphs) {
        delete glyph;
        glyph = nullptr;
    }
    delete m_connector;
    m_connector = nullptr;
}

const nyGlStl* nyFixtureGlyphSet::typeGlyph(int type, int end) const
{
    return glyphInSlot(m_glyphs, type, end);
}

nyMatrix4Float nyFixtureGlyphSet::glyphMatrix(int end, const nyV3d& displayStart,
                                              const nyV3d& displayEnd) const
{
    // Across the axis by G, along it by G but at most 1.
    const float g = scaleRatio();
    // For example, a fastener scale of 0.6 and a hole scale of 0.3 give G = 2, so the glyph is
    // doubled across the axis and kept at 1 along it; G = 0.5 halves both.
    return scaledFrame(glyphFrame(end == 0 ? displayStart : displayEnd, displayStart, displayEnd),
                       g, std::min(g, 1.0f));
}

float nyFixtureGlyphSet::connectorRadius(int type, float g)
{
    if (!hasConnector(type))
        return 0.0f;
    // For example, G = 2 gives 1.6 for every kind, while G = 0.5 gives 1 for most kinds and 2.5
    // for drills.
    if (g > 1.0f)
        return 0.8f * g;
    return type == FIXTURE_DRILL ? 5.0f * g : 2.0f * g;
}

nyMatrix4Float nyFixtureGlyphSet::glyphFrame(const nyV3d& point, const nyV3d& displayStart,
                                             const nyV3d& displayEnd)
{
    // d along the fixture; u across it, from the x axis unless the fixture runs along it.
    const nyV3d d = unit(displayEnd - displayStart);
    // (0, -dz, dy) is the negated cross product of d with the x axis, so it is perpendicular to d.
    // It vanishes only when d lies along x, and then (dz, 0, -dx) is used instead.
    nyV3d u{0.0f, -d.z, d.y};
    if (lengthSquared(u) < 1e-6f)
        u = nyV3d{d.z, 0.0f, -d.x};
    u = unit(u);

    // The look-at from point towards point + u with up -d, inverted, places the glyph there.
    nyMatrix4Float view;
    lookAtMatrix4Float(view, point, point + u, -d);
    nyMatrix4Float frame;
    // When the view cannot be inverted, the identity is used, which leaves the glyph unrotated at
    // the display origin.
    if (!invertMatrix4Float(frame, view))
        frame.setIdentity();
    return frame;
}

nyMatrix4Float nyFixtureGlyphSet::scaledFrame(const nyMatrix4Float& frame, float across,
                                              float along)
{
    nyMatrix4Float scale;
    scale.at(0, 0) = across;
    scale.at(1, 1) = along;
    scale.at(2, 2) = across;
    nyMatrix4Float out;
    multiplyMatrix4Float(out, frame, scale);
    return out;
}

bool nyFixtureGlyphSet::drawFixture(int type, const nyV3d& start, const nyV3d& end, int color,
                                    bool highlight, bool boxed, float boxScale)
{
    if (type == FIXTURE_HOLE)
        return true;

    // For example, 0x3366CC gives red 0x33, green 0x66 and blue 0xCC; any bits above the low 24
    // are ignored.
    const QColor fixtureColor((color >> 16) & 0xff, (color >> 8) & 0xff, color & 0xff, 255);
    const nyV3d s = toDisplayFrame(start);
    const nyV3d e = toDisplayFrame(end);

    // An end whose slot is not loaded is skipped, so a kind with only one glyph still draws that
    // glyph and the tube.
    for (int i = 0; i < 2; ++i) {
        if (nyGlStl* glyph = glyphInSlot(m_glyphs, type, i)) {
            glyph->setColor(fixtureColor);
            glyph->m_modelMatrix = glyphMatrix(i, s, e);
            glyph->draw();
        }
    }
    drawMarks(type, start, end, highlight, boxed, boxScale);

    if (m_connector && hasConnector(type)) {
        const float radius = connectorRadius(type, scaleRatio());
        m_connector->setSegment(s, e, radius, radius);
        m_connector->setColor(fixtureColor);
        m_connector->draw();
    }
    return true;
}

void nyFixtureGlyphSet::drawMarks(int type, const nyV3d& start, const nyV3d& end, bool highlight,
                                  bool boxed, float boxScale)
{
    if (type == FIXTURE_HOLE || (!highlight && !boxed))
        return;
    const QColor white(255, 255, 255, 255);
    const nyV3d s = toDisplayFrame(start);
    const nyV3d e = toDisplayFrame(end);
    const float g = scaleRatio();

    for (int i = 0; highlight && i < 2; ++i) {
        // Each halo is 10 % wider and 5 % longer than the glyph frame it wraps, so it shows around
        // the glyph.
        if (nyGlStl* halo = m_glyphs[HIGHLIGHT_START_SLOT + i]) {
            halo->setColor(white);
            halo->m_modelMatrix = scaledFrame(glyphMatrix(i, s, e), 1.1f, 1.05f);
            halo->draw();
        }
    }
    if (boxed) {
        // The axis lengthened by 3 % at each end.
        const nyV3d a = s + 0.03f * (s - e);
        const nyV3d b = e - 0.03f * (s - e);
        nyGlLineBox box;
        if (box.setSegment(a, b, boxScale * 10.0f * g)) {
            box.setVertexColors(white);
            box.draw();
        }
    }
}

bool nyFixtureGlyphSet::pick(const nyV3d& rayStart, const nyV3d& rayDirection, int type,
                             const nyV3d& start, const nyV3d& end, const nyBoundingBox& sceneBox)
{
    const nyV3d s = toDisplayFrame(start);
    const nyV3d e = toDisplayFrame(end);
    const float g = scaleRatio();

    for (int i = 0; i < 2; ++i) {
        nyGlStl* glyph = glyphInSlot(m_glyphs, type, i);
        if (!glyph)
            continue;
        // Along the axis the pick scale is 1, not min(G, 1) as in drawing.
        glyph->m_modelMatrix = scaledFrame(glyphFrame(i == 0 ? s : e, s, e), g, 1.0f);
        nyV3d hit;
        // The first end that is hit decides the result; the hit point itself is discarded.
        if (glyph->pick(rayStart, rayDirection, hit, nullptr))
            return true;
    }

    // With no tube, for holes and unknown types, or with an empty scene box, only the glyphs
    // count.
    if (!m_connector || !hasConnector(type) || sceneBox.isEmpty())
        return false;
    const nyV3d diagonal{sceneBox.maxX - sceneBox.minX, sceneBox.maxY - sceneBox.minY,
                         sceneBox.maxZ - sceneBox.minZ};
    // For example, a scene diagonal of 500 gives h = 2, and a fastener scale of 0.6 then gives a
    // pick radius of 1.2.
    const float h = length(diagonal) / 250.0f;
    const float radius = h * m_fastenerScale;
    m_connector->setSegment(s, e, radius, radius);
    return m_connector->isHitByRay(rayStart, unit(rayDirection));
}

const char* fixtureGlyphResource(int slot)
{
    if (slot < 0 || slot >= nyFixtureGlyphSet::SLOT_COUNT)
        return nullptr;
    return GLYPH_RESOURCES[slot];
}

bool loadFixtureGlyphs(nyFixtureGlyphSet& glyphs, float scale)
{
    nyInitResources();
    glyphs.clear();
    // For example, a scale of 0.5 multiplies every coordinate by 18.5.
    const float factor = scale * 37.0f;

    for (int slot = 0; slot < nyFixtureGlyphSet::SLOT_COUNT; ++slot) {
        const char* resource = GLYPH_RESOURCES[slot];
        if (!resource)
            continue;
        nyGlStl* glyph = new nyGlStl;
        if (!glyph->load(QStringLiteral(":/") + QLatin1String(resource))) {
            delete glyph;
            // clear ran first, so the slots filled before this one stay loaded and the connector
            // stays null.
            return false;
        }
        // Both vertex arrays are scaled in place before buildPickCache, so picking sees the same
        // sizes as drawing.
        for (float& coordinate : glyph->m_vertices)
            coordinate *= factor;
        for (float& coordinate : glyph->m_secondVertices)
            coordinate *= factor;
        glyph->setColor(GLYPH_RED);
        glyph->setSpecular(NO_SPECULAR);
        glyph->m_cullMode = 1;
        glyph->setDrawFlags(nyGlGeo::DRAW_TRIANGLES);
        glyph->buildPickCache();
        glyphs.m_glyphs[slot] = glyph;
    }

    nyGlLine* connector = new nyGlLine(nyGlGeo::DRAW_TRIANGLES);
    connector->m_segmentCount = 8;
    connector->allocate(16, 16, 0, false);
    const float r = glyphs.m_fastenerScale;
    // This segment only seeds the tube; drawFixture and pick set the real segment and radius on
    // every call.
    connector->setSegment(nyV3d{0.0f, 0.0f, 0.0f}, nyV3d{10.0f, 10.0f, 10.0f}, r, r);
    connector->setColor(GLYPH_RED);
    connector->setSpecular(NO_SPECULAR);
    connector->buildPickCache();
    glyphs.m_connector = connector;
    return true;
}
