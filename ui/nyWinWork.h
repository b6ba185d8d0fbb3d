#pragma once

#include <QColor>
#include <QDockWidget>
#include <QString>

class QListWidget;
class QResizeEvent;
class QTabWidget;
class QTreeWidgetItem;
class QWidget;
class nyDialogScript;
class nyNetScene;
class nyWinTreeBestFit;
class nyWinTreeClump;
class nyWinTreeFFE;
class nyWinTreeGeometry;
class nyWinTreeHole;
class nyWinTreeInitGap;
class nyWinTreeMonitor;
class nyWinTreeOperation;
class nyWinTreeProbe;

// Number of monitor-point types of the Monitor tab.
constexpr int WORKSPACE_MONITOR_TYPES = 6;
// Geometry tab items: 0 to 49 the parts, then the fixed entries.
constexpr int WORKSPACE_GEOMETRY_ITEMS = 56;
constexpr int GEOMETRY_ITEM_PROJECTED_POINTS = 55;

// The workspace dock: tabs of trees that mirror the open project (Geometry, InitGap, FFE,
// Operations, Hole, Clamp, Probe, Monitor) and the Script page. The fill operations rebuild a
// tree from the scene after a change; the item slots act back on the scene.
class nyWinWork : public QDockWidget
{
    Q_OBJECT
public:
    // Builds the tabs; title " ", object name "Workspace window", no dock features.
    explicit nyWinWork(QWidget* parent);
    // clearTrees, then deletes the trees and the script runner.
    ~nyWinWork() override;

    // The scene of the open project (the main window's view's); null without one.
    static nyNetScene* scene();
    // Replaces where scene() looks, for use without a main window; null restores the window's.
    static void overrideScene(nyNetScene* scene);

    // Creates the tab widget, the trees, the Script page and the connections; once.
    void setupTabs();
    // Empties every tree and the icon list and forgets the remembered items.
    void clearTrees();

    // Rebuild a tree from the scene; nothing without a project.
    void fillGeometryTree();
    void updateMonitorValues();
    void toggleMonitorChecks();
    void fillFastenerTree();
    void fillProbeTree();
    void fillHoleTree();
    void fillStageTree();
    void fillInitGapTree();
    void fillBestFitTree();
    // Runs the fill operation of that name ("fillStageTree", ...); false for an unknown name.
    bool fillByName(const QString& name);

    // Item clicks of the FFE, Hole, Clamp and Probe trees, and the right click on a fastener.
    void handleItemClick(QTreeWidgetItem* item, int col);
    void handleFastenerRightClick(QTreeWidgetItem* item, int col);
    // A box of the FFE, Hole, Clamp or Probe tree changed, by a click, Space or the program:
    // the setting it stands for follows it.
    void onCheckChanged(QTreeWidgetItem* item, int col);
    // The setting a box of those trees stands for (0 off, 1 on); -1 for an item that is no
    // such box.
    int shownSetting(const QTreeWidgetItem* item) const;
    // The Operations tree's highlight moved (a key, a drag): the highlighted stage becomes
    // current as a click makes it, or the highlight goes back to the current stage.
    void followStageHighlight();
    // Forgets the tree items of the monitor quantities.
    void forgetMonitorQuantityItems();

    QTabWidget* tabs() const { return m_tabs; }
    nyWinTreeFFE* ffeTree() const { return m_treeFfe; }
    nyWinTreeInitGap* initGapTree() const { return m_treeInitGap; }
    nyWinTreeOperation* operationTree() const { return m_treeOperation; }
    nyWinTreeBestFit* bestFitTree() const { return m_treeBestFit; }
    QListWidget* iconList() const { return m_iconList; }
    QWidget* scriptPage() const { return m_scriptPage; }
    nyDialogScript* scriptRunner() const { return m_script; }

    QTabWidget* m_tabs = nullptr;
    bool m_filling = false;
    nyWinTreeGeometry* m_treeGeometry = nullptr;
    nyWinTreeInitGap* m_treeInitGap = nullptr;
    nyWinTreeHole* m_treeHole = nullptr;
    nyWinTreeFFE* m_treeFfe = nullptr;
    nyWinTreeClump* m_treeClamp = nullptr;
    nyWinTreeProbe* m_treeProbe = nullptr;
    nyWinTreeMonitor* m_treeMonitor = nullptr;
    nyWinTreeOperation* m_treeOperation = nullptr;
    nyWinTreeBestFit* m_treeBestFit = nullptr;
    nyDialogScript* m_script = nullptr;
    QTreeWidgetItem* m_monitorTypeItems[WORKSPACE_MONITOR_TYPES] = {};
    QTreeWidgetItem* m_monitorRoot = nullptr;
    QTreeWidgetItem* m_monitorNameItems[WORKSPACE_MONITOR_TYPES] = {};
    QTreeWidgetItem* m_monitorPositionItems[WORKSPACE_MONITOR_TYPES] = {};
    QTreeWidgetItem* m_partsRoot = nullptr;
    QTreeWidgetItem* m_geometryItems[WORKSPACE_GEOMETRY_ITEMS] = {};
    QListWidget* m_iconList = nullptr;

signals:
    // A right click on an installed fastener asks for the distribution of its force: its hole
    // index, its position in the current stage and its colour. The main window shows it.
    void forceHistogramRequested(int hole, int fastener, const QColor& colour);

public slots:
    void onItemChangedFastener(QTreeWidgetItem* item, QTreeWidgetItem* itemOld);
    void onItemChangedGeometry(QTreeWidgetItem* item, int col);
    void onItemChangedMonitor(QTreeWidgetItem* item, int col);
    void onItemChangedBestFit(QTreeWidgetItem* item, int col);
    void onItemClickBestFit(QTreeWidgetItem* item, int col);
    void onItemClickInitGap(QTreeWidgetItem* item, int col);
    void onItemChangedInitGap(QTreeWidgetItem* item, int col);
    void onItemClickOperations(QTreeWidgetItem* item, int col);
    void onDblClickBestFit(QTreeWidgetItem* item, int col);
    void onClickMonitor(QTreeWidgetItem* item, int col);
    // Left button: handleItemClick; right button: handleFastenerRightClick; else nothing.
    void onClickFastener(QTreeWidgetItem* item, int col);
    void onDblClickFastener(QTreeWidgetItem* item, int col);
    void onClickProbe(QTreeWidgetItem* item, int col);
    void onDblClickProbe(QTreeWidgetItem* item, int col);
    void onClickHole(QTreeWidgetItem* item, int col);
    void onDblClickHole(QTreeWidgetItem* item, int col);
    void onClickClump(QTreeWidgetItem* item, int col);
    void onDblClickClump(QTreeWidgetItem* item, int col);
    void onTabActivated(int index);
    void onNotifyNewScene();
    void notifyNewCalcNet();
    // Hides the "Projected points" item of the Geometry tab; nothing when it is not in a tree.
    void hideCFEMPoints();
    // Shows that item again (points were loaded); nothing when it is not in a tree.
    void showCFEMPoints();

protected:
    // Keeps the tab widget below a 16-pixel strip for the title bar.
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onPressedScript(int index);

private:
    // Sets the setting a box stands for from the box; false for an item that is no such box.
    bool applyCheck(QTreeWidgetItem* item);
    // Makes stage i current as one undo step, when it is not the current one already.
    void makeStageCurrent(int i);

    QWidget* m_scriptPage = nullptr;
};
