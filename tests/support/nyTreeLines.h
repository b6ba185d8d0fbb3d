#pragma once

#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// A tree widget as text, one line per item, depth first, for comparing what a fill shows:
// indentation by depth, the column-0 text, with ids " #" and the item's id (its Qt::UserRole
// data), then " [x]" or " [ ]" for a check box, " ~" for a disabled item and " | " with
// column 1 when set.
using nyTreeLines = std::vector<std::string>;

// Whether the lines show the items' ids.
enum class nyTreeIds { Hidden, Shown };

// The lines of every top-level item and what is under it.
nyTreeLines treeLines(const QTreeWidget* tree, nyTreeIds ids);
// The lines of the item (at depth 0) and what is under it.
nyTreeLines treeLines(const QTreeWidgetItem* item, nyTreeIds ids);
