#pragma once

// Stand-in for the projector of named points onto the finite-element model: only what the
// project model needs to own one. The finite-element subsystem replaces this file.
class nyPointProjector
{
public:
    virtual ~nyPointProjector();
};
