#include "nyWindowSession.h"

#include "app/nyWinMain.h"
#include "commands/nyScriptManager.h"
#include "commands/nyTermText.h"
#include "commands/nyUndoCommands.h"
#include "commands/nyUndoWindow.h"
#include "scene/nyClampTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyDialogScript.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScriptEngine>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>

#include <memory>

namespace {

QString termText(const nyThroughConnectionTerm* term)
{
    QString text =
        QString::number(term->type) + " " + writeConnectionTermText(term, "Fixture", false);
    if (const auto* clamp = dynamic_cast<const nyClampTerm*>(term))
        text += " " + writeClampTermText(clamp, "Clamp", false);
    else if (const auto* probe = dynamic_cast<const nyProbeTerm*>(term))
        text += " " + writeProbeTermText(probe, "Probe", false);
    else if (const auto* fixture = dynamic_cast<const nyFixtureTerm*>(term))
        text += " " + writeFixtureTermText(fixture, "Fixture", false);
    return text;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first line where two models differ, for the failure text.
QString difference(const QStringList& want, const QStringList& got)
{
    for (int i = 0; i < std::max(want.size(), got.size()); ++i)
        if (want.value(i) != got.value(i))
            return QString("line %1: want [%2] got [%3]").arg(i).arg(want.value(i), got.value(i));
    return QString();
}

// Stage names the session gives: plain, with blanks, and with script quotes and commas.
const QStringList kStageNames = {"Tacking", "Final stage", "Drilled, \"B\"", "S2"};

} // namespace

// Counts the lines the window writes to the script log; the session records the model after
// each step, undo and redo at the count of lines written by then.
class nyWindowSession::LogTrace : public nyUndoWindow
{
public:
    int appendScriptLine(const QString& text) override
    {
        m_lines += text.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts).size();
        return nyUndoWindow::appendScriptLine(text);
    }
    void clear()
    {
        m_lines = 0;
        m_models.clear();
    }

    int m_lines = 0;
    QMap<int, QStringList> m_models; // lines written -> the model after the step that wrote them
};

nyWindowSession::nyWindowSession(nyWinMain& window, nyScriptedDialogs& dialogs,
                                 const QString& project, quint32 seed)
    : m_window(window), m_dialogs(dialogs), m_project(project), m_seed(seed), m_state(seed),
      m_trace(std::make_unique<LogTrace>())
{
    nyUndoWindow::install(m_trace.get());
}

nyWindowSession::~nyWindowSession()
{
    nyUndoWindow::install(nullptr);
}

QString nyWindowSession::firstReplayDifference(const QByteArray& log, int lines,
                                               const QMap<int, QStringList>& models)
{
    m_window.onActionOpenProject(m_project);
    if (const QString failure = loadScript("trace.js", log); !failure.isEmpty())
        return failure;
    nyDialogScript* runner = m_window.workspace()->scriptRunner();
    const QStringList rows = runner->lines();
    // The lines the steps wrote are the last rows of the log.
    const int offset = rows.size() - lines;
    if (offset < 0)
        return "the log holds fewer lines than the window wrote";
    for (int row = 0; row < rows.size(); ++row) {
        runner->onButtonStep();
        const int written = row + 1 - offset;
        if (written <= 0 || !models.contains(written))
            continue;
        const QStringList got = modelText(scene());
        if (got != models[written])
            return QString("first after log line %1 [%2]: %3")
                .arg(row)
                .arg(rows[row].left(200), difference(models[written], got));
    }
    return "no line differs";
}

QSet<QString> nyWindowSession::knownOpen()
{
    return {};
}

nyTestProjectLayout nyWindowSession::projectLayout()
{
    nyTestProjectLayout layout;
    layout.columns = 4;
    layout.rows = 3;
    for (int i = 0; i < 8; ++i)
        layout.holes << QPoint(i % 4, i / 4);
    layout.fastenedHoles = {0, 1};
    return layout;
}

QStringList nyWindowSession::kinds()
{
    return {"add fastener",   "add clamp",    "add probe",    "select and fill",
            "delete fixture", "edit fixture", "edit set",     "delete set",
            "clear holes",    "delete hole",  "stage switch", "stage create",
            "stage copy",     "stage rename", "stage delete", "script line",
            "open cancelled", "open during script", "tool bar button"};
}

QStringList nyWindowSession::modelText(const nyNetScene* scene)
{
    QStringList lines;
    if (!scene)
        return {"no project"};
    lines << QString("current %1").arg(scene->m_currentStage);
    for (const nyOperationStage* stage : scene->m_stages) {
        QStringList parts;
        for (int p : stage->stageParts())
            parts << QString::number(p);
        lines << QString("stage [%1] current %2 parts %3 load %4")
                     .arg(stage->name())
                     .arg(stage->isCurrent())
                     .arg(parts.join(","), stage->gravityLoadFile());
        for (const nyThroughConnectionTerm* term : stage->terms())
            lines << "  " + termText(term);
    }
    for (const nyHoleTerm* h : scene->m_holes)
        lines << "hole " + writeHoleTermText(h, "Hole", false) +
                     (h->installedFixture ? " filled" : " empty");
    // The position in the stage, the last result (of a hole: the gap the last solve found
    // there) and where on the net a fixture sits are worked out again, not kept.
    static const QRegularExpression worked("(?<![A-Za-z])(index|result|pivotPartIndex|"
                                           "pivotCellIndex|uTexCoord|vTexCoord): [^,)]*|"
                                           "(?<=Hole\\()gap: [^,)]*");
    for (QString& line : lines)
        line.replace(worked, "");
    return lines;
}

quint32 nyWindowSession::draw()
{
    m_state = m_state * 214013u + 2531011u;
    return (m_state >> 16) & 0x7fff;
}

int nyWindowSession::below(int n)
{
    return n <= 0 ? 0 : int(draw() % quint32(n));
}

nyNetScene* nyWindowSession::scene() const
{
    return m_window.view()->scene();
}

bool nyWindowSession::skipped(const QString& kind, const QString& check) const
{
    return m_knownOpen.contains(kind) || m_knownOpen.contains(kind + "/" + check);
}

QString nyWindowSession::loadScript(const QString& name, const QByteArray& text)
{
    const QString path = QFileInfo(m_project).absolutePath() + "/" + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return "cannot write " + path;
    file.close();
    m_dialogs.answer(path);
    m_window.workspace()->scriptRunner()->onButtonOpen();
    return QString();
}

QString nyWindowSession::runScript(const QString& name, const QByteArray& text)
{
    if (const QString failure = loadScript(name, text); !failure.isEmpty())
        return failure;
    nyDialogScript* runner = m_window.workspace()->scriptRunner();
    runner->onButtonRun();
    return runner->m_lineStatus->text();
}

bool nyWindowSession::step(const QString& kind)
{
    nyNetScene* s = scene();
    QUndoStack* stack = m_window.undoStack();
    const int fixtures = s->stageFixtureCount();
    const bool haveStage = s->m_currentStage >= 0;
    // Holes, and the empty ones.
    QVector<int> empty;
    for (int h = 0; h < s->m_holes.size(); ++h)
        if (!s->m_holes[h]->installedFixture)
            empty << h;
    // Positions of the stage's rivets, fasteners and drills.
    QVector<int> holeKinds;
    for (int i = 0; i < fixtures; ++i)
        if (s->stageFixture(i)->isFastenerKind())
            holeKinds << i;
    auto someOf = [&](const QVector<int>& from) {
        QVector<int> picked;
        for (int v : from)
            if (below(2) == 0)
                picked << v;
        if (picked.isEmpty() && !from.isEmpty())
            picked << from[below(from.size())];
        return picked;
    };
    nyWinWork* work = m_window.workspace();
    nyWinTreeOperation* stages = work->operationTree();

    if (kind == "add fastener") {
        const int library = below(s->m_fixtureLibrary.count());
        const nyFixtureTerm* entry = s->m_fixtureLibrary.entry(library);
        if (!haveStage || empty.isEmpty() || !entry)
            return false;
        // As the view's click with an add tool builds it.
        std::unique_ptr<nyThroughConnectionTerm> created(createTerm(entry->type));
        auto* term = dynamic_cast<nyFixtureTerm*>(created.get());
        if (!term || !term->isFastenerKind())
            return false;
        term->copyFrom(entry);
        term->index = fixtures;
        stack->push(new nyCommandAddFFE(term, empty[below(empty.size())], library));
    } else if (kind == "add clamp" || kind == "add probe") {
        if (!haveStage)
            return false;
        stack->push(new nyCommandAddClampProbe(kind == "add clamp" ? FIXTURE_CLAMP : FIXTURE_PROBE,
                                               0, below(12)));
    } else if (kind == "select and fill") {
        if (!haveStage || empty.isEmpty())
            return false;
        stack->push(new nyCommandSelectSet(someOf(empty), SELECTION_MODE_HOLE_GROUP, true));
        stack->push(new nyCommandAddFFEToSelected(nullptr));
    } else if (kind == "delete fixture") {
        if (fixtures == 0)
            return false;
        stack->push(new nyCommandDelFixture(s->stageFixture(below(fixtures))));
    } else if (kind == "edit fixture" || kind == "move fixture") {
        if (holeKinds.isEmpty())
            return false;
        // The fixture dialog's OK: a new force, or the fixture put into another empty hole.
        const int position = holeKinds[below(holeKinds.size())];
        std::unique_ptr<nyThroughConnectionTerm> copy(s->stageFixture(position)->clone());
        auto* fixture = dynamic_cast<nyFixtureTerm*>(copy.get());
        if (kind == "edit fixture") {
            // The dialog's force is along the fixture's normal.
            fixture->forceN = float(10 * below(50));
            fixture->forceX = fixture->normal.x * fixture->forceN;
            fixture->forceY = fixture->normal.y * fixture->forceN;
            fixture->forceZ = fixture->normal.z * fixture->forceN;
            fixture->name = fixture->name + "x";
        } else {
            if (empty.isEmpty())
                return false;
            fixture->holeIndex = empty[below(empty.size())];
        }
        stack->push(new nyCommandModFixture(position, copy.get()));
    } else if (kind == "edit set") {
        if (holeKinds.isEmpty())
            return false;
        nyFastenerTerm record;
        record.forceN = float(10 * below(50));
        stack->push(new nyCommandModiFixtureSet(someOf(holeKinds),
                                                nyCommandModiFixtureSet::MASK_FORCE, record));
    } else if (kind == "delete set") {
        QVector<int> all;
        for (int i = 0; i < fixtures; ++i)
            all << i;
        if (all.isEmpty())
            return false;
        stack->push(new nyCommandDelFixtureSet(someOf(all)));
    } else if (kind == "clear holes") {
        QVector<int> filled;
        for (int h = 0; h < s->m_holes.size(); ++h)
            if (s->m_holes[h]->installedFixture)
                filled << h;
        if (filled.isEmpty())
            return false;
        stack->push(new nyCommandClearHolesSet(someOf(filled)));
    } else if (kind == "delete hole") {
        // Rarely, and never the last few: the holes carry the rest of the session.
        if (empty.isEmpty() || s->m_holes.size() <= 4 || below(3) != 0)
            return false;
        stack->push(new nyCommandDelFixture(s->m_holes[empty[below(empty.size())]]));
    } else if (kind == "stage switch") {
        if (s->m_stages.size() < 2)
            return false;
        int target = below(s->m_stages.size());
        if (target == s->m_currentStage)
            target = (target + 1) % s->m_stages.size();
        work->fillStageTree();
        QTreeWidgetItem* item = stages->topLevelItem(target);
        stages->clearSelection();
        item->setSelected(true);
        work->onItemClickOperations(item, 0);
    } else if (kind == "stage create") {
        if (s->m_stages.size() >= 5)
            return false;
        QAction* create = m_window.getHorToolBar()->action("Create empty stage");
        create->setEnabled(true);
        create->trigger();
    } else if (kind == "stage copy") {
        if (s->m_stages.isEmpty() || s->m_stages.size() >= 5)
            return false;
        stages->m_menuStage = below(s->m_stages.size());
        stages->m_actionCopy->trigger();
    } else if (kind == "stage rename") {
        if (s->m_stages.isEmpty())
            return false;
        const QString name = kStageNames[below(kStageNames.size())];
        if (name == s->m_stages.value(0)->name())
            return false;
        nyDialogRunner::install([name](QDialog& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>("m_name");
            edit->setText(name);
            emit edit->editingFinished();
            return dialog.result();
        });
        stages->m_menuStage = below(s->m_stages.size());
        stages->m_actionRename->trigger();
        nyDialogRunner::install(nullptr);
    } else if (kind == "stage delete") {
        if (s->m_stages.size() < 2)
            return false;
        stages->m_menuStage = below(s->m_stages.size());
        m_dialogs.answer(int(QMessageBox::Yes));
        stages->m_actionDelete->trigger();
    } else if (kind == "script line") {
        if (!haveStage)
            return false;
        // Lines as a user types them: single commands, two on one line, a loop, stage commands
        // and a refused one.
        const QByteArray hole = QByteArray::number(empty.value(0, 0));
        const QByteArray stage = QByteArray::number(below(s->m_stages.size()));
        QByteArray line;
        switch (below(6)) {
        case 0:
            if (fixtures == 0)
                return false;
            line = "DeleteFFE(" + QByteArray::number(below(fixtures)) + ");";
            break;
        case 1:
            line = "AddFFEToSet(\"HoleIndices(" + hole + ")\");";
            break;
        case 2:
            if (fixtures < 2)
                return false;
            line = "for (var k = 0; k < 2; ++k) DeleteFFE(0);";
            break;
        case 3:
            line = "AddFFEToSet(\"HoleIndices(" + hole + ")\"); SetCurrentStage(" + stage + ");";
            break;
        case 4:
            if (s->m_stages.size() >= 5)
                return false;
            line = below(2) == 0 ? "CopyStage(" + stage + ");"
                                 : "RenameStage(" + stage + ", \"Script \\\"S\\\", 2\");";
            break;
        default:
            line = "DeleteStage(99);"; // refused: no such stage
            break;
        }
        runScript("step.js", line + "\r\n");    } else if (kind == "open cancelled") {
        // File > Open with changes unsaved, the save question closed with Escape: the project
        // stays open with its changes and its undo history.
        if (!m_window.hasUnsavedChanges())
            return false;
        const QStringList model = modelText(s);
        const int count = stack->count(), index = stack->index();
        m_dialogs.answer(m_project); // the file; the question takes Escape (no answer queued)
        m_window.onActionOpenProject();
        if (modelText(scene()) != model || !m_window.hasUnsavedChanges() ||
            stack->count() != count || stack->index() != index)
            m_stepFailure = "check open: Escape in the save question did not keep the project";
    } else if (kind == "open during script") {
        // File > Open (not saving) while a script runs: the script ends, and the project opens
        // as saved. The script waits for the opening, then would delete a fixture.
        nyKLDScriptManager* manager = nyKLDScriptManager::instance();
        if (fixtures == 0 || !manager)
            return false;
        manager->engine()->globalObject().setProperty("sessionOpened", false);
        QTimer::singleShot(0, [this, manager] {
            m_dialogs.answer(m_project);
            if (m_window.hasUnsavedChanges())
                m_dialogs.answer(int(QMessageBox::No));
            m_window.onActionOpenProject();
            manager->engine()->globalObject().setProperty("sessionOpened", true);
        });
        runScript("long.js",
                  "var n = 0; while (!sessionOpened && n < 100000000) ++n; DeleteFFE(0);\r\n");
        m_opened = true;
        if (modelText(scene()) != m_saved || m_window.hasUnsavedChanges())
            m_stepFailure = "check open: the script went on over the project opened during it, " +
                            difference(m_saved, modelText(scene()));
    } else if (kind == "tool bar button") {
        // A person clicks what the window shows: the button must be on its bar at the window's
        // size, not behind the bar's overflow arrow.
        // Shown, and laid out as the event loop leaves it between two clicks.
        if (!m_window.isVisible())
            m_window.show();
        QApplication::processEvents();
        const QList<QToolBar*> bars = m_window.findChildren<QToolBar*>();
        QToolBar* bar = bars.value(below(bars.size()));
        if (!bar || !bar->isVisible())
            return false;
        const QStringList hidden = hiddenButtons(bar);
        if (!hidden.isEmpty())
            m_stepFailure = QString("check reach: window %1 x %2, bar %3 x %4, hidden on %5: %6")
                                .arg(m_window.width())
                                .arg(m_window.height())
                                .arg(bar->width())
                                .arg(bar->height())
                                .arg(bar->objectName(), hidden.join(", "));
    } else {
        return false;
    }
    return true;
}

QStringList nyWindowSession::hiddenButtons(QToolBar* bar)
{
    QStringList hidden;
    if (QWidget* arrow = bar->findChild<QWidget*>("qt_toolbar_ext_button");
        arrow && arrow->isVisible())
        hidden << "overflow arrow of " + bar->objectName();
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        QWidget* widget = bar->widgetForAction(a);
        const QString name = widget && !widget->toolTip().isEmpty() ? widget->toolTip() : a->text();
        if (!widget || !widget->isVisible() || !bar->rect().contains(widget->geometry()))
            hidden << name;
    }
    return hidden;
}

QString nyWindowSession::run(int steps)
{
    const QString start = QString("seed %1 ").arg(m_seed);
    if (!scene())
        return start + "no project open";
    m_saved = modelText(scene());
    m_models = {m_saved};
    m_indices = {m_window.undoStack()->index()};
    m_stepKinds = QStringList{"open"};
    m_trace->clear();
    const QStringList all = kinds();
    while (m_step < steps) {
        const QString kind = all[below(all.size())];
        // A step whose segment checks are known to fail would hide every other step's faults
        // from them: such kinds are taken only in every other segment.
        const bool open = skipped(kind, "b") || skipped(kind, "c") || skipped(kind, "d");
        if (open && (m_step / m_segment) % 2 == 0)
            continue;
        const QStringList before = modelText(scene());
        const int countBefore = m_window.undoStack()->count();
        const int indexBefore = m_window.undoStack()->index();
        m_stepFailure.clear();
        m_opened = false;
        if (!step(kind))
            continue;
        ++m_step;
        ++m_taken[kind];
        const QStringList after = modelText(scene());
        m_trace->m_models[m_trace->m_lines] = after;
        const QString at = start + QString("step %1 (%2) ").arg(m_step).arg(kind);
        if (!m_stepFailure.isEmpty())
            return at + m_stepFailure;
        // a: a change counts as unsaved.
        if (after != m_saved && !m_window.hasUnsavedChanges() && !skipped(kind, "a"))
            return at + "check a: the change is not counted as unsaved";
        QUndoStack* stack = m_window.undoStack();
        // A script line empties the undo stack on purpose (its steps would no longer fit the
        // model): undo reaches back only to the state after it.
        // An opening starts a new history (and a new log).
        const bool scriptRestart = (kind == "script line" && stack->count() == 0) || m_opened;
        // b, at once: a change that left the undo stack as it was cannot be undone.
        if (after != before && stack->count() == countBefore && stack->index() == indexBefore &&
            !scriptRestart && !skipped(kind, "b"))
            return at + "check b: the change is no undo step";
        if ((stack->count() < countBefore && stack->count() == 0) || scriptRestart) {
            // A step that emptied the stack starts the undo history afresh.
            m_models = {after};
            m_indices = {0};
            m_stepKinds = QStringList{kind};
        } else {
            m_models << after;
            m_indices << stack->index();
            m_stepKinds << kind;
        }
        if (m_step % m_segment == 0 || m_step == steps) {
            const QString failure = checkSegment();
            if (!failure.isEmpty())
                return at + failure;
        }
    }
    return QString();
}

QString nyWindowSession::checkSegment()
{
    QUndoStack* stack = m_window.undoStack();
    const QStringList final = modelText(scene());
    bool skipB = false, skipC = false, skipD = false;
    for (const QString& kind : qAsConst(m_stepKinds)) {
        skipB = skipB || skipped(kind, "b");
        skipC = skipC || skipped(kind, "c");
        skipD = skipD || skipped(kind, "d");
    }
    // b: undo to every earlier step, then redo to the end. Where several steps share an index
    // (steps that pushed nothing), the last of them is the model at that index.
    if (!skipB) {
        auto modelAt = [&](int index) -> int {
            for (int k = m_indices.size() - 1; k >= 0; --k)
                if (m_indices[k] == index)
                    return k;
            return -1;
        };
        // The model after an undo or redo against the one recorded at that stack index.
        const auto compare = [&](const char* direction) {
            m_trace->m_models[m_trace->m_lines] = modelText(scene());
            const int k = modelAt(stack->index());
            if (k < 0 || modelText(scene()) == m_models[k])
                return QString();
            return QString("check b: %1 to after step %2 of the segment (%3; steps %4): %5")
                .arg(QLatin1String(direction))
                .arg(k)
                .arg(m_stepKinds[k], m_stepKinds.join(", "),
                     difference(m_models[k], modelText(scene())));
        };
        const int top = stack->index();
        while (stack->canUndo() && stack->index() > m_indices.first()) {
            m_window.onActionUndo();
            if (const QString failure = compare("undo"); !failure.isEmpty())
                return failure;
        }
        while (stack->index() < top) {
            m_window.onActionRedo();
            if (const QString failure = compare("redo"); !failure.isEmpty())
                return failure;
        }
    }
    // c: the log run on the project opened afresh.
    if (!skipC) {
        const QByteArray log = fileBytes(m_window.scriptLog().path());
        // The replay writes lines and steps of its own.
        const int lines = m_trace->m_lines;
        const QMap<int, QStringList> models = m_trace->m_models;
        m_window.onActionOpenProject(m_project);
        const QString status = runScript("replay.js", log);
        if (status != "Script executed successfully") {
            const nyDialogScript* runner = m_window.workspace()->scriptRunner();
            return "check c: the replay ends with \"" + status + "\" at line " +
                   runner->lines().value(runner->currentRow());
        }
        const QStringList replayed = modelText(scene());
        if (replayed != final)
            return "check c: the replayed model differs (steps " + m_stepKinds.join(", ") + "), " +
                   difference(final, replayed) + "; " +
                   firstReplayDifference(log, lines, models);
    }
    // d: Save, open again. Without c the window still holds the final model.
    if (!skipD) {
        if (skipC || modelText(scene()) == final) {
            m_dialogs.answer(int(QMessageBox::Yes));
            m_window.onActionSaveProject();
            if (m_window.hasUnsavedChanges())
                return "check d: the saved project still counts as unsaved";
            m_window.onActionOpenProject(m_project);
            const QStringList reopened = modelText(scene());
            if (reopened != final)
                return "check d: the reopened model differs, " + difference(final, reopened);
        }
    } else if (!skipC) {
        // The session goes on from a project that holds the final model: save it anyway.
        m_dialogs.answer(int(QMessageBox::Yes));
        m_window.onActionSaveProject();
        m_window.onActionOpenProject(m_project);
    }
    m_saved = modelText(scene());
    m_models = {m_saved};
    m_indices = {stack->index()};
    m_stepKinds = QStringList{"open"};
    m_trace->clear();
    return QString();
}
