#pragma once

#include "solvers/nyDenseMatrix.h"
#include "solvers/nyGpmBitSet.h"

#include <vector>

// The step of the gradient projection method on its free variables: solves A_FF y = g_F for the
// free set F (the variables not in the working active set J), first inexactly by Jacobi-scaled
// conjugate gradients, later exactly from a packed Cholesky factor of A_FF that is brought from
// one free set to the next by plane rotations instead of being refactorised.
//
// Every array is sized for all m variables when the object is made, so no call allocates.
class nyFreeSetFactor
{
public:
    // m variables of the box matrix A (m x m, row-major, symmetric positive definite; not owned).
    nyFreeSetFactor(int m, const nyDenseMatrix* A);

    // The direction d with d_J = 0 and d_F = A_FF^-1 g_F for the projected gradient g.
    // Unless keep, the reduced system is rebuilt from J first (with keep the previous one is
    // used again). With cgTolerance != 0 the reduced system is solved by solveCg (continued from
    // the previous call when keep) and its iteration count is returned. With cgTolerance = 0 it
    // is solved exactly: by update when changed is given (the variables whose membership of J
    // differs from the factor's), else by a full factorize; the result is then 0.
    int solve(const double* projectedGradient, const nyGpmBitSet& J, const nyGpmBitSet* changed,
              double* direction, double cgTolerance, bool keep);

    // Factorises reduced (order freeCount) into the packed factor: for every pivot a,
    // L_aa = sqrt(R_aa - sum_(i<a) L_ai^2), then in parallel over the rows below,
    // L_ia = (R_ia - sum_(j<a) L_ij L_aj) / L_aa. A non-positive pivot gives NaN, not reported.
    void factorize();

    // Brings the factor from the previous free set to the one of J: every variable of changed
    // that is now in J is removed (rows move up, rotations restore the triangle), every one
    // that is now free is inserted at its place (new row by forward substitution, new column
    // from the full matrix, the trailing triangle downdated by hyperbolic rotations). Falls
    // back to factorize when the factor does not hold the free set that changed implies.
    void update(const nyGpmBitSet& J, const nyGpmBitSet& changed);

    // Conjugate gradients on the reduced system with symmetric Jacobi scaling, while the
    // squared norm of the scaled residual is above tolerance and for at most freeCount / 3
    // iterations. keep continues the previous iteration. Returns the iterations counted (the
    // one refused by the cap included); the solution is left in the iterate.
    int solveCg(double tolerance, bool keep);

    // Entry (r, j), j <= r, of the packed factor.
    double factorAt(int r, int j) const { return factor[size_t(nyDenseMatrix::packedIndex(r, j))]; }

    int size = 0;                          // m
    const nyDenseMatrix* matrix = nullptr; // the box matrix A, not owned
    nyDenseMatrix reduced;                 // A restricted to the free variables, increasing order
    std::vector<double> reducedGradient;   // the projected gradient on the free variables
    int freeCount = 0;                     // free variables at the last rebuild
    int factorCount = 0;                   // free variables that the packed factor holds
    std::vector<double> factor;            // packed lower-triangular factor of reduced

private:
    // Solves L L' y = reducedGradient into the iterate.
    void substitute();
    // Removes row and column p of the k-row factor and restores the triangle.
    void removeRow(int p, int k);
    // Inserts variable v as row and column p of the k-row factor.
    void insertRow(int p, int k, int v);
    double& L(int r, int j) { return factor[size_t(nyDenseMatrix::packedIndex(r, j))]; }

    // Conjugate-gradient state, kept between calls so that the iteration can be resumed.
    double m_rho = 0.0;
    std::vector<double> m_residual;
    std::vector<double> m_direction;
    std::vector<double> m_product;
    std::vector<double> m_scale;
    std::vector<double> m_iterate;
    // Work arrays: a scaled direction, the rotated column, the variable of every factor row.
    std::vector<double> m_work;
    std::vector<double> m_column;
    std::vector<int> m_rowVariable;
};
