/*
 * Holds the light settings: a "Light on" check box, an angle set with a wrapping dial, and a
 * read-only spin box that mirrors it. The initial angle and on-state are read from the
 * kld_light_angle and kld_light_on settings, and angle() and lightOn() expose the current values.
 * Only the dial is connected. Each dial move copies its value into the spin box and repositions
 * the view's light through applyLightAngle. That function converts degrees to radians, sets
 * GL_LIGHT0 under an identity modelview, and then repaints the view.
 */
#include "ui/nyCustomizeLight.h"

#include "core/nyAppSettings.h"
#include "core/nyNumberText.h"
#include "ui/nyCustomizeHost.h"
#include "view/nyGlWidget.h"

#include <QCheckBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

#include <cmath>

void applyLightAngle(nyGlWidget* view, float angle)
{
    if (!view)
        return;
    // The value 6.2831855 is 2π, so this turns degrees into radians; for example, 90 becomes about
    // 1.5708.
    const float a = angle * 6.2831855f / 360.0f;
    if (view->isValid()) {
        // Outside painting the context is not current and the modelview holds the last
        // frame's camera; the light is placed in eye space as the view set it up.
        view->makeCurrent();
        glMatrixMode(GL_MODELVIEW);
        // The push and pop restore the camera matrix after the light is placed.
        glPushMatrix();
        glLoadIdentity();
        // The light sits on a circle of radius 5 at height 3, and w = 0 makes it a directional
        // light in OpenGL. For example, 90 degrees gives (0, 5, 3, 0).
        const GLfloat position[4] = {5.0f * std::cos(a), 5.0f * std::sin(a), 3.0f, 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glPopMatrix();
    }
    // The view is repainted even when its GL context is not valid and no light was set.
    view->updateGL();
}

nyCustomizeLight::nyCustomizeLight(nyCustomizeHost& host, QWidget* parent)
    : QDialog(parent), m_host(host)
{
    setWindowTitle(tr("Light"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(tr("Light setup"), this);
    auto* grid = new QGridLayout(box);
    m_checkLightOn = new QCheckBox(tr("Light on"), box);
    m_checkLightOn->setChecked(true);
    m_spinAngle = new QDoubleSpinBox(box);
    m_spinAngle->setRange(0.0, 360.0);
    // The spin box is disabled, so only the dial changes the angle.
    m_spinAngle->setEnabled(false);
    m_dial = new QDial(box);
    m_dial->setRange(0, 360);
    // The dial wraps at the 0 to 360 range, so turning past 360 continues from 0.
    m_dial->setPageStep(2);
    m_dial->setValue(90);
    m_dial->setWrapping(true);
    m_dial->setNotchesVisible(true);
    m_dial->setMinimumSize(120, 120);
    grid->addWidget(m_checkLightOn, 0, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Light angle"), box), 1, 0);
    grid->addWidget(m_spinAngle, 1, 1);
    grid->addWidget(m_dial, 2, 0, 1, 2, Qt::AlignHCenter);
    layout->addWidget(box);
    layout->addStretch(1);

    // variantNumberOr falls back to 0 when the stored angle cannot be read as a number.
    m_spinAngle->setValue(variantNumberOr(appSettings().value("kld_light_angle", 0.0f), 0.0f));
    m_checkLightOn->setCheckState(appSettings().value("kld_light_on", true).toBool()
                                      ? Qt::Checked
                                      : Qt::Unchecked);
    // This is connected only after setup, so the initial values do not move the light.
    connect(m_dial, &QDial::valueChanged, this, &nyCustomizeLight::onSliderMoved);
}

float nyCustomizeLight::angle() const
{
    return static_cast<float>(m_spinAngle->value());
}

bool nyCustomizeLight::lightOn() const
{
    return m_checkLightOn->isChecked();
}

void nyCustomizeLight::onSliderMoved(int value)
{
    // Mirroring into the spin box makes angle() return the last dial value.
    m_spinAngle->setValue(value);
    applyLightAngle(m_host.view(), static_cast<float>(value));
}
