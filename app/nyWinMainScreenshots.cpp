// One screenshot of the calculated model per gap file of a cloud folder.

#include "app/nyWinMain.h"
#include "app/nyWinProgress.h"
#include "arrange/nyArrangeTask.h"
#include "arrange/nyCloudEvaluation.h"
#include "arrange/nyToolRunSnapshot.h"
#include "arrange/nyVerifyArrangement.h"
#include "arrange/nyVerifySettings.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"

#include <QFileInfo>

void nyNetScene::saveScreenshotsForGapFolder(const QString& folder)
{
    // The sets installed for the pictures and the gap files go again at the end.
    nyToolRunSnapshot run(this);
    // 1.
    const QStringList files = arrangeGapCloudFiles(folder);
    if (files.isEmpty()) {
        nyDialogs::warning(nyAppServices::instance().mainWindow(), QStringLiteral("Choose folder"),
                           QStringLiteral("Cannot read gap from this folder"));
        return;
    }
    // 2.
    nyGapField saved;
    initialGapField(saved);

    // 3. - 4. The fastener sets of the batch folder, each pass adding one set to what is
    // installed; without sets one pass with the fasteners installed now.
    QStringList setLines;
    int setCount = 1;
    nyVerifyWindow::readSlavesList(batchTestFolder(), setLines, setCount);
    if (setCount >= 2 && !nyVerifyWindow::chooseDefaultFasteners(this))
        return;

    // 5.
    int unwritten = 0; // screenshots that could not be written, told once at the end
    QString notSolved; // the member whose solve failed
    for (int pass = 0; pass < setCount; ++pass) {
        if (pass >= 1) {
            installSlavesListLine(setLines, pass - 1, this);
            nyAppServices::instance().refreshTree(QStringLiteral("fillFastenerTree"));
            nyVerifyWindow::redrawView();
        }
        reportProgress(0, 0);
        nyCloudRequest request;
        request.loadOnly = true;
        request.endsAt = [&](int member, const nyCloudMemberResult&) {
            // The window's Calculate solves and colours the view; without a window only the
            // solve is left. A failed solve (its warning shown) ends the batch: no picture of
            // its numbers is taken.
            if (!nyVerifyWindow::calculate(this)) {
                notSolved = files.value(member);
                return true;
            }
            // The grab draws the scene into the picture.
            // Each picture is a result of its own, numbered after those the folder holds: it
            // is put in place at once, and a run cut short keeps the pictures it took.
            if (!saveScreenshot(folder, QFileInfo(files.value(member)).fileName()) ||
                !run.keepFiles())
                ++unwritten;
            reportProgress(2, int(256u * unsigned(member + 1) / unsigned(files.size())));
            return false;
        };
        const nyCloudStatus status = nyCloudEvaluation::run(this, folder, request).status;
        // An unreadable file ends the run here too, with the gaps back and the progress stopped.
        reportProgress(1, 0);
        if (status == nyCloudStatus::Unreadable || !notSolved.isEmpty())
            break;
    }

    // 6.
    setInitialGapField(saved);
    setNeedsComputation(true, false);
    if (!notSolved.isEmpty())
        nyDialogs::memberNotSolved(nyAppServices::instance().mainWindow(),
                                   QStringLiteral("Save list of screenshots"), notSolved);
    if (unwritten > 0)
        nyDialogs::critical(nyAppServices::instance().mainWindow(), QStringLiteral("Error"),
                            QStringLiteral("Cannot write %1 screenshots under ").arg(unwritten) +
                                folder + QStringLiteral("/screenshots/"));
}
