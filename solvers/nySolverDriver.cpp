/*
 * Holds the checks and log lines that every solver driver shares. A driver calls
 * requireFormHessian before it solves, and logSolverThreads before its summary, reusing the string
 * that call filled. After solving it calls acceptSolution, or only refuseNonFiniteSolution when
 * there is no primal. acceptSolution refuses non-finite values first, then keeps any failure the
 * method already reported. Otherwise it measures kktResiduals against nyKktTolerance and turns a
 * miss into nySTATUS_KKT_VIOLATED. The status codes and the driver summaries then decide what
 * solveStatusFailed and solverFailureLine add to the log.
 */
#include "solvers/nySolverDriver.h"

#include "core/nyAppLog.h"
#include "solvers/nyActiveSetSolver.h"
#include "solvers/nyNodePair.h"
#include "solvers/nyQuadraticProblem.h"

#include <QTime>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>

bool solveStatusFailed(int status)
{
    // Any code not listed, nySTATUS_OK and unknown values included, counts as success.
    return status == nySTATUS_IPM_BLOCKS || status == nySTATUS_IPM_NOT_CONVERGED ||
           status == nySTATUS_GPM_NOT_CONVERGED || status == nySTATUS_LM_NOT_DUAL ||
           status == nySTATUS_LM_FAILED || status == nySTATUS_ASM_STEP_LIMIT ||
           status == nySTATUS_ASM_STAGNATION || status == nySTATUS_ASM_INFEASIBLE ||
           status == nySTATUS_ASM_NOT_READY || status == nySTATUS_FORM_NOT_AVAILABLE ||
           status == nySTATUS_GPM_REFUSED || status == nySTATUS_FREE_PARTS_NOT_CONVERGED ||
           status == nySTATUS_NOT_FINITE || status == nySTATUS_KKT_VIOLATED;
}

int activeSetStatus(int result)
{
    switch (result) {
    case nyASM_CONVERGED:
        return nySTATUS_OK;
    case nyASM_STEP_LIMIT:
        return nySTATUS_ASM_STEP_LIMIT;
    case nyASM_STAGNATION:
        return nySTATUS_ASM_STAGNATION;
    case nyASM_INFEASIBLE:
        return nySTATUS_ASM_INFEASIBLE;
    // Any result other than the three named ones, unknown codes included, is taken as a problem
    // the method could not start on.
    default:
        return nySTATUS_ASM_NOT_READY;
    }
}

bool allFinite(const std::vector<double>& values)
{
    // An empty vector has no non-finite value, so it passes.
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

bool refuseNonFiniteSolution(nyQuadraticProblem& T, nyQuadraticProblem* P)
{
    // When everything is finite, nothing is changed; a null P skips its check.
    if (allFinite(T.m_solution) && allFinite(T.m_multipliers) && (!P || allFinite(P->m_solution)))
        return false;
    // A failure the method found itself keeps its own status.
    if (!solveStatusFailed(T.m_status))
        T.m_status = nySTATUS_NOT_FINITE;
    // The vectors keep their sizes, so later readers still find one value per unknown and per
    // constraint. m_activeValues is zeroed too, although it was never checked.
    std::fill(T.m_solution.begin(), T.m_solution.end(), 0.0);
    std::fill(T.m_multipliers.begin(), T.m_multipliers.end(), 0.0);
    std::fill(T.m_activeValues.begin(), T.m_activeValues.end(), 0.0);
    if (P)
        std::fill(P->m_solution.begin(), P->m_solution.end(), 0.0);
    return true;
}

double nyKktResiduals::worst() const
{
    double w = 0.0;
    for (double r : {stationarity, violation, negativeForce, complementarity}) {
        // NaN is returned at once because std::max(w, NaN) yields w and would hide it.
        if (std::isnan(r))
            return r;
        w = std::max(w, r);
    }
    return w;
}

nyKktResiduals kktResiduals(const nyQuadraticProblem& P, const std::vector<nyNodePair>& pairs,
                            const std::vector<double>& rhs, const std::vector<double>& x,
                            const std::vector<double>& lambda, int extraCount)
{
    nyKktResiduals r;
    const int n = P.m_size;
    int covered = 0;
    bool blocksFit = P.m_blocks.size() >= P.m_blockSizes.size();
    for (size_t b = 0; b < P.m_blockSizes.size() && blocksFit; ++b) {
        const int d = P.m_blockSizes[b];
        blocksFit = d >= 0 && P.m_blocks[b] && P.m_blocks[b]->rows >= d && P.m_blocks[b]->cols >= d;
        covered += d;
    }
    // With blocks that do not tile the n unknowns, or with short vectors, r stays unchecked and
    // all zero. acceptSolution then accepts the result without a KKT test.
    if (!blocksFit || covered != n || n <= 0 || x.size() < size_t(n) ||
        P.m_linear.size() < size_t(n))
        return r;
    // Only constraints present in all three sources are measured; a negative constraintCount +
    // extraCount measures none.
    const size_t count =
        std::min({size_t(std::max(0, P.m_constraintCount + extraCount)), pairs.size(), rhs.size()});
    // A side of -1, or any side outside 0..n-1, reads as displacement zero. This matches a pair
    // (-1, b), whose constraint is -x_b >= c.
    const auto value = [&](int side) { return side >= 0 && side < n ? x[size_t(side)] : 0.0; };
    const auto force = [&](size_t i) { return i < lambda.size() ? lambda[i] : 0.0; };
    constexpr double noLimit = -1e299;

    // Residual Kx + f - B'lambda and the size of its terms, row by row.
    std::vector<double> residual(P.m_linear.begin(), P.m_linear.begin() + n);
    std::vector<double> size(size_t(n), 0.0);
    for (int j = 0; j < n; ++j)
        size[size_t(j)] = std::fabs(residual[size_t(j)]);
    int offset = 0;
    for (size_t b = 0; b < P.m_blockSizes.size(); ++b) {
        const int d = P.m_blockSizes[b];
        const nyDenseMatrix& K = *P.m_blocks[b];
        for (int i = 0; i < d; ++i) {
            const double* row = K.row(i);
            double sum = 0.0, magnitude = 0.0;
            for (int k = 0; k < d; ++k) {
                const double term = row[k] * x[size_t(offset + k)];
                sum += term;
                magnitude += std::fabs(term);
            }
            residual[size_t(offset + i)] += sum;
            size[size_t(offset + i)] += magnitude;
        }
        offset += d;
    }
    double gapScale = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const nyNodePair& pair = pairs[i];
        const double l = force(i);
        for (const int side : {pair.first, pair.second}) {
            if (side < 0 || side >= n)
                continue;
            // The incidence row is +1 at first and -1 at second, so B'lambda subtracts lambda at
            // first and adds it at second.
            residual[size_t(side)] += side == pair.first ? -l : l;
            size[size_t(side)] += std::fabs(l);
        }
        // Gap scale example: c = 0.1, x_a = 0.5, x_b = 0.2 gives 0.1 + 0.5 + 0.2 = 0.8.
        if (rhs[i] > noLimit)
            gapScale = std::max(gapScale, std::fabs(rhs[i]) + std::fabs(value(pair.first)) +
                                              std::fabs(value(pair.second)));
    }
    double forceScale = 0.0, stationary = 0.0;
    for (int j = 0; j < n; ++j) {
        forceScale = std::max(forceScale, size[size_t(j)]);
        stationary = std::max(stationary, std::fabs(residual[size_t(j)]));
        // std::max drops NaN, so a NaN row is copied in directly to make stationarity NaN.
        if (std::isnan(residual[size_t(j)]))
            stationary = residual[size_t(j)];
    }
    // A problem with no load, no gap and no force is solved by zeros: nothing to scale by.
    forceScale = std::max(forceScale, std::numeric_limits<double>::min());
    gapScale = std::max(gapScale, std::numeric_limits<double>::min());
    r.stationarity = stationary / forceScale;

    double violation = 0.0, negative = 0.0, product = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const nyNodePair& pair = pairs[i];
        const double l = force(i);
        negative = std::max(negative, -l);
        if (rhs[i] > noLimit) {
            // Slack example: x_a = 0.5, x_b = 0.2, c = 0.1 gives s = 0.2. With lambda = 3 the
            // product is 0.6, and a negative s would count as violation.
            const double s = value(pair.first) - value(pair.second) - rhs[i];
            violation = std::max(violation, -s);
            product = std::max(product, std::fabs(l * s));
        } else {
            // Without a limit the constraint cannot bear a force.
            product = std::max(product, std::fabs(l) * gapScale);
        }
        // As with stationarity, a NaN force must be copied in by hand so that the result is NaN.
        if (std::isnan(l))
            negative = l;
    }
    r.violation = violation / gapScale;
    r.negativeForce = negative / forceScale;
    r.complementarity = product / forceScale / gapScale; // the product of scales may underflow
    r.checked = true;
    return r;
}

nyQuadraticProblem* solvedPrimal(nyQuadraticProblem& T, nyQuadraticProblem* P,
                                 nyQuadraticProblem* D)
{
    // P is returned when a dual D wrote it, or when T is P itself. A dual solve without D returns
    // null, and no KKT check is made.
    return P && (D || P == &T) ? P : nullptr;
}

bool acceptSolution(nyQuadraticProblem& T, nyQuadraticProblem* P,
                    const std::vector<nyNodePair>& pairs, const std::vector<double>& rhs,
                    int extraCount)
{
    if (refuseNonFiniteSolution(T, P))
        return false;
    // A failure the method found itself is not overwritten by the KKT status.
    if (solveStatusFailed(T.m_status))
        return false;
    if (!P)
        return true;
    const nyKktResiduals r =
        kktResiduals(*P, pairs, rhs, P->m_solution, T.m_multipliers, extraCount);
    // An unchecked measurement is accepted, because no residual was computed.
    if (!r.checked || r.worst() <= nyKktTolerance)
        return true;
    T.m_status = nySTATUS_KKT_VIOLATED;
    nyAppLog::appendLine(QString::asprintf(
        "\nNet %i: the solution misses the contact conditions (relative stationarity %e, "
        "violation %e, negative force %e, complementarity %e; tolerance %e)",
        P->m_netIndex, r.stationarity, r.violation, r.negativeForce, r.complementarity,
        nyKktTolerance));
    return false;
}

QString solveStatusWarningText()
{
    return QStringLiteral("The chosen problem type is not compatible with the chosen solver. "
                          "Choose another configuration.");
}

void logFormNotAvailable(int netIndex, bool dual)
{
    nyAppLog::appendLine(QString("\nNet %1: the %2 form is not available, its Hessian could not "
                                 "be loaded or built")
                             .arg(netIndex)
                             .arg(dual ? "dual" : "relative"));
}

bool requireFormHessian(nyQuadraticProblem& T)
{
    // A primal problem, or one whose blocks are already loaded, needs nothing; otherwise the load
    // is tried once here.
    if ((!T.m_dual && !T.m_relative) || !T.m_blocks.empty() || T.loadMatrices())
        return true;
    T.m_status = nySTATUS_FORM_NOT_AVAILABLE;
    logFormNotAvailable(T.m_netIndex, T.m_dual != 0);
    return false;
}

const char* solverFormTag(bool dual, bool relative)
{
    if (dual)
        return "D";
    return relative ? "R" : "P";
}

QString solverThreadsLine(int threads)
{
    return QString::asprintf("\n--PARALLEL--%i", threads) + "  " +
           QTime::currentTime().toString("hh:mm:ss");
}

QString asmSummaryLine(const char* formTag, int size, int constraints, int active, double seconds)
{
    return QString("\n ASM type:") + formTag +
           QString::asprintf(" | size: %5i | cnum: %5i | nact: %5i | time: %lf s", size,
                             constraints, active, seconds);
}

QString solverFailureLine()
{
    return QStringLiteral("\nDid not converge");
}

void formatSolverThreads(QString& text)
{
#pragma omp parallel
    {
#pragma omp single
        // Only one thread writes text, and the region's implicit barrier makes it complete before
        // the function returns.
        text = solverThreadsLine(omp_get_num_threads());
    }
}

void logSolverThreads(QString& text)
{
    formatSolverThreads(text);
    nyAppLog::appendLine(text);
}

void logFactorThreads(QString& text)
{
    // The log is written from the single thread only; the others wait at the region's end.
#pragma omp parallel
    {
#pragma omp single
        {
            // Unlike solverThreadsLine, this line has no leading newline and ends in "\r\n".
            text = QString::asprintf("--PARALLEL--%i", omp_get_num_threads()) + "  " +
                   QTime::currentTime().toString("hh:mm:ss") + "\r\n";
            nyAppLog::appendLine(text);
        }
    }
}
