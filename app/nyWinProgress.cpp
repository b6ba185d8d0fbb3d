/*
 * Routes progress phases to the main window. applyPhase maps a phase number to the window's
 * loading start, loading stop or progress bar value, and reports true only for a value.
 * reportProgress uses that result to repaint the window immediately after value reports, so the
 * bar moves while the caller keeps the GUI thread. reportLoadingProgress applies the same phases
 * without repainting.
 */
#include "app/nyWinProgress.h"

#include "app/nyWinMain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QShowEvent>
#include <QWidget>

namespace {

constexpr int PROGRESS_START = 0;
constexpr int PROGRESS_STOP = 1;
constexpr int PROGRESS_VALUE = 2;

// Longest time the forced repaint spends on pending events.
constexpr int REPAINT_EVENTS_MS = 50;

// Start, stop and value; true for a value report.
bool applyPhase(nyWinMain* window, int phase, int value)
{
    switch (phase) {
    case PROGRESS_START:
        window->onLoadingStart();
        return false;
    case PROGRESS_STOP:
        window->onLoadingStop();
        return false;
    case PROGRESS_VALUE:
        // QProgressBar itself ignores values outside its range.
        if (QProgressBar* bar = window->progressBar())
            bar->setValue(value);
        return true;
    default:
        return false;
    }
}

} // namespace

void reportProgress(int phase, int value)
{
    nyWinMain* window = nyWinMain::instance();
    // Start and stop phases change the status bar without this forced repaint; only value reports
    // pay for it.
    if (window && applyPhase(window, phase, value))
        repaintNow(window);
}

void reportLoadingProgress(int phase, int value)
{
    if (nyWinMain* window = nyWinMain::instance())
        applyPhase(window, phase, value);
}

void repaintNow(QWidget* widget)
{
    if (!widget)
        return;
    widget->update();
    widget->repaint();
    QShowEvent show;
    QCoreApplication::sendEvent(widget, &show);
    // User input stays queued, so clicks made during a long operation are not handled in the
    // middle of it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, REPAINT_EVENTS_MS);
}
