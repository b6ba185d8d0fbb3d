/*
 * Checks the scene base, built as an nyNetScene with no view, on four points: the defaults a new
 * scene holds, the fallback part colours, the box joined from visible part meshes, and which
 * objects the destructor frees. Each test sets the scene's public members directly and then calls
 * one method, so no project file or GL context is needed. nyRecordingServices records the calls
 * the scene makes to the application services, which lets the first test see the call a new scene
 * makes while it is built.
 */
#include "nyRecordingServices.h"
#include "nyTestDir.h"
#include "scene/nyGlStl.h"
#include "scene/nyNetScene.h"

#include <QFont>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

// The scene base is only ever built as the project model; these tests build one without a view.

namespace {

// A part mesh whose box is the given one (the scene reads only the box).
nyGlStl* meshWithBox(const nyV3d& min, const nyV3d& max)
{
    // The caller owns the mesh; the tests hand it to a slot of m_partMeshes within partCount,
    // whose meshes the scene's destructor frees.
    nyGlStl* mesh = new nyGlStl;
    mesh->m_box.extend(min);
    mesh->m_box.extend(max);
    return mesh;
}

// An empty box holds min at +3.4e38 and max at -3.4e38, so any point extended into it lowers the
// min and raises the max; meshWithBox relies on this to get exactly the box it is given.
void expectEmpty(const nyBoundingBox& box)
{
    EXPECT_EQ(box.minX, 3.4e38f);
    EXPECT_EQ(box.minY, 3.4e38f);
    EXPECT_EQ(box.minZ, 3.4e38f);
    EXPECT_EQ(box.maxX, -3.4e38f);
    EXPECT_EQ(box.maxY, -3.4e38f);
    EXPECT_EQ(box.maxZ, -3.4e38f);
}

} // namespace

TEST(nyGlScene, NewSceneHoldsTheDefaults)
{
    // Made before the scene so that it records the calcState call the scene's constructor makes.
    nyRecordingServices services;
    // With no view the labels get no parent, so only the scene itself can free them, as the
    // destructor test checks.
    nyNetScene scene(nullptr);

    EXPECT_EQ(scene.objectName(), QStringLiteral("nyGlScene"));
    EXPECT_EQ(scene.m_project.partCount, 0);
    EXPECT_TRUE(scene.m_projectPath.isEmpty());
    // Every one of the MAX_PARTS slots starts with no mesh, visible, partnered only with itself
    // and coloured opaque.
    for (int i = 0; i < MAX_PARTS; ++i) {
        EXPECT_EQ(scene.m_partMeshes[i], nullptr);
        EXPECT_TRUE(scene.m_partVisible[i]);
        EXPECT_EQ(scene.m_shownPartners[i].part, i);
        EXPECT_TRUE(scene.m_shownPartners[i].partners.isEmpty());
        EXPECT_EQ(qAlpha(scene.m_partColors[i]), 255);
    }
    for (bool shown : scene.m_kindVisible)
        EXPECT_TRUE(shown);
    // Seven object kinds and six monitor kinds: the size checks make the two loops above cover
    // exactly those counts, so a change in the number of kinds shows up here.
    EXPECT_EQ(std::size(scene.m_kindVisible), 7u);
    for (bool shown : scene.m_monitorKindVisible)
        EXPECT_TRUE(shown);
    EXPECT_EQ(std::size(scene.m_monitorKindVisible), 6u);
    for (int q = 0; q < RESULT_QUANTITY_COUNT; ++q) {
        EXPECT_EQ(scene.m_userMin[q], 0.0f);
        EXPECT_EQ(scene.m_userMax[q], 6.0f);
        EXPECT_EQ(scene.m_userBound[q], 0.04f);
    }

    // The cached scene box starts empty and no stage is current (-1).
    expectEmpty(scene.m_sceneBox);
    EXPECT_EQ(scene.m_currentStage, -1);
    EXPECT_TRUE(scene.m_holes.isEmpty());
    EXPECT_TRUE(scene.m_stages.isEmpty());
    EXPECT_FALSE(scene.m_pickingReady);
    for (nyGlStl* glyph : scene.m_glyphs.m_glyphs)
        EXPECT_EQ(glyph, nullptr);
    EXPECT_EQ(scene.m_glyphs.m_fastenerScale, 0.6f);
    EXPECT_EQ(scene.m_glyphs.m_holeScale, 0.6f);

    EXPECT_EQ(scene.m_rangeMode, 2);
    EXPECT_EQ(scene.m_selectionMode, SELECTION_MODE_SINGLE);
    EXPECT_EQ(scene.m_editTool, EDIT_TOOL_NONE);
    EXPECT_EQ(scene.m_holeColorMode, 3);
    EXPECT_EQ(scene.m_digits, 2);
    EXPECT_EQ(scene.m_shownNet, -1);
    EXPECT_EQ(scene.m_stgBallScale, 12.0f);
    EXPECT_EQ(scene.m_vectorWidth, 2.0f);
    EXPECT_EQ(scene.m_randomGapTerms, 200.0f);
    EXPECT_EQ(scene.m_gridColor, QColor(0, 0, 255));
    EXPECT_EQ(scene.m_netColor, QColor(255, 0, 0));
    EXPECT_EQ(scene.m_ballMarker, nullptr);

    // ASSERT rather than EXPECT because the lines below dereference the font and the labels.
    ASSERT_NE(scene.m_mainFont, nullptr);
    EXPECT_EQ(scene.m_mainFont->family(), QStringLiteral("Arial"));
    EXPECT_EQ(scene.m_mainFont->pointSize(), 14);
    EXPECT_TRUE(scene.m_mainFont->bold());
    ASSERT_FALSE(scene.m_valueLabel.isNull());
    EXPECT_EQ(scene.m_valueLabel->frameStyle(), 6);
    EXPECT_TRUE(scene.m_valueLabel->autoFillBackground());
    EXPECT_EQ(scene.m_valueLabel->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(scene.m_legendImageLabel->geometry(), QRect(60, 80, 140, 336));
    EXPECT_EQ(scene.m_legendTextLabel->geometry(), QRect(60, 80, 120, 336));
    EXPECT_EQ(scene.m_legendTextLabel->frameStyle(), 1);
    EXPECT_EQ(scene.m_legendImageLabel->palette().color(QPalette::Window), QColor(200, 200, 255));

    // A new model is stale, and the Calculate button says so.
    EXPECT_TRUE(scene.m_needsComputation);
    EXPECT_EQ(services.m_calls, QStringList{"calcState 1"});
}

TEST(nyGlScene, PartColoursFollowTheTableAndStayDistinctBeyondIt)
{
    // Indexes 0 and 5 give fixed values; from index 6 greys follow, 196 at 6 and 252 at 20, and
    // past 20 the test asks only that each colour is opaque and differs from the one before it.
    EXPECT_EQ(nyGlScene::defaultPartColor(0), 0xff5dc14bu);
    EXPECT_EQ(nyGlScene::defaultPartColor(5), 0xffcca489u);
    EXPECT_EQ(nyGlScene::defaultPartColor(6), qRgb(196, 196, 196));
    EXPECT_EQ(nyGlScene::defaultPartColor(20), qRgb(252, 252, 252));
    for (int i = 21; i < MAX_PARTS; ++i) {
        EXPECT_EQ(qAlpha(nyGlScene::defaultPartColor(i)), 255);
        EXPECT_NE(nyGlScene::defaultPartColor(i), nyGlScene::defaultPartColor(i - 1));
    }
}

TEST(nyGlScene, VisibleBoundingBoxJoinsTheVisibleMeshesOnly)
{
    nyNetScene scene(nullptr);
    // The box is filled first to show that visibleBoundingBox resets it rather than adding to it.
    nyBoundingBox box;
    box.extend(nyV3d{1, 1, 1});

    // No meshes: empty, whatever the box held before.
    scene.m_project.partCount = 3;
    // Three parts but every mesh slot null: null slots are skipped and the result is the empty
    // box.
    scene.visibleBoundingBox(box);
    expectEmpty(box);

    scene.m_partMeshes[0] = meshWithBox(nyV3d{0, 0, 0}, nyV3d{1, 1, 1});
    scene.m_partMeshes[2] = meshWithBox(nyV3d{-5, 2, 0}, nyV3d{-4, 3, 9});
    // Parts 0 and 2 joined: min x -5, max y 3 and max z 9 all come from part 2, since part 0 spans
    // only 0 to 1.
    scene.visibleBoundingBox(box);
    EXPECT_EQ(box.minX, -5.0f);
    EXPECT_EQ(box.maxY, 3.0f);
    EXPECT_EQ(box.maxZ, 9.0f);

    // With part 2 hidden only part 0 remains, 0 to 1 on each axis.
    scene.m_partVisible[2] = false;
    scene.visibleBoundingBox(box);
    EXPECT_EQ(box.minX, 0.0f);
    EXPECT_EQ(box.maxZ, 1.0f);

    scene.m_partVisible[0] = false;
    scene.visibleBoundingBox(box);
    expectEmpty(box);

    // The cached scene box is not the visible one.
    scene.boundingBox(box);
    expectEmpty(box);
}

TEST(nyGlScene, DestructorReleasesTheMeshesOfTheProjectsPartsOnly)
{
    // A QPointer turns null when its object is deleted, which lets the checks after the block see
    // what the destructor freed.
    QPointer<nyGlStl> inside;
    QPointer<nyGlStl> beyond;
    QPointer<QLabel> label;
    {
        nyNetScene scene(nullptr);
        scene.m_project.partCount = 1;
        scene.m_partMeshes[0] = new nyGlStl;
        // Slot 1 lies beyond partCount 1, so the destructor leaves its mesh alone.
        scene.m_partMeshes[1] = new nyGlStl;
        inside = scene.m_partMeshes[0];
        beyond = scene.m_partMeshes[1];
        label = scene.m_valueLabel;
        scene.m_monitorLabels.append(new QLabel);
        scene.m_testViewGeos.append(new nyGlGeo(0));
    }
    EXPECT_TRUE(inside.isNull());
    EXPECT_TRUE(label.isNull());
    ASSERT_FALSE(beyond.isNull());
    // Deleted here because the scene did not own it.
    delete beyond.data();
}
