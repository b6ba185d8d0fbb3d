// The "Rigid Motion" dialog: the form, the settings it writes through to the open project's
// problem set, and Apply and Restore on the chosen part group of the current net.

#include "nets/nyQuadraticProblemSet.h"
#include "ui/nyRigidMotion.h"
#include "ui/nyWinWork.h"

#include "nyUiProjectFixture.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// One recorded hook run: which hook ran, the group index it got and the net index it got.
struct Call
{
    QString kind;
    int group;
    int net;
};

// Opens a three-part project, points the dialog's scene lookup at it and gives the problem set two
// removal entries, so every dialog here reads and writes that one set.
class RigidMotionDialogTest : public nyUiProjectFixture
{
protected:
    void SetUp() override
    {
        nyTestProjectLayout layout;
        layout.partCount = 3;
        ASSERT_TRUE(open(layout));
        ASSERT_NE(m_scene->m_problemSet, nullptr);
        // The dialog reaches the project through nyWinWork; TearDown resets this to nullptr so no
        // later test sees a scene this fixture destroys.
        nyWinWork::overrideScene(m_scene.get());
        // Two of the project's parts offered for the removal, with their centre holes.
        problems().m_rigidMotionParts.clear();
        problems().m_rigidMotionParts.append(nyButtstrapPart{"Frame", 12, {}});
        problems().m_rigidMotionParts.append(nyButtstrapPart{"Doubler", -1, {}});
    }
    void TearDown() override { nyWinWork::overrideScene(nullptr); }

    // Dereferences without a check, since SetUp has already asserted the pointer is non-null.
    nyQuadraticProblemSet& problems() { return *m_scene->m_problemSet; }

    // A dialog whose removal and restore are recorded instead of carried out.
    std::unique_ptr<nyRigidMotion> makeDialog()
    {
        auto dialog = std::make_unique<nyRigidMotion>(nullptr);
        // Each hook checks by address that it got the scene's own set; tests read m_calls by
        // position, so the order of presses is the order of the entries.
        dialog->m_removeRigidMotion = [this](nyQuadraticProblemSet& set, int group, int net) {
            EXPECT_EQ(&set, m_scene->m_problemSet);
            m_calls.append({"remove", group, net});
        };
        dialog->m_restoreRigidMotion = [this](nyQuadraticProblemSet& set, int group, int net) {
            EXPECT_EQ(&set, m_scene->m_problemSet);
            m_calls.append({"restore", group, net});
            return true;
        };
        return dialog;
    }

    QVector<Call> m_calls;
};

TEST_F(RigidMotionDialogTest, TheFormShowsTheSettingsOfTheProblemSet)
{
    problems().m_excludeShift = true;
    problems().m_zAxisOnly = true;
    problems().m_autoRotationCenter = false;
    problems().m_rigidMotionPart = 0;
    auto dialog = makeDialog();
    Ui_Form_Print_Preview& f = dialog->m_form;
    EXPECT_EQ(dialog->objectName(), "Form_Print_Preview");
    EXPECT_EQ(dialog->windowTitle(), "Rigid Motion");
    EXPECT_EQ(dialog->size(), QSize(321, 296));
    EXPECT_EQ(dialog->maximumSize(), QSize(738, 536));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(f.groupBox->title(), "Remove rigid motion");
    EXPECT_EQ(f.m_shift->text(), "Exclude shift ");
    EXPECT_EQ(f.m_apply->text(), "Apply");
    EXPECT_EQ(f.m_restore->text(), "Restore displacements");
    EXPECT_EQ(f.m_autoRotate->parentWidget(), f.m_holeRotate->parentWidget());

    EXPECT_TRUE(f.m_shift->isChecked());
    EXPECT_FALSE(f.m_rotation->isChecked());
    EXPECT_TRUE(f.m_rotationZ->isChecked());
    EXPECT_FALSE(f.m_autoRotate->isChecked());
    // The false autoRotationCenter shows as the hole button checked: the two buttons show the flag
    // and its negation.
    EXPECT_TRUE(f.m_holeRotate->isChecked());
    ASSERT_EQ(f.m_butNames->count(), 2);
    EXPECT_EQ(f.m_butNames->itemText(0), "Frame");
    EXPECT_EQ(f.m_butNames->itemText(1), "Doubler");
    EXPECT_EQ(f.m_butNames->currentIndex(), 0);
    // The field is the decimal text of rotationCenterHole of the entry m_rigidMotionPart selects.
    EXPECT_EQ(f.m_holeIds->text(), "12");
    // Filling the form changed no setting.
    EXPECT_TRUE(problems().m_excludeShift);
    EXPECT_FALSE(problems().m_autoRotationCenter);

    // The current entry of the set is the one shown.
    problems().m_rigidMotionPart = 1;
    auto second = makeDialog();
    EXPECT_EQ(second->m_form.m_butNames->currentIndex(), 1);
    EXPECT_EQ(second->m_form.m_holeIds->text(), "-1");
}

TEST_F(RigidMotionDialogTest, SettingsAreWrittenAtOnceAndOutliveTheDialog)
{
    // Set before the dialog exists, so unchecking the box must write false straight into the set.
    problems().m_excludeRotation = true;
    {
        auto dialog = makeDialog();
        Ui_Form_Print_Preview& f = dialog->m_form;
        f.m_rotation->setChecked(false);
        EXPECT_FALSE(problems().m_excludeRotation);
        f.m_shift->setChecked(true);
        EXPECT_TRUE(problems().m_excludeShift);
        f.m_rotationZ->setChecked(true);
        EXPECT_TRUE(problems().m_zAxisOnly);
        // Hole, auto, hole: each click writes the flag at once, ending with the hole centre
        // chosen, which the next dialog must show.
        QTest::mouseClick(f.m_holeRotate, Qt::LeftButton);
        EXPECT_FALSE(problems().m_autoRotationCenter);
        QTest::mouseClick(f.m_autoRotate, Qt::LeftButton);
        EXPECT_TRUE(problems().m_autoRotationCenter);
        QTest::mouseClick(f.m_holeRotate, Qt::LeftButton);

        // Another part group shows its own hole; typing changes nothing before Apply.
        f.m_butNames->setCurrentIndex(1);
        EXPECT_EQ(problems().m_rigidMotionPart, 1);
        EXPECT_EQ(f.m_holeIds->text(), "-1");
        // Typing changes only the field; rotationCenterHole is written only by Apply, so the entry
        // keeps -1.
        QTest::keyClicks(f.m_holeIds, "7");
        EXPECT_EQ(problems().m_rigidMotionParts[1].rotationCenterHole, -1);
        f.m_butNames->setCurrentIndex(0);
        // Going back shows entry 0's stored 12, so text typed for entry 1 is dropped, not kept per
        // entry.
        EXPECT_EQ(f.m_holeIds->text(), "12");
        f.m_butNames->setCurrentIndex(1);
        // Closing is not Apply: no hook runs, and the settings written above outlast the destroyed
        // dialog.
        dialog->close();
    }
    EXPECT_TRUE(m_calls.isEmpty());

    // The next dialog shows them as left.
    auto next = makeDialog();
    EXPECT_FALSE(next->m_form.m_rotation->isChecked());
    EXPECT_TRUE(next->m_form.m_shift->isChecked());
    EXPECT_TRUE(next->m_form.m_rotationZ->isChecked());
    EXPECT_TRUE(next->m_form.m_holeRotate->isChecked());
    EXPECT_EQ(next->m_form.m_butNames->currentIndex(), 1);
    EXPECT_EQ(problems().m_rigidMotionParts[1].rotationCenterHole, -1);
}

TEST_F(RigidMotionDialogTest, ApplyAndRestoreActOnThePressOfTheirButtons)
{
    // The hooks get the scene's group index for the chosen name, not the entry's position in
    // m_rigidMotionParts.
    const int frame = m_scene->groupIndex("Frame");
    const int doubler = m_scene->groupIndex("Doubler");
    ASSERT_GE(frame, 0);
    ASSERT_GE(doubler, 0);
    ASSERT_NE(frame, doubler);

    // Apply with a hole number that is no number: hole 0, then the removal on the group and
    // the current net, and the dialog ends.
    auto dialog = makeDialog();
    dialog->m_form.m_butNames->setCurrentIndex(1);
    // Text that isn't a number is stored as hole 0 instead of blocking Apply.
    dialog->m_form.m_holeIds->setText("abc");
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    // Apply acts on press: the removal and acceptance come before the release, which adds no
    // second call.
    QTest::mousePress(dialog->m_form.m_apply, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(problems().m_rigidMotionParts[1].rotationCenterHole, 0);
    ASSERT_EQ(m_calls.size(), 1);
    EXPECT_EQ(m_calls[0].kind, "remove");
    EXPECT_EQ(m_calls[0].group, doubler);
    // Net 0 is the current net of the freshly opened project.
    EXPECT_EQ(m_calls[0].net, 0);
    QTest::mouseRelease(dialog->m_form.m_apply, Qt::LeftButton);
    EXPECT_EQ(m_calls.size(), 1);

    // A number is kept as typed.
    auto typed = makeDialog();
    typed->m_form.m_butNames->setCurrentIndex(0);
    typed->m_form.m_holeIds->setText("41");
    QTest::mousePress(typed->m_form.m_apply, Qt::LeftButton);
    EXPECT_EQ(problems().m_rigidMotionParts[0].rotationCenterHole, 41);
    ASSERT_EQ(m_calls.size(), 2);
    EXPECT_EQ(m_calls[1].group, frame);

    // Restore leaves the hole number alone.
    auto restore = makeDialog();
    // Restore ignores the field: "99" is never parsed, and entry 0 keeps the 41 stored by the
    // previous Apply.
    restore->m_form.m_holeIds->setText("99");
    QSignalSpy restored(restore.get(), &QDialog::accepted);
    QTest::mousePress(restore->m_form.m_restore, Qt::LeftButton);
    EXPECT_EQ(restored.count(), 1);
    ASSERT_EQ(m_calls.size(), 3);
    EXPECT_EQ(m_calls[2].kind, "restore");
    EXPECT_EQ(m_calls[2].group, frame);
    EXPECT_EQ(problems().m_rigidMotionParts[0].rotationCenterHole, 41);
}

TEST_F(RigidMotionDialogTest, WithoutPartGroupsApplyAndRestoreDoNothing)
{
    problems().m_rigidMotionParts.clear();
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->m_form.m_butNames->count(), 0);
    EXPECT_TRUE(dialog->m_form.m_holeIds->text().isEmpty());
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    dialog->m_form.m_holeIds->setText("5");
    // With no entry to select, neither press accepts or calls a hook, and the typed 5 is never
    // stored.
    QTest::mousePress(dialog->m_form.m_apply, Qt::LeftButton);
    QTest::mousePress(dialog->m_form.m_restore, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(m_calls.isEmpty());
}

TEST_F(RigidMotionDialogTest, TheRealRemovalAndRestoreRunOnTheProject)
{
    // Without the hooks replaced the problem set's own operations run; a part without hole
    // nodes on the net is left as it is.
    auto dialog = std::make_unique<nyRigidMotion>(nullptr);
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    QTest::mousePress(dialog->m_form.m_apply, Qt::LeftButton);
    auto restore = std::make_unique<nyRigidMotion>(nullptr);
    QTest::mousePress(restore->m_form.m_restore, Qt::LeftButton);
    // The spy watches only the Apply dialog; the Restore press only has to return.
    EXPECT_EQ(accepted.count(), 1);
}

TEST_F(RigidMotionDialogTest, WithoutAProjectTheFormKeepsItsDesignedState)
{
    // The problem set still exists, but the dialog can no longer reach it; TearDown resetting it
    // again does no harm.
    nyWinWork::overrideScene(nullptr);
    problems().m_excludeShift = true;
    auto dialog = makeDialog();
    Ui_Form_Print_Preview& f = dialog->m_form;
    // The set says true but the box shows false: without a scene the form keeps its designed
    // defaults.
    EXPECT_FALSE(f.m_shift->isChecked());
    EXPECT_TRUE(f.m_autoRotate->isChecked());
    EXPECT_EQ(f.m_butNames->count(), 0);
    f.m_rotation->setChecked(true);
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    QTest::mousePress(f.m_apply, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(m_calls.isEmpty());
    // The rotation change above had nowhere to go, so the set keeps its false.
    EXPECT_FALSE(problems().m_excludeRotation);
}

} // namespace
