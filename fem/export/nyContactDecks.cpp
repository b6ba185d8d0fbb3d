// The contact-force and contact-constraint decks written after a bulk-data model's own cards.

#include "scene/nyNetScene.h"

#include "fem/bdf/nyBdfField.h"
#include "fem/bdf/nyBdfReader.h"
#include "fem/export/nyBdfFieldWriters.h"
#include "fem/export/nyBdfMerge.h"
#include "fem/model/nyBdfModel.h"
#include "fem/model/nyFemConnector.h"
#include "fem/nyPointProjector.h"
#include "nets/nyCalcNet.h"
#include "nets/nyComplexNode.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "solvers/nyQuadraticProblem.h"

#include <QIODevice>

#include <cstdarg>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// One constrained direction of a closed pair.
struct nyContactRecord
{
    int gridA = 0;
    int gridB = 0;
    int gridP = 0;
    nyV3d pointP{0.0f, 0.0f, 0.0f};
    nyV3d direction{0.0f, 0.0f, 0.0f};
    float value = 0.0f;
    int kind = 3;             // 3 normal, 1 or 2 the tangential directions
    int order[3] = {3, 2, 1}; // grid A's components in the card, the dependent one first
};

QByteArray fmt(const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);
QByteArray fmt(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString text = QString::vasprintf(format, args);
    va_end(args);
    return text.toLatin1();
}

float component(const nyV3d& v, int c)
{
    return c == 1 ? v.x : c == 2 ? v.y : v.z;
}

// Order of the first node's components in the MPC card, by kind and direction.
void componentOrder(const nyContactRecord& r, int order[3])
{
    const nyV3d& d = r.direction;
    const int* chosen = nullptr;
    static const int z32[3] = {3, 2, 1}, y23[3] = {2, 3, 1}, x12[3] = {1, 2, 3}, x31[3] = {3, 1, 2};
    if (r.kind == 3)
        chosen = std::fabs(d.z) > 1e-5f ? z32 : y23;
    else if (r.kind == 2)
        chosen = std::fabs(d.y) > 1e-5f ? y23 : z32;
    else
        chosen = std::fabs(d.x) > 1e-5f ? x12 : x31;
    std::copy(chosen, chosen + 3, order);
}

// Whether a coefficient reads back from its small field as a number other than 0.
bool writtenNonzero(float value)
{
    char text[8];
    if (!bdfSmallRealText(value, text))
        return false;
    bool error = false;
    const float read = parseBdfReal(nyBdfText(text, 8), error);
    return !error && read != 0.0f;
}

// Orders grid A's components in the records of one pair (all on grid A). A solver takes the
// first term of an MPC as its dependent freedom: its coefficient must read back nonzero, and no
// two equations may take one freedom. The table's first component stays where it qualifies and
// no record before it in the pair took it; elsewhere the pair's records take the distinct
// components whose smallest magnitude is largest (the largest one for a lone record). The
// other two components follow in the table's order. False when the directions allow no such
// choice (a direction of length 0); a direction that is not finite keeps the table's order,
// and its card is refused when written.
bool orderPairComponents(nyContactRecord* records, int count)
{
    for (int k = 0; k < count; ++k) {
        componentOrder(records[k], records[k].order);
        const nyV3d& d = records[k].direction;
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z))
            return true;
    }
    static const int permutations[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3},
                                           {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
    int best = -1;
    int bestKept = -1;
    float bestSmallest = -1.0f;
    for (int p = 0; p < 6; ++p) {
        int kept = 0; // bit per record keeping the table's component, the first record highest
        float smallest = 2.0f;
        bool valid = true;
        for (int k = 0; k < count && valid; ++k) {
            const float c = component(records[k].direction, permutations[p][k]);
            valid = writtenNonzero(0.0f - c);
            if (permutations[p][k] == records[k].order[0])
                kept |= 1 << (2 - k);
            smallest = std::min(smallest, std::fabs(c));
        }
        if (valid && (kept > bestKept || (kept == bestKept && smallest > bestSmallest))) {
            best = p;
            bestKept = kept;
            bestSmallest = smallest;
        }
    }
    if (best < 0)
        return false;
    for (int k = 0; k < count; ++k) {
        int* order = records[k].order;
        const int dependent = permutations[best][k];
        int* at = std::find(order, order + 3, dependent);
        std::rotate(order, at, at + 1);
    }
    return true;
}

bool writeAll(QIODevice* device, const QByteArray& bytes)
{
    return device->write(bytes) == bytes.size();
}

const std::vector<int32_t>* g_contactDeckCopyIds = nullptr;

// The first entry of a map (sorted by old id) whose id is not below id, or null.
const nyBdfIdPair* firstIdFrom(const nyBdfIdMap& map, qint64 id)
{
    const auto entry =
        std::lower_bound(map.begin(), map.end(), id,
                         [](const nyBdfIdPair& pair, qint64 value) { return pair.oldId < value; });
    return entry == map.end() ? nullptr : &*entry;
}

} // namespace

const nyContactDeckSet contactDeckSets[CONTACT_SET_COUNT] = {
    {"LOAD", 54, true, nyBdfSetKind::Load, true},   // run decks: LOAD = 54
    {"FORCE", 1, true, nyBdfSetKind::Load, false},  // named by the deck's LOAD only
    {"MPCADD", 3, false, nyBdfSetKind::Mpc, true},  // run decks: MPC = 3
    {"SPCADD", 2, false, nyBdfSetKind::Spc, true},  // run decks: SPC = 2
    {"SPC1", 8, false, nyBdfSetKind::Spc, true},    // listed in the companion
    {"SPC1", 52, false, nyBdfSetKind::Spc, false},  // named by the deck's SPCADD only
    {"SPCD", 54, false, nyBdfSetKind::Load, true},  // run decks: LOAD = 54
    {"FORCE", 50, false, nyBdfSetKind::Load, true}, // listed in the companion
};

bool contactDeckSetIds(bool forceDeck, const QSet<int> (&used)[3], int (&ids)[CONTACT_SET_COUNT],
                       QString& why)
{
    static const char* const kindNames[3] = {"a load", "an SPC", "an MPC"};
    why.clear();
    // The fixed ids first: a renumbered set must not take one of them either.
    QSet<int> deck[3];
    for (int k = 0; k < CONTACT_SET_COUNT; ++k) {
        const nyContactDeckSet& set = contactDeckSets[k];
        ids[k] = set.id;
        if (set.forceDeck != forceDeck)
            continue;
        const int kind = int(set.kind);
        if (!used[kind].contains(set.id)) {
            deck[kind].insert(set.id);
            continue;
        }
        if (set.selectedByRuns) {
            why = QStringLiteral("The %1 deck cannot write its %2 %3: the model has %4 set %3 of "
                                 "its own")
                      .arg(forceDeck ? QStringLiteral("contact-force") : QStringLiteral("contact"))
                      .arg(QLatin1String(set.card))
                      .arg(set.id)
                      .arg(QLatin1String(kindNames[kind]));
            return false;
        }
        ids[k] = 0; // chosen below
    }
    for (int k = 0; k < CONTACT_SET_COUNT; ++k) {
        if (ids[k] != 0)
            continue;
        const int kind = int(contactDeckSets[k].kind);
        int id = 1;
        while (used[kind].contains(id) || deck[kind].contains(id))
            ++id;
        ids[k] = id;
        deck[kind].insert(id);
    }
    return true;
}

nyContactDeckCopyIds::nyContactDeckCopyIds(const std::vector<int32_t>& ids)
    : m_previous(g_contactDeckCopyIds)
{
    g_contactDeckCopyIds = &ids;
}

nyContactDeckCopyIds::~nyContactDeckCopyIds()
{
    g_contactDeckCopyIds = m_previous;
}

const std::vector<int32_t>* nyContactDeckCopyIds::current()
{
    return g_contactDeckCopyIds;
}

QByteArray nyNetScene::contactForceCards(bool* ok) const
{
    if (ok)
        *ok = true;
    m_contactDeckRefusal.clear();
    const nyCalcNet* net = m_multinet ? m_multinet->currentNet() : nullptr;
    const nyBdfModel* model = m_pointProjector ? m_pointProjector->model() : nullptr;
    // The deck's sets join the model's load cases unless their ids are the deck's own.
    int sets[CONTACT_SET_COUNT];
    {
        QSet<int> used[3];
        if (const nyBdfReader* reader = model ? model->reader() : nullptr) {
            const nyBdfModel::SetIds ids = nyBdfModel::setIdsOf(*reader);
            used[int(nyBdfSetKind::Load)] = ids.load;
            used[int(nyBdfSetKind::Spc)] = ids.spc;
            used[int(nyBdfSetKind::Mpc)] = ids.mpc;
        }
        QString why;
        if (!contactDeckSetIds(true, used, sets, why)) {
            if (ok)
                *ok = false;
            m_contactDeckRefusal = why;
            return QByteArray();
        }
    }
    // The LOAD card combines the FORCE set, so it goes first, and only when a FORCE card follows:
    // a LOAD of an empty set names a load set the deck does not define. Laid out as it always
    // was; a set id of more than 3 digits fills its whole field.
    QByteArray forceSetField = fmt("%3d", sets[CONTACT_SET_FORCES]);
    if (forceSetField.size() > 3)
        forceSetField = fmt("%-8d", sets[CONTACT_SET_FORCES]);
    const QByteArray loadCard =
        fmt("%-8s %-7d 1.      1.     ", "LOAD", sets[CONTACT_SET_LOAD]) + forceSetField + "\r\n";
    QByteArray out = loadCard;
    const QVector<qint32> computed =
        net && model ? net->computedNodeIndices(false) : QVector<qint32>();
    for (const qint32 index : computed) {
        if (index < 0 || index >= m_netNodes.size())
            continue;
        const nyNetNode& node = m_netNodes.at(index);
        if (!(length(node.m_appliedLoad) > 0.0f) && !(length(node.m_force) > 0.0f))
            continue;
        // The grid at the node's position. Stacked parts have a grid each at one position (the
        // constraint deck ties them): the node's own, the grid its id names, takes its force.
        const QVector<qint32> grids = m_pointProjector->gridIdsAt(node.m_position, 1e-5f);
        if (grids.isEmpty())
            continue;
        qint32 grid = grids.first();
        if (grids.size() > 1) {
            const qint64 own = qint64(node.m_id) + 1;
            if (node.m_id < 0 || !grids.contains(qint32(own))) {
                QStringList named;
                for (const qint32 id : grids)
                    named << QString::number(id);
                if (ok)
                    *ok = false;
                m_contactDeckRefusal =
                    QStringLiteral("The contact-force deck cannot tell the grid of node %1 of "
                                   "part %2: grids %3 stand at its position and none is its "
                                   "own")
                        .arg(node.m_id)
                        .arg(partName(node.m_part))
                        .arg(named.join(QStringLiteral(", ")));
                return QByteArray();
            }
            grid = qint32(own);
        }
        out += fmt("%-8s%-16i%-16i%-16i%-16.1f", "FORCE*", sets[CONTACT_SET_FORCES], grid, 0, 1.0);
        out += "\r\n*       ";
        // Subtracted from +0 so that a zero component is not written as a negative zero.
        const nyV3d n = nyV3d{0.0f, 0.0f, 0.0f} - 10.0f * node.m_appliedLoad - node.m_force;
        if (!bdfAppendLargeReal(out, n.x) || !bdfAppendLargeReal(out, n.y) ||
            !bdfAppendLargeReal(out, n.z)) {
            if (ok)
                *ok = false;
            return QByteArray();
        }
        out += "\r\n";
    }
    if (out.size() == loadCard.size()) {
        if (ok)
            *ok = false;
        m_contactDeckRefusal = QStringLiteral("There are no contact forces to write");
        return QByteArray();
    }
    return out;
}

bool nyNetScene::writeContactConstraintCards(QIODevice* device) const
{
    return writeContactDeck(device, nullptr);
}

bool nyNetScene::writeContactConstraintCards(QIODevice* device, const ContactDeckBase& base) const
{
    return writeContactDeck(device, &base);
}

bool nyNetScene::writeContactDeck(QIODevice* device, const ContactDeckBase* base) const
{
    // The id of the deck's MPCADD set, which run decks select ("MPC = 3").
    const int mpcAddId = contactDeckSets[CONTACT_SET_MPCADD].id;
    m_contactDeckRefusal.clear();
    const nyCalcNet* net = m_multinet ? m_multinet->currentNet() : nullptr;
    if (!device)
        return false;
    if (!net)
        return true;
    const int netIndex = net->m_index;
    const QVector<qint32> computed = net->computedNodeIndices(m_threeD);
    const nyQuadraticProblem* problem =
        m_threeD && m_problemSet ? m_problemSet->find(netIndex, 0, true, 0) : nullptr;

    QVector<nyContactRecord> records;
    for (int ci = 0; ci < m_complexNodes.size(); ++ci) {
        const nyComplexNode& complex = m_complexNodes.at(ci);
        if (!complex.m_net || complex.m_net->m_index != netIndex)
            continue;
        const QVector<qint32> parts = complex.partIndices();
        for (const nyNodePairGap& pair : complex.m_pairs) {
            if (!(std::fabs(pair.gap) <= 1e-5f) || pair.nodeA < 0 || pair.nodeB < 0 ||
                pair.nodeA >= m_netNodes.size() || pair.nodeB >= m_netNodes.size())
                continue;
            const nyNetNode& a = m_netNodes.at(pair.nodeA);
            const nyNetNode& b = m_netNodes.at(pair.nodeB);
            const int posA = computed.indexOf(pair.nodeA);
            const int posB = computed.indexOf(pair.nodeB);
            const int directions = m_threeD && a.m_is3D && b.m_is3D ? 3 : 1;
            const int pairStart = records.size();
            for (int j = 0; j < directions; ++j) {
                nyV3d va = a.m_normal, vb = b.m_normal;
                if (j == 1) {
                    va = a.m_tangent;
                    vb = b.m_tangent;
                } else if (j == 2) {
                    va = cross(a.m_normal, a.m_tangent);
                    vb = cross(b.m_normal, b.m_tangent);
                }
                float relative = 0.0f;
                if (j > 0) {
                    // Without a solution, or for a node outside the computed list, there is no
                    // tangential displacement to test: the pair keeps its normal record only.
                    if (!problem || posA < 0 || posB < 0 ||
                        size_t(std::max(posA, posB) + j) >= problem->m_solution.size())
                        break;
                    relative = float(problem->m_solution[size_t(posA + j)] -
                                     problem->m_solution[size_t(posB + j)]);
                    if (std::fabs(std::fabs(relative) - m_tangentialGap) > 1e-5f)
                        continue;
                }
                nyV3d direction = 0.5f * (va + vb);
                if (directions == 1) {
                    if (partName(parts.value(0, -1)).contains(QLatin1String("wing")))
                        direction = a.m_normal;
                    else if (partName(parts.value(1, -1)).contains(QLatin1String("wing")))
                        direction = b.m_normal;
                }
                const float len = length(direction);
                if (len > 0.0f)
                    direction = direction * (1.0f / len);
                nyContactRecord r;
                // Kept within int like grid P: an id no card field holds is refused below.
                r.gridA = int(std::min<qint64>(qint64(a.m_id) + 1, INT_MAX));
                r.gridB = int(std::min<qint64>(qint64(b.m_id) + 1, INT_MAX));
                // Kept within int: an id past the cards' range is refused below.
                r.gridP = int(std::min<qint64>(qint64(m_nextEntityId) + records.size(), INT_MAX));
                r.pointP = a.m_position + 10.0f * direction;
                r.direction = direction;
                if (j == 0) {
                    r.kind = 3;
                    r.value = pair.initialGap;
                } else {
                    r.kind = j;
                    r.value = relative > 0.0f   ? -m_tangentialGap
                              : relative < 0.0f ? m_tangentialGap
                                                : 0.0f;
                }
                records.append(r);
            }
            if (!orderPairComponents(records.data() + pairStart, records.size() - pairStart)) {
                m_contactDeckRefusal =
                    QStringLiteral("The contact deck cannot tie grid %1 to grid %2: the direction "
                                   "of their contact has no component to take as dependent")
                        .arg(qint64(a.m_id) + 1)
                        .arg(qint64(b.m_id) + 1);
                return false;
            }
        }
    }
    if (records.isEmpty())
        return true;

    // The generated grid ids run from m_nextEntityId on: each must fit its 8-column field, be
    // positive and name no grid or scalar point of the model (a solver would read a grid
    // defined twice, or a shifted field). Checked before anything is written.
    const qint64 firstId = m_nextEntityId;
    const qint64 lastId = firstId + records.size() - 1;
    auto refuse = [this](qint64 id, const QString& why) {
        m_contactDeckRefusal =
            QStringLiteral("The contact deck cannot use the id %1: %2").arg(id).arg(why);
        return false;
    };
    auto refuseSet = [this, mpcAddId](const QString& why) {
        m_contactDeckRefusal = QStringLiteral("The contact deck cannot write its MPCADD %1: %2")
                                   .arg(mpcAddId)
                                   .arg(why);
        return false;
    };
    if (firstId < 1)
        return refuse(firstId, QStringLiteral("ids are positive"));
    if (lastId > bdfLargestCardId)
        return refuse(lastId, QStringLiteral("a card field holds at most 99999999"));
    // The pairs' own grids are written in the same fields: a net node without a grid id (0
    // here) or with one past the 8 columns would make a term a solver reads otherwise.
    for (const nyContactRecord& r : records) {
        for (const int id : {r.gridA, r.gridB}) {
            if (id < 1)
                return refuse(id, QStringLiteral("a net node's grid ids are positive"));
            if (id > bdfLargestCardId)
                return refuse(id, QStringLiteral("a card field holds at most 99999999"));
        }
    }
    if (const std::vector<int32_t>* copy = base ? nyContactDeckCopyIds::current() : nullptr) {
        const auto taken = std::lower_bound(copy->begin(), copy->end(), firstId);
        if (taken != copy->end() && *taken <= lastId)
            return refuse(*taken, QStringLiteral("the model has a grid or scalar point of it"));
    } else if (const nyBdfModel* model = m_pointProjector ? m_pointProjector->model() : nullptr) {
        if (const nyBdfReader* reader = model->reader()) {
            for (const int bucket : {int(nySPEC_GRID), int(nySPEC_POINT)}) {
                const nyBdfIdPair* taken = firstIdFrom(reader->idMap(bucket), firstId);
                if (taken && taken->oldId <= lastId)
                    return refuse(taken->oldId,
                                  bucket == nySPEC_GRID
                                      ? QStringLiteral("the model has a grid of it")
                                      : QStringLiteral("the model has a scalar point of it"));
            }
        }
    }

    // The sets and cards the deck starts with: those of the copy it follows, or the model's.
    QVector<int> modelSets;
    QByteArray modelCards;
    int largestSet = 0;
    QVector<int> modelMpcAdds;
    QSet<int> usedSets[3];
    if (base) {
        modelSets = base->mpcSets;
        largestSet = base->largestSetId;
        modelMpcAdds = base->mpcAddIds;
        usedSets[int(nyBdfSetKind::Load)] = base->loadSetIds;
        usedSets[int(nyBdfSetKind::Spc)] = base->spcSetIds;
        usedSets[int(nyBdfSetKind::Mpc)] = base->mpcSetIds;
    } else if (const nyBdfModel* model = m_pointProjector ? m_pointProjector->model() : nullptr) {
        if (const nyBdfReader* reader = model->reader()) {
            modelMpcAdds = nyBdfModel::mpcAddIdsOf(*reader);
            const nyBdfModel::SetIds ids = nyBdfModel::setIdsOf(*reader);
            usedSets[int(nyBdfSetKind::Load)] = ids.load;
            usedSets[int(nyBdfSetKind::Spc)] = ids.spc;
            usedSets[int(nyBdfSetKind::Mpc)] = ids.mpc;
        }
        for (const nyFemConnector* connector : model->mpcConnectors()) {
            modelSets.append(connector->id());
            if (!connector->writeCard(modelCards))
                return false;
        }
    }
    // The deck's MPCADD 3 is what run decks select; a set 3 of the model's own would be left
    // out by it (a solver takes the MPCADD of an id over its MPC cards) or listed in itself,
    // and a second MPCADD 3 is ambiguous. The model's cards are copied as they stand, so such
    // a model is refused rather than renumbered.
    if (modelSets.contains(mpcAddId))
        return refuseSet(QStringLiteral("the model has an MPC set %1 of its own").arg(mpcAddId));
    if (modelMpcAdds.contains(mpcAddId))
        return refuseSet(QStringLiteral("the model has an MPCADD %1 of its own").arg(mpcAddId));
    // The other fixed sets: a model set of one would join the deck's load case or constraints
    // (or the deck's the model's), so such an id is refused, or replaced where no run deck
    // names it.
    int fixedSets[CONTACT_SET_COUNT];
    {
        QString why;
        if (!contactDeckSetIds(false, usedSets, fixedSets, why)) {
            m_contactDeckRefusal = why;
            return false;
        }
    }
    // A set is made of as many MPC cards as it has equations; the MPCADD lists it once.
    QVector<int> distinctSets;
    for (const int set : modelSets) {
        if (!distinctSets.contains(set))
            distinctSets.append(set);
    }
    modelSets = distinctSets;
    for (const int set : modelSets)
        largestSet = std::max(largestSet, set);
    // The new sets run on from the model's largest (passing over the MPCADD's id): the last of
    // them must still fit its field.
    {
        const qint64 first = qint64(largestSet) + 1;
        qint64 last = first + records.size() - 1;
        if (first <= mpcAddId && last >= mpcAddId)
            ++last;
        if (last > bdfLargestCardId) {
            m_contactDeckRefusal =
                QStringLiteral("The contact deck cannot use the MPC set %1: a card field holds "
                               "at most 99999999")
                    .arg(last);
            return false;
        }
    }
    const int firstSet = largestSet + 1;
    // New set k: upwards from firstSet, passing over the MPCADD's own id, which the MPCADD
    // cannot list.
    auto newSet = [firstSet, mpcAddId](int k) {
        const int set = firstSet + k;
        return firstSet <= mpcAddId && set >= mpcAddId ? set + 1 : set;
    };

    // 1. One MPCADD set over the model's sets and the new ones.
    QByteArray out = "$ Multipoint Constraints of Group : \r\nMPCADD  " + fmt("%-8d", mpcAddId);
    QVector<int> sets = modelSets;
    for (int k = 0; k < records.size(); ++k)
        sets.append(newSet(k));
    int counter = 2;
    for (const int set : sets) {
        out += fmt("%-8d", set);
        if (++counter == 9) {
            out += "\r\n        ";
            counter = 1;
        }
    }
    out += "\r\n";
    if (!writeAll(device, out))
        return false;
    // 2. The model's own MPC cards.
    if (!writeAll(device, modelCards))
        return false;

    // 3. The new MPC cards. A value no card can hold (infinity, NaN from a failed solution)
    // ends the deck short, reported to the caller.
    bool written = true;
    const QByteArray continuation = "\r\n" + QByteArray(16, ' ');
    out = "$ MPC Constraints for Points : \r\n";
    for (int k = 0; k < records.size(); ++k) {
        const nyContactRecord& r = records[k];
        const int* order = r.order;
        out += fmt("%-8s%-8d", "MPC", newSet(k));
        for (int t = 0; t < 3; ++t) {
            out += fmt("%-8d%-8d", r.gridA, order[t]);
            written = bdfAppendSmallReal(out, 0.0f - component(r.direction, order[t])) && written;
            if (t == 1)
                out += continuation;
        }
        for (int c = 1; c <= 3; ++c) {
            out += fmt("%-8d%-8d", r.gridB, c);
            written = bdfAppendSmallReal(out, component(r.direction, c)) && written;
            if (c != 2)
                out += continuation;
        }
        out += fmt("%-8d%-8d%-8s", r.gridP, r.kind, " 1.") + "\r\n";
    }
    if (!written || !writeAll(device, out))
        return false;

    // 4. The additional grid points.
    out = "$ Additional nodes for MPC : \r\n";
    for (const nyContactRecord& r : records) {
        out += fmt("%-8s%-8d%-8s", "GRID", r.gridP, " ");
        written = bdfAppendSmallReal(out, r.pointP.x) && written;
        written = bdfAppendSmallReal(out, r.pointP.y) && written;
        written = bdfAppendSmallReal(out, r.pointP.z) && written;
        out += "\r\n";
    }
    if (!written || !writeAll(device, out))
        return false;

    // 5. The load case: a dummy force and the enforced displacements.
    out =
        "$ Loads for Load Case : MPC\r\n" +
        fmt("%-8s%-8d%-8d%-8d", "SPCADD", fixedSets[CONTACT_SET_SPCADD],
            fixedSets[CONTACT_SET_SPC1_NORMAL], fixedSets[CONTACT_SET_SPC1_ALL]) +
        "\r\n$ Dummy Force Required to Activate the Enforced Displacements\r\n" +
        fmt("%-8s%-8d%-8d%16s", "FORCE", fixedSets[CONTACT_SET_DUMMY_FORCE], m_nextEntityId, "0.") +
        fmt("%-8s%-8s%-8s", ".57735", ".57735", ".57735") +
        "\r\n$ Enforced Displacements for Load Set : MPC\r\n";
    for (const nyContactRecord& r : records) {
        const float d1 = r.kind == 1 ? 0.0f - r.value : 0.0f;
        const float d2 = r.kind == 2 ? 0.0f - r.value : 0.0f;
        const float d3 = r.kind == 3 ? 0.0f - r.value : 0.0f;
        out += fmt("%-8s%-8d%-8d%-8d", "SPCD", fixedSets[CONTACT_SET_SPCD], r.gridP, 1);
        written = bdfAppendSmallReal(out, d1) && written;
        out += fmt("%-8d%-8d", r.gridP, 2);
        written = bdfAppendSmallReal(out, d2) && written;
        out += "\r\n" + fmt("%-8s%-8d%-8d%-8d", "SPCD", fixedSets[CONTACT_SET_SPCD], r.gridP, 3);
        written = bdfAppendSmallReal(out, d3) && written;
        out += "\r\n";
    }
    if (!written || !writeAll(device, out))
        return false;

    // 6. The additional points held, and the end of the deck.
    const int first = m_nextEntityId;
    const int last = m_nextEntityId + records.size() - 1;
    out = "$ Displacement Constraints of Load Set : MPC\r\n";
    const int all = fixedSets[CONTACT_SET_SPC1_ALL];
    const int normal = fixedSets[CONTACT_SET_SPC1_NORMAL];
    if (records.size() == 1) {
        out += fmt("%-8s%-8d%-8s%-8d", "SPC1", all, "123456", first) + "\r\n";
        out += fmt("%-8s%-8d%-8s%-8d", "SPC1", normal, "123456", first) + "\r\n";
    } else {
        out += fmt("%-8s%-8d%-8s%-8d%-8s%-8d", "SPC1", all, "123456", first, "THRU", last) + "\r\n";
        out +=
            fmt("%-8s%-8d%-8s%-8d%-8s%-8d", "SPC1", normal, "  3   ", first, "THRU", last) + "\r\n";
    }
    out += "\r\nENDDATA\r\n";
    return writeAll(device, out);
}
