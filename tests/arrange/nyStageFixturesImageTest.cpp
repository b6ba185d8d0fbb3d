// The image of every stage's fixtures that a tool run takes before it starts: two images differ
// whenever a value a fixture keeps differs, so that a failed run that changed only such a value
// (a fastener's normal force, which its binary record leaves to be worked out) is taken back,
// while what the view works out on the live fixtures is overlooked.

#include "arrange/nyToolRunSnapshot.h"
#include "nyHoleSceneBuilder.h"
#include "scene/nyDrillTerm.h"

#include <functional>

using namespace nyHoleSceneBuilder;

namespace {

class nyStageFixturesImageTest : public nyStageSceneTest
{
protected:
    void SetUp() override
    {
        m_scene.m_holes.append(makeHole("H0", {0}, 1.0f));
        m_scene.m_holes.append(makeHole("H1", {0}, 1.0f));
        nyStageSceneTest::SetUp();
        placeFixtures();
    }

    // The stage afresh: a fastener of normal force 100 in hole 0, a drill in hole 1.
    void placeFixtures()
    {
        m_stage->clearFixtures();
        m_fastener = makeFixture<nyFastenerTerm>("F", 0);
        m_fastener->forceN = 100.0f;
        m_fastener->forceZ = 100.0f;
        placeInHole(m_scene, m_fastener);
        m_drill = makeFixture<nyDrillTerm>("D", 1);
        m_drill->partForces = {50.0f};
        placeInHole(m_scene, m_drill);
    }

    nyFixtureTerm* m_fastener = nullptr;
    nyDrillTerm* m_drill = nullptr;
};

struct nyImageValueCase
{
    const char* name;
    std::function<void(nyFixtureTerm& fastener, nyDrillTerm& drill)> change;
};

} // namespace

// Each value a fixture keeps beside its binary record makes the images differ.
TEST_F(nyStageFixturesImageTest, AnyValueAFixtureKeepsMakesTheImagesDiffer)
{
    const nyImageValueCase cases[] = {
        {"a fastener's normal force", [](nyFixtureTerm& f, nyDrillTerm&) { f.forceN = 250.0f; }},
        {"the normal force in its seventh digit",
         [](nyFixtureTerm& f, nyDrillTerm&) { f.forceN = 100.00001f; }},
        {"tangential force", [](nyFixtureTerm& f, nyDrillTerm&) { f.forceT = 3.0f; }},
        {"force of a sensor", [](nyFixtureTerm& f, nyDrillTerm&) { f.forceAbs = 4.0f; }},
        {"rigidity", [](nyFixtureTerm& f, nyDrillTerm&) { f.rigidity = 0.2f; }},
        {"sliping", [](nyFixtureTerm& f, nyDrillTerm&) { f.sliping = true; }},
        {"part index", [](nyFixtureTerm& f, nyDrillTerm&) { f.partIndex = 1; }},
        {"label flags", [](nyFixtureTerm& f, nyDrillTerm&) { f.fieldMask = 0x808; }},
        {"sub-area", [](nyFixtureTerm& f, nyDrillTerm&) { f.subAreaIndex = 2; }},
        {"geometry type", [](nyFixtureTerm& f, nyDrillTerm&) { f.geometryType = 1; }},
        {"a drill's normal force", [](nyFixtureTerm&, nyDrillTerm& d) { d.forceN = 7.0f; }},
        {"a drill's force vector", [](nyFixtureTerm&, nyDrillTerm& d) { d.forceY = 7.0f; }},
        {"a drill's colour", [](nyFixtureTerm&, nyDrillTerm& d) { d.color = 0xff102030u; }},
        {"a drill's part force", [](nyFixtureTerm&, nyDrillTerm& d) { d.partForces[0] = 9.0f; }},
    };
    for (const nyImageValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        placeFixtures();
        const nyStageFixturesImage before(m_scene);
        c.change(*m_fastener, *m_drill);
        const nyStageFixturesImage after(m_scene);
        EXPECT_TRUE(after != before);
        EXPECT_FALSE(after == before);
        placeFixtures();
        EXPECT_TRUE(nyStageFixturesImage(m_scene) == before);
    }
}

// What the view works out on the live fixtures and the window's selection of them are no
// values of the project: the images stay equal.
TEST_F(nyStageFixturesImageTest, WhatTheViewWorksOutLeavesTheImagesEqual)
{
    const nyStageFixturesImage before(m_scene);
    m_fastener->pivotPartIndex = 0;
    m_fastener->pivotCellIndex = 4;
    m_fastener->uTexCoord = 0.5f;
    m_fastener->vTexCoord = 0.25f;
    m_fastener->highlighted = true;
    m_fastener->selected = true;
    m_fastener->boxed = true;
    m_drill->netComplexNodes = {3};
    EXPECT_TRUE(nyStageFixturesImage(m_scene) == before);
}

// A run that fails after it changed only a fastener's normal force gives the force back.
TEST_F(nyStageFixturesImageTest, AFailedRunGivesBackANormalForce)
{
    {
        nyToolRunSnapshot run(&m_scene);
        static_cast<nyFixtureTerm*>(m_scene.stageFixture(0))->forceN = 250.0f;
    }
    const auto* fastener = static_cast<const nyFixtureTerm*>(m_scene.stageFixture(0));
    ASSERT_NE(fastener, nullptr);
    EXPECT_EQ(fastener->forceN, 100.0f);
}
