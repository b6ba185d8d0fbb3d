#include "arrange/nyArrangeTask.h"
#include "scene/nyNetScene.h"

// Stand-ins until the geodesic arrangements are built: they change nothing and answer as a
// cancelled parameter dialog does, so that no fastener is installed and no misleading box is
// shown.

int arrangeGeodesicByNumber(nyNetScene*, nyArrangeTask&, QVector<qint32>& chosenHoles)
{
    chosenHoles.clear();
    return ARRANGE_CANCELLED;
}

int arrangeGeodesicByNumber2(nyNetScene*, nyArrangeTask&, QVector<qint32>& chosenHoles)
{
    chosenHoles.clear();
    return ARRANGE_CANCELLED;
}
