// Hole shifts: the tangential limits that the fixtures in the holes set on the relative sliding
// of the stacked parts, written into the right-hand sides of a net's 3-D primal problem.

#include "nets/nyQuadraticProblemSet.h"

#include "core/nyTextFile.h"
#include "nets/nyComplexNode.h"
#include "nets/nyNetModel.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"
#include "solvers/nyQuadraticProblem.h"

#include <cmath>

namespace {

// Right-hand side of a tangential constraint that sets no bound.
constexpr double noTangentialLimit = -1e300;
// A shift shorter than this counts as none.
constexpr float noShift = 1e-25f;
const float sqrt2 = std::sqrt(2.0f);

// A report number: 3 significant digits, the shorter of plain and exponent notation.
QString reportNumber(float x)
{
    if (x == 0.0f)
        return QStringLiteral("0"); // never "-0"
    return QString::number(double(x), 'g', 3);
}

} // namespace

void nyQuadraticProblemSet::applyHoleShifts(int net, int n, std::vector<double>& gaps,
                                            float tangentialGap)
{
    if (!m_scene)
        return;
    const nySolveSettings settings = m_scene->netSolveSettings();
    const nyNetNodeTable& nodes = m_scene->m_netNodes;

    // The frame (normal, tangent) of the first node of the complex node named by the hole's
    // first per-net entry; else the table's first node; else the frame of the z = 0 plane.
    auto holeFrame = [&](const nyHoleTerm* hole, nyV3d& normal, nyV3d& tangent) {
        int node = -1;
        const int c = hole->netComplexNodes.value(0, -1);
        if (c >= 0 && c < m_scene->m_complexNodes.size()) {
            for (const qint32 k : m_scene->m_complexNodes.at(c).m_nodes)
                if (k >= 0 && k < nodes.size()) {
                    node = k;
                    break;
                }
        }
        if (node < 0 && nodes.size() > 0)
            node = 0;
        if (node < 0) {
            normal = nyV3d{0.0f, 0.0f, 1.0f};
            tangent = nyV3d{1.0f, 0.0f, 0.0f};
            return;
        }
        normal = nodes.at(node).m_normal;
        tangent = nodes.at(node).m_tangent;
    };

    // The records the friction limits read belong to the fixtures installed now (a fixture put
    // back by an undo comes without one).
    if (settings.friction)
        m_scene->netMatchHoleClearances();

    // 1.
    const int count = qMax(0, n);
    std::vector<double> limits(size_t(count), noTangentialLimit);
    QString report;
    TangentialSlots rowSlots = tangentialSlots(net, count);
    int k = 0;
    auto put = [&](double value) {
        if (k >= 0 && k < count)
            limits[size_t(k)] = value;
        ++k;
    };

    // 2.
    const QVector<nyHoleTerm*> holes = m_scene->netHoles();
    for (int i = 0; i < holes.size(); ++i) {
        const nyHoleTerm* hole = holes.at(i);
        if (!hole)
            continue;
        // A hole off this net has no tangential constraints in it.
        if (holeOffNet(hole, net))
            continue;
        const nyFixtureTerm* fixture = hole->installedFixture;
        // The rows of the hole's pairs, claimed whether or not the hole gives them limits.
        const QVector<int> rows = rowSlots.claim(*this, hole, net,
                                              fixture ? fixture->partCount() : hole->partCount());
        if (!fixture)
            continue;

        // 2.2 - 2.3: half-width w of the band and the shift components along t and n x t.
        const float shift = length(hole->shift);
        nyV3d normal, tangent;
        holeFrame(hole, normal, tangent);
        float s1 = 0.0f, s2 = 0.0f, w = tangentialGap / sqrt2;
        if (shift >= noShift) {
            w = (hole->size - fixture->diameter) / sqrt2;
            s1 = dot(hole->shift, tangent);
            s2 = dot(hole->shift, cross(normal, tangent));
        }

        // 2.4
        report += QStringLiteral("HoleId: ") + QString::number(i) + " Ecc.: " +
                  reportNumber(shift) + " DiamDiff: " + reportNumber(w * sqrt2) +
                  " EccT1.: " + reportNumber(s1) + " EccT2.: " + reportNumber(s2) +
                  " LimitsT1.: " + reportNumber(w - s1) + " " + reportNumber(s1 + w) +
                  " LimitsT2.: " + reportNumber(w - s2) + " " + reportNumber(s2 + w) + "\r\n";

        // 2.5 - 2.6
        const int pairs = qMax(0, fixture->partCount() - 1);
        const bool fixed = (fixture->type == FIXTURE_FASTENER && settings.fixFasteners) ||
                           (fixture->type == FIXTURE_DRILL && settings.fixDrills);
        if (!fixed)
            continue;
        for (int p = 0; p < pairs; ++p) {
            // A pair without a row of its own (a hole the rows were not built for) has no limit.
            k = 4 * rows.value(p, -1);
            if (k < 0)
                continue;
            if (!settings.friction) {
                // The relative displacement along each direction stays within s - w .. s + w.
                put(double(s1 - w));
                put(double(-s1 - w));
                put(double(s2 - w));
                put(double(-s2 - w));
                continue;
            }
            const nyHoleClearance* record = holeClearanceRecord(i);
            if (!record)
                continue;
            const double c1 = record->shift1, c2 = record->shift2, r = record->clearance;
            put(c1 - r);
            put(-r - c1);
            put(c2 - r);
            put(-r - c2);
        }
    }

    // 3. The contact right-hand sides of the net's 2-D primal problem.
    const nyQuadraticProblem* flat = find(net, 0, false, 0);
    if (flat) {
        const size_t c = qMin(size_t(qMax(0, flat->m_constraintCount)),
                              qMin(flat->m_rhs.size(), gaps.size()));
        std::copy(flat->m_rhs.begin(), flat->m_rhs.begin() + ptrdiff_t(c), gaps.begin());
    }

    // 4. Lower limits to the forward tangential constraints, upper-limit partners to the
    // reverse ones behind them.
    const nyQuadraticProblem* spatial = find(net, 0, true, 0);
    if (spatial) {
        const int c3 = spatial->m_constraintCount;
        const int h = count / 2;
        for (int q = 0; q < count; ++q) {
            const int at = q % 2 == 0 ? c3 - h + q / 2 : c3 + (q - 1) / 2;
            if (at >= 0 && size_t(at) < gaps.size())
                gaps[size_t(at)] = limits[size_t(q)];
        }
    }

    // 5.
    if (!report.isEmpty())
        writeTextFile(report, QStringLiteral("holeShifts.txt"), true);
}

nyQuadraticProblemSet::TangentialSlots nyQuadraticProblemSet::tangentialSlots(int net,
                                                                          int count) const
{
    TangentialSlots rowSlots;
    const nyQuadraticProblem* spatial = find(net, 0, true, 0);
    if (!spatial)
        return rowSlots;
    const int m = spatial->m_extraCount / 2;
    const int c = spatial->m_constraintCount - spatial->m_extraCount;
    if (m <= 0 || 4 * m != count || c < 0 || spatial->m_pairs.size() < size_t(c + 4 * m))
        return rowSlots;
    // The forward row along t of hole pair j names the unknowns of its two nodes.
    rowSlots.byNodes = true;
    for (int j = 0; j < m; ++j) {
        const nyNodePair& row = spatial->m_pairs[size_t(c + 2 * j)];
        rowSlots.rows[qMakePair(row.first, row.second)].append(j);
    }
    rowSlots.positions = nodePositions(net, true);
    return rowSlots;
}

QVector<int> nyQuadraticProblemSet::TangentialSlots::claim(const nyQuadraticProblemSet& set,
                                                           const nyHoleTerm* hole, int net,
                                                           int parts)
{
    QVector<int> result;
    const int pairs = qMax(0, parts - 1);
    if (!byNodes) {
        // Rows laid out in hole order.
        for (int p = 0; p < pairs; ++p)
            result.append(next++);
        return result;
    }
    // The rows of the hole's own node pairs, in the order they were built: a hole left out of
    // the list, or moved in it, takes no other hole's rows.
    const nyComplexNode stack = set.holeComplexNode(hole, net);
    const auto unknown = [&](int node) {
        const int position =
            node >= 0 && size_t(node) < positions.size() ? positions[size_t(node)] : -1;
        return position >= 0 ? position + 1 : -1;
    };
    for (int p = 0; p < qMax(pairs, hole->partCount() - 1); ++p) {
        const QPair<int, int> key(unknown(stack.nodeAt(p)), unknown(stack.nodeAt(p + 1)));
        const QVector<int> candidates = rows.value(key);
        int& used = taken[key];
        const int row = used < candidates.size() ? candidates.at(used++) : -1;
        if (p < pairs)
            result.append(row);
    }
    return result;
}

const nyHoleClearance* nyQuadraticProblemSet::holeClearanceRecord(int hole) const
{
    const nyOperationStage* stage = m_scene ? m_scene->netCurrentStage() : nullptr;
    return stage ? stage->holeClearance(hole) : nullptr;
}
