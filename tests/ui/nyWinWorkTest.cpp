// The workspace dock and its trees, offscreen: tabs, resizing, clearing, the InitGap tree's
// drop reordering and paste, and the Operations tree's stage menu. A drag is never started (it
// would block offscreen): drops are synthesised.

#include "ui/nyWinWork.h"
#include "gaps/nyGapStencil.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyDialogScript.h"
#include "ui/nyWinTree.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDropEvent>
#include <QGridLayout>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Exercises the workspace dock and its trees offscreen by building each widget directly, sending
// it synthesised resize, drag-enter, drop, key and mouse events, and asserting on the widgets and
// on the scene they edit. The InitGap and Operations trees read their scene through the
// process-wide nyWinWork::overrideScene, so each test that sets it puts nullptr back when done,
// the fixture in TearDown. The InitGap fixture builds a scene and a tree that mirror each other
// row for row, so every drop is checked against both the stencil's master point list and the item
// names. Context menus run their own event loop, so a timer closes them.
TEST(WorkspaceDock, ShowsTheTabsAtTheBottomInOrderWithTheScriptPageLast)
{
    nyWinWork dock(nullptr);
    EXPECT_EQ(dock.objectName(), "Workspace window");
    EXPECT_EQ(dock.windowTitle(), " ");
    EXPECT_EQ(dock.features(), QDockWidget::NoDockWidgetFeatures);
    EXPECT_EQ(dock.minimumSize(), QSize(250, 350));
    QTabWidget* tabs = dock.tabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
    // Nine labels in tab order; the Script page is index 8, which matches the widget check below.
    const QStringList labels = {"Geometry", "InitGap", "FFE",     "Operations", "Hole",
                                "Clamp",    "Probe",   "Monitor", "Script"};
    ASSERT_EQ(tabs->count(), labels.size());
    for (int i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(tabs->tabText(i), labels[i]);
        EXPECT_FALSE(tabs->tabIcon(i).isNull()) << i;
    }
    EXPECT_EQ(tabs->currentIndex(), 0);
    // Indexes 1, 2, 3 and 8 are the InitGap, FFE, Operations and Script tabs of the label list
    // above.
    EXPECT_EQ(tabs->widget(1), dock.initGapTree());
    EXPECT_EQ(tabs->widget(2), dock.ffeTree());
    EXPECT_EQ(tabs->widget(3), dock.operationTree());
    EXPECT_EQ(tabs->widget(8), dock.scriptPage());
    // The best-fit tree is shown nowhere.
    EXPECT_EQ(dock.bestFitTree()->parentWidget(), nullptr);
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_NE(tabs->widget(i), dock.bestFitTree());
    // The icon list holds nothing, so it takes no width and the runner has the page.
    EXPECT_EQ(dock.iconList()->count(), 0);
    EXPECT_EQ(dock.iconList()->maximumWidth(), 0);
    // The script page is a grid: the icon list at row 0, and below it a stack whose only page is
    // the runner.
    auto* grid = qobject_cast<QGridLayout*>(dock.scriptPage()->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), dock.iconList());
    auto* stack = qobject_cast<QStackedWidget*>(grid->itemAtPosition(1, 0)->widget());
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->widget(0), dock.scriptRunner());
    // Two columns on every tree.
    EXPECT_EQ(dock.ffeTree()->headerItem()->text(0), "Name");
    EXPECT_EQ(dock.ffeTree()->headerItem()->text(1), "Value");
    // Only the FFE tree's header and first column width are checked here.
    EXPECT_EQ(dock.ffeTree()->columnWidth(0), 200);
}

TEST(WorkspaceDock, ResizeKeepsTheTabsBelowTheTitleStrip)
{
    nyWinWork dock(nullptr);
    // One size above the dock's minimum of 250 by 350 and one just over it.
    for (const QSize size : {QSize(300, 500), QSize(260, 380)}) {
        QResizeEvent event(size, dock.size());
        // The event is sent straight to the dock, so the tab geometry follows the event's new
        // size, e.g. 300 by 500 gives QRect(0, 16, 300, 484).
        QApplication::sendEvent(&dock, &event);
        EXPECT_EQ(dock.tabs()->geometry(), QRect(0, 16, size.width(), size.height() - 16));
    }
}

TEST(WorkspaceDock, ClearTreesEmptiesEveryTreeAndForgetsTheRememberedItems)
{
    nyWinWork dock(nullptr);
    auto* projected = new QTreeWidgetItem(dock.m_treeGeometry, {"Projected points"});
    // Registering the item is what lets hideCFEMPoints find it.
    dock.m_geometryItems[GEOMETRY_ITEM_PROJECTED_POINTS] = projected;
    new QTreeWidgetItem(dock.ffeTree(), {"Inlay FFE"});
    new QTreeWidgetItem(dock.bestFitTree(), {"Show BestFit points"});
    dock.iconList()->addItem("x");

    dock.hideCFEMPoints();
    EXPECT_TRUE(projected->isHidden());

    // After clearing, the remembered item slot and the parts root must both read nullptr.
    dock.clearTrees();
    EXPECT_EQ(dock.m_treeGeometry->topLevelItemCount(), 0);
    EXPECT_EQ(dock.ffeTree()->topLevelItemCount(), 0);
    EXPECT_EQ(dock.bestFitTree()->topLevelItemCount(), 0);
    EXPECT_EQ(dock.iconList()->count(), 0);
    EXPECT_EQ(dock.m_geometryItems[GEOMETRY_ITEM_PROJECTED_POINTS], nullptr);
    EXPECT_EQ(dock.m_partsRoot, nullptr);
    // Nothing to hide any more, and nothing breaks.
    dock.hideCFEMPoints();
    EXPECT_EQ(dock.m_treeGeometry->topLevelItemCount(), 0);
}

// A scene with two stencils (four and three master points, two slave points each), the InitGap
// tree filled as its fill does (stencil, "Master points", "Slave points"), shown and expanded
// so that its items have rectangles.
class InitGapTreeTest : public ::testing::Test
{
protected:
    // Stencil s gets master points 1 to masters[s] and two slave points numbered after them, so
    // stencil 0 has masters 1 to 4 and slaves 5 and 6. The tree rows are built in the same loop,
    // so row r under "Master points" names master point r + 1, with the value column starting at
    // "0".
    void SetUp() override
    {
        m_scene = std::make_unique<nyNetScene>(nullptr);
        const int masters[2] = {4, 3};
        for (int s = 0; s < 2; ++s) {
            auto* stencil = new nyGapStencil;
            for (int k = 1; k <= masters[s]; ++k)
                stencil->addMasterPoint(k);
            stencil->addSlavePoint(masters[s] + 1);
            stencil->addSlavePoint(masters[s] + 2);
            m_scene->addStencil(stencil);
            auto* top = new QTreeWidgetItem(&m_tree, {QString("Stencil %1").arg(s)});
            auto* masterBranch = new QTreeWidgetItem(top, {"Master points"});
            auto* slaveBranch = new QTreeWidgetItem(top, {"Slave points"});
            for (int k = 1; k <= masters[s]; ++k)
                new QTreeWidgetItem(masterBranch, {QString("M%1").arg(k), "0"});
            for (int k = 1; k <= 2; ++k)
                new QTreeWidgetItem(slaveBranch, {QString("S%1").arg(k), "0"});
        }
        // Set before any event reaches the tree, since pointAt, drops and paste all consult this
        // scene.
        nyWinWork::overrideScene(m_scene.get());
        m_tree.resize(400, 600);
        // Expanded, shown and exposed so that visualItemRect gives real rectangles for the leaf
        // rows.
        m_tree.expandAll();
        m_tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tree));
    }

    // m_scene is destroyed after TearDown, so the global must be cleared first or later tests
    // would see a dead scene.
    void TearDown() override { nyWinWork::overrideScene(nullptr); }

    // Child 0 of each stencil item is the "Master points" branch and child 1 the "Slave points"
    // branch.
    QTreeWidgetItem* master(int s, int r) { return m_tree.topLevelItem(s)->child(0)->child(r); }
    QTreeWidgetItem* slave(int s, int r) { return m_tree.topLevelItem(s)->child(1)->child(r); }

    QStringList masterNames(int s)
    {
        QStringList names;
        QTreeWidgetItem* branch = m_tree.topLevelItem(s)->child(0);
        for (int i = 0; i < branch->childCount(); ++i)
            names << branch->child(i)->text(0);
        return names;
    }

    // Enters the tree with a payload and drops it at a point, as a drag from elsewhere would.
    void drop(const QByteArray& payload, const QPoint& at,
              const QString& type = "application/x-initgap")
    {
        QMimeData data;
        data.setData(type, payload);
        // The enter event comes first, as in a real drag, so the view sees the drag begin before
        // the drop.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::RightButton,
                              Qt::NoModifier);
        QApplication::sendEvent(m_tree.viewport(), &enter);
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::RightButton,
                         Qt::NoModifier);
        QApplication::sendEvent(m_tree.viewport(), &event);
    }

    static QByteArray point(qint32 s, qint32 r)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Two qint32 values, stencil then row, in QDataStream's default big-endian form: eight
        // bytes in all.
        out << s << r;
        return bytes;
    }

    // Viewport coordinates, which is what pointAt and the synthesised drop events expect.
    QPoint centre(QTreeWidgetItem* item) { return m_tree.visualItemRect(item).center(); }

    std::unique_ptr<nyNetScene> m_scene;
    nyWinTreeInitGap m_tree;
};

TEST_F(InitGapTreeTest, PointAtFindsMasterPointsOnly)
{
    // Master rows map to (stencil, row); slave rows, headings and a missing scene give (-1, -1).
    EXPECT_EQ(m_tree.pointAt(centre(master(0, 2))), qMakePair(0, 2));
    EXPECT_EQ(m_tree.pointAt(centre(master(1, 0))), qMakePair(1, 0));
    EXPECT_EQ(m_tree.pointAt(centre(slave(0, 0))), qMakePair(-1, -1));
    EXPECT_EQ(m_tree.pointAt(centre(m_tree.topLevelItem(0))), qMakePair(-1, -1));
    nyWinWork::overrideScene(nullptr);
    EXPECT_EQ(m_tree.pointAt(centre(master(0, 2))), qMakePair(-1, -1));
}

TEST_F(InitGapTreeTest, DropReordersTheMasterPointsOfOneStencilOnly)
{
    // The cases run in order on one fixture, so every rejected drop must leave this order exactly
    // as it was.
    const QVector<int> before = {1, 2, 3, 4};
    const struct
    {
        const char* what;
        QByteArray payload;
        QPoint at;
        QString type;
        QVector<int> masters;
    } cases[] = {
        {"on a slave point", point(0, 3), centre(slave(0, 1)), "application/x-initgap", before},
        {"on another stencil", point(0, 3), centre(master(1, 0)), "application/x-initgap", before},
        {"outside every item", point(0, 3), QPoint(5, m_tree.viewport()->height() - 3),
         "application/x-initgap", before},
        // The missing bytes of the row would read as row 0.
        {"a short payload", point(0, 3).left(6), centre(master(0, 2)), "application/x-initgap",
         before},
        {"a source row out of range", point(0, 9), centre(master(0, 0)), "application/x-initgap",
         before},
        {"a negative stencil", point(-1, 0), centre(master(0, 0)), "application/x-initgap", before},
        {"another type", point(0, 3), centre(master(0, 0)), "text/plain", before},
        {"point 3 onto point 0",
         point(0, 3),
         centre(master(0, 0)),
         "application/x-initgap",
         {4, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        drop(c.payload, c.at, c.type);
        // Both the scene and the item names are checked, and stencil 1 must stay untouched by
        // every case.
        EXPECT_EQ(m_scene->m_stencils[0]->m_masterPoints, c.masters) << c.what;
        QStringList names;
        // Expected names come from the point numbers, since the fixture named point k "Mk".
        for (int k : c.masters)
            names << QString("M%1").arg(k);
        EXPECT_EQ(masterNames(0), names) << c.what;
        EXPECT_EQ(m_scene->m_stencils[1]->m_masterPoints, QVector<int>({1, 2, 3})) << c.what;
    }
    // And back down: the first point onto the last.
    drop(point(0, 0), centre(master(0, 3)));
    EXPECT_EQ(m_scene->m_stencils[0]->m_masterPoints, QVector<int>({1, 2, 3, 4}));
    EXPECT_EQ(masterNames(0), QStringList({"M1", "M2", "M3", "M4"}));
}

TEST_F(InitGapTreeTest, CtrlVPastesValuesAndNamesIntoTheRowsBelowTheSelection)
{
    // Three lines: two numbers with a non-number between them.
    QApplication::clipboard()->setText("0.5\nabc\n1.25");
    m_tree.setFocus();

    // Nothing selected: nothing changes.
    QTest::keyClick(&m_tree, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(master(0, 1)->text(1), "0");

    // From the second master point of the first stencil (four points): all three lines land.
    m_tree.setCurrentItem(master(0, 1));
    QTest::keyClick(&m_tree, Qt::Key_V, Qt::ControlModifier);
    // Lines fill the current row and the rows below it in turn: numbers set the value column and
    // keep the name, while "abc" renames row 2 and leaves its value at "0".
    EXPECT_EQ(master(0, 1)->text(1), "0.5");
    EXPECT_EQ(master(0, 1)->text(0), "M2");
    EXPECT_EQ(master(0, 2)->text(0), "abc");
    EXPECT_EQ(master(0, 2)->text(1), "0");
    EXPECT_EQ(master(0, 3)->text(1), "1.25");
    // The paste stops at the end of the master branch and never reaches the slave rows.
    EXPECT_EQ(slave(0, 0)->text(0), "S1");

    // From the second master point of the second stencil (three points): the third line is
    // dropped.
    m_tree.setCurrentItem(master(1, 1));
    QTest::keyClick(&m_tree, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(master(1, 1)->text(1), "0.5");
    EXPECT_EQ(master(1, 2)->text(0), "abc");
    EXPECT_EQ(slave(1, 0)->text(1), "0");

    // Without a project, and for other keys, nothing happens.
    QApplication::clipboard()->setText("7");
    m_tree.setCurrentItem(master(0, 0));
    nyWinWork::overrideScene(nullptr);
    QTest::keyClick(&m_tree, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(master(0, 0)->text(1), "0");
    nyWinWork::overrideScene(m_scene.get());
    QTest::keyClick(&m_tree, Qt::Key_Down);
    // The Down key leaves the current item where it was.
    EXPECT_EQ(m_tree.currentItem(), master(0, 0));
    // V without Ctrl pastes nothing.
    QTest::keyClick(&m_tree, Qt::Key_V);
    EXPECT_EQ(master(0, 0)->text(1), "0");
}

TEST(OperationTree, RightPressOnAStageOpensItsMenuAndBesideItOpensNone)
{
    nyNetScene scene(nullptr);
    // The stage order in the scene matches the item order in the tree, so item 1 is stage 1.
    for (const char* name : {"Tacking", "Fastening"}) {
        auto* stage = new nyOperationStage;
        stage->setName(name);
        scene.appendStage(stage);
    }
    nyWinWork::overrideScene(&scene);
    nyWinTreeOperation tree;
    new QTreeWidgetItem(&tree, {"Tacking"});
    new QTreeWidgetItem(&tree, {"Fastening"});
    tree.resize(300, 400);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // No stage is chosen for the menu before any press.
    EXPECT_EQ(tree.m_menuStage, -1);
    QStringList menu;
    for (QAction* a : tree.m_menu->actions())
        menu << a->text();
    EXPECT_EQ(menu, QStringList({"Copy", "Rename", "Delete"}));

    // The menu runs modally: a timer closes whatever popup opens.
    int popups = 0;
    // The press blocks inside the menu's own event loop; this timer fires within it every 20 ms,
    // counts the popup and closes it so the press returns.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++popups;
            popup->close();
        }
    });
    closer.start(20);

    const QPoint second = tree.visualItemRect(tree.topLevelItem(1)).center();
    QTest::mousePress(tree.viewport(), Qt::RightButton, Qt::NoModifier, second);
    // A right press on the second item records stage 1 and opens exactly one popup.
    EXPECT_EQ(tree.m_menuStage, 1);
    EXPECT_EQ(popups, 1);

    // Near the bottom of the viewport, below both items, where stageAt finds no stage.
    const QPoint beside(5, tree.viewport()->height() - 5);
    EXPECT_EQ(tree.stageAt(beside), -1);
    QTest::mousePress(tree.viewport(), Qt::RightButton, Qt::NoModifier, beside);
    // The wait gives the 20 ms timer time to catch any popup opened after the press returns.
    QTest::qWait(50);
    // An empty press keeps the earlier stage index instead of resetting it to -1.
    EXPECT_EQ(tree.m_menuStage, 1);
    EXPECT_EQ(popups, 1);

    // A left press opens nothing either.
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree.visualItemRect(tree.topLevelItem(0)).center());
    QTest::qWait(50);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(tree.m_menuStage, 1);
    // The scene lives on this test's stack, so the global is cleared before it goes.
    nyWinWork::overrideScene(nullptr);
}

TEST(FfeTree, RemembersTheButtonOfTheLastPress)
{
    nyWinTreeFFE tree;
    new QTreeWidgetItem(&tree, {"Inlay FFE"});
    tree.resize(300, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    const QPoint at = tree.visualItemRect(tree.topLevelItem(0)).center();
    QTest::mousePress(tree.viewport(), Qt::RightButton, Qt::NoModifier, at);
    // The tree records the button of each press; the release in between leaves it alone, and a
    // left press replaces it.
    EXPECT_EQ(tree.m_lastButton, Qt::RightButton);
    QTest::mouseRelease(tree.viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(tree.m_lastButton, Qt::LeftButton);
}

} // namespace
