// The window's keyboard shortcuts and view actions: the key table, the drawing switches, camera
// files, the force distribution of a fastener, an empty stage and the About box. Dialogs are
// answered by the scripted provider and the recording dialog runner, so nothing blocks.

#include "app/nyWinMain.h"
#include "app/nyWinMainKeys.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyDlgAbout.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinDialogPlot.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyChildProcess.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>
#include <QUndoStack>
#include <QtTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class WindowKeysTest : public nyWindowTest
{
protected:
    void SetUp() override
    {
        nyWindowTest::SetUp();
        // The runner records the class of every dialog asked for and lets the test look at it
        // before it is closed.
        nyDialogRunner::install([this](QDialog& dialog) {
            m_asked << QString::fromLatin1(dialog.metaObject()->className());
            if (m_inspect)
                m_inspect(dialog);
            return int(QDialog::Rejected);
        });
    }

    nyWinMain& openSample() { return openWindow(writeSample(16, 4)); }

    QStringList m_asked;
    std::function<void(QDialog&)> m_inspect;
};

TEST_F(WindowKeysTest, KeysWithoutAProject)
{
    nyWinMain& w = makeWindow();
    w.onSignalTimerIntro();
    nyGlWidget* view = w.view();
    ASSERT_EQ(view->scene(), nullptr);
    nyScriptedDialogs dialogs;

    // Page Down: light - 0.1 and blue - 25; the blue component stops at 0, the light at 0.
    ASSERT_EQ(view->backgroundColor(), QColor(200, 200, 255));
    QTest::keyClick(&w, Qt::Key_PageDown);
    EXPECT_EQ(view->backgroundColor(), QColor(200, 200, 230));
    EXPECT_NEAR(view->lightBrightness(), 0.9f, 1e-6f);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&w, Qt::Key_PageDown);
    EXPECT_EQ(view->backgroundColor(), QColor(200, 200, 0));
    EXPECT_EQ(view->lightBrightness(), 0.0f);
    QTest::keyClick(&w, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(view->backgroundColor(), QColor(200, 200, 25));
    EXPECT_NEAR(view->lightBrightness(), 0.1f, 1e-6f);
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(&w, Qt::Key_PageUp);
    EXPECT_EQ(view->backgroundColor(), QColor(200, 200, 255));
    EXPECT_EQ(view->lightBrightness(), 1.0f);

    // W turns the solid flag over even without a scene to draw.
    ASSERT_TRUE(view->isSolid());
    QTest::keyClick(&w, Qt::Key_W);
    EXPECT_FALSE(view->isSolid());
    QTest::keyClick(&w, Qt::Key_W, Qt::AltModifier);
    EXPECT_TRUE(view->isSolid());

    // S saves the frame as "shot.png" in the current folder.
    QFile::remove(m_dir.file("shot.png"));
    dialogs.m_shown.clear();
    QTest::keyClick(&w, Qt::Key_S, Qt::ShiftModifier);
    EXPECT_TRUE(QFile::exists(m_dir.file("shot.png")));
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    // A shot that cannot be written is told, not passed over.
    ASSERT_TRUE(QFile::remove(m_dir.file("shot.png")));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("shot.png"));
    QTest::keyClick(&w, Qt::Key_S);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "critical");
    EXPECT_EQ(dialogs.m_shown[0].title, "Error");
    EXPECT_EQ(dialogs.m_shown[0].text, "Cannot write " + m_dir.file("shot.png"));
    dialogs.m_shown.clear();
    ASSERT_TRUE(QDir(m_dir.path()).rmdir("shot.png"));

    // The project rows and the marker rows do nothing without a project; no dialog opens.
    for (const Qt::Key key :
         {Qt::Key_H, Qt::Key_J, Qt::Key_1, Qt::Key_0, Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8})
        QTest::keyClick(&w, key, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    EXPECT_TRUE(m_asked.isEmpty());

    // M needs Control or Alt; K needs Control.
    QTest::keyClick(&w, Qt::Key_M);
    QTest::keyClick(&w, Qt::Key_K);
    QTest::keyClick(&w, Qt::Key_K, Qt::AltModifier);
    EXPECT_TRUE(m_asked.isEmpty());
    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_M, Qt::AltModifier);
    QTest::keyClick(&w, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(m_asked, (QStringList{"nyCustomizeBalls", "nyCustomizeBalls", "nyRigidMotion"}));

    // Escape closes as "&Exit" does: without a project nothing is asked and the process ends.
    nyRecordingServices exitRecorder;
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    EXPECT_EQ(exitRecorder.m_exitCode, 0);
}

TEST_F(WindowKeysTest, MarkerKeysNeedControlOrAltAndAProject)
{
    nyWinMain& w = openSample();
    nyNetScene* scene = w.view()->scene();
    ASSERT_NE(scene, nullptr);
    ASSERT_GT(scene->m_complexNodes.size(), 4);
    // Two trial nodes shown: the measurement key with all nodes marks every other node.
    scene->m_trialNodeIds = {scene->m_complexNodes.at(0).m_index,
                             scene->m_complexNodes.at(1).m_index};
    scene->m_trialNodesShown = true;
    const int others = scene->m_complexNodes.size() - 2;

    QTest::keyClick(&w, Qt::Key_1);
    EXPECT_TRUE(scene->m_testViewGeos.isEmpty());
    QTest::keyClick(&w, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(scene->m_testViewGeos.size(), others);
    scene->clearTestView();
    ASSERT_TRUE(scene->m_testViewGeos.isEmpty());
    QTest::keyClick(&w, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(scene->m_testViewGeos.size(), others);
    QTest::keyClick(&w, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(scene->m_testViewGeos.size(), others);

    // 0 and 7 mark the trial nodes.
    QTest::keyClick(&w, Qt::Key_0, Qt::AltModifier);
    EXPECT_EQ(scene->m_testViewGeos.size(), 2);
    scene->clearTestView();
    QTest::keyClick(&w, Qt::Key_7, Qt::ControlModifier);
    EXPECT_EQ(scene->m_testViewGeos.size(), 2);

    // 5 and 6 ask for the colours; a cancelled dialog keeps its invalid colour.
    nyScriptedDialogs dialogs;
    dialogs.answer(QColor(1, 2, 3));
    QTest::keyClick(&w, Qt::Key_5, Qt::ControlModifier);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "color");
    EXPECT_EQ(dialogs.m_shown[0].title, " trial Nodes color");
    EXPECT_EQ(scene->m_trialNodeColor, QColor(1, 2, 3));
    EXPECT_EQ(scene->m_testViewGeos.size(), 2);
    QTest::keyClick(&w, Qt::Key_6, Qt::AltModifier);
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[1].title, " measurement points color");
    EXPECT_FALSE(scene->m_measurementPointColor.isValid());
    QTest::keyClick(&w, Qt::Key_6);
    EXPECT_EQ(dialogs.m_shown.size(), 2);

    // Hole normals: a line per hole; plain H does nothing.
    ASSERT_GE(scene->m_holes.size(), 2);
    scene->clearTestView();
    qDeleteAll(scene->m_testLines);
    scene->m_testLines.clear();
    QTest::keyClick(&w, Qt::Key_H, Qt::ShiftModifier);
    QTest::keyClick(&w, Qt::Key_H);
    EXPECT_TRUE(scene->m_testLines.isEmpty());
    QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(scene->m_testLines.size(), scene->m_holes.size());

    // W with a project sets or clears only the faces bit of the scene's draw flags.
    scene->setDrawFlags(1 | 2 | 4);
    QTest::keyClick(&w, Qt::Key_W);
    EXPECT_EQ(scene->m_drawFlags, 2 | 4);
    QTest::keyClick(&w, Qt::Key_W);
    EXPECT_EQ(scene->m_drawFlags, 1 | 2 | 4);
}

TEST_F(WindowKeysTest, EscapeWithAProjectReachesTheCloseQuestion)
{
    nyWinMain& w = openSample();
    ASSERT_NE(w.view()->scene(), nullptr);
    nyScriptedDialogs dialogs;
    nyRecordingServices exitRecorder;
    dialogs.answer(QMessageBox::Cancel);
    QTest::keyClick(&w, Qt::Key_Escape);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].title, "SIMULATOR");
    EXPECT_EQ(dialogs.m_shown[0].text, "\n Do you want to close without saving the project?\n");
    EXPECT_EQ(exitRecorder.m_exitCode, -1);
    EXPECT_TRUE(w.isVisible());
    dialogs.answer(QMessageBox::Close);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(exitRecorder.m_exitCode, 0);
}

TEST_F(WindowKeysTest, CtrlIBelongsToTheIsometricActionOnceItIsEnabled)
{
    nyWinMain& w = openSample();
    nyGlWidget* view = w.view();
    QAction* isometric = w.getVertToolBar()->action("Camera isometric");
    ASSERT_TRUE(isometric->isEnabled());
    // Window shortcuts act in the active window only.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QSignalSpy spy(isometric, &QAction::triggered);
    // Looking along an axis first, so that the oblique preset shows.
    w.getVertToolBar()->action("Camera top")->trigger();
    const nyV3dDouble alongAxis = view->camera().eye() - view->camera().target();
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(spy.count(), 1);
    const nyV3dDouble oblique = view->camera().eye() - view->camera().target();
    EXPECT_GT(lengthSquared(alongAxis - oblique), 1e-12 * lengthSquared(alongAxis));
}

TEST_F(WindowKeysTest, DrawingSwitchesAndNavigation)
{
    nyWinMain& w = openSample();
    nyGlWidget* view = w.view();
    nyNetScene* scene = view->scene();
    ASSERT_NE(scene, nullptr);
    nyLeftToolBar* left = w.getVertToolBar();
    nyToolBar* bar = w.getHorToolBar();

    left->action("Camera pan")->trigger();
    EXPECT_EQ(view->navigationMode(), 1);
    left->action("Camera rotate")->trigger();
    EXPECT_EQ(view->navigationMode(), 0);

    // Solid/wire: faces or edges, the other bits kept.
    scene->setDrawFlags(1 | 8);
    bar->action("Solid/wire")->trigger();
    EXPECT_FALSE(view->isSolid());
    EXPECT_EQ(scene->m_drawFlags, 2 | 8);
    bar->action("Solid/wire")->trigger();
    EXPECT_TRUE(view->isSolid());
    EXPECT_EQ(scene->m_drawFlags, 1 | 8);

    const bool junction = view->separateJunction();
    bar->action("Separate junction area")->trigger();
    EXPECT_NE(view->separateJunction(), junction);

    // The projection toggle: the program's flag and the camera's change together.
    QAction* projection = left->action("Perspective/Orthogonal projection");
    EXPECT_FALSE(nyWinMain::perspectiveProjection());
    projection->trigger();
    EXPECT_TRUE(nyWinMain::perspectiveProjection());
    EXPECT_TRUE(view->camera().m_perspective);
    EXPECT_TRUE(projection->isChecked());
    projection->trigger();
    EXPECT_FALSE(nyWinMain::perspectiveProjection());
    EXPECT_FALSE(view->camera().m_perspective);
}

TEST_F(WindowKeysTest, CameraFileNames)
{
    struct Case
    {
        const char* chosen;
        const char* written;
    };
    const Case cases[] = {{"view.cm", "view.cm.cam"}, {"X.CAM", "X.CAM"},
                          {"view.Cam", "view.Cam"},   {"view", "view.cam"},
                          {"mycam", "mycam"},         {"view.ca", "view.ca.cam"}};
    for (const Case& c : cases)
        EXPECT_EQ(cameraFileName(c.chosen), c.written) << c.chosen;
}

TEST_F(WindowKeysTest, CameraSaveAndLoadWithTheAgeQuestion)
{
    nyWinMain& w = makeWindow();
    w.onSignalTimerIntro();
    nyGlWidget* view = w.view();
    nyScriptedDialogs dialogs;
    QAction* projection = w.getVertToolBar()->action("Perspective/Orthogonal projection");

    // Saved in perspective under a name that gets ".cam".
    w.onActionChangeProjection();
    ASSERT_TRUE(view->camera().m_perspective);
    const nyV3dDouble savedEye = view->camera().eye();
    dialogs.answer(m_dir.file("front.cm"));
    w.onTriggeredCameraSave(false);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "save");
    EXPECT_EQ(dialogs.m_shown[0].title, "Save camera");
    EXPECT_EQ(QFileInfo(m_dir.file("front.cm.cam")).size(), 97);
    EXPECT_FALSE(QFile::exists(m_dir.file("front.cm")));
    dialogs.answer(m_dir.file("X.CAM"));
    w.onTriggeredCameraSave(false);
    EXPECT_EQ(QFileInfo(m_dir.file("X.CAM")).size(), 97);

    // Back to orthographic, the camera moved.
    w.onActionChangeProjection();
    view->setViewPreset(5);
    ASSERT_GT(lengthSquared(view->camera().eye() - savedEye), 1e-6);
    ASSERT_FALSE(projection->isChecked());

    auto setModified = [](const QString& path, const QDateTime& when) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    const QString path = m_dir.file("front.cm.cam");

    // Modified on 12 March 2018: asked first; No loads nothing.
    setModified(path, QDateTime(QDate(2018, 3, 12), QTime(23, 30)));
    dialogs.m_shown.clear();
    dialogs.answer(m_dir.file("front.cm"));
    dialogs.answer(QMessageBox::No);
    w.onTriggeredCameraLoad(false);
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[0].kind, "open");
    EXPECT_EQ(dialogs.m_shown[0].title, "Load camera");
    EXPECT_EQ(dialogs.m_shown[1].kind, "question");
    EXPECT_EQ(dialogs.m_shown[1].title, "Load camera");
    EXPECT_EQ(dialogs.m_shown[1].text,
              "This camera may be out of date. In this version of NYRO it may not work "
              "properly. Do you want to load it?");
    EXPECT_EQ(dialogs.m_shown[1].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_FALSE(view->camera().m_perspective);
    EXPECT_FALSE(nyWinMain::perspectiveProjection());

    // Yes loads it.
    dialogs.m_shown.clear();
    dialogs.answer(m_dir.file("front.cm"));
    dialogs.answer(QMessageBox::Yes);
    w.onTriggeredCameraLoad(false);
    EXPECT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_TRUE(view->camera().m_perspective);
    EXPECT_TRUE(nyWinMain::perspectiveProjection());
    EXPECT_TRUE(projection->isChecked());
    EXPECT_LT(lengthSquared(view->camera().eye() - savedEye), 1e-18);

    // Modified on 13 March 2018: loaded without a question.
    w.onActionChangeProjection();
    ASSERT_FALSE(nyWinMain::perspectiveProjection());
    setModified(path, QDateTime(QDate(2018, 3, 13), QTime(0, 30)));
    dialogs.m_shown.clear();
    dialogs.answer(m_dir.file("front.cm.cam"));
    w.onTriggeredCameraLoad(false);
    EXPECT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_TRUE(nyWinMain::perspectiveProjection());
    EXPECT_TRUE(projection->isChecked());

    // A cancelled dialog changes nothing.
    dialogs.m_shown.clear();
    w.onTriggeredCameraLoad(false);
    EXPECT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_TRUE(nyWinMain::perspectiveProjection());
}

// A camera file that cannot be written or read is reported by name; the old file and the
// camera stay as they were.
TEST_F(WindowKeysTest, CameraFilesThatCannotBeWrittenOrReadAreReported)
{
    nyWinMain& w = makeWindow();
    w.onSignalTimerIntro();
    nyGlWidget* view = w.view();
    nyScriptedDialogs dialogs;
    view->setViewPreset(5);
    const nyV3dDouble eye = view->camera().eye();

    // The one message box of the last action; empty text when there was none or several.
    const auto reported = [&dialogs]() -> QString {
        if (dialogs.m_shown.size() != 2 || dialogs.m_shown[1].kind != "critical" ||
            dialogs.m_shown[1].title != "Error")
            return QString();
        return dialogs.m_shown[1].text;
    };
    const auto save = [&](const QString& chosen) {
        dialogs.m_shown.clear();
        dialogs.answer(chosen);
        w.onTriggeredCameraSave(false);
        return reported();
    };
    const auto load = [&](const QString& chosen) {
        dialogs.m_shown.clear();
        dialogs.answer(chosen);
        w.onTriggeredCameraLoad(false);
        return reported();
    };

    // Writing: into a "folder" that is a file, over a folder.
    ASSERT_TRUE(m_dir.write("plain", "x"));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken.cam"));
    for (const char* name : {"plain/view.cam", "taken.cam"})
        EXPECT_EQ(save(m_dir.file(name)), "Cannot write " + m_dir.file(name)) << name;

    // On a full disk the old camera file stays whole.
    ASSERT_TRUE(m_dir.write("kept.cam", QByteArray(97, 'k')));
    const int full = runWithFileSizeLimit(50, [&] {
        return save(m_dir.file("kept.cam")) == "Cannot write " + m_dir.file("kept.cam") ? 1 : 2;
    });
    EXPECT_EQ(full, 1);
    EXPECT_EQ(m_dir.read("kept.cam"), QByteArray(97, 'k'));
    EXPECT_EQ(save(m_dir.file("view.cam")), "");
    EXPECT_EQ(QFileInfo(m_dir.file("view.cam")).size(), 97);

    // Reading: a missing file, a folder, a short record and a record without a usable frame.
    ASSERT_TRUE(m_dir.write("short.cam", m_dir.read("view.cam").left(60)));
    ASSERT_TRUE(m_dir.write("zeros.cam", QByteArray(97, '\0')));
    view->setViewPreset(1);
    const nyV3dDouble moved = view->camera().eye();
    ASSERT_GT(lengthSquared(moved - eye), 1e-6);
    for (const char* name : {"missing.cam", "taken.cam", "short.cam", "zeros.cam"}) {
        EXPECT_EQ(load(m_dir.file(name)), "Cannot read " + m_dir.file(name)) << name;
        EXPECT_LT(lengthSquared(view->camera().eye() - moved), 1e-18) << name;
    }
    EXPECT_EQ(load(m_dir.file("view.cam")), "");
    EXPECT_LT(lengthSquared(view->camera().eye() - eye), 1e-18);

    // A FIFO without a writer and an endless device are refused at once, not waited on: in a
    // child that an alarm ends should the open block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_dir.file("pipe.cam")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", m_dir.file("zero.cam")));
    for (const char* name : {"pipe.cam", "zero.cam"}) {
        const int refused = runInChild([&] {
            ::alarm(10);
            return load(m_dir.file(name)) == "Cannot read " + m_dir.file(name) ? 1 : 2;
        });
        EXPECT_EQ(refused, 1) << name;
    }
}

TEST_F(WindowKeysTest, ForceFilesAreCutAtBlanksAndTabsOnly)
{
    struct Case
    {
        QByteArray bytes;
        QVector<float> values;
    };
    const Case cases[] = {
        {"12.5 7\t-3", {12.5f, 7.0f, -3.0f}},
        // Line ends do not separate values: the whole text is one piece that is no number.
        {"1.5\r\n2.5\r\n3.5\r\n", {0.0f}},
        // Empty pieces count too.
        {"1  2\t", {1.0f, 0.0f, 2.0f, 0.0f}},
        {QByteArray("4 5\0 6", 6), {4.0f, 5.0f}},
        {"abc 2 inf nan", {0.0f, 2.0f, 0.0f, 0.0f}},
        {"", {0.0f}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseForceHistogram(c.bytes), c.values) << c.bytes.toStdString();

    EXPECT_EQ(forceHistogramTitle(7, 3), "Distribution of forcesin fastener #3 (Hole#7)");
    EXPECT_EQ(forceHistogramTitle(7, -1), "Distribution of forces (Hole#7)");
    EXPECT_EQ(forceHistogramTitle(0, 0), "Distribution of forcesin fastener #0 (Hole#0)");
}

TEST_F(WindowKeysTest, ForceHistogramOfAFastener)
{
    nyWinMain& w = openSample();
    nyNetScene* scene = w.view()->scene();
    ASSERT_NE(scene, nullptr);
    const int holes = scene->m_holes.size();
    ASSERT_GE(holes, 2);
    const int hole = holes - 1;

    // No folder, then no file: nothing opens.
    w.showForceHistogram(hole, 3, Qt::red);
    const QString folder = w.dataPath() + "/gaps_TEST/Forces_histograms";
    ASSERT_TRUE(QDir().mkpath(folder));
    w.showForceHistogram(hole, 3, Qt::red);
    EXPECT_TRUE(m_asked.isEmpty());

    QFile file(folder + "/forces_in_hole_" + QString::number(hole) + ".txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("100 120 140 160");
    file.close();
    // Hole indices outside the holes.
    w.showForceHistogram(-1, 3, Qt::red);
    w.showForceHistogram(holes, 3, Qt::red);
    EXPECT_TRUE(m_asked.isEmpty());

    QString title;
    QColor brush;
    double total = 0.0;
    m_inspect = [&](QDialog& dialog) {
        auto* plot = qobject_cast<nyWinDialogPlot*>(&dialog);
        ASSERT_NE(plot, nullptr);
        title = plot->title();
        ASSERT_GT(plot->plot()->plottableCount(), 0);
        auto* bars = qobject_cast<QCPBars*>(plot->plot()->plottable(0));
        ASSERT_NE(bars, nullptr);
        brush = bars->brush().color();
        for (auto it = bars->data()->constBegin(); it != bars->data()->constEnd(); ++it)
            total += it->value;
    };
    w.showForceHistogram(hole, 3, QColor(10, 20, 30));
    EXPECT_EQ(m_asked, QStringList{"nyWinDialogPlot"});
    EXPECT_EQ(title, QString("Distribution of forcesin fastener #3 (Hole#%1)").arg(hole));
    EXPECT_EQ(brush.rgb(), QColor(10, 20, 30).rgb());
    // Every force is counted in the histogram (inner edges may count a value twice).
    EXPECT_GE(total, 4.0);

    title.clear();
    w.showForceHistogram(hole, -1, Qt::blue);
    EXPECT_EQ(title, QString("Distribution of forces (Hole#%1)").arg(hole));

    // The workspace's request reaches the slot.
    m_asked.clear();
    emit w.workspace()->forceHistogramRequested(hole, 2, Qt::green);
    EXPECT_EQ(m_asked, QStringList{"nyWinDialogPlot"});
}

TEST_F(WindowKeysTest, CreateEmptyStageTwiceGivesTwoEmptyStages)
{
    nyWinMain& w = makeWindow();
    w.onSignalTimerIntro();
    // Without a project nothing happens.
    w.getHorToolBar()->action("Create empty stage")->trigger();

    m_window.reset();
    nyWinMain& opened = openSample();
    nyNetScene* scene = opened.view()->scene();
    ASSERT_NE(scene, nullptr);
    bool anyInstalled = false;
    for (const nyHoleTerm* hole : qAsConst(scene->m_holes))
        anyInstalled = anyInstalled || hole->installedFixture;
    ASSERT_TRUE(anyInstalled);
    const int before = scene->m_stages.size();
    opened.getHorToolBar()->action("Create empty stage")->trigger();
    opened.getHorToolBar()->action("Create empty stage")->trigger();
    ASSERT_EQ(scene->m_stages.size(), before + 2);
    EXPECT_EQ(scene->m_stages.at(before)->name(), "EmptyStage");
    EXPECT_EQ(scene->m_stages.at(before + 1)->name(), "EmptyStage");
    EXPECT_EQ(scene->m_currentStage, before + 1);
    for (const nyHoleTerm* hole : qAsConst(scene->m_holes))
        EXPECT_EQ(hole->installedFixture, nullptr);
    // Each is an undo step, counted as unsaved; undoing both gives the stages and holes back.
    EXPECT_EQ(opened.undoStack()->count(), 2);
    EXPECT_TRUE(opened.hasUnsavedChanges());
    opened.onActionUndo();
    opened.onActionUndo();
    EXPECT_EQ(scene->m_stages.size(), before);
    anyInstalled = false;
    for (const nyHoleTerm* hole : qAsConst(scene->m_holes))
        anyInstalled = anyInstalled || hole->installedFixture;
    EXPECT_TRUE(anyInstalled);
}

TEST_F(WindowKeysTest, AboutBox)
{
    nyWinMain& w = makeWindow();
    bool seen = false;
    m_inspect = [&](QDialog& dialog) {
        auto* about = qobject_cast<nyDlgAbout*>(&dialog);
        ASSERT_NE(about, nullptr);
        seen = true;
        EXPECT_EQ(about->objectName(), "Dialog_About");
        EXPECT_EQ(about->windowTitle(), "About");
        EXPECT_EQ(about->size(), QSize(932, 486));
        EXPECT_EQ(about->parentWidget(), &w);
        QTableWidget* table = about->m_form.m_tableAbout;
        EXPECT_EQ(table->objectName(), "m_tableAbout");
        EXPECT_EQ(table->geometry(), QRect(20, 90, 891, 331));
        ASSERT_EQ(table->rowCount(), 19);
        ASSERT_EQ(table->columnCount(), 3);
        EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Contributor");
        EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Affiliation");
        EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "Email");
        EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(table->horizontalHeader()->defaultSectionSize(), 275);
        EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
        for (int r = 0; r < 19; ++r)
            for (int c = 0; c < 3; ++c) {
                ASSERT_NE(table->item(r, c), nullptr) << r << " " << c;
                EXPECT_FALSE(table->item(r, c)->text().isEmpty());
            }
        EXPECT_EQ(about->m_form.label->geometry(), QRect(20, 20, 221, 31));
        EXPECT_EQ(about->m_form.label->font().family(), "Arial");
        EXPECT_EQ(about->m_form.label->font().pointSize(), 12);
        EXPECT_TRUE(about->m_form.label->text().startsWith("NYRO Simulator"));
        EXPECT_EQ(about->m_form.label_3->geometry(), QRect(20, 50, 341, 31));
        EXPECT_EQ(about->m_form.label_3->font().pointSize(), 10);
        EXPECT_EQ(about->m_form.label_2->geometry(), QRect(20, 430, 221, 31));
        EXPECT_FALSE(about->m_form.label_2->text().isEmpty());
    };
    w.onAbout();
    EXPECT_TRUE(seen);
    EXPECT_EQ(m_asked, QStringList{"nyDlgAbout"});
}

TEST_F(WindowKeysTest, TheUserManualLiesInTheProgramFolder)
{
    EXPECT_EQ(userManualPath(),
              QCoreApplication::applicationDirPath() + "/help/Simulator_user_manual.pdf");
}

} // namespace

TEST_F(WindowKeysTest, SaveScreenshotAsksInTheDataFolderAndWritesTheImage)
{
    nyWinMain& w = openSample();
    ASSERT_NE(w.view()->scene(), nullptr);
    w.show();
    QTest::qWaitForWindowExposed(&w);
    nyScriptedDialogs dialogs;
    const QString target = m_dir.file("view.png");
    dialogs.answer(target);
    w.onActionSaveScreenshot();
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].title, "Save To PNG File...");
    EXPECT_EQ(dialogs.m_shown[0].dir, w.dataPath() + "/screenshots/" + "/scrsht00.png");
    QImage image(target);
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), w.view()->size());

    // A path that cannot be written: the user is told.
    dialogs.m_shown.clear();
    dialogs.answer(m_dir.file("missing/view.png"));
    w.onActionSaveScreenshot();
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[1].kind, "critical");
    EXPECT_EQ(dialogs.m_shown[1].title, "Error");
    EXPECT_EQ(dialogs.m_shown[1].text, "Cannot write the screenshot");
}
