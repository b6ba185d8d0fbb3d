/*
 * Implements the two-column base shared by the workspace trees and the behaviour of three of them.
 * The FFE tree records which mouse button pressed last, for the dock's click handler to read. The
 * InitGap tree starts a drag from a right press on a master point, carrying (stencil, row) as two
 * int32 in its own MIME type; its drop handler moves that point within the same stencil in both
 * the tree and the scene's master list. It also pastes clipboard lines and steers Tab between
 * cells. The Operations tree opens a stage menu on a right press and remembers the stage it was
 * opened for.
 */
#include "ui/nyWinTree.h"

#include "core/nyNumberText.h"
#include "gaps/nyGapStencil.h"
#include "scene/nyNetScene.h"
#include "ui/nyWinWork.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

const char* const nyInitGapMimeType = "application/x-initgap";

namespace {

// Builds the palette from white and also sets the base (the item background) to white for all
// colour groups.
QPalette whitePalette()
{
    QPalette palette(QColor(255, 255, 255));
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(QColor(255, 255, 255)));
    return palette;
}

// Column of the initial gap value in the InitGap tree.
constexpr int INIT_GAP_COLUMN = 1;

} // namespace

nyWinTree::nyWinTree() : QTreeWidget(nullptr)
{
    setColumnCount(2);
    setHeaderLabels({"Name", "Value"});
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setColumnWidth(0, 200);
    setColumnWidth(1, 100);
    setPalette(whitePalette());
}

nyWinTree::~nyWinTree()
{
    clearItems();
}

void nyWinTree::clearItems()
{
    // takeTopLevelItem returns null once the tree is empty, which ends the loop; index 0 is always
    // taken because each removal shifts the remaining items up.
    while (QTreeWidgetItem* top = takeTopLevelItem(0)) {
        const QList<QTreeWidgetItem*> children = top->takeChildren();
        for (QTreeWidgetItem* child : children)
            delete child;
        delete top;
    }
}

void nyWinTreeFFE::mousePressEvent(QMouseEvent* event)
{
    // Stored before the base handling, so the button is already known when the item signals reach
    // the dock's slots.
    m_lastButton = event->button();
    nyWinTree::mousePressEvent(event);
}

nyWinTreeInitGap::nyWinTreeInitGap()
{
    setAcceptDrops(true);
    // The drop events of a scroll area arrive at its viewport, so the viewport must accept drops
    // as well as the tree.
    viewport()->setAcceptDrops(true);
}

QPair<int, int> nyWinTreeInitGap::pointAt(const QPoint& pos) const
{
    const nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return {-1, -1};
    // Relies on the tree's layout: top-level item i is stencil i, its first child holds the master
    // points, and child j of that is master point j; a stencil whose item or branch is missing is
    // skipped.
    for (int i = 0; i < scene->m_stencils.size(); ++i) {
        const QTreeWidgetItem* top = topLevelItem(i);
        const QTreeWidgetItem* masters = top ? top->child(0) : nullptr;
        if (!masters)
            continue;
        const nyGapStencil* stencil = scene->m_stencils[i];
        for (int j = 0; j < stencil->m_masterPoints.size(); ++j) {
            const QTreeWidgetItem* point = masters->child(j);
            if (point && visualItemRect(point).contains(pos))
                return {i, j};
        }
    }
    return {-1, -1};
}

void nyWinTreeInitGap::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QPair<int, int> source = pointAt(event->pos());
        if (source.first != -1) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << qint32(source.first) << qint32(source.second);
            auto* data = new QMimeData;
            data->setData(nyInitGapMimeType, bytes);
            // exec runs until the drag ends, so a drop on this tree has already been handled when
            // the base press handling below runs.
            auto* drag = new QDrag(this);
            drag->setMimeData(data);
            drag->exec(Qt::CopyAction);
        }
    }
    nyWinTree::mousePressEvent(event);
}

void nyWinTreeInitGap::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(nyInitGapMimeType)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void nyWinTreeInitGap::dragMoveEvent(QDragMoveEvent* event)
{
    // Any position is accepted while the drag moves; the drop decides whether the target is valid.
    event->acceptProposedAction();
}

void nyWinTreeInitGap::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(nyInitGapMimeType))
        return;
    // Another program can drag data of this type: both numbers must be read in full.
    const QByteArray bytes = event->mimeData()->data(nyInitGapMimeType);
    QDataStream in(bytes);
    qint32 s = -1, r = -1;
    in >> s >> r;
    if (in.status() != QDataStream::Ok)
        return;
    const QPair<int, int> target = pointAt(event->pos());
    nyNetScene* scene = nyWinWork::scene();
    // The drop must land on a master point of the same stencil it came from; across stencils
    // nothing moves.
    if (!scene || target.first != s || s < 0 || s >= scene->m_stencils.size())
        return;
    QVector<int>& masters = scene->m_stencils[s]->m_masterPoints;
    const int d = target.second;
    if (r < 0 || r >= masters.size() || d < 0 || d >= masters.size())
        return;
    QTreeWidgetItem* branch = topLevelItem(s)->child(0);
    // Tree row and list entry move with the same indices, keeping row j and master point j
    // aligned: with masters [10, 20, 30], r = 0 and d = 2, takeAt gives [20, 30], insert gives
    // [20, 30, 10], and the item moves to the end the same way.
    QTreeWidgetItem* moved = branch->takeChild(r);
    branch->insertChild(d, moved);
    masters.insert(d, masters.takeAt(r));
    event->acceptProposedAction();
}

void nyWinTreeInitGap::keyPressEvent(QKeyEvent* event)
{
    // No keyboard navigation: every key is consumed.
    if (!nyWinWork::scene() || event->key() != Qt::Key_V ||
        !(event->modifiers() & Qt::ControlModifier))
        return;
    const QStringList lines = QApplication::clipboard()->text().split('\n');
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // Pasting starts at the first selected item and runs down its siblings; a top-level item has
    // no parent and takes no paste.
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* first = selected.first();
    QTreeWidgetItem* parent = first->parent();
    if (!parent)
        return;
    const int a = parent->indexOfChild(first);
    if (a < 0)
        return;
    for (int i = 0; i < lines.size(); ++i) {
        // Each write emits itemChanged, which applies the value or name to the stencil.
        QTreeWidgetItem* row = parent->child(a + i);
        if (!row)
            break;
        const QString& line = lines[i];
        // Empty lines, such as the one after a trailing newline, leave their row unchanged but
        // still use it up: "0.1", "" and a non-number from row 3 write 0.1 to row 3's value and
        // the text to row 5's name.
        if (line.isEmpty())
            continue;
        float value = 0.0f;
        const bool isNumber = readsAsNumber(line, value);
        // A line that reads as a number goes to the value column; any other line goes to the name
        // column.
        row->setText(isNumber ? INIT_GAP_COLUMN : 0, line);
    }
}

QModelIndex nyWinTreeInitGap::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Only Tab and Shift+Tab are redirected; arrow keys and other moves keep the default
    // behaviour.
    if (action != MoveNext && action != MovePrevious)
        return nyWinTree::moveCursor(action, modifiers);
    const QModelIndex current = currentIndex();
    QTreeWidgetItem* item = itemFromIndex(current);
    QTreeWidgetItem* parent = item ? item->parent() : nullptr;
    // A top-level item or no current item gives an invalid index, so Tab never leaves the point
    // lists.
    if (!parent)
        return {};
    const int step = action == MoveNext ? 1 : -1;
    const int column = current.column() + step;
    if (column >= 0 && column < columnCount())
        return indexFromItem(item, column);
    // Past the row's last column the move wraps: with two columns, Tab from column 1 of point 4
    // lands on column 0 of point 5, and Shift+Tab from column 0 lands on column 1 of the previous
    // point.
    QTreeWidgetItem* row = parent->child(parent->indexOfChild(item) + step);
    if (!row)
        return {};
    return indexFromItem(row, step > 0 ? 0 : columnCount() - 1);
}

nyWinTreeOperation::nyWinTreeOperation()
{
    // The menu has no Qt parent and is deleted by the destructor; the actions are children of this
    // tree.
    m_menu = new QMenu();
    createMenu();
}

nyWinTreeOperation::~nyWinTreeOperation()
{
    delete m_menu;
}

void nyWinTreeOperation::createMenu()
{
    m_actionCopy = new QAction(tr("Copy"), this);
    m_actionRename = new QAction(tr("Rename"), this);
    m_actionDelete = new QAction(tr("Delete"), this);
    connect(m_actionCopy, &QAction::triggered, this, &nyWinTreeOperation::onActionCopyStage);
    connect(m_actionRename, &QAction::triggered, this, &nyWinTreeOperation::onActionRenameStage);
    connect(m_actionDelete, &QAction::triggered, this, &nyWinTreeOperation::onActionDeleteStage);
    m_menu->addAction(m_actionCopy);
    m_menu->addAction(m_actionRename);
    m_menu->addAction(m_actionDelete);
}

int nyWinTreeOperation::stageAt(const QPoint& pos) const
{
    const nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return -1;
    // Top-level item i stands for stage i; only the first m_stages.size() items are tested.
    for (int i = 0; i < scene->m_stages.size(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        if (item && visualItemRect(item).contains(pos))
            return i;
    }
    return -1;
}

void nyWinTreeOperation::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const int stage = stageAt(event->pos());
        if (stage != -1) {
            // Stored before exec, so the copy, rename and delete slots know which stage the menu
            // was opened on.
            m_menuStage = stage;
            // The chosen action runs (and may refill this tree) inside exec.
            m_menu->exec(event->globalPos());
        }
    }
    nyWinTree::mousePressEvent(event);
}
