#pragma once

#include "ui_nyWinDialogTestFastenersForce.h"

#include <QDialog>

// "Random force generator": the settings of the random fastener-force test, which Apply runs on
// the open project; the totals are shown in a box. The dialog stays open for further runs.
class nyWinDialogTestFastenersForce : public QDialog
{
    Q_OBJECT
public:
    explicit nyWinDialogTestFastenersForce(QWidget* parent);

    // The text of the result box for a run of tests with failed failures against criticalGap.
    static QString resultText(float criticalGap, int tests, int failed);

    Ui_Form_TestFasteners_Force m_form;
    // Force deviation, percent.
    float m_deviation = 25.0f;
    // Uniform (true) or normal variation.
    bool m_uniform = false;
    int m_numTests = 1;
    // Failed tests of the last run.
    int m_failed = 0;
    // A variation fails when a computed gap exceeds it, mm.
    float m_criticalGap = 0.2f;

public slots:
    void onButtonAccepted();
    void onButtonRejected();
    void onChangedNumTestForces(int value);
    void onChangeForceDeviation(double value);
    void onToggledRandom(bool flag);
    void onToggledNormal(bool flag);
    void onChangedCriticalGap(double value);
};
