#pragma once

// A preconditioner M of a symmetric positive definite system: apply gives z = M^-1 r.
class nyAbstractPreconditioner
{
public:
    // Owners delete preconditioners through this base.
    virtual ~nyAbstractPreconditioner() = default;
    // Stores the shift that scales the factor part of M (its square root multiplies the factor).
    virtual void setShift(double shift) = 0;
    // z = M^-1 r for vectors of the system's order; r and z must not overlap.
    virtual void apply(const double* r, double* z) = 0;
};
