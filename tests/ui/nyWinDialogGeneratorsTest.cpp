// The generator dialogs: the random gap generator (slot, cloud, direct edits of the slot's
// initial gap, terms), the random force test and the hole shift generator, driven on a small
// opened project with scripted message boxes.

#include "core/nyRandom.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyHoleTerm.h"
#include "ui/nyWinDialogGenerateGap.h"
#include "ui/nyWinDialogGenerateHoleShift.h"
#include "ui/nyWinDialogTestFastenersForce.h"
#include "ui/nyWinWork.h"

#include "nyUiProjectFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest>

#include <cmath>

namespace {

// Skin (part 0) over Frame (part 1), 3 x 3 nodes, holes at (1, 1) and (2, 1), the first one
// fastened; every solve leaves the current gaps at 0.
class GeneratorDialogTest : public nyUiProjectFixture
{
protected:
    // SetUp builds the shared scene for every test: it opens the project, redirects the project
    // path into the temporary folder, routes dialogs to this scene and replaces the solver, so no
    // test depends on a real solve.
    void SetUp() override
    {
        nyTestProjectLayout layout;
        layout.holes = {QPoint(1, 1), QPoint(2, 1)};
        layout.fastenedHoles = {0};
        layout.gapSlope = 0.05;
        // ASSERT_TRUE returns from SetUp on failure, so the steps below never run against a scene
        // that failed to open.
        ASSERT_TRUE(open(layout));
        m_scene->attachStageFixturesToHoles();
        // The force test takes its output folder from the directory of this path, so its files
        // stay inside the temporary folder.
        m_scene->m_projectPath = m_dir.file("project/test.nyr");
        // Dialogs built with a null parent act on this scene; the tests later pass nullptr here to
        // simulate having no project open.
        nyWinWork::overrideScene(m_scene.get());
        // Instead of solving, the hook sets every pair gap in every complex node to 0 and reports
        // success. This is why a force test with zero deviation reports 0 failures out of 4.
        nyMultinet::setSolveHook([this](nyMultinet&, nyCalcNet&) {
            for (int i = 0; i < m_scene->m_complexNodes.size(); ++i) {
                // c is a local copy, so the zeroed gaps reach the scene only through
                // setComplexNode below.
                nyComplexNode c = m_scene->complexNode(i);
                for (nyNodePairGap& p : c.m_pairs)
                    p.gap = 0.0f;
                m_scene->setComplexNode(i, c);
            }
            return true;
        });
        // A fixed, sound seed (the field of some seeds is NaN).
        setRandomSeedClock([] { return QTime(0, 0, 0, 1); });
        // Service calls logged while the project opened are cleared, so a test sees only the calls
        // it makes itself.
        m_services.m_calls.clear();
    }
    // The seed clock, the solve hook and the scene override are global, so each one is reset here
    // to keep it from leaking into the next test.
    void TearDown() override
    {
        setRandomSeedClock(nullptr);
        nyMultinet::setSolveHook(nullptr);
        nyWinWork::overrideScene(nullptr);
    }

    // Each shown message box is flattened to "kind|title|text", so a whole box can be compared as
    // one string, for example "critical|Generate|Cannot  start Generation".
    QStringList boxes() const
    {
        QStringList shown;
        for (const auto& s : m_dialogs.m_shown)
            shown << s.kind + "|" + s.title + "|" + s.text;
        return shown;
    }
    // A real mouse click on the Apply button goes through the dialog's own signal wiring, just as
    // a user's click would.
    static void apply(QDialog& dialog, QDialogButtonBox* box)
    {
        Q_UNUSED(dialog);
        QTest::mouseClick(box->button(QDialogButtonBox::Apply), Qt::LeftButton);
    }
};

// The lower list offers only Frame, and the default slot is part 0 over part 1.
TEST_F(GeneratorDialogTest, GapDialogOffersTheSlotPartsAndKeepsTheTestCountAcrossTheCloudBox)
{
    nyWinDialogGenerateGap dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QString("Random gap generator"));
    ASSERT_EQ(dialog.m_upPart->count(), 2);
    EXPECT_EQ(dialog.m_upPart->itemText(1), QString("Frame"));
    ASSERT_EQ(dialog.m_lowPart->count(), 1);
    EXPECT_EQ(dialog.m_lowPart->itemText(0), QString("Frame"));
    EXPECT_EQ(dialog.m_upPartIndex, 0);
    EXPECT_EQ(dialog.m_lowPartIndex, 1);
    EXPECT_EQ(dialog.m_numTests, 200);
    EXPECT_FLOAT_EQ(dialog.m_amplitude, 5.0f);
    EXPECT_FALSE(dialog.m_spinBetta->isEnabled());

    // The count is set to 350, not left at the default 200, so the restored value after
    // re-checking the cloud box proves it was kept.
    dialog.m_spinNumTestsGap->setValue(350);
    dialog.m_chkCloudGaps->setChecked(false);
    EXPECT_EQ(dialog.m_spinNumTestsGap->value(), 1);
    EXPECT_FALSE(dialog.m_spinNumTestsGap->isEnabled());
    // While the cloud is off, the settings passed on report a single test as well.
    EXPECT_EQ(dialog.slotSettings().tests, 1);
    dialog.m_chkCloudGaps->setChecked(true);
    EXPECT_EQ(dialog.m_spinNumTestsGap->value(), 350);
    EXPECT_TRUE(dialog.m_spinNumTestsGap->isEnabled());

    // Isotropic: Beta follows Alpha; off frees Beta and the angles; on again zeroes the angles.
    dialog.m_spinAlpha->setValue(0.01);
    // Isotropic is on by default, so setting Alpha to 0.01 also writes 0.01 to m_beta and to the
    // Beta spin.
    EXPECT_FLOAT_EQ(dialog.m_beta, 0.01f);
    EXPECT_DOUBLE_EQ(dialog.m_spinBetta->value(), 0.01);
    dialog.m_chkIsotropic->setChecked(false);
    EXPECT_TRUE(dialog.m_spinBetta->isEnabled());
    EXPECT_TRUE(dialog.m_spinAngel1->isEnabled());
    dialog.m_spinAngel1->setValue(10.0);
    dialog.m_spinBetta->setValue(0.02);
    // With isotropic off, Alpha 0.03 no longer overwrites the Beta of 0.02.
    dialog.m_spinAlpha->setValue(0.03);
    EXPECT_FLOAT_EQ(dialog.m_beta, 0.02f);
    // Turning isotropic back on sets angle 1 from 10 back to 0, disables angle 2 and copies the
    // current Alpha of 0.03 into Beta.
    dialog.m_chkIsotropic->setChecked(true);
    EXPECT_EQ(dialog.m_spinAngel1->value(), 0.0);
    EXPECT_FALSE(dialog.m_spinAngel2->isEnabled());
    EXPECT_FLOAT_EQ(dialog.m_beta, 0.03f);
}

TEST_F(GeneratorDialogTest, GapDialogSetsAndAddsTheSlotsInitialGapAndCalculates)
{
    nyWinDialogGenerateGap dialog(nullptr);
    int calculations = 0;
    // The calculation callback is swapped for a counter, so each button press is counted and no
    // real calculation runs.
    dialog.m_calculate = [&] { ++calculations; };
    dialog.m_setValSpin->setValue(0.0);
    // Set writes 0 to every initial gap; Add then adds 0.25 on top of that, giving 0.25
    // everywhere, and each press calls the calculation once, for 2 in total.
    QTest::mouseClick(dialog.m_setInitVal, Qt::LeftButton);
    for (const float g : initialGaps())
        EXPECT_EQ(g, 0.0f);
    dialog.m_addValSpin->setValue(0.25);
    QTest::mouseClick(dialog.m_addInitVal, Qt::LeftButton);
    for (const float g : initialGaps())
        EXPECT_EQ(g, 0.25f);
    EXPECT_EQ(calculations, 2);
    EXPECT_TRUE(m_scene->m_needsComputation);
    EXPECT_EQ(m_services.m_lastCalcState, 1);
}

TEST_F(GeneratorDialogTest, GapDialogSetsTheTermsOnlyOnOk)
{
    nyWinDialogGenerateGap dialog(nullptr);
    m_dialogs.answer(300);
    // The first prompt is answered with 300, which becomes the scene's number of terms.
    EXPECT_TRUE(dialog.onSetTermsNumber());
    EXPECT_EQ(m_scene->m_randomGapTerms, 300.0f);
    // The second prompt is not accepted: onSetTermsNumber returns false and the terms stay at 300,
    // yet both prompts count as shown.
    EXPECT_FALSE(dialog.onSetTermsNumber());
    EXPECT_EQ(m_scene->m_randomGapTerms, 300.0f);
    ASSERT_EQ(m_dialogs.m_shown.size(), 2);
    EXPECT_EQ(m_dialogs.m_shown.at(0).title,
              QString("Change number of terms in random gap generation"));
    EXPECT_EQ(m_dialogs.m_shown.at(0).text, QString("Enter new value:"));
    EXPECT_TRUE(dialog.slotSettings().terms == 300.0f);
}

TEST_F(GeneratorDialogTest, GapDialogWritesACloudUnderGapsTestAndKeepsTheModel)
{
    const QVector<float> before = initialGaps();
    nyWinDialogGenerateGap dialog(nullptr);
    // In cloud mode, each of the 3 tests writes a .bin and a .dat file; the folder name shown
    // below is what the dialog produces for these default settings.
    dialog.m_spinNumTestsGap->setValue(3);
    apply(dialog, dialog.m_buttonBox);
    const QDir folder(m_dir.path() + "/gaps_TEST/randGap_Skin_Frame_g=5._a=0.0025_n = 3");
    ASSERT_TRUE(folder.exists());
    EXPECT_EQ(
        folder.entryList(QDir::Files, QDir::Name),
        (QStringList{"testGap_0.bin", "testGap_1.bin", "testGap_2.bin", "txtgap0_initgap_net0.dat",
                     "txtgap1_initgap_net0.dat", "txtgap2_initgap_net0.dat"}));
    // Writing the cloud leaves the model's initial gaps as they were and shows no message box.
    EXPECT_EQ(initialGaps(), before);
    EXPECT_TRUE(boxes().isEmpty());
    // A file of the cloud loads back as the initial gap.
    EXPECT_TRUE(m_scene->loadInitialGapFromBin(folder.filePath("testGap_2.bin"), true));
    EXPECT_NE(initialGaps(), before);
}

TEST_F(GeneratorDialogTest, GapDialogSingleGapCalculatesAndASlotWithoutPointsIsRefused)
{
    const QVector<float> before = initialGaps();
    nyWinDialogGenerateGap dialog(nullptr);
    int calculations = 0;
    dialog.m_calculate = [&] { ++calculations; };
    // With the cloud off, one gap goes straight into the model, it is calculated once, and no
    // gaps_TEST folder is created.
    dialog.m_chkCloudGaps->setChecked(false);
    apply(dialog, dialog.m_buttonBox);
    EXPECT_EQ(calculations, 1);
    EXPECT_NE(initialGaps(), before);
    EXPECT_FALSE(QDir(m_dir.path() + "/gaps_TEST").exists());

    // A slot of one part with itself joins no pair.
    dialog.m_lowPartIndex = 0;
    apply(dialog, dialog.m_buttonBox);
    EXPECT_EQ(boxes(), QStringList{"critical|Generate|Cannot  start Generation"});
    EXPECT_EQ(calculations, 1);
}

TEST_F(GeneratorDialogTest, ForceDialogResultTexts)
{
    struct Row
    {
        int tests, failed;
        QString expected;
    };
    // The headline depends only on whether any test failed. The percentage is failed over total,
    // so 1 of 3 is shown as 33%.
    const Row rows[] = {
        {3, 1,
         "Fastener configuration test:\n\nNot in all cases the gap is less than 0.2 mm\n\n"
         "Total number of tests: 3\nNumber of tests failed: 1\nPercentage of tests failed: 33%"},
        {5, 0,
         "Fastener configuration test:\n\nIn all cases the gap is less than 0.2 mm\n\n"
         "Total number of tests: 5\nNumber of tests failed: 0\nPercentage of tests failed: 0%"},
        {1, 1,
         "Fastener configuration test:\n\nNot in all cases the gap is less than 0.2 mm\n\n"
         "Total number of tests: 1\nNumber of tests failed: 1\nPercentage of tests failed: 100%"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(nyWinDialogTestFastenersForce::resultText(0.2f, row.tests, row.failed),
                  row.expected);
}

TEST_F(GeneratorDialogTest, ForceDialogRunsTheTestAndReportsIt)
{
    nyWinDialogTestFastenersForce dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QString("Random force generator"));
    EXPECT_FLOAT_EQ(dialog.m_deviation, 25.0f);
    EXPECT_FLOAT_EQ(dialog.m_criticalGap, 0.2f);
    EXPECT_EQ(dialog.m_numTests, 1);
    EXPECT_FALSE(dialog.m_uniform);
    // The Random radio button selects a uniform distribution and the Normal one turns it off
    // again.
    dialog.m_form.m_radioRandom->setChecked(true);
    EXPECT_TRUE(dialog.m_uniform);
    dialog.m_form.m_radioNormal->setChecked(true);
    EXPECT_FALSE(dialog.m_uniform);
    dialog.m_form.m_spinNumTestsForces->setValue(0);
    EXPECT_EQ(dialog.m_numTests, 1); // the box stops at 1
    dialog.m_form.m_spinNumTestsForces->setValue(4);
    // A deviation of 0 together with the zero-gap solve hook gives 4 passes out of 4, and each
    // test leaves one file in random_forces_tests.
    dialog.m_form.m_spinDeviation->setValue(0.0);

    apply(dialog, dialog.m_form.m_buttonBox);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().at(0),
              "information|Results|" + nyWinDialogTestFastenersForce::resultText(0.2f, 4, 0));
    EXPECT_EQ(
        QDir(QFileInfo(m_scene->m_projectPath).absolutePath() + "/gaps_TEST/random_forces_tests")
            .entryList(QDir::Files)
            .size(),
        4);

    // Over a gap cloud, with no folder chosen: the test cannot run.
    dialog.m_form.m_chkUseGapCloud->setChecked(true);
    // With the gap cloud checked and no folder chosen, Apply shows a critical box instead of
    // running.
    apply(dialog, dialog.m_form.m_buttonBox);
    EXPECT_EQ(boxes().last(),
              QString("critical|Generator results|Cannot run test fastener configuration for "
                      "FORCES"));

    // Without a project Apply does nothing.
    nyWinWork::overrideScene(nullptr);
    // The box count is taken before Apply, so any box shown without a scene would make the counts
    // differ.
    const int shown = m_dialogs.m_shown.size();
    apply(dialog, dialog.m_form.m_buttonBox);
    EXPECT_EQ(m_dialogs.m_shown.size(), shown);
}

TEST_F(GeneratorDialogTest, HoleShiftDialogShiftsEveryHoleAndCloses)
{
    nyWinDialogGenerateHoleShift dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QString("Hole shift generator"));
    // A constant shift with deviation 1 must move every hole by a vector of length 1, within 1e-5.
    dialog.m_form.m_radioConst->setChecked(true);
    dialog.m_form.m_spinDeviation->setValue(1.0);
    // The dialog is shown first so that isVisible() can show whether Apply closed it.
    dialog.show();
    apply(dialog, dialog.m_form.m_buttonBox);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_FALSE(dialog.isVisible());
    for (const nyHoleTerm* hole : m_scene->m_holes) {
        const nyV3d s = hole->shift;
        EXPECT_NEAR(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z), 1.0f, 1e-5f);
    }
    EXPECT_EQ(m_services.m_lastCalcState, 1);

    // Without a project the dialog stays open.
    nyWinWork::overrideScene(nullptr);
    // Without a scene, Apply neither accepts nor hides the dialog.
    nyWinDialogGenerateHoleShift idle(nullptr);
    idle.show();
    apply(idle, idle.m_form.m_buttonBox);
    EXPECT_TRUE(idle.isVisible());
}

} // namespace
