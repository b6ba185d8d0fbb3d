/*
 * Writes the current net's primal, dual and relative quadratic problems, its fastener constraints
 * and its hole loads into a folder of binary and text files, and translates a folder's gap files
 * into one file. exportModel runs exportModelFiles, whose steps must run in order. findProblems
 * sets m_net, m_netIndex, m_count and the three problems that every later step reads. The matrices
 * are then loaded before the first file is written, and buildHoleLoads fills the hole lists that
 * writeHoleFiles writes. Every file name goes through path(), which records it in m_written and
 * m_lastPath; afterwards removeOlderExportFiles deletes the export-named files this run did not
 * write, and m_lastPath names the file that failed.
 */
#include "nets/nyClusterExport.h"

#include "core/nyAppLog.h"
#include "core/nyAtomicFile.h"
#include "core/nyBinaryIo.h"
#include "core/nyDialogs.h"
#include "core/nyRunFiles.h"
#include "gaps/nyGapFileNames.h"
#include "nets/nyCalcNet.h"
#include "nets/nyFixtureLoad.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureLibrary.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "solvers/nyQuadraticProblem.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <functional>

namespace {

const QString exportingTitle = QStringLiteral("Error exporting bin model");
const QString exportTitle = QStringLiteral("Error with export bin model");
const QString warningTitle = QStringLiteral("Warning with export bin model");

// Fastener constraints: the gap a fastened pair is held to.
constexpr float fastenerOffset = 0.2f;
// Drill forces (times ten) up to this size load nothing.
constexpr double noDrillForce = 1e-5;

// Builds a file's bytes with fill and puts them in place; false when a write or the file
// failed.
bool writeFile(const QString& path, const std::function<void(QIODevice*)>& fill)
{
    // The whole content is built in memory and handed to writeFileAtomically in one piece; only
    // that call decides the result.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    fill(&buffer);
    buffer.close();
    return writeFileAtomically(path, bytes);
}

// Writes the first count pairs as two int32 each; findProblems checked that every pair vector
// holds at least m_count entries.
void writePairs(QIODevice* device, const std::vector<nyNodePair>& pairs, int count)
{
    for (int i = 0; i < count; ++i) {
        nyBinaryIo::writeInt32(device, pairs[size_t(i)].first);
        nyBinaryIo::writeInt32(device, pairs[size_t(i)].second);
    }
}

// "i " for every hole index, no line ends.
QByteArray holeList(const QVector<int>& holes)
{
    QByteArray text;
    for (const int h : holes)
        text += QByteArray::number(h) + ' ';
    return text;
}

// Writes the node count, then each node with its weight, where a missing weight becomes 0.0: nodes
// {4, 7} with weights {0.5} write 2, 4, 0.5, 7, 0.0.
void writeLoad(QIODevice* device, const QVector<int>& nodes, const QVector<double>& weights)
{
    nyBinaryIo::writeInt32(device, nodes.size());
    for (int j = 0; j < nodes.size(); ++j) {
        nyBinaryIo::writeInt32(device, nodes.at(j));
        nyBinaryIo::writeDouble(device, weights.value(j, 0.0));
    }
}

// Releases, when the object goes, the matrices of a dual or relative problem that the export
// loaded itself.
class LoadedMatrices
{
public:
    // Releases only a problem handed over by hold, so matrices that were in memory before the
    // export stay there.
    ~LoadedMatrices()
    {
        if (m_problem)
            m_problem->releaseMatrices();
    }
    void hold(nyQuadraticProblem* problem) { m_problem = problem; }
    // Releases now and forgets the problem, so the destructor does not release it a second time.
    void release()
    {
        if (m_problem)
            m_problem->releaseMatrices();
        m_problem = nullptr;
    }

private:
    nyQuadraticProblem* m_problem = nullptr;
};

} // namespace

nyClusterExport::nyClusterExport(nyNetScene& scene, QWidget* parent)
    : m_scene(scene), m_parent(parent)
{
}

QString nyClusterExport::path(const QString& name) const
{
    // The name is recorded before anything is written, so a file whose write fails is in m_written
    // too; exportModel takes it out again on FileNotWritten.
    m_lastPath = m_folder + QLatin1Char('/') + name;
    m_written.insert(name);
    return m_lastPath;
}

bool nyClusterExport::isModelExportFileName(const QString& name)
{
    static const QSet<QString> fixed = {
        QStringLiteral("constrIdxVec.bin"),  QStringLiteral("constrIdxVecD.bin"),
        QStringLiteral("constrIdxVecR.bin"), QStringLiteral("constrIdxVecForce.bin"),
        QStringLiteral("gapVecForce.bin"),   QStringLiteral("gapVec.bin"),
        QStringLiteral("cholMatr.bin"),      QStringLiteral("icholMatr.bin"),
        QStringLiteral("cholMatrD.bin"),     QStringLiteral("icholMatrD.bin"),
        QStringLiteral("cholMatrR.bin"),     QStringLiteral("icholMatrR.bin"),
        QStringLiteral("fastHoles.slv"),     QStringLiteral("drillHoles.slv"),
        QStringLiteral("selectedHoles.slv"), QStringLiteral("drillData.bin"),
        QStringLiteral("holeForce.bin"),     QStringLiteral("nodeConstraints.bin"),
    };
    // Numbered block files of any count; at least one digit must follow the underscore, so
    // rigMatrD_12.bin matches and rigMatr_.bin does not.
    static const QRegularExpression blocks(
        QStringLiteral("^(rigMatr|rigMatrD|flexD|rigMatrR)_[0-9]+\\.bin$"));
    return fixed.contains(name) || blocks.match(name).hasMatch();
}

void nyClusterExport::removeOlderExportFiles() const
{
    const QDir dir(m_folder);
    // Only the top level of the folder is scanned, hidden and system files included; names the
    // export does not produce are never touched.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!m_written.contains(name) && isModelExportFileName(name))
            QFile::remove(dir.filePath(name));
}

void nyClusterExport::error(const QString& title, const QString& text) const
{
    nyDialogs::critical(m_parent, title, text, QMessageBox::Ok);
}

void nyClusterExport::refreshGapVector()
{
    if (nyQuadraticProblemSet* set = m_scene.netProblemSet())
        set->setInitialGaps(m_netIndex);
}

nyFixtureLoad nyClusterExport::mapHolePoint(const nyHoleTerm* hole, int k) const
{
    // An index outside either of the hole's lists gives an empty load.
    if (k < 0 || k >= hole->partIndices.size() || k >= hole->posStart.size())
        return nyFixtureLoad();
    const int part = hole->partIndices.at(k);
    const nyV3d point = hole->posStart.at(k);
    // A hole carries no force of its own, so mapping it places nothing on the nodes.
    nyFixtureLoad load = m_net->fixtureLoads(hole, part, point, 1);
    // Falls back to fixtureLoadAtNode only when the first mapping gives no nodes.
    if (load.isEmpty())
        load = m_net->fixtureLoadAtNode(hole, part, point, 1);
    return load;
}

// The current net's primal, dual and relative problems, which every file needs. Without
// them nothing is written.
nyClusterExport::Result nyClusterExport::findProblems()
{
    nyQuadraticProblemSet* set = m_scene.netProblemSet();
    m_net = m_scene.m_multinet ? m_scene.m_multinet->currentNet() : nullptr;
    m_netIndex = m_net ? m_net->m_index : 0;
    m_primal = set && m_net ? set->find(m_netIndex, 0, false, 0) : nullptr;
    m_dual = set && m_net ? set->find(m_netIndex, 1, false, 0) : nullptr;
    m_relative = set && m_net ? set->find(m_netIndex, 0, false, 1) : nullptr;
    if (!m_primal || !m_dual || !m_relative) {
        error(exportTitle, QStringLiteral("The current net has no primal, dual or relative "
                                          "problem. The model is not exported"));
        return ProblemsMissing;
    }
    // m_count bounds every later read of pairs and right-hand sides, so each of those vectors must
    // hold at least that many entries; 100 primal constraints with 99 dual pairs stop the export.
    m_count = m_primal->m_constraintCount;
    const size_t c = size_t(std::max(m_count, 0));
    if (m_count < 0 || m_primal->m_pairs.size() < c || m_primal->m_rhs.size() < c ||
        m_dual->m_pairs.size() < c || m_relative->m_pairs.size() < c) {
        error(exportTitle, QStringLiteral("The dual or relative problem does not match the "
                                          "primal problem. The model is not exported"));
        return ProblemsMissing;
    }
    return Complete;
}

nyClusterExport::Result nyClusterExport::exportModel(const QString& folder, int excludedPart)
{
    // Cleared for each export, so removeOlderExportFiles compares only against this run's names.
    m_written.clear();
    const Result result = exportModelFiles(folder, excludedPart);
    // The file that failed still holds its older version, of another export: it goes too.
    if (result == FileNotWritten)
        m_written.remove(m_lastPath.mid(m_folder.size() + 1));
    // An empty set means the export stopped before its first file or on it; the folder's older
    // files are then kept.
    if (!m_written.isEmpty())
        removeOlderExportFiles();
    // The folder now mixes new files with old ones (or lacks some): the user must know.
    if (result == FileNotWritten)
        error(exportTitle, QStringLiteral("Error: file ") + m_lastPath +
                               QStringLiteral(" cannot be written. The model is exported only in "
                                              "part. Do not use this export"));
    return result;
}

nyClusterExport::Result nyClusterExport::exportModelFiles(const QString& folder, int excludedPart)
{
    // buildHoleLoads appends to these lists, so the previous export's entries are dropped first.
    m_folder = folder;
    m_excludedPart = excludedPart;
    m_holeLoads.clear();
    m_fastenerHoles.clear();
    m_drillHoles.clear();
    m_selectedHoles.clear();

    // 3. The problems, and every matrix the export needs of the primal and dual ones, before
    // any file is written.
    Result result = findProblems();
    if (result != Complete)
        return result;
    LoadedMatrices dualLoaded;
    // Dual matrices not yet in memory are loaded here and released again after the matrix files;
    // matrices already present only have their factors reloaded.
    if (m_dual->m_blocks.empty()) {
        if (!m_dual->loadMatrices()) {
            error(exportTitle, QStringLiteral("Matrices of the dual problem cannot be loaded. "
                                              "The model is not exported"));
            return ProblemsMissing;
        }
        dualLoaded.hold(m_dual);
    } else if (!m_dual->loadFactors()) {
        // A dual solution leaves the factors in its working state: the initial ones are wanted.
        error(exportTitle, QStringLiteral("Matrices of the dual problem cannot be loaded. "
                                          "The model is not exported"));
        return ProblemsMissing;
    }
    if (!m_primal->loadFactors()) {
        error(exportTitle, QStringLiteral("Factors of the primal problem cannot be loaded. "
                                          "The model is not exported"));
        return ProblemsMissing;
    }

    // 4. - 7.
    result = writeConstraintFiles();
    if (result != Complete)
        return result;
    result = writeMatrixFiles();
    // Released right after the matrix files, whether they were written or not; an earlier return
    // releases through the destructor.
    dualLoaded.release();
    if (result != Complete)
        return result;

    // 8.
    const bool installedLoads =
        nyDialogs::question(m_parent, QStringLiteral("Export"),
                            QStringLiteral("Do you want to export loads from installed "
                                           "fasteners?\r\nOtherwise, the loads will be exported "
                                           "from the fastening library."),
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;

    // 9.
    if (!writeFileAtomically(path(QStringLiteral("holeForce.bin")), QByteArray()))
        return FileNotWritten;

    // 10. - 11.
    result = buildHoleLoads(installedLoads);
    if (result != Complete)
        return result;
    return writeHoleFiles();
}

nyClusterExport::Result nyClusterExport::writeConstraintFiles()
{
    // Each index file starts with the number of int32 values that follow, twice the pair count: 3
    // constraints write 6, then six indices.
    const int c = m_count;
    if (!writeFile(path(QStringLiteral("constrIdxVec.bin")), [&](QIODevice* d) {
            nyBinaryIo::writeInt32(d, 2 * c);
            writePairs(d, m_primal->m_pairs, c);
        }))
        return FileNotWritten;
    if (!writeFile(path(QStringLiteral("constrIdxVecD.bin")), [&](QIODevice* d) {
            nyBinaryIo::writeInt32(d, 2 * c);
            writePairs(d, m_dual->m_pairs, c);
        }))
        return FileNotWritten;
    if (!writeFile(path(QStringLiteral("constrIdxVecR.bin")), [&](QIODevice* d) {
            nyBinaryIo::writeInt32(d, 2 * c);
            writePairs(d, m_relative->m_pairs, c);
        }))
        return FileNotWritten;

    // The right-hand sides follow the initial gaps as they are now, before the fastener
    // constraints take their values from them: a gap translation or a cloud run leaves the
    // last gap file's there.
    refreshGapVector();

    // The fastener constraints: the reverse pair of every fastened contact pair, over the
    // unknowns of the 2-D primal problem that every other file describes, in 3-D mode too.
    int k = 0;
    std::vector<double> values;
    std::vector<int> holeIndices;
    QVector<nyFastenerDiameterGroup> groups;
    const QVector<int> fastenerPairs = m_scene.netProblemSet()->fastenerConstraints(
        m_netIndex, fastenerOffset, k, values, holeIndices, groups, false);
    // k is kept within what the outputs can supply: a reported 5 with 8 pair indices and 5 values
    // gives 4.
    k = std::max(0, std::min({k, int(fastenerPairs.size() / 2), int(values.size())}));

    const std::vector<double>& gaps = m_primal->m_rhs;

    if (!writeFile(path(QStringLiteral("constrIdxVecForce.bin")), [&](QIODevice* d) {
            // Primal constraints come first and fastener constraints after them, so constraint c+i
            // of this file is fastener constraint i.
            nyBinaryIo::writeInt32(d, 2 * (c + k));
            writePairs(d, m_primal->m_pairs, c);
            for (int i = 0; i < 2 * k; ++i)
                nyBinaryIo::writeInt32(d, fastenerPairs.at(i));
        }))
        return FileNotWritten;
    if (!writeFile(path(QStringLiteral("gapVecForce.bin")), [&](QIODevice* d) {
            // A leading 1, then the length c + k, with gaps and fastener values in the same order
            // as the pairs of constrIdxVecForce.bin.
            nyBinaryIo::writeInt32(d, 1);
            nyBinaryIo::writeInt32(d, c + k);
            for (int i = 0; i < c; ++i)
                nyBinaryIo::writeDouble(d, gaps[size_t(i)]);
            for (int i = 0; i < k; ++i)
                nyBinaryIo::writeDouble(d, values[size_t(i)]);
        }))
        return FileNotWritten;
    if (!writeFile(path(QStringLiteral("gapVec.bin")), [&](QIODevice* d) {
            // Unlike gapVecForce.bin there is no leading 1: just the length and the c gaps.
            nyBinaryIo::writeInt32(d, c);
            for (int i = 0; i < c; ++i)
                nyBinaryIo::writeDouble(d, gaps[size_t(i)]);
        }))
        return FileNotWritten;
    return Complete;
}

nyClusterExport::Result nyClusterExport::writeMatrixFiles()
{
    // 5. The primal stiffness blocks and initial factors (loaded before any file was written).
    for (size_t i = 0; i < m_primal->m_blocks.size(); ++i)
        if (!m_primal->m_blocks[i]->save(path(QStringLiteral("rigMatr_%1.bin").arg(i))))
            return FileNotWritten;
    if (!m_primal->m_chol->savePacked(path(QStringLiteral("cholMatr.bin"))) ||
        !m_primal->m_ichol->save(path(QStringLiteral("icholMatr.bin"))))
        return FileNotWritten;

    // 6. The dual Hessian, flexibility blocks and factors.
    for (size_t i = 0; i < m_dual->m_blocks.size(); ++i)
        if (!m_dual->m_blocks[i]->save(path(QStringLiteral("rigMatrD_%1.bin").arg(i))))
            return FileNotWritten;
    for (size_t i = 0; i < m_dual->m_flexibility.size(); ++i)
        if (!m_dual->m_flexibility[i]->save(path(QStringLiteral("flexD_%1.bin").arg(i))))
            return FileNotWritten;
    if (!m_dual->m_chol->savePacked(path(QStringLiteral("cholMatrD.bin"))) ||
        !m_dual->m_ichol->save(path(QStringLiteral("icholMatrD.bin"))))
        return FileNotWritten;

    // 7. The relative problem, when its matrices exist.
    LoadedMatrices relativeLoaded;
    bool available = false;
    if (m_relative->m_blocks.empty()) {
        available = m_relative->loadMatrices();
        if (available)
            relativeLoaded.hold(m_relative);
    } else {
        available = m_relative->loadFactors();
    }
    // Only a warning: the export continues without relative files, and removeOlderExportFiles then
    // deletes any relative files an older export left, since their names were not recorded.
    if (!available) {
        nyDialogs::warning(m_parent, warningTitle,
                           QStringLiteral("Relative problem does not exist and will not be "
                                          "exported. To create relative problem check it in "
                                          "Customise-Solvers and repeat export"),
                           QMessageBox::Ok);
        return Complete;
    }
    for (size_t i = 0; i < m_relative->m_blocks.size(); ++i)
        if (!m_relative->m_blocks[i]->save(path(QStringLiteral("rigMatrR_%1.bin").arg(i))))
            return FileNotWritten;
    if (!m_relative->m_chol->savePacked(path(QStringLiteral("cholMatrR.bin"))) ||
        !m_relative->m_ichol->save(path(QStringLiteral("icholMatrR.bin"))))
        return FileNotWritten;
    return Complete;
}

nyClusterExport::Result nyClusterExport::buildHoleLoads(bool installedLoads)
{
    const QVector<nyHoleTerm*>& holes = m_scene.m_holes;
    for (int i = 0; i < holes.size(); ++i) {
        const nyHoleTerm* hole = holes.at(i);
        HoleLoad record;
        // A null hole still gets a default record, so record i belongs to hole i and
        // writeHoleForces writes matching indices.
        if (!hole) {
            m_holeLoads.append(record);
            continue;
        }
        record.point = hole->posStart.value(0, nyV3d{0.0f, 0.0f, 0.0f});
        const nyFixtureTerm* installed = hole->installedFixture;
        record.offNet = nyQuadraticProblemSet::holeOffNet(hole, m_netIndex);

        // 1. The force, ten times the fastener's normal force.
        if (installedLoads) {
            // A hole without an installed fastener keeps the force HoleLoad starts with.
            if (installed && installed->type == FIXTURE_FASTENER)
                record.force = installed->forceN * 10.0f;
        } else {
            const nyFixtureTerm* entry = m_scene.m_fixtureLibrary.find(hole->defaultFastenerName);
            // One hole whose default fastener is missing from the library stops the whole export.
            if (!entry) {
                error(exportingTitle,
                      QStringLiteral("Error: forces in some fasteners cannot be written. Check "
                                     "names in library and fasteners. Do not use this export"));
                return LibraryForceMissing;
            }
            record.force = entry->forceN * 10.0f;
        }

        // 2. The nodes of the first pierced part that take the load; a hole off this net
        // loads none of its nodes (the solve maps no fixture of it here either).
        if (record.offNet)
            record.force = 0.0f;
        const nyFixtureLoad load = record.offNet ? nyFixtureLoad() : mapHolePoint(hole, 0);
        // An on-net hole that maps to no nodes is reported and logged but still recorded, with no
        // nodes.
        if (load.isEmpty() && !record.offNet) {
            error(exportingTitle, QStringLiteral("Hole is not decomposed at nodes"));
            nyAppLog::appendLine(
                QStringLiteral("The hole #%1 is not exported to bin model").arg(i));
        }
        record.nodes = load.m_nodes;
        record.weights = load.m_weights;

        // 3. Prolongation: each stacked node's counterpart on the last pierced part takes the
        // opposite share.
        const int lastPart = hole->partIndices.isEmpty() ? -1 : hole->partIndices.last();
        QSet<int> stacks;
        // Counts only the first part's nodes, because counterparts are appended to the same list
        // inside the loop.
        const int firstPartNodes = record.nodes.size();
        for (int j = 0; j < firstPartNodes; ++j) {
            // A node outside any complex node of this net gets no counterpart, so the list can end
            // with fewer counterparts than first-part nodes.
            const int c = m_scene.complexNodeIndexOfNode(record.nodes.at(j), m_netIndex);
            if (c < 0 || c >= m_scene.m_complexNodes.size())
                continue;
            // Two first-part nodes in one stack stop the export.
            if (stacks.contains(c)) {
                error(exportTitle, QStringLiteral("Hole contains the same node indices"));
                return SameComplexNode;
            }
            stacks.insert(c);
            record.complexPositions.append(m_net->complexNodes().indexOf(c));
            const nyComplexNode& stack = m_scene.m_complexNodes.at(c);
            // First-part nodes {10, 11} with weights {0.6, 0.4} become nodes {10, 11, a, b} with
            // weights {0.6, 0.4, -0.6, -0.4}, where a and b are the two stacks' nodes on the last
            // part.
            const int counterpart = stack.nodeAt(stack.m_parts.indexOf(lastPart));
            if (counterpart < 0) {
                error(exportTitle, QStringLiteral("Hole couldn't be prolonged for the last part"));
                return NotProlonged;
            }
            record.nodes.append(counterpart);
            record.weights.append(-record.weights.value(j, 0.0));
        }
        m_holeLoads.append(record);

        // A hole is listed by the type of its installed fixture and, separately, by its selection,
        // so it can appear in two lists.
        if (installed && installed->type == FIXTURE_FASTENER)
            m_fastenerHoles.append(i);
        if (installed && installed->type == FIXTURE_DRILL)
            m_drillHoles.append(i);
        if (hole->selected)
            m_selectedHoles.append(i);
    }
    return Complete;
}

nyClusterExport::Result nyClusterExport::writeHoleFiles()
{
    // Stops at the first failure; path() ran for that file before its write, so m_lastPath names
    // it for exportModel.
    if (!writeFileAtomically(path(QStringLiteral("fastHoles.slv")), holeList(m_fastenerHoles)) ||
        !writeFileAtomically(path(QStringLiteral("drillHoles.slv")), holeList(m_drillHoles)) ||
        !writeFileAtomically(path(QStringLiteral("selectedHoles.slv")),
                             holeList(m_selectedHoles)) ||
        !writeDrillData() || !writeHoleForces() || !writeNodeConstraints())
        return FileNotWritten;
    return Complete;
}

bool nyClusterExport::writeDrillData()
{
    return writeFile(path(QStringLiteral("drillData.bin")), [&](QIODevice* d) {
        // Count of drill holes, then each hole's index; a fixture that is not a nyDrillTerm leaves
        // only the index.
        nyBinaryIo::writeInt32(d, m_drillHoles.size());
        for (const int h : m_drillHoles) {
            const nyHoleTerm* hole = m_scene.m_holes.at(h);
            const auto* drill = dynamic_cast<const nyDrillTerm*>(hole->installedFixture);
            nyBinaryIo::writeInt32(d, h);
            if (!drill)
                continue;
            // One record per loaded part; their number is not written.
            int records = 0;
            for (int p = 0; p < drill->partIndices.size(); ++p) {
                // Ten times the part force, in absolute value; values not above noDrillForce, NaN
                // included, are skipped, e.g. 5e-7 gives 5e-6 and writes nothing.
                const double force = std::fabs(double(drill->partForces.value(p, 0.0f)) * 10.0);
                if (!(force > noDrillForce))
                    continue;
                // Part p of the drill is mapped through entry p of the hole's pierced-part and
                // position lists.
                const nyFixtureLoad load = mapHolePoint(hole, p);
                nyBinaryIo::writeFloat(d, float(force));
                writeLoad(d, load.m_nodes, load.m_weights);
                if (load.isEmpty())
                    error(exportTitle, QStringLiteral("Drill is not decomposed at nodes"));
                ++records;
            }
            if (records > 1)
                error(exportTitle, QStringLiteral("Drill is applied to two or more parts"));
        }
    });
}

bool nyClusterExport::writeHoleForces()
{
    return writeFile(path(QStringLiteral("holeForce.bin")), [&](QIODevice* d) {
        // Per record: index, start point, force, load, then the complex positions without their
        // count; an off-net record writes zero force, an empty load and no positions.
        nyBinaryIo::writeInt32(d, m_holeLoads.size());
        for (int i = 0; i < m_holeLoads.size(); ++i) {
            const HoleLoad& record = m_holeLoads.at(i);
            nyBinaryIo::writeInt32(d, i);
            nyBinaryIo::writeV3d(d, record.point);
            nyBinaryIo::writeFloat(d, record.force);
            writeLoad(d, record.nodes, record.weights);
            for (const int position : record.complexPositions)
                nyBinaryIo::writeInt32(d, position);
            if (record.offNet)
                continue;
            if (record.nodes.isEmpty())
                error(exportTitle, QStringLiteral("Hole is not decomposed at nodes"));
            else if (record.complexPositions.isEmpty())
                error(exportTitle, QStringLiteral("Hole is not prolonged to the last part"));
        }
    });
}

bool nyClusterExport::writeNodeConstraints()
{
    // Maps each node to its unknown in the 2-D primal problem; a node outside the list maps to -1.
    const std::vector<int> unknowns = m_scene.netProblemSet()->nodeUnknowns(m_netIndex, false);
    auto unknown = [&](int node) {
        return node >= 0 && size_t(node) < unknowns.size() ? unknowns[size_t(node)] : -1;
    };
    // A further net lists copies of the base net's stacks first; its problem holds no
    // constraints for them by design, so their empty records are no error.
    const nyCalcNet* base = m_scene.m_multinet ? m_scene.m_multinet->m_baseNet : nullptr;
    // With no base net, or when the base net is the current one, this is 0 and every empty record
    // is reported.
    const int baseCopies = base && base != m_net ? base->complexNodeCount() : 0;
    return writeFile(path(QStringLiteral("nodeConstraints.bin")), [&](QIODevice* d) {
        // The record count comes first, so the records are gathered before.
        QByteArray records;
        QBuffer buffer(&records);
        buffer.open(QIODevice::WriteOnly);
        int count = 0;
        // Skipped stacks write nothing, so the written positions can have gaps.
        for (int position = 0; position < m_net->complexNodeCount(); ++position) {
            const int c = m_net->complexNodeIndex(position);
            if (c < 0 || c >= m_scene.m_complexNodes.size())
                continue;
            const nyComplexNode& stack = m_scene.m_complexNodes.at(c);
            if (m_excludedPart >= 0 && stack.m_parts.contains(m_excludedPart))
                continue;
            QVector<int> constraints;
            // Each neighbouring pair of nodes in the stack, in list order, may give one
            // constraint; a pair where neither node is an unknown is not looked up.
            for (int j = 0; j + 1 < stack.m_nodes.size(); ++j) {
                const int a = unknown(stack.m_nodes.at(j));
                const int b = unknown(stack.m_nodes.at(j + 1));
                const int k = a < 0 && b < 0 ? -1 : m_primal->constraintIndex(a, b);
                if (k >= 0)
                    constraints.append(k);
            }
            nyBinaryIo::writeInt32(&buffer, position);
            nyBinaryIo::writeInt32(&buffer, constraints.size());
            for (const int k : constraints)
                nyBinaryIo::writeInt32(&buffer, k);
            ++count;
            if (constraints.isEmpty() && position >= baseCopies)
                error(exportTitle, QStringLiteral("Complex node has no QP constraints"));
        }
        buffer.close();
        // count matches the records in the buffer, including those with no constraints.
        nyBinaryIo::writeInt32(d, count);
        d->write(records);
    });
}

nyClusterExport::Result nyClusterExport::translateGaps(const QString& folder)
{
    // Set so that path() builds names under this folder.
    m_folder = folder;
    // 2.
    QDir dir(folder);
    nyRunFiles::makePath(dir.filePath(QStringLiteral("translate")));
    // 3.
    const QStringList files = gapBinFiles(folder);
    if (files.isEmpty()) {
        nyDialogs::critical(m_parent, QStringLiteral("Error"),
                            QStringLiteral("Can't read gaps from this folder"), QMessageBox::Ok);
        return NoGapFiles;
    }
    nyQuadraticProblemSet* set = m_scene.netProblemSet();
    m_net = m_scene.m_multinet ? m_scene.m_multinet->currentNet() : nullptr;
    m_netIndex = m_net ? m_net->m_index : 0;
    m_primal = set && m_net ? set->find(m_netIndex, 0, false, 0) : nullptr;
    if (!m_primal) {
        error(QStringLiteral("Error"),
              QStringLiteral("The current net has no primal problem. Gaps are not translated"));
        return ProblemsMissing;
    }
    const int c = m_primal->m_constraintCount;

    // 4.
    nyAtomicFile out(path(QStringLiteral("translate/gaps_%1.bin").arg(files.size())));
    auto notWritten = [this]() {
        error(QStringLiteral("Error"), QStringLiteral("Error: file ") + m_lastPath +
                                           QStringLiteral(" cannot be written. Gaps are not "
                                                          "translated"));
        return FileNotWritten;
    };
    if (!out.open())
        return notWritten();
    nyBinaryIo::writeInt32(&out, files.size());
    nyBinaryIo::writeInt32(&out, c);

    // 5. One block per gap file. A file that cannot be read (its box shown) ends the
    // translation without a file: one whose header counts more blocks than it holds would be
    // read as a complete set.
    for (const QString& name : files) {
        if (!m_scene.loadInitialGapFromBin(dir.filePath(name), true))
            return GapFileUnreadable;
        // Each file's gaps become the scene's initial gaps and reach the problems before
        // m_primal->m_rhs is read; after the loop the scene keeps the last file's gaps.
        refreshGapVector();
        for (int i = 0; i < c; ++i)
            nyBinaryIo::writeDouble(&out, m_primal->m_rhs.at(size_t(i)));
    }
    // 6.
    if (!out.commit())
        return notWritten();
    return Complete;
}
