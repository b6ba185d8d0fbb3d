/*
 * Builds and runs the workspace dock: a tab widget of trees over the project, plus a Script page
 * with an icon list above the script runner. setupTabs creates the parentless trees, adds every
 * one except the best-fit tree as a tab, and wires each tree's item signals to the dock's slots.
 * The fill operations, also reachable by name through fillByName, repopulate the trees; clearTrees
 * empties them and drops the item pointers the dock remembers. scene() is the lookup of the open
 * project for trees and dialogs, and overrideScene replaces it when there is no main window.
 */
#include "ui/nyWinWork.h"

#include "app/nyWinMain.h"
#include "ui/nyDialogScript.h"
#include "ui/nyIconTable.h"
#include "ui/nyWinTree.h"
#include "view/nyGlWidget.h"

#include <QGridLayout>
#include <QListWidget>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

// The override pointer and its flag; the flag is true exactly when a non-null override is set.
nyNetScene* s_overrideScene = nullptr;
bool s_overridden = false;

// Height of the strip left free above the tabs for the dock's title bar.
constexpr int TITLE_STRIP = 16;

// Icon-table indices of the tab icons.
constexpr int ICON_GEO_TAB = 1;
constexpr int ICON_INIT_GAP = 97;
constexpr int ICON_FASTENINGS = 0;
constexpr int ICON_COPY_PATTERN = 41;
constexpr int ICON_HOLE_TAB = 82;
constexpr int ICON_CLUMP_TAB = 83;
constexpr int ICON_PROBE = 2;
constexpr int ICON_MONITOR_GREY = 69;
constexpr int ICON_SCRIPT = 90;

} // namespace

nyWinWork::nyWinWork(QWidget* parent) : QDockWidget(parent)
{
    setupTabs();
    setWindowTitle(tr(" "));
    setObjectName("Workspace window");
    // No dock features: the workspace cannot be closed, moved or floated by the user.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
}

nyWinWork::~nyWinWork()
{
    // Items are cleared first so that the remembered item pointers are null before the trees go;
    // deleting a tree that is a tab page also removes it from the tab widget.
    clearTrees();
    // The trees joined the tab widget as pages; the best-fit tree has no parent at all.
    delete m_treeGeometry;
    delete m_treeInitGap;
    delete m_treeHole;
    delete m_treeFfe;
    delete m_treeClamp;
    delete m_treeProbe;
    delete m_treeMonitor;
    delete m_treeOperation;
    delete m_treeBestFit;
    delete m_script;
}

nyNetScene* nyWinWork::scene()
{
    if (s_overridden)
        return s_overrideScene;
    nyWinMain* window = nyWinMain::instance();
    return window && window->view() ? window->view()->scene() : nullptr;
}

void nyWinWork::overrideScene(nyNetScene* scene)
{
    s_overrideScene = scene;
    s_overridden = scene != nullptr;
}

void nyWinWork::setupTabs()
{
    setMinimumSize(250, 350);

    // Tabs sit at the bottom; resizeEvent places the tab widget by hand below the title strip.
    m_tabs = new QTabWidget(this);
    m_tabs->setMinimumSize(100, 150);
    m_tabs->setTabPosition(QTabWidget::South);
    QPalette palette(QColor(255, 255, 255));
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(QColor(255, 255, 255)));
    m_tabs->setPalette(palette);
    connect(m_tabs, &QTabWidget::currentChanged, this, &nyWinWork::onTabActivated);

    // The trees start without a Qt parent; addTab below makes each one a page of the tab widget,
    // except the best-fit tree, which never gets a tab.
    m_treeGeometry = new nyWinTreeGeometry;
    m_treeInitGap = new nyWinTreeInitGap;
    m_treeHole = new nyWinTreeHole;
    m_treeFfe = new nyWinTreeFFE;
    m_treeClamp = new nyWinTreeClump;
    m_treeProbe = new nyWinTreeProbe;
    m_treeMonitor = new nyWinTreeMonitor;
    m_treeOperation = new nyWinTreeOperation;
    m_treeBestFit = new nyWinTreeBestFit;
    m_script = new nyDialogScript(this);

    // Script page: a one-row icon strip in grid row 0 above a stack holding the script runner in
    // row 1.
    m_scriptPage = new QWidget;
    auto* grid = new QGridLayout(m_scriptPage);
    m_iconList = new QListWidget;
    m_iconList->setViewMode(QListView::IconMode);
    m_iconList->setIconSize(QSize(32, 32));
    m_iconList->setMovement(QListView::Static);
    m_iconList->setMaximumHeight(40);
    m_iconList->setSpacing(2);
    m_iconList->setFlow(QListView::LeftToRight);
    m_iconList->setFrameShape(QFrame::NoFrame);
    m_iconList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_iconList->setMaximumWidth(40 * m_iconList->count());
    m_iconList->setCurrentRow(0);
    // Connected after setCurrentRow, so setting the start row does not reach onPressedScript.
    connect(m_iconList, &QListWidget::currentRowChanged, this, &nyWinWork::onPressedScript);
    // Its only page is the script runner.
    auto* stack = new QStackedWidget;
    stack->addWidget(m_script);
    stack->setCurrentIndex(0);
    grid->addWidget(m_iconList, 0, 0);
    grid->addWidget(stack, 1, 0);

    // The order of the tabs fixes the indices onTabActivated receives: Geometry 0, InitGap 1, FFE
    // 2, Operations 3, Hole 4, Clamp 5, Probe 6, Monitor 7, Script 8.
    m_tabs->addTab(m_treeGeometry, QIcon(loadIcon32(ICON_GEO_TAB)), tr("Geometry"));
    m_tabs->addTab(m_treeInitGap, QIcon(loadIcon32(ICON_INIT_GAP)), tr("InitGap"));
    m_tabs->addTab(m_treeFfe, QIcon(loadIcon32(ICON_FASTENINGS)), tr("FFE"));
    m_tabs->addTab(m_treeOperation, QIcon(loadIcon32(ICON_COPY_PATTERN)), tr("Operations"));
    m_tabs->addTab(m_treeHole, QIcon(loadIcon32(ICON_HOLE_TAB)), tr("Hole"));
    m_tabs->addTab(m_treeClamp, QIcon(loadIcon32(ICON_CLUMP_TAB)), tr("Clamp"));
    m_tabs->addTab(m_treeProbe, QIcon(loadIcon32(ICON_PROBE)), tr("Probe"));
    m_tabs->addTab(m_treeMonitor, QIcon(loadIcon32(ICON_MONITOR_GREY)), tr("Monitor"));
    m_tabs->addTab(m_scriptPage, QIcon(loadIcon32(ICON_SCRIPT)), tr("Script"));
    m_tabs->setCurrentIndex(0);

    // Only a nyWinMain parent gets these connections. The slot lookup needs Qt's normalized
    // signature, in which const QColor& becomes QColor, and checking first keeps the string-based
    // connect from failing at run time when the window has no such slot.
    if (auto* window = qobject_cast<nyWinMain*>(parentWidget())) {
        connect(window, &nyWinMain::newScene, this, &nyWinWork::onNotifyNewScene);
        // The window plots a fastener's force distribution once it offers that slot.
        if (window->metaObject()->indexOfSlot("showForceHistogram(int,int,QColor)") >= 0)
            connect(this, SIGNAL(forceHistogramRequested(int, int, QColor)), window,
                    SLOT(showForceHistogram(int, int, QColor)));
    }
    connect(m_treeGeometry, &QTreeWidget::itemChanged, this, &nyWinWork::onItemChangedGeometry);
    // FFE selection follows currentItemChanged while actions follow itemClicked; onClickFastener
    // reads the button that the tree recorded on the press.
    connect(m_treeFfe, &QTreeWidget::currentItemChanged, this, &nyWinWork::onItemChangedFastener);
    connect(m_treeFfe, &QTreeWidget::itemClicked, this, &nyWinWork::onClickFastener);
    connect(m_treeFfe, &QTreeWidget::itemDoubleClicked, this, &nyWinWork::onDblClickFastener);
    connect(m_treeHole, &QTreeWidget::itemDoubleClicked, this, &nyWinWork::onDblClickHole);
    connect(m_treeHole, &QTreeWidget::itemClicked, this, &nyWinWork::onClickHole);
    // Activation of a hole, such as by the keyboard, is handled the same way as a click.
    connect(m_treeHole, &QTreeWidget::itemActivated, this, &nyWinWork::onClickHole);
    connect(m_treeClamp, &QTreeWidget::itemClicked, this, &nyWinWork::onClickClump);
    connect(m_treeClamp, &QTreeWidget::itemDoubleClicked, this, &nyWinWork::onDblClickClump);
    connect(m_treeProbe, &QTreeWidget::itemClicked, this, &nyWinWork::onClickProbe);
    connect(m_treeProbe, &QTreeWidget::itemDoubleClicked, this, &nyWinWork::onDblClickProbe);
    connect(m_treeBestFit, &QTreeWidget::itemChanged, this, &nyWinWork::onItemChangedBestFit);
    connect(m_treeBestFit, &QTreeWidget::itemClicked, this, &nyWinWork::onItemClickBestFit);
    connect(m_treeBestFit, &QTreeWidget::itemDoubleClicked, this, &nyWinWork::onDblClickBestFit);
    connect(m_treeMonitor, &QTreeWidget::itemChanged, this, &nyWinWork::onItemChangedMonitor);
    connect(m_treeMonitor, &QTreeWidget::itemClicked, this, &nyWinWork::onClickMonitor);
    connect(m_treeInitGap, &QTreeWidget::itemChanged, this, &nyWinWork::onItemChangedInitGap);
    connect(m_treeInitGap, &QTreeWidget::itemClicked, this, &nyWinWork::onItemClickInitGap);
    connect(m_treeOperation, &QTreeWidget::itemClicked, this, &nyWinWork::onItemClickOperations);
    // These four trees carry check boxes; each of their itemChanged signals, whether from a click
    // or from code setting an item, goes to onCheckChanged.
    for (QTreeWidget* tree :
         std::initializer_list<QTreeWidget*>{m_treeFfe, m_treeHole, m_treeClamp, m_treeProbe})
        connect(tree, &QTreeWidget::itemChanged, this, &nyWinWork::onCheckChanged);
}

void nyWinWork::clearTrees()
{
    // Each tree's clear() deletes its items, so the pointers the dock keeps to items of these
    // trees are reset right after; a tree not yet created is skipped.
    for (QTreeWidget* tree : std::initializer_list<QTreeWidget*>{
             m_treeGeometry, m_treeInitGap, m_treeHole, m_treeFfe, m_treeClamp, m_treeProbe,
             m_treeMonitor, m_treeOperation, m_treeBestFit})
        if (tree)
            tree->clear();
    forgetMonitorQuantityItems();
    if (m_iconList)
        m_iconList->clear();
    for (int i = 0; i < WORKSPACE_MONITOR_TYPES; ++i) {
        m_monitorTypeItems[i] = nullptr;
        m_monitorNameItems[i] = nullptr;
        m_monitorPositionItems[i] = nullptr;
    }
    m_monitorRoot = nullptr;
    m_partsRoot = nullptr;
    for (QTreeWidgetItem*& item : m_geometryItems)
        item = nullptr;
}

void nyWinWork::resizeEvent(QResizeEvent* event)
{
    // Example: a 250×350 dock puts the tabs at (0, 16) with a size of 250×334.
    if (m_tabs)
        m_tabs->setGeometry(0, TITLE_STRIP, event->size().width(),
                            event->size().height() - TITLE_STRIP);
    QDockWidget::resizeEvent(event);
}

void nyWinWork::onClickFastener(QTreeWidgetItem* item, int col)
{
    // The button comes from the press that nyWinTreeFFE recorded just before the click.
    if (m_treeFfe->m_lastButton == Qt::LeftButton)
        handleItemClick(item, col);
    else if (m_treeFfe->m_lastButton == Qt::RightButton)
        handleFastenerRightClick(item, col);
}

void nyWinWork::onClickProbe(QTreeWidgetItem* item, int col)
{
    handleItemClick(item, col);
}

void nyWinWork::onClickHole(QTreeWidgetItem* item, int col)
{
    handleItemClick(item, col);
}

void nyWinWork::onClickClump(QTreeWidgetItem* item, int col)
{
    handleItemClick(item, col);
}

void nyWinWork::hideCFEMPoints()
{
    QTreeWidgetItem* item = m_geometryItems[GEOMETRY_ITEM_PROJECTED_POINTS];
    if (item && item->treeWidget())
        item->setHidden(true);
}

void nyWinWork::showCFEMPoints()
{
    QTreeWidgetItem* item = m_geometryItems[GEOMETRY_ITEM_PROJECTED_POINTS];
    if (item && item->treeWidget())
        item->setHidden(false);
}

bool nyWinWork::fillByName(const QString& name)
{
    // The name table for fillByName is searched in order, and the first equal name runs its member
    // function. The comparison is case-sensitive: "fillStageTree" runs fillStageTree and returns
    // true, while a name not listed returns false.
    const struct
    {
        const char* name;
        void (nyWinWork::*fill)();
    } fills[] = {{"fillGeometryTree", &nyWinWork::fillGeometryTree},
                 {"updateMonitorValues", &nyWinWork::updateMonitorValues},
                 {"toggleMonitorChecks", &nyWinWork::toggleMonitorChecks},
                 {"fillFastenerTree", &nyWinWork::fillFastenerTree},
                 {"fillProbeTree", &nyWinWork::fillProbeTree},
                 {"fillHoleTree", &nyWinWork::fillHoleTree},
                 {"fillStageTree", &nyWinWork::fillStageTree},
                 {"fillInitGapTree", &nyWinWork::fillInitGapTree},
                 {"fillBestFitTree", &nyWinWork::fillBestFitTree}};
    for (const auto& f : fills)
        if (name == QLatin1String(f.name)) {
            (this->*f.fill)();
            return true;
        }
    return false;
}

// Signals that change nothing beyond Qt's own handling.
void nyWinWork::onDblClickBestFit(QTreeWidgetItem*, int) {}
void nyWinWork::onDblClickFastener(QTreeWidgetItem*, int) {}
void nyWinWork::onDblClickProbe(QTreeWidgetItem*, int) {}
void nyWinWork::onDblClickHole(QTreeWidgetItem*, int) {}
void nyWinWork::onDblClickClump(QTreeWidgetItem*, int) {}
void nyWinWork::onTabActivated(int) {}
void nyWinWork::onNotifyNewScene() {}
void nyWinWork::notifyNewCalcNet() {}
void nyWinWork::onPressedScript(int) {}
