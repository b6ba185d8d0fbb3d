#include "nyGlTestContext.h"
#include "nyRecordingServices.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyGlStl.h"
#include "scene/nyNetScene.h"

#include <GL/gl.h>
#include <QOpenGLContext>
#include <gtest/gtest.h>

namespace {

// Services whose view context is the test's GL context, made current only when asked.
class ViewContextServices : public nyRecordingServices
{
public:
    explicit ViewContextServices(nyGlTestContext* gl) : m_gl(gl) {}

    bool makeViewContextCurrent() override
    {
        ++m_requests;
        if (!m_gl)
            return false;
        m_gl->makeCurrent();
        return true;
    }

    nyGlTestContext* m_gl;
    int m_requests = 0;
};

} // namespace

TEST(nyNetSceneOpenOnView, PartTexturesAreUploadedIntoTheViewContext)
{
    nyGlTestContext gl(64, 64);
    ASSERT_TRUE(gl.isValid());
    nyTestDir dir;
    const nyTestProject project = writeTestProject(dir.file("p"), nyTestProjectLayout());
    ASSERT_FALSE(project.projectFile.isEmpty());

    // No context is current when the open starts: the scene asks for the view's.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    ASSERT_NE(context, nullptr);
    context->doneCurrent();
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    ViewContextServices services(&gl);
    nyNetScene scene(nullptr);
    ASSERT_EQ(scene.openProject(project.projectFile), 0);
    EXPECT_EQ(services.m_requests, 1);
    for (int j = 0; j < scene.m_project.partCount; ++j) {
        const nyGlStl* mesh = scene.m_partMeshes[j];
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(mesh->m_texture.m_name, -1) << j;
        EXPECT_TRUE(glIsTexture(GLuint(mesh->m_texture.m_name))) << j;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(nyNetSceneOpenOnView, ATextureMadeWithoutAContextIsUploadedAtItsFirstDraw)
{
    nyTestDir dir;
    const nyTestProject project = writeTestProject(dir.file("p"), nyTestProjectLayout());
    ASSERT_FALSE(project.projectFile.isEmpty());
    nyNetScene scene(nullptr);
    {
        // Without a view nothing touches GL while loading.
        ViewContextServices services(nullptr);
        ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
        ASSERT_EQ(scene.openProject(project.projectFile), 0);
        EXPECT_EQ(services.m_requests, 1);
    }
    nyGlStl* mesh = scene.m_partMeshes[0];
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->isTextured());
    EXPECT_EQ(mesh->m_texture.m_name, -1);

    nyGlTestContext gl(64, 64);
    ASSERT_TRUE(gl.isValid());
    gl.resetFrame(QColor(0, 0, 0));
    mesh->draw();
    ASSERT_NE(mesh->m_texture.m_name, -1);
    EXPECT_TRUE(glIsTexture(GLuint(mesh->m_texture.m_name)));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The texture belongs to this context: it goes with the mesh while the context is current.
    scene.m_partMeshes[0] = nullptr;
    delete mesh;
}
