/*
 * Shows and edits two camera settings kept in the settings store: the wheel zoom factor and the
 * reverse-wheel flag. Each control change writes its setting at once and forwards it to the host's
 * view when there is one. The default button only moves the slider, and the slider's own signal
 * then stores and applies the value.
 */
#include "ui/nyCustomizeCamera.h"

#include "core/nyAppSettings.h"
#include "core/nyNumberText.h"
#include "ui/nyCustomizeHost.h"
#include "view/nyGlWidget.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QVBoxLayout>

nyCustomizeCamera::nyCustomizeCamera(nyCustomizeHost& host, QWidget* parent)
    : QDialog(parent), m_host(host)
{
    setWindowTitle(tr("Camera"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(tr("Camera affect by mouse"), this);
    auto* boxLayout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Zoom factor"), box));
    m_slider = new QSlider(Qt::Horizontal, box);
    row->addWidget(m_slider, 1);
    m_buttonDefault = new QPushButton(tr("Default"), box);
    row->addWidget(m_buttonDefault);
    boxLayout->addLayout(row);
    m_checkReverse = new QCheckBox(tr("Reverse wheel zoom"), box);
    boxLayout->addWidget(m_checkReverse);
    layout->addWidget(box);
    layout->addStretch(1);

    // Matches the 3 to 100 check below, so any value the slider can take is accepted on reading.
    m_slider->setRange(3, 100);
    const int stored = variantNumberOr(
        appSettings().value("kld_CameraMouseWheelKoef5", defaultWheelValue), defaultWheelValue);
    // A stored value outside the range is replaced by the default, not clamped.
    m_slider->setValue(stored >= 3 && stored <= 100 ? stored : defaultWheelValue);
    const bool reverse = appSettings().value("CameraReverseWheel5", false).toBool();
    m_checkReverse->setChecked(reverse);
    // Construction applies the reverse flag to the view but not the zoom speed.
    if (nyGlWidget* view = m_host.view())
        view->setReverseWheel(reverse);

    connect(m_slider, &QSlider::valueChanged, this, &nyCustomizeCamera::onSliderValue);
    connect(m_buttonDefault, &QPushButton::pressed, this, &nyCustomizeCamera::onButton1Pressed);
    connect(m_checkReverse, &QCheckBox::stateChanged, this,
            &nyCustomizeCamera::onCheckCamReverseZoom);
}

// Every slider move is stored, including the one made by the default button.
void nyCustomizeCamera::onSliderValue(int value)
{
    appSettings().setValue("kld_CameraMouseWheelKoef5", value);
    if (nyGlWidget* view = m_host.view())
        view->setWheelZoomSpeed(value);
}

void nyCustomizeCamera::onButton1Pressed()
{
    // If the slider is already at the default, valueChanged does not fire, so nothing is stored or
    // applied.
    m_slider->setValue(defaultWheelValue);
}

void nyCustomizeCamera::onCheckCamReverseZoom(int state)
{
    const bool reverse = state == Qt::Checked;
    appSettings().setValue("CameraReverseWheel5", reverse);
    if (nyGlWidget* view = m_host.view())
        view->setReverseWheel(reverse);
}
