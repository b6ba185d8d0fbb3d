#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <functional>

class nyNetScene;

// One evaluation of the current arrangement over the gap files of a cloud folder: every loop
// over a cloud's gap files goes through it.
//
// A member is one gap file: the file loaded as the initial gap, the current net solved, and
// what the request asks read from the solution (nyCloudMemberResult). With the arrangement
// fixed the members are independent, so with more than one thread they run in parallel, each
// on its own copy of what a solve writes (the complex-node table with its initial and current
// gaps, the hole gaps), the model and nets only read. Members run in batches of the thread
// count; between batches the calling (GUI) thread alone runs the progress and Stop callback.
// The results come back per member in file order, and callers combine them in that order
// (maxima, votes with their tie rule, sums, log lines), so nothing depends on the thread count
// or on the order in which members finish.
//
// A member whose contact solve fails ends the evaluation there (nyCloudStatus::SolveFailed):
// no caller may take the gaps of a failed solve for results, and the solver's "Warning" box is
// shown for that member only.
//
// After an evaluation the model holds what the serial loop leaves: the initial gaps and solve
// results of the last member evaluated (the member whose solve failed; of the member before an
// unreadable file, or the model untouched when the first file cannot be read), with the model
// marked as computed. A parallel evaluation gets there by evaluating that one member again on
// the model itself.
//
// Members run in parallel only where the solve is known to be thread-safe: the thread-safe
// solve hook (nyMultinet::setThreadSafeSolveHook), or the solvers on the path a solve on a copy
// covers (nyNetSolveCopy: the 2-D primal form by the active-set method, cold, one pass, no
// gravity, no free parts). There the first member runs on the model, which maps the
// arrangement and builds the load vector; the others each solve on their own right-hand sides,
// working factors and solution with the solvers' own threads at 1, and their log lines and
// "Warning" boxes are written in file order on the calling thread. Any other setting, and a
// plain solve hook, runs every member serially on the model.
//
// Use: fill a nyCloudRequest with what each member must read, call nyCloudEvaluation::run,
// check status, then fold members in order, e.g. the largest gap of a cloud:
//     const nyCloudEvaluation cloud = nyCloudEvaluation::run(scene, folder, nyCloudRequest());
//     if (cloud.status == nyCloudStatus::Done)
//         for (const nyCloudMemberResult& r : cloud.members) best = std::max(best, r.maxGap);
// A loop that needs another quantity per member adds it to nyCloudRequest and
// nyCloudMemberResult and reads it in both member paths of nyCloudEvaluation.cpp (on the model,
// and from the member's own complex-node table), never from the model inside a member.

// What one member read.
struct nyCloudMemberResult
{
    // False when the member's solve (or force computation) failed; such a member ends the
    // evaluation and never reaches a caller (nyCloudStatus::SolveFailed).
    bool solved = true;
    // The model's largest computed gap after the solve (at least 0).
    float maxGap = 0.0f;
    // The percentage asked for by percentBound; 0 when not asked.
    float percent = 0.0f;
    // The position in candidates of the free hole of largest gap; -1 when not asked or no
    // entry is free. holeGap is that hole's gap (-10 when none), as nyNetScene::holeWithLargestGap.
    int hole = -1;
    float holeGap = -10.0f;
    // Asked by fastenerForceTarget: the fastener-group forces, {diameter, force} in group
    // order, and the current net's per-hole forces of this member (empty when not asked or
    // the force computation gave nothing).
    QVector<QPair<float, float>> groupForces;
    QVector<float> holeForces;
    // Asked by gapCountBound: the histogram of the current net's gaps over the scene's gap
    // bounds and the number of those gaps from 0 up to the bound (countGapsPerFastenerSet).
    QVector<qint32> gapBins;
    int gapsUpTo = 0;
};

// What the caller asks each member to read.
struct nyCloudRequest
{
    // Reads the percentage of complex nodes whose largest current gap is at least this (mm);
    // negative: not read.
    float percentBound = -1.0f;
    // Reads the free entry of largest hole gap among candidates (hole indices) whose markers
    // entry is -1; both must be set, and stay valid for the call, for it to be read.
    const QVector<qint32>* candidates = nullptr;
    const QVector<qint32>* markers = nullptr;
    // Non-negative: each member is solved by the fastener-force computation of the current
    // net at this target gap (mm) in place of the arrangement solve, which also adds to the
    // net's per-hole force statistics; such an evaluation always runs serially.
    float fastenerForceTarget = -1.0f;
    // True: each member is only loaded as the initial gap (nothing solved or read), for an
    // endsAt that does its own work on the model; such an evaluation always runs serially.
    bool loadOnly = false;
    // Reads gapBins and gapsUpTo over the current net's gaps (every part, the trial-node
    // restriction honoured) with this bound (mm); negative: not read.
    float gapCountBound = -1.0f;
    // Called on the calling thread with each member's result in file order; true ends the
    // evaluation at that member, as a serial loop that returns there (the later files are
    // neither read nor left in the model).
    std::function<bool(int member, const nyCloudMemberResult& result)> endsAt;
    // Called on the calling thread between batches (not after the last) with the number of
    // members done and the number of files; false stops the evaluation there.
    std::function<bool(int done, int total)> betweenBatches;
};

enum class nyCloudStatus {
    // Every file evaluated.
    Done,
    // endsAt accepted the last member of members.
    Ended,
    // betweenBatches answered false; members holds the batches done.
    Stopped,
    // The folder holds no gap file.
    NoFiles,
    // failedFile (the first in file order) cannot be read: its "Error" box was shown and
    // members holds the members before it.
    Unreadable,
    // The contact solve of failedFile (the first such in file order) failed: the solver's
    // "Warning" box was shown, members holds the members before it and the model holds it.
    SolveFailed,
};

struct nyCloudEvaluation
{
    nyCloudStatus status = nyCloudStatus::NoFiles;
    // The gap files of the folder, as arrangeGapCloudFiles lists them.
    QStringList files;
    // One result per member evaluated, in file order.
    QVector<nyCloudMemberResult> members;
    // Index into files of the unreadable file or of the member whose solve failed; -1
    // otherwise.
    int failedFile = -1;

    // Evaluates the current arrangement of scene over the gap files of folder.
    static nyCloudEvaluation run(nyNetScene* scene, const QString& folder,
                                 const nyCloudRequest& request);

    // Number of members evaluated at once (and of threads evaluating them); 1 runs serially.
    // By default, and after setThreadCount(0), the number of OpenMP threads at the time of the
    // call (the project's thread setting, changed in Customize, takes effect at once).
    static int threadCount();
    static void setThreadCount(int threads);
    // True when run would evaluate members in parallel now for a solve it can run in parallel
    // (the thread-safe hook, or the solvers on the path a solve on a copy covers).
    static bool runsInParallel();
    // True when run would evaluate the members of scene in parallel now.
    static bool runsInParallel(const nyNetScene* scene);
};
