// The main window's actions on the installed fixtures as a whole: removing them all, saving
// them as a fixture list file or as the hole indices of the fasteners, and the arrangement by
// probability.

#include "app/nyWinMain.h"

#include "app/nyArrangeProbDialogFactory.h"
#include "app/nyWinProgress.h"
#include "arrange/nyArrangeTask.h"
#include "commands/nyUndoCommands.h"
#include "commands/nyUndoWindow.h"
#include "core/nyDialogs.h"
#include "core/nyTextFile.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyFixtureType.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyDialogRunner.h"
#include "view/nyGlWidget.h"

#include <QDialog>
#include <QUndoStack>

namespace {

// The open project; null without one.
nyNetScene* projectScene(const nyWinMain& window)
{
    return window.view() ? window.view()->scene() : nullptr;
}

// The name as the user chose it, with the extension appended unless it appears anywhere in the
// name (so "fastenings.dat.bak" stays as it is).
QString withExtension(const QString& name, const QString& extension)
{
    return name.contains(extension, Qt::CaseSensitive) ? name : name + extension;
}

// The indices of the holes that hold a fastener, each followed by one blank.
QString fastenerHoleIndexText(const nyGlScene& scene)
{
    QString text;
    for (int h = 0; h < scene.m_holes.size(); ++h) {
        const nyHoleTerm* hole = scene.m_holes[h];
        if (hole && hole->installedFixture && hole->installedFixture->type == FIXTURE_FASTENER)
            text += QString::number(h) + QLatin1Char(' ');
    }
    return text;
}

} // namespace

void nyWinMain::onActionRemoveFastenings()
{
    nyNetScene* scene = projectScene(*this);
    if (!scene)
        return;
    // Through the undo-window access, so that a tool run that removes the fastenings keeps
    // the step to itself.
    nyUndoWindow::instance().pushCommand(new nyCommandDelAllFixtures);
    // The displacement records are not the command's: undoing it does not bring them back.
    if (nyOperationStage* stage = scene->m_stages.value(scene->m_currentStage, nullptr))
        stage->clearHoleDisplacements();
}

void nyWinMain::onActionSaveCurrentFixinst()
{
    nyNetScene* scene = projectScene(*this);
    if (!scene)
        return;
    const QString name =
        nyDialogs::getSaveFileName(this, QStringLiteral("Save fixinst file as ..."), m_dataPath,
                                   QStringLiteral("hole indices (*.dat);;All Files (*)"));
    if (name.isEmpty())
        return;
    const QString path = withExtension(name, QStringLiteral(".dat"));
    if (!scene->saveInstalledFixtures(path))
        nyDialogs::cannotWrite(this, QStringLiteral("Save current fastenings"), path);
}

void nyWinMain::onActionSaveCurrentSLV()
{
    nyNetScene* scene = projectScene(*this);
    if (!scene)
        return;
    const QString name =
        nyDialogs::getSaveFileName(this, QStringLiteral("Save slv file as ..."), m_dataPath,
                                   QStringLiteral("hole indices (*.slv);;All Files (*)"));
    if (name.isEmpty())
        return;
    const QString path = withExtension(name, QStringLiteral(".slv"));
    if (!writeTextFile(fastenerHoleIndexText(*scene), path, true))
        nyDialogs::cannotWrite(this, QStringLiteral("Save SLV file"), path);
}

void nyWinMain::onActionArrangeByProbability()
{
    // 1.
    nyNetScene* scene = projectScene(*this);
    if (!scene || !arrangeHasCurrentStage(scene))
        return;

    // 2. Every hole needs a default fastener; the default-fastener dialog may complete them.
    if (!chooseDefaultFasteners({}, true)) {
        nyDialogs::warning(this, QStringLiteral("Error"),
                           QStringLiteral("Not all holes have default fasteners."));
        return;
    }

    // 3.
    if (std::unique_ptr<QDialog> dialog = createArrangeProbDialog(scene, this)) {
        nyDialogRunner::run(*dialog);
        repaintNow(this);
    }
}
