// The script commands of the stage list: the lines that the stage commands write to the script
// log, so that a replay of the log selects, creates, copies, renames, deletes and restores stages
// as the user did. A stage index outside the list fails with SCRIPT_BAD_FIRST_ARGUMENT.

#include "commands/nyScriptCommands.h"

#include "commands/nyScriptManager.h"
#include "commands/nyUndoStageCommands.h"
#include "commands/nyUndoWindow.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <QObject>
#include <QScriptContext>

#include <functional>
#include <memory>
#include <vector>

namespace {

QScriptValue stageAnswer(int code)
{
    return QScriptValue(code);
}

// The stages that DeleteStage took out of a scene, last deleted last, for RestoreStage; a child
// of the scene, so that they go with it.
class nyDeletedStages : public QObject
{
public:
    explicit nyDeletedStages(QObject* scene) : QObject(scene) {}
    std::vector<std::unique_ptr<nyOperationStage>> stages;

    static nyDeletedStages* of(nyNetScene* scene)
    {
        for (QObject* child : scene->children())
            if (auto* bin = dynamic_cast<nyDeletedStages*>(child))
                return bin;
        return new nyDeletedStages(scene);
    }
};

// A stage index argument: an index of the list, or with none -1 as well.
int stageArgument(nyScriptArguments& a, const nyNetScene* scene, int i, bool none)
{
    const int stage = a.number(i);
    a.require(!a.ok() || (stage >= 0 && stage < scene->m_stages.size()) || (none && stage == -1),
              SCRIPT_BAD_FIRST_ARGUMENT + i);
    return stage;
}

// Each command reads its scene before its arguments so that the index can be checked.
nyNetScene* sceneOrNull()
{
    return nyUndoWindow::instance().scene();
}

QScriptValue failIfNoScene(nyScriptArguments& a)
{
    nyNetScene* scene = a.scene();
    return stageAnswer(scene ? SCRIPT_OK : a.code());
}

// A command on one stage of the list: the stage index first (with none, -1 as well), then with
// named a name; act runs only when both were taken, and the trees follow the change.
QScriptValue stageCommand(QScriptContext* c, bool none, bool named,
                          const std::function<void(nyNetScene*, int, const QString&)>& act)
{
    nyScriptArguments a(c, named ? 2 : 1, false);
    nyNetScene* scene = sceneOrNull();
    if (!scene)
        return failIfNoScene(a);
    const int stage = stageArgument(a, scene, 0, none);
    const QString name = named ? a.string(1) : QString();
    if (!a.ok())
        return stageAnswer(a.code());
    act(scene, stage, name);
    nyUndoSteps::scriptChanged(nyStageSteps::stageTrees());
    return stageAnswer(SCRIPT_OK);
}

} // namespace

QScriptValue scriptSetCurrentStage(QScriptContext* c, QScriptEngine*)
{
    return stageCommand(c, true, false, [](nyNetScene* scene, int stage, const QString&) {
        nyStageSteps::makeCurrent(scene, stage);
    });
}

QScriptValue scriptCreateStage(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 1, false);
    const QString name = a.string(0);
    nyNetScene* scene = a.scene();
    if (!a.ok())
        return stageAnswer(a.code());
    scene->createStage(name);
    scene->attachStageFixturesToHoles();
    nyUndoSteps::scriptChanged(nyStageSteps::stageTrees());
    return stageAnswer(SCRIPT_OK);
}

QScriptValue scriptCopyStage(QScriptContext* c, QScriptEngine*)
{
    return stageCommand(c, false, false, [](nyNetScene* scene, int stage, const QString&) {
        scene->copyStage(stage);
    });
}

QScriptValue scriptRenameStage(QScriptContext* c, QScriptEngine*)
{
    return stageCommand(c, false, true, [](nyNetScene* scene, int stage, const QString& name) {
        scene->m_stages[stage]->setName(name);
    });
}

QScriptValue scriptDeleteStage(QScriptContext* c, QScriptEngine*)
{
    return stageCommand(c, false, false, [](nyNetScene* scene, int stage, const QString&) {
        nyDeletedStages::of(scene)->stages.push_back(nyStageSteps::takeStage(scene, stage));
        nyStageSteps::followCurrentGravity(scene);
    });
}

QScriptValue scriptRemoveLastStage(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 0, false);
    nyNetScene* scene = a.scene();
    a.require(!a.ok() || !scene->m_stages.isEmpty(), SCRIPT_BAD_ARGUMENT_COUNT);
    if (!a.ok())
        return stageAnswer(a.code());
    nyStageSteps::takeStage(scene, scene->m_stages.size() - 1);
    nyUndoSteps::scriptChanged(nyStageSteps::stageTrees());
    return stageAnswer(SCRIPT_OK);
}

QScriptValue scriptRestoreStage(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 1, false);
    nyNetScene* scene = sceneOrNull();
    if (!scene)
        return failIfNoScene(a);
    // The index the stage had: from 0 to the length of the list.
    const int stage = a.number(0);
    a.require(!a.ok() || (stage >= 0 && stage <= scene->m_stages.size()),
              SCRIPT_BAD_FIRST_ARGUMENT);
    nyDeletedStages* bin = nyDeletedStages::of(scene);
    // Nothing to restore: the line has no stage deleted before it in this project.
    a.require(!bin->stages.empty(), SCRIPT_BAD_FIRST_ARGUMENT);
    if (!a.ok())
        return stageAnswer(a.code());
    std::unique_ptr<nyOperationStage> restored = std::move(bin->stages.back());
    bin->stages.pop_back();
    nyStageSteps::insertStage(scene, stage, std::move(restored));
    nyUndoSteps::scriptChanged(nyStageSteps::stageTrees());
    return stageAnswer(SCRIPT_OK);
}

QScriptValue scriptSetStageGravity(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 2, false);
    nyNetScene* scene = sceneOrNull();
    if (!scene)
        return failIfNoScene(a);
    const int index = stageArgument(a, scene, 0, false);
    // A relative name is the project's file, as "Load gravity" would give it, so that the
    // stage names the same file from any working folder and travels with the project.
    const QString file = scene->pathInProjectFolder(a.string(1));
    if (!a.ok())
        return stageAnswer(a.code());
    nyOperationStage* stage = scene->m_stages[index];
    nyV3d gravity{0.0f, 0.0f, 0.0f};
    if (!file.isEmpty()) {
        // Read whole to check it; the nets take the current stage's load when a solve needs it.
        if (!scene->readGravityFile(file, gravity) || lengthSquared(gravity) == 0.0f)
            return stageAnswer(SCRIPT_BAD_SECOND_ARGUMENT);
    }
    stage->setGravityLoadFile(file);
    stage->setGravity(gravity);
    if (index == scene->m_currentStage)
        scene->setNeedsComputation(true, false);
    nyUndoSteps::scriptChanged(nyStageSteps::stageTrees());
    return stageAnswer(SCRIPT_OK);
}
