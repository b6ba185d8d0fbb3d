// libFuzzer targets for the program's file readers: every target writes the input to a file in a
// temporary folder and hands it to one reader of a fresh model, which must answer with a result
// code, never a crash, an overflow or an out-of-range access (the build adds AddressSanitizer
// and UndefinedBehaviorSanitizer). The reader is chosen at build time by NYRO_FUZZ_READER; see
// fuzz/CMakeLists.txt for the list and the README there for running them.

#include "core/nyAppLog.h"
#include "core/nyDialogs.h"
#include "core/nyStlMesh.h"
#include "fem/bdf/nyBdfReader.h"
#include "fem/model/nyBdfModel.h"
#include "gaps/nyGapStencil.h"
#include "gaps/nyStencilFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMonitorPointFile.h"
#include "nets/nyMultinet.h"
#include "scene/nyFasteningCommand.h"
#include "scene/nyFixtureLibrary.h"
#include "scene/nyFixtureList.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyThroughConnectionTerm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#ifndef NYRO_FUZZ_READER
#error "NYRO_FUZZ_READER names the reader of this target"
#endif

namespace {

// Answers every message box with Cancel and every other dialog as cancelled, so that nothing
// blocks and no reader goes on after a question.
class nyQuietDialogs : public nyDialogProvider
{
public:
    QMessageBox::StandardButton message(QMessageBox::Icon, QWidget*, const QString&, const QString&,
                                        QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton) override
    {
        return QMessageBox::Cancel;
    }
    int messageWithButtons(QMessageBox::Icon, QWidget*, const QString&, const QString&,
                           const QStringList&, int, int escapeIndex) override
    {
        return escapeIndex;
    }
};

// The process-wide set-up: a Qt application on the offscreen platform (the scene makes its
// labels), the quiet dialogs and a folder for the input file and the log.
struct nyFuzzWorld
{
    nyFuzzWorld()
    {
        static int argc = 1;
        static char name[] = "nyro_fuzz";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // A test that runs the target in its own process has its application already.
        if (!QCoreApplication::instance())
            app = std::make_unique<QApplication>(argc, argv);
        nyDialogs::install(&dialogs);
        nyAppLog::setFileName(dir.filePath("fuzz.log"));
        // The current folder is kept: libFuzzer reads the corpus folders of its command line,
        // given relative to it, after the first input has run. The bulk-data targets write
        // their recognised-records log into the temporary folder instead.
    }

    // Writes the input as a file of that name and returns its path.
    QString input(const uint8_t* data, size_t size, const char* name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(reinterpret_cast<const char*>(data), qint64(size));
        // The log would grow with every run.
        QFile::remove(dir.filePath("fuzz.log"));
        return path;
    }

    std::unique_ptr<QApplication> app;
    nyQuietDialogs dialogs;
    QTemporaryDir dir;
};

nyFuzzWorld& world()
{
    static nyFuzzWorld w;
    return w;
}

// A scene of three parts with a base net of one node per part, a current stage and best-fit
// points, so that the readers that need a model find one.
struct nyFuzzScene
{
    nyFuzzScene()
    {
        scene.m_project.partCount = 3;
        scene.m_multinet = new nyMultinet(&scene);
        net = new nyCalcNet;
        net->m_scene = &scene;
        net->m_index = 0;
        net->m_active = true;
        scene.m_multinet->m_baseNet = net;
        for (int part = 0; part < 3; ++part) {
            nyNetNode n;
            n.m_part = part;
            n.m_id = 10 + part;
            n.m_normal = nyV3d{0, 0, 1};
            net->appendNode(scene.m_netNodes.append(n));
        }
        scene.m_stages.append(new nyOperationStage);
        scene.m_currentStage = 0;
        scene.m_bestFitPoints.resize(4);
    }

    nyNetScene scene{nullptr};
    nyCalcNet* net = nullptr;
};

void runReader(const uint8_t* data, size_t size)
{
    nyFuzzWorld& w = world();
    const std::string reader = NYRO_FUZZ_READER;
    nyFuzzScene s;
    if (reader == "stl_text") {
        nyStlMesh mesh;
        mesh.readAscii(w.input(data, size, "mesh_text.stl"));
    } else if (reader == "stl_binary") {
        nyStlMesh mesh;
        mesh.readBinary(w.input(data, size, "mesh.stl"));
    } else if (reader == "project") {
        s.scene.readProjectFile(w.input(data, size, "project.nyr"));
    } else if (reader == "fastening_map") {
        s.scene.loadFasteningMap(w.input(data, size, "map.dat"), 3, 1);
    } else if (reader == "links") {
        s.scene.loadFastenerHoleLinks(w.input(data, size, "links.dat"));
    } else if (reader == "stages") {
        qDeleteAll(s.scene.m_stages);
        s.scene.m_stages.clear();
        s.scene.m_currentStage = -1;
        s.scene.loadStages(w.input(data, size, "stages.bin"));
    } else if (reader == "installed_fixtures") {
        s.scene.loadInstalledFixtures(w.input(data, size, "fixinst.dat"));
    } else if (reader == "fixture_list") {
        QList<nyThroughConnectionTerm*> terms;
        readFixtureListFile(w.input(data, size, "fixtures.dat"), terms);
        qDeleteAll(terms);
    } else if (reader == "fixture_library") {
        nyFixtureLibrary library;
        library.load(w.input(data, size, "fixlib.dat"));
    } else if (reader == "fastening_sequence") {
        s.scene.loadFasteningSequence(w.input(data, size, "sequence.txt"));
    } else if (reader == "fastening_command") {
        nyFasteningCommand command;
        parseFasteningCommand(QByteArray(reinterpret_cast<const char*>(data), int(size)), s.scene,
                              command);
    } else if (reader == "net_structure") {
        s.net->readStructure(w.input(data, size, "net0.txt"), 1);
    } else if (reader == "initial_gap") {
        s.net->readInitialGap(w.input(data, size, "gap0.txt"));
    } else if (reader == "monitor_text") {
        nyMonitorPointList points;
        readMonitorPointFile(points, 0, {w.input(data, size, "monitor.txt")});
        deleteMonitorPoints(points);
    } else if (reader == "monitor_binary") {
        nyMonitorPointList points;
        readMonitorPointFile(points, 0, {w.input(data, size, "monitor.bnr")});
        deleteMonitorPoints(points);
    } else if (reader == "gravity_load") {
        s.scene.loadGravityFile(w.input(data, size, "gravity.txt"));
    } else if (reader == "gravity_matrix") {
        s.net->readGravityMatrices(0, 1, {w.input(data, size, "Grav_0.bnr")});
    } else if (reader == "gap_binary") {
        s.scene.readGapBin(w.input(data, size, "gaps.bin"));
    } else if (reader == "best_fit") {
        s.scene.readBestFitGapFile(w.input(data, size, "gaps.bfg"));
    } else if (reader == "best_fit_values") {
        s.scene.readBestFitGapValues(w.input(data, size, "values.bfg"));
    } else if (reader == "best_fit_pattern") {
        s.scene.readBestFitPattern(w.input(data, size, "pattern.txt"));
    } else if (reader == "stencil_text") {
        s.scene.readGapStencil(w.input(data, size, "stencil.stg"));
    } else if (reader == "bdf_reader") {
        // The reader alone, on the bytes as one file, then what a load does after the last
        // file: distribution, renumbering, part groups and the logs.
        nyBdfReader bdf;
        bdf.appendFileName(w.input(data, size, "deck.bdf"));
        if (bdf.readFile(QByteArray(reinterpret_cast<const char*>(data), int(size))) &&
            bdf.renumber()) {
            bdf.createPartGroups();
            bdf.writeRecognizedLog(w.dir.filePath(QStringLiteral("Recognized_BDF.log")));
            bdf.writeUnrecognizedLog();
        }
    } else if (reader == "bdf_model") {
        // The whole load with its INCLUDE files (the input may name itself) and its six stages.
        nyBdfModel model;
        model.setRecognizedLogName(w.dir.filePath(QStringLiteral("Recognized_BDF.log")));
        model.load(w.input(data, size, "deck.bdf"));
    } else if (reader == "stencil_binary") {
        loadInitGapStencil(
            w.input(data, size, "stencil.bin"), [](nyGapStencil* stencil) { delete stencil; },
            nullptr);
    }
}

} // namespace

#ifndef NYRO_FUZZ_EMBEDDED
// Qt's platform plugin and screens stay allocated until the process ends, as in the tests;
// leaks in our own code are still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt5Core\n"
           "leak:libQt5Gui\n"
           "leak:libQt5Widgets\n"
           "leak:libqoffscreen\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    runReader(data, size);
    return 0;
}
#endif
