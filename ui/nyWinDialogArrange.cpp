/*
 * Holds the parts the two arrange dialogs share. A derived dialog calls setUpControls after its
 * form's setupUi, passing the form's controls and level names, and then sets m_ready; slots that
 * check m_ready do nothing before that. An Arrange press goes through beginRun, then sharedCall
 * plus the form's own fields, then runArrangement. runArrangement keeps m_running set around the
 * entry, puts the saved initial gap field back and marks the model for recomputation. Stop only
 * raises the shared arrangeStopRequested flag, which setUpControls and beginRun clear.
 */
#include "ui/nyWinDialogArrange.h"

#include "app/nyWinMain.h"
#include "arrange/nyArrangeProgress.h"
#include "arrange/nyArrangeTask.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "gaps/nyGapField.h"
#include "scene/nyNetScene.h"
#include "ui/nyArrangeDialogs.h"
#include "ui/nyToolBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

nyWinDialogArrange::nyWinDialogArrange(nyNetScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
}

nyWinDialogArrange::~nyWinDialogArrange()
{
    arrangeDialogClosed();
}

bool nyWinDialogArrange::setUpControls(const Controls& controls, const QStringList& levels)
{
    // Stored as a copy: later slots read m_controls, so the caller may pass a temporary such as
    // the result of controlsOf.
    m_controls = controls;
    const Controls& c = m_controls;
    // 1.
    setModal(true);
    // The destructor calls arrangeDialogClosed to pair with this call.
    arrangeDialogOpened();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // 2.
    if (!m_scene)
        return false;
    // 3.
    arrangeRadiusRange(m_scene, m_minRadius, m_maxRadius);
    // 4.
    m_selectedOnly = c.chkSelected->isChecked();
    // The three option fields start from the check boxes' states, so they match the boxes before
    // any stateChanged arrives.
    m_useGapCloud = c.chkUseGapCloud->isChecked();
    m_useOldFasteners = c.chkUseOldFasteners->isChecked();
    // 5.
    connect(c.buttonCancel, &QPushButton::pressed, this, &QDialog::reject);
    // Connected to pressed, not clicked, so each slot runs as soon as the button goes down.
    connect(c.buttonArrange, &QPushButton::pressed, this, &nyWinDialogArrange::onPressedArrange);
    connect(c.buttonStop, &QPushButton::pressed, this, &nyWinDialogArrange::onPressedStop);
    // The level slot is virtual, so each form presets its own controls for a level.
    connect(c.optimizationLevel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyWinDialogArrange::onOptLevelChanged);
    connect(c.locRadius, &QSlider::valueChanged, this, &nyWinDialogArrange::onRadiusSliderChanged);
    connect(c.chkSelected, &QCheckBox::stateChanged, this, &nyWinDialogArrange::onChangeSelected);
    connect(c.chkUseGapCloud, &QCheckBox::stateChanged, this,
            &nyWinDialogArrange::onChangeGapCloud);
    connect(c.chkUseOldFasteners, &QCheckBox::stateChanged, this,
            &nyWinDialogArrange::onChangeUseOldFasteners);
    // 6.
    c.optimizationLevel->addItems(levels);
    // Adding items to an empty combo already makes index 0 current and emits the signal while
    // m_ready is false, so onOptLevelChanged ignores it and the controls keep the rest state set
    // below.
    c.optimizationLevel->setCurrentIndex(0);
    // 7.
    c.numIterations->setValue(0);
    c.numIterations->setEnabled(false);
    // 50 is the rest position that presetLevelControls also uses for levels without a radius. With
    // m_ready still false, this valueChanged leaves radiusValue as it is.
    c.locRadius->setValue(50);
    c.locRadius->setEnabled(false);
    // The Gap form has no progress bar, so this pointer is null there.
    if (c.progressBar)
        c.progressBar->setEnabled(false);
    c.buttonStop->setEnabled(false);
    c.buttonCancel->setEnabled(true);
    c.iterNumber->setText("0");
    c.gap->setText(QString());
    // 8.
    arrangeStopRequested = false;
    // m_ready is left to the caller, which first sets up its own extra controls.
    return true;
}

void nyWinDialogArrange::showIteration(int iteration, float gap)
{
    m_controls.iterNumber->setText(QString::number(iteration));
    // 'g' with precision 4 gives four significant digits: 0.123456 shows as 0.1235 and 12345.6 as
    // 1.235e+04.
    m_controls.gap->setText(QString::number(double(gap), 'g', 4));
}

void nyWinDialogArrange::onRadiusSliderChanged(int pos)
{
    if (!m_ready)
        return;
    // arrangeRadius maps the slider position into the model's radius range found in setUpControls.
    m_controls.radiusValue->setText(QString::number(arrangeRadius(m_minRadius, m_maxRadius, pos)));
}

void nyWinDialogArrange::onChangeSelected(int state)
{
    // This runs only after setup, while the gap-cloud and old-fastener slots take the new state at
    // any time.
    if (m_ready)
        m_selectedOnly = state == Qt::Checked;
}

void nyWinDialogArrange::onChangeGapCloud(int state)
{
    m_useGapCloud = state == Qt::Checked;
}

void nyWinDialogArrange::onChangeUseOldFasteners(int state)
{
    m_useOldFasteners = state == Qt::Checked;
}

void nyWinDialogArrange::onPressedStop()
{
    if (!m_ready)
        return;
    // Stop raises the flag and greys out the bar and itself; Arrange and Cancel stay as beginRun
    // left them.
    arrangeStopRequested = true;
    if (m_controls.progressBar)
        m_controls.progressBar->setEnabled(false);
    m_controls.buttonStop->setEnabled(false);
}

bool nyWinDialogArrange::beginRun()
{
    // The progress calls of a run let events through: a second press must not start a run
    // inside the first.
    if (!m_ready || m_running)
        return false;
    const Controls& c = m_controls;
    if (c.progressBar) {
        c.progressBar->setValue(0);
        c.progressBar->setEnabled(true);
    }
    c.buttonStop->setEnabled(true);
    // Cancel and Arrange stay off for the run, because the dialog is accepted when it ends.
    // runArrangement turns Arrange back on only when the folder choice is cancelled.
    c.buttonCancel->setEnabled(false);
    c.buttonArrange->setEnabled(false);
    // Clears a Stop left over from an earlier run.
    arrangeStopRequested = false;
    // repaint draws the new button states at once, before the run takes over the event loop.
    repaint();
    return true;
}

void nyWinDialogArrange::presetLevelControls(bool radius, int start, bool iterations)
{
    const Controls& c = m_controls;
    if (radius) {
        c.locRadius->setEnabled(true);
        // start is 30 or 100 in both forms, depending on the level.
        c.locRadius->setValue(start);
    } else {
        c.locRadius->setValue(50);
        c.locRadius->setEnabled(false);
        c.radiusValue->setText(QString());
    }
    c.numIterations->setValue(iterations ? 2 : 0);
    c.numIterations->setEnabled(iterations);
}

nyArrangeCall nyWinDialogArrange::sharedCall() const
{
    nyArrangeCall call;
    // The radius comes from the slider even when the slider is off, which then means position 50.
    call.radius = arrangeRadius(m_minRadius, m_maxRadius, m_controls.locRadius->value());
    // algorithm is the combo index, so its meaning follows the order of the level list each form
    // passes.
    call.algorithm = m_controls.optimizationLevel->currentIndex();
    call.iterations = m_controls.numIterations->value();
    call.selectedOnly = m_selectedOnly;
    call.useGapCloud = m_useGapCloud;
    call.rearrange = m_useOldFasteners;
    return call;
}

bool nyWinDialogArrange::runArrangement(nyArrangeCall call, int doneCode, const QString& doneText)
{
    // Without a current stage nothing is asked or run, and the model stays as it is.
    if (!arrangeHasCurrentStage(m_scene)) {
        accept();
        // accept closes the dialog, and false tells the caller that no run took place.
        return false;
    }
    // 1.
    nyGapField saved;
    // The model's initial gap field is copied before the run; whatever the run leaves in it is
    // replaced by this copy afterwards.
    m_scene->initialGapField(saved);
    // 2.
    if (call.useGapCloud) {
        call.cloudFolder = chooseInitialGapFolder();
        if (call.cloudFolder.isEmpty()) {
            // A cancelled folder choice yields an empty path; Arrange is turned back on so the
            // user can press it again.
            m_controls.buttonArrange->setEnabled(true);
            return false;
        }
    }
    // 3.
    m_running = true;
    // m_running is set around the call, so an Arrange press that arrives during the entry's
    // progress events returns early from beginRun. The result is compared with doneCode (3 for
    // Gap, 1 for Number); any other code shows no box, but the dialog is still accepted and the
    // gaps restored.
    const int result = nyArrangeEntry::call(m_scene, call);
    m_running = false;
    // 4.
    if (result == doneCode)
        nyDialogs::information(this, "autoArrange", doneText, QMessageBox::Ok);
    // 5.
    accept();
    // Restored after accept: the dialog closes first, then the model gets its saved gaps back, is
    // flagged for computation and the calc state becomes pending.
    m_scene->setInitialGapField(saved);
    m_scene->m_needsComputation = true;
    nyAppServices::instance().setCalcState(CALC_STATE_PENDING);
    return true;
}
