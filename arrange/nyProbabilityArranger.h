#pragma once

#include "core/nyTextFile.h"

#include "core/nyV3d.h"

#include <QString>
#include <QVector>

class nyNetScene;

// The progress window of a probability arrangement ("Arrange fasteners..." with "Abort"). The
// arranger only reads its cancel state; the dialog makes the real window, tests a scripted one.
class nyArrangeAbortProgress
{
public:
    virtual ~nyArrangeAbortProgress();
    // True once "Abort" was pressed (or the window was cancelled).
    virtual bool wasCanceled() = 0;
    // Sets the value (0 to 100); the window lets pending events through here.
    virtual void setValue(int value) = 0;
    // Hides the window as its cancel does.
    virtual void cancel() = 0;
};

// Set by the probability dialog's Stop button; cleared when a run starts.
extern bool probabilityStopFlag;

// Lets pending events (the Stop button's press among them) run for up to 50 ms; true once
// progress (may be null) was cancelled or Stop was pressed. An evaluation calls it between gap
// files and ends there with PROBABILITY_STEP_ABORTED.
bool probabilityRunStopped(nyArrangeAbortProgress* progress);

// Step results of nyProbabilityArranger::run and evaluateGapCloudForProbability.
enum {
    PROBABILITY_STEP_DONE = 0,
    PROBABILITY_STEP_FAILED = 1,
    PROBABILITY_STEP_BAD_FILE = 2,
    PROBABILITY_STEP_ABORTED = 3,
    // The log or the verification table could not be written (m_out names the file).
    PROBABILITY_STEP_UNWRITTEN = 4,
    // Below the required level with no free candidate hole through the main part left: the
    // level is out of reach, and the arrangement so far is the run's result.
    PROBABILITY_STEP_NO_HOLES = 5,
};

// Places temporary fasteners one at a time until the share of a gap cloud's counted gaps at or
// below a required gap reaches a required probability. One arranger per group of a run.
class nyProbabilityArranger
{
public:
    // Without a project (scene null) the arranger stays empty.
    nyProbabilityArranger(nyNetScene* scene, int gapFileCount, const QString& folder,
                          int mainPart, float requiredGap, float requiredProbability,
                          nyArrangeAbortProgress* progress);
    nyProbabilityArranger(const nyProbabilityArranger&) = delete;
    nyProbabilityArranger& operator=(const nyProbabilityArranger&) = delete;

    // One step: evaluate the cloud and, below the required level, install the next fastener
    // into hole. PROBABILITY_STEP_* codes; probability is the estimate of the arrangement as it
    // was before the step.
    int run(float& probability, int& hole);
    // The free candidate through the main part of highest density of the worst positions.
    bool installAtMaxGap(int& hole);
    // Removes every fixture of the current stage and installs this group's fasteners again.
    void reinstallStartFasteners();
    // The other group took hole: it is no candidate of this one any more.
    void removeHole(int hole);
    // Logs "Hole indexes:" and the installed holes.
    void writeResult();

    nyNetScene* m_scene = nullptr;
    int m_gapFileCount = 0;
    QString m_folder;
    QString m_logFileName;
    QString m_verificationFile;
    float m_densityFactor = 0.2f;
    QVector<nyV3d> m_worstPositions;
    int m_mainPart = 0;
    float m_requiredGap = 0.0f;
    float m_requiredProbability = 0.0f;
    // Whole hole indices kept as floats, as the result lists hold them.
    QVector<float> m_installedHoles;
    QVector<qint32> m_candidateHoles;
    QVector<qint32> m_startHoles;
    nyArrangeAbortProgress* m_progress = nullptr; // not owned
    // The run's log and table writes, and the member whose solve failed; mutable, as the log
    // is appended through const access.
    mutable nyRunOutput m_out;
};

// Evaluates the arranger's current arrangement over its cloud: probability gets the share of
// counted gaps at or below the required gap; the worst positions are renewed.
int evaluateGapCloudForProbability(nyProbabilityArranger& arranger, float& probability);

// Appends line and CR LF to the arranger's log file under the batch-test folder; a failed
// append is recorded in the arranger's m_out, and nothing more is written after one.
void appendProbabilityLog(const nyProbabilityArranger& arranger, const QString& line);

// Epanechnikov density at (px, py) of the x and y of samples (not empty), bandwidths from the
// samples' range times factor.
float kernelDensity2D(float px, float py, const QVector<nyV3d>& samples, float factor);
float maxOfFloats(const QVector<float>& values);
float minOfFloats(const QVector<float>& values);
