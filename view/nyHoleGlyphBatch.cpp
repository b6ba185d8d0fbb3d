/*
 * Collects each frame's cone glyphs, with their matrices and colours, and its wire boxes, then
 * draws them. When batching is allowed and every glyph can join the first glyph's look, the glyphs
 * are baked into one nyLitMeshBatch. That mesh is rebuilt only when upToDate finds a difference
 * from the snapshot in m_built; otherwise each glyph is drawn alone. begin clears only this
 * frame's lists, so the snapshot survives between frames and acts as the cache key.
 */
#include "view/nyHoleGlyphBatch.h"

#include "scene/nyGlCone.h"
#include "scene/nyGlLineBox.h"

#include <QColor>

#include <algorithm>

namespace {

// Shared by every batch in the process: setBatchAllowed switches all of them at once.
bool g_batchAllowed = true;

bool sameMatrix(const nyMatrix4Float& a, const nyMatrix4Float& b)
{
    // Exact float comparison: any change in any element forces a rebuild, and a NaN element never
    // compares equal.
    return std::equal(std::begin(a.m), std::end(a.m), std::begin(b.m));
}

bool samePoint(const nyV3d& a, const nyV3d& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

void nyHoleGlyphBatch::setBatchAllowed(bool allowed)
{
    g_batchAllowed = allowed;
}

bool nyHoleGlyphBatch::batchAllowed()
{
    return g_batchAllowed;
}

void nyHoleGlyphBatch::begin()
{
    m_items.clear();
    m_boxes.clear();
}

void nyHoleGlyphBatch::add(nyGlCone* glyph, const nyMatrix4Float& matrix, QRgb color)
{
    if (!glyph)
        return;
    // A null glyph is dropped silently. The shape is copied now so that a cone rebuilt at the same
    // address still fails the comparison.
    m_items.push_back(Item{glyph, matrix, color, glyph->m_base, glyph->m_tip, glyph->m_radius,
                           glyph->m_vertexCount, glyph->m_triangleCount});
}

void nyHoleGlyphBatch::addBox(const nyV3d& from, const nyV3d& to, float halfWidth)
{
    m_boxes.push_back(Box{from, to, halfWidth});
}

bool nyHoleGlyphBatch::upToDate() const
{
    // A build made in another GL context has unusable buffers, so it counts as stale.
    if (!m_hasBuild || !m_mesh.builtInCurrentContext() || m_items.size() != m_built.size())
        return false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item& a = m_items[i];
        const Item& b = m_built[i];
        // Compared in order: the same glyphs added in another order also trigger a rebuild.
        if (a.glyph != b.glyph || a.color != b.color || !sameMatrix(a.matrix, b.matrix) ||
            !samePoint(a.base, b.base) || !samePoint(a.tip, b.tip) || a.radius != b.radius ||
            a.vertexCount != b.vertexCount || a.triangleCount != b.triangleCount)
            return false;
    }
    return true;
}

void nyHoleGlyphBatch::build()
{
    // The snapshot is taken before building; it is what upToDate compares against next frame.
    m_built.assign(m_items.begin(), m_items.end());
    m_hasBuild = true;
    ++m_builds;
    size_t vertexTotal = 0;
    size_t indexTotal = 0;
    for (const Item& item : m_built) {
        // Negative counts count as zero, so begin reserves exactly the sum that append may fill.
        vertexTotal += size_t(std::max(item.vertexCount, 0));
        indexTotal += 3 * size_t(std::max(item.triangleCount, 0));
    }
    m_mesh.begin(vertexTotal, indexTotal);
    for (const Item& item : m_built)
        m_mesh.append(*item.glyph, size_t(std::max(item.vertexCount, 0)), item.matrix, item.color);
    m_mesh.end();
}

void nyHoleGlyphBatch::draw()
{
    if (!m_items.empty()) {
        // The first glyph's culling and specular colour stand for the whole mesh.
        const nyGlCone& look = *m_items.front().glyph;
        const bool joined = g_batchAllowed &&
                            std::all_of(m_items.begin(), m_items.end(), [&look](const Item& item) {
                                return nyLitMeshBatch::canJoin(*item.glyph, look);
                            });
        if (joined) {
            if (!upToDate())
                build();
            m_mesh.draw(look);
        } else {
            // The glyph's colour and model matrix are overwritten and stay that way after its
            // draw.
            for (const Item& item : m_items) {
                item.glyph->setColor(QColor::fromRgba(item.color));
                item.glyph->m_modelMatrix = item.matrix;
                item.glyph->draw();
            }
        }
    }
    for (const Box& box : m_boxes) {
        // A box whose setSegment returns false is skipped.
        nyGlLineBox lines;
        if (lines.setSegment(box.from, box.to, box.halfWidth)) {
            lines.setVertexColors(QColor(255, 255, 255));
            lines.draw();
        }
    }
}
