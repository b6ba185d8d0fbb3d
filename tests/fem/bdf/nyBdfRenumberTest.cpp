/*
 * Checks how parsed bulk-data cards swap their grid, material, point and connected ids for new
 * numbers taken from a sorted id map. bdfIdMapLookup binary-searches the map and gives a pair's
 * second value plus one, or 0 for an id not in it. Each card is filled by parse from field texts
 * and then has one or more of its renumber methods called. Blank fields stay blank throughout.
 */
#include "fem/bdf/nyBdfCards.h"
#include "fem/bdf/nyBdfConnectorCards.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Builds the field texts from the literal pointers, so each case can give a card's fields inline.
nyBdfFieldTexts texts(std::initializer_list<const char*> list)
{
    return nyBdfFieldTexts(list.begin(), list.end());
}

// Sorted by id, as the search needs; the new numbers come out as 1, 2 and 3.
const nyBdfIdMap kMap = {{10, 0}, {20, 1}, {35, 2}};

TEST(BdfIdMapLookup, PresentAndAbsentIds)
{
    const struct
    {
        int id;
        int number;
    } cases[] = {{10, 1}, {20, 2}, {35, 3}, {15, 0}, {5, 0}, {40, 0}, {36, 0}, {-999999, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(bdfIdMapLookup(c.id, kMap.data(), int(kMap.size())), c.number) << c.id;
    // An id above every entry of a one-entry map ends the search without reading past it.
    const nyBdfIdPair one[] = {{7, 0}};
    EXPECT_EQ(bdfIdMapLookup(8, one, 1), 0);
    EXPECT_EQ(bdfIdMapLookup(7, one, 1), 1);
    // An empty map, even with a null pointer, finds nothing.
    EXPECT_EQ(bdfIdMapLookup(7, nullptr, 0), 0);
    EXPECT_EQ(bdfIdMapLookup(10, kMap.data(), 0), 0);
}

TEST(BdfRenumbering, ElementGridsAndOrientation)
{
    nyBdfElementQuad4 quad;
    // The id 35 appears twice among the grids, so each occurrence is mapped on its own.
    ASSERT_TRUE(quad.parse(texts({"CQUAD4", "77", "88", "35", "10", "20", "35"})));
    quad.renumberNodes(kMap.data(), int(kMap.size()));
    EXPECT_EQ(quad.m_eid.value(), 77);
    EXPECT_EQ(quad.m_pid.value(), 88);
    EXPECT_EQ(quad.m_g[0].value(), 3);
    EXPECT_EQ(quad.m_g[1].value(), 1);
    EXPECT_EQ(quad.m_g[2].value(), 2);
    EXPECT_EQ(quad.m_g[3].value(), 3);

    nyBdfElementTria3 tria;
    ASSERT_TRUE(tria.parse(texts({"CTRIA3", "1", "2", "10", "25"})));
    tria.renumberNodes(kMap.data(), int(kMap.size()));
    // The id 25 is absent, so the grid becomes 0 rather than keeping its old id.
    EXPECT_EQ(tria.m_g[1].value(), 0); // absent
    EXPECT_EQ(tria.m_g[2].value(), BDF_BLANK_INT);

    nyBdfElementBar vector, grid;
    // A real in the orientation field is a vector component and is left as it is; an integer there
    // names a grid and is mapped, so 20 becomes 2.
    ASSERT_TRUE(vector.parse(texts({"CBAR", "1", "2", "10", "20", "0.0"})));
    ASSERT_TRUE(grid.parse(texts({"CBAR", "1", "2", "10", "20", "20"})));
    vector.renumberNodes(kMap.data(), int(kMap.size()));
    grid.renumberNodes(kMap.data(), int(kMap.size()));
    EXPECT_EQ(vector.m_x1.valueKind(), BDF_UNION_REAL);
    EXPECT_EQ(vector.m_x1.realValue(), 0.0f);
    EXPECT_EQ(grid.m_x1.valueKind(), BDF_UNION_INT);
    EXPECT_EQ(grid.m_x1.intValue(), 2);
    EXPECT_EQ(grid.m_ga.value(), 1);
}

TEST(BdfRenumbering, IdsPropertiesAndDefinitionGrids)
{
    nyBdfElementGrid blankId;
    blankId.renumberId(kMap.data(), int(kMap.size()));
    // A card that was never parsed has a blank id, and renumbering turns it into 0.
    EXPECT_EQ(blankId.m_id.value(), 0);

    nyBdfElementPShell shell;
    ASSERT_TRUE(shell.parse(texts({"PSHELL", "1", "10", "1.0"})));
    // Only the material ids given on the card are mapped: 10 becomes 1.
    shell.renumberPropertyId(kMap.data(), int(kMap.size()));
    EXPECT_EQ(shell.m_mid1.value(), 1);
    EXPECT_EQ(shell.m_mid2.value(), BDF_BLANK_INT);
    EXPECT_EQ(shell.m_mid4.value(), BDF_BLANK_INT);

    nyBdfElementCord1R cord;
    ASSERT_TRUE(cord.parse(texts({"CORD1R", "4", "10", "20", "35"})));
    cord.renumberDefinitionGrids(kMap.data(), int(kMap.size()));
    // Field 0 is the system's own id and keeps 4; the three grids map to 1, 2 and 3.
    EXPECT_EQ(cord.intField(0), 4);
    EXPECT_EQ(cord.intField(1), 1);
    EXPECT_EQ(cord.intField(2), 2);
    EXPECT_EQ(cord.intField(3), 3);
    EXPECT_EQ(cord.intField(4), BDF_BLANK_INT);
    EXPECT_EQ(cord.intField(5), BDF_BLANK_INT);

    nyBdfElementFast fast;
    // The empty field is GS; the connected ids 10 and 35 map through the same map as the grids.
    ASSERT_TRUE(fast.parse(texts({"CFAST", "1", "2", "PROP", "10", "35", "", "20", "10"})));
    fast.renumberNodes(kMap.data(), int(kMap.size()));
    fast.renumberConnectedIds(kMap.data(), int(kMap.size()));
    EXPECT_EQ(fast.m_ida.value(), 1);
    EXPECT_EQ(fast.m_idb.value(), 3);
    EXPECT_EQ(fast.m_gs.value(), BDF_BLANK_INT);
    EXPECT_EQ(fast.m_ga.value(), 2);
    EXPECT_EQ(fast.m_gb.value(), 1);
}

TEST(BdfRenumbering, ConstraintsChooseTheMapByComponent)
{
    const nyBdfIdMap points = {{5, 0}, {7, 1}};
    const nyBdfIdMap grids = {{5, 3}, {7, 4}};
    nyBdfElementSpc1 scalar, structural;
    // Component 0 marks scalar points, so the point map is used: 5 becomes 1 and 7 becomes 2;
    // component 123 uses the grid map instead, giving 4 and 5.
    ASSERT_TRUE(scalar.parse(texts({"SPC1", "1", "0", "5", "7"})));
    ASSERT_TRUE(structural.parse(texts({"SPC1", "1", "123", "5", "7"})));
    scalar.renumberConstraintGrids(grids.data(), 2, points.data(), 2);
    structural.renumberConstraintGrids(grids.data(), 2, points.data(), 2);
    EXPECT_EQ(scalar.m_grids[0].value(), 1);
    EXPECT_EQ(scalar.m_grids[1].value(), 2);
    EXPECT_EQ(structural.m_grids[0].value(), 4);
    EXPECT_EQ(structural.m_grids[1].value(), 5);

    nyBdfElementMpc mpc;
    // A blank component also selects the point map, so 5 becomes 1, while component 2 selects the
    // grid map, so 7 becomes 5.
    ASSERT_TRUE(mpc.parse(texts({"MPC", "1", "5", "", "1.0", "7", "2", "1.0"})));
    mpc.renumberConstraintGrids(grids.data(), 2, points.data(), 2);
    EXPECT_EQ(mpc.m_grids[0].value(), 1);
    EXPECT_EQ(mpc.m_grids[1].value(), 5);

    nyBdfElementRBE3 rbe;
    // The group's grids are 7, a blank field and 5, which map to 5, stay blank and map to 4.
    ASSERT_TRUE(rbe.parse(texts({"RBE3", "1", "", "5", "123", "1.0", "123", "7", "", "5"})));
    rbe.renumberNodes(grids.data(), 2);
    EXPECT_EQ(rbe.m_refGrid.value(), 4);
    EXPECT_EQ(rbe.m_weightGroups[0].grids[0].value(), 5);
    EXPECT_TRUE(rbe.m_weightGroups[0].grids[1].isBlank());
    EXPECT_EQ(rbe.m_weightGroups[0].grids[2].value(), 4);
}

} // namespace
