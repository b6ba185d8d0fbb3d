/*
 * Drives a seeded random sequence of user-level steps through the main window on the results
 * project, and after each step compares the shown results with a fresh solve. run draws a kind
 * from kinds() with the session's own generator (draw, below) and hands it to step. step performs
 * it through toolbar actions, undo-stack commands or stage-tree clicks, or returns false when the
 * kind cannot apply now, in which case run draws again without counting a step. Gap-loading steps
 * first write an input file with gapFileFor, then queue the answers the action's dialogs will ask
 * for, in the order they are asked, and only then trigger the action. prepareProject is meant to
 * run before run, since stage switches, the stencil steps and the checks expect two stages and a
 * stencil.
 */
#include "nyResultSession.h"

#include "nyResultCheck.h"
#include "nyScriptedDialogs.h"

#include "app/nyWinMain.h"
#include "commands/nyUndoCommands.h"
#include "core/nyBinaryIo.h"
#include "core/nyTextFile.h"
#include "nets/nyMultinet.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyCustomizeMultinet.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>

#include <cmath>
#include <memory>

namespace {

// The "&Gap" actions that are steps of the session, appended to kinds(); step looks each one up on
// the horizontal toolbar by this text, so every entry must match its action's text exactly.
const QStringList kGapLoads = {"Load Init gap from bin file", "Load Init gap from txt file",
                               "Load statistics", "Reset stg template",
                               "Load Init gaps based on stg points"};

// A stencil template of the part pair (0, 1): one quadrangle over both nets of the results
// project (net i spans x = 50 i .. 50 i + 30, y = 0 .. 20), its four corners master points with
// the given gaps.
QByteArray stencilText(const float gaps[4])
{
    // Corners one unit outside the nets' joint extent (x 0 .. 80, y 0 .. 20), so every net node
    // lies inside the quadrangle.
    const float x[4] = {-1.0f, 81.0f, 81.0f, -1.0f};
    const float y[4] = {-1.0f, -1.0f, 21.0f, 21.0f};
    QByteArray text = "method = 0\r\nnumSlots = 1\r\n"
                      "numPoints = 0 : pivotPart slotPart x y z Nx Ny Nz\r\n"
                      "slotParts1 = 0 1\r\n"
                      "numStencilNodes = 4 : n nodeID x y z GAP point_name\r\n";
    // One line per master point: its 1-based number, a node id from 10001 upward, the corner's x
    // and y, z = 0, its gap and the name Point1 .. Point4.
    for (int k = 0; k < 4; ++k)
        text += QString::asprintf(" %d  %d  %e %e %e  %g  \t Point%d\r\n", k + 1, 10001 + k,
                                  double(x[k]), double(y[k]), 0.0, double(gaps[k]), k + 1)
                    .toLatin1();
    // The single quadrangle joins points 1 to 4 in the order written: (-1, -1), (81, -1), (81,
    // 21), (-1, 21), counter-clockwise in the x-y plane.
    text += "\r\nNumQuadrangles = 1\r\n1  2  3  4  \r\n";
    return text;
}

} // namespace

// m_state starts from the seed, so the same seed repeats the same draws and hence the same steps;
// gapFileFor makes its subfolders under m_folder.
nyResultSession::nyResultSession(nyWinMain& window, nyScriptedDialogs& dialogs,
                                 const QString& project, quint32 seed)
    : m_window(window), m_dialogs(dialogs), m_project(project),
      m_folder(QFileInfo(project).absolutePath()), m_seed(seed), m_state(seed)
{
}

// run draws an index into this list, so reordering or adding kinds changes which steps a given
// seed produces.
QStringList nyResultSession::kinds()
{
    return QStringList{"calculate",      "add fastener",    "delete fixture",
                       "stage switch",   "save and reopen", "multinets page",
                       "stencil application"} +
           kGapLoads;
}

QMap<QString, QString> nyResultSession::gapMenuExclusions()
{
    const QString writes = "writes files only: the model a solve sees is unchanged";
    return {
        {"Save Init gap to bin file", writes},
        {"Save Init gap to txt file", writes},
        {"Save current gap to txt file", writes},
        {"Save cloud of current gaps", writes},
        {"Save stg template", writes},
        {"Export Init gaps for cluster version", writes},
        {"Compare Init gaps", "compares two gap files and shows the difference; the model is "
                              "unchanged"},
        {"Load tangential gap in holes",
         "the tangential gap in holes enters only the 3-D solve; the results project is 2-D"},
        {"Generate tangential gap in holes",
         "the tangential gap in holes enters only the 3-D solve; the results project is 2-D"},
    };
}

quint32 nyResultSession::draw()
{
    // A linear congruential step modulo 2^32 (quint32 arithmetic wraps); the value returned is
    // bits 16 .. 30 of the new state, always in 0 .. 32767.
    m_state = m_state * 214013u + 2531011u;
    return (m_state >> 16) & 0x7fff;
}

int nyResultSession::below(int n)
{
    // For n <= 0 this gives 0 without drawing, so the sequence does not advance; otherwise draw()
    // % n, in 0 .. n - 1.
    return n <= 0 ? 0 : int(draw() % quint32(n));
}

// Callers read this again after every reopen rather than keep a pointer taken before it.
nyNetScene* nyResultSession::scene() const
{
    return m_window.view()->scene();
}

QString nyResultSession::prepareProject()
{
    nyNetScene* s = scene();
    if (!s || s->m_stages.size() != 1)
        return "the results project must open with one stage";
    // The second stage: a copy of the first, made current, with one more fastener.
    nyWinWork* work = m_window.workspace();
    nyWinTreeOperation* stages = work->operationTree();
    // Points the stage tree's menu at stage 0, the stage the Copy action then duplicates.
    stages->m_menuStage = 0;
    stages->m_actionCopy->trigger();
    if (s->m_stages.size() != 2)
        return "the stage copy made no second stage";
    // With two stages the switch goes from stage 0 to (0 + 1) % 2 = 1; the check confirms the copy
    // became current.
    if (!step("stage switch") || s->m_currentStage != 1)
        return "the second stage cannot be made current";
    if (!step("add fastener"))
        return "no fastener can be added to the second stage";
    // The stencil, applied once.
    if (!step("Reset stg template") || s->m_stencils.size() != 1)
        return "the stencil template cannot be read";
    if (!step("stencil application"))
        return "the stencil cannot be applied";
    // The Yes is queued before the save for the question the save asks; the reopen must then bring
    // back both stages and the stencil, or the session would run on a project without them.
    m_dialogs.answer(int(QMessageBox::Yes));
    m_window.onActionSaveProject();
    m_window.onActionOpenProject(m_project);
    if (!scene() || scene()->m_stages.size() != 2)
        return "the saved project does not open with two stages";
    if (scene()->m_stencils.size() != 1)
        return "the saved project does not open with its stencil";
    return QString();
}

QString nyResultSession::gapFileFor(const QString& action, float delta)
{
    nyNetScene* s = scene();
    // Each call makes a fresh subfolder (gaps1, gaps2, ...), so the files of different steps never
    // replace one another.
    const QString folder = m_folder + QString("/gaps%1").arg(++m_files);
    QDir().mkpath(folder);
    nyGapField field;
    s->initialGapField(field);
    if (action == "Load Init gap from txt file") {
        // The project's own gap files, every gap shifted, under names that hold "initgap" and
        // the net index.
        static const QRegularExpression header("SubAreaId|PartId");
        // One output file per entry of the project's initial-gap file list; any read or write
        // failure gives an empty path, which step reports as a failed gap file.
        for (int i = 0; i < s->m_project.initialGaps.size(); ++i) {
            QByteArray bytes;
            if (readTextFileBytes(s->m_project.initialGaps[i], bytes) != nyTextRead::Done)
                return QString();
            QByteArray out;
            for (const QByteArray& line : bytes.split('\n')) {
                const QString text = QString::fromLatin1(line).trimmed();
                // Splits on runs of whitespace, '=' and ','; for example "12, 3 = 0.25" gives the
                // tokens 12, 3 and 0.25.
                const QStringList tokens = text.split(QRegularExpression("[\\s=,]+"),
                                                      Qt::SkipEmptyParts);
                if (text.isEmpty())
                    continue;
                // Header lines and lines of fewer than three tokens are copied as they are,
                // trimmed and ended with CRLF.
                if (text.contains(header) || tokens.size() < 3) {
                    out += text.toLatin1() + "\r\n";
                    continue;
                }
                // Ids and the initial gap: a file of initial gaps only.
                const double gap = tokens.last().toDouble() + double(delta);
                out += (tokens[0] + "  " + tokens[1] + "  " + QString::number(gap, 'g', 7))
                           .toLatin1() +
                       "\r\n";
            }
            QFile file(folder + QString("/moved_initgap%1.txt").arg(i));
            if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
                return QString();
        }
        return folder;
    }
    if (action == "Load Init gaps based on stg points") {
        // Two measurements at the four master points (names without "A" or "C": the standard
        // loading, asked nothing).
        const QString path = folder + "/measured.txt";
        // Only the first measurement depends on delta, its first and last values moving in
        // opposite directions; the second row is a constant 0.1.
        const QByteArray text = QString::asprintf("%g %g %g %g\r\n%g %g %g %g\r\n", 0.05 + delta,
                                                  0.06, 0.07, 0.08 - delta, 0.1, 0.1, 0.1, 0.1)
                                    .toLatin1();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return QString();
        return path;
    }
    if (action == "Reset stg template") {
        // The corners move differently with delta (+, none, -, twice +), so each delta gives a
        // differently shaped gap surface, not just a shift; delta = -0.03 gives 0.02, 0.08, 0.15
        // and -0.01.
        const float gaps[4] = {0.05f + delta, 0.08f, 0.12f - delta, 0.07f + 2.0f * delta};
        const QString path = folder + "/results.stg";
        QFile file(path);
        const QByteArray text = stencilText(gaps);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return QString();
        return path;
    }
    // The bin and statistics files both take the model's initial gaps, every value shifted by
    // delta.
    nyGapField moved = field;
    for (QVector<float>& gaps : moved)
        for (float& g : gaps)
            g += delta;
    const QString path = folder + "/moved.bin";
    if (action == "Load Init gap from bin file") {
        // The moved gaps are put into the scene only for the write and the original field is
        // restored straight after, so the model is unchanged until the load action itself runs.
        s->setInitialGapField(moved);
        const bool written = s->saveRandomGapToBinFile(path, true);
        s->setInitialGapField(field);
        return written ? path : QString();
    }
    // Statistics: a record per stack (every stack of the project has all its parts).
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // Layout: an int32 record count, then per record an int32 value count and that many floats;
    // the && chain stops writing after the first failed write.
    bool written = nyBinaryIo::writeInt32(&file, moved.size());
    for (const QVector<float>& gaps : moved) {
        written = written && nyBinaryIo::writeInt32(&file, gaps.size());
        for (const float g : gaps)
            written = written && nyBinaryIo::writeFloat(&file, g);
    }
    return written ? path : QString();
}

// Returns false when the kind cannot apply in the current state, having changed nothing, so run
// draws again. Returns true once the step is taken, even when it left a failure in m_stepFailure.
// The fixture count and the free holes are taken before the step acts.
bool nyResultSession::step(const QString& kind)
{
    nyNetScene* s = scene();
    QUndoStack* stack = m_window.undoStack();
    const int fixtures = s->stageFixtureCount();
    QVector<int> empty;
    // Indices of holes with no installed fixture: the only places a new fastener may go.
    for (int h = 0; h < s->m_holes.size(); ++h)
        if (!s->m_holes[h]->installedFixture)
            empty << h;

    if (kind == "calculate") {
        m_window.onActionCalculate();
    } else if (kind == "add fastener") {
        const nyFixtureTerm* entry = s->m_fixtureLibrary.entry(0);
        // Needs a current stage, a free hole and a first library entry.
        if (s->m_currentStage < 0 || empty.isEmpty() || !entry)
            return false;
        std::unique_ptr<nyThroughConnectionTerm> created(createTerm(entry->type));
        auto* term = dynamic_cast<nyFixtureTerm*>(created.get());
        // Only a fixture term can be installed; for any other type the unique_ptr deletes the
        // created term and the step is not taken.
        if (!term)
            return false;
        term->copyFrom(entry);
        // Numbered after the stage's existing fixtures.
        term->index = fixtures;
        // A free hole chosen at random; QUndoStack::push runs the command's redo, so the fastener
        // is installed as a user edit.
        stack->push(new nyCommandAddFFE(term, empty[below(empty.size())], 0));
    } else if (kind == "delete fixture") {
        if (fixtures == 0)
            return false;
        stack->push(new nyCommandDelFixture(s->stageFixture(below(fixtures))));
    } else if (kind == "stage switch") {
        if (s->m_stages.size() < 2)
            return false;
        // Moves to the next stage, wrapping around; with two stages this toggles between 0 and 1.
        const int target = (s->m_currentStage + 1) % s->m_stages.size();
        nyWinWork* work = m_window.workspace();
        // The tree is refilled first so that it has one top-level item per stage and item target
        // exists; selecting it and sending the click mirrors a user's choice.
        work->fillStageTree();
        nyWinTreeOperation* stages = work->operationTree();
        QTreeWidgetItem* item = stages->topLevelItem(target);
        stages->clearSelection();
        item->setSelected(true);
        work->onItemClickOperations(item, 0);
    } else if (kind == "save and reopen") {
        // Results are compared only when they were current before the save and are again current
        // after the reopen; the initial gaps are compared in either case.
        const bool current = !s->m_needsComputation;
        const nyShownResults before = shownResults(s);
        m_dialogs.answer(int(QMessageBox::Yes));
        m_window.onActionSaveProject();
        m_window.onActionOpenProject(m_project);
        if (!scene())
            m_stepFailure = "the saved project does not open";
        else
            m_stepFailure = compareShownResults(before, shownResults(scene()),
                                                current && !scene()->m_needsComputation);
    } else if (kind == "multinets page") {
        nyCustomizeMultinet page(s);
        // One of three random edits: toggle between the precise and selective radio buttons, flip
        // the check of a random row's first cell, or select row 1 and click Up.
        switch (below(3)) {
        case 0:
            (page.m_radioPrecise->isChecked() ? page.m_radioSelective : page.m_radioPrecise)
                ->setChecked(true);
            break;
        case 1: {
            // For an empty table below(0) is 0 and item(0, 0) is null, so the step is not taken.
            QTableWidgetItem* item = page.m_table->item(below(page.m_table->rowCount()), 0);
            if (!item)
                return false;
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked
                                                                  : Qt::Checked);
            break;
        }
        default:
            if (page.m_table->rowCount() < 2)
                return false;
            page.onTableClicked(1, 0);
            QTest::mouseClick(page.m_buttonUp, Qt::LeftButton);
            break;
        }
    } else if (kind == "stencil application") {
        if (s->m_stencils.isEmpty())
            return false;
        // QAction::trigger does nothing on a disabled action, so it is enabled first.
        QAction* interpolate = m_window.getVertToolBar()->action("Interpolate initial gap");
        interpolate->setEnabled(true);
        interpolate->trigger();
    } else if (kGapLoads.contains(kind)) {
        // delta = 0.01 * (below(11) - 3), one of -0.03 .. 0.07 in steps of 0.01; a draw of 0 gives
        // -0.03 and a draw of 10 gives 0.07.
        const QString file = gapFileFor(kind, 0.01f * float(below(11) - 3));
        if (file.isEmpty()) {
            m_stepFailure = "cannot write the gap file for " + kind;
            // Counted as a taken step, so run reports the failure instead of drawing again.
            return true;
        }
        if (kind == "Reset stg template") {
            // The template load asks for a path list first; when a stencil is already held it then
            // asks about rewriting it, answered with Ok.
            m_dialogs.answer(QStringList{file});
            // "Do you want to rewrite existing stencil?"
            if (!s->m_stencils.isEmpty())
                m_dialogs.answer(int(QMessageBox::Ok));
        } else {
            // Loading gaps from stencil points needs a stencil to hold those points.
            if (kind == "Load Init gaps based on stg points" && s->m_stencils.isEmpty())
                return false;
            m_dialogs.answer(file);
        }
        QAction* action = m_window.getHorToolBar()->action(kind);
        action->setEnabled(true);
        action->trigger();
    } else {
        return false;
    }
    return true;
}

QString nyResultSession::run(int steps)
{
    // Every failure message starts with the seed, so the same session can be run again.
    const QString start = QString("seed %1 ").arg(m_seed);
    if (!scene())
        return start + "no project open";
    const QStringList all = kinds();
    bool unchecked = false; // a known-open step was taken since the last Calculate
    // m_step is a member, so a second call continues the count from where the last call stopped;
    // steps not taken do not count.
    while (m_step < steps) {
        const QString kind = all[below(all.size())];
        m_stepFailure.clear();
        if (!step(kind))
            continue;
        ++m_step;
        ++m_taken[kind];
        const QString at = start + QString("step %1 (%2): ").arg(m_step).arg(kind);
        // Set by any known-open kind and cleared only by a Calculate of a kind that is not known
        // open; while set, neither step failures nor results are checked.
        unchecked = (unchecked && kind != "calculate") || m_knownOpen.contains(kind);
        if (unchecked)
            continue;
        if (!m_stepFailure.isEmpty())
            return at + m_stepFailure;
        // Counts only steps where the results are shown as current, the only case in which the
        // check compares anything.
        if (!scene()->m_needsComputation)
            ++m_checked;
        if (const QString failure = checkResultsAgainstFreshSolve(scene()); !failure.isEmpty())
            return at + failure;
    }
    return QString();
}
