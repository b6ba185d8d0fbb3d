#pragma once

#include "solvers/nyCholFullPreconditioner.h"
#include "solvers/nyDenseMatrix.h"
#include "solvers/nyPcgSolver.h"

#include <QString>
#include <memory>
#include <vector>

// How the interior-point method chooses its start point.
enum nyIpmStartKind {
    ALL_GAPS = 0,   // dual form: every slack positive and every multiplier above 1e-10
    INFEASIBLE2 = 3 // primal form: all slacks and multipliers equal to one scaled value
};

// The name of a start kind as the driver logs it ("ALL_GAPS", "INFEASIBLE2").
const char* ipmStartKindName(nyIpmStartKind kind);

// Primal-dual interior-point method with Mehrotra's predictor-corrector step for the contact
// programme  min 1/2 x^T K x + f^T x  subject to  x_a - x_b >= c  for every constraint (a, b),
// with K symmetric positive definite and block-diagonal. Each Newton system
// H dx = rhs, H = K + B^T W B, is solved inexactly by preconditioned conjugate gradients with the
// Cholesky preconditioner built from the stored factor of K.
//
// Conventions: a pair (-1, v) is rewritten to (v, -1) and its variable v is solved for negated
// (the dual form, whose pairs are all (-1, v), so yields the contact forces as x). With m = n
// every constraint is one-sided (its own variable); with m != n the second variable of a pair
// counts when it is not -1.
class nyInteriorPointSolver
{
public:
    // Builds the solver for the dual form or for a problem whose K is a single block. rhs: the
    // m right-hand sides c; linear: the n values of f; blocks/blockSizes: the dense diagonal
    // blocks of K (only the lower triangles are read); factorPath: the packed Cholesky factor
    // file of K (when it cannot be used, the factor is computed from the blocks instead).
    nyInteriorPointSolver(int n, int m, const nyNodePair* pairs, const double* rhs,
                          const double* linear, const std::vector<nyDenseMatrix*>& blocks,
                          const std::vector<int>& blockSizes, const QString& factorPath, bool dual);
    ~nyInteriorPointSolver();

    nyInteriorPointSolver(const nyInteriorPointSolver&) = delete;
    nyInteriorPointSolver& operator=(const nyInteriorPointSolver&) = delete;

    // True when the m pairs have one of the two structures the method is built for: m = n and
    // every constraint names one variable of its own (the dual and the relative form), or every
    // constraint names two distinct variables. Other structures (a part on a support with
    // contacts at only some of its nodes) leave the preconditioner far from the Newton matrix:
    // the iteration then crawls or ends on a wrong point.
    static bool pairsFit(int n, int m, const nyNodePair* pairs);

    // Computes the start point into x (n values) and lam (m values) and iterates until the mean
    // complementarity mu is at most tolerance; notConverged() tells whether 151 steps (or a
    // non-finite mu) ended the iteration instead, or whether the end point still violates its
    // constraints by more than sqrt(tolerance) times the largest right-hand side (at least 1)
    // or holds a value that is not finite.
    void solve(double* x, double* lam, double tolerance);
    // The threshold h of the INFEASIBLE2 start for n variables: 0.1 for 1000 <= n <= 9999,
    // 0.01 for n >= 10001, else 1.
    static double infeasibleStartThreshold(int n);
    // The start point of the current start kind into x and lam; returns mu0.
    double startPoint(double* x, double* lam);
    // out_j = (K x - f)_a for every constraint j with its first variable a, in the solver's
    // signs (for pair j = (j, -1): (K x)_j - f_j). These are the multipliers at x when every
    // constraint names one variable of its own (oneVariablePerConstraint).
    void residualMultipliers(const double* x, double* out) const;
    // Multipliers at x for any pair structure: least squares of B_S^T lam_S = K x - f over the
    // constraints S that the iterate (lam, from the last solve) holds active; 0 for the others.
    void leastSquaresMultipliers(const double* x, const double* lam, double* out) const;
    // True when every constraint names one variable and no variable carries two constraints.
    bool oneVariablePerConstraint() const;

    void setStartKind(nyIpmStartKind kind) { m_startKind = kind; }
    nyIpmStartKind startKind() const { return m_startKind; }
    bool notConverged() const { return m_notConverged; }
    // The solver's count of active constraints (0 after every iteration).
    int activeCount() const { return m_activeCount; }
    // Steps taken by the last solve.
    int steps() const { return m_steps; }
    // Largest |z_j - g_j - (B x)_j| at the end of the last solve that met its tolerance.
    double primalResidual() const { return m_primalResidual; }
    // True when the factor file could be used; false when the factor was computed in memory.
    bool factorFromFile() const { return m_factorFromFile; }
    // The pairs after normalisation.
    const std::vector<nyNodePair>& pairs() const { return m_pairs; }

private:
    void buildNewtonMatrix();
    // The n-vector y = K x.
    void productK(const double* x, double* y) const
    {
        nyPcgSolver::symmetricProduct(m_n, m_K.data(), x, y);
    }
    // (B v)_j for constraint j.
    double incidence(int j, const double* v) const
    {
        return m_second[j] >= 0 ? v[m_first[j]] - v[m_second[j]] : v[m_first[j]];
    }
    // Directions dz and dlam from dx and the largest step alpha that keeps z and lam positive.
    double directionsAndStep(const double* lam);

    bool m_dual = false;
    nyIpmStartKind m_startKind = INFEASIBLE2;
    int m_activeCount = 0;
    int m_n = 0;
    int m_m = 0;
    int m_steps = 0;
    bool m_notConverged = false;
    double m_primalResidual = 0.0;
    bool m_factorFromFile = false;
    std::vector<nyNodePair> m_pairs;
    std::vector<int> m_first;  // first variable of every constraint
    std::vector<int> m_second; // second variable, or -1 when it does not count
    std::vector<double> m_z;   // slacks
    std::vector<double> m_w;   // weights lam / z
    std::vector<double> m_f;   // q: stationarity reads K x - q - B^T lam = 0
    std::vector<double> m_g;   // negated right-hand sides
    std::vector<double> m_K;   // packed lower triangle of K
    std::vector<double> m_H;   // packed lower triangle of the Newton matrix
    std::vector<double> m_rd, m_rp, m_rc, m_dx, m_dxp, m_dz, m_dlam, m_rhs, m_work;
    std::unique_ptr<nyCholFullPreconditioner> m_preconditioner;
    std::unique_ptr<nyPcgSolver> m_pcg;
};
