#include "scene/nyNetScene.h"

bool nyNetScene::saveInitialGapFiles(const QString&, const QString&)
{
    return false;
}

void nyNetScene::setStencilPointForFixture(int) {}
