#include "ui/nyWinWork.h"

// The fill operations and the item slots of the Geometry, Monitor, InitGap and best-fit trees
// come with those trees' own changes. Until then a fill leaves its tree as it is and the item
// slots do nothing.

void nyWinWork::fillGeometryTree() {}
void nyWinWork::updateMonitorValues() {}
void nyWinWork::toggleMonitorChecks() {}
void nyWinWork::fillInitGapTree() {}
void nyWinWork::fillBestFitTree() {}
void nyWinWork::forgetMonitorQuantityItems() {}
void nyWinWork::onItemChangedGeometry(QTreeWidgetItem*, int) {}
void nyWinWork::onItemChangedMonitor(QTreeWidgetItem*, int) {}
void nyWinWork::onItemChangedBestFit(QTreeWidgetItem*, int) {}
void nyWinWork::onItemClickBestFit(QTreeWidgetItem*, int) {}
void nyWinWork::onItemClickInitGap(QTreeWidgetItem*, int) {}
void nyWinWork::onItemChangedInitGap(QTreeWidgetItem*, int) {}
void nyWinWork::onClickMonitor(QTreeWidgetItem*, int) {}
