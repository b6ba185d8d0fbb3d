// The main window's exports for the cluster version of the program: the model of the current
// net and a folder of gap files turned into gap vectors. The files are written by
// nyClusterExport; the slots ask for the folder and the part to leave out.

#include "app/nyWinMain.h"

#include "app/nyWinProgress.h"
#include "arrange/nyToolRunSnapshot.h"
#include "core/nyDialogs.h"
#include "nets/nyClusterExport.h"
#include "nets/nyExcludedPart.h"
#include "scene/nyNetScene.h"
#include "ui/nyWinWork.h"

int nyWinMain::chooseExcludedPartDlg()
{
    return chooseExcludedPart(nyWinWork::scene(), this);
}

void nyWinMain::onActionExportBinModel()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    const QString folder = nyDialogs::getExistingDirectory(
        this, QStringLiteral("Open Directory for bin model..."), dataPath());
    repaintNow(this);
    if (folder.isEmpty())
        return;
    const int excludedPart = chooseExcludedPartDlg();
    nyClusterExport(*scene, this).exportModel(folder, excludedPart);
}

void nyWinMain::onActionTranslateGaps()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    const QString folder = nyDialogs::getExistingDirectory(
        this, QStringLiteral("Open Directory with gaps..."), dataPath());
    repaintNow(this);
    if (folder.isEmpty())
        return;
    // The gap files pass through the model to be translated; the project keeps its own. The
    // translation reaches its folder only when it is complete.
    nyToolRunSnapshot run(scene);
    if (nyClusterExport(*scene, this).translateGaps(folder) == nyClusterExport::Complete &&
        !run.keepFiles())
        nyDialogs::cannotWrite(this, QStringLiteral("Error"), run.unkeptFile());
}
