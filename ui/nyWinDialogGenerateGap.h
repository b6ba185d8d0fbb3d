#pragma once

#include "arrange/nyGapParamList.h"
#include "arrange/nyRandomGapCloud.h"
#include "ui_nyWinDialogGenerateGap.h"

#include <QDialog>

#include <functional>

class nyNetScene;

// "Random gap generator": the settings of the random gap field of one gap slot (upper and lower
// part) of the open project's current net; Apply puts one field into the model and calculates,
// or writes a cloud of gap files under "gaps_TEST". Also edits the slot's initial gap directly
// and the number of random terms.
class nyWinDialogGenerateGap : public QDialog, public Ui_Form_TestFasteners_Gap
{
    Q_OBJECT
public:
    explicit nyWinDialogGenerateGap(QWidget* parent);
    ~nyWinDialogGenerateGap() override;

    // The generator's settings as the dialog shows them now (terms from the open project).
    nyGapSlotSettings slotSettings() const;
    // The slot points of the current net and their initial gaps (collectSlotPoints).
    bool collectSlotPoints(QVector<nyV3d>& points, QVector<float>& gaps) const;
    // One random initial gap or a cloud with the current settings (generateGapCloud); false
    // when the slot has no point on the current net, or when a cloud file cannot be written
    // (its name then in unwritten, when given). Needs an open project.
    bool generateGapCloud(QString* unwritten = nullptr);

    float m_alpha = 0.0f;
    float m_beta = 0.0f;
    // Tests remembered while the cloud box is off.
    int m_numTests = 0;
    float m_amplitude = 0.0f;
    bool m_addToInitial = false;
    int m_upPartIndex = 0;
    int m_lowPartIndex = -1;
    // Runs the calculation after a change of the live model: the main window's Calculate
    // unless replaced (tests count the calls).
    std::function<void()> m_calculate;
    // Verifies the installed arrangement over one cloud folder (no per-hole statistics): the
    // scene's batch verification unless replaced (tests record the calls).
    std::function<bool(nyNetScene*, const QString&)> m_verify;

public slots:
    void onButtonAccepted();
    void onButtonRejected();
    void onUpPartSelect(int part);
    void onLowPartSelect(int part);
    void onChangedNumTestGaps(int num);
    void onChangedMaxGap(double scale);
    void onCheckAddToInitial(int checked);
    void onCheckCloudGaps(int checked);
    void onCheckIsotopic(int checked);
    void onChangedAlphaValue(double val);
    void onChangedBettaValue(double val);
    bool onSetOfParams();
    bool onGenerateWithDiffParameters();
    bool onVerifyWithDiffParameters();
    bool onModulateExistingGaps();
    bool onModulateWithDiffAlpha();
    bool onGenerateComplexGap();
    bool onAddValue();
    bool onSetValue();
    bool onSetTermsNumber();

private:
    // Shows "Can't write " and the file when a generator named one; false when it named none.
    bool reportUnwritten(const QString& unwritten);
    // "Cannot read gap from folder:" and the folder, false, when folder holds no gap file.
    bool reportEmptyCloud(const QString& folder);
    // "Number of tests" of 0 makes no cloud: says so and gives false.
    bool reportNoTests();
    // Asks for a (G, Alpha) list file with caption and parses it; false when none was chosen,
    // and, after an "Error" box saying which, when it is no regular file or cannot be read,
    // gives no parameter set, or asks for more than maxGapParamSets sets.
    bool readParamList(const QString& caption, bool verification, nyGapParamList& list);
    // Sets (add false) or adds value to the initial gap of the slot pair of every complex
    // node of the current net, marks the model changed and calculates; false without a scene.
    bool changeSlotGap(double value, bool add);
};
