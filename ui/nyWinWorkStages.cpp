// The Operations tab: the stage tree, a click making a stage current or switching its external
// load, and the stage menu's copy, rename and delete.

#include "ui/nyWinWork.h"

#include "commands/nyUndoStageCommands.h"
#include "commands/nyUndoWindow.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyThroughConnectionTerm.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyRenameStage.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWorkItems.h"

using namespace nyWorkItems;

namespace {

// Row ids under stage i: i + the offset.
constexpr int ID_PART_ROW_STEP = 100; // part entry j: 100 j
constexpr int ID_HOLES_ROW = 1000;    // "Number of holes" and "Number of fasteners"
constexpr int ID_DRILLS_ROW = 2000;
constexpr int ID_RIVETS_ROW = 3000;
constexpr int ID_LOAD_ROW = 4000;

int countOfType(const nyOperationStage* stage, int type)
{
    int n = 0;
    for (int i = 0; i < stage->fixtureCount(); ++i)
        if (stage->fixture(i)->type == type)
            ++n;
    return n;
}

QTreeWidgetItem* addRow(QTreeWidgetItem* stage, const QString& text, int v, const QString& value)
{
    QTreeWidgetItem* row = addChild(stage, text, v);
    row->setFlags(Qt::ItemIsEnabled);
    row->setText(1, value);
    return row;
}

// The dock that shows the tree; null when the tree is in none.
nyWinWork* dockOf(QWidget* tree)
{
    for (QWidget* w = tree; w; w = w->parentWidget())
        if (auto* dock = qobject_cast<nyWinWork*>(w))
            return dock;
    return nullptr;
}

// Refills the named trees: through the dock that holds the tree, else through the window.
void refill(QWidget* tree, std::initializer_list<const char*> names)
{
    nyWinWork* dock = dockOf(tree);
    for (const char* name : names) {
        if (dock)
            dock->fillByName(name);
        else
            nyAppServices::instance().refreshTree(name);
    }
}

} // namespace

void nyWinWork::fillStageTree()
{
    const nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    FlagGuard filling(m_filling);

    m_treeOperation->clearItems();
    m_treeOperation->clear();
    m_treeOperation->setColumnCount(2);
    m_treeOperation->setHeaderLabels({tr("Sequential stages"), tr("Value")});

    const QString holes = QString::number(scene->m_holes.size());
    for (int i = 0; i < scene->m_stages.size(); ++i) {
        const nyOperationStage* stage = scene->m_stages[i];
        const QString name =
            stage->name().isEmpty() ? QString("Stage#") + QString::number(i) : stage->name();
        QTreeWidgetItem* item = addTop(m_treeOperation, name, i);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        if (stage->isCurrent()) {
            item->setSelected(true);
            // The keys move on from the current stage, not from the top of the list.
            m_treeOperation->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        }

        const QVector<int>& parts = stage->stageParts();
        for (int j = 0; j < parts.size(); ++j)
            addRow(item, scene->partName(parts[j]), ID_PART_ROW_STEP * j,
                   tr("included in computations"));
        addRow(item, tr("Number of holes"), i + ID_HOLES_ROW, holes);
        addRow(item, tr("Number of fasteners"), i + ID_HOLES_ROW,
               QString::number(countOfType(stage, FIXTURE_FASTENER)));
        addRow(item, tr("Number of drills"), i + ID_DRILLS_ROW,
               QString::number(countOfType(stage, FIXTURE_DRILL)));
        addRow(item, tr("Number of rivets"), i + ID_RIVETS_ROW,
               QString::number(countOfType(stage, FIXTURE_RIVET)));
        const nyV3d& g = stage->gravity();
        const QString load =
            stage->gravityLoadFile().isEmpty()
                ? tr("No load")
                : tr("Gravity (") + number(g.x) + "; " + number(g.y) + "; " + number(g.z) + ")";
        QTreeWidgetItem* loadRow = addRow(item, tr("External load"), i + ID_LOAD_ROW, load);
        loadRow->setCheckState(0, checkState(stage->gravityOn()));
    }
}

void nyWinWork::onItemClickOperations(QTreeWidgetItem* item, int col)
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene || col != 0 || !item)
        return;
    if (QTreeWidgetItem* stageItem = item->parent()) {
        nyOperationStage* stage = scene->m_stages.value(id(stageItem));
        if (stage && item->text(0).contains("load")) {
            const bool on = !isChecked(item);
            item->setCheckState(0, checkState(on));
            stage->setGravityOn(on);
            scene->setNeedsComputation(true, false);
        }
        if (stage && stage->isCurrent())
            stageItem->setSelected(true);
    } else {
        const int i = id(item);
        if (item->isSelected())
            makeStageCurrent(i);
    }
    // The item goes with the refill.
    fillStageTree();
    fillFastenerTree();
    fillProbeTree();
}

void nyWinWork::makeStageCurrent(int i)
{
    nyNetScene* scene = nyWinWork::scene();
    const nyOperationStage* stage = scene ? scene->m_stages.value(i, nullptr) : nullptr;
    if (!stage || stage->isCurrent())
        return;
    // An undo step with its script line, so that Undo, the log and Save all see it.
    nyUndoWindow::instance().pushCommand(new nyCommandStage(nyCommandStage::MAKE_CURRENT, i));
    repaintView(scene);
}

void nyWinWork::followStageHighlight()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene || m_filling)
        return;
    // The selection is the tree's only mark of the current stage.
    int chosen = -1;
    for (const QTreeWidgetItem* item : m_treeOperation->selectedItems())
        if (!item->parent() && scene->m_stages.value(id(item), nullptr))
            chosen = id(item);
    if (chosen >= 0 && !scene->m_stages[chosen]->isCurrent()) {
        makeStageCurrent(chosen);
        fillStageTree();
        fillFastenerTree();
        fillProbeTree();
        return;
    }
    // A move onto a row, or a key that took the highlight away: it stays on the current
    // stage, and the rows opened stay open.
    for (int i = 0; i < m_treeOperation->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_treeOperation->topLevelItem(i);
        const nyOperationStage* stage = scene->m_stages.value(id(item), nullptr);
        const bool current = stage && stage->isCurrent();
        if (item->isSelected() != current)
            item->setSelected(current);
    }
}

void nyWinTreeOperation::keyPressEvent(QKeyEvent* event)
{
    nyWinTree::keyPressEvent(event);
    if (nyWinWork* dock = dockOf(this))
        dock->followStageHighlight();
}

void nyWinTreeOperation::mouseReleaseEvent(QMouseEvent* event)
{
    // A click has made its stage current by now; a drag from one stage to another has only
    // moved the highlight.
    nyWinTree::mouseReleaseEvent(event);
    if (nyWinWork* dock = dockOf(this))
        dock->followStageHighlight();
}

void nyWinTreeOperation::onActionCopyStage()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    if (m_menuStage >= 0 && m_menuStage < scene->m_stages.size())
        nyUndoWindow::instance().pushCommand(new nyCommandStage(nyCommandStage::COPY, m_menuStage));
    refill(this, {"fillStageTree"});
}

void nyWinTreeOperation::onActionRenameStage()
{
    nyNetScene* scene = nyWinWork::scene();
    nyOperationStage* stage = scene ? scene->m_stages.value(m_menuStage, nullptr) : nullptr;
    const QString oldName = stage ? stage->name() : QString();
    nyRenameStage dialog(m_menuStage, nyAppServices::instance().mainWindow());
    nyDialogRunner::run(dialog);
    // The dialog names the stage itself; the name goes on through an undo step with its
    // script line instead.
    if (stage && scene->m_stages.value(m_menuStage, nullptr) == stage && stage->name() != oldName) {
        const QString newName = stage->name();
        stage->setName(oldName);
        nyUndoWindow::instance().pushCommand(
            new nyCommandStage(nyCommandStage::RENAME, m_menuStage, newName));
    }
    refill(this, {"fillStageTree"});
}

void nyWinTreeOperation::onActionDeleteStage()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    if (nyDialogs::question(
            this, tr("Stage deletion"), tr("\n Are you sure you want to delete the stage?\n"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (m_menuStage >= 0 && m_menuStage < scene->m_stages.size())
        nyUndoWindow::instance().pushCommand(
            new nyCommandStage(nyCommandStage::REMOVE, m_menuStage));
    refill(this, {"fillStageTree", "fillFastenerTree", "fillProbeTree"});
}
