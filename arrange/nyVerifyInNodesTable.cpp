/*
 * Gathers contact-point gap statistics for a verification run and writes them as gap files.
 * accumulate is called once per solution, finish turns counts and sums into shares and means, and
 * saveAsGapFiles writes one file per statistic. gatherGaps and saveAsGapFiles walk the positions
 * in the same order: the current net's complex nodes, the verified ones only, with their pairs in
 * order. Because of that shared order, index j of every statistic vector names the same pair on
 * reading and on writing.
 */
#include "arrange/nyVerifyInNodesTable.h"

#include "arrange/nyVerifySettings.h"
#include "core/nyRunFiles.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"

#include <QDir>

nyVerifyInNodesTable::nyVerifyInNodesTable(nyNetScene* scene, const QString& cloudFolder)
    : m_scene(scene), m_folder(cloudFolder + QStringLiteral("/Verify in nodes/"))
{
    QDir dir(m_folder);
    nyRunFiles::makePath(m_folder);
    // The files of an earlier set of this run count, though they are not in place yet.
    const QStringList files = dir.entryList(QDir::Files) + nyRunFiles::newFilesIn(m_folder);
    for (const QString& name : files)
        if (name.contains(QLatin1String("Mean"), Qt::CaseSensitive))
            ++m_runNumber;
    // A file the user deleted lowers the count: the run takes the next number that no file of
    // an earlier run carries, so that it never replaces one.
    const QStringList taken =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) +
        nyRunFiles::newFilesIn(m_folder);
    // The trailing blank keeps run 1 from matching a file of run 12, such as "Ver12 Mean ...".
    const auto runTaken = [&taken](int run) {
        const QString prefix = QStringLiteral("Ver") + QString::number(run) + QLatin1Char(' ');
        for (const QString& name : taken)
            if (name.startsWith(prefix))
                return true;
        return false;
    };
    // Example: one "Mean" file gives run 1; if a file "Ver1 Max ..." also exists, the run becomes
    // 2.
    while (runTaken(m_runNumber))
        ++m_runNumber;
}

QVector<float> nyVerifyInNodesTable::gatherGaps() const
{
    QVector<float> gaps;
    const nyCalcNet* net =
        m_scene && m_scene->m_multinet ? m_scene->m_multinet->currentNet() : nullptr;
    if (!net)
        return gaps;
    const QVector<bool> taken = verifiedComplexNodes(*m_scene);
    // Nodes outside the table, or left out by the trial restriction, add no position.
    for (const qint32 c : net->complexNodes()) {
        if (c < 0 || c >= taken.size() || !taken.at(c))
            continue;
        for (const nyNodePairGap& pair : m_scene->m_complexNodes.at(c).m_pairs)
            gaps.append(pair.gap);
    }
    return gaps;
}

void nyVerifyInNodesTable::accumulate()
{
    const QVector<float> gaps = gatherGaps();
    // An accumulation that gathers no gaps leaves m_sum empty, so the next accumulation fixes the
    // size again.
    if (m_sum.isEmpty()) {
        for (QVector<float>& list : m_above)
            list.fill(0.0f, gaps.size());
        m_sum.fill(0.0f, gaps.size());
        m_max.fill(0.0f, gaps.size());
    }
    // A later, longer gather is cut to the fixed size; a shorter one leaves the remaining
    // positions untouched.
    const int positions = qMin(gaps.size(), m_sum.size());
    for (int j = 0; j < positions; ++j) {
        const float v = gaps.at(j);
        if (!(v >= 0.0f)) // negative: no gap computed; NaN would spoil the sums
            continue;
        for (int k = 0; k < m_thresholdCount; ++k)
            if (v > m_thresholds.at(k))
                m_above[k][j] += 1.0f;
        m_sum[j] += v;
        if (v > m_max.at(j))
            m_max[j] = v;
    }
    ++m_accumulations;
}

void nyVerifyInNodesTable::finish()
{
    if (m_accumulations == 0)
        return;
    // Skipped gaps still count in the divisor. Example: four accumulations with gaps 0.15, 0.25,
    // -1 and 0.05 at one position give a share above 0.1 of 2/4 = 0.5 and a mean of 0.45/4 =
    // 0.1125.
    const float count = float(m_accumulations);
    for (QVector<float>& list : m_above)
        for (float& value : list)
            value /= count;
    for (float& value : m_sum)
        value /= count;
}

QString nyVerifyInNodesTable::saveAsGapFiles()
{
    // A second finish would divide the shares and means again.
    if (!m_finished) {
        finish();
        m_finished = true;
    }
    if (m_accumulations == 0 || !m_scene || !m_scene->m_multinet)
        return QString();
    const nyCalcNet* net = m_scene->m_multinet->currentNet();
    if (!net)
        return QString();
    const int fixtures = m_scene->stageFixtureCount();

    struct Statistic
    {
        const QVector<float>* values;
        QString suffix;
    };
    auto share = [this](int k) {
        return Statistic{&m_above[k], " Perc b=" + reportReal(m_thresholds.at(k))};
    };
    // Files are written in this order: thresholds 0.05, 0.1 and 0.2, then the mean, then 0.3 and
    // 0.4, then the maximum.
    const Statistic statistics[] = {share(0),
                                    share(1),
                                    share(2),
                                    Statistic{&m_sum, QStringLiteral(" Mean")},
                                    share(3),
                                    share(4),
                                    Statistic{&m_max, QStringLiteral(" Max")}};

    // The stacks of the other nets are no part of the statistics: they get the value of the
    // stacks the trial restriction leaves out, not the gaps the last gap file left there.
    QVector<bool> onNet(m_scene->m_complexNodes.size(), false);
    for (const qint32 c : net->complexNodes())
        if (c >= 0 && c < onNet.size())
            onNet[c] = true;
    for (int c = 0; c < onNet.size(); ++c) {
        if (onNet.at(c))
            continue;
        nyComplexNode stack = m_scene->complexNode(c);
        for (nyNodePairGap& pair : stack.m_pairs)
            pair.initialGap = 0.0f;
        m_scene->setComplexNode(c, stack);
    }

    const QVector<bool> taken = verifiedComplexNodes(*m_scene);
    for (const Statistic& statistic : statistics) {
        // The statistic becomes the initial gap of its positions; left-out nodes get 0.
        int position = 0;
        for (const qint32 c : net->complexNodes()) {
            if (c < 0 || c >= m_scene->m_complexNodes.size())
                continue;
            nyComplexNode stack = m_scene->complexNode(c);
            const bool isTaken = c < taken.size() && taken.at(c);
            for (nyNodePairGap& pair : stack.m_pairs)
                pair.initialGap = isTaken ? statistic.values->value(position++, 0.0f) : 0.0f;
            m_scene->setComplexNode(c, stack);
        }
        const QString name = "Ver" + QString::number(m_runNumber) + statistic.suffix +
                             " numFE=" + QString::number(fixtures) + ".bin";
        // Writing stops at the first failure, and the initial gaps then hold the statistic that
        // failed.
        if (!m_scene->saveRandomGapToBinFile(m_folder + name, true))
            return m_folder + name;
    }
    return QString();
}
