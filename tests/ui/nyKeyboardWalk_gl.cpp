// Every table, tree and list of the workspace tabs and the Customize pages, and every check box
// of those pages, driven with the keyboard alone and with a click on another row followed by
// keys, as found among the window's own widgets. After each step what the widget shows selected
// or checked is what the project holds (the same widget built afresh shows the same), a change
// of the project is one undo step, and a button that reorders a list moves the highlighted row.
// The views need the window, whose 3-D view needs Xvfb.

#include "app/nyWinMain.h"
#include "commands/nyUndoStageCommands.h"
#include "commands/nyUndoWindow.h"
#include "gaps/nyGapStencil.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinDialogCustomize.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWork.h"

#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

#include <gtest/gtest.h>

#include <functional>

// Named, since the unity build joins this file's helpers with its neighbours'.
namespace keyboardWalk {

// The item views the walk drives: the tables, trees and lists among a widget's children, in
// the order findChildren gives (the same for two widgets built alike).
QList<QAbstractItemView*> itemViews(QWidget* root)
{
    QList<QAbstractItemView*> views;
    QList<QAbstractItemView*> found = root->findChildren<QAbstractItemView*>();
    if (auto* self = qobject_cast<QAbstractItemView*>(root))
        found.prepend(self);
    for (QAbstractItemView* view : found)
        if (qobject_cast<QTreeWidget*>(view) || qobject_cast<QTableWidget*>(view) ||
            qobject_cast<QListWidget*>(view))
            views << view;
    return views;
}

// What a view shows, one line per row, depth first: every cell's text, its check box and
// whether it is disabled; "*" after a selected row.
QStringList shownLines(const QAbstractItemView* view)
{
    QStringList lines;
    const QAbstractItemModel* model = view->model();
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            QString line(depth * 2, ' ');
            for (int c = 0; c < model->columnCount(parent); ++c) {
                const QModelIndex index = model->index(r, c, parent);
                line += index.data().toString();
                const QVariant check = index.data(Qt::CheckStateRole);
                if (check.isValid())
                    line += check.toInt() == Qt::Checked ? " [x]" : " [ ]";
                if (!(index.flags() & Qt::ItemIsEnabled))
                    line += " ~";
                line += " | ";
            }
            const QModelIndex first = model->index(r, 0, parent);
            if (view->selectionModel() && view->selectionModel()->isSelected(first))
                line += "*";
            lines << line;
            walk(first, depth + 1);
        }
    };
    walk(QModelIndex(), 0);
    return lines;
}

// The lines without the selection marks: a fresh widget that selects nothing says nothing of
// what the user may highlight.
QStringList withoutSelection(QStringList lines)
{
    for (QString& line : lines)
        if (line.endsWith('*'))
            line.chop(1);
    return lines;
}

bool anySelected(const QStringList& lines)
{
    for (const QString& line : lines)
        if (line.endsWith('*'))
            return true;
    return false;
}

QString shown(const QStringList& lines)
{
    return lines.join("\n");
}

// A view's name for the messages: its class and the tab or page that holds it.
QString viewName(const QWidget* view)
{
    QString name = view->metaObject()->className();
    for (const QWidget* w = view; w; w = w->parentWidget())
        if (!w->windowTitle().trimmed().isEmpty()) {
            name += " in \"" + w->windowTitle() + "\"";
            break;
        }
    return name;
}

// Brings the widget into sight as a user does: every tab and stacked page that holds it made
// current.
void reveal(QWidget* widget)
{
    for (QWidget* w = widget; w && w->parentWidget(); w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (!stack)
            continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(w);
        else
            stack->setCurrentWidget(w);
    }
    QCoreApplication::processEvents();
}

// Space on every check box of the widget that a user can reach, twice, so that each ends as
// it began.
void pressEveryBox(QWidget* root)
{
    for (QCheckBox* box : root->findChildren<QCheckBox*>()) {
        reveal(box);
        if (!box->isVisible() || !box->isEnabled())
            continue;
        for (int press = 0; press < 2; ++press) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
        }
    }
}

// One step of the walk: keys, or a click on a row followed by keys.
struct Step
{
    const char* what;
    std::function<void(QAbstractItemView*)> act;
};

void keys(QAbstractItemView* view, std::initializer_list<Qt::Key> list)
{
    for (Qt::Key key : list)
        QTest::keyClick(view, key);
}

// The rows the view shows, depth first (expanded branches only), as indexes of column 0.
QModelIndexList visibleRows(const QAbstractItemView* view)
{
    QModelIndexList rows;
    const QAbstractItemModel* model = view->model();
    const auto* tree = qobject_cast<const QTreeView*>(view);
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            rows << index;
            if (tree && tree->isExpanded(index))
                walk(index);
        }
    };
    walk(QModelIndex());
    return rows;
}

// A left click in the middle of the text of a row other than the current one (the last one
// shown, else the first), as a user clicks it.
void clickAnotherRow(QAbstractItemView* view)
{
    const QModelIndexList rows = visibleRows(view);
    if (rows.isEmpty())
        return;
    const QModelIndex current = view->currentIndex().sibling(view->currentIndex().row(), 0);
    QModelIndex target = rows.last();
    if (target == current)
        target = rows.first();
    view->scrollTo(target);
    const QRect rect = view->visualRect(target);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rect.left() + rect.width() * 3 / 4, rect.center().y()));
}

// The first letter of the last row's text, typed as a user types it to jump there.
void typeFirstLetter(QAbstractItemView* view)
{
    const QModelIndexList rows = visibleRows(view);
    if (rows.isEmpty())
        return;
    const QString text = rows.last().data().toString().trimmed();
    if (!text.isEmpty())
        QTest::keyClicks(view, text.left(1));
}

// The walk: keys alone, then clicks on another row each followed by keys. Each step is one
// user action, so that each is checked for its own undo step.
const std::vector<Step>& walkSteps()
{
    const auto key = [](Qt::Key k) { return [k](QAbstractItemView* v) { keys(v, {k}); }; };
    static const std::vector<Step> steps = {
        {"Down", key(Qt::Key_Down)},
        {"Down again", key(Qt::Key_Down)},
        {"End", key(Qt::Key_End)},
        {"Home", key(Qt::Key_Home)},
        {"Right", key(Qt::Key_Right)},
        {"Down into the rows", key(Qt::Key_Down)},
        {"Space", key(Qt::Key_Space)},
        {"Space again", key(Qt::Key_Space)},
        {"Up", key(Qt::Key_Up)},
        {"Enter", key(Qt::Key_Return)},
        {"Tab", key(Qt::Key_Tab)},
        {"first letter", typeFirstLetter},
        {"click another row", clickAnotherRow},
        {"Up after the click", key(Qt::Key_Up)},
        {"click another row again", clickAnotherRow},
        {"Down after the click", key(Qt::Key_Down)},
        {"Space after the click", key(Qt::Key_Space)},
        {"click a third time", clickAnotherRow},
        {"End after the click", key(Qt::Key_End)},
        {"Home after the click", key(Qt::Key_Home)},
    };
    return steps;
}

// A mouse event with the buttons held, which QTest's moves do not carry.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The window on the session's project with four nets (three further ones in the Customize
// page), a stencil of two master and two slave points, and three stages "Tacking" (current),
// "Drilling" and "Final", the undo history empty; shown, as a user sees it.
class KeyboardWalkTest : public nyWindowTest
{
protected:
    void SetUp() override
    {
        nyWindowTest::SetUp();
        // Each letter typed starts a search of its own, however slowly the keys come.
        m_interval = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(0);
        nyTestProjectLayout layout = nyWindowSession::projectLayout();
        layout.netCount = 4;
        ASSERT_FALSE(openLayoutProject(layout).isEmpty());
        nyNetScene* s = scene();
        ASSERT_EQ(s->m_stages.size(), 1);

        auto* stencil = new nyGapStencil;
        stencil->m_part1 = 0;
        stencil->m_part2 = 1;
        stencil->setPointCount(4);
        for (int i = 0; i < 4; ++i) {
            nyStgPoint p;
            p.x = float(10 * (i % 2));
            p.y = float(10 * (i / 2));
            p.name = QString("P%1").arg(i + 1);
            p.gap = 0.125f * float(i);
            stencil->setPoint(i, p);
        }
        // Point numbers count from 1.
        stencil->addMasterPoint(1);
        stencil->addMasterPoint(4);
        stencil->addSlavePoint(2);
        stencil->addSlavePoint(3);
        s->addStencil(stencil);
        s->m_stencilFlags << 1;

        nyUndoWindow& undo = nyUndoWindow::instance();
        undo.pushCommand(new nyCommandStage(nyCommandStage::COPY, 0));
        undo.pushCommand(new nyCommandStage(nyCommandStage::COPY, 0));
        const char* names[] = {"Tacking", "Drilling", "Final"};
        for (int i = 0; i < 3; ++i)
            undo.pushCommand(new nyCommandStage(nyCommandStage::RENAME, i, names[i]));
        ASSERT_EQ(s->m_stages.size(), 3);
        ASSERT_TRUE(s->m_stages[0]->isCurrent());
        m_window->undoStack()->clear();
        for (const char* fill : {"fillGeometryTree", "fillStageTree", "fillInitGapTree"})
            dock()->fillByName(fill);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        QApplication::setKeyboardInputInterval(m_interval);
        nyWindowTest::TearDown();
    }

    nyWinWork* dock() const { return m_window->workspace(); }

    // The project as the undo history keeps it.
    QStringList model() const { return nyWindowSession::modelText(scene()); }

    // The step's change of the project is one undo step, which gives back the project before,
    // and its redo the one after; without a change, no step.
    void checkUndo(const QStringList& before, int index, const QString& where)
    {
        QUndoStack* stack = m_window->undoStack();
        const QStringList after = model();
        if (after == before) {
            EXPECT_EQ(stack->index(), index) << where.toStdString()
                                             << ": an undo step without "
                                                "a change of the project";
            return;
        }
        ASSERT_EQ(stack->index(), index + 1)
            << where.toStdString() << ": a change of the project that is not one undo step\n"
            << shown(before).toStdString() << "\nbecame\n"
            << shown(after).toStdString();
        stack->undo();
        EXPECT_EQ(shown(model()).toStdString(), shown(before).toStdString())
            << where.toStdString() << ": its undo";
        stack->redo();
        EXPECT_EQ(shown(model()).toStdString(), shown(after).toStdString())
            << where.toStdString() << ": its redo";
    }

    // Drives each view of the page with every step; after each step fresh(view number) gives
    // the lines of the same view built afresh from the project (empty: not compared), and
    // what the view shows checked, and selected where the fresh one selects, is that.
    void walkViews(QWidget* page, const std::function<QStringList(int)>& fresh,
                   const std::function<void(QAbstractItemView*)>& afterStep = {},
                   const QStringList& skippedSteps = {}, bool stepsAreUndoSteps = true)
    {
        const QList<QAbstractItemView*> views = itemViews(page);
        for (int v = 0; v < views.size(); ++v) {
            QAbstractItemView* view = views[v];
            reveal(view);
            if (!view->isVisible()) {
                ADD_FAILURE() << viewName(view).toStdString() << " cannot be shown to be driven";
                continue;
            }
            for (const Step& step : walkSteps()) {
                if (skippedSteps.contains(step.what))
                    continue;
                // A refill in the step replaces the view's items, never the view.
                const QString where = viewName(view) + ", " + step.what;
                const QStringList before = model();
                const int index = m_window->undoStack()->index();
                view->setFocus();
                step.act(view);
                QCoreApplication::processEvents();
                if (stepsAreUndoSteps)
                    checkUndo(before, index, where);
                if (afterStep)
                    afterStep(view);
                const QStringList expected = fresh(v);
                if (expected.isEmpty())
                    continue;
                const QStringList live = shownLines(view);
                if (anySelected(expected))
                    EXPECT_EQ(shown(live).toStdString(), shown(expected).toStdString())
                        << where.toStdString() << ": the highlight is not the project's";
                else
                    EXPECT_EQ(shown(withoutSelection(live)).toStdString(),
                              shown(expected).toStdString())
                        << where.toStdString() << ": a check box is not the project's";
            }
        }
    }

    // The dock's views, each paired with its twin in a dock built alike.
    static QList<QAbstractItemView*> dockViews(const nyWinWork* d)
    {
        return {d->m_treeGeometry, d->m_treeInitGap, d->m_treeHole,    d->m_treeFfe,
                d->m_treeClamp,    d->m_treeProbe,   d->m_treeMonitor, d->m_treeOperation,
                d->m_treeBestFit,  d->iconList()};
    }

    // The workspace's view built afresh: a second dock filled from the project. The trees
    // that fillGeometryTree fills are not read so, since that fill applies the first part's
    // default partner to the project; nor are views that have no twin there.
    QStringList freshWorkspaceLines(const QAbstractItemView* view)
    {
        const int d = dockViews(dock()).indexOf(const_cast<QAbstractItemView*>(view));
        if (d < 0 || view == dock()->m_treeGeometry || view == dock()->m_treeMonitor)
            return {};
        nyWinWork fresh(nullptr);
        for (const char* fill : {"fillFastenerTree", "fillProbeTree", "fillHoleTree",
                                 "fillStageTree", "fillInitGapTree"})
            fresh.fillByName(fill);
        return shownLines(dockViews(&fresh)[d]);
    }

    // The workspace tab of that label, made current; null when there is none.
    QWidget* workspaceTab(const QString& label)
    {
        QTabWidget* tabs = dock()->tabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == label) {
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                return tabs->widget(i);
            }
        return nullptr;
    }

    int m_interval = 0;

    void walkTabs(const QStringList& labels)
    {
        for (const QString& label : labels) {
            SCOPED_TRACE(label.toStdString());
            QWidget* page = workspaceTab(label);
            ASSERT_NE(page, nullptr);
            walkViews(page, [&](int v) { return freshWorkspaceLines(itemViews(page).value(v)); });
        }
    }
};

// The workspace's tabs by family, and those the walk leaves out with the reason; every tab of
// the dock must be in one.
const QStringList kFixtureTabs = {"FFE", "Hole", "Clamp", "Probe"};
const QStringList kStageAndGapTabs = {"Operations", "InitGap"};
const QStringList kOtherTabs = {"Geometry", "Monitor", "Script"};
const QMap<QString, QString> kLeftOutViews = {
    {"best-fit tree", "filled and wired but placed in no tab: no user reaches it"},
};

TEST_F(KeyboardWalkTest, EveryTabAndViewOfTheWorkspaceIsWalkedOrLeftOutWithItsReason)
{
    QTabWidget* tabs = dock()->tabs();
    QStringList walked = kFixtureTabs + kStageAndGapTabs + kOtherTabs;
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(walked.removeOne(tabs->tabText(i)))
            << "tab \"" << tabs->tabText(i).toStdString() << "\" is in no family of the walk";
    EXPECT_TRUE(walked.isEmpty()) << shown(walked).toStdString();

    // Every view of the dock lies in a tab the walk drives, or is left out by name.
    for (QAbstractItemView* view : itemViews(dock())) {
        bool inTab = false;
        for (int i = 0; i < tabs->count(); ++i)
            inTab = inTab || tabs->widget(i) == view || tabs->widget(i)->isAncestorOf(view);
        EXPECT_TRUE(inTab) << viewName(view).toStdString() << " lies in no tab";
    }
    EXPECT_FALSE(tabs->isAncestorOf(dock()->bestFitTree()));
    EXPECT_TRUE(kLeftOutViews.contains("best-fit tree"));
}

TEST_F(KeyboardWalkTest, FixtureTabsShowTheSettingsInForce)
{
    walkTabs(kFixtureTabs);
}

TEST_F(KeyboardWalkTest, StageAndGapTabsShowTheProjectsStateAndCurrentStage)
{
    walkTabs(kStageAndGapTabs);
}

TEST_F(KeyboardWalkTest, GeometryMonitorAndScriptTabsChangeTheProjectOnlyByUndoSteps)
{
    walkTabs(kOtherTabs);
}

// A stage reached with the keys or by dragging to it is current, as a click makes it: one
// undo step each, and the stage Calculate and "Remove fastenings" act on is the one shown.
TEST_F(KeyboardWalkTest, StageHighlightedByKeysOrDragIsTheCurrentStage)
{
    nyNetScene* s = scene();
    workspaceTab("Operations");
    nyWinTreeOperation* tree = dock()->operationTree();
    const auto currentStage = [&] {
        for (int i = 0; i < s->m_stages.size(); ++i)
            if (s->m_stages[i]->isCurrent())
                return i;
        return -1;
    };
    const auto highlighted = [&] {
        QList<int> rows;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->isSelected())
                rows << i;
        return rows;
    };
    struct Case
    {
        const char* what;
        std::function<void()> act;
        int stage; // current after it
    };
    const std::vector<Case> cases = {
        {"Down", [&] { QTest::keyClick(tree, Qt::Key_Down); }, 1},
        {"End", [&] { QTest::keyClick(tree, Qt::Key_End); }, 2},
        {"Home", [&] { QTest::keyClick(tree, Qt::Key_Home); }, 0},
        {"typed D", [&] { QTest::keyClicks(tree, "D"); }, 1},
        {"Up", [&] { QTest::keyClick(tree, Qt::Key_Up); }, 0},
        {"Right, Down (a row of the current stage)",
         [&] {
             QTest::keyClick(tree, Qt::Key_Right);
             QTest::keyClick(tree, Qt::Key_Down);
         },
         0},
        {"Ctrl+Space (takes the highlight off)",
         [&] {
             QTest::keyClick(tree, Qt::Key_Home);
             QTest::keyClick(tree, Qt::Key_Space, Qt::ControlModifier);
         },
         0},
        {"drag from Tacking to Final",
         [&] {
             QWidget* port = tree->viewport();
             const QPoint from = tree->visualItemRect(tree->topLevelItem(0)).center();
             const QPoint to = tree->visualItemRect(tree->topLevelItem(2)).center();
             sendMouse(port, QEvent::MouseButtonPress, from, Qt::LeftButton);
             sendMouse(port, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
             sendMouse(port, QEvent::MouseMove, to, Qt::LeftButton);
             sendMouse(port, QEvent::MouseButtonRelease, to, Qt::NoButton);
         },
         2},
        {"Space on Drilling",
         [&] {
             QTest::keyClicks(tree, "D");
             QTest::keyClick(tree, Qt::Key_Space);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int index = m_window->undoStack()->index();
        const int before = currentStage();
        tree->setFocus();
        c.act();
        EXPECT_EQ(currentStage(), c.stage);
        EXPECT_EQ(highlighted(), QList<int>{currentStage()});
        EXPECT_EQ(m_window->undoStack()->index(), index + (c.stage != before ? 1 : 0));
        // The FFE tab lists the stage now current.
        EXPECT_EQ(s->m_currentStage, currentStage());
    }
}

// Tab and Shift+Tab out of an edited cell of a stencil point: the value typed is the point's,
// and the editing goes on in another cell or ends, never in the cell just confirmed.
TEST_F(KeyboardWalkTest, InitGapValueConfirmedByTabIsNeverOverwrittenByMovingOn)
{
    QTreeWidget* tree = dock()->initGapTree();
    workspaceTab("InitGap");
    nyGapStencil* stencil = scene()->m_stencils[0];
    tree->expandAll();
    const auto openEditor = [&]() -> QLineEdit* {
        for (QLineEdit* edit : tree->viewport()->findChildren<QLineEdit*>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    };
    int typed = 0;
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        for (int branch = 0; branch < 2; ++branch) {
            for (int row = 0; row < 2; ++row) {
                for (int column = 0; column < 5; ++column) {
                    SCOPED_TRACE(QString("%1 from branch %2 row %3 column %4")
                                     .arg(key == Qt::Key_Tab ? "Tab" : "Shift+Tab")
                                     .arg(branch)
                                     .arg(row)
                                     .arg(column)
                                     .toStdString());
                    QTreeWidgetItem* item = tree->topLevelItem(0)->child(branch)->child(row);
                    ASSERT_NE(item, nullptr);
                    tree->setCurrentItem(item, column);
                    tree->editItem(item, column);
                    QLineEdit* editor = openEditor();
                    ASSERT_NE(editor, nullptr);
                    ++typed;
                    const QString text =
                        column == 0 ? QString("N%1").arg(typed) : QString::number(typed * 0.001);
                    editor->selectAll();
                    QTest::keyClicks(editor, text);
                    QTest::keyClick(editor, key);
                    QCoreApplication::processEvents();
                    const nyStgPoint p =
                        branch == 0 ? stencil->masterPoint(row) : stencil->slavePoint(row);
                    if (column == 0)
                        EXPECT_EQ(p.name.toStdString(), text.toStdString());
                    else
                        EXPECT_EQ(column == 1   ? p.gap
                                  : column == 2 ? p.x
                                  : column == 3 ? p.y
                                                : p.z,
                                  text.toFloat());
                    if (QLineEdit* next = openEditor()) {
                        EXPECT_FALSE(tree->currentItem() == item && tree->currentColumn() == column)
                            << "the confirmed cell is open again";
                        QTest::keyClick(next, Qt::Key_Escape);
                        QCoreApplication::processEvents();
                    }
                    EXPECT_EQ(item->text(column).toStdString(), text.toStdString());
                }
            }
        }
    }
}

// The Customize dialog from the window, walked on each page: its tables, trees and lists with
// the steps, its check boxes with Space; a button that reorders a table moves the row the
// user highlighted.
class CustomizeWalkTest : public KeyboardWalkTest
{
protected:
    // Runs act inside the Customize dialog of the window; a nested opening gives the fresh
    // dialog to read from.
    void inCustomize(const std::function<void(nyWinDialogCustomize&)>& act)
    {
        int depth = 0;
        int shown = 0;
        nyDialogRunner::install([&](QDialog& dialog) {
            auto* customize = qobject_cast<nyWinDialogCustomize*>(&dialog);
            if (!customize)
                return int(QDialog::Rejected);
            if (depth > 0) {
                m_freshRead(*customize);
                return int(QDialog::Rejected);
            }
            ++shown;
            ++depth;
            customize->show();
            QApplication::setActiveWindow(customize);
            QCoreApplication::processEvents();
            act(*customize);
            --depth;
            return int(QDialog::Rejected);
        });
        m_window->getHorToolBar()->action("Customize")->trigger();
        nyDialogRunner::install(nullptr);
        EXPECT_EQ(shown, 1);
    }

    // Reads the Customize dialog built afresh now.
    void readFresh(const std::function<void(nyWinDialogCustomize&)>& read)
    {
        m_freshRead = read;
        m_window->getHorToolBar()->action("Customize")->trigger();
        m_freshRead = nullptr;
    }

    std::function<void(nyWinDialogCustomize&)> m_freshRead;
};

// Check boxes whose setting applies only when the dialog is accepted, with the reason: a fresh
// dialog shows the stored setting, not the box's.
const QMap<QString, QString> kBoxesAppliedOnOk = {
    {"Light on", "stored with the light angle by the dialog's OK"},
};

TEST_F(CustomizeWalkTest, EveryPageShowsTheSettingsInForceAfterKeysAndClicks)
{
    inCustomize([&](nyWinDialogCustomize& dialog) {
        for (int t = 0; t < dialog.m_tabs->count(); ++t) {
            SCOPED_TRACE(dialog.m_tabs->tabText(t).toStdString());
            dialog.m_tabs->setCurrentIndex(t);
            QCoreApplication::processEvents();
            QWidget* page = dialog.m_tabs->widget(t);
            walkViews(page, [&](int v) {
                QStringList lines;
                readFresh([&](nyWinDialogCustomize& fresh) {
                    if (QAbstractItemView* view = itemViews(fresh.m_tabs->widget(t)).value(v))
                        lines = withoutSelection(shownLines(view));
                });
                return lines;
            });
            const QList<QCheckBox*> boxes = page->findChildren<QCheckBox*>();
            for (int b = 0; b < boxes.size(); ++b) {
                QCheckBox* box = boxes[b];
                if (!box->isEnabled() || kBoxesAppliedOnOk.contains(box->text()))
                    continue;
                for (int press = 0; press < 2; ++press) {
                    box->setFocus();
                    QTest::keyClick(box, Qt::Key_Space);
                    bool freshChecked = !box->isChecked();
                    readFresh([&](nyWinDialogCustomize& fresh) {
                        freshChecked = fresh.m_tabs->widget(t)
                                           ->findChildren<QCheckBox*>()
                                           .value(b)
                                           ->isChecked();
                    });
                    EXPECT_EQ(box->isChecked(), freshChecked)
                        << "\"" << box->text().toStdString() << "\" after Space";
                }
            }
        }
    });
}

// The up and down buttons under a table move the row the user highlighted, whether a click or
// the keys put the highlight there: after a click on the first row and keys down the table,
// each button moves the highlighted entry, and the project's order follows the table.
TEST_F(CustomizeWalkTest, ReorderingButtonsMoveTheHighlightedRow)
{
    inCustomize([&](nyWinDialogCustomize& dialog) {
        int tables = 0;
        for (int t = 0; t < dialog.m_tabs->count(); ++t) {
            dialog.m_tabs->setCurrentIndex(t);
            QCoreApplication::processEvents();
            QWidget* page = dialog.m_tabs->widget(t);
            for (QAbstractItemView* view : itemViews(page)) {
                auto* table = qobject_cast<QTableWidget*>(view);
                // A button beside the table, not in it (the Colors page's swatch buttons sit
                // in its cells and choose a colour).
                QList<QPushButton*> buttons;
                for (QPushButton* b : page->findChildren<QPushButton*>())
                    if (!view->isAncestorOf(b) && b->text().isEmpty() && !b->icon().isNull())
                        buttons << b;
                if (!table || table->rowCount() < 3 || buttons.isEmpty())
                    continue;
                ++tables;
                const auto rowTexts = [&] {
                    QStringList texts;
                    for (int r = 0; r < table->rowCount(); ++r)
                        texts << (table->item(r, 0) ? table->item(r, 0)->text() : QString());
                    return texts;
                };
                for (QPushButton* button : buttons) {
                    for (const int down : {1, 2}) {
                        const QRect first = table->visualRect(table->model()->index(0, 0));
                        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                                          first.center());
                        for (int k = 0; k < down; ++k)
                            QTest::keyClick(table, Qt::Key_Down);
                        const int row = table->currentRow();
                        ASSERT_EQ(row, down);
                        const QString highlighted = table->item(row, 0)->text();
                        const QStringList before = rowTexts();
                        if (!button->isEnabled())
                            continue;
                        QTest::mouseClick(button, Qt::LeftButton);
                        QCoreApplication::processEvents();
                        const QStringList after = rowTexts();
                        if (after == before)
                            continue;
                        EXPECT_NE(after.indexOf(highlighted), before.indexOf(highlighted))
                            << "the button moved " << shown(before).toStdString() << " to "
                            << shown(after).toStdString() << ", not " << highlighted.toStdString();
                        QStringList fresh;
                        readFresh([&](nyWinDialogCustomize& d) {
                            auto* t2 = qobject_cast<QTableWidget*>(
                                itemViews(d.m_tabs->widget(t))
                                    .value(itemViews(page).indexOf(view)));
                            for (int r = 0; t2 && r < t2->rowCount(); ++r)
                                fresh << t2->item(r, 0)->text();
                        });
                        EXPECT_EQ(shown(fresh).toStdString(), shown(after).toStdString())
                            << "the project's order is not the table's";
                    }
                }
            }
        }
        EXPECT_GT(tables, 0) << "no table with buttons that reorder it";
    });
}

// The window's actions that the dialog walk does not trigger, with the reason.
const QMap<QString, QString> kActionsNotTriggered = {
    {"Exit", "closes the window the walk goes on in"},
    {"Close project", "leaves the project the walk goes on with"},
    {"recent project", "opens another project in place of the walked one"},
};

// Actions whose own change of the project is no new undo step, with the reason.
const QMap<QString, QString> kActionsMovingInTheHistory = {
    {"Undo", "takes back the last undo step"},
    {"Redo", "does the next undo step again"},
};

// Each dialog the window's actions open, walked as it opens: its tables, trees and lists with
// the steps but Enter, Space twice on each check box (which presses the dialog's default button:
// what OK does is each dialog's own tests' matter); each dialog is then cancelled, after which what
// the action did to the project is one undo step or nothing (a dialog edits the project until it is
// cancelled, as the fastening library does, so the steps inside it are not undo steps of their
// own). half: the first or the second half of the actions, so that neither test case runs
// long.
class DialogWalkTest : public KeyboardWalkTest
{
protected:
    void walkDialogs(int half)
    {
        const auto actions = nyWindowSession::windowActions(*m_window);
        const int from = half == 0 ? 0 : actions.size() / 2;
        const int to = half == 0 ? actions.size() / 2 : actions.size();
        QStringList walked;
        for (int a = from; a < to; ++a) {
            const QString key = actions[a].first;
            QAction* action = actions[a].second;
            if (kActionsNotTriggered.contains(key.section(" (", 0, 0)) || !action->isEnabled() ||
                action->menu())
                continue;
            SCOPED_TRACE(key.toStdString());
            const QStringList before = model();
            const int index = m_window->undoStack()->index();
            nyDialogRunner::install([&](QDialog& dialog) {
                if (!dialog.isVisible()) {
                    dialog.show();
                    QCoreApplication::processEvents();
                }
                if (!itemViews(&dialog).isEmpty())
                    walked << key + ": " + dialog.windowTitle();
                walkViews(
                    &dialog, [](int) { return QStringList(); }, {}, {"Enter"}, false);
                pressEveryBox(&dialog);
                return int(QDialog::Rejected);
            });
            action->trigger();
            QCoreApplication::processEvents();
            nyDialogRunner::install(nullptr);
            ASSERT_NE(scene(), nullptr) << "the project was left";
            // An action that changes nothing may still leave a step (Remove fastenings on a
            // stage without any): only a change is asked to be one.
            if (!kActionsMovingInTheHistory.contains(key) && model() != before)
                checkUndo(before, index, key);
        }
        // The Customize dialog has a walk of its own above, and the fastening library its own
        // keyboard tests; both are walked here too as the actions open them.
        EXPECT_FALSE(walked.isEmpty()) << "no action opened a dialog with a table, tree or list";
    }
};

TEST_F(DialogWalkTest, DialogsOfTheFirstHalfOfTheActions)
{
    walkDialogs(0);
}

TEST_F(DialogWalkTest, DialogsOfTheSecondHalfOfTheActions)
{
    walkDialogs(1);
}

} // namespace keyboardWalk
