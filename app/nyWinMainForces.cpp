// The force loading actions of the main window: per-hole result forces into the current net,
// and forces read from files into the installed rivets and fasteners through undoable
// commands.

#include "app/nyWinMain.h"

#include "app/nyWinMainForcesRows.h"
#include "app/nyWinProgress.h"
#include "commands/nyUndoCommands.h"
#include "core/nyDialogs.h"
#include "gaps/nyGapFileNames.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureType.h"
#include "scene/nyNetScene.h"
#include "ui/nyToolBar.h"
#include "view/nyGlWidget.h"

#include <QComboBox>
#include <QDir>
#include <QUndoStack>

namespace {

constexpr int RESULT_MEAN_FORCE = 12;
constexpr int RESULT_MAX_FORCE = 13;

const char* const forceFileCaption = "Load forces from file...";
const char* const forceFileFilter = "Txt files(*.txt);;All Files (*)";
const char* const fixtureForcesTitle = "Load forces from file";

// The open project with its nets; null without one.
nyNetScene* projectScene(const nyWinMain& window)
{
    nyNetScene* scene = window.view() ? window.view()->scene() : nullptr;
    return scene && scene->multinet() ? scene : nullptr;
}

// Where the per-hole force files are looked for: the forces folder of the data folder.
QString forcesFolder(const QString& dataPath)
{
    return gapTestFolder(dataPath) + QStringLiteral("Forces_results/");
}

// Gives the rivets and fasteners at the stage positions the force as their normal force, through
// one undoable command; of the record the mask-512 command copies only the normal force counts.
void pushForceCommand(QUndoStack* stack, const QVector<int>& positions, double force)
{
    nyDrillTerm record;
    record.forceN = wholeForce(force);
    stack->push(
        new nyCommandModiFixtureSet(positions, nyCommandModiFixtureSet::MASK_FORCE, record));
}

// "Are you sure ..." before the fixture forces are replaced; true on Yes.
bool confirmForceChange(QWidget* parent)
{
    return nyDialogs::question(parent, QString::fromLatin1(fixtureForcesTitle),
                               QStringLiteral("Are you sure that you want to change forces in "
                                              "fasteners? \n All current forces will be lost."),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// The fields of the force file the user picks in folder: false when cancelled, and after a
// warning with text unreadable when the file cannot be read.
bool chooseForceFile(QWidget* parent, const QString& folder, const QString& unreadable,
                     QVector<QStringList>& lines)
{
    const QString name = nyDialogs::getOpenFileName(parent, QString::fromLatin1(forceFileCaption),
                                                    folder, QString::fromLatin1(forceFileFilter));
    if (name.isEmpty())
        return false;
    if (!readForceFileFields(name, lines)) {
        nyDialogs::warning(parent, QString::fromLatin1(fixtureForcesTitle), unreadable);
        return false;
    }
    return true;
}

} // namespace

void nyWinMain::onActionLoadForces()
{
    const QString folder = forcesFolder(m_dataPath);
    QDir().mkpath(folder);
    nyNetScene* scene = projectScene(*this);
    if (!scene)
        return;

    // 1. - 2.
    QVector<QStringList> lines;
    if (!chooseForceFile(this, folder, QStringLiteral("Can't read forces from this file"), lines))
        return;
    const QString shortTitle = QStringLiteral("Load force from file");
    const QString cannotRead = QStringLiteral("Can't read force results from this file");
    if (lines.size() < 2) {
        nyDialogs::warning(this, shortTitle, cannotRead);
        return;
    }
    nyCalcNet* net = scene->multinet()->currentNet();
    if (!net)
        return;
    const int holeCount = scene->m_holes.size();

    // The net's lists change only when the whole file was read: a malformed field or row
    // leaves the forces shown as they were, never half of a table over zeros.
    QVector<float> means, maxima;
    auto wrongLine = [&](int line) {
        nyDialogs::warning(this, QStringLiteral("Error"),
                           QStringLiteral("Wrong format in line ") + QString::number(line));
    };
    if (lines.size() == 2) {
        // 3. Mean forces on line 1, maximum forces on line 2, in hole order.
        const QStringList& meanFields = lines[0];
        const QStringList& maxFields = lines[1];
        if (meanFields.size() != maxFields.size() && maxFields.size() != holeCount) {
            nyDialogs::warning(this, shortTitle, cannotRead);
            return;
        }
        for (int k = 0; k < meanFields.size(); ++k) {
            // A maximum the shorter line 2 lacks counts 0; a field that is not a finite
            // number refuses the file, naming its line.
            float mean = 0.0f, maximum = 0.0f;
            if (!forceFieldFloat(meanFields[k], mean)) {
                wrongLine(0);
                return;
            }
            if (k < maxFields.size() && !forceFieldFloat(maxFields[k], maximum)) {
                wrongLine(1);
                return;
            }
            means << mean;
            maxima << maximum;
        }
    } else {
        // 4. A table of rows; holes not listed keep 0.
        means.fill(0.0f, holeCount);
        maxima.fill(0.0f, holeCount);
        for (int i = 0; i < lines.size(); ++i) {
            int hole = 0;
            float mean = 0.0f, maximum = 0.0f;
            const nyForceRow row = readBothForcesRow(lines[i], i, hole, mean, maximum);
            if (row == nyForceRow::Wrong) {
                wrongLine(i);
                return;
            }
            // A hole the project does not have has no entry to set.
            if (row == nyForceRow::Used && hole >= 0 && hole < holeCount) {
                means[hole] = mean;
                maxima[hole] = maximum;
            }
        }
    }
    net->m_holeMeanForces = means;
    net->m_holeMaxForces = maxima;

    // 5. Show the new values when the display shows these forces.
    const int shown = m_toolBar && m_toolBar->resultTypeCombo()
                          ? m_toolBar->resultTypeCombo()->currentIndex()
                          : -1;
    if (shown == RESULT_MEAN_FORCE || shown == RESULT_MAX_FORCE)
        onActionCalculate();
}

void nyWinMain::onActionLoadForcesFromFile()
{
    const QString folder = forcesFolder(m_dataPath);
    QDir().mkpath(folder);
    nyNetScene* scene = projectScene(*this);
    if (!scene)
        return;

    // 1. - 2.
    const QString title = QString::fromLatin1(fixtureForcesTitle);
    QVector<QStringList> lines;
    if (!chooseForceFile(this, folder, QStringLiteral("Can't read froces from this file"), lines) ||
        !confirmForceChange(this))
        return;

    // 3. The (hole index, force) entries.
    QVector<int> holes;
    QVector<float> forces;
    if (lines.size() == 1) {
        if (!readForceLine(lines[0], holes, forces))
            return;
    } else if (lines.size() >= 2) {
        const int answer = nyDialogs::messageWithDetails(
            QMessageBox::Question, this, title, QStringLiteral("You can load mean or max forces"),
            QStringLiteral("Please, choose what type of values do you want"), QString(),
            {QStringLiteral("Mean values"), QStringLiteral("Max values"), QStringLiteral("Cancel")},
            {QMessageBox::YesRole, QMessageBox::YesRole, QMessageBox::NoRole}, 2);
        if (answer != 0 && answer != 1)
            return;
        const bool maxWanted = answer == 1;
        if (lines.size() == 2) {
            if (!readForceLine(lines[maxWanted ? 1 : 0], holes, forces))
                return;
        } else if (!readForceRows(this, lines, maxWanted, holes, forces)) {
            return;
        }
    }

    // 4. One command per matching rivet or fastener, in stage order.
    for (int i = 0; i < scene->stageFixtureCount(); ++i) {
        const auto* fixture = dynamic_cast<const nyFixtureTerm*>(scene->stageFixture(i));
        if (!fixture || (fixture->type != FIXTURE_RIVET && fixture->type != FIXTURE_FASTENER))
            continue;
        const int entry = holes.indexOf(fixture->holeIndex);
        if (entry < 0)
            continue;
        pushForceCommand(m_undoStack, {i}, forces[entry]);
    }

    // 5.
    scene->setNeedsComputation(true, false);
}

void nyWinMain::onActionLoadForcesForDiam()
{
    QDir().mkpath(m_dataPath);
    nyNetScene* scene = projectScene(*this);
    if (!scene)
        return;

    // 1. - 2.
    const QString title = QString::fromLatin1(fixtureForcesTitle);
    QVector<QStringList> lines;
    if (!chooseForceFile(this, m_dataPath, QStringLiteral("Can't read froces from this file"),
                         lines) ||
        !confirmForceChange(this))
        return;

    // 3. - 4. Diameters on line 1, their forces on line 2; later lines are not read.
    if (lines.size() < 2) {
        nyDialogs::warning(this, title,
                           QStringLiteral("File shoud have two line (with hole diameters and "
                                          "corresponding fastener forces"));
        return;
    }
    const QStringList& diameterFields = lines[0];
    const QStringList& forceFields = lines[1];
    if (diameterFields.size() != forceFields.size()) {
        nyDialogs::warning(this, title, QStringLiteral("Wrong number of diameters or forces"));
        return;
    }

    // 5. Every pair is read before any is applied.
    QVector<float> diameters, forces;
    for (int k = 0; k < diameterFields.size(); ++k) {
        float d = 0.0f, f = 0.0f;
        if (!forceFieldFloat(diameterFields[k], d) || !forceFieldFloat(forceFields[k], f)) {
            nyDialogs::warning(this, title, QStringLiteral("Can't read values from file"));
            return;
        }
        diameters << d;
        forces << f;
    }
    if (diameters.isEmpty()) {
        nyDialogs::information(this, title, QStringLiteral("Can't load forces"));
        return;
    }

    // 6. A diameter without installed fasteners stops the loading; what was pushed stays.
    for (int k = 0; k < diameters.size(); ++k) {
        const QVector<int> positions = scene->fastenersInHolesOfDiameter(diameters[k]);
        if (positions.isEmpty())
            return;
        pushForceCommand(m_undoStack, positions, forces[k]);
    }

    // 7.
    scene->setNeedsComputation(true, false);
}
