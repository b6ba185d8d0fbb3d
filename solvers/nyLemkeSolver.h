#pragma once

#include "solvers/nyDenseMatrix.h"

#include <vector>

// Kind of a variable of Lemke's tableau.
enum nyLemkeVariableKind {
    LEMKE_W = 1,         // slack w_i of row i (a gap)
    LEMKE_Z = 2,         // variable z_i (a contact force)
    LEMKE_ARTIFICIAL = 3 // the artificial variable z0
};

// One variable of the tableau: its kind and index (0 for z0).
struct nyLemkeVariable
{
    nyLemkeVariableKind kind = LEMKE_W;
    int index = 0;
};

// The last basis exchange: the variable that left the basis and the one that enters next.
struct nyLemkeExchange
{
    nyLemkeVariable left;
    nyLemkeVariable entering;
};

// Lemke's complementary pivoting method for the linear complementarity problem
//   w = M z + q,  w >= 0,  z >= 0,  w'z = 0
// of a dual contact problem: M = Q = B C B' (its Hessian) and q = -(its linear term), so z are
// the contact forces and w the gaps. The starting tableau is w - M z - e z0 = q; the method
// keeps the inverse of the current basis explicitly, so every pivot costs O(N^2) and the state
// three N x N matrices: meant for small nets. One object serves one solve.
class nyLemkeSolver
{
public:
    // The state of a problem of order N with forceCount multipliers: M made from the lower
    // triangle of every Hessian block (placed at its offset, mirrored to the upper triangle) and
    // the linear term f. valid() is false when the blocks do not cover N or are too small.
    nyLemkeSolver(int order, int forceCount, const std::vector<nyDenseMatrix*>& blocks,
                  const std::vector<int>& blockSizes, const std::vector<double>& linear);

    // True when the matrix and the linear term fit the order.
    bool valid() const { return m_valid; }

    // The pivot cap of a problem of n variables and cnum constraints: max(2000, n + cnum).
    static int pivotCap(int n, int cnum) { return n + cnum > 2000 ? n + cnum : 2000; }

    // Runs the method: initialise, start, then pivot until z0 leaves the basis, no row limits
    // the entering variable (a ray) or cap pivots were made; then reads the forces of the last
    // basis into multipliers (forceCount values, resized) and releases the state. m_failed is
    // set when the cap was reached or a ray was met.
    void solve(std::vector<double>& multipliers, int cap);

    // --- The steps of solve ---

    // q = -f, basis inverse = identity, every row holds its slack.
    void initialise();
    // Brings z0 in at the row a of the smallest q (first on ties) with the value -q_a. Returns
    // false when -q_a <= 1e-10: then z = 0 solves the problem and nothing was changed.
    bool start();
    // The variable that enters after the last exchange and its column d in the current basis:
    // z_j after w_j left (d = -W M_j), w_j after z_j left (d = W e_j). Returns false when z0
    // left: the basis is a solution.
    bool enteringColumn(std::vector<double>& d);
    // The row of the minimum ratio q_r / d_r over the rows with a positive d_r (first row on
    // ties); -1 when no entry of d is positive beyond rounding noise (a ray).
    int ratioTest(const std::vector<double>& d) const;
    // Exchanges the basic variable of row r for the entering variable with column d.
    void pivot(int r, const std::vector<double>& d);
    // The value of every z_j of the current basis (the slacks and z0 are not part of it).
    void readBasis(std::vector<double>& z) const;
    // multipliers[i] = z_i for i < forceCount.
    void storeSolution(const std::vector<double>& z, std::vector<double>& multipliers) const;
    // Frees every array of the state.
    void release();

    // --- State ---

    int m_order = 0;                      // N
    int m_forceCount = 0;                 // number of multipliers
    std::vector<double> m_matrix;         // M, N x N row-major (symmetric)
    std::vector<double> m_linear;         // f, N
    std::vector<double> m_q;              // right-hand side of the tableau, N
    std::vector<double> m_basisInverse;   // W, inverse of the current basis, N x N row-major
    std::vector<nyLemkeVariable> m_basis; // basic variable of every row
    nyLemkeExchange m_lastLeft;           // last exchange and the next entering variable
    bool m_failed = false;                // the cap was reached or a ray was met
    bool m_ray = false;                   // the ratio test found no positive entry
    int m_steps = 0;                      // pivots made after z0 entered
    int m_activeCount = 0;                // multipliers above the activity threshold

private:
    bool m_valid = false;
};
