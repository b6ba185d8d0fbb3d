#pragma once

#include "solvers/nyDenseMatrix.h"
#include "solvers/nyNodePair.h"

#include <QString>

#include <vector>

// The contact problem of one computation net as a convex quadratic programme, with what its
// solvers need and leave behind.
//
// Primal form: minimise 1/2 x'Kx + f'x subject to x_a - x_b >= c_i for every constraint i with
// node pair (a, b) (a side of -1 left out); K is block-diagonal with one dense block per part.
// Dual form: the variables are the negated contact forces mu = -lambda of the pairs, Hessian
// Q = B C B' (C = K^-1), constraints -mu_i >= 0. Relative form: the variables are the relative
// displacements u = Bx, Hessian Kr = Q^-1 held as two matrices whose sum is Kr, constraints
// u_i >= c_i.
//
// The factors are cached in files of the data folder's "calc_tmp" folder; a cached file is used
// only when its header and size fit the problem, otherwise it is rebuilt.
class nyQuadraticProblem
{
public:
    // Every container empty, no factors, net index -1, all counts, flags and the status 0.
    nyQuadraticProblem();
    // Deletes the Hessian blocks, both factors, and the flexibility blocks unless this is the
    // relative form (which borrows the dual form's).
    virtual ~nyQuadraticProblem();

    nyQuadraticProblem(const nyQuadraticProblem&) = delete;
    nyQuadraticProblem& operator=(const nyQuadraticProblem&) = delete;

    // --- Cache folder and file names ---

    // The solver cache folder: the data folder + "/calc_tmp" (no trailing "/"); without a data
    // folder the current folder's "calc_tmp". With create true the folder is made when it is
    // missing.
    static QString cacheFolder(bool create);
    // The net tag of cache file names: the net index followed by "_" (2-D) or "_3D_" (3-D).
    static QString netTag(int netIndex, bool threeD);
    // A cache file path: the cache folder + "/" + role word (e.g. "_init_chol_") + net tag.
    static QString cacheFilePath(const QString& role, int netIndex, bool threeD);
    // The primal problem's m_matrixPath: the cache folder + "/", and "3D_" for a 3-D problem.
    static QString matrixPathPrefix(bool threeD);

    // --- Constraints and factors ---

    // Position of the first constraint (below m_constraintCount) whose pair is exactly (a, b);
    // -1 when there is none.
    int constraintIndex(int a, int b) const;

    // Factorises the Hessian blocks into m_chol, inverts the factor into m_ichol, logs the
    // timings, saves both factors to the paths and stores the paths. Returns 0, or 108 when a
    // block is not positive definite: then nothing is saved and any old files at the two paths
    // are removed, so that no cache of a failed factorisation remains.
    int buildFactors(const QString& cholPath, const QString& icholPath);
    // Replaces both factors by the cached files m_cholPath and m_icholPath. A file that is
    // missing or whose header or size does not fit the problem is not used: the factors are
    // then rebuilt from the Hessian blocks into the same paths when the blocks are present.
    // Returns true when both factors are valid afterwards.
    bool loadFactors();
    // True when the packed factor's pivots are ones the factorisation accepts for this
    // problem's Hessian blocks (true when the blocks are not at hand).
    bool cachedPivotsAccepted(const nyDenseMatrix& chol) const;
    // Stores both paths, then loadFactors(). Returns its result.
    bool setFactorFiles(const QString& cholPath, const QString& icholPath);

    // Writes the warm-start state: both factors, the active indices (int32 count, then the
    // indices) and the active multipliers (float64 each). An empty name stands for the stored
    // path; a non-empty name replaces it. Returns false when a file could not be written.
    // The files are caches: each is renamed into place only when complete, but not synced to
    // disk, as loadCurrentState refuses a set that a crash left damaged.
    bool saveCurrentState(const QString& cholName, const QString& icholName,
                          const QString& indexName, const QString& valueName);
    // Write the active-index file (int32 count, then the indices) and the active-value file
    // (one float64 per index, 0 where values has none) of a warm-start state to path, not
    // synced to disk. False when path is empty or the file could not be written.
    static bool writeActiveIndexFile(const QString& path, const std::vector<int>& indices);
    static bool writeActiveValueFile(const QString& path, const std::vector<int>& indices,
                                     const std::vector<double>& values);
    // Reads the warm-start state written by saveCurrentState. All four files must be present
    // and fit the problem (factor headers and sizes, an active count of at most n, indices in
    // range and unique, a value file of exactly one float64 per index) and hold a consistent
    // state (see warmStateConsistent); otherwise nothing is changed and the result is false,
    // so the caller starts cold.
    bool loadCurrentState(const QString& cholName, const QString& icholName,
                          const QString& indexName, const QString& valueName);
    // True when a warm-start state fits this problem's Hessian blocks and constraints as the
    // active-set method leaves it: every value finite, the inverse store G with G K G^T = I,
    // and the active triangle equal to G times the active constraints' normals (zero below
    // it). Checked with one fixed vector and the active columns, O(n^2); a problem without
    // its Hessian blocks cannot check the first two and accepts them.
    bool warmStateConsistent(const nyDenseMatrix& packed, const nyDenseMatrix& inverse,
                             const std::vector<int>& activeIndices,
                             const std::vector<double>& activeValues) const;

    // Dual or relative form: loads the Hessian (the relative form's two matrices) from
    // m_matrixPath (and m_matrixPath + "1_") and the factors. False for a primal problem, when
    // a Hessian file is missing or does not fit, or when no valid factors can be had.
    bool loadMatrices();
    // Deletes the Hessian blocks and both factors.
    void releaseMatrices();

    // Multipliers of all extraCount + m_constraintCount constraints from the active set: zero
    // except at the active indices. out is grown when shorter.
    void expandActiveSet(std::vector<double>& out, int extraCount) const;

    // The KKT error of (x, lambda) for this problem's K and f and the given constraints: the
    // largest of stationarity max|Kx + f - B'lambda|, complementarity max|s_i lambda_i| and
    // violation |min(0, min s_i)|, s_i = x_a - x_b - c_i. multipliers may be null: then
    // expandActiveSet supplies them. Not finite when any term is not finite.
    double solutionError(const std::vector<nyNodePair>& pairs, const std::vector<double>& rhs,
                         const std::vector<double>& x, const std::vector<double>* multipliers,
                         int extraCount) const;

    // --- Active-set drivers ---

    // Active-set driver of the 2-D problems, called on the problem T to solve (primal,
    // relative or dual) with the net's primal problem P and dual problem D. Works on T's
    // factors, which it leaves in the method's working state; warm starts from T's active set
    // as loadCurrentState left it. Leaves T's solution, active set and multipliers, writes P's
    // displacement and appends the thread-count and summary lines to the application log. When
    // the method fails T's status is one of the nySTATUS_ASM_ codes and "Did not converge" is
    // logged.
    void solveAsm(nyQuadraticProblem* primal, nyQuadraticProblem* dual, bool warm);
    // Driver for problems with extraCount further constraints (3-D problems, force
    // calculations): the constraints are T's pairs and right-hand sides as given (T's own
    // m_constraintCount plus extraCount of them), the KKT error is measured on P's. Method
    // nyASM runs the active-set method cold, nyGPM the gradient projection method; any other
    // method only sizes T's multipliers. threeDTag adds "3D" to the summary line.
    void solveAsmExtended(nyQuadraticProblem* primal, nyQuadraticProblem* dual, int extraCount,
                          const std::vector<nyNodePair>& pairs,
                          const std::vector<nyNodePair>& primalPairs,
                          const std::vector<double>& rhs, const std::vector<double>& primalRhs,
                          int method, bool threeDTag);

    // --- Dual and relative forms ---

    // Called on the primal problem (whose m_netIndex and m_threeD are set): creates the dual
    // problem, which takes ownership of the flexibility blocks C_j = K_j^-1. Its Hessian and
    // factors are written to its cache files unless valid ones exist; it keeps none in memory.
    nyQuadraticProblem* createDualProblem(const std::vector<nyDenseMatrix*>& flexibility);
    // Called on the primal problem: creates the relative problem, which borrows the dual
    // problem's flexibility blocks. Null when this problem is itself relative.
    nyQuadraticProblem* createRelativeProblem(nyQuadraticProblem* dual);
    // Called on the primal problem: makes sure the relative problem's Hessian and factor files
    // exist, computing the relative rigidity Q^-1 after the user agreed. True when the files
    // exist afterwards; false when declined, when this problem is relative or when the
    // inverse or the factorisation failed (no cache is left then).
    bool buildRelativeRigidity(nyQuadraticProblem* relative, nyQuadraticProblem* dual);
    // Dual or relative form: refreshes the linear term (and for the relative form the
    // right-hand sides) from the primal problem's linear term f and right-hand sides c.
    void updateLinearTerm(const std::vector<double>& f, const std::vector<double>& c);
    // Called on the dual problem: the primal displacement x = C(B'lambda - f) for the pairs
    // (extraCount + m_size of them) and their multipliers lambda.
    void primalFromMultipliers(const std::vector<nyNodePair>& pairs,
                               const std::vector<double>& lambda, const std::vector<double>& f,
                               int extraCount, std::vector<double>& x) const;

    // --- Gradient projection (defined with nyGradientProjectionSolver) ---

    // Primal or relative form, after a gradient projection solve: the multiplier of every
    // entry of m_activeIndices into m_activeValues, from the gradient g = Kx + f at m_solution.
    // Where every constraint names its own variables, the multiplier of constraint i is
    // g[a_i] (or -g[b_i] when a_i is -1); otherwise the least-squares multipliers of
    // B_act' lambda = g. pairs holds m_constraintCount + extraCount constraints.
    void multipliersFromGradient(const std::vector<nyNodePair>& pairs, int extraCount);

    // --- Solver drivers ---

    // Interior-point driver, called on the problem T to solve (primal, relative or dual) with
    // the net's primal problem P and dual problem D: leaves T's solution, multipliers and
    // status (1: a primal problem of several blocks, 3: not converged), writes P's
    // displacement and appends the thread-count and summary lines to the application log.
    void solveIpm(nyQuadraticProblem* primal, nyQuadraticProblem* dual);

    // Lemke driver, called on the problem T to solve with the net's primal problem P and dual
    // problem D. Only the dual form is accepted (status 6 otherwise, nothing solved or logged).
    // Solves the dual problem as a linear complementarity problem by Lemke's pivoting method
    // with a cap of max(2000, n + cnum) pivots, leaves T's multipliers and solution (the
    // contact forces), writes P's displacement and appends the thread-count and summary lines
    // to the application log. Status 7 and "Did not converge" when the cap is reached, a ray is
    // met or no Hessian can be had.
    void solveLm(nyQuadraticProblem* primal, nyQuadraticProblem* dual);

    // --- Fields ---

    int m_netIndex;                            // index of the computation net
    int m_blockCount;                          // number of Hessian blocks
    std::vector<int> m_blockSizes;             // size of each Hessian block
    std::vector<int> m_primalBlockSizes;       // dual/relative: the primal block sizes
    std::vector<nyDenseMatrix*> m_blocks;      // Hessian blocks (owned)
    std::vector<double> m_linear;              // linear term f
    std::vector<nyNodePair> m_pairs;           // node pair of every constraint
    std::vector<nyNodePair> m_primalPairs;     // dual/relative: the primal pairs
    std::vector<double> m_rhs;                 // right-hand side c of every constraint
    nyDenseMatrix* m_chol;                     // packed Cholesky factor L (owned), or null
    nyDenseMatrix* m_ichol;                    // inverse factor L^-1, n x n (owned), or null
    std::vector<double> m_solution;            // solution x
    std::vector<double> m_multipliers;         // one multiplier per constraint
    std::vector<double> m_activeValues;        // multipliers of the active constraints
    std::vector<int> m_activeIndices;          // constraint index of every active constraint
    int m_extraCount;                          // further constraints behind m_constraintCount
    int m_primalSize;                          // dual/relative: n of the primal problem
    int m_relative;                            // 1 for the relative form
    QString m_matrixPath;                      // primal: folder prefix; else the Hessian file
    QString m_cholPath;                        // initial packed-factor file
    QString m_icholPath;                       // initial inverse-factor file
    QString m_currentCholPath;                 // warm-start packed-factor file
    QString m_currentIcholPath;                // warm-start inverse-factor file
    QString m_activeIndexPath;                 // warm-start active-index file
    QString m_activeValuePath;                 // warm-start active-value file
    std::vector<nyDenseMatrix*> m_flexibility; // dual/relative: flexibility blocks C_j
    int m_dual;                                // 1 for the dual form
    bool m_threeD;                             // 3-D variant
    int m_size;                                // number of variables n
    int m_constraintCount;                     // number of constraints cnum
    std::vector<double> m_dualStart;           // dual: interior-point start values (cnum)
    int m_status;                              // status of the last solve (0 = no failure)

protected:
    // True when the file is a full-layout matrix file of rows x cols values.
    static bool fullFileFits(const QString& path, int rows, int cols);
    // True when the file is a packed-factor file of order n.
    static bool packedFileFits(const QString& path, int n);
    // Path of the relative form's second Hessian matrix.
    QString secondMatrixPath() const;
    // True when the two cached factor files exist and fit a problem of m_size variables.
    bool factorFilesFit(const QString& cholPath, const QString& icholPath) const;
    // Reads both factors from the paths when they fit; false (and no change) otherwise.
    bool readFactors(const QString& cholPath, const QString& icholPath);
    void deleteFactors();
};
