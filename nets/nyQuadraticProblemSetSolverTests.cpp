// The solver test: one net's contact problem solved for each fixture set with each configured
// formulation and method, one row per solution in "TestSolvers.csv" next to the project file.

#include "nets/nyQuadraticProblemSet.h"

#include "core/nyAppServices.h"
#include "core/nyAtomicFile.h"
#include "core/nyTextFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"
#include "scene/nyFixtureType.h"
#include "scene/nyOperationStage.h"
#include "scene/nyThroughConnectionTerm.h"
#include "solvers/nyGradientProjectionSolver.h"
#include "solvers/nyQuadraticProblem.h"
#include "solvers/nySolverMethod.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

// Each row built below gives the same seven fields in this order, each followed by ';', and ends
// with CRLF like the header.
const char* const tableHeader = "Problem dimension; Number of fasteners; Time, s; Accuracy; "
                                "Problem type; Method; Number of active constraints;\r\n";

// Accuracy shown before any gap-mode solution (and kept by the force mode).
constexpr double noAccuracy = -10.0;

// Factor of the fastener constraints of the force mode.
constexpr float forceModeOffset = 0.2f;

// Number of fasteners installed in the current stage.
int stageFastenerCount(const nyOperationStage* stage)
{
    int count = 0;
    // A null stage gives 0 because the loop condition tests it before each call, and null terms
    // are skipped.
    for (int i = 0; stage && i < stage->fixtureCount(); ++i) {
        const nyThroughConnectionTerm* term = stage->fixture(i);
        if (term && term->type == FIXTURE_FASTENER)
            ++count;
    }
    return count;
}

// The constraint index map of a relative problem as node pairs.
std::vector<nyNodePair> indexMapPairs(int own, int others, const std::vector<nyNodePair>& pairs)
{
    std::vector<int> map;
    // The map comes back flat, two ints per constraint, and consecutive ints are regrouped into
    // pairs; e.g. a map of 6 ints gives 3 pairs (map[0], map[1]), (map[2], map[3]), (map[4],
    // map[5]).
    buildConstraintIndexMap(own, others, pairs, map);
    // The integer division drops an odd trailing int; e.g. 7 ints give 3 pairs.
    std::vector<nyNodePair> out(map.size() / 2);
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = nyNodePair{map[2 * k], map[2 * k + 1]};
    return out;
}

} // namespace

// Returns true when there is nothing to test (no scene, no primal problem or no calc net) and
// false only when a write of the table failed; every solved configuration of every fixture set
// adds one row.
bool nyQuadraticProblemSet::runSolverTests(int net, bool gapMode, nyRunOutput* output)
{
    if (!m_scene)
        return true;
    // Every write of the table goes through out: the first that fails ends the run, which
    // then reports it rather than a table with rows missing.
    nyRunOutput own;
    // Without a caller's output, a local one keeps the write status for this call only.
    nyRunOutput& out = output ? *output : own;

    // 1. The table is replaced by each run of the test.
    const QString projectPath = m_scene->netProjectPath();
    // The folder keeps its trailing '/', e.g. "/a/b/p.prj" gives "/a/b/"; a path without '/' gives
    // lastIndexOf -1, left(0) and an empty folder.
    const QString folder = projectPath.left(projectPath.lastIndexOf('/') + 1);
    const QString tablePath = folder + "TestSolvers.csv";
    // A failed header write ends the call at once, before any solving.
    if (!out.replace(QString::fromLatin1(tableHeader), tablePath))
        return false;

    // 2.
    const QVector<nySolverTestConfig> configurations = m_testConfigurations;
    const nySolveSettings settings = m_scene->netSolveSettings();
    const bool threeD = m_scene->netSolve3d();
    // P serves the primal configurations, D the dual and R the relative ones; only P and the calc
    // net are required, and a missing D or R just skips its configurations below.
    nyQuadraticProblem* P = find(net, 0, threeD, 0);
    nyQuadraticProblem* D = find(net, 1, threeD, 0);
    nyQuadraticProblem* R = find(net, 0, threeD, 1);
    nyCalcNet* calcNet = m_scene->m_multinet ? m_scene->m_multinet->net(net) : nullptr;
    if (!P || !calcNet)
        return true;

    // 3. Without the folder one run with the fixtures installed now (an empty name).
    QStringList runs;
    // Sets are the "*.dat" files of "fixinst/", sorted by name without case; a folder that exists
    // but holds none gives no runs and a table with only its header.
    const QDir fixtureSets(folder + "fixinst/");
    if (fixtureSets.exists()) {
        for (const QString& name : fixtureSets.entryList(QStringList() << "*.dat", QDir::Files,
                                                         QDir::Name | QDir::IgnoreCase))
            runs << fixtureSets.filePath(name);
    } else {
        // The empty name is tested at 5.1, so the fixtures already installed are solved unchanged.
        runs << QString();
    }

    // 4.
    nyAppServices& services = nyAppServices::instance();
    services.progress(0, 0);
    // gapMode is fixed for the whole call, so in force mode every row shows -1.0000e+01; in gap
    // mode a row shows the accuracy of its own solution.
    double accuracy = noAccuracy;

    // 5.
    const int n = runs.size();
    for (int i = 0; i < n; ++i) {
        // Position on a 0–256 scale before each set; e.g. 4 sets report 0, 64, 128 and 192.
        services.progress(2, i * 256 / n);

        // 5.1
        const QString& setPath = runs.at(i);
        // A set that fails to load adds an error line instead of rows, and the next set is tried;
        // only a failed write of that line stops the runs.
        if (!setPath.isEmpty() && !m_scene->netReplaceStageFixtures(setPath)) {
            if (!out.append("\n Cannot  load fastenings. Error while reading:" + setPath + "\n\n ",
                            tablePath))
                break;
            continue;
        }

        // 5.2
        const int fasteners = stageFastenerCount(m_scene->netCurrentStage());
        // Done once per fixture set, before any of its configurations: the stage fixtures are
        // mapped into the calc net, then the load vector and the initial gaps are built.
        calcNet->mapStageFixtures();
        assembleLoadVector(net);
        setInitialGaps(net);

        // 5.3 - 5.7
        for (const nySolverTestConfig& config : configurations) {
            const bool dual = config.problemType == nyDUAL;
            // The relative flag is honoured only for the primal formulation; a dual configuration
            // ignores it.
            const bool relative = !dual && config.relative;
            // A copy, because the dual 3-D gap case overrides it and the row reports the method
            // actually used.
            int m = config.method;
            // A configuration whose problem the net lacks is skipped.
            if ((dual && !D) || (relative && !R))
                continue;

            // 5.3.1 Matrices that are not in memory are loaded for this solution only.
            nyQuadraticProblem* loaded = nullptr;
            // Only R or D can be loaded here, never P; a failed load releases what was read and
            // skips the configuration without a row.
            nyQuadraticProblem* needed = relative ? R : dual ? D : nullptr;
            if (needed && needed->m_blocks.empty()) {
                if (!needed->loadMatrices()) {
                    needed->releaseMatrices();
                    continue;
                }
                // Remembered so that 5.3.7 releases the matrices even when the configuration ends
                // unsolved.
                loaded = needed;
            }

            // 5.3.2
            QElapsedTimer clock;
            // The time covers hole shifts, linear-term updates, factor loading and the solve, but
            // not the matrix loading above.
            clock.start();
            // T is the problem actually solved; its size, multipliers and active set fill the row.
            nyQuadraticProblem* T = P;
            bool solved = true;

            // Three cases: 3-D gap mode, 2-D gap mode, and the force mode in the last branch.
            if (gapMode && threeD) {
                // 5.3.3
                applyHoleShifts(net, 2 * P->m_extraCount, P->m_rhs, settings.tangentialGap);
                std::vector<nyNodePair> indexMap;
                const std::vector<nyNodePair>* pairs = &P->m_pairs;
                const std::vector<double>* rhs = &P->m_rhs;
                if (dual) {
                    // In this branch a dual formulation is always solved by gradient projection,
                    // whatever its configuration names.
                    m = nyGPM;
                    D->updateLinearTerm(P->m_linear, P->m_rhs);
                    T = D;
                    pairs = &D->m_pairs;
                    rhs = &D->m_rhs;
                } else if (relative) {
                    R->updateLinearTerm(P->m_linear, P->m_rhs);
                    // The relative problem is addressed through an index map built from P's
                    // constraint and extra counts, not through its own pairs.
                    indexMap = indexMapPairs(P->m_constraintCount, P->m_extraCount, P->m_pairs);
                    pairs = &indexMap;
                    T = R;
                    // The active-set method starts cold from the initial factors.
                    if (m == nyASM)
                        R->loadFactors();
                } else {
                    // The primal problem loads its factors for every method in this branch.
                    P->loadFactors();
                }
                T->solveAsmExtended(P, D, P->m_extraCount, *pairs, P->m_pairs, *rhs, P->m_rhs, m,
                                    true);
            } else if (gapMode) {
                // 5.3.4
                if (dual) {
                    D->updateLinearTerm(P->m_linear, P->m_rhs);
                    T = D;
                } else if (relative) {
                    R->updateLinearTerm(P->m_linear, P->m_rhs);
                    T = R;
                } else {
                    P->loadFactors();
                }
                // Any method outside these four leaves solved false, so the configuration gets
                // neither an accuracy nor a row.
                switch (m) {
                case nyGPM:
                    solveWithGpm(T, P, D, T->m_pairs, P->m_pairs, T->m_rhs, P->m_rhs, 0);
                    break;
                case nyASM:
                    // A cold start needs the initial factors of the problem solved.
                    if (T != P)
                        T->loadFactors();
                    T->solveAsm(P, D, false);
                    break;
                case nyIPM:
                    T->solveIpm(P, D);
                    break;
                case nyLM:
                    T->solveLm(P, D);
                    break;
                default:
                    solved = false;
                    break;
                }
            } else {
                // 5.3.6 The installed fasteners become constraints, the loads are cleared.
                int e = 0;
                if (threeD) {
                    applyHoleShifts(net, 2 * P->m_extraCount, P->m_rhs, settings.tangentialGap);
                    e = P->m_extraCount;
                }
                // One slot per hole–part pair for the values and holes that fastenerConstraints
                // fills.
                std::vector<double> fastenerValues(size_t(holePartPairCount()), 0.0);
                std::vector<int> fastenerHoles(size_t(holePartPairCount()), 0);
                int c = 0;
                QVector<nyFastenerDiameterGroup> groups;
                const QVector<int> fastenerPairs = fastenerConstraints(
                    net, forceModeOffset, c, fastenerValues, fastenerHoles, groups);
                // c is capped by the pairs actually returned; e.g. c = 5 with 8 ints gives 4.
                c = qMin(c, fastenerPairs.size() / 2);
                // Own constraints plus extras, bounded by both vectors so the copies below stay
                // inside them; e.g. 10 + 3 with 12 pairs and 14 values gives 12.
                const int own = qBound(0, P->m_constraintCount + e,
                                       int(qMin(P->m_pairs.size(), P->m_rhs.size())));
                std::vector<nyNodePair> combined(P->m_pairs.begin(), P->m_pairs.begin() + own);
                std::vector<double> combinedValues(P->m_rhs.begin(), P->m_rhs.begin() + own);
                for (int k = 0; k < c; ++k) {
                    combined.push_back(
                        nyNodePair{fastenerPairs.at(2 * k), fastenerPairs.at(2 * k + 1)});
                    combinedValues.push_back(fastenerValues[size_t(k)]);
                }
                // Clearing P's linear term removes the loads; the dual term is then updated from
                // the zeroed values.
                std::fill(P->m_linear.begin(), P->m_linear.end(), 0.0);

                std::vector<nyNodePair> indexMap;
                const std::vector<nyNodePair>* pairs = &combined;
                const std::vector<double>* rhs = &combinedValues;
                if (dual) {
                    D->updateLinearTerm(P->m_linear, P->m_rhs);
                    // Only gradient projection solves the dual force mode; other methods are
                    // counted as unsolved and write no row.
                    if (m != nyGPM) {
                        solved = false;
                    } else {
                        T = D;
                        // The dual problem keeps its own pairs and values instead of the combined
                        // fastener list.
                        pairs = &D->m_pairs;
                        rhs = &D->m_rhs;
                    }
                } else if (relative) {
                    std::fill(R->m_linear.begin(), R->m_linear.end(), 0.0);
                    // The map covers the e + c extra constraints appended after P's own
                    // constraints in combined.
                    indexMap = indexMapPairs(P->m_constraintCount, e + c, combined);
                    pairs = &indexMap;
                    T = R;
                    if (m == nyASM)
                        R->loadFactors();
                } else if (m == nyASM) {
                    P->loadFactors();
                }
                if (solved)
                    T->solveAsmExtended(P, D, e + c, *pairs, combined, *rhs, combinedValues, m,
                                        threeD);
            }

            // 5.3.5
            if (solved && gapMode)
                accuracy = P->solutionError(P->m_pairs, P->m_rhs, P->m_solution, &T->m_multipliers,
                                            P->m_extraCount);

            // 5.3.7
            const double seconds = double(clock.elapsed()) / 1000.0;
            // Released before the unsolved check, so unsolved configurations also free their
            // matrices.
            if (loaded)
                loaded->releaseMatrices();
            if (!solved)
                continue;
            const int active = int(T->m_activeIndices.size());
            const QString type = nyQuadraticProblemSet::problemTypeName(config.problemType) +
                                 (relative ? " RELATIVE" : "");
            const QString row =
                QString::number(T->m_size) + ";" + QString::number(fasteners) + ";" +
                QString::number(seconds, 'g', 6) + ";" + QString::asprintf("%.4e", accuracy) + ";" +
                type + ";" + nyQuadraticProblemSet::solverMethodName(m) + ";" +
                QString::number(dual ? T->m_constraintCount - active : active) + ";\r\n";
            // A failed write breaks this loop, and the check after it ends the runs over the
            // fixture sets.
            if (!out.append(row, tablePath))
                break;
        }
        if (!out.ok())
            break;
    }

    // 6.
    services.progress(1, 0);
    // false when any write failed; the table then stops at its last good row.
    return out.ok();
}
