// The project model's monitor points: the points of the current net, their values after a
// computation and the report.

#include "scene/nyNetScene.h"

#include "nets/nyCalcNet.h"

int nyNetScene::loadMonitorPoints(int netIndex)
{
    const QVector<QString> files = QVector<QString>::fromList(m_project.monitorMatrices);
    const int result = ::loadNetMonitorPoints(m_monitorPoints, netIndex, m_project.netCount, files);
    if (result != 0)
        return result;
    createMonitorLabels();
    return 0;
}

void nyNetScene::computeMonitorValues(const nyCalcNet& net)
{
    ::computeMonitorValues(m_monitorPoints, net, *this);
}

bool nyNetScene::writeMonitorReport(const QString& fileName) const
{
    const nyMonitorQuantityFilter checked = m_monitorQuantityChecked;
    return ::writeMonitorReport(m_monitorPoints, fileName, [&checked](int type, int component) {
        return !checked || checked(type, component);
    });
}
