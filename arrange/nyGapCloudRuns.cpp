#include "scene/nyNetScene.h"

// Stand-ins until the batch tests over gap clouds are built: they verify nothing and report
// that nothing was verified, and take no screenshots.

void nyNetScene::calculateForcesForGapCloud(void (*)(int, int), const QString&, const QString&,
                                            float)
{
}

void nyNetScene::saveScreenshotsForGapFolder(const QString&) {}
