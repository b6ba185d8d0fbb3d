/*
 * Builds the Scale dialog from the scene's display values, then writes each spin box or check box
 * change straight back into the scene and has the host repaint or redraw the legend. The
 * ball-scale slot also decides which result balls the host shows, based on the scene's result
 * quantity and visualization mode. Controls are seeded before their signals are connected, so
 * construction writes nothing back. Without a scene most slots only repaint, and the axis scale
 * acts on the host view's triad whether or not there is a scene.
 */
#include "ui/nyCustomizeBalls.h"

#include "scene/nyNetScene.h"
#include "ui/nyCustomizeHost.h"
#include "ui/nyDialogRunner.h"
#include "view/nyGlAxesTriad.h"
#include "view/nyGlWidget.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The value is set after the range, so it is clamped to [lo, hi], and every double box shows two
// decimals.
QDoubleSpinBox* doubleBox(QWidget* parent, double lo, double hi, double step, double value)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(2);
    box->setRange(lo, hi);
    box->setSingleStep(step);
    box->setValue(value);
    return box;
}

// Every integer box (font sizes and digits) shares the range 0 to 99.
QSpinBox* intBox(QWidget* parent, int value)
{
    auto* box = new QSpinBox(parent);
    box->setRange(0, 99);
    box->setValue(value);
    return box;
}

// Result quantities 12 and 13 are the base net's mean and maximum fastener forces.
constexpr int FIRST_FORCE_QUANTITY = 12;

} // namespace

nyCustomizeBalls::nyCustomizeBalls(nyNetScene* scene, nyCustomizeHost& host, QWidget* parent)
    : QDialog(parent), m_scene(scene), m_host(host)
{
    setWindowTitle(tr("Scale"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* vis = new QGroupBox(tr("Visualization"), this);
    auto* visForm = new QFormLayout(vis);
    m_spinBallScale = doubleBox(vis, 0.0, 10000.0, 0.1, 0.0);
    m_spinNetNodeScale = doubleBox(vis, 0.0, 99.99, 0.01, 0.0);
    m_spinStgScale = doubleBox(vis, 0.0, 10000.0, 1.0, 20.0);
    m_spinGridScale = doubleBox(vis, 0.0, 10000.0, 0.01, 0.0);
    // The box shows twice the triad's size; its range reaches 10 so that every size the view
    // can have (0.5 by default) is shown as it is and not clamped.
    m_spinAxisScale = doubleBox(vis, 0.01, 10.0, 0.1, 1.0);
    m_spinVectorWidth = doubleBox(vis, 0.0, 99.99, 1.0, 1.0);
    m_spinBoxScale = doubleBox(vis, 0.0, 10000.0, 0.1, 1.0);
    m_spinMainFontSize = intBox(vis, 14);
    visForm->addRow(tr("Current ball scale"), m_spinBallScale);
    visForm->addRow(tr("Net node scale"), m_spinNetNodeScale);
    visForm->addRow(tr("Stg ball scale"), m_spinStgScale);
    visForm->addRow(tr("Coordinate grid scale"), m_spinGridScale);
    visForm->addRow(tr("Axis scale"), m_spinAxisScale);
    visForm->addRow(tr("Vector width"), m_spinVectorWidth);
    visForm->addRow(tr("Selection box scale"), m_spinBoxScale);
    visForm->addRow(tr("Main font size"), m_spinMainFontSize);
    layout->addWidget(vis);

    auto* range = new QGroupBox(tr("Range"), this);
    auto* rangeGrid = new QGridLayout(range);
    m_checkPercent = new QCheckBox(tr("Percent range"), range);
    m_checkLog = new QCheckBox(tr("Logarithmic range"), range);
    m_spinFontSize = intBox(range, 12);
    m_spinDigits = intBox(range, 2);
    rangeGrid->addWidget(m_checkPercent, 0, 0, 1, 2);
    rangeGrid->addWidget(m_checkLog, 0, 2, 1, 2);
    rangeGrid->addWidget(new QLabel(tr("Font size"), range), 1, 0);
    rangeGrid->addWidget(m_spinFontSize, 1, 1);
    rangeGrid->addWidget(new QLabel(tr("Number of digits"), range), 1, 2);
    rangeGrid->addWidget(m_spinDigits, 1, 3);
    layout->addWidget(range);
    layout->addStretch(1);

    // Without a scene the boxes keep their construction values and m_ballScale stays at 0.6.
    if (m_scene) {
        m_ballScale = m_scene->m_ballScale;
        m_spinGridScale->setValue(m_scene->m_gridScale);
        m_spinStgScale->setValue(m_scene->m_stgBallScale);
        m_spinNetNodeScale->setValue(m_scene->m_netNodeScale);
        m_spinVectorWidth->setValue(m_scene->m_vectorWidth);
        m_spinBoxScale->setValue(m_scene->m_boxScale);
        m_checkPercent->setChecked(m_scene->m_legendInPercent);
        m_checkLog->setChecked(m_scene->m_logarithmicScale);
        m_spinFontSize->setValue(m_scene->m_legendFont.pointSize());
        if (m_scene->m_labelFont)
            m_spinMainFontSize->setValue(m_scene->m_labelFont->pointSize());
        m_spinDigits->setValue(m_scene->m_digits);
        // The box shows twice the triad's size, and onAxisScale halves it again.
        if (nyGlWidget* view = m_host.view())
            m_spinAxisScale->setValue(2.0 * view->triad()->size());
    }
    // Set after the scene block, so the box shows the page's copy in both cases.
    m_spinBallScale->setValue(m_ballScale);

    // qOverload picks the double and int overloads of the overloaded valueChanged signals.
    auto dbl = qOverload<double>(&QDoubleSpinBox::valueChanged);
    auto num = qOverload<int>(&QSpinBox::valueChanged);
    connect(m_spinNetNodeScale, dbl, this, &nyCustomizeBalls::onNetNodescaleChanged);
    connect(m_spinVectorWidth, dbl, this, &nyCustomizeBalls::onVectorWidthChanged);
    connect(m_spinBallScale, dbl, this, &nyCustomizeBalls::onBallScale);
    connect(m_spinGridScale, dbl, this, &nyCustomizeBalls::onGridScale);
    connect(m_spinAxisScale, dbl, this, &nyCustomizeBalls::onAxisScale);
    connect(m_spinStgScale, dbl, this, &nyCustomizeBalls::onStgScale);
    connect(m_checkPercent, &QCheckBox::stateChanged, this, &nyCustomizeBalls::onPercentScaleVis);
    connect(m_spinFontSize, num, this, &nyCustomizeBalls::onFontSizeChanged);
    connect(m_spinMainFontSize, num, this, &nyCustomizeBalls::onMainFontSizeChanged);
    connect(m_spinDigits, num, this, &nyCustomizeBalls::onDigitNumberChanged);
    connect(m_spinBoxScale, dbl, this, &nyCustomizeBalls::onBoxScale);
    connect(m_checkLog, &QCheckBox::stateChanged, this, &nyCustomizeBalls::onLogScaleVis);
}

// The inner scope destroys the page before the repaint, so the repaint happens after the dialog is
// gone.
void nyCustomizeBalls::runAlone(nyNetScene* scene, nyCustomizeHost& host, QWidget* parent)
{
    {
        nyCustomizeBalls page(scene, host, parent);
        nyDialogRunner::run(page);
    }
    host.repaint();
}

void nyCustomizeBalls::redrawLegend()
{
    // m_scene is dereferenced here, so every caller checks it for null first.
    m_host.redrawLegend(m_scene->m_showGapLegend);
}

void nyCustomizeBalls::onNetNodescaleChanged(double value)
{
    if (m_scene)
        m_scene->m_netNodeScale = static_cast<float>(value);
    m_host.repaint();
}

void nyCustomizeBalls::onVectorWidthChanged(double value)
{
    if (m_scene)
        m_scene->m_vectorWidth = static_cast<float>(value);
    m_host.repaint();
}

void nyCustomizeBalls::onBallScale(double value)
{
    // The page keeps its copy even without a scene, so ballScale() reports the last value entered.
    m_ballScale = static_cast<float>(value);
    if (!m_scene)
        return;
    m_scene->m_ballScale = m_ballScale;
    const bool balls = m_host.resultBallsShown();
    const int quantity = m_scene->m_resultQuantity;
    // For quantities below 12, mode 0 shows node balls and any other mode shows hole balls, with
    // the flag true only in mode 1. Otherwise, and whenever result balls are hidden, node balls
    // are turned off.
    if (balls && quantity < FIRST_FORCE_QUANTITY) {
        if (m_scene->m_visualizationMode == 0)
            m_host.showNodeBalls(true);
        else
            m_host.showHoleBalls(m_scene->m_visualizationMode == 1);
    } else {
        m_host.showNodeBalls(false);
    }
    // Quantities 12 and 13 show force balls for that quantity, with node balls already turned off
    // above.
    if (balls && (quantity == FIRST_FORCE_QUANTITY || quantity == FIRST_FORCE_QUANTITY + 1))
        m_host.showForceBalls(quantity);
    m_host.repaint();
}

void nyCustomizeBalls::onGridScale(double value)
{
    if (m_scene) {
        const float old = m_scene->m_gridScale;
        m_scene->m_gridScale = static_cast<float>(value);
        // Rebuilding every grid tube is slow; spin-box noise below this changes nothing seen.
        if (std::fabs(old - m_scene->m_gridScale) > 0.00001f)
            m_scene->applyGridLineWidth();
    }
    m_host.repaint();
}

void nyCustomizeBalls::onAxisScale(double value)
{
    if (nyGlWidget* view = m_host.view())
        view->triad()->setSize(static_cast<float>(value * 0.5));
    m_host.repaint();
}

void nyCustomizeBalls::onStgScale(double value)
{
    if (m_scene)
        m_scene->m_stgBallScale = static_cast<float>(value);
    m_host.repaint();
}

void nyCustomizeBalls::onPercentScaleVis(int state)
{
    if (!m_scene)
        return;
    // Percent and logarithmic exclude each other. Checking one unchecks the other, whose slot then
    // stores false and redraws the legend a second time.
    m_scene->m_legendInPercent = state == Qt::Checked;
    if (m_scene->m_legendInPercent)
        m_checkLog->setChecked(false);
    redrawLegend();
}

void nyCustomizeBalls::onLogScaleVis(int state)
{
    if (!m_scene)
        return;
    m_scene->m_logarithmicScale = state == Qt::Checked;
    if (m_scene->m_logarithmicScale)
        m_checkPercent->setChecked(false);
    redrawLegend();
}

void nyCustomizeBalls::onFontSizeChanged(int value)
{
    if (!m_scene)
        return;
    // A value of 0, the box's minimum, leaves the font size unchanged but still redraws the
    // legend.
    if (value > 0)
        m_scene->m_legendFont.setPointSize(value);
    redrawLegend();
}

void nyCustomizeBalls::onMainFontSizeChanged(int value)
{
    if (!m_scene)
        return;
    // The label style is reapplied even when the font is absent or the size is 0.
    if (m_scene->m_labelFont && value > 0)
        m_scene->m_labelFont->setPointSize(value);
    m_scene->applyLabelStyle();
}

void nyCustomizeBalls::onDigitNumberChanged(int value)
{
    if (!m_scene)
        return;
    // Any value from 0 to 99 is stored as it is.
    m_scene->m_digits = value;
    redrawLegend();
}

void nyCustomizeBalls::onBoxScale(double value)
{
    if (m_scene)
        m_scene->m_boxScale = static_cast<float>(value);
    m_host.repaint();
}
