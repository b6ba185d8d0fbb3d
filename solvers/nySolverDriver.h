#pragma once

#include <QElapsedTimer>
#include <QString>

// The frame that every solver driver shares: the status codes it leaves in the solved problem,
// the form tag of its summary line, its wall-clock timing and the OpenMP thread-count line it
// writes before the summary.

// Values of a problem's status after a solve.
enum nySolveStatus {
    nySTATUS_OK = 0,                // no failure
    nySTATUS_IPM_BLOCKS = 1,        // a primal problem with several blocks given to the IPM
    nySTATUS_IPM_NOT_CONVERGED = 3, // the interior-point method did not converge
    nySTATUS_GPM_NOT_CONVERGED = 4, // the gradient projection method did not converge
    nySTATUS_LM_NOT_DUAL = 6,       // a problem that is not dual given to Lemke's method
    nySTATUS_LM_FAILED = 7          // Lemke's method failed
};

// True for every status that the solve loop reports as a failed calculation.
bool solveStatusFailed(int status);

// The text of the "Warning" box the solve loop shows for a failed status.
QString solveStatusWarningText();

// "D" for a dual problem, else "R" for a relative one, else "P".
const char* solverFormTag(bool dual, bool relative);

// Opens one OpenMP parallel region with the current thread count, in which a single thread
// sets text to "\n--PARALLEL--" + thread count + two blanks + local time "hh:mm:ss".
void formatSolverThreads(QString& text);

// formatSolverThreads, then appends text to the application log as one line. The driver
// reuses the string for its summary afterwards.
void logSolverThreads(QString& text);

// The sibling body used by factorisation: one thread of a parallel region composes
// "--PARALLEL--" + thread count + two blanks + "hh:mm:ss" + "\r\n" into text and appends it to
// the application log.
void logFactorThreads(QString& text);

// Wall-clock stopwatch of a driver: started on construction, read in seconds.
class nySolverClock
{
public:
    nySolverClock() { m_timer.start(); }
    // Seconds since construction, at millisecond resolution (the printed solver times).
    double seconds() const { return double(m_timer.elapsed()) / 1000.0; }

private:
    QElapsedTimer m_timer;
};
