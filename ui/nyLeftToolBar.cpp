/*
 * Builds the vertical view tool bar and its second column. Every button is created through
 * addBarAction, which also files it under its text so that later code finds it with action(text).
 * Ungrouped actions start disabled, and grouped ones are disabled through their group, until the
 * main window's newScene signal reaches onNewScene. Most buttons forward to main-window or view
 * slots. Fixture information, monitor points and the three gap commands are handled here against
 * nyWinWork::scene() and return early without a scene. Verification and forces go through m_runs,
 * whose defaults, set at the end of the constructor, call the scene directly.
 */
#include "ui/nyLeftToolBar.h"

#include "app/nyWinMain.h"
#include "app/nyWinProgress.h"
#include "arrange/nyVerifySettings.h"
#include "core/nyDialogs.h"
#include "gaps/nyStencilFile.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyIconTable.h"
#include "ui/nyWinDialogPlot.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

// Buttons appear in the order of the addBarAction calls below, on whichever bar m_fillBar names at
// the time of each call.
nyLeftToolBar::nyLeftToolBar(nyWinMain* mainWindow)
    : nyTwinToolBar(mainWindow, "View Results Tool Bar"), m_mainWindow(mainWindow)
{
    setWindowTitle("View Tool Bar");
    setObjectName("View Tool Bar");
    setMovable(false);
    setAllowedAreas(Qt::LeftToolBarArea);
    setOrientation(Qt::Vertical);
    setIconSize(QSize(24, 24));

    // The second column gets the same fixed, vertical, left-edge settings as this bar so that the
    // two stand side by side.
    m_twin->setMovable(false);
    m_twin->setAllowedAreas(Qt::LeftToolBarArea);
    m_twin->setOrientation(Qt::Vertical);

    // A QActionGroup is exclusive by default, so rotate and pan exclude each other; rotate starts
    // checked. One group-level connection hands the triggered action to a single main-window slot.
    m_groupNavigation = new QActionGroup(this);
    addBarAction("Camera rotate", ":tb_cam_rotate.png", "Ctrl+T", true, true, m_groupNavigation);
    addBarAction("Camera pan", ":tb_cam_pan.png", "Ctrl+P", true, false, m_groupNavigation);
    m_groupNavigation->setEnabled(false);
    connect(m_groupNavigation, &QActionGroup::triggered, m_mainWindow,
            &nyWinMain::onActionGroupMouseTrig);
    addSeparator();

    // With no group, addBarAction disables these two itself; the status tips it set from the text
    // are then cleared.
    QAction* save = addBarAction("Camera save", ":tb_cameraSave.png", "", false, false, nullptr);
    QAction* load = addBarAction("Camera load", ":tb_cameraLoad.png", "", false, false, nullptr);
    save->setStatusTip(QString());
    load->setStatusTip(QString());
    connect(save, &QAction::triggered, m_mainWindow, &nyWinMain::onTriggeredCameraSave);
    connect(load, &QAction::triggered, m_mainWindow, &nyWinMain::onTriggeredCameraLoad);
    addSeparator();

    // These presets are not checkable; the group only lets them be enabled together and routes
    // each trigger, with its action, to one slot.
    m_groupPreset = new QActionGroup(this);
    const char* const presets[][3] = {{"Camera isometric", ":tb_cam_iso.png", "Ctrl+I"},
                                      {"Camera front", ":tb_cam_front.png", "Ctrl+F"},
                                      {"Camera back", ":tb_cam_back.png", "Ctrl+B"},
                                      {"Camera top", ":tb_cam_top.png", "Ctrl+U"},
                                      {"Camera bottom", ":tb_cam_bot.png", "Ctrl+D"},
                                      {"Camera left", ":tb_cam_left.png", "Ctrl+L"},
                                      {"Camera right", ":tb_cam_right.png", "Ctrl+R"}};
    for (const auto& preset : presets)
        addBarAction(preset[0], preset[1], preset[2], false, false, m_groupPreset);
    m_groupPreset->setEnabled(false);
    connect(m_groupPreset, &QActionGroup::triggered, m_mainWindow,
            &nyWinMain::onActionGroupCamOrientation);
    addSeparator();

    using W = nyWinMain;
    // One row per remaining button. winSlot is tried before barSlot; "Vectors on/off" has neither
    // and gets its connection after the loop. separatorAfter adds a separator to the bar that row
    // went to.
    struct Plain
    {
        const char* text;
        const char* icon;
        const char* shortcut;
        bool checkable;
        bool checked;
        void (W::*winSlot)();
        void (nyLeftToolBar::*barSlot)();
        bool separatorAfter;
    };
    const Plain plain[] = {
        {"Perspective/Orthogonal projection", ":tb_cam_projection.png", "", true, false,
         &W::onActionChangeProjection, nullptr, true},
        // Last of the first column: the column break separates it from the next.
        {"Camera Zoom to fit model", ":tb_cam_zoom_fit.png", "Ctrl+Z", false, false,
         &W::onActionZoomFit, nullptr, false},
        {"No texture", ":tb_no_texture.png", "", true, true, &W::onActionNoTexture, nullptr, false},
        {"Texture rainbow", ":tb_gap_rainbow.png", "", true, false, &W::onActionTextureRainbow,
         nullptr, false},
        {"Texture binary", ":tb_gap_binary.png", "", true, false, &W::onActionTextureBinary,
         nullptr, false},
        {"Rainbow balls", ":tb_gap_balls.png", "", true, false, &W::onActionBallsRainbow, nullptr,
         false},
        // The view's own slot; connected below.
        {"Vectors on/off", ":tb_gap_arrows.png", "", true, false, nullptr, nullptr, false},
        {"Global scale range", ":tb_pressure_rainbow.png", "", true, false, &W::onActionGlobalScale,
         nullptr, false},
        {"Local scale range", ":tb_pressure_binary.png", "", true, false, &W::onActionLocalScale,
         nullptr, false},
        {"User scale range", ":tb_deform3d.png", "", true, false, &W::onActionUserScale, nullptr,
         false},
        {"Display info", ":tb_fastening_info.png", "", true, false, nullptr,
         &nyLeftToolBar::onActionFasteningInfo, true},
        {"Monitor points", ":tb_mp.png", "", true, false, nullptr,
         &nyLeftToolBar::onActionMonitorPoints, true},
        {"Interpolate initial gap", ":ico_init_gap.png", "", true, false, nullptr,
         &nyLeftToolBar::onActionInterpInitGap, true},
        {"Verify arrangement for gap cloud", ":let_d.png", "", false, false, nullptr,
         &nyLeftToolBar::onActionVerifyGapArrange, true},
        {"Calculate forces for gap cloud", ":let_c.png", "", false, false, nullptr,
         &nyLeftToolBar::onActionCalcForces, false},
    };
    // Once "No texture" is reached, m_fillBar points at the twin, so that row and every later one
    // land in the second column.
    for (const Plain& p : plain) {
        // One column of 26 buttons does not fit the height of the start size.
        if (qstrcmp(p.text, "No texture") == 0)
            m_fillBar = m_twin;
        QAction* a = addBarAction(p.text, p.icon, p.shortcut, p.checkable, p.checked, nullptr);
        if (p.winSlot)
            connect(a, &QAction::triggered, m_mainWindow, p.winSlot);
        else if (p.barSlot)
            connect(a, &QAction::triggered, this, p.barSlot);
        if (p.separatorAfter)
            m_fillBar->addSeparator();
    }
    // Restores m_fillBar to its initial value so the switch to the twin does not outlive the loop.
    m_fillBar = this;
    // Without a view at construction time, "Vectors on/off" stays unconnected.
    if (nyGlWidget* view = m_mainWindow->view())
        connect(action("Vectors on/off"), &QAction::triggered, view,
                &nyGlWidget::onActionVectorVis);

    // In this file, this connection is the only way the actions get enabled.
    connect(m_mainWindow, &nyWinMain::newScene, this, &nyLeftToolBar::onNewScene);

    // Defaults for the batch runs. The forces run passes reportProgress as its progress callback,
    // and verify's result lets onActionVerifyGapArrange stop before refreshing or plotting.
    m_runs.readSettings = [](nyNetScene* scene) { readVerifyGapSettings(scene); };
    m_runs.verify = [](nyNetScene* scene, const QString& folder, bool perHole) {
        return scene->verifyGapArrangement(folder, perHole);
    };
    m_runs.verifyByOrder = [](nyNetScene* scene, const QString& folder) {
        return scene->verifyGapArrangementByOrder(folder);
    };
    m_runs.forces = [](nyNetScene* scene, const QString& folder, const QString& tableFile,
                       float delta) {
        scene->calculateForcesForGapCloud(reportProgress, folder, tableFile, delta);
    };
}

// The text also serves as the status tip and as the key in m_actions. A repeated text would
// replace the earlier hash entry while m_actionList keeps both actions.
QAction* nyLeftToolBar::addBarAction(const char* text, const char* icon, const char* shortcut,
                                     bool checkable, bool checked, QActionGroup* group)
{
    auto* a = new QAction(this);
    a->setText(text);
    // A path that is missing from the icon table gives -1, and loadIcon32 then returns its
    // transparent pixmap.
    a->setIcon(QIcon(loadIcon32(iconTableIndex(QString::fromLatin1(icon)))));
    // An empty shortcut string leaves the action without a shortcut.
    if (shortcut[0] != '\0')
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    a->setStatusTip(text);
    a->setCheckable(checkable);
    a->setChecked(checked);
    // A grouped action is disabled through its group.
    if (group)
        group->addAction(a);
    else
        a->setEnabled(false);
    // m_fillBar decides the column: this bar, or the twin during the constructor's second loop.
    m_fillBar->addAction(a);
    m_actions.insert(a->text(), a);
    m_actionList.append(a);
    return a;
}

// Each name must match a constructor text exactly, because action() returns null for an unknown
// text.
void nyLeftToolBar::onNewScene()
{
    for (const char* text :
         {"No texture", "Texture rainbow", "Texture binary", "Rainbow balls", "Vectors on/off",
          "Global scale range", "Local scale range", "User scale range"})
        action(text)->setEnabled(true);
    // setChecked emits toggled, not triggered, so the main-window slots connected to triggered do
    // not run here.
    action("User scale range")->setChecked(true);
    action("Display info")->setChecked(false);
    m_groupPreset->setEnabled(true);
    m_groupNavigation->setEnabled(true);
    for (const char* text : {"Camera save", "Camera load", "Camera Zoom to fit model",
                             "Perspective/Orthogonal projection", "Display info", "Monitor points",
                             "Interpolate initial gap", "Calculate forces for gap cloud",
                             "Verify arrangement for gap cloud"})
        action(text)->setEnabled(true);
}

// Does nothing when the main window has no view.
void nyLeftToolBar::repaintView()
{
    if (nyGlWidget* view = m_mainWindow->view())
        view->repaint();
}

void nyLeftToolBar::refreshStageAndFastenerTrees()
{
    if (nyWinWork* work = m_mainWindow->workspace()) {
        work->fillStageTree();
        work->fillFastenerTree();
    }
}

// For example, a data path "/d" with sub "/gaps_TEST/" gives "/d/gaps_TEST/". mkpath creates
// missing parents, and the path is returned whether or not creation succeeded.
QString nyLeftToolBar::ensureDataFolder(const QString& sub) const
{
    const QString folder = m_mainWindow->dataPath() + sub;
    QDir().mkpath(folder);
    return folder;
}

// Flips the scene flag on every trigger instead of reading the action's checked state.
void nyLeftToolBar::onActionFasteningInfo()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    scene->m_showFasteningInfo = !scene->m_showFasteningInfo;
    repaintView();
}

void nyLeftToolBar::onActionMonitorPoints()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    scene->m_showMonitorPoints = !scene->m_showMonitorPoints;
    repaintView();
}

// The checkable action is used as a momentary button: each path that gets past the scene check
// unchecks it again.
void nyLeftToolBar::onActionInterpInitGap()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    QAction* interpolate = action("Interpolate initial gap");
    // With no stencils there is nothing to interpolate from.
    if (scene->m_stencils.isEmpty()) {
        nyDialogs::warning(m_mainWindow, "Warning", "No stg points.\r\nReload stg template",
                           QMessageBox::Ok);
        interpolate->setChecked(false);
        return;
    }
    // The interpolation type is checked before the interpolation; the interpolation returns how
    // many contact pairs were not reached.
    scene->checkInterpolationType();
    const int unreached = scene->interpolateStencilGap();
    // A stencil file the project names is written by Save alone: written here, it would give
    // the stencils as they are now to the project reopened without saving.
    if (scene->m_stencilFileName.isEmpty() && !scene->m_project.initGapStencil.isEmpty())
        scene->m_stencilFileName = scene->m_project.initGapStencil;
    // The name is derived from the project file by dropping its last four characters: "wing.prj"
    // gives dataPath + "/wing_initGapStencil.bin". std::max keeps a name shorter than four
    // characters from giving a negative length.
    if (scene->m_stencilFileName.isEmpty()) {
        const QString project = m_mainWindow->projectFileName();
        const QString fileName = m_mainWindow->dataPath() + "/" +
                                 project.left(std::max(0, int(project.size()) - 4)) +
                                 "_initGapStencil.bin";
        // The name is kept only once the file is written, so that a failed write is tried
        // again by the next interpolation.
        if (saveInitGapStencil(fileName, scene->m_stencils))
            scene->m_stencilFileName = fileName;
    }
    // Unreached pairs are reported only after the stencil file step, so the warning does not stop
    // that step.
    if (unreached > 0)
        nyDialogs::warning(m_mainWindow, "Interpolate initial gap",
                           QString("Contact pairs not reached by the stencils: %1.\r\nThey "
                                   "keep their previous initial gap.")
                               .arg(unreached),
                           QMessageBox::Ok);
    // Unchecked after success too, ready for the next interpolation.
    interpolate->setChecked(false);
}

// Settings are read before the folder is chosen; an empty folder from the chooser means the choice
// was cancelled.
void nyLeftToolBar::onActionVerifyGapArrange()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    // Its return value is unused here; the call only makes sure the test folder exists.
    ensureDataFolder("/gaps_TEST/");
    m_runs.readSettings(scene);
    const QString folder = chooseInitialGapFolder();
    if (folder.isEmpty())
        return;

    // A folder named exactly "gapsToVerify" (case-sensitive match) is a batch: each sub-folder is
    // verified per hole, in name order ignoring case. Individual results are ignored, the trees
    // are refreshed once, and no plot is offered.
    if (QFileInfo(folder).fileName() == "gapsToVerify") {
        const QStringList subFolders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                              QDir::Name | QDir::IgnoreCase);
        if (subFolders.isEmpty()) {
            nyDialogs::warning(m_mainWindow, "Choose folder",
                               "There is no gap folder to verify in:\r\n" + folder);
            return;
        }
        for (const QString& sub : subFolders)
            m_runs.verify(scene, folder + "/" + sub, true);
        refreshStageAndFastenerTrees();
        return;
    }
    // In FFE order mode, only the by-order statistics run; any answer other than Cancel starts
    // them.
    if (scene->m_ffeOrderMode) {
        const QMessageBox::StandardButton answer = nyDialogs::question(
            this, "FFE order",
            "FFE order mode is turned on. The statistics on the order will be calculated. Press "
            "cancel and turn off the FFE order mode unless it is required",
            QMessageBox::Yes | QMessageBox::Cancel);
        if (answer != QMessageBox::Cancel) {
            m_runs.verifyByOrder(scene, folder);
            refreshStageAndFastenerTrees();
        }
        return;
    }
    // A failed verification ends the command before the trees are refreshed and before the plot
    // question.
    if (!m_runs.verify(scene, folder, true))
        return;
    refreshStageAndFastenerTrees();
    if (nyDialogs::question(this, "Visualisation", "Do you want to plot the result for all slots?",
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The plot dialog is filled with the verification results before nyDialogRunner::run shows it.
    nyWinDialogPlot plot(scene, m_mainWindow);
    plot.plotVerificationResults();
    nyDialogRunner::run(plot);
}

// Each prompt that is cancelled (gap value, gap folder, table file) returns before anything is
// computed.
void nyLeftToolBar::onActionCalcForces()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    ensureDataFolder("/gaps_TEST/");
    // The gap dialog allows 0 to 10 mm with three decimals and starts at 0; ok stays false on
    // cancel.
    bool ok = false;
    const double gap =
        nyDialogs::getDouble(m_mainWindow, "Forces calculation",
                             "The gap should be reduced to ... [mm]:", 0.0, 0.0, 10.0, 3, &ok);
    if (!ok)
        return;
    // The forces run takes the gap as a float, so the double from the dialog is narrowed.
    const float delta = float(gap);
    const QString folder = chooseInitialGapFolder();
    if (folder.isEmpty())
        return;
    // The results folder is created and then offered as the starting place of the save dialog.
    const QString results = ensureDataFolder("/gaps_TEST/Forces_results/");
    const QString tableFile = nyDialogs::getSaveFileName(
        m_mainWindow, "Save Forces Results As...", results, "Txt Files (*.txt);;All Files (*)");
    if (tableFile.isEmpty())
        return;
    m_runs.forces(scene, folder, tableFile, delta);
}
