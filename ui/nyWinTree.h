#pragma once

#include <QPair>
#include <QTreeWidget>

class QAction;
class QMenu;

// Base of the workspace trees: two columns "Name" and "Value" on white, with root decoration.
class nyWinTree : public QTreeWidget
{
    Q_OBJECT
public:
    // A tree without a Qt parent (the dock's tab widget adopts it).
    nyWinTree();
    // clearItems.
    ~nyWinTree() override;

    // Deletes every top-level item with all of its children.
    void clearItems();
};

class nyWinTreeGeometry : public nyWinTree
{
    Q_OBJECT
};

class nyWinTreeHole : public nyWinTree
{
    Q_OBJECT
};

class nyWinTreeClump : public nyWinTree
{
    Q_OBJECT
};

class nyWinTreeProbe : public nyWinTree
{
    Q_OBJECT
};

class nyWinTreeMonitor : public nyWinTree
{
    Q_OBJECT
};

class nyWinTreeBestFit : public nyWinTree
{
    Q_OBJECT
};

// The FFE tree remembers the mouse button of the last press, so that a click on a fastener
// can tell a right click from a left one.
class nyWinTreeFFE : public nyWinTree
{
    Q_OBJECT
public:
    // The Qt::MouseButton of the last press.
    int m_lastButton = Qt::NoButton;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// MIME type of a dragged master stg point: two int32, the stencil index and the master row.
extern const char* const nyInitGapMimeType;

// The InitGap tree: a right-button drag of a master stg point onto another master point of the
// same stencil reorders the stencil's master points; Ctrl+V pastes a column of values or names
// from the clipboard into the rows from the selected one down.
class nyWinTreeInitGap : public nyWinTree
{
    Q_OBJECT
public:
    // Accepts drops, so that dragged points arrive.
    nyWinTreeInitGap();

    // (stencil index, master row) of the first master-point item whose rectangle contains the
    // viewport point; (-1, -1) when none or without a project.
    QPair<int, int> pointAt(const QPoint& pos) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab out of an edited cell: the next (previous) cell of the row, then the
    // first (last) cell of the next (previous) point of the same list; none past its ends, so
    // that the editing ends there and no cell is opened again over the value just typed.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The Operations (stage) tree: a right press on a stage opens the menu "Copy", "Rename",
// "Delete" for that stage.
class nyWinTreeOperation : public nyWinTree
{
    Q_OBJECT
public:
    nyWinTreeOperation();
    ~nyWinTreeOperation() override;

    // The index of the first stage whose top-level item contains the viewport point; -1 when
    // none or without a project.
    int stageAt(const QPoint& pos) const;
    // Creates the three actions and adds them to the menu.
    void createMenu();

    // The context menu (no Qt parent, owned) and its actions.
    QMenu* m_menu = nullptr;
    QAction* m_actionCopy = nullptr;
    QAction* m_actionRename = nullptr;
    QAction* m_actionDelete = nullptr;
    // The stage of the last context menu; -1 before the first.
    int m_menuStage = -1;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Both end with the dock's followStageHighlight (nyWinWorkStages.cpp).
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private slots:
    void onActionCopyStage();
    void onActionDeleteStage();
    void onActionRenameStage();
};
