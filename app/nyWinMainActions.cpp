#include "app/nyWinMain.h"

#include "app/nyWinProgress.h"
#include "commands/nyUndoLibraryCommands.h"
#include "commands/nyUndoWindow.h"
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
    askDefaultFasteners();
    repaintNow(this);
}

void nyWinMain::askDefaultFasteners()
{
    // The choices are saved with the project and name the fastener a hole gets by default:
    // one undo step, whose lines replay them.
    nyNetScene* scene = nyWinWork::scene();
    std::shared_ptr<nyLibraryImage> before;
    if (scene)
        before = std::make_shared<nyLibraryImage>(*scene);
    nyDialogs::defaultFasteners(this);
    if (!scene || scene != nyWinWork::scene() || nyLibraryImage(*scene) == *before)
        return;
    // The dialog writes a choice into its link at once and gives the holes their links' names
    // at Finish; closed without Finish it leaves the links chosen, whose names Save writes and
    // the next opening gives to the holes: the holes take them now, as Finish gives them.
    scene->applyDefaultFastenerNames();
    nyUndoWindow::instance().pushCommand(new nyCommandFixtureLibrary(
        QStringLiteral("Default fasteners"), before, std::make_shared<nyLibraryImage>(*scene)));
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
