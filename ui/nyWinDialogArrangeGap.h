#pragma once

#include "ui/nyWinDialogArrange.h"
#include "ui_nyWinDialogArrangeGap.h"

class nyNetScene;

// "Arrange by gap": collects the options of an arrangement that places fasteners until the
// largest gap is within a required gap, runs it and shows its progress. Modal; the arrangement
// runs inside onPressedArrange.
class nyWinDialogArrangeGap : public nyWinDialogArrange
{
    Q_OBJECT
public:
    // Without a project (scene null) the dialog shows the form's defaults and does nothing.
    nyWinDialogArrangeGap(nyNetScene* scene, QWidget* parent);
    ~nyWinDialogArrangeGap() override;

    // The open dialog; null when none is open.
    static nyWinDialogArrangeGap* instance;

    Ui_Dialog_Arrange_Gap m_form;

public slots:
    void onOptLevelChanged(int level) override;
    void onPressedArrange() override;
};
