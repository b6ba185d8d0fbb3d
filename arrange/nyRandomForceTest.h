#pragma once

#include <QString>
#include <QVector>

class nyNetScene;

// The forces of one fixture of the current stage, saved before the random-force test varies
// them and put back afterwards.
struct nyFixtureForceState
{
    // Position of the fixture in its stage; restore puts the forces back only on a fixture at
    // the same position.
    qint32 position = -1;
    float normalForce = 0.0f;
    // The force value kept next to the normal force (forceT).
    float auxiliaryForce = 0.0f;
    float forceX = 0.0f;
    float forceY = 0.0f;
    float forceZ = 0.0f;
};

// Fills bins (sized to the scene's bound count + 1, emptied first) with the histogram of gaps
// over the scene's gap bounds b: bin 0 counts 0 <= g <= b0, bin k counts b(k-1) < g <= bk,
// the last bin g above the last bound; negative and NaN gaps are counted nowhere. Returns the
// number of gaps g with 0 <= g <= threshold.
int countGapsPerFastenerSet(const nyNetScene* scene, const QVector<float>& gaps,
                            QVector<qint32>& bins, float threshold);

// The result line of the initial-force check: for every bound k the cumulative share, in
// percent with two decimals, of the counted gaps in bins 0 to k, each followed by three
// blanks; then CR LF.
QString initialForceResultLine(const QVector<qint64>& totals);

// What the batch tests of the fastener forces ask the user besides their own dialog: the
// gap-cloud folder and the part left out of the gap statistics. The default asks for the
// folder with the program's dialogs and leaves no part out; the main window installs one that
// runs its part-choice dialog.
class nyBatchTestChoices
{
public:
    virtual ~nyBatchTestChoices();
    // The gap-cloud folder ("Choose Directory with initial gaps", starting in the data folder);
    // empty when none is chosen.
    virtual QString gapCloudFolder();
    // The part whose gaps the statistics leave out; -1 none.
    virtual int excludedPart();

    // The installed choices; the default before any install.
    static nyBatchTestChoices& instance();
    // Installs choices (not owned); null restores the default.
    static void install(nyBatchTestChoices* choices);
};
