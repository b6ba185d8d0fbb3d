// Loading the contact model of an opened project: nets, initial gaps, stacks, part-mesh maps,
// holes on the nets, links, problems, monitor points and the stencil, in that order.

#include "scene/nyNetScene.h"

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyErrorTexts.h"
#include "gaps/nyGapStencil.h"
#include "gaps/nyStencilFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyComplianceMatrices.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetProblemsLoad.h"
#include "scene/nyGlStl.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

// Results of the load.
constexpr int contactModelNetFailed = 10;
constexpr int contactModelGapFailed = 16;

void reportLoadingProgress(int phase, int value)
{
    nyAppServices::instance().loadingProgress(phase, value);
}

} // namespace

int compareNetNodesByPart(const nyNetNode& a, const nyNetNode& b)
{
    if (a.m_part < b.m_part)
        return -1;
    return a.m_part > b.m_part ? 1 : 0;
}

int nyNetScene::loadContactModel()
{
    // 1. A fresh multinet.
    delete m_multinet;
    m_multinet = new nyMultinet(this);

    // 2. The coordinate grid; a grid the project names but that cannot be read is named to the
    // user and the project opens without it (a project without a grid names only its folder).
    if (readCoordinateGrid(m_project.coordinateGrid) != 0) {
        setLastFailedFileName(m_project.coordinateGrid);
        if (!QFileInfo(m_project.coordinateGrid).fileName().isEmpty())
            noteUnreadFile(m_project.coordinateGrid,
                           QStringLiteral("the coordinate grid is not shown"), false);
    }

    // 3. The nets with their initial gaps.
    const int netCount = m_project.netCount;
    for (int i = 0; i < netCount; ++i) {
        auto net = std::make_unique<nyCalcNet>();
        net->m_index = i;
        net->m_scene = this;
        net->m_active = i == 0;
        // A net that fails is still handed to the multinet: complex nodes made before the
        // failure point to it, and the caller discards the whole model.
        const auto adopt = [this, i](std::unique_ptr<nyCalcNet> n) {
            if (i == 0)
                m_multinet->m_baseNet = n.release();
            else
                m_multinet->appendNet(n.release());
        };
        const QString structureFile = m_project.calcNetStructures.value(i);
        const QString gapFile = m_project.initialGaps.value(i);

        if (net->readStructure(structureFile, netCount) != 0) {
            setLastFailedFileName(structureFile);
            adopt(std::move(net));
            return contactModelNetFailed;
        }
        if (i > 0)
            net->copyBaseNetComplexNodes();
        nyAppLog::appendLine("Calculation net is created");

        if (net->readInitialGap(gapFile, reportLoadingProgress) != 0) {
            setLastFailedFileName(gapFile);
            adopt(std::move(net));
            return contactModelGapFailed;
        }
        nyAppLog::appendLine("Initial gap is set");

        if (!checkMissingStackNodes()) {
            setLastFailedFileName(structureFile);
            adopt(std::move(net));
            return contactModelNetFailed;
        }
        sortComplexNodeStacks();
        nyCalcNet* loaded = net.get();
        adopt(std::move(net));
        // The maps are appended in part order: map j belongs to part j.
        for (int j = 0; j < netPartCount(); ++j)
            loaded->mapPartMesh(m_partMeshes[j], j);
    }

    // 4. The further nets in load order.
    m_multinet->resetOrder();

    // 5 - 7. The holes on the base net, their normals and stacks.
    const int deleted = attachHolesToBaseNet();
    if (deleted > 0)
        nyDialogs::information(nyAppServices::instance().mainWindow(), "information",
                               QString::number(deleted) +
                                   " holes are incorrect and deleted from the model. See details "
                                   "in log.",
                               QMessageBox::Ok);
    orientHoles();
    if (holesNeedStackCompletion()) {
        extendHolesThroughStack();
        sortHolePartLists();
    }
    nyAppLog::appendLine("Holes are determined");

    // 8, 9. The fastener-hole links and the complex node of every hole in every net.
    buildFastenerHoleLinks();
    assignHoleComplexNodes();

    // 10, 11. The contact problems; their failure does not stop the load, but is logged (the
    // lines before say which file failed) and Calculate refuses the nets without a problem.
    if (createNetProblems() == 0) {
        nyAppLog::appendLine("Rigidity matrices are uploaded");
    } else {
        nyAppLog::appendLine("Rigidity matrices are not uploaded: the nets without a contact "
                             "problem cannot be calculated");
        // The stiffness reader names the file it could not read.
        if (m_project.absoluteDisplacement) {
            const QString why = stiffnessRefusal();
            noteUnreadFile(currentFileName,
                           (why.isEmpty() ? QString() : why + QStringLiteral("; ")) +
                               QStringLiteral("the nets from this one on have no contact "
                                              "problem and cannot be calculated"),
                           false);
        }
    }

    // 12, 13. The link file and the monitor points of the base net; neither stops the load.
    if (!m_project.fastenerHoleLinks.isEmpty() &&
        loadFastenerHoleLinks(m_project.fastenerHoleLinks) != 0)
        noteUnreadFile(m_project.fastenerHoleLinks,
                       QStringLiteral("the hole diameters whose links were not read keep their "
                                      "default fasteners"),
                       true);
    if (loadMonitorPoints(0) != 0)
        noteUnreadFile(currentFileName,
                       QStringLiteral("the monitor points of this file and the later ones are "
                                      "not shown"),
                       false);

    // 14, 15. The initial-gap stencil.
    if (!m_project.initGapStencil.isEmpty()) {
        const nyStgInterpolationSettings settings = interpolationSettings();
        const int read = loadInitGapStencil(
            m_project.initGapStencil,
            [this](nyGapStencil* stencil) {
                addStencil(stencil);
                addStencilFlag();
            },
            &settings);
        // A stencil file that is missing or damaged (or holds a gap that is not a finite number)
        // adds nothing; the user is told, and the next save, which rewrites the file from the
        // stencils held, keeps it aside first.
        if (read != nyStencilFileLoaded)
            noteUnreadFile(m_project.initGapStencil,
                           QStringLiteral("the project has no initial-gap stencils"), true);
    }
    nyAppLog::appendLine("Initial gap stencil is uploaded");
    return 0;
}

int nyNetScene::createNetProblems()
{
    nyNetProblemSettings settings;
    settings.absoluteDisplacement = m_project.absoluteDisplacement;
    settings.netCount = m_project.netCount;
    settings.netMatrixCounts = m_matrixCounts;
    settings.rigidityFiles = m_project.rigidityMatrices;
    settings.rigidity3dFiles = m_project.rigidityMatrices3D;
    settings.netFlexFiles = m_project.netFlexMatrices;
    settings.gravityMatrixFiles = m_project.gravityMatrices;
    settings.freePart = m_freePart;
    settings.freePartModel = &m_freePartModel;
    settings.unreadFile = [this](const QString& file, const QString& instead) {
        noteUnreadFile(file, instead, false);
    };
    return ::createNetProblems(*this, *m_problemSet, settings);
}

bool nyNetScene::checkMissingStackNodes() const
{
    for (int c = 0; c < m_complexNodes.size(); ++c) {
        const nyComplexNode& stack = m_complexNodes.at(c);
        for (int k = 0; k < stack.m_nodes.size(); ++k) {
            if (stack.m_nodes[k] >= 0)
                continue;
            // A part position missing from the part list names no fixed part either.
            if (k >= stack.m_parts.size() || !m_fixedParts.contains(stack.m_parts[k]))
                return false;
        }
    }
    return true;
}

void nyNetScene::sortComplexNodeStacks()
{
    for (int c = 0; c < m_complexNodes.size(); ++c) {
        nyComplexNode stack = m_complexNodes.at(c);
        const nySceneGroup* subArea = nullptr;
        for (const nySceneGroup* g : m_groups)
            if (g->m_kind == GROUP_SUBAREA && g->m_indexInKind == stack.m_subAreaId) {
                subArea = g;
                break;
            }
        if (!subArea || stack.m_nodes.size() != subArea->m_members.size())
            continue;

        // Copies of the stacked nodes; a missing node keeps the part of its position.
        QVector<nyNetNode> nodes;
        for (int k = 0; k < stack.m_nodes.size(); ++k) {
            const int n = stack.m_nodes[k];
            if (n >= 0 && n < m_netNodes.size()) {
                nodes.append(m_netNodes.at(n));
            } else {
                nyNetNode missing;
                missing.m_part = stack.m_parts.value(k, -1);
                nodes.append(missing);
            }
        }
        bool ordered = true;
        for (int k = 0; k + 1 < nodes.size(); ++k)
            if (compareNetNodesByPart(nodes[k], nodes[k + 1]) > 0)
                ordered = false;
        if (ordered)
            continue;

        std::stable_sort(nodes.begin(), nodes.end(), [](const nyNetNode& a, const nyNetNode& b) {
            return compareNetNodesByPart(a, b) < 0;
        });
        stack.m_parts.resize(nodes.size());
        for (int k = 0; k < nodes.size(); ++k) {
            // A missing node (id -1) stays missing.
            stack.m_nodes[k] = nodes[k].m_id < 0 ? -1 : findNetNode(nodes[k].m_part, nodes[k].m_id);
            stack.m_parts[k] = nodes[k].m_part;
        }
        stack.sortPairsByNodeOrder();
        setComplexNode(c, stack);
    }
}

void nyNetScene::remapPartMeshes()
{
    if (!m_multinet)
        return;
    QVector<nyCalcNet*> nets;
    if (m_multinet->m_baseNet)
        nets << m_multinet->m_baseNet;
    nets << m_multinet->m_nets;
    for (nyCalcNet* net : nets) {
        if (!net)
            continue;
        net->m_partMeshMaps.clear();
        for (int j = 0; j < netPartCount(); ++j)
            net->mapPartMesh(m_partMeshes[j], j);
    }
}
