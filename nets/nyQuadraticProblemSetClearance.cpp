// The steps of the solve loop that look at the installed fasteners after a solution: the
// friction test of the fasteners in their holes, the hole-displacement record, and the release
// of the fasteners at the stencil's master points before the second pass.

#include "nets/nyQuadraticProblemSet.h"

#include "core/nyAppServices.h"
#include "gaps/nyGapStencil.h"
#include "nets/nyComplexNode.h"
#include "nets/nyNetModel.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"

#include <cmath>

namespace {

// Slack below which a tangential slip counts as reaching the hole wall.
constexpr float wallTolerance = 1e-5f;
// A fastener stays free while its tangential contact force exceeds this share of its clamping
// load.
constexpr float frictionShare = 0.3f;
// Load vectors hold ten times the fixture loads (daN to N).
constexpr float loadScale = 10.0f;
// A master stg point whose gap is at least this is still to be found.
constexpr float pointToBeFound = 100.0f;
// The stencil whose points the released fasteners give.
constexpr int releasePartA = 1;
constexpr int releasePartB = 2;

} // namespace

bool nyQuadraticProblemSet::updateHoleClearances(int net)
{
    // 1.
    if (!m_scene || !find(net, 0, true, 0))
        return false;
    const nyNetNodeTable& nodes = m_scene->m_netNodes;
    auto validNode = [&](int n) { return n >= 0 && n < nodes.size(); };
    bool result = false;

    // 2.
    const nyOperationStage* stage = m_scene->netCurrentStage();
    if (!stage)
        return false;
    const QVector<nyHoleTerm*> holes = m_scene->netHoles();
    for (int i = 0; i < holes.size(); ++i) {
        const nyHoleTerm* hole = holes.at(i);
        const nyFixtureTerm* fastener = hole ? hole->installedFixture : nullptr;
        if (!fastener || fastener->type != FIXTURE_FASTENER)
            continue;
        // The stage keeps the records; they are updated in place.
        nyHoleClearance* h = stage->holeClearance(i);
        if (!h)
            continue;

        // 2.1
        const bool old = h->free;
        const float c = hole->size - fastener->diameter;

        // 2.2
        const nyComplexNode stack = holeComplexNode(hole, net);
        const int a = stack.nodeAt(0);
        const int b = stack.nodeAt(1);
        if (!validNode(a) || !validNode(b))
            continue;
        const nyNetNode& A = nodes.at(a);
        const nyV3d nA = A.m_normal;
        const nyV3d tA = A.m_tangent;
        const nyV3d bA = cross(nA, tA);

        // 2.3 Fn = 10 (nA . L) nA; Ft = f - (f . nA) nA.
        const nyV3d Fn = nA * (loadScale * dot(nA, A.m_appliedLoad));
        const nyV3d Ft = A.m_force - nA * dot(A.m_force, nA);

        // 2.4 The slip of the first stacked part against the second.
        const nyV3d r = stack.tangentialSlip(stack.m_parts.value(0, -1),
                                             QVector<qint32>{stack.m_parts.value(1, -1)});
        const float X = dot(r, tA);
        const float Z = dot(r, bA);

        if (c > std::fabs(X) + wallTolerance && c > std::fabs(Z) + wallTolerance) {
            // 2.5 Clear of the wall in both directions.
            if (h->free) {
                h->shift1 = X;
                h->shift2 = Z;
            }
            if (length(Ft) > frictionShare * length(Fn)) {
                h->clearance = c;
                h->free = true;
            } else {
                h->clearance = 0.0;
                h->free = false;
            }
        } else {
            // 2.6 At the wall: locked, the shift held at the clearance.
            h->clearance = 0.0;
            h->free = false;
            const float d = c - wallTolerance;
            if (std::fabs(X) > d)
                h->shift1 = X > 0.0f ? c : -c;
            if (std::fabs(Z) > d)
                h->shift2 = Z > 0.0f ? c : -c;
        }

        // 2.7
        if (h->free != old)
            result = true;
    }
    // 3.
    return result;
}

bool nyQuadraticProblemSet::recordHoleDisplacement(int net)
{
    // 1.
    if (!m_scene || !find(net, 0, true, 0))
        return false;
    const nyOperationStage* stage = m_scene->netCurrentStage();
    if (!stage || stage->holeDisplacements().isEmpty())
        return false;
    nyHoleDisplacement* record = stage->lastHoleDisplacement();
    if (!record)
        return false;

    // 2.
    const QVector<nyHoleTerm*> holes = m_scene->netHoles();
    const nyHoleTerm* hole = holes.value(record->hole, nullptr);
    if (!hole || holeOffNet(hole, net))
        return false;
    const nyNetNodeTable& nodes = m_scene->m_netNodes;
    const nyComplexNode stack = holeComplexNode(hole, net);
    int a = stack.nodeAt(0);
    int b = stack.nodeAt(stack.m_parts.size() - 1);
    if (a >= nodes.size())
        a = -1;
    if (b >= nodes.size())
        b = -1;

    // 3.
    if ((a < 0 || b < 0) && m_scene->netFixedParts().isEmpty()) {
        reportMissingFastenerNodes();
        return false;
    }

    // 4. s = (dA - (dA . nA) nA) - (dB - (dB . nB) nB).
    if (a < 0 || b < 0 || !nodes.at(a).m_is3D || !nodes.at(b).m_is3D)
        return false;
    const nyNetNode& A = nodes.at(a);
    const nyNetNode& B = nodes.at(b);
    const nyV3d s = (A.m_displacement - A.m_normal * dot(A.m_displacement, A.m_normal)) -
                    (B.m_displacement - B.m_normal * dot(B.m_displacement, B.m_normal));
    record->tangent1 = dot(s, A.m_tangent);
    record->tangent2 = dot(s, cross(A.m_normal, A.m_tangent));
    return true;
}

void nyQuadraticProblemSet::releaseStencilFasteners()
{
    if (!m_scene)
        return;

    // 1.
    const QVector<nyGapStencil*> stencils = m_scene->netStencils();
    nyGapStencil* S = nullptr;
    for (nyGapStencil* stencil : stencils)
        if (stencil && stencil->joinsParts(releasePartA, releasePartB)) {
            S = stencil;
            break;
        }

    // 2. The new point gap divides by the stiffness: without a positive one there is no
    // second pass and nothing to release.
    const float stiffness = m_scene->netStiffness();
    if (S && stiffness > 0.0f) {
        const nyStgInterpolationSettings settings = m_scene->netInterpolationSettings();
        const nyComplexNodeTable& complexNodes = m_scene->m_complexNodes;
        for (nyHoleTerm* hole : m_scene->netHoles()) {
            nyFixtureTerm* fastener = hole ? hole->installedFixture : nullptr;
            if (!fastener || fastener->type != FIXTURE_FASTENER)
                continue;
            // 2.1
            const float F10 = loadScale * fastener->forceN;
            // 2.2
            const int k = hole->netComplexNodes.value(0, -1);
            if (k < 0 || k >= complexNodes.size() || complexNodes.at(k).m_pairs.isEmpty())
                continue;
            const nyNodePairGap& pair = complexNodes.at(k).m_pairs.first();
            const float v = pair.gap;
            const float w = pair.initialGap;
            // 2.3
            const float G = v - w - F10 / stiffness;

            // 2.4 The first master point named like the hole.
            const QString name = hole->typeName();
            int found = -1;
            for (int m = 0; m < S->m_masterPoints.size() && found < 0; ++m)
                if (S->masterPoint(m).name == name)
                    found = m;
            if (found < 0)
                continue;
            nyStgPoint point = S->masterPoint(found);
            if (point.gap < pointToBeFound)
                continue;
            fastener->forceX = 0.0f;
            fastener->forceY = 0.0f;
            fastener->forceZ = 0.0f;
            fastener->forceN = 0.0f;
            // The released force and the gap at release.
            fastener->forceAbs = F10;
            fastener->rigidity = v;
            point.gap = G;
            S->setMasterPoint(found, point);
            // Slave values, then the side polynomials or curves of the interpolation type.
            S->prepareInterpolation(&settings);
        }
    }

    // 3.
    m_scene->netInterpolateStencilGap();
    setInitialGaps(0);
    nyAppServices::instance().refreshTree(QStringLiteral("fillInitGapTree"));
}
