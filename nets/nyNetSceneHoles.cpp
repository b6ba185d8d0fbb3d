#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyDisplayFrame.h"
#include "core/nyGeometry.h"
#include "core/nyMatrix4.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetPointLocation.h"
#include "nets/nyNetQuadrangle.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <QSet>

namespace {

// Result quantity of the current gap.
constexpr int currentGapQuantity = 0;

QString holeCoordinate(float x)
{
    return QString::number(double(x), 'g', 6);
}

// The first sub-area group numbered n; null when none.
const nySceneGroup* subAreaGroup(const QList<nySceneGroup*>& groups, int n)
{
    for (const nySceneGroup* g : groups)
        if (g->m_kind == GROUP_SUBAREA && g->m_indexInKind == n)
            return g;
    return nullptr;
}

} // namespace

bool nyNetScene::placeHoleOnBaseNet(nyHoleTerm* hole)
{
    const nyCalcNet* base = m_multinet ? m_multinet->m_baseNet : nullptr;
    // 1. The pierced parts other than the pivot part.
    QVector<qint32> others;
    for (const int part : hole->partIndices)
        if (part != hole->pivotPartIndex)
            others.append(part);

    // 2. Full scan, accepted when the quadrangle's stack stays in the hole's sub-area;
    // 3. otherwise around the nearest node.
    nyNetQuadrangle* quadrangle = nullptr;
    int found =
        findQuadrangleAtPoint(hole->pivotPartIndex, others, 0, hole->pivotPosition, &quadrangle);
    if (found < 0 || !base || !base->quadrangleStackInSubArea(quadrangle, hole->subAreaIndex))
        found = findQuadrangleNearNode(hole->pivotPartIndex, others, 0, hole->pivotPosition,
                                       &quadrangle);

    // 4. No quadrangle holds the pivot.
    nyV3d corners[4];
    if (found < 0 || !quadrangle || !quadrangleCorners(*this, *quadrangle, corners))
        return false;

    // 5. The pivot's place in the quadrangle; a hole in one part lies on its surface.
    float u, v;
    quadLocalCoords(corners, hole->pivotPosition, u, v);
    if (hole->partCount() == 1) {
        const nyV3d onSurface = bilinearQuadPoint(corners, u, v);
        hole->pivotPosition = onSurface;
        if (!hole->posStart.isEmpty())
            hole->posStart[0] = onSurface;
        if (!hole->posEnd.isEmpty())
            hole->posEnd[0] = onSurface;
    }
    hole->uTexCoord = u;
    hole->vTexCoord = v;
    hole->pivotCellIndex = quadrangle->m_id;
    return true;
}

int nyNetScene::attachHolesToBaseNet()
{
    QVector<nyHoleTerm*> listed;
    for (nyHoleTerm* hole : m_holes) {
        if (!placeHoleOnBaseNet(hole)) {
            listed.append(hole);
            const nyV3d& p = hole->pivotPosition;
            nyAppLog::appendLine("Hole " + hole->name +
                                 " is deleted, coord = " + holeCoordinate(p.x) + " " +
                                 holeCoordinate(p.y) + " " + holeCoordinate(p.z));
        }
    }

    // 6. The project's fixture files number the holes as they were before the deletion:
    // remember where each went, so that the fixtures read next find their own holes.
    m_loadedHoleIndices.clear();
    if (!listed.isEmpty()) {
        nyAppLog::appendLine("To restore deleted holes you can increase QuadTolerance in nyr file "
                             "and reopen the project.");
        const QVector<nyHoleTerm*> before = m_holes;
        QSet<const nyHoleTerm*> deleted;
        for (nyHoleTerm* hole : listed)
            if (deleteHole(hole)) // a hole that holds a fixture of the current stage stays
                deleted.insert(hole);
        int next = 0;
        for (const nyHoleTerm* hole : before)
            m_loadedHoleIndices.append(deleted.contains(hole) ? -1 : next++);
    }
    return listed.size();
}

void nyNetScene::orientHole(nyHoleTerm* hole)
{
    const nyCalcNet* base = m_multinet ? m_multinet->m_baseNet : nullptr;
    // 1-2. The net normal at the pivot, in the display frame.
    const nyNetQuadrangle* q = base ? base->quadrangleById(hole->pivotCellIndex) : nullptr;
    hole->normal = toDisplayFrame(quadrangleNormalAt(q, hole->uTexCoord, hole->vTexCoord, *this));
    // 3. One glyph matrix per pierced part; a normal that gives none becomes (0, 1, 0).
    for (int k = 0; k < hole->partCount(); ++k) {
        const nyV3d position = toDisplayFrame(hole->posStart.value(k, hole->pivotPosition));
        nyMatrix4Float m;
        if (!orientationMatrix4Float(m, position, hole->normal)) {
            hole->normal = nyV3d{0.0f, 1.0f, 0.0f};
            orientationMatrix4Float(m, position, hole->normal);
        }
        hole->glyphMatrices.append(m);
    }
}

void nyNetScene::orientHoles()
{
    for (nyHoleTerm* hole : m_holes)
        orientHole(hole);
}

void nyNetScene::placeMovedHole(nyHoleTerm* hole)
{
    if (!hole)
        return;
    // The pivot is the point of the pivot part, as the fastening map gives it to an opening.
    const int b = hole->partIndices.indexOf(hole->pivotPartIndex);
    if (b >= 0 && b < hole->posStart.size())
        hole->pivotPosition = hole->posStart[b];
    // A place on no quadrangle (the move is checked on the nets first) keeps the old cell.
    if (placeHoleOnBaseNet(hole)) {
        hole->glyphMatrices.clear();
        orientHole(hole);
    }
}

void nyNetScene::reassignHoleComplexNodes()
{
    for (nyHoleTerm* hole : qAsConst(m_holes))
        hole->netComplexNodes.clear();
    assignHoleComplexNodes();
}

bool nyNetScene::holesNeedStackCompletion() const
{
    const int count = subAreaCount();
    if (count == 0)
        return true;
    bool seen = false;
    for (int j = 0; j < count; ++j) {
        const nySceneGroup* group = subAreaGroup(m_groups, j);
        const int members = group ? group->m_members.size() : 0;
        const nyHoleTerm* hole = firstHoleOfSubArea(j);
        if (hole && hole->partCount() < members)
            return true;
        seen = seen || hole;
    }
    return !seen;
}

void nyNetScene::extendHolesThroughStack()
{
    const nyCalcNet* base = m_multinet ? m_multinet->m_baseNet : nullptr;
    if (!base)
        return;
    for (nyHoleTerm* hole : m_holes) {
        // 1.
        if (hole->pivotCellIndex < 0)
            continue;
        const nyNetQuadrangle* start = base->quadrangleById(hole->pivotCellIndex);
        if (!start)
            continue;
        // 2. Every stacked quadrangle adds its part at the same local place. A part the hole
        // already pierces is not added twice (the hole would no longer match its stacks).
        for (const nyNetQuadrangle* q : base->stackQuadrangles(start)) {
            nyV3d corners[4];
            if (hole->partIndices.contains(q->m_part) || !quadrangleCorners(*this, *q, corners))
                continue;
            const nyV3d p = bilinearQuadPoint(corners, hole->uTexCoord, hole->vTexCoord);
            hole->partIndices.append(q->m_part);
            hole->posStart.append(p);
            hole->posEnd.append(p);
            nyMatrix4Float m;
            orientationMatrix4Float(m, toDisplayFrame(p), hole->normal);
            hole->glyphMatrices.append(m);
        }
        // 3.
        hole->subAreaIndex = subAreaOfParts(hole->partIndices);
    }
}

int nyNetScene::firstUnheldPart(const nyHoleTerm& hole) const
{
    for (int k = 0; k < hole.partIndices.size(); ++k)
        if (!m_fixedParts.contains(hole.partIndices.at(k)))
            return k;
    return 0;
}

void nyNetScene::assignHoleComplexNodes()
{
    if (!m_multinet)
        return;
    for (int j = 0; j <= m_multinet->m_nets.size(); ++j) {
        const nyCalcNet* net = m_multinet->net(j);
        if (!net)
            continue;
        // 1. Each node serves one hole at most.
        QVector<qint32> candidates = net->computedNodeIndices(false);
        for (nyHoleTerm* hole : m_holes) {
            // 2.
            if (hole->partIndices.isEmpty() || hole->posStart.isEmpty())
                continue;
            // A part held in the jig has no computed node: the hole's stack is found through
            // its first pierced part that is not held, at that part's start point.
            const int k = firstUnheldPart(*hole);
            const nyV3d point = hole->posStart.value(k, hole->posStart.first());
            const int node = net->nearestCandidateNode(point, hole->partIndices.at(k), candidates,
                                                       hole->subAreaIndex);
            if (node < 0)
                continue;
            // A hole off this further net (its nearest node's quadrangles do not hold it, the
            // test that places holes) has no stack here, however near that node may be.
            if (j > 0 && net->pointOffNodeQuadrangles(node, point)) {
                if (hole->netComplexNodes.size() > j)
                    hole->netComplexNodes[j] = -1;
                continue;
            }
            // 3. A stack of as many parts as the hole pierces; a node without a stack in this
            // net gives the hole nothing here. Entry j stays the stack of net j: the nets
            // before without one are marked -1.
            const int c = complexNodeIndexOfNode(node, net->m_index);
            if (c >= 0 && m_complexNodes.at(c).m_parts.size() == hole->partCount()) {
                while (hole->netComplexNodes.size() < j)
                    hole->netComplexNodes.append(-1);
                if (hole->netComplexNodes.size() > j)
                    hole->netComplexNodes[j] = c;
                else
                    hole->netComplexNodes.append(c);
            }
            // 4.
            candidates.removeAll(node);
        }
    }
}

void nyNetScene::updateHoleGaps()
{
    const QVector<float> gaps = holeGaps(holeGapCells(), m_complexNodes);
    for (int h = 0; h < m_holes.size(); ++h)
        m_holes[h]->gap = gaps.at(h);
}

QVector<QVector<nyNetPointCell>> nyNetScene::holeGapCells() const
{
    QVector<QVector<nyNetPointCell>> cells(m_holes.size());
    for (int h = 0; h < m_holes.size(); ++h) {
        const nyHoleTerm* hole = m_holes[h];
        for (int k = 0; k + 1 < hole->partCount() && k < hole->posStart.size(); ++k) {
            nyNetPointCell cell;
            // A point no net yields a value for adds nothing; it keeps no cell.
            if (netPointCell(hole->partIndices[k], {hole->partIndices[k + 1]}, hole->posStart[k],
                             -1, cell))
                cells[h] << cell;
        }
    }
    return cells;
}

QVector<float> nyNetScene::holeGaps(const QVector<QVector<nyNetPointCell>>& cells,
                                    const nyComplexNodeTable& nodes)
{
    QVector<float> gaps(cells.size(), 0.0f);
    for (int h = 0; h < cells.size(); ++h) {
        float sum = 0.0f;
        for (const nyNetPointCell& cell : cells[h]) {
            const float value = netCellValue(nodes, cell, currentGapQuantity);
            if (value >= 0.0f)
                sum += value;
        }
        gaps[h] = sum;
    }
    return gaps;
}

void nyNetScene::checkNormalOrientation() const
{
    for (const nyComplexNode& stack : m_complexNodes) {
        const nySceneGroup* group = subAreaGroup(m_groups, stack.m_subAreaId);
        if (!group)
            continue;
        const int count = stack.m_nodes.size();
        if (count != group->m_members.size() || count < 2)
            continue;
        for (int k = 0; k + 1 < count; ++k) {
            const int a = stack.m_nodes[k], b = stack.m_nodes[k + 1];
            if (a < 0 || b < 0 || a >= m_netNodes.size() || b >= m_netNodes.size())
                continue;
            const nyNetNode& first = m_netNodes.at(a);
            const nyNetNode& second = m_netNodes.at(b);
            if (dot(first.m_normal, second.m_normal) < 0.0f) {
                nyDialogs::warning(nyAppServices::instance().mainWindow(), "Check normals",
                                   "Normals of parts " + QString::number(first.m_part) + " and " +
                                       QString::number(second.m_part) + " are differently oriented",
                                   QMessageBox::Ok);
                return;
            }
        }
    }
}
