/*
 * Builds the main tool bar and its second "calculate" bar from one table of command rows: each row
 * becomes a QAction that is registered by its text in a hash and appended to an ordered list, so
 * that the main window's menus and other code can fetch the same actions with action(). Rows
 * marked for a bar are added to it in table order, so the table also fixes the button order. After
 * the rows come the undo/redo and view-flag hookups, then the three combos and the hand-made
 * Calculate action and button on the second bar. onNewScene and onCloseProject later enable and
 * disable commands by text lists, and setCalcState recolours the Calculate button.
 */
#include "ui/nyToolBar.h"

#include "app/nyWinMain.h"
#include "scene/nyNetScene.h"
#include "ui/nyIconTable.h"
#include "view/nyGlWidget.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QPixmap>
#include <QToolButton>
#include <QUndoStack>

namespace {

// The three button colours; process-wide constants.
const QString calcStyleUpToDate = QStringLiteral("background-color: rgb(196, 196, 196);");
const QString calcStylePending = QStringLiteral("background-color: rgb(181, 230, 29);");
const QString calcStyleRunning = QStringLiteral("background-color: rgb(255, 174, 201);");

// NO_GROUP is 0 and puts the action in no group; each of the other three names one QActionGroup,
// and since QActionGroup is exclusive by default, checking one tool in a group unchecks the others
// in that group.
enum Group { NO_GROUP, ADD_FIXTURE_GROUP, CLAMP_PROBE_GROUP, SELECTION_GROUP };

using WinSlot = void (nyWinMain::*)();
using BarSlot = void (nyToolBar::*)();

// Looked up by text in enableActions, so each entry must match a row's text exactly; an entry that
// matches nothing is skipped without any error.
const QStringList groupSelectionTexts = {"Select All",         "Unselect All",  "Select identical",
                                         "Unselect identical", "Select single", "Unselect single",
                                         "Select quad",        "Unselect quad", "Finish group"};
// "Add Dril" has to keep the row's spelling, because the lookup is by exact text; the corrected
// spelling lives only in that row's status tip.
const QStringList fixtureAddingTexts = {"Add Fastener", "Add Rivet", "Add Dril", "Add Clamp",
                                        "Add Probe"};
// Switched off together by onCloseProject; onNewScene does not use this list and switches some of
// these commands back on by name.
const QStringList gapFileTexts = {"Load Init gap from bin file",
                                  "Save Init gap to bin file",
                                  "Load statistics",
                                  "Load Init gap from txt file",
                                  "Load Init gaps based on stg points",
                                  "Compare Init gaps",
                                  "Reset stg template",
                                  "Save stg template",
                                  "Save Init gap to txt file",
                                  "Save current gap to txt file",
                                  "Save cloud of current gaps"};

} // namespace

// Where a command's button is: nowhere (menus only), on the main bar or on the calculate bar.
enum Bar { NOT_ON_BAR = 0, MAIN_BAR = 1, CALCULATE_BAR = 2 };

// One command: text, icon resource, shortcut, status tip (empty: the text), slot (of the main
// window or of the bar), enabled at creation, checkable, group, the bar it is shown on (Bar;
// true stands for MAIN_BAR), separator after it on that bar.
struct nyToolBar::Row
{
    // Both the visible text and the key in m_actions, so it must be unique across the table and
    // must match every text list that refers to it.
    const char* text;
    // A Qt resource path turned into an icon through the icon table; an empty string means the
    // action gets no icon.
    const char* icon;
    // Parsed by QKeySequence; an empty string means no shortcut.
    const char* shortcut;
    const char* statusTip;
    // At most one of the two slots is connected, and winSlot takes precedence; when both are null,
    // the action is left unconnected and is wired elsewhere.
    WinSlot winSlot;
    BarSlot barSlot;
    bool enabled;
    bool checkable;
    // A Group value; any value other than the three named groups leaves the action outside every
    // group.
    int group;
    // A Bar value; the table's true converts to 1 (MAIN_BAR) and false to 0 (NOT_ON_BAR).
    int bar;
    // Takes effect only when bar is not NOT_ON_BAR, and it adds the separator to that same bar.
    bool separatorAfter;
};

// The base class gets the second bar's name, and the constructor then fills that bar through
// m_twin; everything below assumes mainWindow already has its view and undo stack.
nyToolBar::nyToolBar(nyWinMain* mainWindow)
    : nyTwinToolBar(mainWindow, "Calculate Tool Bar"), m_mainWindow(mainWindow)
{
    setWindowTitle("Main Tool Bar");
    // The object name is how QMainWindow::saveState and restoreState identify this bar, so
    // changing it loses any saved layout.
    setObjectName("Main Tool Bar");
    setMovable(true);
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    setIconSize(QSize(24, 24));

    // The calculation actions, the combos and the Calculate button have a bar of their own,
    // which the main window puts on a second row: on one row with the other actions they need
    // some 1330 pixels, and the Calculate button, the program's main action, went behind the
    // overflow arrow at any usual width.
    m_twin->setMovable(true);
    m_twin->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);

    // Parented to the bar, so Qt deletes the groups with it; they must exist before the rows are
    // built, because makeAction adds actions to them.
    m_groupAddFixture = new QActionGroup(this);
    m_groupClampProbe = new QActionGroup(this);
    m_groupSelection = new QActionGroup(this);

    using W = nyWinMain;
    using B = nyToolBar;
    // Table order is creation order: it sets button order on both bars, the order of actionList,
    // and, for the three CALCULATE_BAR rows, places them on the second bar before the combos and
    // the Calculate button that are added later.
    const Row rows[] = {
        // On the bar, in bar order.
        {"Open project", ":tb_open.png", "Ctrl+O", "", &W::onActionOpenProject, nullptr, true,
         false, NO_GROUP, true, false},
        {"Close project", ":tb_closeProj.png", "", "", &W::onActionCloseProject, nullptr, false,
         false, NO_GROUP, true, false},
        {"Save project", ":tb_save.png", "Ctrl+S", "", &W::onActionSaveProject, nullptr, false,
         false, NO_GROUP, true, true},
        {"Export net", ":ico_export_net.png", "", "", &W::onActionExportNet, nullptr, false, false,
         NO_GROUP, true, false},
        {"Undo", ":tb_undo.png", "", "", &W::onActionUndo, nullptr, false, false, NO_GROUP, true,
         false},
        {"Redo", ":tb_redo.png", "", "", &W::onActionRedo, nullptr, false, false, NO_GROUP, true,
         true},
        {"Help", ":tb_question.png", "", "", &W::onHelpTopics, nullptr, true, false, NO_GROUP, true,
         true},
        {"Add Fastener", ":tb_add_fastener.png", "", "", nullptr, &B::onActionAddFastener, false,
         true, ADD_FIXTURE_GROUP, true, false},
        {"Add Rivet", ":tb_add_rivet.png", "", "", nullptr, &B::onActionAddRivet, false, true,
         ADD_FIXTURE_GROUP, true, false},
        {"Add Dril", ":tb_add_swirl.png", "", "Add Drill", nullptr, &B::onActionAddSwirl, false,
         true, ADD_FIXTURE_GROUP, true, false},
        {"Add Clamp", ":tb_add_clamp.png", "", "", nullptr, &B::onActionAddClamp, false, true,
         CLAMP_PROBE_GROUP, true, false},
        {"Add Probe", ":tb_add_probe.png", "", "", nullptr, &B::onActionAddProbe, false, true,
         CLAMP_PROBE_GROUP, true, false},
        {"Select All", ":tb_select_sa.png", "", "", nullptr, &B::onActionSelectAll, false, true,
         SELECTION_GROUP, true, false},
        {"Unselect All", ":tb_select_ua.png", "", "", nullptr, &B::onActionUnselectAll, false, true,
         SELECTION_GROUP, true, false},
        {"Select identical", ":tb_select_si.png", "", "", nullptr, &B::onActionSelectIdentical,
         false, true, SELECTION_GROUP, true, false},
        {"Unselect identical", ":tb_select_ui.png", "", "", nullptr, &B::onActionUnselectIdentical,
         false, true, SELECTION_GROUP, true, false},
        {"Select single", ":tb_select_ss.png", "", "", nullptr, &B::onActionSelectSingle, false,
         true, SELECTION_GROUP, true, false},
        {"Unselect single", ":tb_select_us.png", "", "", nullptr, &B::onActionUnselectSingle, false,
         true, SELECTION_GROUP, true, false},
        {"Select quad", ":tb_select_sq.png", "", "", nullptr, &B::onActionSelectQuad, false, true,
         SELECTION_GROUP, true, false},
        {"Unselect quad", ":tb_select_uq.png", "", "", nullptr, &B::onActionUnselectQuad, false,
         true, SELECTION_GROUP, true, false},
        {"Finish group", ":tb_select_fg.png", "", "Finish group management", nullptr,
         &B::onActionFinishGroup, false, true, SELECTION_GROUP, true, false},
        {"Point explore", ":tb_point_explore.png", "", "", nullptr, &B::onActionPointExplore, false,
         true, NO_GROUP, true, true},
        {"Arrange by number", ":tb_arrange_by_number.png", "", "", &W::onActionArrangeByNumber,
         nullptr, false, false, NO_GROUP, true, false},
        {"Arrange by gap", ":tb_arrange_by_gap.png", "", "", &W::onActionArrangeByGap, nullptr,
         false, false, NO_GROUP, true, false},
        {"Arrange by probability", ":let_s.png", "", "", &W::onActionArrangeByProbability, nullptr,
         false, false, NO_GROUP, true, true},
        {"Random gap generator", ":tb_test_fasteners_gap.png", "", "", &W::onActionTestFastenersGap,
         nullptr, false, false, NO_GROUP, true, false},
        {"Random force generator", ":tb_test_fasteners_force.png", "", "",
         &W::onActionTestFastenersForce, nullptr, false, false, NO_GROUP, true, true},
        {"Calculate forces", ":ico_calculate_forces.png", "", "", &W::onActionCalculateForces,
         nullptr, false, false, NO_GROUP, CALCULATE_BAR, false},
        {"Calculate forces in nodes", ":ico_calculate_forces_in_nodes.png", "", "",
         &W::onActionCalculateForcesInNodes, nullptr, false, false, NO_GROUP, CALCULATE_BAR, false},
        {"Calculate pressure", ":ico_calc_pressure.png", "", "", &W::onActionCalculatePressure,
         nullptr, false, false, NO_GROUP, CALCULATE_BAR, true},
        {"Create empty stage", ":tb_copy_element.png", "", "", &W::onActionCreateNewStage, nullptr,
         false, false, NO_GROUP, true, false},
        // Menu-only actions, in creation order.
        {"Save project as...", "", "", "", &W::onActionSaveProjectAs, nullptr, true, false,
         NO_GROUP, false, false},
        {"Load coordinate grid", "", "", "", &W::onActionLoadGrid, nullptr, false, false, NO_GROUP,
         false, false},
        {"Load fastenings", "", "", "", &W::onActionLoadFastenings, nullptr, false, false, NO_GROUP,
         false, false},
        {"Run fastening command", "", "", "Run file with fastening command",
         &W::onActionRunFastCommand, nullptr, false, false, NO_GROUP, false, false},
        {"Export fast data in Excel", "", "", "Export fastening data in CSV format",
         &W::onActionSaveFastInExcel, nullptr, false, false, NO_GROUP, false, false},
        {"Export contact zone", ":ico_export_contact.png", "", "", &W::onActionExportContact,
         nullptr, false, false, NO_GROUP, false, false},
        {"Export model for cluster version", "", "", "Export model for Cluster",
         &W::onActionExportBinModel, nullptr, false, false, NO_GROUP, false, false},
        {"Customize", ":ico_customize.png", "", "", &W::onActionCustomize, nullptr, true, false,
         NO_GROUP, false, false},
        {"Report monitor results", "", "", "", &W::onActionReportMonitor, nullptr, false, false,
         NO_GROUP, false, false},
        {"Load Init gap from bin file", "", "", "Load initial gap from bin file",
         &W::onActionLoadGapFromBin, nullptr, true, false, NO_GROUP, false, false},
        {"Save Init gap to bin file", "", "", "Save initial gap to bin file",
         &W::onActionSaveGapToBin, nullptr, true, false, NO_GROUP, false, false},
        {"Load statistics", "", "", "Load statistics after verification",
         &W::onActionLoadStatisticFromBin, nullptr, true, false, NO_GROUP, false, false},
        {"Load Init gap from txt file", "", "", "", &W::onActionLoadGapFromTxt, nullptr, true,
         false, NO_GROUP, false, false},
        {"Load Init gaps based on stg points", "", "",
         "Load init gaps from stg points and interpolate it", &W::onActionReadStgData, nullptr,
         true, false, NO_GROUP, false, false},
        {"Compare Init gaps", "", "", "Compare two clouds with init gaps", &W::onActionCompareGaps,
         nullptr, false, false, NO_GROUP, false, false},
        {"Reset stg template", "", "", "Reset Init gap with stg template",
         &W::onActionResetGapWithStencil, nullptr, false, false, NO_GROUP, false, false},
        {"Save stg template", "", "", "", &W::onActionSaveGapStencil, nullptr, false, false,
         NO_GROUP, false, false},
        {"Save Init gap to txt file", "", "", "Save initial gap to txt files for all nets",
         &W::onActionSaveInitGapToFile, nullptr, false, false, NO_GROUP, false, false},
        {"Save current gap to txt file", "", "", "", &W::onActionSaveCurrentGapToFile, nullptr,
         false, false, NO_GROUP, false, false},
        {"Save cloud of current gaps", "", "", "Save cloud of current gaps to txt files",
         &W::onActionSaveCloudOfGaps, nullptr, false, false, NO_GROUP, false, false},
        {"Export Init gaps for cluster version", "", "", "", &W::onActionTranslateGaps, nullptr,
         false, false, NO_GROUP, false, false},
        {"Load tangential gap in holes", "", "", "", &W::onActionReadTangGap, nullptr, false, false,
         NO_GROUP, false, false},
        {"Generate tangential gap in holes", "", "", "", &W::onActionGenTangGap, nullptr, false,
         false, NO_GROUP, false, false},
        {"Solid/wire", "", "", "", &W::onActionSolidWire, nullptr, true, true, NO_GROUP, false,
         false},
        {"Separate junction area", "", "", "", &W::onActionSeparateJunction, nullptr, true, true,
         NO_GROUP, false, false},
        // Its slot is the view's; connected below.
        {"Light on/off", "", "", "", nullptr, nullptr, true, true, NO_GROUP, false, false},
        {"Fastening library", "", "", "", &W::onActionLibrary, nullptr, true, false, NO_GROUP,
         false, false},
        {"Default fasteners", "", "", "", &W::onActionDefaultFasteners, nullptr, true, false,
         NO_GROUP, false, false},
        {"Remove fastenings", "", "", "", &W::onActionRemoveFastenings, nullptr, true, false,
         NO_GROUP, false, false},
        {"Load force results", "", "", "Load forces after calculation", &W::onActionLoadForces,
         nullptr, true, false, NO_GROUP, false, false},
        {"Change forces in fasteners", "", "", "Load forces from txt file to fasteners",
         &W::onActionLoadForcesFromFile, nullptr, true, false, NO_GROUP, false, false},
        {"Load force by diameters", "", "", "Load forces from file with loads and diameters",
         &W::onActionLoadForcesForDiam, nullptr, true, false, NO_GROUP, false, false},
        {"Save current fastenings", "", "", "Save currently installed fastenings to DAT file",
         &W::onActionSaveCurrentFixinst, nullptr, true, false, NO_GROUP, false, false},
        {"Save SLV file", "", "", "Save current fastener indexes to slv file",
         &W::onActionSaveCurrentSLV, nullptr, true, false, NO_GROUP, false, false},
        {"Save screenshot", "", "", "", &W::onActionSaveScreenshot, nullptr, false, false, NO_GROUP,
         false, false},
        {"Save list of screenshots", "", "", "", &W::onActionSaveListOfScreenshots, nullptr, false,
         false, NO_GROUP, false, false},
        {"Plot statistics", "", "", "", &W::onActionPrintPlot, nullptr, false, false, NO_GROUP,
         false, false},
        {"Export node indices for holes", "", "", "", &W::onActionExportHoleInd, nullptr, false,
         false, NO_GROUP, false, false},
        {"Add contact MPC to bdf file", "", "", "Add contact MPC to BDF file",
         &W::onActionContactBDF, nullptr, false, false, NO_GROUP, false, false},
        {"Add contact forces to bdf file", "", "", "Add contact forces to BDF file",
         &W::onActionContactForces, nullptr, false, false, NO_GROUP, false, false},
        {"Load points", "", "", "Load named points and project them on the model",
         &W::onActionLoadPoints, nullptr, false, false, NO_GROUP, false, false},
        // Connected by the main window to the view tool bar's coupling run.
        {"Run CFEM", "", "", "Run the coarse model with the contact constraints", nullptr, nullptr,
         false, false, NO_GROUP, false, false},
        {"Load gravity", "", "", "", &W::onActionGravityLoad, nullptr, false, false, NO_GROUP,
         false, false},
    };
    // Each row is turned into an action here. The returned pointer is not needed, because every
    // action can be found again by text.
    for (const Row& row : rows)
        makeAction(row);
    // Hidden once its actions are on the bar, so that their buttons hide with them.
    m_groupSelection->setVisible(false);

    // Undo and Redo follow the undo stack.
    QUndoStack* stack = m_mainWindow->undoStack();
    // Undo and Redo start disabled in the table and change only when the stack emits, so a stack
    // that could already undo at this point would leave them disabled until its next change.
    connect(stack, &QUndoStack::canUndoChanged, action("Undo"), &QAction::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, action("Redo"), &QAction::setEnabled);

    // The view's flags give the three view toggles their check marks.
    nyGlWidget* view = m_mainWindow->view();
    // The "Light on/off" row has no slot in the table, so it is wired here. setChecked emits
    // toggled but not triggered, so the three check marks below copy the view's flags without
    // running any slot.
    connect(action("Light on/off"), &QAction::triggered, view, &nyGlWidget::onActionLighting);
    action("Solid/wire")->setChecked(view->isSolid());
    action("Separate junction area")->setChecked(view->separateJunction());
    action("Light on/off")->setChecked(view->isLighting());

    // Each item's position is the int that onActionVisualizeDisplacementIndex receives. For
    // example, "Pressure" sends 9, so inserting an item in the middle shifts the meaning of every
    // later index.
    m_comboResultType =
        makeCombo("Result type", {"Gap", "Initial gap", "Rel tang displacement", "Displacement X",
                                  "Displacement Y", "Displacement Z", "Displacement normal",
                                  "Absolute displacement", "Displacement tang", "Pressure",
                                  "Tang force", "Normal force", "Mean force", "Max force",
                                  "Force in nodes", "Geodesic Distance"});
    // QOverload selects the int signal, because in Qt 5 currentIndexChanged is overloaded for int
    // and QString.
    connect(m_comboResultType, QOverload<int>::of(&QComboBox::currentIndexChanged), m_mainWindow,
            &nyWinMain::onActionVisualizeDisplacementIndex);
    m_twin->addSeparator();
    // Its index goes to onActionSelectionMode. The combos are connected only after makeCombo has
    // filled them, so filling them calls no slot.
    m_comboSelectionMode = makeCombo(
        "Selection mode", {"Single", "Hole group", "FFE group", "Probe group", "Clamp group"});
    connect(m_comboSelectionMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyToolBar::onActionSelectionMode);
    m_twin->addSeparator();
    // The index chosen here becomes the scene's m_visualizationMode, through
    // onActionVisualizationMode.
    m_comboVisualizationMode = makeCombo("Visualization mode", {"Nodes", "Holes", "Empty holes"});
    connect(m_comboVisualizationMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyToolBar::onActionVisualizationMode);

    // The position in this array is the edit-tool index used by editToolAction, checkedEditTool
    // and setEditTool; for example, "Point explore" is 5 and "Finish group" is 14. Each text must
    // match a row, or its slot stays null.
    const char* const editToolTexts[EDIT_TOOL_ARRAY_SIZE] = {
        "Add Fastener",     "Add Rivet",          "Add Dril",      "Add Clamp",
        "Add Probe",        "Point explore",      "Select All",    "Unselect All",
        "Select identical", "Unselect identical", "Select single", "Unselect single",
        "Select quad",      "Unselect quad",      "Finish group"};
    for (int i = 0; i < EDIT_TOOL_ARRAY_SIZE; ++i)
        m_editTools[i] = action(editToolTexts[i]);
    // Opening a scene enables the project commands through onNewScene.
    connect(m_mainWindow, &nyWinMain::newScene, this, &nyToolBar::onNewScene);

    m_twin->addSeparator();
    // Built by hand rather than from a row, because its button is a styled QToolButton. Adding it
    // after every row makes it the last entry in actionList.
    m_actionCalculate = new QAction(this);
    m_actionCalculate->setText("Calculate ");
    m_actionCalculate->setStatusTip("Gap calculations for current arrangement");
    m_actionCalculate->setEnabled(false);
    m_actionCalculate->setCheckable(false);
    connect(m_actionCalculate, &QAction::triggered, m_mainWindow, &nyWinMain::onActionCalculate);
    // The key keeps the trailing space, so action("Calculate") finds nothing and action("Calculate
    // ") finds this action.
    m_actions.insert(m_actionCalculate->text(), m_actionCalculate);
    m_actionList.append(m_actionCalculate);
    // setDefaultAction makes the button trigger this action and follow its text, icon and enabled
    // state, so disabling the action also greys the button.
    m_buttonCalculate = new QToolButton(m_twin);
    m_buttonCalculate->resize(152, 24);
    m_buttonCalculate->setStyleSheet(calcStylePending);
    m_buttonCalculate->setText("Calculate ");
    m_buttonCalculate->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_buttonCalculate->setStatusTip("Calculate Gap for current arrangement");
    m_buttonCalculate->setDefaultAction(m_actionCalculate);
    m_twin->addWidget(m_buttonCalculate);

    // The action has no icon before this call; this sets the green icon and repeats the pending
    // colour.
    setCalcState(CALC_STATE_PENDING);
}

// Builds one action from a row, attaches it to its group, slot and bar, and registers it in both
// the hash and the list; the action is parented to the bar.
QAction* nyToolBar::makeAction(const Row& row)
{
    auto* a = new QAction(this);
    const QString text = QString::fromLatin1(row.text);
    a->setText(text);
    // An empty C string, whose first character is the terminator, means the row has no icon; the
    // same test is used for the shortcut and the status tip.
    if (row.icon[0] != '\0')
        a->setIcon(QIcon(loadIcon32(iconTableIndex(QString::fromLatin1(row.icon)))));
    if (row.shortcut[0] != '\0')
        a->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
    // Falls back to the text: "Open project" gets the tip "Open project", while "Add Dril" gets
    // its own tip "Add Drill".
    a->setStatusTip(row.statusTip[0] != '\0' ? QString::fromLatin1(row.statusTip) : text);
    a->setEnabled(row.enabled);
    a->setCheckable(row.checkable);
    if (row.group == ADD_FIXTURE_GROUP)
        m_groupAddFixture->addAction(a);
    else if (row.group == CLAMP_PROBE_GROUP)
        m_groupClampProbe->addAction(a);
    else if (row.group == SELECTION_GROUP)
        m_groupSelection->addAction(a);
    // A member-function pointer is false when null. The "Light on/off" and "Run CFEM" rows have
    // neither slot, so they come out unconnected.
    if (row.winSlot)
        connect(a, &QAction::triggered, m_mainWindow, row.winSlot);
    else if (row.barSlot)
        connect(a, &QAction::triggered, this, row.barSlot);
    // For example, "Calculate forces" (CALCULATE_BAR) goes on the second bar and "Open project"
    // (1) on this bar, while menu-only rows (0) skip this block.
    if (row.bar != NOT_ON_BAR) {
        QToolBar* bar = row.bar == CALCULATE_BAR ? m_twin.data() : this;
        bar->addAction(a);
        if (row.separatorAfter)
            bar->addSeparator();
    }
    // A repeated text would replace the earlier entry in the hash while the list kept both, so
    // action() would return only the later one.
    m_actions.insert(text, a);
    m_actionList.append(a);
    return a;
}

// Builds a disabled combo on the second bar that stays off until onNewScene; the name serves as
// both the status tip and the tool tip, and index 0 is selected.
QComboBox* nyToolBar::makeCombo(const QString& name, const QStringList& items)
{
    auto* combo = new QComboBox(m_twin);
    combo->setEnabled(false);
    combo->setStatusTip(name);
    combo->setToolTip(name);
    combo->addItems(items);
    combo->setCurrentIndex(0);
    m_twin->addWidget(combo);
    return combo;
}

// Guards the array bounds: -1 or 15 gives null. An in-range index can also give null when its text
// was not found at construction.
QAction* nyToolBar::editToolAction(int index) const
{
    return index >= 0 && index < EDIT_TOOL_ARRAY_SIZE ? m_editTools[index] : nullptr;
}

// Maps a state to an icon resource and a background style; any other value returns before touching
// the button or the action.
void nyToolBar::setCalcState(int state)
{
    const char* icon = nullptr;
    const QString* style = nullptr;
    switch (state) {
    case CALC_STATE_UP_TO_DATE:
        icon = ":tb_calc_grey.png";
        style = &calcStyleUpToDate;
        break;
    case CALC_STATE_PENDING:
        icon = ":tb_calc_green.png";
        style = &calcStylePending;
        break;
    case CALC_STATE_RUNNING:
        icon = ":tb_calc_red.png";
        style = &calcStyleRunning;
        break;
    default:
        return;
    }
    // A transparent 32 by 32 image is the fallback, so a resource that fails to load leaves a
    // blank icon instead of the previous state's icon.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPixmap loaded;
    if (loaded.load(QString::fromLatin1(icon)))
        pixmap = loaded;
    // The colour goes on the button's style sheet, while the icon goes on the action, which the
    // button shows as its default action.
    m_buttonCalculate->setStyleSheet(*style);
    m_actionCalculate->setIcon(QIcon(pixmap));
}

// Changes only the icon and leaves the button's colour at the last state set; it uses the same
// transparent fallback when the path fails to load.
void nyToolBar::setCalcIcon(const QString& iconPath)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPixmap loaded;
    if (loaded.load(iconPath))
        pixmap = loaded;
    m_actionCalculate->setIcon(QIcon(pixmap));
}

// Texts that match no action are skipped, so a misspelt entry leaves its command unchanged without
// any warning.
void nyToolBar::enableActions(const QStringList& texts, bool enabled)
{
    for (const QString& text : texts)
        if (QAction* a = action(text))
            a->setEnabled(enabled);
}

// Commands that the table creates enabled, such as "Fastening library", are not listed here and
// keep whatever state they have.
void nyToolBar::onNewScene()
{
    enableActions({"Close project", "Point explore", "Save project", "Save Init gap to txt file",
                   "Save current gap to txt file", "Save cloud of current gaps",
                   "Save project as...", "Report monitor results"},
                  true);
    enableActions(groupSelectionTexts, true);
    enableActions({"Save screenshot", "Save list of screenshots", "Plot statistics", "Load gravity",
                   "Export net", "Export contact zone", "Export model for cluster version",
                   "Export Init gaps for cluster version", "Load tangential gap in holes",
                   "Generate tangential gap in holes", "Load fastenings", "Run fastening command",
                   "Export fast data in Excel", "Load coordinate grid"},
                  true);
    enableActions(fixtureAddingTexts, true);
    enableActions({"Arrange by number", "Arrange by gap", "Arrange by probability",
                   "Random gap generator", "Random force generator", "Calculate forces",
                   "Calculate forces in nodes", "Calculate pressure", "Create empty stage",
                   "Customize", "Export node indices for holes", "Add contact MPC to bdf file",
                   "Add contact forces to bdf file"},
                  true);
    // Finite-element exchange.
    enableActions({"Load points", "Run CFEM"}, true);
    m_comboResultType->setEnabled(true);
    m_comboSelectionMode->setEnabled(true);
    m_comboVisualizationMode->setEnabled(true);
    // Enabling the action also enables the Calculate button, through setDefaultAction.
    m_actionCalculate->setEnabled(true);
}

// Neither the Calculate action nor the main-bar commands missing from these lists are touched
// here, so they keep their current state.
void nyToolBar::onCloseProject()
{
    enableActions({"Close project"}, false);
    enableActions(fixtureAddingTexts, false);
    enableActions({"Export net", "Export contact zone", "Export model for cluster version",
                   "Export Init gaps for cluster version", "Load tangential gap in holes",
                   "Generate tangential gap in holes", "Point explore", "Arrange by number",
                   "Arrange by gap", "Random gap generator", "Random force generator",
                   "Calculate forces", "Calculate forces in nodes", "Calculate pressure",
                   "Create empty stage"},
                  false);
    enableActions(groupSelectionTexts, false);
    m_comboResultType->setEnabled(false);
    m_comboSelectionMode->setEnabled(false);
    m_comboVisualizationMode->setEnabled(false);
    enableActions({"Save screenshot", "Save list of screenshots", "Plot statistics", "Load gravity",
                   "Export node indices for holes", "Add contact MPC to bdf file",
                   "Add contact forces to bdf file", "Fastening library", "Default fasteners",
                   "Remove fastenings", "Load fastenings", "Run fastening command",
                   "Export fast data in Excel", "Load force results", "Change forces in fasteners",
                   "Load force by diameters", "Save current fastenings", "Save SLV file"},
                  false);
    // Finite-element exchange.
    enableActions({"Load points", "Run CFEM"}, false);
    enableActions(gapFileTexts, false);
}

// Scans in index order and returns the first checked entry, skipping null ones. The tools span
// separate exclusive groups, and "Point explore" belongs to none, so when several are checked the
// lowest index wins.
int nyToolBar::checkedEditTool() const
{
    for (int i = 0; i < EDIT_TOOL_ARRAY_SIZE; ++i)
        if (m_editTools[i] && m_editTools[i]->isChecked())
            return i;
    return -1;
}

// The scene comes from the view. Without one, the combo shows the new choice but the scene keeps
// its old mode and nothing is recalculated.
void nyToolBar::onActionVisualizationMode(int index)
{
    nyNetScene* scene = m_mainWindow->view()->scene();
    if (!scene)
        return;
    scene->m_visualizationMode = index;
    // Calls the same slot as the Calculate action, so changing the mode recalculates at once.
    m_mainWindow->onActionCalculate();
}
