#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;
class nyCustomizeHost;
class nyNetScene;
class nyQuadraticProblemSet;

// Makes sure the relative rigidity of the net exists for the 3-D flag (the user is asked before
// the long build): false when the net's dual or relative problem is missing, or the build
// failed or was declined.
bool buildRelativeRigidityForNet(nyQuadraticProblemSet* set, int net, bool threeD);

// The "Solver" page of the Customize dialog: formulation (primal, dual, relative), method,
// warm start, thread count and the 3-D settings of the open project. Each change applies at
// once and marks the results stale; without a project only the thread count applies.
class nyCustomizeSolver : public QDialog
{
    Q_OBJECT
public:
    // Shows the project's settings (the form values without one) and connects the slots, so
    // building the page changes nothing.
    nyCustomizeSolver(nyNetScene* scene, nyCustomizeHost& host, QWidget* parent = nullptr);

    // False for primal with interior point or Lemke, and for relative with Lemke: read from
    // the buttons, not the project.
    bool isValidCombination() const;
    // Shows the project's formulation on the three buttons again.
    void showProjectFormulation();

    QRadioButton* m_radioPrimal = nullptr;
    QRadioButton* m_radioDual = nullptr;
    QRadioButton* m_radioRelative = nullptr;
    QRadioButton* m_radioASM = nullptr;
    QRadioButton* m_radioIPM = nullptr;
    QRadioButton* m_radioGPM = nullptr;
    QRadioButton* m_radioLM = nullptr;
    QCheckBox* m_checkRefine = nullptr;
    QSpinBox* m_spinThreads = nullptr;
    QCheckBox* m_check3D = nullptr;
    QCheckBox* m_checkFastFix = nullptr;
    QCheckBox* m_checkDrillFix = nullptr;
    QCheckBox* m_checkFriction = nullptr;
    QDoubleSpinBox* m_spinTangGap = nullptr;

public slots:
    void onToggledPrimal(bool on);
    void onToggledDual(bool on);
    void onToggledASM(bool on);
    void onToggledIPM(bool on);
    void onToggledGPM(bool on);
    void onToggledLM(bool on);
    void onCheckRefineLast(int state);
    void onCheckRelative(bool on);
    void onCheck3D(bool on);
    void onSetNumThreads(int n);
    void onCheckFastFix(int state);
    void onCheckDrillFix(int state);
    void onCheckFriction(int state);
    void onTangGapChanged(double value);

private:
    // Sets the needs-computation flag and shows the pending state.
    void markStale();
    void setMethod(bool on, int method);

    nyNetScene* m_scene = nullptr;
    nyCustomizeHost& m_host;
};
