#pragma once

#include "ui/nyWinDialogArrange.h"
#include "ui_nyWinDialogArrangeNumber.h"

class nyNetScene;

// "Arrange by number": collects the options of an arrangement of a given number of new
// fasteners, runs it through the arrangement entries and shows its progress. Modal; the
// arrangement runs inside onPressedArrange.
class nyWinDialogArrangeNumber : public nyWinDialogArrange
{
    Q_OBJECT
public:
    // Without a project (scene null) the dialog shows the form's defaults and does nothing.
    nyWinDialogArrangeNumber(nyNetScene* scene, QWidget* parent);
    ~nyWinDialogArrangeNumber() override;

    // The open dialog; null when none is open.
    static nyWinDialogArrangeNumber* instance;

    Ui_Dialog_Arrange_Number m_form;
    bool m_objectivePercent = false;

public slots:
    void onOptLevelChanged(int level) override;
    void onChangeRadioGap(bool checked);
    void onChangeRadioPersent(bool checked);
    void onChangeDelta(bool checked);
    void onPressedArrange() override;
};
