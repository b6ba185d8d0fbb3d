/*
 * Builds the Monitor tab's check-box entries from per-type record tables and exposes them through
 * the monitorQuantities pointer lists. buildMonitorQuantities fills those lists and gives each
 * entry a fresh item. forgetMonitorQuantities drops the item pointers after their tree has deleted
 * the items. The lookups map a type and component to an entry and read its check state. The
 * pointers remain valid because each record vector is filled only once and never grows afterwards.
 */
#include "ui/nyMonitorQuantities.h"

#include "nets/nyMonitorPointBase.h"

#include <QTreeWidgetItem>

#include <vector>

QVector<nyMonitorQuantity*> monitorQuantities[6];

namespace {

// The entries themselves, built once: per type, one per component, except the three-component
// axis entries of the solid type.
std::vector<nyMonitorQuantity>& records(int type)
{
    static std::vector<nyMonitorQuantity> table[monitorPointTypeCount];
    std::vector<nyMonitorQuantity>& list = table[type];
    if (!list.empty())
        return list;
    const int n = monitorPointComponentCount(type);
    // c advances by each entry's count. For MP_3D, c = 9 makes one entry for 9, 10 and 11, then 12
    // to 14 and 15 to 17; c = 18 is single again.
    for (int c = 0; c < n;) {
        nyMonitorQuantity q;
        q.type = type;
        // The principal axes of stress (9 to 17) and strain (29 to 37) of a solid element.
        const bool axis = type == MP_3D && ((c >= 9 && c < 18) || (c >= 29 && c < 38));
        q.count = axis ? 3 : 1;
        for (int k = 0; k < q.count; ++k)
            q.components[k] = c + k;
        c += q.count;
        list.push_back(q);
    }
    return list;
}

} // namespace

// The old item must not already have been deleted by its tree; forgetMonitorQuantities nulls it so
// that this delete does not free it a second time.
void nyMonitorQuantity::createItem()
{
    delete item;
    QString text = monitorPointComponentName(type, components[0]);
    if (count > 1)
        text = text.left(text.lastIndexOf(' '));
    item = new QTreeWidgetItem(QStringList(text));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(0, Qt::Unchecked);
}

// Each list is cleared first, so a repeated call does not duplicate entries; the same records get
// new items.
void buildMonitorQuantities()
{
    for (int t = 0; t < monitorPointTypeCount; ++t) {
        monitorQuantities[t].clear();
        for (nyMonitorQuantity& q : records(t)) {
            monitorQuantities[t].append(&q);
            q.createItem();
        }
    }
}

// Only forgets the pointers; nothing is deleted here.
void forgetMonitorQuantities()
{
    for (QVector<nyMonitorQuantity*>& list : monitorQuantities)
        for (nyMonitorQuantity* q : list)
            q->item = nullptr;
}

// Linear scan; the first entry that holds the component wins.
int monitorQuantityEntry(int type, int component)
{
    if (type < 0 || type >= monitorPointTypeCount)
        return -1;
    const QVector<nyMonitorQuantity*>& list = monitorQuantities[type];
    for (int e = 0; e < list.size(); ++e)
        for (int k = 0; k < list[e]->count; ++k)
            if (list[e]->components[k] == component)
                return e;
    return -1;
}

// An entry with no item reads as unchecked.
bool isMonitorQuantityChecked(int type, int component)
{
    const int e = monitorQuantityEntry(type, component);
    if (e < 0)
        return false;
    const QTreeWidgetItem* item = monitorQuantities[type][e]->item;
    return item && item->checkState(0) == Qt::Checked;
}
