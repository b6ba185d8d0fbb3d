#include "scene/nyNetScene.h"

int nyNetScene::loadContactModel()
{
    return 0;
}
