#pragma once

#include "nets/nyQuadraticProblemSet.h"
#include "solvers/nyDenseMatrix.h"

#include <QPair>
#include <QStringList>
#include <QVector>

#include <vector>

class nyCalcNet;
class nyComplexNodeTable;
class nyMultinet;
class nyQuadraticProblem;

// The solve of one net on a copy of what a solve writes (right-hand sides, working factors,
// active set, solution, gaps), so that several run at once: the members of a gap cloud, which
// differ only in their initial gaps. The net's matrices, constraints, load vector and initial
// factors are shared read-only.
//
// Only the common path is covered (covers()): the 2-D primal form solved by the active-set
// method from a cold start in one pass, without gravity or free parts. Every other solve stays
// on the model.
class nyNetSolveCopy
{
public:
    // True when the model's settings solve the net by the path a copy follows, and the net
    // would not be refused.
    static bool covers(const nyMultinet& multinet, const nyCalcNet& net);

    // Takes what every copy reads. The model must have just solved the net with the fastener
    // arrangement the copies share (its load vector and constraints stay as that solve left
    // them); the net's primal problem is given its initial factors again, so its working
    // factors no longer are those of that solve. False when the net cannot be solved on a copy.
    bool prepare(nyMultinet& multinet, const nyCalcNet& net);

    struct Outcome
    {
        // The status the solve left (0 when it succeeded).
        int status = 0;
        // The lines the solvers would have appended to the application log, in order.
        QStringList logLines;
    };
    // Solves the net for the initial gaps of nodes and writes the net's computed gaps into
    // nodes, as the model's solve writes them. Reads nothing but what prepare took, so copies
    // run on several threads at once; the caller keeps the solvers' own threads at 1 there.
    Outcome solve(nyComplexNodeTable& nodes) const;

private:
    const nyQuadraticProblem* m_primal = nullptr;
    const nyQuadraticProblem* m_dual = nullptr;
    std::vector<double> m_linear;
    std::vector<double> m_rhs;
    nyDenseMatrix m_chol;
    nyDenseMatrix m_ichol;
    QVector<QPair<qint32, qint32>> m_rhsSources;
    QVector<nyQuadraticProblemSet::GapTerm> m_gapTerms;
    // The solvers' thread count the model's solve logs.
    int m_solverThreads = 1;
};
