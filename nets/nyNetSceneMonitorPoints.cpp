// The project model's monitor points: the points of the current net, their values after a
// computation and the report.

#include "scene/nyNetScene.h"

#include "core/nyAppServices.h"
#include "nets/nyCalcNet.h"

#include <QLabel>

int nyNetScene::loadMonitorPoints(int netIndex)
{
    const QVector<QString> files = QVector<QString>::fromList(m_project.monitorMatrices);
    const int result = ::loadNetMonitorPoints(m_monitorPoints, netIndex, m_project.netCount, files);
    if (result != 0)
        return result;
    createMonitorLabels();
    return 0;
}

void nyNetScene::netReloadMonitorPoints(int netIndex)
{
    deleteMonitorPoints(m_monitorPoints);
    // One value label per point: the labels of the points gone go with them.
    for (const QPointer<QLabel>& label : qAsConst(m_monitorLabels))
        delete label.data();
    m_monitorLabels.clear();
    loadMonitorPoints(netIndex);
    // The Monitor tree lists the points of the current net.
    nyAppServices::instance().refreshTree(QStringLiteral("fillGeometryTree"));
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
