// The fastener-set list of the batch tests, and the window's side of the verifications over a
// gap cloud.

#include "app/nyWinMain.h"

#include "arrange/nyVerifyArrangement.h"
#include "commands/nyUndoCommands.h"
#include "commands/nyUndoWindow.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"
#include "ui/nyLeftToolBar.h"
#include "view/nyGlWidget.h"

#include <QAction>
#include <QMenu>

// Reads the batch folder's fastener-set list into lines and turns it into a pass count. The count
// starts at 1, for one pass with the fasteners installed now, and grows by one for each set line,
// so three set lines give 4 passes. A file that asks for all fastenings to be removed has them
// removed first. Each nyVerifyWindow function goes through the main window when one exists, and
// otherwise works on the scene or undo stack directly, so the batch code runs with or without a
// window. The FFE order mode toggle is built disabled and is reset to off and enabled with each
// new scene.
void nyWinMain::readSlavesList(const QString& folder, QStringList& lines, int& count)
{
    // Set before the read, so a folder whose list cannot be read still yields the single pass with
    // the current fasteners.
    count = 1;
    bool removeAll = false;
    if (!readSlavesListFile(folder, lines, removeAll))
        return;
    if (removeAll)
        onActionRemoveFastenings();
    count += lines.size();
}

namespace nyVerifyWindow {

void readSlavesList(const QString& folder, QStringList& lines, int& count)
{
    if (nyWinMain* window = nyWinMain::instance()) {
        window->readSlavesList(folder, lines, count);
        return;
    }
    // Without a main window, these are the same steps as nyWinMain::readSlavesList, with the
    // removal done by removeFastenings below.
    count = 1;
    bool removeAll = false;
    if (!readSlavesListFile(folder, lines, removeAll))
        return;
    if (removeAll)
        removeFastenings();
    count += lines.size();
}

void removeFastenings()
{
    if (nyWinMain* window = nyWinMain::instance()) {
        window->onActionRemoveFastenings();
        return;
    }
    // Without a window, the removal is pushed as an undoable command, and only when the undo
    // window has a scene to act on.
    if (nyUndoWindow::instance().scene())
        nyUndoWindow::instance().pushCommand(new nyCommandDelAllFixtures);
}

bool calculate(nyNetScene* scene)
{
    if (nyWinMain* window = nyWinMain::instance())
        return window->onActionCalculate();
    // Without a window only the solve runs; a null scene, a scene without a multinet or a failed
    // solve all give false.
    return scene && scene->multinet() && scene->multinet()->solveAllNets();
}

bool chooseDefaultFasteners(nyNetScene* scene)
{
    if (nyWinMain* window = nyWinMain::instance())
        return window->chooseDefaultFasteners({}, true);
    if (!scene)
        return false;
    // The dialog is shown only when defaults are missing, and the scene is checked again
    // afterwards, so closing the dialog without choosing still returns false.
    if (scene->hasDefaultFasteners())
        return true;
    nyDialogs::defaultFasteners(nyAppServices::instance().mainWindow());
    return scene->hasDefaultFasteners();
}

void redrawView()
{
    nyWinMain* window = nyWinMain::instance();
    if (window && window->view())
        window->view()->updateGL();
}

} // namespace nyVerifyWindow

void nyWinMain::addFfeOrderModeToggle(QMenu* menu)
{
    // The verify action joins the menu only when the left tool bar exists and holds an action of
    // that name.
    if (QAction* verify = m_leftToolBar ? m_leftToolBar->action("Verify arrangement for gap cloud")
                                        : nullptr)
        menu->addAction(verify);
    m_toggleFfeOrderMode = new QAction(QStringLiteral("FFE order mode"), this);
    m_toggleFfeOrderMode->setCheckable(true);
    m_toggleFfeOrderMode->setChecked(false);
    // Like the verification itself, it needs a project.
    m_toggleFfeOrderMode->setEnabled(false);
    menu->addAction(m_toggleFfeOrderMode);
    connect(m_toggleFfeOrderMode, &QAction::toggled, this, &nyWinMain::onToggledFfeOrderMode);
    // A new scene starts with the mode off; the toggle follows it.
    connect(this, &nyWinMain::newScene, m_toggleFfeOrderMode,
            [this]() {
                m_toggleFfeOrderMode->setChecked(false);
                m_toggleFfeOrderMode->setEnabled(true);
            });
}

void nyWinMain::onToggledFfeOrderMode(bool on)
{
    // With no scene to carry the mode, switching it on is undone at once; the resulting
    // toggled(false) call then does nothing.
    if (nyNetScene* scene = m_view ? m_view->scene() : nullptr)
        scene->m_ffeOrderMode = on;
    else if (on)
        m_toggleFfeOrderMode->setChecked(false);
}
