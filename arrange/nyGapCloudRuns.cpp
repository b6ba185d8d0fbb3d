#include "scene/nyNetScene.h"

// Stand-ins until the batch tests over gap clouds are built: they verify nothing and report
// that nothing was verified.

bool nyNetScene::verifyGapArrangement(const QString&, bool)
{
    return false;
}

bool nyNetScene::verifyGapArrangementByOrder(const QString&)
{
    return false;
}
