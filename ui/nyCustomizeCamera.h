#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSlider;
class nyCustomizeHost;

// The "Camera" page of the Customize dialog: the wheel zoom factor and the reverse-wheel option
// of the view, written to the settings store at once.
class nyCustomizeCamera : public QDialog
{
    Q_OBJECT
public:
    // The slider shows "kld_CameraMouseWheelKoef5" (12 when absent or outside 3 to 100); the
    // view's reverse flag follows "CameraReverseWheel5". Building stores nothing.
    explicit nyCustomizeCamera(nyCustomizeHost& host, QWidget* parent = nullptr);

    // The slider value the default button restores.
    static constexpr int defaultWheelValue = 12;

    QSlider* m_slider = nullptr;
    QPushButton* m_buttonDefault = nullptr;
    QCheckBox* m_checkReverse = nullptr;

public slots:
    void onSliderValue(int value);
    void onButton1Pressed();
    void onCheckCamReverseZoom(int state);

private:
    nyCustomizeHost& m_host;
};
