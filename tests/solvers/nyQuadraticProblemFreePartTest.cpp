#include "solvers/nyQuadraticProblemFreePart.h"
#include "core/nyAppLog.h"
#include "solvers/nySolverDriver.h"
#include "tests/support/nyRecordingServices.h"
#include "tests/support/nyTestDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// The project model as the free-parts mode sees it: a net-node table in which node j of the
// rigid plate and node N + j of the free plate are stacked in one complex node.
class PlateModel : public nyFreePartModel
{
public:
    std::vector<nyMotionGroup> groups;
    std::vector<nyFreePartNode> nodes;
    int perPlate = 0;

    std::vector<nyMotionGroup> groupsWithMode() const override { return groups; }
    bool netNode(int i, nyFreePartNode& out) const override
    {
        if (i < 0 || i >= int(nodes.size()))
            return false;
        out = nodes[size_t(i)];
        return true;
    }
    std::vector<int> complexNodeStack(int, int, int nodeId) const override
    {
        const int j = nodeId - 100;
        if (j < 0 || j >= perPlate)
            return {};
        return {j, perPlate + j};
    }
    int subAreaPartCount(int) const override { return 2; }
};

nyMotionGroup group(const char* name, const char* mode, QVector<int> members)
{
    nyMotionGroup g;
    g.name = QString::fromLatin1(name);
    g.mode = QString::fromLatin1(mode);
    g.members = members;
    return g;
}

// Two stacked nx x ny plates of unit spacing with diagonal stiffness: the rigid block 0 (nodes
// 0..N-1) under the free block 1 (nodes N..2N-1); constraint j is (j, N + j) with right-hand
// side gap(x, y), and every free node carries the load.
struct Plates
{
    PlateModel model;
    nyQuadraticProblemFreePart problem;
    int N = 0;

    Plates(int nx, int ny, double kRigid, double kFree,
           const std::function<double(float, float)>& gap, double load)
    {
        N = nx * ny;
        model.perPlate = N;
        model.groups = {group("Base", "Rigid", {0}), group("Skin", "Free", {0})};
        for (int part = 0; part < 2; ++part)
            for (int j = 0; j < N; ++j) {
                nyFreePartNode node;
                node.nodeId = 100 + j;
                node.position = nyV3d{float(j % nx), float(j / nx), 0.0f};
                node.normal = nyV3d{0.0f, 0.0f, 1.0f};
                node.tag = 0;
                node.partIndex = part;
                model.nodes.push_back(node);
            }
        nyQuadraticProblemFreePart& p = problem;
        p.m_size = 2 * N;
        p.m_blockCount = 2;
        p.m_blockSizes = {N, N};
        for (int b = 0; b < 2; ++b) {
            auto* block = new nyDenseMatrix(N, N);
            for (int i = 0; i < N; ++i)
                block->at(i, i) = b == 0 ? kRigid : kFree;
            p.m_blocks.push_back(block);
        }
        p.m_linear.assign(size_t(2 * N), 0.0);
        for (int j = 0; j < N; ++j) {
            p.m_linear[size_t(N + j)] = load;
            p.m_pairs.push_back(nyNodePair{j, N + j});
            p.m_rhs.push_back(gap(float(j % nx), float(j / nx)));
        }
        p.m_constraintCount = N;
        p.m_rigidBlock = 0;
        p.m_freeBlock = 1;
        std::vector<int> computed;
        for (int j = 0; j < 2 * N; ++j)
            computed.push_back(j);
        p.setComputedNodes(computed);
        p.setModel(&model);
    }

    // The steps of solveFreeParts up to the base selection.
    void prepare(std::vector<int>& bases, std::vector<int>& slotList)
    {
        problem.solveFreeParts(-1); // fills the node data; the steps below start again
        problem.m_reducedSize = problem.m_size;
        problem.m_basePairs.clear();
        problem.setupMotionBodies();
        problem.markFreeRigidPairs();
        problem.selectBaseContacts(bases, slotList);
    }
};

// The application log in a temporary folder that is also the current folder, and a data
// folder "data" inside it.
class FreePartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(m_dir.file("solver.log"));
        QDir().mkpath(m_dir.file("data"));
        m_services.m_dataPath = m_dir.file("data");
    }
    void TearDown() override { nyAppLog::setFileName(m_previousLog); }
    QString log() const { return QString::fromLatin1(m_dir.read("solver.log")); }
    QByteArray trace() const { return m_dir.read("data/moveAsRigidBody.txt"); }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    QString m_previousLog;
};

double flat(float, float)
{
    return 0.0;
}

} // namespace

TEST_F(FreePartTest, MotionBodiesAreTheRigidMembersOfEachFreeGroup)
{
    Plates plates(2, 2, 1.0, 1.0, flat, 0.0);
    nyQuadraticProblemFreePart& p = plates.problem;

    plates.model.groups = {group("R", "Rigid", {0, 1, 2}), group("A", "Free", {1, 2, 5}),
                           group("B", "Free", {0}), group("R2", "Rigid", {7})};
    p.setupMotionBodies();
    ASSERT_EQ(p.m_rigidBodies.size(), 2u);
    ASSERT_EQ(p.m_freeGroups.size(), 2u);
    EXPECT_EQ(p.m_rigidBodies[0].members, (QVector<int>{1, 2}));
    EXPECT_EQ(p.m_rigidBodies[1].members, (QVector<int>{0}));
    EXPECT_EQ(p.m_freeGroups[0].name, QStringLiteral("A"));
    EXPECT_EQ(p.m_freeGroups[1].name, QStringLiteral("B"));

    // Without a Rigid group a Free group anchors on its own members.
    plates.model.groups = {group("A", "Free", {3, 4})};
    p.setupMotionBodies();
    ASSERT_EQ(p.m_rigidBodies.size(), 1u);
    EXPECT_EQ(p.m_rigidBodies[0].members, (QVector<int>{3, 4}));

    // Without a project nothing is left over from before.
    p.setModel(nullptr);
    p.setupMotionBodies();
    EXPECT_TRUE(p.m_rigidBodies.empty());
    EXPECT_TRUE(p.m_freeGroups.empty());
}

TEST_F(FreePartTest, PairOrientationMarksTheFreeSide)
{
    Plates plates(2, 1, 1.0, 1.0, flat, 0.0); // rigid nodes 0, 1; free nodes 2, 3
    nyQuadraticProblemFreePart& p = plates.problem;
    plates.model.nodes[1].tag = 7; // a sub-area no body lists
    p.m_pairs = {{0, 2}, {3, 0}, {0, 1}, {-1, 2}, {2, 1}, {-1, -1}};
    p.m_rhs.assign(6, 0.0);
    p.m_constraintCount = 6;
    std::vector<int> bases, slotList;
    plates.prepare(bases, slotList);
    EXPECT_EQ(p.m_pairOrientation, (std::vector<unsigned char>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(p.freeSide(1), 3);
    EXPECT_EQ(p.rigidSide(1), 0);
    EXPECT_EQ(p.blockOf(3), 1);
    EXPECT_EQ(p.blockOf(4), -1);
}

// The last guard of the mode: a result that lets a pair interpenetrate is refused, naming the
// deepest pair by its grid ids and parts; one within the gaps' tolerance stands.
TEST_F(FreePartTest, AnInterpenetratingResultIsRefusedNamingThePair)
{
    Plates plates(2, 1, 1.0, 1.0, flat, 0.0); // rigid nodes 0, 1; free nodes 2, 3
    nyQuadraticProblemFreePart& p = plates.problem;
    std::vector<int> bases, slotList;
    plates.prepare(bases, slotList);
    p.m_rhs = {-0.1, -0.1};
    // x_a - x_b >= c: the first pair just closed, the second 0.02 into each other.
    p.m_solution = {0.0, 0.0, 0.1, 0.12};
    p.m_status = 0;
    EXPECT_FALSE(p.checkContactPairs(4));
    EXPECT_EQ(p.m_status, nySTATUS_KKT_VIOLATED);
    EXPECT_TRUE(log().contains("Free parts: net 4: the contact pair of node 101 of part 0 and "
                               "node 101 of part 1 interpenetrates by 0.02; the result is "
                               "refused"))
        << log().toStdString();

    p.m_solution = {0.0, 0.0, 0.1, 0.1000001};
    p.m_status = 0;
    EXPECT_TRUE(p.checkContactPairs(4));
    EXPECT_EQ(p.m_status, 0);
}

TEST_F(FreePartTest, BaseSelectionKeepsSpacingAndAvoidsCollinearBases)
{
    {
        // 3 x 3 grid: the neighbour at distance 1 is too close (S = 1.07), the third base
        // must leave the line of the first two.
        Plates plates(3, 3, 1.0, 1.0, flat, 0.0);
        std::vector<int> bases, slotList;
        plates.prepare(bases, slotList);
        double smallest = 0, largest = 0;
        plates.problem.baseSpread(0, smallest, largest);
        EXPECT_DOUBLE_EQ(smallest, 1.0);
        EXPECT_DOUBLE_EQ(largest, 8.0);
        EXPECT_EQ(bases, (std::vector<int>{0, 2, 4}));
        EXPECT_EQ(slotList, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(plates.problem.m_reducedSize, 18 - 3);
        ASSERT_EQ(plates.problem.m_basePairs.size(), 3u);
        EXPECT_EQ(plates.problem.m_basePairs[1], (std::array<int, 2>{2, 11}));
    }
    {
        // Four nodes on a line and one beside it: the collinear node is passed over.
        Plates plates(5, 1, 1.0, 1.0, flat, 0.0);
        const float xs[5] = {0, 2, 4, 6, 3};
        const float ys[5] = {0, 0, 0, 0, 3};
        for (int part = 0; part < 2; ++part)
            for (int j = 0; j < 5; ++j)
                plates.model.nodes[size_t(part * 5 + j)].position = nyV3d{xs[j], ys[j], 0};
        std::vector<int> bases, slotList;
        plates.prepare(bases, slotList);
        EXPECT_EQ(bases, (std::vector<int>{0, 2, 4}));
    }
    {
        // Loaded nodes are tried first.
        Plates plates(3, 3, 1.0, 1.0, flat, 0.0);
        plates.problem.m_linear[9 + 8] = -1.0;
        std::vector<int> bases, slotList;
        plates.prepare(bases, slotList);
        ASSERT_EQ(bases.size(), 3u);
        EXPECT_EQ(bases[0], 8);
        EXPECT_EQ(bases[1], 0);
    }
}

TEST_F(FreePartTest, BodyWithFewerThanThreeContactsIsLeftAlone)
{
    Plates plates(3, 1, 1.0, 1.0, flat, 0.0);
    plates.model.nodes[3 + 2].tag = 9; // only two contacts qualify
    std::vector<int> bases, slotList;
    plates.prepare(bases, slotList);
    EXPECT_TRUE(bases.empty());
    EXPECT_TRUE(plates.problem.m_rigidBodies.empty());
    EXPECT_TRUE(plates.problem.m_freeGroups.empty());
    EXPECT_EQ(plates.problem.m_reducedSize, 6);
    EXPECT_TRUE(log().contains(QStringLiteral("\"Skin\" has 2 base contacts of 3")));
}

TEST_F(FreePartTest, RigidMovesCloseTheBaseGapsInTurn)
{
    struct Case
    {
        const char* name;
        std::function<double(float, float)> gap;
    };
    const Case cases[] = {
        {"translation", [](float, float) { return 0.3; }},
        {"first tilt", [](float x, float) { return 0.1 + 0.2 * x; }},
        {"second tilt", [](float, float y) { return -0.2 * y; }},
        {"plane", [](float x, float y) { return 0.4 - 0.1 * x + 0.25 * y; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plates plates(3, 3, 1.0, 1.0, c.gap, 0.0);
        std::vector<int> bases, slotList;
        plates.prepare(bases, slotList);
        ASSERT_EQ(bases, (std::vector<int>{0, 2, 4}));
        plates.problem.moveRigidBodies(bases);
        // A planar gap field is a rigid position of the free plate: the move closes it all.
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(plates.problem.m_movedGaps[size_t(i)], 0.0, 1e-6) << i;
    }
}

TEST_F(FreePartTest, SecondTiltTurnsAboutTheLineOfTheFirstBases)
{
    // Only the third base is open: nodes on the line of the first two stay, nodes beyond it
    // move the other way, the first base never moves.
    Plates plates(
        3, 3, 1.0, 1.0, [](float x, float y) { return x == 1 && y == 1 ? 0.2 : 0.0; }, 0.0);
    std::vector<int> bases, slotList;
    plates.prepare(bases, slotList);
    plates.problem.moveRigidBodies(bases);
    const std::vector<double>& g = plates.problem.m_movedGaps;
    EXPECT_NEAR(g[0], 0.0, 1e-7);
    EXPECT_NEAR(g[1], 0.0, 1e-7); // on the line of bases 0 and 2
    EXPECT_NEAR(g[2], 0.0, 1e-7);
    EXPECT_NEAR(g[4], 0.0, 1e-7);
    EXPECT_NEAR(g[3], -0.2, 1e-6); // y = 1, same side as the third base
    EXPECT_NEAR(g[7], -0.4, 1e-6); // y = 2
}

TEST_F(FreePartTest, SmallBaseGapMovesNothing)
{
    Plates plates(
        3, 3, 1.0, 1.0, [](float x, float y) { return x == 1 && y == 0 ? 0.5 : 9e-6; }, 0.0);
    std::vector<int> bases, slotList;
    plates.prepare(bases, slotList);
    plates.problem.moveRigidBodies(bases);
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(plates.problem.m_movedGaps[size_t(i)], plates.problem.m_rhs[size_t(i)]);
}

TEST_F(FreePartTest, TraceOfTheLastSolveIsKeptInTheDataFolder)
{
    Plates plates(
        2, 2, 1.0, 1.0, [](float, float) { return 0.25; }, 0.0);
    std::vector<int> bases{0, 1, 3};
    plates.problem.markFreeRigidPairs();
    plates.problem.setupMotionBodies();
    plates.problem.solveFreeParts(-1); // loads the node data (and writes its own cycles)
    const QByteArray solved = trace();
    EXPECT_TRUE(solved.startsWith("\t  moveInd : "));
    // Every solve starts the trace afresh: it does not grow from solve to solve.
    plates.problem.solveFreeParts(-1);
    EXPECT_EQ(trace(), solved);
    // Nothing in the process's current folder.
    EXPECT_FALSE(QFile::exists(m_dir.file("moveAsRigidBody.txt")));
    QFile::remove(m_dir.file("data/moveAsRigidBody.txt"));

    plates.problem.setupMotionBodies();
    plates.problem.markFreeRigidPairs();
    plates.problem.moveRigidBodies(bases);
    const QByteArray once = trace();
    const QString text = QString::fromLatin1(once);
    EXPECT_TRUE(text.startsWith(QStringLiteral("\t  moveInd : \t 0 ;  1 ;  3 ; \r\n")));
    EXPECT_EQ(text.count(QStringLiteral(" i = ")), 4);
    EXPECT_TRUE(text.contains(QStringLiteral(" i = 2   baseNodeInd = 6\t;  gridID = 102;"
                                             "   gap=0.25  0.25\r\n")));
    EXPECT_EQ(text.count(QStringLiteral(" ____MOVE___ ind = ")), 3);
    EXPECT_TRUE(text.contains(QStringLiteral(" ____MOVE___ ind = 0\t;   gap = 0.25;  +++SHIFT___ "
                                             "cIdx = 4\t;  gridID = 100;\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("   j=3 nodeInd = 7\t;  gridID = 103;     gap=0  0")));
    EXPECT_TRUE(text.contains(QStringLiteral(" ____MOVE___ ind = 1\t;   gap = 0;")));

    plates.problem.moveRigidBodies(bases);
    const QByteArray twice = trace();
    EXPECT_EQ(twice, once + once);

    // Without a data folder (no project) no trace is written anywhere.
    m_services.m_dataPath.clear();
    QFile::remove(m_dir.file("data/moveAsRigidBody.txt"));
    plates.problem.solveFreeParts(-1);
    EXPECT_FALSE(QFile::exists(m_dir.file("data/moveAsRigidBody.txt")));
    EXPECT_FALSE(QFile::exists(m_dir.file("moveAsRigidBody.txt")));
}

TEST_F(FreePartTest, BaseCheckConvergesOrReplacesTheWorstBase)
{
    struct Case
    {
        const char* name;
        double baseLoad; // load on the rigid node of the second base
        double baseGap;  // moved gap of the second base
        bool converged;
    };
    const Case cases[] = {
        {"pressing and closed", -0.01, 0.0, true},
        {"pulling", -0.02, 0.0, false},
        {"open", 0.0, 0.005, false},
        {"closed enough", 0.0, 0.004, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plates plates(3, 3, 1.0, 1.0, flat, 0.0);
        nyQuadraticProblemFreePart& p = plates.problem;
        std::vector<int> bases, slotList;
        plates.prepare(bases, slotList);
        std::vector<nyDenseMatrix> saved;
        for (nyDenseMatrix* b : p.m_blocks)
            saved.push_back(*b);
        p.moveRigidBodies(bases);
        p.mergeBaseNodes(saved, slotList);
        p.buildReducedProblem(slotList);
        p.m_solution.assign(size_t(p.m_reducedSize), 0.0);
        p.m_linear[2] = c.baseLoad;
        p.m_movedGaps[2] = c.baseGap;
        const std::vector<int> before = bases;
        EXPECT_EQ(p.checkBaseContacts(slotList, bases, saved), c.converged);
        if (c.converged) {
            EXPECT_EQ(bases, before);
        } else {
            // The second base gives way to the first candidate off the line of the others.
            EXPECT_EQ(bases, (std::vector<int>{0, 1, 4}));
            EXPECT_EQ(slotList, (std::vector<int>{0, 3, 2}));
            EXPECT_EQ(p.m_basePairs.back(), (std::array<int, 2>{1, 10}));
        }
    }
}

TEST_F(FreePartTest, BaseWithoutReplacementIsKept)
{
    Plates plates(3, 3, 1.0, 1.0, flat, 0.0);
    nyQuadraticProblemFreePart& p = plates.problem;
    // Only the free side decides the choice of bases; a replacement needs both sides listed.
    for (int j : {1, 3, 5, 6, 7, 8})
        plates.model.nodes[size_t(j)].tag = 9;
    std::vector<int> bases, slotList;
    plates.prepare(bases, slotList);
    ASSERT_EQ(bases, (std::vector<int>{0, 2, 4}));
    std::vector<nyDenseMatrix> saved;
    for (nyDenseMatrix* b : p.m_blocks)
        saved.push_back(*b);
    p.moveRigidBodies(bases);
    p.mergeBaseNodes(saved, slotList);
    p.buildReducedProblem(slotList);
    p.m_solution.assign(size_t(p.m_reducedSize), 0.0);
    p.m_linear[2] = -1.0;
    EXPECT_TRUE(p.checkBaseContacts(slotList, bases, saved));
    EXPECT_EQ(bases, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(slotList, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(log().contains(QStringLiteral("no replacement for base contact 2")));
}

TEST_F(FreePartTest, MergedNumberingSharesTheBaseUnknowns)
{
    Plates plates(3, 3, 2.0, 3.0, flat, 0.0);
    nyQuadraticProblemFreePart& p = plates.problem;
    std::vector<int> bases, slotList;
    plates.prepare(bases, slotList);
    std::vector<nyDenseMatrix> saved;
    for (nyDenseMatrix* b : p.m_blocks)
        saved.push_back(*b);
    p.moveRigidBodies(bases);
    p.mergeBaseNodes(saved, slotList);
    // Base t: rigid node at rigid position 8 - t, free node at free position 2 - t.
    for (int t = 0; t < 3; ++t) {
        const std::array<int, 2>& pair = p.m_basePairs[size_t(t)];
        EXPECT_EQ(p.m_blockNodeOrder[0][size_t(8 - t)], pair[0]);
        EXPECT_EQ(p.m_blockNodeOrder[1][size_t(2 - t)], pair[1]);
        EXPECT_EQ(p.reducedIndex(pair[0]), p.reducedIndex(pair[1]));
        EXPECT_EQ(p.reducedIndex(pair[0]), 8 - t);
        EXPECT_DOUBLE_EQ(p.m_blocks[0]->at(8 - t, 8 - t), 5.0);
        EXPECT_DOUBLE_EQ(p.m_blocks[1]->at(2 - t, 2 - t), 5.0);
    }
    EXPECT_EQ(p.reducedIndex(17), 14);
    p.buildReducedProblem(slotList);
    EXPECT_EQ(p.m_reducedConstraintCount, 6);
    EXPECT_EQ(p.m_reducedPairs.size(), 6u);
    EXPECT_EQ(p.m_reducedLinear.size(), 15u);
    EXPECT_EQ(p.m_chol->data.size(), size_t(nyDenseMatrix::packedSize(16)));
}

TEST_F(FreePartTest, TwoBodySolveEndsWithClosedBasesAndNoPenetration)
{
    // A free skin of two bodies over a rigid frame: left and right halves in sub-areas 1 and
    // 2, an open, tilted gap field and a load pressing the skin down.
    const auto gap = [](float x, float y) { return -(0.2 + 0.05 * x + 0.03 * y); };
    Plates plates(6, 3, 100.0, 10.0, gap, -1.0);
    nyQuadraticProblemFreePart& p = plates.problem;
    const int N = plates.N;
    for (int part = 0; part < 2; ++part)
        for (int j = 0; j < N; ++j)
            plates.model.nodes[size_t(part * N + j)].tag = j % 6 < 3 ? 1 : 2;
    plates.model.groups = {group("Frame", "Rigid", {1, 2}), group("Left", "Free", {1}),
                           group("Right", "Free", {2})};
    std::vector<nyDenseMatrix> original;
    for (nyDenseMatrix* b : p.m_blocks)
        original.push_back(*b);

    p.solveFreeParts(0);

    ASSERT_EQ(p.m_finalBases.size(), 6u);
    ASSERT_EQ(p.m_solution.size(), size_t(2 * N));
    for (int i = 0; i < N; ++i) {
        const double slack =
            p.m_solution[size_t(i)] - p.m_solution[size_t(N + i)] - p.m_rhs[size_t(i)];
        EXPECT_GE(slack, -1e-8) << i;
    }
    for (int b : p.m_finalBases) {
        const double slack =
            p.m_solution[size_t(b)] - p.m_solution[size_t(N + b)] - p.m_rhs[size_t(b)];
        EXPECT_NEAR(slack, 0.0, 1e-6) << b;
        // The frame presses back at every base.
        EXPECT_GE(100.0 * p.m_solution[size_t(b)] + p.m_linear[size_t(b)], -0.01) << b;
    }
    // The skin has come down onto the frame: its nodes moved by at least the gap.
    for (int i = 0; i < N; ++i)
        EXPECT_GT(p.m_solution[size_t(N + i)], 0.0) << i;
    for (size_t b = 0; b < original.size(); ++b)
        EXPECT_EQ(p.m_blocks[b]->data, original[b].data);
    for (int j = 0; j < N; ++j)
        EXPECT_EQ(p.m_blockNodeOrder[1][size_t(j)], N + j);
    EXPECT_TRUE(p.m_basePairs.empty());
    EXPECT_FALSE(trace().isEmpty());
    // Every contact carries its force: the frame node of each contact is in equilibrium with
    // it (k u + f = lambda), the base contacts (merged away in the reduced problem) included,
    // and the bases press.
    ASSERT_EQ(p.m_multipliers.size(), size_t(N));
    for (int j = 0; j < N; ++j)
        EXPECT_NEAR(p.m_multipliers[size_t(j)], 100.0 * p.m_solution[size_t(j)] + p.m_linear[size_t(j)],
                    1e-6)
            << j;
    for (int b : p.m_finalBases)
        EXPECT_GT(p.m_multipliers[size_t(b)], 0.0) << b;
    for (int index : p.m_activeIndices)
        EXPECT_TRUE(index >= 0 && index < N);
}

TEST_F(FreePartTest, WithoutProjectOrFittingBlocksNothingIsComputed)
{
    Plates plates(2, 2, 1.0, 1.0, flat, -1.0);
    plates.problem.m_solution = {7.0};
    plates.problem.setModel(nullptr);
    plates.problem.solveFreeParts(0);
    EXPECT_EQ(plates.problem.m_solution, (std::vector<double>{7.0}));

    plates.problem.setModel(&plates.model);
    plates.problem.m_freeBlock = 0; // not after the rigid block
    plates.problem.solveFreeParts(3);
    EXPECT_EQ(plates.problem.m_solution, (std::vector<double>{7.0}));
    EXPECT_TRUE(log().contains(QStringLiteral("Free parts: net 3")));
}

TEST_F(FreePartTest, BasesThatNeverSettleEndWithAStatusAndALogLine)
{
    // A load lifting the free skin off the frame: every base contact pulls, is replaced, and
    // the next one pulls too. After 30 cycles the mode stops; before, it said nothing and left
    // status 0. The displacement of the last cycle stays.
    Plates lifted(8, 8, 100.0, 10.0, flat, 1.0);
    nyQuadraticProblemFreePart& p = lifted.problem;
    p.solveFreeParts(2);
    EXPECT_EQ(p.m_status, nySTATUS_FREE_PARTS_NOT_CONVERGED);
    EXPECT_TRUE(solveStatusFailed(p.m_status));
    EXPECT_EQ(log().count(QStringLiteral("Free parts: net 2 did not settle on its base contacts "
                                         "within 30 cycles")),
              1)
        << log().toStdString();
    // One header line of the debug file per cycle.
    EXPECT_EQ(QString::fromLatin1(trace()).count("moveInd"), 30);
    ASSERT_EQ(p.m_solution.size(), size_t(2 * lifted.N));
    double largest = 0.0;
    for (double v : p.m_solution)
        largest = std::max(largest, std::fabs(v));
    EXPECT_GT(largest, 0.0);
    EXPECT_TRUE(allFinite(p.m_solution));

    // Pressed down, the same skin settles: no status, no line.
    Plates pressed(8, 8, 100.0, 10.0, flat, -1.0);
    pressed.problem.solveFreeParts(3);
    EXPECT_EQ(pressed.problem.m_status, 0);
    EXPECT_FALSE(log().contains(QStringLiteral("Free parts: net 3")));
}
