// The main window's project life cycle (opening, the recent list, the script log's first line,
// saving and closing) and its side of a calculation (Calculate, the result display modes, the
// range edits and the colour legend).

#include "app/nyWinMain.h"
#include "core/nyNumberText.h"

#include "app/nyWinProgress.h"
#include "commands/nyScriptLiteral.h"
#include "commands/nyScriptManager.h"
#include "core/nyAppSettings.h"
#include "core/nyAtomicFile.h"
#include "core/nyDialogs.h"
#include "core/nyErrorTexts.h"
#include "core/nyRandom.h"
#include "fem/nyPointProjector.h"
#include "gaps/nyGapStencil.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyGlSphere.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProjectNames.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QSignalBlocker>
#include <QUndoStack>

#include <omp.h>

#include <cmath>

namespace {

const char* const RECENT_FILES_KEY = "kld_recentFileList5";
constexpr int RECENT_FILE_COUNT = 4;

// Codes of the opening beyond the project reader's file-error codes.
constexpr int OPEN_NO_FIXTURE_LIBRARY = 20;
constexpr int OPEN_NO_SCRIPT_LOG = 28;

// The folder the script log was to be written in, for the message when it could not be.
QString scriptLogFolder(const nyScriptLog& log)
{
    return QFileInfo(log.path()).path();
}

// Result quantities with displays of their own.
constexpr int RESULT_MEAN_FORCE = 12;
constexpr int RESULT_MAX_FORCE = 13;
constexpr int RESULT_NODE_FORCES = 14;
constexpr int RESULT_GEODESIC = 15;

// Range edits hold three decimals whenever the window writes them.
QString rangeText(float value)
{
    return QString::number(value, 'f', 3);
}

// A range edit's number; text that is not a number reads as 0.
float rangeValue(const QLineEdit* edit)
{
    return numberOrZero(edit->text());
}

// Removes the "*.txt" and "*.dat" results that earlier runs left under "calc_gap", then the
// folder when that empties it. A "calc_gap" that is a link, and entries that are links or
// folders, are left alone: the clean-up must never delete through a link.
// The file name of the scene's project path.
QString projectName(const nyNetScene* scene)
{
    const QString path = scene->projectPath();
    return path.mid(path.lastIndexOf('/') + 1);
}

void removeOldResults(const QString& dataPath)
{
    const QFileInfo folder(dataPath + "/calc_gap");
    if (folder.isSymLink() || !folder.isDir())
        return;
    const QDir dir(folder.filePath());
    const QFileInfoList entries =
        dir.entryInfoList({"*.txt", "*.dat"}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries)
        if (!entry.isSymLink() && entry.isFile())
            QFile::remove(entry.filePath());
    QDir(dataPath).rmdir("calc_gap");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Opening

int nyWinMain::openProject(const QString& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int slash = path.lastIndexOf('/');
    m_dataPath = path.left(slash);
    m_projectFileName = path.mid(slash + 1);

    // From here on the previous project is gone, whatever happens next; a failure then leaves
    // the window as closing a project does, not showing trees and actions of a deleted scene.
    nyNetScene* previous = m_view->scene();
    const bool hadProject = previous != nullptr;
    m_view->setScene(nullptr);
    delete previous;
    auto failed = [&](int code) {
        if (hadProject)
            dropProject();
        QApplication::restoreOverrideCursor();
        return code;
    };
    // A scene read only in part (no fixture library yet) must not stay: a later Save would
    // write what it did not load as empty.
    auto dropped = [&](nyNetScene* scene, int code) {
        m_view->setScene(nullptr);
        m_scriptManager->m_scene = nullptr;
        delete scene;
        return failed(code);
    };

    auto* scene = new nyNetScene(m_view);
    omp_set_num_threads(m_numThreads);
    const int code = scene->openProject(path);
    if (code != 0) {
        delete scene;
        return failed(code);
    }
    m_view->setScene(scene);
    m_scriptManager->m_scene = scene;
    if (m_startScriptLogOnOpen && startScriptLog(path) != 0)
        return dropped(scene, OPEN_NO_SCRIPT_LOG);

    // The oblique view of the whole visible scene.
    nyBoundingBox box;
    scene->visibleBoundingBox(box);
    nyGlCamera& camera = m_view->camera();
    camera.setSceneBox(box);
    const double polar = 2.0 * M_PI / 5.0, azimuth = 3.0 * M_PI / 10.0;
    camera.lookAt(
        {std::sin(azimuth) * std::sin(polar), std::cos(polar), std::cos(azimuth) * std::sin(polar)},
        {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
    camera.fitBox(camera.m_sceneBoxMin, camera.m_sceneBoxMax);

    m_toolBar->onActionSelectionMode(scene->m_selectionMode);
    // A net that cannot be calculated is named once, in the box of the files not read, not
    // in a box at each of the opening's own calculations.
    nyMultinet* multinet = scene->multinet();
    if (multinet)
        multinet->m_quietRefusals = true;
    onActionUserScale();
    m_toggleRange->setChecked(false);

    if (!scene->loadFixtureLibrary(path))
        return dropped(scene, OPEN_NO_FIXTURE_LIBRARY);

    for (const char* text :
         {"Fastening library", "Default fasteners", "Remove fastenings", "Load force results",
          "Change forces in fasteners", "Load force by diameters", "Save current fastenings",
          "Save SLV file", "Load Init gap from bin file", "Save Init gap to bin file",
          "Load Init gap from txt file", "Save Init gap to txt file",
          "Save current gap to txt file", "Save cloud of current gaps",
          "Load Init gaps based on stg points", "Compare Init gaps", "Load statistics",
          "Reset stg template", "Save stg template"})
        if (QAction* a = m_toolBar->action(text))
            a->setEnabled(true);
    scene->m_projectPath = path;
    emit newScene();
    setWindowTitle("NYRO Simulator: " + m_projectFileName);
    m_view->m_triadShown = true;
    m_view->m_triadInteractive = true;
    m_work->fillGeometryTree();
    m_work->fillInitGapTree();

    if (QFileInfo(m_dataPath + "/cfem").isDir()) {
        // Negative: every point projected, or no coupling file to read.
        const int point = scene->readCfem(m_dataPath);
        if (point >= 0 && scene->m_pointProjector)
            nyDialogs::information(this, "Read CFEM",
                                   "Point " + scene->m_pointProjector->pointName(point) +
                                       " cannot be projected");
    } else {
        m_work->hideCFEMPoints();
    }

    removeOldResults(m_dataPath);

    {
        // The combo only shows the index; the display is chosen once, below.
        const QSignalBlocker block(m_toolBar->resultTypeCombo());
        m_toolBar->resultTypeCombo()->setCurrentIndex(scene->m_resultQuantity);
    }
    onActionVisualizeDisplacementIndex(scene->m_resultQuantity);
    if (multinet)
        multinet->m_quietRefusals = false;
    clearChanges();
    QApplication::restoreOverrideCursor();
    // The files the opening went on without, with what it used instead, in one box.
    scene->reportUnreadFiles();
    scene->checkNormalOrientation();
    m_view->update();
    return 0;
}

int nyWinMain::startScriptLog(const QString& path)
{
    const int started = m_scriptLog.start(path, m_tempPath);
    if (started != 0)
        return started;
    // Relative inside the working folder, so that the log replays from there.
    QString logged = path;
    const QString current = QDir::currentPath() + "/";
    if (logged.startsWith(current))
        logged = logged.mid(current.size());
    // A folder name may hold quotes or backslashes: the path goes in as a literal, so that
    // replaying the log opens this project and runs nothing else.
    const int written = m_scriptLog.append("OpenNyr(" + scriptStringLiteral(logged) + ");");
    if (written != 0) {
        nyDialogs::critical(this, "Error writing script log", "Cannot write string in log");
        return written;
    }
    return 0;
}

void nyWinMain::clearChanges()
{
    m_undoStack->clear();
    // An empty stack left unclean by a script's changes is not cleared by clear().
    m_undoStack->setClean();
    m_savedOutsideHistory = outsideHistoryImage(m_view ? m_view->scene() : nullptr);
}

bool nyWinMain::hasUnsavedChanges() const
{
    if (!m_view || !m_view->scene() || !m_undoStack)
        return false;
    return !m_undoStack->isClean() ||
           outsideHistoryImage(m_view->scene()) != m_savedOutsideHistory;
}

QByteArray nyWinMain::outsideHistoryImage(const nyNetScene* scene)
{
    if (!scene)
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto addText = [&hash](const QString& text) {
        hash.addData(text.toUtf8());
        hash.addData("\0", 1);
    };
    const nyProjectDescription& p = scene->m_project;
    for (int i = 0; i < p.partCount && i < MAX_PARTS; ++i) {
        addText(p.partFiles[i]);
        addText(p.partNames[i]);
    }
    for (const QString& text :
         {p.coordinateGrid, p.fasteningMap, p.fixtureInstalled, p.fictitiousFixations,
          p.fastenerHoleLinks, p.initGapStencil, p.operationStages})
        addText(text);
    for (const QStringList* list :
         {&p.calcNetStructures, &p.rigidityMatrices, &p.rigidityMatrices3D, &p.relativeMatrices,
          &p.netFlexMatrices, &p.monitorMatrices, &p.gravityMatrices, &p.initialGaps})
        addText(list->join(QLatin1Char('\n')));
    // The initial gaps, node pair by node pair.
    nyGapField gaps;
    scene->initialGapField(gaps);
    for (const QVector<float>& entry : qAsConst(gaps)) {
        hash.addData(reinterpret_cast<const char*>(entry.constData()),
                     int(entry.size() * sizeof(float)));
        hash.addData("|", 1);
    }
    // The initial-gap stencils, which Save writes to the stencil file.
    QBuffer stencils;
    stencils.open(QIODevice::WriteOnly);
    for (const nyGapStencil* stencil : scene->m_stencils)
        if (stencil)
            stencil->write(stencils);
    hash.addData(stencils.data());
    // The fixture library and the default fastener of each hole size.
    QBuffer library;
    library.open(QIODevice::WriteOnly);
    for (const nyFixtureTerm* entry : scene->m_fixtureLibrary.entries())
        entry->writeBinary(&library);
    hash.addData(library.data());
    for (const nyFastenerHoleLink& link : scene->m_fastenerHoleLinks) {
        addText(link.fastenerName);
        hash.addData(reinterpret_cast<const char*>(&link.size), sizeof link.size);
        hash.addData(reinterpret_cast<const char*>(link.holes.constData()),
                     int(link.holes.size() * sizeof(qint32)));
    }
    // The stages' own values (their fixtures are the undo history's).
    for (const nyOperationStage* stage : scene->m_stages)
        if (stage) {
            addText(stage->name());
            addText(stage->gravityLoadFile());
        }
    return hash.result();
}

void nyWinMain::onActionOpenProject()
{
    const QString path = nyDialogs::getOpenFileName(this, "Open Project File...", m_dataPath,
                                                    "NYR files (*.nyr);;All Files (*)");
    // A Cancel in the save question, or a save that failed, keeps the open project.
    if (!path.isEmpty() && confirmReplace()) {
        stopRunningScript();
        const int code = openProject(path);
        if (code == 0) {
            addRecentFile(path);
        } else {
            if (code == OPEN_NO_FIXTURE_LIBRARY) {
                nyDialogs::critical(this, "Error opening project",
                                    "Cannot read STL models or FIXLIB from /data/fixtures");
            } else if (code == OPEN_NO_SCRIPT_LOG) {
                nyDialogs::critical(this, "Error creating log",
                                    "Can't create folder " + scriptLogFolder(m_scriptLog));
            } else {
                // The scene named the file that failed (the project file when no other).
                nyDialogs::critical(this, "Error opening project", fileErrorMessage(code));
            }
            removeRecentFile(path);
        }
    }
    onActionTextureRainbow();
}

void nyWinMain::onActionOpenProject(QString fileName)
{
    stopRunningScript();
    const int code = openProject(fileName);
    if (code != 0) {
        if (code == OPEN_NO_FIXTURE_LIBRARY) {
            nyDialogs::critical(this, "Error opening project",
                                "Can't read STL models or FIXLIB from /data/fixtures");
        } else if (code == OPEN_NO_SCRIPT_LOG) {
            nyDialogs::critical(this, "Error creating log",
                                "Can't create folder " + scriptLogFolder(m_scriptLog));
        } else {
            nyDialogs::critical(this, "Error opening project", fileErrorMessage(code));
        }
        removeRecentFile(fileName);
    }
    onActionTextureRainbow();
    if (QAction* a = m_toolBar->action("Save Init gap to txt file"))
        a->setEnabled(true);
    seedRandomFromTime();
}

void nyWinMain::onOpenRecentFile()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const QString path = action->data().toString();
    if (!confirmReplace())
        return;
    if (path.contains(".nyr", Qt::CaseInsensitive))
        onActionOpenProject(path);
}

void nyWinMain::openProjectForScript(const QString& path)
{
    // Drive paths and paths from the root are absolute; the rest is relative to the working
    // folder.
    const bool absolute = (path.size() > 1 && path.at(1) == ':') || path.startsWith('/');
    const QString full = absolute ? path : QDir::currentPath() + "/" + path;
    const int code = openProject(full);
    if (code == 0) {
        onActionTextureRainbow();
    } else if (code == OPEN_NO_FIXTURE_LIBRARY) {
        nyDialogs::critical(this, "Error opening project",
                            "Cannot read FIXLIB or STL models from ./data/fixtures");
    } else if (code == OPEN_NO_SCRIPT_LOG) {
        nyDialogs::critical(this, "Error creating script log",
                            "Cannot create folder " + scriptLogFolder(m_scriptLog));
    } else {
        nyDialogs::critical(this, "Error opening project", fileErrorMessage(code));
    }
}

void nyWinMain::addRecentFile(const QString& path)
{
    QStringList files = appSettings().value(RECENT_FILES_KEY).toStringList();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > RECENT_FILE_COUNT)
        files.removeLast();
    appSettings().setValue(RECENT_FILES_KEY, files);
    updateRecentFileActions();
}

void nyWinMain::removeRecentFile(const QString& path)
{
    QStringList files = appSettings().value(RECENT_FILES_KEY).toStringList();
    files.removeOne(path);
    appSettings().setValue(RECENT_FILES_KEY, files);
    updateRecentFileActions();
}

// ---------------------------------------------------------------------------------------------
// Saving and closing

void nyWinMain::onActionSaveProject()
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    if (nyDialogs::question(this, "Save project", "Save changes to " + projectName(scene) + " ?",
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    saveProjectInPlace();
}

namespace {

// Refuses, with the reason, a save to path (in mode, as saveProject) that would write a file of
// a name longer than the file system takes. True when refused.
bool refusedName(QWidget* parent, const nyNetScene* scene, const QString& path, int mode)
{
    const QString overlong = scene->overlongFileName(path, mode);
    if (overlong.isEmpty())
        return false;
    setLastFailedFileName(overlong);
    nyDialogs::critical(parent, "Cannot save project",
                        "The project file cannot name its files after " +
                            QFileInfo(path).fileName() + ": the name of its file " +
                            QFileInfo(overlong).fileName() +
                            " would be longer than the file system allows (" +
                            QString::number(kFileNameLimit) + " bytes). Choose a shorter name.");
    return true;
}

} // namespace

void nyWinMain::reportFailedSave()
{
    // The save names the file it could not write (or that its refusal is about), or the file
    // of the project that a copy needs and that cannot be read.
    const nyNetScene* scene = m_view->scene();
    if (scene && !currentFileName.isEmpty() && currentFileName == scene->m_copyUnreadSource) {
        nyDialogs::critical(this, "Cannot save project",
                            "Cannot read " + currentFileName +
                                ", a file of the project that the copy needs");
        return;
    }
    nyDialogs::critical(this, "Cannot save project",
                        "Cannot write one of the project files " + currentFileName);
}

bool nyWinMain::saveProjectInPlace()
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return false;
    if (refusedName(this, scene, scene->projectPath(), 0))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    repaintNow(this);
    const int code = scene->saveProject(scene->projectPath(), 0);
    // The user who cancelled the question about files changed since was not refused.
    if (code != 0 && code != nyNetScene::saveCancelled)
        reportFailedSave();
    QApplication::restoreOverrideCursor();
    // The changes stay undoable, and count as unsaved, until they are on disk.
    if (code == 0)
        clearChanges();
    return code == 0;
}

void nyWinMain::onActionSaveProjectAs()
{
    saveProjectAs();
}

bool nyWinMain::saveProjectAs()
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return false;
    QString name = nyDialogs::getSaveFileName(this, "Save Project File As...", m_dataPath,
                                              "NYR Files (*.nyr);;All Files (*)");
    // A name typed without the extension gets it: the project is opened by its ".nyr" file,
    // and its side files are named after the name without it.
    if (!name.isEmpty() && !name.endsWith(".nyr", Qt::CaseInsensitive)) {
        name += ".nyr";
        // The dialog asked about the name as typed, not about this file.
        if (QFileInfo::exists(name) &&
            nyDialogs::question(this, "Save Project File As...",
                                QFileInfo(name).fileName() +
                                    " already exists.\nDo you want to replace it?",
                                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            name.clear();
    }
    if (!name.isEmpty() && !isListableBaseName(projectBaseName(name))) {
        nyDialogs::critical(this, "Cannot save project",
                            "The project file cannot name its files after " +
                                QFileInfo(name).fileName() +
                                ": choose a name of Latin-1 letters, digits and signs without "
                                "blanks, commas or \"=\".");
        name.clear();
    }
    if (!name.isEmpty() && refusedName(this, scene, name, 1))
        name.clear();
    bool saved = false;
    if (!name.isEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        repaintNow(this);
        const int code = scene->saveProject(name, 1);
        // The user who cancelled the question about another project's files was not refused.
        if (code != 0 && code != nyNetScene::saveCancelled)
            reportFailedSave();
        QApplication::restoreOverrideCursor();
        saved = code == 0;
        if (saved)
            clearChanges();
        // The copy lacks the files the open project runs without; the user is told which.
        if (saved && !scene->m_copyPassedOver.isEmpty())
            nyDialogs::information(this, "Save Project File As...",
                                   "The copy was saved without these files, which the project "
                                   "was opened without and which cannot be read:\n\n" +
                                       scene->m_copyPassedOver.join('\n'));
    }
    repaintNow(this);
    return saved;
}

bool nyWinMain::confirmClose()
{
    return offerToSave(true);
}

bool nyWinMain::confirmReplace()
{
    return offerToSave(false);
}

bool nyWinMain::offerToSave(bool closing)
{
    nyNetScene* scene = m_view ? m_view->scene() : nullptr;
    if (!scene)
        return true;
    if (closing) {
        const QMessageBox::StandardButton answer = nyDialogs::question(
            this, "SIMULATOR", "\n Do you want to close without saving the project?\n",
            QMessageBox::Save | QMessageBox::Close | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Close) {
            repaintNow(this);
            return true;
        }
        // The user asked to keep the changes: closing when they were not written would lose
        // them.
        return answer == QMessageBox::Save && saveProjectAs();
    }
    if (!hasUnsavedChanges())
        return true;
    // With a Cancel button, Escape answers Cancel: the user who closes the box keeps the
    // project.
    const QMessageBox::StandardButton answer =
        nyDialogs::question(this, "Save project", "Save changes to " + projectName(scene) + " ?",
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::No)
        return true;
    return answer == QMessageBox::Yes && saveProjectInPlace();
}

void nyWinMain::stopRunningScript()
{
    if (m_scriptManager && m_scriptManager->isEvaluating())
        m_scriptManager->stop();
}

void nyWinMain::onActionCloseProject()
{
    if (confirmClose())
        dropProject();
}

void nyWinMain::dropProject()
{
    nyNetScene* scene = m_view->scene();
    m_view->setScene(nullptr);
    delete scene;
    m_toolBar->onCloseProject();
    // The title names an open project only.
    setWindowTitle("NYRO Simulator");
    m_view->m_triadShown = false;
    m_view->m_triadInteractive = false;
    m_work->clearTrees();
    // The commands on the stack belong to the project that is gone.
    clearChanges();
    m_view->update();
}

// ---------------------------------------------------------------------------------------------
// Calculate and the result display

bool nyWinMain::showResults(float& lo, float& hi)
{
    nyNetScene* scene = m_view->scene();
    const int r = scene->m_resultQuantity;
    if (r == RESULT_NODE_FORCES) {
        scene->showNodeForces(lo, hi);
        return true;
    }
    if (r == RESULT_GEODESIC) {
        scene->showGeodesicDistance(lo, hi);
        return true;
    }
    if (r == RESULT_MEAN_FORCE || r == RESULT_MAX_FORCE) {
        scene->showForceBalls(scene->shownHoleForces(r));
        return false;
    }
    if (!m_view->m_balls) {
        scene->showNodeBalls(false);
        scene->repaintPartResults();
        return false;
    }
    if (scene->m_visualizationMode == 0) {
        scene->showNodeBalls(true);
        return false;
    }
    // Balls on the holes (mode 1) or on the empty holes only (mode 2), with the range they
    // were coloured by.
    const std::pair<float, float> range = scene->showHoleBalls(scene->m_visualizationMode == 1);
    lo = range.first;
    hi = range.second;
    setRangeEdits(lo, hi);
    return true;
}

bool nyWinMain::onActionCalculate()
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return false;
    // Red while the solve holds the GUI thread: painted now, not through the event queue.
    m_toolBar->setCalcState(CALC_STATE_RUNNING);
    m_toolBar->repaint();
    if (nyMultinet* nets = scene->multinet()) {
        if (!nets->solveAllNets()) {
            // The solver has shown what failed; its numbers are no result, so nothing is
            // coloured by them and the results stay to be calculated.
            m_toolBar->setCalcState(CALC_STATE_PENDING);
            m_view->update();
            return false;
        }
    }
    float lo = 0.0f, hi = 0.0f;
    showResults(lo, hi);
    m_toolBar->setCalcState(CALC_STATE_UP_TO_DATE);

    const int r = scene->m_resultQuantity;
    const int mode = scene->m_rangeMode;
    followRangeMode();
    onGapScaleVis(scene->m_showGapLegend);
    if ((mode == 0 || mode == 1) && (r == RESULT_NODE_FORCES || r == RESULT_GEODESIC))
        setRangeEdits(lo, hi);
    m_work->updateMonitorValues();
    m_view->update();
    return true;
}

void nyWinMain::followRangeMode()
{
    const nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    const int r = scene->m_resultQuantity;
    if (r == RESULT_NODE_FORCES || r == RESULT_GEODESIC)
        return;
    if (scene->m_rangeMode == 0)
        setRangeToGlobal();
    else if (scene->m_rangeMode == 1 && scene->m_visualizationMode == 0)
        setRangeToLocal();
}

void nyWinMain::setRangeEdits(float minimum, float maximum)
{
    m_editMax->setText(rangeText(maximum));
    m_editMin->setText(rangeText(minimum));
}

void nyWinMain::setRangeToGlobal()
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    const int r = scene->m_resultQuantity;
    if (r >= 0 && r < RESULT_MEAN_FORCE) {
        setRangeEdits(scene->minNetValue(r), scene->maxNetValue(r));
        return;
    }
    if (r == RESULT_MEAN_FORCE || r == RESULT_MAX_FORCE) {
        const QVector<float> forces = scene->shownHoleForces(r);
        if (forces.isEmpty()) {
            setRangeEdits(0.0f, 0.0f);
            return;
        }
        // Over the holes that hold a fixture; the list is indexed by hole.
        float minimum = 3.4e38f, maximum = -3.4e38f;
        for (int i = 0; i < forces.size(); ++i) {
            const nyHoleTerm* hole = scene->hole(i);
            if (!hole || !hole->installedFixture)
                continue;
            minimum = std::min(minimum, forces.at(i));
            maximum = std::max(maximum, forces.at(i));
        }
        setRangeEdits(minimum, maximum);
        return;
    }
    setRangeEdits(0.0f, 0.0f);
}

void nyWinMain::setRangeToLocal()
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    const int r = scene->m_resultQuantity;
    if (r < 0 || r >= RESULT_MEAN_FORCE) {
        setRangeToGlobal();
        return;
    }
    // With no visible part showing a partner (or no value between them) nothing counted, and
    // the search's start values are no range: the edits keep what they showed.
    const float minimum = scene->minPartPairValue();
    const float maximum = scene->maxPartPairValue();
    if (minimum <= maximum)
        setRangeEdits(minimum, maximum);
}

void nyWinMain::onActionNoTexture()
{
    m_leftToolBar->action("No texture")->setChecked(true);
    m_leftToolBar->action("Texture rainbow")->setChecked(false);
    m_leftToolBar->action("Texture binary")->setChecked(false);
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    if (m_view->m_balls)
        scene->showNodeBalls(false);
    scene->m_textureMode = 0;
    scene->repaintPartResults();
    m_view->update();
}

void nyWinMain::onActionTextureRainbow()
{
    m_leftToolBar->action("No texture")->setChecked(false);
    m_leftToolBar->action("Texture rainbow")->setChecked(true);
    m_leftToolBar->action("Texture binary")->setChecked(false);
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    scene->m_textureMode = 1;
    onActionCalculate();
}

void nyWinMain::onActionTextureBinary()
{
    m_leftToolBar->action("No texture")->setChecked(false);
    m_leftToolBar->action("Texture rainbow")->setChecked(false);
    m_leftToolBar->action("Texture binary")->setChecked(true);
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    scene->m_textureMode = 2;
    onActionCalculate();
}

void nyWinMain::onActionBallsRainbow()
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    m_view->m_balls = !m_view->m_balls;
    scene->resetPartColors();
    onActionCalculate();
    // The camera's box takes in the balls, which may stand out of the parts.
    nyBoundingBox box;
    scene->visibleBoundingBox(box);
    for (nyGlGeo* marker : qAsConst(scene->m_testViewGeos)) {
        const auto* ball = qobject_cast<const nyGlSphere*>(marker);
        if (!ball)
            continue;
        const float* m = ball->m_modelMatrix.data();
        const float radius = ball->m_radius;
        box.extend(nyV3d{m[12] - radius, m[13] - radius, m[14] - radius});
        box.extend(nyV3d{m[12] + radius, m[13] + radius, m[14] + radius});
    }
    m_view->camera().setSceneBox(box);
}

namespace {

// Checks exactly one of the three range actions.
void checkRangeAction(nyLeftToolBar* bar, const char* text)
{
    for (const char* each : {"Global scale range", "Local scale range", "User scale range"})
        bar->action(each)->setChecked(qstrcmp(each, text) == 0);
}

} // namespace

bool nyWinMain::chooseRangeMode(int mode)
{
    static const char* const actions[] = {"Global scale range", "Local scale range",
                                          "User scale range"};
    checkRangeAction(m_leftToolBar, actions[mode]);
    m_editMin->setEnabled(mode == 2);
    m_editMax->setEnabled(mode == 2);
    m_editBound->setEnabled(true);
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return false;
    scene->m_rangeMode = mode;
    float lo = 0.0f, hi = 0.0f;
    const int r = scene->m_resultQuantity;
    if (r == RESULT_NODE_FORCES || r == RESULT_GEODESIC) {
        showResults(lo, hi);
        setRangeEdits(lo, hi);
        return false;
    }
    onActionCalculate();
    return true;
}

void nyWinMain::onActionGlobalScale()
{
    if (chooseRangeMode(0))
        setRangeToGlobal();
}

void nyWinMain::onActionLocalScale()
{
    if (chooseRangeMode(1))
        setRangeToLocal();
}

void nyWinMain::onActionUserScale()
{
    if (!chooseRangeMode(2))
        return;
    nyNetScene* scene = m_view->scene();
    const int r = scene->m_resultQuantity;
    m_editMin->setText(rangeText(scene->m_userMin[r]));
    m_editMax->setText(rangeText(scene->m_userMax[r]));
    onGapScaleVis(scene->m_showGapLegend);
}

void nyWinMain::onActionVisualizeDisplacementIndex(int index)
{
    nyNetScene* scene = m_view->scene();
    // The combo reports -1 while it is being cleared.
    if (!scene || index < 0 || index >= RESULT_QUANTITY_COUNT)
        return;
    scene->m_resultQuantity = index;
    if (index == RESULT_NODE_FORCES || index == RESULT_GEODESIC) {
        float lo = 0.0f, hi = 0.0f;
        showResults(lo, hi);
        setRangeEdits(lo, hi);
        return;
    }
    onActionCalculate();
    m_rangeEditUpdating = true;
    if (scene->m_rangeMode == 2) {
        m_editMin->setText(rangeText(scene->m_userMin[index]));
        m_editMax->setText(rangeText(scene->m_userMax[index]));
        m_editBound->setText(rangeText(scene->m_userBound[index]));
    } else if (scene->m_rangeMode == 0) {
        setRangeToGlobal();
    } else if (scene->m_rangeMode == 1) {
        setRangeToLocal();
    }
    onGapScaleVis(scene->m_showGapLegend);
    m_rangeEditUpdating = false;
}

namespace {

// Which user value a range edit stands for.
enum class RangeEdit { Min, Max, Bound };

} // namespace

// The three range edits: the typed value becomes the user value of the shown quantity (the
// bound in every range mode, minimum and maximum in the user mode only); a real change
// recalculates, and the legend follows either way.
static void finishRangeEdit(nyWinMain& window, QLineEdit* edit, RangeEdit which)
{
    if (window.m_rangeEditUpdating)
        return;
    const float value = rangeValue(edit);
    nyNetScene* scene = window.view()->scene();
    if (!scene)
        return;
    const int r = scene->m_resultQuantity;
    if (r < 0 || r >= RESULT_QUANTITY_COUNT)
        return;
    float* stored = which == RangeEdit::Min   ? &scene->m_userMin[r]
                    : which == RangeEdit::Max ? &scene->m_userMax[r]
                                              : &scene->m_userBound[r];
    const float old = *stored;
    if (which == RangeEdit::Bound || scene->m_rangeMode == 2)
        *stored = value;
    if (std::fabs(value - old) > 1e-5f)
        window.onActionCalculate();
    window.onGapScaleVis(scene->m_showGapLegend);
}

void nyWinMain::onFinishEditMin()
{
    finishRangeEdit(*this, m_editMin, RangeEdit::Min);
}

void nyWinMain::onFinishEditMax()
{
    finishRangeEdit(*this, m_editMax, RangeEdit::Max);
}

void nyWinMain::onFinishEditBound()
{
    finishRangeEdit(*this, m_editBound, RangeEdit::Bound);
}

QStringList nyWinMain::legendTexts(float minimum, float maximum, int digits, bool percent,
                                   bool logarithmic, int quantity)
{
    if (maximum - minimum < 1e-4f)
        maximum = minimum + 1e-4f;
    QStringList texts;
    for (int k = 5; k >= 0; --k) {
        const float v = minimum + k * (maximum - minimum) / 5.0f;
        if (percent)
            texts << QString::number(v * 100.0f, 'f', digits) + "%";
        else if (logarithmic && quantity == 0)
            texts << QString::number(std::log10(v + 1.0f), 'f', digits);
        else
            texts << QString::number(v, quantity >= 10 && quantity <= 13 ? 'e' : 'f', digits);
    }
    return texts;
}

void nyWinMain::onGapScaleVis(bool visible)
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    if (visible) {
        QImage image(":/gapcolor_vert.png");
        image = image.convertToFormat(QImage::Format_RGB32);
        const QStringList texts = legendTexts(rangeValue(m_editMin), rangeValue(m_editMax),
                                              scene->m_digits, scene->m_legendInPercent,
                                              scene->m_logarithmicScale, scene->m_resultQuantity);
        // Percent and logarithmic labels start a little further left.
        const bool wide =
            scene->m_legendInPercent || (scene->m_logarithmicScale && scene->m_resultQuantity == 0);
        QPainter painter(&image);
        if (scene->m_labelFont)
            painter.setFont(*scene->m_labelFont);
        painter.setPen(Qt::black);
        for (int i = 0; i < texts.size(); ++i)
            painter.drawText(wide ? 30 : 35, 19 + 63 * i, texts.at(i));
        painter.end();
        if (scene->m_legendTextLabel)
            scene->m_legendTextLabel->setPixmap(QPixmap::fromImage(image));
        scene->m_showGapLegend = true;
    } else {
        scene->m_showGapLegend = false;
    }
    m_view->update();
}
