/*
 * Checks how nyHoleTerm handles its cone glyphs: rescaleGlyphs rebuilds the cone of each pierced
 * part at a new scale and leaves the placements as they are, while copying a hole never carries
 * the cones into the copy, so only one term owns them.
 */
#include "scene/nyGlCone.h"
#include "scene/nyHoleTerm.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

nyGlCone* coneOfRadius(float radius)
{
    auto* cone = new nyGlCone;
    // The base sits at the origin and the tip lies up y at 0.15 times the radius: radius 2 gives a
    // tip at 0.3.
    cone->setShape(nyV3d{0.0f, 0.0f, 0.0f}, nyV3d{0.0f, 0.15f * radius, 0.0f}, radius);
    return cone;
}

} // namespace

TEST(HoleGlyphs, RescaleRebuildsEachConeOfAPiercedPart)
{
    nyHoleTerm hole; // deletes its cones (the leak check would see them otherwise)
    hole.partIndices = {0, 1};
    hole.posStart = {{0, 0, 0}, {0, 0, 1}};
    hole.posEnd = {{0, 0, 1}, {0, 0, 2}};
    // Three cones for two parts; the third shows that a cone beyond the part count is left alone.
    hole.glyphs = {coneOfRadius(2.0f), coneOfRadius(4.0f), coneOfRadius(8.0f)};
    nyMatrix4Float placement;
    placement.m[12] = 5.0f;
    // A translation in m[12] makes the placement recognisable, so the test can see that it stays
    // unchanged.
    hole.glyphMatrices = {placement, placement};

    // Halving: radius 2 becomes 1 and 4 becomes 2, with cone 1's tip at 0.15 × 2 = 0.3.
    hole.rescaleGlyphs(0.5f);
    EXPECT_FLOAT_EQ(hole.glyphs[0]->m_radius, 1.0f);
    EXPECT_FLOAT_EQ(hole.glyphs[1]->m_radius, 2.0f);
    EXPECT_FLOAT_EQ(hole.glyphs[1]->m_tip.y, 0.3f);
    EXPECT_EQ(hole.glyphs[1]->m_base.y, 0.0f);
    EXPECT_TRUE(hole.glyphs[0]->hasPickCache());
    EXPECT_TRUE(hole.glyphs[1]->hasPickCache());
    // A cone beyond the part count is left as it is; the placements stay.
    EXPECT_FLOAT_EQ(hole.glyphs[2]->m_radius, 8.0f);
    EXPECT_EQ(hole.glyphMatrices[1].m[12], 5.0f);

    // More parts than cones: the missing ones are skipped.
    hole.partIndices = {0, 1, 2, 3};
    hole.posStart.resize(4);
    hole.posEnd.resize(4);
    // With four parts, cone 2 is rebuilt from 8 to 16, and part 3 has no cone and is skipped.
    hole.rescaleGlyphs(2.0f);
    EXPECT_FLOAT_EQ(hole.glyphs[2]->m_radius, 16.0f);
}

TEST(HoleGlyphs, CopiesNeverShareTheCones)
{
    nyHoleTerm hole;
    hole.partIndices = {0};
    hole.posStart = {{0, 0, 0}};
    hole.posEnd = {{0, 0, 1}};
    hole.glyphs = {coneOfRadius(1.0f)};

    nyHoleTerm assigned;
    // Assignment and clone both leave the copy without cones while the source keeps its own, so
    // each cone is deleted only once.
    assigned = hole;
    EXPECT_TRUE(assigned.glyphs.isEmpty());
    std::unique_ptr<nyThroughConnectionTerm> clone(hole.clone());
    EXPECT_TRUE(static_cast<nyHoleTerm&>(*clone).glyphs.isEmpty());
    EXPECT_EQ(hole.glyphs.size(), 1);
}
