// A stage's gravity load file inside the project's folder, named by a path through a link to
// that folder (or the project opened through such a link and the file named by the folder's own
// path), is a file of the project: Save and Save As keep it with the project, so that the saved
// project moved elsewhere and its copy, with the link gone, still load it and calculate as
// before.

#include "core/nyAppLog.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include "nyGravityFiles.h"
#include "nyNodeResults.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kColumns = 3;
constexpr int kRows = 2;

// The gravity matrix of a part: a force along the node normal that differs from node to node
// and presses the parts together by more than their initial gap.
QByteArray gravityMatrix(int part)
{
    QVector<nyGravityBlock> blocks;
    for (int position = 0; position < kColumns * kRows; ++position) {
        const int id = 10000 * part + position + 1;
        blocks.append({1, id + 1, {(part == 0 ? 1.0f : -1.0f) * float(40 + 9 * position)}});
    }
    return nyGravityMatrixBytes(blocks);
}

class StageLoadThroughLinkTest : public ::testing::Test
{
protected:
    StageLoadThroughLinkTest() { nyAppLog::setFileName(m_dir.file("app.log")); }
    ~StageLoadThroughLinkTest() override { nyAppLog::setFileName(QString()); }

    // The two-part project in folder, with a load file "loads/grav.dat" and its matrices.
    QString writeProjectWithLoad(const QString& folder)
    {
        nyTestProjectLayout layout;
        layout.columns = kColumns;
        layout.rows = kRows;
        layout.stiffness = {1000, 1000};
        layout.initialGap = 0.05;
        layout.gapSlope = 0.01;
        const nyTestProject project = writeTestProject(folder, layout);
        if (project.projectFile.isEmpty() || !QDir(folder).mkpath("loads"))
            return QString();
        if (!write(folder + "/loads/GravMatrSkin_0.bnr", gravityMatrix(0)) ||
            !write(folder + "/loads/GravMatrFrame_0.bnr", gravityMatrix(1)) ||
            !write(folder + "/loads/grav.dat", "Value = 9.81\r\nDirection = 0 0 -1\r\n"
                                               "GravityMatrix =GravMatrSkin_0.bnr\r\n"
                                               "GravityMatrix =GravMatrFrame_0.bnr\r\n"))
            return QString();
        return project.projectFile;
    }
    static bool write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    static std::unique_ptr<nyNetScene> open(const QString& projectFile)
    {
        auto scene = std::make_unique<nyNetScene>(nullptr);
        EXPECT_EQ(scene->openProject(projectFile), 0) << projectFile.toStdString();
        return scene;
    }
    static nyOperationStage* currentStage(const nyNetScene& scene)
    {
        return scene.m_stages.value(scene.m_currentStage, nullptr);
    }
    // Calculate with the current stage's gravity switched on; the node results.
    static bool calculate(nyNetScene& scene, nyNodeResults& results)
    {
        nyOperationStage* stage = currentStage(scene);
        if (!stage || !scene.m_multinet)
            return false;
        stage->setGravityOn(true);
        scene.setNeedsComputation(true, false);
        if (!scene.m_multinet->solveAllNets())
            return false;
        results = nodeResults(&scene);
        return true;
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
};

} // namespace

TEST_F(StageLoadThroughLinkTest, TheSavedProjectAndItsCopyKeepTheStagesLoad)
{
    struct Case
    {
        const char* label;
        bool openedThroughLink; // else the load file is named through the link
    };
    const Case cases[] = {
        {"the load file named through a link to the project's folder", false},
        {"the project opened through a link to its folder", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        nyTestDir dir;
        const QString projectFile = writeProjectWithLoad(dir.file("project"));
        ASSERT_FALSE(projectFile.isEmpty());
        const QString name = QFileInfo(projectFile).fileName();
        ASSERT_TRUE(QFile::link(dir.file("project"), dir.file("via")));
        const QString opened = c.openedThroughLink ? dir.file("via/" + name) : projectFile;
        const QString load =
            dir.file(c.openedThroughLink ? "project/loads/grav.dat" : "via/loads/grav.dat");
        // As the window opens a project: its folder is the data folder, where Save names the
        // stages file the project has not had.
        m_services.m_dataPath = QFileInfo(opened).path();
        m_services.m_projectFileName = name;

        // Without the load, the results differ: the load is what the reopened projects show.
        nyNodeResults unloaded;
        {
            const auto scene = open(opened);
            ASSERT_TRUE(calculate(*scene, unloaded));
        }
        const auto scene = open(opened);
        nyOperationStage* stage = currentStage(*scene);
        ASSERT_NE(stage, nullptr);
        const nyV3d gravity = scene->loadGravityFile(load);
        ASSERT_EQ(gravity.z, -9.81f);
        stage->setGravityLoadFile(load);
        stage->setGravity(gravity);
        nyNodeResults before;
        ASSERT_TRUE(calculate(*scene, before));
        ASSERT_NE(firstNodeDifference(before, unloaded, 1e-5f, 1e-4f), "");

        ASSERT_EQ(scene->saveProject(opened, 0), 0);
        ASSERT_TRUE(QDir().mkpath(dir.file("copy")));
        ASSERT_EQ(scene->saveProject(dir.file("copy/b.nyr"), 1), 0);
        EXPECT_EQ(stage->gravityLoadFile(), load);

        // The link gone and the project moved: each finds the load in its own folder.
        ASSERT_TRUE(QFile::remove(dir.file("via")));
        ASSERT_TRUE(QDir().rename(dir.file("project"), dir.file("moved")));
        for (const QString& saved : {dir.file("moved/" + name), dir.file("copy/b.nyr")}) {
            SCOPED_TRACE(saved.toStdString());
            const auto reopened = open(saved);
            const nyOperationStage* reopenedStage = currentStage(*reopened);
            ASSERT_NE(reopenedStage, nullptr);
            EXPECT_EQ(reopenedStage->gravityLoadFile().toStdString(),
                      (QFileInfo(saved).path() + "/loads/grav.dat").toStdString());
            EXPECT_EQ(reopenedStage->gravity(), gravity);
            nyNodeResults after;
            ASSERT_TRUE(calculate(*reopened, after));
            EXPECT_EQ(firstNodeDifference(before, after, 1e-5f, 1e-4f).toStdString(), "");
        }
    }
}
