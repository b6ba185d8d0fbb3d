#include "ui/nyWinDialogArrangeGap.h"

#include "app/nyWinMain.h"
#include "arrange/nyArrangeProgress.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "gaps/nyGapField.h"
#include "scene/nyNetScene.h"
#include "ui/nyArrangeDialogs.h"
#include "ui/nyToolBar.h"

nyWinDialogArrangeGap* nyWinDialogArrangeGap::instance = nullptr;

nyWinDialogArrangeGap::nyWinDialogArrangeGap(nyNetScene* scene, QWidget* parent)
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
    Ui_Dialog_Arrange_Gap& f = m_form;
    m_selectedOnly = f.m_chkSelected->isChecked();
    m_useGapCloud = f.m_chkUseGapCloud->isChecked();
    m_useOldFasteners = f.m_chkUseOldFasteners->isChecked();
    // 5.
    connect(f.m_buttonCancel, &QPushButton::pressed, this, &QDialog::reject);
    connect(f.m_buttonArrange, &QPushButton::pressed, this,
            &nyWinDialogArrangeGap::onPressedArrange);
    connect(f.m_buttonStop, &QPushButton::pressed, this, &nyWinDialogArrangeGap::onPressedStop);
    connect(f.m_optimizationLevel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyWinDialogArrangeGap::onOptLevelChanged);
    connect(f.m_locRadius, &QSlider::valueChanged, this,
            &nyWinDialogArrangeGap::onRadiusSliderChanged);
    connect(f.m_chkSelected, &QCheckBox::stateChanged, this,
            &nyWinDialogArrangeGap::onChangeSelected);
    connect(f.m_chkUseGapCloud, &QCheckBox::stateChanged, this,
            &nyWinDialogArrangeGap::onChangeGapCloud);
    connect(f.m_chkUseOldFasteners, &QCheckBox::stateChanged, this,
            &nyWinDialogArrangeGap::onChangeUseOldFasteners);
    // 6.
    f.m_optimizationLevel->addItems({"Initial positioning",
                                     "Iterative optimization with constant radius",
                                     "Iterative optimization with descending radius",
                                     "Iterative optimization until local optimum"});
    f.m_optimizationLevel->setCurrentIndex(0);
    // 7.
    f.m_numIterations->setValue(0);
    f.m_numIterations->setEnabled(false);
    f.m_locRadius->setValue(50);
    f.m_locRadius->setEnabled(false);
    f.m_spinGap->setValue(0.2);
    f.m_buttonStop->setEnabled(false);
    f.m_buttonCancel->setEnabled(true);
    f.m_iterNumber->setText("0");
    f.m_gap->setText(QString());
    // 8.
    arrangeStopRequested = false;
    m_ready = true;
}

nyWinDialogArrangeGap::~nyWinDialogArrangeGap()
{
    if (instance == this)
        instance = nullptr;
    arrangeDialogClosed();
}

void nyWinDialogArrangeGap::showIteration(int iteration, float gap)
{
    m_form.m_iterNumber->setText(QString::number(iteration));
    m_form.m_gap->setText(QString::number(double(gap), 'g', 4));
}

void nyWinDialogArrangeGap::onRadiusSliderChanged(int pos)
{
    if (!m_ready)
        return;
    m_form.m_radiusValue->setText(QString::number(arrangeRadius(m_minRadius, m_maxRadius, pos)));
}

void nyWinDialogArrangeGap::onOptLevelChanged(int level)
{
    if (!m_ready)
        return;
    Ui_Dialog_Arrange_Gap& f = m_form;
    if (level >= 1 && level <= 3) {
        f.m_locRadius->setEnabled(true);
        f.m_locRadius->setValue(level == 1 ? 30 : 100);
    } else {
        f.m_locRadius->setValue(50);
        f.m_locRadius->setEnabled(false);
        f.m_radiusValue->setText(QString());
    }
    f.m_numIterations->setValue(level == 1 || level == 2 ? 2 : 0);
    f.m_numIterations->setEnabled(level == 1 || level == 2);
}

void nyWinDialogArrangeGap::onChangeSelected(int state)
{
    if (m_ready)
        m_selectedOnly = state == Qt::Checked;
}

void nyWinDialogArrangeGap::onChangeGapCloud(int state)
{
    m_useGapCloud = state == Qt::Checked;
}

void nyWinDialogArrangeGap::onChangeUseOldFasteners(int state)
{
    m_useOldFasteners = state == Qt::Checked;
}

void nyWinDialogArrangeGap::onPressedStop()
{
    if (!m_ready)
        return;
    arrangeStopRequested = true;
    m_form.m_buttonStop->setEnabled(false);
}

void nyWinDialogArrangeGap::onPressedArrange()
{
    // The progress calls of a run let events through: a second press must not start a run
    // inside the first.
    if (!m_ready || m_running)
        return;
    Ui_Dialog_Arrange_Gap& f = m_form;
    // 1.
    f.m_buttonStop->setEnabled(true);
    f.m_buttonCancel->setEnabled(false);
    f.m_buttonArrange->setEnabled(false);
    arrangeStopRequested = false;
    repaint();
    // 2.
    nyArrangeCall call;
    call.byGap = true;
    call.requiredGap = float(f.m_spinGap->value());
    call.radius = arrangeRadius(m_minRadius, m_maxRadius, f.m_locRadius->value());
    call.algorithm = f.m_optimizationLevel->currentIndex();
    call.iterations = f.m_numIterations->value();
    call.selectedOnly = m_selectedOnly;
    call.useGapCloud = m_useGapCloud;
    call.rearrange = m_useOldFasteners;
    // 3.
    nyGapField saved;
    m_scene->initialGapField(saved);
    // 4.
    if (m_useGapCloud) {
        call.cloudFolder = chooseInitialGapFolder();
        if (call.cloudFolder.isEmpty()) {
            f.m_buttonArrange->setEnabled(true);
            return;
        }
    }
    // 5.
    m_running = true;
    const int result = nyArrangeEntry::call(m_scene, call);
    m_running = false;
    // 6.
    if (result == 3)
        nyDialogs::information(this, "autoArrange", "Auto arrangement by gap is complete",
                               QMessageBox::Ok);
    // 7.
    accept();
    m_scene->setInitialGapField(saved);
    m_scene->m_needsComputation = true;
    nyAppServices::instance().setCalcState(CALC_STATE_PENDING);
}
