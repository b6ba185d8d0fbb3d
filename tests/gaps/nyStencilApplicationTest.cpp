#include "gaps/nyBestFitText.h"
#include "gaps/nyGapStencil.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"
#include "solvers/nyQuadraticProblem.h"
#include "tests/gaps/nyBestFitTestScene.h"
#include "tests/gaps/nyStencilTestSupport.h"
#include "tests/support/nyRecordingServices.h"
#include "tests/support/nyScriptedDialogs.h"
#include "tests/support/nyTestProject.h"

#include <QDir>

#include <functional>
#include <gtest/gtest.h>

namespace {

// A stencil of the part pair over the square (0, 0) - (10, 10) at z = 0 whose gap is x / 10,
// its masters named A1, A2, B1, B2 unless other names are given.
nyGapStencil* squareStencil(int part1, int part2, float offsetX = 0.0f,
                            const QStringList& names = {"A1", "A2", "B2", "B1"})
{
    auto* s = new nyGapStencil;
    s->m_part1 = part1;
    s->m_part2 = part2;
    fillStencil(*s,
                {stgPoint(offsetX, 0, 0, names[0], 0), stgPoint(offsetX + 10, 0, 0, names[1], 1),
                 stgPoint(offsetX + 10, 10, 0, names[2], 1), stgPoint(offsetX, 10, 0, names[3], 0)},
                {true, true, true, true});
    s->addQuadrangle(stgQuadrangle(*s, 1, 2, 3, 4));
    return s;
}

class StencilApplication : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nyNetScene& s = scene.m_scene;
        s.m_project.partCount = 6;
        s.m_project.absoluteDisplacement = true;
        net = scene.net(0);
        s.addStencil(squareStencil(5, 3));
        s.addStencilFlag();
    }

    // A stack of a part-3 node over a part-5 node at the positions, initial gap 0.
    int stack35(const nyV3d& top, const nyV3d& bottom)
    {
        const int a = scene.addNode(net, 3, next++, top);
        const int b = scene.addNode(net, 5, next++, bottom);
        return scene.addStack({net}, {a, b}, {0.0f});
    }

    nyTestDir dir;
    nyLogCapture log;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    nyBestFitTestScene scene;
    nyCalcNet* net = nullptr;
    int next = 1;
};

} // namespace

TEST_F(StencilApplication, DirectPassInterpolatesAtTheNodeOfTheRightPart)
{
    nyNetScene& s = scene.m_scene;
    // The pair (3, 5) of a stencil stored as (5, 3): the node of part 5 at x = 7.
    const int pair35 = stack35({2, 5, 0}, {7, 5, 0});
    // A pair stacked the other way round (5 over 3) still takes the part-5 node.
    const int a = scene.addNode(net, 5, next++, nyV3d{4, 5, 0});
    const int b = scene.addNode(net, 3, next++, nyV3d{9, 5, 0});
    const int pair53 = scene.addStack({net}, {a, b}, {0.0f});
    // Parts without a stencil keep their gaps.
    const int c = scene.addNode(net, 0, next++, nyV3d{5, 5, 0});
    const int d = scene.addNode(net, 4, next++, nyV3d{5, 5, 0});
    const int other = scene.addStack({net}, {c, d}, {0.77f});
    s.m_needsComputation = false;

    s.interpolateStencilGap();
    EXPECT_NEAR(scene.initialGap(pair35, 0), 0.7f, 1e-6f);
    EXPECT_EQ(scene.currentGap(pair35, 0), nyNoCurrentGap);
    EXPECT_NEAR(scene.initialGap(pair53, 0), 0.4f, 1e-6f);
    EXPECT_FLOAT_EQ(scene.initialGap(other, 0), 0.77f);
    EXPECT_FLOAT_EQ(scene.currentGap(other, 0), 0.5f);
    EXPECT_TRUE(s.m_needsComputation);
    EXPECT_EQ(services.m_lastCalcState, 1);

    // When exactly one part is fixed, the moving part's node is used.
    s.m_fixedParts = {5};
    s.interpolateStencilGap();
    EXPECT_NEAR(scene.initialGap(pair35, 0), 0.2f, 1e-6f);
    s.m_fixedParts = {3, 5};
    s.interpolateStencilGap();
    EXPECT_NEAR(scene.initialGap(pair35, 0), 0.7f, 1e-6f);
}

TEST_F(StencilApplication, NeighbourPassTakesTheInverseSquareMeanOfTheThreeNearest)
{
    nyNetScene& s = scene.m_scene;
    const float xs[3] = {1, 3, 5};
    for (const float x : xs)
        stack35({x, 5, 0}, {x, 5, 0});
    const int far = stack35({40, 5, 0}, {40, 5, 0});
    const int farther = stack35({60, 5, 0}, {60, 5, 0});

    s.interpolateStencilGap();
    // The covered pairs have x / 10.
    EXPECT_NEAR(scene.initialGap(0, 0), 0.1f, 1e-6f);
    // (40, 5): neighbours at distances 35, 37, 39 with gaps 0.5, 0.3, 0.1.
    const double w[3] = {1.0 / (35 * 35), 1.0 / (37 * 37), 1.0 / (39 * 39)};
    const double expected = (0.5 * w[0] + 0.3 * w[1] + 0.1 * w[2]) / (w[0] + w[1] + w[2]);
    EXPECT_NEAR(scene.initialGap(far, 0), expected, 1e-6);
    EXPECT_EQ(scene.currentGap(far, 0), nyNoCurrentGap);
    // (60, 5) already sees the value just given to (40, 5).
    const double v[3] = {1.0 / (20 * 20), 1.0 / (55 * 55), 1.0 / (57 * 57)};
    const double expectedFarther =
        (expected * v[0] + 0.5 * v[1] + 0.3 * v[2]) / (v[0] + v[1] + v[2]);
    EXPECT_NEAR(scene.initialGap(farther, 0), expectedFarther, 1e-6);
    EXPECT_FALSE(log.lines().join("\n").contains("Stencil gap"));
}

TEST_F(StencilApplication, PairsNothingReachesKeepTheirGapsInTheModelAndInTheSavedFile)
{
    nyNetScene& s = scene.m_scene;
    stack35({1, 5, 0}, {1, 5, 0});
    // Parts 1 and 2 have a stencil far away from all of their pairs (node ids 3 to 10).
    s.addStencil(squareStencil(1, 2, 1000.0f));
    s.addStencilFlag();
    QVector<int> lonely;
    for (int i = 0; i < 4; ++i) {
        const int a = scene.addNode(net, 1, next++, nyV3d{40.0f + i, 5, 0});
        const int b = scene.addNode(net, 2, next++, nyV3d{40.0f + i, 5, 0});
        lonely.append(scene.addStack({net}, {a, b}, {0.3f + 0.01f * i}));
    }
    s.m_projectPath = dir.file("lap.nyr");
    QDir(dir.path()).mkdir("BestFit");
    dir.write("net0.dat", "SubAreaId = 0\r\nPartId1 = 1\r\nPartId2 = 2\r\n3 4 0.3\r\n"
                          "9 10 0.33\r\n");
    s.m_project.initialGaps = QStringList{dir.file("net0.dat")};
    s.m_needsComputation = false;

    EXPECT_EQ(s.interpolateStencilGap(), 4);
    for (int i = 0; i < lonely.size(); ++i) {
        EXPECT_FLOAT_EQ(scene.initialGap(lonely[i], 0), 0.3f + 0.01f * i) << i;
        EXPECT_FLOAT_EQ(scene.currentGap(lonely[i], 0), 0.5f) << i;
    }
    EXPECT_NEAR(scene.initialGap(0, 0), 0.1f, 1e-6f);
    EXPECT_TRUE(log.lines().contains("Stencil gap: 4 contact pairs are not reached by the "
                                     "stencils and keep their previous initial gap"));
    EXPECT_TRUE(s.m_needsComputation);
    // The saved initial gaps are the kept ones, those of the pairs the net's file does not
    // name after its rows.
    const QByteArray saved = dir.read("BestFit/BestFit_initgap0.dat");
    EXPECT_TRUE(
        saved.startsWith("SubAreaId = 0\r\nPartId1 = 1\r\nPartId2 = 2\r\n3  4  0  0  0.3\r\n"
                         "9  10  0  0  0.33\r\n"))
        << saved.toStdString();
    EXPECT_TRUE(saved.endsWith("SubAreaId = 0\r\nPartId1 = 1\r\nPartId2 = 2\r\n5  6  0  0  " +
                               nyBestFitText::exactText(0.3f + 0.01f).toLatin1() +
                               "\r\n7  8  0  0  " +
                               nyBestFitText::exactText(0.3f + 0.02f).toLatin1() + "\r\n"))
        << saved.toStdString();

    // Pairs whose parts have no stencil are no pairs the stencils missed.
    s.m_stencils.at(1)->m_part2 = 4;
    EXPECT_EQ(s.interpolateStencilGap(), 0);
}

TEST_F(StencilApplication, InterpolationTypeCheckNamesTheStencilsThatFallBackToLinear)
{
    nyNetScene& s = scene.m_scene;
    s.m_project.partNames[0] = "Skin";
    s.m_project.partNames[1] = "Frame";
    s.m_project.partNames[3] = "Clip";
    s.m_project.partNames[5] = "Web";
    // Three points on each side: enough for one harmonic.
    auto* rich = new nyGapStencil;
    rich->m_part1 = 0;
    rich->m_part2 = 1;
    fillStencil(*rich,
                {stgPoint(0, 0, 0, "A1", 0.1f), stgPoint(5, 0, 0, "A2", 0.2f),
                 stgPoint(10, 0, 0, "A3", 0.1f), stgPoint(0, 10, 0, "B1", 0.3f),
                 stgPoint(5, 10, 0, "B2", 0.2f), stgPoint(10, 10, 0, "B3", 0.3f)},
                QVector<bool>(6, true));
    s.addStencil(rich);
    s.addStencilFlag();
    s.addStencil(squareStencil(0, 1));
    s.addStencilFlag();

    s.m_interpolationType = 0;
    s.checkInterpolationType();
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    s.m_interpolationType = 1;
    s.m_trigDegree = 1;
    s.checkInterpolationType();
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "warning");
    EXPECT_EQ(dialogs.m_shown[0].title, "Interpolation type warning");
    EXPECT_EQ(dialogs.m_shown[0].text, "LINEAR interpolation is used between: Web/Clip, "
                                       "Skin/Frame\r\nThere are no or not enough special stg "
                                       "points");
    EXPECT_EQ(dialogs.m_shown[0].buttons, QMessageBox::Ok);
    EXPECT_TRUE(rich->m_trigSideA && rich->m_trigSideB);
}

namespace {

// A fastener in hole "H7" at the current stage, the hole on complex node 0, and a stencil of
// parts 1 and 2 whose master points are named after holes.
class FastenerMarking : public StencilApplication
{
protected:
    void SetUp() override
    {
        StencilApplication::SetUp();
        nyNetScene& s = scene.m_scene;
        const int a = scene.addNode(net, 1, next++, nyV3d{5, 5, 0});
        const int b = scene.addNode(net, 2, next++, nyV3d{5, 5, 0});
        scene.addStack({net}, {a, b}, {0.0f});
        hole = new nyHoleTerm;
        hole->name = "H7";
        hole->netComplexNodes = {0};
        s.m_holes.append(hole);
        stencil = squareStencil(1, 2, 0.0f, {"H1", "H7", "H7", "H2"});
        s.addStencil(stencil);
        s.addStencilFlag();
        auto* stage = new nyOperationStage;
        auto* fastener = new nyFastenerTerm;
        fastener->holeIndex = 0;
        stage->addFixture(fastener);
        stage->addFixture(new nyRivetTerm);
        s.m_stages.append(stage);
        s.m_currentStage = 0;
        s.m_needsComputation = false;
    }

    nyHoleTerm* hole = nullptr;
    nyGapStencil* stencil = nullptr;
};

} // namespace

TEST_F(FastenerMarking, FirstMasterNamedLikeTheHoleGets10000)
{
    nyNetScene& s = scene.m_scene;
    nyQuadraticProblem* primal = s.m_problemSet->addBaseProblem(0, false);
    ASSERT_TRUE(s.m_problemSet->buildContactConstraints(0));
    ASSERT_EQ(primal->m_rhs.size(), 1u);
    EXPECT_EQ(primal->m_rhs[0], 0.0);
    s.setStencilPointForFixture(0);
    EXPECT_EQ(stencil->point(1).gap, 10000.0f);
    EXPECT_EQ(stencil->point(2).gap, 1.0f);
    // The stencils were applied again: (5, 5) between corners 0, 10000, 1 and 0.
    EXPECT_NEAR(scene.initialGap(0, 0), (10000.0f + 1.0f) / 4.0f, 1e-2f);
    EXPECT_TRUE(s.m_needsComputation);
    // The base net's problem takes the new gap as its constraint bound.
    EXPECT_DOUBLE_EQ(primal->m_rhs[0], -double(scene.initialGap(0, 0)));
}

TEST_F(FastenerMarking, NothingHappensWithoutAFastenerHoleStackOrStencil)
{
    nyNetScene& s = scene.m_scene;
    struct Case
    {
        const char* what;
        std::function<void()> change;
        int fixture;
    };
    nyFixtureTerm* fastener = static_cast<nyFixtureTerm*>(s.m_stages[0]->fixture(0));
    const QVector<Case> cases = {
        {"not a fastener", [] {}, 1},
        {"no such fixture", [] {}, 2},
        {"negative position", [] {}, -1},
        {"no complex node of the hole", [&] { hole->netComplexNodes = {-1}; }, 0},
        {"no point of that name", [&] { hole->name = "H9"; }, 0},
        {"hole outside the list", [&] { fastener->holeIndex = 3; }, 0},
        {"no stencil of parts 1 and 2", [&] { stencil->m_part2 = 4; }, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case breaks one condition of a marking that would otherwise happen.
        hole->netComplexNodes = {0};
        hole->name = "H7";
        fastener->holeIndex = 0;
        stencil->m_part2 = 2;
        k.change();
        s.setStencilPointForFixture(k.fixture);
        EXPECT_EQ(stencil->point(1).gap, 1.0f);
        EXPECT_EQ(scene.initialGap(0, 0), 0.0f);
        EXPECT_FALSE(s.m_needsComputation);
    }
}

// A project of two nets side by side whose stencil lies over the base net only: the further
// net's own pairs are out of its reach and have no neighbours with a stencil value in their
// net. They keep the gaps they were opened with, in the model, in the saved files and in the
// solve.
TEST(StencilApplicationOnAProject, TheSolveNeverSeesTheNoValueMarker)
{
    nyTestDir dir;
    nyRecordingServices services;
    services.m_dataPath = dir.path();
    nyScriptedDialogs dialogs;
    nyLogCapture log;
    nyTestProjectLayout layout;
    layout.netCount = 2;
    layout.columns = 5;
    layout.rows = 4;
    layout.initialGap = 0.1;
    const nyTestProject project = writeTestProject(dir.file("project"), layout);
    ASSERT_FALSE(project.projectFile.isEmpty());
    nyNetScene s(nullptr);
    ASSERT_EQ(s.openProject(project.projectFile), 0);
    // The window names the project file once it is open.
    s.m_projectPath = project.projectFile;
    QDir(project.folder).mkdir("BestFit");

    // The stencil of parts 0 and 1 over the base net (x 0 to 40, y 0 to 30): 0.04 everywhere.
    auto* stencil = new nyGapStencil;
    stencil->m_part1 = 0;
    stencil->m_part2 = 1;
    fillStencil(*stencil,
                {stgPoint(0, 0, 0, "A1", 0.04f), stgPoint(40, 0, 0, "A2", 0.04f),
                 stgPoint(40, 30, 0, "B2", 0.04f), stgPoint(0, 30, 0, "B1", 0.04f)},
                {true, true, true, true});
    stencil->addQuadrangle(stgQuadrangle(*stencil, 1, 2, 3, 4));
    s.addStencil(stencil);
    s.addStencilFlag();

    nyCalcNet* further = s.m_multinet->net(1);
    ASSERT_TRUE(further);
    const int own = layout.columns * layout.rows;
    EXPECT_EQ(s.interpolateStencilGap(), own);
    // The base net's stacks and their copies in the further net take the stencil's value; the
    // further net's own stacks keep theirs.
    for (int k = 0; k < further->complexNodeCount(); ++k) {
        const nyComplexNode c = s.complexNode(further->complexNodeIndex(k));
        EXPECT_FLOAT_EQ(c.m_pairs.at(0).initialGap, k < own ? 0.04f : 0.1f) << k;
    }
    const QByteArray saved = dir.read("project/BestFit/BestFit_initgap1.dat");
    EXPECT_FALSE(saved.isEmpty());
    EXPECT_FALSE(saved.contains("-5000"));
    EXPECT_EQ(saved.count(" 0.1\r\n"), own);

    // Both nets solved: every pair closes no gap it did not have, nothing moves by more than
    // the gaps.
    further->m_active = true;
    s.m_needsComputation = true;
    ASSERT_TRUE(s.m_multinet->solveAllNets());
    for (int i = 0; i < s.m_complexNodes.size(); ++i)
        for (const nyNodePairGap& pair : s.complexNode(i).m_pairs) {
            EXPECT_GT(pair.initialGap, 0.0f) << i;
            EXPECT_NEAR(pair.gap, pair.initialGap, 1e-4f) << i;
        }
    for (int n = 0; n < s.m_netNodes.size(); ++n)
        EXPECT_LT(length(s.m_netNodes.at(n).m_displacement), 0.2f) << n;
}
