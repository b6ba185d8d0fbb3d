#include "view/nyGlCamera.h"

#include <gtest/gtest.h>

TEST(GlCamera, ProjectsPointListsThroughProjectionAndView)
{
    nyGlCamera camera;
    EXPECT_EQ(camera.m_windowHeight, 600);
    EXPECT_EQ(camera.m_viewportWidth, 800);
    EXPECT_EQ(camera.m_viewportHeight, 600);

    // View: translation by (-1, 0, 0); projection: x and y halved, w = -z (perspective divide).
    nyMatrix4Double view;
    view[12] = -1.0;
    nyMatrix4Double projection;
    projection[0] = 0.5;
    projection[5] = 0.5;
    projection[11] = -1.0;
    projection[15] = 0.0;
    camera.setMatrices(projection, view);

    const float points[6] = {3.0f, 2.0f, -2.0f, 1.0f, -4.0f, -1.0f};
    float out[4] = {9, 9, 9, 9};
    camera.projectPoints(points, 2, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f); // (2 * 0.5) / 2
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_FLOAT_EQ(out[3], -2.0f);

    // The model matrix comes first: a translation by (2, 0, -2) and a doubling of y.
    float model[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 2, 0, -2, 1};
    camera.projectPointsTransformed(model, points, 1, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f); // x' = 5, eye 4, 4 * 0.5 / 4
    EXPECT_FLOAT_EQ(out[1], 0.5f); // y' = 4, 4 * 0.5 / 4

    float untouched[2] = {7, 7};
    camera.projectPoints(points, 0, untouched);
    camera.projectPointsTransformed(model, points, -1, untouched);
    EXPECT_EQ(untouched[0], 7.0f);
    EXPECT_EQ(untouched[1], 7.0f);
}
