#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;
class nyNetScene;

// The "Interpolation" page of the Customize dialog: how the initial gap is interpolated from
// the stencils' stg points, and the tolerances that place holes on the net quadrangles. Every
// change applies to the project at once; without a project nothing is stored.
class nyCustomizeInterpolation : public QDialog
{
    Q_OBJECT
public:
    // Shows the project's settings (the form values without one), then connects the slots, so
    // building the page changes nothing.
    nyCustomizeInterpolation(nyNetScene* scene, QWidget* parent = nullptr);

    QRadioButton* m_radioLinear = nullptr;
    QRadioButton* m_radioTrig = nullptr;
    QRadioButton* m_radioSpline = nullptr;
    QSpinBox* m_spinDegree = nullptr;
    QSpinBox* m_spinGridFactor = nullptr;
    QCheckBox* m_checkNatural = nullptr;
    QCheckBox* m_checkExclude = nullptr;
    QDoubleSpinBox* m_spinTolerance[3] = {nullptr, nullptr, nullptr};

public slots:
    void onQuadToleranceXChanged(double value);
    void onQuadToleranceYChanged(double value);
    void onQuadToleranceZChanged(double value);
    void onSetDegree(int value);
    void onSetSplineGridFactor(int value);
    void onCheckNaturalSpline(int state);
    void onCheckExclBoundPoints(int state);
    void onToggledLin(bool on);
    void onToggledTrig(bool on);
    void onToggledSpline(bool on);

private:
    // Stores one tolerance component and places the part meshes on the nets again.
    void setTolerance(int axis, double value);
    // The degree only for trigonometric interpolation, the spline controls only for splines.
    void enableForType(int type);

    nyNetScene* m_scene = nullptr;
};
