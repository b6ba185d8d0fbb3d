#pragma once

#include "scene/nyFastenerHoleLink.h"

#include <QString>
#include <QStringList>

class nyClampTerm;
class nyFixtureTerm;
class nyNetScene;
class nyOperationStage;
class QUndoCommand;
class nyThroughConnectionTerm;

// What an undo command reaches of the main window each time it runs. The commands keep no
// pointer to the window, the view or the scene: every redo and undo asks here at that moment.
// The default goes to nyWinMain::instance() (the view's current scene, the window's script log,
// the main tool bar, the view); tests install their own. The Calculate button, the workspace
// trees, the repaint and the message boxes are reached through the application services and
// the dialog layer, which the window forwards to its tool bar, dock and itself.
class nyUndoWindow
{
public:
    virtual ~nyUndoWindow();

    // The view's current scene; null when no project is open or there is no window.
    virtual nyNetScene* scene() const;
    // Appends one line to the script log of the open project: nyScriptLog::append's result
    // (2 without a window or log).
    virtual int appendScriptLine(const QString& line);
    // Counts the changes that a script made as unsaved: the undo stack stays not clean until
    // the project is saved or opened again, so that opening another project asks first.
    virtual void markUnsaved();
    // nyToolBar::onActionSelectionMode of the main tool bar.
    virtual void setSelectionMode(int mode);
    // updateGL of the 3-D view: an immediate redraw.
    virtual void redrawView();
    // Pushes a command on the main window's undo stack, which runs its redo; takes ownership.
    // Without a window the command is deleted unrun.
    virtual void pushCommand(QUndoCommand* command);
    // Empties the main window's undo stack (after changes made outside it, which its commands
    // could no longer undo or redo soundly). Nothing without a window.
    virtual void clearUndoStack();
    // Opens a project for the script command OpenNyr: nyWinMain::openProjectForScript (a
    // relative path from the current folder, failures shown in boxes, the scene handed to the
    // view and the script manager). Nothing without a window.
    virtual void openProjectForScript(const QString& path);

    // The installed window access; the main window's one before any install.
    static nyUndoWindow& instance();
    // Installs an access (not owned); null restores the main window's.
    static void install(nyUndoWindow* window);

    // Set once a failed script-log append was reported, until an append succeeds again: a disk
    // that stays full is reported once, not at every change.
    bool m_logFailureShown = false;
};

// The steps that the undo commands share, in the words of their step lists.
namespace nyUndoSteps {
// Empties every hole and puts each rivet, fastener and drill of the current stage back into
// the hole named by its hole index.
void attach(nyNetScene* scene);
// Sets the needs-computation flag and shows the pending state (running with running set).
void markPending(nyNetScene* scene, bool running = false);
// The workspace fill operations, in the order given ("fillStageTree", ...).
void refresh(const QStringList& trees);
// Puts a new empty term of kind at stage position i in place of the fixture there, which is
// deleted, and points its hole to the new term; the new term, or the old one when the kinds
// agree or kind names no term. Null for a position outside the stage.
nyThroughConnectionTerm* replaceWithKind(nyNetScene* scene, int i, int kind);
// Puts a copy of a rivet, fastener or drill back at stage position i, in the hole named by its
// hole index. False, changing nothing, when that hole is gone or holds a fixture already (it
// was filled since), or for a bad position.
bool fillHoleAt(nyNetScene* scene, const nyThroughConnectionTerm* term, int i);
// Puts a copy of a removed fixture back at stage position i with its own name and values: a
// rivet, fastener or drill as fillHoleAt does, any other kind with nyGlScene::insertTerm.
// False when nothing went back.
bool restoreAt(nyNetScene* scene, const nyThroughConnectionTerm* term, int i);
// A rivet, fastener or drill whose kind a change made from one of kind fromKind takes the
// values its new kind needs, as reading it back from a saved project gives them: a drill one
// force per pierced part (zero for a part it had none for), a rivet or fastener made from a
// drill its force vector along its normal times its normal force, as placing it in a hole does;
// a rivet or drill the colour of its kind, as every copy of it has. Nothing when the kind stayed
// or for another kind of term.
void fitToKind(nyThroughConnectionTerm* term, int fromKind);
// A rivet, fastener or drill that a change of values put into another hole than before's
// takes that hole's part stack, places and normal, as installing it there does; so it is the
// fixture that a deletion and its undo give back. Nothing for a fixture that stayed.
void seatIfMoved(nyNetScene* scene, nyThroughConnectionTerm* fixture,
                 const nyThroughConnectionTerm* before);
// The force of a set edit (its normal force record) on one rivet, fastener or drill. A drill
// takes the record's force of each of its parts that the record lists when the record is a drill
// with per-part forces, else the normal force on the record's part (partIndex); the others take
// the normal force, along their normal.
void applySetForce(nyFixtureTerm* fixture, const nyFixtureTerm& record);
// The forces of a clamp set edit on one clamp: each of its parts that the record lists takes the
// record's force for that part. A clamp whose list is short (a stored clamp may have fewer forces
// than parts) gets the missing entries, zero, first.
void applySetClampForces(nyClampTerm* clamp, const nyClampTerm& record);
// The labels of a set edit on one rivet, fastener or drill: each label the group dialog's user
// changed (mask bit 0x1000 for "Force normal" 0x08, 0x2000 for "Show value" 0x800) is set or
// cleared as its box was left (the mask's own bit 0x08 or 0x800); the other labels stay.
void applySetLabels(nyFixtureTerm* fixture, int mask);
// Repaints the main window at once.
void repaint();
// Repaints the main window, then redraws the 3-D view: the view's GL surface is not part of
// the window's repaint, so a change the view shows needs both.
void repaintWithView();
// The script line name(arguments joined by ", "); joined, never substituted, so that no
// argument's text (a name holding "%1") can move into another's place.
QString line(const QString& name, const QStringList& arguments);
// Appends line(name, arguments) to the script log.
void log(const QString& name, const QStringList& arguments);
// Appends a text (one or more script lines) to the script log; the first append that fails
// after a good one shows "Cannot write string in log".
void appendLog(const QString& text);
// What a script command does after it changed fixtures or holes: the trees, the window and
// the 3-D view follow the model, the undo stack is emptied (its steps no longer fit the model)
// and the change counts as unsaved.
void scriptChanged(const QStringList& trees);
// A name argument: the name as a script string literal.
QString nameArgument(const QString& name);
// After a line that puts holes back from their texts (which carry no selection, so a replay
// puts them back unselected): a selection line for those of holeIndices that are selected now,
// so that a later line that reads the selection (select and fill) replays as it was done.
void logHoleSelection(const nyNetScene* scene, const QVector<int>& holeIndices);

// A hole takes the places of a record that its edit dialog's position fields moved: the entry
// and exit points and glyph positions of the parts both have, then the pivot, net cell and
// normal that an opening of the saved project derives there. The stacks follow once every hole
// of the change is moved (nyNetScene::reassignHoleComplexNodes).
void moveHoleTo(nyNetScene* scene, nyHoleTerm* hole, const nyHoleTerm& record);

// The fastener-hole links as a change found them (a hole set edited, a hole deleted): a link
// the change took away with its last hole, made again by the undo that brings the hole back,
// takes back its default fastener and shown state, and the log gets the line of the default
// fastener dialog for it, so that a replay names the link too.
struct LinksBefore
{
    QVector<nyFastenerHoleLink> links;
    QVector<bool> visible;

    void take(const nyNetScene* scene);
    // The sizes linked now: what the undo finds, before it acts.
    static QVector<float> linkedSizes(const nyNetScene* scene);
    // After the undo: each link taken whose size had no link before the undo.
    void restoreRemade(nyNetScene* scene, const QVector<float>& linkedSizes) const;
};

// The stage a command was first done on: known by the object, so that a stage deleted and put
// back by undo (the same object) is found again at its place, and a stage gone is not taken
// for another one at its old position. Only compared, never followed: the stage may be gone.
struct StageBinding
{
    bool recorded = false;
    const nyOperationStage* stage = nullptr;
};

// Makes a command's stage current while the command acts, so that an undo or redo changes the
// stage it was made on even when the user has made another stage current since; the user's
// stage is current again (its fixtures in the holes, the trees showing it) when the scope ends.
// The first run of a command records the current stage.
class StageScope
{
public:
    // Nothing for a null scene.
    StageScope(nyNetScene* scene, StageBinding& binding);
    ~StageScope();
    StageScope(const StageScope&) = delete;
    StageScope& operator=(const StageScope&) = delete;

    // False when the command's stage is no longer there: the command must leave the model alone.
    bool ok() const { return m_ok; }

private:
    nyNetScene* m_scene;
    int m_userStage = -1;
    bool m_switched = false;
    bool m_ok = true;
};
} // namespace nyUndoSteps
