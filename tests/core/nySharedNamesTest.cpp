/*
 * Pins the exact contents of the shared name tables, the style-sheet strings and the script
 * argument separator, so any change to an entry, its order or a table's length fails here. toList
 * turns each fixed-size QString array into a QStringList so that a whole table can be compared in
 * one check.
 */
#include "core/nySharedNames.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <iterator>

namespace {
// Taking the array by reference keeps its length N, so an added or dropped table entry changes the
// list and fails the comparison.
template <std::size_t N> QStringList toList(const QString (&names)[N])
{
    return QStringList(std::begin(names), std::end(names));
}
} // namespace

TEST(SharedNames, NameTables)
{
    EXPECT_EQ(toList(monitorPointTypeNames),
              QStringList({"MP_NODE", "MP_3D", "MP_2D", "MP_ROD", "MP_BAR", "MP_BEAM"}));
    EXPECT_EQ(toList(bdfKeywordValues), QStringList({"", "NO", "YES", "YESA", "THRU"}));
    EXPECT_EQ(
        toList(bdfCardNames),
        QStringList({"PSOLID", "PSHELL", "PROD",   "PBAR",   "PBEAM",  "PFAST",  "PBUSH",  "GRID",
                     "SPOINT", "MAT1",   "MAT2",   "MAT8",   "MAT9",   "CTRIA3", "CTRIA6", "CQUAD4",
                     "CQUAD8", "CROD",   "CBAR",   "CBEAM",  "CFAST",  "CBUSH",  "CTETRA", "CHEXA",
                     "CPENTA", "CORD1C", "CORD1R", "CORD1S", "CORD2C", "CORD2R", "CORD2S"}));
}

TEST(SharedNames, GlobalStrings)
{
    EXPECT_EQ(styleSheetGrey, "background-color: rgb(196, 196, 196);");
    EXPECT_EQ(styleSheetGreen, "background-color: rgb(181, 230, 29);");
    EXPECT_EQ(styleSheetPink, "background-color: rgb(255, 174, 201);");
    EXPECT_EQ(scriptArgumentSeparator, ", ");
    // Every entry of monitorQuantityItems is expected to start empty.
    for (const auto& items : monitorQuantityItems)
        EXPECT_TRUE(items.isEmpty());
}
