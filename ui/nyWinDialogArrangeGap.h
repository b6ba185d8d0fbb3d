#pragma once

#include "ui_nyWinDialogArrangeGap.h"

#include <QDialog>

class nyNetScene;

// "Arrange by gap": collects the options of an arrangement that places fasteners until the
// largest gap is within a required gap, runs it and shows its progress. Modal; the arrangement
// runs inside onPressedArrange.
class nyWinDialogArrangeGap : public QDialog
{
    Q_OBJECT
public:
    // Without a project (scene null) the dialog shows the form's defaults and does nothing.
    nyWinDialogArrangeGap(nyNetScene* scene, QWidget* parent);
    ~nyWinDialogArrangeGap() override;

    // Shows a running arrangement's iteration and gap (4 significant digits).
    void showIteration(int iteration, float gap);

    // The open dialog; null when none is open.
    static nyWinDialogArrangeGap* instance;

    Ui_Dialog_Arrange_Gap m_form;
    nyNetScene* m_scene = nullptr;
    float m_minRadius = 0.0f;
    float m_maxRadius = 0.0f;
    bool m_selectedOnly = false;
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
    void onPressedStop();
    void onPressedArrange();
};
