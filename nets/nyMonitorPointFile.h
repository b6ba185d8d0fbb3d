#pragma once

#include "nets/nyMonitorPointBase.h"

#include <QString>
#include <QVector>

#include <functional>

class nyCalcNet;
class nyNetModel;

// The monitor-point files of the nets (text, or binary when the name contains ".bnr"), the
// loading of one net's points, their values after a computation and the monitor report. The
// project model holds the list of the current net and forwards to these.

// Result of loadNetMonitorPoints when a file failed.
constexpr int monitorPointLoadFailed = 19;

// Reads the file files[index] into the list: a point named in the file is updated when the
// list has one of that name (keeping its kind), else appended as a point of the file's block.
// 0 on success; 1 when the file cannot be opened (or index names no file); 3 on any format
// error. Points created or updated before a failure stay in the list.
int readMonitorPointFile(nyMonitorPointList& points, int index, const QVector<QString>& files);

// Reads the monitor-point files of net netIndex into the list: with q = files / netCount, the
// net owns files[netIndex * q] .. files[netIndex * q + q - 1]. 0 when all were read (also
// without files); 19 at the first failing file, whose name goes to currentFileName. The caller
// creates the value labels after a result of 0.
int loadNetMonitorPoints(nyMonitorPointList& points, int netIndex, int netCount,
                         const QVector<QString>& files);

// Recomputes the values of every point from the net's nodes of the point's part: value k is
// the sum over the part's nodes i of weight(i * n + k) * s_i (n the component count, a missing
// weight 0), s_i = -10 (applied load . normal) - (contact force . normal), in single precision.
// A point without weights keeps its values.
void computeMonitorValues(nyMonitorPointList& points, const nyCalcNet& net,
                          const nyNetModel& model);

// Whether a result component (type code, component index) is ticked in the workspace.
using nyMonitorQuantityFilter = std::function<bool(int type, int component)>;

// The report line of a point: name, position with 2 decimals, and " name = value" (value as
// %e) for each ticked component, fields separated by two spaces, ending in CR LF.
QByteArray monitorReportLine(const nyMonitorPointBase& point,
                             const nyMonitorQuantityFilter& checked);
// Writes one report line per point to the file (replaced only once complete). False when the
// file cannot be written; nothing is reported.
bool writeMonitorReport(const nyMonitorPointList& points, const QString& fileName,
                        const nyMonitorQuantityFilter& checked);
