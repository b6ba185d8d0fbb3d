// Every edit dialog of holes and fixtures, single and group, walked field by field from its own
// widgets (every entry of its combo boxes, the type changes among them) on a project with equal
// fixtures from a list loaded twice, holes of one size sharing a default fastener, drills,
// rivets, clamps and probes: each change accepted is one undo step that Undo takes back to the
// model before and Redo gives again, that the script log replays on the project as it was, and
// that Save and a new opening give back.

#include "app/nyWinMain.h"
#include "commands/nyUndoCommands.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyCustomizeHoles.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyToolBar.h"
#include "view/nyGlWidget.h"

#include "nyTestProject.h"
#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One thing a person does in a dialog: a field changed, then OK; or a button alone.
struct DialogStep
{
    QString name;
    std::function<void(QDialog&)> act;
};

// What opens a dialog: the fixture at a stage position or an empty hole clicked in the single
// selection mode, or a group of holes or fixtures of one kind.
struct DialogTarget
{
    QString name;
    std::function<void(nyWinMain&)> open;
};

// The button that accepts the dialog: OK where it has one, else Update (which closes it).
QPushButton* acceptButton(QDialog& dialog)
{
    if (auto* ok = dialog.findChild<QPushButton*>("m_buttonOK"))
        return ok;
    return dialog.findChild<QPushButton*>("m_buttonUpdate");
}

void press(QPushButton* button)
{
    if (button && button->isEnabled())
        emit button->pressed();
}

// The steps a dialog offers, from its widgets: each enabled line edit given another value (a
// number changed, a text lengthened), each other entry of each enabled combo box chosen, each
// enabled check box flipped, each followed by the accept button; and each other enabled button
// that closes the dialog (Remove, Clear) pressed alone.
QVector<DialogStep> dialogSteps(QDialog& dialog)
{
    QVector<DialogStep> steps;
    const auto accepted = [](const QString& name, std::function<void(QDialog&)> change) {
        return DialogStep{name, [name, change](QDialog& d) {
                              change(d);
                              press(acceptButton(d));
                          }};
    };
    const auto changeEdit = [](QDialog& d, const QString& name) {
        auto* e = d.findChild<QLineEdit*>(name);
        bool number = false;
        const double value = e->text().toDouble(&number);
        e->setText(number ? QString::number(value * 1.5 + 2.0) : e->text() + "x");
        emit e->editingFinished();
    };
    QStringList edits;
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        if (!edit->isEnabled() || edit->isReadOnly())
            continue;
        const QString name = edit->objectName();
        edits << name;
        steps << accepted(name, [name, changeEdit](QDialog& d) { changeEdit(d, name); });
    }
    // Each entry alone, and with every line edit changed too: a type change with a force typed
    // in the same dialog.
    for (QComboBox* combo : dialog.findChildren<QComboBox*>()) {
        if (!combo->isEnabled())
            continue;
        for (int i = 0; i < combo->count(); ++i) {
            if (i == combo->currentIndex())
                continue;
            const QString name = combo->objectName();
            const auto choose = [name, i](QDialog& d) {
                d.findChild<QComboBox*>(name)->setCurrentIndex(i);
            };
            steps << accepted(name + " " + combo->itemText(i), choose);
            if (!edits.isEmpty())
                steps << accepted(name + " " + combo->itemText(i) + " with every field",
                                  [choose, edits, changeEdit](QDialog& d) {
                                      choose(d);
                                      for (const QString& edit : edits)
                                          changeEdit(d, edit);
                                  });
        }
    }
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (!box->isEnabled())
            continue;
        const QString name = box->objectName();
        steps << accepted(name, [name](QDialog& d) {
            QCheckBox* b = d.findChild<QCheckBox*>(name);
            b->setChecked(!b->isChecked());
        });
    }
    for (const char* button : {"m_buttonRemove", "m_buttonClear"}) {
        auto* b = dialog.findChild<QPushButton*>(button);
        if (b && b->isEnabled())
            steps << DialogStep{button,
                                [button](QDialog& d) { press(d.findChild<QPushButton*>(button)); }};
    }
    return steps;
}

const QMap<QString, QString>& notReopened();
const QVector<QPair<QString, QString>>& unchangingStepList();
const QMap<QString, QString>& unchangingSteps();

class WindowEditDialogsTest : public nyWindowTest
{
protected:
    // The model as text, one line each, so that a difference shows as text.
    std::string model() const
    {
        return nyWindowSession::modelText(scene()).join("\n").toStdString();
    }
    static std::string withoutLabels(const std::string& text)
    {
        static const QRegularExpression labels("fieldMask: \\d+");
        return QString::fromStdString(text).replace(labels, "").toStdString();
    }
    QString folder() const { return QFileInfo(m_project).path(); }

    // The session's project (holes 0 to 7 of one size and default fastener, fasteners in holes
    // 0 and 1) with a rivet and two drills added, and a clamp and a probe from a fixture list
    // loaded twice; saved, and its files kept to start every walk from.
    bool prepare(bool threeD = false)
    {
        nyTestProjectLayout layout = nyWindowSession::projectLayout();
        layout.threeD = threeD;
        m_project = openLayoutProject(layout);
        if (m_project.isEmpty())
            return false;
        nyWinMain& w = *m_window;
        QUndoStack* stack = w.undoStack();
        const nyFixtureTerm* fastener = scene()->m_fixtureLibrary.entry(0);
        for (int hole : {2, 3, 4})
            stack->push(new nyCommandAddFFE(fastener, hole, 0));
        nyDrillTerm drill;
        drill.type = FIXTURE_DRILL;
        stack->push(new nyCommandModiFixtureSet({2, 3}, nyCommandModiFixtureSet::MASK_KIND, drill));
        nyRivetTerm rivet;
        stack->push(new nyCommandModiFixtureSet({4}, nyCommandModiFixtureSet::MASK_KIND, rivet));
        stack->push(new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, 9));
        stack->push(new nyCommandAddClampProbe(FIXTURE_PROBE, 0, 10));
        if (!scene()->saveInstalledFixtures(m_dir.file("twice.dat")))
            return false;
        m_dialogs->answer(m_dir.file("twice.dat"));
        trigger("Load fastenings");
        m_dialogs->m_answers.clear();
        m_dialogs->answer(int(QMessageBox::Yes));
        w.onActionSaveProject();
        m_dialogs->m_answers.clear();
        if (w.hasUnsavedChanges() || !QDir().mkpath(m_dir.file("start")))
            return false;
        return nyWindowSession::copyProjectFiles(folder(), m_dir.file("start"));
    }
    // The project as prepared, opened afresh.
    void openStart()
    {
        ASSERT_TRUE(nyWindowSession::copyProjectFiles(m_dir.file("start"), folder()));
        m_window->onActionOpenProject(m_project);
        ASSERT_FALSE(m_window->hasUnsavedChanges());
        if (scene()->m_selectionMode != SELECTION_MODE_SINGLE)
            m_window->getHorToolBar()->onActionSelectionMode(SELECTION_MODE_SINGLE);
        // "Solve 3D problem" is a setting of the session, not of the project file.
        scene()->m_threeD = m_solve3d;
    }
    // The names of the steps the target's dialog offers on the project as prepared.
    QStringList stepNames(const DialogTarget& target)
    {
        openStart();
        QStringList names;
        inDialog(target, [&](QDialog& d) {
            for (const DialogStep& step : dialogSteps(d))
                names << step.name;
            d.reject();
        });
        return names;
    }
    // The dialog of every kind of term, single and group, as the walks below take them.
    QVector<DialogTarget> everyTarget()
    {
        return {single("fastener", FIXTURE_FASTENER),     single("rivet", FIXTURE_RIVET),
                single("drill", FIXTURE_DRILL),           group("fasteners", FIXTURE_FASTENER),
                group("rivets", FIXTURE_RIVET),           group("drills", FIXTURE_DRILL),
                single("second clamp", FIXTURE_CLAMP, 1), single("second probe", FIXTURE_PROBE, 1),
                group("clamps", FIXTURE_CLAMP),           group("probes", FIXTURE_PROBE),
                single("empty hole", FIXTURE_HOLE),       group("every hole", FIXTURE_HOLE)};
    }
    // The positions of the stage's fixtures of a kind.
    QVector<int> positionsOf(int kind) const
    {
        QVector<int> out;
        for (int i = 0; i < scene()->stageFixtureCount(); ++i)
            if (scene()->stageFixture(i)->type == kind)
                out << i;
        return out;
    }
    // Runs act in the dialog that open brings up; whether a dialog came.
    bool inDialog(const DialogTarget& target, const std::function<void(QDialog&)>& act)
    {
        bool shown = false;
        nyDialogRunner::install([&](QDialog& dialog) {
            shown = true;
            act(dialog);
            return dialog.result();
        });
        target.open(*m_window);
        nyDialogRunner::install(nullptr);
        return shown;
    }

    // Every step of the target's dialog, each from the project as prepared; the steps named in
    // leftOut are not taken.
    void walk(const DialogTarget& target, const QStringList& leftOut = {})
    {
        openStart();
        QVector<DialogStep> steps;
        ASSERT_TRUE(inDialog(target, [&](QDialog& d) {
            for (const DialogStep& step : dialogSteps(d))
                if (!leftOut.contains(step.name))
                    steps << step;
            d.reject();
        })) << target.name.toStdString();
        ASSERT_FALSE(steps.isEmpty()) << target.name.toStdString();
        // Whether the model is the project as prepared (a step that changed nothing leaves it
        // so, and the next one goes on from there).
        bool atStart = false;
        for (const DialogStep& step : steps) {
            const std::string what = (target.name + ": " + step.name).toStdString();
            SCOPED_TRACE(what);
            if (!atStart)
                openStart();
            atStart = false;
            nyWinMain& w = *m_window;
            const std::string before = model();
            const int index = w.undoStack()->index();
            ASSERT_TRUE(inDialog(target, step.act));
            m_dialogs->m_answers.clear();
            const std::string after = model();
            const QString key = target.name + ": " + step.name;
            if (w.undoStack()->index() == index) {
                // Refused (a fastener made a drill in its own dialog): nothing changed.
                EXPECT_EQ(after, before);
                atStart = after == before;
                changedNothing(key);
                continue;
            }
            EXPECT_EQ(w.undoStack()->index(), index + 1);
            EXPECT_TRUE(w.hasUnsavedChanges());
            w.onActionUndo();
            EXPECT_EQ(model(), before) << "Undo";
            w.onActionRedo();
            EXPECT_EQ(model(), after) << "Redo";
            // A step that changed nothing has nothing to replay or to save; unless it is named
            // with its reason, the dialog dropped what was typed.
            if (after == before) {
                atStart = model() == before;
                changedNothing(key);
                continue;
            }
            EXPECT_EQ(replayLog(m_project), "Script executed successfully");
            EXPECT_EQ(model(), after) << "the log replayed";
            if (withoutLabels(after) == withoutLabels(before))
                continue;
            m_dialogs->answer(int(QMessageBox::Yes));
            w.onActionSaveProject();
            m_dialogs->m_answers.clear();
            w.onActionOpenProject(m_project);
            // The label flags the dialogs' boxes set are display choices no file keeps.
            if (!notReopened().contains(key))
                EXPECT_EQ(withoutLabels(model()), withoutLabels(after)) << "saved and opened";
            else
                m_leftOut << key;
        }
        // Every step named as changing nothing is still one the walk takes, and still changes
        // nothing; every step left out of the comparison is still one the walk takes.
        for (const QString& key : unchangingSteps().keys()) {
            if (key.startsWith(target.name + ": ")) {
                EXPECT_TRUE(m_unchanged.contains(key))
                    << key.toStdString() << " is named as changing nothing but changed the model "
                    << "or is no step of the dialog";
            }
        }
        for (const QString& key : notReopened().keys()) {
            if (key.startsWith(target.name + ": ")) {
                EXPECT_TRUE(m_leftOut.contains(key)) << key.toStdString();
            }
        }
    }

    // A step after which the model is as before: a failure unless it is named with its reason.
    void changedNothing(const QString& key)
    {
        if (unchangingSteps().contains(key))
            m_unchanged << key;
        else
            ADD_FAILURE() << key.toStdString()
                          << ": the value typed changed nothing (the dialog dropped it?)";
    }

    // The dialog of one fixture of a kind (the k-th of the stage), or of an empty hole.
    DialogTarget single(const QString& name, int kind, int k = 0)
    {
        return {name, [this, kind, k](nyWinMain& w) {
                    if (kind == FIXTURE_HOLE) {
                        for (int h = 0; h < scene()->m_holes.size(); ++h)
                            if (!scene()->m_holes[h]->installedFixture) {
                                w.editFixture(h);
                                return;
                            }
                        return;
                    }
                    const QVector<int> at = positionsOf(kind);
                    if (k < at.size())
                        w.editFixture(nyGlScene::FIXTURE_PICK_BASE + at[k]);
                }};
    }
    // The group dialog of every fixture of a kind, or of every hole.
    DialogTarget group(const QString& name, int kind)
    {
        return {name, [this, kind](nyWinMain& w) {
                    QList<nyThroughConnectionTerm*> terms;
                    if (kind == FIXTURE_HOLE) {
                        for (nyHoleTerm* h : qAsConst(scene()->m_holes))
                            terms << h;
                    } else {
                        for (int i : positionsOf(kind))
                            terms << scene()->stageFixture(i);
                    }
                    w.editTermSet(terms);
                }};
    }

    QString m_project;
    bool m_solve3d = false;  // the project opened with "Solve 3D problem" on
    QStringList m_leftOut;   // steps of notReopened that the walk met
    QStringList m_unchanged; // steps of unchangingSteps that changed nothing
};

// Steps whose Save and new opening are not compared, each with its reason; the walk of a target
// checks that each listed step of it still exists.
const QMap<QString, QString>& notReopened()
{
    static const QMap<QString, QString> steps = {};
    return steps;
}

// Steps after which the model is as it was, each with its reason: every other step must change
// the model, so that a dialog that drops what was typed into a field fails the walk.
const QVector<QPair<QString, QString>>& unchangingStepList()
{
    static const QVector<QPair<QString, QString>> steps = {
        {"fastener: m_forceX", "the force components are shown from the normal force along the "
                               "fixture's normal: what is typed there is shown again from it"},
        {"fastener: m_forceY", "as m_forceX"},
        {"fastener: m_forceZ", "as m_forceX"},
        {"fastener: m_holeName",
         "the hole's name is shown for reference; the hole's own dialog names the hole"},
        {"rivet: m_forceX", "the force components are shown from the normal force along the "
                            "fixture's normal: what is typed there is shown again from it"},
        {"rivet: m_forceY", "as m_forceX"},
        {"rivet: m_forceZ", "as m_forceX"},
        {"rivet: m_holeName",
         "the hole's name is shown for reference; the hole's own dialog names the hole"},
        {"drill: m_forceX", "the force components are shown from the normal force along the "
                            "fixture's normal: what is typed there is shown again from it"},
        {"drill: m_forceY", "as m_forceX"},
        {"drill: m_forceZ", "as m_forceX"},
        {"drill: m_holeName",
         "the hole's name is shown for reference; the hole's own dialog names the hole"},
        {"fasteners: m_forceX", "the force components are shown from the normal force along the "
                                "fixture's normal: what is typed there is shown again from it"},
        {"fasteners: m_forceY", "as m_forceX"},
        {"fasteners: m_forceZ", "as m_forceX"},
        {"fasteners: m_holeName",
         "the hole's name is shown for reference; the hole's own dialog names the hole"},
        {"rivets: m_forceX", "the force components are shown from the normal force along the "
                             "fixture's normal: what is typed there is shown again from it"},
        {"rivets: m_forceY", "as m_forceX"},
        {"rivets: m_forceZ", "as m_forceX"},
        {"rivets: m_holeName",
         "the hole's name is shown for reference; the hole's own dialog names the hole"},
        {"drills: m_forceX", "the force components are shown from the normal force along the "
                             "fixture's normal: what is typed there is shown again from it"},
        {"drills: m_forceY", "as m_forceX"},
        {"drills: m_forceZ", "as m_forceX"},
        {"drills: m_holeName",
         "the hole's name is shown for reference; the hole's own dialog names the hole"},
        {"fastener: m_comboPartPos Frame",
         "chooses the part whose entry point the position fields show"},
        {"rivet: m_comboPartPos Frame",
         "chooses the part whose entry point the position fields show"},
        {"drill: m_comboPartPos Frame",
         "chooses the part whose entry point the position fields show"},
        {"fastener: m_comboType Drill",
         "a fastener or rivet is not made a drill in its own dialog: the change is refused"},
        {"fastener: m_comboType Drill with every field",
         "a fastener or rivet is not made a drill in its own dialog: the change is refused"},
        {"rivet: m_comboType Drill",
         "a fastener or rivet is not made a drill in its own dialog: the change is refused"},
        {"rivet: m_comboType Drill with every field",
         "a fastener or rivet is not made a drill in its own dialog: the change is refused"},
        {"drill: m_comboPartToDrill Frame",
         "chooses the part whose drilling force the force fields show"},
        {"fasteners: m_checkName", "the group dialog gives its fixtures only the normal-force and "
                                   "result labels; this box is the single dialog's"},
        {"fasteners: m_checkPos", "the group dialog gives its fixtures only the normal-force and "
                                  "result labels; this box is the single dialog's"},
        {"fasteners: m_checkDir", "the group dialog gives its fixtures only the normal-force and "
                                  "result labels; this box is the single dialog's"},
        {"fasteners: m_checkForce3D", "the group dialog gives its fixtures only the normal-force "
                                      "and result labels; this box is the single dialog's"},
        {"rivets: m_checkName", "the group dialog gives its fixtures only the normal-force and "
                                "result labels; this box is the single dialog's"},
        {"rivets: m_checkPos", "the group dialog gives its fixtures only the normal-force and "
                               "result labels; this box is the single dialog's"},
        {"rivets: m_checkDir", "the group dialog gives its fixtures only the normal-force and "
                               "result labels; this box is the single dialog's"},
        {"rivets: m_checkForce3D", "the group dialog gives its fixtures only the normal-force and "
                                   "result labels; this box is the single dialog's"},
        {"drills: m_checkName", "the group dialog gives its fixtures only the normal-force and "
                                "result labels; this box is the single dialog's"},
        {"drills: m_checkPos", "the group dialog gives its fixtures only the normal-force and "
                               "result labels; this box is the single dialog's"},
        {"drills: m_checkDir", "the group dialog gives its fixtures only the normal-force and "
                               "result labels; this box is the single dialog's"},
        {"drills: m_checkForce3D", "the group dialog gives its fixtures only the normal-force and "
                                   "result labels; this box is the single dialog's"},
        {"drills: m_comboPartToDrill Skin",
         "chooses the part whose drilling force the force field shows"},
        {"drills: m_comboPartToDrill Frame", "as m_comboPartToDrill Skin"},
        {"second clamp: m_posY", "the walk's value puts the point off the part's net, where "
                                 "nothing stands: the move is refused"},
        {"second clamp: m_posZ", "the walk's value puts the point off the part's net, where "
                                 "nothing stands: the move is refused"},
        {"second clamp: m_comboPartPos Frame",
         "chooses the part whose entry point the position fields show"},
        {"second probe: m_posY", "the walk's value puts the point off the part's net, where "
                                 "nothing stands: the move is refused"},
        {"second probe: m_posZ", "the walk's value puts the point off the part's net, where "
                                 "nothing stands: the move is refused"},
        {"second probe: m_comboPartPos Frame",
         "chooses the part whose entry point the position fields show"},
        {"second clamp: m_comboForce Frame", "chooses the part whose force the force fields show"},
        {"clamps: m_comboForce Frame", "chooses the part whose force the force field shows"},
        {"clamps: m_checkName",
         "the group dialog of clamps gives its clamps no labels; this box is the single dialog's"},
        {"clamps: m_checkPos",
         "the group dialog of clamps gives its clamps no labels; this box is the single dialog's"},
        {"clamps: m_checkDir",
         "the group dialog of clamps gives its clamps no labels; this box is the single dialog's"},
        {"clamps: m_checkNormalForce",
         "the group dialog of clamps gives its clamps no labels; this box is the single dialog's"},
        {"clamps: m_checkForce3D",
         "the group dialog of clamps gives its clamps no labels; this box is the single dialog's"},
        {"probes: m_name",
         "the group's name field shows the name its members share; names are given one by one"},
        {"probes: m_checkName",
         "the group dialog gives its members no labels; this box is the single dialog's"},
        {"probes: m_checkPos",
         "the group dialog gives its members no labels; this box is the single dialog's"},
        {"probes: m_checkDir",
         "the group dialog gives its members no labels; this box is the single dialog's"},
        {"every hole: m_name",
         "the group's name field shows the name its members share; names are given one by one"},
        {"every hole: m_checkName",
         "the group dialog gives its members no labels; this box is the single dialog's"},
        {"every hole: m_checkPos",
         "the group dialog gives its members no labels; this box is the single dialog's"},
        {"every hole: m_checkDir",
         "the group dialog gives its members no labels; this box is the single dialog's"},
        {"empty hole: m_posZ", "the walk's value puts the point off the part's net, where nothing "
                               "stands: the move is refused"},
        {"empty hole: m_comboPartPos Frame",
         "chooses the part whose entry point the position fields show"},
    };
    return steps;
}

const QMap<QString, QString>& unchangingSteps()
{
    static const QMap<QString, QString> steps = [] {
        QMap<QString, QString> keyed;
        for (const auto& step : unchangingStepList())
            keyed.insert(step.first, step.second);
        return keyed;
    }();
    return steps;
}

// Each target's dialog walked field by field, one test per dialog, so that the shards of the
// full run share the walks; the names keep the families of dialogs.
TEST_F(WindowEditDialogsTest, FastenerRivetAndDrillDialogs_Fastener)
{
    ASSERT_TRUE(prepare());
    walk(single("fastener", FIXTURE_FASTENER));
}

TEST_F(WindowEditDialogsTest, FastenerRivetAndDrillDialogs_Rivet)
{
    ASSERT_TRUE(prepare());
    ASSERT_EQ(positionsOf(FIXTURE_RIVET).size(), 1);
    walk(single("rivet", FIXTURE_RIVET));
}

TEST_F(WindowEditDialogsTest, FastenerRivetAndDrillDialogs_Drill)
{
    ASSERT_TRUE(prepare());
    ASSERT_EQ(positionsOf(FIXTURE_DRILL).size(), 2);
    walk(single("drill", FIXTURE_DRILL));
}

TEST_F(WindowEditDialogsTest, FastenerRivetAndDrillGroupDialogs_Fasteners)
{
    ASSERT_TRUE(prepare());
    walk(group("fasteners", FIXTURE_FASTENER));
}

TEST_F(WindowEditDialogsTest, FastenerRivetAndDrillGroupDialogs_Rivets)
{
    ASSERT_TRUE(prepare());
    walk(group("rivets", FIXTURE_RIVET));
}

TEST_F(WindowEditDialogsTest, FastenerRivetAndDrillGroupDialogs_Drills)
{
    ASSERT_TRUE(prepare());
    walk(group("drills", FIXTURE_DRILL));
}

// The list loaded twice left two equal clamps and two equal probes.
TEST_F(WindowEditDialogsTest, ClampAndProbeDialogsOfEqualFixtures_SecondClamp)
{
    ASSERT_TRUE(prepare());
    ASSERT_EQ(positionsOf(FIXTURE_CLAMP).size(), 2);
    walk(single("second clamp", FIXTURE_CLAMP, 1));
}

TEST_F(WindowEditDialogsTest, ClampAndProbeDialogsOfEqualFixtures_SecondProbe)
{
    ASSERT_TRUE(prepare());
    ASSERT_EQ(positionsOf(FIXTURE_PROBE).size(), 2);
    walk(single("second probe", FIXTURE_PROBE, 1));
}

TEST_F(WindowEditDialogsTest, ClampAndProbeDialogsOfEqualFixtures_Clamps)
{
    ASSERT_TRUE(prepare());
    ASSERT_EQ(positionsOf(FIXTURE_CLAMP).size(), 2);
    walk(group("clamps", FIXTURE_CLAMP));
}

TEST_F(WindowEditDialogsTest, ClampAndProbeDialogsOfEqualFixtures_Probes)
{
    ASSERT_TRUE(prepare());
    ASSERT_EQ(positionsOf(FIXTURE_PROBE).size(), 2);
    walk(group("probes", FIXTURE_PROBE));
}

TEST_F(WindowEditDialogsTest, HoleDialogs_EmptyHole)
{
    ASSERT_TRUE(prepare());
    walk(single("empty hole", FIXTURE_HOLE));
}

TEST_F(WindowEditDialogsTest, HoleDialogs_EveryHole)
{
    ASSERT_TRUE(prepare());
    walk(group("every hole", FIXTURE_HOLE));
}

// Every step named in the lists is one of a dialog the walks take, and named once.
TEST_F(WindowEditDialogsTest, TheNamedStepsAreOfTheWalkedDialogs)
{
    const QStringList targets = {"fastener", "rivet",  "drill",        "fasteners",
                                 "rivets",   "drills", "second clamp", "second probe",
                                 "clamps",   "probes", "empty hole",   "every hole"};
    for (const QString& key : notReopened().keys() + unchangingSteps().keys())
        EXPECT_TRUE(targets.contains(key.section(": ", 0, 0))) << key.toStdString();
    // No step is named twice.
    EXPECT_EQ(unchangingSteps().size(), unchangingStepList().size());
}

// A group hole edit, then the fastener of one of its holes removed, both undone and redone:
// the undo walk never reaches the removed fastener (the sanitizer build finds a read of it).
TEST_F(WindowEditDialogsTest, GroupHoleEditUndoneAfterItsFastenerWent)
{
    ASSERT_TRUE(prepare());
    openStart();
    nyWinMain& w = *m_window;
    const std::string before = model();
    ASSERT_TRUE(inDialog(group("holes", FIXTURE_HOLE), [](QDialog& d) {
        d.findChild<QLineEdit*>("m_D")->setText("4");
        press(acceptButton(d));
    }));
    ASSERT_TRUE(inDialog(single("fastener", FIXTURE_FASTENER),
                         [](QDialog& d) { press(d.findChild<QPushButton*>("m_buttonRemove")); }));
    const std::string after = model();
    w.onActionUndo();
    w.onActionUndo();
    EXPECT_EQ(model(), before);
    w.onActionRedo();
    w.onActionRedo();
    EXPECT_EQ(model(), after);
    EXPECT_EQ(replayLog(m_project), "Script executed successfully");
    EXPECT_EQ(model(), after);
}

// The fields that only "Solve 3D problem" enables (a clamp's force components) are walked too:
// on a 3-D copy of the project, every dialog takes the steps it offers there beyond those it
// offers in 2-D.
TEST_F(WindowEditDialogsTest, DialogsOfA3dProjectWalkTheFieldsOnly3dEnables)
{
    ASSERT_TRUE(prepare(true));
    QStringList added;
    for (const DialogTarget& target : everyTarget()) {
        m_solve3d = false;
        const QStringList plane = stepNames(target);
        m_solve3d = true;
        const QStringList solid = stepNames(target);
        ASSERT_FALSE(solid.isEmpty()) << target.name.toStdString();
        bool more = false;
        for (const QString& name : solid)
            if (!plane.contains(name)) {
                added << target.name + ": " + name;
                more = true;
            }
        if (more)
            walk({target.name + " in 3-D", target.open}, plane);
    }
    // The project gives the 3-D fields something to do: the clamp's force components.
    for (const char* field : {"m_force_X", "m_force_Y", "m_force_Z"})
        EXPECT_TRUE(added.contains(QString("second clamp: ") + field))
            << field << " among " << added.join("; ").toStdString();
}

// A clamp of a stored project whose force list is shorter than its parts (a file of another
// writer holds one force): the group dialog's force for the missing part reaches it, in the
// window and in the replayed line.
TEST_F(WindowEditDialogsTest, ClampGroupEditOnAShortStoredForceList)
{
    ASSERT_TRUE(prepare());
    openStart();
    const QVector<int> clamps = positionsOf(FIXTURE_CLAMP);
    ASSERT_EQ(clamps.size(), 2);
    // The first clamp's record in the saved files, made short: one force for its two parts.
    QByteArray whole;
    {
        QBuffer buffer(&whole);
        buffer.open(QIODevice::WriteOnly);
        const auto* clamp = static_cast<const nyClampTerm*>(scene()->stageFixture(clamps[0]));
        ASSERT_EQ(clamp->partCount(), 2);
        ASSERT_TRUE(clamp->writeBinary(&buffer));
    }
    // ... int32 count, count forces of 12 bytes, result and thickness; the result is the last
    // solve's, so the record is known by what comes before it.
    const int countAt = whole.size() - 8 - 2 * 12 - 4;
    ASSERT_GT(countAt, 0);
    whole.chop(8);
    QByteArray shortRecord = whole;
    shortRecord.chop(12);
    shortRecord[countAt] = 1;
    bool patched = false;
    for (const QFileInfo& file : QDir(m_dir.file("start")).entryInfoList(QDir::Files)) {
        QFile f(file.absoluteFilePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        const int at = bytes.indexOf(whole);
        if (at < 0)
            continue;
        bytes.replace(at, whole.size(), shortRecord);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        patched = true;
    }
    ASSERT_TRUE(patched) << "no saved file holds the clamp's record";
    openStart();
    auto clampAt = [this](int position) {
        return static_cast<nyClampTerm*>(scene()->stageFixture(position));
    };
    ASSERT_EQ(positionsOf(FIXTURE_CLAMP), clamps);
    ASSERT_EQ(clampAt(clamps[0])->forces.size(), 1);
    ASSERT_EQ(clampAt(clamps[1])->forces.size(), 2);
    const nyV3d normal = clampAt(clamps[0])->normal;
    // Undo gives the clamp back with its missing force as the zero it stood for, as every
    // copy of a clamp has it.
    const QVector<nyV3d> stored = clampAt(clamps[0])->forces;
    clampAt(clamps[0])->fillForces();
    const std::string before = model();
    clampAt(clamps[0])->forces = stored;

    // The second part's force, typed in the group dialog of both clamps.
    nyWinMain& w = *m_window;
    const int index = w.undoStack()->index();
    ASSERT_TRUE(inDialog(group("clamps", FIXTURE_CLAMP), [](QDialog& d) {
        d.findChild<QComboBox*>("m_comboForce")->setCurrentIndex(1);
        d.findChild<QLineEdit*>("m_forceNormal")->setText("7");
        press(d.findChild<QPushButton*>("m_buttonOK"));
    }));
    ASSERT_EQ(w.undoStack()->index(), index + 1);
    const auto typedOnSecondPart = [&] {
        for (int position : clamps) {
            const nyClampTerm* clamp = clampAt(position);
            ASSERT_EQ(clamp->forces.size(), 2) << "clamp at " << position;
            EXPECT_FLOAT_EQ(clamp->forces[1].x, 7.0f * normal.x) << "clamp at " << position;
            EXPECT_FLOAT_EQ(clamp->forces[1].y, 7.0f * normal.y) << "clamp at " << position;
            EXPECT_FLOAT_EQ(clamp->forces[1].z, 7.0f * normal.z) << "clamp at " << position;
        }
    };
    typedOnSecondPart();
    const std::string after = model();
    w.onActionUndo();
    EXPECT_EQ(model(), before) << "Undo";
    w.onActionRedo();
    EXPECT_EQ(model(), after) << "Redo";
    EXPECT_EQ(replayLog(m_project), "Script executed successfully");
    typedOnSecondPart();
    EXPECT_EQ(model(), after) << "the log replayed";
}

// Two holes at one net node: the first takes the node's stack, the second the next one. The
// first deleted in the window, by its own dialog or by the group dialog, the second takes the
// stack an opening of the saved project gives it; undone, each has its stack again.
TEST_F(WindowEditDialogsTest, HoleDeletedBesideAnotherTakesItsStackToTheOther)
{
    nyTestProjectLayout layout;
    layout.columns = 4;
    layout.rows = 3;
    layout.holes = {QPoint(1, 1), QPoint(1, 1), QPoint(3, 2), QPoint(0, 2)};
    layout.fastenedHoles = {2};
    m_project = openLayoutProject(layout);
    ASSERT_FALSE(m_project.isEmpty());
    ASSERT_TRUE(QDir().mkpath(m_dir.file("start")));
    ASSERT_TRUE(nyWindowSession::copyProjectFiles(folder(), m_dir.file("start")));

    const QVector<DialogTarget> removals = {
        {"its own dialog", [](nyWinMain& w) { w.editFixture(0); }},
        {"the group dialog", [this](nyWinMain& w) { w.editTermSet({scene()->m_holes.first()}); }},
    };
    for (const DialogTarget& removal : removals) {
        SCOPED_TRACE(removal.name.toStdString());
        openStart();
        nyWinMain& w = *m_window;
        ASSERT_EQ(scene()->m_holes.size(), 4);
        const QVector<int> second = scene()->m_holes[1]->netComplexNodes;
        ASSERT_FALSE(scene()->m_holes[0]->netComplexNodes.isEmpty());
        ASSERT_NE(scene()->m_holes[0]->netComplexNodes, second);
        const std::string before = model();

        ASSERT_TRUE(inDialog(
            removal, [](QDialog& d) { press(d.findChild<QPushButton*>("m_buttonRemove")); }));
        ASSERT_EQ(scene()->m_holes.size(), 3);
        const std::string after = model();
        EXPECT_NE(scene()->m_holes[0]->netComplexNodes, second)
            << "the hole left kept the stack it had beside the one deleted";
        w.onActionUndo();
        EXPECT_EQ(model(), before) << "Undo";
        w.onActionRedo();
        EXPECT_EQ(model(), after) << "Redo";
        EXPECT_EQ(replayLog(m_project), "Script executed successfully");
        EXPECT_EQ(model(), after) << "the log replayed";
        m_dialogs->answer(int(QMessageBox::Yes));
        w.onActionSaveProject();
        m_dialogs->m_answers.clear();
        w.onActionOpenProject(m_project);
        EXPECT_EQ(model(), after) << "saved and opened";
    }
}

// A hole selected and filled, the filling undone; the hole edited in its dialogs (each step the
// hole dialogs offer, and the Customize dialog's move of the selected holes), the edit undone;
// another hole selected and the selection filled: the window keeps the first hole selected and
// fills both, and the log replayed on the project as it was gives the same model and
// selection.
TEST_F(WindowEditDialogsTest, HoleEditsUndoneKeepTheSelectionThatTheLogReplays)
{
    ASSERT_TRUE(prepare());
    openStart();
    QVector<int> empty;
    for (int h = 0; h < scene()->m_holes.size(); ++h)
        if (!scene()->m_holes[h]->installedFixture)
            empty << h;
    ASSERT_GE(empty.size(), 2);
    // The single dialog opens on the first empty hole, which is the one selected.
    const int first = empty[0], second = empty[1];

    // The hole edits: every step of the hole dialogs, from their widgets, and Customize's Move.
    QVector<QPair<DialogTarget, DialogStep>> edits;
    QStringList walked;
    for (const DialogTarget& target :
         {single("empty hole", FIXTURE_HOLE), group("every hole", FIXTURE_HOLE)}) {
        openStart();
        ASSERT_TRUE(inDialog(target, [&](QDialog& d) {
            for (const DialogStep& step : dialogSteps(d)) {
                edits.append({target, step});
                walked << step.name;
            }
            d.reject();
        }));
    }
    const DialogTarget customize = {"Customize", [](nyWinMain& w) { w.onActionCustomize(); }};
    edits.append({customize, DialogStep{"Holes: Move", [](QDialog& d) {
                                            auto* page = d.findChild<nyCustomizeHoles*>();
                                            if (page) {
                                                page->m_comboPart->setCurrentIndex(0);
                                                page->m_spinShift->setValue(0.3);
                                                page->m_buttonMove->click();
                                            }
                                            d.reject();
                                        }}});
    // The edits the fault was met with are among them: a new name, diameter and place, and
    // Remove.
    for (const char* name : {"m_name", "m_D", "m_posX", "m_buttonRemove"})
        EXPECT_TRUE(walked.contains(name)) << name;

    const auto selection = [this] {
        QStringList selected;
        for (int h = 0; h < scene()->m_holes.size(); ++h)
            if (scene()->m_holes[h]->selected)
                selected << QString::number(h);
        return "selected holes " + selected.join(",").toStdString();
    };
    const auto selectAndFill = [this](int hole) {
        QUndoStack* stack = m_window->undoStack();
        stack->push(new nyCommandSelectSet({hole}, SELECTION_MODE_HOLE_GROUP, true));
        stack->push(new nyCommandAddFFEToSelected(nullptr));
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE((edit.first.name + ": " + edit.second.name).toStdString());
        openStart();
        nyWinMain& w = *m_window;
        selectAndFill(first);
        ASSERT_NE(scene()->m_holes[first]->installedFixture, nullptr);
        w.onActionUndo();
        ASSERT_EQ(scene()->m_holes[first]->installedFixture, nullptr);
        ASSERT_TRUE(scene()->m_holes[first]->selected);
        w.getHorToolBar()->onActionSelectionMode(SELECTION_MODE_SINGLE);

        const int index = w.undoStack()->index();
        ASSERT_TRUE(inDialog(edit.first, edit.second.act));
        m_dialogs->m_answers.clear();
        while (w.undoStack()->index() > index)
            w.onActionUndo();
        selectAndFill(second);
        // The window: the first hole still selected, both filled.
        ASSERT_TRUE(scene()->m_holes[first]->selected);
        EXPECT_NE(scene()->m_holes[first]->installedFixture, nullptr);
        EXPECT_NE(scene()->m_holes[second]->installedFixture, nullptr);
        const std::string live = model() + "\n" + selection();

        EXPECT_EQ(replayLog(m_project), "Script executed successfully");
        EXPECT_EQ(model() + "\n" + selection(), live) << "the log replayed";
    }
}

} // namespace
