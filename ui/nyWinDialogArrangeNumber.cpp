/*
 * Builds the by-number dialog on the shared base. It adds the form's progress bar to the shared
 * controls, plus three objective radio buttons, a delta-forces spin, a max-gap spin and the
 * fastener count. Level changes enable these per level, and the radio slots set
 * m_objectivePercent. onPressedArrange turns them into the call, and a run that took place also
 * refreshes the stage tree.
 */
#include "ui/nyWinDialogArrangeNumber.h"

#include "core/nyAppServices.h"
#include "ui/nyArrangeDialogs.h"

nyWinDialogArrangeNumber* nyWinDialogArrangeNumber::instance = nullptr;

nyWinDialogArrangeNumber::nyWinDialogArrangeNumber(nyNetScene* scene, QWidget* parent)
    : nyWinDialogArrange(scene, parent)
{
    m_form.setupUi(this);
    instance = this;
    Ui_Dialog_Arrange_Number& f = m_form;
    Controls controls = controlsOf(f);
    // Only this form has a progress bar, so it is added to what controlsOf returns.
    controls.progressBar = f.m_progressBar;
    // Level indexes: 0 is initial positioning, 1 and 5 are geodesic, 2 to 4 are iterative; the
    // slots below go by these numbers.
    if (!setUpControls(controls, {"Initial positioning", "Geodesic positioning",
                                  "Iterative optimization with constant radius",
                                  "Iterative optimization with descending radius",
                                  "Iterative optimization until local optimum",
                                  "Geodesic positioning 2 arrangements"}))
        return;
    // The radio slots are connected only when setup succeeded, that is, with a scene.
    connect(f.m_radioButtonGap, &QRadioButton::toggled, this,
            &nyWinDialogArrangeNumber::onChangeRadioGap);
    connect(f.m_radioButtonPersent, &QRadioButton::toggled, this,
            &nyWinDialogArrangeNumber::onChangeRadioPersent);
    connect(f.m_radioButtonDeltaForces, &QRadioButton::toggled, this,
            &nyWinDialogArrangeNumber::onChangeDelta);
    // All objective controls start off until a level turns them on.
    f.m_radioButtonGap->setEnabled(false);
    f.m_radioButtonPersent->setEnabled(false);
    f.m_radioButtonDeltaForces->setEnabled(false);
    f.m_spinMaxGap->setEnabled(false);
    f.m_spinDeltaForces->setEnabled(false);
    f.label_8->setEnabled(false);
    // The fastener count starts at 30.
    f.m_spinNumFasteners->setValue(30);
    m_ready = true;
}

nyWinDialogArrangeNumber::~nyWinDialogArrangeNumber()
{
    if (instance == this)
        instance = nullptr;
}

void nyWinDialogArrangeNumber::onOptLevelChanged(int level)
{
    if (!m_ready)
        return;
    Ui_Dialog_Arrange_Number& f = m_form;
    // Level 0 is neither iterative nor geodesic. Level 3, for example, gives the slider on at 100,
    // two iterations, Gap checked and the delta spin off.
    const bool iterative = level >= 2 && level <= 4;
    const bool geodesic = level == 1 || level == 5;
    // The slider: at rest for the positioning entries, at its start value for the others.
    presetLevelControls(iterative, level == 2 ? 30 : 100, level == 2 || level == 3);
    // The geodesic entries take the whole model; once they are left the option comes back.
    f.m_chkSelected->setEnabled(!geodesic);
    f.m_chkUseOldFasteners->setEnabled(!geodesic);
    if (iterative) {
        f.m_radioButtonGap->setEnabled(true);
        f.m_radioButtonPersent->setEnabled(true);
        // If this changes the state, the exclusive radios run onChangeRadioGap, which clears
        // m_objectivePercent and turns the max-gap spin off.
        f.m_radioButtonGap->setChecked(true);
        f.m_radioButtonDeltaForces->setEnabled(false);
    } else if (geodesic) {
        f.m_radioButtonGap->setEnabled(false);
        f.m_radioButtonPersent->setEnabled(false);
        f.m_radioButtonDeltaForces->setEnabled(true);
        // Checking Delta runs onChangeDelta, which clears m_objectivePercent and turns the delta
        // spin on.
        f.m_radioButtonDeltaForces->setChecked(true);
    } else {
        f.m_radioButtonGap->setEnabled(false);
        f.m_radioButtonPersent->setEnabled(false);
        f.m_radioButtonDeltaForces->setEnabled(false);
    }
    f.m_spinMaxGap->setEnabled(false);
    f.label_8->setEnabled(false);
    f.m_spinDeltaForces->setEnabled(geodesic);
    // The fastener count is off only for level 5.
    f.m_spinNumFasteners->setEnabled(level != 5);
}

void nyWinDialogArrangeNumber::onChangeRadioGap(bool on)
{
    // Gap and Percent are exclusive, so a toggle runs both slots with opposite values. Either way,
    // Percent checked means m_objectivePercent is true and the max-gap spin is on.
    m_objectivePercent = !on;
    m_form.m_spinMaxGap->setEnabled(!on);
    m_form.label_8->setEnabled(!on);
}

void nyWinDialogArrangeNumber::onChangeRadioPersent(bool on)
{
    m_objectivePercent = on;
    m_form.m_spinMaxGap->setEnabled(on);
    m_form.label_8->setEnabled(on);
}

void nyWinDialogArrangeNumber::onChangeDelta(bool on)
{
    // Only turning Delta on acts here; onOptLevelChanged sets the delta spin for each level.
    if (!on)
        return;
    m_objectivePercent = false;
    m_form.m_spinDeltaForces->setEnabled(true);
}

void nyWinDialogArrangeNumber::onPressedArrange()
{
    if (!beginRun())
        return;
    Ui_Dialog_Arrange_Number& f = m_form;
    nyArrangeCall call = sharedCall();
    call.numberToSet = f.m_spinNumFasteners->value();
    // The bound is the max-gap value when Percent is chosen, else -1.
    call.objectiveBound = m_objectivePercent ? float(f.m_spinMaxGap->value()) : -1.0f;
    // The geodesic entries always start a new arrangement.
    if (call.algorithm == 1 || call.algorithm == 5) {
        // The bound becomes the delta-forces value and rearrange is cleared, whatever the
        // old-fasteners box says. For example, level 5 with delta 0.5 gives objectiveBound 0.5 and
        // rearrange false.
        call.objectiveBound = float(f.m_spinDeltaForces->value());
        call.rearrange = false;
    }
    // 1 is the entry's code for a completed run; the stage tree is refreshed only when
    // runArrangement ran the entry.
    if (runArrangement(call, 1, "Auto arrangement by number is complete"))
        nyAppServices::instance().refreshTree("fillStageTree");
}
