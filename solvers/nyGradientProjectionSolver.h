#pragma once

#include "solvers/nyDenseMatrix.h"
#include "solvers/nyNodePair.h"
#include "solvers/nySparseSymMatrix.h"

#include <vector>

class nyQuadraticProblem;

// How the gradient projection method recasts a contact problem as a box-constrained one.
enum nyGpmForm {
    // One variable per constraint (the dual and relative forms, and a primal problem whose
    // every constraint names one variable of its own): z_i is the variable of constraint i.
    nyGPM_ONE_PER_CONSTRAINT,
    // Two parts joined pairwise: every constraint joins its own node of part 0 (numbered
    // 0..cnum-1) with its own node of part 1 (cnum..2cnum-1), all the same way round.
    nyGPM_TWO_PARTS,
    // General: z = Tx, T the constraint incidence rows completed by unit rows to an invertible
    // matrix.
    nyGPM_GENERAL,
    // None of these applies (a constraint without a first node, a node that is the first of two
    // constraints, a cycle of constraints, node indices out of range, or Hessian blocks that
    // are missing or do not fit): the problem is not solved and its status says so.
    nyGPM_UNSUPPORTED
};

// The form that the problem's first m_constraintCount pairs allow, tried in the order above.
nyGpmForm gpmBoxForm(const nyQuadraticProblem& problem, const std::vector<nyNodePair>& pairs);

// The gradient projection method on one contact problem (primal, relative or dual form). One
// object serves one solve: the driver sets problem and calls solve, which recasts the problem as
// a box-constrained programme, runs solveBoundConstrainedQp, and leaves the solution, the active
// set, the multipliers and the status in the problem and its result line in the log.
class nyGradientProjectionSolver
{
public:
    nyGradientProjectionSolver() = default;
    ~nyGradientProjectionSolver();
    nyGradientProjectionSolver(const nyGradientProjectionSolver&) = delete;
    nyGradientProjectionSolver& operator=(const nyGradientProjectionSolver&) = delete;

    // Solves problem. primal and dual are the net's primal and dual problems (the dual supplies
    // the flexibility that turns multipliers into primal displacements); pairs and rhs are the
    // constraints of problem, primalPairs and primalRhs those of the primal problem, each with
    // m_constraintCount + extraCount entries: the extraCount behind the ordinary ones are the
    // reverse constraints of two-sided contacts. Status 4 when the method did not converge.
    void solve(nyQuadraticProblem* primal, nyQuadraticProblem* dual,
               const std::vector<nyNodePair>& pairs, const std::vector<nyNodePair>& primalPairs,
               const std::vector<double>& rhs, const std::vector<double>& primalRhs,
               int extraCount);

    nyQuadraticProblem* problem = nullptr; // the problem solved, not owned
    std::vector<nyDenseMatrix*> matrices;  // the box matrix (two blocks in the two-part form)
    std::vector<double> linear;            // b
    std::vector<double> variables;         // z
    std::vector<double> lower;             // l
    std::vector<double> upper;             // u: +1e300 unless a reverse constraint bounds it
    std::vector<double> kinkWeights;       // w of the one-variable form: -1 unless two-sided
    nySparseSymMatrix inverseColumns;      // general form: the columns of T^-1

private:
    void buildMatrix(const std::vector<nyNodePair>& pairs);
    void buildLinearTerm(const std::vector<nyNodePair>& pairs, const std::vector<double>& rhs);
    bool runCore(std::vector<int>& active);
    void storeSolution();
    void deleteMatrices();

    nyGpmForm m_form = nyGPM_UNSUPPORTED;
    // One-variable form: the node of every variable and its sign (-1 when the variable is the
    // negated displacement of the second node). Two-part form: the part-0 nodes followed by
    // the part-1 nodes, and the common sign in m_sign.
    std::vector<int> m_nodes;
    std::vector<double> m_signs;
    double m_sign = 1.0;
};

// The gradient projection driver: solves T (the primal problem P, the relative problem R or the
// dual problem D of one net) with P and D at hand; extraCount reverse constraints follow the
// ordinary ones in the pair and right-hand-side lists.
void solveWithGpm(nyQuadraticProblem* T, nyQuadraticProblem* P, nyQuadraticProblem* D,
                  const std::vector<nyNodePair>& pairs, const std::vector<nyNodePair>& primalPairs,
                  const std::vector<double>& rhs, const std::vector<double>& primalRhs,
                  int extraCount);
