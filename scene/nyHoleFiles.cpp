/*
 * Writes and reads hole side data. holeNodeIdText follows each hole's complex node on the current
 * net and writes the ids of its stacked node pairs. readTangentialGapFile only counts the usable
 * lines of a gap file.
 */
#include "scene/nyHoleFiles.h"

#include "core/nyTextFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <QRegularExpression>
#include <QStringList>

QByteArray holeNodeIdText(const nyNetScene& scene)
{
    QByteArray text;
    // No multinet, or no current net, gives empty text.
    const nyCalcNet* net = scene.m_multinet ? scene.m_multinet->currentNet() : nullptr;
    if (!net)
        return text;
    const int netIndex = net->m_index;
    for (const nyHoleTerm* hole : scene.m_holes) {
        // A hole through fewer than two parts has no pair, and its list of net complex nodes must
        // reach the current net's index.
        if (hole->partIndices.size() < 2 || netIndex < 0 ||
            netIndex >= hole->netComplexNodes.size())
            continue;
        const int c = hole->netComplexNodes[netIndex];
        if (c < 0 || c >= scene.m_complexNodes.size())
            continue;
        const nyComplexNode complex = scene.complexNode(c);
        // A hole through 3 parts gives the pairs (node 0, node 1) and (node 1, node 2), so the
        // middle id is written twice.
        for (int j = 0; j + 1 < hole->partIndices.size(); ++j) {
            const int first = complex.nodeAt(j);
            const int second = complex.nodeAt(j + 1);
            if (first < 0 || second < 0 || first >= scene.m_netNodes.size() ||
                second >= scene.m_netNodes.size())
                continue;
            text += QByteArray::number(scene.m_netNodes.at(first).m_id) + ' ' +
                    QByteArray::number(scene.m_netNodes.at(second).m_id) + ' ';
        }
    }
    return text;
}

int readTangentialGapFile(const QString& path)
{
    QStringList lines;
    if (readTextFileLines(path, lines) != nyTextRead::Done)
        return -1;
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    int read = 0;
    for (const QString& line : lines) {
        // Empty fields from repeated blanks are skipped, so "a  b" counts two fields. Lines with
        // fewer than eight fields, blank lines included, are not counted.
        if (line.split(blanks, Qt::SkipEmptyParts).size() >= 8)
            ++read;
    }
    return read;
}
