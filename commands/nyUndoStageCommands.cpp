/*
 * Carries out the stage-list commands and the gravity-load command on the scene that nyUndoWindow
 * reaches. Also holds the nyStageSteps helpers that switch, take out and put back stages while
 * reattaching the holes to the current stage's fixtures. nyCommandStage keeps the stage object
 * that a step removed in m_deleted or m_made, so that undo, and a redo after undo, reinsert that
 * same object. Each of its redos and undos logs the line that repeats it and ends with
 * refreshAfterStageChange. nyCommandStageGravity records its stage and that stage's old load on
 * the first redo, then applies the new or old load to that stage wherever it now sits.
 */
#include "commands/nyUndoStageCommands.h"

#include "commands/nyUndoWindow.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <algorithm>

namespace {

// For example, stageLine("DeleteStage", 2) gives "DeleteStage(2);".
QString stageLine(const QString& name, int stage)
{
    return name + "(" + QString::number(stage) + ");";
}

// After a deletion the current stage is stage 0: the line that makes the stage current again
// that was current before, when there is one.
void logCurrentAgain(int stage)
{
    // A negative stage means no stage was current, so no line is written.
    if (stage >= 0)
        nyUndoSteps::appendLog(stageLine("SetCurrentStage", stage));
}

} // namespace

namespace nyStageSteps {

void makeCurrent(nyNetScene* scene, int i)
{
    // The current stage is set first because the holes are then filled from it.
    scene->setCurrentStage(i);
    scene->attachStageFixturesToHoles();
    followCurrentGravity(scene);
}

void followCurrentGravity(nyNetScene* scene)
{
    // A non-empty result is the reason the load could not be read; an empty one leaves nothing to
    // report.
    const QString instead = scene->readCurrentStageGravity();
    if (instead.isEmpty())
        return;
    const nyOperationStage* stage = scene->m_stages.value(scene->m_currentStage, nullptr);
    nyDialogs::warning(nyAppServices::instance().mainWindow(), QStringLiteral("Read gravityfile"),
                       QStringLiteral("Cannot read ") + stage->gravityLoadFile() +
                           QStringLiteral(": ") + instead,
                       QMessageBox::Ok);
}

std::unique_ptr<nyOperationStage> takeStage(nyNetScene* scene, int i)
{
    // An out-of-range index returns null and leaves the scene unchanged.
    if (i < 0 || i >= scene->m_stages.size())
        return nullptr;
    std::unique_ptr<nyOperationStage> stage(scene->m_stages.takeAt(i));
    // Cleared so that a later insertStage does not take this stage as current from its flag.
    stage->setCurrent(false);
    // The holes may point into the stage taken out until they are attached again here.
    scene->setCurrentStage(scene->m_stages.isEmpty() ? -1 : 0);
    scene->attachStageFixturesToHoles();
    return stage;
}

void insertStage(nyNetScene* scene, int i, std::unique_ptr<nyOperationStage> stage)
{
    if (!stage)
        return;
    stage->setCurrent(false);
    // For example, i = 7 with 3 stages inserts at 3 (the end), and a negative i inserts at 0.
    const int at = std::clamp(i, 0, int(scene->m_stages.size()));
    scene->m_stages.insert(at, stage.release());
    // The indices behind it moved: the current flag decides which stage is current.
    int current = -1;
    // The last flagged stage wins; when no stage is flagged, current becomes -1.
    for (int k = 0; k < scene->m_stages.size(); ++k)
        if (scene->m_stages[k]->isCurrent())
            current = k;
    scene->setCurrentStage(current);
    scene->attachStageFixturesToHoles();
}

const QStringList& stageTrees()
{
    static const QStringList trees = {"fillStageTree", "fillFastenerTree", "fillProbeTree"};
    return trees;
}

void refreshAfterStageChange()
{
    nyUndoSteps::refresh(nyStageSteps::stageTrees());
    nyUndoSteps::repaintWithView();
}

} // namespace nyStageSteps

nyCommandStage::nyCommandStage(Kind kind, int stage, const QString& name)
    : m_kind(kind), m_stage(stage), m_name(name)
{
    static const char* const texts[] = {"Make stage current", "Create empty stage", "Copy stage",
                                        "Rename stage", "Delete stage"};
    // The texts follow the order of the Kind enum, so texts[kind] gives each kind's label.
    setText(texts[kind]);
}

nyCommandStage::~nyCommandStage() = default;

void nyCommandStage::redo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    // Cleared first, so that any early return below leaves undo with nothing to do.
    m_done = false;
    if (!scene)
        return;
    const int count = scene->m_stages.size();
    const bool known = m_stage >= 0 && m_stage < count;
    // Saved on every redo before any change, so that undo of MAKE_CURRENT and CREATE returns to
    // the stage that was current then.
    m_previousCurrent = scene->m_currentStage;
    switch (m_kind) {
    case MAKE_CURRENT:
        if (!known)
            return;
        nyStageSteps::makeCurrent(scene, m_stage);
        nyUndoSteps::appendLog(stageLine("SetCurrentStage", m_stage));
        break;
    case CREATE:
        // A redo after an undo appends the same stage object again and makes it current. Only the
        // first redo creates a new stage.
        if (m_made) {
            nyStageSteps::insertStage(scene, count, std::move(m_made));
            scene->setCurrentStage(count);
        } else {
            scene->createStage(m_name);
        }
        // The new stage holds no fixtures, so this empties every hole.
        scene->attachStageFixturesToHoles();
        nyUndoSteps::log("CreateStage", {nyUndoSteps::nameArgument(m_name)});
        break;
    case COPY:
        if (!known)
            return;
        // As with CREATE, a copy that was undone comes back as the same object rather than as a
        // fresh copy.
        if (m_made)
            nyStageSteps::insertStage(scene, count, std::move(m_made));
        else
            scene->copyStage(m_stage);
        nyUndoSteps::appendLog(stageLine("CopyStage", m_stage));
        break;
    case RENAME:
        if (!known)
            return;
        // The old name is read on every redo, so undo restores the name the stage had just before
        // this redo.
        m_oldName = scene->m_stages[m_stage]->name();
        scene->m_stages[m_stage]->setName(m_name);
        nyUndoSteps::log("RenameStage",
                         {QString::number(m_stage), nyUndoSteps::nameArgument(m_name)});
        break;
    case REMOVE:
        if (!known)
            return;
        // After takeStage, stage 0 (or no stage) is current, so the gravity of that stage is
        // followed and may warn.
        m_deleted = nyStageSteps::takeStage(scene, m_stage);
        nyStageSteps::followCurrentGravity(scene);
        nyUndoSteps::appendLog(stageLine("DeleteStage", m_stage));
        break;
    }
    m_done = true;
    nyStageSteps::refreshAfterStageChange();
}

void nyCommandStage::undo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene || !m_done)
        return;
    m_done = false;
    switch (m_kind) {
    case MAKE_CURRENT:
        nyStageSteps::makeCurrent(scene, m_previousCurrent);
        nyUndoSteps::appendLog(stageLine("SetCurrentStage", m_previousCurrent));
        break;
    case CREATE:
    case COPY: {
        // The stage that redo appended is the last one.
        const int last = scene->m_stages.size() - 1;
        // CREATE returns to the stage that was current before redo. COPY keeps the stage current
        // now, read before takeStage resets it to stage 0.
        const int current = m_kind == CREATE ? m_previousCurrent : scene->m_currentStage;
        m_made = nyStageSteps::takeStage(scene, last);
        // Not DeleteStage: what that takes out waits for a RestoreStage, and the replay would
        // restore this stage in place of one the user deleted.
        nyUndoSteps::appendLog("RemoveLastStage();");
        // The index is checked against the shortened list; one that is no longer valid leaves
        // stage 0 (or no stage) current, with no SetCurrentStage line.
        if (current >= 0 && current < scene->m_stages.size()) {
            nyStageSteps::makeCurrent(scene, current);
            logCurrentAgain(current);
        }
        break;
    }
    case RENAME:
        // A stage index past the list end skips the rename, but the line is still logged.
        if (m_stage < scene->m_stages.size())
            scene->m_stages[m_stage]->setName(m_oldName);
        nyUndoSteps::log("RenameStage",
                         {QString::number(m_stage), nyUndoSteps::nameArgument(m_oldName)});
        break;
    case REMOVE:
        // The stage goes back at its old index (clamped) and is not current; the stage current
        // before the deletion is then made current again.
        nyStageSteps::insertStage(scene, m_stage, std::move(m_deleted));
        nyUndoSteps::appendLog(stageLine("RestoreStage", m_stage));
        if (m_previousCurrent >= 0) {
            nyStageSteps::makeCurrent(scene, m_previousCurrent);
            logCurrentAgain(m_previousCurrent);
        }
        break;
    }
    nyStageSteps::refreshAfterStageChange();
}

nyCommandStageGravity::nyCommandStageGravity(const QString& file, const nyV3d& gravity)
    : m_file(file), m_gravity(gravity)
{
    setText(QStringLiteral("Load gravity"));
}

void nyCommandStageGravity::apply(const QString& file, const nyV3d& gravity)
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    // The stage is found by pointer, not by index, so the load still lands on it after stages
    // before it were added or removed.
    const int index = scene->m_stages.indexOf(const_cast<nyOperationStage*>(m_stage));
    if (index < 0)
        return; // the stage is gone: nothing to act on
    nyOperationStage* stage = scene->m_stages[index];
    stage->setGravityLoadFile(file);
    stage->setGravity(gravity);
    // The solve reads the current stage's load (the nets take it when they next need it).
    if (index == scene->m_currentStage)
        scene->setNeedsComputation(true, false);
    nyUndoSteps::log("SetStageGravity",
                     {QString::number(index), nyUndoSteps::nameArgument(file)});
    nyStageSteps::refreshAfterStageChange();
}

void nyCommandStageGravity::redo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    // Recorded once: later redos reuse the first stage and its old load, even if another stage has
    // been made current since.
    if (!m_recorded) {
        m_stage = scene->m_stages.value(scene->m_currentStage, nullptr);
        if (!m_stage)
            return;
        m_oldFile = m_stage->gravityLoadFile();
        m_oldGravity = m_stage->gravity();
        m_recorded = true;
    }
    apply(m_file, m_gravity);
}

void nyCommandStageGravity::undo()
{
    // An undo before any successful redo has nothing recorded and does nothing.
    if (m_recorded)
        apply(m_oldFile, m_oldGravity);
}
