/*
 * Checks that a default nyMotionGroup is named "empty" with no members or mode, and that a copy
 * takes name, mode and members while changes to the copy leave its source as it was.
 */
#include "core/nyMotionGroup.h"

#include <gtest/gtest.h>

TEST(MotionGroupTest, DefaultIsNamedEmptyWithoutMembersOrMode)
{
    const nyMotionGroup g;
    EXPECT_EQ(g.name, QString("empty"));
    EXPECT_TRUE(g.members.isEmpty());
    EXPECT_TRUE(g.mode.isEmpty());
}

TEST(MotionGroupTest, CopyIsIndependentOfItsSource)
{
    nyMotionGroup g;
    g.name = "Skin";
    g.mode = "Rigid";
    g.members = {3, 5};

    nyMotionGroup copy(g);
    EXPECT_EQ(copy.name, QString("Skin"));
    EXPECT_EQ(copy.mode, QString("Rigid"));
    EXPECT_EQ(copy.members, QVector<int>({3, 5}));

    copy.members.append(7);
    copy.members[0] = 4;
    copy.mode = "Free";
    EXPECT_EQ(g.members, QVector<int>({3, 5}));
    EXPECT_EQ(g.mode, QString("Rigid"));
}
