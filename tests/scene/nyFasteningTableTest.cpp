/*
 * Checks the fastening table text against exact bytes, and checks that it is written to a file.
 * The fixture defines three named parts and five holes. install<T> creates a fixture of one kind
 * in a hole index, sets the parts it passes through and places it in the scene. fasteningTableText
 * builds the table, and writeFasteningTable writes the same bytes to a path.
 */
#include "scene/nyFasteningTable.h"
#include "nyHoleSceneBuilder.h"

#include <gtest/gtest.h>

using namespace nyHoleSceneBuilder;

namespace {

// Parts "Skin", "Frame" and "Rib" (no holes); holes H1 .. H4 through skin and frame, H5
// through the frame only.
class FasteningTable : public nyStageSceneTest
{
protected:
    void SetUp() override
    {
        // Rib is counted in partCount, but no hole passes through it.
        m_scene.m_project.partCount = 3;
        m_scene.m_project.partNames[0] = "Skin";
        m_scene.m_project.partNames[1] = "Frame";
        m_scene.m_project.partNames[2] = "Rib";
        for (int i = 1; i <= 4; ++i)
            m_scene.m_holes << makeHole("H" + QString::number(i), {0, 1}, 2.0f);
        m_scene.m_holes << makeHole("H5", {1}, 2.0f);
        nyStageSceneTest::SetUp();
    }

    // hole is an index into m_holes, so 0 is H1 and 4 is H5.
    template <class T> void install(const QString& name, int hole, const QVector<int>& parts)
    {
        T* fixture = makeFixture<T>(name, hole);
        fixture->partIndices = parts;
        placeInHole(m_scene, fixture);
    }
};

} // namespace

TEST_F(FasteningTable, PartBlocksByteForByte)
{
    // HL10 in H3 and H1 (met first at H1), a rivet in H2 through the skin only, a black fixture in H5
    // (counted, not listed), H4 empty.
    install<nyFastenerTerm>("HL10", 2, {0, 1});
    install<nyRivetTerm>("R8", 1, {0});
    install<nyFastenerTerm>("HL10", 0, {0, 1});
    install<nyBlackFixTerm>("B1", 4, {1});

    // Totals come first: 4 fixtures of any kind and 5 holes. Then each part gets a block, with
    // fixtures grouped by name in hole order, so HL10 lists H1 before H3 although H3 was installed
    // first. A part's fixture count covers only the listed names, so Frame shows 2 without the
    // black fixture. H5 holds that fixture, so Frame's only empty hole is H4. Rib still gets a
    // block with zero counts. Every line ends in CR LF, each block ends with an empty line, and
    // the empty-hole count has a blank after its semicolon.
    const QByteArray expected = "Full number of installed fixtures;4\r\n"
                                "Full number of holes;5\r\n"
                                "\r\n"
                                "Part:;Skin\r\n"
                                "Fixture name:;HL10\r\n"
                                ";H1\r\n"
                                ";H3\r\n"
                                "Fixture name:;R8\r\n"
                                ";H2\r\n"
                                "Num of fixtures:;3\r\n"
                                "Empty holes:\r\n"
                                ";H4\r\n"
                                "Num of empty holes:; 1\r\n"
                                "\r\n"
                                "Part:;Frame\r\n"
                                "Fixture name:;HL10\r\n"
                                ";H1\r\n"
                                ";H3\r\n"
                                "Num of fixtures:;2\r\n"
                                "Empty holes:\r\n"
                                ";H4\r\n"
                                "Num of empty holes:; 1\r\n"
                                "\r\n"
                                "Part:;Rib\r\n"
                                "Num of fixtures:;0\r\n"
                                "Empty holes:\r\n"
                                "Num of empty holes:; 0\r\n"
                                "\r\n";
    EXPECT_EQ(fasteningTableText(m_scene), expected);

    const QString path = m_dir.file("table.csv");
    // Existing content must be replaced, not appended to.
    m_dir.write("table.csv", "old");
    ASSERT_TRUE(writeFasteningTable(m_scene, path));
    EXPECT_EQ(m_dir.read("table.csv"), expected);
    // A path in a directory that does not exist makes writing fail.
    EXPECT_FALSE(writeFasteningTable(m_scene, m_dir.file("missing/table.csv")));
}
