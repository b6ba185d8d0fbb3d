#pragma once

#include <cstddef>
#include <vector>

// Bending stiffness of a thin flat plate (Kirchhoff theory) on a square grid of nodes, one
// transverse displacement w per node, by finite differences of the bending energy:
//
//   U = D/2 sum over nodes of h^2 [(1 - nu)(kxx^2 + kyy^2) + nu (kxx + kyy)^2]
//     + D/2 sum over cells of h^2 2 (1 - nu) kxy^2
//
// with kxx = (w[i-1,j] - 2 w[i,j] + w[i+1,j]) / h^2 (and kyy alike) at every node that has
// both neighbours, and kxy = (w[i+1,j+1] - w[i+1,j] - w[i,j+1] + w[i,j]) / h^2 per cell. At a
// node with only one of kxx, kyy (a free edge) the term is D/2 h^2 (1 - nu^2) k^2, the energy
// of a free edge where the other moment vanishes. Every term is a square, so K is symmetric
// and positive semi-definite; clamping two lines of nodes (w = 0 on both, which also holds the
// slope midway between them, where the clamped edge then lies) removes the rigid motions. Nodes
// on the edges of the grid carry half their area (trapezoidal rule).
//
// Units are the caller's: with mm and N/mm^2 the stiffness is in N/mm.
class nyPlateStiffness
{
public:
    // A plate of columns x rows nodes, spacing apart (mm), of flexural rigidity D (N mm)
    // and Poisson's ratio nu. Node (c, r) lies at (c * spacing, r * spacing).
    nyPlateStiffness(int columns, int rows, double spacing, double rigidity, double poisson);

    // D = E t^3 / (12 (1 - nu^2)) of a plate of thickness t and Young's modulus E.
    static double flexuralRigidity(double youngModulus, double thickness, double poisson);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int nodeCount() const { return m_columns * m_rows; }
    // Node number of (c, r): r * columns + c.
    int node(int column, int row) const { return row * m_columns + column; }

    // Holds nodes at w = 0 (a jig). Out-of-range lines or nodes are ignored.
    void clampNode(int column, int row);
    void clampColumn(int column);
    void clampRow(int row);
    bool isClamped(int node) const { return m_clamped[static_cast<size_t>(node)]; }

    // The full stiffness over all nodes (nodeCount^2, row-major), clamping not applied.
    std::vector<double> fullStiffness() const;

    // The stiffness condensed onto the given nodes (in their order), every other node that is
    // not clamped eliminated statically: K_mm - K_ms K_ss^-1 K_sm. Row-major, masters^2
    // values. Empty when a master is clamped, repeated or out of range, or when the plate is
    // not held (the eliminated part is singular).
    std::vector<double> condensed(const std::vector<int>& masters) const;

    // Deflection of every node under nodal loads (one per node, loads at clamped nodes are
    // taken by the jig): 0 at clamped nodes. Empty when the plate is not held or the load
    // vector has the wrong length.
    std::vector<double> deflection(const std::vector<double>& loads) const;

private:
    // Adds weight * b b^T to K, b given by (node, coefficient) pairs.
    void addSquare(std::vector<double>& K, const int* nodes, const double* coefficients, int count,
                   double weight) const;

    int m_columns;
    int m_rows;
    double m_spacing;
    double m_rigidity;
    double m_poisson;
    std::vector<bool> m_clamped;
};

// Dense symmetric positive definite helpers on row-major n x n arrays.
namespace nyDenseSpd {
// In-place lower Cholesky factor A = L L^T, skipping the leading zeros of each row (a skyline
// profile: grid orderings make it cheap). False when A is not positive definite.
bool factor(std::vector<double>& a, int n);
// Solves L L^T x = b in place for m right-hand sides stored as the columns of b (n x m,
// row-major), with the factor of factor().
void solve(const std::vector<double>& l, int n, std::vector<double>& b, int m);
} // namespace nyDenseSpd
