#pragma once

#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

class nyCalcNet;
class nyFreePartModel;
class nyNetModel;
class nyQuadraticProblemFreePart;
class nyQuadraticProblemSet;

// The project settings that building the nets' contact problems reads.
struct nyNetProblemSettings
{
    // "DispCalc" "Absolute"; relative displacements build no problems.
    bool absoluteDisplacement = true;
    // "NetNumber".
    int netCount = 0;
    // Per net, the number of stiffness matrices (parts) of that net.
    QVector<int> netMatrixCounts;
    // "RigidityMatrix" without and with "_3D", "NetFlex" and "GravityMatrix": the entries of
    // net 0 first, then those of net 1, and so on; entry k of each belongs to the same part.
    QStringList rigidityFiles;
    QStringList rigidity3dFiles;
    QStringList netFlexFiles;
    QStringList gravityMatrixFiles;
    // The free part; -1 when none.
    int freePart = -1;
    // What the free-part problems read of the project model; not owned, may be null.
    const nyFreePartModel* freePartModel = nullptr;
    // Told of each gravity or listed flexibility file that could not be read, with what the
    // load used instead; may be empty.
    std::function<void(const QString& file, const QString& instead)> unreadFile;
};

// Result of createNetProblems when a net failed or the displacements are relative.
constexpr int netProblemsFailed = 10;

// Prepares a free-part problem whose stiffness blocks are read: the free and rigid block
// numbers from the blocks' part marks (-1 when no block carries the mark), the initial and
// active unknown counts (the total size), every block's node order s_k .. s_k + n_k - 1 (s_k
// the sizes of the blocks before k), the net's computed nodes and the model.
void setUpFreePartProblem(nyQuadraticProblemFreePart& problem, const std::vector<int>& marks,
                          const nyCalcNet& net, const nyFreePartModel* model);

// Builds the contact problems of every net into the set: gravity matrices, the primal problem
// (and the 3-D one when a 3-D stiffness list is given) from the stiffness files with its factors,
// the contact constraints, and without a free part the dual and relative problems from the
// flexibility matrices. A net whose flexibility cannot be had gets no dual or relative problem.
// Caches built from other versions of a net's stiffness or flexibility files (their stamp
// differs) are removed first and built afresh. 0 when all nets were processed; 10 for
// relative displacements (nothing built) or at the first net whose stiffness files fail or
// cannot be factorised (the nets before keep their problems), with a log line that says why.
int createNetProblems(nyNetModel& model, nyQuadraticProblemSet& set,
                      const nyNetProblemSettings& settings);
