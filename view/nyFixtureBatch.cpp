#include "view/nyFixtureBatch.h"

#include "core/nyDisplayFrame.h"
#include "core/nyMatrix4.h"
#include "scene/nyFixtureGlyphSet.h"
#include "scene/nyFixtureType.h"
#include "scene/nyGlLine.h"
#include "scene/nyGlStl.h"

#include <algorithm>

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

} // namespace

nyFixtureBatch::nyFixtureBatch() = default;

nyFixtureBatch::~nyFixtureBatch() = default;

bool nyFixtureBatch::canStandFor(const nyFixtureGlyphSet& glyphs)
{
    const nyGlGeo* look = lookOf(glyphs);
    if (!look)
        return false;
    bool alike = true;
    visitBatchedMeshes(glyphs, [look, &alike](const nyGlGeo& mesh) {
        alike = alike && nyLitMeshBatch::canJoin(mesh, *look);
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
        !m_mesh.builtInCurrentContext() || m_items.size() != m_built.size())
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

void nyFixtureBatch::build(nyFixtureGlyphSet& glyphs)
{
    m_built.assign(m_items.begin(), m_items.end());
    m_hasBuild = true;
    m_set = &glyphs;
    m_generation = glyphs.generation();
    m_connector = glyphs.m_connector;
    m_scaleRatio = glyphs.scaleRatio();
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
                vertexTotal += size_t(std::max(glyph->m_vertexCount, 0));
                indexTotal += triangleIndices(*glyph);
            }
        if (tube && nyFixtureGlyphSet::connectorRadius(item.type, m_scaleRatio) > 0.0f) {
            vertexTotal += 2 * size_t(std::max(tube->m_segmentCount, 0));
            indexTotal += triangleIndices(*tube);
        }
    }
    m_mesh.begin(vertexTotal, indexTotal);

    // The closed glyphs first (culled as they are drawn), then the others and the open tubes.
    bool closed[nyFixtureGlyphSet::SLOT_COUNT];
    for (int slot = 0; slot < nyFixtureGlyphSet::SLOT_COUNT; ++slot)
        closed[slot] = glyphs.m_glyphs[slot] && nyLitMeshBatch::isClosedOutward(*glyphs.m_glyphs[slot]);
    const auto glyphClosed = [&](int type, int end) {
        const nyGlStl* glyph = glyphs.typeGlyph(type, end);
        for (int slot = 0; slot < nyFixtureGlyphSet::HIGHLIGHT_START_SLOT; ++slot)
            if (glyph && glyphs.m_glyphs[slot] == glyph)
                return closed[slot];
        return false;
    };
    for (const bool closedPart : {true, false}) {
        for (const Item& item : m_built) {
            const nyV3d s = toDisplayFrame(item.start);
            const nyV3d e = toDisplayFrame(item.end);
            const QRgb color = 0xff000000u | QRgb(item.color);
            for (int end = 0; end < 2; ++end)
                if (const nyGlStl* glyph = glyphs.typeGlyph(item.type, end)) {
                    const nyMatrix4Float placed = glyphs.glyphMatrix(end, s, e);
                    // A mirroring placement would turn the triangles inwards.
                    const bool cullable = glyphClosed(item.type, end) && determinantMatrix4Float(placed) > 0.0f;
                    if (cullable == closedPart)
                        m_mesh.append(*glyph, size_t(std::max(glyph->m_vertexCount, 0)), placed,
                                      color);
                }
        }
        if (closedPart)
            m_mesh.endClosedPart();
    }
    for (const Item& item : m_built) {
        const nyV3d s = toDisplayFrame(item.start);
        const nyV3d e = toDisplayFrame(item.end);
        const QRgb color = 0xff000000u | QRgb(item.color);
        const float radius = nyFixtureGlyphSet::connectorRadius(item.type, m_scaleRatio);
        if (tube && radius > 0.0f) {
            // The tube builds its rings for the segment (as drawing it alone does) and is
            // copied under its placing matrix.
            tube->setSegment(s, e, radius, radius);
            m_mesh.append(*tube, 2 * size_t(std::max(tube->m_segmentCount, 0)), tube->m_modelMatrix,
                          color);
        }
    }
    m_mesh.end();
}

void nyFixtureBatch::draw(nyFixtureGlyphSet& glyphs, float boxScale)
{
    if (!upToDate(glyphs))
        build(glyphs);

    if (const nyGlGeo* look = lookOf(glyphs))
        m_mesh.draw(*look);

    // The rare highlight glyphs and wire boxes, over the glyphs.
    for (const Item& item : m_items)
        if (item.highlight || item.boxed)
            glyphs.drawMarks(item.type, item.start, item.end, item.highlight, item.boxed, boxScale);
}
