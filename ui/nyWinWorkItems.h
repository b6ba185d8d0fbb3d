#pragma once

#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariant>

class nyNetScene;

// Helpers shared by the workspace's fill operations and item slots.
namespace nyWorkItems {

// Sets a flag for the life of the guard: the dock's filling flag around a fill, so that the
// item signals a fill causes are not taken for the user's clicks.
class FlagGuard
{
public:
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

// The id that the slots recognise an item by (Qt::UserRole of column 0); -1 for none.
inline int id(const QTreeWidgetItem* item)
{
    if (!item)
        return -1;
    bool ok = false;
    const int v = item->data(0, Qt::UserRole).toInt(&ok);
    return ok ? v : -1;
}

inline void setId(QTreeWidgetItem* item, int v)
{
    item->setData(0, Qt::UserRole, v);
}

// A new top-level item of tree, or child of parent, with its column-0 text and id; the flags
// are those of a new item until the caller changes them.
inline QTreeWidgetItem* addTop(QTreeWidget* tree, const QString& text, int v)
{
    auto* item = new QTreeWidgetItem(tree, QStringList(text));
    setId(item, v);
    return item;
}
inline QTreeWidgetItem* addChild(QTreeWidgetItem* parent, const QString& text, int v)
{
    auto* item = new QTreeWidgetItem(parent, QStringList(text));
    setId(item, v);
    return item;
}

inline bool isChecked(const QTreeWidgetItem* item)
{
    return item->checkState(0) == Qt::Checked;
}

inline Qt::CheckState checkState(bool on)
{
    return on ? Qt::Checked : Qt::Unchecked;
}

// A number as the trees show it: 'g' with six significant digits.
inline QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// Schedules a repaint of the view that shows the scene; nothing without a view.
void repaintView(const nyNetScene* scene);

} // namespace nyWorkItems
