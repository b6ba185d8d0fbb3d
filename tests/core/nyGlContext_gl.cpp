#include "nyGlTestContext.h"

#include <QGLWidget>
#include <gtest/gtest.h>

// The GL test fixture gives a compatibility context in which the fixed-function pipeline draws.
TEST(GlContext, FixedFunctionTriangleCoversCentreOnly)
{
    nyGlTestContext gl(64, 64);
    ASSERT_TRUE(gl.isValid());
    gl.resetFrame(QColor(200, 200, 255));
    glColor3ub(255, 0, 0);
    const GLfloat vertices[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableClientState(GL_VERTEX_ARRAY);
    EXPECT_EQ(gl.pixel(32, 28), QColor(255, 0, 0));
    EXPECT_EQ(gl.pixel(2, 2), QColor(200, 200, 255));
    EXPECT_EQ(gl.pixel(61, 61), QColor(200, 200, 255));
}
