// Evaluation of an arrangement over a gap cloud (through the cloud evaluation), the solve of the current net that every
// arrangement step runs, and the arrangement log.

#include "arrange/nyArrangeTask.h"
#include "arrange/nyCloudEvaluation.h"
#include "core/nyAppLog.h"
#include "gaps/nyGapFileNames.h"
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
    QStringList paths;
    for (const QString& name : gapBinFiles(folder))
        paths << folder + "/" + name;
    return paths;
}

bool nyNetScene::solveCurrentNetForArrangement()
{
    // A failed solve has shown its own warning; its gaps stay for callers that use them as
    // they are.
    return m_multinet && m_multinet->solveCurrentNet();
}

int voteOverGapCloud(nyNetScene* scene, const nyArrangeTask& task, const candidateMask& mask,
                     int& leader, float& gap)
{
    nyCloudRequest request;
    request.candidates = &task.candidates;
    request.markers = &mask;
    // A file that leaves no free candidate ends the vote there.
    request.endsAt = [](int, const nyCloudMemberResult& r) { return r.hole == -1; };
    const nyCloudEvaluation cloud = nyCloudEvaluation::run(scene, task.cloudFolder, request);
    // A folder emptied since the start gives no vote: no hole is placed without one.
    if (cloud.status == nyCloudStatus::NoFiles)
        return ARRANGE_GAP_CLOUD_FAILED;
    QVector<int> votes(task.candidates.size(), 0);
    leader = 0;
    // A tie keeps the candidate that reached the count first, in file order.
    for (const nyCloudMemberResult& r : cloud.members) {
        gap = r.holeGap;
        if (r.hole == -1)
            return ARRANGE_GAP_UNREACHABLE;
        votes[r.hole] += 1;
        if (votes[r.hole] > votes[leader])
            leader = r.hole;
    }
    return cloud.status == nyCloudStatus::Unreadable ? ARRANGE_GAP_CLOUD_FAILED : 0;
}

bool nyNetScene::maxGapOverGapCloud(const QString& folder, float& maxGap)
{
    const nyCloudEvaluation cloud = nyCloudEvaluation::run(this, folder, nyCloudRequest());
    if (cloud.status != nyCloudStatus::Done)
        return false;
    float best = 0.0f;
    for (const nyCloudMemberResult& r : cloud.members)
        best = std::max(best, r.maxGap);
    maxGap = best;
    return true;
}

bool nyNetScene::gapStatsOverGapCloud(const QString& folder, float bound, float& meanPercent)
{
    nyCloudRequest request;
    request.percentBound = bound;
    const nyCloudEvaluation cloud = nyCloudEvaluation::run(this, folder, request);
    if (cloud.status != nyCloudStatus::Done)
        return false;
    float sum = 0.0f;
    for (const nyCloudMemberResult& r : cloud.members)
        sum += r.percent;
    meanPercent = sum / float(cloud.members.size());
    return true;
}
