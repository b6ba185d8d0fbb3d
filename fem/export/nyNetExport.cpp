// The net export of the project model: one ".net" text file per part.

#include "scene/nyNetScene.h"

#include "core/nyAtomicFile.h"
#include "core/nyErrorTexts.h"
#include "core/nyTextFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetQuadrangle.h"
#include "scene/nySceneGroup.h"

#include <QFile>
#include <QHash>

#include <algorithm>

namespace {

QString general(double value)
{
    return QString::number(value, 'g', 6);
}

QString exponent7(double value)
{
    return QString::number(value, 'e', 7);
}

// A part name as one piece of a file name: path separators become "_"; a name holding ".."
// is refused (empty result), so no name leads outside the chosen folder.
QString fileNamePiece(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name.contains(QLatin1String("..")) ? QString() : name;
}

} // namespace

QVector<qint32> nyNetScene::partNetNodes(int part) const
{
    QVector<qint32> nodes;
    const nyCalcNet* base = m_multinet ? m_multinet->m_baseNet : nullptr;
    for (int i = 0; i < m_netNodes.size(); ++i) {
        const nyNetNode& node = m_netNodes.at(i);
        if (node.m_part != part)
            continue;
        bool taken = node.m_complexNodes.isEmpty();
        for (qint32 c : node.m_complexNodes) {
            if (taken)
                break;
            if (c < 0 || c >= m_complexNodes.size())
                continue;
            const nyCalcNet* net = m_complexNodes.at(c).m_net;
            taken = net && (net == base || net->m_active);
        }
        if (taken)
            nodes.append(i);
    }
    return nodes;
}

nyNetQuadrangle* nyNetScene::findNetQuadrangle(int id) const
{
    if (!m_multinet)
        return nullptr;
    for (int i = 0; i < m_multinet->m_order.size(); ++i) {
        const nyCalcNet* net = m_multinet->orderedNet(i);
        if (!net || !(net->m_active || m_computeAllNets))
            continue;
        for (nyNetQuadrangle* q : net->m_quadrangles)
            if (q && q->m_id == id)
                return q;
    }
    return nullptr;
}

QByteArray nyNetScene::netFileSections(int part) const
{
    const QVector<qint32> nodes = partNetNodes(part);
    QHash<qint32, int> localNumber; // scene index to position in nodes
    localNumber.reserve(nodes.size());
    for (int k = 0; k < nodes.size(); ++k)
        localNumber.insert(nodes[k], k);
    QString text;
    text += QStringLiteral("\r\nNumNodes = %1\r\n").arg(nodes.size());
    text += QStringLiteral("  NodeCoordinates and properties:\r\n"
                           "x y z  +   Ux Uy Uz /  Fx Fy Fz  +   Rx Ry Rz\r\n");
    for (qint32 index : nodes) {
        const nyNetNode& node = m_netNodes.at(index);
        const QString values[12] = {
            general(node.m_position.x),      general(node.m_position.y),
            general(node.m_position.z),      general(node.m_displacement.x),
            general(node.m_displacement.y),  general(node.m_displacement.z),
            exponent7(-10.0 * node.m_appliedLoad.x), exponent7(-10.0 * node.m_appliedLoad.y),
            exponent7(-10.0 * node.m_appliedLoad.z), exponent7(-node.m_force.x),
            exponent7(-node.m_force.y),      exponent7(-node.m_force.z)};
        for (int k = 0; k < 12; ++k)
            text += values[k] + (k < 11 ? QStringLiteral("   ") : QStringLiteral("\r\n"));
    }

    QVector<const nyNetQuadrangle*> quadrangles;
    const nyCalcNet* base = m_multinet ? m_multinet->m_baseNet : nullptr;
    if (base)
        for (const nyNetQuadrangle* q : base->m_quadrangles)
            if (q && q->m_part == part)
                quadrangles.append(q);
    text += QStringLiteral(" NumPolys  %1\r\n").arg(quadrangles.size());
    for (const nyNetQuadrangle* q : quadrangles) {
        if (const nyNetQuadrangle* further = findNetQuadrangle(q->m_id))
            q = further;
        // The Red label carries the blue count and the Blue label the red count, as the
        // readers of these files expect.
        text += QStringLiteral(" NumNodesRed  %1\r\n").arg(q->m_blueNodeCount);
        text += QStringLiteral(" NumNodesBlue  %1\r\n").arg(q->m_redNodeCount);
        const int count = q->m_redNodeCount * q->m_blueNodeCount;
        for (int j = 0; j < count; ++j) {
            const qint32 node = j < q->m_nodes.size() ? q->m_nodes[j] : -1;
            const int local = node < 0 ? -1 : localNumber.value(node, -1);
            text += QString::number(local) + QStringLiteral("\r\n");
        }
    }
    return text.toLocal8Bit();
}

bool nyNetScene::writeNetFile(const QString& fileName, int part) const
{
    if (!appendFileBytes(fileName, netFileSections(part))) {
        setLastFailedFileName(fileName);
        return false;
    }
    return true;
}

bool nyNetScene::exportNets(const QString& fileName) const
{
    // The chosen name less its ".net": a name without it is the stem whole, so the files stay
    // in the chosen folder and keep every character of the name.
    const QString stem = fileName.endsWith(QLatin1String(".net"), Qt::CaseInsensitive)
                             ? fileName.left(fileName.size() - 4)
                             : fileName;
    const int parts = netPartCount();
    for (int i = 0; i < parts; ++i) {
        // Part i's own group comes first in the group list and carries the part's name.
        const nySceneGroup* group = m_groups.value(i);
        const QString partName = group ? group->name() : netPartName(i);
        const QString piece = fileNamePiece(partName);
        const QString name = stem + QStringLiteral("_") + piece + QStringLiteral(".net");
        // Each file is replaced whole: a failed write keeps the old file and ends the export.
        if ((piece.isEmpty() && !partName.isEmpty()) ||
            !writeFileAtomically(name, QByteArray("offset = 0.0   0.0   0.0\r\nscale = 1\r\n"
                                                  "NumNets = 1\r\n") +
                                           netFileSections(i))) {
            setLastFailedFileName(name);
            return false;
        }
    }
    return true;
}
