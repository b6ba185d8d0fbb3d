// Evaluation of an arrangement over a gap cloud (through the cloud evaluation), the solve of the
// current net that every arrangement step runs, and the arrangement log.

#include "arrange/nyArrangeTask.h"
#include "arrange/nyCloudEvaluation.h"
#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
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

QStringList batchGapCloudFiles(const QString& folder)
{
    const QStringList files = arrangeGapCloudFiles(folder);
    if (files.isEmpty())
        nyDialogs::warning(nyAppServices::instance().mainWindow(), QStringLiteral("Choose folder"),
                           QStringLiteral("Cannot  read gap from this folder"));
    return files;
}

bool nyNetScene::solveCurrentNetForArrangement()
{
    // A failed solve has shown its own warning; its gaps stay in the model, but no
    // arrangement may take them for a result.
    m_arrangeSolveFailure.clear();
    if (m_multinet && m_multinet->solveCurrentNet())
        return true;
    m_arrangeSolveFailure = QStringLiteral("the current initial gap");
    return false;
}

namespace {

// False for an evaluation that did not read every file; one whose member solve failed names
// that member's file for the arrangement's error box.
bool cloudDone(nyNetScene* scene, const nyCloudEvaluation& cloud)
{
    scene->m_arrangeSolveFailure.clear();
    if (cloud.status == nyCloudStatus::SolveFailed)
        scene->m_arrangeSolveFailure = "the gap file " + cloud.files.value(cloud.failedFile);
    return cloud.status == nyCloudStatus::Done;
}

} // namespace

int arrangeEvaluationFailure(nyNetScene* scene)
{
    if (scene->m_arrangeSolveFailure.isEmpty())
        return ARRANGE_GAP_CLOUD_FAILED;
    arrangeLog("\r\n ! Arrangement failed - the contact problem cannot be solved for " +
               scene->m_arrangeSolveFailure + " ");
    return ARRANGE_SOLVE_FAILED;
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
    // A folder emptied since the start gives no vote, nor does a failed solve: no hole is
    // placed without one. An unreadable file fails after the votes before it were counted.
    const bool counted = cloudDone(scene, cloud) || cloud.status == nyCloudStatus::Ended ||
                         cloud.status == nyCloudStatus::Unreadable;
    if (!counted)
        return arrangeEvaluationFailure(scene);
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
    if (!cloudDone(this, cloud))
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
    if (!cloudDone(this, cloud))
        return false;
    float sum = 0.0f;
    for (const nyCloudMemberResult& r : cloud.members)
        sum += r.percent;
    meanPercent = sum / float(cloud.members.size());
    return true;
}
