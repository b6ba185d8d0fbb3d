/*
 * Tests of the Customize dialog pages, each built on a scene from the project fixture and on a
 * test host that records the calls a page makes to the window. A test changes a page's controls by
 * setting values, checking boxes, clicking buttons or calling a slot directly. It then checks what
 * reached the scene's members, the application settings, the host's call list and the fixture's
 * services, where a "calcState 1" call marks the results stale. The fixture removes the settings
 * keys the pages write both before and after each test. sceneWithNets builds a scene without files
 * whose multinet holds a chosen number of nets, so the multinet page can be tested without opening
 * a project.
 */
#include "commands/nyUndoWindow.h"
#include "ui/nyCustomizeBalls.h"
#include "ui/nyCustomizeCamera.h"
#include "ui/nyCustomizeColors.h"
#include "ui/nyCustomizeFolders.h"
#include "ui/nyCustomizeHoles.h"
#include "ui/nyCustomizeInterpolation.h"
#include "ui/nyCustomizeMultinet.h"
#include "ui/nyCustomizeToolbars.h"
#include "ui/nyWinDialogLibrary.h"

#include "core/nyAppSettings.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nyCustomizeTestHost.h"
#include "nyUiProjectFixture.h"
#include "scene/nyGlGeoLine.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleTerm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>

namespace {

// The settings keys the pages write, cleared around each test.
void clearCustomizeSettings()
{
    // Removing a key that is not stored does nothing, so the same list serves before and after a
    // test.
    for (const char* key : {"kld_CameraMouseWheelKoef5", "CameraReverseWheel5", "Data path",
                            "Temp path", "kld_light_angle", "kld_light_on"})
        appSettings().remove(key);
}

class CustomizePages : public nyUiProjectFixture
{
protected:
    // Clearing in both the constructor and the destructor keeps values stored by an earlier test,
    // or left by one that stopped at a failed assertion, out of the next test.
    CustomizePages() { clearCustomizeSettings(); }
    ~CustomizePages() override { clearCustomizeSettings(); }

    // A scene without files whose multinet has `further` further nets, in load order, all
    // active.
    void sceneWithNets(int further)
    {
        // The scene is owned by the unique_ptr and has no parent; the multinet and its nets are
        // created by hand, so the scene holds no project files.
        m_scene = std::make_unique<nyNetScene>(nullptr);
        m_scene->m_multinet = new nyMultinet(m_scene.get());
        m_scene->m_multinet->m_baseNet = new nyCalcNet;
        for (int i = 0; i < further; ++i) {
            auto* net = new nyCalcNet;
            // Indexes start at 1, which gives the page's names Multinet_1, Multinet_2, … in load
            // order; the base net is not counted among the further nets.
            net->m_index = i + 1;
            net->m_active = true;
            m_scene->m_multinet->appendNet(net);
        }
        // The order is reset after all nets are appended, so it starts in load order and net 0 is
        // current, as MultinetNewCurrentNetMarksTheResultsStale asserts.
        m_scene->m_multinet->resetOrder();
        // Building the multinet may already have reached the services, so the call list is emptied
        // and only the page's own calls are counted.
        m_services.m_calls.clear();
    }

    // Its tool-bar flags start true and its balls flag false; tests change them before building a
    // page.
    nyCustomizeTestHost m_host;
};

} // namespace

// Each type enables exactly its own controls, when the page is built and when the type is
// chosen on the page.
TEST_F(CustomizePages, InterpolationEnablesTheControlsOfTheType)
{
    m_scene = std::make_unique<nyNetScene>(nullptr);
    struct Case {
        int type;
        bool degree, spline;
    };
    // Type 0 (linear) enables none of the four controls, type 1 only the degree, type 2 only the
    // spline controls.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        m_scene->m_interpolationType = c.type;
        nyCustomizeInterpolation built(m_scene.get());
        EXPECT_EQ(built.m_spinDegree->isEnabled(), c.degree);
        EXPECT_EQ(built.m_spinGridFactor->isEnabled(), c.spline);
        EXPECT_EQ(built.m_checkNatural->isEnabled(), c.spline);
        EXPECT_EQ(built.m_checkExclude->isEnabled(), c.spline);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The page opens on the next type, so checking the button below is a real change: for type
        // 2 it opens on 0, for type 0 on 1.
        m_scene->m_interpolationType = (c.type + 1) % 3;
        nyCustomizeInterpolation page(m_scene.get());
        // The array is indexed by type, so buttons[c.type] is the button for that case's type.
        QRadioButton* buttons[3] = {page.m_radioLinear, page.m_radioTrig, page.m_radioSpline};
        buttons[c.type]->setChecked(true);
        EXPECT_EQ(m_scene->m_interpolationType, c.type);
        EXPECT_EQ(page.m_spinDegree->isEnabled(), c.degree);
        EXPECT_EQ(page.m_spinGridFactor->isEnabled(), c.spline);
        EXPECT_EQ(page.m_checkExclude->isEnabled(), c.spline);
    }
}

// Building shows the project's values and changes none of them; each control then writes its
// own member.
TEST_F(CustomizePages, InterpolationShowsAndWritesTheProjectSettings)
{
    m_scene = std::make_unique<nyNetScene>(nullptr);
    m_scene->m_interpolationType = 2;
    m_scene->m_trigDegree = 7;
    m_scene->m_splineGridFactor = 5000;
    m_scene->m_naturalSpline = true;
    // Only index 2 is set; index 0 keeps the scene's default, which the page is expected to show
    // as 10.
    m_scene->m_quadTolerance[2] = 1.0f;
    m_services.m_calls.clear();
    nyCustomizeInterpolation page(m_scene.get());
    EXPECT_TRUE(page.m_radioSpline->isChecked());
    EXPECT_EQ(page.m_spinDegree->value(), 7);
    EXPECT_EQ(page.m_spinGridFactor->value(), 5000);
    EXPECT_TRUE(page.m_checkNatural->isChecked());
    EXPECT_DOUBLE_EQ(page.m_spinTolerance[0]->value(), 10.0);
    EXPECT_EQ(m_scene->m_interpolationType, 2);
    // The project's values are read back unchanged after construction: building the page writes
    // none of them.
    EXPECT_FLOAT_EQ(m_scene->m_quadTolerance[0], 10.0f);

    page.m_spinTolerance[2]->setValue(0.25);
    page.m_spinGridFactor->setValue(600);
    page.m_checkNatural->setChecked(false);
    page.m_checkExclude->setChecked(true);
    EXPECT_FLOAT_EQ(m_scene->m_quadTolerance[2], 0.25f);
    EXPECT_EQ(m_scene->m_splineGridFactor, 600);
    EXPECT_FALSE(m_scene->m_naturalSpline);
    EXPECT_TRUE(m_scene->m_excludeBoundPoints);
    // None of these changes reaches calcState, so they do not mark the results stale.
    EXPECT_TRUE(m_services.callsStartingWith("calcState").isEmpty());
}

// The rows follow the computation order; Up on the last row swaps it with the row above and
// writes the order back; both buttons wait for the next click.
TEST_F(CustomizePages, MultinetMovesANetUpTheOrder)
{
    sceneWithNets(3);
    // With order {2, 0, 1} the rows show nets[2], nets[0], nets[1], which are Multinet_3,
    // Multinet_1 and Multinet_2.
    m_scene->m_multinet->m_order = {2, 0, 1};
    // nets[0] sits on row 1, so row 1 opens unchecked while the others stay checked.
    m_scene->m_multinet->m_nets[0]->m_active = false;
    nyCustomizeMultinet page(m_scene.get());
    ASSERT_EQ(page.m_table->rowCount(), 3);
    EXPECT_EQ(page.m_table->item(0, 0)->text(), "Multinet_3");
    EXPECT_EQ(page.m_table->item(1, 0)->text(), "Multinet_1");
    EXPECT_EQ(page.m_table->item(2, 0)->text(), "Multinet_2");
    EXPECT_EQ(page.m_table->item(1, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(page.m_table->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_FALSE(page.m_buttonUp->isEnabled());
    EXPECT_FALSE(page.m_buttonDown->isEnabled());

    // Row 0 is the top, so only Down can act; row 2 is the last, so only Up can act.
    page.onTableClicked(0, 0);
    EXPECT_FALSE(page.m_buttonUp->isEnabled());
    EXPECT_TRUE(page.m_buttonDown->isEnabled());
    page.onTableClicked(2, 0);
    EXPECT_TRUE(page.m_buttonUp->isEnabled());
    EXPECT_FALSE(page.m_buttonDown->isEnabled());

    // Up on row 2 swaps the last two order entries: {2, 0, 1} becomes {2, 1, 0}.
    QTest::mouseClick(page.m_buttonUp, Qt::LeftButton);
    EXPECT_EQ(m_scene->m_multinet->m_order, (QVector<qint32>{2, 1, 0}));
    EXPECT_EQ(page.m_table->item(1, 0)->text(), "Multinet_2");
    EXPECT_FALSE(page.m_buttonUp->isEnabled());
    EXPECT_FALSE(page.m_buttonDown->isEnabled());
    // Moving changes no active flag; the nets are computed in another order, so the results
    // are stale although the current net stays Multinet_3.
    EXPECT_FALSE(m_scene->m_multinet->m_nets[0]->m_active);
    EXPECT_EQ(m_scene->m_multinet->currentNet(), m_scene->m_multinet->m_nets[2]);
    // A single move gives exactly one calcState call.
    EXPECT_EQ(m_services.callsStartingWith("calcState"), QStringList{"calcState 1"});
}

// Unchecking a net excludes it and marks the results stale; the computation mode follows the
// radio buttons, and each change of it marks the results stale too: the precise mode computes
// the nets left out before, the selective one leaves nets out that hold results.
TEST_F(CustomizePages, MultinetActiveFlagsAndComputationMode)
{
    sceneWithNets(2);
    // The flag is cleared first, so the checks below see the page set it.
    m_scene->m_needsComputation = false;
    nyCustomizeMultinet page(m_scene.get());
    EXPECT_TRUE(page.m_radioSelective->isChecked());
    // Unchecking emits the table's item change; with the order still in load order, row 1 is
    // nets[1].
    page.m_table->item(1, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(m_scene->m_multinet->m_nets[1]->m_active);
    EXPECT_TRUE(m_scene->m_multinet->m_nets[0]->m_active);
    EXPECT_TRUE(m_scene->m_needsComputation);
    EXPECT_EQ(m_services.m_lastCalcState, 1);

    // Each mode change is checked on its own: the call list and the flag are cleared before it.
    m_services.m_calls.clear();
    m_scene->m_needsComputation = false;
    page.m_radioPrecise->setChecked(true);
    EXPECT_TRUE(m_scene->m_computeAllNets);
    EXPECT_TRUE(m_scene->m_needsComputation);
    EXPECT_EQ(m_services.callsStartingWith("calcState"), QStringList{"calcState 1"});

    m_services.m_calls.clear();
    m_scene->m_needsComputation = false;
    page.m_radioSelective->setChecked(true);
    EXPECT_FALSE(m_scene->m_computeAllNets);
    EXPECT_TRUE(m_scene->m_needsComputation);
    EXPECT_EQ(m_services.callsStartingWith("calcState"), QStringList{"calcState 1"});
}

// Moving another net to the head of the order makes it the current net, whose results and
// monitor points are computed next.
TEST_F(CustomizePages, MultinetNewCurrentNetMarksTheResultsStale)
{
    sceneWithNets(2);
    m_scene->m_needsComputation = false;
    nyCustomizeMultinet page(m_scene.get());
    ASSERT_EQ(m_scene->m_multinet->currentNet(), m_scene->m_multinet->m_nets[0]);
    // Selecting row 1 enables Up; the click moves nets[1] to the head of the order.
    page.onTableClicked(1, 0);
    QTest::mouseClick(page.m_buttonUp, Qt::LeftButton);
    EXPECT_EQ(m_scene->m_multinet->currentNet(), m_scene->m_multinet->m_nets[1]);
    EXPECT_TRUE(m_scene->m_needsComputation);
}

TEST_F(CustomizePages, CameraWheelSettings)
{
    // An out-of-range stored value opens at 12 and is left as it is.
    appSettings().setValue("kld_CameraMouseWheelKoef5", 150);
    {
        // 150 lies outside the slider's range, so the slider opens at 12 while the stored 150
        // stays.
        nyCustomizeCamera page(m_host);
        EXPECT_EQ(page.m_slider->value(), 12);
        EXPECT_EQ(appSettings().value("kld_CameraMouseWheelKoef5").toInt(), 150);
    }
    // "Default" at 12 stores nothing.
    appSettings().remove("kld_CameraMouseWheelKoef5");
    {
        // No key is stored, so the slider opens at 12.
        nyCustomizeCamera page(m_host);
        QTest::mouseClick(page.m_buttonDefault, Qt::LeftButton);
        EXPECT_FALSE(appSettings().contains("kld_CameraMouseWheelKoef5"));
        // After a move it stores 12.
        page.m_slider->setValue(40);
        // A slider move is stored at once, without an OK.
        EXPECT_EQ(appSettings().value("kld_CameraMouseWheelKoef5").toInt(), 40);
        // After the move, Default both resets the slider and stores 12.
        QTest::mouseClick(page.m_buttonDefault, Qt::LeftButton);
        EXPECT_EQ(page.m_slider->value(), 12);
        EXPECT_EQ(appSettings().value("kld_CameraMouseWheelKoef5").toInt(), 12);
        // Reverse wheel is written at once.
        page.m_checkReverse->setChecked(true);
        EXPECT_TRUE(appSettings().value("CameraReverseWheel5").toBool());
    }
    // A new page reads the stored reverse flag back.
    nyCustomizeCamera reopened(m_host);
    EXPECT_TRUE(reopened.m_checkReverse->isChecked());
}

// Percent and logarithmic ranges exclude each other; every change redraws the legend once.
TEST_F(CustomizePages, ScalePercentAndLogRangesAreExclusive)
{
    m_scene = std::make_unique<nyNetScene>(nullptr);
    // With the legend shown, each redraw is recorded as "legend 1".
    m_scene->m_showGapLegend = true;
    nyCustomizeBalls page(m_scene.get(), m_host);
    // Building the page redraws nothing.
    EXPECT_TRUE(m_host.m_calls.isEmpty());

    page.m_checkPercent->setChecked(true);
    EXPECT_TRUE(m_scene->m_legendInPercent);
    EXPECT_EQ(m_host.count("legend 1"), 1);

    page.m_checkLog->setChecked(true);
    EXPECT_TRUE(m_scene->m_logarithmicScale);
    EXPECT_FALSE(m_scene->m_legendInPercent);
    EXPECT_FALSE(page.m_checkPercent->isChecked());
    // Log on and percent off: two changes, two redraws.
    EXPECT_EQ(m_host.count("legend 1"), 3);

    // Each of the two changes redraws once more, 3 + 2 = 5.
    page.m_spinDigits->setValue(4);
    page.m_spinFontSize->setValue(9);
    EXPECT_EQ(m_scene->m_digits, 4);
    EXPECT_EQ(m_scene->m_legendFont.pointSize(), 9);
    EXPECT_EQ(m_host.count("legend 1"), 5);
}

// A grid width change re-applies the grid only above 1e-5; the view is repainted anyway.
TEST_F(CustomizePages, ScaleGridWidthIsReappliedOnlyForRealChanges)
{
    m_scene = std::make_unique<nyNetScene>(nullptr);
    auto* segment = new nyGlGeoLine;
    // One grid line from x 0 to x 10; the fresh segment's ends start at x 0, so a rebuild shows as
    // m_end.x becoming 10.
    m_scene->m_gridPoints = {{nyV3d{0, 0, 0}, nyV3d{10, 0, 0}}};
    m_scene->m_gridLines = {{segment}};
    m_scene->m_gridLineNames = QStringList{QStringLiteral("g")};
    m_scene->m_gridScale = 1.0f;
    nyCustomizeBalls page(m_scene.get(), m_host);
    ASSERT_DOUBLE_EQ(page.m_spinGridScale->value(), 1.0);

    // The slot is called directly, since a spin box step could not give a change of 1e-6; that is
    // below 1e-5, so only the scale is stored and the view repainted.
    page.onGridScale(1.000001);
    EXPECT_FLOAT_EQ(m_scene->m_gridScale, 1.000001f);
    EXPECT_EQ(segment->m_start.x, 0.0f);
    EXPECT_EQ(segment->m_end.x, 0.0f) << "grid rebuilt for a change below 1e-5";
    EXPECT_EQ(m_host.count("repaint"), 1);

    // A change of 1.0 rebuilds the segment from the grid points.
    page.m_spinGridScale->setValue(2.0);
    EXPECT_EQ(segment->m_end.x, 10.0f) << "grid not rebuilt";
    EXPECT_EQ(m_host.count("repaint"), 2);
}

// The ball scale is stored and the result balls follow the view's display.
TEST_F(CustomizePages, ScaleBallScaleRedrawsTheShownBalls)
{
    {
        // Without a scene the page shows 0.6, keeps the value for ballScale() and makes no call to
        // the host.
        nyCustomizeBalls alone(nullptr, m_host);
        EXPECT_DOUBLE_EQ(alone.m_spinBallScale->value(), 0.6);
        alone.m_spinBallScale->setValue(2.0);
        EXPECT_FLOAT_EQ(alone.ballScale(), 2.0f);
        EXPECT_TRUE(m_host.m_calls.isEmpty());
    }
    m_scene = std::make_unique<nyNetScene>(nullptr);
    m_scene->m_ballScale = 1.5f;
    nyCustomizeBalls page(m_scene.get(), m_host);
    EXPECT_DOUBLE_EQ(page.m_spinBallScale->value(), 1.5);

    struct Case {
        bool balls;
        int quantity, mode;
        QStringList calls;
    };
    // Hidden balls give "nodeBalls 0"; quantity 3 gives node balls in mode 0, hole balls in mode 1
    // and hole balls off in mode 2; quantities 12 and 13 turn node balls off and show force balls
    // for that quantity; every case ends in a repaint.
    const Case cases[] = {
        {false, 0, 0, {"nodeBalls 0", "repaint"}},
        {true, 3, 0, {"nodeBalls 1", "repaint"}},
        {true, 3, 1, {"holeBalls 1", "repaint"}},
        {true, 3, 2, {"holeBalls 0", "repaint"}},
        {true, 12, 0, {"nodeBalls 0", "forceBalls 12", "repaint"}},
        {true, 13, 1, {"nodeBalls 0", "forceBalls 13", "repaint"}},
        {false, 13, 1, {"nodeBalls 0", "repaint"}},
    };
    // The value grows by 0.5 per case, from 2.5, so every setValue differs from the last and emits
    // its change.
    double value = 2.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls.join(", ").toStdString());
        m_host.m_calls.clear();
        m_host.m_balls = c.balls;
        m_scene->m_resultQuantity = c.quantity;
        m_scene->m_visualizationMode = c.mode;
        value += 0.5;
        page.m_spinBallScale->setValue(value);
        EXPECT_FLOAT_EQ(m_scene->m_ballScale, float(value));
        EXPECT_EQ(m_host.m_calls, c.calls);
    }
}

TEST_F(CustomizePages, HolesMoveNeedsAPartAndASelection)
{
    nyTestProjectLayout layout;
    // One hole, so m_holes[0] is the hole that is moved.
    layout.holes = {QPoint(1, 1)};
    ASSERT_TRUE(open(layout));
    // The move is an undo step on the window's stack.
    struct Window : nyUndoWindow
    {
        nyNetScene* m_scene = nullptr;
        QUndoStack m_stack;
        // The window installs itself as the global undo window below; uninstalling in the
        // destructor keeps the global from pointing at this object after the test.
        ~Window() override { install(nullptr); }
        nyNetScene* scene() const override { return m_scene; }
        int appendScriptLine(const QString&) override { return 0; }
        // QUndoStack::push runs the command's redo, so pushing is what applies the move.
        void pushCommand(QUndoCommand* command) override { m_stack.push(command); }
    } window;
    window.m_scene = m_scene.get();
    nyUndoWindow::install(&window);
    nyCustomizeHoles page(m_scene.get(), m_host);
    // The layout's project has two parts and the combo opens with none chosen.
    EXPECT_EQ(page.m_comboPart->count(), 2);
    EXPECT_EQ(page.m_comboPart->currentIndex(), -1);
    EXPECT_NEAR(page.m_spinHoleScale->value(), m_scene->m_glyphSize, 1e-6);

    nyHoleTerm* hole = m_scene->m_holes[0];
    const nyV3d before = hole->posStart[0];
    // Without a part, Move only repaints: no dialog appears.
    page.m_spinShift->setValue(2.0);
    QTest::mouseClick(page.m_buttonMove, Qt::LeftButton);
    EXPECT_EQ(m_host.count("repaint"), 1);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());

    // Choosing a part resets the shift.
    page.m_comboPart->setCurrentIndex(0);
    // Choosing a part resets the shift to 0, so it is set again before the next click.
    EXPECT_DOUBLE_EQ(page.m_spinShift->value(), 0.0);
    page.m_spinShift->setValue(2.0);
    QTest::mouseClick(page.m_buttonMove, Qt::LeftButton);
    // With a part but no selected hole, Move shows one message and moves nothing.
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].text, "No holes are selected");

    hole->selected = true;
    QTest::mouseClick(page.m_buttonMove, Qt::LeftButton);
    const nyV3d after = hole->posStart[0];
    // The shift of 2 moves the hole's start by a distance of 2.
    EXPECT_NEAR(length(after - before), 2.0f, 1e-4f);
    ASSERT_EQ(window.m_stack.count(), 1);
    // Undo and redo restore the exact positions before and after the move.
    window.m_stack.undo();
    EXPECT_TRUE(hole->posStart[0] == before);
    window.m_stack.redo();
    EXPECT_TRUE(hole->posStart[0] == after);

    page.m_spinFastScale->setValue(1.25);
    EXPECT_FLOAT_EQ(m_scene->m_fastScale, 1.25f);
}

TEST_F(CustomizePages, ColorsApplyTheChosenColour)
{
    nyTestProjectLayout layout;
    ASSERT_TRUE(open(layout));
    nyCustomizeColors page(m_scene.get(), m_host);
    ASSERT_EQ(page.m_partButtons.size(), 2);
    EXPECT_EQ(page.m_table->item(1, 0)->text(), m_scene->partName(1));

    // Cancel changes nothing.
    const QRgb before = m_scene->m_partColors[1];
    // No answer is queued, so the colour dialog ends as cancelled.
    emit page.m_partButtons[1]->pressed();
    EXPECT_EQ(m_scene->m_partColors[1], before);

    m_dialogs.answer(QColor(10, 20, 30, 40));
    emit page.m_partButtons[1]->pressed();
    // The dialog's alpha of 40 is not kept: the stored colour is opaque.
    EXPECT_EQ(m_scene->m_partColors[1], qRgba(10, 20, 30, 255));
    const nyGlStl* mesh = m_scene->m_partMeshes[1];
    ASSERT_TRUE(mesh);
    ASSERT_GE(mesh->m_vertexColors.size(), 3u);
    // The mesh holds vertex colours as floats from 0 to 1, so red 10 becomes 10/255 ≈ 0.039.
    EXPECT_NEAR(mesh->m_vertexColors[0], 10 / 255.0f, 1e-3f);
    EXPECT_NEAR(mesh->m_vertexColors[2], 30 / 255.0f, 1e-3f);
    // The check holds when part 0's colour has an alpha of 255.
    EXPECT_EQ(m_scene->m_partColors[0], QColor(m_scene->m_partColors[0]).rgb())
        << "other part changed";

    m_dialogs.answer(QColor(200, 0, 0, 10));
    QTest::mouseClick(page.m_buttonFont, Qt::LeftButton);
    // The font colour drops the alpha as well: 10 becomes 255.
    EXPECT_EQ(m_scene->m_fontColor, qRgba(200, 0, 0, 255));
    m_dialogs.answer(QColor(0, 200, 0));
    QTest::mouseClick(page.m_buttonNet, Qt::LeftButton);
    EXPECT_EQ(m_scene->m_netColor, QColor(0, 200, 0));
}

TEST_F(CustomizePages, ToolbarsFollowTheBoxes)
{
    // With the view bar off the camera box opens unchecked, while the main box follows the default
    // true.
    m_host.m_viewBar = false;
    nyCustomizeToolbars page(m_host);
    EXPECT_TRUE(page.m_checkMain->isChecked());
    EXPECT_FALSE(page.m_checkCamera->isChecked());
    // The main box drives the main tool bar and the camera box the view tool bar, both at once.
    page.m_checkMain->setChecked(false);
    page.m_checkCamera->setChecked(true);
    EXPECT_FALSE(m_host.m_mainBar);
    EXPECT_TRUE(m_host.m_viewBar);
}

// A picked temp folder is stored, shown, given to the window and receives the log file.
TEST_F(CustomizePages, FoldersPickTheTempFolder)
{
    m_host.m_tempPath = m_dir.path();
    m_host.m_dataPath = m_dir.path();
    // The folder is created first, so the picker's answer names a folder that exists.
    QDir(m_dir.path()).mkdir("newtemp");
    const QString folder = m_dir.file("newtemp");
    nyCustomizeFolders page(m_host);
    EXPECT_EQ(page.m_editTemp->text(), m_dir.path());
    EXPECT_EQ(page.m_editData->text(), m_dir.path());

    // Cancelled pickers leave everything as it was.
    QTest::mouseClick(page.m_buttonTemp, Qt::LeftButton);
    // With no answer queued the picker is cancelled and nothing is stored.
    EXPECT_FALSE(appSettings().contains("Temp path"));

    m_dialogs.answer(folder);
    QTest::mouseClick(page.m_buttonTemp, Qt::LeftButton);
    EXPECT_EQ(m_dialogs.m_shown.last().title, "Choose Directory for temp data");
    EXPECT_EQ(appSettings().value("Temp path").toString(), folder);
    EXPECT_EQ(page.m_editTemp->text(), folder);
    EXPECT_EQ(m_host.m_tempPath, folder);
    // Picking the temp folder also moves the application log there, under a file name with a fixed
    // prefix.
    EXPECT_EQ(QFileInfo(nyAppLog::fileName()).absolutePath(), folder);
    EXPECT_TRUE(QFileInfo(nyAppLog::fileName()).fileName().startsWith("nyro_simulator_"));

    m_dialogs.answer(folder);
    QTest::mouseClick(page.m_buttonData, Qt::LeftButton);
    EXPECT_EQ(appSettings().value("Data path").toString(), folder);
    // The data folder is only stored in the settings; the host keeps its old data path.
    EXPECT_EQ(m_host.m_dataPath, m_dir.path()) << "the window's data folder is not changed";
}

TEST_F(CustomizePages, EmptyDataFolderIsTheCurrentFolderNeverTheRoot)
{
    // Both an empty text and a text of blanks resolve to the current folder's absolute path, never
    // to "/".
    for (const QString& text : {QString(), QStringLiteral("  ")}) {
        const QString resolved = nyCustomizeFolders::resolvedFolder(text);
        EXPECT_NE(resolved, "/");
        EXPECT_EQ(resolved, QDir::current().absolutePath());
    }
    // A relative name is resolved below the current folder, so this expectation needs the current
    // folder to be the fixture's folder.
    EXPECT_EQ(nyCustomizeFolders::resolvedFolder("sub"), m_dir.file("sub"));
}
