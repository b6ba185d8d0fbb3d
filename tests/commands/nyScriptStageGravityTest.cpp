// SetStageGravity takes only a load file that gives a load: one that reads but gives the zero
// vector is refused like one that cannot be read, and the stage keeps what it had.

#include "nyScriptCommandsTest.h"

namespace {

class ScriptStageGravityTest : public nyScriptCommandTest
{
};

TEST_F(ScriptStageGravityTest, AFileThatGivesNoLoadIsRefused)
{
    ASSERT_TRUE(openScene(holes(2)));
    nyOperationStage* current = stage();
    ASSERT_NE(current, nullptr);
    const struct
    {
        const char* what;
        const char* text;
        bool taken;
        float z;
    } cases[] = {
        {"a load without matrices", "Value = 2\r\nDirection = 0 0 -1\r\n", true, -2.0f},
        {"a zero value", "Value = 0\r\nDirection = 0 0 -1\r\n", false, 0.0f},
        {"a zero direction", "Value = 2\r\nDirection = 0 0 0\r\n", false, 0.0f},
        {"a direction of two numbers", "Value = 2\r\nDirection = 0 -1\r\n", false, 0.0f},
    };
    // Each refusal finds the stage holding the load the first file gave it.
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Absolute paths inside the project folder: the test is about the file's contents.
        const QString file = m_project.folder + QString("/load%1.dat").arg(k++);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(c.text), qint64(qstrlen(c.text)));
        out.close();

        const QString before = current->gravityLoadFile();
        const nyV3d gravityBefore = current->gravity();
        m_scene->setNeedsComputation(false, false);
        clearCalls();
        EXPECT_EQ(run("SetStageGravity(0, " + lit(file) + ");"),
                  c.taken ? SCRIPT_OK : SCRIPT_BAD_SECOND_ARGUMENT);
        if (c.taken) {
            EXPECT_EQ(current->gravityLoadFile().toStdString(), file.toStdString());
            EXPECT_EQ(current->gravity().z, c.z);
            EXPECT_TRUE(m_scene->m_needsComputation);
            EXPECT_EQ(m_services.m_calls.count("unsaved"), 1);
        } else {
            EXPECT_EQ(current->gravityLoadFile().toStdString(), before.toStdString());
            EXPECT_EQ(current->gravity().x, gravityBefore.x);
            EXPECT_EQ(current->gravity().y, gravityBefore.y);
            EXPECT_EQ(current->gravity().z, gravityBefore.z);
            EXPECT_FALSE(m_scene->m_needsComputation);
            EXPECT_EQ(m_services.m_calls.count("unsaved"), 0);
        }
    }
}

} // namespace
