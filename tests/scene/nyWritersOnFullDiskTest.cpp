// Every writer that replaces a file, run on a "full disk" (a small file size limit in a child
// process): it reports failure and the old file keeps its bytes.

#include "core/nyResources.h"
#include "core/nyTextFile.h"
#include "gaps/nyGapStencil.h"
#include "gaps/nyStencilFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMonitorPointFile.h"
#include "nets/nyMultinet.h"
#include "nyChildProcess.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyFixtureLibrary.h"
#include "scene/nyNetScene.h"
#include "solvers/nyDenseMatrix.h"
#include "solvers/nyQuadraticProblem.h"

#include <QDir>
#include <QRegularExpression>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Smaller than what any writer below writes.
constexpr qint64 kLimit = 8;
// Each target is seeded with these bytes before its writer runs. The string is 23 bytes, more than
// kLimit, so a file left as it was would still pass the size check at the end.
const QByteArray kOld = "old bytes of the file\r\n";

// Each entry gives a label for the failure trace, the file name that is replaced inside out/, and
// a callable that runs the writer on a full path.
struct Writer
{
    const char* name;
    // The file it replaces, in the output folder.
    const char* file;
    // Writes the file; true when the writer reported success.
    std::function<bool(const QString& target)> write;
};

class WritersOnFullDisk : public ::testing::Test
{
protected:
    // Steps run in order. The project is written to disk before the scene opens it, and resources
    // are initialised before the built-in fixture library is loaded.
    void SetUp() override
    {
        m_services.m_mainWindow = &m_window;
        m_services.m_dataPath = m_dir.path();
        m_services.m_projectFileName = "lap.nyr";
        nyTestProjectLayout layout;
        layout.baseName = "lap";
        // Two holes, with the second one fastened, plus monitor points, so that the fastening,
        // link and monitor writers all have data to write.
        layout.holes = {QPoint(0, 0), QPoint(2, 1)};
        layout.fastenedHoles = {1};
        layout.monitorPoints = true;
        m_project = writeTestProject(m_dir.file("lap"), layout);
        ASSERT_FALSE(m_project.projectFile.isEmpty());
        m_scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(m_scene->openProject(m_project.projectFile), 0);
        nyInitResources();
        ASSERT_TRUE(m_scene->m_fixtureLibrary.load(nyFixtureLibrary::builtInPath));
        ASSERT_FALSE(m_scene->m_monitorPoints.isEmpty());
        // Every writer targets this folder. mkdir fails if the folder already exists, so a
        // leftover folder stops the test here.
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("out"));
    }

    nyTestDir m_dir;
    QWidget m_window;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    nyTestProject m_project;
    // This is held by pointer so that the scene is built only after the project file exists.
    std::unique_ptr<nyNetScene> m_scene;
};

} // namespace

// For each writer, the target is seeded with kOld and the writer runs in a child under the size
// limit. It must return false, keep the old bytes and leave no dot-file. It then runs again
// without the limit to show it can succeed.
TEST_F(WritersOnFullDisk, EveryWriterReportsTheFailureAndKeepsTheOldFile)
{
    nyNetScene& s = *m_scene;
    // The trailing slash lets writers that take a folder prefix append their own names to it.
    const QString out = m_dir.file("out") + "/";
    nyGapStencil stencil;
    nyDenseMatrix matrix(3, 3);
    nyQuadraticProblem problem;
    problem.m_activeIndices = {0, 2, 5};
    problem.m_activeValues = {1.5, 2.5, 3.5};

    // Writers that ignore the target path write by folder and base name. Their file entry names
    // what they produce, for example out/ with "full" gives full_initgap0.dat.
    const Writer writers[] = {
        {"project file", "lap.nyr",
         [&](const QString& t) { return s.writeProjectFile(t, s.sideFileNames(t)) == 0; }},
        {"fastening map", "lap_fastmap.dat",
         [&](const QString& t) { return s.saveFasteningMap(t) == 0; }},
        {"stages", "lap_stages.bin", [&](const QString& t) { return s.saveStages(t); }},
        {"installed fixtures", "lap_fixinst.dat",
         [&](const QString& t) { return s.saveInstalledFixtures(t); }},
        {"fastener-hole links", "lap_fasthole.dat",
         [&](const QString& t) { return s.saveFastenerHoleLinks(out + "lap.nyr", t) == 0; }},
        {"fixture library", "fixlib.dat",
         [&](const QString& t) { return s.m_fixtureLibrary.save(t); }},
        {"initial-gap files", "full_initgap0.dat",
         [&](const QString&) { return s.saveInitialGapFiles(out, "full"); }},
        {"net gap file", "gaps_initgap_net0.txt",
         [&](const QString&) {
             return s.m_multinet->net(0)->writeGapFile(out + "gaps", true, true);
         }},
        {"random gap file", "gaps.bin",
         [&](const QString& t) { return s.saveRandomGapToBinFile(t, true); }},
        {"gap stencil", "stencil.bin",
         [&](const QString& t) { return saveInitGapStencil(t, {&stencil}); }},
        {"monitor report", "monitors.txt",
         [&](const QString& t) {
             // The filter accepts every point, so each monitor point is reported.
             return writeMonitorReport(s.m_monitorPoints, t, [](int, int) { return true; });
         }},
        {"dense matrix", "matrix.bnr", [&](const QString& t) { return matrix.save(t); }},
        {"warm-start state", "active.bin",
         [&](const QString& t) { return problem.saveCurrentState("", "", t, out + "values.bin"); }},
        {"text file", "dump.txt",
         [&](const QString& t) { return writeTextFile("a text dump\r\n", t, true); }},
    };
    for (const Writer& w : writers) {
        // Tags any failure with the writer's name.
        SCOPED_TRACE(w.name);
        const QString name = QStringLiteral("out/") + w.file;
        const QString target = m_dir.file(name);
        ASSERT_TRUE(m_dir.write(name, kOld));

        // The lambda turns the writer's bool into an int, so the expected 0 is its false.
        EXPECT_EQ(runWithFileSizeLimit(kLimit, [&] { return int(w.write(target)); }), 0);
        // The target must still hold kOld byte for byte.
        EXPECT_EQ(m_dir.read(name), kOld);
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(out)
                      .entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot)
                      .filter(QRegularExpression("^\\.")),
                  QStringList());

        // Without the limit the writer succeeds and writes more than the limit, so the limit is
        // what made it fail.
        EXPECT_TRUE(w.write(target));
        const QByteArray written = m_dir.read(name);
        // More than 8 bytes shows the writer needs more room than the limit allowed.
        EXPECT_GT(written.size(), kLimit);
        // Needed because kOld itself exceeds kLimit: an unchanged file would pass the size check
        // but fails this one.
        EXPECT_NE(written, kOld);
    }
}
