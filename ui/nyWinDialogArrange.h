#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class nyNetScene;
struct nyArrangeCall;

// What "Arrange by number" and "Arrange by gap" share: the localization radius slider, the
// optimization level, the option boxes, Arrange, Stop and Cancel, the iteration display, and
// the run of the arrangement with the model's initial gaps kept. Modal; the arrangement runs
// inside onPressedArrange.
class nyWinDialogArrange : public QDialog
{
    Q_OBJECT
public:
    ~nyWinDialogArrange() override;

    // Shows a running arrangement's iteration and gap (4 significant digits).
    void showIteration(int iteration, float gap);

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
    void onChangeSelected(int state);
    void onChangeGapCloud(int state);
    void onChangeUseOldFasteners(int state);
    void onPressedStop();
    virtual void onOptLevelChanged(int level) = 0;
    virtual void onPressedArrange() = 0;

protected:
    // The controls both forms hold under the same names; the progress bar only "by number".
    struct Controls
    {
        QComboBox* optimizationLevel = nullptr;
        QSpinBox* numIterations = nullptr;
        QSlider* locRadius = nullptr;
        QLineEdit* radiusValue = nullptr;
        QCheckBox* chkSelected = nullptr;
        QCheckBox* chkUseGapCloud = nullptr;
        QCheckBox* chkUseOldFasteners = nullptr;
        QPushButton* buttonArrange = nullptr;
        QPushButton* buttonStop = nullptr;
        QPushButton* buttonCancel = nullptr;
        QLineEdit* iterNumber = nullptr;
        QLineEdit* gap = nullptr;
        QProgressBar* progressBar = nullptr;
    };
    template <class Form> static Controls controlsOf(Form& f)
    {
        Controls c;
        c.optimizationLevel = f.m_optimizationLevel;
        c.numIterations = f.m_numIterations;
        c.locRadius = f.m_locRadius;
        c.radiusValue = f.m_radiusValue;
        c.chkSelected = f.m_chkSelected;
        c.chkUseGapCloud = f.m_chkUseGapCloud;
        c.chkUseOldFasteners = f.m_chkUseOldFasteners;
        c.buttonArrange = f.m_buttonArrange;
        c.buttonStop = f.m_buttonStop;
        c.buttonCancel = f.m_buttonCancel;
        c.iterNumber = f.m_iterNumber;
        c.gap = f.m_gap;
        return c;
    }

    nyWinDialogArrange(nyNetScene* scene, QWidget* parent);

    // After the form's setupUi: makes the dialog modal and shows arrangement progress in it;
    // with a project, also takes the radius range and the options' states, connects the
    // shared controls, fills the optimization levels (the first current) and sets the shared
    // controls to rest. False without a project: the form's defaults stay and nothing is
    // connected. The dialog is ready once it sets m_ready.
    bool setUpControls(const Controls& controls, const QStringList& levels);

    // The start of an Arrange press: false without a project or while a run goes on; else
    // only Stop is left to press and the dialog is repainted.
    bool beginRun();
    // Sets the radius slider and the iteration count for an optimization level: the slider
    // at start when the level takes a radius, else at rest (50, off, no radius shown); two
    // iterations when the level takes a count, else none (off).
    void presetLevelControls(bool radius, int start, bool iterations);
    // The options the shared controls give.
    nyArrangeCall sharedCall() const;
    // Runs call through the arrangement entries with the model's initial gaps kept, after the
    // gap-cloud folder is chosen when the call takes one (a cancelled choice abandons the run
    // and Arrange can be pressed again: false). The entry's doneCode is reported with
    // doneText; then the dialog is accepted and the model waits for a new computation.
    // Without a current stage: its box, the dialog accepted, nothing run or changed (false).
    bool runArrangement(nyArrangeCall call, int doneCode, const QString& doneText);

    Controls m_controls;
};
