// The InitGap tab (the stencils' master and slave stg points, edited in place) and the best-fit
// tree (best-fit and extra nodes; filled and wired, never shown).

#include "ui/nyWinWork.h"

#include "core/nyDisplayFrame.h"
#include "core/nyNumberText.h"
#include "gaps/nyGapStencil.h"
#include "gaps/nyMeasuredGaps.h"
#include "scene/nyGlSphere.h"
#include "scene/nyNetScene.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWorkItems.h"

using namespace nyWorkItems;

namespace {

constexpr int ID_STENCIL = 0;
constexpr int ID_BRANCH = 1;
constexpr int ID_STG_POINT_BASE = 4000000;
// Stencil and branch rows take ids 0 and 1. Master row r takes ID_STG_POINT_BASE + r, and slave
// rows continue after the masters: with 3 masters, slave 0 gets 4000003. The InitGap slots find a
// row by its index and its branch text, not by these ids.
constexpr int ID_SHOW_BEST_FIT = 5;
constexpr int ID_BEST_FIT_POINT_BASE = 300000;
// Both best-fit slots accept an offset from ID_BEST_FIT_POINT_BASE of 0 through 1000 inclusive.
constexpr int ID_BEST_FIT_POINT_END = ID_BEST_FIT_POINT_BASE + 1000;
constexpr int ID_DETAIL_ROW = 256;
// Equal to ID_STENCIL, but it is used only in the best-fit tree.
constexpr int ID_EXTRA_NODES = 0;

constexpr int MARKER_SLICES = 16;
const QColor STG_MARKER_COLOR(60, 120, 240);
const QColor BEST_FIT_MARKER_COLOR(240, 120, 60);

// The five columns of a stg point row: name, gap, x, y, z.
QStringList pointColumns(const nyStgPoint& p)
{
    return {p.name, number(p.gap), number(p.x), number(p.y), number(p.z)};
}

QString position(const nyStgPoint& p)
{
    // Fixed three decimals, unlike number()'s six significant digits, so the three coordinates
    // line up.
    return QString::asprintf("%6.3f, %6.3f, %6.3f", double(p.x), double(p.y), double(p.z));
}

bool containsText(const QTreeWidgetItem* item, int col, const char* text)
{
    // A null item reads as no match; the match is a case-insensitive substring, so "master points"
    // also counts.
    return item && item->text(col).contains(QLatin1String(text), Qt::CaseInsensitive);
}

// A marker sphere at a model point (drawn in the display frame), appended to a test-view list.
void addMarker(QList<nyGlGeo*>& list, const nyV3d& point, float radius, const QColor& color)
{
    auto* sphere = new nyGlSphere;
    sphere->build(radius, MARKER_SLICES);
    sphere->buildPickCache();
    sphere->setColor(color);
    // The marker is placed in the display frame, not the model frame; elements 12 to 14 of the
    // model matrix hold the translation.
    const nyV3d at = toDisplayFrame(point);
    sphere->m_modelMatrix.m[12] = at.x;
    sphere->m_modelMatrix.m[13] = at.y;
    sphere->m_modelMatrix.m[14] = at.z;
    list.append(sphere);
}

QTreeWidgetItem* detailRow(QTreeWidgetItem* parent, const QString& text, const QString& value,
                           Qt::ItemFlags flags, int id = ID_DETAIL_ROW)
{
    QTreeWidgetItem* row = addChild(parent, text, id);
    row->setText(1, value);
    // The given flags replace the defaults: a row given only Qt::ItemIsSelectable lacks
    // Qt::ItemIsEnabled and shows disabled.
    row->setFlags(flags);
    return row;
}

} // namespace

void nyWinWork::fillInitGapTree()
{
    const nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    // m_filling stays true until the function returns, so the slave refresh in
    // onItemChangedInitGap is skipped for signals the fill raises.
    FlagGuard filling(m_filling);
    QTreeWidget* tree = m_treeInitGap;
    // Both the tree's own item bookkeeping and Qt's items are cleared before the rebuild.
    m_treeInitGap->clearItems();
    tree->clear();
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->setSelectionMode(QAbstractItemView::ContiguousSelection);
    tree->setColumnCount(5);
    tree->setHeaderLabels({tr("Stg point name"), tr("Init gap"), tr("X"), tr("Y"), tr("Z")});
    const int widths[] = {200, 70, 50, 50, 50};
    for (int c = 0; c < 5; ++c)
        tree->setColumnWidth(c, widths[c]);

    // The items are completed before they join the tree: a change of an item in the tree runs
    // onItemChangedInitGap, which would store its half-built texts (an empty name, the gap
    // rounded to six digits) and its check box before it is set.
    const Qt::ItemFlags rowFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    const Qt::ItemFlags branchFlags = Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    auto newItem = [](const QStringList& texts, int v, Qt::ItemFlags flags) {
        auto* item = new QTreeWidgetItem(texts);
        setId(item, v);
        item->setFlags(flags);
        return item;
    };
    for (int s = 0; s < scene->m_stencils.size(); ++s) {
        const nyGapStencil* stencil = scene->m_stencils[s];
        QTreeWidgetItem* top = newItem(
            {scene->partName(stencil->m_part1) + tr(" and ") + scene->partName(stencil->m_part2)},
            ID_STENCIL, branchFlags);
        // A stencil index past m_stencilFlags reads 0 through value(), so its box starts
        // unchecked.
        top->setCheckState(0, checkState(scene->m_stencilFlags.value(s) != 0));

        // The master count is read first because the slave ids are offset by it.
        const int masters = stencil->m_masterPoints.size();
        QTreeWidgetItem* branch = newItem({tr("Master points")}, ID_BRANCH, branchFlags);
        top->addChild(branch);
        for (int r = 0; r < masters; ++r)
            branch->addChild(
                newItem(pointColumns(stencil->masterPoint(r)), ID_STG_POINT_BASE + r, rowFlags));
        branch = newItem({tr("Slave points")}, ID_BRANCH, branchFlags);
        top->addChild(branch);
        for (int r = 0; r < stencil->m_slavePoints.size(); ++r)
            branch->addChild(newItem(pointColumns(stencil->slavePoint(r)),
                                     ID_STG_POINT_BASE + masters + r, rowFlags));
        tree->addTopLevelItem(top);
    }
}

void nyWinWork::onItemChangedInitGap(QTreeWidgetItem* item, int col)
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene || !item)
        return;
    QTreeWidgetItem* branch = item->parent();
    if (!branch) {
        // A top-level item is a stencil row: its check box sets the stencil's flag, and unchecking
        // also clears the test view.
        const int s = m_treeInitGap->indexOfTopLevelItem(item);
        if (s >= 0 && s < scene->m_stencilFlags.size()) {
            const bool on = item->checkState(0) == Qt::Checked;
            scene->m_stencilFlags[s] = on ? 1 : 0;
            if (!on)
                scene->clearTestView();
        }
        repaintView(scene);
        return;
    }
    QTreeWidgetItem* top = branch->parent();
    // s is -1 when the item has no grandparent; the range check below then rejects it.
    const int s = top ? m_treeInitGap->indexOfTopLevelItem(top) : -1;
    const bool master = containsText(branch, 0, "Master points");
    const bool slave = containsText(branch, 0, "Slave points");
    const int r = branch->indexOfChild(item);
    // Only rows exactly two levels deep, under a branch titled Master points or Slave points, are
    // stored back.
    if (top && !top->parent() && (master || slave) && s >= 0 && s < scene->m_stencils.size()) {
        nyGapStencil* stencil = scene->m_stencils[s];
        const int count = master ? stencil->m_masterPoints.size() : stencil->m_slavePoints.size();
        if (r >= 0 && r < count && col >= 0 && col <= 4) {
            nyStgPoint point = master ? stencil->masterPoint(r) : stencil->slavePoint(r);
            const QString text = item->text(col);
            // A name is always taken as read; only the number columns can fail.
            bool read = col == 0;
            if (col == 0) {
                point.name = text;
            } else {
                // A gap must be a finite float, and one no gap can have is confirmed first,
                // as the measured-data loader confirms it; the cell keeps the typed text. The
                // texts the tree itself writes (a fill, the slave refresh) ask nothing.
                float value = 0.0f;
                // If the text equals the shown form of the stored gap, the tree wrote it itself
                // and no confirmation is asked. For example, a gap of 0.1234567 is shown as
                // "0.123457", and it is then stored at that six-digit value.
                const bool typedGap = col == 1 && text != number(point.gap);
                read = typedGap ? confirmLargeGapValue(text, value) : readsAsNumber(text, value);
                if (read)
                    (col == 1   ? point.gap
                     : col == 2 ? point.x
                     : col == 3 ? point.y
                                : point.z) = value;
            }
            // The point is written back even when the number failed to read: the field keeps its
            // old value and the cell keeps the typed text.
            if (master)
                stencil->setMasterPoint(r, point);
            else
                stencil->setSlavePoint(r, point);
            if (master && col == 1 && read && !m_filling) {
                // Only a master gap that was read, outside a fill, recomputes the slave gaps from
                // the masters.
                stencil->recoverSlaveValues();
                // Child 1 is the slave branch, because the fill adds the master branch first. Each
                // setText below re-enters this slot for a slave cell whose text matches its gap,
                // so no confirmation is asked.
                QTreeWidgetItem* slaves = top->child(1);
                for (int k = 0;
                     slaves && k < slaves->childCount() && k < stencil->m_slavePoints.size(); ++k)
                    slaves->child(k)->setText(1, number(stencil->slavePoint(k).gap));
            }
        }
    }
    repaintView(scene);
}

void nyWinWork::onItemClickInitGap(QTreeWidgetItem* item, int col)
{
    nyNetScene* scene = nyWinWork::scene();
    // Only clicks in column 0 count, and every other click still repaints.
    if (!scene || !item || col != 0)
        return;
    QTreeWidgetItem* branch = item->parent();
    QTreeWidgetItem* top = branch ? branch->parent() : nullptr;
    const bool master = containsText(branch, 0, "Master points");
    const bool slave = containsText(branch, 0, "Slave points");
    const int s = top ? m_treeInitGap->indexOfTopLevelItem(top) : -1;
    if ((master || slave) && s >= 0 && s < scene->m_stencils.size()) {
        // A disabled stencil shows no marker and returns before the repaint.
        if (!scene->m_stencilFlags.value(s))
            return;
        const nyGapStencil* stencil = scene->m_stencils[s];
        const int r = branch->indexOfChild(item);
        const int count = master ? stencil->m_masterPoints.size() : stencil->m_slavePoints.size();
        nyV3d at{0.0f, 0.0f, 0.0f};
        // A row index outside the points leaves the marker at the origin.
        if (r >= 0 && r < count)
            at = (master ? stencil->masterPoint(r) : stencil->slavePoint(r)).position();
        // The test view is cleared first, so only the newest marker is shown.
        scene->clearTestView();
        addMarker(scene->m_gapPointMarkers, at, 1.1f * scene->m_stgBallScale, STG_MARKER_COLOR);
    }
    repaintView(scene);
}

void nyWinWork::fillBestFitTree()
{
    const nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    FlagGuard filling(m_filling);
    m_treeBestFit->clearItems();
    m_treeBestFit->clear();
    // With no best-fit parts the tree stays empty; the title otherwise names only the first part.
    if (scene->m_bestFitParts.isEmpty())
        return;

    const Qt::ItemFlags selectable = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    QTreeWidgetItem* show = addTop(m_treeBestFit,
                                   tr("Show BestFit points") + tr(" for ") +
                                       scene->partName(scene->m_bestFitParts.first()),
                                   ID_SHOW_BEST_FIT);
    show->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    show->setCheckState(0, checkState(scene->m_showBestFit));
    // The node count is capped by the points held, so a larger m_numBestFitNodes cannot index past
    // them.
    const int nodes = std::min(int(scene->m_numBestFitNodes), int(scene->m_bestFitPoints.size()));
    for (int i = 0; i < nodes; ++i) {
        const nyStgPoint& p = scene->m_bestFitPoints[i];
        QTreeWidgetItem* item =
            addChild(show, tr("BF point ") + QString::number(i), ID_BEST_FIT_POINT_BASE + i);
        item->setFlags(selectable);
        // Only the identificator row is enabled. The other detail rows get Qt::ItemIsSelectable
        // alone and show disabled.
        detailRow(item, tr("identificator"), p.name, selectable);
        detailRow(item, tr("node ID "), QString::number(p.node), Qt::ItemIsSelectable);
        detailRow(item, tr("position (x, y, z)"), position(p), Qt::ItemIsSelectable);
        detailRow(item, tr("gap value"), number(p.gap), Qt::ItemIsSelectable);
    }
    QTreeWidgetItem* extra =
        addTop(m_treeBestFit, tr("Modify gap for extra nodes"), ID_EXTRA_NODES);
    for (int e = 0; e < scene->m_numAddNodes; ++e) {
        // Extra nodes follow the best-fit nodes in m_bestFitPoints: with 4 nodes, extra node 1 is
        // point 5, with id 300005.
        const int c = scene->m_numBestFitNodes + e;
        if (c < 0 || c >= scene->m_bestFitPoints.size())
            break;
        const nyStgPoint& p = scene->m_bestFitPoints[c];
        QTreeWidgetItem* item =
            addChild(extra, tr("Extra node ") + QString::number(e), ID_BEST_FIT_POINT_BASE + c);
        item->setFlags(selectable);
        detailRow(item, tr("identificator"), tr(" index = ") + QString::number(c), selectable);
        detailRow(item, tr("node ID "), QString::number(p.node), Qt::ItemIsSelectable);
        detailRow(item, tr("position (x, y, z)"), position(p), Qt::ItemIsSelectable);
        // Only this gap row carries the point's id rather than ID_DETAIL_ROW, so
        // onItemChangedBestFit can find its point. It is editable but not selectable.
        detailRow(item, tr("gap value"), number(p.gap), Qt::ItemIsEditable | Qt::ItemIsEnabled,
                  ID_BEST_FIT_POINT_BASE + c);
    }
    extra->setExpanded(true);
}

void nyWinWork::onItemChangedBestFit(QTreeWidgetItem* item, int col)
{
    nyNetScene* scene = nyWinWork::scene();
    if (m_filling || !scene || !item)
        return;
    // The show item's check box turns the best-fit display on or off; turning it off also clears
    // the test view.
    if (containsText(item, col, "Show BestFit points")) {
        scene->m_showBestFit = item->checkState(0) == Qt::Checked;
        if (!scene->m_showBestFit)
            scene->clearTestView();
    }
    // Detail rows with ID_DETAIL_ROW give a negative c and are skipped, so only the extra nodes'
    // gap rows are stored.
    const int c = id(item) - ID_BEST_FIT_POINT_BASE;
    if (containsText(item, 0, "gap value") && c >= 0 && c <= 1000 &&
        c < scene->m_bestFitPoints.size()) {
        float value = 0.0f;
        const bool read = readsAsNumber(item->text(col), value);
        if (read)
            scene->m_bestFitPoints[c].gap = value;
        else
            item->setText(col, number(scene->m_bestFitPoints[c].gap));
    }
}

void nyWinWork::onItemClickBestFit(QTreeWidgetItem* item, int col)
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene || !item || !scene->m_showBestFit || col != 0)
        return;
    // Point rows and extra-node gap rows map to their point. Other detail rows give a negative b
    // and return.
    const int b = id(item) - ID_BEST_FIT_POINT_BASE;
    if (b < 0 || b > ID_BEST_FIT_POINT_END - ID_BEST_FIT_POINT_BASE ||
        b >= scene->m_bestFitPoints.size())
        return;
    scene->clearTestView();
    // Best-fit nodes get a larger orange marker (4 × m_ballScale), extra nodes a blue one at 3 ×;
    // the marker goes into m_testViewGeos, and no repaint is asked here.
    const bool node = b < scene->m_numBestFitNodes;
    addMarker(scene->m_testViewGeos, scene->m_bestFitPoints[b].position(),
              (node ? 4.0f : 3.0f) * scene->m_ballScale,
              node ? BEST_FIT_MARKER_COLOR : STG_MARKER_COLOR);
}
