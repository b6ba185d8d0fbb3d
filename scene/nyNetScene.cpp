/*
 * Builds the scene's defaults, owned objects and the group queries that the nets and dialogs read.
 * Parts, assemblies and sub-areas all live in m_groups, and a part index doubles as a group index.
 * forEachSubAreaOf walks the sub-area groups listed by one group and skips indices that name none.
 * The linked, adjacent and grouped-part queries all build on it. The part-pair extremes and hole
 * queries copy scene data into plain lists and hand them to nyNetModel's functions.
 */
#include "scene/nyNetScene.h"

#include "fem/nyPointProjector.h"
#include "gaps/nyGapStencil.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyGlGeoLine.h"
#include "scene/nyHoleTerm.h"

#include <algorithm>

QVector<float> nyNetScene::defaultBoundGaps()
{
    QVector<float> levels;
    levels.reserve(DEFAULT_BOUND_GAP_COUNT);
    // The loop stops on the accumulated single-precision sum, so rounding, not the decimal step
    // alone, decides whether a value just under the bound is appended.
    for (float value = 0.01f; value < 0.4f; value += 0.01f)
        levels.append(value);
    for (float value = 0.4f; value < 2.0f; value += 0.1f)
        levels.append(value);
    // Appended separately because the loop above stops below 2.
    levels.append(2.0f);
    return levels;
}

nyNetScene::nyNetScene(nyGlWidget* view) : nyGlScene(view)
{
    m_boundGaps = defaultBoundGaps();
    m_problemSet = new nyQuadraticProblemSet(this);
    m_needsComputation = true;
    // Shows the computation as pending until a calculation runs.
    nyNetModel::showComputationState(true, false);
}

nyNetScene::~nyNetScene()
{
    // The groups are owned and deleted; the node tables only hold values and are just emptied.
    qDeleteAll(m_groups);
    m_groups.clear();
    m_netNodes.clear();
    m_complexNodes.clear();
    delete m_pointProjector;
    m_pointProjector = nullptr;
    delete m_multinet;
    m_multinet = nullptr;
    qDeleteAll(m_stencils);
    m_stencils.clear();
    m_stencilFlags.clear();
    delete m_problemSet;
    m_problemSet = nullptr;
    // Deletes each polyline's segments; the outer list is emptied afterwards.
    for (const QVector<nyGlGeoLine*>& polyline : m_gridLines)
        qDeleteAll(polyline);
    m_gridLines.clear();
    qDeleteAll(m_testLines);
    m_testLines.clear();
    qDeleteAll(m_markerBalls);
    m_markerBalls.clear();
}

int nyNetScene::netPartCount() const
{
    // Keeps the count usable as an array bound: -1 gives 0, and a count above MAX_PARTS gives
    // MAX_PARTS.
    return std::clamp(m_project.partCount, 0, int(MAX_PARTS));
}

int nyNetScene::netGroupKindIndex(const QString& name) const
{
    const nySceneGroup* g = group(name);
    return g ? g->m_indexInKind : -1;
}

void nyNetScene::setNetInitialGapFile(int netIndex, const QString& path)
{
    if (netIndex < 0)
        return;
    // Pads with empty paths so netIndex can be assigned; with size 1 and netIndex 3, three empty
    // entries are appended, then [3] is set.
    while (m_project.initialGaps.size() <= netIndex)
        m_project.initialGaps.append(QString());
    m_project.initialGaps[netIndex] = path;
}

QString nyNetScene::partName(int i) const
{
    if (i < 0 || i >= netPartCount())
        return QString();
    return m_project.partNames[i];
}

void nyNetScene::addStencil(nyGapStencil* stencil)
{
    m_stencils.append(stencil);
}

void nyNetScene::addStencilFlag()
{
    m_stencilFlags.append(0);
}

nyStgInterpolationSettings nyNetScene::interpolationSettings() const
{
    nyStgInterpolationSettings settings;
    settings.interpolationType = m_interpolationType;
    settings.trigDegree = m_trigDegree;
    settings.splineGridFactor = m_splineGridFactor;
    // The settings carry these flags as 0/1 integers.
    settings.naturalSpline = m_naturalSpline ? 1 : 0;
    settings.excludeBoundPoints = m_excludeBoundPoints ? 1 : 0;
    return settings;
}

QString nyNetScene::gridLineName(int i) const
{
    // value() gives an empty string for an index out of range instead of failing.
    return m_gridLineNames.value(i);
}

int nyNetScene::groupIndex(const QString& name) const
{
    for (int i = 0; i < m_groups.size(); ++i)
        if (m_groups[i]->m_name == name)
            return i;
    return -1;
}

nySceneGroup* nyNetScene::group(const QString& name) const
{
    const int i = groupIndex(name);
    return i < 0 ? nullptr : m_groups[i];
}

bool nyNetScene::isNodeOnFixedPart(int node) const
{
    // A node index outside the table counts as not fixed.
    if (node < 0 || node >= m_netNodes.size())
        return false;
    return m_fixedParts.contains(m_netNodes.at(node).m_part);
}

namespace {

// The sub-area groups of part p, in the order of its list; nothing for an index that names no
// group or a sub-area index that names none.
template <typename Visit>
void forEachSubAreaOf(const QList<nySceneGroup*>& groups, int part, Visit visit)
{
    if (part < 0 || part >= groups.size())
        return;
    // Entries of m_subAreaGroups are group indices, each checked against the list before use.
    for (const qint32 g : groups[part]->m_subAreaGroups)
        if (g >= 0 && g < groups.size())
            visit(*groups[g]);
}

void appendOnce(QVector<qint32>& list, qint32 value)
{
    // A linear check keeps the first-appearance order that linkedParts and partsGroupedWith
    // return.
    if (!list.contains(value))
        list.append(value);
}

} // namespace

QVector<qint32> nyNetScene::linkedParts(int part) const
{
    QVector<qint32> result;
    forEachSubAreaOf(m_groups, part, [&](const nySceneGroup& subArea) {
        for (const qint32 member : subArea.m_members)
            if (member != part)
                appendOnce(result, member);
    });
    return result;
}

QVector<qint32> nyNetScene::adjacentParts(int part) const
{
    QVector<qint32> result;
    forEachSubAreaOf(m_groups, part, [&](const nySceneGroup& subArea) {
        // Only the first occurrence counts; with members {4, 2, 7} and part 2, the neighbours are
        // 4 and 7.
        const int k = subArea.m_members.indexOf(part);
        if (k < 0)
            return;
        if (k > 0)
            appendOnce(result, subArea.m_members[k - 1]);
        if (k + 1 < subArea.m_members.size())
            appendOnce(result, subArea.m_members[k + 1]);
    });
    // Sorted, so the order does not depend on the order of the sub-areas.
    std::sort(result.begin(), result.end());
    return result;
}

QVector<qint32> nyNetScene::partsGroupedWith(int part, int other) const
{
    QVector<qint32> result;
    forEachSubAreaOf(m_groups, part, [&](const nySceneGroup& subArea) {
        // Sub-areas of part that do not hold other add nothing.
        if (!subArea.m_members.contains(other))
            return;
        for (const qint32 member : subArea.m_members)
            if (member != part && member != other)
                appendOnce(result, member);
    });
    return result;
}

int nyNetScene::subAreaOfParts(const QVector<qint32>& parts) const
{
    const int count = subAreaCount();
    for (int n = 0; n < count; ++n) {
        // n is the sub-area's number within its kind. An empty parts list satisfies all_of, so it
        // returns 0 whenever a sub-area exists.
        const QVector<qint32> members = subAreaParts(n);
        const bool holdsAll =
            std::all_of(parts.begin(), parts.end(), [&](qint32 p) { return members.contains(p); });
        if (holdsAll)
            return n;
    }
    return -1;
}

QVector<qint32> nyNetScene::subAreaParts(int n) const
{
    if (n < 0)
        return QVector<qint32>();
    for (const nySceneGroup* g : m_groups)
        if (g->m_kind == GROUP_SUBAREA && g->m_indexInKind == n)
            return g->m_members;
    return QVector<qint32>();
}

int nyNetScene::subAreaCount() const
{
    return int(std::count_if(m_groups.begin(), m_groups.end(),
                             [](const nySceneGroup* g) { return g->m_kind == GROUP_SUBAREA; }));
}

int nyNetScene::freeBodyCount() const
{
    int count = 0;
    for (int i = 0; i < m_groups.size(); ++i) {
        const nySceneGroup* g = m_groups[i];
        // Three free parts joined in one assembly give 3 + (1 - 3) = 1 body.
        if (g->m_kind == GROUP_PART && !m_fixedParts.contains(g->m_indexInKind))
            count += 1;
        else if (g->m_kind == GROUP_ASSEMBLY)
            count += 1 - g->m_members.size();
    }
    return count;
}

QList<nyMotionGroup*> nyNetScene::groupsWithMode() const
{
    QList<nyMotionGroup*> result;
    for (int i = 0; i < m_groups.size(); ++i) {
        const nySceneGroup* g = m_groups[i];
        if (g->m_mode.isEmpty())
            continue;
        // Allocated here; the caller must delete every returned group.
        nyMotionGroup* motion = new nyMotionGroup;
        motion->name = g->m_name;
        motion->mode = g->m_mode;
        // The members are the kind numbers of the sub-area groups that group i lists.
        forEachSubAreaOf(m_groups, i, [&](const nySceneGroup& subArea) {
            motion->members.append(subArea.m_indexInKind);
        });
        result.append(motion);
    }
    return result;
}

namespace {

struct PartPairInputs
{
    QVector<bool> visible;
    QVector<QVector<qint32>> partners;
};

PartPairInputs partPairInputs(const nyGlScene& scene)
{
    PartPairInputs in;
    in.visible.reserve(MAX_PARTS);
    in.partners.reserve(MAX_PARTS);
    // Copies all MAX_PARTS slots of the scene's per-part arrays, whatever the project's part
    // count.
    for (int i = 0; i < MAX_PARTS; ++i) {
        in.visible.append(scene.m_partVisible[i]);
        in.partners.append(scene.m_shownPartners[i].partners);
    }
    return in;
}

} // namespace

float nyNetScene::minPartPairValue() const
{
    const PartPairInputs in = partPairInputs(*this);
    // Passes the raw partCount, not the clamped netPartCount.
    return nyNetModel::minPartPairValue(m_resultQuantity, in.visible, in.partners,
                                        m_project.partCount);
}

float nyNetScene::maxPartPairValue() const
{
    const PartPairInputs in = partPairInputs(*this);
    return nyNetModel::maxPartPairValue(m_resultQuantity, in.visible, in.partners,
                                        m_project.partCount);
}

float nyNetScene::minHoleDistance() const
{
    QVector<nyV3d> pivots;
    pivots.reserve(m_holes.size());
    // One pivot per hole, in m_holes order, so the distance spans every pair of holes.
    for (const nyHoleTerm* hole : m_holes)
        pivots.append(hole->pivotPosition);
    return nyNetModel::minHoleDistance(pivots);
}

int nyNetScene::holeWithLargestGap(const QVector<qint32>& candidates,
                                   const QVector<qint32>& markers, float& gap) const
{
    // A candidate that names no hole has no gap to offer.
    return nyNetModel::holeWithLargestGap(candidates, markers, gap, [this](int h) {
        return h >= 0 && h < m_holes.size() ? m_holes[h]->gap : -10.0f;
    });
}
