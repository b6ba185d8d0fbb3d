// Save cloud of current gaps: the current gaps of the model solved over each gap file of a
// cloud, written as a cloud of their own.

#include "arrange/nyToolRunSnapshot.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "gaps/nyGapFileNames.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"

bool nyNetScene::saveCloudOfCurrentGaps(const QString& input, const QString& output)
{
    nyAppServices& services = nyAppServices::instance();
    QWidget* window = services.mainWindow();
    const QString title = QStringLiteral("Save cloud of current gaps");
    const QStringList files = gapBinFiles(input);
    if (files.isEmpty()) {
        nyDialogs::noGapFiles(window, title, input);
        return false;
    }
    if (!m_multinet)
        return false;

    // Each gap file is the initial gap only while its gaps are solved and written; the files
    // reach the output folder together, when every member was solved and written.
    nyToolRunSnapshot run(this);
    run.files().makeFolder(output);
    const int n = files.size();
    services.progress(0, 0);
    const auto fail = [&]() {
        services.progress(1, 0);
        return false;
    };
    for (int j = 0; j < n; ++j) {
        services.progress(2, j * 256 / n);
        const QString member = input + QLatin1Char('/') + files.at(j);
        if (!loadInitialGapFromBin(member, true))
            return fail();
        if (!m_multinet->solveAllNets()) {
            nyDialogs::memberNotSolved(window, title, member);
            return fail();
        }
        // A cloud with a file missing is no result: the run stops at the first one.
        const QString base = gapCloudBase(output, files.at(j), j);
        const QString binName = base + QStringLiteral(".bin");
        const nyCalcNet* net = m_multinet->currentNet();
        QString unwritten;
        if (!saveRandomGapToBinFile(binName, false))
            unwritten = binName;
        else if (net && !net->writeGapFile(base, false, false))
            unwritten = net->gapFileName(base, false, false);
        if (!unwritten.isEmpty()) {
            nyDialogs::cannotWrite(window, title, unwritten);
            return fail();
        }
    }
    services.progress(1, 0);
    if (!run.keepFiles()) {
        nyDialogs::cannotWrite(window, title, run.unkeptFile());
        return false;
    }
    return true;
}
