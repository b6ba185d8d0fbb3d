// The generator actions of the window: a cloud of random gaps made on the sample and loaded
// back through the gap-file action, the random force test and the hole shifts, each dialog
// filled and applied by a scripted runner.

#include "app/nyWinMain.h"
#include "core/nyRandom.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyWinDialogGenerateGap.h"
#include "ui/nyWinDialogGenerateHoleShift.h"
#include "ui/nyWinDialogTestFastenersForce.h"

#include "nyScriptedDialogs.h"
#include "nyWindowTest.h"

#include <QDir>
#include <QPushButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fixture for the generator actions, with two helpers that the tests below share.
class WindowGeneratorsTest : public nySeededSampleWindowTest
{
protected:
    // Copies the scene's initial gap field out through its out-parameter, so a test can compare
    // snapshots by value before and after a step.
    nyGapField initialGaps() const
    {
        nyGapField field;
        scene()->initialGapField(field);
        return field;
    }
    // Clicks Apply rather than OK, so the dialog acts while the runner's lambda still chooses what
    // exec returns.
    static void clickApply(QDialogButtonBox* box)
    {
        QTest::mouseClick(box->button(QDialogButtonBox::Apply), Qt::LeftButton);
    }
};

TEST_F(WindowGeneratorsTest, ACloudOfFiveIsWrittenUnderGapsTestAndLoadsBack)
{
    ASSERT_NE(scene(), nullptr);
    const nyGapField before = initialGaps();
    QString parts;
    // The runner fills the gap dialog, applies it and then rejects it, so the cloud is written by
    // Apply alone. The unchanged initial gaps checked below show that generating does not load a
    // gap into the scene.
    nyDialogRunner::install([&](QDialog& dialog) {
        auto* gap = dynamic_cast<nyWinDialogGenerateGap*>(&dialog);
        EXPECT_NE(gap, nullptr);
        if (!gap)
            return int(QDialog::Rejected);
        parts = gap->m_upPart->currentText() + "/" + gap->m_lowPart->currentText();
        gap->m_spinNumTestsGap->setValue(5);
        clickApply(gap->m_buttonBox);
        return int(QDialog::Rejected);
    });
    nyScriptedDialogs dialogs;
    trigger("Random gap generator");
    // Generating the cloud shows no message box.
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    EXPECT_EQ(parts, QString("Skin/Frame"));
    EXPECT_EQ(initialGaps(), before);

    const QDir cloud(m_window->dataPath() + "/gaps_TEST/randGap_Skin_Frame_g=5._a=0.0025_n = 5");
    ASSERT_TRUE(cloud.exists());
    // The cloud holds five files of each pattern, one per requested test.
    EXPECT_EQ(cloud.entryList({"testGap_*.bin"}, QDir::Files).size(), 5);
    EXPECT_EQ(cloud.entryList({"txtgap*_initgap_net0.dat"}, QDir::Files).size(), 5);

    // With no runner installed, the file dialog of the load action takes the scripted answer
    // instead.
    nyDialogRunner::install(nullptr);
    dialogs.answer(cloud.filePath("testGap_4.bin"));
    trigger("Load Init gap from bin file");
    EXPECT_EQ(scene()->readGapBin(cloud.filePath("testGap_4.bin")), initialGaps());
    EXPECT_NE(initialGaps(), before);
}

TEST_F(WindowGeneratorsTest, TheForceTestReportsItsTotalsAndTheHoleShiftsAreSet)
{
    ASSERT_NE(scene(), nullptr);
    // One runner serves both dialogs by their type; the force dialog is rejected after Apply,
    // while the shift dialog returns its own result.
    nyDialogRunner::install([&](QDialog& dialog) {
        if (auto* force = dynamic_cast<nyWinDialogTestFastenersForce*>(&dialog)) {
            force->m_form.m_spinNumTestsForces->setValue(2);
            force->m_form.m_spinResultGapMax->setValue(50.0);
            clickApply(force->m_form.m_buttonBox);
        } else if (auto* shift = dynamic_cast<nyWinDialogGenerateHoleShift*>(&dialog)) {
            shift->m_form.m_radioConst->setChecked(true);
            shift->m_form.m_spinDeviation->setValue(0.3);
            clickApply(shift->m_form.m_buttonBox);
            return shift->result();
        }
        return int(QDialog::Rejected);
    });
    nyScriptedDialogs dialogs;
    trigger("Random force generator");
    // The force test reports its totals in exactly one box.
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown.at(0).title, QString("Results"));
    EXPECT_TRUE(dialogs.m_shown.at(0).text.contains("Total number of tests: 2\n"));

    trigger("Generate tangential gap in holes");
    ASSERT_FALSE(scene()->m_holes.isEmpty());
    // Constant mode with deviation 0.3 gives every hole a shift of length 0.3, within 1e-4.
    for (const nyHoleTerm* hole : scene()->m_holes) {
        const nyV3d s = hole->shift;
        EXPECT_NEAR(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z), 0.3f, 1e-4f);
    }
    // The new shifts mark the model for recomputation.
    EXPECT_TRUE(scene()->m_needsComputation);
}

} // namespace
