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


void nyWinMain::onActionDefaultFasteners()
{
    nyDialogs::defaultFasteners(this);
    repaintNow(this);
}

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
