#include "arrange/nyArrangeTask.h"
#include "scene/nyNetScene.h"

// Stand-ins until the rearrangement of installed fasteners is built: they change nothing and
// answer as a cancelled parameter dialog does, so that no fastener is installed and no
// misleading box is shown.

int nyNetScene::rearrangeByNumber(nyArrangeTask&, QVector<qint32>& chosenHoles, bool)
{
    chosenHoles.clear();
    return ARRANGE_CANCELLED;
}

int nyNetScene::rearrangeByGap(nyArrangeTask&, QVector<qint32>& chosenHoles, bool)
{
    chosenHoles.clear();
    return ARRANGE_CANCELLED;
}
