/*
 * Builds the by-gap dialog on the shared base and adds a required-gap value to the shared call.
 */
#include "ui/nyWinDialogArrangeGap.h"

#include "ui/nyArrangeDialogs.h"

nyWinDialogArrangeGap* nyWinDialogArrangeGap::instance = nullptr;

nyWinDialogArrangeGap::nyWinDialogArrangeGap(nyNetScene* scene, QWidget* parent)
    : nyWinDialogArrange(scene, parent)
{
    m_form.setupUi(this);
    instance = this;
    if (!setUpControls(controlsOf(m_form),
                       {"Initial positioning", "Iterative optimization with constant radius",
                        "Iterative optimization with descending radius",
                        "Iterative optimization until local optimum"}))
        return;
    // The required gap starts at 0.2. Without a scene this line is skipped, as is m_ready, so the
    // slots stay idle.
    m_form.m_spinGap->setValue(0.2);
    m_ready = true;
}

nyWinDialogArrangeGap::~nyWinDialogArrangeGap()
{
    if (instance == this)
        instance = nullptr;
}

void nyWinDialogArrangeGap::onOptLevelChanged(int level)
{
    if (!m_ready)
        return;
    // Levels 1 to 3 take a radius, and only 1 and 2 take iterations. Level 3, for example, gives
    // the slider on at 100 and iterations at 0 and off.
    presetLevelControls(level >= 1 && level <= 3, level == 1 ? 30 : 100, level == 1 || level == 2);
}

void nyWinDialogArrangeGap::onPressedArrange()
{
    if (!beginRun())
        return;
    nyArrangeCall call = sharedCall();
    call.byGap = true;
    call.requiredGap = float(m_form.m_spinGap->value());
    // 3 is the entry's code for a completed run.
    runArrangement(call, 3, "Auto arrangement by gap is complete");
}
