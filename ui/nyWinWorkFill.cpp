#include "ui/nyWinWork.h"

// The fill operations and the item slots of the Geometry, Monitor, FFE, Hole, Clamp, Probe,
// Operations, InitGap and best-fit trees come with those trees' own changes. Until then a
// fill leaves its tree as it is and the item slots do nothing.

void nyWinWork::fillGeometryTree() {}
void nyWinWork::updateMonitorValues() {}
void nyWinWork::toggleMonitorChecks() {}
void nyWinWork::fillFastenerTree() {}
void nyWinWork::fillProbeTree() {}
void nyWinWork::fillHoleTree() {}
void nyWinWork::fillStageTree() {}
void nyWinWork::fillInitGapTree() {}
void nyWinWork::fillBestFitTree() {}
void nyWinWork::forgetMonitorQuantityItems() {}
void nyWinWork::handleItemClick(QTreeWidgetItem*, int) {}
void nyWinWork::handleFastenerRightClick(QTreeWidgetItem*, int) {}
void nyWinWork::onItemChangedFastener(QTreeWidgetItem*, QTreeWidgetItem*) {}
void nyWinWork::onItemChangedGeometry(QTreeWidgetItem*, int) {}
void nyWinWork::onItemChangedMonitor(QTreeWidgetItem*, int) {}
void nyWinWork::onItemChangedBestFit(QTreeWidgetItem*, int) {}
void nyWinWork::onItemClickBestFit(QTreeWidgetItem*, int) {}
void nyWinWork::onItemClickInitGap(QTreeWidgetItem*, int) {}
void nyWinWork::onItemChangedInitGap(QTreeWidgetItem*, int) {}
void nyWinWork::onItemClickOperations(QTreeWidgetItem*, int) {}
void nyWinWork::onClickMonitor(QTreeWidgetItem*, int) {}
