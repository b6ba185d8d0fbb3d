// Forces that the installed fasteners need over every gap file of a cloud folder.

#include "arrange/nyArrangeTask.h"
#include "arrange/nyCloudEvaluation.h"
#include "arrange/nyToolRunSnapshot.h"
#include "arrange/nyVerifySettings.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyRunFiles.h"
#include "core/nyTextFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyHoleForceLists.h"
#include "nets/nyMultinet.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {

// Empties the per-hole series folder, or creates it (one level under the batch-test folder).
// Writes each hole's series (one force per gap file) as its histogram file
// forces_in_hole_<hole>.txt in the folder of the force histograms, made when missing. The
// name of the first file that cannot be written; empty when every one was.
QString writeHistograms(const QStringList& series)
{
    const QDir test(batchTestFolder());
    const QString name = QStringLiteral("Forces_histograms");
    nyRunFiles::makePath(test.filePath(name));
    const QDir dir(test.filePath(name));
    for (int h = 0; h < series.size(); ++h) {
        const QString file = dir.filePath(QStringLiteral("forces_in_hole_%1.txt").arg(h));
        if (!writeTextFile(series.at(h), file, true))
            return file;
    }
    return QString();
}

// Removes what an earlier run left in the histogram folder beyond the files of holeCount holes.
void removeOtherHistograms(int holeCount)
{
    QDir dir(QDir(batchTestFolder()).filePath(QStringLiteral("Forces_histograms")));
    for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        bool ok = false;
        const int h = file.startsWith(QStringLiteral("forces_in_hole_")) &&
                              file.endsWith(QStringLiteral(".txt"))
                          ? file.mid(15, file.size() - 19).toInt(&ok)
                          : -1;
        if (!ok || h < 0 || h >= holeCount || file != QStringLiteral("forces_in_hole_%1.txt").arg(h))
            dir.remove(file);
    }
}

QString forceLogHeaderStart(const QString& folder)
{
    return QStringLiteral("\r\n\r\nNEW TEST:\r\n") + folder + QStringLiteral("\r\n");
}

QString forceLogHeaderRest(const nyNetScene& scene, float delta,
                           const QVector<QPair<float, float>>& groups)
{
    QString text = QStringLiteral("Delta = ") + reportReal(delta);
    if (scene.m_threeD)
        text += QStringLiteral(", Tau = ") + reportReal(scene.m_tangentialGap);
    text += QStringLiteral("\r\nNumFast = ") + QString::number(scene.stageFixtureCount());
    text += QStringLiteral("\r\nd ");
    for (const QPair<float, float>& group : groups)
        text += reportReal(group.first) + QStringLiteral("  ");
    return text + QStringLiteral("\r\n");
}

QString forceLogMemberLine(const QString& entry, const QVector<QPair<float, float>>& groups)
{
    QString line = entry;
    for (const QPair<float, float>& group : groups)
        line += QStringLiteral("  ") + QString::number(double(std::round(group.second)), 'f', 3);
    return line + QStringLiteral("\r\n");
}

QString forceTable(const nyNetScene& scene, const nyCalcNet& net)
{
    const QString gap = QStringLiteral("       ");
    QString text = QStringLiteral("HoleId,  X,  Y,  Z,  MeanForce,  MaxForce:\r\n");
    for (int h = 0; h < scene.m_holes.size(); ++h) {
        const nyV3d& p = scene.m_holes.at(h)->pivotPosition;
        text += QString::number(h) + gap + reportReal(p.x) + gap + reportReal(p.y) + gap +
                reportReal(p.z) + gap + reportReal(net.m_holeMeanForces.value(h)) + gap +
                reportReal(net.m_holeMaxForces.value(h)) + QStringLiteral("\r\n");
    }
    return text;
}

} // namespace

void nyNetScene::calculateForcesForGapCloud(void (*progress)(int, int), const QString& folder,
                                            const QString& tableFile, float delta)
{
    QWidget* window = nyAppServices::instance().mainWindow();
    nyToolRunSnapshot run(this);
    // 1.
    const QStringList files = batchGapCloudFiles(folder);
    if (files.isEmpty())
        return;
    nyCalcNet* net = m_multinet ? m_multinet->currentNet() : nullptr;
    if (!net)
        return;

    // 2. - 4.
    QStringList series; // each hole's forces, one per gap file: its histogram's file
    const QString log = batchTestFolder() + QStringLiteral("_forces_INFO.txt");
    const int holeCount = m_holes.size();
    const nyHoleForceLists before(*net);
    net->m_holeForces.fill(0.0f, holeCount);
    net->m_holeMeanForces.fill(0.0f, holeCount);
    net->m_holeMaxForces.fill(0.0f, holeCount);
    net->m_holeForceCounts.fill(0, holeCount);
    nyGapField saved;
    initialGapField(saved);
    if (progress)
        progress(0, 0);

    // 5. Each file's lines are written as its result comes; they reach the log only when the
    // whole cloud was computed (the run's files are held back).
    nyCloudRequest request;
    request.fastenerForceTarget = delta;
    request.endsAt = [&](int member, const nyCloudMemberResult& result) {
        if (member == 0) {
            writeTextFile(forceLogHeaderStart(folder), log, false);
            writeTextFile(forceLogHeaderRest(*this, delta, result.groupForces), log, false);
        }
        const QString entry = QFileInfo(files.value(member)).fileName();
        writeTextFile(forceLogMemberLine(entry, result.groupForces), log, false);
        // Each file's own force, so that a hole's series is its force distribution.
        if (series.isEmpty())
            series = QVector<QString>(holeCount).toList();
        for (int h = 0; h < holeCount; ++h)
            series[h] += reportReal(result.holeForces.value(h)) + QLatin1Char(' ');
        if (progress)
            progress(2, int(256u * unsigned(member + 1) / unsigned(files.size())));
        return false;
    };
    const nyCloudEvaluation cloud = nyCloudEvaluation::run(this, folder, request);

    // 6. An unreadable file or a failed force computation ends the run here too: the gaps go
    // back and the progress stops, without table; forces of a failed solve are no zeros.
    if (progress)
        progress(1, 0);
    setInitialGapField(saved);
    setNeedsComputation(true, false);
    if (cloud.status == nyCloudStatus::SolveFailed)
        nyDialogs::critical(window, QStringLiteral("Calculate forces for cloud of gaps"),
                            QStringLiteral("The forces cannot be computed for the gap file ") +
                                cloud.files.value(cloud.failedFile) +
                                QStringLiteral(": no table of forces is written."));
    if (cloud.status != nyCloudStatus::Done) {
        // The lists hold the sums of the files computed so far, not means: the forces shown
        // stay those from before the run, like the files it wrote.
        before.restore(*net);
        return;
    }

    // 7.
    for (int h = 0; h < holeCount; ++h) {
        const qint32 count = net->m_holeForceCounts.value(h);
        net->m_holeMeanForces[h] = count >= 1 ? net->m_holeMeanForces.at(h) / float(count) : 0.0f;
    }

    // 8. - 9.
    QString table = tableFile;
    if (!table.contains(QStringLiteral(".txt")))
        table += QStringLiteral(".txt");
    // The run's result is the table: without it the run is no success, and the log and the
    // histograms stay as they were.
    const QString unwritten = writeHistograms(series);
    if (!unwritten.isEmpty()) {
        nyDialogs::cannotWrite(window, QStringLiteral("Calculate forces for cloud of gaps"),
                               unwritten);
        return;
    }
    if (!writeTextFile(forceTable(*this, *net), table, true)) {
        nyDialogs::critical(window, QStringLiteral("Calculate forces for cloud of gaps"),
                            QStringLiteral("Cannot write the table of forces to ") + table);
        return;
    }
    if (!run.keepFiles()) {
        nyDialogs::cannotWrite(window, QStringLiteral("Calculate forces for cloud of gaps"),
                               run.unkeptFile());
        return;
    }
    removeOtherHistograms(holeCount);
    nyDialogs::information(window, QStringLiteral("Calculate forces for cloud of gaps"),
                           QStringLiteral("Forces are calculated"));
}
