// The view tool bar's coarse-model coupling run, started from the Tools menu's "Run CFEM".

#include "ui/nyLeftToolBar.h"

#include "app/nyWinMain.h"
#include "app/nyWinProgress.h"
#include "scene/nyNetScene.h"
#include "ui/nyWinWork.h"

void nyLeftToolBar::onActionRunCFEM()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    // The constraint deck takes the closed pairs of a current solution: a Calculate that fails
    // (and shows why) ends the run. The run shows its own outcome: a file it cannot write, a
    // failed solver, or success.
    scene->runCfem([this] { return m_mainWindow->onActionCalculate(); });
    repaintNow(m_mainWindow);
}
