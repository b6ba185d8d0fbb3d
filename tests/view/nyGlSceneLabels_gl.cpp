#include "nets/nyMonitorPointBase.h"
#include "nyRecordingServices.h"
#include "nyTopDownView.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"
#include "view/nyGlWidget.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QColor BACKGROUND(0, 0, 80);

// A shown 200 x 200 view looking down the display -z axis at a 20 x 20 region about the
// origin (10 pixels per unit), a scene with one current stage.
class GlSceneLabels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openTopDownView(view, scene, BACKGROUND));
        stage = new nyOperationStage;
        scene->appendStage(stage);
        scene->m_currentStage = 0;
    }

    // A probe at model point p (display (p.y, p.z, p.x)) showing its name.
    nyProbeTerm* addProbe(const nyV3d& p, const QString& name)
    {
        auto* probe = new nyProbeTerm;
        probe->partIndices = {0};
        probe->posStart = {p};
        probe->posEnd = {p};
        probe->name = name;
        probe->fieldMask = 0x40;
        stage->addFixture(probe);
        return probe;
    }

    QSize textSize(const QString& text)
    {
        const QRect r = QFontMetrics(*scene->m_labelFont).boundingRect(text);
        return QSize(r.width() + scene->m_labelFont->pointSize(), r.height());
    }

    nyRecordingServices services;
    std::unique_ptr<nyGlWidget> view;
    nyNetScene* scene = nullptr;
    nyOperationStage* stage = nullptr;
};

} // namespace

TEST_F(GlSceneLabels, FixtureLabelsArePlacedAtTheirAnchorAndRebuiltWithTheStage)
{
    // Model (5, 3, 2) is display (3, 2, 5): window pixel (130, 80).
    nyProbeTerm* probe = addProbe({5.0f, 3.0f, 2.0f}, QStringLiteral("P1"));
    probe->result = 1.5f;
    view->grabFrame();
    EXPECT_TRUE(scene->m_infoLabels.isEmpty()); // "Display info" off

    scene->m_showFasteningInfo = true;
    view->grabFrame();
    ASSERT_EQ(scene->m_infoLabels.size(), 1);
    QLabel* label = scene->m_infoLabels[0];
    ASSERT_NE(label, nullptr);
    const QString text = QStringLiteral("Gap=1.500000 Name=P1");
    EXPECT_EQ(label->text(), text);
    EXPECT_EQ(label->geometry(), QRect(QPoint(130, 80), textSize(text)));
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->parent(), view.get());
    EXPECT_EQ(label->frameStyle(), 6);
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(Qt::white));

    // Moving the camera moves the label with the frame.
    view->camera().moveInViewFrame({1.0, 0.0, 0.0});
    view->grabFrame();
    EXPECT_EQ(label->pos(), QPoint(120, 80));

    // A second fixture rebuilds the whole list.
    QPointer<QLabel> old = label;
    addProbe({-5.0f, -3.0f, -2.0f}, QStringLiteral("P2"));
    view->grabFrame();
    ASSERT_EQ(scene->m_infoLabels.size(), 2);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(scene->m_infoLabels[1]->text(), QStringLiteral(" Name=P2"));

    // Off: all gone.
    scene->m_showFasteningInfo = false;
    view->grabFrame();
    EXPECT_TRUE(scene->m_infoLabels.isEmpty());
}

// A label skipped in a frame (anchor off the view, type hidden) is hidden in that frame and
// comes back as soon as its fixture can be placed again, with the fixture count unchanged.
TEST_F(GlSceneLabels, ASkippedFixtureLabelComesBack)
{
    // P1 starts at model (5, 50, 2): display x 50, far right of the view.
    nyProbeTerm* first = addProbe({5.0f, 50.0f, 2.0f}, QStringLiteral("P1"));
    addProbe({-5.0f, -3.0f, -2.0f}, QStringLiteral("P2"));
    scene->m_showFasteningInfo = true;
    view->grabFrame();
    ASSERT_EQ(scene->m_infoLabels.size(), 2);
    const auto shownText = [this](int i) {
        const QLabel* label = scene->m_infoLabels.value(i);
        return label && !label->isHidden() ? label->text() : QString();
    };
    EXPECT_EQ(shownText(0), QString());
    EXPECT_EQ(shownText(1), QStringLiteral(" Name=P2"));

    // Moved into the view: its label is made and placed at model (5, 3, 2), pixel (130, 80).
    first->posStart = {nyV3d{5.0f, 3.0f, 2.0f}};
    view->grabFrame();
    EXPECT_EQ(shownText(0), QStringLiteral(" Name=P1"));
    ASSERT_TRUE(scene->m_infoLabels.value(0));
    EXPECT_EQ(scene->m_infoLabels.value(0)->pos(), QPoint(130, 80));
    QPointer<QLabel> kept = scene->m_infoLabels.value(1);

    // Probes hidden: no label shows; shown again: the same labels come back.
    scene->m_kindVisible[FIXTURE_PROBE] = false;
    view->grabFrame();
    EXPECT_EQ(shownText(0), QString());
    EXPECT_EQ(shownText(1), QString());
    scene->m_kindVisible[FIXTURE_PROBE] = true;
    view->grabFrame();
    EXPECT_EQ(shownText(0), QStringLiteral(" Name=P1"));
    EXPECT_EQ(shownText(1), QStringLiteral(" Name=P2"));
    EXPECT_EQ(scene->m_infoLabels.value(1), kept.data());

    // Off the view again: hidden, not left where the anchor last was.
    first->posStart = {nyV3d{5.0f, 50.0f, 2.0f}};
    view->grabFrame();
    EXPECT_EQ(shownText(0), QString());
}

TEST_F(GlSceneLabels, MonitorLabelsFollowTheirSwitchAndCheckMarks)
{
    auto* point = new nyMonitorPointNode;
    point->m_part = 0;
    point->m_name = QStringLiteral("M1");
    point->m_position = {5.0f, 3.0f, 2.0f};
    scene->m_monitorPoints.append(point);
    scene->createMonitorLabels();
    ASSERT_EQ(scene->m_monitorLabels.size(), 1);
    QLabel* label = scene->m_monitorLabels[0];
    view->grabFrame();
    EXPECT_TRUE(label->isHidden());

    scene->m_showMonitorPoints = true;
    scene->m_monitorLabelChecked = [](int, int field) { return field == 0; };
    view->grabFrame();
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), QStringLiteral("M1"));
    EXPECT_EQ(label->pos(), QPoint(130, 80));

    // Everything unticked: an empty label, still placed.
    scene->m_monitorLabelChecked = [](int, int) { return false; };
    view->grabFrame();
    EXPECT_EQ(label->text(), QString());

    scene->m_showMonitorPoints = false;
    view->grabFrame();
    EXPECT_TRUE(label->isHidden());
}

TEST_F(GlSceneLabels, MeasurementLabelShowsOnlyWithThePointExploreTool)
{
    scene->m_exploreText = QStringLiteral("Gap = 0.1");
    scene->m_exploreLabelPos[0] = 40.0f;
    scene->m_exploreLabelPos[1] = 50.0f;
    view->grabFrame();
    EXPECT_NE(scene->m_valueLabel->text(), scene->m_exploreText);
    scene->m_editTool = EDIT_TOOL_POINT_EXPLORE;
    view->grabFrame();
    EXPECT_EQ(scene->m_valueLabel->text(), scene->m_exploreText);
    EXPECT_EQ(scene->m_valueLabel->pos(), QPoint(40, 50));
}

TEST_F(GlSceneLabels, ScreenshotPaintsTheResultLegendAndTheShownLabels)
{
    nyTestDir dir;
    QPixmap legend(40, 40);
    legend.fill(QColor(255, 0, 0));
    scene->m_legendTextLabel->setPixmap(legend);
    scene->m_showGapLegend = true;
    addProbe({5.0f, 3.0f, 2.0f}, QStringLiteral("P1"));
    scene->m_showFasteningInfo = true;
    view->grabFrame();

    scene->saveScreenshot(dir.path(), QStringLiteral("case_3.bin"));
    const QImage shot(dir.file(QStringLiteral("screenshots/case_3_scrsht00.png")));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(200, 200));
    EXPECT_EQ(QColor(shot.pixel(50, 50)), QColor(255, 0, 0));      // legend at (30, 30)
    EXPECT_EQ(QColor(shot.pixel(25, 25)), BACKGROUND);              // not before it
    EXPECT_EQ(QColor(shot.pixel(132, 82)), QColor(255, 255, 255));  // the label box

    // Legend hidden and labels off: neither is painted.
    scene->m_showGapLegend = false;
    scene->m_showFasteningInfo = false;
    view->grabFrame();
    scene->saveScreenshot(dir.path(), QStringLiteral("case_3.BIN"));
    const QImage second(dir.file(QStringLiteral("screenshots/case_3_scrsht01.png")));
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(QColor(second.pixel(50, 50)), BACKGROUND);
    EXPECT_EQ(QColor(second.pixel(132, 82)), BACKGROUND);
}

TEST_F(GlSceneLabels, ScreenshotAsksForTheNameAndWritesBmpByTheAnswer)
{
    nyTestDir dir;
    nyScriptedDialogs dialogs;
    // Cancelled: nothing written, the folder exists.
    scene->saveScreenshot(dir.path(), QString());
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs.m_shown[0].title, QStringLiteral("Save To PNG File..."));
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("screenshots"))).exists());
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("screenshots")))
                    .entryList(QDir::Files)
                    .isEmpty());

    const QString bmp = dir.file(QStringLiteral("screenshots/view.bmp"));
    dialogs.answer(bmp);
    scene->saveScreenshot(dir.path(), QString());
    QFile file(bmp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(2), QByteArray("BM"));
    file.close();
    const QImage image(bmp, "BMP");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(QColor(image.pixel(100, 150)), BACKGROUND);
}
