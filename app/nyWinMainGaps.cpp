// The gap file actions and the stencil actions of the main window: thin slots around the gap
// readers and writers of the model.

#include "app/nyWinMain.h"

#include "app/nyWinProgress.h"
#include "core/nyDialogs.h"
#include "core/nyErrorTexts.h"
#include "gaps/nyGapComparison.h"
#include "gaps/nyGapFileNames.h"
#include "gaps/nyGapStencil.h"
#include "gaps/nyGapTextResult.h"
#include "gaps/nyMeasuredGaps.h"
#include "gaps/nyStencilTextWriter.h"
#include "gaps/nyStgModeChoice.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinWork.h"

#include <QAction>
#include <QComboBox>
#include <QDir>

namespace {

// The open project with its nets; null without one.
nyNetScene* openScene()
{
    // The scene comes from nyWinWork rather than from this window's view, and a scene without a
    // multinet counts as no project.
    nyNetScene* scene = nyWinWork::scene();
    return scene && scene->multinet() ? scene : nullptr;
}

// The gap bin file the user picks to open, or to save under when save, starting in the last
// bin-gap folder (else in the data folder's), which then becomes the file's; empty when
// cancelled.
QString chooseGapBinFile(QWidget* parent, bool save, const QString& title, QString& lastFolder,
                         const QString& dataPath)
{
    const QString start = gapBinStartFolder(lastFolder, dataPath);
    const QString file =
        save ? nyDialogs::getSaveFileName(parent, title, start,
                                          QStringLiteral("Bin Files (*.bin);;All Files (*)"))
             : nyDialogs::getOpenFileName(parent, title, start,
                                          QStringLiteral("bin files (*.bin);;All Files (*)"));
    // The remembered folder changes only when a file was chosen, so a cancelled dialog keeps it.
    if (!file.isEmpty())
        lastFolder = gapFileFolder(file);
    return file;
}

// The file name after the path's last "/".
QString fileNamePart(const QString& path)
{
    // When there is no "/", lastIndexOf gives -1, so mid(0) returns the whole path; backslashes do
    // not split it.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

void nyWinMain::enableSaveInitGapAction()
{
    // The action is found by its text, so if the toolbar has no action with that text nothing is
    // enabled.
    if (m_toolBar)
        if (QAction* action = m_toolBar->action(QStringLiteral("Save Init gap to txt file")))
            action->setEnabled(true);
}

void nyWinMain::showCalcState(int state)
{
    if (m_toolBar)
        m_toolBar->setCalcState(state);
}

void nyWinMain::onActionLoadGapFromTxt()
{
    nyNetScene* scene = openScene();
    if (!scene)
        return;
    nyMultinet* multinet = scene->multinet();
    const QString title = QStringLiteral("Can't read gap from txt");
    // With no nets in m_nets, a single text file is read into the current net. Otherwise a folder
    // is chosen and loadInitialGapFromTxt reads it for the whole multinet.
    if (multinet->m_nets.isEmpty()) {
        const QString file = nyDialogs::getOpenFileName(
            this, QStringLiteral("Load init gap from ..."), gapStartFolder(m_dataPath),
            QStringLiteral("Text files (*.txt *.dat);;All Files (*)"));
        if (file.isEmpty())
            return;
        // The read's outcome is not checked; the scene is marked pending either way.
        if (nyCalcNet* net = multinet->currentNet())
            net->readInitialGap(file);
        // Whatever the read gave, the shown results no longer fit the gaps.
        scene->m_needsComputation = true;
        showCalcState(CALC_STATE_PENDING);
        return;
    }

    const QString folder = nyDialogs::getExistingDirectory(
        this, QStringLiteral("Open Directory with txt gaps..."), gapStartFolder(m_dataPath));
    if (folder.isEmpty())
        return;
    const int result = scene->loadInitialGapFromTxt(folder);
    // A failed copy is reported against the window's currentFileName rather than the chosen
    // folder.
    if (result == nyNetModel::initialGapCopyFailed) {
        nyDialogs::cannotWrite(this, QStringLiteral("Load Init gap from txt file"),
                               currentFileName);
        return;
    }
    // Results 5 and 6 get their own warning first and are then still caught by the general warning
    // below, so the user sees two boxes.
    if (result == 5)
        nyDialogs::warning(this, title,
                           QStringLiteral("Number of input files is less than number of multinets"));
    else if (result == 6)
        nyDialogs::warning(this, title,
                           QStringLiteral("Initial gap for one of multinets doesn't exist"));
    // Every nonzero result ends here, so saving the initial gap is enabled only after a full load.
    if (result != 0) {
        nyDialogs::warning(this, title, gapTextResultText(result));
        return;
    }
    enableSaveInitGapAction();
    nyDialogs::information(this, QStringLiteral("Read gap from txt"),
                           QStringLiteral("Initial gap is loaded successfully"));
}

void nyWinMain::saveGapTexts(bool initialGaps)
{
    nyNetScene* scene = openScene();
    if (!scene)
        return;
    const QString file = nyDialogs::getSaveFileName(this, QStringLiteral("Save gap to txt ..."),
                                                    gapStartFolder(m_dataPath),
                                                    QStringLiteral("Txt files (*.txt);;All Files (*)"));
    if (file.isEmpty())
        return;
    const QString base = gapBaseName(file);
    const nyMultinet* multinet = scene->multinet();
    // The base net comes first and each net of m_nets follows, all written under the one base name
    // taken from the chosen file.
    QVector<const nyCalcNet*> nets{multinet->m_baseNet};
    for (const nyCalcNet* net : multinet->m_nets)
        nets << net;
    for (const nyCalcNet* net : nets) {
        // A null net stops the loop without a message, so no net after it is written; a null base
        // net means nothing is written at all.
        if (!net)
            break;
        // The first failed write ends the action, and later nets are not written.
        if (!net->writeGapFile(base, initialGaps, true)) {
            nyDialogs::critical(this, QStringLiteral("Error while saving to file"),
                                QStringLiteral("Can't save gap file"));
            return;
        }
    }
}

void nyWinMain::onActionSaveInitGapToFile()
{
    saveGapTexts(true);
}

void nyWinMain::onActionSaveCurrentGapToFile()
{
    saveGapTexts(false);
}

void nyWinMain::onActionLoadGapFromBin()
{
    nyNetScene* scene = openScene();
    if (!scene)
        return;
    const QString file = chooseGapBinFile(this, false, QStringLiteral("Load gap from bin..."),
                                          m_lastBinGapFolder, m_dataPath);
    if (file.isEmpty())
        return;
    // A failed load returns with no message of its own here and leaves the calculation state
    // alone.
    if (!scene->loadInitialGapFromBin(file, true))
        return;
    enableSaveInitGapAction();
    // The scene is marked pending before solving, and the calculation runs only when the multinet
    // is set to solve all nets.
    scene->m_needsComputation = true;
    showCalcState(CALC_STATE_PENDING);
    if (scene->multinet()->solveAllNets())
        onActionCalculate();
}

void nyWinMain::onActionLoadStatisticFromBin()
{
    nyNetScene* scene = openScene();
    if (!scene)
        return;
    const QString file = chooseGapBinFile(this, false, QStringLiteral("Load gap from bin..."),
                                          m_lastBinGapFolder, m_dataPath);
    if (file.isEmpty())
        return;
    if (!scene->loadStatisticFromBin(file)) {
        nyDialogs::critical(this, QStringLiteral("Error"),
                            QStringLiteral("Can't read statistics from this file"));
        return;
    }
    // The combo's own change handler shows the initial gap as a user's choice would.
    if (m_toolBar && m_toolBar->resultTypeCombo())
        m_toolBar->resultTypeCombo()->setCurrentIndex(1);
    // The calculation runs even when there is no toolbar or combo to switch.
    onActionCalculate();
}

void nyWinMain::onActionSaveGapToBin()
{
    nyNetScene* scene = openScene();
    if (!scene)
        return;
    const QString file = chooseGapBinFile(this, true, QStringLiteral("Save gap to bin..."),
                                          m_lastBinGapFolder, m_dataPath);
    if (file.isEmpty())
        return;
    if (!scene->saveRandomGapToBinFile(file, true))
        nyDialogs::critical(this, QStringLiteral("Error while saving to file"),
                            QStringLiteral("Can't save gap file"));
}

void nyWinMain::onActionSaveCloudOfGaps()
{
    nyNetScene* scene = openScene();
    if (!scene)
        return;
    const QString title = QStringLiteral("Save cloud of current gaps");
    const QString input = nyDialogs::getExistingDirectory(
        this, QStringLiteral("Choose folder with initial gaps"), gapStartFolder(m_dataPath));
    if (input.isEmpty())
        return;
    // The input folder is checked before the output folder is asked for, so the user is not asked
    // for an output when there is nothing to process.
    if (gapBinFiles(input).isEmpty()) {
        nyDialogs::noGapFiles(this, title, input);
        return;
    }
    const QString output = nyDialogs::getExistingDirectory(
        this, QStringLiteral("Choose output folder"), gapStartFolder(m_dataPath));
    if (output.isEmpty())
        return;
    scene->saveCloudOfCurrentGaps(input, output);
}

void nyWinMain::onActionCompareGaps()
{
    nyNetScene* scene = openScene();
    if (!scene)
        return;
    const QString testFolder = gapTestFolder(m_dataPath);
    // The test folder is created so that it can serve as the start folder of both dialogs and as
    // the place for the log; the result of mkpath is not checked.
    QDir().mkpath(testFolder);
    const QString first = nyDialogs::getExistingDirectory(
        this, QStringLiteral("Open Directory with bin gaps..."), testFolder);
    if (first.isEmpty())
        return;
    const QString second = nyDialogs::getExistingDirectory(
        this, QStringLiteral("Open Directory with bin gaps..."), testFolder);
    if (second.isEmpty())
        return;
    QString failedFile;
    // compareGapFolders reports progress through reportProgress and may fill failedFile.
    // reportGapComparison then picks the message from the result and that name.
    const nyGapCompareResult result = compareGapFolders(
        *scene, first, second, testFolder + QStringLiteral("gaps_comparison_log.txt"),
        reportProgress, &failedFile);
    reportGapComparison(this, result, failedFile);
}

void nyWinMain::onActionSaveGapStencil()
{
    nyNetScene* scene = openScene();
    if (!scene)
        return;
    const QString file = nyDialogs::getSaveFileName(
        this, QStringLiteral("Save Current stencil..."), m_dataPath,
        QStringLiteral("Stencil gap files ( *.stg);;All Files (*)"));
    if (file.isEmpty())
        return;
    // Stencil nodes are written by their net node id rather than by their index in the node table.
    const nyNetNodeTable& nodes = scene->m_netNodes;
    QString failed;
    if (!saveStencilTexts(
            scene->m_stencils, file,
            [&nodes](int node) {
                // With 10 nodes, index 3 gives the id of nodes[3], while index 12 or -1 is written
                // as 1.
                return node >= 0 && node < nodes.size() ? int(nodes.at(node).m_id) : 1;
            },
            &failed))
        nyDialogs::cannotWrite(this, QStringLiteral("Save stg template"), failed);
}

void nyWinMain::onActionResetGapWithStencil()
{
    nyNetScene* scene = openScene();
    if (!scene)
        return;
    // A cancelled dialog gives an empty list, and the loop then does nothing.
    const QStringList files = nyDialogs::getOpenFileNames(
        this, QStringLiteral("Open stg template file..."), m_dataPath,
        QStringLiteral("Stencil gap files ( *.stg);;All Files (*)"));
    const QString crlf = QStringLiteral("\r\n");
    for (const QString& file : files) {
        // Markers and the test view are cleared before each file, so only the last file's markers
        // remain; qDeleteAll frees the balls before clear drops their pointers.
        qDeleteAll(scene->m_markerBalls);
        scene->m_markerBalls.clear();
        scene->clearTestView();
        const int result = scene->readGapStencil(file);
        // The checks run in order: success, then a failure at a known line, then a file that did
        // not open. Any other result is reported as a template without master points.
        const int line = textReadFailedLine(result);
        if (result == nyTextReadDone) {
            if (m_work)
                m_work->fillInitGapTree();
        } else if (line >= 0) {
            nyDialogs::critical(this, QStringLiteral("Error reading gap file"),
                                QStringLiteral("Can't read file :") + crlf + fileNamePart(file) +
                                    QStringLiteral("   at line : ") + QString::number(line) +
                                    crlf);
        } else if (result == nyTextReadNotOpened) {
            nyDialogs::critical(this, QStringLiteral("Error reading stg file"),
                                crlf + QStringLiteral("Can't open file : ") + crlf +
                                    fileNamePart(file) + crlf);
        } else {
            nyDialogs::critical(this, QStringLiteral("Error reading stg file"),
                                QStringLiteral("No master points in stencil template"));
        }
    }
}

void nyWinMain::onActionReadStgData()
{
    nyNetScene* scene = openScene();
    if (!scene)
        return;
    if (scene->m_stencils.isEmpty()) {
        nyDialogs::warning(this, QStringLiteral("Error"),
                           QStringLiteral("There is no stg template"));
        return;
    }
    // The master names decide whether a loading mode has to be asked for; when no question is
    // needed, standard loading is used.
    const nyStgModeChoice choice = scanStgMasterNames(scene->m_stencils);
    int mode = nyStgStandardLoading;
    if (stgModeNeedsQuestion(choice)) {
        const QVector<int> modes = stgOfferedModes(choice);
        const QStringList names = stgLoadingModeNames();
        QStringList buttons;
        QVector<QMessageBox::ButtonRole> roles;
        for (int m : modes) {
            buttons << names.at(m);
            roles << QMessageBox::YesRole;
        }
        buttons << QStringLiteral("Cancel");
        roles << QMessageBox::NoRole;
        // Cancel is added last, and its index is passed as the button that closing the box stands
        // for.
        const int cancel = buttons.size() - 1;
        const int pressed = nyDialogs::messageWithDetails(
            QMessageBox::Question, this, QStringLiteral("Loading gap to stg points"),
            stgModeQuestionText(choice), stgModeInformativeText(), stgModeDetailedText(), buttons,
            roles, cancel);
        // The buttons follow the order of modes, so a pressed index below modes.size() names a
        // mode; Cancel or a negative result ends the action.
        if (pressed < 0 || pressed >= modes.size())
            return;
        mode = modes.at(pressed);
    }
    const QString file = nyDialogs::getOpenFileName(
        this, QStringLiteral("Open file with gaps for stg Points..."), m_dataPath,
        QStringLiteral("Txt files ( *.txt);;All Files (*)"));
    if (file.isEmpty())
        return;
    // Progress is reset before the read and set to done after it, whatever the read returns.
    reportProgress(0, 0);
    QString unwritten;
    const int result =
        scene->readStgData(file, reportProgress, mode, choice.abStencil, &unwritten);
    // Result 6 means writing failed and names the file that was not written; any other nonzero
    // result gets the general warning.
    if (result == 6)
        nyDialogs::cannotWrite(this, QStringLiteral("Load Init gaps based on stg points"),
                               unwritten);
    else if (result != 0)
        nyDialogs::warning(this, QStringLiteral("Error"),
                           QStringLiteral("Gaps were not loaded. Check file or stg template"));
    reportProgress(1, 0);
}
