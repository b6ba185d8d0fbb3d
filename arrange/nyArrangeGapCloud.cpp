// Evaluation of an arrangement over a gap cloud, the solve of the current net that every
// arrangement step runs, and the arrangement log.

#include "arrange/nyArrangeTask.h"
#include "core/nyAppLog.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"

#include <QDir>

#include <algorithm>

void arrangeLog(const QString& text)
{
    // A log that cannot be written must not stop the arrangement.
    nyAppLog::appendLine("Arrange: " + text);
}

QString arrangeNumber(float value)
{
    return QString::number(double(value), 'g', 6);
}

QString arrangeOccupiedPositions(const candidateMask& mask)
{
    QString text;
    for (int i = 0; i < mask.size(); ++i)
        if (mask[i] != -1)
            text += " " + QString::number(i + 1);
    return text;
}

QStringList arrangeGapCloudFiles(const QString& folder)
{
    if (folder.isEmpty())
        return QStringList();
    const QDir dir(folder);
    QStringList paths;
    for (const QString& name :
         dir.entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        paths << folder + "/" + name;
    return paths;
}

void nyNetScene::solveCurrentNetForArrangement()
{
    // A failed solve has shown its own warning; its gaps are used as they are.
    if (m_multinet)
        m_multinet->solveCurrentNet();
}

int voteOverGapCloud(nyNetScene* scene, const nyArrangeTask& task, const candidateMask& mask,
                     int& leader, float& gap)
{
    // A folder emptied since the start gives no vote: no hole is placed without one.
    const QStringList files = arrangeGapCloudFiles(task.cloudFolder);
    if (files.isEmpty())
        return ARRANGE_GAP_CLOUD_FAILED;
    QVector<int> votes(task.candidates.size(), 0);
    leader = 0;
    for (const QString& path : files) {
        if (!scene->loadInitialGapFromBin(path, true))
            return ARRANGE_GAP_CLOUD_FAILED;
        scene->setNeedsComputation(true, true);
        scene->solveCurrentNetForArrangement();
        const int q = scene->holeWithLargestGap(task.candidates, mask, gap);
        if (q == -1)
            return ARRANGE_GAP_UNREACHABLE;
        votes[q] += 1;
        if (votes[q] > votes[leader])
            leader = q;
    }
    return 0;
}

namespace {

// Loads every gap file of the folder in turn as the initial gap, solves the current net and
// hands the solved model to visit; the number of files, or -1 without a file or at the first
// file that cannot be read (its box shown by the reader).
template <typename Visit>
int forEachCloudFile(nyNetScene* scene, const QString& folder, Visit visit)
{
    const QStringList files = arrangeGapCloudFiles(folder);
    if (files.isEmpty())
        return -1;
    for (const QString& path : files) {
        if (!scene->loadInitialGapFromBin(path, true))
            return -1;
        scene->setNeedsComputation(true, true);
        scene->solveCurrentNetForArrangement();
        visit();
    }
    return files.size();
}

} // namespace

bool nyNetScene::maxGapOverGapCloud(const QString& folder, float& maxGap)
{
    float best = 0.0f;
    if (forEachCloudFile(this, folder, [&] { best = std::max(best, m_maxComputedGap); }) < 0)
        return false;
    maxGap = best;
    return true;
}

bool nyNetScene::gapStatsOverGapCloud(const QString& folder, float bound, float& meanPercent)
{
    float sum = 0.0f;
    const int n = forEachCloudFile(this, folder, [&] { sum += percentNodesWithGapAtLeast(bound); });
    if (n < 0)
        return false;
    meanPercent = sum / float(n);
    return true;
}
