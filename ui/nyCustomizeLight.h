#pragma once

#include <QDialog>

class QCheckBox;
class QDial;
class QDoubleSpinBox;
class nyCustomizeHost;
class nyGlWidget;

// Places the view's light 0 in the direction angle (degrees) about the view axis: the
// directional position (5 cos a, 5 sin a, 3, 0) in eye space, fixed to the viewer as the view
// places it; then repaints. Stores nothing; nothing without a view.
void applyLightAngle(nyGlWidget* view, float angle);

// The "Light" page of the Customize dialog: the light direction on a dial, which moves the
// light at once, and the "Light on" box. The dialog's OK stores them; Cancel puts the light
// back.
class nyCustomizeLight : public QDialog
{
    Q_OBJECT
public:
    // The angle box shows "kld_light_angle" (0 when absent), "Light on" follows "kld_light_on"
    // (true when absent); the dial starts at 90 whatever is stored.
    explicit nyCustomizeLight(nyCustomizeHost& host, QWidget* parent = nullptr);

    // The angle shown, degrees.
    float angle() const;
    bool lightOn() const;

    QCheckBox* m_checkLightOn = nullptr;
    QDoubleSpinBox* m_spinAngle = nullptr;
    QDial* m_dial = nullptr;

public slots:
    void onSliderMoved(int value);

private:
    nyCustomizeHost& m_host;
};
