#pragma once

#include "nyTestProject.h"

#include <QMap>
#include <QString>
#include <QVector>

#include "core/nyV3d.h"

class nyNetScene;

// The results a model shows, against a fresh solve of the model as it stands.
//
// The check reads what the scene holds as results (every pair's current gap in every net the
// solve computes, every net node's displacement and contact force, the current net's monitor
// values), solves the model again from scratch with its own settings and compares. It then puts
// the shown results back, so that a window goes on showing what it showed. A difference names
// the first value that differs. Only meaningful while the model counts its results as current
// (the needs-computation flag clear): otherwise there is nothing to compare and the check
// passes.
//
// It also checks that no initial gap handed to a solve is the "no value" marker (-5000).
QString checkResultsAgainstFreshSolve(nyNetScene* scene);

// What a model shows as results of the nets a solve computes (every pair's current gap by
// stack index, every node's contact force by node index), and the initial gap of every pair of
// every net, which a solve of the model reads.
struct nyShownResults
{
    QMap<int, QVector<float>> gaps;
    QMap<int, nyV3d> forces;
    QVector<QVector<float>> initialGaps;
};
nyShownResults shownResults(const nyNetScene* scene);
// The first difference between two such snapshots: the initial gaps always, the results (over
// what both hold) when results is set; empty when none.
QString compareShownResults(const nyShownResults& before, const nyShownResults& after,
                            bool results);

// The results session's project: two nets of two parts (4 x 3 nodes each), holes on the base
// net with two fasteners installed, a monitor point per net, the gaps sloping along the nets.
nyTestProjectLayout resultCheckLayout();
