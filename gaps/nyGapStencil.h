#pragma once

// Stand-in for the initial-gap stencil of one part pair: only what the project model needs to
// own its stencils. The initial-gap subsystem replaces this file.
class nyGapStencil
{
public:
    virtual ~nyGapStencil();
};
