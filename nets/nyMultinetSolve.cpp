// The solve loop: the contact problems of the nets solved with the model's settings, their
// results written back into the nets and their gaps written under "calc_gap".

#include "nets/nyMultinet.h"

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyRunFiles.h"
#include "nets/nyCalcNet.h"
#include "nets/nyNetModel.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nets/nySolveSettings.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyOperationStage.h"
#include "solvers/nyGradientProjectionSolver.h"
#include "solvers/nyQuadraticProblem.h"
#include "solvers/nyQuadraticProblemFreePart.h"
#include "solvers/nySolverDriver.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace {

// Status a solver leaves for an error it cannot name.
constexpr int statusUnknownError = 5;

nyMultinet::SolveHook& solveHook()
{
    static nyMultinet::SolveHook hook;
    return hook;
}

nyMultinet::ThreadSafeSolveHook& threadSafeHook()
{
    static nyMultinet::ThreadSafeSolveHook hook;
    return hook;
}

} // namespace

void nyMultinet::setSolveHook(SolveHook hook)
{
    threadSafeHook() = nullptr;
    solveHook() = std::move(hook);
}

void nyMultinet::setThreadSafeSolveHook(ThreadSafeSolveHook hook)
{
    threadSafeHook() = std::move(hook);
    if (!threadSafeHook()) {
        solveHook() = nullptr;
        return;
    }
    solveHook() = [](nyMultinet& multinet, nyCalcNet& net) {
        nyComplexNodeTable nodes = multinet.m_scene->m_complexNodes;
        const bool solved = threadSafeHook()(multinet, net, nodes);
        multinet.m_scene->m_complexNodes = nodes;
        return solved;
    };
}

const nyMultinet::ThreadSafeSolveHook& nyMultinet::threadSafeSolveHook()
{
    return threadSafeHook();
}

bool nyMultinet::solveHookInstalled()
{
    return bool(solveHook());
}

QString nyMultinet::statusMessage(int status)
{
    if (status == statusUnknownError)
        return QStringLiteral(
            "The computations were not done. Unknown errors occurred during computation.");
    // The configuration was fine: the contact problem itself has no admissible point, which
    // another solver would not change.
    if (status == nySTATUS_ASM_INFEASIBLE)
        return QStringLiteral("The contact problem has no solution: no displacement satisfies "
                              "the contact constraints. Check the initial gaps.");
    // The method ended, but its result fails the check of the contact conditions: showing it
    // would show interpenetrating parts or forces out of balance.
    if (status == nySTATUS_KKT_VIOLATED)
        return QStringLiteral("The computed result does not satisfy the contact conditions (see "
                              "the log): the calculation failed. Choose another configuration.");
    if (solveStatusFailed(status))
        return solveStatusWarningText();
    return QString();
}

namespace {

// True when the settings find every problem they need: the free-part problem in the
// free-parts mode, else the dual problem for the dual form and the relative problem for the
// relative form (a 2-D refined start needs neither).
bool neededProblemsExist(const nySolveSettings& s, nyQuadraticProblem* P, nyQuadraticProblem* D,
                         nyQuadraticProblem* R)
{
    if (s.freePart != -1)
        return dynamic_cast<nyQuadraticProblemFreePart*>(P) != nullptr;
    if (!s.solve3d && s.refineLast)
        return true;
    if (s.problemType != nyPRIMAL)
        return D != nullptr;
    if (s.relative)
        return R != nullptr;
    return true;
}

// The dual and relative problems keep their Hessians in the cache files until their form is
// used. Makes sure the form the settings solve has them in memory: the dual one is loaded from
// the files written at project load; the relative one is built first when its files are
// missing, which asks the user. False when they cannot be had (or the user declined).
bool formMatricesLoaded(const nySolveSettings& s, nyQuadraticProblemSet& set, int g,
                        nyQuadraticProblem* D, nyQuadraticProblem* R)
{
    if (s.freePart != -1 || (!s.solve3d && s.refineLast))
        return true;
    if (s.problemType != nyPRIMAL)
        return !D->m_blocks.empty() || D->loadMatrices();
    if (!s.relative || !R->m_blocks.empty() || R->loadMatrices())
        return true;
    return set.buildRelativeMatrices(g, s.solve3d) && R->loadMatrices();
}

bool allFinite(const std::vector<double>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool finite(const nyV3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether a fixture's forces, which become the net's loads, are all finite.
bool finiteForces(const nyThroughConnectionTerm* term)
{
    if (const auto* f = dynamic_cast<const nyFixtureTerm*>(term)) {
        if (!std::isfinite(f->forceN) || !std::isfinite(f->forceX) || !std::isfinite(f->forceY) ||
            !std::isfinite(f->forceZ))
            return false;
    }
    if (const auto* d = dynamic_cast<const nyDrillTerm*>(term))
        for (const float force : d->partForces)
            if (!std::isfinite(force))
                return false;
    if (const auto* c = dynamic_cast<const nyClampTerm*>(term))
        for (const nyV3d& force : c->forces)
            if (!finite(force))
                return false;
    return true;
}

// Why the load or the gaps of the net's problem are not finite, naming what is known: the
// fixtures of the current stage with such a force, the stage's gravity load, the stacks of
// the net with such an initial gap. Empty when both are finite.
QString nonFiniteInput(const nyNetModel& model, const nyCalcNet& net, const nyQuadraticProblem& P)
{
    const QString notDone = QStringLiteral(" The computations were not done.");
    if (!allFinite(P.m_linear)) {
        QStringList names;
        const nyOperationStage* stage = model.netCurrentStage();
        for (int i = 0; stage && i < stage->fixtureCount(); ++i)
            if (!finiteForces(stage->fixture(i)))
                names.append(QStringLiteral("\"") + stage->fixture(i)->name + QStringLiteral("\""));
        if (!names.isEmpty())
            return QStringLiteral("The force of the fixture %1 is not a finite number.")
                       .arg(names.join(QStringLiteral(", "))) +
                   notDone;
        if (stage && !finite(stage->gravity()))
            return QStringLiteral("The gravity load of the stage \"%1\" (%2) is not a finite "
                                  "number.")
                       .arg(stage->name(), stage->gravityLoadFile()) +
                   notDone;
        return QStringLiteral("The load of net %1 is not a finite number.").arg(net.m_index) +
               notDone;
    }
    if (!allFinite(P.m_rhs)) {
        int pairs = 0;
        for (const qint32 c : net.complexNodes())
            if (c >= 0 && c < model.m_complexNodes.size())
                for (const nyNodePairGap& pair : model.m_complexNodes.at(c).m_pairs)
                    pairs += std::isfinite(pair.initialGap) ? 0 : 1;
        return QStringLiteral("The initial gap of net %1 is not a finite number at %2 contact "
                              "pairs: read the initial gap again.")
                   .arg(net.m_index)
                   .arg(pairs) +
               notDone;
    }
    return QString();
}

} // namespace

QString nyMultinet::refusal(const nyCalcNet& net) const
{
    nyQuadraticProblemSet* set = m_scene ? m_scene->netProblemSet() : nullptr;
    if (!set)
        return QString();
    const nySolveSettings s = m_scene->netSolveSettings();
    const int g = net.m_index;
    nyQuadraticProblem* P = set->find(g, 0, s.solve3d, 0);
    nyQuadraticProblem* D = set->find(g, 1, s.solve3d, 0);
    nyQuadraticProblem* R = set->find(g, 0, s.solve3d, 1);
    // A net whose stiffness files failed when the project was opened keeps no load or gap
    // vector; solving it would report meaningless results as success.
    if (!P || P->m_linear.empty() || P->m_rhs.empty() || !neededProblemsExist(s, P, D, R))
        return QString("The contact problem of net %1 was not built when the project was "
                       "opened (see the log). The computations were not done.")
            .arg(g);
    // The 3-D driver solves the primal and relative forms only by the active-set and
    // gradient-projection methods; anything else would leave the zero solution.
    if (s.freePart == -1 && s.solve3d && s.problemType == nyPRIMAL &&
        (s.solverMethod == nyIPM || s.solverMethod == nyLM))
        return solveStatusWarningText();
    return QString();
}

void nyMultinet::keepInitialFactors(const nyQuadraticProblem& problem)
{
    m_factorCache.keepInitialFactors(problem);
}

bool nyMultinet::solveNet(nyCalcNet* net)
{
    if (!m_scene || !net)
        return false;
    // 1.
    if (!m_scene->m_needsComputation)
        return true;
    if (solveHook())
        return solveHook()(*this, *net);

    // 2.
    const nySolveSettings s = m_scene->netSolveSettings();
    nyQuadraticProblemSet* set = m_scene->netProblemSet();
    if (!set)
        return false;
    const int g = net->m_index;
    nyQuadraticProblem* P = set->find(g, 0, s.solve3d, 0);
    nyQuadraticProblem* D = set->find(g, 1, s.solve3d, 0);
    nyQuadraticProblem* R = set->find(g, 0, s.solve3d, 1);

    // A dual or relative form that cannot be had gets the one status for it, on the form's
    // problem (or P when that is missing), and a log line naming the net.
    const auto formNotAvailable = [&]() {
        if (s.freePart == -1) {
            nyQuadraticProblem* form = s.problemType != nyPRIMAL ? D : R;
            (form ? form : P)->m_status = nySTATUS_FORM_NOT_AVAILABLE;
            logFormNotAvailable(g, s.problemType != nyPRIMAL);
        }
    };

    // 3. A missing or empty problem and a refused combination are reported before anything
    // is changed.
    const QString refused = refusal(*net);
    if (!refused.isEmpty()) {
        if (P && !P->m_linear.empty() && !P->m_rhs.empty() && !neededProblemsExist(s, P, D, R))
            formNotAvailable();
        if (m_quietRefusals)
            nyAppLog::appendLine(refused);
        else
            nyDialogs::warning(nullptr, QStringLiteral("Warning"), refused, QMessageBox::Ok);
        return false;
    }
    if (!formMatricesLoaded(s, *set, g, D, R)) {
        formNotAvailable();
        // The user is told, not left with a Calculate that ends without a word.
        const QString text = QStringLiteral("The %1 form of net %2 is not available: its "
                                            "matrices could not be loaded or built. The "
                                            "computations were not done.")
                                 .arg(s.problemType != nyPRIMAL ? QStringLiteral("dual")
                                                                : QStringLiteral("relative"))
                                 .arg(g);
        if (m_quietRefusals)
            nyAppLog::appendLine(text);
        else
            nyDialogs::warning(nullptr, QStringLiteral("Warning"), text, QMessageBox::Ok);
        return false;
    }

    // 4.
    set->resetSolutions();
    net->mapStageFixtures();
    set->assembleLoadVector(g);
    set->setInitialGaps(g);
    // A load or gap that is not finite makes every method fail; the user is told what it is
    // rather than to change the solver.
    const QString notFinite = P ? nonFiniteInput(*m_scene, *net, *P) : QString();
    if (!notFinite.isEmpty()) {
        nyAppLog::appendLine(notFinite);
        if (!m_quietRefusals)
            nyDialogs::warning(nullptr, QStringLiteral("Warning"), notFinite, QMessageBox::Ok);
        return false;
    }

    // 5.
    const int passes = s.stiffness > 0.0f ? 2 : 1;
    nyQuadraticProblem* T = P;
    // A pass that failed leaves results the next pass builds on: the first failure is the
    // outcome, whatever the last pass reports.
    int failedStatus = nySTATUS_OK;
    for (int pass = 0; pass < passes; ++pass) {
        if (s.freePart != -1) {
            static_cast<nyQuadraticProblemFreePart*>(P)->solveFreeParts(g);
            T = P;
            // A failed solve leaves no result in the net (the message below says so).
            if (!solveStatusFailed(P->m_status))
                set->storeResults(g);
        } else if (s.solve3d) {
            T = solve3d(*set, s, g, P, D, R);
        } else {
            T = solve2d(s, P, D, R);
            set->storeResults(g);
        }
        if (failedStatus == nySTATUS_OK && solveStatusFailed(T->m_status))
            failedStatus = T->m_status;
        if (pass == 0 && passes == 2) {
            // The release step rebuilds the base net's gap vector itself.
            set->releaseStencilFasteners();
            net->mapStageFixtures();
            set->assembleLoadVector(g);
        }
    }

    // 6.
    const QString message = statusMessage(failedStatus != nySTATUS_OK ? failedStatus : T->m_status);
    if (message.isEmpty())
        return true;
    nyDialogs::warning(nullptr, QStringLiteral("Warning"), message, QMessageBox::Ok);
    return false;
}

nyQuadraticProblem* nyMultinet::solve3d(nyQuadraticProblemSet& set, const nySolveSettings& s, int g,
                                        nyQuadraticProblem* P, nyQuadraticProblem* D,
                                        nyQuadraticProblem* R)
{
    nyQuadraticProblem* T = P;
    float c = 0.0f;
    bool again = false;
    int failedStatus = nySTATUS_OK;
    do {
        // 1.
        set.applyHoleShifts(g, 2 * P->m_extraCount, P->m_rhs, s.tangentialGap);

        // 2.
        std::vector<nyNodePair> indexMap;
        const std::vector<nyNodePair>* pairs = &P->m_pairs;
        const std::vector<double>* rhs = &P->m_rhs;
        int method = s.solverMethod;
        if (s.problemType != nyPRIMAL) {
            D->updateLinearTerm(P->m_linear, P->m_rhs);
            T = D;
            pairs = &D->m_pairs;
            rhs = &D->m_rhs;
            method = nyGPM;
        } else if (s.relative) {
            R->updateLinearTerm(P->m_linear, P->m_rhs);
            std::vector<int> map;
            buildConstraintIndexMap(P->m_constraintCount, P->m_extraCount, P->m_pairs, map);
            indexMap.resize(map.size() / 2);
            for (size_t k = 0; k < indexMap.size(); ++k)
                indexMap[k] = nyNodePair{map[2 * k], map[2 * k + 1]};
            T = R;
            pairs = &indexMap;
            // The active-set method starts cold from the initial factors, which an earlier
            // solution left in its working state.
            if (method == nyASM)
                m_factorCache.loadInitialFactors(*R);
        } else {
            m_factorCache.loadInitialFactors(*P);
            T = P;
        }

        // 3.
        T->solveAsmExtended(P, D, P->m_extraCount, *pairs, P->m_pairs, *rhs, P->m_rhs, method,
                            true);
        if (failedStatus == nySTATUS_OK && solveStatusFailed(T->m_status))
            failedStatus = T->m_status;
        // 4. - 6.
        set.storeResults3d(g);
        if (s.recordHoleDisplacement)
            set.recordHoleDisplacement(g);
        if (s.friction)
            again = set.updateHoleClearances(g);
        // 7.
        c += 1.0f;
        if (again && c >= float(maxFrictionIterations)) {
            nyAppLog::appendLine(QString("Friction iterations stopped after %1 iterations\r\n")
                                     .arg(maxFrictionIterations));
            break;
        }
    } while (again);

    // 8. A round that failed fed the clearances of the rounds after it.
    nyAppLog::appendLine(QString::number(double(c), 'g', 6) + " iteration completed");
    if (failedStatus != nySTATUS_OK)
        T->m_status = failedStatus;
    return T;
}

nyQuadraticProblem* nyMultinet::solve2d(const nySolveSettings& s, nyQuadraticProblem* P,
                                        nyQuadraticProblem* D, nyQuadraticProblem* R)
{
    // 1. A refined start from the state of the previous primal solution; without a usable
    // state the solution starts cold from the initial factors.
    if (s.refineLast) {
        if (m_factorCache.loadCurrentState(*P)) {
            P->solveAsm(P, D, true);
        } else {
            m_factorCache.loadInitialFactors(*P);
            P->solveAsm(P, D, false);
        }
        return P;
    }

    // 2.
    nyQuadraticProblem* T = P;
    if (s.problemType == nyPRIMAL && !s.relative) {
        m_factorCache.loadInitialFactors(*P);
    } else if (s.problemType == nyPRIMAL) {
        R->updateLinearTerm(P->m_linear, P->m_rhs);
        T = R;
    } else {
        D->updateLinearTerm(P->m_linear, P->m_rhs);
        T = D;
    }

    // 3.
    switch (s.solverMethod) {
    case nyASM:
        // A cold start needs the initial factors, which an earlier solution of the relative or
        // dual problem left in its working state.
        if (T != P)
            m_factorCache.loadInitialFactors(*T);
        T->solveAsm(P, D, false);
        break;
    case nyIPM:
        T->solveIpm(P, D);
        break;
    case nyGPM:
        solveWithGpm(T, P, D, T->m_pairs, P->m_pairs, T->m_rhs, P->m_rhs, 0);
        break;
    case nyLM:
        T->solveLm(P, D);
        break;
    }

    // 4. Only the active-set method leaves a factor that belongs to its active set; saving the
    // state of another method would pair its active set with a stale factor, and a refined
    // start from that pair ends on a wrong solution.
    if (s.problemType == nyPRIMAL && s.solverMethod == nyASM)
        m_factorCache.saveCurrentState(*T);
    return T;
}

bool nyMultinet::solveAllNets()
{
    if (!m_scene)
        return false;

    // 1. Without a window the current folder stands for the data folder.
    QString dataPath = nyAppServices::instance().dataPath();
    if (dataPath.isEmpty())
        dataPath = QDir::currentPath();
    const QString folder = dataPath + "/calc_gap";
    const QString base = folder + "/calc" + QString::number(m_runCounter);
    ++m_runCounter;

    // Every net to compute is checked first, so that a refused one leaves the results and gap
    // files of the others as they were.
    const int n = m_nets.size();
    const bool computeAll = m_scene->netSolveSettings().computeAllNets;
    const bool computing = m_scene->m_needsComputation;
    if (computing) {
        QVector<const nyCalcNet*> computed;
        computed << m_baseNet;
        for (int i = 0; i < n && i < m_order.size(); ++i) {
            const int position = m_order.at(i);
            const nyCalcNet* net = position >= 0 && position < n ? m_nets.at(position) : nullptr;
            if (net && (net->m_active || computeAll))
                computed << net;
        }
        for (const nyCalcNet* net : qAsConst(computed)) {
            const QString refused = net ? refusal(*net) : QString();
            if (!refused.isEmpty()) {
                if (m_quietRefusals)
                    nyAppLog::appendLine(refused);
                else
                    nyDialogs::warning(nullptr, QStringLiteral("Warning"), refused,
                                       QMessageBox::Ok);
                return false;
            }
        }
    }
    nyRunFiles::makePath(folder);

    // 2.
    const nyCalcNet* current = currentNet();
    const int c = current ? current->m_index : 0;
    if (c != m_monitorNet) {
        m_scene->netReloadMonitorPoints(c);
        m_monitorNet = c;
    }

    // 3.
    if (!m_baseNet || !solveNet(m_baseNet))
        return false;
    m_baseNet->writeGapFile(base, false, false);
    if (m_baseNet->m_index == c)
        m_scene->netComputeMonitorValues(*m_baseNet);

    // 4.
    for (int i = 0; i < n && i < m_order.size(); ++i) {
        const int position = m_order.at(i);
        nyCalcNet* net = position >= 0 && position < n ? m_nets.at(position) : nullptr;
        if (!net)
            continue;
        if (net->m_active || computeAll) {
            if (!solveNet(net))
                return false;
            net->writeGapFile(base, false, false);
        } else if (computing) {
            // Gaps of an earlier computation (or of the base net's copies) are no results of
            // the model as it is now: a net left out holds none, as after a fresh opening.
            net->clearComputedGaps();
        }
        if (net->m_index == c)
            m_scene->netComputeMonitorValues(*net);
    }

    // 5.
    m_scene->setNeedsComputation(false, false);
    return true;
}

bool nyMultinet::solveCurrentNet()
{
    if (!m_scene)
        return false;
    if (!m_scene->m_needsComputation)
        return true;
    m_scene->clearComputedGaps();
    const bool solved = solveNet(currentNet());
    m_scene->netSetMaxComputedGap(m_scene->maxComputedGap());
    m_scene->netUpdateHoleGaps();
    // A failed solution is no result: the model still needs computation, so that neither the
    // next solve nor Calculate takes these gaps for current ones.
    m_scene->setNeedsComputation(!solved, true);
    return solved;
}
