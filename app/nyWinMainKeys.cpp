// The window's keyboard shortcuts and the slots that act on the view rather than on the model:
// camera presets and navigation, solid or wire drawing, the projection, camera files,
// screenshots, a fastener's force distribution, the fastening library, the manual, an empty
// stage, the About box and the rigid-motion dialog.

#include "app/nyWinMainKeys.h"
#include "core/nyNumberText.h"
#include "app/nyWinMain.h"

#include "app/nyWinProgress.h"
#include "arrange/nyToolRunSnapshot.h"
#include "commands/nyUndoLibraryCommands.h"
#include "commands/nyUndoStageCommands.h"
#include "commands/nyUndoWindow.h"
#include "core/nyAtomicFile.h"
#include "core/nyDialogs.h"
#include "core/nyTextFile.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyCustomizeBalls.h"
#include "ui/nyCustomizeHost.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyDlgAbout.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyRigidMotion.h"
#include "ui/nyWinDialogLibrary.h"
#include "ui/nyWinDialogPlot.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>

#include <algorithm>
#include <cmath>

// Shared by every window: the projection action toggles it, and loading a camera copies the loaded
// camera's setting into it.
bool nyWinMain::s_perspectiveProjection = false;

namespace {

// Draw-flag bits of the scene: faces and edges.
constexpr int DRAW_FACES = 1;
constexpr int DRAW_EDGES = 2;
// Steps of Page Up and Page Down: light brightness and the background's blue component.
constexpr float BRIGHTNESS_STEP = 0.1f;
constexpr int BLUE_STEP = 25;

const char* const cameraFilter = "Camera orientation files (*.cam);;All Files (*.*)";

// Preset codes of the view-point actions; any other action gives 0.
int presetCode(const QString& text)
{
    // A name's index in this list is its preset code, so "Camera isometric" and any unlisted text
    // both give 0.
    static const char* const names[] = {"Camera isometric", "Camera front", "Camera back",
                                        "Camera left",      "Camera right", "Camera top",
                                        "Camera bottom"};
    for (int i = 0; i < 7; ++i)
        if (text == QLatin1String(names[i]))
            return i;
    return 0;
}

} // namespace

QString cameraFileName(const QString& chosen)
{
    // The test is on the last three characters, ignoring case, so "view.CAM" is kept as it is,
    // "view" becomes "view.cam", and a name ending in "cam" without a dot is kept too.
    if (chosen.right(3).compare("cam", Qt::CaseInsensitive) == 0)
        return chosen;
    return chosen + ".cam";
}

QDate oldCameraFileDate()
{
    // A camera file last modified before this day leads to a question before it is loaded.
    return QDate(2018, 3, 13);
}

QString forceHistogramFolder(const QString& dataPath)
{
    // The folder ends in "/", so the file name is appended straight to it.
    return dataPath + "/gaps_TEST/Forces_histograms/";
}

QString forceHistogramFile(const QString& dataPath, int hole)
{
    return forceHistogramFolder(dataPath) + "forces_in_hole_" + QString::number(hole) + ".txt";
}

QVector<float> parseForceHistogram(const QByteArray& bytes)
{
    const int end = bytes.indexOf('\0');
    const QByteArray text = end >= 0 ? bytes.left(end) : bytes;
    QVector<float> values;
    int start = 0;
    // i runs one step past the end so the last field is read too. Each tab or blank ends a field,
    // so "1.5 2" gives two values and two blanks in a row give a field with no text, which still
    // appends a value.
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != '\t' && text.at(i) != ' ')
            continue;
        // A non-finite value would leave the histogram without a range: it reads as 0.
        float v = 0.0f;
        readNumber(text.mid(start, i - start), v);
        values.append(v);
        start = i + 1;
    }
    return values;
}

QString forceHistogramTitle(int hole, int fastener)
{
    QString title = "Distribution of forces";
    // A negative fastener leaves the fastener part out of the title.
    if (fastener >= 0)
        title += "in fastener #" + QString::number(fastener);
    return title + " (Hole#" + QString::number(hole) + ")";
}

QString userManualPath()
{
    const QString program = QCoreApplication::applicationFilePath();
    // The manual is looked for in a help folder beside the running program.
    return program.left(program.lastIndexOf('/')) + "/help/Simulator_user_manual.pdf";
}

void nyWinMain::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool controlOrAlt = modifiers & (Qt::ControlModifier | Qt::AltModifier);
    const bool control = modifiers & Qt::ControlModifier;
    nyNetScene* scene = m_view->scene();

    switch (event->key()) {
    case Qt::Key_S:
        // The error names shot.png in the current directory, which is where the message says the
        // shot goes.
        if (!m_view->saveShot())
            nyDialogs::critical(this, "Error",
                                "Cannot write " + QDir::current().filePath("shot.png"));
        break;
    case Qt::Key_W:
        // W flips only the faces bit and leaves the edge bit as it is, unlike onActionSolidWire,
        // which swaps faces for edges.
        m_view->m_solid = !m_view->m_solid;
        if (scene)
            scene->setDrawFlags(m_view->m_solid ? scene->m_drawFlags | DRAW_FACES
                                                : scene->m_drawFlags & ~DRAW_FACES);
        m_view->update();
        break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        // Page Up adds 0.1 to the brightness and 25 to the blue component, clamped to 0..255, so a
        // blue of 240 goes to 255 and Page Down from 10 goes to 0.
        const int sign = event->key() == Qt::Key_PageUp ? 1 : -1;
        m_view->setLightBrightness(m_view->lightBrightness() + sign * BRIGHTNESS_STEP);
        QColor background = m_view->backgroundColor();
        background.setBlue(std::clamp(background.blue() + sign * BLUE_STEP, 0, 255));
        m_view->setBackgroundColor(background);
        break;
    }
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_M:
        // M works only with Ctrl or Alt held; the ball customisation then runs on its own host and
        // the window repaints at once.
        if (controlOrAlt) {
            nyCustomizeWindowHost host(this);
            nyCustomizeBalls::runAlone(scene, host, this);
            repaintNow(this);
        }
        break;
    case Qt::Key_H:
        if (control && scene) {
            scene->showHoleNormals();
            m_view->update();
        }
        break;
    case Qt::Key_J:
        if (control && scene) {
            scene->showNetNormals();
            m_view->update();
        }
        break;
    case Qt::Key_I:
        if (control) {
            // The monitor values are refreshed before their checks are toggled.
            m_work->updateMonitorValues();
            m_work->toggleMonitorChecks();
        }
        break;
    case Qt::Key_K:
        if (control)
            onRigidMotionRemove();
        break;
    case Qt::Key_1:
    case Qt::Key_0:
    case Qt::Key_5:
    case Qt::Key_7:
    case Qt::Key_6:
    case Qt::Key_8: {
        // These number keys act only with Ctrl or Alt held and an open scene, and every branch
        // redraws the view afterwards.
        if (!controlOrAlt || !scene)
            break;
        const float scale = scene->m_ballScale;
        switch (event->key()) {
        case Qt::Key_1:
            scene->showMeasurementPoints(scale, true);
            break;
        case Qt::Key_0:
            scene->showTrialNodes(scale, true);
            break;
        case Qt::Key_5:
            // A cancelled dialog gives the invalid colour, which is kept as chosen.
            scene->m_trialNodeColor =
                nyDialogs::getColor(scene->m_trialNodeColor, this, " trial Nodes color");
            scene->showTrialNodes(scale, false);
            break;
        case Qt::Key_7:
            scene->showTrialNodes(scale, false);
            break;
        case Qt::Key_6:
            scene->m_measurementPointColor = nyDialogs::getColor(scene->m_measurementPointColor,
                                                                 this, " measurement points color");
            scene->showMeasurementPoints(scale, false);
            break;
        default:
            // Only Key_8 reaches this branch.
            scene->showMeasurementPoints(scale, false);
            break;
        }
        m_view->update();
        break;
    }
    default:
        break;
    }
    // Keys are not passed on to the base class.
}

void nyWinMain::onActionGroupMouseTrig(QAction* action)
{
    if (!action)
        return;
    // Actions are matched by their text, and any other text leaves the navigation mode alone.
    if (action->text() == "Camera rotate")
        m_view->setNavigationMode(0);
    else if (action->text() == "Camera pan")
        m_view->setNavigationMode(1);
}

void nyWinMain::onActionGroupCamOrientation(QAction* action)
{
    // A null action gives preset 0, the same as the isometric preset.
    m_view->setViewPreset(action ? presetCode(action->text()) : 0);
}

void nyWinMain::onActionSolidWire()
{
    m_view->m_solid = !m_view->m_solid;
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    // All other flag bits are kept: solid sets faces only and wire sets edges only, so flags 7
    // become 5 for solid and 6 for wire.
    const int others = scene->m_drawFlags & ~(DRAW_FACES | DRAW_EDGES);
    scene->setDrawFlags(others | (m_view->m_solid ? DRAW_FACES : DRAW_EDGES));
    m_view->update();
}

void nyWinMain::onActionSeparateJunction()
{
    // Shown by the next repaint.
    m_view->m_separateJunction = !m_view->m_separateJunction;
}

void nyWinMain::onActionChangeProjection()
{
    s_perspectiveProjection = !s_perspectiveProjection;
    m_view->camera().m_perspective = s_perspectiveProjection;
    m_view->update();
}

void nyWinMain::onTriggeredCameraSave(bool)
{
    const QString chosen =
        nyDialogs::getSaveFileName(this, "Save camera", m_dataPath, cameraFilter);
    if (chosen.isEmpty())
        return;
    // The old file stays whole unless the new one is complete.
    const QString path = cameraFileName(chosen);
    nyAtomicFile file(path);
    // The checks short-circuit, so a failed open skips saving, and a failed save skips the commit.
    if (!file.open() || !m_view->camera().save(&file) || !file.commit())
        nyDialogs::critical(this, "Error", "Cannot write " + path);
}

void nyWinMain::onTriggeredCameraLoad(bool)
{
    const QString chosen =
        nyDialogs::getOpenFileName(this, "Load camera", m_dataPath, cameraFilter);
    // A cancelled choice still repaints the view.
    if (chosen.isEmpty()) {
        m_view->update();
        return;
    }
    // Only a regular file: a FIFO would hold the open until a writer came.
    const QString path = cameraFileName(chosen);
    QFile file(path);
    if (!openRegularFile(file)) {
        nyDialogs::critical(this, "Error", "Cannot read " + path);
        return;
    }
    // For an older file the user may decline; QFile then closes the file as it goes out of scope.
    if (QFileInfo(path).lastModified().date() < oldCameraFileDate()) {
        const QMessageBox::StandardButton answer = nyDialogs::question(
            this, "Load camera",
            "This camera may be out of date. In this version of NYRO it may not work properly. "
            "Do you want to load it?",
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    // A short or damaged record leaves the camera as it was.
    const bool loaded = m_view->camera().load(&file);
    file.close();
    if (!loaded) {
        nyDialogs::critical(this, "Error", "Cannot read " + path);
        return;
    }
    // The shared flag and the toolbar check follow the loaded camera, so the next toggle starts
    // from its projection.
    s_perspectiveProjection = m_view->camera().m_perspective;
    if (QAction* projection = m_leftToolBar->action("Perspective/Orthogonal projection"))
        projection->setChecked(s_perspectiveProjection);
    m_view->update();
}

void nyWinMain::onActionSaveScreenshot()
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    if (!scene->saveScreenshot(m_dataPath, QString()))
        nyDialogs::critical(this, "Error", "Cannot write the screenshot");
}

void nyWinMain::onActionSaveListOfScreenshots()
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    const QString gapsTest = m_dataPath + "/gaps_TEST/";
    // The dialog starts in gaps_TEST when that folder exists, and in the data folder otherwise.
    const QString start = QDir(gapsTest).exists() ? gapsTest : m_dataPath;
    const QString folder =
        nyDialogs::getExistingDirectory(this, "Choose Directory with initial gaps", start);
    if (!folder.isEmpty())
        scene->saveScreenshotsForGapFolder(folder);
}

void nyWinMain::showForceHistogram(int hole, int fastener, const QColor& colour)
{
    nyNetScene* scene = m_view->scene();
    // An out-of-range hole, a missing histogram folder and an unreadable file all return without a
    // message.
    if (!scene || hole < 0 || hole >= scene->m_holes.size())
        return;
    if (!QDir(forceHistogramFolder(m_dataPath)).exists())
        return;
    QByteArray bytes;
    if (!readRegularFileBytes(forceHistogramFile(m_dataPath, hole), bytes))
        return;
    const QVector<float> forces = parseForceHistogram(bytes);
    nyWinDialogPlot dialog(forces, this);
    dialog.setTitle(forceHistogramTitle(hole, fastener));
    dialog.setBarColor(colour);
    nyDialogRunner::run(dialog);
}

void nyWinMain::onActionLibrary()
{
    {
        // The library is saved with the project, and Apply copies an edited entry into the
        // installed fasteners of its name: both are one undo step, whose lines replay them.
        nyNetScene* scene = nyWinWork::scene();
        nyToolRunSnapshot run(scene);
        std::shared_ptr<nyLibraryImage> before;
        // Without a scene there is no before image, and no change is built after the dialog.
        if (scene)
            before = std::make_shared<nyLibraryImage>(*scene);
        nyWinDialogLibrary dialog(scene, this);
        nyDialogRunner::run(dialog);
        QUndoCommand* change = nullptr;
        if (scene) {
            auto after = std::make_shared<nyLibraryImage>(*scene);
            // A command is made only when the library differs after the dialog; otherwise commit
            // gets a null change.
            if (*after != *before)
                change =
                    new nyCommandFixtureLibrary(QStringLiteral("Fastening library"), before, after);
        }
        run.commit(QStringLiteral("Fastening library"), change);
    }
    repaintNow(this);
}

void nyWinMain::onHelpTopics()
{
    // No manual is shipped; a failure to open it is not reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(userManualPath()));
}

void nyWinMain::onActionCreateNewStage()
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    // An undo step with its script line; the new stage holds no fixtures, so it empties every
    // hole.
    nyUndoWindow::instance().pushCommand(
        new nyCommandStage(nyCommandStage::CREATE, -1, "EmptyStage"));
    // The trees are refilled after the push, so they show the new empty stage.
    m_work->fillStageTree();
    m_work->fillFastenerTree();
}

void nyWinMain::onAbout()
{
    nyDlgAbout dialog(this);
    nyDialogRunner::run(dialog);
}

void nyWinMain::onRigidMotionRemove()
{
    {
        // The inner block destroys the dialog before the window repaints.
        nyRigidMotion dialog(this);
        nyDialogRunner::run(dialog);
    }
    repaintNow(this);
}
