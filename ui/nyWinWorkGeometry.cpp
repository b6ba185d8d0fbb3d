// The Geometry tab (parts with their partners, calculation nets, rendering options) and the
// Monitor tab (the quantities the monitor report writes, the monitor points and their values).

#include "ui/nyWinWork.h"

#include "app/nyWinMain.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMonitorPointBase.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"
#include "ui/nyIconTable.h"
#include "ui/nyMonitorQuantities.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWorkItems.h"
#include "view/nyGlWidget.h"

#include <QPointer>
#include <QTabWidget>
#include <QTreeWidgetItem>

#include <algorithm>

using namespace nyWorkItems;

namespace {

// Icon-table indices.
constexpr int ICON_GEOMETRY = 34;
// The grey icon marks MP_NODE points and their type; the magenta one marks every other type.
constexpr int ICON_MONITOR_GREY = 69;
constexpr int ICON_MONITOR_MAGENTA = 70;

// Entries of nyWinWork::m_geometryItems after the parts.
constexpr int GEOMETRY_ITEM_NETS = 50;
// Part items fill m_geometryItems from index 0 upward; these fixed slots start at 50, so more
// parts than that would overwrite them.
constexpr int GEOMETRY_ITEM_LINES = 51;
constexpr int GEOMETRY_ITEM_NODES = 52;
constexpr int GEOMETRY_ITEM_ROSE = 53;
constexpr int GEOMETRY_ITEM_GRID = 54;

// The index of the Monitor tab in m_tabs.
constexpr int MONITOR_TAB = 7;
// Rows of a monitor point before its values: "Name", "Type", "Position".
constexpr int MONITOR_VALUE_ROW = 3;
// The reaction-force entries of a node point, checked by default.
constexpr int NODE_REACTION_FIRST = 6;
// Inclusive indices into monitorQuantities[MP_NODE]; entries 6, 7 and 8 start checked.
constexpr int NODE_REACTION_LAST = 8;

constexpr Qt::ItemFlags CHECK_FLAGS =
    Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
constexpr Qt::ItemFlags BRANCH_FLAGS = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

// A null parent makes the item a top-level item of the tree.
QTreeWidgetItem* geometryItem(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text,
                              Qt::ItemFlags flags, const QIcon& icon)
{
    auto* item = parent ? new QTreeWidgetItem(parent, QStringList(text))
                        : new QTreeWidgetItem(tree, QStringList(text));
    item->setFlags(flags);
    item->setIcon(0, icon);
    return item;
}

QTreeWidgetItem* checkItem(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text, bool on,
                           const QIcon& icon)
{
    QTreeWidgetItem* item = geometryItem(tree, parent, text, CHECK_FLAGS, icon);
    item->setCheckState(0, checkState(on));
    return item;
}

QString monitorValue(const nyMonitorPointBase* point, int c)
{
    const float v = c < int(point->m_values.size()) ? point->m_values[size_t(c)] : 0.0f;
    return QString::number(double(v), 'f', 8);
}

} // namespace

// Refills the fixture trees first, then builds the Geometry and Monitor trees and finally the
// best-fit and stage trees. m_filling is held by hand here because it has to be dropped around one
// call in the middle.
void nyWinWork::fillGeometryTree()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    fillFastenerTree();
    fillHoleTree();
    fillProbeTree();

    m_filling = true;
    const QIcon icon(loadIcon32(ICON_GEOMETRY));
    QTreeWidget* tree = m_treeGeometry;
    tree->clear();
    // tree->clear() deletes the items, so the stored pointers are reset; onItemChangedGeometry
    // compares against them.
    for (QTreeWidgetItem*& item : m_geometryItems)
        item = nullptr;
    tree->setColumnCount(1);
    tree->setHeaderLabels({tr("NYRO Model")});

    m_partsRoot = geometryItem(tree, nullptr, tr("Parts"), BRANCH_FLAGS, icon);
    const int parts = scene->netPartCount();
    for (int i = 0; i < parts; ++i) {
        QTreeWidgetItem* part =
            checkItem(tree, m_partsRoot, scene->partName(i), scene->m_partVisible[i], icon);
        m_geometryItems[i] = part;
        const QVector<qint32> linked = scene->linkedParts(i);
        // Each partner row starts unchecked, except the first partner of part 0.
        for (int j = 0; j < linked.size(); ++j)
            checkItem(tree, part, scene->partName(linked[j]), i == 0 && j == 0, icon);
    }
    // The default partner of part 0 takes effect in the scene as a click on it would.
    QTreeWidgetItem* firstPart = m_partsRoot->child(0);
    if (firstPart && firstPart->child(0)) {
        // onItemChangedGeometry returns at once while m_filling is set, so the flag is dropped
        // around this call only.
        m_filling = false;
        onItemChangedGeometry(firstPart->child(0), 0);
        m_filling = true;
    }

    QTreeWidgetItem* nets = geometryItem(tree, nullptr, tr("Calculation nets"), BRANCH_FLAGS, icon);
    m_geometryItems[GEOMETRY_ITEM_NETS] = nets;
    if (const nyMultinet* multinet = scene->multinet()) {
        // Nets are read until net(i) returns null. Example texts: "Base net 1200 nodes", then
        // "Multinet_1 800 nodes".
        for (int i = 0; multinet->net(i); ++i) {
            const QString count = QString::number(multinet->net(i)->nodes().size());
            const QString text =
                i == 0 ? tr("Base net ") + count + tr(" nodes")
                       : tr("Multinet_") + QString::number(i) + ' ' + count + tr(" nodes");
            checkItem(tree, nets, text, false, icon);
        }
    }
    QTreeWidgetItem* rendering =
        geometryItem(tree, nullptr, tr("Rendering options"), BRANCH_FLAGS, icon);
    m_geometryItems[GEOMETRY_ITEM_LINES] = checkItem(tree, rendering, tr("Lines"), false, icon);
    m_geometryItems[GEOMETRY_ITEM_NODES] = checkItem(tree, rendering, tr("Nodes"), false, icon);
    // The rose, the grid and the projected-points item are top-level items, not children of
    // "Rendering options".
    m_geometryItems[GEOMETRY_ITEM_ROSE] =
        checkItem(tree, nullptr, tr("Directional rose"), true, icon);
    m_geometryItems[GEOMETRY_ITEM_GRID] =
        checkItem(tree, nullptr, tr("Coordinate grid"), false, icon);
    m_geometryItems[GEOMETRY_ITEM_PROJECTED_POINTS] =
        checkItem(tree, nullptr, tr("Projected points"), false, icon);
    tree->expandAll();

    // Disabling the current tab would make the next one current: decide before.
    const bool hasPoints = !scene->m_monitorPoints.isEmpty();
    const bool wasCurrent = m_tabs->currentIndex() == MONITOR_TAB;
    m_tabs->setTabEnabled(MONITOR_TAB, hasPoints);
    if (!hasPoints && wasCurrent)
        m_tabs->setCurrentIndex(0);

    // The report asks the Monitor tab which components to write.
    scene->m_monitorQuantityChecked = isMonitorQuantityChecked;
    // The monitor labels follow the same tab: a point's own box, its type's Name and Position.
    const QPointer<nyWinWork> self(this);
    // A missing item counts as ticked, so an unknown point or type is still written.
    const auto ticked = [](const QTreeWidgetItem* item) {
        return !item || item->checkState(0) == Qt::Checked;
    };
    // Point indices follow m_monitorPoints, which fills the children of m_monitorRoot in the same
    // order further down.
    scene->m_monitorPointChecked = [self, ticked](int point) {
        if (!self || !self->m_monitorRoot)
            return true;
        return ticked(self->m_monitorRoot->child(point));
    };
    // Field 0 asks about the Name row and field 1 about the Position row; any other field answers
    // true.
    scene->m_monitorLabelChecked = [self, ticked](int type, int field) {
        if (!self || type < 0 || type >= WORKSPACE_MONITOR_TYPES)
            return true;
        if (field == 0)
            return ticked(self->m_monitorNameItems[type]);
        if (field == 1)
            return ticked(self->m_monitorPositionItems[type]);
        return true;
    };
    buildMonitorQuantities();
    m_treeMonitor->clear();
    const QIcon grey(loadIcon32(ICON_MONITOR_GREY));
    const QIcon magenta(loadIcon32(ICON_MONITOR_MAGENTA));
    for (int t = 0; t < WORKSPACE_MONITOR_TYPES; ++t) {
        QTreeWidgetItem* type = checkItem(m_treeMonitor, nullptr, monitorPointTypeName(t), true,
                                          t == MP_NODE ? grey : magenta);
        m_monitorTypeItems[t] = type;
        m_monitorNameItems[t] = checkItem(m_treeMonitor, type, tr("Name"), true, QIcon());
        m_monitorPositionItems[t] =
            checkItem(m_treeMonitor, type, tr("Position"), t != MP_NODE, QIcon());
        for (int e = 0; e < monitorQuantities[t].size(); ++e) {
            QTreeWidgetItem* item = monitorQuantities[t][e]->item;
            if (t == MP_NODE && e >= NODE_REACTION_FIRST && e <= NODE_REACTION_LAST)
                item->setCheckState(0, Qt::Checked);
            type->addChild(item);
        }
    }
    m_monitorRoot = new QTreeWidgetItem(m_treeMonitor, QStringList(tr("Monitor points")));
    m_monitorRoot->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    m_monitorRoot->setCheckState(0, Qt::Checked);
    for (const nyMonitorPointBase* point : scene->m_monitorPoints) {
        auto* item = new QTreeWidgetItem(m_monitorRoot, QStringList(point->m_name));
        item->setIcon(0, point->m_type == MP_NODE ? grey : magenta);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(0, Qt::Checked);
        const nyV3d& p = point->m_position;
        // These three rows come before the component rows, which is why updateMonitorValues starts
        // at MONITOR_VALUE_ROW.
        const QString rows[][2] = {
            {tr("Name"), point->m_name},
            {tr("Type"), monitorPointTypeName(point->m_type)},
            {tr("Position"), "( " + number(p.x) + " " + number(p.y) + " " + number(p.z) + " )"}};
        for (const auto& row : rows)
            new QTreeWidgetItem(item, QStringList{row[0], row[1]});
        const int components = monitorPointComponentCount(point->m_type);
        for (int c = 0; c < components; ++c)
            new QTreeWidgetItem(item, QStringList{monitorPointComponentName(point->m_type, c),
                                                  monitorValue(point, c)});
        // The detail rows are left enabled but neither checkable nor selectable.
        for (int r = 0; r < item->childCount(); ++r)
            item->child(r)->setFlags(Qt::ItemIsEnabled);
    }
    m_monitorRoot->setExpanded(true);
    fillBestFitTree();
    fillStageTree();
    m_filling = false;
}

void nyWinWork::forgetMonitorQuantityItems()
{
    forgetMonitorQuantities();
}

// Tells the changed item apart by comparing it with the stored pointers. Net, rendering, rose,
// grid and projected-points items each return after their own branch. Part and partner items go on
// to repaint results, refill the probe tree and update the main window.
void nyWinWork::onItemChangedGeometry(QTreeWidgetItem* item, int col)
{
    nyNetScene* scene = nyWinWork::scene();
    if (m_filling || !scene || !item)
        return;
    QTreeWidgetItem* parent = item->parent();
    const Qt::CheckState state = item->checkState(0);
    const bool checked = state == Qt::Checked;
    const bool partial = state == Qt::PartiallyChecked;
    nyGlWidget* view = scene->m_view;

    if (parent && parent == m_geometryItems[GEOMETRY_ITEM_NETS]) {
        if (col != 0)
            return;
        // The nets behave like radio buttons. Example: checking net 2 unchecks the others, then
        // sets m_shownNet to 2; unchecking it sets -1.
        const int b = parent->indexOfChild(item);
        for (int i = 0; i < parent->childCount(); ++i)
            if (i != b)
                parent->child(i)->setCheckState(0, Qt::Unchecked);
        if (checked) {
            scene->m_shownNet = b;
            item->setCheckState(0, Qt::Checked);
        } else {
            scene->m_shownNet = -1;
        }
        return;
    }
    if (item == m_geometryItems[GEOMETRY_ITEM_LINES] ||
        item == m_geometryItems[GEOMETRY_ITEM_NODES]) {
        // A partially checked state changes no draw flag.
        if (!partial) {
            const int bit = item == m_geometryItems[GEOMETRY_ITEM_LINES] ? nyGlGeo::DRAW_EDGES
                                                                         : nyGlGeo::DRAW_POINTS;
            // Checked sets the edge or point bit in the draw flags; unchecked clears it.
            scene->setDrawFlags(checked ? scene->m_drawFlags | bit : scene->m_drawFlags & ~bit);
        }
        return;
    }
    if (item == m_geometryItems[GEOMETRY_ITEM_ROSE]) {
        // The directional rose is the view's axes triad.
        if (!partial && view) {
            view->m_triadShown = checked;
            view->m_triadInteractive = checked;
        }
        return;
    }
    if (item == m_geometryItems[GEOMETRY_ITEM_GRID] ||
        item == m_geometryItems[GEOMETRY_ITEM_PROJECTED_POINTS]) {
        if (!partial)
            (item == m_geometryItems[GEOMETRY_ITEM_GRID] ? scene->m_showGrid
                                                         : scene->m_showProjectedPoints) = checked;
        return;
    }

    // Hiding a part disables its partner rows, and showing it enables them again.
    if (parent && parent == m_partsRoot) {
        const int i = parent->indexOfChild(item);
        if (i >= 0 && i < MAX_PARTS) {
            scene->m_partVisible[i] = checked;
            if (view)
                view->onPartVisibilityChanged();
            for (int j = 0; j < item->childCount(); ++j)
                item->child(j)->setDisabled(!checked);
        }
    }
    // A partner row disabled by a grouping, or by its hidden part, stops here.
    if (item->isDisabled())
        return;
    // i is the part's row, j the partner's row, and o the linked part that the row stands for.
    if (parent && parent->parent() == m_partsRoot && m_partsRoot) {
        const int i = m_partsRoot->indexOfChild(parent);
        if (i < 0 || i >= MAX_PARTS || !scene->m_partVisible[i])
            return;
        const QVector<qint32> linked = scene->linkedParts(i);
        const int j = parent->indexOfChild(item);
        if (j < 0 || j >= linked.size())
            return;
        const int o = linked[j];
        bool found = false;
        if (checked)
            scene->addShownPartner(i, o);
        else
            found = scene->removeShownPartner(i, o);
        // Checking a partner disables the rows of parts grouped with the pair. Unchecking
        // re-enables them only when removeShownPartner reported the pair as removed.
        if (checked || found) {
            for (qint32 g : scene->partsGroupedWith(i, o)) {
                const int row = linked.indexOf(g);
                if (row >= 0 && row < parent->childCount())
                    parent->child(row)->setDisabled(checked);
            }
        }
    }
    // Results are repainted for every part that still has shown partners, up to MAX_PARTS parts.
    for (int p = 0; p < std::min(scene->netPartCount(), int(MAX_PARTS)); ++p)
        if (!scene->m_shownPartners[p].partners.isEmpty())
            scene->paintPartResults(p, scene->m_shownPartners[p].partners);
    fillProbeTree();
    // The local range depends on the partners shown.
    if (nyWinMain* window = nyWinMain::instance()) {
        window->followRangeMode();
        window->onGapScaleVis(scene->m_showGapLegend);
    }
    repaintView(scene);
}

// Checking or unchecking the root sets every point to the same state; a partial root state
// unchecks them. A type item sets its kind's visibility unless it is partially checked.
void nyWinWork::onItemChangedMonitor(QTreeWidgetItem* item, int col)
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene || !item || col != 0)
        return;
    const Qt::CheckState state = item->checkState(0);
    if (item == m_monitorRoot) {
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, state == Qt::Checked ? Qt::Checked : Qt::Unchecked);
        return;
    }
    for (int t = 0; t < WORKSPACE_MONITOR_TYPES; ++t)
        if (item == m_monitorTypeItems[t] && state != Qt::PartiallyChecked)
            scene->m_monitorKindVisible[t] = state == Qt::Checked;
    repaintView(scene);
}

void nyWinWork::onClickMonitor(QTreeWidgetItem* item, int col)
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene || col != 0)
        return;
    // Only a direct child of m_monitorRoot counts as a point. Any other click gives row -1 and
    // clears every highlight.
    const bool isPoint = item && m_monitorRoot && item->parent() == m_monitorRoot;
    const int row = isPoint ? m_monitorRoot->indexOfChild(item) : -1;
    for (int i = 0; i < scene->m_monitorPoints.size(); ++i)
        scene->m_monitorPoints[i]->m_highlighted = i == row;
    repaintView(scene);
}

// Rewrites the name and value of each component row in place. The loop stops at the shorter of the
// point list and the item list, and at the first missing row. Example: component 0 sits at child
// 3.
void nyWinWork::updateMonitorValues()
{
    const nyNetScene* scene = nyWinWork::scene();
    if (!scene || !m_monitorRoot)
        return;
    FlagGuard filling(m_filling);
    for (int k = 0; k < scene->m_monitorPoints.size() && k < m_monitorRoot->childCount(); ++k) {
        const nyMonitorPointBase* point = scene->m_monitorPoints[k];
        QTreeWidgetItem* item = m_monitorRoot->child(k);
        const int components = monitorPointComponentCount(point->m_type);
        for (int c = 0; c < components; ++c) {
            QTreeWidgetItem* row = item->child(MONITOR_VALUE_ROW + c);
            if (!row)
                break;
            row->setText(0, monitorPointComponentName(point->m_type, c));
            row->setText(1, monitorValue(point, c));
        }
    }
}

void nyWinWork::toggleMonitorChecks()
{
    const nyNetScene* scene = nyWinWork::scene();
    if (!scene || !m_monitorRoot)
        return;
    for (int i = 0; i < scene->m_monitorPoints.size() && i < m_monitorRoot->childCount(); ++i) {
        QTreeWidgetItem* item = m_monitorRoot->child(i);
        // Inverts each point's box; a partially checked box becomes checked.
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}
