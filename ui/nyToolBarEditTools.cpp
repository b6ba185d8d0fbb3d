#include "ui/nyToolBar.h"

#include "app/nyWinMain.h"
#include "commands/nyUndoCommands.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "view/nyGlWidget.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QUndoStack>

namespace {

// The cursor shown while a tool is active; the arrow for the tools that act at once or end
// group work.
int cursorOfTool(int tool)
{
    switch (tool) {
    case EDIT_TOOL_ADD_FASTENER:
    case EDIT_TOOL_ADD_RIVET:
    case EDIT_TOOL_ADD_DRILL:
    case EDIT_TOOL_ADD_CLAMP:
    case EDIT_TOOL_ADD_PROBE:
    case EDIT_TOOL_POINT_EXPLORE:
        return tool; // the cursor types share the tools' numbers
    case EDIT_TOOL_SELECT_IDENTICAL:
    case EDIT_TOOL_SELECT_SINGLE:
    case EDIT_TOOL_SELECT_QUAD:
        return CURSOR_PLUS;
    case EDIT_TOOL_UNSELECT_IDENTICAL:
    case EDIT_TOOL_UNSELECT_SINGLE:
    case EDIT_TOOL_UNSELECT_QUAD:
        return CURSOR_MINUS;
    default:
        return CURSOR_ARROW;
    }
}

// The view's left-click mode while a tool is active.
int clickModeOfTool(int tool)
{
    switch (tool) {
    case EDIT_TOOL_ADD_CLAMP:
    case EDIT_TOOL_ADD_PROBE:
        return CLICK_MODE_CLICK_GEO;
    case EDIT_TOOL_SELECT_QUAD:
    case EDIT_TOOL_UNSELECT_QUAD:
        return CLICK_MODE_SELECT_RECT;
    default:
        return CLICK_MODE_SELECT_NODE;
    }
}

// What "Select All" and "Unselect All" work on in a group mode: every hole index, or the
// positions of the current stage's fixtures of the group's kinds.
QVector<int> wholeGroup(const nyNetScene& scene)
{
    QVector<int> list;
    const int mode = scene.m_selectionMode;
    if (mode == SELECTION_MODE_HOLE_GROUP) {
        for (int i = 0; i < scene.m_holes.size(); ++i)
            list.append(i);
        return list;
    }
    const nyOperationStage* stage = scene.m_stages.value(scene.m_currentStage, nullptr);
    if (!stage)
        return list;
    const QList<nyThroughConnectionTerm*>& terms = stage->terms();
    for (int i = 0; i < terms.size(); ++i)
        if (terms.at(i) && isSelectionGroupType(mode, terms.at(i)->type))
            list.append(i);
    return list;
}

} // namespace

void nyToolBar::setEditTool(int tool)
{
    nyGlWidget* view = m_mainWindow->view();
    nyNetScene* scene = view->scene();
    if (!scene)
        return;
    for (QAction* a : m_editTools)
        if (a)
            a->setChecked(false);

    // Choosing the active tool again ends it.
    const bool activates = scene->m_editTool == EDIT_TOOL_NONE || scene->m_editTool != tool;
    if (activates) {
        scene->m_editTool = static_cast<nyEditTool>(tool);
        if (tool != EDIT_TOOL_SELECT_ALL && tool != EDIT_TOOL_UNSELECT_ALL)
            if (QAction* a = editToolAction(tool))
                a->setChecked(true);
    } else {
        scene->m_editTool = EDIT_TOOL_NONE;
    }

    m_mainWindow->setKldCursor(CURSOR_ARROW);
    if (scene->m_valueLabel)
        scene->m_valueLabel->hide();
    if (activates)
        m_mainWindow->setKldCursor(cursorOfTool(tool));

    // The two "all" tools act at once, on every press.
    if ((tool == EDIT_TOOL_SELECT_ALL || tool == EDIT_TOOL_UNSELECT_ALL) &&
        scene->m_selectionMode != SELECTION_MODE_SINGLE) {
        const QVector<int> list = wholeGroup(*scene);
        if (!list.isEmpty())
            m_mainWindow->undoStack()->push(
                new nyCommandSelectSet(list, scene->m_selectionMode, tool == EDIT_TOOL_SELECT_ALL));
    }

    view->setClickMode(activates ? clickModeOfTool(tool) : CLICK_MODE_SELECT_NODE);
}

void nyToolBar::onActionSelectionMode(int modeIndex)
{
    nyNetScene* scene = m_mainWindow->view()->scene();
    if (!scene || modeIndex < SELECTION_MODE_SINGLE || modeIndex > SELECTION_MODE_CLAMP_GROUP)
        return;
    scene->m_selectionMode = static_cast<nySelectionMode>(modeIndex);
    {
        // The combo's own signal would run this slot a second time.
        const QSignalBlocker blocker(m_comboSelectionMode);
        m_comboSelectionMode->setCurrentIndex(modeIndex);
    }
    m_groupAddFixture->setVisible(modeIndex == SELECTION_MODE_SINGLE ||
                                  modeIndex == SELECTION_MODE_HOLE_GROUP);
    m_groupClampProbe->setVisible(modeIndex == SELECTION_MODE_SINGLE);

    if (modeIndex == SELECTION_MODE_SINGLE) {
        m_groupSelection->setVisible(false);
        setEditTool(EDIT_TOOL_NONE);
        return;
    }
    m_groupSelection->setVisible(true);
    // Single and quad selection carry over to the new group.
    const int active = scene->m_editTool;
    if (active >= EDIT_TOOL_SELECT_SINGLE && active <= EDIT_TOOL_UNSELECT_QUAD)
        return;
    m_mainWindow->setKldCursor(CURSOR_ARROW);
    setEditTool(EDIT_TOOL_NONE);
}

void nyToolBar::onActionAddFastener()
{
    setEditTool(EDIT_TOOL_ADD_FASTENER);
}

void nyToolBar::onActionAddRivet()
{
    setEditTool(EDIT_TOOL_ADD_RIVET);
}

void nyToolBar::onActionAddSwirl()
{
    setEditTool(EDIT_TOOL_ADD_DRILL);
}

void nyToolBar::onActionAddClamp()
{
    setEditTool(EDIT_TOOL_ADD_CLAMP);
}

void nyToolBar::onActionAddProbe()
{
    setEditTool(EDIT_TOOL_ADD_PROBE);
}

void nyToolBar::onActionPointExplore()
{
    setEditTool(EDIT_TOOL_POINT_EXPLORE);
}

void nyToolBar::onActionSelectAll()
{
    setEditTool(EDIT_TOOL_SELECT_ALL);
}

void nyToolBar::onActionUnselectAll()
{
    setEditTool(EDIT_TOOL_UNSELECT_ALL);
}

void nyToolBar::onActionSelectIdentical()
{
    setEditTool(EDIT_TOOL_SELECT_IDENTICAL);
}

void nyToolBar::onActionUnselectIdentical()
{
    setEditTool(EDIT_TOOL_UNSELECT_IDENTICAL);
}

void nyToolBar::onActionSelectSingle()
{
    setEditTool(EDIT_TOOL_SELECT_SINGLE);
}

void nyToolBar::onActionUnselectSingle()
{
    setEditTool(EDIT_TOOL_UNSELECT_SINGLE);
}

void nyToolBar::onActionSelectQuad()
{
    setEditTool(EDIT_TOOL_SELECT_QUAD);
}

void nyToolBar::onActionUnselectQuad()
{
    setEditTool(EDIT_TOOL_UNSELECT_QUAD);
}

void nyToolBar::onActionFinishGroup()
{
    setEditTool(EDIT_TOOL_FINISH_GROUP);
    // It ends group work; the scene keeps it as its tool but the action never stays checked.
    if (QAction* a = editToolAction(EDIT_TOOL_FINISH_GROUP))
        a->setChecked(false);
}
