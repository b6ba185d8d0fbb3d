// The force and pressure calculation actions of the main window: fastener forces for a wanted
// gap (applied to the fasteners through undoable commands), forces in the net's nodes, node
// pressures and the monitor report.

#include "app/nyWinMain.h"

#include "app/nyWinMainForcesRows.h"
#include "commands/nyUndoCommands.h"
#include "core/nyDialogs.h"
#include "nets/nyCalcNet.h"
#include "nets/nyHoleForceLists.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureType.h"
#include "scene/nyNetScene.h"
#include "view/nyGlWidget.h"

#include <QUndoStack>

namespace {

// The open project with its nets; null without one.
nyNetScene* projectScene(const nyWinMain& window)
{
    nyNetScene* scene = window.view() ? window.view()->scene() : nullptr;
    return scene && scene->multinet() ? scene : nullptr;
}

// The open project's current net and the problem set that computes on it.
struct nyNetProblems
{
    nyNetScene* scene = nullptr;
    nyCalcNet* net = nullptr;
    nyQuadraticProblemSet* problems = nullptr;
};

// All three, or all null when the project, its current net or its problem set is missing.
nyNetProblems currentNetProblems(const nyWinMain& window)
{
    nyNetProblems p;
    nyNetScene* scene = projectScene(window);
    if (!scene || !scene->multinet()->currentNet() || !scene->m_problemSet)
        return p;
    p.scene = scene;
    p.net = scene->multinet()->currentNet();
    p.problems = scene->m_problemSet;
    return p;
}

const char* const gapInputTitle = "Forces calculation";
const char* const gapInputLabel = "The gap should be reduced to ... [mm]:";

} // namespace

void nyWinMain::onActionCalculateForces()
{
    nyNetScene* scene = projectScene(*this);
    if (!scene)
        return;
    const QString title = QStringLiteral("Calculate forces");

    // 1.
    int fasteners = 0;
    for (int i = 0; i < scene->stageFixtureCount(); ++i)
        if (scene->stageFixture(i)->type == FIXTURE_FASTENER)
            ++fasteners;
    if (fasteners == 0) {
        nyDialogs::information(this, title,
                               QStringLiteral("No fasteners, forces can't be calculated"));
        return;
    }

    // 2. - 3.
    if (nyDialogs::warning(this, QStringLiteral("Calculate forces in fasteners"),
                           QStringLiteral("Are you sure that you want to calculate forces in "
                                          "fasteners? \n All current forces will be lost."),
                           QMessageBox::Ok | QMessageBox::Cancel,
                           QMessageBox::NoButton) != QMessageBox::Ok)
        return;
    bool ok = false;
    const float gap =
        float(nyDialogs::getDouble(this, QString::fromLatin1(gapInputTitle),
                                   QString::fromLatin1(gapInputLabel), 0.0, 0.0, 10.0, 3, &ok));
    if (!ok)
        return;

    // 4.
    nyCalcNet* net = scene->multinet()->currentNet();
    nyQuadraticProblemSet* problems = scene->m_problemSet;
    if (!net || !problems)
        return;
    const int holeCount = scene->m_holes.size();
    const nyHoleForceLists before(*net);
    net->m_holeMaxForces.fill(0.0f, holeCount);
    net->m_holeMeanForces.fill(0.0f, holeCount);
    net->m_holeForceCounts.fill(0, holeCount);

    // 5.
    const QVector<QPair<float, float>> pairs = problems->computeFastenerForces(net->m_index, gap);
    if (pairs.isEmpty()) {
        // Nothing was computed: the forces shown stay the earlier ones, not zeros.
        before.restore(*net);
        nyDialogs::information(this, title, QStringLiteral("Force couldn't be achieved"));
        return;
    }

    // 6. One command per diameter; a diameter without installed fasteners ends the action.
    for (const QPair<float, float>& pair : pairs) {
        const QVector<int> positions = scene->fastenersInHolesOfDiameter(pair.first);
        if (positions.isEmpty())
            return;
        nyDrillTerm record;
        record.forceN = wholeForce(pair.second);
        m_undoStack->push(
            new nyCommandModiFixtureSet(positions, nyCommandModiFixtureSet::MASK_FORCE, record));
    }

    // 7.
    QString text =
        QStringLiteral("Forces are calculated\r\n(delta = ") + QString::number(double(gap), 'g', 6);
    if (scene->m_threeD)
        text +=
            QStringLiteral(", tau = ") + QString::number(double(scene->m_tangentialGap), 'g', 6);
    text += QLatin1Char(')');
    nyDialogs::information(this, title, text);

    // 8.
    scene->setNeedsComputation(true, false);
}

void nyWinMain::onActionCalculateForcesInNodes()
{
    const nyNetProblems p = currentNetProblems(*this);
    if (!p.problems)
        return;

    // 1, 2. The side shown: part 0 when the net computes any of its nodes, else part 1.
    const int part = p.net->nodeForceSide();

    // 3.
    bool ok = false;
    const double gap =
        nyDialogs::getDouble(this, QString::fromLatin1(gapInputTitle),
                             QString::fromLatin1(gapInputLabel), 0.0, 0.0, 10.0, 5, &ok);
    if (!ok)
        return;

    // 4, 5. The net keeps its own list, so a later pressure calculation (which solves for gap
    // 0 on the same problems) leaves what is shown alone.
    const QVector<QPair<float, float>> pairs =
        p.problems->computeNodeForces(p.net->m_index, float(gap));
    QVector<float> forces;
    forces.reserve(pairs.size());
    for (const QPair<float, float>& pair : pairs)
        if (int(pair.first) == part)
            forces.append(float(double(pair.second) * 0.1));
    p.net->m_nodeForces = forces;

    // 6.
    p.scene->setNeedsComputation(true, false);
}

void nyWinMain::onActionCalculatePressure()
{
    const nyNetProblems p = currentNetProblems(*this);
    if (!p.problems)
        return;
    // The current net by its own index: its position in the net order names another net once
    // the order has been changed.
    if (!p.problems->computePressure(p.net->m_index)) {
        // The solver's own warning came first; no earlier pressure stays on show as current.
        nyDialogs::warning(this, QStringLiteral("Calculate pressure"),
                           QStringLiteral("The contact problem cannot be solved: the pressure "
                                          "is not calculated"));
        if (view())
            view()->updateGL();
        return;
    }
    nyDialogs::information(this, QStringLiteral("Calculate pressure"),
                           QStringLiteral("Pressure is calculated"));
}

void nyWinMain::onActionReportMonitor()
{
    nyNetScene* scene = projectScene(*this);
    if (!scene)
        return;
    const QString name =
        nyDialogs::getSaveFileName(this, QStringLiteral("Save Report Monitor..."), QString(),
                                   QStringLiteral("Text files (*.txt);;All Files (*)"));
    if (name.isEmpty())
        return;
    if (!scene->writeMonitorReport(name))
        nyDialogs::cannotWrite(this, QStringLiteral("Report monitor results"), name);
}
