/*
 * Tests for nyQuadraticProblemSet, run against an in-memory nyNetTestModel. They cover how
 * problems are looked up by key, how contact rows are built from the model's stacks, how 3-D hole
 * rows follow them, how fastener pairs, values and diameter groups are drawn from those rows, and
 * how appended constraints are mapped by buildConstraintIndexMap. Most tests use the
 * ProblemSetTest fixture: it adds nodes and stacks to the base net, registers holes and fixtures,
 * and then builds contact rows before it asks for the rows that depend on them. Each test gets its
 * own log file, and the OpenMP thread count is put back after it.
 */
#include "nets/nyQuadraticProblemSet.h"
#include "core/nyAppLog.h"
#include "core/nyRandom.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "solvers/nyQuadraticProblem.h"
#include "tests/nets/nyNetTestModel.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <memory>

namespace {

using V = nyNetTestModel;

// Builds nyNodePair values from brace pairs of unknown indices, so a whole pair list can be
// compared with a single EXPECT_EQ.
std::vector<nyNodePair> pairList(std::initializer_list<std::pair<int, int>> pairs)
{
    std::vector<nyNodePair> out;
    for (const auto& p : pairs)
        out.push_back(nyNodePair{p.first, p.second});
    return out;
}

// Returns the problem's pair list by value, so an expectation compares the complete list, not just
// its size.
std::vector<nyNodePair> pairsOf(const nyQuadraticProblem& p)
{
    return p.m_pairs;
}

// A model with a base net, a problem set, scripted dialogs, recording services and a log in a
// temporary folder.
class ProblemSetTest : public ::testing::Test
{
protected:
    // Sends the application log to a file in the temporary folder and remembers the old file name.
    // It also saves the OpenMP thread limit, because one test changes it. Every helper below works
    // on the model's net 0.
    void SetUp() override
    {
        services.m_dataPath = dir.path();
        previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(dir.file("test.log"));
        savedThreads = omp_get_max_threads();
        net = model.net(0);
    }
    // Restores the log file and the thread limit, so that later tests do not inherit this test's
    // changes.
    void TearDown() override
    {
        nyAppLog::setFileName(previousLog);
        omp_set_num_threads(savedThreads);
    }

    // Places each node at the origin, since none of these tests depend on positions. The return
    // value is the node's index on the net, and that index is what stacks refer to.
    int node(int part, int id, bool is3D = false)
    {
        return model.addNode(net, part, id, V::v(0, 0, 0), 0, is3D);
    }
    // The gaps go one per adjacent pair, top to bottom. For example, stack({a, b, c}, {0.5, 0.25})
    // gives the pairs a-b with gap 0.5 and b-c with gap 0.25. The contact rows later carry these
    // gaps negated as their right-hand side.
    int stack(const QVector<qint32>& nodes, const QVector<float>& initialGaps)
    {
        return model.addStack(net, nodes, QVector<float>(), initialGaps);
    }
    // A hole through the parts whose stack on the base net is the complex node; a fastener
    // of that name is installed when the name is not empty.
    nyHoleTerm* hole(const QVector<int>& parts, int complexNode, float diameter,
                     const QString& fastenerName = QString())
    {
        // The fixture owns each hole, and the model only keeps a raw pointer to it. Holes
        // therefore stay alive after a test clears model.m_holes.
        holes.emplace_back(new nyHoleTerm);
        nyHoleTerm* h = holes.back().get();
        h->partIndices = parts;
        // A negative complexNode leaves the hole without any stack on the net. The tests use this
        // to build holes that cannot find nodes.
        if (complexNode >= 0)
            h->netComplexNodes = {complexNode};
        h->size = diameter;
        if (!fastenerName.isEmpty()) {
            // The fixture owns the fastener as well. The hole points at it through
            // installedFixture, which is how fastenerConstraints tells a fastened hole apart from
            // an empty one.
            fixtures.emplace_back(new nyFastenerTerm);
            nyFixtureTerm* f = fixtures.back().get();
            f->name = fastenerName;
            f->partIndices = parts;
            h->installedFixture = f;
        }
        model.m_holes.append(h);
        return h;
    }

    nyTestDir dir;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    QString previousLog;
    int savedThreads = 1;
    nyNetTestModel model;
    nyCalcNet* net = nullptr;
    // Declared after model, so the model exists before the set is given a pointer to it.
    nyQuadraticProblemSet set{&model};
    std::vector<std::unique_ptr<nyHoleTerm>> holes;
    std::vector<std::unique_ptr<nyFixtureTerm>> fixtures;
};

} // namespace

// --- Keys, names and records ---

TEST_F(ProblemSetTest, FindAnswersTheFirstProblemOfAKey)
{
    // The key is read as (net, dual, threeD, relative). A second problem added under the same key
    // is still appended, but find returns the earlier one.
    EXPECT_EQ(set.find(0, 0, false, 0), nullptr);
    nyQuadraticProblem* first = set.addBaseProblem(0, false);
    nyQuadraticProblem* threeD = set.addBaseProblem(0, true);
    nyQuadraticProblem* second = set.addBaseProblem(0, false);
    nyQuadraticProblem* other = set.addBaseProblem(2, false);
    EXPECT_NE(first, second);
    EXPECT_EQ(set.find(0, 0, false, 0), first);
    EXPECT_EQ(set.find(0, 0, true, 0), threeD);
    EXPECT_EQ(set.find(2, 0, false, 0), other);
    EXPECT_EQ(set.find(1, 0, false, 0), nullptr);
    EXPECT_EQ(set.find(0, 1, false, 0), nullptr);
    EXPECT_EQ(set.find(0, 0, false, 1), nullptr);
    EXPECT_EQ(threeD->m_netIndex, 0);
    EXPECT_TRUE(threeD->m_threeD);
    EXPECT_EQ(set.m_problems.size(), 4);
}

TEST_F(ProblemSetTest, FreePartProblemIsFoundUnderThePrimalKey)
{
    // A free-part problem is a plain primal 2-D problem. It therefore shares its key with a base
    // problem on the same net.
    nyQuadraticProblem* p = set.addFreePartProblem(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(set.find(3, 0, false, 0), p);
    EXPECT_EQ(p->m_dual, 0);
    EXPECT_EQ(p->m_relative, 0);
    EXPECT_FALSE(p->m_threeD);
}

TEST_F(ProblemSetTest, ButtstrapPartsAreCollectedOnceInPartOrder)
{
    // Only the names containing "buttstrap" in that exact case are collected: "ButtStrap rear" and
    // "Skin" are not. Adding the 3-D problem afterwards does not collect them a second time.
    model.m_partNames = QStringList{"Skin", "Front buttstrap", "ButtStrap rear", "buttstrap aft"};
    set.addBaseProblem(0, false);
    ASSERT_EQ(set.m_rigidMotionParts.size(), 2);
    EXPECT_EQ(set.m_rigidMotionParts[0].partName, "Front buttstrap");
    EXPECT_EQ(set.m_rigidMotionParts[0].rotationCenterHole, -1);
    EXPECT_TRUE(set.m_rigidMotionParts[0].saved.isEmpty());
    EXPECT_EQ(set.m_rigidMotionParts[1].partName, "buttstrap aft");
    set.addBaseProblem(0, true);
    EXPECT_EQ(set.m_rigidMotionParts.size(), 2);
}

TEST_F(ProblemSetTest, DefaultsAndNames)
{
    EXPECT_EQ(set.m_scene, &model);
    EXPECT_FALSE(set.m_excludeShift);
    EXPECT_FALSE(set.m_excludeRotation);
    EXPECT_FALSE(set.m_zAxisOnly);
    EXPECT_TRUE(set.m_autoRotationCenter);
    EXPECT_EQ(set.m_rigidMotionPart, 0);
    EXPECT_TRUE(set.testConfigurations().isEmpty());

    // The configurations come back exactly as they were set, in the same order.
    const QVector<nySolverTestConfig> configs = {{1, 2, false}, {0, 0, true}};
    set.setTestConfigurations(configs);
    EXPECT_EQ(set.testConfigurations(), configs);

    // An index outside the table, whether negative or past the end, gives an empty name. The loops
    // check one value on each side of the table.
    const char* types[] = {"nyPRIMAL", "nyDUAL", ""};
    for (int t = -1; t <= 2; ++t)
        EXPECT_EQ(nyQuadraticProblemSet::problemTypeName(t), t < 0 ? "" : types[t]) << t;
    const char* methods[] = {"nyASM", "nyIPM", "nyGPM", "nyLM", ""};
    for (int m = -1; m <= 4; ++m)
        EXPECT_EQ(nyQuadraticProblemSet::solverMethodName(m), m < 0 ? "" : methods[m]) << m;
}

TEST_F(ProblemSetTest, DualAndRelativeProblemsFollowThePrimalProblem)
{
    // Two parts with stiffness k = 4 each, one contact pair.
    const int a = node(0, 1), b = node(1, 2);
    stack({a, b}, {0.5f});
    nyQuadraticProblem* primal = set.addBaseProblem(0, false);
    // The primal problem is filled in by hand: two 1x1 stiffness blocks, one per part, so the dual
    // below has a single row. Its flexibility is 1/4 = 0.25 for each part.
    primal->m_blockCount = 2;
    primal->m_blockSizes = {1, 1};
    primal->m_blocks = {new nyDenseMatrix(1, 1), new nyDenseMatrix(1, 1)};
    primal->m_blocks[0]->data[0] = 4;
    primal->m_blocks[1]->data[0] = 4;
    primal->m_size = 2;
    primal->m_matrixPath = nyQuadraticProblem::matrixPathPrefix(false);
    primal->m_cholPath = nyQuadraticProblem::cacheFilePath("_init_chol_", 0, false);
    primal->m_icholPath = nyQuadraticProblem::cacheFilePath("_init_ichol_", 0, false);
    nyQuadraticProblem::cacheFolder(true);
    // Contact rows must exist before the dual and relative problems are built: the relative
    // right-hand side is taken from them.
    ASSERT_TRUE(set.buildContactConstraints(0));

    // Without a dual problem there is no relative problem, and nothing is appended.
    EXPECT_FALSE(set.addRelativeProblem(0, false));
    EXPECT_FALSE(set.buildRelativeMatrices(0, false));
    EXPECT_EQ(set.m_problems.size(), 1);
    // Without a 3-D primal problem there is no 3-D dual problem; the blocks are freed.
    EXPECT_EQ(set.addDualProblem(0, {new nyDenseMatrix(1, 1)}, true), nullptr);

    auto flexibility = [](double c) {
        auto* m = new nyDenseMatrix(1, 1);
        m->data[0] = c;
        return m;
    };
    // The dual problem's size matches the single contact pair, not the primal's two unknowns.
    nyQuadraticProblem* dual = set.addDualProblem(0, {flexibility(0.25), flexibility(0.25)}, false);
    ASSERT_NE(dual, nullptr);
    EXPECT_EQ(set.find(0, 1, false, 0), dual);
    EXPECT_EQ(dual->m_netIndex, 0);
    EXPECT_EQ(dual->m_size, 1);

    ASSERT_TRUE(set.addRelativeProblem(0, false));
    nyQuadraticProblem* relative = set.find(0, 0, false, 1);
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->m_netIndex, 0);
    // The relative problem carries the primal contact row's right-hand side, which is -0.5, the
    // negated gap. Adding it leaves find on the primal key still returning the primal problem.
    EXPECT_EQ(relative->m_rhs, std::vector<double>{-0.5});
    EXPECT_EQ(set.find(0, 0, false, 0), primal);

    // The relative rigidity is built only after the user agrees.
    dialogs.answer(QMessageBox::No);
    EXPECT_FALSE(set.buildRelativeMatrices(0, false));
    dialogs.answer(QMessageBox::Yes);
    EXPECT_TRUE(set.buildRelativeMatrices(0, false));
    // Both answers were given to a confirmation box, which is why two boxes are recorded. The
    // first one is titled "Warning".
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[0].title, "Warning");
}

// --- Constraint index map ---

TEST(ConstraintIndexMap, MapsAppendedConstraintsToTheirReversePartners)
{
    // There are two own constraints, 0 = (3, 7) and 1 = (4, 8), and two appended ones, 2 = (7, 3)
    // and 3 = (5, 9). Each constraint takes two slots in the output. Own constraint i gives (i,
    // -1). Appended (7, 3) reverses own (3, 7), so its slots become (-1, 0). (5, 9) has no reverse
    // among the own constraints, so its slots keep the zeros from resizing.
    const std::vector<nyNodePair> pairs = pairList({{3, 7}, {4, 8}, {7, 3}, {5, 9}});
    std::vector<int> out;
    buildConstraintIndexMap(2, 2, pairs, out);
    EXPECT_EQ(out, (std::vector<int>{0, -1, 1, -1, -1, 0, 0, 0}));

    // An appended constraint without partner keeps what the list held.
    out = {9, 9, 9, 9, 9, 9, 5, 6};
    // The list is reused without being cleared: own and partnered slots are overwritten, while the
    // unpartnered slot keeps 5, 6.
    buildConstraintIndexMap(2, 2, pairs, out);
    EXPECT_EQ(out, (std::vector<int>{0, -1, 1, -1, -1, 0, 5, 6}));

    // No own or no appended constraints: only the own ones are mapped.
    out.clear();
    // With no own constraints there is nothing an appended one could reverse, so all eight slots
    // stay zero.
    buildConstraintIndexMap(0, 4, pairs, out);
    EXPECT_EQ(out, std::vector<int>(8, 0));
    out.clear();
    buildConstraintIndexMap(4, 0, pairs, out);
    EXPECT_EQ(out, (std::vector<int>{0, -1, 1, -1, 2, -1, 3, -1}));

    // Counts beyond the pair list stay inside it.
    out.clear();
    // Three own plus five appended constraints would need sixteen slots, but the list holds four
    // pairs. The map therefore has eight slots: three own entries, then the unpartnered (5, 9)
    // left at zero.
    buildConstraintIndexMap(3, 5, pairs, out);
    EXPECT_EQ(out, (std::vector<int>{0, -1, 1, -1, 2, -1, 0, 0}));
}

// --- Contact constraints ---

TEST_F(ProblemSetTest, ContactConstraintsFollowTheStacks)
{
    // Net order: n0 p0, n1 p1, n2 p2, n3 p0, n4 p1.
    const int n0 = node(0, 1), n1 = node(1, 2), n2 = node(2, 3), n3 = node(0, 4), n4 = node(1, 5);
    // The three-part stack gives pairs n0-n1 and n1-n2, and the second stack gives n3-n4.
    stack({n0, n1, n2}, {0.5f, 0.25f});
    stack({n3, n4}, {0.125f});
    // A second stack whose pair starts at n0 again gives no constraint.
    stack({n0, n4}, {9.0f});

    struct Case
    {
        const char* name;
        QVector<qint32> fixed;
        std::vector<nyNodePair> pairs;
        std::vector<double> rhs;
    };
    const Case cases[] = {
        {"no fixed parts", {}, pairList({{0, 1}, {1, 2}, {3, 4}}), {-0.5, -0.25, -0.125}},
        // Computed nodes n0, n2, n3 at positions 0, 1, 2.
        {"part 1 fixed", {1}, pairList({{0, -1}, {-1, 1}, {2, -1}}), {-0.5, -0.25, -0.125}},
        // Pairs of two fixed parts go; n2 is the only computed node.
        {"parts 0 and 1 fixed", {0, 1}, pairList({{-1, 0}}), {-0.25}},
    };
    // The same problem is rebuilt once per case. Each build replaces the pairs and right-hand
    // sides and resizes the multipliers and active values to the new pair count, so nothing
    // carries over from the previous case.
    nyQuadraticProblem* p = set.addBaseProblem(0, false);
    for (const Case& c : cases) {
        // Nodes of fixed parts have no unknown and appear as -1. The remaining nodes are
        // renumbered in net order, so with part 1 fixed the nodes n0, n2 and n3 become unknowns 0,
        // 1 and 2.
        model.m_fixedParts = c.fixed;
        ASSERT_TRUE(set.buildContactConstraints(0)) << c.name;
        EXPECT_EQ(p->m_constraintCount, int(c.pairs.size())) << c.name;
        EXPECT_EQ(p->m_extraCount, 0) << c.name;
        EXPECT_EQ(pairsOf(*p), c.pairs) << c.name;
        EXPECT_EQ(p->m_rhs, c.rhs) << c.name;
        EXPECT_EQ(p->m_multipliers.size(), c.pairs.size()) << c.name;
        EXPECT_EQ(p->m_activeValues.size(), c.pairs.size()) << c.name;
    }
}

TEST_F(ProblemSetTest, MissingNodesOfAFixedPartEachKeepTheirConstraint)
{
    // Part 0 is fixed and has no nodes on the net: every stack starts with a missing node.
    model.m_fixedParts = {0};
    const int n1 = node(1, 1), n2 = node(1, 2);
    for (const int n : {n1, n2}) {
        // The stack's first node is missing (-1). The record is then edited so that part 0 is
        // stored for that slot. Both stacks keep their own (-1, k) row rather than being merged
        // into one.
        const int c = stack({-1, n}, {0.5f});
        nyComplexNode record = model.complexNode(c);
        record.m_parts[0] = 0;
        model.setComplexNode(c, record);
    }
    nyQuadraticProblem* p = set.addBaseProblem(0, false);
    ASSERT_TRUE(set.buildContactConstraints(0));
    EXPECT_EQ(pairsOf(*p), pairList({{-1, 0}, {-1, 1}}));
}

TEST_F(ProblemSetTest, ContactConstraintsWithoutProblemOrNet)
{
    // No problem has been added for net 0, so both builds fail. An empty net with a problem, like
    // net 5 below, succeeds with zero rows.
    EXPECT_FALSE(set.buildContactConstraints(0));
    EXPECT_FALSE(set.buildContactConstraints3d(0));
    nyQuadraticProblem* p = set.addBaseProblem(5, false);
    ASSERT_TRUE(set.buildContactConstraints(5));
    EXPECT_EQ(p->m_constraintCount, 0);
    EXPECT_TRUE(p->m_pairs.empty());
}

TEST_F(ProblemSetTest, ContactConstraintsDoNotDependOnTheThreadCount)
{
    // 300 random stacks of two or three of four parts, 3-D nodes here and there, part 2 fixed.
    nyRandomGenerator random(7);
    // The stacks start at part 0 or 1 and are two or three parts high, so they span parts 0 to 3.
    // Roughly a third of the nodes are 3-D.
    for (int s = 0; s < 300; ++s) {
        QVector<qint32> nodes;
        QVector<float> gaps;
        const int height = 2 + random.draw() % 2;
        const int base = random.draw() % 2;
        for (int k = 0; k < height; ++k) {
            nodes.append(node(base + k, 1000 * s + k, random.draw() % 3 == 0));
            // Each gap is a draw divided by 32768, so the gaps vary from stack to stack.
            gaps.append(float(random.draw()) / 32768.0f);
        }
        stack(nodes, gaps);
    }
    model.m_fixedParts = {2};
    set.addBaseProblem(0, false);
    set.addBaseProblem(0, true);

    // The first build runs on one thread and gives the reference lists. The build on four threads
    // must reproduce them exactly, in both order and value.
    omp_set_num_threads(1);
    ASSERT_TRUE(set.buildContactConstraints(0));
    ASSERT_TRUE(set.buildContactConstraints3d(0));
    const std::vector<nyNodePair> pairs2d = set.find(0, 0, false, 0)->m_pairs;
    const std::vector<double> rhs2d = set.find(0, 0, false, 0)->m_rhs;
    const std::vector<nyNodePair> pairs3d = set.find(0, 0, true, 0)->m_pairs;
    const std::vector<double> rhs3d = set.find(0, 0, true, 0)->m_rhs;
    // Every stack gives at least one row, since only part 2 is fixed and it cannot hold both nodes
    // of a pair. More than 300 rows therefore shows that some three-high stacks were drawn.
    ASSERT_GT(pairs2d.size(), 300u);

    omp_set_num_threads(4);
    ASSERT_TRUE(set.buildContactConstraints(0));
    ASSERT_TRUE(set.buildContactConstraints3d(0));
    EXPECT_EQ(set.find(0, 0, false, 0)->m_pairs, pairs2d);
    EXPECT_EQ(set.find(0, 0, false, 0)->m_rhs, rhs2d);
    EXPECT_EQ(set.find(0, 0, true, 0)->m_pairs, pairs3d);
    EXPECT_EQ(set.find(0, 0, true, 0)->m_rhs, rhs3d);
}

// --- Tangential constraints ---

// Net order: n0 p0 3-D, n1 p1 3-D, n2 p0, n3 p1. Unknowns with degrees of freedom:
// n0 at 0-2, n1 at 3-5, n2 at 6, n3 at 7.
class TangentialTest : public ProblemSetTest
{
protected:
    void SetUp() override
    {
        ProblemSetTest::SetUp();
        n0 = node(0, 1, true);
        n1 = node(1, 2, true);
        n2 = node(0, 3);
        n3 = node(1, 4);
        s3d = stack({n0, n1}, {0.5f});
        s1d = stack({n2, n3}, {0.25f});
        // Only the 3-D problem exists here. The 3-D node n0 owns unknowns 0 to 2 and n1 owns 3 to
        // 5, and a contact row joins the first unknown of each.
        problem = set.addBaseProblem(0, true);
    }

    int n0 = -1, n1 = -1, n2 = -1, n3 = -1, s3d = -1, s1d = -1;
    nyQuadraticProblem* problem = nullptr;
};

TEST_F(TangentialTest, OneHoleWithTwoPartsGivesFourTangentialRows)
{
    hole({0, 1}, s3d, 4.8f);
    ASSERT_TRUE(set.buildContactConstraints3d(0));
    EXPECT_EQ(problem->m_constraintCount, 4); // C + 2m
    EXPECT_EQ(problem->m_extraCount, 2);      // 2m
    // After the two contact rows come the hole's two tangential rows, (1, 4) and (2, 5), and then
    // their reverses. So the pair and right-hand-side lists hold six entries while
    // m_constraintCount counts only four.
    EXPECT_EQ(pairsOf(*problem), pairList({{0, 3}, {6, 7}, {1, 4}, {2, 5}, {4, 1}, {5, 2}}));
    ASSERT_EQ(problem->m_rhs.size(), 6u);
    EXPECT_EQ(problem->m_rhs[0], -0.5);
    EXPECT_EQ(problem->m_rhs[1], -0.25);
    EXPECT_EQ(problem->m_rhs[2], -1e300);
    EXPECT_EQ(problem->m_rhs[3], 0.0);
    EXPECT_EQ(problem->m_rhs[4], 0.0);
    EXPECT_EQ(problem->m_rhs[5], 0.0);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
}

TEST_F(TangentialTest, ThreePartHoleAndAFixedPartLayout)
{
    // Part 1 fixed: its node has no unknown, so its entries are -1. Unknowns: n0 at 0-2,
    // n2 at 3, n4 (part 2, 3-D) at 4-6.
    const int n4 = node(2, 5, true);
    // Appends the 3-D node n4 of part 2 to the 3-D stack, with gap 0.75 between n1 and n4. The
    // hole now spans two adjacent pairs, so m = 2.
    nyComplexNode record = model.complexNode(s3d);
    record.appendNodeIndex(n4);
    record.appendPartIndex(2);
    record.m_pairs.append(nyNodePairGap{n1, n4, -1.0f, 0.75f});
    model.setComplexNode(s3d, record);
    model.m_fixedParts = {1};
    hole({0, 1, 2}, s3d, 4.8f);
    ASSERT_TRUE(set.buildContactConstraints3d(0));
    // Contact: (n0, n1 fixed), (n1 fixed, n4), (n2, n3 fixed); then m = 2 hole pairs.
    EXPECT_EQ(pairsOf(*problem), pairList({{0, -1},
                                           {-1, 4},
                                           {3, -1},
                                           {1, -1},
                                           {2, -1},
                                           {-1, 5},
                                           {-1, 6},
                                           {-1, 1},
                                           {-1, 2},
                                           {5, -1},
                                           {6, -1}}));
    // Three contact rows plus 2m = 4 tangential rows make seven counted rows. The four reverse
    // entries follow them in the lists.
    EXPECT_EQ(problem->m_constraintCount, 3 + 4);
    EXPECT_EQ(problem->m_extraCount, 4);
    EXPECT_EQ(problem->m_rhs[3], -1e300);
    EXPECT_EQ(problem->m_rhs[4], -1e300);
    EXPECT_EQ(problem->m_rhs[5], 0.0);
}

TEST_F(TangentialTest, NoHolesGiveNoTangentialRows)
{
    ASSERT_TRUE(set.buildContactConstraints3d(0));
    EXPECT_EQ(problem->m_constraintCount, 2);
    EXPECT_EQ(problem->m_extraCount, 0);
    EXPECT_EQ(pairsOf(*problem), pairList({{0, 3}, {6, 7}}));
}

TEST_F(TangentialTest, HolesThatCannotTakeTangentialRowsLeaveTheContactRows)
{
    struct Case
    {
        const char* name;
        bool onTheNet;
        bool threeDStack;
        QStringList titles;
    };
    const Case cases[] = {
        {"1D nodes at the hole", true, false, {"Error"}},
        {"no stack on the net", false, true, {"Calculate forces error", "Error"}},
    };
    for (const Case& c : cases) {
        // Each case starts with no recorded boxes and only its own hole in the model. The fixture
        // still owns the earlier holes.
        dialogs.m_shown.clear();
        model.m_holes.clear();
        hole({0, 1}, c.onTheNet ? (c.threeDStack ? s3d : s1d) : -1, 4.8f);
        // The build fails, but the two contact rows are kept and no tangential row is counted. The
        // lists are still sized for six entries.
        EXPECT_FALSE(set.buildContactConstraints3d(0)) << c.name;
        EXPECT_EQ(problem->m_constraintCount, 2) << c.name;
        EXPECT_EQ(problem->m_extraCount, 0) << c.name;
        EXPECT_EQ(problem->m_pairs.size(), 6u) << c.name;
        EXPECT_EQ(problem->m_rhs.size(), 6u) << c.name;
        QStringList titles;
        for (const auto& shown : dialogs.m_shown)
            titles << shown.title;
        EXPECT_EQ(titles, c.titles) << c.name;
        // Every failing case ends with the same critical box. A hole with no stack on the net
        // shows an information box first.
        const auto& last = dialogs.m_shown.last();
        EXPECT_EQ(last.kind, "critical");
        EXPECT_EQ(last.text, "Some nodes with tangential constraints are 1D");
        if (dialogs.m_shown.size() == 2) {
            EXPECT_EQ(dialogs.m_shown[0].kind, "information");
            EXPECT_EQ(dialogs.m_shown[0].text,
                      "Not enough net nodes, cannot find nodes for all installed fasteners");
        }
    }
}

TEST_F(TangentialTest, WithoutA3dProblemNothingIsBuilt)
{
    // This second set has no problems at all, so it has no 3-D problem for net 0.
    nyQuadraticProblemSet other(&model);
    std::vector<nyNodePair> out(4);
    EXPECT_FALSE(other.buildTangentialConstraints(0, 4, out.data()));
}

// --- Fastener constraints ---

// Net order n0 p0, n1 p1, n2 p0, n3 p1, n4 p0, n5 p1; three two-part stacks with initial gaps
// 0.5, 0.25 and 0.125.
class FastenerTest : public ProblemSetTest
{
protected:
    void SetUp() override
    {
        ProblemSetTest::SetUp();
        for (int i = 0; i < 6; ++i)
            n[i] = node(i % 2, i + 1);
        s[0] = stack({n[0], n[1]}, {0.5f});
        s[1] = stack({n[2], n[3]}, {0.25f});
        s[2] = stack({n[4], n[5]}, {0.125f});
        problem = set.addBaseProblem(0, false);
    }

    int n[6] = {};
    int s[3] = {};
    nyQuadraticProblem* problem = nullptr;
    int count = -1;
    // The output vectors start with stale contents, so the tests can see which entries the call
    // overwrites.
    std::vector<double> values = std::vector<double>(3, 0.0);
    std::vector<int> holeIndices = std::vector<int>(3, -1);
    QVector<nyFastenerDiameterGroup> groups;
};

TEST_F(FastenerTest, ReversePairsValuesAndDiameterGroups)
{
    hole({0, 1}, s[0], 4.8f, "F48a");
    hole({0, 1}, s[1], 6.4f, "F64");
    hole({0, 1}, s[2], 4.8f, "F48b");
    // This last hole has no fixture, so it contributes no pair, value or hole index.
    hole({0, 1}, s[2], 4.8f); // empty hole
    ASSERT_TRUE(set.buildContactConstraints(0));

    const QVector<int> pairs = set.fastenerConstraints(0, 0.1f, count, values, holeIndices, groups);
    // Each fastener gives its contact row's unknowns in reverse order: row (0, 1) becomes 1, 0.
    EXPECT_EQ(pairs, (QVector<int>{1, 0, 3, 2, 5, 4}));
    EXPECT_EQ(count, 3);
    // Each value is the stack's gap minus the 0.1 passed in: 0.5 - 0.1 = 0.4, 0.25 - 0.1 = 0.15,
    // 0.125 - 0.1 = 0.025.
    EXPECT_NEAR(values[0], 0.4, 1e-7);
    EXPECT_NEAR(values[1], 0.15, 1e-7);
    EXPECT_NEAR(values[2], 0.025, 1e-7);
    EXPECT_EQ(holeIndices, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(groups.size(), 2);
    // Holes are grouped by diameter in order of first appearance. Each group takes the name of its
    // first fastener, so the 4.8 group, holding holes 0 and 2, is named "F48a".
    EXPECT_FLOAT_EQ(groups[0].size, 4.8f);
    EXPECT_EQ(groups[0].fastenerName, "F48a");
    EXPECT_EQ(groups[0].holes, (QVector<qint32>{0, 2}));
    EXPECT_FLOAT_EQ(groups[1].size, 6.4f);
    EXPECT_EQ(groups[1].fastenerName, "F64");
    EXPECT_EQ(groups[1].holes, (QVector<qint32>{1}));
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    // A second call builds the groups afresh.
    set.fastenerConstraints(0, 0.1f, count, values, holeIndices, groups);
    EXPECT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].holes.size(), 2);
}

TEST_F(FastenerTest, AFastenerWithoutNetNodesStopsWithWhatWasBuilt)
{
    hole({0, 1}, s[1], 4.8f, "F1");
    hole({0, 1}, -1, 4.8f, "F2");
    hole({0, 1}, s[2], 4.8f, "F3");
    ASSERT_TRUE(set.buildContactConstraints(0));
    const QVector<int> pairs = set.fastenerConstraints(0, 0.0f, count, values, holeIndices, groups);
    // Processing stops at F2, which has no stack. Only F1's pair (3, 2) is returned, and F3 after
    // it is never reached.
    EXPECT_EQ(pairs, (QVector<int>{3, 2}));
    EXPECT_EQ(count, 1);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "information");
    EXPECT_EQ(dialogs.m_shown[0].title, "Calculate forces error");
    EXPECT_EQ(dialogs.m_shown[0].text,
              "Not enough net nodes, cannot find nodes for all installed fasteners");
}

TEST_F(FastenerTest, FixedPartsAndPairsWithoutContactConstraint)
{
    // Part 0 fixed: unknowns n1 -> 0, n3 -> 1, n5 -> 2; contact rows (-1, k).
    model.m_fixedParts = {0};
    // A rivet is no fastener.
    hole({0, 1}, s[0], 4.8f, "F1");
    nyHoleTerm* riveted = hole({0, 1}, s[1], 4.8f);
    fixtures.emplace_back(new nyRivetTerm);
    riveted->installedFixture = fixtures.back().get();
    hole({0, 1}, s[2], 6.4f, "F3");
    ASSERT_TRUE(set.buildContactConstraints(0));
    // With part 0 fixed, every contact row has the form (-1, k).
    ASSERT_EQ(pairsOf(*problem), pairList({{-1, 0}, {-1, 1}, {-1, 2}}));

    // Drop the last contact row: the fastener there finds no partner and gives nothing.
    problem->m_constraintCount = 2;
    const QVector<int> pairs = set.fastenerConstraints(0, 0.0f, count, values, holeIndices, groups);
    // The rivet hole is skipped, and F1 gives the reverse of (-1, 0). Its value is the gap 0.5
    // minus 0.0. Only F1's diameter group is built.
    EXPECT_EQ(pairs, (QVector<int>{0, -1}));
    EXPECT_EQ(count, 1);
    EXPECT_NEAR(values[0], 0.5, 1e-9);
    EXPECT_EQ(groups.size(), 1);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
}

TEST_F(FastenerTest, AFastenedHoleWithoutItsStackIsNamedWhenAPartIsHeld)
{
    // With a part held, missing nodes are allowed; a hole with no stack at all is not, in 2-D
    // and in 3-D (the 3-D problem's unknowns are three per node; the held part's first node
    // has none either way, so the pair built before the box is the same).
    model.m_fixedParts = {0};
    hole({0, 1}, s[0], 4.8f, "F1");
    hole({0, 1}, -1, 4.8f, "F2")->name = "Hole07";
    for (const bool threeD : {false, true}) {
        SCOPED_TRACE(threeD ? "3-D" : "2-D");
        if (threeD) {
            // In the 3-D pass every node is made 3-D and a 3-D problem is added, so the same hole
            // is checked against the 3-D contact rows.
            for (const int i : n) {
                nyNetNode record = model.m_netNodes.at(i);
                record.m_is3D = true;
                model.setNetNode(i, record);
            }
            model.m_solve3d = true;
            ASSERT_TRUE(set.addBaseProblem(0, true));
            ASSERT_TRUE(set.buildContactConstraints3d(0));
        } else {
            ASSERT_TRUE(set.buildContactConstraints(0));
        }
        dialogs.m_shown.clear();
        // Reset to -1 so the check below shows that this call sets the count.
        count = -1;
        const QVector<int> pairs =
            set.fastenerConstraints(0, 0.0f, count, values, holeIndices, groups);
        EXPECT_EQ(pairs, (QVector<int>{0, -1}));
        EXPECT_EQ(count, 1);
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].title, "Calculate forces error");
        EXPECT_EQ(dialogs.m_shown[0].text,
                  "Hole Hole07 has no node on net 0, cannot find nodes for its installed fastener");
    }
}

TEST_F(FastenerTest, APairOfTwoFixedNodesGivesAConstraintWithoutUnknowns)
{
    model.m_fixedParts = {0, 1};
    hole({0, 1}, s[0], 4.8f, "F1");
    ASSERT_TRUE(set.buildContactConstraints(0));
    // The vectors are emptied first, to show that the call grows them to one entry per fastener.
    values.clear();
    holeIndices.clear();
    const QVector<int> pairs = set.fastenerConstraints(0, 0.1f, count, values, holeIndices, groups);
    // Both nodes are fixed, so the pair has no unknowns. It is still counted, and its value is 0.0
    // instead of the gap 0.5 minus 0.1.
    EXPECT_EQ(pairs, (QVector<int>{-1, -1}));
    EXPECT_EQ(count, 1);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], 0.0);
    EXPECT_EQ(holeIndices, std::vector<int>{0});
}
