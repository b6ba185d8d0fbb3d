#include "app/nyWinMain.h"

#include "app/nyWinProgress.h"
#include "arrange/nyArrangeTask.h"
#include "core/nyDialogs.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyWinDialogArrangeGap.h"
#include "ui/nyWinDialogArrangeNumber.h"
#include "ui/nyWinWork.h"

namespace {

// An arrangement needs a current stage, and every hole a default fastener: the default-fastener
// dialog is offered once, then the user is told when some are still missing.
bool ensureDefaultFasteners(nyNetScene* scene, nyWinMain* window)
{
    // With no current stage there is nothing to arrange in: said before anything is asked.
    if (!arrangeHasCurrentStage(scene))
        return false;
    if (scene->hasDefaultFasteners())
        return true;
    window->askDefaultFasteners();
    if (scene->hasDefaultFasteners())
        return true;
    nyDialogs::warning(window, "Error", "Not all holes have default fasteners.", QMessageBox::Ok);
    return false;
}

} // namespace

void nyWinMain::onActionArrangeByNumber()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene || !ensureDefaultFasteners(scene, this))
        return;
    {
        nyWinDialogArrangeNumber dialog(scene, this);
        nyDialogRunner::run(dialog);
    }
    nyWinDialogArrangeNumber::instance = nullptr;
    repaintNow(this);
}

void nyWinMain::onActionArrangeByGap()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene || !ensureDefaultFasteners(scene, this))
        return;
    {
        nyWinDialogArrangeGap dialog(scene, this);
        nyDialogRunner::run(dialog);
    }
    nyWinDialogArrangeGap::instance = nullptr;
    repaintNow(this);
}
