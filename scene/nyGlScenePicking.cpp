/*
 * Finds what a view ray or a screen rectangle points at in the scene: fixtures of the current
 * operation stage, hole glyphs and part meshes. Ray picks compare squared distances from the ray
 * origin and return the nearest hit, except that fixtures are tested first and the first fixture
 * hit wins outright. Rectangle selection maps window pixels into normalized device coordinates
 * from the camera's stored viewport sizes, then tests projected glyph vertices for holes or
 * projected fixture segments for the other groups. The file-local helpers resolve the current
 * stage, a fixture's drawn end points and the likeness rules that the "similar" queries use.
 */
#include "core/nyDisplayFrame.h"
#include "core/nyGeometry.h"
#include "scene/nyClampTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlCone.h"
#include "scene/nyGlScene.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"
#include "view/nyGlCamera.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Hole-glyph hits kept for the nearest-hit choice; later hits are dropped.
constexpr size_t MAX_HOLE_HITS = 16;

nyOperationStage* currentStageOf(const QVector<nyOperationStage*>& stages, int current)
{
    // A negative or too-large current index yields no stage, so every caller treats that case as
    // nothing to pick or select.
    if (current < 0 || current >= stages.size())
        return nullptr;
    return stages.at(current);
}

// The two end points (model frame) between which a fixture is drawn and picked: the hole's
// first entry and last exit for the kinds inserted into holes, else the fixture's own first
// entry and first exit. False when the hole or the points are missing.
bool fixtureEndPoints(const nyThroughConnectionTerm* term, const QVector<nyHoleTerm*>& holes,
                      nyV3d& a, nyV3d& b)
{
    if (term->isFastenerKind()) {
        const auto* fixture = dynamic_cast<const nyFixtureTerm*>(term);
        if (!fixture || fixture->holeIndex < 0 || fixture->holeIndex >= holes.size())
            return false;
        const nyHoleTerm* hole = holes.at(fixture->holeIndex);
        if (!hole || hole->posStart.isEmpty() || hole->posEnd.isEmpty())
            return false;
        a = hole->posStart.first();
        b = hole->posEnd.last();
        return true;
    }
    if (term->posStart.isEmpty() || term->posEnd.isEmpty())
        return false;
    a = term->posStart.first();
    b = term->posEnd.first();
    return true;
}

// An empty box gives 0, which makes the fixture end offset in pickHoleOrFixture 0 as well.
float boxDiagonal(const nyBoundingBox& box)
{
    if (box.isEmpty())
        return 0.0f;
    return length(nyV3d{box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ});
}

// Whether a fixture kind belongs to a selection group; any other mode takes every kind.
bool kindFitsGroup(const nyThroughConnectionTerm* term, int kind)
{
    switch (kind) {
    case SELECTION_MODE_FFE_GROUP:
        return term->isFastenerKind();
    case SELECTION_MODE_PROBE_GROUP:
        return term->type == FIXTURE_PROBE;
    case SELECTION_MODE_CLAMP_GROUP:
        return term->type == FIXTURE_CLAMP;
    default:
        return true;
    }
}

// R is the reference fastener; only the type, diameter, the two forces and rigidity are compared.
bool similarFastener(const nyFixtureTerm& r, const nyThroughConnectionTerm* term)
{
    const auto* f = dynamic_cast<const nyFixtureTerm*>(term);
    if (!f || f->type != r.type)
        return false;
    // Single-precision differences; one equal to the tolerance passes.
    return std::fabs(f->diameter - r.diameter) <= 0.0005f &&
           std::fabs(f->forceN - r.forceN) <= 0.005f && std::fabs(f->forceT - r.forceT) <= 0.005f &&
           std::fabs(f->rigidity - r.rigidity) <= 0.0005f;
}

// Forces are compared pairwise by index using only as many as F holds, so an F with fewer forces
// than R matches when those agree with R's first ones.
bool similarClamp(const nyClampTerm& r, const nyThroughConnectionTerm* term)
{
    const auto* f = dynamic_cast<const nyClampTerm*>(term);
    if (!f || f->type != FIXTURE_CLAMP)
        return false;
    // A force of F with no counterpart in R cannot agree with it.
    if (f->forces.size() > r.forces.size())
        return false;
    for (int k = 0; k < f->forces.size(); ++k)
        if (length(f->forces.at(k) - r.forces.at(k)) > 1e-5f)
            return false;
    return true;
}

} // namespace

// On success, index holds a hole position in m_holes or FIXTURE_PICK_BASE plus a fixture position
// in the stage; on failure it is left untouched.
bool nyGlScene::pickHoleOrFixture(const nyV3d& origin, const nyV3d& direction, int& index)
{
    nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage)
        return false;

    // Fixtures first: the first one hit in stage order wins, nearer or not.
    nyBoundingBox sceneBox;
    boundingBox(sceneBox);
    // The offset scales with the scene, e.g. a diagonal of 200 gives 0.002, so degenerate fixtures
    // get an axis that is visible but small.
    const float offset = boxDiagonal(sceneBox) * 1e-5f;
    for (int i = 0; i < stage->fixtureCount(); ++i) {
        const nyThroughConnectionTerm* term = stage->fixture(i);
        nyV3d a, b;
        if (!term || !fixtureEndPoints(term, m_holes, a, b))
            continue;
        // Coincident ends give the glyphs no axis: pull the far end out along the normal.
        if (lengthSquared(b - a) < 1e-6f)
            b = a + term->normal * offset;
        if (m_glyphs.pick(origin, direction, term->type, a, b, sceneBox)) {
            // The base offset keeps fixture results apart from hole indices, which start at 0.
            index = FIXTURE_PICK_BASE + i;
            return true;
        }
    }

    // Holes next: the first 16 glyph hits compete for the nearest.
    struct Hit
    {
        nyV3d point;
        int hole;
    };
    std::vector<Hit> hits;
    hits.reserve(MAX_HOLE_HITS);
    for (int u = 0; u < m_holes.size(); ++u) {
        nyHoleTerm* hole = m_holes.at(u);
        if (!hole)
            continue;
        // Only glyphs that have both a cone and a stored matrix, up to the hole's part count, are
        // tested.
        const int glyphCount =
            std::min({hole->partCount(), int(hole->glyphs.size()), hole->glyphMatrices.size()});
        // The cap is shared by all holes: once 16 hits are stored, later holes are still visited
        // but add nothing.
        for (int k = 0; k < glyphCount && hits.size() < MAX_HOLE_HITS; ++k) {
            nyGlCone* glyph = hole->glyphs.at(k);
            if (!glyph)
                continue;
            // Each glyph is given the hole's stored matrix for part k before it is tested.
            glyph->m_modelMatrix = hole->glyphMatrices.at(k);
            nyV3d point;
            if (glyph->pick(origin, direction, point, nullptr))
                hits.push_back(Hit{point, u});
        }
    }

    // The search starts above every float distance, so a stored hit is always chosen.
    int chosen = -1;
    float best = 3.4e38f;
    for (const Hit& hit : hits) {
        // Squared distances keep the same order as distances, so no square root is needed.
        const float distance = lengthSquared(hit.point - origin);
        if (distance < best) {
            best = distance;
            chosen = hit.hole;
        }
    }
    if (chosen < 0)
        return false;
    index = chosen;
    return true;
}

bool nyGlScene::pickPart(const nyV3d& origin, const nyV3d& direction, nyV3d& point, int& part,
                         nyV3d* normal)
{
    float best = 3.4e38f;
    bool found = false;
    nyV3d bestPoint{0.0f, 0.0f, 0.0f};
    nyV3d bestNormal{0.0f, 0.0f, 0.0f};
    // The part count is clamped to MAX_PARTS so that m_partMeshes and m_partVisible are never read
    // past their size.
    const int partCount = std::min(m_project.partCount, int(MAX_PARTS));
    for (int i = 0; i < partCount; ++i) {
        nyGlStl* mesh = m_partMeshes[i];
        if (!mesh || !m_partVisible[i])
            continue;
        nyV3d hit;
        nyGlPickTriangle* triangle = nullptr;
        if (!mesh->pick(origin, direction, hit, &triangle))
            continue;
        const float distance = lengthSquared(hit - origin);
        if (distance < best) {
            best = distance;
            part = i;
            found = true;
            bestPoint = hit;
            // A hit with no triangle reported gets a zero normal.
            bestNormal = triangle ? triangle->normal : nyV3d{0.0f, 0.0f, 0.0f};
        }
    }
    if (!found)
        return false;
    // Hits are compared in the display frame and converted to the model frame only once, for the
    // winner.
    point = toModelFrame(bestPoint);
    if (normal)
        *normal = toModelFrame(bestNormal);
    return true;
}

// Always returns true; an empty indices list means nothing was selected, including for a
// zero-sized viewport or an unsupported selection mode.
bool nyGlScene::selectInRectangle(float x1, float y1, float x2, float y2, const nyGlCamera& camera,
                                  QList<int>& indices)
{
    indices.clear();
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const float minY = std::min(y1, y2), maxY = std::max(y1, y2);

    // The view's viewport starts at the window's corner; its size and the window height are
    // the camera's, so no GL context is needed.
    const double x0 = 0.0, y0 = 0.0;
    const double w = camera.m_viewportWidth, h = camera.m_viewportHeight;
    const double windowHeight = camera.m_windowHeight;
    if (w <= 0.0 || h <= 0.0)
        return true;
    // Example: with a width of 800, x = 200 maps to 200 * 2 / 800 - 1 = -0.5.
    auto ndcX = [&](float x) { return static_cast<float>((x - x0) * 2.0 / w - 1.0); };
    auto ndcY = [&](float y) {
        // Example: with a window height and viewport height of 600, y = 150 maps to (150 - 600) *
        // -2 / 600 - 1 = 0.5, so smaller window y gives larger NDC y.
        return static_cast<float>((y0 + y - windowHeight) * -2.0 / h - 1.0);
    };
    const float left = ndcX(minX), right = ndcX(maxX);
    const float top = ndcY(minY), bottom = ndcY(maxY); // window y grows downwards

    // A hole is chosen when any projected vertex of any of its glyphs lies strictly inside the
    // rectangle.
    if (m_selectionMode == SELECTION_MODE_HOLE_GROUP) {
        if (!m_kindVisible[FIXTURE_HOLE])
            return true;
        std::vector<float> projected;
        for (int u = 0; u < m_holes.size(); ++u) {
            const nyHoleTerm* hole = m_holes.at(u);
            if (!hole)
                continue;
            const int glyphCount = std::min(int(hole->glyphs.size()), hole->glyphMatrices.size());
            bool inside = false;
            for (int k = 0; k < glyphCount && !inside; ++k) {
                const nyGlCone* glyph = hole->glyphs.at(k);
                // Vertices are stored as three floats each; a buffer too short for m_vertexCount
                // vertices is skipped instead of being read past its end.
                if (!glyph || glyph->m_vertexCount <= 0 ||
                    glyph->m_vertices.size() < 3 * size_t(glyph->m_vertexCount))
                    continue;
                // Each vertex projects to an x, y pair, so the buffer holds two floats per vertex
                // and is reused across glyphs.
                projected.assign(2 * size_t(glyph->m_vertexCount), 0.0f);
                camera.projectPointsTransformed(hole->glyphMatrices.at(k).m,
                                                glyph->m_vertices.data(), glyph->m_vertexCount,
                                                projected.data());
                for (int v = 0; v < glyph->m_vertexCount && !inside; ++v) {
                    const float px = projected[2 * size_t(v)];
                    const float py = projected[2 * size_t(v) + 1];
                    inside = left < px && px < right && bottom < py && py < top;
                }
            }
            if (inside)
                indices.append(u);
        }
        return true;
    }

    int kind = -1;
    switch (m_selectionMode) {
    case SELECTION_MODE_FFE_GROUP:
    case SELECTION_MODE_PROBE_GROUP:
    case SELECTION_MODE_CLAMP_GROUP:
        // The selection mode value doubles as the kind tested by kindFitsGroup.
        kind = m_selectionMode;
        break;
    default:
        return true;
    }
    nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage)
        return true;
    // The bounds are ordered again so that the segment test gets min below max whatever the NDC
    // signs.
    const float rectMin[2] = {std::min(left, right), std::min(top, bottom)};
    const float rectMax[2] = {std::max(left, right), std::max(top, bottom)};
    for (int i = 0; i < stage->fixtureCount(); ++i) {
        const nyThroughConnectionTerm* term = stage->fixture(i);
        if (!term || !kindFitsGroup(term, kind) || term->type < 0 ||
            term->type >= FIXTURE_TYPE_COUNT || !m_kindVisible[term->type])
            continue;
        nyV3d a, b;
        if (!fixtureEndPoints(term, m_holes, a, b))
            continue;
        // The end points are in the model frame and are moved to the display frame before
        // projection, the frame the camera projects from.
        const nyV3d ends[2] = {toDisplayFrame(a), toDisplayFrame(b)};
        const float points[6] = {ends[0].x, ends[0].y, ends[0].z, ends[1].x, ends[1].y, ends[1].z};
        float projected[4];
        camera.projectPoints(points, 2, projected);
        // A fixture counts as inside when its projected segment crosses or lies within the
        // rectangle, even if neither end is inside.
        if (segmentIntersectsRect2d(projected, projected + 2, rectMin, rectMax))
            indices.append(i);
    }
    return true;
}

QList<nyHoleTerm*> nyGlScene::selectedHoles() const
{
    QList<nyHoleTerm*> holes;
    for (nyHoleTerm* hole : m_holes)
        if (hole && hole->selected)
            holes.append(hole);
    return holes;
}

QList<nyThroughConnectionTerm*> nyGlScene::selectedFixturesOfKind(int kind) const
{
    QList<nyThroughConnectionTerm*> fixtures;
    const nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage)
        return fixtures;
    // This walks stage->terms(), not fixture(i); a kind outside the three groups returns every
    // selected term.
    for (nyThroughConnectionTerm* term : stage->terms())
        if (term && term->selected && kindFitsGroup(term, kind))
            fixtures.append(term);
    return fixtures;
}

// The list is appended to, not cleared, and includes hole i itself; an invalid or null i adds
// nothing and still returns true.
bool nyGlScene::holesOfSameSize(int i, QList<int>& list) const
{
    if (i < 0 || i >= m_holes.size() || !m_holes.at(i))
        return true;
    const float size = m_holes.at(i)->size;
    for (int u = 0; u < m_holes.size(); ++u)
        if (m_holes.at(u) && double(std::fabs(m_holes.at(u)->size - size)) <= 1e-5)
            list.append(u);
    return true;
}

bool nyGlScene::similarFixtures(int i, QList<int>& list) const
{
    // Unlike holesOfSameSize, the list is cleared first, so invalid input leaves it empty.
    list.clear();
    const nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage || i < 0 || i >= stage->fixtureCount() || !stage->fixture(i))
        return true;
    const nyThroughConnectionTerm* reference = stage->fixture(i);
    const auto* fastener =
        reference->isFastenerKind() ? dynamic_cast<const nyFixtureTerm*>(reference) : nullptr;
    const auto* clamp =
        reference->type == FIXTURE_CLAMP ? dynamic_cast<const nyClampTerm*>(reference) : nullptr;
    for (int k = 0; k < stage->fixtureCount(); ++k) {
        const nyThroughConnectionTerm* term = stage->fixture(k);
        if (!term)
            continue;
        bool similar = false;
        // A probe reference matches every probe; a reference that is neither probe, castable
        // fastener nor castable clamp matches nothing, not even itself.
        if (reference->type == FIXTURE_PROBE)
            similar = term->type == FIXTURE_PROBE;
        else if (fastener)
            similar = similarFastener(*fastener, term);
        else if (clamp)
            similar = similarClamp(*clamp, term);
        if (similar)
            list.append(k);
    }
    return true;
}
