// Best-fit interpolation: the best-fit gap at a position and the initial gaps of the contact
// pairs rebuilt from the best-fit data.

#include "gaps/nyBestFitQuad.h"
#include "nets/nyComplexNode.h"
#include "scene/nyNetScene.h"

float nyNetScene::bestFitGapAt(const nyV3d& position) const
{
    const nyBestFitQuadGeometry geometry(m_bestFitQuads, m_bestFitPoints);
    float value = nyNoValueAtPoint;
    if (!geometry.evaluate(geometry.quadFor(position), position, value))
        return nyNoValueAtPoint;
    return value;
}

bool nyNetScene::interpolateBestFitGap()
{
    const nyBestFitQuadGeometry geometry(m_bestFitQuads, m_bestFitPoints);
    if (!geometry.hasUsableQuad())
        return false;

    const int pivotPart = m_bestFitParts.value(0, -1);
    const auto isBestFitPart = [this](int part) { return m_bestFitParts.contains(part); };
    const auto validNode = [this](int node) { return node >= 0 && node < m_netNodes.size(); };

    for (int i = 0; i < m_complexNodes.size(); ++i) {
        nyComplexNode c = m_complexNodes.at(i);
        const int count = qMin(c.m_nodes.size() - 1, c.m_pairs.size());
        // R: the pivot-part node of the pair, else the one of an earlier pair, else the first
        // node of the stack.
        const int first = c.m_nodes.value(0, -1);
        nyV3d reference = validNode(first) ? m_netNodes.at(first).m_position : nyV3d{0, 0, 0};
        bool changed = false;
        for (int k = 0; k < count; ++k) {
            const int a = c.m_nodes.at(k);
            const int b = c.m_nodes.at(k + 1);
            if (m_bestFitParts.isEmpty() || !validNode(a) || !validNode(b))
                continue;
            const nyNetNode& nodeA = m_netNodes.at(a);
            const nyNetNode& nodeB = m_netNodes.at(b);
            if (!isBestFitPart(nodeA.m_part) || !isBestFitPart(nodeB.m_part))
                continue;
            if (nodeA.m_part == pivotPart)
                reference = nodeA.m_position;
            else if (nodeB.m_part == pivotPart)
                reference = nodeB.m_position;

            // A degenerate fit leaves a small value that tells the nodes apart.
            float value = float(i) * 0.001f;
            float fitted = 0.0f;
            if (geometry.evaluate(geometry.quadFor(reference), reference, fitted))
                value = fitted;
            c.m_pairs[k].initialGap = -value;
            c.m_pairs[k].gap = nyNoCurrentGap;
            changed = true;
        }
        if (changed)
            setComplexNode(i, c);
    }

    const QString path = projectPath();
    const QString folder =
        path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("BestFit/");
    saveInitialGapFiles(folder, QStringLiteral("BestFit"));
    setNeedsComputation(true, false);
    return true;
}
