#pragma once

#include "solvers/nyAbstractPreconditioner.h"
#include "solvers/nyNodePair.h"

#include <QString>
#include <vector>

// Preconditioner of the interior-point Newton system H = K + B^T W B: the stored Cholesky factor
// L of K with the square roots of the constraint weights added column by column. The constraint
// of rank j (constraints sorted by their first variable) places sqrt(w) at the row of its first
// variable and -sqrt(w) at the row of its second in column j; entries above the diagonal are
// dropped. Applying it is one forward and one backward triangular solve with that factor M.
class nyCholFullPreconditioner : public nyAbstractPreconditioner
{
public:
    enum Kind { IDENTITY, CHOL_FULL };

    // n: order; m: constraint count; pairs: m pairs normalised to (first, second or -1);
    // factorPath: the packed factor file of K. Starts as IDENTITY.
    nyCholFullPreconditioner(int n, int m, const nyNodePair* pairs, const QString& factorPath);
    ~nyCholFullPreconditioner() override = default;

    // IDENTITY: z = r. CHOL_FULL: reads the factor of K from the file and sorts the constraints.
    // Returns false (and stays IDENTITY) when the file cannot be opened or does not hold a
    // packed factor of order n.
    bool setup(Kind kind);
    // CHOL_FULL with the factor given in memory: the packed lower triangle of L, row i at
    // i(i+1)/2 (the layout of a packed factor file); for callers whose file is unusable.
    void setupFromFactor(const double* packedLower);
    // The current kind.
    Kind kind() const { return m_kind; }
    // The constraint indices in rank order (ascending first variable, stable).
    const std::vector<int>& order() const { return m_order; }

    // New weights w (m values, not negative) for CHOL_FULL; other kinds ignore them.
    void updateWeights(const double* w);

    void setShift(double shift) override { m_shift = shift; }
    void apply(const double* r, double* z) override;

private:
    void buildOrder();
    // Diagonal of M at row i.
    double diagonal(int i, double sigma) const;

    int m_n = 0;
    int m_m = 0;
    double m_shift = 1.0;
    Kind m_kind = IDENTITY;
    QString m_factorPath;
    std::vector<nyNodePair> m_pairs;
    std::vector<double> m_factor; // packed lower triangle of L, row i at i(i+1)/2
    std::vector<int> m_order;
    // Per rank j < min(m, n): the rows of the constraint's two coefficients (-1 for none) and
    // the coefficients themselves, sqrt(w) and -sqrt(w).
    std::vector<int> m_rankFirst;
    std::vector<int> m_rankSecond;
    std::vector<double> m_coef; // 2 per constraint: (c_j0, c_j1), indexed by constraint
    std::vector<double> m_y;    // forward-solve work space
};
