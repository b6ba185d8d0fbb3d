// Arrange by probability as the window runs it, over a small cloud of initial gaps: the run is
// one undo step that Undo and Redo walk exactly (also when it runs out of holes), the log replays
// it to the live model on the project opened afresh, and Save gives it back on the next opening.

#include "app/nyWinMain.h"
#include "commands/nyUndoCommands.h"
#include "gaps/nyGapField.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyDialogScript.h"
#include "ui/nyWinDialogArrangeProb.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyScriptedDialogs.h"
#include "nyTestProject.h"
#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

class WindowArrangeProbTest : public nyWindowTest
{
protected:
    QStringList model() const { return nyWindowSession::modelText(scene()); }

    // The project's initial gap widened by each shift, saved by the window into "cloud"; the
    // project keeps its own gap.
    bool writeCloud(const QVector<double>& shifts)
    {
        if (!QDir().mkpath(m_dir.file("cloud")))
            return false;
        nyGapField gaps;
        scene()->initialGapField(gaps);
        for (int i = 0; i < shifts.size(); ++i) {
            nyGapField shifted = gaps;
            for (QVector<float>& entry : shifted)
                for (float& value : entry)
                    value += float(shifts[i]);
            scene()->setInitialGapField(shifted);
            m_dialogs->answer(m_dir.file(QString("cloud/gap%1.bin").arg(i)));
            trigger("Save Init gap to bin file");
        }
        scene()->setInitialGapField(gaps);
        return QDir(m_dir.file("cloud")).entryList({"*.bin"}, QDir::Files).size() == shifts.size();
    }

    // The action with its dialog filled and Arrange pressed, then Close.
    void arrange(double gap, double probability, bool twoGroups)
    {
        nyDialogRunner::install([&](QDialog& dialog) {
            auto* form = qobject_cast<nyWinDialogArrangeProb*>(&dialog);
            if (!form)
                return 0;
            form->m_form.m_gapLimit->setValue(gap);
            form->m_form.m_probLimit->setValue(probability);
            form->m_form.m_chkTwoGroups->setChecked(twoGroups);
            m_dialogs->answer(m_dir.file("cloud"));
            form->m_form.m_buttonArrange->click();
            form->m_form.m_buttonClose->click();
            return form->result();
        });
        trigger("Arrange by probability");
        nyDialogRunner::install(nullptr);
        m_dialogs->m_answers.clear();
    }

};

// In one group and in two, over a stage that holds a clamp beside its fasteners: the run places
// fasteners as one undo step; Undo gives back the stage as it was, Redo the arrangement, the log
// replays to it and the saved project reopens to it. So also when the holes run out before the
// level is reached: the run ends there with what it placed.
TEST_F(WindowArrangeProbTest, TheRunIsOneUndoStepThatReplaysAndReopens)
{
    // Each group of two holds about half the fasteners: a lower level keeps it within the
    // holes there are, while a level of 1 is out of their reach.
    const struct
    {
        bool twoGroups;
        double gap;
        double probability;
        bool runsOutOfHoles;
    } cases[] = {{false, 0.05, 0.9, false}, {true, 0.05, 0.2, false}, {true, 0.05, 1.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.twoGroups ? "two groups" : "one group") + " to " +
                     std::to_string(c.probability));
        const QString project = openLayoutProject(nyWindowSession::projectLayout());
        ASSERT_FALSE(project.isEmpty());
        nyWinMain& w = *m_window;
        ASSERT_TRUE(writeCloud({0.0, 0.1, 0.25}));
        ASSERT_TRUE(scene()->hasDefaultFasteners());
        // A clamp, and the fastener of hole 0 deleted, as a person edits first.
        w.undoStack()->push(new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, 5));
        const QStringList clamped = model();
        w.undoStack()->push(new nyCommandDelFixture(scene()->stageFixture(0)));
        const QStringList before = model();
        const QByteArray outside = nyWinMain::outsideHistoryImage(scene());
        const int steps = w.undoStack()->count();

        m_dialogs->m_shown.clear();
        arrange(c.gap, c.probability, c.twoGroups);
        // The cloud's gaps were the model's only while the run solved them.
        EXPECT_EQ(nyWinMain::outsideHistoryImage(scene()), outside);
        const QStringList after = model();
        ASSERT_FALSE(m_dialogs->m_shown.isEmpty());
        ASSERT_EQ(m_dialogs->m_shown.last().title, "Result")
            << m_dialogs->m_shown.last().text.toStdString();
        EXPECT_EQ(m_dialogs->m_shown.last().text.contains("No empty hole is left"),
                  c.runsOutOfHoles)
            << m_dialogs->m_shown.last().text.toStdString();
        ASSERT_NE(after, before);
        EXPECT_GT(scene()->stageFixtureCount(), 1);
        EXPECT_EQ(w.undoStack()->count(), steps + 1);
        EXPECT_TRUE(w.hasUnsavedChanges());

        // Undo takes back the run, then the deletion before it; Redo both.
        w.onActionUndo();
        EXPECT_EQ(model(), before);
        w.onActionUndo();
        EXPECT_EQ(model(), clamped);
        w.onActionRedo();
        w.onActionRedo();
        EXPECT_EQ(model(), after);

        EXPECT_EQ(replayLog(project), "Script executed successfully");
        EXPECT_EQ(model(), after);
        m_dialogs->answer(int(QMessageBox::Yes));
        w.onActionSaveProject();
        w.onActionOpenProject(project);
        EXPECT_EQ(model(), after);
    }
}

} // namespace
