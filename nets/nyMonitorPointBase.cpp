#include "nets/nyMonitorPointBase.h"

nyMonitorPointBase::~nyMonitorPointBase() = default;

void deleteMonitorPoints(QVector<nyMonitorPointBase*>& points)
{
    qDeleteAll(points);
    points.clear();
}
