#pragma once

#include <QVector>

class QTreeWidgetItem;

// One check-box entry of the workspace's Monitor tab: which result components of a monitor-
// point type the monitor report writes. A vector quantity covers three components.
struct nyMonitorQuantity
{
    int type = 0;
    int count = 1;
    int components[3] = {0, 0, 0};
    // The entry's check-box item; null when none. The Monitor tree owns it once added.
    QTreeWidgetItem* item = nullptr;

    // Deletes the old item, if any, and creates a new unchecked one without a parent: text the
    // name of the first component (a vector entry's cut before its last blank).
    void createItem();
};

// Per monitor-point type (0 to 5), the entries in the order of the Monitor tab.
extern QVector<nyMonitorQuantity*> monitorQuantities[6];

// Fills the six lists and creates every entry's item.
void buildMonitorQuantities();
// Forgets every entry's item (its tree has deleted it).
void forgetMonitorQuantities();
// The entry of a type whose component list holds the component; -1 for a type or component
// out of range, or before the lists are built.
int monitorQuantityEntry(int type, int component);
// Whether the report writes a component of a type: its entry's item is checked. False out of
// range and while the entries have no items (before the Monitor tab is filled, after clearing).
bool isMonitorQuantityChecked(int type, int component);
