// The main window: start-up defaults, menus, toggles, tool-bar enable states, the Calculate
// state, progress, error boxes, window-state persistence and opening a project. The window
// creates the GL view, so these run under Xvfb; each test builds one window.

#include "app/nyWinMain.h"
#include "app/nyWinProgress.h"
#include "commands/nyScriptManager.h"
#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyAppSettings.h"
#include "core/nyErrorTexts.h"
#include "scene/nyNetScene.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyRecordingServices.h"
#include "nySampleWriter.h"
#include "nyScriptedDialogs.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUndoCommand>
#include <QUndoStack>
#include <QtTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// A window built as main() builds it, in a temporary current folder with its own home folder,
// on empty settings unless told to keep them.
class WindowTest : public nyWindowTest
{
protected:
    // The settings the window starts from are emptied first unless kept.
    nyWinMain& makeWindow(bool clearSettings = true)
    {
        // appSettings() outlives each window in a test. Clearing it is what lets a first start see
        // the defaults. makeWindow(false) keeps what the previous window stored when it closed.
        if (clearSettings)
            appSettings().clear();
        return nyWindowTest::makeWindow();
    }

    // The enabled actions of the main tool bar, by text. Qt reports a hidden action as
    // disabled, so the hidden group-selection actions are looked at with their group shown.
    std::set<QString> enabledActions() const
    {
        // The group-selection actions are visible only for a moment while they are counted, and
        // their old visibility is put back afterwards, so calling this leaves the window as it
        // was.
        QActionGroup* hidden = m_window->getHorToolBar()->groupSelectionGroup();
        const bool wasVisible = hidden->isVisible();
        hidden->setVisible(true);
        std::set<QString> texts;
        // actionList() holds more than the buttons on the two bars: entries such as Customize and
        // Save project as... are in it too, which is why they show up in the expected sets.
        for (QAction* a : m_window->getHorToolBar()->actionList())
            if (a->isEnabled())
                texts.insert(a->text());
        hidden->setVisible(wasVisible);
        return texts;
    }
};

// One line per menu entry: the path of menus and the text, "-" for a separator; "(off)" after
// an entry disabled at start, "(hidden)" after a hidden one.
QStringList menuLines(QMenu* menu, const QString& path)
{
    // A submenu entry gets " >" and is followed by its own entries, whose path is extended. An
    // example is "&View > View point | Camera front (off)". The submenu entry itself skips the
    // (off) and (hidden) marks.
    QStringList lines;
    for (QAction* a : menu->actions()) {
        QString line = path + " | ";
        if (a->isSeparator())
            line += "-";
        else
            line += a->text();
        if (a->menu()) {
            lines << line + " >";
            lines << menuLines(a->menu(), path + " > " + a->text());
            continue;
        }
        // A separator never gets "(off)" but can get "(hidden)", as in "&File | - (hidden)". An
        // entry with empty text comes out with two spaces before its marks.
        if (!a->isSeparator() && !a->isEnabled())
            line += " (off)";
        if (!a->isVisible())
            line += " (hidden)";
        lines << line;
    }
    return lines;
}

std::set<QString> allActionsBut(const QList<QAction*>& actions, const std::set<QString>& but)
{
    // This is a set, so duplicate texts collapse into one; the expected sets compare by text, not
    // by action.
    std::set<QString> texts;
    for (QAction* a : actions)
        if (!but.count(a->text()))
            texts.insert(a->text());
    return texts;
}

// A set of action texts as one line per text, for readable failure messages.
std::string lines(const std::set<QString>& texts)
{
    // std::set orders the texts, so two sets with the same texts give identical strings. On a
    // mismatch, gtest's diff then shows one text per line.
    std::string out;
    for (const QString& text : texts)
        out += text.toStdString() + "\n";
    return out;
}

QImage iconImage(const QIcon& icon)
{
    // Both image helpers convert to ARGB32, so an icon and a resource file compare as pixel data
    // in the same format; QIcon itself has no equality.
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage resourceImage(const char* path)
{
    return QPixmap(QString::fromLatin1(path)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST_F(WindowTest, FirstStartTakesTheDefaultsAndShowsTheWindowAfterTheIntro)
{
    QElapsedTimer sinceStart;
    // Started before the window is built, so the elapsed time covers construction as well as the
    // intro delay.
    sinceStart.start();
    nyWinMain& w = makeWindow();

    // The temp folder sits under the fixture's own home folder, and the log file is created inside
    // it.
    const QString temp = m_dir.file("home") + "/nyro";
    EXPECT_EQ(w.tempPath(), temp);
    EXPECT_TRUE(QDir(temp).exists());
    EXPECT_TRUE(nyAppLog::fileName().startsWith(temp + "/nyro_simulator_"));
    EXPECT_EQ(w.dataPath(), QDir::currentPath());
    // These positions, sizes and view settings are the defaults taken from empty settings.
    EXPECT_EQ(w.pos(), QPoint(32, 32));
    EXPECT_EQ(w.size(), QSize(1024, 700));
    EXPECT_EQ(w.windowTitle(), "NYRO Simulator");
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_TRUE(w.workspaceToggle()->isChecked());
    EXPECT_TRUE(w.statusBarToggle()->isChecked());
    EXPECT_FALSE(w.rangeToggle()->isChecked());
    EXPECT_TRUE(w.mainToolBarToggle()->isChecked());
    EXPECT_TRUE(w.viewToolBarToggle()->isChecked());
    EXPECT_EQ(w.view()->clickMode(), 12);
    EXPECT_EQ(w.view()->backgroundColor(), QColor(200, 200, 255));
    EXPECT_FALSE(w.view()->reverseWheel());
    EXPECT_DOUBLE_EQ(w.view()->wheelFactor(), 0.9);
    EXPECT_EQ(w.minEdit()->text(), "0");
    EXPECT_EQ(w.maxEdit()->text(), "1");
    EXPECT_EQ(w.boundEdit()->text(), "0.5");
    EXPECT_EQ(w.workspace()->objectName(), "Workspace window");
    EXPECT_EQ(w.dockWidgetArea(w.workspace()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(w.toolBarArea(w.getHorToolBar()), Qt::TopToolBarArea);
    EXPECT_EQ(w.toolBarArea(w.getVertToolBar()), Qt::LeftToolBarArea);
    EXPECT_EQ(nyAppServices::instance().mainWindow(), &w);
    EXPECT_EQ(nyAppServices::instance().tempPath(), temp);
    EXPECT_TRUE(nyAppServices::instance().scriptLogRecording());
    ASSERT_NE(w.scriptManager(), nullptr);
    EXPECT_EQ(nyKLDScriptManager::instance(), w.scriptManager());
    EXPECT_NE(w.workspace()->scriptRunner(), nullptr);

    // The intro timer shows it, not earlier (a coarse timer may fire up to 5 % early; a busy
    // machine only makes it later).
    EXPECT_FALSE(w.isVisible());
    // Waits up to 10 seconds for the timer to show the window; the lower bound on the elapsed time
    // is checked next.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isVisible(); }, 10000));
    EXPECT_GE(sinceStart.elapsed(), 1400);
    // Showing the window must not change its start size.
    EXPECT_EQ(w.size(), QSize(1024, 700));

    // Stored wheel settings: outside 3 to 100 counts as 12.
    const struct
    {
        int koef;
        double factor;
    } wheels[] = {{2, 0.9},
                  {3, 0.97},
                  {100, 0.5},
                  {101, 0.9},
                  {50, 2.90852776270574e-5 * 2500 - 0.00784114442032918 * 50 + 0.993261665762344}};
    // applyWheelSettings re-reads the stored values on each call, so one window serves every row.
    // For 50 the expected factor is the quadratic written out in that row, about 0.674. The same
    // quadratic gives 0.97 at 3 and 0.5 at 100, the two range ends.
    for (const auto& wheel : wheels) {
        appSettings().setValue("kld_CameraMouseWheelKoef5", wheel.koef);
        // Reverse is stored as true on every row and must be read each time, whatever the count.
        appSettings().setValue("CameraReverseWheel5", true);
        w.applyWheelSettings();
        EXPECT_DOUBLE_EQ(w.view()->wheelFactor(), wheel.factor) << wheel.koef;
        EXPECT_TRUE(w.view()->reverseWheel());
    }
}

TEST_F(WindowTest, TogglesHideAndShowAndRightClicksOpenNoMenu)
{
    nyWinMain& w = makeWindow();
    // Calls the intro slot directly, which shows the window at once instead of waiting for the
    // timer.
    w.onSignalTimerIntro();
    ASSERT_TRUE(w.isVisible());

    const struct
    {
        QAction* toggle;
        QWidget* widget;
    } toggles[] = {{w.workspaceToggle(), w.workspace()},
                   {w.mainToolBarToggle(), w.getHorToolBar()},
                   {w.viewToolBarToggle(), w.getVertToolBar()},
                   {w.statusBarToggle(), w.statusBar()}};
    for (const auto& t : toggles) {
        EXPECT_TRUE(t.widget->isVisible()) << t.toggle->text().toStdString();
        // Unchecking must hide the widget and checking must show it again; each row starts from
        // shown.
        t.toggle->setChecked(false);
        EXPECT_FALSE(t.widget->isVisible()) << t.toggle->text().toStdString();
        t.toggle->setChecked(true);
        EXPECT_TRUE(t.widget->isVisible()) << t.toggle->text().toStdString();
    }

    // A menu that does open is closed again at once, so that the test never blocks on it.
    int popups = 0;
    QTimer closer;
    // Any popup that opens is counted and closed. The count, not a blocked test, is what reports a
    // menu.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++popups;
            popup->close();
        }
    });
    // Polls every 20 ms; the 30 ms wait after each event gives it a chance to fire before the next
    // target.
    closer.start(20);
    for (QWidget* target : std::initializer_list<QWidget*>{
             w.getHorToolBar(), w.getVertToolBar(), w.menuBar(), w.workspace(), w.statusBar()}) {
        // Each event is sent synchronously at (2, 2) in the target's own coordinates, with the
        // matching global position.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                target->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(target, &event);
        QTest::qWait(30);
    }
    EXPECT_EQ(popups, 0);
}

TEST_F(WindowTest, MenusAndTheMainToolBarMatchTheirTables)
{
    nyWinMain& w = makeWindow();
    QStringList lines;
    // Each top-level menu is walked with its own text as the path. The golden table lists every
    // entry of every menu in order, so adding, moving, renaming or enabling any entry means
    // updating the table.
    for (QAction* top : w.menuBar()->actions())
        lines << menuLines(top->menu(), top->text());
    const QStringList golden = {
        "&File | Open project",
        "&File | Close project (off)",
        "&File | Save project (off)",
        "&File | Save project as...",
        "&File | -",
        "&File | Export net (off)",
        "&File | Export model for cluster version (off)",
        "&File | -",
        "&File | Report monitor results (off)",
        "&File | - (hidden)",
        "&File |  (off) (hidden)",
        "&File |  (off) (hidden)",
        "&File |  (off) (hidden)",
        "&File |  (off) (hidden)",
        "&File | -",
        "&File | &Exit",
        "&View | Workspace",
        "&View | Status bar",
        "&View | Range",
        "&View | View point >",
        "&View > View point | Camera isometric (off)",
        "&View > View point | Camera front (off)",
        "&View > View point | Camera back (off)",
        "&View > View point | Camera top (off)",
        "&View > View point | Camera bottom (off)",
        "&View > View point | Camera left (off)",
        "&View > View point | Camera right (off)",
        "&View | Control type >",
        "&View > Control type | Camera rotate (off)",
        "&View > Control type | Camera pan (off)",
        "&View | -",
        "&View | Solid/wire",
        "&View | Light on/off",
        "&View | -",
        "&View | Camera save (off)",
        "&View | Camera load (off)",
        "&View | -",
        "&View | Verify arrangement for gap cloud (off)",
        "&View | FFE order mode (off)",
        "&Gap | Load Init gap from bin file (off)",
        "&Gap | Load Init gap from txt file (off)",
        "&Gap | -",
        "&Gap | Save Init gap to bin file (off)",
        "&Gap | Save Init gap to txt file (off)",
        "&Gap | -",
        "&Gap | Save current gap to txt file (off)",
        "&Gap | Save cloud of current gaps (off)",
        "&Gap | -",
        "&Gap | Compare Init gaps (off)",
        "&Gap | -",
        "&Gap | Reset stg template (off)",
        "&Gap | Save stg template (off)",
        "&Gap | Load Init gaps based on stg points (off)",
        "&Gap | -",
        "&Gap | Load statistics (off)",
        "&Gap | -",
        "&Gap | Export Init gaps for cluster version (off)",
        "&Gap | -",
        "&Gap | Load tangential gap in holes (off)",
        "&Gap | Generate tangential gap in holes (off)",
        "&Fastening | Fastening library (off)",
        "&Fastening | Default fasteners (off)",
        "&Fastening | Remove fastenings (off)",
        "&Fastening | Load fastenings (off)",
        "&Fastening | Run fastening command (off)",
        "&Fastening | -",
        "&Fastening | Save current fastenings (off)",
        "&Fastening | Save SLV file (off)",
        "&Fastening | Export fast data in Excel (off)",
        "&Fastening | -",
        "&Fastening | Load force results (off)",
        "&Fastening | Change forces in fasteners (off)",
        "&Fastening | Load force by diameters (off)",
        "&Tools | Save screenshot (off)",
        "&Tools | Save list of screenshots (off)",
        "&Tools | Plot statistics (off)",
        "&Tools | Customize",
        "&Tools | -",
        "&Tools | Load gravity (off)",
        "&Tools | -",
        "&Tools | Export node indices for holes (off)",
        "&Tools | -",
        "&Tools | Add contact MPC to bdf file (off)",
        "&Tools | Add contact forces to bdf file (off)",
        "&Tools | Load points (off)",
        "&Tools | Run CFEM (off)",
        "&Help | Help topics",
        "&Help | &About",
    };
    // Comparing joined strings makes a failure print the whole listing, which is easier to diff
    // than per-line checks.
    EXPECT_EQ(lines.join('\n').toStdString(), golden.join('\n').toStdString());
    // NoContextMenu on both the menu bar and the window agrees with the earlier finding that
    // right-clicks open no menu.
    EXPECT_EQ(w.menuBar()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(w.contextMenuPolicy(), Qt::NoContextMenu);

    // The bar itself: its buttons, separators, then "||" and the calculate bar's buttons,
    // combos and separators in order.
    nyToolBar* bar = w.getHorToolBar();
    QStringList order;
    // Goes through the main bar first, then the calculate bar; "||" in the listing marks the
    // switch.
    for (QToolBar* b : {static_cast<QToolBar*>(bar), bar->calculateBar()}) {
        if (b != bar)
            order << "||";
        // Each action is classified in this order: separator as "-"; a widget that is not a tool
        // button (the combos) as its tool tip in brackets; the calculate button as its default
        // action's text in angle brackets; anything else as its text. The calculate action's text
        // ends in a space, hence "<Calculate >".
        for (QAction* a : b->actions()) {
            if (a->isSeparator())
                order << "-";
            else if (QWidget* widget = b->widgetForAction(a);
                     widget && !qobject_cast<QToolButton*>(widget))
                order << "[" + widget->toolTip() + "]";
            else if (widget && widget == bar->calculateButton())
                order << "<" + bar->calculateButton()->defaultAction()->text() + ">";
            else
                order << a->text();
        }
    }
    const QStringList barGolden = {"Open project",
                                   "Close project",
                                   "Save project",
                                   "-",
                                   "Export net",
                                   "Undo",
                                   "Redo",
                                   "-",
                                   "Help",
                                   "-",
                                   "Add Fastener",
                                   "Add Rivet",
                                   "Add Dril",
                                   "Add Clamp",
                                   "Add Probe",
                                   "Select All",
                                   "Unselect All",
                                   "Select identical",
                                   "Unselect identical",
                                   "Select single",
                                   "Unselect single",
                                   "Select quad",
                                   "Unselect quad",
                                   "Finish group",
                                   "Point explore",
                                   "-",
                                   "Arrange by number",
                                   "Arrange by gap",
                                   "Arrange by probability",
                                   "-",
                                   "Random gap generator",
                                   "Random force generator",
                                   "-",
                                   "Create empty stage",
                                   "||",
                                   "Calculate forces",
                                   "Calculate forces in nodes",
                                   "Calculate pressure",
                                   "-",
                                   "[Result type]",
                                   "-",
                                   "[Selection mode]",
                                   "-",
                                   "[Visualization mode]",
                                   "-",
                                   "<Calculate >"};
    EXPECT_EQ(order.join(", ").toStdString(), barGolden.join(", ").toStdString());
    // The second bar sits on the row below the first.
    EXPECT_EQ(w.toolBarArea(bar->calculateBar()), Qt::TopToolBarArea);
    // The break puts the calculate bar on its own row under the main bar, in the same top area.
    EXPECT_TRUE(w.toolBarBreak(bar->calculateBar()));
    EXPECT_EQ(bar->calculateBar()->objectName(), "Calculate Tool Bar");
    // This counts every action in actionList, including those on neither bar.
    EXPECT_EQ(bar->actionList().size(), 75);
    EXPECT_EQ(bar->objectName(), "Main Tool Bar");
    // The text is "Add Dril" while the status tip reads "Add Drill"; lookups by text must use the
    // text as it stands.
    EXPECT_EQ(bar->action("Add Dril")->statusTip(), "Add Drill");
    EXPECT_EQ(bar->action("Open project")->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_FALSE(bar->groupSelectionGroup()->isVisible());
    // There are 16 result types, so index 15 is the last.
    EXPECT_EQ(bar->resultTypeCombo()->count(), 16);
    EXPECT_EQ(bar->resultTypeCombo()->itemText(15), "Geodesic Distance");
    EXPECT_EQ(bar->selectionModeCombo()->itemText(4), "Clamp group");
    EXPECT_EQ(bar->visualizationModeCombo()->itemText(2), "Empty holes");
    // editToolAction indices do not follow the order on the bar: 14 is Finish group and 5 is Point
    // explore.
    EXPECT_EQ(bar->editToolAction(14)->text(), "Finish group");
    EXPECT_EQ(bar->editToolAction(5)->text(), "Point explore");
}

TEST_F(WindowTest, ActionsFollowNewSceneCloseProjectAndTheUndoStack)
{
    nyWinMain& w = makeWindow();
    nyToolBar* bar = w.getHorToolBar();
    // With no project, only these are enabled. Some of them, such as Separate junction area, are
    // on neither bar but are in actionList.
    const std::set<QString> atStart = {
        "Open project", "Save project as...",     "Help",        "Customize",
        "Solid/wire",   "Separate junction area", "Light on/off"};
    EXPECT_EQ(lines(enabledActions()), lines(atStart));
    EXPECT_FALSE(bar->resultTypeCombo()->isEnabled());
    EXPECT_FALSE(bar->calculateButton()->isEnabled());
    // The start look (green background and green icon) is the same one the PENDING state sets in
    // the calculate-state test.
    EXPECT_EQ(bar->calculateButton()->styleSheet(), "background-color: rgb(181, 230, 29);");
    EXPECT_EQ(iconImage(bar->calculateAction()->icon()), resourceImage(":tb_calc_green.png"));

    // The tool bar's own share of opening a project: all but Undo, Redo and the fastening,
    // force and gap-file actions that the window enables itself.
    bar->onNewScene();
    const std::set<QString> windowEnables = {"Fastening library",
                                             "Default fasteners",
                                             "Remove fastenings",
                                             "Load force results",
                                             "Change forces in fasteners",
                                             "Load force by diameters",
                                             "Save current fastenings",
                                             "Save SLV file",
                                             "Load Init gap from bin file",
                                             "Save Init gap to bin file",
                                             "Load Init gap from txt file",
                                             "Save Init gap to txt file",
                                             "Save current gap to txt file",
                                             "Save cloud of current gaps",
                                             "Load Init gaps based on stg points",
                                             "Compare Init gaps",
                                             "Load statistics",
                                             "Reset stg template",
                                             "Save stg template"};
    // Starts from every action minus the window's rows and Undo/Redo, then adds back the three
    // gap-file rows that the tool bar enables on its own.
    std::set<QString> but = windowEnables;
    but.insert("Undo");
    but.insert("Redo");
    std::set<QString> expected = allActionsBut(bar->actionList(), but);
    // The tool bar enables three of the gap-file rows itself.
    for (const char* text : {"Save Init gap to txt file", "Save current gap to txt file",
                             "Save cloud of current gaps"})
        expected.insert(text);
    EXPECT_EQ(lines(enabledActions()), lines(expected));
    EXPECT_TRUE(bar->resultTypeCombo()->isEnabled());
    EXPECT_TRUE(bar->selectionModeCombo()->isEnabled());
    EXPECT_TRUE(bar->visualizationModeCombo()->isEnabled());
    EXPECT_TRUE(bar->calculateButton()->isEnabled());
    EXPECT_FALSE(bar->groupSelectionGroup()->isVisible());

    // The closing state is not the starting one: Save project, Load coordinate grid, Report
    // monitor results, Arrange by probability and "Calculate " remain enabled after the close.
    bar->onCloseProject();
    const std::set<QString> afterClose = {"Open project",
                                          "Save project",
                                          "Save project as...",
                                          "Help",
                                          "Customize",
                                          "Solid/wire",
                                          "Separate junction area",
                                          "Light on/off",
                                          "Load coordinate grid",
                                          "Report monitor results",
                                          "Arrange by probability",
                                          "Calculate "};
    EXPECT_EQ(lines(enabledActions()), lines(afterClose));
    EXPECT_FALSE(bar->resultTypeCombo()->isEnabled());
    EXPECT_FALSE(bar->visualizationModeCombo()->isEnabled());

    // Undo and Redo follow the stack without any tool-bar call.
    w.undoStack()->push(new QUndoCommand("change"));
    EXPECT_TRUE(bar->action("Undo")->isEnabled());
    EXPECT_FALSE(bar->action("Redo")->isEnabled());
    bar->action("Undo")->trigger();
    EXPECT_FALSE(bar->action("Undo")->isEnabled());
    EXPECT_TRUE(bar->action("Redo")->isEnabled());
}

TEST_F(WindowTest, CalculateStateShowsTheStateOnTheButton)
{
    nyWinMain& w = makeWindow();
    nyToolBar* bar = w.getHorToolBar();
    // Rows apply in order on one bar, so each row's expectation builds on the one before it. The
    // repeated UP_TO_DATE shows that setting the same state again keeps its look. The invalid 3
    // and -1 come after PENDING, so green must stay.
    const struct
    {
        int state;
        const char* style;
        const char* icon;
    } states[] = {
        {CALC_STATE_RUNNING, "background-color: rgb(255, 174, 201);", ":tb_calc_red.png"},
        {CALC_STATE_UP_TO_DATE, "background-color: rgb(196, 196, 196);", ":tb_calc_grey.png"},
        {CALC_STATE_UP_TO_DATE, "background-color: rgb(196, 196, 196);", ":tb_calc_grey.png"},
        {CALC_STATE_PENDING, "background-color: rgb(181, 230, 29);", ":tb_calc_green.png"},
        // Not a state: nothing changes.
        {3, "background-color: rgb(181, 230, 29);", ":tb_calc_green.png"},
        {-1, "background-color: rgb(181, 230, 29);", ":tb_calc_green.png"},
    };
    for (const auto& s : states) {
        bar->setCalcState(s.state);
        EXPECT_EQ(bar->calculateButton()->styleSheet(), s.style) << s.state;
        // Icons are compared as rendered pixels, because which file an icon came from is not
        // visible through QIcon.
        EXPECT_EQ(iconImage(bar->calculateAction()->icon()), resourceImage(s.icon)) << s.state;
    }
    // The model reaches the button through the services.
    nyAppServices::instance().setCalcState(CALC_STATE_RUNNING);
    EXPECT_EQ(bar->calculateButton()->styleSheet(), "background-color: rgb(255, 174, 201);");
}

TEST_F(WindowTest, ProgressBarFollowsThePhasesAndErrorsGoToTheErrorLogBox)
{
    nyWinMain& w = makeWindow();
    w.onSignalTimerIntro();
    // No bar exists until a start phase arrives.
    EXPECT_EQ(w.progressBar(), nullptr);

    // Phase 0 creates the bar with range 0 to 255; phase 2 sets its value; phase 1 removes it. For
    // example, 128 shows as "50%" because 128 × 100 / 255 is about 50.2.
    reportProgress(0, 0);
    QProgressBar* bar = w.progressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 255);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(bar->isVisible());
    reportProgress(2, 128);
    EXPECT_EQ(bar->text(), "50%");
    // 300 is outside 0 to 255, and QProgressBar ignores an out-of-range value, so the value stays
    // at 128. Phase 5 is no known phase and also changes nothing.
    reportProgress(2, 300);
    EXPECT_EQ(bar->value(), 128);
    reportProgress(5, 10);
    EXPECT_EQ(bar->value(), 128);
    reportProgress(1, 0);
    EXPECT_EQ(w.progressBar(), nullptr);
    // A second stop, or a value with no bar, does nothing and must not recreate the bar.
    reportProgress(1, 0);
    reportProgress(2, 40); // no bar: ignored
    EXPECT_EQ(w.progressBar(), nullptr);

    // Two starts and one stop leave no bar; the values go to the one bar.
    reportLoadingProgress(0, 0);
    QProgressBar* first = w.progressBar();
    reportLoadingProgress(0, 0);
    EXPECT_EQ(w.progressBar(), first);
    reportLoadingProgress(2, 64);
    EXPECT_EQ(first->value(), 64);
    reportLoadingProgress(1, 0);
    EXPECT_EQ(w.progressBar(), nullptr);

    // The model's progress goes through the services to the same bar.
    nyAppServices::instance().progress(0, 0);
    nyAppServices::instance().progress(2, 255);
    ASSERT_NE(w.progressBar(), nullptr);
    EXPECT_EQ(w.progressBar()->value(), 255);
    nyAppServices::instance().loadingProgress(1, 0);
    EXPECT_EQ(w.progressBar(), nullptr);

    // Installed after the window, so that it replaces the window's real dialogs.
    nyScriptedDialogs dialogs;
    // Code 1 shows its text from errorCodeText. Code 999 has no text and gets the fixed fallback
    // message.
    showErrorLog(1);
    showErrorLog(999);
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[0].kind, "critical");
    EXPECT_EQ(dialogs.m_shown[0].title, "Error log");
    EXPECT_EQ(dialogs.m_shown[0].text, errorCodeText(1));
    EXPECT_EQ(dialogs.m_shown[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(dialogs.m_shown[1].text, "Error message is not implemented yet");

    // Cursors: the arrow, one of the eight, and an unknown type that changes nothing.
    w.setKldCursor(CURSOR_CLAMP);
    EXPECT_EQ(w.view()->cursor().pixmap().toImage(), w.kldCursor(CURSOR_CLAMP).pixmap().toImage());
    EXPECT_EQ(w.view()->cursor().hotSpot(), QPoint(0, 0));
    // 9 is no cursor type, so the clamp cursor set just before stays.
    w.setKldCursor(9);
    EXPECT_EQ(w.view()->cursor().pixmap().toImage(), w.kldCursor(CURSOR_CLAMP).pixmap().toImage());
    w.setKldCursor(CURSOR_ARROW);
    // The arrow is Qt's own shape, not a pixmap like the other cursors.
    EXPECT_EQ(w.view()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(WindowTest, CloseSavesTheLayoutThatTheNextStartRestores)
{
    {
        nyWinMain& w = makeWindow();
        w.onSignalTimerIntro();
        // Moving the main bar to the bottom and resizing make the restored layout differ from the
        // defaults, so a restore can be seen.
        w.addToolBar(Qt::BottomToolBarArea, w.getHorToolBar());
        w.resize(900, 700);
        nyRecordingServices exitRecorder;
        // With no project open, the close asks nothing, succeeds and records exit code 0. Both
        // layout keys are stored by then.
        EXPECT_TRUE(w.close());
        EXPECT_EQ(exitRecorder.m_exitCode, 0);
        EXPECT_FALSE(appSettings().value("kld_geo_winMain5").toByteArray().isEmpty());
        EXPECT_FALSE(appSettings().value("kld_lay_winMain5").toByteArray().isEmpty());
    }
    nyWinMain& next = makeWindow(false);
    // Before the intro slot runs, the next window still has the built layout; the restore happens
    // in that slot.
    EXPECT_EQ(next.toolBarArea(next.getHorToolBar()), Qt::TopToolBarArea);
    next.onSignalTimerIntro();
    EXPECT_EQ(next.toolBarArea(next.getHorToolBar()), Qt::BottomToolBarArea);
    EXPECT_EQ(next.size(), QSize(900, 700));
    // Later calls of the intro slot do nothing.
    next.resize(700, 500);
    next.onSignalTimerIntro();
    EXPECT_EQ(next.size(), QSize(700, 500));

    // Unreadable stored values leave the window as built.
    appSettings().setValue("kld_geo_winMain5", QByteArray("garbage"));
    appSettings().setValue("kld_lay_winMain5", QByteArray("garbage"));
    nyWinMain& third = makeWindow(false);
    third.onSignalTimerIntro();
    // After unreadable values, the window keeps the built size and the bar stays at the top.
    EXPECT_EQ(third.size(), QSize(1024, 700));
    EXPECT_EQ(third.toolBarArea(third.getHorToolBar()), Qt::TopToolBarArea);
}

TEST_F(WindowTest, OpensTheStartProjectAfterTheIntroWithThePlatesInView)
{
    nySampleLayout layout;
    layout.columns = 16;
    layout.rows = 4;
    layout.endMargin = 2;
    layout.farMargin = 2;
    // An empty path means the sample could not be written, so the test stops there.
    const QString project = writeSampleProject(m_dir.file("sample"), layout);
    ASSERT_FALSE(project.isEmpty());

    nyWinMain& w = makeWindow();
    // Only records the path; the opening happens in the intro slot.
    w.setStartProject(project);
    w.onSignalTimerIntro();
    ASSERT_NE(w.view()->scene(), nullptr);
    EXPECT_EQ(w.windowTitle(), "NYRO Simulator: lapjoint.nyr");
    EXPECT_EQ(w.dataPath(), m_dir.file("sample"));
    EXPECT_EQ(w.projectFileName(), "lapjoint.nyr");
    EXPECT_EQ(w.view()->scene()->projectPath(), project);
    EXPECT_EQ(w.scriptManager()->m_scene.data(), w.view()->scene());
    // Every action but Undo and Redo.
    nyToolBar* bar = w.getHorToolBar();
    // With the project open and an empty undo stack, every tool-bar action except Undo and Redo is
    // enabled.
    EXPECT_EQ(lines(enabledActions()), lines(allActionsBut(bar->actionList(), {"Undo", "Redo"})));
    EXPECT_TRUE(bar->resultTypeCombo()->isEnabled());
    EXPECT_TRUE(w.getVertToolBar()->action("Camera Zoom to fit model")->isEnabled());
    EXPECT_TRUE(w.getVertToolBar()->action("User scale range")->isChecked());

    // Both plates are drawn over a good part of the view, not all of it.
    const QImage frame = w.view()->grabFrame();
    // Pixels are sampled on a 4-pixel grid. samples rounds each side up; a 1000 × 600 frame gives
    // 250 × 150 = 37500 samples. That needs more than 750 covered samples and fewer than 33750.
    int covered = 0;
    for (int y = 0; y < frame.height(); y += 4)
        for (int x = 0; x < frame.width(); x += 4)
            if (QColor(frame.pixel(x, y)) != QColor(200, 200, 255))
                ++covered;
    const int samples = ((frame.width() + 3) / 4) * ((frame.height() + 3) / 4);
    EXPECT_GT(covered, samples / 50);
    EXPECT_LT(covered, samples * 9 / 10);
    // The plates themselves (grey, unpainted), not only the fastener glyphs: seen obliquely,
    // not edge-on.
    int grey = 0;
    for (int y = 0; y < frame.height(); y += 4)
        for (int x = 0; x < frame.width(); x += 4) {
            const QColor c(frame.pixel(x, y));
            // Grey means red, green and blue within 8 of each other. The (200, 200, 255)
            // background differs by 55 in blue, so it never counts as grey.
            if (std::abs(c.red() - c.green()) < 8 && std::abs(c.green() - c.blue()) < 8)
                ++grey;
        }
    EXPECT_GT(grey, samples / 100);

    // With a project open the close asks first: Cancel keeps the window, Close ends it.
    nyScriptedDialogs dialogs;
    nyRecordingServices exitRecorder;
    // With no answer queued, the close is refused: the exit code stays at -1 and the window stays
    // visible.
    EXPECT_FALSE(w.close());
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].title, "SIMULATOR");
    EXPECT_EQ(dialogs.m_shown[0].text, "\n Do you want to close without saving the project?\n");
    EXPECT_EQ(dialogs.m_shown[0].buttons,
              QMessageBox::Save | QMessageBox::Close | QMessageBox::Cancel);
    EXPECT_EQ(exitRecorder.m_exitCode, -1);
    EXPECT_TRUE(w.isVisible());
    // Answering Close lets the second close through and records exit code 0.
    dialogs.answer(QMessageBox::Close);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(exitRecorder.m_exitCode, 0);
}

TEST_F(WindowTest, AStartProjectThatCannotBeReadIsReportedAndLeavesNoScene)
{
    nyWinMain& w = makeWindow();
    nyScriptedDialogs dialogs;
    // The path lies under the test folder but no file exists there, so the open in the intro slot
    // fails.
    w.setStartProject(m_dir.file("missing.nyr"));
    w.onSignalTimerIntro();
    EXPECT_EQ(w.view()->scene(), nullptr);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "critical");
    EXPECT_EQ(dialogs.m_shown[0].title, "Error opening project");
    // The message must end with the full path that was asked for.
    EXPECT_TRUE(dialogs.m_shown[0].text.endsWith(m_dir.file("missing.nyr")))
        << dialogs.m_shown[0].text.toStdString();
    EXPECT_EQ(w.windowTitle(), "NYRO Simulator");
    // With no scene, Calculate stays disabled, as in the start state.
    EXPECT_FALSE(w.getHorToolBar()->calculateAction()->isEnabled());
}
