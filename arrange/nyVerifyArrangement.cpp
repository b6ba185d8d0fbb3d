#include "arrange/nyVerifyArrangement.h"

#include "arrange/nyArrangeTask.h"
#include "arrange/nyGapVerificationResult.h"
#include "arrange/nyRandomForceTest.h"
#include "arrange/nyToolRunSnapshot.h"
#include "arrange/nyVerificationCurve.h"
#include "arrange/nyVerifyInNodesTable.h"
#include "arrange/nyVerifySettings.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyTextFile.h"
#include "gaps/nyGapField.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetGapLists.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <QFileInfo>

#include <array>
#include <memory>

// The verification of an installed arrangement over a gap cloud keeps its own loop over the
// gap files rather than the cloud-evaluation service: its statistics read the whole solved
// model after each file (every pair gap, the hole gaps, the per-point table), a result texture
// has each file solved by the window's calculation, and in fastener-order mode the arrangement
// itself changes from file to file.

namespace {

QString verifyTableFile()
{
    return batchTestFolder() + QStringLiteral("__verify_TABLE.txt");
}

QString verifyInfoFile()
{
    return batchTestFolder() + QStringLiteral("__verify_INFO.txt");
}

// The "BoundGaps:  " line of the report headers.
QString boundGapsLine(const nyNetScene& scene)
{
    QString line = QStringLiteral("BoundGaps:  ");
    for (const float bound : scene.m_boundGaps)
        line += reportReal(bound) + QStringLiteral("      ");
    return line + QStringLiteral("\r\n");
}

QString setCountLine(int setCount)
{
    return QStringLiteral("Number of fasteners sets to install is ") +
           QString::number(setCount - 1) + QStringLiteral("\r\n");
}

// True when the part names hold the four words of the slot layout, each in some part name.
bool hasFourSlotParts(const nyNetScene& scene)
{
    const char* words[] = {"wing", "triform", "cwb", "buttstrap"};
    for (const char* word : words) {
        bool found = false;
        for (int p = 0; p < scene.netPartCount() && !found; ++p)
            found = scene.partName(p).contains(QLatin1String(word), Qt::CaseInsensitive);
        if (!found)
            return false;
    }
    return true;
}

// The title of the verification's boxes: the action that starts it.
const QString verifyTitle = QStringLiteral("Verify arrangement for gap cloud");

QString fixtureCountLine(const nyNetScene& scene)
{
    return QStringLiteral("numFast = ") + QString::number(scene.stageFixtureCount()) +
           QStringLiteral("\r\n");
}

} // namespace

bool nyNetScene::verifyGapArrangement(const QString& folder, bool perHoleStatistics)
{
    // The verification only evaluates: the fastener sets it installs and the gap files it
    // loads are taken out again, whichever way it ends.
    nyToolRunSnapshot run(this);
    nyAppServices& services = nyAppServices::instance();
    QWidget* window = services.mainWindow();

    // 1.-2. The reports and the gap files.
    const QString reportFolder = batchTestFolder();
    const QStringList files = arrangeGapCloudFiles(folder);
    if (files.isEmpty()) {
        nyDialogs::noGapFiles(window, QStringLiteral("Choose folder"), folder);
        return false;
    }
    // 3. The slot layout.
    const bool fourSlots = hasFourSlotParts(*this);
    // 4.-5.
    services.progress(0, 0);
    nyGapField savedGaps;
    initialGapField(savedGaps);

    // 6. The statistics; their bins follow m_boundGaps as it is now.
    nyVerificationCurve curve(folder);
    nyGapVerificationResult allSlots(this, perHoleStatistics);
    std::array<nyGapVerificationResult, 4> slotResults;
    if (fourSlots) {
        slotResults[0] = nyGapVerificationResult(this, "wing", "triform", perHoleStatistics);
        slotResults[1] = nyGapVerificationResult(this, "wing", "buttstrap", perHoleStatistics);
        slotResults[2] = nyGapVerificationResult(this, "cwb", "triform", perHoleStatistics);
        slotResults[3] = nyGapVerificationResult(this, "cwb", "buttstrap", perHoleStatistics);
    }

    // 7.-9. Header and fastener sets.
    QString header = QStringLiteral("\r\n") + folder + QStringLiteral("\r\n");
    QStringList setLines;
    int setCount = 1;
    nyVerifyWindow::readSlavesList(reportFolder, setLines, setCount);
    if (setCount > 1) {
        if (!hasDefaultFasteners()) {
            // The dialog's Finish button ends it with 0 after naming the defaults.
            const int result = nyDialogs::defaultFasteners(window);
            if (result != 0 || !hasDefaultFasteners()) {
                services.progress(1, 0);
                return false;
            }
        }
        header += setCountLine(setCount);
    }
    // 10. Every report goes through one checked output: a report that cannot be written
    // ends the run, never a result over cut or missing files.
    header += boundGapsLine(*this);
    nyRunOutput out;
    out.append(header, verifyTableFile());
    out.append(header, verifyInfoFile());

    // A failed file, solve or write: the saved gaps back, the results stale.
    auto endFailed = [&]() {
        services.progress(1, 0);
        setInitialGapField(savedGaps);
        setNeedsComputation(true, false);
        if (!out.ok())
            nyDialogs::cannotWrite(window, verifyTitle, out.failedFile());
        return false;
    };
    if (!out.ok())
        return endFailed();

    // 11. Each fastener set in turn; the sets add up.
    const int n = files.size();
    for (int s = 0; s < setCount; ++s) {
        if (s > 0) {
            installSlavesListLine(setLines, s - 1, this);
            services.refreshTree(QStringLiteral("fillFastenerTree"));
            nyVerifyWindow::redrawView();
        }
        // Each set has its own per-point statistics, so that the shares of a later set are
        // not mixed with the finished ones of the set before.
        nyVerifyInNodesTable inNodes(this, folder);
        services.progress(2, 0);
        for (int k = 1; k <= n; ++k) {
            const QString& path = files.at(k - 1);
            if (!loadInitialGapFromBin(path, true))
                return endFailed();
            const bool solved = m_textureMode == 0
                                    ? m_multinet && m_multinet->solveAllNets()
                                    : nyVerifyWindow::calculate(this);
            if (!solved) {
                nyDialogs::memberNotSolved(window, verifyTitle, path);
                return endFailed();
            }
            allSlots.update();
            if (fourSlots)
                for (nyGapVerificationResult& slot : slotResults)
                    slot.update();
            curve.accumulate(allSlots.m_gaps);
            inNodes.accumulate();
            out.check(allSlots.writeShortLine(verifyInfoFile(), QFileInfo(path).fileName()),
                      verifyInfoFile());
            if (!out.ok())
                return endFailed();
            services.progress(2, int(256u * unsigned(k) / unsigned(n)));
        }
        services.progress(1, 0);
        out.append(fixtureCountLine(*this), verifyTableFile());
        out.check(allSlots.writeTableLine(verifyTableFile()), verifyTableFile());
        for (const nyGapVerificationResult& slot : slotResults)
            out.check(slot.writeTableLine(verifyTableFile()), verifyTableFile());
        const QString unwrittenGap = inNodes.saveAsGapFiles();
        out.check(unwrittenGap.isEmpty(), unwrittenGap);
        out.check(curve.write(), curve.m_file);
        if (!out.ok())
            return endFailed();
    }

    // 12. The reports reach their files only now: a run that failed on the way leaves them
    // as they were.
    setInitialGapField(savedGaps);
    setNeedsComputation(true, false);
    if (!run.keepFiles()) {
        nyDialogs::cannotWrite(window, verifyTitle, run.unkeptFile());
        return false;
    }
    return true;
}

bool nyNetScene::verifyGapArrangementByOrder(const QString& folder)
{
    // The order is installed for each gap file over a stage emptied for it; at the end, or at
    // a failure, the user's own fasteners and initial gap are back.
    nyToolRunSnapshot run(this);
    nyAppServices& services = nyAppServices::instance();
    QWidget* window = services.mainWindow();

    // 1.
    QStringList files = arrangeGapCloudFiles(folder);
    if (files.isEmpty()) {
        nyDialogs::warning(window, QStringLiteral("Choose folder"),
                           QStringLiteral("Cannot  read gap from folder:\r\n") + folder);
        return false;
    }
    // 2.
    services.progress(0, 0);
    auto endFailed = [&]() {
        services.progress(1, 0);
        return false;
    };
    nyVerificationCurve curve(folder);
    const int binCount = m_boundGaps.size() + 1;
    QVector<qint64> gapTotals(binCount, 0);
    QVector<qint64> slipTotals(binCount, 0);

    // 3.-5. The installation order.
    const QString reportFolder = batchTestFolder();
    const QString orderFile = nyDialogs::getOpenFileName(
        window, QStringLiteral("Load fastenings"), reportFolder.left(reportFolder.size() - 1),
        QStringLiteral("fixture format(*.slv);;All Files (*)"));
    if (orderFile.isEmpty())
        return endFailed();
    if (!orderFile.contains(QStringLiteral(".slv"), Qt::CaseSensitive)) {
        nyDialogs::warning(window, QStringLiteral("ERROR"),
                           QStringLiteral("Wrong file format.\r"));
        return endFailed();
    }
    // An order that cannot be read is no empty order: the run would verify the cloud with
    // every fastener taken out.
    QVector<int> order;
    if (!readInstallationOrder(orderFile, order)) {
        nyDialogs::critical(window, QStringLiteral("Error"),
                            QStringLiteral("Cannot read file:\r\n") + orderFile);
        return endFailed();
    }
    for (const int h : qAsConst(order)) {
        if (h < 0 || h >= m_holes.size()) {
            nyDialogs::warning(
                window, QStringLiteral("ERROR"),
                QStringLiteral("Wrong hole numbers to insert FFE. Check nyro_kld/testSLV.slv.\r"));
            return endFailed();
        }
    }
    // 6. The folder may have changed while the dialogs were open.
    files = arrangeGapCloudFiles(folder);
    if (files.isEmpty())
        return endFailed();

    // 7.-8. Header; the fastener sets are only counted here.
    QString header = QStringLiteral("\r\n") + folder + QStringLiteral("\r\n");
    QStringList setLines;
    int setCount = 1;
    nyVerifyWindow::readSlavesList(reportFolder, setLines, setCount);
    if (setCount > 1) {
        if (!nyVerifyWindow::chooseDefaultFasteners(this))
            return endFailed();
        header += setCountLine(setCount);
    }
    header += boundGapsLine(*this);
    nyRunOutput out;
    out.append(header, verifyTableFile());
    out.append(header, verifyInfoFile());
    if (!out.ok()) {
        nyDialogs::cannotWrite(window, verifyTitle, out.failedFile());
        return endFailed();
    }

    // 9. Each gap file with the order installed on an empty stage.
    nyCalcNet* net = m_multinet ? m_multinet->currentNet() : nullptr;
    const int g = files.size();
    for (int i = 1; i <= g; ++i) {
        const QString& path = files.at(i - 1);
        nyVerifyWindow::removeFastenings();
        if (!loadInitialGapFromBin(path, true)) {
            nyDialogs::critical(window, QStringLiteral("Error"),
                                QStringLiteral("Cannot read gaps from this folder"));
            return endFailed();
        }
        for (int j = 0; j < order.size(); ++j) {
            const nyHoleTerm* target = hole(order.at(j));
            const nyFixtureTerm* entry =
                target ? m_fixtureLibrary.find(target->defaultFastenerName) : nullptr;
            if (!entry)
                return endFailed();
            // An occupied hole keeps what it holds.
            installFixture(entry, order.at(j));
            if (j + 1 < order.size()) {
                if (!nyVerifyWindow::calculate(this)) {
                    nyDialogs::memberNotSolved(window, verifyTitle, path);
                    return endFailed();
                }
                setNeedsComputation(true, false);
            }
        }
        if (!m_multinet || !m_multinet->solveAllNets() || !nyVerifyWindow::calculate(this)) {
            nyDialogs::memberNotSolved(window, verifyTitle, path);
            return endFailed();
        }

        QVector<float> gaps;
        QVector<float> slips;
        if (net) {
            if (m_threeD)
                collectNetGapsAndSlips(*net, gaps, slips);
            else
                collectNetGaps(*net, gaps, -1);
        }
        curve.accumulate(gaps);
        QVector<qint32> gapBins;
        countGapsPerFastenerSet(this, gaps, gapBins, 0.0f);
        for (int k = 0; k < gapBins.size() && k < binCount; ++k)
            gapTotals[k] += gapBins.at(k);
        if (m_threeD) {
            QVector<qint32> slipBins;
            countGapsPerFastenerSet(this, slips, slipBins, 0.0f);
            for (int k = 0; k < slipBins.size() && k < binCount; ++k)
                slipTotals[k] += slipBins.at(k);
        }
        if (!out.check(appendHistogramText(gapBins, QFileInfo(path).fileName(), verifyInfoFile(),
                                           QStringLiteral("0")),
                       verifyInfoFile())) {
            nyDialogs::cannotWrite(window, verifyTitle, out.failedFile());
            return endFailed();
        }
        services.progress(2, int(256u * unsigned(i) / unsigned(g)));
    }

    // 10.
    services.progress(1, 0);
    QString table = fixtureCountLine(*this) + initialForceResultLine(gapTotals);
    if (m_threeD)
        table += QStringLiteral("TangGaps  ") + initialForceResultLine(slipTotals);
    out.append(table, verifyTableFile());
    out.check(curve.write(), curve.m_file);
    if (!out.ok()) {
        nyDialogs::cannotWrite(window, verifyTitle, out.failedFile());
        return false;
    }
    if (!run.keepFiles()) {
        nyDialogs::cannotWrite(window, verifyTitle, run.unkeptFile());
        return false;
    }
    return true;
}
