#pragma once

#include "ui_nyWinDialogArrangeNumber.h"

#include <QDialog>

class nyNetScene;

// "Arrange by number": collects the options of an arrangement of a given number of new
// fasteners, runs it through the arrangement entries and shows its progress. Modal; the
// arrangement runs inside onPressedArrange.
class nyWinDialogArrangeNumber : public QDialog
{
    Q_OBJECT
public:
    // Without a project (scene null) the dialog shows the form's defaults and does nothing.
    nyWinDialogArrangeNumber(nyNetScene* scene, QWidget* parent);
    ~nyWinDialogArrangeNumber() override;

    // Shows a running arrangement's iteration and gap (4 significant digits).
    void showIteration(int iteration, float gap);

    // The open dialog; null when none is open.
    static nyWinDialogArrangeNumber* instance;

    Ui_Dialog_Arrange_Number m_form;
    nyNetScene* m_scene = nullptr;
    float m_minRadius = 0.0f;
    float m_maxRadius = 0.0f;
    bool m_selectedOnly = false;
    bool m_objectivePercent = false;
    bool m_useGapCloud = false;
    bool m_useOldFasteners = false;
    bool m_ready = false;
    // An arrangement is running: a second Arrange press then does nothing.
    bool m_running = false;

public slots:
    void onRadiusSliderChanged(int pos);
    void onOptLevelChanged(int level);
    void onChangeSelected(int state);
    void onChangeGapCloud(int state);
    void onChangeUseOldFasteners(int state);
    void onChangeRadioGap(bool checked);
    void onChangeRadioPersent(bool checked);
    void onChangeDelta(bool checked);
    void onPressedStop();
    void onPressedArrange();
};
