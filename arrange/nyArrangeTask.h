#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

class nyNetScene;

// Parameters and working lists of one automatic arrangement run. Lives on the stack of the
// entry operation; the algorithm may change preInstalled, numberToSet and the lists.
struct nyArrangeTask
{
    // Algorithm number as the dialog passes it: by number 0 initial positioning only,
    // 1 geodesic positioning, 2 constant radius, 3 descending radius, 4 until local optimum,
    // 5 geodesic positioning with two arrangements; by gap 0 to 3 (initial positioning,
    // constant radius, descending radius, until local optimum).
    int algorithm = 0;
    // Improvement iterations.
    int iterations = 0;
    // How far (straight distance between hole entry points, model units) one improvement step
    // may move a fastener.
    float radius = 0.0f;
    // Fixtures of the current stage when the task was built.
    int preInstalled = 0;
    // New fasteners to place; 0 by gap.
    int numberToSet = 0;
    // Required gap; 0 by number.
    float requiredGap = 0.0f;
    // Indices into m_holes of the holes the algorithm may use, ascending.
    QVector<qint32> candidates;
    // Per candidate: a fixture sat in the hole when the list was built.
    QVector<bool> candidateInstalled;
    // Negative: minimise the largest gap; else minimise the percentage of contact points whose
    // largest gap is at least this value (mm). -1 by gap.
    float objectiveBound = -1.0f;
    // Evaluate over every gap file of cloudFolder instead of the current initial gap.
    bool useGapCloud = false;
    QString cloudFolder;
};

// One entry per candidate of a task: -1 no fastener in that hole, anything else occupied.
using candidateMask = QVector<qint32>;

// Result codes of the arrangement algorithms and entries.
enum nyArrangeResult {
    ARRANGE_BY_NUMBER_DONE = 1,
    ARRANGE_TOO_FEW_CANDIDATES = 2,
    ARRANGE_BY_GAP_DONE = 3,
    ARRANGE_GAP_ALREADY_MET = 4,
    ARRANGE_GAP_UNREACHABLE = 5,
    ARRANGE_STOPPED = 6,
    ARRANGE_GREEDY_DONE = 7,
    ARRANGE_GREEDY_GAP_ALREADY_MET = 8,
    ARRANGE_GREEDY_TOO_FEW_CANDIDATES = 9,
    ARRANGE_GREEDY_GAP_UNREACHABLE = 10,
    ARRANGE_GREEDY_STOPPED = 11,
    ARRANGE_NEEDS_TWO_PARTS = 12,
    ARRANGE_NO_GEODESIC_DISTANCES = 13,
    ARRANGE_CANCELLED = 14,
    ARRANGE_NO_DEFAULT_FASTENER = 15,
    ARRANGE_GAP_CLOUD_FAILED = 16,
    // A contact solve failed: the run ends there with nothing installed.
    ARRANGE_SOLVE_FAILED = 17,
    // An output file of the run could not be written (its box already shown): no result.
    ARRANGE_NOT_WRITTEN = 18,
    // There is no current stage to install fasteners in (its box already shown): nothing ran.
    ARRANGE_NO_CURRENT_STAGE = 19,
};

// True when the scene has a current stage; otherwise shows the box that says why no
// arrangement can run (every stage deleted, or none current) and gives false.
bool arrangeHasCurrentStage(const nyNetScene* scene);

// The tolerance of every gap comparison of the arrangement (single precision).
constexpr float arrangeGapTolerance = 1e-4f;

// Reacts to a result code: an error or warning box for the failure codes, nothing for 14, 18 and 19
// (an output that could not be written, or the missing stage, has shown its own box), and for every
// other code one undoable command that installs the default fastener of each chosen hole. With
// replacedHoles that command is one step that first empties those holes (a rearrangement's
// fixtures, put back in place before the call) and then fills the chosen ones. Returns the code
// unchanged.
int reportArrangeResult(int code, nyNetScene* scene, const QVector<qint32>& chosenHoles,
                        const QVector<int>& replacedHoles = {});
// Fills the task's candidates with the holes that hold no fixture (only the selected ones when
// selectedOnly), candidateInstalled all false.
void collectCandidateHoles(bool selectedOnly, const nyNetScene* scene, nyArrangeTask& task);
// Fills the task's candidates with every hole (only the selected ones when selectedOnly),
// candidateInstalled true where a fixture sits.
void collectSelectedHoles(bool selectedOnly, const nyNetScene* scene, nyArrangeTask& task);
// True when every candidate hole's default fastener is an entry of the fixture library.
bool candidatesHaveDefaultFasteners(const nyNetScene* scene, const nyArrangeTask& task);
// Sets every entry of mask (one per candidate) to -1, then stores each listed hole's index at
// its candidate position. The number of listed holes; -1 at the first hole that is not a
// candidate (the mask then partly filled).
int holeListToMask(const QVector<qint32>& holes, const nyArrangeTask& task, candidateMask& mask);
// The hole indices of the occupied candidates, in candidate order, into holes; their number.
int maskToHoleList(QVector<qint32>& holes, const nyArrangeTask& task, const candidateMask& mask);
// Appends "Arrange: " + text to the application log as one entry.
void arrangeLog(const QString& text);
// The code that ends an arrangement run whose evaluation of the installed arrangement (a solve
// of the current net, or an evaluation over the gap cloud) just failed: ARRANGE_SOLVE_FAILED
// when a contact solve failed (logged with what it was solved for,
// nyNetScene::m_arrangeSolveFailure), else ARRANGE_GAP_CLOUD_FAILED. The caller takes out the
// fasteners of the run as for a gap cloud that cannot be read.
int arrangeEvaluationFailure(nyNetScene* scene);
// The end of a run that failed: takes every fastener out of the task's candidate holes
// (nyNetScene::removeArrangedFasteners) and gives code.
int arrangeRunFailed(nyNetScene* scene, const nyArrangeTask& task, int code);

// Paths of the gap files of a cloud folder: folder + "/" + each member that gapBinFiles
// lists.
QStringList arrangeGapCloudFiles(const QString& folder);
// The gap files of folder as arrangeGapCloudFiles lists them; for a cloud without any, the
// warning box "Choose folder" with "Cannot  read gap from this folder" by which the batch tools
// refuse it, and an empty list.
QStringList batchGapCloudFiles(const QString& folder);
// One vote per gap file of the task's cloud (each loaded as the initial gap and solved) for the
// free candidate of largest hole gap; leader receives the candidate that first reached the
// highest count, gap the last search's gap. 0, or ARRANGE_GAP_UNREACHABLE when a file leaves
// no free candidate, ARRANGE_GAP_CLOUD_FAILED without a gap file or at one that cannot be read,
// ARRANGE_SOLVE_FAILED (arrangeEvaluationFailure) at a file whose solve fails.
int voteOverGapCloud(nyNetScene* scene, const nyArrangeTask& task, const candidateMask& mask,
                     int& leader, float& gap);
// For every candidate position i, the positions j (in candidate order, i itself included) whose
// holes lie within radius of hole i; holes that share no part are never within it.
QVector<QVector<int>> arrangeNeighbourLists(const nyNetScene* scene, const nyArrangeTask& task,
                                            float radius);
// A float in the logs' general form with 6 significant digits.
QString arrangeNumber(float value);
// The 1-based candidate positions of the occupied mask entries, each after a blank.
QString arrangeOccupiedPositions(const candidateMask& mask);

// Arrangement by required gap: 3 done (chosenHoles set), 4 already met, 5 unreachable,
// 15 a candidate without a library default fastener, 16 the gap cloud unusable, 17 a contact
// solve failed.
int arrangeByGap(nyNetScene* scene, nyArrangeTask& task, QVector<qint32>& chosenHoles);
// Geodesic positioning (algorithm 1) and geodesic positioning with two arrangements
// (algorithm 5); chosenHoles stays empty. Geodesic positioning gives 17, with the fasteners it
// installed taken out again, when the solve of the finished arrangement fails.
int arrangeGeodesicByNumber(nyNetScene* scene, nyArrangeTask& task, QVector<qint32>& chosenHoles);
int arrangeGeodesicByNumber2(nyNetScene* scene, nyArrangeTask& task, QVector<qint32>& chosenHoles);
