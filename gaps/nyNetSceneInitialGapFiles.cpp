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
#include <QRegularExpression>
#include <functional>

bool nyNetScene::findPairInitialGap(int netIndex, int subAreaId, int nodeId1, int nodeId2,
                                    float& initialGap, double& displacement1,
                                    double& displacement2) const
{
    const nyCalcNet* net = m_multinet ? m_multinet->net(netIndex) : nullptr;
    if (!net)
        return false;
    const auto validNode = [this](int node) { return node >= 0 && node < m_netNodes.size(); };
    for (const qint32 index : net->complexNodes()) {
        if (index < 0 || index >= m_complexNodes.size())
            continue;
        const nyComplexNode& c = m_complexNodes.at(index);
        if (c.m_subAreaId != subAreaId)
            continue;
        const int pairs = qMin(c.m_nodes.size() - 1, c.m_pairs.size());
        for (int k = 0; k < pairs; ++k) {
            const nyNodePairGap& pair = c.m_pairs.at(k);
            if (!validNode(pair.nodeA) || !validNode(pair.nodeB))
                continue;
            const nyNetNode& a = m_netNodes.at(pair.nodeA);
            const nyNetNode& b = m_netNodes.at(pair.nodeB);
            if (a.m_id != nodeId1 || b.m_id != nodeId2)
                continue;
            initialGap = pair.initialGap;
            displacement1 = double(a.normalDisplacement());
            displacement2 = double(b.normalDisplacement());
            return true;
        }
    }
    return false;
}

namespace {

// The rewritten text of one net's initial-gap file: rows of found pairs carry the initial gap in
// memory (with both normal displacements before it when withDisplacements), every other line
// is copied. False at a data row whose ids or gap are not numbers.
bool rewriteInitialGapText(const QString& source,
                           const std::function<bool(int, int, int, float&, double&, double&)>& find,
                           bool withDisplacements, QByteArray& out)
{
    int subArea = 0;
    // Fields part at the separators the reader takes ("SubAreaId=1", "12,15,0.3"), so that
    // every row the reader took is found and written with the model's gap.
    static const QRegularExpression separators(QStringLiteral("[=,\\t ]+"));
    for (const QString& line : nyBestFitText::splitLines(source)) {
        const QStringList t = line.split(separators, Qt::SkipEmptyParts);
        QString written = line;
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
            float gap = 0.0f;
            double d1 = 0.0;
            double d2 = 0.0;
            if (find(subArea, id1, id2, gap, d1, d2)) {
                written = t.at(0) + QStringLiteral("  ") + t.at(1) + QStringLiteral("  ");
                // Every bit of the gaps, so the project reopens to the model saved (the
                // displacements are floats of the nodes too).
                if (withDisplacements)
                    written += nyBestFitText::exactText(float(d1)) + QStringLiteral("  ") +
                               nyBestFitText::exactText(float(d2)) + QStringLiteral("  ");
                written += nyBestFitText::exactText(gap);
            }
        }
        out += written.toLatin1();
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
        const auto find = [this, n](int subArea, int id1, int id2, float& gap, double& d1,
                                    double& d2) {
            return findPairInitialGap(n, subArea, id1, id2, gap, d1, d2);
        };
        if (!rewriteInitialGapText(QString::fromLatin1(bytes), find, e == 0, out))
            return fail(net->m_initialGapText.isNull() ? source : target);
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
