#include "ui/nyWinDialogArrangeNumber.h"

#include "app/nyWinMain.h"
#include "arrange/nyArrangeProgress.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "gaps/nyGapField.h"
#include "scene/nyNetScene.h"
#include "ui/nyArrangeDialogs.h"
#include "ui/nyToolBar.h"

nyWinDialogArrangeNumber* nyWinDialogArrangeNumber::instance = nullptr;

namespace {

bool checked(int state)
{
    return state == Qt::Checked;
}

} // namespace

nyWinDialogArrangeNumber::nyWinDialogArrangeNumber(nyNetScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
    // 1.
    m_form.setupUi(this);
    setModal(true);
    instance = this;
    arrangeDialogOpened();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // 2.
    if (!m_scene)
        return;
    // 3.
    arrangeRadiusRange(m_scene, m_minRadius, m_maxRadius);
    // 4.
    m_selectedOnly = m_form.m_chkSelected->isChecked();
    m_useGapCloud = m_form.m_chkUseGapCloud->isChecked();
    m_useOldFasteners = m_form.m_chkUseOldFasteners->isChecked();
    // 5.
    Ui_Dialog_Arrange_Number& f = m_form;
    connect(f.m_buttonCancel, &QPushButton::pressed, this, &QDialog::reject);
    connect(f.m_buttonArrange, &QPushButton::pressed, this,
            &nyWinDialogArrangeNumber::onPressedArrange);
    connect(f.m_buttonStop, &QPushButton::pressed, this, &nyWinDialogArrangeNumber::onPressedStop);
    connect(f.m_optimizationLevel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyWinDialogArrangeNumber::onOptLevelChanged);
    connect(f.m_locRadius, &QSlider::valueChanged, this,
            &nyWinDialogArrangeNumber::onRadiusSliderChanged);
    connect(f.m_chkSelected, &QCheckBox::stateChanged, this,
            &nyWinDialogArrangeNumber::onChangeSelected);
    connect(f.m_chkUseGapCloud, &QCheckBox::stateChanged, this,
            &nyWinDialogArrangeNumber::onChangeGapCloud);
    connect(f.m_chkUseOldFasteners, &QCheckBox::stateChanged, this,
            &nyWinDialogArrangeNumber::onChangeUseOldFasteners);
    connect(f.m_radioButtonGap, &QRadioButton::toggled, this,
            &nyWinDialogArrangeNumber::onChangeRadioGap);
    connect(f.m_radioButtonPersent, &QRadioButton::toggled, this,
            &nyWinDialogArrangeNumber::onChangeRadioPersent);
    connect(f.m_radioButtonDeltaForces, &QRadioButton::toggled, this,
            &nyWinDialogArrangeNumber::onChangeDelta);
    // 6.
    f.m_optimizationLevel->addItems({"Initial positioning", "Geodesic positioning",
                                     "Iterative optimization with constant radius",
                                     "Iterative optimization with descending radius",
                                     "Iterative optimization until local optimum",
                                     "Geodesic positioning 2 arrangements"});
    f.m_optimizationLevel->setCurrentIndex(0);
    // 7.
    f.m_numIterations->setValue(0);
    f.m_numIterations->setEnabled(false);
    f.m_locRadius->setValue(50);
    f.m_locRadius->setEnabled(false);
    f.m_radioButtonGap->setEnabled(false);
    f.m_radioButtonPersent->setEnabled(false);
    f.m_radioButtonDeltaForces->setEnabled(false);
    f.m_spinMaxGap->setEnabled(false);
    f.m_spinDeltaForces->setEnabled(false);
    f.label_8->setEnabled(false);
    f.m_progressBar->setEnabled(false);
    f.m_buttonStop->setEnabled(false);
    f.m_spinNumFasteners->setValue(30);
    f.m_buttonCancel->setEnabled(true);
    f.m_iterNumber->setText("0");
    f.m_gap->setText(QString());
    // 8.
    arrangeStopRequested = false;
    m_ready = true;
}

nyWinDialogArrangeNumber::~nyWinDialogArrangeNumber()
{
    if (instance == this)
        instance = nullptr;
    arrangeDialogClosed();
}

void nyWinDialogArrangeNumber::showIteration(int iteration, float gap)
{
    m_form.m_iterNumber->setText(QString::number(iteration));
    m_form.m_gap->setText(QString::number(double(gap), 'g', 4));
}

void nyWinDialogArrangeNumber::onRadiusSliderChanged(int pos)
{
    if (!m_ready)
        return;
    m_form.m_radiusValue->setText(QString::number(arrangeRadius(m_minRadius, m_maxRadius, pos)));
}

void nyWinDialogArrangeNumber::onOptLevelChanged(int level)
{
    if (!m_ready)
        return;
    Ui_Dialog_Arrange_Number& f = m_form;
    const bool iterative = level >= 2 && level <= 4;
    const bool geodesic = level == 1 || level == 5;
    // The slider: at rest for the positioning entries, at its start value for the others.
    if (iterative) {
        f.m_locRadius->setEnabled(true);
        f.m_locRadius->setValue(level == 2 ? 30 : 100);
    } else {
        f.m_locRadius->setValue(50);
        f.m_locRadius->setEnabled(false);
        f.m_radiusValue->setText(QString());
    }
    // The geodesic entries take the whole model; once they are left the option comes back.
    f.m_chkSelected->setEnabled(!geodesic);
    f.m_chkUseOldFasteners->setEnabled(!geodesic);
    f.m_numIterations->setValue(level == 2 || level == 3 ? 2 : 0);
    f.m_numIterations->setEnabled(level == 2 || level == 3);
    if (iterative) {
        f.m_radioButtonGap->setEnabled(true);
        f.m_radioButtonPersent->setEnabled(true);
        f.m_radioButtonGap->setChecked(true);
        f.m_radioButtonDeltaForces->setEnabled(false);
    } else if (geodesic) {
        f.m_radioButtonGap->setEnabled(false);
        f.m_radioButtonPersent->setEnabled(false);
        f.m_radioButtonDeltaForces->setEnabled(true);
        f.m_radioButtonDeltaForces->setChecked(true);
    } else {
        f.m_radioButtonGap->setEnabled(false);
        f.m_radioButtonPersent->setEnabled(false);
        f.m_radioButtonDeltaForces->setEnabled(false);
    }
    f.m_spinMaxGap->setEnabled(false);
    f.label_8->setEnabled(false);
    f.m_spinDeltaForces->setEnabled(geodesic);
    f.m_spinNumFasteners->setEnabled(level != 5);
}

void nyWinDialogArrangeNumber::onChangeSelected(int state)
{
    m_selectedOnly = checked(state);
}

void nyWinDialogArrangeNumber::onChangeGapCloud(int state)
{
    m_useGapCloud = checked(state);
}

void nyWinDialogArrangeNumber::onChangeUseOldFasteners(int state)
{
    m_useOldFasteners = checked(state);
}

void nyWinDialogArrangeNumber::onChangeRadioGap(bool on)
{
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
    if (!on)
        return;
    m_objectivePercent = false;
    m_form.m_spinDeltaForces->setEnabled(true);
}

void nyWinDialogArrangeNumber::onPressedStop()
{
    if (!m_ready)
        return;
    arrangeStopRequested = true;
    m_form.m_progressBar->setEnabled(false);
    m_form.m_buttonStop->setEnabled(false);
}

void nyWinDialogArrangeNumber::onPressedArrange()
{
    // The progress calls of a run let events through: a second press must not start a run
    // inside the first.
    if (!m_ready || m_running)
        return;
    Ui_Dialog_Arrange_Number& f = m_form;
    // 1.
    f.m_progressBar->setValue(0);
    f.m_progressBar->setEnabled(true);
    f.m_buttonStop->setEnabled(true);
    f.m_buttonCancel->setEnabled(false);
    f.m_buttonArrange->setEnabled(false);
    arrangeStopRequested = false;
    repaint();
    // 2.
    nyArrangeCall call;
    call.iterations = f.m_numIterations->value();
    call.algorithm = f.m_optimizationLevel->currentIndex();
    call.numberToSet = f.m_spinNumFasteners->value();
    call.radius = arrangeRadius(m_minRadius, m_maxRadius, f.m_locRadius->value());
    // 3.
    call.objectiveBound = m_objectivePercent ? float(f.m_spinMaxGap->value()) : -1.0f;
    call.rearrange = m_useOldFasteners;
    // 4. The geodesic entries always start a new arrangement.
    if (call.algorithm == 1 || call.algorithm == 5) {
        call.objectiveBound = float(f.m_spinDeltaForces->value());
        call.rearrange = false;
    }
    call.selectedOnly = m_selectedOnly;
    call.useGapCloud = m_useGapCloud;
    // 5.
    nyGapField saved;
    m_scene->initialGapField(saved);
    // 6. A cancelled folder choice abandons the run; Arrange can be pressed again.
    if (m_useGapCloud) {
        call.cloudFolder = chooseInitialGapFolder();
        if (call.cloudFolder.isEmpty()) {
            f.m_buttonArrange->setEnabled(true);
            return;
        }
    }
    // 7.
    m_running = true;
    const int result = nyArrangeEntry::call(m_scene, call);
    m_running = false;
    // 8.
    if (result == 1)
        nyDialogs::information(this, "autoArrange", "Auto arrangement by number is complete",
                               QMessageBox::Ok);
    // 9.
    accept();
    // 10.
    m_scene->setInitialGapField(saved);
    m_scene->m_needsComputation = true;
    nyAppServices::instance().setCalcState(CALC_STATE_PENDING);
    nyAppServices::instance().refreshTree("fillStageTree");
}
