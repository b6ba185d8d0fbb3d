#include "core/nyAppLog.h"
#include "core/nyErrorTexts.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMonitorPointBase.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestGroups.h"
#include "nyTestProject.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "solvers/nyDenseMatrix.h"
#include "solvers/nyQuadraticProblemFreePart.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Reads the generated project file, the part meshes and the fastening map into the model,
// as opening the project does before it loads the contact model.
void configureScene(nyNetScene& scene, const nyTestProject& project,
                    const nyTestProjectLayout& layout)
{
    ASSERT_EQ(scene.readProjectFile(project.projectFile), 0);
    const nyProjectDescription& d = scene.m_project;
    ASSERT_EQ(d.partCount, layout.partCount);
    for (int p = 0; p < d.partCount; ++p) {
        scene.m_partMeshes[p] = new nyGlStl;
        ASSERT_TRUE(scene.m_partMeshes[p]->load(d.partFiles[p]));
    }
    ASSERT_EQ(scene.loadFasteningMap(d.fasteningMap, d.partCount, d.subAreaCount), 0);
    scene.m_threeD = layout.threeD;
}

// A data folder with the solver caches and the application log, and a project model.
class ContactModelTest : public ::testing::Test
{
protected:
    ContactModelTest() : m_previousLog(nyAppLog::fileName())
    {
        m_services.m_dataPath = m_dir.path();
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    ~ContactModelTest() override { nyAppLog::setFileName(m_previousLog); }

    // The log lines, without their line ends.
    QStringList logLines() const
    {
        return QString::fromLatin1(m_dir.read("app.log")).split("\r\n", Qt::SkipEmptyParts);
    }
    // The log lines that the load itself writes, in order, joined by "|".
    QString loadSteps() const
    {
        static const QStringList steps = {"Calculation net is created", "Initial gap is set",
                                          "Holes are determined", "Rigidity matrices are uploaded",
                                          "Initial gap stencil is uploaded"};
        QStringList out;
        for (const QString& line : logLines())
            if (steps.contains(line))
                out << line;
        return out.join("|");
    }
    // Writes the project and fills the scene from it.
    nyTestProject prepare(const nyTestProjectLayout& layout)
    {
        const nyTestProject project = writeTestProject(m_dir.file("project"), layout);
        EXPECT_FALSE(project.projectFile.isEmpty());
        configureScene(m_scene, project, layout);
        return project;
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    QString m_previousLog;
    nyNetScene m_scene{nullptr};
};

} // namespace

TEST(CompareNetNodesByPart, OrdersByPartIndex)
{
    nyNetNode a, b;
    struct Case
    {
        int partA, partB, result;
    };
    for (const Case& c : {Case{0, 1, -1}, Case{2, 1, 1}, Case{1, 1, 0}, Case{-1, 0, -1}}) {
        a.m_part = c.partA;
        b.m_part = c.partB;
        EXPECT_EQ(compareNetNodesByPart(a, b), c.result) << c.partA << " " << c.partB;
    }
}

TEST(ContactModelStacks, MissingNodesMustBelongToFixedParts)
{
    nyNetScene scene(nullptr);
    EXPECT_TRUE(scene.checkMissingStackNodes()); // no complex nodes

    nyComplexNode c;
    c.m_nodes = {-1, 0, -1};
    c.m_parts = {0, 1, 2};
    scene.m_complexNodes.append(c);
    scene.m_fixedParts = {0, 2};
    EXPECT_TRUE(scene.checkMissingStackNodes());
    scene.m_fixedParts = {0};
    EXPECT_FALSE(scene.checkMissingStackNodes());
    // A missing node without a part position names no fixed part.
    c.m_nodes = {0, -1};
    c.m_parts = {1};
    scene.setComplexNode(0, c);
    scene.m_fixedParts = {0, 1, 2};
    EXPECT_FALSE(scene.checkMissingStackNodes());
}

TEST(ContactModelStacks, SortsFullStacksIntoPartOrder)
{
    nyNetScene scene(nullptr);
    // Sub-area 3 of three parts, sub-area 5 of two.
    scene.m_groups << nyMakeTestGroup("A", GROUP_PART, 0) << nyMakeTestGroup("B", GROUP_PART, 1)
                   << nyMakeTestGroup("C", GROUP_PART, 2)
                   << nyMakeTestGroup("Three", GROUP_SUBAREA, 3, {0, 1, 2})
                   << nyMakeTestGroup("Two", GROUP_SUBAREA, 5, {0, 1});
    // Node i is part i % 3 with id 10 + i.
    for (int i = 0; i < 6; ++i) {
        nyNetNode n;
        n.m_part = i % 3;
        n.m_id = 10 + i;
        scene.m_netNodes.append(n);
    }
    const auto stack = [&scene](int subArea, const QVector<qint32>& nodes,
                                const QVector<nyNodePairGap>& pairs) {
        nyComplexNode c;
        c.m_subAreaId = subArea;
        c.m_nodes = nodes;
        for (qint32 n : nodes)
            c.m_parts << scene.m_netNodes.at(n).m_part;
        c.m_pairs = pairs;
        return scene.m_complexNodes.append(c);
    };
    // Parts 2, 0, 1 (nodes 2, 0, 1); the pairs join 0-1 and 1-2.
    const nyNodePairGap p01{0, 1, -1.0f, 0.1f}, p12{1, 2, -1.0f, 0.2f};
    const int outOfOrder = stack(3, {2, 0, 1}, {p12, p01});
    // Two nodes in the three-part sub-area keep their order.
    const int partial = stack(3, {4, 3}, {nyNodePairGap{4, 3, -1.0f, 0.3f}});
    // A sub-area without a group, and a stack already in order.
    const int noGroup = stack(7, {5, 3}, {nyNodePairGap{5, 3, -1.0f, 0.4f}});
    const int inOrder = stack(5, {3, 4}, {nyNodePairGap{3, 4, -1.0f, 0.5f}});

    scene.sortComplexNodeStacks();

    const nyComplexNode sorted = scene.complexNode(outOfOrder);
    EXPECT_EQ(sorted.m_nodes, (QVector<qint32>{0, 1, 2}));
    EXPECT_EQ(sorted.m_parts, (QVector<qint32>{0, 1, 2}));
    ASSERT_EQ(sorted.m_pairs.size(), 2);
    EXPECT_EQ(sorted.m_pairs[0], p01);
    EXPECT_EQ(sorted.m_pairs[1], p12);
    EXPECT_EQ(scene.complexNode(partial).m_nodes, (QVector<qint32>{4, 3}));
    EXPECT_EQ(scene.complexNode(noGroup).m_nodes, (QVector<qint32>{5, 3}));
    EXPECT_EQ(scene.complexNode(inOrder).m_nodes, (QVector<qint32>{3, 4}));
}

TEST_F(ContactModelTest, TwoPartsOneNetLoadsEndToEnd)
{
    nyTestProjectLayout layout;
    layout.gapSlope = 0.01;
    layout.holes = {QPoint(1, 1), QPoint(2, 1)};
    layout.fastenedHoles = {0};
    const nyTestProject project = prepare(layout);
    ASSERT_EQ(m_scene.m_holes.size(), 2);

    ASSERT_EQ(m_scene.loadContactModel(), 0);
    ASSERT_TRUE(m_scene.m_multinet);
    ASSERT_TRUE(m_scene.m_multinet->m_baseNet);
    EXPECT_TRUE(m_scene.m_multinet->m_baseNet->m_active);
    EXPECT_TRUE(m_scene.m_multinet->m_nets.isEmpty());
    EXPECT_EQ(m_scene.m_netNodes.size(), project.netNodeCount);
    EXPECT_EQ(m_scene.m_complexNodes.size(), project.complexNodeCount);
    // The initial gaps of the file, each pair from part 0 to part 1.
    for (int c = 0; c < m_scene.m_complexNodes.size(); ++c) {
        const nyComplexNode node = m_scene.complexNode(c);
        ASSERT_EQ(node.m_pairs.size(), 1);
        const nyNetNode& top = m_scene.m_netNodes.at(node.m_nodes[0]);
        const int column = int(top.m_position.x / layout.spacing + 0.5f);
        EXPECT_EQ(node.m_parts, (QVector<qint32>{0, 1}));
        EXPECT_FLOAT_EQ(node.m_pairs[0].initialGap, float(0.1 + 0.01 * column));
    }
    // One primal problem of k * I blocks with its dual and relative problems.
    const nyQuadraticProblem* primal = m_scene.m_problemSet->find(0, 0, false, 0);
    ASSERT_TRUE(primal);
    EXPECT_EQ(primal->m_size, project.unknownsPerNet);
    EXPECT_EQ(primal->m_constraintCount, project.complexNodeCount);
    ASSERT_EQ(primal->m_blocks.size(), 2u);
    EXPECT_EQ(primal->m_blocks[1]->at(4, 4), 1000.0);
    EXPECT_TRUE(m_scene.m_problemSet->find(0, 1, false, 0));
    EXPECT_TRUE(m_scene.m_problemSet->find(0, 0, false, 1));
    EXPECT_EQ(loadSteps(), "Calculation net is created|Initial gap is set|Holes are determined|"
                           "Rigidity matrices are uploaded|Initial gap stencil is uploaded");

    // The holes on the base net, linked to the library fastener of the links file, each over
    // the stack of its grid node.
    ASSERT_EQ(m_scene.m_holes.size(), 2);
    ASSERT_EQ(m_scene.m_fastenerHoleLinks.size(), 1);
    for (int h = 0; h < 2; ++h) {
        const nyHoleTerm* hole = m_scene.m_holes[h];
        EXPECT_EQ(hole->defaultFastenerName, QStringLiteral("TF-32"));
        ASSERT_EQ(hole->netComplexNodes.size(), 1);
        const nyComplexNode stack = m_scene.complexNode(hole->netComplexNodes[0]);
        const nyNetNode& top = m_scene.m_netNodes.at(stack.m_nodes[0]);
        EXPECT_EQ(top.m_position.x, float(layout.holes[h].x() * layout.spacing));
        EXPECT_EQ(top.m_position.y, float(layout.holes[h].y() * layout.spacing));
    }
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
    // Every corner of the part meshes lies on its part's quadrangle (position p for part p).
    const nyCalcNet* base = m_scene.m_multinet->m_baseNet;
    ASSERT_EQ(base->m_partMeshMaps.size(), 2);
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(base->m_partMeshMaps[p], QVector<qint32>(6, p)) << p;
}

TEST_F(ContactModelTest, ThreePartsTwoNetsIn3dLoadEndToEnd)
{
    nyTestProjectLayout layout;
    layout.partCount = 3;
    layout.netCount = 2;
    layout.threeD = true;
    layout.binaryStiffness = false;
    layout.stiffness = {500, 1000, 2000};
    layout.gapPartStep = 0.05;
    layout.holes = {QPoint(1, 1)};
    layout.fastenedHoles = {0};
    const nyTestProject project = prepare(layout);

    ASSERT_EQ(m_scene.loadContactModel(), 0);
    EXPECT_EQ(m_scene.m_netNodes.size(), project.netNodeCount);
    EXPECT_EQ(m_scene.m_complexNodes.size(), project.complexNodeCount);
    ASSERT_EQ(m_scene.m_multinet->m_nets.size(), 1);
    EXPECT_EQ(m_scene.m_multinet->m_order, (QVector<qint32>{0}));
    const nyCalcNet* base = m_scene.m_multinet->m_baseNet;
    const nyCalcNet* second = m_scene.m_multinet->m_nets[0];
    EXPECT_EQ(second->m_index, 1);
    EXPECT_FALSE(second->m_active);

    // The second net lists copies of the base net's stacks first, then its own.
    const int perNet = project.nodesPerPart;
    ASSERT_EQ(base->complexNodeCount(), perNet);
    ASSERT_EQ(second->complexNodeCount(), 2 * perNet);
    for (int k = 0; k < perNet; ++k) {
        const nyComplexNode original = m_scene.complexNode(base->complexNodeIndex(k));
        const nyComplexNode copy = m_scene.complexNode(second->complexNodeIndex(k));
        EXPECT_EQ(copy.m_nodes, original.m_nodes);
        EXPECT_EQ(copy.m_net, second);
        const nyComplexNode own = m_scene.complexNode(second->complexNodeIndex(perNet + k));
        EXPECT_EQ(m_scene.m_netNodes.at(own.m_nodes[0]).m_id, 1000 + k + 1);
        // Three stacked parts in part order, the second pair 0.05 wider.
        EXPECT_EQ(own.m_parts, (QVector<qint32>{0, 1, 2}));
        ASSERT_EQ(own.m_pairs.size(), 2);
        EXPECT_FLOAT_EQ(own.m_pairs[1].initialGap - own.m_pairs[0].initialGap, 0.05f);
    }

    // 2-D and 3-D primal problems per net; the 3-D blocks hold three unknowns per node.
    for (int net = 0; net < 2; ++net) {
        const nyQuadraticProblem* primal = m_scene.m_problemSet->find(net, 0, false, 0);
        const nyQuadraticProblem* primal3d = m_scene.m_problemSet->find(net, 0, true, 0);
        ASSERT_TRUE(primal && primal3d) << net;
        EXPECT_EQ(primal->m_size, project.unknownsPerNet);
        EXPECT_EQ(primal3d->m_size, 3 * project.unknownsPerNet);
        EXPECT_EQ(primal3d->m_blocks[2]->at(0, 0), 2000.0);
        // The hole through all three parts adds tangential constraints to the 3-D problem of
        // the base net; it lies off net 1 (30 mm from its nearest node), which gets none.
        if (net == 0)
            EXPECT_GT(primal3d->m_constraintCount, primal->m_constraintCount);
        else
            EXPECT_EQ(primal3d->m_constraintCount, primal->m_constraintCount);
        EXPECT_TRUE(m_scene.m_problemSet->find(net, 1, true, 0));
    }
    EXPECT_EQ(loadSteps(), "Calculation net is created|Initial gap is set|"
                           "Calculation net is created|Initial gap is set|Holes are determined|"
                           "Rigidity matrices are uploaded|Initial gap stencil is uploaded");

    // The hole pierces the three parts and has a stack on the base net only.
    ASSERT_EQ(m_scene.m_holes.size(), 1);
    EXPECT_EQ(m_scene.m_holes[0]->partIndices, (QVector<qint32>{0, 1, 2}));
    EXPECT_GE(m_scene.m_holes[0]->netComplexNodes.value(0, -1), 0);
    EXPECT_EQ(m_scene.m_holes[0]->netComplexNodes.value(1, -1), -1);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());

    // Each net maps every part's mesh once; the re-mapping rebuilds them, each once. The
    // second net's quadrangles of part p are at position p, its mesh's first two triangles
    // lie on the base net (no quadrangle of this net).
    m_scene.m_quadTolerance[0] = 1.0f;
    m_scene.remapPartMeshes();
    for (const nyCalcNet* net : {base, second}) {
        ASSERT_EQ(net->m_partMeshMaps.size(), 3);
        for (int p = 0; p < 3; ++p) {
            const QVector<qint32>& map = net->m_partMeshMaps[p];
            ASSERT_EQ(map.size(), 12);
            const int onNet = net == base ? 0 : 6;
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(map[onNet + c], p) << net->m_index << " " << p << " " << c;
        }
    }
}

TEST_F(ContactModelTest, FixedPartHasNoUnknowns)
{
    nyTestProjectLayout layout;
    layout.partCount = 3;
    layout.fixedPart = 2;
    layout.flexibilityFiles = true;
    const nyTestProject project = prepare(layout);

    ASSERT_EQ(m_scene.loadContactModel(), 0);
    const nyQuadraticProblem* primal = m_scene.m_problemSet->find(0, 0, false, 0);
    ASSERT_TRUE(primal);
    EXPECT_EQ(primal->m_size, project.unknownsPerNet);
    EXPECT_EQ(primal->m_blocks.size(), 2u);
    // The flexibility comes from the listed files: no inversion is logged.
    const nyQuadraticProblem* dual = m_scene.m_problemSet->find(0, 1, false, 0);
    ASSERT_TRUE(dual);
    EXPECT_DOUBLE_EQ(dual->m_flexibility[0]->at(3, 3), 1.0 / 1000.0);
    for (const QString& line : logLines())
        EXPECT_FALSE(line.contains("rigidity matrix is inversed")) << line.toStdString();
}

TEST_F(ContactModelTest, FailuresNameTheirFile)
{
    nyTestProjectLayout layout;
    layout.netCount = 2;
    const nyTestProject project = prepare(layout);

    {
        // The second net's initial gaps are missing: 16 after the base net was completed.
        QFile::remove(project.initialGapFiles[1]);
        EXPECT_EQ(m_scene.loadContactModel(), 16);
        EXPECT_EQ(currentFileName, project.initialGapFiles[1]);
        ASSERT_TRUE(m_scene.m_multinet->m_baseNet);
        EXPECT_EQ(m_scene.m_multinet->m_baseNet->complexNodeCount(), project.nodesPerPart);
        EXPECT_EQ(loadSteps(), "Calculation net is created|Initial gap is set|"
                               "Calculation net is created");
        EXPECT_TRUE(m_scene.m_problemSet->m_problems.isEmpty());
    }
    {
        // An unreadable structure file: 10.
        nyNetScene scene(nullptr);
        configureScene(scene, project, layout);
        scene.m_project.calcNetStructures[0] = project.folder + "/missing.txt";
        EXPECT_EQ(scene.loadContactModel(), 10);
        EXPECT_EQ(currentFileName, project.folder + "/missing.txt");
    }
}

TEST_F(ContactModelTest, HolesOffTheBaseNetAreDeletedWithANotice)
{
    nyTestProjectLayout layout;
    layout.holes = {QPoint(1, 1), QPoint(20, 1), QPoint(30, 2)};
    prepare(layout);
    ASSERT_EQ(m_scene.m_holes.size(), 3);

    ASSERT_EQ(m_scene.loadContactModel(), 0);
    EXPECT_EQ(m_scene.m_holes.size(), 1);
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, QStringLiteral("information"));
    EXPECT_EQ(m_dialogs.m_shown[0].title, QStringLiteral("information"));
    EXPECT_EQ(m_dialogs.m_shown[0].text,
              QStringLiteral("2 holes are incorrect and deleted from the model. See details in "
                             "log."));
    EXPECT_EQ(m_dialogs.m_shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST_F(ContactModelTest, StencilIsReadOnlyWhenNamed)
{
    nyTestProjectLayout layout;
    prepare(layout);
    m_scene.m_project.initGapStencil = m_dir.file("missing_stencil.bin");
    // A stencil file that cannot be read does not stop the load; the line is still logged.
    EXPECT_EQ(m_scene.loadContactModel(), 0);
    EXPECT_TRUE(m_scene.m_stencils.isEmpty());
    EXPECT_TRUE(loadSteps().endsWith("|Initial gap stencil is uploaded"));
}

TEST_F(ContactModelTest, FreePartProblemTakesItsBlockMarks)
{
    nyTestProjectLayout layout;
    layout.rigidPart = 0;
    layout.freePart = 1;
    const nyTestProject project = prepare(layout);

    ASSERT_EQ(m_scene.loadContactModel(), 0);
    auto* problem =
        dynamic_cast<nyQuadraticProblemFreePart*>(m_scene.m_problemSet->find(0, 0, false, 0));
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->m_rigidBlock, 0);
    EXPECT_EQ(problem->m_freeBlock, 1);
    EXPECT_EQ(problem->m_reducedCapacity, project.unknownsPerNet);
    EXPECT_EQ(problem->m_reducedSize, project.unknownsPerNet);
    ASSERT_EQ(problem->m_blockNodeOrder.size(), 2u);
    const int n = project.nodesPerPart;
    for (int b = 0; b < 2; ++b) {
        ASSERT_EQ(int(problem->m_blockNodeOrder[size_t(b)].size()), n);
        for (int l = 0; l < n; ++l)
            EXPECT_EQ(problem->m_blockNodeOrder[size_t(b)][size_t(l)], b * n + l);
    }
    const QVector<qint32> computed = m_scene.m_multinet->m_baseNet->computedNodeIndices(false);
    EXPECT_EQ(problem->m_computedNodes, std::vector<int>(computed.begin(), computed.end()));
    // No dual or relative problem in the free-parts mode.
    EXPECT_FALSE(m_scene.m_problemSet->find(0, 1, false, 0));

    // The free-part model answers from the scene.
    nyFreePartNode node;
    ASSERT_TRUE(m_scene.m_freePartModel.netNode(computed[n], node));
    EXPECT_EQ(node.partIndex, 1);
    EXPECT_EQ(node.nodeId, 10001);
    EXPECT_EQ(node.tag, 0);
    EXPECT_FALSE(m_scene.m_freePartModel.netNode(-1, node));
    EXPECT_EQ(m_scene.m_freePartModel.subAreaPartCount(0), 2);
    EXPECT_EQ(m_scene.m_freePartModel.complexNodeStack(0, 1, 10001),
              (std::vector<int>{computed[0], computed[n]}));
    const std::vector<nyMotionGroup> groups = m_scene.m_freePartModel.groupsWithMode();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].mode, QStringLiteral("Rigid"));
    EXPECT_EQ(groups[1].mode, QStringLiteral("Free"));
    EXPECT_EQ(groups[1].members, (QVector<int>{0}));
}

TEST_F(ContactModelTest, MonitorPointsOfTheCurrentNet)
{
    nyTestProjectLayout layout;
    layout.netCount = 2;
    layout.monitorPoints = true;
    const nyTestProject project = prepare(layout);

    ASSERT_EQ(m_scene.loadContactModel(), 0);
    // The base net's point, with the values 0, 1, 2, ... until a computation.
    ASSERT_EQ(m_scene.m_monitorPoints.size(), 1);
    nyMonitorPointBase* point = m_scene.m_monitorPoints[0];
    EXPECT_EQ(point->m_name, QStringLiteral("MonitorNet0"));
    EXPECT_EQ(point->m_values[1], 1.0f);

    // Contact force 2 along the normal at every node of part 0: s_i = -2 for each.
    const nyCalcNet& base = *m_scene.m_multinet->m_baseNet;
    for (qint32 i : base.partNodeIndices(0, false)) {
        nyNetNode n = m_scene.m_netNodes.at(i);
        n.m_force = nyV3d{0, 0, 2};
        m_scene.setNetNode(i, n);
    }
    m_scene.computeMonitorValues(base);
    EXPECT_FLOAT_EQ(point->m_values[0], -2.0f * project.nodesPerPart);
    EXPECT_EQ(point->m_values[1], 0.0f);

    // The report: every component by default, only the ticked ones with a filter.
    m_scene.writeMonitorReport(m_dir.file("all.txt"));
    EXPECT_EQ(m_dir.read("all.txt").count(" = "), 12);
    m_scene.m_monitorQuantityChecked = [](int type, int component) {
        return type == 0 && component == 0;
    };
    m_scene.writeMonitorReport(m_dir.file("report.txt"));
    EXPECT_EQ(m_dir.read("report.txt"),
              QByteArray("MonitorNet0  0.00  0.00  0.00  Translation in global x direction = "
                         "-1.800000e+01\r\n"));

    // The second net's file, and a failing file named in currentFileName.
    deleteMonitorPoints(m_scene.m_monitorPoints);
    EXPECT_EQ(m_scene.loadMonitorPoints(1), 0);
    ASSERT_EQ(m_scene.m_monitorPoints.size(), 1);
    EXPECT_EQ(m_scene.m_monitorPoints[0]->m_name, QStringLiteral("MonitorNet1"));
    QFile::remove(m_scene.m_project.monitorMatrices[0]);
    EXPECT_EQ(m_scene.loadMonitorPoints(0), 19);
    EXPECT_EQ(currentFileName, m_scene.m_project.monitorMatrices[0]);
}

TEST_F(ContactModelTest, GeneratedProjectsOpenEndToEnd)
{
    struct Variant
    {
        int parts, nets;
        bool threeD, binary;
        int fixedPart;
    };
    const Variant variants[] = {{2, 1, false, true, -1},
                                {3, 2, false, false, -1},
                                {2, 2, true, true, -1},
                                {3, 1, true, false, 0}};
    int n = 0;
    for (const Variant& v : variants) {
        SCOPED_TRACE(n);
        nyTestProjectLayout layout;
        layout.baseName = "variant" + QString::number(n);
        layout.partCount = v.parts;
        layout.netCount = v.nets;
        layout.threeD = v.threeD;
        layout.binaryStiffness = v.binary;
        layout.fixedPart = v.fixedPart;
        layout.holes = {QPoint(1, 1), QPoint(2, 2)};
        layout.fastenedHoles = {1};
        const nyTestProject project =
            writeTestProject(m_dir.file("variant" + QString::number(n++)), layout);
        ASSERT_FALSE(project.projectFile.isEmpty());

        nyNetScene scene(nullptr);
        ASSERT_EQ(scene.openProject(project.projectFile), 0);
        EXPECT_EQ(scene.m_netNodes.size(), project.netNodeCount);
        EXPECT_EQ(scene.m_complexNodes.size(), project.complexNodeCount);
        ASSERT_TRUE(scene.m_multinet);
        EXPECT_EQ(scene.m_multinet->m_nets.size(), v.nets - 1);
        for (int net = 0; net < v.nets; ++net) {
            const nyQuadraticProblem* primal = scene.m_problemSet->find(net, 0, false, 0);
            ASSERT_TRUE(primal) << net;
            EXPECT_EQ(primal->m_size, project.unknownsPerNet);
            EXPECT_EQ(bool(scene.m_problemSet->find(net, 0, true, 0)), v.threeD);
        }
        // The installed fastener of the side file sits in the second hole of the only stage.
        ASSERT_EQ(scene.m_holes.size(), 2);
        ASSERT_EQ(scene.m_stages.size(), 1);
        EXPECT_EQ(scene.m_stages[0]->name(), QStringLiteral("Initial stage"));
        EXPECT_EQ(scene.m_currentStage, 0);
        ASSERT_EQ(scene.m_stages[0]->fixtureCount(), 1);
        EXPECT_EQ(scene.m_holes[0]->installedFixture, nullptr);
        EXPECT_EQ(scene.m_holes[1]->installedFixture, scene.m_stages[0]->fixture(0));
        EXPECT_EQ(scene.m_holes[1]->defaultFastenerName, QStringLiteral("TF-32"));
        EXPECT_TRUE(logLines().contains("The project " + project.projectFile +
                                        " is successfully imported"));
    }
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}
