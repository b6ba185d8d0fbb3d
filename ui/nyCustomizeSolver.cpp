/*
 * Builds the solver page and mirrors the open scene's settings on it: problem formulation, method,
 * warm start, 3-D options and tangential gap. Each control's slot writes its value straight into
 * the scene's fields and, for most controls, calls setNeedsComputation(true, false) through
 * markStale. Every slot except the thread count's returns at once without a scene. The thread
 * count goes to the host and to OpenMP with or without a project.
 */
#include "ui/nyCustomizeSolver.h"

#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyNetScene.h"
#include "ui/nyCustomizeHost.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <omp.h>

// A null set gives false without any call; otherwise the set's own build result is returned.
bool buildRelativeRigidityForNet(nyQuadraticProblemSet* set, int net, bool threeD)
{
    return set && set->buildRelativeMatrices(net, threeD);
}

nyCustomizeSolver::nyCustomizeSolver(nyNetScene* scene, nyCustomizeHost& host, QWidget* parent)
    : QDialog(parent), m_scene(scene), m_host(host)
{
    setWindowTitle(tr("Solver"));
    // One column: side by side the button texts would be clipped at the dialog's width (the
    // dialog scrolls a page taller than its tab).
    auto* layout = new QVBoxLayout(this);

    auto* typeBox = new QGroupBox(tr("Type of problem"), this);
    auto* typeLayout = new QGridLayout(typeBox);
    m_radioPrimal = new QRadioButton(tr("Solve primal problem"), typeBox);
    m_radioDual = new QRadioButton(tr("Solve dual problem"), typeBox);
    m_radioRelative = new QRadioButton(tr("Solve relative problem"), typeBox);
    typeLayout->addWidget(m_radioPrimal, 0, 0);
    typeLayout->addWidget(m_radioDual, 1, 0);
    typeLayout->addWidget(m_radioRelative, 2, 0);
    layout->addWidget(typeBox);

    auto* methodBox = new QGroupBox(tr("Type of solver"), this);
    auto* methodLayout = new QGridLayout(methodBox);
    m_radioASM = new QRadioButton(tr("Active set method"), methodBox);
    m_radioIPM = new QRadioButton(tr("Interior point method"), methodBox);
    m_radioGPM = new QRadioButton(tr("Gradient projection method"), methodBox);
    m_radioLM = new QRadioButton(tr("Lemke's method"), methodBox);
    methodLayout->addWidget(m_radioASM, 0, 0);
    methodLayout->addWidget(m_radioIPM, 1, 0);
    methodLayout->addWidget(m_radioGPM, 2, 0);
    methodLayout->addWidget(m_radioLM, 3, 0);
    layout->addWidget(methodBox);

    m_checkRefine = new QCheckBox(tr("Improve previous solution (for ASM method)"), this);
    layout->addWidget(m_checkRefine);
    auto* threads = new QFormLayout;
    m_spinThreads = new QSpinBox(this);
    // The range keeps the count passed to omp_set_num_threads at 1 or more from this box.
    m_spinThreads->setRange(1, 32);
    threads->addRow(tr("Number of threads"), m_spinThreads);
    layout->addLayout(threads);

    auto* box3d = new QGroupBox(tr("3D"), this);
    auto* grid3d = new QGridLayout(box3d);
    m_check3D = new QCheckBox(tr("Solve 3D problem"), box3d);
    m_checkFastFix = new QCheckBox(tr("Fix tang disp in fasteners"), box3d);
    m_checkDrillFix = new QCheckBox(tr("Fix tang disp in drills"), box3d);
    m_checkFriction = new QCheckBox(tr("Take friction into account"), box3d);
    m_spinTangGap = new QDoubleSpinBox(box3d);
    m_spinTangGap->setDecimals(4);
    m_spinTangGap->setRange(0.0001, 1000.0);
    m_spinTangGap->setSingleStep(0.01);
    m_spinTangGap->setValue(0.2);
    m_checkFastFix->setChecked(true);
    grid3d->addWidget(m_check3D, 0, 0);
    grid3d->addWidget(m_checkFastFix, 1, 0);
    grid3d->addWidget(m_checkDrillFix, 2, 0);
    grid3d->addWidget(m_checkFriction, 3, 0);
    auto* gap = new QFormLayout;
    gap->addRow(tr("Default tangential gap"), m_spinTangGap);
    grid3d->addLayout(gap, 4, 0);
    layout->addWidget(box3d);
    layout->addStretch(1);

    // These defaults stay when there is no scene, or when the scene's method lies outside the four
    // buttons.
    m_radioPrimal->setChecked(true);
    m_radioASM->setChecked(true);
    if (m_scene) {
        showProjectFormulation();
        // Without 3-D rigidity matrices the 3-D options are disabled and shown unchecked, whatever
        // the scene holds.
        const bool has3d = !m_scene->m_project.rigidityMatrices3D.isEmpty();
        // The 3-D box shows the scene's flag even when it is disabled.
        m_check3D->setChecked(m_scene->m_threeD);
        m_check3D->setEnabled(has3d);
        QRadioButton* methods[4] = {m_radioASM, m_radioIPM, m_radioGPM, m_radioLM};
        // The array is indexed by the enum's integer value in the order ASM, IPM, GPM, LM. A value
        // of 2 checks m_radioGPM, and a value outside 0..3 leaves ASM checked.
        const int method = static_cast<int>(m_scene->m_solverMethod);
        if (method >= 0 && method < 4)
            methods[method]->setChecked(true);
        m_checkRefine->setChecked(m_scene->m_refineLast);
        m_checkRefine->setEnabled(true);
        m_checkFastFix->setChecked(has3d && m_scene->m_fixFasteners);
        m_checkDrillFix->setChecked(has3d && m_scene->m_fixDrills);
        m_checkFriction->setChecked(has3d && m_scene->m_friction);
        m_spinTangGap->setValue(m_scene->m_tangentialGap);
        m_checkFastFix->setEnabled(has3d);
        m_checkDrillFix->setEnabled(has3d);
        m_checkFriction->setEnabled(has3d);
        m_spinTangGap->setEnabled(has3d);
    }
    // Read from the host even without a scene, so the box always shows the host's count.
    m_spinThreads->setValue(m_host.numThreads());

    connect(m_radioPrimal, &QRadioButton::toggled, this, &nyCustomizeSolver::onToggledPrimal);
    connect(m_radioDual, &QRadioButton::toggled, this, &nyCustomizeSolver::onToggledDual);
    connect(m_radioASM, &QRadioButton::toggled, this, &nyCustomizeSolver::onToggledASM);
    connect(m_radioIPM, &QRadioButton::toggled, this, &nyCustomizeSolver::onToggledIPM);
    connect(m_radioGPM, &QRadioButton::toggled, this, &nyCustomizeSolver::onToggledGPM);
    connect(m_radioLM, &QRadioButton::toggled, this, &nyCustomizeSolver::onToggledLM);
    connect(m_checkRefine, &QCheckBox::stateChanged, this, &nyCustomizeSolver::onCheckRefineLast);
    connect(m_radioRelative, &QRadioButton::toggled, this, &nyCustomizeSolver::onCheckRelative);
    connect(m_check3D, &QCheckBox::toggled, this, &nyCustomizeSolver::onCheck3D);
    connect(m_spinThreads, qOverload<int>(&QSpinBox::valueChanged), this,
            &nyCustomizeSolver::onSetNumThreads);
    connect(m_checkFastFix, &QCheckBox::stateChanged, this, &nyCustomizeSolver::onCheckFastFix);
    connect(m_checkDrillFix, &QCheckBox::stateChanged, this, &nyCustomizeSolver::onCheckDrillFix);
    connect(m_checkFriction, &QCheckBox::stateChanged, this, &nyCustomizeSolver::onCheckFriction);
    connect(m_spinTangGap, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &nyCustomizeSolver::onTangGapChanged);
}

void nyCustomizeSolver::showProjectFormulation()
{
    if (!m_scene)
        return;
    // Only the buttons follow the project here: their slots would write back what they show.
    const QSignalBlocker p(m_radioPrimal), d(m_radioDual), r(m_radioRelative);
    // Relative takes precedence over the problem type: m_relative true with nyDUAL shows Relative.
    if (m_scene->m_relative)
        m_radioRelative->setChecked(true);
    else if (m_scene->m_problemType == nyDUAL)
        m_radioDual->setChecked(true);
    else
        m_radioPrimal->setChecked(true);
}

bool nyCustomizeSolver::isValidCombination() const
{
    // Primal with IPM or LM is refused, as is relative with LM; dual accepts all four methods.
    if (m_radioPrimal->isChecked() && (m_radioIPM->isChecked() || m_radioLM->isChecked()))
        return false;
    if (m_radioRelative->isChecked() && m_radioLM->isChecked())
        return false;
    return true;
}

void nyCustomizeSolver::markStale()
{
    // There is no scene check here, because each caller returns first when m_scene is null.
    m_scene->setNeedsComputation(true, false);
}

void nyCustomizeSolver::onToggledPrimal(bool on)
{
    if (!m_scene)
        return;
    // This runs on both the off and the on signal of a switch, so switching primal to dual marks
    // the results stale from both slots; only the on signal writes the type.
    markStale();
    if (on)
        m_scene->m_problemType = nyPRIMAL;
}

void nyCustomizeSolver::onToggledDual(bool on)
{
    if (!m_scene)
        return;
    markStale();
    if (on)
        m_scene->m_problemType = nyDUAL;
}

void nyCustomizeSolver::setMethod(bool on, int method)
{
    if (!m_scene)
        return;
    // The off signal of the old method's button only marks the results stale; the on signal of the
    // new button stores the method.
    if (on)
        m_scene->m_solverMethod = static_cast<nySolverMethod>(method);
    markStale();
}

void nyCustomizeSolver::onToggledASM(bool on)
{
    setMethod(on, nyASM);
}

void nyCustomizeSolver::onToggledIPM(bool on)
{
    setMethod(on, nyIPM);
}

void nyCustomizeSolver::onToggledGPM(bool on)
{
    setMethod(on, nyGPM);
}

void nyCustomizeSolver::onToggledLM(bool on)
{
    setMethod(on, nyLM);
}

void nyCustomizeSolver::onCheckRefineLast(int state)
{
    if (!m_scene)
        return;
    m_scene->m_refineLast = state == Qt::Checked;
    markStale();
}

void nyCustomizeSolver::onCheckRelative(bool on)
{
    if (!m_scene)
        return;
    // Turning relative on also sets the type to primal. Turning it off leaves the type to
    // whichever of primal or dual is checked next, and that button's slot writes it.
    m_scene->m_relative = on;
    if (on)
        m_scene->m_problemType = nyPRIMAL;
}

void nyCustomizeSolver::onCheck3D(bool on)
{
    if (!m_scene)
        return;
    m_scene->m_threeD = on;
    markStale();
}

void nyCustomizeSolver::onSetNumThreads(int n)
{
    // The host keeps the count, and OpenMP uses it as the default team size of later parallel
    // regions.
    m_host.setNumThreads(n);
    omp_set_num_threads(n);
}

void nyCustomizeSolver::onCheckFastFix(int state)
{
    if (!m_scene)
        return;
    m_scene->m_fixFasteners = state == Qt::Checked;
    markStale();
}

void nyCustomizeSolver::onCheckDrillFix(int state)
{
    if (!m_scene)
        return;
    m_scene->m_fixDrills = state == Qt::Checked;
    markStale();
}

void nyCustomizeSolver::onCheckFriction(int state)
{
    if (!m_scene)
        return;
    m_scene->m_friction = state == Qt::Checked;
    markStale();
}

void nyCustomizeSolver::onTangGapChanged(double value)
{
    if (!m_scene)
        return;
    // Stored as a float; the box allows 0.0001 to 1000 in steps of 0.01.
    m_scene->m_tangentialGap = static_cast<float>(value);
    markStale();
}
