// Result balls: node, hole, fastener-force, node-force and geodesic-distance balls in the test
// markers, and the reading of a sensor fastener.

#include "scene/nyGlScene.h"

#include "arrange/nyGeodesicDistance.h"
#include "core/nyAppServices.h"
#include "core/nyColorScale.h"
#include "core/nyDialogs.h"
#include "core/nyDisplayFrame.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlSphere.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "view/nyGlWidget.h"
#include "view/nySceneDrawRules.h"

#include <QSet>

#include <cmath>

namespace {

// Passed as the floor to nySceneDrawRules::widenRange for every node and hole ball range before
// colours are picked.
constexpr float resultRangeFloor = 1e-4f;

// Segments of every result ball.
constexpr int ballSegments = 16;

// Parent window for every warning, information and input dialog raised in this file.
QWidget* mainWindow()
{
    return nyAppServices::instance().mainWindow();
}

// The ball radius: the marker sphere's radius times 4 times the ball scale.
float ballRadius(const nyNetScene& model)
{
    // Without a marker sphere the base radius is 1. For example, a marker radius of 0.5 and a ball
    // scale of 2 give 0.5 * 4 * 2 = 4.
    const float marker = model.m_ballMarker ? model.m_ballMarker->m_radius : 1.0f;
    return marker * 4.0f * model.m_ballScale;
}

// A ball at a model point, appended to the test markers, which own it.
void addBall(nyNetScene& model, const nyV3d& modelPoint, float radius, quint32 argb)
{
    // Each ball is built with its own radius and segment count and gets a pick cache. It is placed
    // only through the translation column (m[12], m[13], m[14]) of its model matrix, after the
    // model point is taken into the display frame.
    auto* ball = new nyGlSphere;
    ball->build(radius, ballSegments);
    ball->buildPickCache();
    ball->setColor(QColor::fromRgba(argb));
    const nyV3d at = toDisplayFrame(modelPoint);
    ball->m_modelMatrix.m[12] = at.x;
    ball->m_modelMatrix.m[13] = at.y;
    ball->m_modelMatrix.m[14] = at.z;
    model.m_testViewGeos.append(ball);
}

// The members of partners that stand in the stack.
QVector<qint32> stackedPartners(const QVector<qint32>& partners, const nyComplexNode& stack)
{
    // Keeps the order of partners, and any duplicate in partners stays. An empty result makes the
    // callers skip that stack.
    QVector<qint32> found;
    for (const qint32 p : partners)
        if (stack.m_parts.contains(p))
            found.append(p);
    return found;
}

// False when there is no view, so the force functions warn instead of drawing.
bool ballsShown(const nyGlWidget* view)
{
    return view && view->m_balls;
}

} // namespace

void nyGlScene::showNodeBalls(bool enable)
{
    // Only an nyNetScene has nets and nodes; any other scene does nothing.
    auto* model = dynamic_cast<nyNetScene*>(this);
    if (!model)
        return;
    // Clearing comes before every check, so a call with enable false, or any early return, leaves
    // no stale balls behind.
    model->clearTestView();
    const nyCalcNet* net = model->m_multinet ? model->m_multinet->currentNet() : nullptr;
    if (!enable || m_textureMode == 0 || !net)
        return;
    const int q = m_resultQuantity;
    if (q < 0 || q >= RESULT_QUANTITY_COUNT)
        return;
    const int c = net->m_index;
    const nyCalcNet* base = model->m_multinet->m_baseNet;
    // Membership sets: indices of the current net's nodes, and complex nodes of the current net
    // joined with those of the base net.
    const QSet<qint32> netNodes(net->nodes().begin(), net->nodes().end());
    QSet<qint32> stacks(net->complexNodes().begin(), net->complexNodes().end());
    if (base)
        stacks.unite(QSet<qint32>(base->complexNodes().begin(), base->complexNodes().end()));
    const float radius = ballRadius(*model);

    // Net-node indices that already have a ball. A node reached from two parts is drawn once,
    // coloured from the lower part index.
    QSet<int> given;
    int lastPart = -1;
    QVector<qint32> lastPartners;
    // Parts are capped at MAX_PARTS, and parts with no shown partners are skipped.
    for (int t = 0; t < std::min(m_project.partCount, int(MAX_PARTS)); ++t) {
        const QVector<qint32>& P = m_shownPartners[t].partners;
        if (P.isEmpty())
            continue;
        // Mode 1 uses the part-pair range, mode 2 the user's min, max and bound for the quantity.
        // Any other mode uses the net range with the bound at its middle: lo 2, hi 10 gives bound
        // 6.
        float lo, hi, bound = m_userBound[q];
        if (m_rangeMode == 1) {
            lo = model->minPartPairValue();
            hi = model->maxPartPairValue();
        } else if (m_rangeMode == 2) {
            lo = m_userMin[q];
            hi = m_userMax[q];
        } else {
            // Global node balls are split at the middle of the range.
            lo = model->minNetValue(q);
            hi = model->maxNetValue(q);
            bound = (lo + hi) / 2.0f;
        }
        nySceneDrawRules::widenRange(lo, hi, resultRangeFloor);

        for (int i = 0; i < model->m_netNodes.size(); ++i) {
            const nyNetNode& node = model->m_netNodes.at(i);
            // In a 3-D model, quantities 2 and 10 are drawn only on 3-D nodes.
            if (model->m_threeD && !node.m_is3D && (q == 2 || q == 10))
                continue;
            if (node.m_part != t || !netNodes.contains(i))
                continue;
            // The node is found again by id, and the duplicate test is keyed on that found index.
            const int n = model->findNetNodeById(node.m_id);
            if (n < 0 || given.contains(n))
                continue;
            // The node's complex node in net index c; it must belong to one of the nets collected
            // in stacks.
            const int K = model->complexNodeIndexOfNode(n, c);
            if (K < 0 || !stacks.contains(K))
                continue;
            const nyComplexNode& stack = model->m_complexNodes.at(K);
            const QVector<qint32> Q = stackedPartners(P, stack);
            if (Q.isEmpty())
                continue;
            const float v = stack.valueBetweenParts(t, Q, q);
            addBall(*model, node.m_position, radius,
                    nySceneDrawRules::resultColor(v, lo, hi, bound, m_textureMode));
            given.insert(n);
            // Remembers the last part and partners that produced a ball; fixtureValuesOnPart runs
            // once, after both loops, only when some ball was drawn.
            lastPart = t;
            lastPartners = Q;
        }
    }
    if (lastPart >= 0)
        fixtureValuesOnPart(lastPart, lastPartners);
}

// Returns the widened lo, hi used for the colours, or {0, 0} on any early return. Unlike node
// balls, there is no enable flag, and stacks come from the current net only.
std::pair<float, float> nyGlScene::showHoleBalls(bool allHoles)
{
    auto* model = dynamic_cast<nyNetScene*>(this);
    if (!model)
        return {0.0f, 0.0f};
    model->clearTestView();
    const nyCalcNet* net = model->m_multinet ? model->m_multinet->currentNet() : nullptr;
    const int q = m_resultQuantity;
    if (m_textureMode == 0 || !net || q < 0 || q >= RESULT_QUANTITY_COUNT)
        return {0.0f, 0.0f};
    const int c = net->m_index;
    const QSet<qint32> stacks(net->complexNodes().begin(), net->complexNodes().end());

    struct Kept
    {
        float value;
        nyV3d point;
    };
    QVector<Kept> kept;
    int lastPart = -1;
    QVector<qint32> lastPartners;
    for (int t = 0; t < std::min(m_project.partCount, int(MAX_PARTS)); ++t) {
        const QVector<qint32>& P = m_shownPartners[t].partners;
        if (P.isEmpty())
            continue;
        for (const nyHoleTerm* hole : qAsConst(m_holes)) {
            if (!hole)
                continue;
            // The hole's complex node in net index c, or -1 when the hole has none for that net.
            const int H = hole->netComplexNodes.value(c, -1);
            if (H < 0 || H >= model->m_complexNodes.size())
                continue;
            // Without allHoles, holes that already hold a fixture are left out.
            if (!allHoles && hole->installedFixture)
                continue;
            if (!stacks.contains(H))
                continue;
            const nyComplexNode& stack = model->m_complexNodes.at(H);
            // k, the place of part t in the stack, selects the hole's start position for that
            // part. pivotPosition is used when posStart has no entry k.
            const int k = stack.m_parts.indexOf(t);
            if (k < 0)
                continue;
            const QVector<qint32> Q = stackedPartners(P, stack);
            if (Q.isEmpty())
                continue;
            // Values are gathered first because range mode 1 needs their min and max before any
            // colour is chosen.
            kept.append(Kept{stack.valueBetweenParts(t, Q, q),
                             hole->posStart.value(k, hole->pivotPosition)});
            lastPart = t;
            lastPartners = Q;
        }
    }

    float lo, hi;
    // Mode 1 takes the range of the kept values, for example 3, 7 and 5 give lo 3 and hi 7. No
    // kept value gives 0, 0.
    if (m_rangeMode == 1) {
        lo = nyHighestValue;
        hi = nyLowestValue;
        for (const Kept& k : qAsConst(kept)) {
            lo = std::min(lo, k.value);
            hi = std::max(hi, k.value);
        }
        if (kept.isEmpty())
            lo = hi = 0.0f;
    } else if (m_rangeMode == 2) {
        lo = m_userMin[q];
        hi = m_userMax[q];
    } else {
        lo = model->minNetValue(q);
        hi = model->maxNetValue(q);
    }
    nySceneDrawRules::widenRange(lo, hi, resultRangeFloor);
    const float radius = ballRadius(*model);
    for (const Kept& k : qAsConst(kept))
        addBall(*model, k.point, radius,
                nySceneDrawRules::resultColor(k.value, lo, hi, m_userBound[q], m_textureMode));
    if (lastPart >= 0)
        fixtureValuesOnPart(lastPart, lastPartners);
    return {lo, hi};
}

// Quantity 12 selects the mean hole forces; any other quantity selects the max forces. The result
// is empty without an nyNetScene or a current net.
QVector<float> nyGlScene::shownHoleForces(int quantity) const
{
    const auto* model = dynamic_cast<const nyNetScene*>(this);
    const nyCalcNet* net = model && model->m_multinet ? model->m_multinet->currentNet() : nullptr;
    if (!net)
        return {};
    return quantity == 12 ? net->m_holeMeanForces : net->m_holeMaxForces;
}

void nyGlScene::showForceBalls(const QVector<float>& forces)
{
    auto* model = dynamic_cast<nyNetScene*>(this);
    if (!model)
        return;
    // The test view is cleared only after all three checks pass, so a warning leaves the existing
    // balls in place.
    const QString title = QStringLiteral("Warning");
    if (forces.isEmpty()) {
        nyDialogs::warning(mainWindow(), title, QStringLiteral("The forces are not calculated"));
        return;
    }
    if (!ballsShown(m_view)) {
        nyDialogs::warning(mainWindow(), title, QStringLiteral("Turn on the rainbow balls mode"));
        return;
    }
    // forces is indexed in step with m_holes, so the sizes must match.
    if (forces.size() != m_holes.size()) {
        nyDialogs::warning(mainWindow(), title,
                           QStringLiteral("Different number of holes and forces. Recalculate "
                                          "forces."));
        return;
    }
    model->clearTestView();
    const auto fastened = [](const nyHoleTerm* hole) {
        return hole && hole->installedFixture && hole->installedFixture->type == FIXTURE_FASTENER;
    };
    // The range covers only holes with an installed fastener. Forces below 1e-5 count as 0: forces
    // 0.000001, 4 and 8 give lo 0 and hi 8.
    float lo = nyHighestValue, hi = nyLowestValue;
    for (int h = 0; h < m_holes.size(); ++h) {
        if (!fastened(m_holes[h]))
            continue;
        // A fastener that carries nothing keeps 0 in the range.
        const float F = forces[h] < 1e-5f ? 0.0f : forces[h];
        lo = std::min(lo, F);
        hi = std::max(hi, F);
    }
    const float radius = ballRadius(*model);
    for (int h = 0; h < m_holes.size(); ++h) {
        const nyHoleTerm* hole = m_holes[h];
        if (!fastened(hole))
            continue;
        // The colour fraction uses the force as given. When lo and hi lie within 1e-5 of each
        // other, every ball takes scaleColor(0).
        const float F = forces[h];
        const quint32 color =
            std::fabs(hi - lo) < 1e-5f ? scaleColor(0.0f) : scaleColor((F - lo) / (hi - lo));
        addBall(*model, hole->posStart.value(0, hole->pivotPosition), radius, color);
    }
}

// lo and hi are left untouched on the early returns and are set only once balls are drawn.
void nyGlScene::showNodeForces(float& lo, float& hi)
{
    auto* model = dynamic_cast<nyNetScene*>(this);
    if (!model)
        return;
    const QString title = QStringLiteral("Note");
    if (!ballsShown(m_view)) {
        nyDialogs::information(mainWindow(), title, QStringLiteral("Turn the rainbow balls mode on"));
        return;
    }
    const nyCalcNet* net = model->m_multinet ? model->m_multinet->currentNet() : nullptr;
    if (!net || net->m_nodeForces.isEmpty()) {
        nyDialogs::information(mainWindow(), title,
                               QStringLiteral("Forces in nodes are not calculated"));
        return;
    }
    model->clearTestView();
    // The k-th computed node of the side the list covers takes the k-th force of the list.
    const QVector<qint32> indices = net->computedNodeIndices(false);
    const int side = net->nodeForceSide();
    const QVector<float>& forces = net->m_nodeForces;

    struct Selected
    {
        int node;
        float value;
    };
    QVector<Selected> selected;
    // Matching stops once every force has a node. Nodes outside the list's side do not consume a
    // force.
    for (const qint32 i : indices) {
        if (selected.size() >= forces.size())
            break;
        if (i < 0 || i >= model->m_netNodes.size() || model->m_netNodes.at(i).m_part != side)
            continue;
        const float F = forces.at(selected.size());
        // Forces are shown on a log scale, for example F 99 gives log10(100) = 2. Negative forces
        // give 0.
        selected.append(Selected{i, F < 0.0f ? 0.0f : std::log10(1.0f + F)});
    }
    lo = 0.0f;
    hi = 0.0f;
    if (!selected.isEmpty()) {
        lo = nyHighestValue;
        hi = nyLowestValue;
        for (const Selected& s : qAsConst(selected)) {
            lo = std::min(lo, s.value);
            hi = std::max(hi, s.value);
        }
    }
    const int q = m_resultQuantity;
    // In mode 2 the user's min and max replace the range as they are and are compared with the log
    // values.
    if (m_rangeMode == 2 && q >= 0 && q < RESULT_QUANTITY_COUNT) {
        lo = m_userMin[q];
        hi = m_userMax[q];
    }
    const float radius = ballRadius(*model);
    for (const Selected& s : qAsConst(selected)) {
        if (s.node < 0 || s.node >= model->m_netNodes.size())
            continue;
        // Values are clamped into lo..hi. When lo equals hi, every ball is opaque blue (0xff0000ff
        // as a QRgb).
        const float v = std::min(std::max(s.value, lo), hi);
        const quint32 color = lo != hi ? scaleColor((v - lo) / (hi - lo)) : 0xff0000ffu;
        addBall(*model, model->m_netNodes.at(s.node).m_position, radius, color);
    }
}

void nyGlScene::showGeodesicDistance(float& lo, float& hi)
{
    auto* model = dynamic_cast<nyNetScene*>(this);
    if (!model)
        return;
    model->clearTestView();
    const nyCalcNet* net = model->m_multinet ? model->m_multinet->currentNet() : nullptr;
    if (!net)
        return;
    // fixed stays true only when no computed node of the current net lies in part 0. It is passed
    // on as 1.
    bool fixed = true;
    for (const qint32 i : net->computedNodeIndices(false))
        if (i >= 0 && i < model->m_netNodes.size() && model->m_netNodes.at(i).m_part == 0)
            fixed = false;
    // N is the number of quadrangles of part 0. The dialog limits the entered id to 0..N-1.
    const int N = net->quadranglesOfPart(0).size();
    const QString warning = QStringLiteral("\r\nThe plot does not work for fixed parts ");
    if (N <= 0) {
        // No quadrangle to start from: asking for an id would pass -1 on.
        nyDialogs::warning(mainWindow(), QStringLiteral("Warning"), warning);
        return;
    }
    bool ok = false;
    const int entered = nyDialogs::getInt(mainWindow(),
                                          QStringLiteral("Geodesic distance calculation"),
                                          QStringLiteral("Enter id of initial quad ... :"), 0, 0,
                                          N - 1, 1, &ok);
    if (!ok)
        return;
    // The id is clamped to N-1 again, independent of the dialog's own limit.
    const int id = std::min(entered, N - 1);
    nyGeodesicDistance geodesic(model);
    const std::vector<nyGeodesicPlotRecord> records =
        geodesic.distancesFromQuadrangle(id, fixed ? 1 : 0);
    if (records.empty()) {
        nyDialogs::warning(mainWindow(), QStringLiteral("Warning"), warning);
        return;
    }

    // An out-of-range quantity falls back to the last one. q is used only for the user min and
    // max.
    const int q = m_resultQuantity >= 0 && m_resultQuantity < RESULT_QUANTITY_COUNT
                      ? m_resultQuantity
                      : RESULT_QUANTITY_COUNT - 1;
    const bool user = m_rangeMode == 2;
    if (user) {
        lo = m_userMin[q];
        hi = m_userMax[q];
    } else {
        // smallest takes every distance, while largest skips distances at or above nyHighestValue.
        // When no value is found, the bound becomes 0.
        float smallest = nyHighestValue, largest = nyLowestValue;
        for (const nyGeodesicPlotRecord& r : records) {
            smallest = std::min(smallest, r.distance);
            if (r.distance < nyHighestValue)
                largest = std::max(largest, r.distance);
        }
        lo = smallest >= nyHighestValue ? 0.0f : smallest;
        hi = largest <= nyLowestValue ? 0.0f : largest;
    }
    // Distance balls are 0.4 times the normal ball size.
    const float radius = 0.4f * ballRadius(*model);
    for (size_t j = 0; j < records.size(); ++j) {
        const nyGeodesicPlotRecord& r = records[j];
        quint32 color = 0xff0000ffu;
        // The record whose position equals the chosen id is drawn white. With lo equal to hi,
        // every other ball is blue.
        if (int(j) == id)
            color = 0xffffffffu;
        else if (lo != hi)
            color = scaleColor((std::min(std::max(r.distance, lo), hi) - lo) / (hi - lo));
        addBall(*model, nyV3d{r.x, r.y, r.z}, radius, color);
    }
}

double nyNetScene::probeReading(int i) const
{
    // Returns 0 when there is no current stage, i is out of range, the entry is not an
    // nyFixtureTerm, the hole index is invalid, or the hole has no installed fastener.
    const nyOperationStage* stage = m_stages.value(m_currentStage, nullptr);
    if (!stage || i < 0 || i >= stage->fixtureCount())
        return 0.0;
    const auto* fixture = dynamic_cast<const nyFixtureTerm*>(stage->fixture(i));
    if (!fixture || fixture->holeIndex < 0 || fixture->holeIndex >= m_holes.size())
        return 0.0;
    const nyHoleTerm* hole = m_holes[fixture->holeIndex];
    const nyFixtureTerm* installed = hole ? hole->installedFixture : nullptr;
    if (!installed || installed->type != FIXTURE_FASTENER)
        return 0.0;
    // Uses the hole's complex node in net index 0, whatever net is current, and needs at least one
    // pair there.
    const int c = hole->netComplexNodes.value(0, -1);
    if (c < 0 || c >= m_complexNodes.size() || m_complexNodes.at(c).m_pairs.isEmpty())
        return 0.0;
    // The reference gap and the preload are those the contact-problem assembly wrote into
    // the installed fastener; std::round takes halves away from zero.
    const double g = m_complexNodes.at(c).m_pairs.first().gap;
    // For example, gap 1.5, rigidity 0.5, stiffness 100 and forceAbs 50 give ((1.5 - 0.5) * 100 +
    // 50) / 10 = 15.
    return std::round(((g - installed->rigidity) * m_stiffness + installed->forceAbs) / 10.0);
}
