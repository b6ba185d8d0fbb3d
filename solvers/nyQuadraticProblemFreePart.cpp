/*
 * Solves contact for free bodies on a rigid part: three base contacts per body merge their
 * rigid-side and free-side nodes into one unknown, so the rigid block and the free block right
 * after it overlap in a corner. solveFreeParts first reads nodes and groups from m_model, orients
 * the pairs and picks the bases. Each cycle moves the bodies rigidly to close the base gaps,
 * rebuilds the merged blocks from saved copies, runs the overlapped active-set kernel and lets
 * checkBaseContacts swap one failing base. Afterwards the solution returns to full numbering, the
 * blocks are restored, and contact forces and penetration are checked.
 */
#include "solvers/nyQuadraticProblemFreePart.h"

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyTextFile.h"
#include "solvers/nyActiveSetSolver.h"
#include "solvers/nyBlockCholesky.h"
#include "solvers/nySolverDriver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

// Trace file name, joined to the data path in solveFreeParts.
const char* const kDebugFile = "moveAsRigidBody.txt";
// Cap on solve cycles; each base swap in checkBaseContacts starts another cycle.
const int kMaxCycles = 30;
// The single-precision limits of the base tests.
const double kSmallGap = double(1e-5f);
const double kCollinearLimit = double(0.89999f);

QString num(double v)
{
    if (v == 0.0)
        v = 0.0; // no negative zero in the trace
    return QString::asprintf("%g", v);
}

double dot3(const nyV3d& a, const nyV3d& b)
{
    // Each product is taken in double precision before summing.
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

nyV3d diff(const nyV3d& a, const nyV3d& b)
{
    return nyV3d{a.x - b.x, a.y - b.y, a.z - b.z};
}

double len2(const nyV3d& a)
{
    return dot3(a, a);
}

// Cosine of the angle between a and b; 1 when either is zero (treated as collinear).
double cosine(const nyV3d& a, const nyV3d& b)
{
    const double l = std::sqrt(len2(a) * len2(b));
    // The negated test also catches a NaN length.
    if (!(l > 0.0))
        return 1.0;
    // Clamping keeps the ratio in [-1, 1] against rounding, e.g. 1.0000000001 becomes 1.
    return std::min(1.0, std::max(-1.0, dot3(a, b) / l));
}

double sine(const nyV3d& a, const nyV3d& b)
{
    // Example: cosine 0.6 gives sine 0.8; the max keeps 1 - c*c from going slightly negative.
    const double c = cosine(a, b);
    return std::sqrt(std::max(0.0, 1.0 - c * c));
}

} // namespace

// Both block indices start at -1, which solveFreeParts refuses, so they must be set before
// solving. m_basesPerBody 3 is the number of bases each kept body gets, and baseList is grouped by
// it.
nyQuadraticProblemFreePart::nyQuadraticProblemFreePart()
    : m_reducedCapacity(0), m_reducedSize(0), m_reducedConstraintCount(0), m_freeBlock(-1),
      m_rigidBlock(-1), m_basesPerBody(3), m_model(nullptr)
{
}

// The base class deletes the blocks and factors; everything else here is held by value.
nyQuadraticProblemFreePart::~nyQuadraticProblemFreePart() = default;

void nyQuadraticProblemFreePart::setComputedNodes(const std::vector<int>& nodes)
{
    m_computedNodes = nodes;
}

// A default node is returned for -1 and any out-of-range index, so callers can read the position
// and tag of a held side without a check.
const nyFreePartNode& nyQuadraticProblemFreePart::node(int j) const
{
    static const nyFreePartNode none;
    if (j < 0 || j >= int(m_nodes.size()))
        return none;
    return m_nodes[size_t(j)];
}

// Problem node j is model node m_computedNodes[j]. A node the model does not report, or one past
// the computed list, keeps default data.
void nyQuadraticProblemFreePart::loadNodes()
{
    m_nodes.assign(size_t(std::max(0, m_size)), nyFreePartNode());
    if (!m_model)
        return;
    const int count = std::min(m_size, int(m_computedNodes.size()));
    for (int j = 0; j < count; ++j) {
        nyFreePartNode data;
        if (m_model->netNode(m_computedNodes[size_t(j)], data))
            m_nodes[size_t(j)] = data;
    }
}

bool nyQuadraticProblemFreePart::tagInGroup(int nodeIndex, const nyMotionGroup& group) const
{
    if (nodeIndex < 0)
        return false;
    const int tag = node(nodeIndex).tag;
    return tag >= 0 && group.members.contains(tag);
}

// Example: with sizes {3, 4}, node 2 is in block 0, node 3 in block 1, and node 7 and -1 are in
// none. The sizes are the original layout, unaffected by node reordering.
int nyQuadraticProblemFreePart::blockOf(int nodeIndex) const
{
    if (nodeIndex < 0)
        return -1;
    int offset = 0;
    for (int b = 0; b < int(m_blockSizes.size()); ++b) {
        offset += m_blockSizes[size_t(b)];
        if (nodeIndex < offset)
            return b;
    }
    return -1;
}

// A pair with no orientation entry, or one marked 0, has its second side taken as free.
int nyQuadraticProblemFreePart::freeSide(int i) const
{
    const nyNodePair& p = m_pairs[size_t(i)];
    const bool firstIsFree = i < int(m_pairOrientation.size()) && m_pairOrientation[size_t(i)];
    return firstIsFree ? p.first : p.second;
}

int nyQuadraticProblemFreePart::rigidSide(int i) const
{
    const nyNodePair& p = m_pairs[size_t(i)];
    const bool firstIsFree = i < int(m_pairOrientation.size()) && m_pairOrientation[size_t(i)];
    return firstIsFree ? p.second : p.first;
}

// True for a contact between the free and rigid blocks whose free-side node belongs to the given
// body; only such contacts become bases in selectBaseContacts.
bool nyQuadraticProblemFreePart::qualifies(int i, int body) const
{
    const int v = freeSide(i);
    return blockOf(v) == m_freeBlock && blockOf(rigidSide(i)) == m_rigidBlock &&
           tagInGroup(v, m_rigidBodies[size_t(body)]);
}

void nyQuadraticProblemFreePart::setupMotionBodies()
{
    m_freeGroups.clear();
    m_rigidBodies.clear();
    if (!m_model)
        return;
    const std::vector<nyMotionGroup> groups = m_model->groupsWithMode();
    const nyMotionGroup* rigid = nullptr;
    // Only the first group in Rigid mode anchors the bodies.
    for (const nyMotionGroup& g : groups)
        if (g.mode == QLatin1String("Rigid")) {
            rigid = &g;
            break;
        }
    // One body per Free group: the first Rigid group's members that the Free group also lists,
    // so body r and free group r always correspond. Without a Rigid group the Free group's own
    // members anchor it.
    for (const nyMotionGroup& g : groups) {
        if (g.mode != QLatin1String("Free"))
            continue;
        m_freeGroups.push_back(g);
        nyMotionGroup body = rigid ? *rigid : g;
        if (rigid) {
            // The body keeps the Rigid group's other fields and member order, with only the
            // members shared with the Free group.
            body.members.clear();
            for (int m : rigid->members)
                if (g.members.contains(m))
                    body.members.append(m);
        }
        m_rigidBodies.push_back(body);
    }
}

void nyQuadraticProblemFreePart::markFreeRigidPairs()
{
    m_pairOrientation.assign(size_t(std::max(0, m_constraintCount)), 0);
    for (int i = 0; i < m_constraintCount; ++i) {
        const nyNodePair& p = m_pairs[size_t(i)];
        // The second side is probed unless it is held; a pair with both sides held is skipped.
        const int probe = p.second != -1 ? p.second : p.first;
        if (probe == -1)
            continue;
        bool listed = false;
        for (const nyMotionGroup& body : m_rigidBodies)
            listed = listed || tagInGroup(probe, body);
        if (!listed)
            continue;
        // When both sides lie in the free block, the first is taken as free.
        const bool firstFree = blockOf(p.first) == m_freeBlock;
        const bool secondFree = blockOf(p.second) == m_freeBlock;
        if (!firstFree && !secondFree)
            continue;
        // The free node is the free side whatever the other part is: a pair with an ordinary
        // part moves with the free part's rigid move as a pair with the rigid part does.
        m_pairOrientation[size_t(i)] = firstFree ? 1 : 0;
    }
}

// Squared distances between the free-side nodes of every two qualifying contacts of the body. With
// fewer than two contacts, smallest stays 2147483647 and largest 0.
void nyQuadraticProblemFreePart::baseSpread(int body, double& smallest, double& largest) const
{
    smallest = 2147483647.0;
    largest = 0.0;
    std::vector<int> contacts;
    for (int i = 0; i < m_constraintCount; ++i)
        if (qualifies(i, body))
            contacts.push_back(i);
    for (size_t a = 0; a < contacts.size(); ++a)
        for (size_t b = a + 1; b < contacts.size(); ++b) {
            const double d = len2(
                diff(node(freeSide(contacts[a])).position, node(freeSide(contacts[b])).position));
            largest = std::max(largest, d);
            smallest = std::min(smallest, d);
        }
}

void nyQuadraticProblemFreePart::selectBaseContacts(std::vector<int>& baseList,
                                                    std::vector<int>& slotList)
{
    baseList.clear();
    slotList.clear();
    for (int r = 0; r < int(m_rigidBodies.size());) {
        double smallest = 0.0, largest = 0.0;
        baseSpread(r, smallest, largest);
        // S is a squared-distance floor: 1% of the spread above the smallest, less kSmallGap.
        // Example: smallest 4 and largest 104 give S = 1 + 4 - 0.00001 = 4.99999.
        const double S = (largest - smallest) * 0.01 + smallest - kSmallGap;
        std::vector<int> chosen;

        // firstNodes: the loaded-node pass measures the third base from the pairs' first nodes.
        auto tryBase = [&](int l, bool firstNodes) {
            // The first qualifying contact is taken as it is. The second must lie at least S from
            // it. The third must lie S from both and off their line.
            if (chosen.size() >= 3 || std::find(chosen.begin(), chosen.end(), l) != chosen.end())
                return;
            if (!qualifies(l, r))
                return;
            const size_t k = chosen.size();
            if (k == 1) {
                const nyV3d q = node(freeSide(l)).position;
                if (len2(diff(q, node(freeSide(chosen[0])).position)) < S)
                    return;
            } else if (k == 2) {
                auto at = [&](int c) {
                    return node(firstNodes ? m_pairs[size_t(c)].first : freeSide(c)).position;
                };
                const nyV3d q = at(l);
                const nyV3d d0 = diff(at(chosen[0]), q);
                const nyV3d d1 = diff(at(chosen[1]), q);
                if (len2(d0) < S || len2(d1) < S || !(len2(d0) > 0.0) || !(len2(d1) > 0.0))
                    return;
                // An absolute cosine above 0.89999 between the two directions from the candidate
                // counts as collinear; three points on one line give -1 or 1.
                if (std::fabs(cosine(d0, d1)) > kCollinearLimit)
                    return;
            }
            chosen.push_back(l);
        };

        // First pass: contacts touching a loaded node (nonzero linear term) are tried before all
        // others.
        for (int j = 0; j < m_size && chosen.size() < 3; ++j) {
            if (j >= int(m_linear.size()) || m_linear[size_t(j)] == 0.0)
                continue;
            for (int l = 0; l < m_constraintCount && chosen.size() < 3; ++l)
                if (freeSide(l) == j || rigidSide(l) == j)
                    tryBase(l, true);
        }
        // The second pass fills any remaining slots from all contacts in constraint order.
        for (int l = 0; l < m_constraintCount && chosen.size() < 3; ++l)
            tryBase(l, false);

        if (chosen.size() < 3) {
            // Fewer than three bases cannot anchor a body; it is left as it is.
            nyAppLog::appendLine(QStringLiteral("Free parts: body \"%1\" has %2 base contacts "
                                                "of 3; it is neither merged nor moved")
                                     .arg(m_freeGroups[size_t(r)].name)
                                     .arg(chosen.size()));
            // r is not advanced: the next body shifts into slot r, keeping m_rigidBodies and
            // m_freeGroups aligned.
            m_rigidBodies.erase(m_rigidBodies.begin() + r);
            m_freeGroups.erase(m_freeGroups.begin() + r);
            continue;
        }
        // Each kept base records its {rigid, free} node pair and its slot. Merging those two nodes
        // removes one unknown, so m_reducedSize drops by one per base. Body r's bases sit at 3r,
        // 3r+1 and 3r+2 in baseList.
        for (size_t k = 0; k < chosen.size(); ++k) {
            const int l = chosen[k];
            baseList.push_back(l);
            m_basePairs.push_back({rigidSide(l), freeSide(l)});
            slotList.push_back(int(m_basePairs.size()) - 1);
            --m_reducedSize;
        }
        ++r;
    }
}

// Computes m_movedGaps, the gaps left after each body moves rigidly so its three bases close in
// turn. The first base sets a shift along its normal, the second a turn that keeps the first in
// place, and the third a tilt about the line through the first two. Each step's amount g is what
// the earlier steps left of that base's gap. A trace is written when a trace path is set.
void nyQuadraticProblemFreePart::moveRigidBodies(const std::vector<int>& baseList)
{
    QString text = QStringLiteral("\t  moveInd : \t");
    for (int b : baseList)
        text += QStringLiteral(" ") + QString::number(b) + QStringLiteral(" ; ");
    text += QStringLiteral("\r\n");

    m_movedGaps.assign(size_t(std::max(0, m_constraintCount)), 0.0);
    std::vector<nyV3d> gapPoints(size_t(std::max(0, m_constraintCount)), nyV3d{0, 0, 0});
    for (int i = 0; i < m_constraintCount; ++i) {
        const double c = m_rhs[size_t(i)];
        m_movedGaps[size_t(i)] = c;
        const int v = freeSide(i);
        if (v == -1)
            continue;
        const nyFreePartNode& nd = node(v);
        // gapPoints serves only the trace and the shift step's projected gap.
        gapPoints[size_t(i)] = nd.position + nd.normal * float(c);
        text += QStringLiteral(" i = ") + QString::number(i) + QStringLiteral("  ") +
                QStringLiteral(" baseNodeInd = ") + QString::number(v) + QStringLiteral("\t; ") +
                QStringLiteral(" gridID = ") + QString::number(nd.nodeId) + QStringLiteral(";");
        text += QStringLiteral("   gap=") + num(c) + QStringLiteral("  ") +
                num(dot3(nd.normal, diff(gapPoints[size_t(i)], nd.position))) +
                QStringLiteral("\r\n");
    }

    for (size_t t = 0; t < baseList.size(); ++t) {
        // Example: t = 4, with three bases per body, is body 1, base 1.
        const size_t r = t / size_t(m_basesPerBody);
        const size_t k = t % size_t(m_basesPerBody);
        const int b = baseList[t];
        const float g = float(m_movedGaps[size_t(b)]);
        text += QStringLiteral(" ____MOVE___ ind = ") + QString::number(b) +
                QStringLiteral("\t; ") + QStringLiteral("  gap = ") + num(g) + QStringLiteral(";");
        // A gap of at most 1e-5 in size, or a body no longer in m_freeGroups, causes no move.
        if (!(std::fabs(g) > float(1e-5)) || r >= m_freeGroups.size())
            continue;
        const nyMotionGroup& group = m_freeGroups[r];
        auto affected = [&](int i) {
            const int v = freeSide(i);
            return blockOf(v) == m_freeBlock && tagInGroup(v, group);
        };
        const int firstBase = baseList[r * size_t(m_basesPerBody)];
        // A pair whose free node is on the other side of it than the bases' (the free part
        // between the rigid part and an ordinary one) sees the move with the opposite sign.
        auto sign = [&](int i) {
            // Pairs oriented like the body's first base take the move at +1, the others at -1.
            return m_pairOrientation[size_t(i)] == m_pairOrientation[size_t(firstBase)] ? 1.0f
                                                                                        : -1.0f;
        };
        const nyFreePartNode& base0 = node(freeSide(firstBase));
        if (k == 0) {
            const nyV3d n0 = base0.normal;
            text += QStringLiteral("  +++SHIFT___ cIdx = ") + QString::number(freeSide(b)) +
                    QStringLiteral("\t; ") + QStringLiteral(" gridID = ") +
                    QString::number(base0.nodeId) + QStringLiteral(";") + QStringLiteral("\r\n");
            for (int i = 0; i < m_constraintCount; ++i) {
                if (!affected(i))
                    continue;
                const int v = freeSide(i);
                const nyFreePartNode& nd = node(v);
                // Example: a node whose normal equals n0, with g 0.2 and sign +1, loses 0.2 of
                // gap. The first base itself ends at zero when n0 has unit length.
                const float along = sign(i) * float(dot(nd.normal, n0)) * g;
                m_movedGaps[size_t(i)] = double(float(m_movedGaps[size_t(i)]) - along);
                const nyV3d rel = diff(gapPoints[size_t(i)], nd.position) - nd.normal * along;
                const float E = float(dot3(nd.normal, rel));
                gapPoints[size_t(i)] = nd.position + nd.normal * E;
                text += QStringLiteral("   j=") + QString::number(i) +
                        QStringLiteral(" nodeInd = ") + QString::number(v) +
                        QStringLiteral("\t; ") + QStringLiteral(" gridID = ") +
                        QString::number(nd.nodeId) + QStringLiteral(";  ");
                text += QStringLiteral("   gap=") + num(float(m_movedGaps[size_t(i)])) +
                        QStringLiteral("  ") + num(E) + QStringLiteral("\r\n");
            }
        } else if (k == 1) {
            const nyV3d P0 = base0.position;
            const nyV3d n0 = base0.normal;
            const nyFreePartNode& base1 = node(freeSide(b));
            const nyV3d P1 = base1.position;
            const nyV3d a = cross(diff(P0, P1), n0);
            const double span = std::sqrt(len2(diff(P0, P1)));
            if (!(span > 0.0))
                continue;
            // theta is the turn angle about axis a through P0. P0 - P1 is perpendicular to a, so
            // the second base lies at distance span and its gap drops by span * theta = g. The
            // first base lies at distance zero and keeps its closed gap.
            const double theta = double(g) / span;
            for (int i = 0; i < m_constraintCount; ++i) {
                if (!affected(i))
                    continue;
                const nyV3d ri = diff(P0, node(freeSide(i)).position);
                const double d = len2(ri) > 0.0 ? std::sqrt(len2(ri)) * sine(ri, a) : 0.0;
                // The turn direction follows the node's side of the axis, measured along the
                // second base's normal.
                const double side = dot3(base1.normal, cross(a, ri)) > 0.0 ? 1.0 : -1.0;
                m_movedGaps[size_t(i)] -= double(sign(i)) * d * theta * side;
            }
        } else {
            const nyV3d P0 = base0.position;
            const nyV3d P1 = node(freeSide(baseList[r * size_t(m_basesPerBody) + 1])).position;
            const nyV3d P2 = node(freeSide(b)).position;
            const nyV3d u = diff(P0, P1);
            const nyV3d w = diff(P2, P1);
            // A rigid tilt about the line P0-P1: a node moves by its distance from the line
            // times the angle, on P2's side of the line one way and on the other side the other.
            const nyV3d sideOfP2 = cross(u, w);
            // The denominator is P2's distance from the line P0-P1, so the third base moves by
            // exactly g. Nodes on that line, the first two bases among them, do not move.
            const double denominator = sine(w, u) * std::sqrt(len2(w));
            if (!(denominator > 0.0))
                continue;
            const double theta = double(g) / denominator;
            for (int i = 0; i < m_constraintCount; ++i) {
                if (!affected(i))
                    continue;
                const nyV3d vi = diff(node(freeSide(i)).position, P1);
                const double L = len2(vi);
                if (L == 0.0)
                    continue;
                const double side = dot3(cross(u, vi), sideOfP2) >= 0.0 ? 1.0 : -1.0;
                m_movedGaps[size_t(i)] -=
                    double(sign(i)) * std::sqrt(L) * sine(vi, u) * theta * side;
            }
        }
    }
    if (!m_tracePath.isEmpty())
        writeTextFile(text, m_tracePath, false);
}

// Copies the saved data back into the existing blocks, undoing the last cycle's reordering and
// corner sums.
void nyQuadraticProblemFreePart::restoreBlocks(const std::vector<nyDenseMatrix>& saved)
{
    for (size_t b = 0; b < saved.size() && b < m_blocks.size(); ++b)
        if (m_blocks[b])
            m_blocks[b]->data = saved[b].data;
}

void nyQuadraticProblemFreePart::resetNodeOrders()
{
    // Example: sizes {3, 4} give orders {0, 1, 2} and {3, 4, 5, 6} and offsets {0, 3};
    // mergeBaseNodes places bases starting from these identity orders.
    m_blockNodeOrder.assign(m_blockSizes.size(), std::vector<int>());
    int offset = 0;
    for (size_t b = 0; b < m_blockSizes.size(); ++b) {
        for (int l = 0; l < m_blockSizes[b]; ++l)
            m_blockNodeOrder[b].push_back(offset + l);
        offset += m_blockSizes[b];
    }
    m_blockOffsets.assign(m_blockSizes.size(), 0);
    for (size_t b = 1; b < m_blockSizes.size(); ++b)
        m_blockOffsets[b] = m_blockOffsets[b - 1] + m_blockSizes[b - 1];
}

void nyQuadraticProblemFreePart::mergeBaseNodes(const std::vector<nyDenseMatrix>& saved,
                                                const std::vector<int>& slotList)
{
    const int k = int(slotList.size());
    const int R = m_rigidBlock;
    const int F = m_freeBlock;
    std::vector<int>& rigidOrder = m_blockNodeOrder[size_t(R)];
    std::vector<int>& freeOrder = m_blockNodeOrder[size_t(F)];
    const int sizeR = m_blockSizes[size_t(R)];
    const int sizeF = m_blockSizes[size_t(F)];
    // Base t's rigid node goes to rigid position sizeR - t - 1 and its free node to free position
    // k - t - 1, so both land on corner index k - t - 1. Example: sizeR 10 and k 3 send base 0 to
    // rigid 9 and free 2, and base 2 to rigid 7 and free 0.
    for (int t = 0; t < k; ++t) {
        const std::array<int, 2>& pair = m_basePairs[size_t(slotList[size_t(t)])];
        auto place = [](std::vector<int>& order, int nodeIndex, int target) {
            const auto it = std::find(order.begin(), order.end(), nodeIndex);
            if (it != order.end())
                std::iter_swap(it, order.begin() + target);
        };
        place(rigidOrder, pair[0], sizeR - t - 1);
        place(freeOrder, pair[1], k - t - 1);
    }

    // Builds block b anew with rows and columns permuted by its order, reading the saved, unmerged
    // data.
    auto rebuild = [&](int b) {
        const int s = m_blockSizes[size_t(b)];
        const int offset = m_blockOffsets[size_t(b)];
        const std::vector<int>& order = m_blockNodeOrder[size_t(b)];
        auto* block = new nyDenseMatrix(s, s);
        for (int l = 0; l < s; ++l)
            for (int m = 0; m < s; ++m)
                block->at(l, m) =
                    saved[size_t(b)].at(order[size_t(l)] - offset, order[size_t(m)] - offset);
        return block;
    };
    nyDenseMatrix* rigid = rebuild(R);
    nyDenseMatrix* free = rebuild(F);
    // The k by k corner of merged unknowns gets rigid plus free stiffness in both blocks, so each
    // block carries the full stiffness of the shared nodes.
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            double& corner = rigid->at(sizeR - k + i, sizeR - k + j);
            corner += free->at(i, j);
            free->at(i, j) = corner;
        }
    (void)sizeF;
    // The old blocks are deleted and the rebuilt ones take their places in m_blocks.
    delete m_blocks[size_t(R)];
    delete m_blocks[size_t(F)];
    m_blocks[size_t(R)] = rigid;
    m_blocks[size_t(F)] = free;
}

// Position of a node inside its block after reordering; false for a node outside the blocks or
// missing from its order.
bool nyQuadraticProblemFreePart::nodePlace(int nodeIndex, int& block, int& position) const
{
    block = blockOf(nodeIndex);
    if (block < 0 || block >= int(m_blockNodeOrder.size()))
        return false;
    const std::vector<int>& order = m_blockNodeOrder[size_t(block)];
    const auto it = std::find(order.begin(), order.end(), nodeIndex);
    if (it == order.end())
        return false;
    position = int(it - order.begin());
    return true;
}

// Blocks after the rigid block slide back by the merged count, so the free block's first k
// positions coincide with the rigid block's last k. Example: sizes {10, 5}, k 3, m_size 15 and
// m_reducedSize 12 map free position 1 to 10 + 1 - 3 = 8, the rigid position of the same base.
int nyQuadraticProblemFreePart::reducedIndex(int nodeIndex) const
{
    int block = -1, position = -1;
    if (!nodePlace(nodeIndex, block, position))
        return -1;
    const int shift = block > m_rigidBlock ? m_size - m_reducedSize : 0;
    return m_blockOffsets[size_t(block)] + position - shift;
}

// Factors the merged blocks with an overlap of s = m_size - m_reducedSize unknowns at the free
// block; the inverse factor has the reduced size.
void nyQuadraticProblemFreePart::factorizeMerged()
{
    deleteFactors();
    const int np = m_reducedSize;
    m_ichol = new nyDenseMatrix(np, np);
    m_chol = new nyDenseMatrix(nyDenseMatrix::packed(np + 1));
    const int s = m_size - m_reducedSize;
    choleskyBlocksOverlap(m_blockSizes, m_blocks, *m_chol, s, m_freeBlock);
    invertPackedFactorOverlap(m_blockSizes, *m_chol, *m_ichol, s, m_freeBlock);
}

// A constraint matches a current base pair in either orientation, so another contact between the
// same two nodes is dropped from the reduced problem too.
bool nyQuadraticProblemFreePart::isBaseConstraint(int i, const std::vector<int>& slotList) const
{
    const nyNodePair& p = m_pairs[size_t(i)];
    for (int slot : slotList) {
        const std::array<int, 2>& b = m_basePairs[size_t(slot)];
        if ((p.first == b[0] && p.second == b[1]) || (p.first == b[1] && p.second == b[0]))
            return true;
    }
    return false;
}

void nyQuadraticProblemFreePart::buildReducedProblem(const std::vector<int>& slotList)
{
    factorizeMerged();
    const int np = m_reducedSize;
    if (np != m_reducedCapacity) {
        m_reducedPairs.reserve(size_t(std::max(0, m_constraintCount)));
        m_reducedCapacity = np;
    }
    m_reducedPairs.clear();
    m_reducedRhs.clear();
    m_reducedConstraints.clear();
    m_reducedLinear.assign(size_t(np), 0.0);
    // Base constraints are left out, since their nodes are merged. Each kept constraint takes its
    // moved gap and records its own index in m_reducedConstraints to map back.
    for (int i = 0; i < m_constraintCount; ++i) {
        if (isBaseConstraint(i, slotList))
            continue;
        const nyNodePair& p = m_pairs[size_t(i)];
        nyNodePair reduced;
        reduced.first = p.first < 0 ? -1 : reducedIndex(p.first);
        reduced.second = p.second < 0 ? -1 : reducedIndex(p.second);
        m_reducedPairs.push_back(reduced);
        m_reducedRhs.push_back(m_movedGaps[size_t(i)]);
        m_reducedConstraints.push_back(i);
    }
    m_reducedConstraintCount = int(m_reducedPairs.size());
    // A free-side base node shares its reduced index with its rigid-side partner, so its load
    // is added to the merged unknown.
    for (int j = 0; j < m_size && j < int(m_linear.size()); ++j) {
        const int r = reducedIndex(j);
        if (r >= 0 && r < np)
            m_reducedLinear[size_t(r)] += m_linear[size_t(j)];
    }
}

bool nyQuadraticProblemFreePart::checkBaseContacts(std::vector<int>& slotList,
                                                   std::vector<int>& baseList,
                                                   const std::vector<nyDenseMatrix>& saved)
{
    // Displacements in the problem's own node numbering, and the forces from the saved blocks,
    // which are in that same numbering: so every node's force is its own, and a rigid-side base
    // node's force is the rigid part's alone, not the merged corner's.
    std::vector<double> u(size_t(m_size), 0.0);
    for (int j = 0; j < m_size; ++j) {
        const int r = reducedIndex(j);
        if (r >= 0 && r < int(m_solution.size()))
            u[size_t(j)] = m_solution[size_t(r)];
    }
    std::vector<double> force(size_t(m_size), 0.0);
    for (size_t b = 0; b < saved.size(); ++b) {
        const int s = m_blockSizes[b];
        const int offset = m_blockOffsets[b];
        for (int l = 0; l < s; ++l) {
            double sum = 0.0;
            for (int m = 0; m < s; ++m)
                sum += saved[b].at(l, m) * u[size_t(offset + m)];
            force[size_t(offset + l)] = sum;
        }
    }
    std::unordered_map<int, int> problemIndex;
    for (size_t j = 0; j < m_computedNodes.size() && int(j) < m_size; ++j)
        problemIndex.emplace(m_computedNodes[j], int(j));

    // A base is flagged when its moved gap exceeds 0.004 in size or its reaction is below H, and H
    // becomes that reaction. A later base with a small gap must then pull harder: reactions -0.05
    // and then -0.02 flag only the first.
    double H = -0.01;
    int worst = -1;
    for (size_t t = 0; t < slotList.size(); ++t) {
        const int x = m_basePairs[size_t(slotList[t])][0];
        const nyFreePartNode& nd = node(x);
        double reaction = 0.0;
        if (m_model) {
            // The reaction sums force plus load over the model nodes that complexNodeStack lists,
            // at most subAreaPartCount of them. Only nodes in this problem and outside the free
            // block count.
            const std::vector<int> stack =
                m_model->complexNodeStack(nd.tag, nd.partIndex, nd.nodeId);
            const int N = std::min(int(stack.size()), m_model->subAreaPartCount(nd.tag));
            for (int e = 0; e < N; ++e) {
                const auto it = problemIndex.find(stack[size_t(e)]);
                if (it == problemIndex.end() || blockOf(it->second) == m_freeBlock)
                    continue;
                const int f = it->second;
                reaction +=
                    force[size_t(f)] + (f < int(m_linear.size()) ? m_linear[size_t(f)] : 0.0);
            }
        }
        const double gap = std::fabs(m_movedGaps[size_t(baseList[t])]);
        if (gap > 0.004 || reaction < H) {
            worst = int(t);
            H = reaction;
        }
    }
    // No base flagged: the bases hold and the cycle loop ends.
    if (worst < 0)
        return true;

    const int body = worst / m_basesPerBody;
    const nyMotionGroup& group = m_rigidBodies[size_t(body)];
    std::vector<int> others;
    for (int k = 0; k < m_basesPerBody; ++k)
        if (body * m_basesPerBody + k != worst)
            others.push_back(baseList[size_t(body * m_basesPerBody + k)]);
    const nyV3d P1 = node(freeSide(others[0])).position;
    const nyV3d P2 = node(freeSide(others[1])).position;
    const nyV3d d21 = diff(P2, P1);
    // A replacement is a contact between the rigid and free blocks with both nodes in the body. It
    // must lie at least kSmallGap away in squared distance, off the line through the two other
    // bases, and not already be a base pair.
    for (int l = 0; l < m_constraintCount; ++l) {
        const int rigid = rigidSide(l);
        const int free = freeSide(l);
        if (blockOf(rigid) != m_rigidBlock || blockOf(free) != m_freeBlock ||
            !tagInGroup(rigid, group) || !tagInGroup(free, group))
            continue;
        const nyV3d dq = diff(node(free).position, P1);
        if (len2(d21) < kSmallGap || len2(dq) < kSmallGap)
            continue;
        if (std::fabs(cosine(d21, dq)) > kCollinearLimit)
            continue;
        const std::array<int, 2> pair{rigid, free};
        if (std::find(m_basePairs.begin(), m_basePairs.end(), pair) != m_basePairs.end())
            continue;
        // The old pair stays in m_basePairs, but no slot points to it. Returning false makes
        // solveFreeParts run another cycle with the new base.
        m_basePairs.push_back(pair);
        slotList[size_t(worst)] = int(m_basePairs.size()) - 1;
        baseList[size_t(worst)] = l;
        return false;
    }
    // Without a replacement the old base stays: leaving the slot empty would leave a merged
    // pair that no constraint describes.
    nyAppLog::appendLine(QStringLiteral("Free parts: no replacement for base contact %1 of "
                                        "body \"%2\"; the base is kept")
                             .arg(baseList[size_t(worst)])
                             .arg(m_freeGroups[size_t(body)].name));
    return true;
}

void nyQuadraticProblemFreePart::finishFreeParts(const std::vector<int>& slotList)
{
    (void)slotList;
    std::vector<double> u(size_t(std::max(0, m_size)), 0.0);
    // Both merged nodes share one reduced index, so they get the same displacement.
    for (int j = 0; j < m_size; ++j) {
        const int r = reducedIndex(j);
        if (r >= 0 && r < int(m_solution.size()))
            u[size_t(j)] = m_solution[size_t(r)];
    }
    for (int i = 0; i < m_constraintCount; ++i) {
        const int v = freeSide(i);
        if (v < 0 || blockOf(v) != m_freeBlock)
            continue;
        bool moved = false;
        for (const nyMotionGroup& g : m_freeGroups)
            moved = moved || tagInGroup(v, g);
        if (!moved)
            continue;
        // The move closes the gap c - moved gap; the free node takes it with the sign that
        // its side of the constraint has (second side: x_a - x_b grows when x_b falls).
        const double closing = m_rhs[size_t(i)] - m_movedGaps[size_t(i)];
        // Example: gap 0.5 and moved gap 0.2 give closing 0.3: +0.3 for a free first side, -0.3
        // for a free second side. A free node in several contacts keeps the move of the last one.
        const double move = m_pairOrientation[size_t(i)] ? closing : -closing;
        const int r = reducedIndex(v);
        u[size_t(v)] = (r >= 0 && r < int(m_solution.size()) ? m_solution[size_t(r)] : 0.0) + move;
    }
    // The orders are reset only after the last reducedIndex call, which reads the merged orders.
    resetNodeOrders();
    m_solution = u;
    m_basePairs.clear();
}

void nyQuadraticProblemFreePart::solveFreeParts(int netIndex)
{
    if (!m_model)
        return;
    // The merged numbering, the overlapped factorisation and the kernel all assume the free
    // block directly after the rigid block and blocks that cover every node.
    int total = 0;
    bool blocksFit = m_blocks.size() == m_blockSizes.size();
    for (size_t b = 0; blocksFit && b < m_blocks.size(); ++b) {
        blocksFit = m_blocks[b] && m_blocks[b]->rows == m_blockSizes[b] &&
                    m_blocks[b]->cols == m_blockSizes[b];
        total += m_blockSizes[b];
    }
    if (m_rigidBlock < 0 || m_freeBlock != m_rigidBlock + 1 ||
        m_freeBlock >= int(m_blockSizes.size()) || !blocksFit || total != m_size ||
        int(m_pairs.size()) < m_constraintCount || int(m_rhs.size()) < m_constraintCount ||
        int(m_linear.size()) < m_size) {
        nyAppLog::appendLine(QStringLiteral("Free parts: net %1 has no free block directly after "
                                            "its rigid block; nothing is computed")
                                 .arg(netIndex));
        m_status = nySTATUS_ASM_NOT_READY;
        return;
    }

    loadNodes();
    resetNodeOrders();
    m_basePairs.clear();
    // The trace of this solve only, in the project's folder; without one, no trace.
    const QString dataPath = nyAppServices::instance().dataPath();
    m_tracePath = dataPath.isEmpty() ? QString() : dataPath + "/" + QLatin1String(kDebugFile);
    if (!m_tracePath.isEmpty())
        writeTextFile(QString(), m_tracePath, true);
    m_movedGaps.assign(size_t(m_constraintCount), 0.0);
    // Each chosen base lowers this by one.
    m_reducedSize = m_size;
    if (m_reducedCapacity == 0)
        m_reducedCapacity = m_size;

    setupMotionBodies();
    markFreeRigidPairs();
    std::vector<int> baseList, slotList;
    selectBaseContacts(baseList, slotList);
    const int overlap = int(slotList.size());
    // The overlap of merged nodes must fit inside both the rigid and the free block.
    if (overlap > m_blockSizes[size_t(m_rigidBlock)] ||
        overlap > m_blockSizes[size_t(m_freeBlock)]) {
        nyAppLog::appendLine(QStringLiteral("Free parts: more base contacts than nodes of a "
                                            "block; nothing is computed"));
        m_basePairs.clear();
        m_status = nySTATUS_ASM_NOT_READY;
        return;
    }

    // Copied by value: each cycle rebuilds the merged blocks from these copies, and the end
    // restores them.
    std::vector<nyDenseMatrix> saved;
    saved.reserve(m_blocks.size());
    for (nyDenseMatrix* block : m_blocks)
        saved.push_back(*block);

    // The result of the last cycle's active-set run, and whether its bases held.
    int result = nyASM_CONVERGED;
    bool settled = false;
    // Order matters: the moves read the current bases, the orders must be back to identity before
    // merging, and the reduced problem reads the merged orders and blocks.
    for (int cycle = 0;; ++cycle) {
        moveRigidBodies(baseList);
        restoreBlocks(saved);
        resetNodeOrders();
        mergeBaseNodes(saved, slotList);
        buildReducedProblem(slotList);
        const int np = m_reducedSize;
        const int mp = m_reducedConstraintCount;
        int q = 0;
        m_activeIndices.assign(size_t(std::max(0, mp)), 0);
        m_activeValues.assign(size_t(std::max(0, mp)), 0.0);
        m_solution.assign(size_t(np), 0.0);
        result = activeSetSolveOverlap(np, mp, m_reducedPairs, m_reducedRhs, m_reducedLinear,
                                       m_blocks, m_blockSizes, *m_chol, *m_ichol, m_solution, q,
                                       m_activeIndices, m_activeValues, overlap, m_freeBlock);
        if (result != nyASM_CONVERGED)
            nyAppLog::appendLine(QStringLiteral("Free parts: active-set method ended with "
                                                "code %1 in cycle %2")
                                     .arg(result)
                                     .arg(cycle));
        // The kernel's count is clamped to the reduced constraints before the lists are trimmed.
        q = std::max(0, std::min(q, mp));
        m_activeIndices.resize(size_t(q));
        m_activeValues.resize(size_t(q));
        // A swapped base returns false, and the loop repeats with the new bases, at most
        // kMaxCycles times in all.
        settled = checkBaseContacts(slotList, baseList, saved);
        if (settled || cycle + 1 >= kMaxCycles)
            break;
    }
    // The result of the last cycle stays; a failed last run or bases that never settled are
    // a failure the caller must see.
    m_status = activeSetStatus(result);
    if (m_status == nySTATUS_OK && !settled) {
        m_status = nySTATUS_FREE_PARTS_NOT_CONVERGED;
        nyAppLog::appendLine(QStringLiteral("Free parts: net %1 did not settle on its base "
                                            "contacts within %2 cycles; the last cycle's result "
                                            "stands")
                                 .arg(netIndex)
                                 .arg(kMaxCycles));
    }

    // storeContactForces reads these bases after finishFreeParts has cleared m_basePairs.
    m_finalBases = baseList;
    finishFreeParts(slotList);
    // The active set in this problem's constraint numbering.
    for (int& index : m_activeIndices)
        if (index >= 0 && index < int(m_reducedConstraints.size()))
            index = m_reducedConstraints[size_t(index)];

    // The original blocks return, so equilibriumTerm in storeContactForces multiplies the
    // full-size solution by the unmerged stiffness.
    for (size_t b = 0; b < m_blocks.size(); ++b)
        m_blocks[b]->data = saved[b].data;
    m_movedGaps.clear();
    storeContactForces();
    // The penetration check runs only on a finite result whose status is not already a failure.
    if (!refuseNonFiniteSolution(*this, nullptr) && !solveStatusFailed(m_status))
        checkContactPairs(netIndex);
}

bool nyQuadraticProblemFreePart::checkContactPairs(int netIndex)
{
    auto value = [&](int j) {
        return j >= 0 && j < int(m_solution.size()) ? m_solution[size_t(j)] : 0.0;
    };
    // x_a - x_b >= c for every pair; the gaps' scale as the KKT check takes it.
    double scale = std::numeric_limits<double>::min();
    int worst = -1;
    double depth = 0.0;
    for (int i = 0; i < m_constraintCount; ++i) {
        const nyNodePair& p = m_pairs[size_t(i)];
        scale = std::max(scale, std::fabs(m_rhs[size_t(i)]) + std::fabs(value(p.first)) +
                                    std::fabs(value(p.second)));
        // Example: c 0.1, x_a 0.3 and x_b 0.25 give s = -0.05, a depth of 0.05; only the deepest
        // pair is reported.
        const double s = value(p.first) - value(p.second) - m_rhs[size_t(i)];
        if (-s > depth) {
            depth = -s;
            worst = i;
        }
    }
    if (worst < 0 || depth <= nyKktTolerance * scale)
        return true;
    // Only the status changes; the solution is kept, and the method returns false.
    m_status = nySTATUS_KKT_VIOLATED;
    const nyNodePair& p = m_pairs[size_t(worst)];
    auto named = [&](int j) {
        if (j < 0)
            return QStringLiteral("a node held in the jig");
        const nyFreePartNode& n = node(j);
        return QStringLiteral("node %1 of part %2").arg(n.nodeId).arg(n.partIndex);
    };
    nyAppLog::appendLine(QStringLiteral("Free parts: net %1: the contact pair of %2 and %3 "
                                        "interpenetrates by %4; the result is refused")
                             .arg(netIndex)
                             .arg(named(p.first), named(p.second))
                             .arg(depth, 0, 'g', 6));
    return false;
}

// Reads the node's row in its own block at the original numbering, so it holds only once the saved
// blocks are back in place.
double nyQuadraticProblemFreePart::equilibriumTerm(int node) const
{
    // (K x + f) at the node, with the blocks as the problem holds them.
    const int b = blockOf(node);
    if (b < 0 || size_t(b) >= m_blocks.size() || !m_blocks[size_t(b)])
        return 0.0;
    const int offset = m_blockOffsets[size_t(b)];
    const int d = m_blockSizes[size_t(b)];
    const double* row = m_blocks[size_t(b)]->row(node - offset);
    double sum = node < int(m_linear.size()) ? m_linear[size_t(node)] : 0.0;
    for (int k = 0; k < d && offset + k < int(m_solution.size()); ++k)
        sum += row[k] * m_solution[size_t(offset + k)];
    return sum;
}

void nyQuadraticProblemFreePart::storeContactForces()
{
    // The active contacts carry the kernel's multipliers; a base contact, merged away in the
    // reduced problem, carries the force that holds its rigid-side node in equilibrium
    // (K x + f - B'lambda = 0 there), less what the node's other contacts carry.
    m_multipliers.clear();
    // expandActiveSet fills the multipliers of the active contacts; the base contacts are set
    // below.
    expandActiveSet(m_multipliers, 0);
    // Needs the full-size solution that finishFreeParts produces.
    if (m_solution.size() != size_t(m_size))
        return;
    for (const int b : m_finalBases) {
        if (b < 0 || b >= m_constraintCount)
            continue;
        const int x = rigidSide(b);
        if (x < 0)
            continue;
        double term = equilibriumTerm(x);
        // Other contacts at x come off with their sign in B'lambda: +lambda for a first side,
        // -lambda for a second side.
        for (int i = 0; i < m_constraintCount; ++i) {
            if (i == b)
                continue;
            const nyNodePair& p = m_pairs[size_t(i)];
            if (p.first == x)
                term -= m_multipliers[size_t(i)];
            else if (p.second == x)
                term += m_multipliers[size_t(i)];
        }
        // Example: (K x + f) of 5 at x, with one other contact holding 2 on its first side, leaves
        // 3; a base with x on its second side gets -3.
        m_multipliers[size_t(b)] = m_pairs[size_t(b)].first == x ? term : -term;
    }
}
