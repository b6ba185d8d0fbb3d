/*
 * Gathers, on each verification step, the current net's pair gaps that belong to one slot or to
 * all slots. It counts them into cumulative bins against the scene's m_boundGaps, keeps running
 * totals, and appends percentage lines to text files. update runs collectNetGaps, and also
 * collectHoleGaps with the per-hole flag, each followed by countGapsBelowBounds. writeTableLine
 * reports the totals and writeShortLine the last step. Both gatherers keep only the complex nodes
 * that verifiedComplexNodes marks.
 */
#include "arrange/nyGapVerificationResult.h"

#include "arrange/nyVerifySettings.h"
#include "core/nyAppLog.h"
#include "core/nyTextFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

void countGapsBelowBounds(QVector<float> gaps, QVector<float> bounds, QVector<qint32>& counts,
                          QVector<qint32>& totals)
{
    // 1. One bin per bound and one above the last.
    const int n = bounds.size() + 1;
    counts.fill(0, n);
    // 2. Cumulative bins; NaN compares false everywhere and is counted nowhere.
    for (const float g : qAsConst(gaps)) {
        // Example: bounds {0.1, 0.2} and gaps {0.05, 0.15, 0.3} give counts {1, 2, 1}, since 0.05
        // falls under both bounds, 0.15 under the second and 0.3 above the last.
        for (int k = 0; k < bounds.size(); ++k)
            if (g <= bounds.at(k))
                ++counts[k];
        // With no bounds there is a single bin and no gap is counted in it.
        if (!bounds.isEmpty() && g > bounds.last())
            ++counts[n - 1];
    }
    // 3. Into the totals.
    if (totals.size() < n)
        totals.resize(n);
    for (int k = 0; k < n; ++k)
        totals[k] += counts.at(k);
}

nyGapVerificationResult::nyGapVerificationResult(const nyNetScene* scene, const QString& firstWord,
                                                 const QString& secondWord, bool perHole)
    : m_scene(scene), m_firstWord(firstWord), m_secondWord(secondWord), m_perHole(perHole)
{
    m_binCount = (scene ? scene->m_boundGaps.size() : 0) + 1;
    m_stepCounts.fill(0, m_binCount);
    m_totals.fill(0, m_binCount);
    if (perHole) {
        m_holeStepCounts.fill(0, m_binCount);
        m_holeTotals.fill(0, m_binCount);
    }
}

nyGapVerificationResult::nyGapVerificationResult(const nyNetScene* scene, bool perHole)
    : nyGapVerificationResult(scene, QString(), QString(), perHole)
{
    // The words stay empty; appendPairGaps never reads them for the all-slots result.
    m_allSlots = true;
}

QString nyGapVerificationResult::label() const
{
    return m_allSlots ? QStringLiteral("All_slots") : m_firstWord + "/" + m_secondWord;
}

void nyGapVerificationResult::appendPairGaps(const nyComplexNode& stack, QVector<float>& gaps) const
{
    for (int j = 0; j < stack.m_pairs.size(); ++j) {
        if (m_allSlots) {
            gaps.append(stack.m_pairs.at(j).gap);
            continue;
        }
        // A slot takes the pair when its two parts carry the slot's words, in either order.
        if (j + 1 >= stack.m_parts.size())
            continue;
        const QString a = m_scene->partName(stack.m_parts.at(j));
        const QString b = m_scene->partName(stack.m_parts.at(j + 1));
        const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
        // For example, the words "Skin" and "Rib" match the parts "RIB_2" and "skin_left" in
        // either order.
        if ((a.contains(m_firstWord, cs) && b.contains(m_secondWord, cs)) ||
            (b.contains(m_firstWord, cs) && a.contains(m_secondWord, cs)))
            gaps.append(stack.m_pairs.at(j).gap);
    }
}

void nyGapVerificationResult::collectNetGaps()
{
    m_gaps.clear();
    const nyCalcNet* net =
        m_scene && m_scene->m_multinet ? m_scene->m_multinet->currentNet() : nullptr;
    if (!net)
        return;
    // taken is indexed by complex node, and indices outside it count as not taken.
    const QVector<bool> taken = verifiedComplexNodes(*m_scene);
    for (const qint32 c : net->complexNodes()) {
        if (c < 0 || c >= taken.size() || !taken.at(c))
            continue;
        appendPairGaps(m_scene->complexNode(c), m_gaps);
    }
}

void nyGapVerificationResult::collectHoleGaps()
{
    m_holeGaps.clear();
    const nyCalcNet* net =
        m_scene && m_scene->m_multinet ? m_scene->m_multinet->currentNet() : nullptr;
    if (!net)
        return;
    const QVector<bool> taken = verifiedComplexNodes(*m_scene);
    for (int h = 0; h < m_scene->m_holes.size(); ++h) {
        // The line is logged before the checks, so skipped holes appear in the log too.
        nyAppLog::appendLine(QStringLiteral(" Hole") + QString::number(h));
        const nyHoleTerm* hole = m_scene->m_holes.at(h);
        // Holes that hold a fixture are left out: only empty holes count.
        if (!hole || hole->installedFixture)
            continue;
        // The hole's complex node on the current net is looked up by the net's index, -1 when it
        // has none.
        const int c = hole->netComplexNodes.value(net->m_index, -1);
        if (c < 0 || c >= taken.size() || !taken.at(c))
            continue;
        appendPairGaps(m_scene->complexNode(c), m_holeGaps);
    }
}

void nyGapVerificationResult::update()
{
    // A default-constructed result has no totals, and without a scene there are no gaps to read,
    // so nothing happens.
    if (m_totals.isEmpty() || !m_scene)
        return;
    collectNetGaps();
    countGapsBelowBounds(m_gaps, m_scene->m_boundGaps, m_stepCounts, m_totals);
    if (m_perHole) {
        collectHoleGaps();
        countGapsBelowBounds(m_holeGaps, m_scene->m_boundGaps, m_holeStepCounts, m_holeTotals);
    }
}

namespace {

// Four blanks and the percentage of every bin but the last, of the counted gaps N: the sum of
// the last two bins (all gaps at or below the last bound and those above it).
QString percentColumns(const QVector<qint32>& bins)
{
    if (bins.isEmpty())
        return QString();
    const int last = bins.size() - 1;
    // Example: bins {1, 2, 1} give N = 3 and columns for 1 and for 2 out of 3.
    const qint64 n = qint64(bins.at(last)) + (last >= 1 ? bins.at(last - 1) : 0);
    QString text;
    for (int k = 0; k < last; ++k)
        text += "    " + percentageText(float(bins.at(k)), float(n));
    return text;
}

} // namespace

bool nyGapVerificationResult::writeTableLine(const QString& fileName) const
{
    if (m_totals.isEmpty())
        return true;
    const QString tableLabel = m_allSlots ? QStringLiteral("All_slots   ") : label();
    QString text = "      " + tableLabel + percentColumns(m_totals) + "\r\n";
    if (m_perHole)
        text += "Holes_" + tableLabel + percentColumns(m_holeTotals) + "\r\n";
    return writeTextFile(text, fileName, false);
}

bool nyGapVerificationResult::writeShortLine(const QString& fileName, const QString& caption) const
{
    if (m_totals.isEmpty())
        return true;
    const int last = m_stepCounts.size() - 1;
    // This is the same N that percentColumns divides by, and 0 when there are no step counts.
    const qint64 n =
        last >= 0 ? qint64(m_stepCounts.at(last)) + (last >= 1 ? m_stepCounts.at(last - 1) : 0) : 0;
    const QString text = " " + caption + " " + label() + " N = " + QString::number(n) + "\r\n" +
                         percentColumns(m_stepCounts) + "\r\n";
    return writeTextFile(text, fileName, false);
}
