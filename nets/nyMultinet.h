#pragma once

#include "nets/nyFactorCache.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

class nyCalcNet;
class nyComplexNodeTable;
class nyNetModel;
class nyQuadraticProblem;
class nyQuadraticProblemSet;
struct nySolveSettings;

// Holder of all computation nets of a project: the base net (index 0) and the further nets
// (index i at m_nets[i - 1]), with the order list in which the further nets are visited. Owns
// every net. The solve operations of the nets are added elsewhere.
//
// The solve loop (nyMultinetSolve.cpp) turns the model's current stage into contact results:
// per net it resets the problems, maps the fixtures, builds the load and gap vectors, solves
// with the method of the model's settings and writes the results back into the net.
class nyMultinet
{
public:
    explicit nyMultinet(nyNetModel* scene = nullptr) : m_scene(scene) {}
    nyMultinet(const nyMultinet&) = delete;
    nyMultinet& operator=(const nyMultinet&) = delete;
    // Deletes the base net and every further net and empties the lists.
    ~nyMultinet();

    // The net of a net index: 0 the base net, 1 .. count of m_nets a further net; null for
    // any other index.
    nyCalcNet* net(int index) const;
    // m_nets[m_order[i]]; i must be valid.
    nyCalcNet* orderedNet(int i) const { return m_nets.at(m_order.at(i)); }
    // The first further net, in order-list order, that is active; the base net when none is.
    nyCalcNet* currentNet() const;
    // The 1-based position in the order list of the first active further net; 0 when no
    // further net is active (the base net is then the current net).
    int currentNetNumber() const;
    // Appends a further net and takes ownership of it.
    void appendNet(nyCalcNet* net);
    // Fills the order list with 0, 1, ..., n - 1 for the n further nets.
    void resetOrder();

    // Solve loop.

    // Solves one net with the model's settings and writes its results back. True when nothing
    // needed computing or the solution succeeded; false after a "Warning" box, nothing
    // changed, when the net has no contact problem or the settings ask for a combination the
    // solvers refuse (refusal()); false after a "Warning" box when the solution failed.
    bool solveNet(nyCalcNet* net);
    // Why the net cannot be solved with the model's settings, found before anything changes:
    // the text of the "Warning" box, empty when it can be solved. A net without a built contact
    // problem (or without the dual or relative one the settings use) is refused, and so are
    // the 3-D primal and relative forms with the interior-point or pivoting method, which the
    // 3-D driver cannot solve.
    QString refusal(const nyCalcNet& net) const;
    // Solves the base net and the active further nets (all of them when the settings say so)
    // in order, writes each computed net's gaps under "calc_gap" of the data folder with the
    // next run number and refreshes the current net's monitor values; then marks the results
    // current. False at the first net whose solution fails; false after a "Warning" box, with
    // nothing solved or written, when a net it would compute is refused (refusal()).
    bool solveAllNets();
    // The net's problem was just given its initial factors from its factor files (opening the
    // project): keeps a copy, so that the first solve does not read those files again.
    void keepInitialFactors(const nyQuadraticProblem& problem);
    // Solves the current net only, when the model changed, and updates the largest computed
    // gap and the hole gaps; the Calculate button then shows the running state. False when the
    // solve failed (its "Warning" box shown; the gaps it left are kept, the model still needs
    // computation); true otherwise.
    bool solveCurrentNet();

    // Replacement of the contact solution of one net: once the model needs computation,
    // solveNet (and with it solveCurrentNet) calls it in place of the solvers; it writes the
    // net's current gaps and answers what solveNet answers. Tests install a cheap deterministic
    // one; an empty function restores the solvers.
    using SolveHook = std::function<bool(nyMultinet& multinet, nyCalcNet& net)>;
    static void setSolveHook(SolveHook hook);
    // The solve hook in the form a cloud evaluation may call from several threads at once: it
    // only reads the model and the net and writes the net's current gaps into nodes, a copy of
    // the model's complex-node table that belongs to the caller. Installing one marks the hook
    // thread-safe (it replaces a plain one); solveNet then calls it with a copy of the model's
    // own table and stores the table back. An empty function removes it.
    using ThreadSafeSolveHook = std::function<bool(const nyMultinet& multinet, const nyCalcNet& net,
                                                   nyComplexNodeTable& nodes)>;
    static void setThreadSafeSolveHook(ThreadSafeSolveHook hook);
    // The installed thread-safe hook; empty when none is (a plain hook or the solvers).
    static const ThreadSafeSolveHook& threadSafeSolveHook();
    // True when a solve hook of either kind replaces the solvers.
    static bool solveHookInstalled();

    // The text of the "Warning" box that a solver status raises; empty for a status that
    // needs no message (0 and 2 among them). An infeasible contact problem says so; it is no
    // matter of the chosen solver.
    static QString statusMessage(int status);
    // Largest number of 3-D solutions one solveNet runs while fasteners change their free
    // state; the loop stops there and logs it.
    static constexpr int maxFrictionIterations = 100;

    // Owned base net (index 0); null until loaded.
    nyCalcNet* m_baseNet = nullptr;
    // Owned further nets in load order; element i has index i + 1.
    QVector<nyCalcNet*> m_nets;
    // Order list: positions in m_nets.
    QVector<qint32> m_order;
    // Owning scene's net side; not owned.
    nyNetModel* m_scene = nullptr;
    // Index of the net whose monitor points are loaded.
    qint32 m_monitorNet = 0;
    // Number of the next computed-gap output.
    qint32 m_runCounter = 0;
    // A refused solve is only logged, not shown in a box: set while the opening calculates,
    // as the opening names what the net lacks once.
    bool m_quietRefusals = false;

private:
    // Position in the order list of the first active further net; -1 when none.
    int firstActiveOrderPosition() const;

    // The 3-D rounds of one pass; returns the problem solved last.
    nyQuadraticProblem* solve3d(nyQuadraticProblemSet& set, const nySolveSettings& settings,
                                int net, nyQuadraticProblem* P, nyQuadraticProblem* D,
                                nyQuadraticProblem* R);
    // The 2-D single solution of one pass; returns the problem solved.
    nyQuadraticProblem* solve2d(const nySolveSettings& settings, nyQuadraticProblem* P,
                                nyQuadraticProblem* D, nyQuadraticProblem* R);

    // In-memory copies of the factor and warm-start files the loop reads.
    nyFactorCache m_factorCache;

    // Solves on a copy (gap-cloud members in parallel) take their initial factors from here.
    friend class nyNetSolveCopy;
};
