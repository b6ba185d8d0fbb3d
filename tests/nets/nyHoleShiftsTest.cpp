#include "nets/nyQuadraticProblemSet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"
#include "solvers/nyQuadraticProblem.h"
#include "tests/nets/nyNetTestModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr double none = -1e300;

// The net model with settable solve settings.
class ShiftModel : public nyNetTestModel
{
public:
    nySolveSettings netSolveSettings() const override { return settings; }
    nySolveSettings settings;
};

// A base net with one 3-D stack of two parts (normal z, tangent x), its 2-D and 3-D primal
// problems, and holes made by the tests. The process's current folder is a temporary one.
class HoleShiftsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net = model.net(0);
        n0 = model.addNode(net, 0, 1, V(0, 0, 0), 0, true);
        n1 = model.addNode(net, 1, 2, V(0, 0, 0), 0, true);
        for (int n : {n0, n1}) {
            nyNetNode record = model.m_netNodes.at(n);
            record.m_tangent = V(1, 0, 0);
            model.setNetNode(n, record);
        }
        stack = model.addStack(net, {n0, n1}, {}, {0.5f});
        flat = set.addBaseProblem(0, false);
        spatial = set.addBaseProblem(0, true);
    }

    static nyV3d V(float x, float y, float z) { return nyV3d{x, y, z}; }

    // A hole of that diameter through the parts, on the stack, with a fixture of that kind
    // and diameter installed when kind is not -1.
    nyHoleTerm* hole(const QVector<int>& parts, float diameter, int kind = -1,
                     float fixtureDiameter = 0.0f, const nyV3d& shift = nyV3d{0, 0, 0})
    {
        holes.emplace_back(new nyHoleTerm);
        nyHoleTerm* h = holes.back().get();
        h->partIndices = parts;
        h->netComplexNodes = {stack};
        h->size = diameter;
        h->shift = shift;
        if (kind >= 0) {
            fixtures.emplace_back(kind == FIXTURE_DRILL ? static_cast<nyFixtureTerm*>(new nyDrillTerm)
                                                        : new nyFastenerTerm);
            nyFixtureTerm* f = fixtures.back().get();
            f->partIndices = parts;
            f->diameter = fixtureDiameter;
            h->installedFixture = f;
        }
        model.m_holes.append(h);
        return h;
    }

    // Sizes the problems by hand for m hole part pairs: one contact constraint of gap 0.5.
    void sizeProblems(int m)
    {
        flat->m_constraintCount = 1;
        flat->m_rhs = {-0.5};
        spatial->m_constraintCount = 1 + 2 * m;
        spatial->m_extraCount = 2 * m;
        spatial->m_rhs.assign(size_t(1 + 4 * m), 0.0);
    }

    QString report() const { return QString::fromLatin1(dir.read("holeShifts.txt")); }

    nyTestDir dir;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    ShiftModel model;
    nyQuadraticProblemSet set{&model};
    nyCalcNet* net = nullptr;
    int n0 = -1, n1 = -1, stack = -1;
    nyQuadraticProblem* flat = nullptr;
    nyQuadraticProblem* spatial = nullptr;
    std::vector<std::unique_ptr<nyHoleTerm>> holes;
    std::vector<std::unique_ptr<nyFixtureTerm>> fixtures;
};

} // namespace

TEST_F(HoleShiftsTest, ShiftedFastenerKeepsTheSlidingWithinItsClearance)
{
    hole({0, 1}, 5.0f, FIXTURE_FASTENER, 4.8f, V(0.05f, 0, 0));
    ASSERT_TRUE(set.buildContactConstraints(0));
    ASSERT_TRUE(set.buildContactConstraints3d(0));
    ASSERT_EQ(spatial->m_rhs.size(), 5u);

    set.applyHoleShifts(0, 2 * spatial->m_extraCount, spatial->m_rhs, 0.2f);

    const double w = 0.2 / std::sqrt(2.0);
    const std::vector<double>& g = spatial->m_rhs;
    EXPECT_EQ(g[0], -0.5); // the contact gap of the 2-D problem
    // Row 1: (n0, n1) along t; row 3 its reverse: x0 - x1 within 0.05 - w .. 0.05 + w.
    EXPECT_EQ(spatial->m_pairs[1], (nyNodePair{1, 4}));
    EXPECT_EQ(spatial->m_pairs[3], (nyNodePair{4, 1}));
    EXPECT_NEAR(g[1], 0.05 - w, 1e-6);
    EXPECT_NEAR(-g[3], 0.05 + w, 1e-6);
    // Rows 2 and 4 along n x t: within -w .. w.
    EXPECT_EQ(spatial->m_pairs[2], (nyNodePair{2, 5}));
    EXPECT_NEAR(g[2], -w, 1e-6);
    EXPECT_NEAR(-g[4], w, 1e-6);

    EXPECT_EQ(report(), "HoleId: 0 Ecc.: 0.05 DiamDiff: 0.2 EccT1.: 0.05 EccT2.: 0 "
                        "LimitsT1.: 0.0914 0.191 LimitsT2.: 0.141 0.141\r\n");
}

// The rows are built for the holes of the opening. A hole deleted from the list, or put back at
// its end, takes no other hole's rows: each hole's limits go to the rows of its own nodes.
TEST_F(HoleShiftsTest, LimitsFollowTheHoleWhenTheHoleListChanges)
{
    const int n2 = model.addNode(net, 0, 3, V(10, 0, 0), 0, true);
    const int n3 = model.addNode(net, 1, 4, V(10, 0, 0), 0, true);
    for (int n : {n2, n3}) {
        nyNetNode record = model.m_netNodes.at(n);
        record.m_tangent = V(1, 0, 0);
        model.setNetNode(n, record);
    }
    const int second = model.addStack(net, {n2, n3}, {}, {0.5f});
    nyHoleTerm* empty = hole({0, 1}, 5.0f);
    nyHoleTerm* fastened = hole({0, 1}, 5.0f, FIXTURE_FASTENER, 4.8f);
    fastened->netComplexNodes = {second};
    ASSERT_TRUE(set.buildContactConstraints(0));
    ASSERT_TRUE(set.buildContactConstraints3d(0));
    ASSERT_EQ(spatial->m_extraCount, 4);
    // Contact rows 0 and 1; hole pair 0 (the empty hole) at rows 2, 3, 6, 7, pair 1 (the
    // fastened one) at rows 4, 5, 8, 9.
    const double w = 0.2 / std::sqrt(2.0);
    const std::vector<double> fastenedLimits = {-0.5, -0.5, none, none, -w, -w,
                                                none, none, -w, -w};
    struct Case
    {
        const char* name;
        QVector<nyHoleTerm*> holes;
    };
    for (const Case& c : {Case{"as opened", {empty, fastened}},
                          Case{"empty hole deleted", {fastened}},
                          Case{"empty hole put back at the end", {fastened, empty}}}) {
        model.m_holes = c.holes;
        set.applyHoleShifts(0, 2 * spatial->m_extraCount, spatial->m_rhs, 0.2f);
        ASSERT_EQ(spatial->m_rhs.size(), fastenedLimits.size());
        for (size_t i = 2; i < fastenedLimits.size(); ++i)
            EXPECT_NEAR(spatial->m_rhs[i], fastenedLimits[i], 1e-6) << c.name << " row " << i;
    }
}

// Two fastened holes through one node pair each get tangential rows of their own: both keep
// their limits, in the order of the holes, and neither writes over the other's.
TEST_F(HoleShiftsTest, TwoFastenedHolesOnOneNodePairKeepTheirOwnRows)
{
    hole({0, 1}, 5.0f, FIXTURE_FASTENER, 4.8f, V(0.05f, 0, 0));
    hole({0, 1}, 5.0f, FIXTURE_FASTENER, 4.6f, V(0, 0.03f, 0));
    ASSERT_TRUE(set.buildContactConstraints(0));
    ASSERT_TRUE(set.buildContactConstraints3d(0));
    ASSERT_EQ(spatial->m_extraCount, 4);
    ASSERT_EQ(spatial->m_rhs.size(), 9u);
    // Contact row 0; hole pair 0 at rows 1, 2 and 5, 6, pair 1 at rows 3, 4 and 7, 8, all on
    // the unknowns of the one node pair.
    EXPECT_EQ(spatial->m_pairs[1], spatial->m_pairs[3]);
    EXPECT_EQ(spatial->m_pairs[5], spatial->m_pairs[7]);

    set.applyHoleShifts(0, 2 * spatial->m_extraCount, spatial->m_rhs, 0.2f);

    // Hole 0 is shifted along t (0.05), hole 1 along n x t = y (0.03).
    const double w0 = 0.2 / std::sqrt(2.0), w1 = 0.4 / std::sqrt(2.0);
    const std::vector<double> expected = {-0.5,       0.05 - w0, -w0, -w1,       0.03 - w1,
                                          -0.05 - w0, -w0,       -w1, -0.03 - w1};
    for (size_t i = 1; i < expected.size(); ++i)
        EXPECT_NEAR(spatial->m_rhs[i], expected[i], 1e-6) << "row " << i;
}

TEST_F(HoleShiftsTest, UnshiftedFastenerUsesTheDefaultTangentialGap)
{
    hole({0, 1}, 5.0f, FIXTURE_FASTENER, 4.8f);
    sizeProblems(1);
    set.applyHoleShifts(0, 4, spatial->m_rhs, 0.3f);

    const double w = 0.3 / std::sqrt(2.0);
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(spatial->m_rhs[size_t(i)], -w, 1e-6) << i;
    EXPECT_EQ(report(), "HoleId: 0 Ecc.: 0 DiamDiff: 0.3 EccT1.: 0 EccT2.: 0 "
                        "LimitsT1.: 0.212 0.212 LimitsT2.: 0.212 0.212\r\n");
}

TEST_F(HoleShiftsTest, PairsOutsideTheFixingSettingsHaveNoLimit)
{
    // Pairs: 0 and 1 an empty hole of three parts, 2 a drill, 3 a fastener, 4 a shifted
    // fastener.
    hole({0, 1, 2}, 5.0f);
    hole({0, 1}, 5.0f, FIXTURE_DRILL, 4.8f);
    hole({0, 1}, 5.0f, FIXTURE_FASTENER, 4.8f);
    hole({0, 1}, 5.0f, FIXTURE_FASTENER, 4.8f, V(0.1f, 0, 0));
    struct Case
    {
        bool fixFasteners, fixDrills;
        QVector<int> limitedPairs;
    };
    for (const Case& c : {Case{true, false, {3, 4}}, Case{false, false, {}},
                          Case{true, true, {2, 3, 4}}, Case{false, true, {2}}}) {
        model.settings.fixFasteners = c.fixFasteners;
        model.settings.fixDrills = c.fixDrills;
        sizeProblems(5);
        set.applyHoleShifts(0, 20, spatial->m_rhs, 0.2f);
        for (int j = 0; j < 5; ++j) {
            const bool limited = c.limitedPairs.contains(j);
            // Lower limits at 1 + 2j and 2 + 2j, their partners at 11 + 2j and 12 + 2j.
            for (int at : {1 + 2 * j, 2 + 2 * j, 11 + 2 * j, 12 + 2 * j}) {
                if (limited)
                    EXPECT_GT(spatial->m_rhs[size_t(at)], -1.0) << j << " " << at;
                else
                    EXPECT_EQ(spatial->m_rhs[size_t(at)], none) << j << " " << at;
            }
        }
    }
    // Every hole with a fixture is reported, fixed or not.
    const QStringList lines = report().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("HoleId: 1 "));
    EXPECT_TRUE(lines[1].startsWith("HoleId: 2 "));
    EXPECT_TRUE(lines[2].startsWith("HoleId: 3 Ecc.: 0.1 DiamDiff: 0.2 EccT1.: 0.1 "));
}

TEST_F(HoleShiftsTest, FrictionWithoutClearanceRecordLeavesNoLimit)
{
    hole({0, 1}, 5.0f, FIXTURE_FASTENER, 4.8f);
    model.settings.friction = true;
    sizeProblems(1);
    set.applyHoleShifts(0, 4, spatial->m_rhs, 0.2f);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(spatial->m_rhs[size_t(i)], none);
    EXPECT_FALSE(report().isEmpty());
}

TEST_F(HoleShiftsTest, FrictionTakesTheClearanceRecordOfTheCurrentStage)
{
    hole({0, 1}, 5.0f, FIXTURE_FASTENER, 4.8f);
    hole({0, 1}, 5.0f, FIXTURE_FASTENER, 4.8f);
    nyOperationStage stage;
    auto* fastener = new nyFastenerTerm;
    fastener->holeIndex = 1;
    stage.addFixture(fastener);
    ASSERT_EQ(stage.holeClearances().size(), 1);
    nyHoleClearance* record = stage.holeClearance(1);
    ASSERT_NE(record, nullptr);
    record->shift1 = 0.01;
    record->shift2 = -0.02;
    record->clearance = 0.1;
    model.m_stage = &stage;
    model.settings.friction = true;
    sizeProblems(2);
    set.applyHoleShifts(0, 8, spatial->m_rhs, 0.2f);
    // Hole 0 has no record; hole 1 (pair 1) is kept within c - r .. c + r.
    EXPECT_EQ(spatial->m_rhs, (std::vector<double>{-0.5, none, none, 0.01 - 0.1, -0.02 - 0.1,
                                                   none, none, -0.1 - 0.01, -0.1 + 0.02}));
    model.m_stage = nullptr;
}

TEST_F(HoleShiftsTest, WithoutFixturesOnlyTheContactGapsAreSetAndTheReportStays)
{
    hole({0, 1}, 5.0f);
    ASSERT_TRUE(dir.write("holeShifts.txt", "old report\r\n"));
    sizeProblems(1);
    spatial->m_rhs.assign(5, 7.0);
    set.applyHoleShifts(0, 4, spatial->m_rhs, 0.2f);
    EXPECT_EQ(spatial->m_rhs, (std::vector<double>{-0.5, none, none, none, none}));
    EXPECT_EQ(report(), "old report\r\n");
}

TEST_F(HoleShiftsTest, HoleOnNoNetTakesTheFrameOfTheFirstNode)
{
    // The first node's tangent is x; a hole without per-net entry shifted along y slides
    // along n x t = y.
    nyHoleTerm* h = hole({0, 1}, 5.0f, FIXTURE_FASTENER, 4.8f, V(0, 0.05f, 0));
    h->netComplexNodes.clear();
    sizeProblems(1);
    set.applyHoleShifts(0, 4, spatial->m_rhs, 0.2f);
    const double w = 0.2 / std::sqrt(2.0);
    EXPECT_NEAR(spatial->m_rhs[1], -w, 1e-6);
    EXPECT_NEAR(spatial->m_rhs[2], 0.05 - w, 1e-6);
    EXPECT_NEAR(spatial->m_rhs[4], -0.05 - w, 1e-6);
}

TEST_F(HoleShiftsTest, ShortListsAreNotOverrun)
{
    hole({0, 1}, 5.0f, FIXTURE_FASTENER, 4.8f);
    sizeProblems(1);
    // Fewer values than the hole needs, and a gap list shorter than the problem says.
    std::vector<double> gaps(3, 1.0);
    set.applyHoleShifts(0, 2, gaps, 0.2f);
    EXPECT_EQ(gaps[0], -0.5);
    EXPECT_EQ(gaps.size(), 3u);
}
