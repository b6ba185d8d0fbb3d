#pragma once

#include "ui/nyTwinToolBar.h"

#include <QHash>
#include <QString>

class QAction;
class QActionGroup;
class QComboBox;
class QToolButton;
class nyWinMain;

// What the Calculate button shows.
enum nyCalcState { CALC_STATE_UP_TO_DATE = 0, CALC_STATE_PENDING = 1, CALC_STATE_RUNNING = 2 };

// The left-click edit tools, by index into the tool bar's edit-tool array.
constexpr int EDIT_TOOL_ARRAY_SIZE = 15;

// The main tool bar and the owner of every main-window command: each command is a QAction
// made here and connected to the slot that carries it out; the main window's menus share the
// same actions. It also holds the "Result type", "Selection mode" and "Visualization mode"
// combos and the Calculate button, whose icon and colour tell whether the results are current;
// these sit on a second bar (calculateBar) that the main window places on the row below and
// that shows and hides with this one.
class nyToolBar : public nyTwinToolBar
{
    Q_OBJECT
public:
    // Builds every action, combo and the Calculate button, then shows CALC_STATE_PENDING.
    // Needs the main window with its view and undo stack.
    explicit nyToolBar(nyWinMain* mainWindow);

    // The action with this text (the Calculate action is "Calculate "); null when none.
    QAction* action(const QString& text) const { return m_actions.value(text); }
    // Every action in creation order, the Calculate action last.
    const QList<QAction*>& actionList() const { return m_actionList; }
    QAction* calculateAction() const { return m_actionCalculate; }
    QToolButton* calculateButton() const { return m_buttonCalculate; }
    // The bar of the combos and the Calculate button (a child of the main window).
    QToolBar* calculateBar() const { return m_twin; }
    QComboBox* resultTypeCombo() const { return m_comboResultType; }
    QComboBox* selectionModeCombo() const { return m_comboSelectionMode; }
    QComboBox* visualizationModeCombo() const { return m_comboVisualizationMode; }
    QActionGroup* addFixtureGroup() const { return m_groupAddFixture; }
    QActionGroup* clampProbeGroup() const { return m_groupClampProbe; }
    QActionGroup* groupSelectionGroup() const { return m_groupSelection; }
    // The tool action of an edit-tool index 0 to 14; null outside.
    QAction* editToolAction(int index) const;

    // Shows a calculation state on the Calculate action's icon and the button's colour; a value
    // outside 0 to 2 changes nothing.
    void setCalcState(int state);
    // Puts the image of a resource path on the Calculate action instead of a state icon.
    void setCalcIcon(const QString& iconPath);
    // Disables the actions and combos that need an open project (a few stay enabled: their
    // slots do nothing without one).
    void onCloseProject();
    // The index of the checked edit-tool action; -1 when none is checked.
    int checkedEditTool() const;

    // Edit tools: switching the active tool.
    // Activates tool (-1 .. 14), or ends it when it is already active: the check marks, the
    // view's cursor and left-click mode follow; "Select All" and "Unselect All" push one
    // selection command over the selection mode's group and are never left checked. Nothing
    // without a scene.
    void setEditTool(int tool);

public slots:
    // Enables the actions and combos that need an open project.
    void onNewScene();
    void onActionAddFastener();
    void onActionAddRivet();
    void onActionAddSwirl();
    void onActionAddClamp();
    void onActionAddProbe();
    void onActionPointExplore();
    void onActionSelectAll();
    void onActionUnselectAll();
    void onActionSelectIdentical();
    void onActionUnselectIdentical();
    void onActionSelectSingle();
    void onActionUnselectSingle();
    void onActionSelectQuad();
    void onActionUnselectQuad();
    void onActionFinishGroup();
    void onActionSelectionMode(int modeIndex);
    // With a scene: stores the index as the scene's visualization mode and recalculates.
    void onActionVisualizationMode(int index);

private:
    struct Row;
    QAction* makeAction(const Row& row);
    QComboBox* makeCombo(const QString& name, const QStringList& items);
    void enableActions(const QStringList& texts, bool enabled);

    nyWinMain* m_mainWindow;
    QHash<QString, QAction*> m_actions;
    QList<QAction*> m_actionList;
    QActionGroup* m_groupAddFixture = nullptr;
    QActionGroup* m_groupClampProbe = nullptr;
    QActionGroup* m_groupSelection = nullptr;
    QAction* m_editTools[EDIT_TOOL_ARRAY_SIZE] = {};
    QComboBox* m_comboResultType = nullptr;
    QComboBox* m_comboSelectionMode = nullptr;
    QComboBox* m_comboVisualizationMode = nullptr;
    QAction* m_actionCalculate = nullptr;
    QToolButton* m_buttonCalculate = nullptr;
};
