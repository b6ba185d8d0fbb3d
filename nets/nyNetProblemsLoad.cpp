#include "nets/nyNetProblemsLoad.h"

#include "core/nyAppLog.h"
#include "nets/nyCalcNet.h"
#include "nets/nyComplianceMatrices.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"
#include "nets/nyQuadraticProblemSet.h"
#include "solvers/nyQuadraticProblem.h"

namespace {

// Reads the net's stiffness list into the primal problem of the list's 3-D flag.
int readRigidity(nyQuadraticProblem* problem, const nyCalcNet& net, int first, int count,
                 const QStringList& files)
{
    std::vector<int> marks; // the free-part problem's block marks; not used by plain problems
    return readNetRigidityMatrices(problem, net, first, first + count, files, marks);
}

// The dual and relative problems of the net's primal problem of that 3-D flag.
void addDualAndRelative(nyQuadraticProblemSet& set, int netIndex, int first,
                        const QStringList& flexFiles, bool threeD)
{
    nyQuadraticProblem* primal = set.find(netIndex, 0, threeD, 0);
    if (!primal)
        return;
    bool ok = false;
    const std::vector<nyDenseMatrix*> flexibility =
        netFlexibilityMatrices(*primal, first, flexFiles, ok);
    if (!ok)
        return; // logged; later lookups find no dual or relative problem of the net
    nyAppLog::appendLine(threeD ? "Start creating dual 3D problem data"
                                : "Start creating dual problem data");
    set.addDualProblem(netIndex, flexibility, threeD);
    nyAppLog::appendLine(threeD ? "Finish creating dual 3D problem data"
                                : "Finish creating dual problem data");
    set.addRelativeProblem(netIndex, threeD);
}

} // namespace

int createNetProblems(nyNetModel& model, nyQuadraticProblemSet& set,
                      const nyNetProblemSettings& settings)
{
    const bool threeDLoad = !settings.rigidity3dFiles.isEmpty();
    int first = 0;
    for (int i = 0; i < settings.netCount; ++i) {
        if (!settings.absoluteDisplacement)
            return netProblemsFailed;
        nyCalcNet* net = model.m_multinet ? model.m_multinet->net(i) : nullptr;
        const int count = settings.netMatrixCounts.value(i, 0);
        if (!net)
            return netProblemsFailed;

        if (!settings.gravityMatrixFiles.isEmpty() &&
            net->readGravityMatrices(first, first + count, settings.gravityMatrixFiles) != 0)
            nyAppLog::appendLine("Error while reading gravity matrices    netInd = " +
                                 QString::number(net->m_index) + ", i = " + QString::number(i) +
                                 "\r\n");

        nyQuadraticProblem* primal =
            settings.freePart != -1 ? set.addFreePartProblem(i) : set.addBaseProblem(i, false);
        if (readRigidity(primal, *net, first, count, settings.rigidityFiles) != 0)
            return netProblemsFailed;
        if (threeDLoad) {
            nyQuadraticProblem* primal3d = set.addBaseProblem(i, true);
            if (readRigidity(primal3d, *net, first, count, settings.rigidity3dFiles) != 0)
                return netProblemsFailed;
        }

        set.buildContactConstraints(i);
        if (threeDLoad)
            set.buildContactConstraints3d(i);

        if (settings.freePart == -1) {
            addDualAndRelative(set, i, first, settings.netFlexFiles, false);
            if (threeDLoad)
                addDualAndRelative(set, i, first, settings.netFlexFiles, true);
        }
        first += count;
    }
    return 0;
}
