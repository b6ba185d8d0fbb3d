#pragma once

#include <QVector>

// Stand-in for the monitor-point family: only what the scene needs to own and release a list of
// points. The monitor-point subsystem replaces this file.
class nyMonitorPointBase
{
public:
    virtual ~nyMonitorPointBase();
};

// Deletes every monitor point of the list and leaves it empty.
void deleteMonitorPoints(QVector<nyMonitorPointBase*>& points);
