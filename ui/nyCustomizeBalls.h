#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;
class nyCustomizeHost;
class nyNetScene;

// The "Scale" page of the Customize dialog, also shown alone (Ctrl+M): sizes of the result
// balls, net nodes, stg balls, grid lines, axes triad, vectors and selection box, the label and
// legend fonts and the legend's number format. Changes apply at once and repaint; without a
// project only the axes triad follows.
class nyCustomizeBalls : public QDialog
{
    Q_OBJECT
public:
    // Shows the project's values (the form values without one) and connects the slots, so
    // building the page changes nothing.
    nyCustomizeBalls(nyNetScene* scene, nyCustomizeHost& host, QWidget* parent = nullptr);

    // Runs the page alone as a modal dialog over parent (through the dialog runner), then
    // repaints.
    static void runAlone(nyNetScene* scene, nyCustomizeHost& host, QWidget* parent);

    // The page's copy of the ball scale (0.6 without a project).
    float ballScale() const { return m_ballScale; }

    QDoubleSpinBox* m_spinBallScale = nullptr;
    QDoubleSpinBox* m_spinNetNodeScale = nullptr;
    QDoubleSpinBox* m_spinStgScale = nullptr;
    QDoubleSpinBox* m_spinGridScale = nullptr;
    QDoubleSpinBox* m_spinAxisScale = nullptr;
    QDoubleSpinBox* m_spinVectorWidth = nullptr;
    QDoubleSpinBox* m_spinBoxScale = nullptr;
    QSpinBox* m_spinMainFontSize = nullptr;
    QCheckBox* m_checkPercent = nullptr;
    QCheckBox* m_checkLog = nullptr;
    QSpinBox* m_spinFontSize = nullptr;
    QSpinBox* m_spinDigits = nullptr;

public slots:
    void onNetNodescaleChanged(double value);
    void onVectorWidthChanged(double value);
    void onBallScale(double value);
    void onGridScale(double value);
    void onAxisScale(double value);
    void onStgScale(double value);
    void onPercentScaleVis(int state);
    void onFontSizeChanged(int value);
    void onMainFontSizeChanged(int value);
    void onDigitNumberChanged(int value);
    void onBoxScale(double value);
    void onLogScaleVis(int state);

private:
    void redrawLegend();

    nyNetScene* m_scene = nullptr;
    nyCustomizeHost& m_host;
    float m_ballScale = 0.6f;
};
