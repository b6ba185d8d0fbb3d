// Every edit dialog of holes and fixtures, single and group, walked field by field from its own
// widgets (every entry of its combo boxes, the type changes among them) on a project with equal
// fixtures from a list loaded twice, holes of one size sharing a default fastener, drills,
// rivets, clamps and probes: each change accepted is one undo step that Undo takes back to the
// model before and Redo gives again, that the script log replays on the project as it was, and
// that Save and a new opening give back.

#include "app/nyWinMain.h"
#include "commands/nyUndoCommands.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyToolBar.h"
#include "view/nyGlWidget.h"

#include "nyTestProject.h"
#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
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
    bool prepare()
    {
        m_project = openLayoutProject(nyWindowSession::projectLayout());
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

    // Every step of the target's dialog, each from the project as prepared.
    void walk(const DialogTarget& target)
    {
        openStart();
        QVector<DialogStep> steps;
        ASSERT_TRUE(inDialog(target, [&](QDialog& d) {
            steps = dialogSteps(d);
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
            if (w.undoStack()->index() == index) {
                // Refused (a fastener made a drill in its own dialog): nothing changed.
                EXPECT_EQ(after, before);
                atStart = after == before;
                continue;
            }
            EXPECT_EQ(w.undoStack()->index(), index + 1);
            EXPECT_TRUE(w.hasUnsavedChanges());
            w.onActionUndo();
            EXPECT_EQ(model(), before) << "Undo";
            w.onActionRedo();
            EXPECT_EQ(model(), after) << "Redo";
            // A field the dialog does not apply changed nothing: there is nothing to replay
            // or to save.
            if (after == before) {
                atStart = model() == before;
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
            const QString key = target.name + ": " + step.name;
            if (!notReopened().contains(key))
                EXPECT_EQ(withoutLabels(model()), withoutLabels(after)) << "saved and opened";
            else
                m_leftOut << key;
        }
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
    QStringList m_leftOut; // steps of notReopened that the walk met
};

// Steps whose Save and new opening are not compared, each with its reason; a test that walks
// a target checks that each listed step of it still exists.
const QMap<QString, QString>& notReopened()
{
    static const QMap<QString, QString> steps = {
        {"empty hole: m_posX", "a hole moved in its own dialog opens again with the pivot and "
                               "glyph placement of its old place: a fault of its own, open"},
        {"empty hole: m_posY", "as m_posX"},
    };
    return steps;
}

// Each target's dialog walked field by field; one test per kind of dialog, so that the
// shards of the full run share the walks.
TEST_F(WindowEditDialogsTest, FastenerRivetAndDrillDialogs)
{
    ASSERT_TRUE(prepare());
    ASSERT_EQ(positionsOf(FIXTURE_DRILL).size(), 2);
    ASSERT_EQ(positionsOf(FIXTURE_RIVET).size(), 1);
    for (const DialogTarget& target :
         {single("fastener", FIXTURE_FASTENER), single("rivet", FIXTURE_RIVET),
          single("drill", FIXTURE_DRILL)})
        walk(target);
}

TEST_F(WindowEditDialogsTest, FastenerRivetAndDrillGroupDialogs)
{
    ASSERT_TRUE(prepare());
    for (const DialogTarget& target :
         {group("fasteners", FIXTURE_FASTENER), group("rivets", FIXTURE_RIVET),
          group("drills", FIXTURE_DRILL)})
        walk(target);
}

TEST_F(WindowEditDialogsTest, ClampAndProbeDialogsOfEqualFixtures)
{
    ASSERT_TRUE(prepare());
    // The list loaded twice left two equal clamps and two equal probes.
    ASSERT_EQ(positionsOf(FIXTURE_CLAMP).size(), 2);
    ASSERT_EQ(positionsOf(FIXTURE_PROBE).size(), 2);
    for (const DialogTarget& target :
         {single("second clamp", FIXTURE_CLAMP, 1), single("second probe", FIXTURE_PROBE, 1),
          group("clamps", FIXTURE_CLAMP), group("probes", FIXTURE_PROBE)})
        walk(target);
}

TEST_F(WindowEditDialogsTest, HoleDialogs)
{
    ASSERT_TRUE(prepare());
    for (const DialogTarget& target :
         {single("empty hole", FIXTURE_HOLE), group("every hole", FIXTURE_HOLE)})
        walk(target);
    // Every step left out of the comparison is still one the walk takes.
    for (const QString& key : notReopened().keys())
        EXPECT_TRUE(m_leftOut.contains(key)) << key.toStdString();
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

} // namespace
