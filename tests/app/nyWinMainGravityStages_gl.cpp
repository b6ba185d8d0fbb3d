// Calculate with gravity after each window step that changes the gravity load of the current
// stage or which stage is current, after its Undo and after its Undo and Redo: node by node what
// Calculate gives when the same model is saved and opened afresh. The project has two nets (both
// computed), the project's own gravity matrices and four stages: stage 0 with a load file for
// both nets, stage 1 with one for the base net only, stage 2 without a load file and stage 3
// whose load file cannot be read whole.

#include "app/nyWinMain.h"
#include "commands/nyScriptCommands.h"
#include "commands/nyScriptLiteral.h"
#include "commands/nyScriptManager.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProjectFileFields.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyGravityFiles.h"
#include "nyNodeResults.h"
#include "nyTestProject.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTreeWidgetItem>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kNets = 2;
constexpr int kColumns = 3;
constexpr int kRows = 2;

using NodeResults = nyNodeResults;

// The first node whose displacement or force differs, or empty.
QString firstDifference(const NodeResults& expected, const NodeResults& actual)
{
    return firstNodeDifference(expected, actual, 1e-5f, 1e-4f);
}

// The gravity matrix of a part on a net for load s (0: the project's own): a force along the
// node normal that differs from node to node, net to net and load to load, pressing the parts
// together or apart by more than their initial gap.
QByteArray gravityMatrix(int s, int net, int part)
{
    QVector<nyGravityBlock> blocks;
    for (int position = 0; position < kColumns * kRows; ++position) {
        const int id = 10000 * part + 1000 * net + position + 1;
        const float value =
            (part == 0 ? 1.0f : -1.0f) * float(40 + 25 * s + 9 * position + 13 * net);
        blocks.append({1, id + 1, {s % 2 == 0 ? value : -value}});
    }
    return nyGravityMatrixBytes(blocks);
}

class WindowGravityStagesTest : public nyWindowTest
{
protected:
    // A load file in its own folder with the matrices of load s for the nets listed; its path.
    QString writeLoad(int s, const QVector<int>& nets)
    {
        const QString folder = m_dir.file(QString("loads/%1").arg(s));
        QDir().mkpath(folder);
        QByteArray text = "Value = 9.81\r\nDirection = 0 0 -1\r\n";
        for (const int net : nets)
            for (const QString& part : {QString("Skin"), QString("Frame")}) {
                const QString name = QString("GravMatr%1_%2.bnr").arg(part).arg(net);
                text += "GravityMatrix =" + name.toLatin1() + "\r\n";
                writeFile(folder + "/" + name, gravityMatrix(s, net, part == "Skin" ? 0 : 1));
            }
        writeFile(folder + "/gravity.dat", text);
        return folder + "/gravity.dat";
    }
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // The base project in "base", saved by the window with its four stages; its project file,
    // or empty.
    QString writeBase()
    {
        nyTestProjectLayout layout;
        layout.netCount = kNets;
        layout.columns = kColumns;
        layout.rows = kRows;
        layout.stiffness = {1000, 1000};
        layout.initialGap = 0.05;
        layout.gapSlope = 0.01;
        const nyTestProject project = writeTestProject(m_dir.file("base"), layout);
        if (project.projectFile.isEmpty())
            return QString();
        // The project's own gravity matrices, listed with each net.
        if (!addTestProjectGravityMatrices(
                project, kNets, [](int net, int part) { return gravityMatrix(0, net, part); }))
            return QString();
        m_loadBoth = writeLoad(1, {0, 1});
        m_loadBase = writeLoad(2, {0});
        m_loadBroken = writeLoad(3, {0, 1});
        m_loadOther = writeLoad(4, {0, 1});

        makeWindow();
        scriptDialogs();
        m_window->setTempPath(m_dir.file("temp"));
        if (!open(project.projectFile))
            return QString();
        // Stage 0 takes the load of both nets; three copies of it follow.
        if (!loadGravity(m_loadBoth))
            return QString();
        nyWinTreeOperation* stages = m_window->workspace()->operationTree();
        for (int k = 0; k < 3; ++k) {
            stages->m_menuStage = 0;
            stages->m_actionCopy->trigger();
        }
        if (scene()->m_stages.size() != 4)
            return QString();
        select(1);
        if (!loadGravity(m_loadBase))
            return QString();
        if (!runScript("SetStageGravity(2, \"\");"))
            return QString();
        select(3);
        if (!loadGravity(m_loadBroken))
            return QString();
        select(0);
        // The further net's Frame matrix of stage 3's load is gone.
        QFile::remove(QFileInfo(m_loadBroken).absolutePath() + "/GravMatrFrame_1.bnr");
        m_dialogs->answer(int(QMessageBox::Yes));
        m_window->onActionSaveProject();
        m_dialogs->m_answers.clear();
        if (m_window->hasUnsavedChanges())
            return QString();
        return project.projectFile;
    }

    // Opens the project with every net computed and every stage's gravity switched on, as the
    // window's check boxes and the Customize dialog leave them (neither is saved).
    bool open(const QString& project)
    {
        m_dialogs->answer(int(QMessageBox::No));
        m_window->onActionOpenProject(project);
        m_dialogs->m_answers.clear();
        nyNetScene* s = scene();
        if (!s || QFileInfo(s->projectPath()).absoluteFilePath() !=
                      QFileInfo(project).absoluteFilePath()) {
            ADD_FAILURE() << project.toStdString() << " did not open";
            return false;
        }
        s->m_computeAllNets = true;
        for (nyOperationStage* stage : s->m_stages)
            stage->setGravityOn(true);
        s->setNeedsComputation(true, false);
        return true;
    }

    // A copy of the base project's folder into folder, opened; its project file, or empty.
    QString openCopy(const QString& base, const QString& folder)
    {
        const QString from = QFileInfo(base).absolutePath();
        const QString to = m_dir.file(folder);
        if (!copyFolderTree(from, to))
            return QString();
        const QString project = to + "/" + QFileInfo(base).fileName();
        return open(project) ? project : QString();
    }

    // "Load gravity" with the file chosen; true when the stage took it (no box after the file
    // dialog).
    bool loadGravity(const QString& file)
    {
        m_dialogs->answer(file);
        const int shown = m_dialogs->m_shown.size();
        m_window->onActionGravityLoad();
        return m_dialogs->m_shown.size() == shown + 1 &&
               scene()->m_stages[scene()->m_currentStage]->gravityLoadFile() == file;
    }

    // A click on stage i in the Operations tab.
    void select(int i)
    {
        nyWinTreeOperation* tree = m_window->workspace()->operationTree();
        QTreeWidgetItem* item = tree->topLevelItem(i);
        ASSERT_NE(item, nullptr);
        tree->clearSelection();
        item->setSelected(true);
        m_window->workspace()->onItemClickOperations(item, 0);
    }

    // The stage menu's Delete on stage i, confirmed.
    void deleteStage(int i)
    {
        nyWinTreeOperation* tree = m_window->workspace()->operationTree();
        tree->m_menuStage = i;
        m_dialogs->answer(int(QMessageBox::Yes));
        tree->m_actionDelete->trigger();
        m_dialogs->m_answers.clear();
    }

    bool runScript(const QString& line)
    {
        return m_window->scriptManager()->evaluate(line, "gravity.kld").isEmpty();
    }

    // Calculate with every stage's gravity switched on: a stage the step made or copied gets
    // the switch as a click on its check box gives it.
    bool calculate(NodeResults& results)
    {
        for (nyOperationStage* stage : scene()->m_stages)
            if (!stage->gravityOn()) {
                stage->setGravityOn(true);
                scene()->setNeedsComputation(true, false);
            }
        if (!m_window->onActionCalculate())
            return false;
        results = nodeResults(scene());
        return true;
    }

    // Calculate on the model as it stands, then on the same model saved and opened afresh: the
    // first difference, or empty.
    QString againstFreshOpening(const QString& project)
    {
        NodeResults live;
        if (!calculate(live))
            return "Calculate failed";
        m_dialogs->answer(int(QMessageBox::Yes));
        m_window->onActionSaveProject();
        m_dialogs->m_answers.clear();
        if (m_window->hasUnsavedChanges())
            return "the model was not saved";
        NodeResults fresh;
        if (!open(project))
            return "the saved project did not open";
        if (!calculate(fresh))
            return "Calculate of the opened project failed";
        return firstDifference(fresh, live);
    }

    // The step on a copy of base as is, undone, and undone and redone, each against the saved
    // model opened afresh; the failures.
    QStringList checkStep(const QString& base, const QString& name,
                          const std::function<bool()>& step)
    {
        QStringList failures;
        const QStringList variants = {"", "Undo", "Undo, Redo"};
        for (int v = 0; v < variants.size(); ++v) {
            const QString what = variants[v].isEmpty() ? name : name + ", " + variants[v];
            const QString project = openCopy(base, QString("case%1_%2").arg(m_cases++).arg(v));
            if (project.isEmpty())
                return failures << what + ": the project did not open";
            // Calculated as opened, so that a step that leaves the results marked current shows
            // the results of the model before it.
            NodeResults before;
            if (!calculate(before))
                return failures << what + ": Calculate failed before the step";
            QUndoStack* stack = m_window->undoStack();
            const int index = stack->index();
            if (!step())
                return failures << what + ": the step cannot act on the project";
            if (stack->index() == index) {
                if (v == 0)
                    if (const QString d = againstFreshOpening(project); !d.isEmpty())
                        failures << what + ": " + d;
                break;
            }
            if (v >= 1)
                m_window->onActionUndo();
            if (v == 2)
                m_window->onActionRedo();
            if (const QString d = againstFreshOpening(project); !d.isEmpty())
                failures << what + ": " + d;
        }
        return failures;
    }

    // Steps keyed by the script command their undo step logs; each command of the program's
    // list that names a stage is either among them or left out with its reason.
    void checkSteps(const QVector<QPair<QString, std::function<bool()>>>& steps)
    {
        const QString base = writeBase();
        ASSERT_FALSE(base.isEmpty());
        QStringList failures;
        for (const auto& step : steps)
            failures << checkStep(base, step.first, step.second);
        EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
    }

    int m_cases = 0;
    QString m_loadBoth, m_loadBase, m_loadBroken, m_loadOther;
};

// The members of the program's script commands (the lines the stage and gravity steps of the
// undo history log) that change which stage is current or its gravity load, each with the
// window steps that take it, in the test below that covers it; the others left out.
const QMap<QString, QString> kLeftOut = {
    {"RenameStage", "changes only a name, which no solve reads"},
    {"RestoreStage", "the Undo of DeleteStage: checked as the Undo of each deletion"},
    {"RemoveLastStage", "the Undo of CreateStage and CopyStage: checked as their Undo"},
};
const QStringList kCovered = {"SetStageGravity", "SetCurrentStage", "DeleteStage", "CreateStage",
                              "CopyStage"};

} // namespace

TEST(WindowGravityStagesList, EveryStageCommandIsCoveredOrLeftOut)
{
    QStringList stageCommands;
    for (const nyScriptCommand& command : scriptCommands())
        if (QString(command.name).contains("Stage"))
            stageCommands << command.name;
    ASSERT_FALSE(stageCommands.isEmpty());
    for (const QString& name : stageCommands)
        EXPECT_TRUE(kCovered.contains(name) != kLeftOut.contains(name)) << name.toStdString();
    for (const QString& name : kCovered + kLeftOut.keys())
        EXPECT_TRUE(stageCommands.contains(name)) << name.toStdString();
}

// SetStageGravity: "Load gravity" on the current stage with a file for both nets, with a file
// that cannot be read whole (refused: no net changes), and the script line on another stage
// and on the current one.
TEST_F(WindowGravityStagesTest, GravityLoadsSolveAsTheModelOpenedAfresh)
{
    checkSteps({
        {"Load gravity (both nets)", [&] { return loadGravity(m_loadOther); }},
        {"Load gravity (base net only)", [&] { return loadGravity(m_loadBase); }},
        {"Load gravity (a file that cannot be read whole)",
         [&] {
             const bool refused = !loadGravity(m_loadBroken) &&
                                  m_dialogs->m_shown.last().title == "Read gravityfile";
             // Then solved again, as after any change of the solver settings: with the load
             // the stage has.
             scene()->setNeedsComputation(true, false);
             return refused;
         }},
        {"SetStageGravity on another stage",
         [&] { return runScript(QString("SetStageGravity(1, \"%1\");").arg(m_loadOther)); }},
        {"SetStageGravity on another stage, the current stage without a file",
         [&] {
             select(2);
             return runScript(QString("SetStageGravity(1, \"%1\");").arg(m_loadOther));
         }},
        {"SetStageGravity on the current stage, no file",
         [&] { return runScript("SetStageGravity(0, \"\");"); }},
    });
}

// SetCurrentStage: a click on each other stage; the stage whose file cannot be read says so.
TEST_F(WindowGravityStagesTest, StageSwitchesSolveAsTheModelOpenedAfresh)
{
    QVector<QPair<QString, std::function<bool()>>> steps;
    for (int i = 1; i <= 3; ++i)
        steps.append({QString("SetCurrentStage %1").arg(i), [this, i] {
                          select(i);
                          return scene()->m_currentStage == i;
                      }});
    checkSteps(steps);

    // The stage whose file cannot be read whole names it when it becomes current.
    select(0);
    m_dialogs->m_shown.clear();
    select(3);
    ASSERT_EQ(scene()->m_currentStage, 3);
    ASSERT_EQ(m_dialogs->m_shown.size(), 1);
    EXPECT_EQ(m_dialogs->m_shown[0].title, "Read gravityfile");
    EXPECT_TRUE(m_dialogs->m_shown[0].text.contains(m_loadBroken))
        << m_dialogs->m_shown[0].text.toStdString();
}

// DeleteStage, CreateStage and CopyStage: the stage menu's Delete on the current stage and on
// another one, "Create empty stage" and the menu's Copy.
TEST_F(WindowGravityStagesTest, StageDeletionsAndNewStagesSolveAsTheModelOpenedAfresh)
{
    checkSteps({
        {"DeleteStage (the current stage 0)",
         [&] {
             deleteStage(0);
             return scene()->m_stages.size() == 3;
         }},
        {"DeleteStage (stage 2, stage 1 current)",
         [&] {
             select(1);
             m_window->undoStack()->clear();
             deleteStage(2);
             return scene()->m_stages.size() == 3;
         }},
        {"CreateStage",
         [&] {
             trigger("Create empty stage");
             return scene()->m_stages.size() == 5;
         }},
        {"CopyStage (stage 1)",
         [&] {
             nyWinTreeOperation* tree = m_window->workspace()->operationTree();
             tree->m_menuStage = 1;
             tree->m_actionCopy->trigger();
             return scene()->m_stages.size() == 5;
         }},
    });
}

// A load file given by a relative name, in a script line or as the answer of "Load gravity"'s
// dialog, is the project's file of that name ("GA/load.dat" in its folder) from any working
// folder, where a file of that name holds another load: Calculate gives what the project's file
// named by its full path gives, and so do the project saved and opened again from there and its
// Save As copy opened with the original moved away.
TEST_F(WindowGravityStagesTest, ARelativeLoadFileIsTheProjectsFromAnyWorkingFolder)
{
    const QString base = writeBase();
    ASSERT_FALSE(base.isEmpty());
    // The load file of folder from, with its matrices, as GA/load.dat in folder to.
    const auto placeLoad = [](const QString& from, const QString& to) {
        QDir().mkpath(to + "/GA");
        bool copied = true;
        for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files)) {
            const QString name = f.fileName() == "gravity.dat" ? "load.dat" : f.fileName();
            QFile::remove(to + "/GA/" + name);
            copied = QFile::copy(f.filePath(), to + "/GA/" + name) && copied;
        }
        return copied;
    };
    ASSERT_TRUE(placeLoad(QFileInfo(m_loadOther).path(), QFileInfo(base).path()));
    ASSERT_TRUE(placeLoad(QFileInfo(m_loadBase).path(), m_dir.file("work")));
    const QString previous = QDir::currentPath();

    const QVector<QPair<QString, std::function<bool(const QString&)>>> ways = {
        {"SetStageGravity",
         [&](const QString& name) {
             return runScript("SetStageGravity(0, " + scriptStringLiteral(name) + ");");
         }},
        {"Load gravity",
         [&](const QString& name) {
             m_dialogs->answer(name);
             m_window->onActionGravityLoad();
             return true;
         }},
    };
    QStringList failures;
    for (int w = 0; w < ways.size(); ++w) {
        const QString& what = ways[w].first;
        // The project's file by its full path.
        const QString reference = openCopy(base, QString("full%1").arg(w));
        ASSERT_FALSE(reference.isEmpty());
        ASSERT_TRUE(ways[w].second(QFileInfo(reference).path() + "/GA/load.dat"))
            << what.toStdString();
        NodeResults expected;
        ASSERT_TRUE(calculate(expected));

        const QString project = openCopy(base, QString("relative%1").arg(w));
        ASSERT_FALSE(project.isEmpty());
        ASSERT_TRUE(QDir::setCurrent(m_dir.file("work")));
        const QString stageFile = QFileInfo(project).path() + "/GA/load.dat";
        NodeResults results;
        if (!ways[w].second("GA/load.dat") || !calculate(results)) {
            failures << what + ": the relative name was not taken";
        } else {
            if (scene()->m_stages[0]->gravityLoadFile() != stageFile)
                failures << what + ": the stage names " + scene()->m_stages[0]->gravityLoadFile();
            if (const QString d = firstDifference(expected, results); !d.isEmpty())
                failures << what + ": " + d;
            // Save As and Save of the model as the step left it.
            const QString copy = m_dir.file(QString("copy%1/c.nyr").arg(w));
            QDir().mkpath(QFileInfo(copy).path());
            if (scene()->saveProject(copy, 1) != 0)
                failures << what + ": Save As failed";
            m_dialogs->answer(int(QMessageBox::Yes));
            m_window->onActionSaveProject();
            m_dialogs->m_answers.clear();
            const QString folder = QFileInfo(project).path();
            QDir().rename(folder, folder + "-away");
            if (!open(copy) || !calculate(results))
                failures << what + ": the copy does not calculate";
            else if (const QString d = firstDifference(expected, results); !d.isEmpty())
                failures << what + ", the Save As copy with the original moved away: " + d;
            QDir().rename(folder + "-away", folder);
            if (!open(project) || !calculate(results))
                failures << what + ": the saved project does not calculate";
            else if (const QString d = firstDifference(expected, results); !d.isEmpty())
                failures << what + ", saved and opened again: " + d;
        }
        QDir::setCurrent(previous);
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
}

namespace {

// The file fields of the project description (the reader's and writer's table) whose file a
// window action names by the path the user chooses, with the action; the test below gives it a
// relative path.
const QMap<QString, QString> kWindowNamedFields = {
    {"coordinate grid", "Load coordinate grid"},
};
// The fields no window action names by a chosen path, with the reason.
const QMap<QString, QString> kFieldsNotNamedByTheWindow = {
    {"part meshes", "named by the project file only"},
    {"net structures", "named by the project file only"},
    {"initial gaps", "the gap loads copy the chosen files into the project's folder, and a save "
                     "writes them under the project's names"},
    {"rigidity matrices", "named by the project file only"},
    {"3-D rigidity matrices", "named by the project file only"},
    {"relative matrices", "named by the project file only"},
    {"net flexibility matrices", "named by the project file only"},
    {"monitor matrices", "named by the project file only"},
    {"gravity matrices", "named by the project file only; a stage's load file names its own"},
    {"fictitious fixations", "named by the project file only"},
    {"fastening map", "written by every save under the project's name"},
    {"installed fixtures", "written by every save under the project's name; \"Load fastenings\" "
                           "reads a chosen file into the stage"},
    {"fastener-hole links", "written by every save under the project's name"},
    {"initial-gap stencil", "written by saves under the project's name; the stencil loads read "
                            "the chosen files into the model"},
    {"stages", "written by every save under the project's name"},
};

} // namespace

namespace {

// The script commands that name a stage and make no stage whose load file cannot be read
// current, each with its reason; every other one is checked below by its window step and by
// its script line, each on its own.
const QMap<QString, QString> kMakesNoStageCurrent = {
    {"CreateStage", "the new stage names no load file"},
    {"CopyStage", "the copy is not made current"},
    {"RenameStage", "the current stage stays current"},
    {"RestoreStage", "puts a deleted stage back; the current stage stays current"},
    {"RemoveLastStage",
     "logged only by the Undo of CreateStage and CopyStage, whose SetCurrentStage line then makes "
     "the stage current before current again and says so"},
    {"SetStageGravity",
     "changes no current stage; a file that gives no load is refused (ScriptStageGravityTest)"},
};

} // namespace

TEST(WindowNamedProjectFiles, EveryFileFieldIsCoveredOrLeftOut)
{
    QStringList names;
    for (const nyProjectFileField& field : projectFileFields()) {
        names << field.name;
        EXPECT_NE(kWindowNamedFields.contains(field.name),
                  kFieldsNotNamedByTheWindow.contains(field.name))
            << field.name;
    }
    for (const QString& name : kWindowNamedFields.keys() + kFieldsNotNamedByTheWindow.keys())
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
}

// "Load coordinate grid" answered with a relative name takes the project's grid of that name,
// whatever the working folder holds under it, and the project names that file.
TEST_F(WindowGravityStagesTest, ARelativeGridFileIsTheProjectsFromAnyWorkingFolder)
{
    const QString base = writeBase();
    ASSERT_FALSE(base.isEmpty());
    const QString folder = QFileInfo(base).path();
    writeFile(folder + "/grid.dat", "NumLines 1\r\nOwn 0 0 0\r\nOwn 10 0 0\r\n");
    QDir().mkpath(m_dir.file("work"));
    writeFile(m_dir.file("work/grid.dat"), "NumLines 1\r\nOther 0 0 0\r\nOther 10 0 0\r\n");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.file("work")));
    m_dialogs->answer(QString("grid.dat"));
    trigger(kWindowNamedFields.value("coordinate grid"));
    QDir::setCurrent(previous);
    EXPECT_EQ(scene()->m_project.coordinateGrid.toStdString(),
              (folder + "/grid.dat").toStdString());
    EXPECT_EQ(scene()->m_gridLineNames.join(",").toStdString(), "Own");
}

// A step that makes current a stage whose load file cannot be read names the file in a box,
// through the window and through the script alike: a click or SetCurrentStage, the stage menu's
// Delete or DeleteStage on the current stage (the stage after it becomes current). A step that
// makes a readable stage current shows none.
TEST_F(WindowGravityStagesTest, AStageMadeCurrentWhoseLoadFileCannotBeReadSaysSo)
{
    const QString base = writeBase();
    ASSERT_FALSE(base.isEmpty());
    // Stage 1's load file cannot be read whole now either: deleting stage 0 makes it current.
    ASSERT_TRUE(QFile::remove(QFileInfo(m_loadBase).absolutePath() + "/GravMatrSkin_0.bnr"));

    struct Way
    {
        QString command;
        bool script;
        // The file the box names; empty: no box.
        QString file;
        std::function<bool()> step;
    };
    const Way ways[] = {
        {"SetCurrentStage", false, m_loadBroken,
         [&] {
             select(3);
             return scene()->m_currentStage == 3;
         }},
        {"SetCurrentStage", true, m_loadBroken,
         [&] { return runScript("SetCurrentStage(3);") && scene()->m_currentStage == 3; }},
        {"SetCurrentStage", false, QString(),
         [&] {
             select(2);
             return scene()->m_currentStage == 2;
         }},
        {"DeleteStage", false, m_loadBase,
         [&] {
             deleteStage(0);
             return scene()->m_stages.size() == 3 && scene()->m_currentStage == 0;
         }},
        {"DeleteStage", true, m_loadBase,
         [&] {
             return runScript("DeleteStage(0);") && scene()->m_stages.size() == 3 &&
                    scene()->m_currentStage == 0;
         }},
        {"DeleteStage", false, QString(),
         [&] {
             deleteStage(2);
             return scene()->m_stages.size() == 3 && scene()->m_currentStage == 0;
         }},
    };
    QMap<QString, QStringList> checked;
    for (const Way& way : ways) {
        const QString what = way.command + (way.script ? " (script)" : " (window)") +
                             (way.file.isEmpty() ? ", a readable stage" : "");
        SCOPED_TRACE(what.toStdString());
        const QString project = openCopy(base, QString("box%1").arg(m_cases++));
        ASSERT_FALSE(project.isEmpty());
        ASSERT_EQ(scene()->m_currentStage, 0);
        m_dialogs->m_shown.clear();
        ASSERT_TRUE(way.step());
        QStringList boxes;
        for (const auto& shown : m_dialogs->m_shown)
            if (shown.title == "Read gravityfile")
                boxes << shown.text;
        if (way.file.isEmpty()) {
            EXPECT_EQ(boxes.join(" | ").toStdString(), "");
            continue;
        }
        EXPECT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
        if (boxes.size() != 1)
            continue;
        EXPECT_TRUE(boxes[0].startsWith("Cannot read " + way.file + ": the stage \""))
            << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains("has no gravity load")) << boxes[0].toStdString();
        checked[way.command] << (way.script ? "script" : "window");
    }

    // Every stage command of the program's list is checked both ways or left out.
    for (const nyScriptCommand& command : scriptCommands()) {
        const QString name = command.name;
        if (!name.contains("Stage"))
            continue;
        const bool bothWays =
            checked.value(name).contains("window") && checked.value(name).contains("script");
        EXPECT_TRUE(bothWays != kMakesNoStageCurrent.contains(name))
            << name.toStdString() << ": checked " << checked.value(name).join(", ").toStdString();
    }
}
