/*
 * Gives undo commands the window-side calls they need (scene, script log, undo stack, toolbar,
 * view) and holds the nyUndoSteps helpers shared by the fixture, hole, link and stage commands.
 * nyUndoWindow::instance returns an installed object when one is set. Otherwise it returns a
 * default object that forwards each call to nyWinMain and, without a main window, does nothing or
 * reports no log. The helpers do several jobs: they put terms back into holes, swap a fixture's
 * kind, copy forces, labels and hole positions from a recorded term, and write script lines with
 * at most one error dialog per run of failures. StageScope switches to a command's own stage while
 * it lives and switches back afterwards.
 */
#include "commands/nyUndoWindow.h"

#include "app/nyWinMain.h"
#include "commands/nyScriptLiteral.h"
#include "commands/nyScriptText.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyToolBar.h"
#include "view/nyGlWidget.h"

#include <QUndoStack>

#include <algorithm>

namespace {

// The default target of instance(); install replaces it for every caller until a null pointer is
// installed.
nyUndoWindow s_mainWindowAccess;
nyUndoWindow* s_installed = nullptr;

} // namespace

nyUndoWindow::~nyUndoWindow() = default;

nyNetScene* nyUndoWindow::scene() const
{
    nyWinMain* window = nyWinMain::instance();
    if (!window || !window->view())
        return nullptr;
    return window->view()->scene();
}

int nyUndoWindow::appendScriptLine(const QString& line)
{
    nyWinMain* window = nyWinMain::instance();
    // Returns 2 when there is no main window; appendLog reads 0 as success and 2 as "no log".
    return window ? window->scriptLog().append(line) : 2;
}

void nyUndoWindow::markUnsaved()
{
    nyWinMain* window = nyWinMain::instance();
    if (window && window->undoStack())
        window->undoStack()->resetClean();
}

void nyUndoWindow::setSelectionMode(int mode)
{
    nyWinMain* window = nyWinMain::instance();
    if (window && window->getHorToolBar())
        window->getHorToolBar()->onActionSelectionMode(mode);
}

void nyUndoWindow::redrawView()
{
    nyWinMain* window = nyWinMain::instance();
    if (window && window->view())
        window->view()->updateGL();
}

void nyUndoWindow::pushCommand(QUndoCommand* command)
{
    nyWinMain* window = nyWinMain::instance();
    // Ownership passes to this call either way: the stack takes the command, or it is deleted
    // here.
    if (window && window->undoStack())
        window->undoStack()->push(command);
    else
        delete command;
}

void nyUndoWindow::clearUndoStack()
{
    nyWinMain* window = nyWinMain::instance();
    if (window && window->undoStack()) {
        window->undoStack()->clear();
        // The changes that made the commands useless are not saved for all that.
        window->undoStack()->resetClean();
    }
}

void nyUndoWindow::openProjectForScript(const QString& path)
{
    if (nyWinMain* window = nyWinMain::instance())
        window->openProjectForScript(path);
}

nyUndoWindow& nyUndoWindow::instance()
{
    return s_installed ? *s_installed : s_mainWindowAccess;
}

void nyUndoWindow::install(nyUndoWindow* window)
{
    // Installing null makes instance() return the default object again.
    s_installed = window;
}

namespace nyUndoSteps {

bool fillHoleAt(nyNetScene* scene, const nyThroughConnectionTerm* term, int i)
{
    const auto* fixture = dynamic_cast<const nyFixtureTerm*>(term);
    // Only a fastener fixture qualifies; any other term returns false.
    if (!scene || !fixture || !term->isFastenerKind())
        return false;
    const nyHoleTerm* h = scene->hole(fixture->holeIndex);
    // A hole that is missing or already filled returns false without inserting anything.
    return h && !h->installedFixture && scene->insertTerm(term, i);
}

bool restoreAt(nyNetScene* scene, const nyThroughConnectionTerm* term, int i)
{
    if (!scene || !term)
        return false;
    // A term that is not a fastener is inserted directly, with no hole check.
    return term->isFastenerKind() ? fillHoleAt(scene, term, i) : scene->insertTerm(term, i);
}

void seatIfMoved(nyNetScene* scene, nyThroughConnectionTerm* fixture,
                 const nyThroughConnectionTerm* before)
{
    auto* moved = dynamic_cast<nyFixtureTerm*>(fixture);
    const auto* was = dynamic_cast<const nyFixtureTerm*>(before);
    // Nothing happens unless both terms are fastener fixtures and the hole index actually changed.
    if (!scene || !moved || !was || !fixture->isFastenerKind() || !before->isFastenerKind() ||
        moved->holeIndex == was->holeIndex)
        return;
    scene->seatInOwnHole(moved);
}

void attach(nyNetScene* scene)
{
    scene->attachStageFixturesToHoles();
}

void markPending(nyNetScene* scene, bool running)
{
    scene->setNeedsComputation(true, running);
}

void refresh(const QStringList& trees)
{
    for (const QString& tree : trees)
        nyAppServices::instance().refreshTree(tree);
}

nyThroughConnectionTerm* replaceWithKind(nyNetScene* scene, int i, int kind)
{
    nyThroughConnectionTerm* old = scene->stageFixture(i);
    // The old term is returned unchanged when the kind already matches or there is nothing at i.
    if (!old || old->type == kind)
        return old;
    nyThroughConnectionTerm* fresh = createTerm(kind);
    // When createTerm gives null, the old term stays in place and is returned.
    if (!fresh)
        return old;
    scene->setStageFixture(i, fresh);
    // A hole that held the old fixture holds the new one: no hole keeps a deleted pointer.
    auto* fixture = dynamic_cast<nyFixtureTerm*>(fresh);
    for (nyHoleTerm* h : qAsConst(scene->m_holes))
        if (h->installedFixture == old)
            h->installedFixture = fixture && fresh->isFastenerKind() ? fixture : nullptr;
    // Deleted only after the hole loop, which still compares against the old pointer.
    delete old;
    return fresh;
}

void fitToKind(nyThroughConnectionTerm* term, int fromKind)
{
    auto* fixture = dynamic_cast<nyFixtureTerm*>(term);
    if (!fixture || !term->isFastenerKind() || term->type == fromKind)
        return;
    // Only a fastener keeps a colour of its own (a copy of any other kind takes its kind's): the
    // colour its new kind gets, so that Save, a copy and the log agree on it.
    if (term->type != FIXTURE_FASTENER) {
        const std::unique_ptr<nyThroughConnectionTerm> plain(createTerm(term->type));
        if (const auto* kind = dynamic_cast<const nyFixtureTerm*>(plain.get()))
            fixture->color = kind->color;
    }
    // A drill's per-part force list is resized to match its part list, and the function stops
    // there.
    if (auto* drill = dynamic_cast<nyDrillTerm*>(fixture)) {
        drill->partForces.resize(drill->partIndices.size());
        return;
    }
    // Only a fixture that was a drill gets force components from its normal times forceN; e.g.
    // normal (0,0,1) and forceN 5 give (0,0,5).
    if (fromKind != FIXTURE_DRILL)
        return;
    fixture->forceX = fixture->normal.x * fixture->forceN;
    fixture->forceY = fixture->normal.y * fixture->forceN;
    fixture->forceZ = fixture->normal.z * fixture->forceN;
}

void applySetForce(nyFixtureTerm* fixture, const nyFixtureTerm& record)
{
    if (auto* drill = dynamic_cast<nyDrillTerm*>(fixture)) {
        const auto* perPart = dynamic_cast<const nyDrillTerm*>(&record);
        // Per-part forces are matched by part index, not position. A record with parts [4,7] and
        // forces [1,2] puts 2 in whichever drill slot holds part 7.
        if (perPart && !perPart->partForces.isEmpty()) {
            for (int j = 0; j < drill->partIndices.size() && j < drill->partForces.size(); ++j) {
                const int t = record.partIndices.indexOf(drill->partIndices[j]);
                if (t >= 0 && t < perPart->partForces.size())
                    drill->partForces[j] = perPart->partForces[t];
            }
        } else {
            // A record without per-part forces sets only the slot for record.partIndex to
            // record.forceN.
            const int p = drill->partIndices.indexOf(record.partIndex);
            if (p >= 0 && p < drill->partForces.size())
                drill->partForces[p] = record.forceN;
        }
        return;
    }
    // Any other fixture takes forceN, with its components along its own normal.
    fixture->forceN = record.forceN;
    fixture->forceX = fixture->normal.x * record.forceN;
    fixture->forceY = fixture->normal.y * record.forceN;
    fixture->forceZ = fixture->normal.z * record.forceN;
}

void applySetClampForces(nyClampTerm* clamp, const nyClampTerm& record)
{
    // fillForces runs first. Forces are then matched by part index, so a part the record lacks
    // keeps the value it has after fillForces.
    clamp->fillForces();
    for (int i = 0; i < clamp->forces.size(); ++i) {
        const int t = record.partIndices.indexOf(clamp->partIndices.value(i, -1));
        if (t >= 0 && t < record.forces.size())
            clamp->forces[i] = record.forces[t];
    }
}

void applySetLabels(nyFixtureTerm* fixture, int mask)
{
    // (changed bit, label bit)
    const int labels[2][2] = {{0x1000, 0x08}, {0x2000, 0x800}};
    for (const auto& label : labels) {
        // A label changes only when its changed bit is in mask: mask 0x1008 sets 0x08 and leaves
        // 0x800 alone, while mask 0x1000 clears 0x08.
        if (!(mask & label[0]))
            continue;
        if (mask & label[1])
            fixture->fieldMask |= quint32(label[1]);
        else
            fixture->fieldMask &= ~quint32(label[1]);
    }
}

void repaint()
{
    nyAppServices::instance().repaintNow();
}

void repaintWithView()
{
    repaint();
    nyUndoWindow::instance().redrawView();
}

QString line(const QString& name, const QStringList& arguments)
{
    // For example, line("A", {"1", "2"}) gives "A(1, 2);".
    return name + "(" + arguments.join(", ") + ");";
}

void log(const QString& name, const QStringList& arguments)
{
    appendLog(line(name, arguments));
}

void appendLog(const QString& text)
{
    nyUndoWindow& window = nyUndoWindow::instance();
    const int result = window.appendScriptLine(text);
    if (result == 0) {
        // A success clears the flag, so a run of failures shows one dialog and a failure after a
        // success shows another.
        window.m_logFailureShown = false;
        return;
    }
    // Without a log (2) there is nothing to report; a log that cannot take the line loses it.
    if (result == 2 || window.m_logFailureShown)
        return;
    window.m_logFailureShown = true;
    nyDialogs::critical(nyAppServices::instance().mainWindow(), "Error writing script log",
                        "Cannot write string in log");
}

void scriptChanged(const QStringList& trees)
{
    refresh(trees);
    repaintWithView();
    // The steps on the stack were recorded against the model before the script changed it
    // (stage positions, holes, the terms they hold): undone now they would change the wrong
    // fixtures. They go, and the change stays unsaved.
    nyUndoWindow& window = nyUndoWindow::instance();
    window.clearUndoStack();
    window.markUnsaved();
}

QString nameArgument(const QString& name)
{
    return scriptStringLiteral(name);
}

void logHoleSelection(const nyNetScene* scene, const QVector<int>& holeIndices)
{
    if (!scene)
        return;
    QVector<int> selected;
    // Only existing, selected holes count, each once and sorted: indices [5,2,5] with both holes
    // selected log [2,5].
    for (int i : holeIndices) {
        const nyHoleTerm* h = scene->hole(i);
        if (h && h->selected && !selected.contains(i))
            selected.append(i);
    }
    if (selected.isEmpty())
        return;
    std::sort(selected.begin(), selected.end());
    // OldSelectedStates gets one false for each selected index.
    log("SelectSet",
        {quotedSelectionModeName(SELECTION_MODE_HOLE_GROUP), nameArgument("Select"),
         writeIntListText(selected, "SelectedIndicies", true),
         writeBoolListText(QVector<bool>(selected.size(), false), "OldSelectedStates")});
}

StageScope::StageScope(nyNetScene* scene, StageBinding& binding) : m_scene(scene)
{
    if (!scene)
        return;
    const nyOperationStage* current = scene->m_stages.value(scene->m_currentStage, nullptr);
    // The first run binds the command to the stage that is current now, and later runs compare
    // against it.
    if (!binding.recorded) {
        binding.recorded = true;
        binding.stage = current;
        return;
    }
    // When the bound stage is already current, nothing is switched.
    if (binding.stage == current)
        return;
    int index = -1;
    for (int i = 0; i < scene->m_stages.size(); ++i)
        if (scene->m_stages[i] == binding.stage)
            index = i;
    // A bound stage that is null or no longer in the list sets m_ok to false and leaves the
    // current stage as it is.
    if (!binding.stage || index < 0) {
        m_ok = false;
        return;
    }
    // The user's current stage is saved so that the destructor can return to it.
    m_userStage = scene->m_currentStage;
    m_switched = true;
    scene->setCurrentStage(index);
    scene->attachStageFixturesToHoles();
    // The log switches too, so that a replay makes its line on the same stage.
    log("SetCurrentStage", {QString::number(index)});
}

StageScope::~StageScope()
{
    // Only a scope that switched stages switches back, logs the line and refreshes.
    if (!m_switched)
        return;
    m_scene->setCurrentStage(m_userStage);
    m_scene->attachStageFixturesToHoles();
    log("SetCurrentStage", {QString::number(m_userStage)});
    // The command refreshed the trees while its own stage was current.
    refresh({"fillStageTree", "fillFastenerTree", "fillProbeTree"});
    repaintWithView();
}

void moveHoleTo(nyNetScene* scene, nyHoleTerm* hole, const nyHoleTerm& record)
{
    // Only the parts that both have: nothing beyond the hole's own lists.
    for (int i = 0; i < record.posStart.size(); ++i) {
        if (i < hole->posStart.size())
            hole->posStart[i] = record.posStart[i];
        if (i < hole->posEnd.size() && i < record.posEnd.size())
            hole->posEnd[i] = record.posEnd[i];
        if (i < hole->glyphMatrices.size() && i < record.glyphMatrices.size()) {
            // Only entries 12 to 14 of each glyph matrix are copied.
            for (int e = 12; e <= 14; ++e)
                hole->glyphMatrices[i][e] = record.glyphMatrices[i][e];
        }
    }
    scene->placeMovedHole(hole);
}

void LinksBefore::take(const nyNetScene* scene)
{
    // Keeps copies of the links and the visibility list as they are before the step.
    links = scene->m_fastenerHoleLinks;
    visible = scene->m_linkVisible;
}

QVector<float> LinksBefore::linkedSizes(const nyNetScene* scene)
{
    // One size per current link, in link order, for restoreRemade to test against.
    QVector<float> sizes;
    for (const nyFastenerHoleLink& link : scene->m_fastenerHoleLinks)
        sizes << link.size;
    return sizes;
}

void LinksBefore::restoreRemade(nyNetScene* scene, const QVector<float>& linkedSizes) const
{
    for (int i = 0; i < links.size(); ++i) {
        const nyFastenerHoleLink& before = links[i];
        // A link from before is restored only when a link of its size exists now, it had a name,
        // and no size that was linked before maps to that same link.
        const int c = scene->fastenerHoleLinkIndex(before.size);
        // Only a link this undo made again: one that stayed keeps its name as it is now.
        if (c < 0 || before.fastenerName.isEmpty() ||
            std::any_of(linkedSizes.cbegin(), linkedSizes.cend(),
                        [&](float size) { return scene->fastenerHoleLinkIndex(size) == c; }))
            continue;
        nyFastenerHoleLink& link = scene->m_fastenerHoleLinks[c];
        link.fastenerName = before.fastenerName;
        // Every hole of the restored link takes its name as its default fastener name.
        for (qint32 h : qAsConst(link.holes))
            if (nyHoleTerm* hole = scene->hole(h))
                hole->defaultFastenerName = link.fastenerName;
        // The visibility is copied only when both indices are inside their lists.
        if (c < scene->m_linkVisible.size() && i < visible.size())
            scene->m_linkVisible[c] = visible[i];
        log("SetDefaultFastener", {QString::number(c), nameArgument(link.fastenerName)});
    }
}

} // namespace nyUndoSteps
