#pragma once

#include "core/nyV3d.h"

#include <QString>
#include <QStringList>
#include <QUndoCommand>

#include <memory>

class nyNetScene;
class nyOperationStage;

// The undoable changes of the stage list: making a stage current, creating an empty stage,
// copying, renaming and deleting one. Like the fixture commands they find the scene through
// nyUndoWindow when they run, do nothing without an open project, and write on every redo and
// undo the script lines that repeat or reverse them (SetCurrentStage, CreateStage, CopyStage,
// RenameStage, DeleteStage, RestoreStage, RemoveLastStage), so that the log replays to the same
// stages. Being on the undo stack, each counts as an unsaved change.
class nyCommandStage : public QUndoCommand
{
public:
    enum Kind { MAKE_CURRENT, CREATE, COPY, RENAME, REMOVE };

    // MAKE_CURRENT, COPY, REMOVE: stage is the index of the stage acted on; CREATE: name is
    // the new stage's name (stage unused); RENAME: the stage and its new name.
    nyCommandStage(Kind kind, int stage, const QString& name = QString());
    ~nyCommandStage() override;
    void undo() override;
    void redo() override;

private:
    Kind m_kind;
    int m_stage;
    QString m_name;
    QString m_oldName;
    int m_previousCurrent = -1; // the current stage before the last redo
    bool m_done = false;        // the last redo changed the scene
    // The deleted stage while the deletion is done: given back by undo.
    std::unique_ptr<nyOperationStage> m_deleted;
    // The created or copied stage while its creation is undone: redo puts back this object, so
    // that the later commands bound to it find it again.
    std::unique_ptr<nyOperationStage> m_made;
};

// Gives a stage the gravity load that "Load gravity" read (its load file and vector); undo gives
// back the stage's former load. Writes SetStageGravity lines.
class nyCommandStageGravity : public QUndoCommand
{
public:
    // The current stage takes file and the gravity vector read from it.
    nyCommandStageGravity(const QString& file, const nyV3d& gravity);
    void undo() override;
    void redo() override;

private:
    // The stage's load set to file and gravity, and the line that repeats it.
    void apply(const QString& file, const nyV3d& gravity);

    const nyOperationStage* m_stage = nullptr; // found by the object, only compared
    QString m_file;
    nyV3d m_gravity;
    QString m_oldFile;
    nyV3d m_oldGravity{0.0f, 0.0f, 0.0f};
    bool m_recorded = false;
};

// The stage steps that the stage commands and the stage script commands share.
namespace nyStageSteps {
// Makes stage i current (-1: none), puts its fixtures into their holes and loads its gravity
// from its gravity-load file when it has one; what a click on the stage in the workspace does.
void makeCurrent(nyNetScene* scene, int i);
// The nets take the gravity forces of the current stage, its load file read again; a file that
// gives no load is named to the user, as the opening names it.
void followCurrentGravity(nyNetScene* scene);
// Takes stage i out of the list (not deleted), makes stage 0 current (none when no stage is
// left) and fills the holes from it: the stage menu's Delete, keeping the stage.
std::unique_ptr<nyOperationStage> takeStage(nyNetScene* scene, int i);
// Puts a stage taken out back at index i (clamped to the list), not current.
void insertStage(nyNetScene* scene, int i, std::unique_ptr<nyOperationStage> stage);
// The workspace tabs that show the stages and the current stage's fixtures, the window and the
// view follow the change.
void refreshAfterStageChange();
// The workspace trees that show the stages and the current stage's fixtures and probes.
const QStringList& stageTrees();
} // namespace nyStageSteps
