// The main window's Load points action: named points read from a point file and placed on the
// finite-element model that the last contact-deck action loaded.

#include "app/nyWinMain.h"

#include "app/nyWinProgress.h"
#include "core/nyAppLog.h"
#include "core/nyAtomicFile.h"
#include "core/nyDialogs.h"
#include "core/nyTextFile.h"
#include "fem/nyPointProjector.h"
#include "scene/nyNetScene.h"
#include "ui/nyWinWork.h"

#include <QFile>

void nyWinMain::onActionLoadPoints()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    const QString path =
        nyDialogs::getOpenFileName(this, QStringLiteral("Load points"), dataPath(),
                                   QStringLiteral("Points (*.xyz);;All Files (*)"));
    repaintNow(this);
    if (path.isEmpty())
        return;
    QByteArray text;
    if (!readRegularFileBytes(path, text)) {
        nyDialogs::warning(this, QStringLiteral("Load points"),
                           QStringLiteral("Can't read points from this file"));
        return;
    }

    // Without a loaded model the projector places nothing, and the warning names the first
    // point.
    if (!scene->m_pointProjector)
        scene->m_pointProjector = new nyPointProjector;
    nyPointProjector* projector = scene->m_pointProjector;
    projector->m_points.clear();
    projector->m_projectedPoints.clear();
    projector->m_results.clear();
    projector->m_pointNames.clear();
    QString notFinite;
    projector->readPoints(text, &notFinite);
    if (!notFinite.isEmpty()) {
        // The points before the line are kept; the user is told where the file is damaged.
        nyAppLog::appendLine("Format error: number out of range in " + path + ", line \"" +
                             notFinite + "\"");
        nyDialogs::warning(this, QStringLiteral("Load points"),
                           "A number that is not finite ends the points of " + path +
                               " at the line \"" + notFinite + "\"");
    }
    // The points are drawn where they were read, placed or not: the item that shows them must
    // be there even without a coupling folder, which alone brings it at project opening.
    if (!projector->m_points.isEmpty())
        m_work->showCFEMPoints();
    const int missed = projector->projectAll();
    if (missed >= 0)
        nyDialogs::warning(this, QStringLiteral("Read CFEM"),
                           "Point " + projector->pointName(missed) + " cannot be projected");

    nyAtomicFile out(dataPath() + QStringLiteral("/projections.dat"));
    if (!out.open() || !projector->writeProjections(&out) || !out.commit())
        nyDialogs::cannotWrite(this, QStringLiteral("Load points"),
                               dataPath() + QStringLiteral("/projections.dat"));
}
