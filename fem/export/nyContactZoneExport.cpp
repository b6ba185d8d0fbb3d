// The contact-zone export of the project model: the ".jac" table of closed contact points and
// its ".ntc" companion.

#include "scene/nyNetScene.h"

#include "core/nyAtomicFile.h"
#include "core/nyErrorTexts.h"
#include "fem/bdf/nyBdfReader.h"
#include "fem/export/nyBdfMerge.h"
#include "fem/model/nyBdfModel.h"
#include "fem/nyPointProjector.h"
#include "nets/nyCalcNet.h"
#include "nets/nyComplexNode.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetQuadrangle.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// The two files judge a pair closed against the same bound, the table strictly and the
// companion inclusively; both compare as floats.
constexpr float kClosedGap = 1e-5f;
// How far the companion's additional point lies from the pair's first node.
constexpr float kDeflection = 55.55f;

bool closedInTable(const nyComplexNode& c, int k)
{
    return k >= 0 && k < c.m_pairs.size() && std::fabs(c.m_pairs[k].gap) < kClosedGap;
}

bool closedInCompanion(const nyNodePairGap& pair)
{
    return std::fabs(pair.gap) <= kClosedGap;
}

QString general(double value)
{
    return QString::number(value, 'g', 6);
}

QString vectorText(const nyV3d& v, int decimals)
{
    return QString::number(double(v.x), 'e', decimals) + QStringLiteral(", ") +
           QString::number(double(v.y), 'e', decimals) + QStringLiteral(", ") +
           QString::number(double(v.z), 'e', decimals);
}

// The companion's name: the extension after the last dot of the file name replaced (appended
// when the name has none).
QString companionFileName(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = fileName.left(fileName.size() - name.size() + (dot < 0 ? name.size() : dot));
    return stem + QStringLiteral(".ntc");
}

// The closed pairs of the current net, in the companion's order (complex nodes ascending, then
// their pairs), each with both nodes in the node table.
QVector<const nyNodePairGap*> companionPairs(const nyNetScene& scene)
{
    QVector<const nyNodePairGap*> pairs;
    const nyCalcNet* current = scene.m_multinet ? scene.m_multinet->currentNet() : nullptr;
    const int nodes = scene.m_netNodes.size();
    for (int c = 0; current && c < scene.m_complexNodes.size(); ++c) {
        const nyComplexNode& complex = scene.m_complexNodes.at(c);
        if (!complex.m_net || complex.m_net->m_index != current->m_index)
            continue;
        const int n = complex.m_nodes.size();
        for (int k = 0; k < n - 1 && k < complex.m_pairs.size(); ++k) {
            const nyNodePairGap& pair = complex.m_pairs[k];
            if (closedInCompanion(pair) && pair.nodeA >= 0 && pair.nodeA < nodes &&
                pair.nodeB >= 0 && pair.nodeB < nodes)
                pairs.append(&pair);
        }
    }
    return pairs;
}

bool writeWhole(const QString& fileName, const QString& text)
{
    if (writeFileAtomically(fileName, text.toLocal8Bit()))
        return true;
    setLastFailedFileName(fileName);
    return false;
}

} // namespace

bool nyNetScene::exportContactZone(const QString& fileName) const
{
    QString text = QStringLiteral(
        "index_Complex_Node , full_Calculated_Gap\r\n"
        "\t bdfID \t  position ( x y z ) \t normal ( Nx Ny Nz ) \t gapInit\r\n");

    // The inner-quadrangle lists, once per net.
    QHash<const nyCalcNet*, QSet<qint32>> innerIds;
    auto inner = [&innerIds](const nyCalcNet* net) -> const QSet<qint32>& {
        auto it = innerIds.find(net);
        if (it == innerIds.end()) {
            const QVector<qint32> ids = net->innerQuadrangleIds();
            it = innerIds.insert(net, QSet<qint32>(ids.begin(), ids.end()));
        }
        return *it;
    };

    QSet<qint32> seen;
    for (int c = m_complexNodes.size() - 1; c >= 0; --c) {
        const nyComplexNode& complex = m_complexNodes.at(c);
        if (complex.m_nodes.isEmpty())
            continue;
        const qint32 first = complex.m_nodes.first();
        if (seen.contains(first))
            continue;
        // A point on the border with another net is exported by that net, if at all.
        const nyCalcNet* net = complex.m_net;
        if (!net || !net->m_active || first < 0 || first >= m_netNodes.size())
            continue;
        const QSet<qint32>& netInner = inner(net);
        bool inside = false;
        for (const nyNetQuadrangle* q : m_netNodes.at(first).m_quadrangles)
            if (q && netInner.contains(q->m_id)) {
                inside = true;
                break;
            }
        if (!inside)
            continue;
        seen.insert(first);

        float fullGap = 0.0f;
        for (const nyNodePairGap& pair : complex.m_pairs)
            fullGap += pair.gap;
        const int n = complex.m_nodes.size();
        bool anyClosed = false;
        for (int k = 0; k < n - 1 && !anyClosed; ++k)
            anyClosed = closedInTable(complex, k);
        if (!anyClosed)
            continue;

        text += QStringLiteral(" cNodeInd = ") + QString::number(complex.m_index) +
                QStringLiteral(",  gap = ") + general(double(fullGap)) + QStringLiteral(":\r\n");
        for (int i = 0; i < n; ++i) {
            const bool touches = (i > 0 && closedInTable(complex, i - 1)) ||
                                 (i < n - 1 && closedInTable(complex, i));
            const qint32 index = complex.m_nodes[i];
            // A missing (fixed-part) node has no record to write.
            if (!touches || index < 0 || index >= m_netNodes.size())
                continue;
            const nyNetNode& node = m_netNodes.at(index);
            const double initialGap =
                i < n - 1 && i < complex.m_pairs.size() ? double(complex.m_pairs[i].initialGap) : 0.0;
            text += QStringLiteral("\t ") + QString::number(node.m_id) + QStringLiteral("      ") +
                    vectorText(node.m_position, 6) + QStringLiteral("   ") +
                    vectorText(node.m_normal, 5) + QStringLiteral("   ") + general(initialGap) +
                    QStringLiteral("\r\n");
        }
    }
    return writeWhole(fileName, text);
}

QString nyNetScene::contactCompanionRefusal() const
{
    const qint64 count = companionPairs(*this).size();
    if (count == 0)
        return QString();
    const qint64 firstId = m_nextEntityId;
    const qint64 lastId = firstId + count - 1;
    auto refusal = [](qint64 id, const QString& why) {
        return QStringLiteral("The contact-zone companion cannot use the id %1: %2")
            .arg(id)
            .arg(why);
    };
    if (firstId < 1)
        return refusal(firstId, QStringLiteral("ids are positive"));
    if (lastId > bdfLargestCardId)
        return refusal(lastId, QStringLiteral("a card field holds at most 99999999"));
    const nyBdfModel* model = m_pointProjector ? m_pointProjector->model() : nullptr;
    if (const nyBdfReader* reader = model ? model->reader() : nullptr) {
        for (const int bucket : {int(nySPEC_GRID), int(nySPEC_POINT)}) {
            const nyBdfIdMap& map = reader->idMap(bucket);
            const auto taken = std::lower_bound(
                map.begin(), map.end(), firstId,
                [](const nyBdfIdPair& pair, qint64 value) { return pair.oldId < value; });
            if (taken != map.end() && taken->oldId <= lastId)
                return refusal(taken->oldId,
                               bucket == nySPEC_GRID
                                   ? QStringLiteral("the model has a grid of it")
                                   : QStringLiteral("the model has a scalar point of it"));
        }
    }
    return QString();
}

bool nyNetScene::exportContactCompanionFile(const QString& fileName) const
{
    // The additional points are the grid points the contact decks add: ids that would shift a
    // card field, or name a grid of the model a second time, are refused before writing.
    m_contactDeckRefusal = contactCompanionRefusal();
    if (!m_contactDeckRefusal.isEmpty())
        return false;
    // The fixed set ids of the contact decks that run decks select.
    QString header = QStringLiteral("sidMPCADD = %1\r\nsidSPCADD = %2\r\nsidLOAD = %3\r\n"
                                    "sidFORCE = %4\r\nsidSPC1 = %5\r\ndeflection = ")
                         .arg(contactDeckSets[CONTACT_SET_MPCADD].id)
                         .arg(contactDeckSets[CONTACT_SET_SPCADD].id)
                         .arg(contactDeckSets[CONTACT_SET_LOAD].id)
                         .arg(contactDeckSets[CONTACT_SET_DUMMY_FORCE].id)
                         .arg(contactDeckSets[CONTACT_SET_SPC1_NORMAL].id) +
                     general(double(kDeflection)) + QStringLiteral("\r\n");
    QString blocks;
    int count = 0;
    // Counted in 64 bits, as the refusal above counts them.
    qint64 nextId = m_nextEntityId;
    for (const nyNodePairGap* closed : companionPairs(*this)) {
        const nyNodePairGap& pair = *closed;
        const nyNetNode& a = m_netNodes.at(pair.nodeA);
        const nyNetNode& b = m_netNodes.at(pair.nodeB);
        nyV3d d = b.m_position - a.m_position;
        if (length(d) < kClosedGap)
            d = a.m_normal;
        const float size = length(d);
        if (size > 0.0f)
            d = nyV3d{d.x / size, d.y / size, d.z / size};
        const nyV3d p = a.m_position + kDeflection * d;

        ++count;
        blocks += QString::number(count) + QStringLiteral("   gapInit = ") +
                  general(double(pair.initialGap)) + QStringLiteral("\r\n");
        auto pointLine = [&blocks](qint64 id, int part, const nyV3d& at, const nyV3d& v) {
            blocks += QString::number(id) + QStringLiteral("   ") + QString::number(part);
            const float values[6] = {at.x, at.y, at.z, v.x, v.y, v.z};
            blocks += QStringLiteral("   ") + general(double(values[0]));
            for (int j = 1; j < 6; ++j)
                blocks += QStringLiteral("  ") + general(double(values[j]));
            blocks += QStringLiteral("\r\n");
        };
        // The companion's readers number grids from 1.
        pointLine(qint64(a.m_id) + 1, a.m_part, a.m_position, a.m_normal);
        pointLine(qint64(b.m_id) + 1, b.m_part, b.m_position, b.m_normal);
        pointLine(nextId++, -1, p, d);
    }
    header += QStringLiteral("lastIndexMPC = ") + QString::number(count) +
              QStringLiteral("\r\nfirstIndMPC = ") + QString::number(3 - 3 * count) +
              QStringLiteral("\r\n");
    return writeWhole(companionFileName(fileName), header + blocks);
}
