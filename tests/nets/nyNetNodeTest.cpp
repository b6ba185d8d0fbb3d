/*
 * Checks that a default-constructed net node holds its creation values: every index-like field is
 * -1, the word, pressure and vector fields are zero, the 3-D flag is clear and its lists are
 * empty.
 */
#include "nets/nyNetNode.h"

#include <gtest/gtest.h>

namespace {

// Compares exactly, so any nonzero component, however small, fails the check.
bool isZero(const nyV3d& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

} // namespace

TEST(NetNodeTest, NewNodeHasTheCreationValues)
{
    const nyNetNode n;
    EXPECT_TRUE(n.m_name.isEmpty());
    EXPECT_EQ(n.m_id, -1);
    EXPECT_EQ(n.m_subArea, -1);
    EXPECT_EQ(n.m_auxId, -1);
    EXPECT_EQ(n.m_part, -1);
    EXPECT_EQ(n.m_marker, -1);
    EXPECT_EQ(n.m_sceneIndex, -1);
    EXPECT_EQ(n.m_auxWord, 0u);
    EXPECT_EQ(n.m_pressure, 0.0f);
    EXPECT_FALSE(n.m_is3D);
    // Walks the six vector fields through pointers so that one zero check covers them all.
    for (const nyV3d* v : {&n.m_position, &n.m_normal, &n.m_tangent, &n.m_displacement,
                           &n.m_appliedLoad, &n.m_force})
        EXPECT_TRUE(isZero(*v));
    EXPECT_TRUE(n.m_complexNodes.isEmpty());
    EXPECT_TRUE(n.m_areaWeights.isEmpty());
    EXPECT_TRUE(n.quadrangles().isEmpty());
}
