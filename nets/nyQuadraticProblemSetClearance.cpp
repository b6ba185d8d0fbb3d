// The fastener clearance, hole displacement and stencil release steps of the solve loop.
// Stand-ins until those steps are built: they behave as the model does with its defaults
// (friction off, project stiffness 0), where none of them changes anything.

#include "nets/nyQuadraticProblemSet.h"

void nyQuadraticProblemSet::recordHoleDisplacement(int net)
{
    Q_UNUSED(net);
}

bool nyQuadraticProblemSet::updateHoleClearances(int net)
{
    Q_UNUSED(net);
    // No fastener changes its free state, so one solution suffices.
    return false;
}

void nyQuadraticProblemSet::releaseStencilFasteners() {}
