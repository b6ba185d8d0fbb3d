/*
 * Turns a tree widget, or one item and what is under it, into text lines: the helper writes one
 * item's line and then recurses into its children, and both overloads start it at depth 0.
 */
#include "nyTreeLines.h"

#include <QTreeWidget>

namespace {

void appendItem(const QTreeWidgetItem* item, int depth, nyTreeIds ids, nyTreeLines& lines)
{
    // Two spaces per level: an item at depth 2 starts with four spaces.
    QString line = QString(depth * 2, ' ') + item->text(0);
    if (ids == nyTreeIds::Shown)
        line += " #" + item->data(0, Qt::UserRole).toString();
    // Only items whose check-state data is set get a box mark.
    if (item->data(0, Qt::CheckStateRole).isValid())
        line += item->checkState(0) == Qt::Checked ? " [x]" : " [ ]";
    if (!(item->flags() & Qt::ItemIsEnabled))
        line += " ~";
    if (!item->text(1).isEmpty())
        line += " | " + item->text(1);
    lines.push_back(line.toStdString());
    // Children follow right after their parent's line, in the widget's child order.
    for (int i = 0; i < item->childCount(); ++i)
        appendItem(item->child(i), depth + 1, ids, lines);
}

} // namespace

nyTreeLines treeLines(const QTreeWidget* tree, nyTreeIds ids)
{
    nyTreeLines lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        appendItem(tree->topLevelItem(i), 0, ids, lines);
    return lines;
}

nyTreeLines treeLines(const QTreeWidgetItem* item, nyTreeIds ids)
{
    nyTreeLines lines;
    appendItem(item, 0, ids, lines);
    return lines;
}
