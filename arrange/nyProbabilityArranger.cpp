/*
 * Runs a fastener arrangement one step at a time over a gap cloud. Each call to
 * nyProbabilityArranger::run evaluates the current stage over the cloud's gap files and estimates
 * a probability: the members' gapsUpTo counts divided by all binned gaps. If that estimate is
 * below the required probability, run installs one default fastener in the free candidate hole
 * where the worst positions lie densest. The constructor sorts the scene's holes into start holes
 * and candidates, and it writes the log header and the table heading before any step runs. Every
 * step appends through m_out, and after a failed write run only returns
 * PROBABILITY_STEP_UNWRITTEN.
 */
#include "arrange/nyProbabilityArranger.h"

#include "arrange/nyArrangeTask.h"
#include "arrange/nyCloudEvaluation.h"
#include "arrange/nyVerifySettings.h"
#include "commands/nyUndoCommands.h"
#include "commands/nyUndoWindow.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyRunFiles.h"
#include "core/nyTextFile.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>

#include <cmath>

// Every arranger of a run reads this one flag. evaluateGapCloudForProbability checks it again
// after the cloud returns, so a Stop pressed during the last batch still aborts the step.
bool probabilityStopFlag = false;

nyArrangeAbortProgress::~nyArrangeAbortProgress() = default;

namespace {

// The text of the error box shown when the folder yields no gap files at all.
const char* const kCannotRead = "Cannot  read gaps from this folder";

// Longest time pending events run between two gap files of an evaluation.
constexpr int probabilityEventsMs = 50;

// A hole pierces a part when that part is among its partIndices. This picks both the holes an
// evaluation searches and the candidates a fastener may go into.
bool piercesPart(const nyHoleTerm* hole, int part)
{
    return hole->partIndices.contains(part);
}

// Up to 6 significant digits, as every number of the logs.
QString number(float value)
{
    return reportReal(value);
}

} // namespace

bool probabilityRunStopped(nyArrangeAbortProgress* progress)
{
    // Stop reaches its slot here; a long evaluation would otherwise hold every click until
    // its end.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, probabilityEventsMs);
    // The cancel state is read after the events have run, so a press handled during processEvents
    // already counts in this call.
    return (progress && progress->wasCanceled()) || probabilityStopFlag;
}

float maxOfFloats(const QVector<float>& values)
{
    // value(0) gives 0 for an empty vector, so empty input returns 0. Otherwise the first element
    // seeds the scan, e.g. {3, 7, 5} gives 7.
    float best = values.value(0);
    for (const float v : values)
        if (v > best)
            best = v;
    return best;
}

float minOfFloats(const QVector<float>& values)
{
    // This seeds the scan the same way as maxOfFloats, e.g. {3, -2, 5} gives -2, and empty input
    // gives 0.
    float best = values.value(0);
    for (const float v : values)
        if (v < best)
            best = v;
    return best;
}

float kernelDensity2D(float px, float py, const QVector<nyV3d>& samples, float factor)
{
    // No sample, no density (the step never asks for one without a worst position).
    if (samples.isEmpty())
        return 0.0f;
    // Only x and y are copied out, into flat lists for the range helpers; the samples' z plays no
    // part in the density.
    QVector<float> xs, ys;
    xs.reserve(samples.size());
    ys.reserve(samples.size());
    for (const nyV3d& s : samples) {
        xs << s.x;
        ys << s.y;
    }
    // 1.
    const float rangeX = maxOfFloats(xs) - minOfFloats(xs);
    const float rangeY = maxOfFloats(ys) - minOfFloats(ys);
    // 2.
    float f = factor;
    // A range above 10000 in either axis replaces factor with 0.1 for both bandwidths.
    if (std::fabs(rangeX) > 10000.0f || std::fabs(rangeY) > 10000.0f)
        f = 0.1f;
    // 3. A bandwidth below its floor (all samples on one line) falls back to the scale alone.
    const double e = std::pow(double(samples.size()), -0.2);
    // Each bandwidth is range * f * n^-0.2. For example, 32 samples give e = 0.5, so a range of
    // 100 with f = 0.2 gives hX = 10.
    float hX = float(double(rangeX * f) * e);
    // A lone worst position has range 0 and e = 1, so both of its bandwidths become 1.
    if (hX < 0.001f)
        hX = float(e);
    float hY = float(double(rangeY * f) * e);
    if (hY < 0.001f)
        hY = float(e);
    // 4.
    const float c = float(1.0 / double(hY * hX));
    // 5.
    const auto kernel = [](float t) {
        // This kernel is 0.75(1 - t^2) for |t| <= 1 and 0 outside it. A sample farther than one
        // bandwidth from (px, py) in either axis adds nothing.
        return std::fabs(t) <= 1.0f ? 0.75f * (1.0f - t * t) : 0.0f;
    };
    float sum = 0.0f;
    // Each sample adds K(dx/hX) K(dy/hY) / (hX hY). A sample exactly at (px, py) adds 0.5625 / (hX
    // hY), and the mean over all samples is returned.
    for (int i = 0; i < samples.size(); ++i)
        sum += kernel((px - xs[i]) / hX) * c * kernel((py - ys[i]) / hY);
    // 6.
    return float(double(sum) / double(samples.size()));
}

void appendProbabilityLog(const nyProbabilityArranger& arranger, const QString& line)
{
    const QString folder = batchTestFolder();
    // The batch-test folder is created before every append, and line gets CR LF added, so callers
    // pass text without a line ending.
    nyRunFiles::makePath(folder);
    arranger.m_out.append(line + QStringLiteral("\r\n"), folder + arranger.m_logFileName);
}

nyProbabilityArranger::nyProbabilityArranger(nyNetScene* scene, int gapFileCount,
                                             const QString& folder, int mainPart, float requiredGap,
                                             float requiredProbability,
                                             nyArrangeAbortProgress* progress)
{
    // Without a scene every member keeps its default and nothing is logged; run then returns
    // PROBABILITY_STEP_FAILED at once.
    if (!scene)
        return;
    // 1.
    m_scene = scene;
    m_gapFileCount = gapFileCount;
    m_folder = folder;
    m_mainPart = mainPart;
    m_requiredGap = requiredGap;
    m_requiredProbability = requiredProbability;
    m_progress = progress;
    m_logFileName = QStringLiteral("Arrange_by_probability_Out.txt");
    // The verification table gets a full path fixed here, while the log's folder is looked up
    // again on every append.
    m_verificationFile =
        batchTestFolder() + QStringLiteral("Arrange_by_probability_Verification.txt");
    m_densityFactor = 0.2f;
    // 2.
    for (int h = 0; h < scene->m_holes.size(); ++h) {
        // Holes already holding a fixture become start holes, which reinstallStartFasteners puts
        // back. Every other hole becomes a candidate, even one not through the main part, which
        // installAtMaxGap filters out later.
        if (scene->m_holes[h]->installedFixture)
            m_startHoles << h;
        else
            m_candidateHoles << h;
    }
    // 3.
    appendProbabilityLog(*this, QStringLiteral("\r\n") + QString(38, QLatin1Char('=')) +
                                    QStringLiteral("\r\n"));
    appendProbabilityLog(*this, QStringLiteral("NEW TEST BEGIN  ") +
                                    QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) +
                                    QStringLiteral(" folder: ") + m_folder +
                                    QStringLiteral("\r\n"));
    appendProbabilityLog(*this, QStringLiteral("Number of preinstalled fasteners:") +
                                    QString::number(scene->stageFixtureCount()));
    // 4.
    readVerifyGapSettings(scene);
    // 5.
    QString text = QStringLiteral("\r\nNEW TEST\r\nBoundGaps:  ");
    // Each bound gap becomes one heading column, and every evaluation later adds a row of
    // cumulative percentages under it.
    for (const float bound : scene->m_boundGaps)
        text += number(bound) + QStringLiteral("      ");
    nyRunFiles::makePath(batchTestFolder());
    m_out.append(text + QStringLiteral("\r\n"), m_verificationFile);
}

int evaluateGapCloudForProbability(nyProbabilityArranger& a, float& probability)
{
    nyNetScene* scene = a.m_scene;
    // 1.
    const int bounds = scene->m_boundGaps.size();
    // This keeps one bin more than there are bounds. The extra last bin counts in the total but is
    // never printed, so the last printed percentage stays below 100 whenever that bin holds gaps.
    QVector<qint64> total(bounds + 1, 0);
    qint64 hits = 0;
    probability = 0.0f;
    // Cleared first, so a failed or aborted evaluation leaves no worst positions from an earlier
    // step.
    a.m_worstPositions.clear();

    // Every hole through the main part is searched; none is marked taken.
    QVector<qint32> throughMain;
    for (int h = 0; h < scene->m_holes.size(); ++h)
        if (piercesPart(scene->m_holes[h], a.m_mainPart))
            throughMain << h;
    const QVector<qint32> markers(throughMain.size(), -1);

    nyCloudRequest request;
    request.candidates = &throughMain;
    request.markers = &markers;
    request.gapCountBound = a.m_requiredGap;
    const int count = a.m_gapFileCount;
    // The files counted when the run started; a file added since is not read. A failed solve
    // ends the evaluation by itself: no estimate or fastener comes from unsolved gaps.
    request.endsAt = [count](int member, const nyCloudMemberResult&) {
        // With count 10 the cloud ends after member 9, so later files are not read. A count of 0
        // or 1 ends after member 0.
        return member >= count - 1;
    };
    nyArrangeAbortProgress* progress = a.m_progress;
    // At each batch boundary pending events run through probabilityRunStopped, and a true stop is
    // returned as false here.
    request.betweenBatches = [progress](int, int) { return !probabilityRunStopped(progress); };

    // 2-3.
    const nyCloudEvaluation cloud = nyCloudEvaluation::run(scene, a.m_folder, request);
    // An empty folder shows an error box. An unreadable file instead hides the progress window and
    // shows no box here; both cases give PROBABILITY_STEP_BAD_FILE.
    if (cloud.status == nyCloudStatus::NoFiles) {
        nyDialogs::critical(nyAppServices::instance().mainWindow(), QStringLiteral("Error"),
                            QString::fromLatin1(kCannotRead));
        return PROBABILITY_STEP_BAD_FILE;
    }
    if (cloud.status == nyCloudStatus::Unreadable) {
        if (progress)
            progress->cancel();
        return PROBABILITY_STEP_BAD_FILE;
    }
    // The failing file is named in the log, probability stays 0 and the worst positions stay
    // cleared.
    if (cloud.status == nyCloudStatus::SolveFailed) {
        appendProbabilityLog(a, QStringLiteral("The contact problem cannot be solved for the gap "
                                               "file ") +
                                    cloud.files.value(cloud.failedFile));
        return PROBABILITY_STEP_FAILED;
    }
    // This is checked again after the cloud returns, so a stop that came during the final batch
    // still aborts before any table row is written.
    if (cloud.status == nyCloudStatus::Stopped || (progress && progress->wasCanceled()) ||
        probabilityStopFlag)
        return PROBABILITY_STEP_ABORTED;

    for (const nyCloudMemberResult& r : cloud.members) {
        // hits sums every member's gapsUpTo, and total sums the bins position by position,
        // dropping a member's bins beyond bounds + 1. r.hole below indexes throughMain, so it is
        // mapped back to a scene hole before its pivot is taken.
        hits += r.gapsUpTo;
        for (int k = 0; k < r.gapBins.size() && k < total.size(); ++k)
            total[k] += r.gapBins[k];
        // 3.6 The largest hole gap above 0 (first on ties) marks a worst position when it
        // exceeds the required gap.
        if (r.hole >= 0 && r.holeGap > 0.0f && r.holeGap > a.m_requiredGap)
            a.m_worstPositions << scene->m_holes[throughMain[r.hole]]->pivotPosition;
    }

    // 4.
    qint64 all = 0;
    for (const qint64 t : total)
        all += t;
    // A row holds the fixture count and then the cumulative percentages. For example, bins {50,
    // 30, 20} with two bounds print 50.00 and 80.00.
    QString line = QString::number(scene->stageFixtureCount()) + QStringLiteral("     ");
    float running = 0.0f;
    for (int k = 0; k < bounds; ++k) {
        // Without a counted gap there is no share to give.
        if (all > 0)
            running += float(total[k]) * 100.0f / float(all);
        line += QString::asprintf("%.2f", double(running)) + QStringLiteral("   ");
    }
    // A failed table write ends the step with probability still 0.
    if (!a.m_out.append(line + QStringLiteral("\r\n"), a.m_verificationFile))
        return PROBABILITY_STEP_UNWRITTEN;

    // 5.
    if (a.m_worstPositions.isEmpty()) {
        appendProbabilityLog(a, QStringLiteral("Test cannot find next slave position, all gaps "
                                               "in holes are less ") +
                                    number(a.m_requiredGap));
        // No hole gap above the required gap leaves no next position. A probability of 1 then
        // makes run stop as if the level had been reached.
        probability = 1.0f;
    } else if (all == 0) {
        // No gap of 0 or more in any solution: nothing to estimate from, so no level is reached.
        appendProbabilityLog(a,
                             QStringLiteral("No gap was counted: the probability is taken as 0"));
        probability = 0.0f;
    } else {
        // For example, hits of 80 against all of 100 give 0.8.
        probability = float(double(hits) / double(all));
    }
    // 6.
    return PROBABILITY_STEP_DONE;
}

int nyProbabilityArranger::run(float& probability, int& hole)
{
    // hole keeps -1 on every return that comes before installAtMaxGap picks a hole.
    hole = -1;
    // 1.
    if (!m_scene)
        return PROBABILITY_STEP_FAILED;
    // No step over a log or table that could not be written.
    if (!m_out.ok())
        return PROBABILITY_STEP_UNWRITTEN;
    // 2.
    const QDateTime now = QDateTime::currentDateTime();
    appendProbabilityLog(*this, QStringLiteral("\r\n") + now.toString(QStringLiteral("dd.MM.yy")) +
                                    QStringLiteral("  ") +
                                    now.toString(QStringLiteral("hh:mm:ss")));
    // 3.
    const int code = evaluateGapCloudForProbability(*this, probability);
    // On any failure the code passes through unchanged and no fastener is placed.
    if (code != PROBABILITY_STEP_DONE)
        return code;
    // 4.
    appendProbabilityLog(*this, QStringLiteral("Approximate probability that gap less than ") +
                                    number(m_requiredGap) + QStringLiteral(" mm is ") +
                                    number(probability * 100.0f) + QStringLiteral("%"));
    // The estimate is for the arrangement before this step, so the step that reaches the level
    // installs nothing. For example, a required 0.95 against an estimate of 0.96 stops here.
    if (probability >= m_requiredProbability) {
        // 5.
        appendProbabilityLog(*this, QStringLiteral("\r\nArrangement stops correctly, given "
                                                   "level of probability is reached"));
        appendProbabilityLog(*this, QStringLiteral("Result fastener arrangement with ") +
                                        QString::number(m_installedHoles.size()) +
                                        QStringLiteral(" fasteners:"));
    } else {
        // 6. Straight into the current stage: the run is no undo step. With no empty hole left
        // the level cannot be reached, and the fasteners placed so far are the result.
        if (!installAtMaxGap(hole)) {
            appendProbabilityLog(*this, QStringLiteral("Arrangement stops, there is no empty "
                                                       "hole for a further fastener: the given "
                                                       "level of probability is not reached"));
            appendProbabilityLog(*this, QStringLiteral("Result fastener arrangement with ") +
                                            QString::number(m_installedHoles.size()) +
                                            QStringLiteral(" fasteners:"));
            writeResult();
            // writeResult runs first, so a failed write of the result list turns
            // PROBABILITY_STEP_NO_HOLES into PROBABILITY_STEP_UNWRITTEN.
            return m_out.ok() ? PROBABILITY_STEP_NO_HOLES : PROBABILITY_STEP_UNWRITTEN;
        }
        // The fastener takes the stage's next fixture number. If installing fails, hole still
        // names the chosen hole but the hole is not recorded in m_installedHoles.
        if (!m_scene->installDefaultFastener(m_scene->stageFixtureCount(), hole))
            return PROBABILITY_STEP_FAILED;
        nyAppServices::instance().refreshTree(QStringLiteral("fillStageTree"));
        nyAppServices::instance().refreshTree(QStringLiteral("fillFastenerTree"));
        // The hole is recorded for reinstallStartFasteners and for the result list.
        m_installedHoles << float(hole);
        appendProbabilityLog(*this, QStringLiteral("Put fastner to hole") + QString::number(hole));
        appendProbabilityLog(*this, QString::number(m_installedHoles.size()) +
                                        QStringLiteral(" fasteners are installed"));
    }
    // 7.
    writeResult();
    return m_out.ok() ? PROBABILITY_STEP_DONE : PROBABILITY_STEP_UNWRITTEN;
}

bool nyProbabilityArranger::installAtMaxGap(int& hole)
{
    // 1.
    hole = -1;
    // best starts at -1, so a density of 0 (no worst position near any candidate) still picks the
    // first valid candidate.
    float best = -1.0f;
    // 2.
    for (const qint32 h : m_candidateHoles) {
        // Indices outside the scene's hole list are skipped.
        if (h < 0 || h >= m_scene->m_holes.size())
            continue;
        const nyHoleTerm* candidate = m_scene->m_holes[h];
        // Holes not through the main part, or already holding a fixture, are passed over.
        if (!piercesPart(candidate, m_mainPart) || candidate->installedFixture)
            continue;
        const float d = kernelDensity2D(candidate->pivotPosition.x, candidate->pivotPosition.y,
                                        m_worstPositions, m_densityFactor);
        // The strict > keeps the earliest candidate on a tie; two candidates at equal density give
        // the one first in m_candidateHoles.
        if (d > best) {
            best = d;
            hole = h;
        }
    }
    // 3.
    if (hole < 0) {
        appendProbabilityLog(*this, QStringLiteral("No empty holes\r\n"));
        return false;
    }
    return true;
}

void nyProbabilityArranger::reinstallStartFasteners()
{
    if (!m_scene)
        return;
    // Removing the fixtures is one undo command, while the reinstalls below are direct scene
    // calls.
    nyUndoWindow::instance().pushCommand(new nyCommandDelAllFixtures());
    // Displacements are cleared only when the current stage index is valid.
    if (m_scene->m_currentStage >= 0 && m_scene->m_currentStage < m_scene->m_stages.size())
        m_scene->m_stages[m_scene->m_currentStage]->clearHoleDisplacements();
    // Start holes go back first, then this group's fasteners in the order they were placed, each
    // taking the next fixture number.
    for (const qint32 h : m_startHoles)
        m_scene->installDefaultFastener(m_scene->stageFixtureCount(), h);
    for (const float h : m_installedHoles)
        m_scene->installDefaultFastener(m_scene->stageFixtureCount(), int(h));
}

void nyProbabilityArranger::removeHole(int hole)
{
    // Only the first occurrence is removed, and a hole that is not a candidate is ignored.
    const int at = m_candidateHoles.indexOf(hole);
    if (at >= 0)
        m_candidateHoles.removeAt(at);
}

void nyProbabilityArranger::writeResult()
{
    appendProbabilityLog(*this, QStringLiteral("Hole indexes:"));
    QString line;
    // The indices are written as integers followed by spaces, e.g. {4, 17} gives "4 17 ".
    for (const float h : m_installedHoles)
        line += QString::number(int(h)) + QLatin1Char(' ');
    appendProbabilityLog(*this, line);
}
