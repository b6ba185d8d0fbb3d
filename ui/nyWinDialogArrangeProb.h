#pragma once

#include "ui_nyWinDialogArrangeProb.h"

#include <QDialog>

#include <functional>
#include <memory>

class nyArrangeAbortProgress;
class nyNetScene;

// "Arrange fasteners by probability": places fasteners one at a time (in one or two groups)
// until the estimated probability over a gap cloud that a gap is at or below the required gap
// reaches the required level. Modal; the run happens inside onPressedArrange and the dialog
// stays open after it.
class nyWinDialogArrangeProb : public QDialog
{
    Q_OBJECT
public:
    // Without a project (scene null) the dialog shows its form and Arrange does nothing.
    nyWinDialogArrangeProb(nyNetScene* scene, QWidget* parent);
    ~nyWinDialogArrangeProb() override;

    // Runs the arrangement over the gap files of folder; false only without a project.
    bool runArrangement(const QString& folder, int mainPart, bool twoGroups);

    // Makes the progress window of a run ("Arrange fasteners..." with "Abort"), parented to
    // the main window. The default is a window-modal QProgressDialog; tests install a scripted
    // one; an empty factory restores the default.
    using ProgressFactory = std::function<std::unique_ptr<nyArrangeAbortProgress>(QWidget*)>;
    static void setProgressFactory(ProgressFactory factory);

    Ui_Dialog_Arrange_Prob m_form;
    nyNetScene* m_scene = nullptr;
    bool m_twoGroups = false;
    bool m_selectedOnly = false;
    bool m_ready = false;
    // A run is in progress: the progress window lets events through, so a second press of
    // Arrange must not start a run inside it.
    bool m_running = false;
    // The main part of the last run; -1 before one.
    int m_mainPart = -1;

public slots:
    void onChangeTwoGroups(int state);
    void onChangeSelected(int state);
    void onProbChanged(double value);
    void onGapChanged(double value);
    void onPressedStop();
    void onPressedArrange();

private:
    // Shows the fastener number and the probability (a fraction) of a step.
    void showStep(int fasteners, float probability);
};
