#include "arrange/nyRandomForceTest.h"

#include "arrange/nyArrangeTask.h"
#include "arrange/nyToolRunSnapshot.h"
#include "arrange/nyVerifySettings.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyRandom.h"
#include "core/nyRunFiles.h"
#include "core/nyTextFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetGapLists.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyNetScene.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cmath>

namespace {

nyBatchTestChoices* installedChoices = nullptr;

// Only fixtures of the fixture family carry forces; clamps and probes are saved as positions.
nyFixtureTerm* forceFixture(nyThroughConnectionTerm* term)
{
    return dynamic_cast<nyFixtureTerm*>(term);
}

} // namespace

int countGapsPerFastenerSet(const nyNetScene* scene, const QVector<float>& gaps,
                            QVector<qint32>& bins, float threshold)
{
    const QVector<float>& bounds = scene->m_boundGaps;
    const int m = bounds.size();
    bins.fill(0, m + 1);
    int withinThreshold = 0;
    for (const float g : gaps) {
        // Negative gaps (none computed) and NaN are counted nowhere.
        if (!(g >= 0.0f))
            continue;
        int bin = m;
        for (int k = 0; k < m; ++k) {
            if (g <= bounds.at(k)) {
                bin = k;
                break;
            }
        }
        ++bins[bin];
        if (g <= threshold)
            ++withinThreshold;
    }
    return withinThreshold;
}

QString initialForceResultLine(const QVector<qint64>& totals)
{
    qint64 all = 0;
    for (const qint64 t : totals)
        all += t;
    QString line;
    qint64 running = 0;
    // The last total (above every bound) enters the whole only.
    for (int k = 0; k + 1 < totals.size(); ++k) {
        running += totals.at(k);
        line += percentageText(float(running), float(all)) + QStringLiteral("   ");
    }
    return line + QStringLiteral("\r\n");
}

nyBatchTestChoices::~nyBatchTestChoices() = default;

QString nyBatchTestChoices::gapCloudFolder()
{
    const nyAppServices& services = nyAppServices::instance();
    return nyDialogs::getExistingDirectory(services.mainWindow(),
                                           QStringLiteral("Choose Directory with initial gaps"),
                                           services.dataPath());
}

int nyBatchTestChoices::excludedPart()
{
    return -1;
}

nyBatchTestChoices& nyBatchTestChoices::instance()
{
    static nyBatchTestChoices defaults;
    return installedChoices ? *installedChoices : defaults;
}

void nyBatchTestChoices::install(nyBatchTestChoices* choices)
{
    installedChoices = choices;
}

void nyNetScene::saveFixtureForces(QVector<nyFixtureForceState>& saved) const
{
    for (int i = 0; i < stageFixtureCount(); ++i) {
        nyThroughConnectionTerm* term = stageFixture(i);
        nyFixtureForceState state;
        state.position = term->index;
        if (const nyFixtureTerm* fixture = forceFixture(term)) {
            state.normalForce = fixture->forceN;
            state.auxiliaryForce = fixture->forceT;
            state.forceX = fixture->forceX;
            state.forceY = fixture->forceY;
            state.forceZ = fixture->forceZ;
        }
        saved.append(state);
    }
}

void nyNetScene::restoreFixtureForces(const QVector<nyFixtureForceState>& saved)
{
    const int count = qMin(stageFixtureCount(), saved.size());
    for (int i = 0; i < count; ++i) {
        nyThroughConnectionTerm* term = stageFixture(i);
        const nyFixtureForceState& state = saved.at(i);
        if (term->index != state.position)
            continue;
        if (nyFixtureTerm* fixture = forceFixture(term)) {
            fixture->forceN = state.normalForce;
            fixture->forceT = state.auxiliaryForce;
            fixture->forceX = state.forceX;
            fixture->forceY = state.forceY;
            fixture->forceZ = state.forceZ;
        }
        setNeedsComputation(true, false);
    }
}

void nyNetScene::perturbForcesUniform(float spreadPercent,
                                      const QVector<nyFixtureForceState>& saved)
{
    for (int i = 0; i < saved.size(); ++i) {
        // The saved normal force: the force z equals it only for an axis along z.
        const float base = saved.at(i).normalForce;
        const float b = base * spreadPercent / 100.0f;
        const float low = base - b;
        // One draw per record, fastener or not, so the sequence does not depend on the kinds.
        const float u = float(randomDraw() - 1) / 32767.0f;
        setFastenerForce(i, u * ((b + base) - low) + low);
    }
}

void nyNetScene::perturbForcesNormal(float spreadPercent, const QVector<nyFixtureForceState>& saved)
{
    const int count = qMin(stageFixtureCount(), saved.size());
    for (int i = 0; i < count; ++i) {
        const float base = saved.at(i).normalForce;
        // The spread is three standard deviations.
        setFastenerForce(i, gaussianRandom(base, base * spreadPercent / 100.0f / 3.0f));
    }
}

bool nyNetScene::allGapsNotAbove(float bound) const
{
    for (int i = 0; i < m_complexNodes.size(); ++i)
        if (m_complexNodes.at(i).maxCurrentGap() > bound)
            return false;
    return true;
}

bool nyNetScene::checkInitialForces(const QString& cloudFolder, const QString& resultsFile,
                                    int excludedPart, nyRunOutput* output)
{
    nyRunOutput own;
    nyRunOutput& out = output ? *output : own;
    nyAppServices& services = nyAppServices::instance();
    const nyCalcNet* net = m_multinet ? m_multinet->currentNet() : nullptr;
    if (!net)
        return false;
    // A cloud without a gap file has no share to give: refused before anything is written.
    const QStringList members = batchGapCloudFiles(cloudFolder);
    if (members.isEmpty())
        return false;
    readVerifyGapSettings(this);
    QVector<qint64> totals(m_boundGaps.size() + 1, 0);

    // The file as this run leaves it: the header is written once, before the first results.
    if (QFileInfo(nyRunFiles::fileAsWritten(resultsFile)).size() == 0) {
        QString bounds = QStringLiteral("BoundGaps:  ");
        for (const float b : m_boundGaps)
            bounds += reportReal(b) + QStringLiteral("  ");
        out.append(bounds + QStringLiteral("\r\n") +
                       QStringLiteral("numFast = %1\r\n").arg(stageFixtureCount()) +
                       QStringLiteral("For initial forces:\r\n"),
                   resultsFile);
        if (!out.ok())
            return false;
    }

    services.progress(0, 0);
    const int n = members.size();
    QVector<float> gaps;
    QVector<qint32> bins;
    for (int i = 0; i < n; ++i) {
        if (!loadInitialGapFromBin(members.at(i), true)) {
            services.progress(1, 0);
            return false;
        }
        if (!m_multinet->solveAllNets()) {
            out.notSolved(members.at(i));
            services.progress(1, 0);
            return false;
        }
        gaps.clear();
        collectNetGaps(*m_multinet->currentNet(), gaps, excludedPart);
        countGapsPerFastenerSet(this, gaps, bins, 0.2f);
        for (int k = 0; k < bins.size() && k < totals.size(); ++k)
            totals[k] += bins.at(k);
        services.progress(2, int(256LL * (i + 1) / n));
    }
    services.progress(1, 0);
    return out.append(initialForceResultLine(totals), resultsFile);
}

QString nyNetScene::randomForceTestFolder() const
{
    // The project's own folder, whatever form the stored path has; the current folder when no
    // project file is known.
    const QString project = projectPath();
    const QString base =
        project.isEmpty() ? QDir::currentPath() : QFileInfo(project).absolutePath();
    return base + QStringLiteral("/gaps_TEST/random_forces_tests/");
}

bool nyNetScene::testRandomForces(int& failed, float gapBound, int tests, float spreadPercent,
                                  bool uniform, bool withCheck, nyRunOutput* output)
{
    nyRunOutput own;
    nyRunOutput& out = output ? *output : own;
    nyAppServices& services = nyAppServices::instance();
    if (!m_multinet)
        return false;
    // The test only evaluates: the varied forces and the gap files of its check go back at
    // its end (in between, each variation is solved over the gap file the check left, as
    // before).
    nyToolRunSnapshot run(this);
    const QString folder = randomForceTestFolder();
    run.files().makeFolder(folder);

    QString cloudFolder;
    QString resultsFile;
    if (withCheck) {
        cloudFolder = nyBatchTestChoices::instance().gapCloudFolder();
        // An empty cloud is refused before the old variation files go.
        if (cloudFolder.isEmpty() || batchGapCloudFiles(cloudFolder).isEmpty())
            return false;
        resultsFile = nyDialogs::getSaveFileName(
            services.mainWindow(), QStringLiteral("Save results of verification in ..."), folder,
            QStringLiteral("Txt Files (*.txt);;All Files (*)"));
        if (resultsFile.isEmpty())
            return false;
    }

    QVector<nyFixtureForceState> saved;
    saveFixtureForces(saved);

    int excludedPart = -1;
    if (withCheck) {
        excludedPart = nyBatchTestChoices::instance().excludedPart();
        if (!checkInitialForces(cloudFolder, resultsFile, excludedPart, &out) ||
            !out.append(QStringLiteral("For test forces:"), resultsFile))
            return false;
    } else {
        services.progress(0, 0);
    }

    // Once the forces were varied, no way out leaves them varied or the progress running.
    const auto abandon = [&]() {
        restoreFixtureForces(saved);
        services.progress(1, 0);
        return false;
    };

    int failedCount = 0;
    QSet<QString> written; // the variation files of this test
    for (int i = 0; i < tests; ++i) {
        if (!withCheck)
            services.progress(2, int(256LL * i / tests));
        if (uniform)
            perturbForcesUniform(spreadPercent, saved);
        else
            perturbForcesNormal(spreadPercent, saved);
        // Not a cloud member: the solver's own warning names the failure.
        if (!m_multinet->solveAllNets())
            return abandon();
        QString name = QStringLiteral("random_fixinst_") + QString::number(i);
        if (!allGapsNotAbove(gapBound)) {
            ++failedCount;
            name += QStringLiteral("_failed");
        }
        // A variation without its file is no result the user can go back to.
        const QString variation = folder + name + QStringLiteral(".dat");
        written.insert(name + QStringLiteral(".dat"));
        if (!out.check(saveInstalledFixtures(variation), variation))
            return abandon();
        if (withCheck && !checkInitialForces(cloudFolder, resultsFile, excludedPart, &out))
            return abandon();
    }

    if (!withCheck)
        services.progress(1, 0);
    restoreFixtureForces(saved);
    // The results and variations reach their files only now; then only this test's variation
    // files stay.
    if (!out.check(run.keepFiles(), run.unkeptFile()))
        return false;
    QDir variations(folder);
    for (const QString& name : variations.entryList({QStringLiteral("*.dat")}, QDir::Files))
        if (!written.contains(name))
            variations.remove(name);
    failed = failedCount;
    return true;
}
