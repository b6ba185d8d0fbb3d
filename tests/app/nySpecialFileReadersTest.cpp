// The readers of the files that a project names, that the user opens or that a run wrote before
// take only regular files: a FIFO without a writer would hold them at the open for ever, a device
// such as /dev/zero would feed them without end, and a folder holds no bytes. The table below
// gives every reader of the program each of the three; which readers there are is taken from the
// program's sources (every function that opens a file through the file layer), so that the next
// reader is tested, or left out for a reason, the day it is added. Each reader runs in a child
// process with an alarm and a memory limit, so that a reader that waits or keeps growing ends
// the child instead of the test run.

#include "app/nyWinMainForcesRows.h"
#include "arrange/nyVerificationCurve.h"
#include "arrange/nyVerifyArrangement.h"
#include "arrange/nyVerifySettings.h"
#include "core/nyAtomicFile.h"
#include "core/nyFileTransaction.h"
#include "core/nyTextFile.h"
#include "fem/export/nyBdfMerge.h"
#include "fem/model/nyBdfModel.h"
#include "fem/nyPointProjector.h"
#include "gaps/nyGapField.h"
#include "gaps/nyGapStencil.h"
#include "gaps/nyStencilFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyComplianceMatrices.h"
#include "nets/nyMonitorPointFile.h"
#include "nets/nyMultinet.h"
#include "scene/nyFasteningCommand.h"
#include "scene/nyFixtureList.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleFiles.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyThroughConnectionTerm.h"
#include "solvers/nyCholFullPreconditioner.h"
#include "solvers/nyDenseMatrix.h"
#include "solvers/nyQuadraticProblem.h"
#include "ui/nyDialogScript.h"
#include "ui/nyWinDialogPlot.h"

#include "nyChildProcess.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nySourceScan.h"
#include "nyTestDir.h"
#include "nyTestProject.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <omp.h>
#include <functional>

namespace {

// Makes the special file under test at a path (and the folders above it); gives the path.
using Place = std::function<QString(const QString& path)>;

// One row of the table: a reader, the program readers it reaches, and a call that gives it a
// special file and reports whether that file was refused.
struct ReaderCase
{
    // The label that failure messages print for the case.
    const char* reader;
    // The readers of the program's list that the case reaches: "file:function".
    QStringList keys;
    // Makes its file in folder base with place and reads it; true when the reader refused it as
    // a file it cannot read.
    std::function<bool(const QString& base, const Place& place)> refuses;
};

// Readers the table leaves out, with the reason.
const QMap<QString, QString> kReadersLeftOut = {
    {"scene/nyNetSceneSave.cpp:sameBytes",
     "compares a file Save As staged with the target folder's file of that name, both opened "
     "by openRegularFile (tested here): a special file there reads as other bytes and is named "
     "in the question before anything is replaced"},
    {"scene/nyNetSceneSave.cpp:fileRecord",
     "digests a file the opening read or a save wrote, only after stat found a regular file, "
     "through openRegularFile (tested here): a special file there gets no record, and the "
     "atomic helper refuses to replace it"},
    {"app/nyWinMainKeys.cpp:nyWinMain::onTriggeredCameraLoad",
     "needs the main window: WindowKeysTest gives the camera file a FIFO, a folder and "
     "/dev/zero (nyWinMainKeys_gl.cpp)"},
    {"app/nyWinMainFemPoints.cpp:nyWinMain::onActionLoadPoints",
     "needs the main window: its file is read by readRegularFileBytes, tested here"},
    {"app/nyWinMainKeys.cpp:nyWinMain::showForceHistogram",
     "needs the main window: its file is read by readRegularFileBytes, tested here"},
    {"ui/nyWinDialogGenerateGap.cpp:nyWinDialogGenerateGap::readParamList",
     "needs a project in the workspace: GapBatchTest gives the list a FIFO, a folder and "
     "/dev/zero (nyWinDialogGapBatchesTest.cpp)"},
    {"fem/nyCfemCoupling.cpp:nyNetScene::runCfem",
     "needs a coupling model with constraint includes: CfemRun gives the run deck a FIFO "
     "(nyCfemTest.cpp); the deck is opened with openRegularFile"},
    {"fem/nyCfemCoupling.cpp:fileDigests",
     "reads, by readRegularFileBytes, only the files the bulk-data reader (which opens them "
     "with openRegularFile) has just read whole as the coupling model"},
    {"scene/nyNetSceneSave.cpp:copyTo",
     "opens a source through openRegularFile (tested here) only after stat found a regular "
     "file that the copy could not read, to tell an unreadable source from an unwritable copy; "
     "a special file is passed over before"},
    {"scene/nyGlSceneUnreadFiles.cpp:nyGlScene::keepUnreadFilesAside",
     "opens an unread file through openRegularFile (tested here) only after stat found a "
     "regular file that could not be copied, to tell an unreadable file from an unwritable "
     "copy; a special file is passed over before"},
    {"core/nyFileTransaction.cpp:nyFileTransaction::ownsJournal",
     "reads only the journal of its own running save, after lstat showed a regular file"},
};

// The program's readers: every function that opens a file through the regular-file open or the
// file layer's readers built on it (these too).
QSet<QString> programReaders()
{
    // The pattern matches a call to the regular-file open or to any of the three readers built on
    // it. The word boundary keeps a longer name that ends in one of these from matching. It is
    // static, so it is compiled once across calls.
    static const QRegularExpression call(
        "\\b(openRegularFile|readTextFileBytes|readTextFileLines|readRegularFileBytes)\\s*\\(");
    QSet<QString> readers;
    // Headers are skipped, so a function defined in a header is never listed as a reader.
    for (const nySourceFile& file : programSourceFiles()) {
        if (!file.path.endsWith(QLatin1String(".cpp")))
            continue;
        // Lines are matched one at a time, so a file contributes one key for each function that
        // holds a matching line.
        for (int i = 0; i < file.code.size(); ++i) {
            if (!call.match(file.code.at(i)).hasMatch())
                continue;
            // The key is the file path and the enclosing function, joined by a colon, for example
            // "scene/nyFixtureList.cpp:readFixtureListFile". This is the same form the table's
            // keys and kReadersLeftOut use.
            const QString function = file.functionAt(i);
            // The open itself.
            if (file.path == QLatin1String("core/nyTextFile.cpp") &&
                function == QLatin1String("openRegularFile"))
                continue;
            // A set, so several calls inside one function give a single key.
            readers.insert(file.path + ':' + function);
        }
    }
    return readers;
}

// A binary file of int32 and float64 values, little-endian.
QByteArray binary(std::initializer_list<qint32> ints, std::initializer_list<double> doubles)
{
    // Each value's bytes are copied in host order, all ints first and then all doubles. For
    // example, binary({1, -1}, {1.0, 0.0}) gives 4 + 4 + 8 + 8 = 24 bytes.
    QByteArray bytes;
    for (const qint32 v : ints)
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    for (const double v : doubles)
        bytes.append(reinterpret_cast<const char*>(&v), 8);
    return bytes;
}

// Writes a regular file, making its folders first. It is true only when the open succeeded and
// every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // The write is tried only after a successful open, and a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Each test gets a fresh folder, recording services, scripted dialogs and a scene that has opened
// a generated project. The cases change and read that scene.
class SpecialFileReaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services' data folder starts in the test folder. Each child later moves it to its
        // own case folder.
        m_services.m_dataPath = m_dir.path();
        nyTestProjectLayout layout;
        // Two holes, at (0, 0) and (1, 1), with hole 0 fastened.
        layout.holes = {QPoint(0, 0), QPoint(1, 1)};
        layout.fastenedHoles = {0};
        const nyTestProject project = writeTestProject(m_dir.file("project"), layout);
        ASSERT_FALSE(project.projectFile.isEmpty());
        // An open that returns 0 is the success the cases build on.
        ASSERT_EQ(m_scene.openProject(project.projectFile), 0);
        ASSERT_TRUE(m_scene.loadFixtureLibrary(project.projectFile));
        // Several cases call readers on the base net, so the test cannot go on without one.
        ASSERT_TRUE(m_scene.m_multinet && m_scene.m_multinet->m_baseNet);
    }

    // The lambdas take the scene by reference and the base net by pointer. cases() must therefore
    // run after SetUp, and its result must not outlive the fixture.
    std::vector<ReaderCase> cases();

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    // The scene is built with a null argument, as the cases build their own scenes.
    nyNetScene m_scene{nullptr};
};

// Each case returns true only when its reader refused the file. The cases run in a child process,
// so a change a case makes to the scene, such as a part path or cleared gap text, stays in that
// child. The next case starts from the state SetUp left.
std::vector<ReaderCase> SpecialFileReaders::cases()
{
    nyNetScene& scene = m_scene;
    nyCalcNet* net = scene.m_multinet->m_baseNet;
    return {
        // Part meshes and what opening a project reads.
        {"part mesh, ASCII",
         {"core/nyStlMesh.cpp:nyStlMesh::readAscii"},
         [](const QString& base, const Place& place) {
             nyGlStl mesh;
             // A false load is the refusal.
             return !mesh.load(place(base + "/part_text.stl"));
         }},
        {"part mesh, binary",
         {"core/nyStlMesh.cpp:readWholeFile"},
         [](const QString& base, const Place& place) {
             nyGlStl mesh;
             return !mesh.load(place(base + "/part.stl"));
         }},
        {"project file",
         {"scene/nyNetSceneProjectFile.cpp:nyNetScene::readProjectFile"},
         [](const QString& base, const Place& place) {
             nyNetScene other(nullptr);
             // A second scene reads the project, so the fixture's open project is left as it was.
             // Any nonzero return counts as refused.
             return other.openProject(place(base + "/p.nyr")) != 0;
         }},
        {"edge lines",
         {"scene/nyNetSceneOpen.cpp:nyNetScene::loadPartEdgeLines"},
         [&scene](const QString& base, const Place& place) {
             // Part 0 is pointed at part.stl in base, and the special file is made as part.lef
             // beside it. The path that place returns is not used: the edge-line read of part 0 is
             // given only the part index.
             scene.m_project.partFiles[0] = base + "/part.stl";
             place(base + "/part.lef");
             const int lines = scene.m_partLines.size();
             scene.loadPartEdgeLines(0);
             // Refused means no edge line was added and the file was recorded among the unread
             // files.
             return scene.m_partLines.size() == lines && !scene.m_unreadFiles.isEmpty();
         }},
        {"fastening map",
         {"scene/nyNetSceneSideFiles.cpp:nyNetScene::loadFasteningMap"},
         [&scene](const QString& base, const Place& place) {
             // A return of 1 is what this case counts as refused.
             return scene.loadFasteningMap(place(base + "/map.dat"), 2, 1) == 1;
         }},
        {"stages file",
         {"scene/nyNetSceneSideFiles.cpp:nyNetScene::loadStages"},
         [&scene](const QString& base, const Place& place) {
             return scene.loadStages(place(base + "/s.bin")) == 1;
         }},
        {"installed fixtures",
         {"scene/nyGlSceneFixtureFiles.cpp:nyGlScene::loadInstalledFixtures"},
         [&scene](const QString& base, const Place& place) {
             return !scene.loadInstalledFixtures(place(base + "/fixinst.dat"));
         }},
        {"fixture list, library",
         {"scene/nyFixtureList.cpp:readFixtureListFile"},
         [](const QString& base, const Place& place) {
             QList<nyThroughConnectionTerm*> terms;
             // The reader may add terms before it fails. They are deleted whichever way it ends,
             // because the list holds owning pointers.
             const bool read = readFixtureListFile(place(base + "/fixlib.dat"), terms);
             qDeleteAll(terms);
             return !read;
         }},
        {"fastener-hole links",
         {"scene/nyGlSceneLinks.cpp:nyGlScene::loadFastenerHoleLinks"},
         [&scene](const QString& base, const Place& place) {
             return scene.loadFastenerHoleLinks(place(base + "/links.dat")) != 0;
         }},
        {"coordinate grid",
         {"view/nyNetSceneView.cpp:nyNetScene::readCoordinateGrid"},
         [&scene](const QString& base, const Place& place) {
             return scene.readCoordinateGrid(place(base + "/grid.txt")) == 1;
         }},
        {"net structure",
         {"nets/nyCalcNetFiles.cpp:nyCalcNet::readStructure"},
         [&scene](const QString& base, const Place& place) {
             // A separate net tied to the scene at index 1. It reads the structure so the base
             // net's structure is not overwritten.
             nyCalcNet other;
             other.m_scene = &scene;
             other.m_index = 1;
             return other.readStructure(place(base + "/net.dat"), 2) != 0;
         }},
        {"initial gap",
         {"nets/nyCalcNetFiles.cpp:nyCalcNet::readInitialGap"},
         [net](const QString& base, const Place& place) {
             // The base net pointer taken in cases(), which points into the child's copy of the
             // scene.
             return net->readInitialGap(place(base + "/gap.dat")) != 0;
         }},
        {"stiffness matrix",
         {"nets/nyComplianceMatrices.cpp:readStiffnessFile"},
         [](const QString& base, const Place& place) {
             nyDenseMatrix* matrix = nullptr;
             int mark = 0;
             // Refused means the cannot-read code, and no matrix was allocated, so nothing has to
             // be freed.
             return readStiffnessFile(place(base + "/k.txt"), false, 100, matrix, mark) ==
                        stiffnessCannotRead &&
                    !matrix;
         }},
        {"listed flexibility",
         {"nets/nyComplianceMatrices.cpp:readListedFlexibility"},
         [](const QString& base, const Place& place) {
             // Refused, the flexibility is the inverse of the stiffness block.
             nyQuadraticProblem problem;
             // One unknown with stiffness 2.0. When the listed file is refused, the flexibility
             // falls back to the inverse of the stiffness block, 1 / 2.0 = 0.5. A result of 0.5
             // shows the special file gave no values.
             problem.m_netIndex = 7;
             problem.m_blockSizes = {1};
             problem.m_blocks = {new nyDenseMatrix(1, 1)};
             problem.m_blocks[0]->at(0, 0) = 2.0;
             nyQuadraticProblem::cacheFolder(true);
             bool ok = false;
             const std::vector<nyDenseMatrix*> m =
                 netFlexibilityMatrices(problem, 0, {place(base + "/flex.bin")}, ok);
             // ok must still be true: refusing the listed file is not an error once the inverse is
             // used.
             return ok && m.size() == 1 && std::fabs(m[0]->data[0] - 0.5) < 1e-12;
         }},
        {"cached flexibility",
         {"nets/nyComplianceMatrices.cpp:readCachedFlexibility"},
         [](const QString&, const Place& place) {
             nyQuadraticProblem problem;
             // Net 8 gives this case a cache path of its own. The stiffness is 4.0, so the
             // computed flexibility is 1 / 4.0 = 0.25, while anything read from the special cache
             // file would differ.
             problem.m_netIndex = 8;
             problem.m_blockSizes = {1};
             problem.m_blocks = {new nyDenseMatrix(1, 1)};
             problem.m_blocks[0]->at(0, 0) = 4.0;
             nyQuadraticProblem::cacheFolder(true);
             // The special file is made at the exact path the cache lookup for net 8 uses. The
             // list of listed files is left empty, so the cache is the only file tried.
             place(flexibilityCachePath(0, 8, false));
             bool ok = false;
             const std::vector<nyDenseMatrix*> m = netFlexibilityMatrices(problem, 0, {}, ok);
             return ok && m.size() == 1 && std::fabs(m[0]->data[0] - 0.25) < 1e-12;
         }},
        {"cache stamp",
         {"nets/nyComplianceMatrices.cpp:discardStaleCaches"},
         [](const QString&, const Place& place) {
             nyQuadraticProblem::cacheFolder(true);
             place(cacheStampPath(9, false));
             // A false return is what this case counts as the refused stamp.
             return !discardStaleCaches(9, false, 1, "stamp");
         }},
        {"gravity matrix",
         {"nets/nyGravityForces.cpp:nyCalcNet::readGravityMatrices"},
         [net](const QString& base, const Place& place) {
             QString failed;
             const QString path = place(base + "/GravMatrSkin_0.bnr");
             // Refused means a return of 1 with the failing path reported back.
             return net->readGravityMatrices(0, 1, {path}, &failed) == 1 && failed == path;
         }},
        {"gravity load",
         {"nets/nyGravityForces.cpp:nyNetModel::readGravityFile"},
         [&scene](const QString& base, const Place& place) {
             // A refused load gives the zero vector.
             return lengthSquared(scene.loadGravityFile(place(base + "/gravity.dat"))) == 0.0f;
         }},
        {"gravity load copied by Save As",
         {"scene/nyNetSceneSave.cpp:gravityMatrixNames"},
         [](const QString& base, const Place& place) {
             // A scene made only to copy from, with one stage naming a special gravity load file.
             // A special source is passed over: nothing is reported as failed and nothing appears
             // in the copy folder.
             nyNetScene copied(nullptr);
             copied.m_project.fixtureInstalled = base + "/project/p_fixinst.dat";
             nyOperationStage* stage = new nyOperationStage;
             stage->setGravityLoadFile(place(base + "/project/gravity.dat"));
             copied.m_stages << stage;
             const QString failed = copied.copyGravityLoadFiles(base + "/copy/");
             return failed.isEmpty() && !QFileInfo::exists(base + "/copy/gravity.dat");
         }},
        {"monitor file",
         {"nets/nyMonitorPointFile.cpp:readMonitorPointFile",
          "nets/nyMonitorPointFile.cpp:readTextFile"},
         [](const QString& base, const Place& place) {
             nyMonitorPointList points;
             // This case reaches both readMonitorPointFile and its helper readTextFile, so it
             // covers two keys of the scan. Refused means a return of 1 with no points.
             const int read = readMonitorPointFile(points, 0, {place(base + "/monitor.dat")});
             return read == 1 && points.isEmpty();
         }},
        // Gap files.
        {"gap file",
         {"gaps/nyGapFiles.cpp:nyNetModel::readGapBin"},
         [&scene](const QString& base, const Place& place) {
             // An empty result is the refusal.
             return scene.readGapBin(place(base + "/g.bin")).isEmpty();
         }},
        {"statistic gap file",
         {"gaps/nyGapFiles.cpp:nyNetModel::loadStatisticFromBin"},
         [&scene](const QString& base, const Place& place) {
             return !scene.loadStatisticFromBin(place(base + "/g.bin"));
         }},
        {"stencil file",
         {"gaps/nyStencilFile.cpp:loadInitGapStencil"},
         [](const QString& base, const Place& place) {
             // The callback deletes each stencil that is handed over, so a partly read file leaks
             // nothing. The not-opened code is the refusal.
             return loadInitGapStencil(
                        place(base + "/stencil.bin"), [](nyGapStencil* s) { delete s; },
                        nullptr) == nyStencilFileNotOpened;
         }},
        {"best-fit gap file",
         {"gaps/nyBestFitText.cpp:nyBestFitText::load"},
         [&scene](const QString& base, const Place& place) {
             return scene.readBestFitGapFile(place(base + "/bestfit.txt")) != 0;
         }},
        {"measured gaps",
         {"gaps/nyNetSceneMeasuredGaps.cpp:readDataLines"},
         [&scene](const QString& base, const Place& place) {
             // A return of 1 is the refusal.
             return scene.readStgData(place(base + "/stg.txt"), {}, 0, 0) == 1;
         }},
        {"initial gap to rewrite",
         {"gaps/nyNetSceneInitialGapFiles.cpp:nyNetScene::saveInitialGapFiles"},
         [&scene](const QString& base, const Place& place) {
             // The source is read only for a net that read no initial-gap text at opening.
             scene.m_multinet->m_baseNet->m_initialGapText = QByteArray();
             // Every net's cached text is cleared, so the rewrite has to open the source file
             // itself.
             for (nyCalcNet* other : scene.m_multinet->m_nets)
                 other->m_initialGapText = QByteArray();
             scene.m_project.initialGaps = QStringList{place(base + "/gap.dat")};
             // The output folder exists and is empty beforehand. A refused source must leave it
             // empty, and the call must return false.
             QDir().mkpath(base + "/out");
             return !scene.saveInitialGapFiles(base + "/out/", QString()) &&
                    QDir(base + "/out").isEmpty();
         }},
        // Fasteners and holes.
        {"fastening sequence",
         {"scene/nyNetSceneFastening.cpp:nyNetScene::loadFasteningSequence"},
         [&scene](const QString& base, const Place& place) {
             return !scene.loadFasteningSequence(place(base + "/sequence.txt"));
         }},
        {"fastening command",
         {"scene/nyFasteningCommand.cpp:runFasteningCommandFiles"},
         [&scene](const QString& base, const Place& place) {
             // No command run is the refusal.
             return runFasteningCommandFiles(&scene, {place(base + "/command.txt")}) == 0;
         }},
        {"tangential gaps",
         {"scene/nyHoleFiles.cpp:readTangentialGapFile"},
         [](const QString& base, const Place& place) {
             // A negative count is the refusal.
             return readTangentialGapFile(place(base + "/tang.txt")) < 0;
         }},
        {"force rows",
         {"app/nyWinMainForcesRows.cpp:readForceFileFields"},
         [](const QString& base, const Place& place) {
             QVector<QStringList> lines;
             // Refused means a false return with nothing appended.
             return !readForceFileFields(place(base + "/forces.txt"), lines) && lines.isEmpty();
         }},
        {"text file read whole",
         {"core/nyTextFile.cpp:readTextFileBytes"},
         [](const QString& base, const Place& place) {
             QByteArray bytes;
             // Refused means the cannot-open code and no bytes.
             return readTextFileBytes(place(base + "/text.txt"), bytes) ==
                        nyTextRead::CannotOpen &&
                    bytes.isEmpty();
         }},
        {"text file lines",
         {"core/nyTextFile.cpp:readTextFileLines"},
         [](const QString& base, const Place& place) {
             QStringList lines;
             // Refused means the cannot-open code and no lines.
             return readTextFileLines(place(base + "/text.txt"), lines) ==
                        nyTextRead::CannotOpen &&
                    lines.isEmpty();
         }},
        {"file read whole",
         {"core/nyTextFile.cpp:readRegularFileBytes"},
         [](const QString& base, const Place& place) {
             QByteArray bytes;
             // Refused means a false return and no bytes.
             return !readRegularFileBytes(place(base + "/points.xyz"), bytes) && bytes.isEmpty();
         }},
        // Arrangement and verification.
        {"verification curve",
         {"arrange/nyVerificationCurve.cpp:readVerificationCurveTable"},
         [](const QString& base, const Place& place) {
             nyVerificationCurve curve;
             curve.m_file = place(base + "/results_data.txt");
             // The curve's file is set before the read, because the reader takes only the curve.
             return !readVerificationCurveTable(curve);
         }},
        {"slaves list",
         {"arrange/nyVerifyArrangementSlaves.cpp:readSlavesListFile"},
         [](const QString& base, const Place& place) {
             // The reader is given only the folder and opens __slavesList.txt in it by that fixed
             // name. So the path place returns is not used.
             place(base + "/__slavesList.txt");
             QStringList lines;
             bool removeAll = false;
             return !readSlavesListFile(base, lines, removeAll) && lines.isEmpty();
         }},
        {"installation order",
         {"arrange/nyVerifyArrangementSlaves.cpp:readInstallationOrder"},
         [](const QString& base, const Place& place) {
             QVector<int> holes;
             return !readInstallationOrder(place(base + "/order.txt"), holes) && holes.isEmpty();
         }},
        {"verification settings",
         {"arrange/nyVerifySettings.cpp:readSettingsLines"},
         [&scene](const QString&, const Place& place) {
             // Both settings files are made special in the batch test folder. A refusal leaves no
             // trial points and trial nodes switched off.
             place(batchTestFolder() + "boundsVerifyGap.txt");
             place(batchTestFolder() + "trialPointsVerifyGap.txt");
             readVerifyGapSettings(&scene);
             return scene.m_trialPoints.isEmpty() && !scene.m_useTrialNodes;
         }},
        {"force information",
         {"ui/nyWinDialogPlot.cpp:readForceInfoBlocks"},
         [&scene](const QString& base, const Place& place) {
             place(base + "/gaps_TEST/_forces_INFO.txt");
             nyWinDialogPlot dialog(&scene, nullptr);
             // Plot type 2 is the one that lists force-information cases. A case in the box would
             // mean the special file was taken as readable.
             dialog.plotTypeBox()->setCurrentIndex(2);
             // The folder's listing passes over a FIFO; the others are listed and not read.
             if (dialog.caseBox()->count() != 0)
                 return false;
             // Updating with no case selected must draw nothing.
             QTest::mouseClick(dialog.updateButton(), Qt::LeftButton);
             return dialog.plot()->plottableCount() == 0;
         }},
        // Solver files.
        {"dense matrix",
         {"solvers/nyDenseMatrix.cpp:nyDenseMatrix::load"},
         [](const QString& base, const Place& place) {
             nyDenseMatrix m;
             // A false load is the refusal.
             return !m.load(place(base + "/m.bin"));
         }},
        {"matrix header",
         {"solvers/nyQuadraticProblem.cpp:readMatrixHeader"},
         [](const QString& base, const Place& place) {
             // The factor files of the solver's warm start.
             nyQuadraticProblem problem;
             // Only the first factor file is special; the other three are not made. A refusal at
             // the first file is enough for a false result.
             problem.m_size = 1;
             return !problem.loadCurrentState(place(base + "/chol.bin"), base + "/ichol.bin",
                                              base + "/index.bin", base + "/values.bin");
         }},
        {"active set",
         {"solvers/nyQuadraticProblem.cpp:readWhole"},
         [](const QString& base, const Place& place) {
             // Factor files that fit a problem of one unknown, then the active set files.
             nyQuadraticProblem problem;
             // Two regular factor files are written that fit a problem of one unknown. The load
             // gets past them and reaches the two active-set files, which place makes special.
             // place runs for both arguments before the call.
             problem.m_size = 1;
             const bool written = writeFile(base + "/chol.bin", binary({1, -1}, {1.0, 0.0})) &&
                                  writeFile(base + "/ichol.bin", binary({1, 1}, {1.0}));
             return written && !problem.loadCurrentState(base + "/chol.bin",
                                                         base + "/ichol.bin",
                                                         place(base + "/index.bin"),
                                                         place(base + "/values.bin"));
         }},
        {"factor of the preconditioner",
         {"solvers/nyCholFullPreconditioner.cpp:nyCholFullPreconditioner::setup"},
         [](const QString& base, const Place& place) {
             // The factor path is given at construction and read by setup.
             nyCholFullPreconditioner preconditioner(1, 0, nullptr, place(base + "/chol.bin"));
             return !preconditioner.setup(nyCholFullPreconditioner::CHOL_FULL);
         }},
        // Finite-element files.
        {"BDF model",
         {"fem/model/nyBdfModel.cpp:readFilePass"},
         [](const QString& base, const Place& place) {
             nyBdfModel model;
             // A false load is the refusal.
             return !model.load(place(base + "/model.bdf"));
         }},
        {"BDF to merge",
         {"fem/export/nyBdfMerge.cpp:writeBdfMerge"},
         [](const QString& base, const Place& place) {
             // Refused means a false return and no output file, so a merge never starts from a
             // special input.
             return !writeBdfMerge(place(base + "/in.bdf"), base + "/out.bdf",
                                   nyBdfMergeKind::ContactForces, QByteArray("$ cards\r\n")) &&
                    !QFile::exists(base + "/out.bdf");
         }},
        {"coupling keys",
         {"fem/nyCfemCoupling.cpp:nyNetScene::readCfem"},
         [&scene](const QString& base, const Place& place) {
             // The coupling key file itself is special. A return of -2 is the refusal.
             place(base + "/cfem/cfem.dat");
             return scene.readCfem(base) == -2;
         }},
        {"coupling points",
         {"fem/nyCfemCoupling.cpp:nyNetScene::readCfem"},
         [&scene](const QString& base, const Place& place) {
             // A regular key file names points.xyz, which is special. If writing the key file
             // fails, the case returns false, so it is counted as not refused.
             if (!writeFile(base + "/cfem/cfem.dat", "POINTS = points.xyz\r\nOUT = out.dat\r\n"))
                 return false;
             place(base + "/cfem/points.xyz");
             scene.readCfem(base);
             // Refused means the projector exists but holds no points.
             return scene.m_pointProjector && scene.m_pointProjector->m_points.isEmpty();
         }},
        {"solver printout",
         {"fem/nyCfemCoupling.cpp:nyNetScene::readCfemResults"},
         [&scene](const QString& base, const Place& place) {
             QVector<nyV3d> translations, rotations;
             // A return of 104 is the refusal.
             return scene.readCfemResults(place(base + "/out.f06"), translations, rotations) ==
                    104;
         }},
        // Files the program copies or keeps.
        {"save journal",
         {"core/nyFileTransaction.cpp:readJournal"},
         [](const QString& base, const Place& place) {
             const QString project = base + "/p.nyr";
             // The special file sits at the journal path of a project that is not there. Recovery
             // must report Failed instead of reading it.
             place(nyFileTransaction::journalPath(project));
             return nyFileTransaction::recoverLocked(project) ==
                    nyFileTransaction::Recovery::Failed;
         }},
        {"script tab",
         {"ui/nyDialogScript.cpp:nyDialogScript::onButtonOpen"},
         [this](const QString& base, const Place& place) {
             nyDialogScript scriptTab;
             // The scripted dialogs answer the open-file dialog with the special path, which is
             // why this case captures the fixture.
             m_dialogs.answer(place(base + "/script.js"));
             scriptTab.onButtonOpen();
             // Refused means the tab shows no lines and lists nothing.
             return scriptTab.lines().isEmpty() && scriptTab.m_listScript->count() == 0;
         }},
    };
}

// Checks the table against the scan in both directions. Every table key and left-out key must
// still be a reader. No reader may be both tested and left out. Every scanned reader must be one
// or the other.
TEST_F(SpecialFileReaders, EveryReaderOfTheProgramIsInTheTable)
{
    const QSet<QString> readers = programReaders();
    // The scan finds the readers: a table checked against no list would hold for nothing.
    ASSERT_GT(readers.size(), 30);
    QSet<QString> covered;
    for (const ReaderCase& c : cases()) {
        for (const QString& key : c.keys) {
            // A case for a reader that is gone would test nothing of the program.
            EXPECT_TRUE(readers.contains(key)) << c.reader << ": " << qPrintable(key);
            covered.insert(key);
        }
    }
    for (auto left = kReadersLeftOut.cbegin(); left != kReadersLeftOut.cend(); ++left) {
        EXPECT_TRUE(readers.contains(left.key())) << qPrintable(left.key()) << " is gone";
        // A reader both left out and tested would hide which of the two holds.
        EXPECT_FALSE(covered.contains(left.key())) << qPrintable(left.key());
        covered.insert(left.key());
    }
    // A new reader that is in neither list fails here.
    for (const QString& reader : readers)
        EXPECT_TRUE(covered.contains(reader))
            << qPrintable(reader) << " opens files but is neither in the table nor left out";
}

// Runs every case three times: with a FIFO, a folder and a link to /dev/zero.
TEST_F(SpecialFileReaders, FifosFoldersAndDevicesAreRefusedAtOnce)
{
    enum Kind { FIFO, FOLDER, ZERO };
    const char* kindNames[] = {"fifo", "folder", "zero"};
    const std::vector<ReaderCase> all = cases();
    for (const Kind kind : {FIFO, FOLDER, ZERO}) {
        // place runs only inside the child. Any failure to make the file ends the child with
        // status 3. That is neither 0 nor 1, so it fails the check below with the "waited or grew"
        // message.
        const Place place = [kind](const QString& path) {
            QDir().mkpath(QFileInfo(path).path());
            const QByteArray name = QFile::encodeName(path);
            bool made = false;
            // A FIFO with no writer. An open for reading would block there, which the alarm ends.
            if (kind == FIFO)
                made = ::mkfifo(name.constData(), 0600) == 0;
            else if (kind == FOLDER)
                made = QDir().mkdir(path);
            else
                made = QFile::link(QStringLiteral("/dev/zero"), path);
            // _exit leaves the child without running the parent's exit handlers or test teardown.
            if (!made)
                ::_exit(3);
            return path;
        };
        for (size_t i = 0; i < all.size(); ++i) {
            const ReaderCase& c = all[i];
            // One folder per kind and case index, for example fifo/12, so no two runs share a
            // path.
            const QString base = m_dir.file(QString("%1/%2").arg(kindNames[kind]).arg(i));
            ASSERT_TRUE(QDir().mkpath(base));
            // The child runs under a 1 << 30 = 1073741824 byte limit and a ten-second alarm. Its
            // result is 1 when refused and 0 when read. Any other value, such as an alarm or
            // memory kill, counts as waited or grew.
            const int result = runWithMemoryLimit(qint64(1) << 30, [&] {
                ::alarm(10);
                // The parent's OpenMP threads are not in the child: a parallel loop there would
                // wait for them.
                omp_set_num_threads(1);
                // Files the services write during the case go into that case's own folder.
                m_services.m_dataPath = base;
                return c.refuses(base, place) ? 1 : 0;
            });
            // Only a 1 passes. The message tells a reader that took the file apart from one that
            // waited, grew or ended otherwise.
            EXPECT_EQ(result, 1) << c.reader << ", " << kindNames[kind]
                                 << (result == 0 ? ": read as a file" : ": waited or grew");
        }
    }
}
