#pragma once

#include "nets/nyQuadraticProblemSet.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;
class nyNetScene;

// The "Test solvers" page of the Customize dialog: pairs of formulation and method, each box
// one record of the problem set's solver-test configurations, and "Test solvers", which solves
// the current net once per record for every stored fastener arrangement ("TestSolvers.csv").
class nyCustomizeTestSolversMode : public QDialog
{
    Q_OBJECT
public:
    // Checks the boxes of the records already listed; the dual active-set, dual and relative
    // interior-point and dual Lemke boxes are enabled only in 2-D. Building changes nothing.
    nyCustomizeTestSolversMode(nyNetScene* scene, QWidget* parent = nullptr);

    // Enables or disables the four boxes that only 2-D problems can test.
    void setControlsEnabled(bool enabled);
    // Builds the relative matrices of every net whose relative problem is not loaded; false
    // without a project or nets, or when a build failed or was declined.
    bool ensureRelativeMatrices();
    // True for gap calculation, false for force calculation.
    bool gapMode() const { return m_gapMode; }

    QCheckBox* m_chkPP_GI = nullptr;
    QCheckBox* m_chkDP_GI = nullptr;
    QCheckBox* m_chkRP_GI = nullptr;
    QCheckBox* m_chkDP_IPM = nullptr;
    QCheckBox* m_chkRP_IPM = nullptr;
    QCheckBox* m_chkPP_GPM = nullptr;
    QCheckBox* m_chkDP_GPM = nullptr;
    QCheckBox* m_chkRP_GPM = nullptr;
    QCheckBox* m_chkDP_LM = nullptr;
    QPushButton* m_testButton = nullptr;
    QRadioButton* m_gapTest = nullptr;
    QRadioButton* m_forceTest = nullptr;

public slots:
    void onCheckPP_GI(int state);
    void onCheckDP_GI(int state);
    void onCheckRP_GI(int state);
    void onCheckDP_IPM(int state);
    void onCheckRP_IPM(int state);
    void onCheckPP_GPM(int state);
    void onCheckDP_GPM(int state);
    void onCheckRP_GPM(int state);
    void onCheckDP_LM(int state);
    void onToggledGap(bool on);
    void onToggledForce(bool on);
    void onPressedTest();

private:
    // Appends the record (Checked) or removes its first equal entry; marks the results stale.
    void setRecord(int state, const nySolverTestConfig& record);

    nyNetScene* m_scene = nullptr;
    bool m_gapMode = true;
};
