#include "app/nyWinMain.h"

#include "app/nyWinProgress.h"
#include "core/nyDialogs.h"
#include "scene/nyNetScene.h"
#include "ui/nyCustomizeHost.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyWinDialogCustomize.h"
#include "ui/nyWinDialogLibrary.h"
#include "ui/nyWinDialogPlot.h"
#include "ui/nyWinWork.h"

// Slots whose actions come with their own changes (opening and saving projects, Calculate and
// the result display, view and camera actions, picking, file, force, gap, fastening, export and
// dialog actions). Until then their actions do nothing.

void nyWinMain::onActionGroupMouseTrig(QAction*) {}
void nyWinMain::onActionGroupCamOrientation(QAction*) {}
void nyWinMain::onActionSolidWire() {}
void nyWinMain::onActionSeparateJunction() {}
void nyWinMain::onActionReportMonitor() {}
void nyWinMain::onActionRemoveFastenings() {}
void nyWinMain::onActionLoadForces() {}
void nyWinMain::onActionLoadForcesFromFile() {}
void nyWinMain::onActionLoadForcesForDiam() {}
void nyWinMain::onActionSaveCurrentFixinst() {}
void nyWinMain::onActionSaveCurrentSLV() {}
void nyWinMain::onActionArrangeByNumber() {}
void nyWinMain::onActionArrangeByGap() {}
void nyWinMain::onActionArrangeByProbability() {}
void nyWinMain::onActionTestFastenersGap() {}
void nyWinMain::onActionTestFastenersForce() {}
void nyWinMain::onActionCalculateForces() {}
void nyWinMain::onActionCalculateForcesInNodes() {}
void nyWinMain::onActionCalculatePressure() {}
void nyWinMain::onActionCreateNewStage() {}
int nyWinMain::chooseExcludedPartDlg()
{
    return -1;
}

void nyWinMain::onActionLibrary()
{
    {
        nyWinDialogLibrary dialog(nyWinWork::scene(), this);
        nyDialogRunner::run(dialog);
    }
    repaintNow(this);
}

void nyWinMain::onActionDefaultFasteners()
{
    nyDialogs::defaultFasteners(this);
    repaintNow(this);
}

void nyWinMain::onHelpTopics() {}
void nyWinMain::onAbout() {}
void nyWinMain::onSelectRect(float, float, float, float) {}
void nyWinMain::onClickGeo(nyV3d&, nyV3d&) {}
void nyWinMain::onActionSaveScreenshot() {}
void nyWinMain::onActionSaveListOfScreenshots() {}
void nyWinMain::onActionPrintPlot()
{
    nyWinDialogPlot dialog(nyWinWork::scene(), this);
    nyDialogRunner::run(dialog);
}

void nyWinMain::onActionCustomize()
{
    nyCustomizeWindowHost host(this);
    nyWinDialogCustomize dialog(nyWinWork::scene(), host, this);
    nyDialogRunner::run(dialog);
}
void nyWinMain::onActionChangeProjection() {}
void nyWinMain::onTriggeredCameraSave(bool) {}
void nyWinMain::onTriggeredCameraLoad(bool) {}
void nyWinMain::onHighlightHole(int) {}
void nyWinMain::onSelectHole(int) {}
void nyWinMain::onSelectFast(int) {}
void nyWinMain::onActionExportNet() {}
void nyWinMain::onActionExportContact() {}
void nyWinMain::onActionExportBinModel() {}
void nyWinMain::onActionTranslateGaps() {}
void nyWinMain::onActionReadTangGap() {}
void nyWinMain::onActionGenTangGap() {}
void nyWinMain::onActionLoadFastenings() {}
void nyWinMain::onActionRunFastCommand() {}
void nyWinMain::onActionSaveFastInExcel() {}
void nyWinMain::onActionLoadGrid() {}
void nyWinMain::onActionExportHoleInd() {}
void nyWinMain::onActionContactBDF() {}
void nyWinMain::onActionContactForces() {}
void nyWinMain::onActionGravityLoad() {}
void nyWinMain::onActionLoadGapFromBin() {}
void nyWinMain::onActionLoadStatisticFromBin() {}
void nyWinMain::onActionSaveGapToBin() {}
void nyWinMain::onActionLoadGapFromTxt() {}
void nyWinMain::onActionReadStgData() {}
void nyWinMain::onActionCompareGaps() {}
void nyWinMain::onActionResetGapWithStencil() {}
void nyWinMain::onActionSaveGapStencil() {}
void nyWinMain::onActionSaveInitGapToFile() {}
void nyWinMain::onActionSaveCurrentGapToFile() {}
void nyWinMain::onActionSaveCloudOfGaps() {}
