#include "nets/nyNetProblemsLoad.h"

#include "core/nyAppLog.h"
#include "core/nyErrorTexts.h"
#include "nets/nyCalcNet.h"
#include "nets/nyComplianceMatrices.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"
#include "nets/nyQuadraticProblemSet.h"
#include "solvers/nyQuadraticProblem.h"
#include "solvers/nyQuadraticProblemFreePart.h"

#include <algorithm>

void setUpFreePartProblem(nyQuadraticProblemFreePart& problem, const std::vector<int>& marks,
                          const nyCalcNet& net, const nyFreePartModel* model)
{
    problem.m_freeBlock = -1;
    problem.m_rigidBlock = -1;
    for (int k = 0; k < int(marks.size()); ++k) {
        if (marks[size_t(k)] == stiffnessMarkFree)
            problem.m_freeBlock = k;
        else if (marks[size_t(k)] == stiffnessMarkRigid)
            problem.m_rigidBlock = k;
    }
    problem.m_reducedCapacity = problem.m_size;
    problem.m_reducedSize = problem.m_size;

    // Block k holds the unknowns s_k .. s_k + n_k - 1, s_k the sizes of the blocks before it.
    problem.m_blockNodeOrder.assign(problem.m_blockSizes.size(), std::vector<int>());
    int start = 0;
    for (size_t k = 0; k < problem.m_blockSizes.size(); ++k) {
        const int n = problem.m_blockSizes[k];
        std::vector<int>& order = problem.m_blockNodeOrder[k];
        order.resize(size_t(std::max(0, n)));
        int* entries = order.data();
#pragma omp parallel for schedule(static)
        for (int l = 0; l < n; ++l)
            entries[l] = start + l;
        start += n;
    }

    const QVector<qint32> computed = net.computedNodeIndices(false);
    problem.setComputedNodes(std::vector<int>(computed.begin(), computed.end()));
    problem.setModel(model);
}

namespace {

// Reads the net's stiffness list into the primal problem of the list's 3-D flag; a free-part
// problem also gets its block marks, node orders and computed nodes.
int readRigidity(nyQuadraticProblem* problem, const nyCalcNet& net, int first, int count,
                 const QStringList& files, const nyFreePartModel* freePartModel)
{
    std::vector<int> marks;
    const int result = readNetRigidityMatrices(problem, net, first, first + count, files, marks);
    auto* freePart = dynamic_cast<nyQuadraticProblemFreePart*>(problem);
    // Only once every block is in place: the node orders follow the block sizes.
    if (freePart && marks.size() == freePart->m_blockSizes.size())
        setUpFreePartProblem(*freePart, marks, net, freePartModel);
    return result;
}

// The dual and relative problems of the net's primal problem of that 3-D flag.
void addDualAndRelative(nyQuadraticProblemSet& set, int netIndex, int first,
                        const nyNetProblemSettings& settings, bool threeD)
{
    nyQuadraticProblem* primal = set.find(netIndex, 0, threeD, 0);
    if (!primal)
        return;
    bool ok = false;
    QStringList unread;
    const std::vector<nyDenseMatrix*> flexibility =
        netFlexibilityMatrices(*primal, first, settings.netFlexFiles, ok, &unread);
    // The listed files hold the blocks of the 2-D problem; the 3-D one takes them only where
    // they fit and is not told about.
    if (!threeD && settings.unreadFile)
        for (const QString& file : qAsConst(unread))
            settings.unreadFile(file, QStringLiteral("the flexibility is computed from the "
                                                     "stiffness"));
    if (!ok)
        return; // logged; later lookups find no dual or relative problem of the net
    nyAppLog::appendLine(threeD ? "Start creating dual 3D problem data"
                                : "Start creating dual problem data");
    set.addDualProblem(netIndex, flexibility, threeD);
    nyAppLog::appendLine(threeD ? "Finish creating dual 3D problem data"
                                : "Finish creating dual problem data");
    set.addRelativeProblem(netIndex, threeD);
}

// The stamp of the files the caches of a net's problem of one 3-D flag are built from: its
// stiffness files and its listed flexibility files.
QByteArray netSourceStamp(const QStringList& stiffness, const QStringList& flexibility, int first,
                          int count)
{
    QStringList files = stiffness.mid(first, count);
    if (!flexibility.isEmpty())
        files += flexibility.mid(first, count);
    return sourceFilesStamp(files);
}

// Reads the net's stiffness list of one 3-D flag into the problem, after removing caches that
// were built from other versions of its files; stamps the caches once they fit the files.
int readRigidityWithCaches(nyQuadraticProblem* problem, const nyCalcNet& net, int first, int count,
                           const QStringList& files, const QStringList& flexFiles, bool threeD,
                           const nyFreePartModel* freePartModel)
{
    const QByteArray stamp = netSourceStamp(files, flexFiles, first, count);
    discardStaleCaches(net.m_index, threeD, count, stamp);
    const int result = readRigidity(problem, net, first, count, files, freePartModel);
    if (result == 0)
        writeCacheStamp(net.m_index, threeD, stamp);
    return result;
}

// Logs why the problems of a net could not be built (the failing file is currentFileName)
// and gives the load's failure code.
int netProblemFailed(int netIndex, int code)
{
    nyAppLog::appendLine(
        QString("The contact problem of net %1 is not built (error %2). ").arg(netIndex).arg(code) +
        fileErrorMessage(netProblemsFailed) + "\r\n");
    return netProblemsFailed;
}

} // namespace

int createNetProblems(nyNetModel& model, nyQuadraticProblemSet& set,
                      const nyNetProblemSettings& settings)
{
    const bool threeDLoad = !settings.rigidity3dFiles.isEmpty();
    int first = 0;
    for (int i = 0; i < settings.netCount; ++i) {
        if (!settings.absoluteDisplacement) {
            nyAppLog::appendLine("Relative displacements (DispCalc) build no contact problems\r\n");
            return netProblemsFailed;
        }
        nyCalcNet* net = model.m_multinet ? model.m_multinet->net(i) : nullptr;
        const int count = settings.netMatrixCounts.value(i, 0);
        if (!net)
            return netProblemsFailed;

        QString gravityFile;
        if (!settings.gravityMatrixFiles.isEmpty() &&
            net->readGravityMatrices(first, first + count, settings.gravityMatrixFiles,
                                     &gravityFile) != 0) {
            nyAppLog::appendLine("Error while reading gravity matrices    netInd = " +
                                 QString::number(net->m_index) + ", i = " + QString::number(i) +
                                 "\r\n");
            if (settings.unreadFile && !gravityFile.isEmpty())
                settings.unreadFile(gravityFile,
                                    QStringLiteral("the gravity forces of net %1 come only from "
                                                   "the gravity matrices before it")
                                        .arg(i));
        }
        // The net's load while the current stage names no gravity load file for it.
        net->m_projectGravityForces = settings.gravityMatrixFiles.isEmpty()
                                          ? QVector<nyGravityPartForces>()
                                          : net->m_gravityForces;

        nyQuadraticProblem* primal =
            settings.freePart != -1 ? set.addFreePartProblem(i) : set.addBaseProblem(i, false);
        int result = readRigidityWithCaches(primal, *net, first, count, settings.rigidityFiles,
                                            settings.netFlexFiles, false, settings.freePartModel);
        if (result != 0)
            return netProblemFailed(i, result);
        // The factors were just read or built: the first solve need not read them again.
        model.m_multinet->keepInitialFactors(*primal);
        if (threeDLoad) {
            nyQuadraticProblem* primal3d = set.addBaseProblem(i, true);
            result = readRigidityWithCaches(primal3d, *net, first, count, settings.rigidity3dFiles,
                                            settings.netFlexFiles, true, settings.freePartModel);
            if (result != 0)
                return netProblemFailed(i, result);
            model.m_multinet->keepInitialFactors(*primal3d);
        }

        set.buildContactConstraints(i);
        if (threeDLoad)
            set.buildContactConstraints3d(i);

        if (settings.freePart == -1) {
            addDualAndRelative(set, i, first, settings, false);
            if (threeDLoad)
                addDualAndRelative(set, i, first, settings, true);
        }
        first += count;
    }
    return 0;
}
