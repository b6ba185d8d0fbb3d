// Saving the initial-gap files: every net's source initial-gap file rewritten with the initial
// gaps in memory, and the stencil file beside them.

#include "core/nyAtomicFile.h"
#include "core/nyTextFile.h"
#include "gaps/nyBestFitText.h"
#include "gaps/nyStencilFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"

#include <QFile>
#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <functional>

namespace {

// A contact pair of the complex-node table: the complex node's index and the pair's position.
using PairAt = QPair<int, int>;

// The first pair of the net, in the order of its complex nodes, of the sub-area whose nodes
// have the ids in that order; (-1, -1) when there is none.
PairAt findPair(const nyNetScene& scene, const nyCalcNet& net, int subAreaId, int nodeId1,
                int nodeId2)
{
    const auto validNode = [&scene](int node) {
        return node >= 0 && node < scene.m_netNodes.size();
    };
    for (const qint32 index : net.complexNodes()) {
        if (index < 0 || index >= scene.m_complexNodes.size())
            continue;
        const nyComplexNode& c = scene.m_complexNodes.at(index);
        if (c.m_subAreaId != subAreaId)
            continue;
        const int pairs = qMin(c.m_nodes.size() - 1, c.m_pairs.size());
        for (int k = 0; k < pairs; ++k) {
            const nyNodePairGap& pair = c.m_pairs.at(k);
            if (validNode(pair.nodeA) && validNode(pair.nodeB) &&
                scene.m_netNodes.at(pair.nodeA).m_id == nodeId1 &&
                scene.m_netNodes.at(pair.nodeB).m_id == nodeId2)
                return PairAt(index, k);
        }
    }
    return PairAt(-1, -1);
}

} // namespace

bool nyNetScene::findPairInitialGap(int netIndex, int subAreaId, int nodeId1, int nodeId2,
                                    float& initialGap, double& displacement1,
                                    double& displacement2) const
{
    const nyCalcNet* net = m_multinet ? m_multinet->net(netIndex) : nullptr;
    if (!net)
        return false;
    const PairAt at = findPair(*this, *net, subAreaId, nodeId1, nodeId2);
    if (at.first < 0)
        return false;
    const nyNodePairGap& pair = m_complexNodes.at(at.first).m_pairs.at(at.second);
    initialGap = pair.initialGap;
    displacement1 = double(m_netNodes.at(pair.nodeA).normalDisplacement());
    displacement2 = double(m_netNodes.at(pair.nodeB).normalDisplacement());
    return true;
}

namespace {

// A data row of the initial-gap text: the ids, with both normal displacements before the gap
// when withDisplacements, every bit of each (the displacements are floats of the nodes too).
QString gapRow(const QString& id1, const QString& id2, float gap, double d1, double d2,
               bool withDisplacements)
{
    QString row = id1 + QStringLiteral("  ") + id2 + QStringLiteral("  ");
    if (withDisplacements)
        row += nyBestFitText::exactText(float(d1)) + QStringLiteral("  ") +
               nyBestFitText::exactText(float(d2)) + QStringLiteral("  ");
    return row + nyBestFitText::exactText(gap);
}

// Rows, under their own headers, for the pairs of the net that the rewritten layout left out
// (written: the pairs its rows gave), which would otherwise be lost: pairs a loaded gap file
// added, and, in a further net, the pairs of its copies of the base net's stacks whose initial
// gap is no longer the base net's, which is all an opening gives a copy.
QByteArray rowsLeftOut(const nyNetScene& scene, const nyCalcNet& net, const QSet<PairAt>& written,
                       bool withDisplacements)
{
    const nyCalcNet* base = scene.m_multinet ? scene.m_multinet->m_baseNet : nullptr;
    const int copies =
        base && base != &net ? qMin(base->complexNodeCount(), net.complexNodeCount()) : 0;
    const auto validNode = [&scene](int node) {
        return node >= 0 && node < scene.m_netNodes.size();
    };
    // Rows by sub-area and part pair, in the order of the first.
    QVector<QPair<QVector<int>, QStringList>> blocks;
    for (int position = 0; position < net.complexNodeCount(); ++position) {
        const int index = net.complexNodes().at(position);
        if (index < 0 || index >= scene.m_complexNodes.size())
            continue;
        const nyComplexNode& c = scene.m_complexNodes.at(index);
        const nyComplexNode* original = nullptr;
        if (position < copies) {
            const int b = base->complexNodes().at(position);
            if (b >= 0 && b < scene.m_complexNodes.size() &&
                scene.m_complexNodes.at(b).m_nodes == c.m_nodes)
                original = &scene.m_complexNodes.at(b);
        }
        const int pairs = qMin(c.m_nodes.size() - 1, c.m_pairs.size());
        for (int k = 0; k < pairs; ++k) {
            const nyNodePairGap& pair = c.m_pairs.at(k);
            if (written.contains(PairAt(index, k)) || !validNode(pair.nodeA) ||
                !validNode(pair.nodeB))
                continue;
            if (original && k < original->m_pairs.size() &&
                original->m_pairs.at(k).initialGap == pair.initialGap)
                continue;
            const nyNetNode& a = scene.m_netNodes.at(pair.nodeA);
            const nyNetNode& b = scene.m_netNodes.at(pair.nodeB);
            const QVector<int> key{c.m_subAreaId, a.m_part, b.m_part};
            int block = 0;
            while (block < blocks.size() && blocks.at(block).first != key)
                ++block;
            if (block == blocks.size())
                blocks.append(qMakePair(key, QStringList()));
            blocks[block].second << gapRow(QString::number(a.m_id), QString::number(b.m_id),
                                           pair.initialGap, double(a.normalDisplacement()),
                                           double(b.normalDisplacement()), withDisplacements);
        }
    }
    QByteArray out;
    for (const auto& block : qAsConst(blocks)) {
        out += QStringLiteral("SubAreaId = %1\r\nPartId1 = %2\r\nPartId2 = %3\r\n")
                   .arg(block.first.at(0))
                   .arg(block.first.at(1))
                   .arg(block.first.at(2))
                   .toLatin1();
        for (const QString& row : block.second)
            out += row.toLatin1() + "\r\n";
    }
    return out;
}

// The rewritten text of one net's initial-gap file: rows of found pairs carry the initial gap in
// memory (with both normal displacements before it when withDisplacements), every other line
// is copied. False at a data row whose ids or gap are not numbers.
bool rewriteInitialGapText(const QString& source, const std::function<PairAt(int, int, int)>& find,
                           const nyNetScene& scene, bool withDisplacements, QByteArray& out,
                           QSet<PairAt>& written)
{
    int subArea = 0;
    // Fields part at the separators the reader takes ("SubAreaId=1", "12,15,0.3"), so that
    // every row the reader took is found and written with the model's gap.
    static const QRegularExpression separators(QStringLiteral("[=,\\t ]+"));
    for (const QString& line : nyBestFitText::splitLines(source)) {
        const QStringList t = line.split(separators, Qt::SkipEmptyParts);
        QString text = line;
        if (line.contains(QLatin1String("SubAreaId"))) {
            // A line without a valid id keeps the one in force.
            bool ok = false;
            const int id = t.size() >= 2 ? nyBestFitText::toInt(t.at(1), ok) : 0;
            if (ok)
                subArea = id;
        } else if (!line.contains(QLatin1String("PartId")) && t.size() > 2) {
            bool ok1 = false;
            bool ok2 = false;
            bool ok3 = false;
            const int id1 = nyBestFitText::toInt(t.at(0), ok1);
            const int id2 = nyBestFitText::toInt(t.at(1), ok2);
            nyBestFitText::toReal(t.last(), ok3);
            if (!ok1 || !ok2 || !ok3)
                return false;
            const PairAt at = find(subArea, id1, id2);
            if (at.first >= 0) {
                // Every bit of the gaps, so the project reopens to the model saved.
                const nyNodePairGap& pair = scene.m_complexNodes.at(at.first).m_pairs.at(at.second);
                text = gapRow(t.at(0), t.at(1), pair.initialGap,
                              double(scene.m_netNodes.at(pair.nodeA).normalDisplacement()),
                              double(scene.m_netNodes.at(pair.nodeB).normalDisplacement()),
                              withDisplacements);
                written.insert(at);
            }
        }
        out += text.toLatin1();
        out += "\r\n";
    }
    return true;
}

} // namespace

bool nyNetScene::saveInitialGapFiles(const QString& folder, const QString& prefix,
                                     QString* failedFile)
{
    const auto fail = [failedFile](const QString& file) {
        if (failedFile && failedFile->isEmpty())
            *failedFile = file;
        return false;
    };
    // The stencil file goes beside the gap files under its own name. One that could not be
    // written fails the whole (the gap files are still written): the project file goes on
    // naming it, and an older file of that name would be read in its place.
    const QString stencilPath = m_project.initGapStencil;
    const QString stencilTarget =
        folder + stencilPath.mid(stencilPath.lastIndexOf(QLatin1Char('/')) + 1);
    const bool stencilWritten = stencilPath.indexOf(QLatin1Char('/'), 1) <= 0 ||
                                saveInitGapStencil(stencilTarget, m_stencils) ||
                                fail(stencilTarget);

    if (!m_multinet)
        return stencilWritten;
    QVector<nyCalcNet*> nets;
    if (m_multinet->m_baseNet)
        nets.append(m_multinet->m_baseNet);
    nets += m_multinet->m_nets;

    for (int e = 0; e < nets.size(); ++e) {
        const nyCalcNet* net = nets.at(e);
        const int n = net->m_index;
        // A net without a source file in the project cannot be rewritten.
        if (e >= m_project.initialGaps.size())
            return fail(folder);
        const QString source = m_project.initialGaps.at(e);
        const QString target =
            folder + (prefix.isEmpty() ? source.mid(source.lastIndexOf(QLatin1Char('/')) + 1)
                                       : prefix + QStringLiteral("_initgap") + QString::number(n) +
                                             QStringLiteral(".dat"));

        // The layout is the file the net read: the gaps are the model's whatever became of
        // that file on disk since (moved, removed, replaced by a shorter one). Only a net that
        // read none takes the source as it is now. A source with a zero byte is damaged:
        // rewriting it would drop what follows.
        QByteArray bytes = net->m_initialGapText;
        if (bytes.isNull() && readTextFileBytes(source, bytes) != nyTextRead::Done)
            return fail(source);

        // The whole text is built first: a malformed row leaves the old target untouched, which
        // matters when the target is the source itself.
        QByteArray out;
        QSet<PairAt> written;
        const auto find = [this, net](int subArea, int id1, int id2) {
            return findPair(*this, *net, subArea, id1, id2);
        };
        if (!rewriteInitialGapText(QString::fromLatin1(bytes), find, *this, e == 0, out, written))
            return fail(net->m_initialGapText.isNull() ? source : target);
        out += rowsLeftOut(*this, *net, written, e == 0);
        if (out.isEmpty())
            out = net->gapTextWithoutRows();
        nyAtomicFile file(target);
        if (!file.open(QIODevice::WriteOnly))
            return fail(target);
        if (file.write(out) != out.size()) {
            file.cancelWriting();
            return fail(target);
        }
        if (!file.commit())
            return fail(target);
    }
    return stencilWritten;
}
