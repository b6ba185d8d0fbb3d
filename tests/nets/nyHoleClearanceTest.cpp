#include "gaps/nyGapStencil.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"
#include "solvers/nyQuadraticProblem.h"
#include "tests/nets/nyNetTestModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The friction test of the fasteners in their holes, the hole-displacement record and the
// stencil release, on a base net with 3-D stacks (normal z, tangent x, so normal x tangent is
// y) whose node displacements, loads and forces the tests set by hand.

namespace {

// The net model with the stencils, interpolation settings and stencil interpolation of a
// project, the last recorded.
class ClearanceModel : public nyNetTestModel
{
public:
    QVector<nyGapStencil*> netStencils() const override { return stencils; }
    nyStgInterpolationSettings netInterpolationSettings() const override { return settings; }
    void netInterpolateStencilGap() override
    {
        ++interpolations;
        if (onInterpolate)
            onInterpolate();
    }

    QVector<nyGapStencil*> stencils;
    nyStgInterpolationSettings settings;
    int interpolations = 0;
    std::function<void()> onInterpolate;
};

class HoleClearanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net = model.net(0);
        model.m_stage = &stage;
        flat = set.addBaseProblem(0, false);
        spatial = set.addBaseProblem(0, true);
    }

    static nyV3d V(float x, float y, float z) { return nyV3d{x, y, z}; }

    // A stack of 3-D nodes of the parts (frame: normal z, tangent x); returns its index.
    int addStack(const QVector<int>& parts, float gap = -1.0f, float initialGap = 0.0f)
    {
        QVector<qint32> nodes;
        for (int p : parts) {
            const int n = model.addNode(net, p, 100 * (model.m_complexNodes.size() + 1) + p,
                                        V(0, 0, 0), 0, true);
            nyNetNode record = model.m_netNodes.at(n);
            record.m_tangent = V(1, 0, 0);
            model.setNetNode(n, record);
            nodes.append(n);
        }
        QVector<float> gaps(parts.size() - 1, gap), initialGaps(parts.size() - 1, initialGap);
        return model.addStack(net, nodes, gaps, initialGaps);
    }

    // A hole of that diameter on the stack, holding a new fastener (owned by the stage, which
    // makes its clearance and displacement records) of that diameter when fastenerDiameter
    // is positive.
    nyHoleTerm* addHole(int stack, float diameter, float fastenerDiameter,
                        const QString& name = QString())
    {
        holes.emplace_back(new nyHoleTerm);
        nyHoleTerm* h = holes.back().get();
        h->netComplexNodes = {stack};
        h->partIndices = model.complexNode(stack).m_parts;
        h->size = diameter;
        if (!name.isEmpty())
            h->name = name;
        const int index = model.m_holes.size();
        model.m_holes.append(h);
        if (fastenerDiameter > 0.0f) {
            auto* f = new nyFastenerTerm;
            f->partIndices = h->partIndices;
            f->diameter = fastenerDiameter;
            f->holeIndex = index;
            stage.addFixture(f);
            h->installedFixture = f;
        }
        return h;
    }

    // Node k of the stack gets that displacement, applied load and contact force.
    void setNode(int stack, int k, const nyV3d& displacement, const nyV3d& load = V(0, 0, 0),
                 const nyV3d& force = V(0, 0, 0))
    {
        const int n = model.complexNode(stack).m_nodes.at(k);
        nyNetNode record = model.m_netNodes.at(n);
        record.m_displacement = displacement;
        record.m_appliedLoad = load;
        record.m_force = force;
        model.setNetNode(n, record);
    }

    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    ClearanceModel model;
    nyQuadraticProblemSet set{&model};
    nyOperationStage stage;
    nyCalcNet* net = nullptr;
    nyQuadraticProblem* flat = nullptr;
    nyQuadraticProblem* spatial = nullptr;
    std::vector<std::unique_ptr<nyHoleTerm>> holes;
};

} // namespace

// Friction test.

TEST_F(HoleClearanceTest, FrictionTestFollowsTheSlipAndTheForcesInTheHole)
{
    // Hole clearance 0.05; clamping load |Fn| = 10 x 1 along the normal, so the fastener stays
    // free above a tangential contact force of 3.
    struct Case
    {
        const char* name;
        float X, Z;         // tangential slip of part 0 against part 1
        float ft;           // tangential contact force at part 0's node
        bool free;          // state before
        double expectShift1, expectShift2, expectClearance;
        bool expectFree, expectChanged;
    };
    const Case cases[] = {
        {"free, held loosely", 0.01f, 0.02f, 4.0f, true, 0.01, 0.02, 0.05, true, false},
        {"free, held by friction", 0.01f, 0.02f, 2.0f, true, 0.01, 0.02, 0.0, false, true},
        {"locked keeps its shift", 0.01f, 0.02f, 2.0f, false, 0.007, -0.003, 0.0, false, false},
        {"locked set free again", 0.01f, 0.02f, 4.0f, false, 0.007, -0.003, 0.05, true, true},
        {"wall along t", 0.06f, 0.02f, 4.0f, true, 0.05, -0.003, 0.0, false, true},
        {"wall along -t", -0.06f, 0.0f, 4.0f, true, -0.05, -0.003, 0.0, false, true},
        {"wall along n x t", 0.0f, -0.07f, 4.0f, false, 0.007, -0.05, 0.0, false, false},
        {"wall in both", 0.2f, 0.3f, 0.0f, true, 0.05, 0.05, 0.0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.m_holes.clear();
        stage.clearFixtures();
        stage.clearHoleDisplacements();
        const int stack = addStack({0, 1});
        addHole(stack, 1.05f, 1.0f);
        // Part 0 slides by (X, Z) over the resting part 1.
        setNode(stack, 0, V(c.X, c.Z, -0.4f), V(0, 0, 1), V(c.ft, 0, 7));
        setNode(stack, 1, V(0, 0, 0.1f));
        nyHoleClearance* h = stage.holeClearance(0);
        ASSERT_TRUE(h);
        h->free = c.free;
        h->shift1 = 0.007;
        h->shift2 = -0.003;

        EXPECT_EQ(set.updateHoleClearances(0), c.expectChanged);
        EXPECT_NEAR(h->shift1, c.expectShift1, 1e-6);
        EXPECT_NEAR(h->shift2, c.expectShift2, 1e-6);
        EXPECT_NEAR(h->clearance, c.expectClearance, 1e-6);
        EXPECT_EQ(h->free, c.expectFree);
    }
}

TEST_F(HoleClearanceTest, FrictionTestPassesOverWhatItCannotJudge)
{
    // A drill, a hole without record, a stack with a missing node and a fastener whose
    // state does not change: nothing asks for another round.
    const int drilled = addStack({0, 1});
    nyHoleTerm* drillHole = addHole(drilled, 1.05f, 0.0f);
    nyDrillTerm drill;
    drill.diameter = 1.0f;
    drillHole->installedFixture = &drill;
    setNode(drilled, 0, V(0.01f, 0, 0), V(0, 0, 1));

    const int unrecorded = addStack({0, 1});
    nyFastenerTerm loose;
    loose.diameter = 1.0f;
    addHole(unrecorded, 1.05f, 0.0f)->installedFixture = &loose;

    const int missing = addStack({0, 1});
    nyComplexNode c = model.complexNode(missing);
    c.m_nodes[1] = -1;
    model.setComplexNode(missing, c);
    addHole(missing, 1.05f, 1.0f);

    EXPECT_FALSE(set.updateHoleClearances(0));
    ASSERT_EQ(stage.holeClearances().size(), 1);
    EXPECT_TRUE(stage.holeClearance(2)->free);
    EXPECT_EQ(stage.holeClearance(2)->clearance, 1000.0);

    // Without a 3-D primal problem nothing is judged.
    const int stack = addStack({0, 1});
    addHole(stack, 1.05f, 1.0f);
    nyQuadraticProblemSet flatOnly(&model);
    flatOnly.addBaseProblem(0, false);
    EXPECT_FALSE(flatOnly.updateHoleClearances(0));
    EXPECT_TRUE(stage.holeClearance(3)->free);
    EXPECT_TRUE(set.updateHoleClearances(0));
    EXPECT_FALSE(stage.holeClearance(3)->free);
}

TEST_F(HoleClearanceTest, FrictionTestUsesTheFirstTwoStackedParts)
{
    // A hole through parts 1, 2 and 3: the slip of part 1 against part 2 decides.
    const int stack = addStack({1, 2, 3});
    addHole(stack, 1.05f, 1.0f);
    setNode(stack, 0, V(0.08f, 0, 0), V(0, 0, 1));
    setNode(stack, 1, V(0.01f, 0, 0));
    setNode(stack, 2, V(-1.0f, 0, 0));
    EXPECT_TRUE(set.updateHoleClearances(0));
    const nyHoleClearance* h = stage.holeClearance(0);
    EXPECT_NEAR(h->shift1, 0.05, 1e-6); // slip 0.07 reaches the wall
    EXPECT_EQ(h->clearance, 0.0);
}

// Hole displacement.

TEST_F(HoleClearanceTest, HoleDisplacementIsTheTangentialSlipOfTheOuterParts)
{
    addHole(addStack({0, 1}), 1.05f, 1.0f);
    const int stack = addStack({0, 1, 2});
    addHole(stack, 1.05f, 1.0f);
    // Normal parts are removed; the middle part plays no role.
    setNode(stack, 0, V(0.3f, -0.2f, 5.0f));
    setNode(stack, 1, V(9.0f, 9.0f, 9.0f));
    setNode(stack, 2, V(0.1f, 0.1f, -1.0f));

    EXPECT_TRUE(set.recordHoleDisplacement(0));
    ASSERT_EQ(stage.holeDisplacements().size(), 2);
    EXPECT_NEAR(stage.lastHoleDisplacement()->tangent1, 0.2, 1e-6);
    EXPECT_NEAR(stage.lastHoleDisplacement()->tangent2, -0.3, 1e-6);
    // Only the last record is written.
    EXPECT_EQ(stage.holeDisplacements().first()->tangent1, 0.0);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    // A 2-D node at the hole: nothing is stored.
    nyNetNode record = model.m_netNodes.at(model.complexNode(stack).m_nodes[2]);
    record.m_is3D = false;
    model.setNetNode(model.complexNode(stack).m_nodes[2], record);
    stage.setLastHoleDisplacement(0.0, 0.0);
    EXPECT_FALSE(set.recordHoleDisplacement(0));
    EXPECT_EQ(stage.lastHoleDisplacement()->tangent1, 0.0);
}

TEST_F(HoleClearanceTest, HoleDisplacementWithAMissingNodeWarnsUnlessAPartIsFixed)
{
    const int stack = addStack({0, 1});
    addHole(stack, 1.05f, 1.0f);
    nyComplexNode c = model.complexNode(stack);
    c.m_nodes[1] = -1;
    model.setComplexNode(stack, c);

    EXPECT_FALSE(set.recordHoleDisplacement(0));
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "information");
    EXPECT_EQ(dialogs.m_shown[0].title, "Calculate forces error");
    EXPECT_EQ(dialogs.m_shown[0].text,
              "Not enough net nodes, cannot find nodes for all installed fasteners");

    model.m_fixedParts = {1};
    EXPECT_FALSE(set.recordHoleDisplacement(0));
    EXPECT_EQ(dialogs.m_shown.size(), 1);
}

TEST_F(HoleClearanceTest, HoleDisplacementNeedsARecordAndA3dProblem)
{
    const int stack = addStack({0, 1});
    addHole(stack, 1.05f, 0.0f); // an empty hole: no record
    setNode(stack, 0, V(0.3f, 0, 0));
    EXPECT_FALSE(set.recordHoleDisplacement(0));

    addHole(stack, 1.05f, 1.0f);
    nyQuadraticProblemSet flatOnly(&model);
    flatOnly.addBaseProblem(0, false);
    EXPECT_FALSE(flatOnly.recordHoleDisplacement(0));
    EXPECT_EQ(stage.lastHoleDisplacement()->tangent1, 0.0);
    EXPECT_TRUE(set.recordHoleDisplacement(0));
    EXPECT_NEAR(stage.lastHoleDisplacement()->tangent1, 0.3, 1e-6);
}

// Stencil release.

namespace {

// A stencil of the parts with master points of those names and gaps, in list order.
std::unique_ptr<nyGapStencil> makeStencil(int partA, int partB,
                                          const QVector<QPair<QString, float>>& masters)
{
    auto s = std::make_unique<nyGapStencil>();
    s->m_part1 = partA;
    s->m_part2 = partB;
    s->setPointCount(masters.size());
    for (int i = 0; i < masters.size(); ++i) {
        nyStgPoint p;
        p.name = masters[i].first;
        p.gap = masters[i].second;
        p.x = float(i);
        s->setPoint(i, p);
        s->addMasterPoint(i + 1);
    }
    return s;
}

} // namespace

TEST_F(HoleClearanceTest, ReleaseGivesThePointItsGapFromForceAndStiffness)
{
    model.m_stiffness = 2.0f;
    const int stack = addStack({1, 2}, 0.3f, 0.1f);
    nyHoleTerm* hole = addHole(stack, 1.05f, 1.0f, "H07");
    nyFixtureTerm* fastener = hole->installedFixture;
    fastener->forceZ = 1.5f;
    fastener->forceN = 1.5f;
    auto stencil = makeStencil(2, 1, {{"H07", 10000.0f}});
    model.stencils = {stencil.get()};
    flat->m_rhs.assign(1, 0.0);
    // The interpolation gives the pair its new initial gap, which the gap vector then takes.
    model.onInterpolate = [&] {
        nyComplexNode c = model.complexNode(stack);
        c.m_pairs[0].initialGap = 0.25f;
        model.setComplexNode(stack, c);
    };

    set.releaseStencilFasteners();

    EXPECT_NEAR(stencil->masterPoint(0).gap, 0.3 - 0.1 - 7.5, 1e-5);
    EXPECT_EQ(fastener->forceX, 0.0f);
    EXPECT_EQ(fastener->forceY, 0.0f);
    EXPECT_EQ(fastener->forceZ, 0.0f);
    EXPECT_EQ(fastener->forceN, 0.0f);
    EXPECT_FLOAT_EQ(fastener->forceAbs, 15.0f); // released force
    EXPECT_FLOAT_EQ(fastener->rigidity, 0.3f);  // gap at release
    EXPECT_EQ(model.interpolations, 1);
    EXPECT_FLOAT_EQ(float(flat->m_rhs[0]), -0.25f);
    EXPECT_EQ(services.callsStartingWith("tree"), QStringList{"tree fillInitGapTree"});

    // Released once: the point now holds a found gap, and the fastener keeps its record.
    fastener->forceN = 2.0f;
    set.releaseStencilFasteners();
    EXPECT_NEAR(stencil->masterPoint(0).gap, -7.3, 1e-5);
    EXPECT_EQ(fastener->forceN, 2.0f);
    EXPECT_EQ(model.interpolations, 2);
}

TEST_F(HoleClearanceTest, ReleaseThresholdAndPointChoice)
{
    model.m_stiffness = 2.0f;
    struct Case
    {
        const char* name;
        QVector<QPair<QString, float>> masters;
        int parts[2];
        bool released;
        int changedPoint; // master entry that takes the new gap
    };
    const Case cases[] = {
        {"gap 100 is still to be found", {{"H1", 100.0f}}, {1, 2}, true, 0},
        {"gap 99.9 is known", {{"H1", 99.9f}}, {1, 2}, false, -1},
        {"other names are left alone", {{"H2", 10000.0f}, {"H1", 10000.0f}}, {1, 2}, true, 1},
        {"only the first point of the name", {{"H1", 50.0f}, {"H1", 10000.0f}}, {1, 2}, false, -1},
        {"only the stencil of parts 1 and 2", {{"H1", 10000.0f}}, {0, 1}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.m_holes.clear();
        stage.clearFixtures();
        const int stack = addStack({1, 2}, 0.3f, 0.1f);
        nyFixtureTerm* fastener = addHole(stack, 1.05f, 1.0f, "H1")->installedFixture;
        fastener->forceN = 1.5f;
        auto stencil = makeStencil(c.parts[0], c.parts[1], c.masters);
        model.stencils = {stencil.get()};
        const int before = model.interpolations;

        set.releaseStencilFasteners();

        EXPECT_EQ(fastener->forceN, c.released ? 0.0f : 1.5f);
        for (int m = 0; m < c.masters.size(); ++m)
            EXPECT_NEAR(stencil->masterPoint(m).gap,
                        m == c.changedPoint ? -7.3f : c.masters[m].second, 1e-5)
                << m;
        // The stencil gaps are re-interpolated in every case.
        EXPECT_EQ(model.interpolations, before + 1);
    }
}

TEST_F(HoleClearanceTest, ReleaseSkipsHolesOffTheBaseNetAndOtherFixtures)
{
    model.m_stiffness = 2.0f;
    const int stack = addStack({1, 2}, 0.3f, 0.1f);
    nyHoleTerm* offNet = addHole(stack, 1.05f, 1.0f, "H1");
    offNet->netComplexNodes = {-1, stack};
    offNet->installedFixture->forceN = 1.5f;
    nyHoleTerm* drilled = addHole(stack, 1.05f, 0.0f, "H2");
    nyDrillTerm drill;
    drill.forceN = 1.5f;
    drilled->installedFixture = &drill;
    auto stencil = makeStencil(1, 2, {{"H1", 10000.0f}, {"H2", 10000.0f}});
    model.stencils = {stencil.get()};

    set.releaseStencilFasteners();
    EXPECT_EQ(offNet->installedFixture->forceN, 1.5f);
    EXPECT_EQ(drill.forceN, 1.5f);
    EXPECT_EQ(stencil->masterPoint(0).gap, 10000.0f);
    EXPECT_EQ(stencil->masterPoint(1).gap, 10000.0f);
}
