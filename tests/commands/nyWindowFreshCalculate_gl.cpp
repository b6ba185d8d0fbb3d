// Calculate after a step of the window's undo history, and after its Undo and its Undo and Redo,
// on a 3-D project with friction and hole clearances: node by node what Calculate gives when the
// same model is saved and opened afresh. The project holds two fasteners with clearance, a
// clamp that pulls the parts apart sideways at the first of them, and an empty hole below it;
// a second stage is a copy of the first.

#include "app/nyWinMain.h"
#include "scene/nyClampTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinDialogFFEUpdate.h"
#include "ui/nyWinDialogHoleUpdate.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyNodeResults.h"
#include "nyTestProject.h"
#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Hole 0 empty, holes 1 and 2 fastened (the clamp at hole 1), holes 3 and 4 empty.
constexpr int kEmptyBelow = 0;
constexpr int kClamped = 1;
constexpr int kFastened = 2;
// Hole diameter less fastener diameter.
constexpr float kClearance = 0.2f;
// The clamp's pull on the top part along the node tangent (daN): free, the parts would slide by
// 10 x 50 / 1000 = 0.5 against each other, more than twice the clearance.
constexpr float kPull = 50.0f;

using NodeResults = nyNodeResults;

// The first node whose displacement or force differs, or empty.
QString firstDifference(const NodeResults& expected, const NodeResults& actual)
{
    return firstNodeDifference(expected, actual, 1e-4f, 1e-3f);
}

// The session's kinds are checked in groups, one test case each, so that the shards of the full
// run share the walk: group g takes every kind whose place in the session's list is g modulo
// the number of groups, so that a kind added to the list falls into one of them.
constexpr int kKindGroups = 8;

// Kinds left out, with the reason.
const QMap<QString, QString>& kindsLeftOut()
{
    static const QMap<QString, QString> leftOut = {
        {"undo", "every step is also checked after its Undo"},
        {"redo", "every step is also checked after its Undo and Redo"},
        {"open cancelled", "keeps the model as it is"},
        {"open during script", "opens the project afresh, which is the comparison itself"},
        {"tool bar button", "clicks no button that changes the model"},
        {"load stg gaps", "acts only on stencils that an earlier reset of the stencil made; "
                          "the result session solves it afresh"},
        {"interpolate gap", "acts only on stencils that an earlier reset of the stencil made; "
                            "the result session solves it afresh"},
    };
    return leftOut;
}

class WindowFreshCalculateTest : public nyWindowTest
{
protected:
    // The project, written once into "base" and saved by the window with the clamp and the
    // clearances; its file, or empty.
    QString writeBase()
    {
        nyTestProjectLayout layout;
        layout.threeD = true;
        layout.binaryStiffness = false;
        layout.columns = 4;
        layout.rows = 3;
        layout.stiffness = {1000, 1000};
        layout.holes = {QPoint(0, 0), QPoint(1, 1), QPoint(2, 1), QPoint(3, 2), QPoint(3, 0)};
        layout.fastenedHoles = {kClamped, kFastened};
        const nyTestProject project = writeTestProject(m_dir.file("base"), layout);
        if (project.projectFile.isEmpty())
            return QString();
        makeWindow();
        scriptDialogs();
        m_window->setTempPath(m_dir.file("temp"));
        m_window->onActionOpenProject(project.projectFile);
        nyNetScene* s = scene();
        if (!s || s->m_currentStage < 0 || !s->m_holes.value(kClamped) ||
            !s->m_holes.value(kClamped)->installedFixture)
            return QString();
        // Fasteners, and the library entries the adding tools install, with clearance.
        for (nyFixtureTerm* entry : s->m_fixtureLibrary.entries())
            entry->diameter = float(layout.holeDiameter) - kClearance;
        for (nyHoleTerm* h : s->m_holes)
            if (h->installedFixture)
                h->installedFixture->diameter = float(layout.holeDiameter) - kClearance;
        // The clamp at the clamped hole's stack pulls the top part sideways.
        const nyHoleTerm* h = s->m_holes.at(kClamped);
        const nyComplexNode stack = s->complexNode(h->netComplexNodes.value(0));
        if (stack.m_nodes.size() < 2)
            return QString();
        // Its axis runs against the node normal, so that it loads the top part along its force.
        const nyNetNode& top = s->m_netNodes.at(stack.m_nodes[0]);
        auto* clamp = new nyClampTerm;
        clamp->name = "Pull";
        clamp->partIndices = {0, 1};
        clamp->posStart = {top.m_position, top.m_position + top.m_normal};
        clamp->posEnd = clamp->posStart;
        clamp->forces = {top.m_tangent * -kPull, nyV3d{0.0f, 0.0f, 0.0f}};
        clamp->subAreaIndex = top.m_subArea;
        s->m_stages[s->m_currentStage]->addFixture(clamp);
        s->m_needsComputation = true;
        // A second stage, a copy of the first, for the steps between stages.
        nyWinTreeOperation* stages = m_window->workspace()->operationTree();
        stages->m_menuStage = 0;
        stages->m_actionCopy->trigger();
        if (s->m_stages.size() != 2)
            return QString();
        // The files the session's steps read, made once for every copy.
        if (!nyWindowSession(*m_window, *m_dialogs, project.projectFile, 1).prepare().isEmpty())
            return QString();
        m_dialogs->answer(int(QMessageBox::Yes));
        m_window->onActionSaveProject();
        if (m_window->hasUnsavedChanges())
            return QString();
        return project.projectFile;
    }

    // A copy of the base project's folder into folder, opened with the solver settings that
    // the project file does not keep; its project file, or empty.
    QString openCopy(const QString& base, const QString& folder)
    {
        const QString from = QFileInfo(base).absolutePath();
        const QString to = m_dir.file(folder);
        if (!copyFolderTree(from, to)) {
            ADD_FAILURE() << "cannot copy " << from.toStdString();
            return QString();
        }
        const QString project = to + "/" + QFileInfo(base).fileName();
        return open(project) ? project : QString();
    }

    // Opens the project in the window with 3-D contact and friction on.
    bool open(const QString& project)
    {
        m_dialogs->answer(int(QMessageBox::No));
        m_window->onActionOpenProject(project);
        m_dialogs->m_answers.clear();
        nyNetScene* s = scene();
        if (!s || QFileInfo(s->projectPath()).absoluteFilePath() !=
                      QFileInfo(project).absoluteFilePath()) {
            ADD_FAILURE() << project.toStdString() << " did not open: "
                          << (s ? s->projectPath().toStdString() : "no project");
            return false;
        }
        s->m_threeD = true;
        s->m_friction = true;
        // As the Customize dialog leaves it after a change of the solver settings.
        s->setNeedsComputation(true, false);
        return true;
    }

    // Calculate in the window; false when it failed.
    bool calculate(NodeResults& results)
    {
        if (!m_window->onActionCalculate())
            return false;
        results = nodeResults(scene());
        return true;
    }

    // Calculate on the model as it stands, then on the same model saved and opened afresh (a
    // model saved before to the same bytes is not opened again): the first difference, or
    // empty.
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
        QByteArray saved;
        const QMap<QString, QByteArray> files = folderBytes(QFileInfo(project).absolutePath());
        for (auto it = files.begin(); it != files.end(); ++it)
            saved += it.key().toUtf8() + '\0' + QByteArray::number(it.value().size()) + '\0' +
                     it.value();
        if (!m_fresh.contains(saved)) {
            if (!open(project))
                return "the saved project did not open";
            if (!calculate(m_fresh[saved]))
                return "Calculate of the opened project failed";
        }
        return firstDifference(m_fresh.value(saved), live);
    }

    // Runs the step on a copy of base (folder named after it) as is, undone, and undone and
    // redone, each against the saved model opened afresh; the failures.
    QStringList checkStep(const QString& base, const QString& name,
                          const std::function<bool()>& step)
    {
        QStringList failures;
        const QStringList variants = {"", "Undo", "Undo, Redo"};
        for (int v = 0; v < variants.size(); ++v) {
            const QString what = variants[v].isEmpty() ? name : name + ", " + variants[v];
            const QString project =
                openCopy(base, QString("case%1_%2").arg(m_cases++).arg(v));
            if (project.isEmpty())
                return failures << what + ": the project did not open";
            QUndoStack* stack = m_window->undoStack();
            const int index = stack->index();
            if (!step())
                return failures << what + ": the step cannot act on the project";
            if (stack->index() == index) {
                // Nothing entered the history: only the step itself to compare.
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

    // The stage position of the fixture in hole h.
    int positionOfHole(int h) const
    {
        const nyHoleTerm* hole = scene()->m_holes.value(h);
        return hole && hole->installedFixture ? scene()->stageFixtureIndex(hole->installedFixture)
                                              : -1;
    }

    // The group dialog of the terms, answered by act.
    void editSet(const QList<nyThroughConnectionTerm*>& terms,
                 const std::function<void(QDialog&)>& act)
    {
        nyDialogRunner::install([act](QDialog& dialog) {
            act(dialog);
            return dialog.result();
        });
        m_window->editTermSet(terms);
        nyDialogRunner::install(nullptr);
    }

    // Every kind of the group the window session takes, on this project: Calculate after it,
    // after its Undo and after its Undo and Redo is that of the saved model opened afresh.
    void checkKindGroup(int group)
    {
        const QString base = writeBase();
        ASSERT_FALSE(base.isEmpty());
        const QStringList kinds = nyWindowSession::kinds();
        QStringList failures;
        for (int k = group; k < kinds.size(); k += kKindGroups) {
            const QString& kind = kinds[k];
            if (kindsLeftOut().contains(kind))
                continue;
            // The session draws its targets from its seed: the first seed with which the kind
            // acts on the project, the same for the three variants.
            quint32 used = 0;
            const QStringList found = checkStep(base, kind, [&] {
                for (quint32 seed = used ? used : 1; seed <= (used ? used : 12); ++seed) {
                    nyWindowSession session(*m_window, *m_dialogs, scene()->projectPath(), seed);
                    QString failure = session.prepare(false);
                    if (failure.isEmpty() && session.takeStep(kind, &failure) &&
                        failure.isEmpty()) {
                        used = seed;
                        return true;
                    }
                    if (!failure.isEmpty()) {
                        failures << kind + ": " + failure;
                        return false;
                    }
                }
                return false;
            });
            failures << found;
        }
        EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
    }

    int m_cases = 0;
    // Calculate of each saved project opened afresh, by its files' bytes.
    QMap<QByteArray, NodeResults> m_fresh;
};

// The clamp slides the parts to the clearance at the clamped fastener, which then holds them;
// deleting that fastener and taking the deletion back, or deleting the empty hole below it,
// leaves a model whose Calculate is the one of the model saved and opened afresh.
TEST_F(WindowFreshCalculateTest, DeletionsAndTheirUndoSolveAsTheModelOpenedAfresh)
{
    const QString base = writeBase();
    ASSERT_FALSE(base.isEmpty());

    // The base project itself: held at the clearance, not sliding freely.
    ASSERT_FALSE(openCopy(base, "held").isEmpty());
    NodeResults held;
    ASSERT_TRUE(calculate(held));
    const nyHoleTerm* h = scene()->m_holes.at(kClamped);
    const nyComplexNode stack = scene()->complexNode(h->netComplexNodes.value(0));
    const nyV3d t = scene()->m_netNodes.at(stack.m_nodes[0]).m_tangent;
    const float slip = dot(held.displacements[stack.m_nodes[0]] -
                               held.displacements[stack.m_nodes[1]],
                           t);
    EXPECT_NEAR(std::fabs(slip), kClearance, 1e-3);

    const auto removeInDialog = [](QDialog& dialog) {
        if (auto* ffe = qobject_cast<nyWinDialogFFEUpdate*>(&dialog))
            ffe->onPressedRemove();
        else if (auto* hole = qobject_cast<nyWinDialogHoleUpdate*>(&dialog))
            hole->onPressedRemove();
    };
    const QVector<QPair<QString, std::function<bool()>>> steps = {
        {"Delete fixture (the clamped fastener)",
         [&] {
             const int position = positionOfHole(kClamped);
             if (position < 0)
                 return false;
             m_window->getHorToolBar()->onActionSelectionMode(SELECTION_MODE_SINGLE);
             nyDialogRunner::install([&](QDialog& dialog) {
                 removeInDialog(dialog);
                 return dialog.result();
             });
             m_window->editFixture(nyGlScene::FIXTURE_PICK_BASE + position);
             nyDialogRunner::install(nullptr);
             return true;
         }},
        {"Delete fixtures set (both fasteners)",
         [&] {
             const int a = positionOfHole(kClamped), b = positionOfHole(kFastened);
             if (a < 0 || b < 0)
                 return false;
             editSet({scene()->stageFixture(a), scene()->stageFixture(b)}, removeInDialog);
             return true;
         }},
        {"Delete all fixtures",
         [&] {
             trigger("Remove fastenings");
             return true;
         }},
        {"Delete holes set (the empty hole below the fastened ones)",
         [&] {
             if (scene()->m_holes.value(kEmptyBelow)->installedFixture)
                 return false;
             editSet({scene()->m_holes.at(kEmptyBelow)}, removeInDialog);
             return scene()->m_holes.size() == 4;
         }},
        {"Clear holes set (the clamped hole)",
         [&] {
             editSet({scene()->m_holes.at(kClamped)}, [](QDialog& dialog) {
                 if (auto* hole = qobject_cast<nyWinDialogHoleUpdate*>(&dialog))
                     hole->onPressedClear();
             });
             return true;
         }},
    };
    for (const auto& step : steps) {
        const QStringList failures = checkStep(base, step.first, step.second);
        EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
    }
}

// Every kind left out is one the session takes.
TEST_F(WindowFreshCalculateTest, EveryKindLeftOutIsOneTheSessionTakes)
{
    for (const QString& kind : kindsLeftOut().keys())
        EXPECT_TRUE(nyWindowSession::kinds().contains(kind)) << kind.toStdString();
}

TEST_F(WindowFreshCalculateTest, EverySessionStepSolvesAsTheModelOpenedAfresh_1of8)
{
    checkKindGroup(0);
}

TEST_F(WindowFreshCalculateTest, EverySessionStepSolvesAsTheModelOpenedAfresh_2of8)
{
    checkKindGroup(1);
}

TEST_F(WindowFreshCalculateTest, EverySessionStepSolvesAsTheModelOpenedAfresh_3of8)
{
    checkKindGroup(2);
}

TEST_F(WindowFreshCalculateTest, EverySessionStepSolvesAsTheModelOpenedAfresh_4of8)
{
    checkKindGroup(3);
}

TEST_F(WindowFreshCalculateTest, EverySessionStepSolvesAsTheModelOpenedAfresh_5of8)
{
    checkKindGroup(4);
}

TEST_F(WindowFreshCalculateTest, EverySessionStepSolvesAsTheModelOpenedAfresh_6of8)
{
    checkKindGroup(5);
}

TEST_F(WindowFreshCalculateTest, EverySessionStepSolvesAsTheModelOpenedAfresh_7of8)
{
    checkKindGroup(6);
}

TEST_F(WindowFreshCalculateTest, EverySessionStepSolvesAsTheModelOpenedAfresh_8of8)
{
    checkKindGroup(7);
}

} // namespace
