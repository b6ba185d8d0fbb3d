#pragma once

#include "solvers/nyAbstractPreconditioner.h"

#include <vector>

// Preconditioned conjugate gradients for a symmetric positive definite system A x = b of order
// n, improving the x it is given. The matrix is passed as its packed lower triangle: row i at
// position i(i+1)/2 holds A(i, 0..i).
class nyPcgSolver
{
public:
    // tolerance: threshold on p^T A p; relativeTolerance: threshold on the largest step
    // relative to the largest |x_i|. The preconditioner is not owned.
    nyPcgSolver(int n, double tolerance, double relativeTolerance,
                nyAbstractPreconditioner* preconditioner);

    // Improves x in place; afterwards iterations holds the number of completed direction
    // updates. Stops on pAp < tolerance with a small relative step, on a breakdown
    // (|pAp| or |rz| below 1e-15) or after max(3n, 1000) + 1 iterations.
    void solve(const double* lower, const double* b, double* x);

    // y = A x from the packed lower triangle (the full symmetric product).
    static void symmetricProduct(int n, const double* lower, const double* x, double* y);

    int n = 0;
    int iteration = 0; // running counter of the current solve
    nyAbstractPreconditioner* preconditioner = nullptr;
    double tolerance = 0.0;         // changed by the owner between solves
    double relativeTolerance = 0.0; // changed by the owner between solves
    int iterations = 0;             // iterations of the last solve

private:
    std::vector<double> m_r;
    std::vector<double> m_p;
    std::vector<double> m_z;
    std::vector<double> m_ap;
};
