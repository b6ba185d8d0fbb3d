// The four entries of the automatic arrangement, the reaction to their result codes and the
// helpers that every arrangement algorithm shares.

#include "arrange/nyArrangeTask.h"
#include "arrange/nyRearrange.h"
#include "arrange/nyToolRunSnapshot.h"
#include "commands/nyUndoCommands.h"
#include "commands/nyUndoMacro.h"
#include "commands/nyUndoWindow.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyErrorTexts.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString cloudLine(bool useGapCloud, const QString& cloudFolder, const QString& otherwise)
{
    return useGapCloud ? "  optimization over gap cloud from " + cloudFolder + "\r\n" : otherwise;
}

// The options of an arrangement by number; rearrange adds the selected-holes line and uses the
// rearrangement's algorithm legend.
QString byNumberOptions(const nyNetScene* scene, bool rearrange, bool selectedOnly, int numberToSet,
                        float radius, int algorithm, int iterations, float objectiveBound,
                        bool useGapCloud, const QString& cloudFolder)
{
    QString text = "+++ ARRANGE BY NUMBER +++ ==> \r\n";
    text += "  number of fasteners to set = " + QString::number(numberToSet) + "\r\n";
    text +=
        "  number of pre-installed    = " + QString::number(scene->stageFixtureCount()) + "\r\n";
    text += "  algorithm number           = " + QString::number(algorithm) +
            (rearrange ? "(0 - Initial positioning, 1 - const. radius, 2 - desc. radius, 3 - "
                         "local opt.) \r\n"
                       : "(0 - Initial positioning, 1 - geodesic positioning, 2 - const. "
                         "radius, 3 - desc. radius, 4 - local opt.) \r\n");
    text += "  number of iterations       = " + QString::number(iterations) + "\r\n";
    text += "  localization radius        = " + arrangeNumber(radius) + "\r\n";
    if (rearrange)
        text += "  use only selected holes    = " + flag(selectedOnly) + "\r\n";
    text += objectiveBound < 0.0f
                ? QString("  minimizing maximum gap \r\n")
                : "  minimizing % of points with gap >= " + arrangeNumber(objectiveBound) + "\r\n";
    text += cloudLine(useGapCloud, cloudFolder, "  optimization for initial gap \r\n");
    return text;
}

nyArrangeTask makeTask(const nyNetScene* scene, int algorithm, int iterations, float radius,
                       int numberToSet, float requiredGap, float objectiveBound, bool useGapCloud,
                       const QString& cloudFolder)
{
    nyArrangeTask task;
    task.algorithm = algorithm;
    task.iterations = iterations;
    task.radius = radius;
    task.preInstalled = scene->stageFixtureCount();
    task.numberToSet = numberToSet;
    task.requiredGap = requiredGap;
    task.objectiveBound = objectiveBound;
    task.useGapCloud = useGapCloud;
    task.cloudFolder = cloudFolder;
    return task;
}

// Whether every hole that a rearrangement would fill has a library default fastener: the holes
// of its second phase when one runs, else the empty holes of the greedy first phase. Checked
// before anything changes, so that a refusal leaves the model as it was.
bool rearrangeHasDefaults(const nyNetScene* scene, bool selectedOnly, int algorithm)
{
    nyArrangeTask probe;
    if (algorithm >= 1)
        collectSelectedHoles(selectedOnly, scene, probe);
    else
        collectCandidateHoles(selectedOnly, scene, probe);
    return candidatesHaveDefaultFasteners(scene, probe);
}

// Whether the second phase of a rearrangement entry may run after its first phase gave code:
// not after a failed solve or an unusable gap cloud, which the second phase would meet again.
bool secondPhaseMayRun(int code)
{
    return code != ARRANGE_SOLVE_FAILED && code != ARRANGE_GAP_CLOUD_FAILED;
}

// The second phase of a rearrangement entry. The algorithm replaces the installed fixtures in
// the live model; they are put back afterwards, and a successful result is installed as one
// undo step that removes them and fills the chosen holes, so that one Undo returns the user's
// own fixtures with their values. Stopped or failed runs leave the fixtures as they were.
template <typename Algorithm>
int rearrangeInstalled(nyNetScene* scene, nyArrangeTask& task, QVector<qint32>& chosenHoles,
                       Algorithm algorithm)
{
    nyRearrangeOriginals originals(scene, task);
    const int code = algorithm();
    originals.restore();
    return reportArrangeResult(code, scene, chosenHoles, originals.holes());
}

// Whether a result code leaves fasteners for the project (reportArrangeResult installs them).
bool arrangeResultInstalls(int code)
{
    switch (code) {
    case ARRANGE_TOO_FEW_CANDIDATES:
    case ARRANGE_GAP_ALREADY_MET:
    case ARRANGE_GAP_UNREACHABLE:
    case ARRANGE_STOPPED:
    case ARRANGE_GREEDY_GAP_ALREADY_MET:
    case ARRANGE_GREEDY_TOO_FEW_CANDIDATES:
    case ARRANGE_GREEDY_GAP_UNREACHABLE:
    case ARRANGE_GREEDY_STOPPED:
    case ARRANGE_NEEDS_TWO_PARTS:
    case ARRANGE_NO_GEODESIC_DISTANCES:
    case ARRANGE_CANCELLED:
    case ARRANGE_NO_DEFAULT_FASTENER:
    case ARRANGE_GAP_CLOUD_FAILED:
    case ARRANGE_SOLVE_FAILED:
    case ARRANGE_NOT_WRITTEN:
    case ARRANGE_NO_CURRENT_STAGE:
        return false;
    default:
        return true;
    }
}

// The end of an entry's run: a result is one undo step; anything else, a rearrangement whose
// second phase came to nothing included, leaves every fixture as it was.
int endArrangeRun(nyToolRunSnapshot& run, int code)
{
    if (arrangeResultInstalls(code))
        run.commit(QStringLiteral("Auto arrangement"));
    return code;
}

} // namespace

int nyNetScene::startArrangeByNumber(bool selectedOnly, int numberToSet, float radius,
                                     int algorithm, int iterations, float objectiveBound,
                                     bool useGapCloud, const QString& cloudFolder)
{
    // Without a current stage the fasteners would go nowhere and a "complete" would be false.
    if (!arrangeHasCurrentStage(this))
        return ARRANGE_NO_CURRENT_STAGE;
    // 1.
    arrangeLog(byNumberOptions(this, false, selectedOnly, numberToSet, radius, algorithm,
                               iterations, objectiveBound, useGapCloud, cloudFolder));
    // 2.
    nyToolRunSnapshot run(this);
    nyArrangeTask task = makeTask(this, algorithm, iterations, radius, numberToSet, 0.0f,
                                  objectiveBound, useGapCloud, cloudFolder);
    collectCandidateHoles(selectedOnly, this, task);
    QVector<qint32> chosenHoles;
    // 3.
    int code = ARRANGE_NO_DEFAULT_FASTENER;
    if (candidatesHaveDefaultFasteners(this, task)) {
        // 4.
        if (algorithm == 1)
            code = arrangeGeodesicByNumber(this, task, chosenHoles);
        else if (algorithm == 5)
            code = arrangeGeodesicByNumber2(this, task, chosenHoles);
        else
            code = arrangeByNumber(task, chosenHoles, false);
    }
    // 5.
    return endArrangeRun(run, reportArrangeResult(code, this, chosenHoles));
}

int nyNetScene::startRearrangeByNumber(bool selectedOnly, int numberToSet, float radius,
                                       int algorithm, int iterations, float objectiveBound,
                                       bool useGapCloud, const QString& cloudFolder)
{
    if (!arrangeHasCurrentStage(this))
        return ARRANGE_NO_CURRENT_STAGE;
    // 1.
    arrangeLog(byNumberOptions(this, true, selectedOnly, numberToSet, radius, algorithm, iterations,
                               objectiveBound, useGapCloud, cloudFolder));
    if (!rearrangeHasDefaults(this, selectedOnly, algorithm))
        return reportArrangeResult(ARRANGE_NO_DEFAULT_FASTENER, this, {});
    // Both phases are one run: a second phase that fails takes the first one's fasteners out.
    nyToolRunSnapshot run(this);
    nyArrangeTask task = makeTask(this, algorithm, iterations, radius, numberToSet, 0.0f,
                                  objectiveBound, useGapCloud, cloudFolder);
    collectCandidateHoles(selectedOnly, this, task);
    QVector<qint32> chosenHoles;
    // 2.
    int result = ARRANGE_BY_NUMBER_DONE;
    if (numberToSet != 0) {
        result =
            reportArrangeResult(autoAddFastenersByNumber(task, chosenHoles), this, chosenHoles);
    }
    // 3.
    if (algorithm < 1 || !secondPhaseMayRun(result))
        return endArrangeRun(run, result);
    // 4. The second phase runs on whatever the first one installed.
    task.numberToSet = 0;
    task.preInstalled = countInstalledFasteners(selectedOnly);
    collectSelectedHoles(selectedOnly, this, task);
    chosenHoles.clear();
    return endArrangeRun(
        run, rearrangeInstalled(this, task, chosenHoles,
                                [&] { return rearrangeByNumber(task, chosenHoles, false); }));
}

int nyNetScene::startArrangeByGap(bool selectedOnly, float requiredGap, float radius, int algorithm,
                                  int iterations, bool useGapCloud, const QString& cloudFolder)
{
    if (!arrangeHasCurrentStage(this))
        return ARRANGE_NO_CURRENT_STAGE;
    // 1.
    QString text = "+++ ARRANGE BY GAP +++ ==> \r\n";
    text += "  required gap                         = " + arrangeNumber(requiredGap) + "\r\n";
    text +=
        "  number of pre-installed fasteners    = " + QString::number(stageFixtureCount()) + "\r\n";
    text += "  algorithm number                     = " + QString::number(algorithm) +
            "(0 - Initial positioning, 1 - const. radius, 2 - desc. radius, 3 - local opt.)" +
            "\r\n";
    text += "  number of iterations                 = " + QString::number(iterations) + "\r\n";
    text += "  localization radius                  = " + arrangeNumber(radius) + "\r\n";
    text += cloudLine(useGapCloud, cloudFolder, "  optimization for initial gap\r\n");
    arrangeLog(text);
    // 2.
    nyToolRunSnapshot run(this);
    nyArrangeTask task = makeTask(this, algorithm, iterations, radius, 0, requiredGap, -1.0f,
                                  useGapCloud, cloudFolder);
    collectCandidateHoles(selectedOnly, this, task);
    // 3.
    QVector<qint32> chosenHoles;
    return endArrangeRun(run,
                         reportArrangeResult(arrangeByGap(this, task, chosenHoles), this, chosenHoles));
}

int nyNetScene::startRearrangeByGap(bool selectedOnly, float requiredGap, float radius,
                                    int algorithm, int iterations, bool useGapCloud,
                                    const QString& cloudFolder)
{
    if (!arrangeHasCurrentStage(this))
        return ARRANGE_NO_CURRENT_STAGE;
    // 1.
    QString text = "+++ ARRANGE BY GAP +++ ==>\r\n";
    text +=
        "  required gap                                   = " + arrangeNumber(requiredGap) + "\r\n";
    text += "  number of pre-installed fasteners in all model = " +
            QString::number(stageFixtureCount()) + "\r\n";
    text += "  algorithm number                               = " + QString::number(algorithm) +
            "(0 - Initial positioning, 1 - const. radius, 2 - desc. radius, 3 - local opt.) " +
            "\r\n";
    text += "  number of iterations                           = " + QString::number(iterations) +
            "\r\n";
    text += "  localization radius                            = " + arrangeNumber(radius) + "\r\n";
    text += "  use only selected holes                        = " + flag(selectedOnly) + "\r\n";
    text += cloudLine(useGapCloud, cloudFolder, "  optimization for initial gap \r\n");
    arrangeLog(text);
    if (!rearrangeHasDefaults(this, selectedOnly, algorithm))
        return reportArrangeResult(ARRANGE_NO_DEFAULT_FASTENER, this, {});
    nyToolRunSnapshot run(this);
    nyArrangeTask task = makeTask(this, algorithm, iterations, radius, 0, requiredGap, -1.0f,
                                  useGapCloud, cloudFolder);
    collectCandidateHoles(selectedOnly, this, task);
    // 2.
    QVector<qint32> chosenHoles;
    const int result =
        reportArrangeResult(autoAddFastenersByGap(task, chosenHoles), this, chosenHoles);
    // 3.
    if (algorithm < 1 || !secondPhaseMayRun(result))
        return endArrangeRun(run, result);
    // 4.
    task.numberToSet = 0;
    task.preInstalled = countInstalledFasteners(selectedOnly);
    collectSelectedHoles(selectedOnly, this, task);
    // The arrangement to improve is every fastener installed now, the user's own included,
    // not only those the first phase added: when no smaller one holds the required gap, it is
    // kept whole.
    chosenHoles.clear();
    for (int i = 0; i < task.candidates.size(); ++i)
        if (task.candidateInstalled[i])
            chosenHoles << task.candidates[i];
    return endArrangeRun(
        run, rearrangeInstalled(this, task, chosenHoles,
                                [&] { return rearrangeByGap(task, chosenHoles, selectedOnly); }));
}

bool arrangeHasCurrentStage(const nyNetScene* scene)
{
    if (scene && scene->netCurrentStage())
        return true;
    nyDialogs::critical(nyAppServices::instance().mainWindow(), "Error log",
                        "There is no current stage: the arrangement has no stage to install its "
                        "fasteners in.\nCreate a stage or make one current in the stage tree, "
                        "then arrange again.",
                        QMessageBox::Ok);
    return false;
}

int reportArrangeResult(int code, nyNetScene* scene, const QVector<qint32>& chosenHoles,
                        const QVector<int>& replacedHoles)
{
    QWidget* window = nyAppServices::instance().mainWindow();
    switch (code) {
    case ARRANGE_GAP_ALREADY_MET:
    case ARRANGE_GREEDY_GAP_ALREADY_MET:
        if (window)
            nyDialogs::critical(window, "Error log", errorCodeText(130), QMessageBox::Ok);
        break;
    case ARRANGE_TOO_FEW_CANDIDATES:
    case ARRANGE_GREEDY_TOO_FEW_CANDIDATES:
        showErrorLog(131);
        break;
    case ARRANGE_STOPPED:
    case ARRANGE_GREEDY_STOPPED:
        showErrorLog(133);
        break;
    case ARRANGE_NEEDS_TWO_PARTS:
        showErrorLog(153);
        break;
    case ARRANGE_NO_GEODESIC_DISTANCES:
        showErrorLog(154);
        break;
    case ARRANGE_CANCELLED:
    case ARRANGE_NOT_WRITTEN:
    case ARRANGE_NO_CURRENT_STAGE:
        break;
    case ARRANGE_NO_DEFAULT_FASTENER:
        showErrorLog(155);
        break;
    case ARRANGE_GAP_CLOUD_FAILED:
        showErrorLog(156);
        break;
    case ARRANGE_SOLVE_FAILED:
        // The solver's own box said why; this one says what was being solved and that the
        // run came to nothing.
        if (window)
            nyDialogs::critical(window, "Error log",
                                "The contact problem cannot be solved for " +
                                    (scene ? scene->m_arrangeSolveFailure : QString()) +
                                    ".\nAuto arrangement is stopped without a result.",
                                QMessageBox::Ok);
        break;
    case ARRANGE_GAP_UNREACHABLE:
    case ARRANGE_GREEDY_GAP_UNREACHABLE:
        nyDialogs::warning(window, "AutoArrange log",
                           QString("Required gap is unreachable with provided parameters \n") +
                               "       minimum possible gap is " +
                               arrangeNumber(scene ? scene->m_maxComputedGap : 0.0f),
                           QMessageBox::Ok);
        break;
    default: {
        QVector<int> holes;
        for (qint32 h : chosenHoles)
            holes << h;
        if (replacedHoles.isEmpty()) {
            nyUndoWindow::instance().pushCommand(new nyCommandAddFFEToSet(holes));
        } else {
            auto* macro = new nyCommandMacro("Rearrange fasteners");
            macro->append(new nyCommandClearHolesSet(replacedHoles));
            macro->append(new nyCommandAddFFEToSet(holes));
            nyUndoWindow::instance().pushCommand(macro);
        }
        if (scene)
            scene->setNeedsComputation(true, true);
        break;
    }
    }
    return code;
}

void collectCandidateHoles(bool selectedOnly, const nyNetScene* scene, nyArrangeTask& task)
{
    task.candidates.clear();
    task.candidateInstalled.clear();
    for (int i = 0; i < scene->m_holes.size(); ++i) {
        const nyHoleTerm* h = scene->m_holes[i];
        if (h->installedFixture || (selectedOnly && !h->selected))
            continue;
        task.candidates << i;
        task.candidateInstalled << false;
    }
}

void collectSelectedHoles(bool selectedOnly, const nyNetScene* scene, nyArrangeTask& task)
{
    task.candidates.clear();
    task.candidateInstalled.clear();
    for (int i = 0; i < scene->m_holes.size(); ++i) {
        const nyHoleTerm* h = scene->m_holes[i];
        if (selectedOnly && !h->selected)
            continue;
        task.candidates << i;
        task.candidateInstalled << (h->installedFixture != nullptr);
    }
}

bool candidatesHaveDefaultFasteners(const nyNetScene* scene, const nyArrangeTask& task)
{
    for (qint32 c : task.candidates) {
        const nyHoleTerm* h = scene->hole(c);
        if (!h || !scene->m_fixtureLibrary.find(h->defaultFastenerName))
            return false;
    }
    return true;
}

int nyNetScene::countInstalledFasteners(bool selectedOnly) const
{
    if (!selectedOnly)
        return stageFixtureCount();
    int count = 0;
    for (const nyHoleTerm* h : m_holes)
        if (h->selected && h->installedFixture)
            ++count;
    return count;
}

void nyNetScene::removeArrangedFasteners(const nyArrangeTask& task)
{
    for (int i = task.candidates.size() - 1; i >= 0; --i) {
        const nyHoleTerm* h = hole(task.candidates[i]);
        if (h && h->installedFixture)
            setHoleFastened(task.candidates[i], false);
    }
    setNeedsComputation(true, true);
}

int arrangeRunFailed(nyNetScene* scene, const nyArrangeTask& task, int code)
{
    scene->removeArrangedFasteners(task);
    return code;
}

void nyNetScene::removeLastStageFixtures(int first, int count)
{
    for (int i = first + count - 1; i >= first; --i) {
        // removeStageFixture empties the fixture's hole, lets the stencil follow it when the
        // project has a stiffness, and skips a position outside the stage.
        removeStageFixture(i, true);
    }
    setNeedsComputation(true, true);
}

int holeListToMask(const QVector<qint32>& holes, const nyArrangeTask& task, candidateMask& mask)
{
    mask.fill(-1, task.candidates.size());
    for (qint32 h : holes) {
        const int position = task.candidates.indexOf(h);
        if (position < 0)
            return -1;
        mask[position] = h;
    }
    return holes.size();
}

int maskToHoleList(QVector<qint32>& holes, const nyArrangeTask& task, const candidateMask& mask)
{
    holes.clear();
    for (int i = 0; i < task.candidates.size() && i < mask.size(); ++i)
        if (mask[i] != -1)
            holes << task.candidates[i];
    return holes.size();
}
