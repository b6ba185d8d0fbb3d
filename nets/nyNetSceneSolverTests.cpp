// What the solver test asks of the project model: the fixture sets it installs.

#include "scene/nyNetScene.h"

#include "scene/nyOperationStage.h"

bool nyNetScene::netReplaceStageFixtures(const QString& path)
{
    nyOperationStage* stage = m_stages.value(m_currentStage, nullptr);
    if (!stage)
        return false;
    stage->clearFixtures();
    // The holes still point at the fixtures just deleted; they must let go of them before the
    // reader looks at what each hole holds.
    attachStageFixturesToHoles();
    const bool ok = loadInstalledFixtures(path);
    // Also after a failed read: the fixtures read before the failure are in the stage, and
    // the holes must name exactly those.
    attachStageFixturesToHoles();
    // The stage changed, so the results shown no longer match it.
    markModelChanged(true);
    return ok;
}
