#pragma once

#include "commands/nyScriptLog.h"
#include "core/nyV3d.h"

#include <QByteArray>
#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>

class QAction;
class QCloseEvent;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTimer;
class QUndoStack;
class nyAppServices;
class nyDialogProvider;
class nyGlWidget;
class nyHoleTerm;
class nyKLDScriptManager;
class nyLeftToolBar;
class nyNetScene;
class nyThroughConnectionTerm;
class nyToolBar;
class nyWinWork;

// The view cursors; -1 is the standard arrow.
enum nyCursorType {
    CURSOR_ARROW = -1,
    CURSOR_FASTENER = 0,
    CURSOR_RIVET = 1,
    CURSOR_DRILL = 2,
    CURSOR_CLAMP = 3,
    CURSOR_PROBE = 4,
    CURSOR_ZOOM = 5,
    CURSOR_PLUS = 6,
    CURSOR_MINUS = 7
};
constexpr int CURSOR_COUNT = 8;

// The single main window: owner of the 3-D view, the undo stack, the two tool bars, the
// workspace dock, the menus, the status bar with the range edits and the progress bar. It
// installs the window's application services and dialog provider, through which the model code
// reaches it, and is reachable everywhere through instance().
class nyWinMain : public QMainWindow
{
    Q_OBJECT
public:
    // Stores the window as the instance; init() builds it.
    nyWinMain();
    // Deletes what the window owns in the set-up's reverse spirit (view and scene, undo stack,
    // tool bars, menus, progress bar); uninstalls its services and dialogs.
    ~nyWinMain() override;

    // Builds the window (title, folders and log, view, undo stack, tool bars, menus, intro
    // timer, status bar, dock, connections, cursors, wheel settings). The window stays hidden
    // until the intro timer fires.
    void init();
    // The script engine and the script manager with its commands (set-up step 4).
    void createScriptManager();

    // The single window; null before it exists and after it is gone.
    static nyWinMain* instance();
    // The window's size at the first start (later starts restore the saved geometry): wide
    // enough for every button of the two top tool-bar rows in every selection mode.
    static QSize startSize() { return QSize(1024, 700); }
    // The window's place at the first start on a screen whose free area is available: the
    // start size, smaller where the screen is (with room left for a window frame), centred on
    // that area, so that the whole window is on the screen.
    static QRect startGeometry(const QRect& available);

    QString dataPath() const { return m_dataPath; }
    void setDataPath(const QString& path) { m_dataPath = path; }
    QString tempPath() const { return m_tempPath; }
    void setTempPath(const QString& path) { m_tempPath = path; }
    QString projectFileName() const { return m_projectFileName; }
    void setProjectFileName(const QString& name) { m_projectFileName = name; }
    nyGlWidget* view() const { return m_view; }
    QUndoStack* undoStack() const { return m_undoStack; }
    // Whether the open project holds changes not saved: the undo stack is not clean (changes
    // made by scripts leave it so too, nyUndoWindow::markUnsaved), or what Save writes outside
    // the undo history (outsideHistoryImage) is no longer as it was opened or saved.
    bool hasUnsavedChanges() const;
    // Empties the undo stack and counts the project as saved (after opening, saving, closing).
    void clearChanges();
    // A digest of what Save writes that no undo step changes: the project description's
    // files, the initial gaps and their stencils, the fixture library, the default fasteners
    // of the hole sizes and the stages' names and load files. Empty without a scene.
    static QByteArray outsideHistoryImage(const nyNetScene* scene);
    nyWinWork* workspace() const { return m_work; }
    nyKLDScriptManager* scriptManager() const { return m_scriptManager.get(); }
    // The script log of the open project.
    nyScriptLog& scriptLog() { return m_scriptLog; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QLineEdit* minEdit() const { return m_editMin; }
    QLineEdit* maxEdit() const { return m_editMax; }
    QLineEdit* boundEdit() const { return m_editBound; }
    QString exportFolder() const { return m_exportFolder; }
    QString bdfFolder() const { return m_bdfFolder; }
    // The five view toggles: "Workspace", "Status bar", "Range", "Main Tool Bar",
    // "View Tool Bar".
    QAction* workspaceToggle() const { return m_toggleWorkspace; }
    QAction* statusBarToggle() const { return m_toggleStatusBar; }
    QAction* rangeToggle() const { return m_toggleRange; }
    QAction* mainToolBarToggle() const { return m_toggleMainToolBar; }
    QAction* viewToolBarToggle() const { return m_toggleViewToolBar; }
    // The cursor of a cursor type 0 to 7.
    const QCursor& kldCursor(int type) const { return m_cursors[type]; }
    // The window's application services (installed by init()).
    nyAppServices& services() const { return *m_services; }

    // A project to open when the intro timer has shown the window (the optional command-line
    // argument); empty for none.
    void setStartProject(const QString& path) { m_startProject = path; }
    // Shows the recent projects of the settings in the "&File" menu (at most four).
    void updateRecentFileActions();
    // True when no project is open or the user agrees to close it (Close, or Save after
    // "Save project as..."); false on Cancel, and when the save was not made.
    bool confirmClose();
    // Before the open project is replaced by another: true when nothing is unsaved, or the user
    // answers No to "Save changes to ...", or Yes and the save succeeds; false on Cancel (also
    // Escape) and when the save fails, and the caller then keeps the project as it is.
    bool confirmReplace();
    // Gives the view the wheel direction and zoom step of the settings "CameraReverseWheel5"
    // and "kld_CameraMouseWheelKoef5" (a value outside 3 to 100 counts as 12).
    void applyWheelSettings();

    // The program-wide projection flag: true for perspective. It and the camera's flag change
    // together (the projection toggle, loading a camera file); false when a window is built.
    static bool perspectiveProjection() { return s_perspectiveProjection; }

    // Opening, saving and closing projects.

    // Opens the project file at path (folder separator "/") into the window, replacing the
    // open project. 0 open; a file-error code of the project reading; 20 the fixture library
    // or glyph models are missing; 28 the script log cannot be started.
    int openProject(const QString& path);
    // The script command's way in: a path that is not absolute ("/..." or a drive path) is
    // taken relative to the current folder; failures are reported in boxes; the recent list
    // is not touched.
    void openProjectForScript(const QString& path);
    // Starts the script log of the project and writes its first line, OpenNyr with the path
    // (relative when inside the current folder). 0 done, else the log's code.
    int startScriptLog(const QString& path);

    // Result ranges.

    // Min and Max from the whole nets (global) or from the shown parts and their partners
    // (local), for the result quantity shown; three decimals.
    void setRangeToGlobal();
    void setRangeToLocal();
    // Min and Max after the results shown changed: global range by setRangeToGlobal, local
    // range (node visualisation only) by setRangeToLocal; nothing for the quantities that
    // fill the edits from their own display (forces in nodes, geodesic distance) and in user
    // range mode.
    void followRangeMode();
    // Max = maximum, then Min = minimum, three decimals.
    void setRangeEdits(float minimum, float maximum);
    // The six colour-legend labels, top (maximum) first: with less than 1e-4 between them the
    // range runs from minimum to minimum + 1e-4; percent, else log10(v + 1) for the gap, else
    // the value (in exponent notation for quantities 10 to 13), each with digits decimals.
    static QStringList legendTexts(float minimum, float maximum, int digits, bool percent,
                                   bool logarithmic, int quantity);

    // Picking and selection: the edits that clicks in the view and the workspace lead to. Each
    // change of the model is pushed on the undo stack; nothing happens without a project.

    // The workspace's edit request for a pick index (a hole, or 10000 + a stage position),
    // single selection mode only: highlights the hole's fixture and runs the hole or fixture
    // edit dialog.
    void editFixture(int index);
    // True when every hole concerned (all holes, or the listed ones) has a named default
    // fastener; otherwise runs the default-fastener dialog once and answers whether every hole
    // has one afterwards. A negative or unknown index in the list answers false at once.
    bool chooseDefaultFasteners(const QVector<int>& holes, bool allHoles);
    // The default-fastener dialog; the choices it leaves make one undo step.
    void askDefaultFasteners();
    // The library entry to put into the selected holes for an add kind (FIXTURE_FASTENER,
    // FIXTURE_RIVET, FIXTURE_DRILL): fasteners take each hole's default (libraryIndex -1);
    // rivets and drills are chosen in the fixture-selection dialog. False when none was chosen.
    bool chooseFixtureForSelectedHoles(int& libraryIndex, int addKind);
    // The library entry for one hole: its default fastener, or the rivet or drill chosen in the
    // fixture-selection dialog. False when there is none.
    bool chooseFixtureForHole(int hole, int& libraryIndex, int addKind);
    // The single-hole edit dialog on a copy; mask gets the fields ticked for change. The
    // dialog's result (0 closed, 1 Remove, 2 Update, 3 Clear); -1 without a scene.
    int runHoleDialog(nyHoleTerm* copy, int& mask);
    // The single edit dialog of the copy's kind (rivet, fastener, drill, clamp, probe); its
    // result (0 closed, 1 Remove, 2 OK); 0 for other kinds or without a scene.
    int runFixtureDialog(nyThroughConnectionTerm* copy);
    // The group edit dialog of the first term's kind over all the terms (holes, or fixtures of
    // the current stage), then the clear, delete or modify command it asks for.
    void editTermSet(const QList<nyThroughConnectionTerm*>& terms);

    // Batch tests: the fastener-set list.

    // Reads the fastener-set list "__slavesList.txt" of folder into lines (left as they were
    // when the file cannot be opened); count becomes 1 plus the number of sets. A first line
    // saying "no" or "No" removes all fastenings first (onActionRemoveFastenings, one undo step)
    // and is not a set.
    void readSlavesList(const QString& folder, QStringList& lines, int& count);
    // The View menu's checkable "FFE order mode": the verification over a gap cloud then
    // installs the fasteners of an order file for each gap file. Unchecked for every new scene.
    QAction* ffeOrderModeToggle() const { return m_toggleFfeOrderMode; }
    // Adds the toggle after the view tool bar's "Verify arrangement for gap cloud" in menu.
    void addFfeOrderModeToggle(QMenu* menu);
    // Sets the open scene's fastener-order flag; nothing without a project.
    void onToggledFfeOrderMode(bool on);

    // OpenMP thread count applied when a project opens.
    int m_numThreads = 1;
    // When set, opening a project starts a new script log.
    bool m_startScriptLogOnOpen = true;
    // Set while the window itself writes the range edits.
    bool m_rangeEditUpdating = false;

signals:
    // Emitted after a project has been opened.
    void newScene();

public slots:
    void onActionOpenProject(QString fileName);
    void onActionOpenProject();
    void onActionCloseProject();
    void onActionGroupMouseTrig(QAction* action);
    void onActionGroupCamOrientation(QAction* action);
    void onActionSolidWire();
    void onActionSeparateJunction();
    void onActionNoTexture();
    void onActionTextureRainbow();
    void onActionTextureBinary();
    void onActionBallsRainbow();
    // Solves every net and shows the results; false (nothing shown, results still to be
    // calculated) when a solve failed.
    bool onActionCalculate();
    void onActionReportMonitor();
    // Shows or hides the status bar.
    void onStatusBarVis(bool visible);
    void onGapScaleVis(bool visible);
    void onActionGlobalScale();
    void onActionLocalScale();
    void onActionUserScale();
    void onActionRemoveFastenings();
    void onActionLoadForces();
    void onActionLoadForcesFromFile();
    void onActionLoadForcesForDiam();
    void onActionSaveCurrentFixinst();
    void onActionSaveCurrentSLV();
    void onActionArrangeByNumber();
    void onActionArrangeByGap();
    void onActionArrangeByProbability();
    void onActionTestFastenersGap();
    void onActionTestFastenersForce();
    void onActionCalculateForces();
    void onActionCalculateForcesInNodes();
    void onActionCalculatePressure();
    void onActionCreateNewStage();
    void onActionVisualizeDisplacementIndex(int index);
    int chooseExcludedPartDlg();
    nyToolBar* getHorToolBar() const { return m_toolBar; }
    nyLeftToolBar* getVertToolBar() const { return m_leftToolBar; }
    // Creates the progress bar (range 0 to 255, value 0) in the status bar unless one exists.
    void onLoadingStart();
    // Removes the progress bar from the status bar and deletes it; nothing without one.
    void onLoadingStop();
    // Undoes (redoes) on the undo stack, then repaints the view.
    void onActionUndo();
    void onActionRedo();
    // -1 gives the view the standard arrow, 0 to 7 the cursor of that type; other values are
    // ignored.
    void setKldCursor(int type);
    void onActionLibrary();
    void onActionDefaultFasteners();
    void onHelpTopics();
    void onAbout();
    // Once: shows the window, restores its geometry and layout from the settings, then opens
    // the start project when one was given.
    void onSignalTimerIntro();
    void onSelectRect(float xs, float ys, float xe, float ye);
    void onClickGeo(nyV3d& start, nyV3d& ray);
    void onFinishEditMin();
    void onFinishEditMax();
    void onFinishEditBound();
    void onActionSaveScreenshot();
    void onActionSaveListOfScreenshots();
    void onActionPrintPlot();
    void onActionCustomize();
    // Fits the view to the visible scene.
    void onActionZoomFit();
    void onActionChangeProjection();
    void onActionSaveProject();
    void onActionSaveProjectAs();
    void onTriggeredCameraSave(bool checked);
    void onTriggeredCameraLoad(bool checked);
    // The force distribution of the fastener in hole hole (fastener -1: none named) from the
    // hole's force file of the last forces run, with bars of the colour; nothing without a
    // project, for a hole index out of range or without a readable file.
    void showForceHistogram(int hole, int fastener, const QColor& colour);
    // The "Rigid Motion" dialog, modal; then repaints.
    void onRigidMotionRemove();
    void onHighlightHole(int index);
    void onSelectHole(int index);
    void onSelectFast(int index);
    void onOpenRecentFile();
    void onActionExportNet();
    void onActionExportContact();
    void onActionExportBinModel();
    void onActionTranslateGaps();
    void onActionReadTangGap();
    void onActionGenTangGap();
    void onActionLoadFastenings();
    void onActionRunFastCommand();
    void onActionSaveFastInExcel();
    void onActionLoadGrid();
    void onActionExportHoleInd();
    void onActionContactBDF();
    void onActionContactForces();
    void onActionGravityLoad();
    void onActionLoadGapFromBin();
    void onActionLoadStatisticFromBin();
    void onActionSaveGapToBin();
    void onActionLoadGapFromTxt();
    void onActionReadStgData();
    void onActionCompareGaps();
    void onActionResetGapWithStencil();
    void onActionSaveGapStencil();
    void onActionSaveInitGapToFile();
    void onActionSaveCurrentGapToFile();
    void onActionSaveCloudOfGaps();
    // Finite-element exchange: named points projected on the loaded model.
    void onActionLoadPoints();

protected:
    // Asks before closing an open project, writes the window geometry and layout to the
    // settings and ends the process through the exit hook.
    void closeEvent(QCloseEvent* event) override;
    // The window's own shortcuts (view, test-view markers, dialogs); other keys are ignored.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildMenus();
    // Writes every net's initial (initialGaps) or computed gaps as text under a chosen name.
    void saveGapTexts(bool initialGaps);
    // Enables the tool bar's "Save Init gap to txt file" action.
    void enableSaveInitGapAction();
    // Shows a calculation state on the Calculate button.
    void showCalcState(int state);
    void buildStatusBar();
    void buildCursors();
    // Save As with its dialog; true when a file was chosen and written.
    bool saveProjectAs();
    // Writes the open project over its own files; true when written. A failure is shown.
    bool saveProjectInPlace();
    // The box of a failed save: "Cannot write one of the project files " and the file.
    void reportFailedSave();
    // The one question before the open project is left: closing asks "SIMULATOR" (Save runs
    // Save As), replacing asks "Save project" about unsaved changes only; both offer Cancel.
    // True when the caller may go on; false on Cancel and when the save was not made.
    bool offerToSave(bool closing);
    // Ends a script that is running (from the Script tab), so that it does not go on over the
    // project opened next; its row fails with the stop message.
    void stopRunningScript();
    // Leaves the window without a project as closing does: the view's scene deleted, the
    // project actions off, the triad idle, the trees and the undo stack empty.
    void dropProject();
    // Recent-file list: puts path first (no duplicates, at most four kept) or removes its first
    // entry; both store the list and update the actions.
    void addRecentFile(const QString& path);
    void removeRecentFile(const QString& path);
    // The result quantity shown by the scene's display; lo and hi get the range of the
    // displays that report one (hole balls, node forces, geodesic distance), and the result
    // tells whether they did.
    bool showResults(float& lo, float& hi);
    // A range mode (0 global, 1 local, 2 user) chosen on the view tool bar: its action checked,
    // Min and Max editable in the user mode only and, with a project, the mode set. True when
    // the results were then calculated and the range is the caller's to set; false without a
    // project, and for node forces and the geodesic distance, whose display gives the range.
    bool chooseRangeMode(int mode);
    // Writes the geometry and the dock and tool-bar layout to the settings.
    void saveWindowState();
    // Picking: the edit dialog of fixture position of the current stage, then the delete or
    // modify command; a change into a drill is refused.
    void editSingleFixture(int position);

    nyGlWidget* m_view = nullptr;
    nyToolBar* m_toolBar = nullptr;
    nyLeftToolBar* m_leftToolBar = nullptr;
    QAction* m_toggleWorkspace = nullptr;
    QAction* m_toggleStatusBar = nullptr;
    QAction* m_toggleRange = nullptr;
    QAction* m_toggleMainToolBar = nullptr;
    QAction* m_toggleViewToolBar = nullptr;
    // Batch tests: the View menu's "FFE order mode".
    QAction* m_toggleFfeOrderMode = nullptr;
    QAction* m_recentFileSeparator = nullptr;
    QAction* m_recentFileActions[4] = {nullptr, nullptr, nullptr, nullptr};
    QLineEdit* m_editMin = nullptr;
    QLineEdit* m_editMax = nullptr;
    QLineEdit* m_editBound = nullptr;
    QIcon m_icon;
    QCursor m_cursors[CURSOR_COUNT];
    QUndoStack* m_undoStack = nullptr;
    // outsideHistoryImage of the project as last opened or saved.
    QByteArray m_savedOutsideHistory;
    QString m_dataPath;
    QString m_tempPath;
    QString m_projectFileName;
    // Folder of the last gap .bin file chosen; kept across projects, not in the settings.
    QString m_lastBinGapFolder;
    // Start folders of the net and contact-zone exports (set by "Export net") and of the two
    // bulk-data merges; empty: the process's current folder.
    QString m_exportFolder;
    QString m_bdfFolder;
    nyWinWork* m_work = nullptr;
    QProgressBar* m_progressBar = nullptr;
    bool m_introDone = false;
    QString m_startProject;
    std::unique_ptr<nyKLDScriptManager> m_scriptManager;
    nyScriptLog m_scriptLog;
    std::unique_ptr<nyAppServices> m_services;
    std::unique_ptr<nyDialogProvider> m_dialogs;
    static bool s_perspectiveProjection;
};

// Directory dialog "Choose Directory with initial gaps" starting in the data folder; the chosen
// folder, empty when the user cancels.
QString chooseInitialGapFolder();
