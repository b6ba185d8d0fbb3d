/*
 * nyCustomizeWindowHost forwards each host request to the nyWinMain it wraps, and every method
 * first checks that the window pointer is set. Without a window the getters return the base-class
 * defaults: no view, empty paths, one thread and hidden tool bars. The ball requests reach the
 * scene through the view, so they do nothing when there is no view or scene.
 */
#include "ui/nyCustomizeHost.h"

#include "app/nyWinMain.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyToolBar.h"
#include "view/nyGlWidget.h"

// The base destructor is virtual, so a host can be deleted through a base pointer.
nyCustomizeHost::~nyCustomizeHost() = default;

nyGlWidget* nyCustomizeWindowHost::view() const
{
    return m_window ? m_window->view() : nullptr;
}

void nyCustomizeWindowHost::repaint()
{
    // With no window or view, the repaint is silently skipped.
    if (nyGlWidget* v = view())
        v->updateGL();
}

QString nyCustomizeWindowHost::dataPath() const
{
    return m_window ? m_window->dataPath() : QString();
}

QString nyCustomizeWindowHost::tempPath() const
{
    return m_window ? m_window->tempPath() : QString();
}

void nyCustomizeWindowHost::setTempPath(const QString& path)
{
    if (m_window)
        m_window->setTempPath(path);
}

int nyCustomizeWindowHost::numThreads() const
{
    // One thread is the fallback, the same as the base host's default.
    return m_window ? m_window->m_numThreads : 1;
}

void nyCustomizeWindowHost::setNumThreads(int n)
{
    if (m_window)
        m_window->m_numThreads = n;
}

void nyCustomizeWindowHost::redrawLegend(bool visible)
{
    // onGapScaleVis does both the legend redraw and the show-or-hide for the host.
    if (m_window)
        m_window->onGapScaleVis(visible);
}

// The explicit hidden state, not isVisible(): the boxes must follow what the user chose even
// while the window itself is not on screen.
bool nyCustomizeWindowHost::mainToolBarVisible() const
{
    return m_window && m_window->getHorToolBar() && !m_window->getHorToolBar()->isHidden();
}

void nyCustomizeWindowHost::setMainToolBarVisible(bool visible)
{
    if (m_window && m_window->getHorToolBar())
        m_window->getHorToolBar()->setVisible(visible);
}

bool nyCustomizeWindowHost::viewToolBarVisible() const
{
    return m_window && m_window->getVertToolBar() && !m_window->getVertToolBar()->isHidden();
}

void nyCustomizeWindowHost::setViewToolBarVisible(bool visible)
{
    if (m_window && m_window->getVertToolBar())
        m_window->getVertToolBar()->setVisible(visible);
}

bool nyCustomizeWindowHost::resultBallsShown() const
{
    const nyGlWidget* v = view();
    // This reports the view's m_balls flag and false when there is no view.
    return v && v->m_balls;
}

void nyCustomizeWindowHost::showNodeBalls(bool enabled)
{
    // The scene is reached through the view, and each ball request is dropped when either one is
    // missing.
    if (nyNetScene* scene = view() ? view()->scene() : nullptr)
        scene->showNodeBalls(enabled);
}

void nyCustomizeWindowHost::showHoleBalls(bool holesMode)
{
    if (nyNetScene* scene = view() ? view()->scene() : nullptr)
        scene->showHoleBalls(holesMode);
}

void nyCustomizeWindowHost::showForceBalls(int quantity)
{
    nyNetScene* scene = view() ? view()->scene() : nullptr;
    // Force balls also need a multinet with a current net; otherwise the request is ignored.
    if (!scene || !scene->multinet() || !scene->multinet()->currentNet())
        return;
    // Quantity 12 shows the mean forces, 13 the largest.
    scene->showForceBalls(scene->shownHoleForces(quantity));
}
