// What the solve loop reads of the project model: its settings of the contact computation, and
// the per-hole records it works on.

#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

nySolveSettings nyNetScene::netSolveSettings() const
{
    nySolveSettings s;
    s.problemType = m_problemType;
    s.solverMethod = m_solverMethod;
    s.relative = m_relative;
    s.solve3d = m_threeD;
    s.refineLast = m_refineLast;
    s.friction = m_friction;
    s.recordHoleDisplacement = m_recordHoleDisplacement;
    s.fixFasteners = m_fixFasteners;
    s.fixDrills = m_fixDrills;
    s.tangentialGap = m_tangentialGap;
    s.stiffness = m_stiffness;
    s.freePart = m_freePart;
    s.computeAllNets = m_computeAllNets;
    return s;
}

void nyNetScene::netMatchHoleClearances()
{
    if (nyOperationStage* stage = m_stages.value(m_currentStage, nullptr))
        stage->matchHoleClearances();
}
