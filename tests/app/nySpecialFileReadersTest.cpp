// The readers of the files that a project names or that the user opens take only regular
// files: a FIFO without a writer would hold them at the open for ever, and a device such as
// /dev/zero would feed them without end. Each reader runs in a child process with an alarm, so
// that a reader that waits or keeps growing ends the child instead of the test run.

#include "gaps/nyGapField.h"
#include "gaps/nyGapStencil.h"
#include "gaps/nyStencilFile.h"
#include "nets/nyComplianceMatrices.h"
#include "nets/nyMonitorPointFile.h"
#include "scene/nyGlStl.h"
#include "scene/nyNetScene.h"
#include "solvers/nyDenseMatrix.h"
#include "solvers/nyQuadraticProblem.h"
#include "ui/nyDialogScript.h"

#include "nyChildProcess.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>

namespace {

struct ReaderCase
{
    const char* reader;
    // The ending the reader needs in the file's name.
    const char* suffix;
    // Reads the file; true when the reader refused it as a file it cannot open.
    std::function<bool(const QString& path)> refuses;
};

} // namespace

TEST(SpecialFileReaders, FifosAndDevicesAreRefusedAtOnce)
{
    nyTestDir dir;
    nyRecordingServices services;
    services.m_dataPath = dir.path();
    nyScriptedDialogs dialogs;
    nyNetScene scene(nullptr);
    nyDialogScript scriptTab;

    const ReaderCase cases[] = {
        {"part mesh, ASCII", "_text.stl",
         [](const QString& path) {
             nyGlStl mesh;
             return !mesh.load(path);
         }},
        {"part mesh, binary", ".stl",
         [](const QString& path) {
             nyGlStl mesh;
             return !mesh.load(path);
         }},
        {"stiffness matrix", ".txt",
         [](const QString& path) {
             nyDenseMatrix* matrix = nullptr;
             int mark = 0;
             return readStiffnessFile(path, false, 100, matrix, mark) == stiffnessCannotRead &&
                    !matrix;
         }},
        {"listed flexibility", ".bin",
         [](const QString& path) {
             // Refused, the flexibility is the inverse of the stiffness block.
             nyQuadraticProblem problem;
             problem.m_blockSizes = {1};
             problem.m_blocks = {new nyDenseMatrix(1, 1)};
             problem.m_blocks[0]->at(0, 0) = 2.0;
             nyQuadraticProblem::cacheFolder(true);
             bool ok = false;
             const std::vector<nyDenseMatrix*> m = netFlexibilityMatrices(problem, 0, {path}, ok);
             return ok && m.size() == 1 && std::fabs(m[0]->data[0] - 0.5) < 1e-12;
         }},
        {"stages file", ".bin",
         [&scene](const QString& path) { return scene.loadStages(path) == 1; }},
        {"gap file", ".bin",
         [&scene](const QString& path) { return scene.readGapBin(path).isEmpty(); }},
        {"statistic gap file", ".bin",
         [&scene](const QString& path) { return !scene.loadStatisticFromBin(path); }},
        {"stencil file", ".bin",
         [](const QString& path) {
             return loadInitGapStencil(
                        path, [](nyGapStencil* s) { delete s; }, nullptr) == nyStencilFileNotOpened;
         }},
        {"monitor file", ".dat",
         [](const QString& path) {
             nyMonitorPointList points;
             return readMonitorPointFile(points, 0, {path}) == 1 && points.isEmpty();
         }},
        {"script tab", ".js",
         [&](const QString& path) {
             dialogs.answer(path);
             scriptTab.onButtonOpen();
             return scriptTab.lines().isEmpty() && scriptTab.m_listScript->count() == 0;
         }},
    };

    for (const ReaderCase& c : cases) {
        const QString fifo = dir.file(QStringLiteral("pipe") + c.suffix);
        const QString zero = dir.file(QStringLiteral("zero") + c.suffix);
        if (!QFile::exists(fifo)) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
        }
        for (const QString& path : {fifo, zero}) {
            const int result = runInChild([&] {
                ::alarm(5);
                return c.refuses(path) ? 1 : 0;
            });
            EXPECT_EQ(result, 1) << c.reader << ": " << qPrintable(path);
        }
    }
}
