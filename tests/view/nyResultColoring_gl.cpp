#include "core/nyAppLog.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetQuadrangle.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyGlSphere.h"
#include "scene/nyGlStl.h"
#include "scene/nyNetScene.h"
#include "view/nyGlWidget.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Result colouring and balls in a shown view: a generated two-part joint (skin over frame, one
// 4 x 3 net 10 apart, grid meshes, three fastened holes in the middle row) whose initial gap
// grows along the joint, 0.1 + 0.01 x (model x).

namespace {

constexpr int INITIAL_GAP = 1;

class GlResultColoring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(m_dir.file("app.log"));
        m_view = std::make_unique<nyGlWidget>();
        m_view->resize(300, 300);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->setBackgroundColor(QColor(0, 0, 0));
        m_services.m_dataPath = m_dir.path();

        nyTestProjectLayout l;
        l.columns = 4;
        l.rows = 3;
        l.spacing = 10.0;
        l.stiffness = {1000.0, 1000.0};
        l.initialGap = 0.1;
        l.gapSlope = 0.1;
        l.gridMeshes = true;
        l.holes = {QPoint(0, 1), QPoint(1, 1), QPoint(2, 1)};
        l.fastenedHoles = {0, 1, 2};
        const nyTestProject project = writeTestProject(m_dir.file("joint"), l);
        m_scene = new nyNetScene(m_view.get());
        m_view->setScene(m_scene);
        ASSERT_EQ(m_scene->openProject(project.projectFile), 0);
        m_scene->m_resultQuantity = INITIAL_GAP;
        m_scene->m_rangeMode = 2;
        m_scene->m_userMin[INITIAL_GAP] = 0.1f;
        m_scene->m_userMax[INITIAL_GAP] = 0.5f;
        m_scene->m_ballMarker = new nyGlSphere;
        m_scene->m_ballMarker->build(0.5f, 16);
    }
    void TearDown() override
    {
        m_view->setScene(nullptr);
        delete m_scene;
        nyAppLog::setFileName(m_previousLog);
    }

    // Looks straight down on the joint (model z, display y) and fits it.
    void lookDown()
    {
        nyGlCamera& camera = m_view->camera();
        nyBoundingBox box;
        m_scene->visibleBoundingBox(box);
        camera.setSceneBox(box);
        camera.lookAt({0.0, 1.0, 0.0}, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0});
        camera.fitBox(camera.m_sceneBoxMin, camera.m_sceneBoxMax);
    }

    // The pixel of the frame where the model point (x, y, 0) is seen.
    QColor pixelAt(const QImage& frame, double x, double y)
    {
        double px = -1.0, py = -1.0;
        // Model (x, y, z) is display (y, z, x).
        EXPECT_TRUE(m_view->camera().projectToWindow({y, 0.0, x}, m_view->camera().viewport(), px,
                                                     py));
        return QColor(frame.pixel(int(px), int(py)));
    }

    QColor ballColor(int i) const
    {
        const nyGlGeo* ball = m_scene->m_testViewGeos.at(i);
        return QColor::fromRgbF(ball->m_ambientDiffuse[0], ball->m_ambientDiffuse[1],
                                ball->m_ambientDiffuse[2]);
    }

    QString m_previousLog;
    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    std::unique_ptr<nyGlWidget> m_view;
    nyNetScene* m_scene = nullptr;
};

} // namespace

TEST_F(GlResultColoring, PaintedJunctionAreaShowsTheGapColours)
{
    // The frame lies in the skin's plane; only the skin is looked at.
    m_scene->m_partVisible[1] = false;
    lookDown();
    QImage frame = m_view->grabFrame();
    // Before painting the skin shows its part colour everywhere.
    const QColor before = pixelAt(frame, 20.0, 10.0);
    EXPECT_EQ(before, pixelAt(frame, 1.0, 10.0));

    m_scene->m_textureMode = 1;
    m_scene->addShownPartner(0, 1);
    m_scene->repaintPartResults();
    frame = m_view->grabFrame();
    // Gap 0.3 at x = 20 is the middle of 0.1 .. 0.5: green. Near x = 0 blue, near x = 30
    // yellow.
    const QColor middle = pixelAt(frame, 20.0, 10.0);
    EXPECT_GT(middle.green(), 2 * middle.red()) << middle.name().toStdString();
    EXPECT_GT(middle.green(), 2 * middle.blue()) << middle.name().toStdString();
    const QColor start = pixelAt(frame, 0.5, 10.0);
    EXPECT_GT(start.blue(), 2 * start.red()) << start.name().toStdString();
    EXPECT_GT(start.blue(), start.green()) << start.name().toStdString();
    const QColor end = pixelAt(frame, 29.5, 10.0);
    EXPECT_GT(end.red(), 2 * end.blue()) << end.name().toStdString();
    EXPECT_GT(end.green(), 2 * end.blue()) << end.name().toStdString();
}

TEST_F(GlResultColoring, ForceBallsWarnAndKeepZeroInTheRange)
{
    const QVector<float> forces{-5.0f, 10.0f, 20.0f};
    m_scene->showForceBalls({});
    m_view->m_balls = false;
    m_scene->showForceBalls(forces);
    m_view->m_balls = true;
    m_scene->showForceBalls({1.0f, 2.0f});
    ASSERT_EQ(m_dialogs.m_shown.size(), 3);
    const char* texts[] = {"The forces are not calculated", "Turn on the rainbow balls mode",
                           "Different number of holes and forces. Recalculate forces."};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_dialogs.m_shown[i].kind, "warning");
        EXPECT_EQ(m_dialogs.m_shown[i].title, "Warning");
        EXPECT_EQ(m_dialogs.m_shown[i].text, texts[i]);
    }
    EXPECT_TRUE(m_scene->m_testViewGeos.isEmpty());

    // The force below 1e-5 puts 0, not -5, at the bottom of the range: 10 is the middle.
    m_scene->showForceBalls(forces);
    ASSERT_EQ(m_scene->m_testViewGeos.size(), 3);
    EXPECT_EQ(ballColor(0), QColor(0, 0, 255));
    EXPECT_EQ(ballColor(1), QColor(0, 255, 0));
    EXPECT_EQ(ballColor(2), QColor(255, 0, 0));
    // Equal forces: all blue.
    m_scene->showForceBalls({7.0f, 7.0f, 7.0f});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ballColor(i), QColor(0, 0, 255));
}

TEST_F(GlResultColoring, NodeForceNotesThenOneBallPerSkinNode)
{
    float lo = -1.0f, hi = -1.0f;
    m_view->m_balls = false;
    m_scene->showNodeForces(lo, hi);
    m_view->m_balls = true;
    m_scene->showNodeForces(lo, hi);
    ASSERT_EQ(m_dialogs.m_shown.size(), 2);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "information");
    EXPECT_EQ(m_dialogs.m_shown[0].title, "Note");
    EXPECT_EQ(m_dialogs.m_shown[0].text, "Turn the rainbow balls mode on");
    EXPECT_EQ(m_dialogs.m_shown[1].title, "Note");
    EXPECT_EQ(m_dialogs.m_shown[1].text, "Forces in nodes are not calculated");
    EXPECT_EQ(lo, -1.0f);

    // The net's list, one force per skin node in computed-node order: one ball per skin node
    // coloured by log10(1 + F), a negative force counting as 0.
    nyCalcNet* net = m_scene->m_multinet->currentNet();
    QVector<qint32> skin;
    for (const qint32 i : net->computedNodeIndices(false))
        if (m_scene->m_netNodes.at(i).m_part == 0)
            skin.append(i);
    ASSERT_EQ(skin.size(), 12);
    net->m_nodeForces.fill(0.0f, skin.size());
    net->m_nodeForces[0] = -3.0f;
    net->m_nodeForces[5] = 9.0f;  // log10(10) = 1
    net->m_nodeForces[11] = 99.0f; // log10(100) = 2
    m_scene->m_rangeMode = 0;
    m_scene->showNodeForces(lo, hi);
    EXPECT_EQ(m_dialogs.m_shown.size(), 2);
    ASSERT_EQ(m_scene->m_testViewGeos.size(), 12);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 2.0f);
    // Balls in the order of the skin nodes: blue at 0, green in the middle, red at the top.
    EXPECT_EQ(ballColor(0), QColor(0, 0, 255));
    EXPECT_EQ(ballColor(5), QColor(0, 255, 0));
    EXPECT_EQ(ballColor(11), QColor(255, 0, 0));

    // A list shorter than the side (the net changed since): only the listed nodes get balls.
    net->m_nodeForces.resize(4);
    m_scene->showNodeForces(lo, hi);
    EXPECT_EQ(m_scene->m_testViewGeos.size(), 4);
}

TEST_F(GlResultColoring, GeodesicBallsFromTheEnteredQuadrangle)
{
    float lo = -1.0f, hi = -1.0f;
    m_scene->showHoleNormals();
    ASSERT_FALSE(m_scene->m_testViewGeos.isEmpty());
    // Cancelled: the markers are gone all the same.
    m_scene->showGeodesicDistance(lo, hi);
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "int");
    EXPECT_EQ(m_dialogs.m_shown[0].title, "Geodesic distance calculation");
    EXPECT_EQ(m_dialogs.m_shown[0].text, "Enter id of initial quad ... :");
    EXPECT_TRUE(m_scene->m_testViewGeos.isEmpty());

    // The net has one quadrangle per part: one white ball at its centre.
    m_dialogs.answer(0);
    m_scene->showGeodesicDistance(lo, hi);
    ASSERT_EQ(m_scene->m_testViewGeos.size(), 1);
    const nyGlGeo* ball = m_scene->m_testViewGeos.at(0);
    EXPECT_EQ(QColor::fromRgbF(ball->m_ambientDiffuse[0], ball->m_ambientDiffuse[1],
                               ball->m_ambientDiffuse[2]),
              QColor(255, 255, 255));

    // Without a quadrangle on the first part the warning comes at once, nothing is asked.
    const nyCalcNet* net = m_scene->m_multinet->currentNet();
    for (nyNetQuadrangle* q : net->m_quadrangles)
        if (q->m_part == 0)
            q->m_part = 7;
    m_scene->showGeodesicDistance(lo, hi);
    ASSERT_EQ(m_dialogs.m_shown.size(), 3);
    EXPECT_EQ(m_dialogs.m_shown[2].kind, "warning");
    EXPECT_EQ(m_dialogs.m_shown[2].title, "Warning");
    EXPECT_EQ(m_dialogs.m_shown[2].text, "\r\nThe plot does not work for fixed parts ");
}

TEST_F(GlResultColoring, HoleLegendShowsSixEqualValuesForEqualHoles)
{
    // Initial eccentricity: every hole has none, so the range is widened by 1e-5.
    m_scene->addShownPartner(0, 1);
    m_scene->m_holeColorMode = 1;
    const std::pair<float, float> range = m_scene->holeColorRange();
    EXPECT_EQ(range.first, 0.0f);
    EXPECT_FLOAT_EQ(range.second, 1e-5f);
    m_view->grabFrame();
    EXPECT_FALSE(m_scene->m_legendImageLabel->isHidden());
    EXPECT_FALSE(m_scene->m_legendImageLabel->pixmap(Qt::ReturnByValue).isNull());
    m_scene->m_holeColorMode = 3;
    m_view->grabFrame();
    EXPECT_TRUE(m_scene->m_legendImageLabel->isHidden());
}
