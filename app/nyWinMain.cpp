/*
 * Builds and runs the program's single main window. The constructor only records the window as the
 * instance; init() then builds it in a fixed order, because later steps look up or connect to what
 * earlier steps made: menus reuse tool-bar actions found by their text, and toggles connect to the
 * dock built after them. Two adapters in the anonymous namespace are installed as the application
 * services and the dialog provider, so model code reaches the tool bar, workspace, view and paths
 * through them. The window stays hidden until the intro timer shows it and restores the saved
 * geometry and layout. Closing saves that state, syncs the settings and ends the process through
 * the services' exit hook. The destructor tears down in a set order and uninstalls the adapters
 * only if they are still the installed ones.
 */
#include "app/nyWinMain.h"

#include "app/nyWinProgress.h"
#include "commands/nyScriptManager.h"
#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyAppSettings.h"
#include "core/nyDialogs.h"
#include "core/nyNumberText.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyIconTable.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinDialogDefaultFasteners.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

namespace {

// Set by the constructor and cleared by the destructor only while it still points at this window,
// so instance() and chooseInitialGapFolder see null outside the window's lifetime.
nyWinMain* s_instance = nullptr;

// Time from the set-up to the first showing of the window.
constexpr int INTRO_DELAY_MS = 1500;
// Index of the colour-scale strip in the icon table.
constexpr int ICON_RAINBOW_G = 61;

// Indexed by the nyCursorType values 0 to 7, so the order must match the enum: entry 0 is the
// fastener cursor, entry 7 the minus cursor. The arrow (-1) has no image.
const char* const cursorImages[CURSOR_COUNT] = {
    ":cur_fastener.png", ":cur_rivet.png", ":cur_drill.png", ":cur_clamp.png",
    ":cur_probe.png",    ":cur_zoom.png",  ":cur_plus.png",  ":cur_minus.png"};

// Actions of the main tool bar that need an open project but are enabled at creation.
const QStringList projectOnlyAtStart = {"Load Init gap from bin file",
                                        "Load Init gap from txt file",
                                        "Save Init gap to bin file",
                                        "Save Init gap to txt file",
                                        "Save current gap to txt file",
                                        "Save cloud of current gaps",
                                        "Compare Init gaps",
                                        "Reset stg template",
                                        "Save stg template",
                                        "Load Init gaps based on stg points",
                                        "Load statistics",
                                        "Export Init gaps for cluster version",
                                        "Load tangential gap in holes",
                                        "Generate tangential gap in holes",
                                        "Fastening library",
                                        "Default fasteners",
                                        "Remove fastenings",
                                        "Load force results",
                                        "Change forces in fasteners",
                                        "Load force by diameters",
                                        "Save current fastenings",
                                        "Save SLV file"};

// What the model asks of the window, carried out by the window.
// The window's dialogs: the standard ones, plus the program's own that the model asks for.
class nyWinMainDialogs : public nyDialogProvider
{
public:
    // The dialog lives only for this call on the workspace's scene; the answer is whatever
    // nyDialogRunner::run returns for it.
    int defaultFasteners(QWidget* parent) override
    {
        nyWinDialogDefaultFasteners dialog(nyWinWork::scene(), parent);
        return nyDialogRunner::run(dialog);
    }
};

// Forwards the model's requests to the window it was built with. It is owned by that window
// through m_services, so the stored pointer is valid for the adapter's whole life; the window's
// destructor uninstalls it first.
class nyWinMainServices : public nyAppServices
{
public:
    explicit nyWinMainServices(nyWinMain* window) : m_window(window) {}

    // Phase and value are passed on unchanged to the free reporting functions.
    void progress(int phase, int value) override { reportProgress(phase, value); }
    void loadingProgress(int phase, int value) override { reportLoadingProgress(phase, value); }
    // The global-scope qualifier calls the free function repaintNow with the window, not this
    // member, which would recurse.
    void repaintNow() override { ::repaintNow(m_window); }
    // The tool bar is null before init step 6 and after the destructor deletes it; the state is
    // then dropped, not stored.
    void setCalcState(int state) override
    {
        if (nyToolBar* bar = m_window->getHorToolBar())
            bar->setCalcState(state);
    }
    void setCalcIcon(const QString& iconPath) override
    {
        if (nyToolBar* bar = m_window->getHorToolBar())
            bar->setCalcIcon(iconPath);
    }
    // The workspace is null before init step 11, and the refresh is then dropped.
    void refreshTree(const QString& treeName) override
    {
        if (nyWinWork* work = m_window->workspace())
            work->fillByName(treeName);
    }
    QString dataPath() const override { return m_window->dataPath(); }
    QString projectFileName() const override { return m_window->projectFileName(); }
    QWidget* mainWindow() const override { return m_window; }
    QString tempPath() const override { return m_window->tempPath(); }
    // These read and write the window's public m_startScriptLogOnOpen directly; it is true until
    // someone turns it off.
    bool scriptLogRecording() const override { return m_window->m_startScriptLogOnOpen; }
    void setScriptLogRecording(bool on) override { m_window->m_startScriptLogOnOpen = on; }
    // False when there is no view or the view reports itself not valid; callers must then skip
    // their GL work. Otherwise the view's context is made current.
    bool makeViewContextCurrent() override
    {
        nyGlWidget* view = m_window->view();
        if (!view || !view->isValid())
            return false;
        view->makeCurrent();
        return true;
    }
    // The settings are written to storage before the base hook ends the process, so values set
    // since the last sync are kept.
    void exitProcess(int code) override
    {
        appSettings().sync();
        nyAppServices::exitProcess(code);
    }

private:
    nyWinMain* m_window;
};

} // namespace

// Every window built becomes the instance. Because the projection flag is static, building a
// window resets it for the whole program.
nyWinMain::nyWinMain()
{
    s_instance = this;
    // A new window's camera is orthographic.
    s_perspectiveProjection = false;
}

nyWinMain::~nyWinMain()
{
    // A focused range edit loses its focus while the base class hides the window and would
    // report its editing as finished to the part of the window already destroyed.
    for (QLineEdit* edit : {m_editMin, m_editMax, m_editBound})
        if (edit)
            disconnect(edit, nullptr, this, nullptr);
    // The script manager goes first, then the view with its scene, the undo stack, the tool
    // bars, the menus and the progress bar; the dock and the other children go with the window.
    m_scriptManager.reset();
    delete m_view;
    m_view = nullptr;
    delete m_undoStack;
    m_undoStack = nullptr;
    delete m_toolBar;
    m_toolBar = nullptr;
    delete m_leftToolBar;
    m_leftToolBar = nullptr;
    // Runs while the status bar still exists, so the progress bar can be removed from it; nothing
    // happens when none was shown.
    onLoadingStop();
    // Services installed after this window's own are left in place; only its own adapter is
    // replaced by null.
    if (m_services && &nyAppServices::instance() == m_services.get())
        nyAppServices::install(nullptr);
    // Same rule for the dialog provider: it is uninstalled only when it is still this window's.
    if (m_dialogs && &nyDialogs::provider() == m_dialogs.get())
        nyDialogs::install(nullptr);
    // A later window that already took the instance keeps it.
    if (s_instance == this)
        s_instance = nullptr;
}

nyWinMain* nyWinMain::instance()
{
    return s_instance;
}

void nyWinMain::init()
{
    // The model reaches the window through these from here on.
    m_services = std::make_unique<nyWinMainServices>(this);
    // Installed before anything else is built, so code run by the later steps can already reach
    // the window's services.
    nyAppServices::install(m_services.get());
    m_dialogs = std::make_unique<nyWinMainDialogs>();
    nyDialogs::install(m_dialogs.get());

    // 1. Title, icon and built-in geometry.
    setWindowTitle("NYRO Simulator");
    QPixmap iconImage(32, 32);
    iconImage.fill(Qt::transparent);
    iconImage.load(":ostrel_sim.png");
    m_icon = QIcon(iconImage);
    setWindowIcon(m_icon);
    // Interim geometry: resize at step 18 changes it again, and so do the saved geometry and start
    // geometry when the intro timer shows the window.
    setGeometry(32, 32, 1024, 600);

    // 2. Temp folder (created when missing; a failure is not reported) and the log's name.
    m_tempPath = appSettings().value("Temp path").toString();
    // An empty setting, including one never written, falls back to a "nyro" folder in the home
    // folder.
    if (m_tempPath.isEmpty())
        m_tempPath = QDir::homePath() + "/nyro";
    QDir().mkpath(m_tempPath);
    // The log file's name depends on the temp folder, so this must follow the folder's creation.
    nyAppLog::createFileName(m_tempPath);

    // 3. The view.
    m_view = new nyGlWidget();
    // The window takes ownership of the view. The destructor still deletes it explicitly, so that
    // it goes before the undo stack and the tool bars.
    setCentralWidget(m_view);
    m_view->setBackgroundColor(QColor(200, 200, 255));

    // 4. The script engine and manager.
    createScriptManager();

    // 5. The undo stack.
    m_undoStack = new QUndoStack();

    // 6. The two tool bars.
    m_toolBar = new nyToolBar(this);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // The calculate bar (calculation actions, combos, Calculate button) on the row below, so
    // that every button shows at the start size.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_toolBar->calculateBar());
    m_leftToolBar = new nyLeftToolBar(this);
    addToolBar(Qt::LeftToolBarArea, m_leftToolBar);
    // The result actions in a second column, so that every button shows at the start size.
    addToolBarBreak(Qt::LeftToolBarArea);
    addToolBar(Qt::LeftToolBarArea, m_leftToolBar->resultColumn());

    // 7. Data folder.
    m_dataPath = appSettings().value("Data path").toString();
    // Without a stored data path, the process's current folder at start-up is used.
    if (m_dataPath.isEmpty())
        m_dataPath = QDir::currentPath();

    // 8. Menus; the menu bar offers no context menu.
    buildMenus();
    menuBar()->setContextMenuPolicy(Qt::NoContextMenu);

    // 9. The intro timer.
    QTimer::singleShot(INTRO_DELAY_MS, this, &nyWinMain::onSignalTimerIntro);

    // 10. Status bar.
    buildStatusBar();

    // 11. Workspace dock.
    m_work = new nyWinWork(this);
    // Placed and sized before docking; restoreState in the intro can override this with the saved
    // layout.
    m_work->move(360, 24);
    m_work->resize(100, 200);
    addDockWidget(Qt::LeftDockWidgetArea, m_work);

    // 12. Connections of the toggles and of the view's signals.
    connect(m_toggleWorkspace, &QAction::toggled, m_work, &QWidget::setVisible);
    // The toggles are connected only here, after the dock exists. The setChecked calls in
    // buildMenus ran before any connection, so they changed no visibility.
    connect(m_toggleMainToolBar, &QAction::toggled, m_toolBar, &QWidget::setVisible);
    connect(m_toggleViewToolBar, &QAction::toggled, m_leftToolBar, &QWidget::setVisible);
    connect(m_toggleRange, &QAction::toggled, this, &nyWinMain::onGapScaleVis);
    connect(m_toggleStatusBar, &QAction::toggled, this, &nyWinMain::onStatusBarVis);
    connect(m_view, &nyGlWidget::highlightNode, this, &nyWinMain::onHighlightHole);
    connect(m_view, &nyGlWidget::selectNode, this, &nyWinMain::onSelectHole);
    connect(m_view, &nyGlWidget::selectFast, this, &nyWinMain::onSelectFast);
    connect(m_view, &nyGlWidget::selectRect, this, &nyWinMain::onSelectRect);
    connect(m_view, &nyGlWidget::clickGeo, this, &nyWinMain::onClickGeo);

    // 13. Node selection by left clicks.
    m_view->setClickMode(12);

    // 14. Cursors.
    buildCursors();

    // 15. Wheel settings.
    applyWheelSettings();

    // 16. Keyboard focus; no standard tool-bar menu on right clicks.
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);

    // 17. The view may grow to the primary screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Uses the primary screen, which need not be the screen the window is later shown on.
        // Without a screen, the view keeps no cap.
        m_view->setMaximumWidth(screen->geometry().width());
        m_view->setMaximumHeight(screen->geometry().height());
    }

    // 18. Built-in size.
    resize(1024, 600);

    // The actions that need a project wait for one.
    for (const QString& text : projectOnlyAtStart)
        if (QAction* a = m_toolBar->action(text))
            a->setEnabled(false);
}

// Runs at init step 4, before the tool bars and menus exist.
void nyWinMain::createScriptManager()
{
    // The manager makes its engine and registers the script commands; it has no scene yet.
    m_scriptManager = std::make_unique<nyKLDScriptManager>();
}

// Menu entries reuse the tool bars' actions, looked up by their exact text. An action whose text
// does not match is silently left out, because the helpers skip null. This must run after both
// tool bars exist.
void nyWinMain::buildMenus()
{
    auto bar = [this](const char* text) { return m_toolBar->action(text); };
    auto addBar = [&](QMenu* menu, std::initializer_list<const char*> texts) {
        for (const char* text : texts)
            if (QAction* a = bar(text))
                menu->addAction(a);
    };
    auto addView = [&](QMenu* menu, std::initializer_list<const char*> texts) {
        for (const char* text : texts)
            if (QAction* a = m_leftToolBar->action(text))
                menu->addAction(a);
    };

    QMenu* file = menuBar()->addMenu("&File");
    addBar(file, {"Open project", "Close project", "Save project", "Save project as..."});
    file->addSeparator();
    addBar(file, {"Export net", "Export model for cluster version"});
    file->addSeparator();
    addBar(file, {"Report monitor results"});
    // Kept so that updateRecentFileActions can hide the separator while no recent file is shown.
    m_recentFileSeparator = file->addSeparator();
    // Four hidden slots made once and reused. updateRecentFileActions fills each one's text and
    // stores the full path as its data for onOpenRecentFile.
    for (QAction*& recent : m_recentFileActions) {
        recent = new QAction(this);
        recent->setVisible(false);
        connect(recent, &QAction::triggered, this, &nyWinMain::onOpenRecentFile);
        file->addAction(recent);
    }
    // Called only now, because it dereferences the four actions and the separator made just above.
    updateRecentFileActions();
    file->addSeparator();
    QAction* exitAction = file->addAction("&Exit");
    // Exit goes through close(), so it gets the same confirmation and state saving as closing the
    // window's frame.
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    // The window parents each toggle and so owns it. The checked state is set before any
    // connection exists (see init step 12).
    auto makeToggle = [this](const char* text, bool checked) {
        auto* toggle = new QAction(text, this);
        toggle->setCheckable(true);
        toggle->setChecked(checked);
        return toggle;
    };
    m_toggleWorkspace = makeToggle("Workspace", true);
    m_toggleStatusBar = makeToggle("Status bar", true);
    // The range toggle starts unchecked; the other four start checked, matching the parts shown at
    // start.
    m_toggleRange = makeToggle("Range", false);
    m_toggleMainToolBar = makeToggle("Main Tool Bar", true);
    m_toggleViewToolBar = makeToggle("View Tool Bar", true);

    QMenu* view = menuBar()->addMenu("&View");
    view->addAction(m_toggleWorkspace);
    view->addAction(m_toggleStatusBar);
    view->addAction(m_toggleRange);
    QMenu* viewPoint = view->addMenu("View point");
    addView(viewPoint, {"Camera isometric", "Camera front", "Camera back", "Camera top",
                        "Camera bottom", "Camera left", "Camera right"});
    QMenu* control = view->addMenu("Control type");
    addView(control, {"Camera rotate", "Camera pan"});
    view->addSeparator();
    addBar(view, {"Solid/wire", "Light on/off"});
    view->addSeparator();
    addView(view, {"Camera save", "Camera load"});
    view->addSeparator();
    // Put at the end of the View menu, after the camera save and load entries.
    addFfeOrderModeToggle(view);

    QMenu* gap = menuBar()->addMenu("&Gap");
    addBar(gap, {"Load Init gap from bin file", "Load Init gap from txt file"});
    gap->addSeparator();
    addBar(gap, {"Save Init gap to bin file", "Save Init gap to txt file"});
    gap->addSeparator();
    addBar(gap, {"Save current gap to txt file", "Save cloud of current gaps"});
    gap->addSeparator();
    addBar(gap, {"Compare Init gaps"});
    gap->addSeparator();
    addBar(gap, {"Reset stg template", "Save stg template", "Load Init gaps based on stg points"});
    gap->addSeparator();
    addBar(gap, {"Load statistics"});
    gap->addSeparator();
    addBar(gap, {"Export Init gaps for cluster version"});
    gap->addSeparator();
    addBar(gap, {"Load tangential gap in holes", "Generate tangential gap in holes"});

    QMenu* fastening = menuBar()->addMenu("&Fastening");
    addBar(fastening, {"Fastening library", "Default fasteners", "Remove fastenings",
                       "Load fastenings", "Run fastening command"});
    fastening->addSeparator();
    addBar(fastening, {"Save current fastenings", "Save SLV file", "Export fast data in Excel"});
    fastening->addSeparator();
    addBar(fastening,
           {"Load force results", "Change forces in fasteners", "Load force by diameters"});

    QMenu* tools = menuBar()->addMenu("&Tools");
    addBar(tools, {"Save screenshot", "Save list of screenshots", "Plot statistics", "Customize"});
    tools->addSeparator();
    addBar(tools, {"Load gravity"});
    tools->addSeparator();
    addBar(tools, {"Export node indices for holes"});
    tools->addSeparator();
    addBar(tools, {"Add contact MPC to bdf file", "Add contact forces to bdf file", "Load points",
                   "Run CFEM"});
    // "Run CFEM" also triggers the view tool bar's slot, on top of any connection the main tool
    // bar already made for it.
    if (QAction* runCfem = m_toolBar->action("Run CFEM"))
        connect(runCfem, &QAction::triggered, m_leftToolBar, &nyLeftToolBar::onActionRunCFEM);

    QMenu* help = menuBar()->addMenu("&Help");
    connect(help->addAction("Help topics"), &QAction::triggered, this, &nyWinMain::onHelpTopics);
    connect(help->addAction("&About"), &QAction::triggered, this, &nyWinMain::onAbout);
}

// Reads "kld_recentFileList5" and shows at most its first four entries. For example, six stored
// paths give four items "&1 name" to "&4 name", and paths 5 and 6 are not shown. An empty list
// hides all four items and the separator.
void nyWinMain::updateRecentFileActions()
{
    const QStringList files = appSettings().value("kld_recentFileList5").toStringList();
    const int shown = std::min<int>(files.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QAction* recent = m_recentFileActions[i];
        if (i < shown) {
            // The item shows only the file name; the full path goes in the data. "&" plus the
            // digit makes that digit the item's mnemonic.
            recent->setText(QString("&%1 %2").arg(i + 1).arg(QFileInfo(files[i]).fileName()));
            recent->setData(files[i]);
            recent->setVisible(true);
        } else {
            recent->setVisible(false);
        }
    }
    m_recentFileSeparator->setVisible(shown > 0);
}

// The order of the additions sets the order from left to right: Min edit, colour strip, Max edit,
// "Bound" label, Bound edit. A progress bar added later by onLoadingStart goes after them.
void nyWinMain::buildStatusBar()
{
    auto makeEdit = [this](double value) {
        // With six significant digits in 'g' format, the start values show as "0", "1" and "0.5".
        auto* edit = new QLineEdit(QString::number(value, 'g', 6));
        edit->setMaximumWidth(64);
        edit->setAlignment(Qt::AlignLeft);
        edit->setEnabled(true);
        return edit;
    };
    m_editMin = makeEdit(0.0);
    connect(m_editMin, &QLineEdit::editingFinished, this, &nyWinMain::onFinishEditMin);
    statusBar()->addPermanentWidget(m_editMin, 0);

    auto* scale = new QLabel;
    scale->setPixmap(loadIcon32(ICON_RAINBOW_G));
    statusBar()->addPermanentWidget(scale, 0);

    m_editMax = makeEdit(1.0);
    connect(m_editMax, &QLineEdit::editingFinished, this, &nyWinMain::onFinishEditMax);
    statusBar()->addPermanentWidget(m_editMax, 0);

    auto* bound = new QLabel("Bound");
    QPalette palette = bound->palette();
    // The Window colour is only painted because autoFillBackground is switched on below.
    palette.setColor(QPalette::Window, QColor(0, 255, 128));
    bound->setPalette(palette);
    bound->setAutoFillBackground(true);
    statusBar()->addPermanentWidget(bound, 0);

    m_editBound = makeEdit(0.5);
    connect(m_editBound, &QLineEdit::editingFinished, this, &nyWinMain::onFinishEditBound);
    statusBar()->addPermanentWidget(m_editBound, 0);
}

// Each cursor's hot spot is the image's top-left pixel. Slot i of m_cursors gets image i of
// cursorImages.
void nyWinMain::buildCursors()
{
    for (int i = 0; i < CURSOR_COUNT; ++i) {
        QPixmap image(32, 32);
        image.fill(Qt::transparent);
        image.load(cursorImages[i]);
        m_cursors[i] = QCursor(image, 0, 0);
    }
}

void nyWinMain::applyWheelSettings()
{
    // A missing setting reads as false, so by default the wheel direction is not reversed.
    m_view->setReverseWheel(appSettings().value("CameraReverseWheel5", false).toBool());
    // The view's own rule: values outside 3 to 100 count as 12.
    m_view->setWheelZoomSpeed(
        variantNumberOr(appSettings().value("kld_CameraMouseWheelKoef5", 12), 12));
}

void nyWinMain::onStatusBarVis(bool visible)
{
    statusBar()->setVisible(visible);
}

// A second call while a bar exists keeps the existing bar and its current value.
void nyWinMain::onLoadingStart()
{
    if (m_progressBar)
        return;
    m_progressBar = new QProgressBar;
    m_progressBar->setRange(0, 255);
    m_progressBar->setValue(0);
    m_progressBar->setOrientation(Qt::Horizontal);
    m_progressBar->setTextVisible(true);
    statusBar()->addPermanentWidget(m_progressBar, 0);
}

// Removing before deleting takes the bar out of the status bar's layout; the null check makes a
// second call, such as the destructor's, a no-op.
void nyWinMain::onLoadingStop()
{
    if (!m_progressBar)
        return;
    statusBar()->removeWidget(m_progressBar);
    delete m_progressBar;
    m_progressBar = nullptr;
}

void nyWinMain::onActionUndo()
{
    m_undoStack->undo();
    m_view->update();
}

void nyWinMain::onActionRedo()
{
    m_undoStack->redo();
    m_view->update();
}

// For example, 2 gives the drill cursor and -1 the arrow. 8 or -5 leave the view's cursor as it
// was.
void nyWinMain::setKldCursor(int type)
{
    if (type == CURSOR_ARROW)
        m_view->setCursor(Qt::ArrowCursor);
    else if (type >= 0 && type < CURSOR_COUNT)
        m_view->setCursor(m_cursors[type]);
}

void nyWinMain::onActionZoomFit()
{
    m_view->zoomFit();
}

void nyWinMain::onSignalTimerIntro()
{
    // A second firing of the timer does nothing.
    if (m_introDone)
        return;
    m_introDone = true;
    // The window is shown before its geometry is restored, so it has a native window whose screen
    // can be asked for below.
    show();
    // restoreGeometry and restoreState leave the window as built on missing or unreadable data;
    // at the first start it is placed inside the screen, whatever the screen's size.
    if (!restoreGeometry(appSettings().value("kld_geo_winMain5").toByteArray())) {
        // The window's own screen is tried first, then the primary screen; with neither, the
        // geometry set by init stays.
        QScreen* screen = windowHandle() ? windowHandle()->screen() : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            setGeometry(startGeometry(screen->availableGeometry()));
    }
    // Version 0 matches saveState(0) in saveWindowState; data saved under another version number
    // would not be restored.
    restoreState(appSettings().value("kld_lay_winMain5").toByteArray(), 0);
    // A relative start path is resolved against the process's current folder before opening.
    if (!m_startProject.isEmpty())
        onActionOpenProject(QFileInfo(m_startProject).absoluteFilePath());
}

// On a 1920×1080 free area, the start size 1024×700 fits and is kept. On a 1280×720 area, the room
// is 1264×680, so the height shrinks to 680. The rectangle is then centred on the area.
QRect nyWinMain::startGeometry(const QRect& available)
{
    // A usual window manager's frame: borders at the sides, a title bar on top.
    const QSize frame(16, 40);
    const QSize size = startSize().boundedTo(available.size() - frame);
    QRect geometry(QPoint(0, 0), size);
    geometry.moveCenter(available.center());
    return geometry;
}

void nyWinMain::saveWindowState()
{
    // These keys are the ones read back in onSignalTimerIntro.
    appSettings().setValue("kld_geo_winMain5", saveGeometry());
    appSettings().setValue("kld_lay_winMain5", saveState(0));
}

void nyWinMain::closeEvent(QCloseEvent* event)
{
    // An ignored event leaves the window open and its project untouched; nothing is saved.
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    saveWindowState();
    appSettings().sync();
    // The settings are synced both here and again in the services' exit hook before the process
    // ends.
    event->accept();
    // Ends the process; returns only where a test replaced the hook.
    nyAppServices::instance().exitProcess(0);
}

QString chooseInitialGapFolder()
{
    // Without a window the dialog has no parent and an empty start folder.
    nyWinMain* window = nyWinMain::instance();
    return nyDialogs::getExistingDirectory(window, "Choose Directory with initial gaps",
                                           window ? window->dataPath() : QString());
}
