// The stage commands of the script language: what each does to the stage list and the holes,
// and the indices and arguments they refuse without changing anything.

#include "nyScriptCommandsTest.h"

#include <QDir>
#include <QFileInfo>

namespace {

class ScriptStageCommandsTest : public nyScriptCommandTest
{
protected:
    // Names and fixture counts of the stages, the current one marked with "*".
    QStringList stages() const
    {
        QStringList out;
        for (const nyOperationStage* stage : m_scene->m_stages)
            out << QString("%1%2:%3")
                       .arg(stage->isCurrent() ? "*" : "")
                       .arg(stage->name())
                       .arg(stage->fixtureCount());
        return out;
    }
};

TEST_F(ScriptStageCommandsTest, StageCommandsChangeTheListAndTheHoles)
{
    ASSERT_TRUE(openScene(holes(4), {0, 1}));
    ASSERT_EQ(m_scene->m_stages.size(), 1);
    m_scene->m_stages[0]->setName("Tacking");
    ASSERT_EQ(stages(), QStringList({"*Tacking:2"}));

    EXPECT_EQ(run("CopyStage(0);"), SCRIPT_OK);
    EXPECT_EQ(run("RenameStage(1, \"Final, \\\"B\\\"\");"), SCRIPT_OK);
    EXPECT_EQ(run("CreateStage(\"Empty\");"), SCRIPT_OK);
    // The new stage is current and empties every hole.
    EXPECT_EQ(stages(), QStringList({"Tacking:2", "Final, \"B\":2", "*Empty:0"}));
    EXPECT_EQ(holeFixture(0), nullptr);
    // Each counts as unsaved and writes its line to the log.
    EXPECT_EQ(m_services.m_calls.count("unsaved"), 3);
    EXPECT_EQ(m_window.m_lines, QStringList({"CopyStage(0);", "RenameStage(1, \"Final, \\\"B\\\"\");",
                                             "CreateStage(\"Empty\");"}));

    EXPECT_EQ(run("SetCurrentStage(1);"), SCRIPT_OK);
    EXPECT_EQ(holeFixture(1), m_scene->m_stages[1]->fixture(1));
    // A deleted stage waits for RestoreStage, which puts the same stage back where it was.
    nyOperationStage* copy = m_scene->m_stages[1];
    EXPECT_EQ(run("DeleteStage(1);"), SCRIPT_OK);
    EXPECT_EQ(stages(), QStringList({"*Tacking:2", "Empty:0"}));
    EXPECT_EQ(run("RestoreStage(1); SetCurrentStage(1);"), SCRIPT_OK);
    EXPECT_EQ(m_scene->m_stages[1], copy);
    EXPECT_EQ(stages(), QStringList({"Tacking:2", "*Final, \"B\":2", "Empty:0"}));
    EXPECT_EQ(holeFixture(0), copy->fixture(0));
    // RemoveLastStage deletes for good: RestoreStage has nothing to give back afterwards.
    EXPECT_EQ(run("RemoveLastStage();"), SCRIPT_OK);
    EXPECT_EQ(stages(), QStringList({"*Tacking:2", "Final, \"B\":2"}));
    EXPECT_EQ(run("RestoreStage(2);"), SCRIPT_BAD_FIRST_ARGUMENT);
    EXPECT_EQ(run("SetCurrentStage(-1);"), SCRIPT_OK);
    EXPECT_EQ(m_scene->m_currentStage, -1);
    EXPECT_EQ(holeFixture(0), nullptr);
}

TEST_F(ScriptStageCommandsTest, BadIndicesAndArgumentsChangeNothing)
{
    ASSERT_TRUE(openScene(holes(4), {0, 1}));
    const QStringList before = stages();
    const std::vector<std::pair<const char*, int>> cases = {
        {"SetCurrentStage(1);", SCRIPT_BAD_FIRST_ARGUMENT},
        {"SetCurrentStage(-2);", SCRIPT_BAD_FIRST_ARGUMENT},
        {"SetCurrentStage(\"0\");", SCRIPT_BAD_FIRST_ARGUMENT},
        {"SetCurrentStage();", SCRIPT_BAD_ARGUMENT_COUNT},
        {"CopyStage(-1);", SCRIPT_BAD_FIRST_ARGUMENT},
        {"CopyStage(1);", SCRIPT_BAD_FIRST_ARGUMENT},
        {"RenameStage(1, \"x\");", SCRIPT_BAD_FIRST_ARGUMENT},
        {"RenameStage(0, 3);", SCRIPT_BAD_SECOND_ARGUMENT},
        {"RenameStage(0);", SCRIPT_BAD_ARGUMENT_COUNT},
        {"DeleteStage(1);", SCRIPT_BAD_FIRST_ARGUMENT},
        {"DeleteStage(-1);", SCRIPT_BAD_FIRST_ARGUMENT},
        {"CreateStage(4);", SCRIPT_BAD_FIRST_ARGUMENT},
        {"CreateStage();", SCRIPT_BAD_ARGUMENT_COUNT},
        {"RestoreStage(0);", SCRIPT_BAD_FIRST_ARGUMENT}, // nothing deleted
        {"RemoveLastStage(0);", SCRIPT_BAD_ARGUMENT_COUNT},
    };
    for (const auto& [line, code] : cases) {
        EXPECT_EQ(run(line), code) << line;
        EXPECT_EQ(stages(), before) << line;
    }
    // Without a project every command says so.
    closeScene();
    m_manager.m_scene = nullptr;
    for (const char* line :
         {"SetCurrentStage(0);", "CreateStage(\"a\");", "CopyStage(0);", "RenameStage(0, \"a\");",
          "DeleteStage(0);", "RestoreStage(0);", "RemoveLastStage();"})
        EXPECT_EQ(run(line), SCRIPT_NO_SCENE) << line;
}

// SetStageGravity takes a relative load file name in the project's folder, as "Load gravity"
// (whose dialog starts there) gives it, whatever the working folder holds under that name; the
// stage then names the project's file, and the copy Save As makes holds it and opens with its
// load after the original is moved away. An absolute path is the file itself.
TEST_F(ScriptStageCommandsTest, SetStageGravityTakesARelativeNameInTheProjectsFolder)
{
    ASSERT_TRUE(openScene(holes(4), {0, 1}));
    const QString folder = QFileInfo(m_project.projectFile).absolutePath();
    ASSERT_TRUE(QDir(folder).mkpath("GA"));
    const QString load = folder + "/GA/load.dat";
    {
        QFile file(load);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Value = 3\r\nDirection = 0 0 -1\r\n");
    }
    nyTestDir work;
    ASSERT_TRUE(QDir(work.path()).mkpath("GA"));
    ASSERT_TRUE(work.write("GA/load.dat", "Value = 7\r\nDirection = 0 0 -1\r\n"));

    const QString names[] = {"GA/load.dat", "./GA/load.dat", load};
    int copies = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(run("SetStageGravity(0, \"\");"), SCRIPT_OK);
        ASSERT_EQ(run("SetStageGravity(0, " + lit(name) + ");"), SCRIPT_OK);
        EXPECT_EQ(stage()->gravityLoadFile().toStdString(), load.toStdString());
        EXPECT_EQ(stage()->gravity().z, -3.0f);

        const QString copy = m_dir.file(QString("copy%1/c.nyr").arg(++copies));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
        ASSERT_EQ(m_scene->saveProject(copy, 1), 0);
        ASSERT_TRUE(QDir().rename(folder, folder + "-away"));
        {
            nyNetScene opened(nullptr);
            EXPECT_EQ(opened.openProject(copy), 0);
            const nyOperationStage* current = opened.m_stages.value(opened.m_currentStage);
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(current->gravityLoadFile().toStdString(),
                      (QFileInfo(copy).path() + "/GA/load.dat").toStdString());
            EXPECT_EQ(current->gravity().z, -3.0f);
        }
        ASSERT_TRUE(QDir().rename(folder + "-away", folder));
    }
}

} // namespace
