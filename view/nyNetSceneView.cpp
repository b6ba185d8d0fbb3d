// The project model's view geometry: coordinate grid, test-view markers and the markers of
// nets, projected points and stencils.

#include "scene/nyNetScene.h"

#include "core/nyNumberText.h"
#include "core/nyDisplayFrame.h"
#include "core/nyTextFile.h"
#include "fem/nyPointProjector.h"
#include "gaps/nyGapStencil.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlGeoLine.h"
#include "scene/nyGlSphere.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"
#include "view/nyMarkerBatch.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <cstring>

namespace {

// Tubes of the grid and the test lines: 8 sides.
constexpr int TUBE_SIDES = 8;

// A line of the test view from start to end (display frame): red with flag 0, blue with 1.
nyGlGeoLine* makeTestLine(const nyV3d& start, const nyV3d& end, float radius, int flag)
{
    // The flag is stored on the line before the tube is built and coloured: 0 for red, 1 for blue.
    auto* line = new nyGlGeoLine;
    line->m_blueDefault = flag;
    line->buildTube(start, end, radius, TUBE_SIDES);
    line->applyColor(nullptr);
    return line;
}

// A lit sphere marker at a display point.
nyGlSphere* makeMarker(const nyV3d& displayPoint, float radius, int slices, const QColor& color)
{
    // Only the translation entries of the model matrix are written below. The rest of the matrix
    // stays as build left it.
    auto* sphere = new nyGlSphere;
    sphere->build(radius, slices);
    sphere->setColor(color);
    // In the column-major model matrix, entries 12 to 14 are the translation.
    sphere->m_modelMatrix.m[12] = displayPoint.x;
    sphere->m_modelMatrix.m[13] = displayPoint.y;
    sphere->m_modelMatrix.m[14] = displayPoint.z;
    return sphere;
}

// Rewrites only the translation, so one shared marker can be moved and drawn at many points in
// turn without rebuilding its mesh.
void placeAt(nyGlGeoM& marker, const nyV3d& displayPoint)
{
    marker.m_modelMatrix.m[12] = displayPoint.x;
    marker.m_modelMatrix.m[13] = displayPoint.y;
    marker.m_modelMatrix.m[14] = displayPoint.z;
}

} // namespace

// Frees the test-view markers and gap point markers the scene owns. m_testLines is left alone;
// callers that replace the test lines delete them themselves.
void nyNetScene::clearTestView()
{
    qDeleteAll(m_testViewGeos);
    m_testViewGeos.clear();
    qDeleteAll(m_gapPointMarkers);
    m_gapPointMarkers.clear();
}

// Returns 0 when read, 1 when the file cannot be opened, 3 when its content is refused.
int nyNetScene::readCoordinateGrid(const QString& fileName)
{
    // The old grid is dropped first. A failed open leaves no grid; a refusal while reading leaves
    // the names and points read so far, with no segments built.
    for (const QVector<nyGlGeoLine*>& polyline : qAsConst(m_gridLines))
        qDeleteAll(polyline);
    m_gridLines.clear();
    m_gridLineNames.clear();
    m_gridPoints.clear();

    QFile file(fileName);
    if (!openRegularFile(file))
        return 1;
    const QByteArray bytes = file.readAll();
    // A NUL byte marks the file as binary rather than grid text.
    if (bytes.contains('\0'))
        return 3;

    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]"));
    static const QRegularExpression blanks(QStringLiteral("[ \t]"));
    int expected = 0;
    // A grid without its count line (an empty file too) is no grid file.
    bool counted = false;
    // Polyline of each name, so finding a name costs the same however many were read.
    QHash<QString, int> polylineOf;
    // Splitting on either CR or LF, with empty parts skipped, reads CRLF, LF and CR line ends
    // alike. The bytes are decoded as Latin-1.
    for (const QString& line : QString::fromLatin1(bytes).split(lineEnds, Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        // Lines with fewer than two fields, such as a lone word, are skipped without error.
        if (fields.size() < 2)
            continue;
        // Any line containing NumLines sets the expected count from its last field. If several
        // such lines appear, the last one wins; a count that is not a number reads as 0.
        if (line.contains(QLatin1String("NumLines"))) {
            expected = fields.last().toInt();
            counted = true;
            continue;
        }
        // A data line is name, x, y, z; fields after the fourth are ignored.
        if (fields.size() < 4)
            return 3;
        // A field that is not a number reads as 0; one that is not finite is refused.
        nyV3d point;
        if (readNumber(fields[1], point.x) == nyNumberRead::NotFinite ||
            readNumber(fields[2], point.y) == nyNumberRead::NotFinite ||
            readNumber(fields[3], point.z) == nyNumberRead::NotFinite)
            return 3;
        // Polylines are numbered in order of first appearance, and a name's points need not be
        // contiguous. For example, "A 0 0 0", "B 1 0 0", "A 1 1 0" give A index 0 with two points
        // and B index 1 with one.
        auto known = polylineOf.constFind(fields[0]);
        if (known == polylineOf.constEnd()) {
            known = polylineOf.insert(fields[0], m_gridLineNames.size());
            m_gridLineNames.append(fields[0]);
            m_gridPoints.append(QVector<nyV3d>());
            m_gridLines.append(QVector<nyGlGeoLine*>());
        }
        const int polyline = *known;
        m_gridPoints[polyline].append(point);
    }
    // The count must equal the number of distinct names. For the example above, "NumLines 2"
    // passes and "NumLines 3" is refused.
    if (!counted || expected != m_gridLineNames.size())
        return 3;

    // Grid points are drawn as they stand (no display mapping).
    for (int p = 0; p < m_gridPoints.size(); ++p) {
        const QVector<nyV3d>& points = m_gridPoints[p];
        // n points give n-1 tubes, so a one-point polyline keeps its name but draws nothing.
        for (int i = 0; i + 1 < points.size(); ++i) {
            auto* segment = new nyGlGeoLine;
            segment->buildTube(points[i], points[i + 1], m_gridScale, TUBE_SIDES);
            segment->recolor(m_gridColor);
            m_gridLines[p].append(segment);
        }
    }
    return 0;
}

void nyNetScene::applyGridLineWidth()
{
    for (int p = 0; p < m_gridLines.size(); ++p) {
        const QVector<nyV3d> points = m_gridPoints.value(p);
        const QVector<nyGlGeoLine*>& segments = m_gridLines[p];
        // Bounded by both lists, so a polyline whose point list is shorter than its segment list
        // never indexes past either.
        for (int i = 0; i < segments.size() && i + 1 < points.size(); ++i) {
            segments[i]->buildTube(points[i], points[i + 1], m_gridScale, TUBE_SIDES);
            segments[i]->recolor(m_gridColor);
        }
    }
    rebuildGridLines(m_gridScale);
}

void nyNetScene::applyGridColor()
{
    // Recolours in place without rebuilding the tubes.
    for (const QVector<nyGlGeoLine*>& polyline : qAsConst(m_gridLines))
        for (nyGlGeoLine* segment : polyline)
            if (segment)
                segment->recolor(m_gridColor);
}

// Replaces both the test lines and the test-view markers.
void nyNetScene::showHoleNormals()
{
    qDeleteAll(m_testLines);
    m_testLines.clear();
    clearTestView();
    // The glyph length is derived from the first two holes, so both must exist.
    if (m_holes.size() < 2 || !m_holes[0] || !m_holes[1])
        return;
    const float k = m_glyphSize;
    // Each line is k times the distance between the first two pivots, and its width is a further
    // 0.05·k of that, so width grows with k squared. For example, k = 1 with pivots 200 apart
    // gives l = 200, w = 10 and a marker radius of 20; k = 2 gives l = 400 and w = 40.
    const float l = k * length(m_holes[1]->pivotPosition - m_holes[0]->pivotPosition);
    const float w = 0.05f * k * l;
    for (const nyHoleTerm* hole : qAsConst(m_holes)) {
        if (!hole)
            continue;
        // The hole normal is held in the display frame already.
        const nyV3d d = toDisplayFrame(hole->pivotPosition);
        // Runs from the tip back to the pivot, in red.
        m_testLines.append(makeTestLine(d + hole->normal * l, d, w, 0));
        m_testViewGeos.append(makeMarker(d, 2.0f * w, 16, QColor(255, 0, 255)));
    }
}

void nyNetScene::showNetNormals()
{
    // Unlike showHoleNormals, the existing test lines are kept and the new ones are appended.
    clearTestView();
    if (m_complexNodes.size() < 2 || m_holes.size() < 2 || !m_holes[0] || !m_holes[1])
        return;
    const float k = m_glyphSize;
    const float l = k * length(m_holes[1]->pivotPosition - m_holes[0]->pivotPosition);
    const float w = 0.05f * k * l;
    for (int c = 0; c < m_complexNodes.size(); ++c) {
        for (const qint32 n : m_complexNodes.at(c).m_nodes) {
            // Node numbers outside the table are skipped, as are nodes of unknown or hidden parts.
            // A node listed by two complex nodes gets two lines and two markers.
            if (n < 0 || n >= m_netNodes.size())
                continue;
            const nyNetNode& node = m_netNodes.at(n);
            if (node.m_part < 0 || node.m_part >= MAX_PARTS || !m_partVisible[node.m_part])
                continue;
            const nyV3d p = node.m_position;
            // Here the normal is added in the model frame and both ends are then mapped, whereas
            // the hole normals are added after mapping.
            m_testLines.append(
                makeTestLine(toDisplayFrame(p + node.m_normal * l), toDisplayFrame(p), w, 1));
            m_testViewGeos.append(makeMarker(toDisplayFrame(p), 2.0f * w, 16, QColor(255, 0, 255)));
        }
    }
}

namespace {

// Display position of a complex node's first net node; net node 0 when it has none or names
// none of the table. False when the table is empty.
bool firstNodePosition(const nyComplexNodeTable& complexNodes, const nyNetNodeTable& netNodes,
                       int c, nyV3d& displayPoint)
{
    // An empty table gives no position. Otherwise, a complex node number out of range, or one
    // without a valid first node, falls back to net node 0.
    if (netNodes.size() == 0)
        return false;
    int n = 0;
    if (c >= 0 && c < complexNodes.size()) {
        const QVector<qint32>& nodes = complexNodes.at(c).m_nodes;
        if (!nodes.isEmpty() && nodes.first() >= 0 && nodes.first() < netNodes.size())
            n = nodes.first();
    }
    displayPoint = toDisplayFrame(netNodes.at(n).m_position);
    return true;
}

} // namespace

void nyNetScene::showTrialNodes(float scale, bool corners)
{
    clearTestView();
    qDeleteAll(m_testLines);
    m_testLines.clear();
    if (m_trialNodeIds.isEmpty() || !m_trialNodesShown)
        return;
    for (const qint32 c : qAsConst(m_trialNodeIds)) {
        nyV3d at;
        if (firstNodePosition(m_complexNodes, m_netNodes, c, at))
            m_testViewGeos.append(makeMarker(at, 6.0f * scale, 16, m_trialNodeColor));
    }
    // The outline is drawn only for exactly four corners; (i + 1) % 4 closes it from the last
    // corner back to the first.
    if (corners && m_gapQuadCorners.size() == 4)
        for (int i = 0; i < 4; ++i)
            m_testLines.append(makeTestLine(toDisplayFrame(m_gapQuadCorners[i]),
                                            toDisplayFrame(m_gapQuadCorners[(i + 1) % 4]),
                                            2.0f * scale, 1));
}

void nyNetScene::showMeasurementPoints(float scale, bool allNodes)
{
    clearTestView();
    qDeleteAll(m_testLines);
    m_testLines.clear();
    if (m_trialNodeIds.isEmpty() || !m_trialNodesShown)
        return;
    // Both modes need trial nodes to be present and shown.
    if (!allNodes) {
        for (const nyV3d& point : qAsConst(m_measurementPoints))
            m_testViewGeos.append(
                makeMarker(toDisplayFrame(point), 12.0f * scale, 4, m_measurementPointColor));
        return;
    }
    for (int c = 0; c < m_complexNodes.size(); ++c) {
        // Complex nodes whose m_index is among the trial ids are left out, so only the other nodes
        // get markers.
        if (m_trialNodeIds.contains(m_complexNodes.at(c).m_index))
            continue;
        nyV3d at;
        if (firstNodePosition(m_complexNodes, m_netNodes, c, at))
            m_testViewGeos.append(makeMarker(at, 8.0f * scale, 16, QColor(64, 128, 255)));
    }
    if (m_gapQuadCorners.size() == 4)
        for (int i = 0; i < 4; ++i)
            m_testLines.append(makeTestLine(toDisplayFrame(m_gapQuadCorners[i]),
                                            toDisplayFrame(m_gapQuadCorners[(i + 1) % 4]),
                                            2.0f * scale, 1));
}

void nyNetScene::drawNetNodes()
{
    const nyCalcNet* net = m_multinet ? m_multinet->net(m_shownNet) : nullptr;
    if (!net || !m_ballMarker)
        return;
    // Which nodes a net computes follows the displacement mode and the fixed parts, and
    // positions may be edited: a fingerprint of the node records decides when to map again.
    const QVector<qint32> indices = net->computedNodeIndices(false);
    // The key is built by xoring each 32-bit word into a 64-bit value and then multiplying. It
    // takes the bit patterns of each in-range node's coordinates in index order, then the count,
    // so a moved node or a changed selection changes it.
    quint64 key = 1469598103934665603ull;
    const auto mix = [&key](quint32 bits) {
        key ^= bits;
        key *= 1099511628211ull;
    };
    int count = 0;
    for (const qint32 i : indices) {
        if (i < 0 || i >= m_netNodes.size())
            continue;
        const nyV3d& p = m_netNodes.at(i).m_position;
        for (const float f : {p.x, p.y, p.z}) {
            quint32 bits;
            std::memcpy(&bits, &f, sizeof bits);
            mix(bits);
        }
        ++count;
    }
    mix(quint32(count));
    // The display-frame positions are mapped again only when the net, the key or the count
    // differs. The same key is passed to the batch, so its mesh and disc caches follow this
    // fingerprint.
    if (net != m_netNodeCacheNet || key != m_netNodeCacheKey ||
        count != m_netNodeCache.size()) {
        m_netNodeCache.clear();
        m_netNodeCache.reserve(count);
        for (const qint32 i : indices)
            if (i >= 0 && i < m_netNodes.size())
                m_netNodeCache.append(toDisplayFrame(m_netNodes.at(i).m_position));
        m_netNodeCacheNet = net;
        m_netNodeCacheKey = key;
    }
    QColor color = m_netColor;
    // Alpha 120 of 255 makes the node balls translucent.
    color.setAlpha(120);
    m_ballMarker->setColor(color);
    const nyV3d diagonal{m_sceneBox.maxX - m_sceneBox.minX, m_sceneBox.maxY - m_sceneBox.minY,
                         m_sceneBox.maxZ - m_sceneBox.minZ};
    // The radius is 1% of the scene box diagonal times the node scale. For example, a 300 × 400 ×
    // 0 box has a diagonal of 500, so a scale of 1 gives radius 5. An empty box gives 0.
    const float radius = m_sceneBox.isEmpty() ? 0.0f : length(diagonal) * 0.01f * m_netNodeScale;
    // The radius is compared first, so an unchanged radius makes no setRadius call.
    if (m_ballMarker->m_radius != radius)
        m_ballMarker->setRadius(radius);
    if (m_netNodeCache.isEmpty())
        return;

    // All markers as shaded discs, or where the shader cannot run as one mesh, as finely
    // divided as their size on the screen needs.
    if (nyMarkerBatch::canStandFor(*m_ballMarker)) {
        if (!m_netNodeBatch)
            m_netNodeBatch = std::make_shared<nyMarkerBatch>();
        if (m_netNodeBatch->drawShaded(m_netNodeCache, key, radius, *m_ballMarker)) {
            // Leaves the shared marker at the last node, where the per-node loop would also leave
            // it.
            placeAt(*m_ballMarker, m_netNodeCache.last());
            return;
        }
        // When the shader cannot run, the mesh detail follows the largest on-screen radius, capped
        // at the marker's own slices.
        const int slices = nyMarkerBatch::slicesFor(
            nyMarkerBatch::largestPixelRadius(m_netNodeCache, radius), m_ballMarker->m_slices);
        m_netNodeBatch->update(m_netNodeCache, key, radius, slices);
        m_netNodeBatch->draw(*m_ballMarker);
        placeAt(*m_ballMarker, m_netNodeCache.last());
        return;
    }
    for (const nyV3d& at : qAsConst(m_netNodeCache)) {
        placeAt(*m_ballMarker, at);
        m_ballMarker->draw();
    }
}

void nyNetScene::drawCoordinateGrid()
{
    for (const QVector<nyGlGeoLine*>& polyline : qAsConst(m_gridLines))
        for (nyGlGeoLine* segment : polyline)
            if (segment)
                segment->draw();
}

void nyNetScene::drawProjectedPoints()
{
    if (!m_pointProjector || !m_pointMarker)
        return;
    // The colour is set on every call because the marker may be shared with other drawers.
    m_pointMarker->setColor(QColor(255, 0, 0));
    for (const nyV3d& point : qAsConst(m_pointProjector->m_points)) {
        placeAt(*m_pointMarker, toDisplayFrame(point));
        m_pointMarker->draw();
    }
}

void nyNetScene::drawStencilPoints(int stencil)
{
    const nyGapStencil* s = m_stencils.value(stencil, nullptr);
    if (!s || !m_ballMarker)
        return;
    // The node-ball radius is saved and restored at the end. The colour is not restored;
    // drawNetNodes sets it again on each call.
    const float radius = m_ballMarker->m_radius;
    m_ballMarker->setRadius(m_stgBallScale);
    // Master points are translucent magenta and slave points opaque green.
    m_ballMarker->setColor(QColor(255, 0, 255, 180));
    for (int i = 0; i < s->m_masterPoints.size(); ++i) {
        const nyStgPoint p = s->masterPoint(i);
        placeAt(*m_ballMarker, toDisplayFrame(nyV3d{p.x, p.y, p.z}));
        m_ballMarker->draw();
    }
    m_ballMarker->setColor(QColor(60, 240, 120));
    for (int i = 0; i < s->m_slavePoints.size(); ++i) {
        const nyStgPoint p = s->slavePoint(i);
        placeAt(*m_ballMarker, toDisplayFrame(nyV3d{p.x, p.y, p.z}));
        m_ballMarker->draw();
    }
    m_ballMarker->setRadius(radius);
}

void nyNetScene::drawShownStencils()
{
    // value(i, 0) treats a stencil without a flag entry as hidden.
    for (int i = 0; i < m_stencils.size(); ++i)
        if (m_stencilFlags.value(i, 0) != 0)
            drawStencilPoints(i);
}

double nyNetScene::computedFastenerForce(int i) const
{
    // Any missing link, from the stage through the fixture, hole and complex node to the gap pair,
    // gives a force of 0.
    if (m_currentStage < 0 || m_currentStage >= m_stages.size())
        return 0.0;
    const nyOperationStage* stage = m_stages[m_currentStage];
    if (!stage || i < 0 || i >= stage->fixtureCount())
        return 0.0;
    const auto* fixture = dynamic_cast<const nyFixtureTerm*>(stage->fixture(i));
    if (!fixture || fixture->holeIndex < 0 || fixture->holeIndex >= m_holes.size())
        return 0.0;
    const nyHoleTerm* hole = m_holes[fixture->holeIndex];
    if (!hole->installedFixture || hole->installedFixture->type != FIXTURE_FASTENER)
        return 0.0;
    // Uses the hole's first complex node, or -1 when it lists none.
    const int c = hole->netComplexNodes.value(0, -1);
    if (c < 0 || c >= m_complexNodes.size() || m_complexNodes.at(c).m_pairs.isEmpty())
        return 0.0;

    // The clamping force from the gap at the hole: ((g - rigidity) * Stiffness + forceAbs) / 10,
    // halves rounded away from zero.
    const double g = m_complexNodes.at(c).m_pairs.first().gap;
    // For example, g = 0.5, rigidity 0.2, stiffness 100 and forceAbs 15 give (0.3·100 + 15) / 10 =
    // 4.5, which rounds to 5.
    return std::round(((g - fixture->rigidity) * m_stiffness + fixture->forceAbs) / 10.0);
}
