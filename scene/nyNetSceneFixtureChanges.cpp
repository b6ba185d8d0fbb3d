/*
 * Scene hooks that depend on the stiffness setting: a positive one sets a stencil point for a
 * leaving fixture, and a nonzero one reports computed forces clamped at zero.
 */
#include "scene/nyNetScene.h"

#include <algorithm>

void nyNetScene::markModelChanged(bool show)
{
    setNeedsComputation(true, show);
}

void nyNetScene::fixtureLeavingStage(int i)
{
    if (m_stiffness > 0.0f)
        setStencilPointForFixture(i);
}

float nyNetScene::fixtureRangeForce(int i) const
{
    if (m_stiffness == 0.0f)
        return nyGlScene::fixtureRangeForce(i);
    return std::max(0.0f, float(computedFastenerForce(i)));
}
