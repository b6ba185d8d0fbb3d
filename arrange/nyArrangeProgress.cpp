/*
 * Holds the single progress view and the Stop flag that the arrangement loops share, forwarding
 * each value to the installed view and doing nothing visible when none is installed.
 * reportArrangeProgress is the only call here that runs pending events, so the loops learn of a
 * Stop press through its return value.
 */
#include "arrange/nyArrangeProgress.h"

#include "core/nyAppServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QShowEvent>
#include <QWidget>

bool arrangeStopRequested = false;

namespace {

// Not owned: install only stores the pointer, so a view must install null before it is destroyed,
// or later calls reach a freed view.
nyArrangeProgressView* s_view = nullptr;

// Longest time one progress call lets pending events run.
constexpr int progressEventsMs = 50;

} // namespace

nyArrangeProgressView::~nyArrangeProgressView() = default;

nyArrangeProgressView* nyArrangeProgressView::installed()
{
    return s_view;
}

void nyArrangeProgressView::install(nyArrangeProgressView* view)
{
    s_view = view;
}

bool reportArrangeProgress(int iteration, float gap)
{
    if (QWidget* window = nyAppServices::instance().mainWindow()) {
        QShowEvent show;
        QCoreApplication::sendEvent(window, &show);
    }
    // Stop reaches its slot here; user input is not excluded.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, progressEventsMs);
    if (s_view)
        s_view->showIteration(iteration, gap);
    return !arrangeStopRequested;
}

void showArrangeIteration(int iteration, float value)
{
    if (!s_view)
        return;
    // The bar goes back to 0 before the iteration shows, so each new phase starts empty.
    s_view->setProgressBar(0);
    s_view->showIteration(iteration, value);
}

void setArrangeProgressBar(int value)
{
    if (s_view)
        s_view->setProgressBar(value);
}
