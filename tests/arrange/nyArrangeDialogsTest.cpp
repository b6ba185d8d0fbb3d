// The arrange-by-number and arrange-by-gap dialogs, offscreen: their presets, the radius, the
// options they hand to the arrangement, the run's frame (folder choice, initial gap, completion
// box) and the progress they show.

#include "ui/nyArrangeDialogs.h"
#include "nyArrangeTestFixture.h"
#include "scene/nyNetScene.h"
#include "ui/nyWinDialogArrangeGap.h"
#include "ui/nyWinDialogArrangeNumber.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fixture that swaps the arrangement entry for a recorder for as long as it lives. Each call the
// dialogs make is appended to m_calls and checked to target the fixture's scene. It answers with
// m_onCall's result when one is set, otherwise with m_result, so no test here reaches a real
// arrangement unless it uninstalls the recorder.
class nyArrangeDialogsTest : public nyArrangeTest
{
protected:
    nyArrangeDialogsTest()
    {
        // The lambda captures this, so the recorder is only valid while this fixture object
        // exists.
        nyArrangeEntry::install([this](nyNetScene* scene, const nyArrangeCall& call) {
            m_calls << call;
            EXPECT_EQ(scene, m_scene.get());
            // A test that must act during the run, such as changing gaps or pressing Arrange
            // again, sets m_onCall; the others just choose a return code through m_result.
            return m_onCall ? m_onCall(call) : m_result;
        });
    }
    // Uninstalling on destruction keeps later tests from calling a lambda whose captured this has
    // been destroyed.
    ~nyArrangeDialogsTest() override { nyArrangeEntry::install(nullptr); }

    QVector<nyArrangeCall> m_calls;
    // Default return code of the recorder; RunRestoresTheInitialGap shows that 6 from the number
    // dialog brings up no completion box.
    int m_result = 6;
    std::function<int(const nyArrangeCall&)> m_onCall;
};

// Expected widget state of the number dialog once the algorithm list is set to index; radio
// checked states are only compared where the radio is enabled.
struct NumberPreset
{
    int index;
    bool sliderEnabled;
    int slider;
    bool selectedEnabled;
    bool oldFastenersEnabled;
    int iterations;
    bool iterationsEnabled;
    bool gapRadioEnabled;
    bool gapRadioChecked;
    bool deltaRadioEnabled;
    bool deltaRadioChecked;
    bool deltaSpinEnabled;
    bool numberEnabled;
};

TEST_F(nyArrangeDialogsTest, NumberDialogPresetsPerAlgorithm)
{
    open({0.3, 0.3, 0.3, 0.3});
    const NumberPreset presets[] = {
        {0, false, 50, true, true, 0, false, false, false, false, false, false, true},
        {1, false, 50, false, false, 0, false, false, false, true, true, true, true},
        {2, true, 30, true, true, 2, true, true, true, false, false, false, true},
        {3, true, 99, true, true, 2, true, true, true, false, false, false, true},
        {4, true, 99, true, true, 0, false, true, true, false, false, false, true},
        {5, false, 50, false, false, 0, false, false, false, true, true, true, false},
    };
    for (const NumberPreset& p : presets) {
        SCOPED_TRACE(p.index);
        nyWinDialogArrangeNumber d(m_scene.get(), nullptr);
        // From another entry, so that every widget the preset sets is moved first.
        d.m_form.m_optimizationLevel->setCurrentIndex(p.index == 3 ? 1 : 3);
        // Because the previous line moved to 1 (for index 3) or 3 (otherwise), this call always
        // changes the index, so the preset's handler runs even for the entry the dialog opened on.
        d.m_form.m_optimizationLevel->setCurrentIndex(p.index);
        const Ui_Dialog_Arrange_Number& f = d.m_form;
        EXPECT_EQ(f.m_locRadius->isEnabled(), p.sliderEnabled);
        EXPECT_EQ(f.m_locRadius->value(), p.slider);
        // The radius label is filled exactly when the slider is enabled, and left empty otherwise.
        EXPECT_EQ(f.m_radiusValue->text().isEmpty(), !p.sliderEnabled);
        EXPECT_EQ(f.m_chkSelected->isEnabled(), p.selectedEnabled);
        EXPECT_EQ(f.m_chkUseOldFasteners->isEnabled(), p.oldFastenersEnabled);
        EXPECT_EQ(f.m_numIterations->value(), p.iterations);
        EXPECT_EQ(f.m_numIterations->isEnabled(), p.iterationsEnabled);
        EXPECT_EQ(f.m_radioButtonGap->isEnabled(), p.gapRadioEnabled);
        EXPECT_EQ(f.m_radioButtonPersent->isEnabled(), p.gapRadioEnabled);
        if (p.gapRadioEnabled) {
            EXPECT_EQ(f.m_radioButtonGap->isChecked(), p.gapRadioChecked);
        }
        EXPECT_EQ(f.m_radioButtonDeltaForces->isEnabled(), p.deltaRadioEnabled);
        if (p.deltaRadioEnabled) {
            EXPECT_EQ(f.m_radioButtonDeltaForces->isChecked(), p.deltaRadioChecked);
        }
        EXPECT_EQ(f.m_spinDeltaForces->isEnabled(), p.deltaSpinEnabled);
        // The max-gap spin box and label_8 stay disabled for all six presets.
        EXPECT_FALSE(f.m_spinMaxGap->isEnabled());
        EXPECT_FALSE(f.label_8->isEnabled());
        EXPECT_EQ(f.m_spinNumFasteners->isEnabled(), p.numberEnabled);
    }
}

TEST_F(nyArrangeDialogsTest, DialogsStartFromTheirDocumentedState)
{
    open({0.3, 0.3, 0.3});
    nyWinDialogArrangeNumber number(m_scene.get(), nullptr);
    EXPECT_EQ(nyWinDialogArrangeNumber::instance, &number);
    EXPECT_EQ(number.m_form.m_spinNumFasteners->value(), 30);
    EXPECT_EQ(number.m_form.m_optimizationLevel->count(), 6);
    EXPECT_FALSE(number.m_form.m_buttonStop->isEnabled());
    EXPECT_FALSE(number.m_form.m_progressBar->isEnabled());
    EXPECT_EQ(number.m_form.m_iterNumber->text(), "0");
    EXPECT_EQ(number.windowTitle(), "Arrange by number");
    EXPECT_FALSE(number.windowFlags() & Qt::WindowContextHelpButtonHint);
    {
        nyWinDialogArrangeGap gap(m_scene.get(), nullptr);
        EXPECT_EQ(nyWinDialogArrangeGap::instance, &gap);
        EXPECT_DOUBLE_EQ(gap.m_form.m_spinGap->value(), 0.2);
        EXPECT_EQ(gap.m_form.m_optimizationLevel->count(), 4);
        EXPECT_EQ(gap.windowTitle(), "Arrange by gap");
    }
    EXPECT_EQ(nyWinDialogArrangeGap::instance, nullptr);
    // Without a project nothing is connected: Arrange does nothing.
    nyWinDialogArrangeGap inert(nullptr, nullptr);
    // With a null scene the click never reaches the recorder, so m_calls stays empty.
    inert.m_form.m_buttonArrange->click();
    EXPECT_TRUE(m_calls.isEmpty());
}

// Texts of labels, check boxes and radio buttons that do not fit their widget, as
// "name: needed > width; ...".
std::string clippedTexts(QWidget& dialog)
{
    QStringList clipped;
    // Polishing first applies style and font, so size hints reflect what would actually be drawn.
    dialog.ensurePolished();
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // QAbstractButton covers check boxes and radio buttons as well as push buttons; all other
        // widget kinds are skipped.
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w))
            continue;
        w->ensurePolished();
        // A size hint wider than the widget's current width means its text would be cut off.
        if (w->sizeHint().width() > w->width())
            clipped << QString("%1: %2 > %3")
                           .arg(w->objectName())
                           .arg(w->sizeHint().width())
                           .arg(w->width());
    }
    // Joined into one string, so an empty result means nothing clipped and a failing EXPECT_EQ
    // prints every offender at once.
    return clipped.join("; ").toStdString();
}

TEST_F(nyArrangeDialogsTest, NoTextIsClipped)
{
    // The desktop's default font (the offscreen platform's own is larger than any desktop's).
    const QFont before = QApplication::font();
    QApplication::setFont(QFont("Sans Serif", 9));
    // The destructor restores the application font at the end of the test, so later tests see the
    // font they started with.
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{before};
    open({0.3, 0.3, 0.3});
    nyWinDialogArrangeNumber number(m_scene.get(), nullptr);
    EXPECT_EQ(clippedTexts(number), "");
    nyWinDialogArrangeGap gap(m_scene.get(), nullptr);
    EXPECT_EQ(clippedTexts(gap), "");
}

// Same check as the number dialog's presets for the gap dialog's four algorithms, which have no
// gap/percent or delta options.
TEST_F(nyArrangeDialogsTest, GapDialogPresetsPerAlgorithm)
{
    open({0.3, 0.3, 0.3, 0.3});
    struct Preset
    {
        int index;
        bool sliderEnabled;
        int slider;
        int iterations;
        bool iterationsEnabled;
    };
    const Preset presets[] = {
        {0, false, 50, 0, false},
        {1, true, 30, 2, true},
        {2, true, 99, 2, true},
        {3, true, 99, 0, false},
    };
    for (const Preset& p : presets) {
        SCOPED_TRACE(p.index);
        nyWinDialogArrangeGap d(m_scene.get(), nullptr);
        // Checked before switching algorithms, so the last two checks can show that no preset
        // touches it.
        d.m_form.m_chkSelected->setChecked(true);
        // As in the number test: a detour through 2 (for index 1) or 1 guarantees the final call
        // really changes the index.
        d.m_form.m_optimizationLevel->setCurrentIndex(p.index == 1 ? 2 : 1);
        d.m_form.m_optimizationLevel->setCurrentIndex(p.index);
        EXPECT_EQ(d.m_form.m_locRadius->isEnabled(), p.sliderEnabled);
        EXPECT_EQ(d.m_form.m_locRadius->value(), p.slider);
        EXPECT_EQ(d.m_form.m_radiusValue->text().isEmpty(), !p.sliderEnabled);
        EXPECT_EQ(d.m_form.m_numIterations->value(), p.iterations);
        EXPECT_EQ(d.m_form.m_numIterations->isEnabled(), p.iterationsEnabled);
        // The presets change no check box.
        EXPECT_TRUE(d.m_form.m_chkSelected->isChecked());
        EXPECT_TRUE(d.m_form.m_chkSelected->isEnabled());
    }
}

TEST_F(nyArrangeDialogsTest, RadiusComesFromTheSliderBetweenMinimumAndMaximum)
{
    // Slider position is a percentage: 0 gives the minimum, and 50 gives 11 + 0.5 × 100 = 61.
    EXPECT_EQ(arrangeRadius(11.0f, 111.0f, 0), 11.0f);
    EXPECT_EQ(arrangeRadius(11.0f, 111.0f, 50), 61.0f);
    EXPECT_EQ(arrangeRadius(11.0f, 111.5f, 99), 110.0f); // floor(11 + 0.99 * 100.5)

    open({0.3, 0.3, 0.3, 0.3});
    nyWinDialogArrangeNumber d(m_scene.get(), nullptr);
    // The minimum radius is 1.1 times the scene's smallest hole distance.
    EXPECT_NEAR(d.m_minRadius, 1.1f * m_scene->minHoleDistance(), 1e-4);
    EXPECT_GT(d.m_maxRadius, d.m_minRadius);
    d.m_form.m_optimizationLevel->setCurrentIndex(2);
    d.m_form.m_locRadius->setValue(99);
    // The label shows the floored radius; at 99 the floor keeps it below the maximum, as the next
    // check confirms.
    const float end = std::floor(d.m_minRadius + (d.m_maxRadius - d.m_minRadius) * 0.99f);
    EXPECT_EQ(d.m_form.m_radiusValue->text(), QString::number(end));
    EXPECT_LT(end, d.m_maxRadius);
}

TEST_F(nyArrangeDialogsTest, WithOneHoleTheRadiusStaysFinite)
{
    open({0.3, 0.3});
    // Deleting the second hole leaves a single hole, so there is no hole distance to span and the
    // minimum and maximum radius coincide.
    ASSERT_TRUE(m_scene->deleteHole(m_scene->m_holes[1]));
    ASSERT_EQ(m_scene->m_holes.size(), 1);
    nyWinDialogArrangeNumber d(m_scene.get(), nullptr);
    EXPECT_TRUE(std::isfinite(d.m_minRadius));
    EXPECT_EQ(d.m_minRadius, d.m_maxRadius);
    d.m_form.m_optimizationLevel->setCurrentIndex(2);
    d.m_form.m_buttonArrange->click();
    ASSERT_EQ(m_calls.size(), 1);
    EXPECT_TRUE(std::isfinite(m_calls[0].radius));
    // With equal bounds any slider position yields floor(max), which must still be a finite
    // number.
    EXPECT_EQ(m_calls[0].radius, std::floor(d.m_maxRadius));
}

TEST_F(nyArrangeDialogsTest, NumberDialogPassesItsOptionsToTheRightEntry)
{
    open({0.3, 0.3, 0.3, 0.3});
    for (int algorithm = 0; algorithm <= 5; ++algorithm) {
        for (bool rearrange : {false, true}) {
            for (bool percent : {false, true}) {
                // Iterative algorithms are 2 to 4 and geodesic ones are 1 and 5, matching the
                // presets that enable the gap/percent radios or the delta-forces options.
                const bool iterative = algorithm >= 2 && algorithm <= 4;
                const bool geodesic = algorithm == 1 || algorithm == 5;
                // The percent radio is disabled for non-iterative algorithms, so those
                // combinations are skipped rather than clicked.
                if (percent && !iterative)
                    continue;
                SCOPED_TRACE(QString("algorithm %1 rearrange %2 percent %3")
                                 .arg(algorithm)
                                 .arg(rearrange)
                                 .arg(percent)
                                 .toStdString());
                m_calls.clear();
                nyWinDialogArrangeNumber d(m_scene.get(), nullptr);
                Ui_Dialog_Arrange_Number& f = d.m_form;
                f.m_chkUseOldFasteners->setChecked(rearrange);
                f.m_chkSelected->setChecked(true);
                f.m_optimizationLevel->setCurrentIndex(algorithm);
                if (percent)
                    f.m_radioButtonPersent->click();
                f.m_spinNumFasteners->setValue(7);
                f.m_buttonArrange->click();
                ASSERT_EQ(m_calls.size(), 1);
                const nyArrangeCall& c = m_calls[0];
                EXPECT_FALSE(c.byGap);
                // Geodesic algorithms drop the rearrange flag even when its box is checked,
                // matching their disabled old-fasteners check box.
                EXPECT_EQ(c.rearrange, rearrange && !geodesic);
                EXPECT_TRUE(c.selectedOnly);
                EXPECT_EQ(c.numberToSet, 7);
                EXPECT_EQ(c.algorithm, algorithm);
                // Only algorithms 2 and 3 preset two iterations; algorithm 4 is iterative but
                // presets 0.
                EXPECT_EQ(c.iterations, algorithm == 2 || algorithm == 3 ? 2 : 0);
                EXPECT_EQ(c.radius,
                          arrangeRadius(d.m_minRadius, d.m_maxRadius, f.m_locRadius->value()));
                // Objective bound: 0.15 for geodesic algorithms, 0.2 when the percent radio is
                // chosen, and -1 otherwise.
                const float bound = geodesic ? 0.15f : percent ? 0.2f : -1.0f;
                EXPECT_FLOAT_EQ(c.objectiveBound, bound);
                EXPECT_FALSE(c.useGapCloud);
                EXPECT_TRUE(c.cloudFolder.isEmpty());
            }
        }
    }
}

TEST_F(nyArrangeDialogsTest, GapDialogPassesItsOptionsToTheRightEntry)
{
    open({0.3, 0.3, 0.3, 0.3});
    for (int algorithm = 0; algorithm <= 3; ++algorithm) {
        for (bool rearrange : {false, true}) {
            // Trace value encodes both loops, e.g. 5 means algorithm 2 with rearrange.
            SCOPED_TRACE(algorithm * 2 + rearrange);
            m_calls.clear();
            nyWinDialogArrangeGap d(m_scene.get(), nullptr);
            d.m_form.m_chkUseOldFasteners->setChecked(rearrange);
            d.m_form.m_optimizationLevel->setCurrentIndex(algorithm);
            d.m_form.m_spinGap->setValue(0.35);
            d.m_form.m_buttonArrange->click();
            ASSERT_EQ(m_calls.size(), 1);
            const nyArrangeCall& c = m_calls[0];
            EXPECT_TRUE(c.byGap);
            EXPECT_EQ(c.rearrange, rearrange);
            // selectedOnly is false here only because this test never checks the Selected box.
            EXPECT_FALSE(c.selectedOnly);
            EXPECT_FLOAT_EQ(c.requiredGap, 0.35f);
            EXPECT_EQ(c.algorithm, algorithm);
            EXPECT_EQ(c.iterations, algorithm == 1 || algorithm == 2 ? 2 : 0);
            EXPECT_EQ(c.radius,
                      arrangeRadius(d.m_minRadius, d.m_maxRadius, d.m_form.m_locRadius->value()));
        }
    }
}

TEST_F(nyArrangeDialogsTest, CancelledFolderChoiceCallsNothing)
{
    open({0.3, 0.3, 0.3});
    nyWinDialogArrangeNumber d(m_scene.get(), nullptr);
    // Checking the gap-cloud box makes Arrange ask for a folder first; with no scripted answer
    // queued, that question is cancelled.
    d.m_form.m_chkUseGapCloud->setChecked(true);
    d.m_form.m_buttonArrange->click();
    EXPECT_TRUE(m_calls.isEmpty());
    // After the cancel the dialog is neither accepted nor closed; Arrange stays usable, while Stop
    // is enabled and Cancel disabled.
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(d.m_form.m_buttonStop->isEnabled());
    EXPECT_FALSE(d.m_form.m_buttonCancel->isEnabled());
    EXPECT_TRUE(d.m_form.m_buttonArrange->isEnabled());
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "dir");

    // A second press with a folder runs.
    m_dialogs.answer(m_dir.path());
    // With an answer now queued, the same dialog runs and passes the chosen folder along.
    d.m_form.m_buttonArrange->click();
    ASSERT_EQ(m_calls.size(), 1);
    EXPECT_TRUE(m_calls[0].useGapCloud);
    EXPECT_EQ(m_calls[0].cloudFolder, m_dir.path());
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
}

TEST_F(nyArrangeDialogsTest, RunRestoresTheInitialGapAndMarksTheModelChanged)
{
    open({0.3, 0.4, 0.5});
    nyGapField before;
    m_scene->initialGapField(before);
    struct Case
    {
        bool byGap;
        int result;
        QString box;
    };
    const Case cases[] = {
        {false, 1, "information|autoArrange|Auto arrangement by number is complete"},
        {false, 6, QString()},
        {true, 3, "information|autoArrange|Auto arrangement by gap is complete"},
        {true, 1, QString()},
    };
    for (const Case& c : cases) {
        // Trace value: tens digit is byGap and units the returned code, e.g. 13 is by gap with
        // code 3.
        SCOPED_TRACE(c.byGap * 10 + c.result);
        m_dialogs.m_shown.clear();
        m_services.m_calls.clear();
        // The entry leaves other initial gaps behind, as a run over a gap cloud does.
        m_onCall = [this, &c](const nyArrangeCall&) {
            // The entry overwrites every initial gap with 9 and clears the needs-computation flag,
            // so the checks below can only pass if the dialog restores the gaps and sets the flag
            // itself.
            nyGapField other;
            m_scene->initialGapField(other);
            for (QVector<float>& node : other)
                for (float& g : node)
                    g = 9.0f;
            m_scene->setInitialGapField(other);
            m_scene->m_needsComputation = false;
            return c.result;
        };
        if (c.byGap) {
            nyWinDialogArrangeGap d(m_scene.get(), nullptr);
            d.m_form.m_buttonArrange->click();
            EXPECT_EQ(d.result(), int(QDialog::Accepted));
        } else {
            nyWinDialogArrangeNumber d(m_scene.get(), nullptr);
            d.m_form.m_buttonArrange->click();
            EXPECT_EQ(d.result(), int(QDialog::Accepted));
            // Only the number dialog's run is checked for the stage tree refresh.
            EXPECT_TRUE(m_services.m_calls.contains("tree fillStageTree"));
        }
        nyGapField after;
        m_scene->initialGapField(after);
        EXPECT_EQ(after, before);
        EXPECT_TRUE(m_scene->m_needsComputation);
        EXPECT_TRUE(m_services.m_calls.contains("calcState 1"));
        // A completion box appears only for code 1 from the number dialog and code 3 from the gap
        // dialog; every other code shows none.
        EXPECT_EQ(boxes(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
    }
}

TEST_F(nyArrangeDialogsTest, ProgressShowsInTheOpenDialogAndStopEndsTheLoop)
{
    open({0.3, 0.3, 0.3});
    {
        nyWinDialogArrangeNumber d(m_scene.get(), nullptr);
        // A bar value set beforehand shows that reportArrangeProgress leaves the bar alone while
        // updating iteration and gap.
        d.m_form.m_progressBar->setValue(40);
        EXPECT_TRUE(reportArrangeProgress(7, 0.123456f));
        EXPECT_EQ(d.m_form.m_iterNumber->text(), "7");
        // The gap is shown to four decimals: 0.123456 becomes "0.1235".
        EXPECT_EQ(d.m_form.m_gap->text(), "0.1235");
        EXPECT_EQ(d.m_form.m_progressBar->value(), 40);
        showArrangeIteration(3, 12.5f);
        EXPECT_EQ(d.m_form.m_iterNumber->text(), "3");
        EXPECT_EQ(d.m_form.m_gap->text(), "12.5");
        // showArrangeIteration resets the bar to 0, while setArrangeProgressBar sets it directly.
        EXPECT_EQ(d.m_form.m_progressBar->value(), 0);
        setArrangeProgressBar(55);
        EXPECT_EQ(d.m_form.m_progressBar->value(), 55);

        d.m_form.m_buttonStop->setEnabled(true);
        d.m_form.m_buttonStop->click();
        // Stop raises the shared flag and disables itself and the bar; from then on progress
        // reports return false, telling the loop to end.
        EXPECT_TRUE(arrangeStopRequested);
        EXPECT_FALSE(d.m_form.m_buttonStop->isEnabled());
        EXPECT_FALSE(d.m_form.m_progressBar->isEnabled());
        EXPECT_FALSE(reportArrangeProgress(8, 0.1f));
    }
    {
        nyWinDialogArrangeGap d(m_scene.get(), nullptr);
        EXPECT_FALSE(arrangeStopRequested); // cleared by the constructor
        EXPECT_TRUE(reportArrangeProgress(2, 1.0f / 3.0f));
        EXPECT_EQ(d.m_form.m_iterNumber->text(), "2");
        EXPECT_EQ(d.m_form.m_gap->text(), "0.3333");
        d.m_form.m_buttonStop->setEnabled(true);
        d.m_form.m_buttonStop->click();
        EXPECT_FALSE(reportArrangeProgress(3, 0.1f));
    }
    // No dialog open: nothing is touched and the last run's Stop still counts.
    EXPECT_EQ(nyWinDialogArrangeNumber::instance, nullptr);
    // Once both dialogs are destroyed, no progress view is installed.
    EXPECT_EQ(nyArrangeProgressView::installed(), nullptr);
    // The flag raised by the gap dialog's Stop survives the dialog, so it is cleared by hand
    // before reports succeed again.
    EXPECT_FALSE(reportArrangeProgress(1, 0.0f));
    arrangeStopRequested = false;
    EXPECT_TRUE(reportArrangeProgress(1, 0.0f));
}

TEST_F(nyArrangeDialogsTest, SecondArrangePressDuringARunDoesNothing)
{
    open({0.3, 0.3, 0.3});
    for (bool byGap : {false, true}) {
        SCOPED_TRACE(byGap);
        m_calls.clear();
        // Owns either dialog type; pressAgain calls the slot directly, because clicking a disabled
        // button would do nothing.
        std::unique_ptr<QDialog> dialog;
        QPushButton* arrange = nullptr;
        std::function<void()> pressAgain;
        if (byGap) {
            auto* d = new nyWinDialogArrangeGap(m_scene.get(), nullptr);
            arrange = d->m_form.m_buttonArrange;
            pressAgain = [d] { d->onPressedArrange(); };
            dialog.reset(d);
        } else {
            auto* d = new nyWinDialogArrangeNumber(m_scene.get(), nullptr);
            arrange = d->m_form.m_buttonArrange;
            pressAgain = [d] { d->onPressedArrange(); };
            dialog.reset(d);
        }
        bool enabledDuringRun = true;
        // During the run, records whether Arrange is enabled and re-enters the slot; a single
        // recorded call proves the nested press was ignored.
        m_onCall = [&](const nyArrangeCall&) {
            enabledDuringRun = arrange->isEnabled();
            pressAgain();
            return 6;
        };
        arrange->click();
        EXPECT_EQ(m_calls.size(), 1);
        EXPECT_FALSE(enabledDuringRun);
    }
}

TEST_F(nyArrangeDialogsTest, ArrangeByNumberThroughTheDialogIsOneUndoStep)
{
    // Removing the recorder sends the press to the real arrangement.
    nyArrangeEntry::install(nullptr);
    open({0.1, 0.5, 0.2, 0.6, 0.1});
    const int before = m_scene->stageFixtureCount();
    {
        nyWinDialogArrangeNumber d(m_scene.get(), nullptr);
        d.m_form.m_spinNumFasteners->setValue(2);
        d.m_form.m_buttonArrange->click();
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(boxes(),
              QStringList{"information|autoArrange|Auto arrangement by number is complete"});
    EXPECT_EQ(m_scene->stageFixtureCount(), before + 2);
    // Holes 1 and 3 received the two values 0.5 and 0.6, the largest passed to open; the single
    // stack entry shows that undo removes both fasteners in one step.
    EXPECT_EQ(installedHoles(), (QVector<int>{1, 3}));
    ASSERT_EQ(m_stack.count(), 1);
    m_stack.undo();
    EXPECT_EQ(m_scene->stageFixtureCount(), before);
    EXPECT_TRUE(installedHoles().isEmpty());
}

} // namespace
