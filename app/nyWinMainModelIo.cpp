// The main window's fastening-file, model import and model export actions. The reading and
// writing is done by the scene and the finite-element exchange; the slots ask for the files,
// keep the start folders and show the outcome.

#include "app/nyWinMain.h"

#include "app/nyWinProgress.h"
#include "arrange/nyToolRunSnapshot.h"
#include "commands/nyUndoStageCommands.h"
#include "core/nyAtomicFile.h"
#include "core/nyDialogs.h"
#include "core/nyErrorTexts.h"
#include "fem/export/nyBdfMerge.h"
#include "fem/model/nyBdfModel.h"
#include "fem/nyFemViewReportSink.h"
#include "fem/nyPointProjector.h"
#include "scene/nyFasteningCommand.h"
#include "scene/nyFasteningTable.h"
#include "scene/nyHoleFiles.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include <functional>

namespace {

// Everything before the last "/" of a chosen file name.
QString folderOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// The contact-zone table's name: ".jac" appended unless the name already ends in "jac".
QString contactZoneName(const QString& path)
{
    return path.right(3).compare(QLatin1String("jac"), Qt::CaseInsensitive) == 0
               ? path
               : path + QStringLiteral(".jac");
}

} // namespace

void nyWinMain::onActionLoadFastenings()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    const QString path =
        nyDialogs::getOpenFileName(this, QStringLiteral("Load fastenings"), dataPath(),
                                   QStringLiteral("fixture format(*.dat *.slv);;All Files (*)"));
    repaintNow(this);
    if (path.isEmpty())
        return;
    // The fixtures the file brings are one undo step, with the script lines that replay it.
    nyToolRunSnapshot run(scene);
    loadFasteningsFile(scene, path);
    run.commit(QStringLiteral("Load fastenings"));
}

void nyWinMain::onActionRunFastCommand()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    const QStringList paths = nyDialogs::getOpenFileNames(
        this, QStringLiteral("Open files with commands"), dataPath(),
        QStringLiteral("command format(*.dat);;All Files (*)"));
    repaintNow(this);
    // What the files install or ream, together one undo step with its script lines.
    nyToolRunSnapshot run(scene);
    runFasteningCommandFiles(scene, paths);
    run.commit(QStringLiteral("Run fastening command"));
}

void nyWinMain::onActionSaveFastInExcel()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    const QString path = nyDialogs::getSaveFileName(
        this, QStringLiteral("Save export file as ..."), dataPath(),
        QStringLiteral("Excel (*.csv);;Text file (*.txt);;All Files (*)"));
    repaintNow(this);
    if (!path.isEmpty() && !writeFasteningTable(*scene, path))
        nyDialogs::cannotWrite(this, QStringLiteral("Export fast data in Excel"), path);
}

void nyWinMain::onActionLoadGrid()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    const QString path = scene->pathInProjectFolder(nyDialogs::getOpenFileName(
        this, QStringLiteral("Load Grid"), QString(), QStringLiteral("(*.dat);;All Files (*)")));
    repaintNow(this);
    if (path.isEmpty())
        return;
    if (scene->readCoordinateGrid(path) != 0)
        nyDialogs::warning(this, QStringLiteral("Can't load coordinate grid"),
                           QStringLiteral("Error while reading ") + path);
    // Kept even when reading failed, so that the saved project names the grid the user chose.
    scene->m_project.coordinateGrid = path;
}

void nyWinMain::onActionGravityLoad()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    // A relative answer is a file of the project's folder, where the dialog starts.
    const QString path = scene->pathInProjectFolder(nyDialogs::getOpenFileName(
        this, QStringLiteral("Open file list for gravity load "), dataPath(),
        QStringLiteral("Model Files (*.dat);;All Files (*)")));
    repaintNow(this);
    if (path.isEmpty())
        return;
    // Read whole to check it, changing nothing: the undo step gives the stage its load, and
    // the nets take the current stage's load when a solve needs it.
    nyV3d gravity;
    const bool read = scene->readGravityFile(path, gravity);
    nyOperationStage* stage = scene->m_stages.value(scene->m_currentStage, nullptr);
    if (read && lengthSquared(gravity) > 0.0f && stage) {
        // One undo step with its script line, so that Undo and the log give the load back.
        m_undoStack->push(new nyCommandStageGravity(path, gravity));
    } else {
        nyDialogs::information(this, QStringLiteral("Read gravityfile"),
                               QStringLiteral("Error: gravity couldn't be uploaded"));
    }
}

void nyWinMain::onActionReadTangGap()
{
    if (!nyWinWork::scene())
        return;
    const QString path = nyDialogs::getOpenFileName(
        this, QStringLiteral("Open file with hole shifts..."), dataPath(),
        QStringLiteral("Text files (*.txt *.dat);;All Files (*)"));
    repaintNow(this);
    if (path.isEmpty())
        return;
    if (readTangentialGapFile(path) < 0)
        nyDialogs::warning(this, QStringLiteral("Load tangential gaps from file"),
                           QStringLiteral("Can't read gaps from this file"));
}

void nyWinMain::onActionExportNet()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    const QString path =
        nyDialogs::getSaveFileName(this, QStringLiteral("Export net..."), m_exportFolder,
                                   QStringLiteral("CalcNet Files (*.net);;All Files (*)"));
    repaintNow(this);
    if (path.isEmpty())
        return;
    m_exportFolder = folderOf(path);
    // The export stops at the first file it cannot write; the user must know the set is short.
    if (!scene->exportNets(path))
        nyDialogs::cannotWrite(this, QStringLiteral("Export net"), currentFileName);
}

void nyWinMain::onActionExportContact()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    const QString chosen =
        nyDialogs::getSaveFileName(this, QStringLiteral("Export contact zone..."), m_exportFolder,
                                   QStringLiteral("CalcNet Files (*.jac);;All Files (*)"));
    repaintNow(this);
    if (chosen.isEmpty())
        return;
    const QString path = contactZoneName(chosen);
    // Additional point ids the companion cannot use refuse the export before either file is
    // written, so that no table stands without its companion.
    const QString refusal = scene->contactCompanionRefusal();
    if (!refusal.isEmpty()) {
        nyDialogs::warning(this, QStringLiteral("Export contact zone"), refusal);
        return;
    }
    // The companion takes the table's name with its extension replaced by ".ntc". A table that
    // cannot be written gets no new companion, so the two files on disk stay a pair.
    if (!scene->exportContactZone(path) || !scene->exportContactCompanionFile(path))
        nyDialogs::warning(this, QStringLiteral("Export contact zone"),
                           QStringLiteral("Can't write ") + currentFileName);
}

void nyWinMain::onActionExportHoleInd()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    const QString path =
        nyDialogs::getSaveFileName(this, QStringLiteral("Save file with ids"), QString(),
                                   QStringLiteral("Model Files (*.txt);;All Files (*)"));
    repaintNow(this);
    if (!path.isEmpty() && !writeFileAtomically(path, holeNodeIdText(*scene)))
        nyDialogs::cannotWrite(this, QStringLiteral("Export node indices for holes"), path);
}

namespace {

// Loads the deck the user chose into a new model; on success a projector holding it replaces
// the scene's. False (after the "Read bdf file" box) when the deck cannot be loaded; the
// scene's projector then keeps no model, so that a deck never takes another model's MPC sets.
bool loadMergeModel(nyWinMain* window, nyNetScene* scene, const QString& path)
{
    auto* sink = new nyFemViewReportSink(window->view());
    auto* model = new nyBdfModel(sink);
    if (model->load(path)) {
        delete scene->m_pointProjector;
        scene->m_pointProjector = new nyPointProjector(model, sink);
        return true;
    }
    // The reader's reason (the card or line it refused) is what the user must mend.
    const QString reason = model->errorText().trimmed();
    delete model;
    delete sink;
    if (scene->m_pointProjector)
        scene->m_pointProjector->setModel(nullptr);
    nyDialogs::information(window, QStringLiteral("Read bdf file"),
                           QStringLiteral("File can't be read") +
                               (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason));
    return false;
}

// Asks for a model deck starting in deckFolder (which then becomes the deck's folder), loads
// it as the scene's merge model and writes the deck's merge copy of kind with the cards made
// from the scene; doneText is shown once the copy is written. Without a model both merges stop
// after "File can't be read": a copy of a deck that cannot be read is no result, whatever
// cards it would get. Cards that cannot be made, or a copy that cannot be written, are
// reported instead of the success.
void mergeIntoChosenDeck(nyWinMain* window, nyNetScene* scene, QString& deckFolder,
                         nyBdfMergeKind kind,
                         const std::function<bool(const nyNetScene&, const QString& input,
                                                  const QString& output)>& merge,
                         const QString& doneText)
{
    const QString path =
        nyDialogs::getOpenFileName(window, QStringLiteral("Open bdf file"), deckFolder,
                                   QStringLiteral("Model Files (*.bdf);;All Files (*)"));
    repaintNow(window);
    if (path.isEmpty())
        return;
    deckFolder = folderOf(path);
    if (!loadMergeModel(window, scene, path))
        return;
    const QString output = bdfMergeFileName(path, kind);
    if (!merge(*scene, path, output)) {
        // A deck refused before writing (a constraint id that does not fit, no force to write)
        // is named as such, not as a write.
        const QString refusal = scene->contactDeckRefusal();
        if (!refusal.isEmpty())
            nyDialogs::warning(window, QStringLiteral("merge BDF"), refusal);
        else
            nyDialogs::cannotWrite(window, QStringLiteral("merge BDF"), output);
        return;
    }
    nyDialogs::information(window, QStringLiteral("merge BDF"), doneText);
}

} // namespace

void nyWinMain::onActionContactForces()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    mergeIntoChosenDeck(this, scene, m_bdfFolder, nyBdfMergeKind::ContactForces,
                        writeContactForceMerge,
                        QStringLiteral("Forces for contact nodes are added to BDF file"));
}

void nyWinMain::onActionContactBDF()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    mergeIntoChosenDeck(this, scene, m_bdfFolder, nyBdfMergeKind::ContactConstraints,
                        writeContactConstraintMerge,
                        QStringLiteral("MPC for contact nodes are added to BDF file"));
}
