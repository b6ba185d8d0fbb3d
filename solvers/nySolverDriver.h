#pragma once

#include <QElapsedTimer>
#include <QString>

#include <vector>

class nyQuadraticProblem;
struct nyNodePair;

// The frame that every solver driver shares: the status codes it leaves in the solved problem,
// the form tag of its summary line, its wall-clock timing and the OpenMP thread-count line it
// writes before the summary.

// Values of a problem's status after a solve.
enum nySolveStatus {
    nySTATUS_OK = 0,                  // no failure
    nySTATUS_IPM_BLOCKS = 1,          // a problem the IPM cannot take: a primal one of several
                                      // blocks, or constraints outside its two pair structures
    nySTATUS_IPM_NOT_CONVERGED = 3,   // the interior-point method did not converge
    nySTATUS_GPM_NOT_CONVERGED = 4,   // the gradient projection method did not converge
    nySTATUS_LM_NOT_DUAL = 6,         // a problem that is not dual given to Lemke's method
    nySTATUS_LM_FAILED = 7,           // Lemke's method failed
    nySTATUS_ASM_STEP_LIMIT = 8,      // the active-set method reached its step limit
    nySTATUS_ASM_STAGNATION = 9,      // the active-set method stagnated in its verification pass
    nySTATUS_ASM_INFEASIBLE = 10,     // the active-set method met a constraint it cannot satisfy
    nySTATUS_ASM_NOT_READY = 11,      // the problem's factors or sizes do not fit the method
    nySTATUS_FORM_NOT_AVAILABLE = 12, // the dual or relative form has no Hessian to solve with
    nySTATUS_GPM_REFUSED = 13,        // constraints the gradient projection method cannot take
    nySTATUS_FREE_PARTS_NOT_CONVERGED = 14, // the free-parts mode ended its cycles unsettled
    nySTATUS_NOT_FINITE = 15,               // the solution held values that are not finite
    nySTATUS_KKT_VIOLATED = 16              // the result misses the contact constraints or
                                            // optimality by more than nyKktTolerance
};

// Largest relative KKT residual a result may keep and still be shown as a solution. The exact
// methods end at rounding (about 1e-15); the interior-point method on the stiff relative form,
// the loosest, leaves forces of open pairs of a few 1e-6 below zero. A singular stiffness or a
// flexibility that is not its inverse misses by orders of magnitude more (a gap of -0.02 on a
// gap scale of 1 is 2e-2).
constexpr double nyKktTolerance = 1e-4;

// The KKT residuals of displacements x and multipliers lambda of the primal problem
// min 1/2 x'Kx + f'x subject to x_a - x_b >= c_i, each relative to the size of its terms:
// - stationarity: max_j |(Kx + f - B'lambda)_j| over the largest row sum of the terms'
//   magnitudes |K_jk x_k|, |f_j|, |lambda_i| (the force scale F);
// - violation: the largest -s_i, s_i = x_a - x_b - c_i, over the gap scale G, the largest
//   |c_i| + |x_a| + |x_b|;
// - negative force: the largest -lambda_i over F;
// - complementarity: the largest |lambda_i s_i| over F G.
// A constraint whose c_i is below -1e299 has no limit: it is left out of G and of the
// violation, and its force must vanish. Not finite when a value is not finite.
struct nyKktResiduals
{
    double stationarity = 0.0;
    double violation = 0.0;
    double negativeForce = 0.0;
    double complementarity = 0.0;
    bool checked = false; // false when P's blocks do not cover its unknowns (nothing measured)
    // The largest of the four (NaN when one is NaN).
    double worst() const;
};
nyKktResiduals kktResiduals(const nyQuadraticProblem& P, const std::vector<nyNodePair>& pairs,
                            const std::vector<double>& rhs, const std::vector<double>& x,
                            const std::vector<double>& lambda, int extraCount);

// The check every driver makes before it reports, the one place a result becomes a solution:
// refuseNonFiniteSolution, then, unless T's status already tells a failure and when P is
// given, the KKT residuals of P's displacement with T's multipliers for the given
// constraints of P (extraCount further ones behind P's m_constraintCount). A residual above
// nyKktTolerance makes T's status nySTATUS_KKT_VIOLATED and logs the four residuals; the
// values are kept for the log and the results, which the solve loop then does not call
// current. Returns true when the result is accepted.
// P when the driver wrote P's displacement: through D's flexibility, or as T's own solution
// when T is P; else null (nothing of P to check).
nyQuadraticProblem* solvedPrimal(nyQuadraticProblem& T, nyQuadraticProblem* P,
                                 nyQuadraticProblem* D);
bool acceptSolution(nyQuadraticProblem& T, nyQuadraticProblem* P,
                    const std::vector<nyNodePair>& pairs, const std::vector<double>& rhs,
                    int extraCount);

// True for every status that the solve loop reports as a failed calculation.
bool solveStatusFailed(int status);

// The problem's status for a result of the active-set method (nyActiveSetResult).
int activeSetStatus(int result);

// True when every value is finite.
bool allFinite(const std::vector<double>& values);

// The check every driver makes before it reports: when T's solution or multipliers or P's
// solution hold a value that is not finite, those vectors are set to zeros, so that no NaN
// reaches the results, and T's status becomes nySTATUS_NOT_FINITE unless it already tells a
// failure. P may be null. Returns true when the solution was refused.
bool refuseNonFiniteSolution(nyQuadraticProblem& T, nyQuadraticProblem* P);

// Logs that the dual or relative form of a net cannot be solved: "\nNet <index>: the dual form
// is not available, its Hessian could not be loaded or built" ("relative" for that form).
void logFormNotAvailable(int netIndex, bool dual);

// True when T has its Hessian to solve with: a primal problem always, a dual or relative one
// when its Hessian is in memory or can be loaded from its files. Otherwise T's status becomes
// nySTATUS_FORM_NOT_AVAILABLE and the line of logFormNotAvailable is logged.
bool requireFormHessian(nyQuadraticProblem& T);

// The text of the "Warning" box the solve loop shows for a failed status.
QString solveStatusWarningText();

// "D" for a dual problem, else "R" for a relative one, else "P".
const char* solverFormTag(bool dual, bool relative);

// "\n--PARALLEL--" + threads + two blanks + local time "hh:mm:ss": the solve's first log line.
QString solverThreadsLine(int threads);

// The active-set method's summary line: "\n ASM type:" + form tag + size, constraint count,
// active count and solver time.
QString asmSummaryLine(const char* formTag, int size, int constraints, int active, double seconds);

// The line logged after a solve that ended with a failed status.
QString solverFailureLine();

// Opens one OpenMP parallel region with the current thread count, in which a single thread
// sets text to solverThreadsLine of the region's thread count.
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
