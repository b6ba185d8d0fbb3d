// Result colouring: the junction areas of the parts painted by the displayed result quantity,
// the fixtures' result values, hole colouring by eccentricity, result vectors and the legend.

#include "scene/nyGlScene.h"

#include "core/nyAppServices.h"
#include "core/nyColorScale.h"
#include "core/nyDisplayFrame.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyClampTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlArrow.h"
#include "scene/nyGlCone.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"
#include "view/nyGlCamera.h"
#include "view/nyGlWidget.h"
#include "view/nySceneDrawRules.h"

#include <GL/gl.h>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

// Narrowest colouring range of result values and of hole values.
constexpr float resultRangeFloor = 1e-4f;
// Used by holeColorRange both as the upper end when no hole yields a value and as the smallest
// span allowed between its ends.
constexpr float holeRangeFloor = 1e-5f;

// The top byte is taken as alpha, so callers must pass the full ARGB value, not just RGB.
QColor toColor(quint32 argb)
{
    return QColor::fromRgba(argb);
}

// The current net of the model; null without one.
const nyCalcNet* currentNetOf(const nyNetScene* model)
{
    return model && model->m_multinet ? model->m_multinet->currentNet() : nullptr;
}

// Tangential part of a node's displacement; zero for a missing node (a fixed part).
nyV3d tangentialDisplacement(const nyNetScene& model, int node)
{
    if (node < 0 || node >= model.m_netNodes.size())
        return nyV3d{0.0f, 0.0f, 0.0f};
    return model.m_netNodes.at(node).tangentialDisplacement();
}

// The two net nodes of pair i of a stack, the one on part t first.
void pairNodes(const nyComplexNode& stack, int i, int t, int& node1, int& node2)
{
    // Pair i spans stack positions i and i+1. With m_parts [5, 7] and t = 7 the nodes are swapped,
    // so node1 becomes nodeAt(1), the node on part 7.
    node1 = stack.nodeAt(i);
    node2 = stack.nodeAt(i + 1);
    if (stack.m_parts.value(i, -1) != t)
        std::swap(node1, node2);
}

// The hole value of the colour-by mode between stack position pair i (node 1 on part t) of a
// hole; false when the hole is skipped (no installed fixture for the tangential gap).
bool holeValue(const nyNetScene& model, const nyHoleTerm& hole, const nyComplexNode& stack, int i,
               int t, int colorBy, float& h)
{
    const float eccentricity = length(hole.shift);
    // Mode 0 is the residual gap, the hole's shift less the two parts' relative tangential slip;
    // mode 1 the eccentricity alone; mode 2 the clearance left, e.g. size 6.0, diameter 5.8 and
    // eccentricity 0.05 give 0.15. Any other mode is skipped.
    switch (colorBy) {
    case 0: {
        int node1, node2;
        pairNodes(stack, i, t, node1, node2);
        const nyV3d slip =
            tangentialDisplacement(model, node1) - tangentialDisplacement(model, node2);
        h = length(hole.shift - slip);
        return true;
    }
    case 1:
        h = eccentricity;
        return true;
    case 2:
        if (!hole.installedFixture)
            return false;
        h = hole.size - hole.installedFixture->diameter - eccentricity;
        return true;
    default:
        return false;
    }
}

// The stack of a hole on net c; null when it has none there.
const nyComplexNode* holeStack(const nyNetScene& model, const nyHoleTerm& hole, int c)
{
    // netComplexNodes maps a net index to an index into the model's stack list; -1 or an
    // out-of-range index means no stack.
    const int k = hole.netComplexNodes.value(c, -1);
    if (k < 0 || k >= model.m_complexNodes.size())
        return nullptr;
    return &model.m_complexNodes.at(k);
}

// The bits of a display point, so that equal corners of neighbouring triangles share one
// net lookup.
struct PointKey
{
    // Keys compare raw float bits, so only bit-identical coordinates share a cache entry; 0.0 and
    // -0.0 get separate lookups, each still correct.
    quint32 x, y, z;
    bool operator==(const PointKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PointKeyHash
{
    size_t operator()(const PointKey& k) const
    {
        return (size_t(k.x) * 73856093u) ^ (size_t(k.y) * 19349663u) ^ (size_t(k.z) * 83492791u);
    }
};

PointKey keyOf(const float* xyz)
{
    PointKey k;
    // memcpy copies each float's bits into an integer without breaking strict aliasing rules.
    std::memcpy(&k.x, &xyz[0], 4);
    std::memcpy(&k.y, &xyz[1], 4);
    std::memcpy(&k.z, &xyz[2], 4);
    return k;
}

// A net value looked up at a point, or none when no net holds the point.
struct CachedValue
{
    // A miss is cached too (found false), so a corner no net holds is not searched again for the
    // next triangle.
    bool found;
    float value;
};

} // namespace

// Duplicates are ignored, so m_shownPartnerCount counts distinct (part, partner) entries over all
// parts.
void nyGlScene::addShownPartner(int part, int partner)
{
    if (part < 0 || part >= MAX_PARTS)
        return;
    QVector<qint32>& list = m_shownPartners[part].partners;
    if (list.contains(partner))
        return;
    list.append(partner);
    ++m_shownPartnerCount;
}

// Removing a partner resets the part's second surface to its plain colour; the remaining partners'
// colours come back only with a later paint.
bool nyGlScene::removeShownPartner(int part, int partner)
{
    if (part < 0 || part >= MAX_PARTS)
        return false;
    QVector<qint32>& list = m_shownPartners[part].partners;
    const int at = list.indexOf(partner);
    if (at < 0)
        return false;
    list.remove(at);
    --m_shownPartnerCount;
    if (nyGlStl* mesh = m_partMeshes[part])
        mesh->setSecondSurfaceColor(QColor::fromRgb(m_partColors[part]));
    return true;
}

// Only meshes with second-surface colours are reset; the others have nothing to recolour.
void nyGlScene::resetPartColors()
{
    for (int i = 0; i < MAX_PARTS; ++i)
        if (m_partMeshes[i] && !m_partMeshes[i]->m_secondColors.empty())
            m_partMeshes[i]->setSecondSurfaceColor(QColor::fromRgb(m_partColors[i]));
}

// Before any check lo, hi and bound are 0, resultRangeFloor and 0, which is what callers get on
// false (not a net scene, or quantity out of range). Range mode 0 takes the net-wide extremes of
// the quantity, mode 1 the part-pair extremes, any other mode the user's per-quantity limits;
// widenRange is then given resultRangeFloor as the narrowest span.
bool nyGlScene::resultRange(int quantity, float& lo, float& hi, float& bound) const
{
    lo = 0.0f;
    hi = resultRangeFloor;
    bound = 0.0f;
    const auto* model = dynamic_cast<const nyNetScene*>(this);
    if (!model || quantity < 0 || quantity >= RESULT_QUANTITY_COUNT)
        return false;
    bound = m_userBound[quantity];
    switch (m_rangeMode) {
    case 0:
        lo = model->minNetValue(quantity);
        hi = model->maxNetValue(quantity);
        break;
    case 1:
        // The part-pair extremes are those of the displayed quantity.
        lo = model->minPartPairValue();
        hi = model->maxPartPairValue();
        break;
    default:
        lo = m_userMin[quantity];
        hi = m_userMax[quantity];
        break;
    }
    nySceneDrawRules::widenRange(lo, hi, resultRangeFloor);
    return true;
}

bool nyGlScene::paintPartResults(int part, const QVector<qint32>& partners)
{
    if (part < 0 || part >= std::min(m_project.partCount, int(MAX_PARTS)))
        return false;
    nyGlStl* mesh = m_partMeshes[part];
    const auto* model = dynamic_cast<const nyNetScene*>(this);
    // A non-zero texture mode colours each junction vertex by its result value; mode 0 paints the
    // whole second surface in the part's plain colour.
    if (m_textureMode != 0) {
        float lo, hi, bound;
        const int q = m_resultQuantity;
        if (mesh && model && resultRange(q, lo, hi, bound)) {
            // values counts floats, three per vertex; the triangle count is clamped to the
            // triangles the index array really holds, e.g. 100 claimed with 240 indices gives 80.
            const size_t values = 3 * size_t(std::max(mesh->m_secondVertexCount, 0));
            const int triangles = std::min<qint64>(std::max(mesh->m_secondTriangleCount, 0),
                                                   qint64(mesh->m_secondTriangles.size() / 3));
            // If either array is short, no vertex is recoloured and the old colours stay.
            if (mesh->m_secondVertices.size() >= values && mesh->m_secondColors.size() >= values) {
                // Neighbouring triangles repeat their shared corners: each point is looked up
                // once, with the same answer it would give every time.
                std::unordered_map<PointKey, CachedValue, PointKeyHash> looked;
                looked.reserve(size_t(triangles));
                for (int t = 0; t < triangles; ++t) {
                    float rgb[9];
                    bool complete = true;
                    // A triangle is coloured only when all three corners have a value; its colours
                    // are collected in rgb first, so a failed corner leaves none of them written.
                    // A shared vertex can still take its colour from another, complete triangle.
                    for (int c = 0; c < 3 && complete; ++c) {
                        const int vertex = mesh->m_secondTriangles[3 * size_t(t) + c];
                        // An index outside the vertex array makes the triangle incomplete rather
                        // than reading past the array.
                        if (vertex < 0 || 3 * size_t(vertex) >= values) {
                            complete = false;
                            break;
                        }
                        const float* xyz = &mesh->m_secondVertices[3 * size_t(vertex)];
                        const PointKey key = keyOf(xyz);
                        auto at = looked.find(key);
                        if (at == looked.end()) {
                            // The vertex is in the display frame; it is turned back to the model
                            // frame before the net lookup.
                            const nyV3d point = toModelFrame(nyV3d{xyz[0], xyz[1], xyz[2]});
                            // The part's mesh map covers the corners of the main surface only,
                            // so a junction vertex is located by the search around its nearest
                            // node.
                            CachedValue found{false, 0.0f};
                            found.found =
                                model->netValueAtPoint(part, partners, point, q, found.value, -1);
                            at = looked.emplace(key, found).first;
                        }
                        if (!at->second.found) {
                            complete = false;
                            break;
                        }
                        const float v = at->second.value;
                        const QColor color =
                            toColor(nySceneDrawRules::resultColor(v, lo, hi, bound, m_textureMode));
                        rgb[3 * c] = float(color.redF());
                        rgb[3 * c + 1] = float(color.greenF());
                        rgb[3 * c + 2] = float(color.blueF());
                    }
                    if (!complete)
                        continue;
                    // The same vertex may be written by several triangles; since each lookup is
                    // cached by point, every write gives it the same colour.
                    for (int c = 0; c < 3; ++c) {
                        const size_t at = 3 * size_t(mesh->m_secondTriangles[3 * size_t(t) + c]);
                        mesh->m_secondColors[at] = rgb[3 * c];
                        mesh->m_secondColors[at + 1] = rgb[3 * c + 1];
                        mesh->m_secondColors[at + 2] = rgb[3 * c + 2];
                    }
                }
            }
        }
    } else if (mesh && mesh->m_secondVertexCount > 0) {
        mesh->setSecondSurfaceColor(QColor::fromRgb(m_partColors[part]));
    }
    // Fixture result values are refreshed in both texture modes.
    fixtureValuesOnPart(part, partners);

    // The texture is sent again with the view's context current; a texture not yet sent
    // goes with its first draw anyway.
    if (mesh && mesh->isTextured() && mesh->m_texture.m_name >= 0 && m_view && m_view->isValid()) {
        const nyGlTextureImage& texture = mesh->m_texture;
        // Updating the texture's pixels needs the view's GL context current, hence makeCurrent
        // before binding.
        m_view->makeCurrent();
        glBindTexture(GL_TEXTURE_2D, GLuint(texture.m_name));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.m_width, texture.m_height,
                        GLenum(texture.m_format), GL_UNSIGNED_BYTE, texture.m_pixels.data());
    }
    return true;
}

void nyGlScene::repaintPartResults()
{
    // Only parts with at least one shown partner are repainted; the probe tree refresh is then
    // requested by name.
    for (int i = 0; i < std::min(m_project.partCount, int(MAX_PARTS)); ++i)
        if (!m_shownPartners[i].partners.isEmpty())
            paintPartResults(i, m_shownPartners[i].partners);
    nyAppServices::instance().refreshTree(QStringLiteral("fillProbeTree"));
}

// Stores the displayed quantity, read between the part and its partners, into every fixture of the
// current stage that touches the part. Without a current net, net index 0 is used.
void nyGlScene::fixtureValuesOnPart(int part, const QVector<qint32>& partners)
{
    const auto* model = dynamic_cast<const nyNetScene*>(this);
    if (!model || m_currentStage < 0 || m_currentStage >= m_stages.size() ||
        !m_stages[m_currentStage])
        return;
    const nyCalcNet* net = currentNetOf(model);
    const int c = net ? net->m_index : 0;
    const int q = m_resultQuantity;
    for (nyThroughConnectionTerm* fixture : m_stages[m_currentStage]->terms()) {
        if (!fixture)
            continue;
        // e is the part's slot in the fixture's part list; it picks the matching start position
        // for the point lookup below.
        const int e = fixture->partIndices.indexOf(part);
        if (e < 0)
            continue;
        bool found = false;
        float v = 0.0f;
        if (fixture->type == FIXTURE_CLAMP || fixture->type == FIXTURE_PROBE) {
            // A clamp or probe keeps, per net, the net node it stands on.
            const int node = fixture->netComplexNodes.value(c, -1);
            if (node >= 0 && node < model->m_netNodes.size()) {
                // The first stack of that node lying on net c gives the value; the rest are not
                // read.
                for (const qint32 k : model->m_netNodes.at(node).m_complexNodes) {
                    if (k < 0 || k >= model->m_complexNodes.size())
                        continue;
                    const nyComplexNode& stack = model->m_complexNodes.at(k);
                    if (stack.m_net && stack.m_net->m_index == c) {
                        v = stack.valueBetweenParts(part, partners, q);
                        found = true;
                        break;
                    }
                }
            }
        }
        // Without a stack value, the net is searched at the fixture's start position on this part,
        // or at its pivot when posStart has no entry e.
        if (!found) {
            const nyV3d point = fixture->posStart.value(e, fixture->pivotPosition);
            model->netValueAtPoint(part, partners, point, q, v, -1);
        }
        // Each fixture type keeps its value in a different field; the dynamic_cast leaves a
        // fixture untouched when its class does not match its type.
        switch (fixture->type) {
        case FIXTURE_RIVET:
        case FIXTURE_FASTENER:
        case FIXTURE_DRILL:
            if (auto* inHole = dynamic_cast<nyFixtureTerm*>(fixture))
                inHole->pressure = v;
            break;
        case FIXTURE_CLAMP:
            if (auto* clamp = dynamic_cast<nyClampTerm*>(fixture))
                clamp->result = v;
            break;
        case FIXTURE_PROBE:
            if (auto* probe = dynamic_cast<nyProbeTerm*>(fixture))
                probe->result = v;
            break;
        default:
            break;
        }
    }
}

std::pair<float, float> nyGlScene::holeColorRange() const
{
    const auto* model = dynamic_cast<const nyNetScene*>(this);
    const nyCalcNet* net = currentNetOf(model);
    // lo and hi start at the extreme sentinels, so when no hole yields a value lo stays above hi
    // and the range falls back to 0 to holeRangeFloor.
    float lo = nyHighestValue, hi = nyLowestValue;
    // Only modes 0 to 2 yield values; other modes get the fallback range.
    if (net && m_holeColorMode >= 0 && m_holeColorMode <= 2) {
        for (const nyHoleTerm* hole : m_holes) {
            const nyComplexNode* stack = hole ? holeStack(*model, *hole, net->m_index) : nullptr;
            if (!stack)
                continue;
            for (const qint32 t : stack->m_parts) {
                if (t < 0 || t >= MAX_PARTS || m_shownPartners[t].partners.isEmpty())
                    continue;
                // Only the part's first shown partner picks the stack pair.
                const int i = stack->pairIndexBetweenParts(t, m_shownPartners[t].partners.first());
                float h;
                if (i < 0 || !holeValue(*model, *hole, *stack, i, t, m_holeColorMode, h))
                    continue;
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
        }
    }
    if (lo > hi)
        return {0.0f, holeRangeFloor};
    // A span under the floor is widened: lo 0.2 and hi 0.200003 give hi 0.20001, which keeps later
    // divisions by hi - lo finite.
    if (std::fabs(hi - lo) < holeRangeFloor)
        hi = lo + holeRangeFloor;
    return {lo, hi};
}

// Mode 3 turns hole colouring off. The legend is painted with three decimals even when result
// vectors are shown; only the cone glyphs are skipped then.
void nyGlScene::drawHoleColoring()
{
    if (m_holeColorMode == 3)
        return;
    const std::pair<float, float> range = holeColorRange();
    paintLegend(range.first, range.second, 3);
    if (m_view && m_view->m_vectors)
        return;
    const auto* model = dynamic_cast<const nyNetScene*>(this);
    const nyCalcNet* net = currentNetOf(model);
    if (!net)
        return;
    const float lo = range.first, hi = range.second;
    for (nyHoleTerm* hole : qAsConst(m_holes)) {
        const nyComplexNode* stack = hole ? holeStack(*model, *hole, net->m_index) : nullptr;
        if (!stack)
            continue;
        // Position i indexes the stack's parts, the hole's glyphs and its glyph matrices alike.
        for (int i = 0; i < hole->partCount(); ++i) {
            const int t = stack->m_parts.value(i, -1);
            if (t < 0 || t >= MAX_PARTS || m_shownPartners[t].partners.isEmpty())
                continue;
            const int pair = stack->pairIndexBetweenParts(t, m_shownPartners[t].partners.first());
            float h;
            if (pair < 0 || !holeValue(*model, *hole, *stack, pair, t, m_holeColorMode, h))
                continue;
            int node1, node2;
            pairNodes(*stack, pair, t, node1, node2);
            // node1 is the pair's node on part t; its position anchors the glyph and its part must
            // be visible.
            if (node1 < 0 || node1 >= model->m_netNodes.size())
                continue;
            const nyNetNode& node = model->m_netNodes.at(node1);
            if (node.m_part < 0 || node.m_part >= MAX_PARTS || !m_partVisible[node.m_part])
                continue;
            nyGlCone* glyph = hole->glyphs.value(i, nullptr);
            if (!glyph || i >= hole->glyphMatrices.size())
                continue;
            // The glyph keeps its orientation and stands half a unit out along the normal
            // (display frame), over the part surface.
            const nyV3d at = toDisplayFrame(node.m_position) + hole->normal * 0.5f;
            glyph->m_modelMatrix = hole->glyphMatrices[i];
            // Elements 12 to 14 are the translation column of the column-major matrix, so only the
            // position changes.
            glyph->m_modelMatrix.m[12] = at.x;
            glyph->m_modelMatrix.m[13] = at.y;
            glyph->m_modelMatrix.m[14] = at.z;
            // holeColorRange keeps hi - lo at least holeRangeFloor, so the fraction is finite;
            // alpha 120 makes the cone translucent.
            QColor color = toColor(scaleColor((h - lo) / (hi - lo)));
            color.setAlpha(120);
            glyph->setColor(color);
            glyph->draw();
        }
    }
}

// Draws one window-space arrow per computed node of the current net on a visible part, pointing
// along the displayed quantity's vector and coloured by its size on the result or hole colour
// range.
void nyGlScene::drawResultVectors()
{
    const auto* model = dynamic_cast<const nyNetScene*>(this);
    const nyCalcNet* net = currentNetOf(model);
    if (!net || !m_view)
        return;
    const int q = m_resultQuantity;
    float lo, hi, bound;
    // If resultRange returns false, its defaults 0 and resultRangeFloor are used.
    resultRange(q, lo, hi, bound);
    if (m_holeColorMode == 0 || m_holeColorMode == 1) {
        const std::pair<float, float> range = holeColorRange();
        lo = range.first;
        hi = range.second;
    }
    const nyGlCamera& camera = m_view->camera();
    const nyViewport viewport = camera.viewport();
    nyGlArrow arrow(nyGlGeo::DRAW_EDGES);
    if (!arrow.allocate(4, 0, 3, false))
        return;
    arrow.m_lineWidth = m_vectorWidth;
    const QVector<nyNetNode> nodes = net->computedNodes();
    for (const nyNetNode& node : nodes) {
        if (node.m_part < 0 || node.m_part >= MAX_PARTS || !m_partVisible[node.m_part])
            continue;
        // In a 3D model, quantities 2 and 10 are drawn only at 3D nodes.
        if (model->m_threeD && !node.m_is3D && (q == 2 || q == 10))
            continue;
        const QVector<qint32>& partners = m_shownPartners[node.m_part].partners;
        const nyV3d d = node.m_displacement, n = node.m_normal, f = node.m_force;
        const int first = node.m_complexNodes.value(0, -1);
        const nyComplexNode* stack = first >= 0 && first < model->m_complexNodes.size()
                                         ? &model->m_complexNodes.at(first)
                                         : nullptr;
        nyV3d D{0.0f, 0.0f, 0.0f};
        float N = 0.0f;
        // Each quantity gives a direction D and a signed size N: 3 to 5 a displacement component
        // along an axis, 6 the normal displacement, 7 the whole displacement, 8 its tangential
        // part, 10 and 11 the tangential and normal force. Other quantities leave N at 0 and the
        // node is skipped.
        switch (q) {
        case 2:
            if (stack)
                D = stack->tangentialSlip(node.m_part, partners);
            N = length(D);
            break;
        case 3:
            N = d.x;
            D = nyV3d{N, 0.0f, 0.0f};
            break;
        case 4:
            N = d.y;
            D = nyV3d{0.0f, N, 0.0f};
            break;
        case 5:
            N = d.z;
            D = nyV3d{0.0f, 0.0f, N};
            break;
        case 6:
            N = dot(n, d);
            D = n * N;
            break;
        case 7:
            D = d;
            N = length(d);
            break;
        case 8:
            D = d - n * dot(n, d);
            N = length(D);
            break;
        case 10:
            D = f - n * dot(n, f);
            N = length(D);
            break;
        case 11:
            D = n * dot(n, f);
            N = length(D);
            break;
        default:
            break;
        }
        // In hole modes 0 and 1, a node whose first stack belongs to a hole shows the hole's
        // residual gap or its shift instead.
        if ((m_holeColorMode == 0 || m_holeColorMode == 1) && stack) {
            if (const nyHoleTerm* hole = holeOfComplexNode(first)) {
                D = m_holeColorMode == 0 ? hole->shift - stack->tangentialSlip(node.m_part, partners)
                                         : hole->shift;
                N = length(D);
            }
        }
        // Written as a negated test so that a NaN size is skipped too.
        if (!(std::fabs(N) >= 1e-10f))
            continue;
        // A negative N, possible for quantities 3 to 6, clamps to the bottom colour; e.g. N 0.5 on
        // lo 0, hi 2 gives 0.25.
        float x = (N - lo) / (hi - lo);
        x = std::min(std::max(x, 0.0f), 1.0f);
        const float size = length(D);
        // D becomes a unit vector, so every arrow is 40 model units long and only its colour shows
        // the size.
        if (size > 0.0f)
            D = D * (1.0f / size);
        const nyV3d start = toDisplayFrame(node.m_position);
        const nyV3d end = toDisplayFrame(node.m_position + D * 40.0f);
        const float points[6] = {start.x, start.y, start.z, end.x, end.y, end.z};
        float ndc[4];
        // The two 3D points give two NDC x, y pairs, turned into window coordinates for the
        // arrow's ends.
        camera.projectPoints(points, 2, ndc);
        camera.ndcToWindowPoint(ndc[0], ndc[1], viewport, arrow.m_start[0], arrow.m_start[1]);
        camera.ndcToWindowPoint(ndc[2], ndc[3], viewport, arrow.m_end[0], arrow.m_end[1]);
        arrow.m_color = toColor(scaleColor(x));
        if (arrow.build())
            arrow.draw();
    }
}

// Writes six values on the legend image, from hi at the top (k = 0) down to lo, 63 px apart: lo 0
// and hi 1 with 3 decimals give 1.000, 0.800 down to 0.000. A missing image draws nothing.
void nyGlScene::paintLegend(float lo, float hi, int decimals)
{
    QImage image(QStringLiteral(":/gapcolor_vert.png"));
    if (image.isNull())
        return;
    image = image.convertToFormat(QImage::Format_ARGB32);
    {
        QPainter painter(&image);
        painter.setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
        painter.setPen(QColor::fromRgb(m_fontColor));
        for (int k = 0; k <= 5; ++k) {
            const double value = double(lo) + (5 - k) * (double(hi) - double(lo)) / 5.0;
            painter.drawText(32, 19 + 63 * k, QString::number(value, 'f', decimals));
        }
    }
    if (m_legendImageLabel) {
        m_legendImageLabel->setPixmap(QPixmap::fromImage(image));
        m_legendImageLabel->show();
    }
    // The text legend is hidden so only the image legend shows.
    if (m_legendTextLabel)
        m_legendTextLabel->hide();
}
