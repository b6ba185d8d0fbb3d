#include "core/nyAppLog.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyTestDir.h"
#include "scene/nyOperationStage.h"
#include "solvers/nyQuadraticProblem.h"
#include "tests/nets/nyNetTestModel.h"

#include <gtest/gtest.h>

namespace {

using V = nyNetTestModel;

void expectVector(const nyV3d& actual, const nyV3d& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6) << what;
}

// The net model with settable solve settings.
class SolveSettingsModel : public nyNetTestModel
{
public:
    nySolveSettings netSolveSettings() const override { return settings; }
    nySolveSettings settings;
};

// A base net of two stacked plates, part 0 on top of part 1, with two contact points; each
// pair is one contact constraint of the 2-D primal problem. Tests set the solution by hand.
class ProblemSetResultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(dir.file("test.log"));
        model.m_partNames = QStringList{"Skin", "Frame"};
        net = model.net(0);
    }
    void TearDown() override { nyAppLog::setFileName(previousLog); }

    // Nodes top0, bottom0, top1, bottom1 in that order, stacks (top_i, bottom_i).
    void twoStacks(bool is3D = false)
    {
        for (int i = 0; i < 2; ++i) {
            top[i] = model.addNode(net, 0, 10 + i, V::v(float(i), 0, 0), 0, is3D);
            bottom[i] = model.addNode(net, 1, 20 + i, V::v(float(i), 0, 0), 0, is3D);
            if (is3D)
                for (const int n : {top[i], bottom[i]}) {
                    nyNetNode record = model.m_netNodes.at(n);
                    record.m_tangent = V::v(1, 0, 0);
                    model.setNetNode(n, record);
                }
        }
        stacks[0] = model.addStack(net, {top[0], bottom[0]}, {}, {0.3f});
        stacks[1] = model.addStack(net, {top[1], bottom[1]}, {}, {0.5f});
    }

    // The 2-D primal problem with its contact constraints and the given solution.
    nyQuadraticProblem* primal(const std::vector<double>& solution)
    {
        nyQuadraticProblem* p = problems.addBaseProblem(0, false);
        EXPECT_TRUE(problems.buildContactConstraints(0));
        p->m_size = int(solution.size());
        p->m_solution = solution;
        p->m_linear.assign(solution.size(), 0.0);
        return p;
    }

    // An extra problem of the base net with that key.
    nyQuadraticProblem* addProblem(int dual, bool threeD, int relative)
    {
        auto* p = new nyQuadraticProblem;
        p->m_netIndex = 0;
        p->m_dual = dual;
        p->m_threeD = threeD;
        p->m_relative = relative;
        problems.m_problems.append(p);
        return p;
    }

    float gap(int stack) const { return model.m_complexNodes.at(stack).m_pairs.at(0).gap; }
    const nyNetNode& node(int n) const { return model.m_netNodes.at(n); }

    nyTestDir dir;
    QString previousLog;
    nyNetTestModel model;
    nyQuadraticProblemSet problems{&model};
    nyCalcNet* net = nullptr;
    int top[2] = {-1, -1};
    int bottom[2] = {-1, -1};
    int stacks[2] = {-1, -1};
};

// Set-up before a solve.

TEST_F(ProblemSetResultsTest, ResetZeroesEveryProblemUpToItsSize)
{
    nyQuadraticProblem* a = addProblem(0, false, 0);
    nyQuadraticProblem* b = addProblem(1, true, 0);
    a->m_size = 2;
    a->m_solution = {1, 2, 3};
    a->m_linear = {4, 5, 6};
    a->m_status = 3;
    b->m_size = 1;
    b->m_solution = {7};
    b->m_linear = {8};
    b->m_status = 7;

    problems.resetSolutions();

    EXPECT_EQ(a->m_solution, (std::vector<double>{0, 0, 3}));
    EXPECT_EQ(a->m_linear, (std::vector<double>{0, 0, 6}));
    EXPECT_EQ(b->m_solution, std::vector<double>{0});
    EXPECT_EQ(b->m_linear, std::vector<double>{0});
    EXPECT_EQ(a->m_status, 0);
    EXPECT_EQ(b->m_status, 0);
}

TEST_F(ProblemSetResultsTest, LoadVectorIsTenTimesTheProjectedAppliedLoads)
{
    // A 3-D node (normal z, tangent x) and a 1-D node (normal along x).
    const int a = model.addNode(net, 0, 1, V::v(0, 0, 0), 0, true);
    const int b = model.addNode(net, 0, 2, V::v(1, 0, 0), 0, false);
    nyNetNode ra = node(a);
    ra.m_tangent = V::v(1, 0, 0);
    ra.m_appliedLoad = V::v(1, 2, 3);
    model.setNetNode(a, ra);
    nyNetNode rb = node(b);
    rb.m_normal = V::v(1, 0, 0);
    rb.m_appliedLoad = V::v(-0.5f, 7, 7);
    model.setNetNode(b, rb);

    // 2-D: one entry per node, along its normal.
    nyQuadraticProblem* p = problems.addBaseProblem(0, false);
    p->m_size = 2;
    p->m_linear = {99, 99};
    problems.assembleLoadVector(0);
    EXPECT_EQ(p->m_linear, (std::vector<double>{30.0, -5.0}));

    // 3-D: normal, tangent and normal x tangent (= y) for the 3-D node.
    model.m_solve3d = true;
    nyQuadraticProblem* p3 = problems.addBaseProblem(0, true);
    p3->m_size = 4;
    p3->m_linear = {0, 0, 0, 0};
    problems.assembleLoadVector(0);
    EXPECT_EQ(p3->m_linear, (std::vector<double>{30.0, 10.0, 20.0, -5.0}));
}

TEST_F(ProblemSetResultsTest, GravityIsAddedOnlyWhenTheStageSwitchesItOn)
{
    const int a = model.addNode(net, 0, 4, V::v(0, 0, 0));
    nyNetNode record = node(a);
    record.m_appliedLoad = V::v(0, 0, 1);
    model.setNetNode(a, record);
    nyGravityPartForces forces;
    forces.part = 0;
    forces.nodes.append(nyGravityNodeForces{1, 5, {2.5f}});
    // The project's own matrices: the load of a stage without a load file.
    net->m_projectGravityForces.append(forces);
    nyQuadraticProblem* p = problems.addBaseProblem(0, false);
    p->m_size = 1;
    p->m_linear = {0};

    nyOperationStage stage;
    model.m_stage = &stage;
    problems.assembleLoadVector(0);
    EXPECT_DOUBLE_EQ(p->m_linear[0], 10.0);

    stage.setGravityOn(true);
    problems.assembleLoadVector(0);
    EXPECT_DOUBLE_EQ(p->m_linear[0], 10.0 - 2.5);
}

TEST_F(ProblemSetResultsTest, InitialGapsFillTheTwoDimensionalPrimalProblemEvenIn3d)
{
    twoStacks();
    nyQuadraticProblem* p = primal({0, 0, 0, 0});
    nyQuadraticProblem* p3 = addProblem(0, true, 0);
    p3->m_rhs = {42, 42};
    model.m_solve3d = true;
    // New initial gaps since the constraints were built.
    nyComplexNode c = model.complexNode(stacks[1]);
    c.m_pairs[0].initialGap = 0.8f;
    model.setComplexNode(stacks[1], c);

    EXPECT_TRUE(problems.setInitialGaps(0));

    ASSERT_EQ(p->m_rhs.size(), 2u);
    EXPECT_NEAR(p->m_rhs[0], -0.3, 1e-7);
    EXPECT_NEAR(p->m_rhs[1], -0.8, 1e-7);
    EXPECT_EQ(p3->m_rhs, (std::vector<double>{42, 42}));
}

TEST_F(ProblemSetResultsTest, InitialGapsStayAlignedWithConstraintsWhenTheTopPartIsFixed)
{
    // The fixed top part has no nodes: every stack starts with a missing node, and every
    // stack is still a constraint of its own.
    model.m_fixedParts = {0};
    const int b0 = model.addNode(net, 1, 20);
    const int b1 = model.addNode(net, 1, 21);
    model.addStack(net, {-1, b0}, {}, {0.3f});
    const int second = model.addStack(net, {-1, b1}, {}, {0.5f});
    nyQuadraticProblem* p = primal({0, 0});
    ASSERT_EQ(p->m_constraintCount, 2);
    nyComplexNode c = model.complexNode(second);
    c.m_pairs[0].initialGap = 0.9f;
    model.setComplexNode(second, c);

    problems.setInitialGaps(0);

    EXPECT_NEAR(p->m_rhs[0], -0.3, 1e-7);
    EXPECT_NEAR(p->m_rhs[1], -0.9, 1e-7);
}

// 2-D write-back.

TEST_F(ProblemSetResultsTest, TwoDimensionalGapsAndDisplacements)
{
    twoStacks();
    // Unknowns follow the node order: top0, bottom0, top1, bottom1. The second gap comes to
    // 5e-6, which is stored as exactly 0.
    primal({0.1, -0.05, -0.2, 0.299995});
    problems.storeResults(0);

    EXPECT_FLOAT_EQ(gap(stacks[0]), 0.45f);
    EXPECT_EQ(gap(stacks[1]), 0.0f);
    expectVector(node(top[0]).m_displacement, V::v(0, 0, 0.1f), "top0");
    expectVector(node(bottom[0]).m_displacement, V::v(0, 0, -0.05f), "bottom0");
    expectVector(node(bottom[1]).m_displacement, V::v(0, 0, 0.299995f), "bottom1");
}

TEST_F(ProblemSetResultsTest, FixedBottomPartKeepsZeroDisplacement)
{
    model.m_fixedParts = {1};
    twoStacks();
    // Only the top nodes have unknowns.
    primal({0.1, -0.2});
    problems.storeResults(0);

    EXPECT_FLOAT_EQ(gap(stacks[0]), 0.4f);
    EXPECT_FLOAT_EQ(gap(stacks[1]), 0.3f);
    expectVector(node(bottom[0]).m_displacement, V::v(0, 0, 0), "fixed bottom0");
    expectVector(node(top[1]).m_displacement, V::v(0, 0, -0.2f), "top1");
}

TEST_F(ProblemSetResultsTest, RelativeModeSubtractsTheFirstNodesUnknown)
{
    model.m_absolute = false;
    twoStacks();
    // Relative: the unknowns are those of part 0's nodes.
    primal({0.1, 0.2});
    problems.storeResults(0);
    EXPECT_FLOAT_EQ(gap(stacks[0]), 0.2f);
    EXPECT_FLOAT_EQ(gap(stacks[1]), 0.3f);
}

TEST_F(ProblemSetResultsTest, SingleNodeStackIsWrittenBackUnchanged)
{
    const int lone = model.addNode(net, 0, 5);
    const int c = model.addStack(net, {lone}, {}, {});
    primal({0.7});
    const nyComplexNode before = model.complexNode(c);
    problems.storeResults(0);
    EXPECT_EQ(model.complexNode(c).m_pairs, before.m_pairs);
    expectVector(node(lone).m_displacement, V::v(0, 0, 0), "lone node");
}

TEST_F(ProblemSetResultsTest, ContactForcesFromActiveSetMultipliers)
{
    twoStacks();
    nyQuadraticProblem* p = primal({0, 0, 0, 0});
    p->m_multipliers = {2.0, 9.0};
    p->m_activeIndices = {0};
    // A stale force is cleared first.
    model.setResults(top[1], V::v(0, 0, 0), V::v(1, 1, 1));

    problems.storeResults(0);

    expectVector(node(top[0]).m_force, V::v(0, 0, -2), "top0");
    expectVector(node(bottom[0]).m_force, V::v(0, 0, 2), "bottom0");
    expectVector(node(top[1]).m_force, V::v(0, 0, 0), "inactive top1");
}

TEST_F(ProblemSetResultsTest, ContactForcesComeFromTheFormThatWasSolved)
{
    // Each form holds a different force on one of the two constraints; only the solved one's
    // must reach the nodes. The dual active-set driver leaves the negated forces in its
    // solution and the forces in its multipliers; an interior-point solution leaves every
    // constraint's multiplier, the active-set and gradient-projection ones their active set.
    struct Case
    {
        const char* name;
        nyProblemType type;
        bool relative;
        nySolverMethod method;
        bool refineLast;
        float top0, top1; // expected force along z on the top nodes
    } cases[] = {
        {"primal, interior point", nyPRIMAL, false, nyIPM, false, -3.0f, 0.0f},
        {"relative, interior point", nyPRIMAL, true, nyIPM, false, 0.0f, -4.0f},
        {"relative, active set", nyPRIMAL, true, nyASM, false, -6.0f, 0.0f},
        {"dual, active set", nyDUAL, false, nyASM, false, 0.0f, -2.0f},
        {"dual, interior point", nyDUAL, false, nyIPM, false, 0.0f, -2.0f},
        {"refined start, dual selected", nyDUAL, false, nyLM, true, 0.0f, -8.0f},
    };
    for (const Case& c : cases) {
        SolveSettingsModel local;
        local.m_problemType = c.type;
        local.m_relativeProblem = c.relative;
        local.m_solverMethod = c.method;
        local.settings.refineLast = c.refineLast;
        nyCalcNet* n = local.net(0);
        const int t0 = local.addNode(n, 0, 1);
        const int b0 = local.addNode(n, 1, 2);
        const int t1 = local.addNode(n, 0, 3);
        const int b1 = local.addNode(n, 1, 4);
        local.addStack(n, {t0, b0}, {}, {0.1f});
        local.addStack(n, {t1, b1}, {}, {0.1f});
        nyQuadraticProblemSet set(&local);
        nyQuadraticProblem* p = set.addBaseProblem(0, false);
        set.buildContactConstraints(0);
        p->m_size = 4;
        p->m_solution.assign(4, 0.0);
        // Every constraint's multipliers; the second is below the threshold of a full read.
        p->m_multipliers = {3.0, 5e-6};
        p->m_activeIndices = {1};
        p->m_multipliers[1] = c.refineLast ? 8.0 : 5e-6;
        auto add = [&](int dual, int relative) {
            auto* q = new nyQuadraticProblem;
            q->m_netIndex = 0;
            q->m_dual = dual;
            q->m_relative = relative;
            q->m_size = q->m_constraintCount = 2;
            set.m_problems.append(q);
            return q;
        };
        nyQuadraticProblem* d = add(1, 0);
        d->m_solution = {0.0, -2.0};
        d->m_multipliers = {0.0, 2.0};
        nyQuadraticProblem* r = add(0, 1);
        r->m_multipliers = {6.0, 4.0};
        r->m_activeIndices = {0};
        if (c.method == nyIPM)
            r->m_multipliers = {0.0, 4.0};

        set.storeResults(0);

        const nyNetNodeTable& nodes = local.m_netNodes;
        expectVector(nodes.at(t0).m_force, V::v(0, 0, c.top0), c.name);
        expectVector(nodes.at(b0).m_force, V::v(0, 0, -c.top0), c.name);
        expectVector(nodes.at(t1).m_force, V::v(0, 0, c.top1), c.name);
        expectVector(nodes.at(b1).m_force, V::v(0, 0, -c.top1), c.name);
    }
}

TEST_F(ProblemSetResultsTest, RelativeProblemGivesTheActiveSetAndAMissingSideIsSkipped)
{
    model.m_relativeProblem = true;
    model.m_fixedParts = {1};
    twoStacks();
    nyQuadraticProblem* p = primal({0, 0});
    p->m_activeIndices = {0};
    p->m_multipliers = {7, 7};
    nyQuadraticProblem* r = addProblem(0, false, 1);
    r->m_activeIndices = {1};
    r->m_multipliers = {0, 4.0};

    problems.storeResults(0);

    // Constraint 1 joins top1 and the fixed bottom1, which has no unknown.
    expectVector(node(top[1]).m_force, V::v(0, 0, -4), "top1");
    expectVector(node(bottom[1]).m_force, V::v(0, 0, 0), "fixed bottom1");
    expectVector(node(top[0]).m_force, V::v(0, 0, 0), "top0");
}

// 3-D write-back.

// Two 3-D stacks; the 3-D primal problem has the two contact constraints and one hole pair
// (top0, bottom0) with its tangential constraints at 2, 3 (counted) and 4, 5 (extra).
class ProblemSet3dTest : public ProblemSetResultsTest
{
protected:
    nyQuadraticProblem* primal3d(const std::vector<double>& solution)
    {
        model.m_solve3d = true;
        twoStacks(true);
        nyQuadraticProblem* p3 = addProblem(0, true, 0);
        p3->m_size = int(solution.size());
        p3->m_solution = solution;
        // Unknowns: top0 0-2, bottom0 3-5, top1 6-8, bottom1 9-11.
        p3->m_pairs = {{0, 3}, {6, 9}, {1, 4}, {2, 5}, {4, 1}, {5, 2}};
        p3->m_constraintCount = 4;
        p3->m_extraCount = 2;
        p3->m_multipliers.assign(6, 0.0);
        return p3;
    }

    // Part `held` held in the jig: the free node of stack 0 (unknowns 0-2) slides +x and -y and
    // the constraints of TangentialForcesFollowTheRelativeSliding act on it alone.
    void checkHeldPartsPairs(int held, const nyV3d& freeForce)
    {
        model.m_fixedParts = {held};
        std::vector<double> x(6, 0.0);
        x[1] = 0.2;
        x[2] = -0.3;
        nyQuadraticProblem* p3 = primal3d(x);
        if (held == 1)
            p3->m_pairs = {{0, -1}, {3, -1}, {1, -1}, {2, -1}, {-1, 1}, {-1, 2}};
        else
            p3->m_pairs = {{-1, 0}, {-1, 3}, {-1, 1}, {-1, 2}, {1, -1}, {2, -1}};
        p3->m_activeIndices = {0, 2, 3, 4};
        p3->m_multipliers = {1.0, 0.0, 2.0, 3.0, 0.5, 0.0};

        problems.storeResults3d(0);

        const int free0 = held == 1 ? top[0] : bottom[0];
        const int held0 = held == 1 ? bottom[0] : top[0];
        expectVector(node(free0).m_displacement, V::v(0.2f, -0.3f, 0.0f), "free node 0");
        expectVector(node(free0).m_force, freeForce, "free node 0");
        expectVector(node(held0).m_force, V::v(0, 0, 0), "held node 0");
        expectVector(node(top[1]).m_force, V::v(0, 0, 0), "top1");
        expectVector(node(bottom[1]).m_force, V::v(0, 0, 0), "bottom1");
    }
};

TEST_F(ProblemSet3dTest, DisplacementsCombineTheThreeUnknowns)
{
    std::vector<double> x(12, 0.0);
    x[0] = 0.1;  // top0 along the normal z
    x[1] = 0.2;  // along the tangent x
    x[2] = 0.3;  // along normal x tangent = y
    x[3] = -0.1; // bottom0 along its normal
    x[6] = -0.499995;
    primal3d(x);
    problems.storeResults3d(0);

    expectVector(node(top[0]).m_displacement, V::v(0.2f, 0.3f, 0.1f), "top0");
    expectVector(node(bottom[0]).m_displacement, V::v(0, 0, -0.1f), "bottom0");
    EXPECT_FLOAT_EQ(gap(stacks[0]), 0.5f);
    EXPECT_EQ(gap(stacks[1]), 0.0f);
}

TEST_F(ProblemSet3dTest, TangentialForcesFollowTheRelativeSliding)
{
    // top0 slides +x (the tangent) and -y (normal x tangent) relative to bottom0.
    std::vector<double> x(12, 0.0);
    x[1] = 0.2;
    x[2] = -0.3;
    nyQuadraticProblem* p3 = primal3d(x);
    // Constraint K = 2 acts along the tangent, K + 1 = 3 along normal x tangent; 4 is an
    // extra constraint along the tangent again.
    p3->m_activeIndices = {0, 2, 3, 4};
    p3->m_multipliers = {1.0, 0.0, 2.0, 3.0, 0.5, 0.0};

    problems.storeResults3d(0);

    // Contact: -1 z on top0, +1 z on bottom0. Tangent, s > 0: +2 x on top0, -2 x on bottom0;
    // normal x tangent, s < 0: -3 y on top0, +3 y on bottom0; extra on the tangent: +0.5 x.
    expectVector(node(top[0]).m_force, V::v(2.5f, -3.0f, -1.0f), "top0");
    expectVector(node(bottom[0]).m_force, V::v(-2.5f, 3.0f, 1.0f), "bottom0");
}

// The node of a held part has no unknown: each constraint of its pairs names one node, and that
// node carries the whole force, as in 2-D; the held node stays put, so the free node's own
// sliding (+x and -y) signs the tangential forces.
TEST_F(ProblemSet3dTest, AHeldBottomsPairsPutTheirForcesOnTheTop)
{
    checkHeldPartsPairs(1, V::v(2.5f, -3.0f, -1.0f));
}

TEST_F(ProblemSet3dTest, AHeldTopsPairsPutTheirForcesOnTheBottom)
{
    checkHeldPartsPairs(0, V::v(2.5f, -3.0f, 1.0f));
}

TEST_F(ProblemSet3dTest, DualFormGivesTheDualMultipliers)
{
    model.m_problemType = nyDUAL;
    nyQuadraticProblem* p3 = primal3d(std::vector<double>(12, 0.0));
    p3->m_activeIndices = {0};
    p3->m_multipliers = {9, 9, 9, 9, 9, 9};
    nyQuadraticProblem* d3 = addProblem(1, true, 0);
    // Constraint count 4 plus 2 extra: six multipliers; the small one is skipped.
    d3->m_constraintCount = 4;
    d3->m_multipliers = {0, 1.5, 0, 0, 0, 1e-6};

    problems.storeResults3d(0);

    expectVector(node(top[1]).m_force, V::v(0, 0, -1.5f), "top1");
    expectVector(node(bottom[1]).m_force, V::v(0, 0, 1.5f), "bottom1");
    expectVector(node(top[0]).m_force, V::v(0, 0, 0), "top0");
}

TEST_F(ProblemSet3dTest, MethodsThatSolveNothingIn3dLeaveNoForces)
{
    // Multipliers left over from an earlier solution must not reappear.
    nyQuadraticProblem* p3 = primal3d(std::vector<double>(12, 0.0));
    p3->m_activeIndices = {0};
    p3->m_multipliers = {9, 9, 9, 9, 9, 9};
    nyQuadraticProblem* d3 = addProblem(1, true, 0);
    d3->m_constraintCount = 4;
    d3->m_multipliers = {0, 1.5, 0, 0, 0, 0};
    for (nySolverMethod method : {nyIPM, nyLM}) {
        model.m_solverMethod = method;
        problems.storeResults3d(0);
        for (int i = 0; i < 2; ++i) {
            expectVector(node(top[i]).m_force, V::v(0, 0, 0), "top");
            expectVector(node(bottom[i]).m_force, V::v(0, 0, 0), "bottom");
        }
        EXPECT_FLOAT_EQ(gap(stacks[0]), 0.3f);
    }
}

} // namespace
