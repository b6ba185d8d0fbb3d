/*
 * Checks the scene against a real nyGlWidget and GL context: which object frees the overlay labels
 * when scene and view are released in either order, and that draw renders visible part meshes and
 * skips hidden ones without raising a GL error. The draw test reads pixels back from the 64 by 64
 * frame of nyGlTestContext.
 */
#include "nyGlTestContext.h"
#include "scene/nyGlGeoLine.h"
#include "scene/nyGlStl.h"
#include "scene/nyNetScene.h"
#include "view/nyGlWidget.h"

#include <GL/gl.h>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

TEST(nyGlSceneOnView, LabelsLiveOnTheViewAndSurviveEitherOrderOfRelease)
{
    // Scene released first: its labels leave the view.
    auto view = std::make_unique<nyGlWidget>();
    QPointer<QLabel> legend;
    {
        // With a view, the labels are made as children of it.
        nyNetScene scene(view.get());
        EXPECT_EQ(scene.m_view, view.get());
        EXPECT_EQ(scene.m_valueLabel->parent(), view.get());
        EXPECT_EQ(scene.m_legendImageLabel->parent(), view.get());
        legend = scene.m_legendTextLabel;
    }
    // The scene's destructor deleted its labels, so none is left on the view.
    EXPECT_TRUE(legend.isNull());
    EXPECT_TRUE(view->findChildren<QLabel*>().isEmpty());

    // View released first: the scene does not delete its labels a second time.
    auto scene = std::make_unique<nyNetScene>(view.get());
    // Parented to the view, so the view's release deletes it while the scene still lists it.
    scene->m_monitorLabels.append(new QLabel(view.get()));
    view.reset();
    // m_valueLabel is a QPointer, so deleting the view nulls it; scene.reset() then runs the
    // destructor over labels the view has already deleted.
    EXPECT_TRUE(scene->m_valueLabel.isNull());
    scene.reset();
}

TEST(nyGlSceneOnView, DrawsVisiblePartsAndEdgeLinesWithoutGlErrors)
{
    nyGlTestContext gl(64, 64);
    ASSERT_TRUE(gl.isValid());
    gl.resetFrame(QColor(0, 0, 0));

    nyNetScene scene(nullptr);
    scene.m_project.partCount = 2;
    for (int i = 0; i < 2; ++i) {
        nyGlStl* mesh = new nyGlStl;
        ASSERT_TRUE(mesh->allocate(3, 1, 3, false));
        // Left triangle from x -0.9 to -0.1, right one from 0.1 to 0.9, each with its apex at x +
        // 0.4 and spanning y -0.5 to 0.5.
        const float x = i == 0 ? -0.9f : 0.1f;
        const float vertices[9] = {x, -0.5f, 0, x + 0.8f, -0.5f, 0, x + 0.4f, 0.5f, 0};
        std::copy(vertices, vertices + 9, mesh->m_vertices.begin());
        mesh->m_triangles = {0, 1, 2};
        // Unlit and red, so a drawn pixel differs from the black background whatever the lighting.
        mesh->m_lit = false;
        mesh->setVertexColors(QColor(255, 0, 0));
        scene.m_partMeshes[i] = mesh;
    }
    nyGlGeoLine* line = new nyGlGeoLine;
    scene.m_partLines.append(nyPartLine{1, line});
    scene.m_partVisible[1] = false;

    scene.draw();
    // Column 16 maps to x -0.5 and column 48 to x 0.5, the apex x of the left and right triangles,
    // so each sampled pixel falls inside one triangle.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The visible left part is drawn, the hidden right one is not.
    EXPECT_NE(gl.pixel(16, 28), QColor(0, 0, 0));
    EXPECT_EQ(gl.pixel(48, 28), QColor(0, 0, 0));
}
