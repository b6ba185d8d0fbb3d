/*
 * Builds a page of interpolation settings: three exclusive type buttons (0 linear, 1
 * trigonometric, 2 cubic spline), the polynomial degree, the spline grid factor, two spline check
 * boxes and three quad tolerances. Every control writes straight into a field of m_scene, and
 * without a scene the slots store nothing. A tolerance change also remaps the part meshes, while
 * the other settings are only stored. Each group is loaded from the scene before its signals are
 * connected. Switching the type also enables only the controls that the type uses, through
 * enableForType.
 */
#include "ui/nyCustomizeInterpolation.h"

#include "scene/nyNetScene.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

nyCustomizeInterpolation::nyCustomizeInterpolation(nyNetScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
    setWindowTitle(tr("Interpolation"));
    auto* layout = new QVBoxLayout(this);

    auto* typeBox = new QGroupBox(tr("Type of interpolation"), this);
    auto* typeForm = new QFormLayout(typeBox);
    m_radioLinear = new QRadioButton(tr("Linear"), typeBox);
    m_radioTrig = new QRadioButton(tr("Trigonometric"), typeBox);
    m_radioSpline = new QRadioButton(tr("Cubic spline"), typeBox);
    // The three radio buttons share typeBox as parent, so Qt makes them mutually exclusive.
    m_radioLinear->setChecked(true);
    m_spinDegree = new QSpinBox(typeBox);
    // The degree runs from 1 to 32 and the grid factor from 2 to 50000. The grid factor steps by
    // 500, so from 10 one step up gives 510.
    m_spinDegree->setRange(1, 32);
    m_spinDegree->setValue(4);
    m_spinGridFactor = new QSpinBox(typeBox);
    m_spinGridFactor->setRange(2, 50000);
    m_spinGridFactor->setSingleStep(500);
    m_spinGridFactor->setValue(10);
    m_checkNatural = new QCheckBox(tr("Natural spline"), typeBox);
    m_checkExclude = new QCheckBox(tr("Exclude points from edges"), typeBox);
    typeForm->addRow(m_radioLinear);
    typeForm->addRow(m_radioTrig);
    typeForm->addRow(tr("Polynomial degree"), m_spinDegree);
    typeForm->addRow(m_radioSpline);
    typeForm->addRow(tr("Spline grid factor"), m_spinGridFactor);
    typeForm->addRow(m_checkNatural);
    typeForm->addRow(m_checkExclude);
    layout->addWidget(typeBox);

    auto* tolBox = new QGroupBox(tr("Interpolation"), this);
    auto* tolForm = new QFormLayout(tolBox);
    const char* labels[3] = {"Quad tolerance X", "Quad tolerance Y", "Quad tolerance Z"};
    // These are the defaults shown when there is no project; X and Y start at 1.0 and Z at 0.01.
    const double values[3] = {1.0, 1.0, 0.01};
    for (int i = 0; i < 3; ++i) {
        m_spinTolerance[i] = new QDoubleSpinBox(tolBox);
        m_spinTolerance[i]->setDecimals(2);
        // A scene value outside 0 to 1000 would be clamped by setValue, but only in the display,
        // since the signals are not connected yet.
        m_spinTolerance[i]->setRange(0.0, 1000.0);
        m_spinTolerance[i]->setSingleStep(0.1);
        m_spinTolerance[i]->setValue(values[i]);
        tolForm->addRow(tr(labels[i]), m_spinTolerance[i]);
    }
    layout->addWidget(tolBox);
    layout->addStretch(1);

    if (m_scene) {
        for (int i = 0; i < 3; ++i)
            m_spinTolerance[i]->setValue(m_scene->m_quadTolerance[i]);
    }
    connect(m_spinTolerance[0], qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &nyCustomizeInterpolation::onQuadToleranceXChanged);
    connect(m_spinTolerance[1], qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &nyCustomizeInterpolation::onQuadToleranceYChanged);
    connect(m_spinTolerance[2], qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &nyCustomizeInterpolation::onQuadToleranceZChanged);

    // Without a scene enableForType never runs, so all the type controls stay enabled with Linear
    // checked.
    if (m_scene) {
        const int type = m_scene->m_interpolationType;
        // A type outside 0 to 2 checks no button, and enableForType then disables all four
        // controls. For example, type 3 gives that result.
        m_radioLinear->setChecked(type == 0);
        m_radioTrig->setChecked(type == 1);
        m_radioSpline->setChecked(type == 2);
        enableForType(type);
        m_spinDegree->setValue(m_scene->m_trigDegree);
        m_spinGridFactor->setValue(m_scene->m_splineGridFactor);
        m_checkNatural->setChecked(m_scene->m_naturalSpline);
        m_checkExclude->setChecked(m_scene->m_excludeBoundPoints);
    }
    connect(m_spinDegree, qOverload<int>(&QSpinBox::valueChanged), this,
            &nyCustomizeInterpolation::onSetDegree);
    connect(m_spinGridFactor, qOverload<int>(&QSpinBox::valueChanged), this,
            &nyCustomizeInterpolation::onSetSplineGridFactor);
    connect(m_checkNatural, &QCheckBox::stateChanged, this,
            &nyCustomizeInterpolation::onCheckNaturalSpline);
    connect(m_checkExclude, &QCheckBox::stateChanged, this,
            &nyCustomizeInterpolation::onCheckExclBoundPoints);
    connect(m_radioLinear, &QRadioButton::toggled, this, &nyCustomizeInterpolation::onToggledLin);
    connect(m_radioTrig, &QRadioButton::toggled, this, &nyCustomizeInterpolation::onToggledTrig);
    connect(m_radioSpline, &QRadioButton::toggled, this,
            &nyCustomizeInterpolation::onToggledSpline);
}

void nyCustomizeInterpolation::setTolerance(int axis, double value)
{
    if (!m_scene)
        return;
    // axis 0, 1 and 2 are X, Y and Z. Every spin step remaps all the part meshes, not just the
    // edited value.
    m_scene->m_quadTolerance[axis] = static_cast<float>(value);
    m_scene->remapPartMeshes();
}

void nyCustomizeInterpolation::onQuadToleranceXChanged(double value)
{
    setTolerance(0, value);
}

void nyCustomizeInterpolation::onQuadToleranceYChanged(double value)
{
    setTolerance(1, value);
}

void nyCustomizeInterpolation::onQuadToleranceZChanged(double value)
{
    setTolerance(2, value);
}

void nyCustomizeInterpolation::onSetDegree(int value)
{
    // The degree and grid factor are only stored; no remap follows.
    if (m_scene)
        m_scene->m_trigDegree = value;
}

void nyCustomizeInterpolation::onSetSplineGridFactor(int value)
{
    if (m_scene)
        m_scene->m_splineGridFactor = value;
}

void nyCustomizeInterpolation::onCheckNaturalSpline(int state)
{
    if (m_scene)
        m_scene->m_naturalSpline = state == Qt::Checked;
}

void nyCustomizeInterpolation::onCheckExclBoundPoints(int state)
{
    if (m_scene)
        m_scene->m_excludeBoundPoints = state == Qt::Checked;
}

void nyCustomizeInterpolation::enableForType(int type)
{
    // Type 1 enables only the degree, and type 2 enables the three spline controls. Type 0 enables
    // none of them.
    m_spinDegree->setEnabled(type == 1);
    m_spinGridFactor->setEnabled(type == 2);
    m_checkNatural->setEnabled(type == 2);
    m_checkExclude->setEnabled(type == 2);
}

void nyCustomizeInterpolation::onToggledLin(bool on)
{
    // toggled fires both for the button losing its check and for the one gaining it. Only the
    // gaining one acts, so each switch stores the type once.
    if (!on || !m_scene)
        return;
    m_scene->m_interpolationType = 0;
    enableForType(0);
}

void nyCustomizeInterpolation::onToggledTrig(bool on)
{
    if (!on || !m_scene)
        return;
    m_scene->m_interpolationType = 1;
    enableForType(1);
}

void nyCustomizeInterpolation::onToggledSpline(bool on)
{
    if (!on || !m_scene)
        return;
    m_scene->m_interpolationType = 2;
    enableForType(2);
}
