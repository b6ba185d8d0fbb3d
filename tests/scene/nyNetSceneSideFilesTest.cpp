/*
 * Tests the scene's side files: the names derived from a project path, the fastening map text file
 * and the binary stages file. The map tests use one scene to write with saveFasteningMap and a
 * second scene, built with the same four parts and two sub-areas, to read the file back with
 * loadFasteningMap through a temporary directory. The results seen here are 0 for a good file, 1
 * for a file that cannot be opened or written, and 3 for a malformed map. A failed map load keeps
 * the holes it had already made before the fault.
 */
#include "core/nyBinaryIo.h"
#include "nyRecordingServices.h"
#include "nyTestData.h"
#include "nyTestDir.h"
#include "nyTestGroups.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a heap hole with one entry point per part: x is the part number, y is 0.5 times its place
// k in the list, z is -1.25. Every exit point is (9, 9, 9), so any 9 in a written map would show
// that exit points had leaked into it. The caller's scene holds the pointer, and the tests free it
// with qDeleteAll.
nyHoleTerm* makeHole(const QString& name, const QVector<int>& parts, float size, int code)
{
    nyHoleTerm* hole = new nyHoleTerm;
    hole->name = name;
    hole->size = size;
    hole->geometryType = code;
    for (int k = 0; k < parts.size(); ++k) {
        hole->partIndices.append(parts[k]);
        hole->posStart.append(nyV3d{float(parts[k]), 0.5f * k, -1.25f});
        hole->posEnd.append(nyV3d{9.0f, 9.0f, 9.0f});
    }
    return hole;
}

// Four parts: sub-area 0 joins parts 1 and 0 (in that order), sub-area 1 parts 2 and 3.
void addGroups(nyNetScene& scene)
{
    // Gives the project four parts, to match the four part groups made next.
    scene.m_project.partCount = 4;
    for (int i = 0; i < 4; ++i)
        scene.m_groups << nyMakeTestGroup(QString("P%1").arg(i), GROUP_PART, i);
    // Member order matters. The writer emits one block per member in this order, so sub-area 0's
    // block for part 1 comes before its block for part 0.
    scene.m_groups << nyMakeTestGroup("Upper", GROUP_SUBAREA, 0, {1, 0})
                   << nyMakeTestGroup("Lower", GROUP_SUBAREA, 1, {2, 3});
}

// m_scene only writes and m_read only reads. Both get the same groups in the constructor, so a map
// written from one scene's sub-areas is checked against identical sub-areas when it is read.
class FasteningMapTest : public ::testing::Test
{
protected:
    FasteningMapTest()
    {
        addGroups(m_scene);
        addGroups(m_read);
    }

    // Writes the text as map.dat and loads it into m_read, passing 4 and 2, the part and sub-area
    // counts that addGroups sets up. m_read's holes are not cleared first, so tests that load more
    // than once clear them themselves.
    int load(const QByteArray& text)
    {
        EXPECT_TRUE(m_dir.write("map.dat", text));
        return m_read.loadFasteningMap(m_dir.file("map.dat"), 4, 2);
    }

    // Collects the loaded holes' names in m_read's order, which is the order the reader made them.
    QStringList holeNames() const
    {
        QStringList names;
        for (const nyHoleTerm* h : m_read.m_holes)
            names << h->name;
        return names;
    }

    nyTestDir m_dir;
    nyNetScene m_scene{nullptr};
    nyNetScene m_read{nullptr};
};

// Head of a map with one block per pivot part of sub-area 0.
const QByteArray kHead = "HoleScale=0.6\r\nFastScale=2\r\n   X    Y    Z    HoleSize\r\n";

} // namespace

// The first entry is the bare project name; the other four are siblings of the project file with
// fixed suffixes. A path with no directory yields bare file names.
TEST(SideFileNames, AreFormedFromTheProjectPath)
{
    EXPECT_EQ(nyGlScene::sideFileNames("/data/F/wing.nyr"),
              (QStringList{"wing", "/data/F/wing_fixinst.dat", "/data/F/wing_fastmap.dat",
                           "/data/F/wing_fasthole.dat", "/data/F/wing_stages.bin"}));
    EXPECT_EQ(nyGlScene::sideFileNames("wing.nyr").value(2), "wing_fastmap.dat");
}

// Hole 0 is (sub-area 1, index 1), hole 1 is (1, 0) and hole 2 is (0, 1). findHole must match both
// values, and it gives nullptr when no hole matches the pair.
TEST(FindHole, MatchesSubAreaAndBlockPosition)
{
    nyNetScene scene(nullptr);
    for (int i = 0; i < 3; ++i) {
        scene.m_holes << new nyHoleTerm;
        scene.m_holes[i]->subAreaIndex = i == 2 ? 0 : 1;
        scene.m_holes[i]->index = i == 1 ? 0 : 1;
    }
    EXPECT_EQ(scene.findHole(1, 1), scene.m_holes[0]);
    EXPECT_EQ(scene.findHole(1, 0), scene.m_holes[1]);
    EXPECT_EQ(scene.findHole(0, 1), scene.m_holes[2]);
    EXPECT_EQ(scene.findHole(0, 0), nullptr);
}

// Each hole line reads code, x, y, z, size and an optional name, using the entry point at the
// block's pivot part. The first line, "2 1 0.5 -1.25 0.25", comes from the first hole's point k =
// 1 for part 1. A name is left out only when it equals "Hole" plus the hole's index in m_holes, so
// the second hole's "Hole00" is written. Loose and Hole04 cover no single whole sub-area, so no
// block lists them. Sizes use short float form, 1e-07 and 4.
TEST_F(FasteningMapTest, WritesEveryBlockWithItsHoles)
{
    m_scene.m_glyphSize = 0.5f;
    m_scene.m_fastScale = 1.5f;
    m_scene.m_holes << makeHole("Hole00", {0, 1}, 0.25f, 2) // default name: not written
                    << makeHole("Hole00", {2, 3}, 4.0f, 1)  // not its own position
                    << makeHole("Spar", {1, 0}, 1e-7f, 0)
                    << makeHole("Loose", {0}, 1.0f, 3) // pierces no whole sub-area
                    << makeHole("Hole04", {3, 2, 1}, 1.0f, 0);
    ASSERT_EQ(m_scene.saveFasteningMap(m_dir.file("map.dat")), 0);
    EXPECT_EQ(m_dir.read("map.dat"), QByteArray("HoleScale=0.5\r\n"
                                                "FastScale=1.5\r\n"
                                                "   X    Y    Z    HoleSize\r\n"
                                                "  PivotSubAreaId = 0\r\n"
                                                "  PivotPartId = 1\r\n"
                                                "2  1  0.5  -1.25  0.25\r\n"
                                                "0  1  0  -1.25  1e-07 Spar\r\n"
                                                "\r\n"
                                                "  PivotSubAreaId = 0\r\n"
                                                "  PivotPartId = 0\r\n"
                                                "2  0  0  -1.25  0.25\r\n"
                                                "0  0  0.5  -1.25  1e-07 Spar\r\n"
                                                "\r\n"
                                                "  PivotSubAreaId = 1\r\n"
                                                "  PivotPartId = 2\r\n"
                                                "1  2  0  -1.25  4 Hole00\r\n"
                                                "\r\n"
                                                "  PivotSubAreaId = 1\r\n"
                                                "  PivotPartId = 3\r\n"
                                                "1  3  0.5  -1.25  4 Hole00\r\n"
                                                "\r\n"));
    // Saving also stores the sub-area each hole was placed in, and -1 for a hole that was skipped.
    EXPECT_EQ(m_scene.m_holes[0]->subAreaIndex, 0);
    EXPECT_EQ(m_scene.m_holes[1]->subAreaIndex, 1);
    EXPECT_EQ(m_scene.m_holes[3]->subAreaIndex, -1);
}

// The holes are named Hole00 to Hole123, each by its index. Even the three-digit names count as
// defaults and are left out. Only the renamed hole 7 is written, once in each of sub-area 1's two
// blocks, so "Hole" occurs four times with the header's two.
TEST_F(FasteningMapTest, DefaultNamesFollowThePositionWithTwoOrMoreDigits)
{
    for (int i = 0; i < 124; ++i)
        m_scene.m_holes << makeHole(QString::asprintf("Hole%02d", i), {2, 3}, 1.0f, 0);
    m_scene.m_holes[7]->name = "Hole7";
    ASSERT_EQ(m_scene.saveFasteningMap(m_dir.file("map.dat")), 0);
    const QByteArray map = m_dir.read("map.dat");
    EXPECT_EQ(map.count("Hole"), 2 + 2); // the header's "HoleScale", "HoleSize" and Hole7 twice
    EXPECT_TRUE(map.contains("  1 Hole7\r\n"));
}

// Loose is skipped. Hole02 (index 2) is unwritten because its name is the default, so the reader
// names it Hole00 after its own position. Hole02 was saved with parts {0, 1} but comes back as {1,
// 0}, in the member order of sub-area 0. Its first entry point is the one at part 1, k = 1 when it
// was made.
TEST_F(FasteningMapTest, ReadBackEachHoleKeepsItsStack)
{
    m_scene.m_holes << makeHole("Loose", {0}, 1.0f, 3) << makeHole("Lower1", {3, 2}, 4.0f, 1)
                    << makeHole("Hole02", {0, 1}, 0.25f, 2) << makeHole("Hole01", {1, 0}, 0.5f, 0);
    ASSERT_EQ(m_scene.saveFasteningMap(m_dir.file("map.dat")), 0);
    ASSERT_EQ(m_read.loadFasteningMap(m_dir.file("map.dat"), 4, 2), 0);

    // Ordered by sub-area; parts in member order; exit points become the entry points.
    ASSERT_EQ(m_read.m_holes.size(), 3);
    EXPECT_EQ(holeNames(), (QStringList{"Hole00", "Hole01", "Lower1"}));
    const nyHoleTerm* a = m_read.m_holes[0];
    EXPECT_EQ(a->partIndices, (QVector<int>{1, 0}));
    EXPECT_EQ(a->posStart.value(0), (nyV3d{1.0f, 0.5f, -1.25f}));
    EXPECT_EQ(a->posStart.value(1), (nyV3d{0.0f, 0.0f, -1.25f}));
    EXPECT_EQ(a->posEnd, a->posStart);
    EXPECT_EQ(a->size, 0.25f);
    EXPECT_EQ(a->geometryType, 2);
    EXPECT_EQ(a->subAreaIndex, 0);
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(a->pivotPartIndex, 1);
    // The pivot part is the first member, and the pivot position is its entry point.
    EXPECT_EQ(a->pivotPosition, a->posStart.value(0));
    const nyHoleTerm* c = m_read.m_holes[2];
    const nyHoleTerm* b = m_read.m_holes[1];
    EXPECT_EQ(b->partIndices, (QVector<int>{1, 0}));
    EXPECT_EQ(b->posStart.value(0), (nyV3d{1.0f, 0.0f, -1.25f}));
    // Lower1 was made with parts {3, 2}, so its entry point at part 2 had k = 1, which gives y =
    // 0.5.
    EXPECT_EQ(c->posStart.value(0), (nyV3d{2.0f, 0.5f, -1.25f}));
    EXPECT_EQ(b->index, 1);
    EXPECT_EQ(c->partIndices, (QVector<int>{2, 3}));
    EXPECT_EQ(c->geometryType, 1);
    EXPECT_EQ(c->subAreaIndex, 1);
    EXPECT_EQ(c->index, 0);
    EXPECT_EQ(m_read.m_glyphSize, 0.6f);
    // The map's HoleScale sets both the glyph size and the net node scale.
    EXPECT_EQ(m_read.m_netNodeScale, 0.6f);
    EXPECT_EQ(m_read.m_fastScale, 0.6f);
}

// The blocks, without holes, of every member of both sub-areas, as the writer lists them.
const QByteArray kEmptyBlocks = "  PivotSubAreaId = 0\n  PivotPartId = 1\n"
                                "  PivotSubAreaId = 0\n  PivotPartId = 0\n"
                                "  PivotSubAreaId = 1\n  PivotPartId = 2\n"
                                "  PivotSubAreaId = 1\n  PivotPartId = 3\n";

// A file that holds only blocks, and none of them with holes, still loads. Without FastScale the
// fast scale is three times HoleScale: 0.75 = 3 × 0.25 below, and 1.8 when there is no header at
// all.
TEST_F(FasteningMapTest, ScalesAndDefaults)
{
    ASSERT_EQ(load(kEmptyBlocks), 0);
    EXPECT_TRUE(m_read.m_holes.isEmpty());
    EXPECT_FLOAT_EQ(m_read.m_fastScale, 1.8f);

    nyNetScene scaled(nullptr);
    addGroups(scaled);
    // Spaces around "=", a blank line and a stray line are accepted ahead of the blocks.
    ASSERT_TRUE(m_dir.write("scaled.dat", "HoleScale = 0.25\n\n\rPivot\r\n" + kEmptyBlocks));
    ASSERT_EQ(scaled.loadFasteningMap(m_dir.file("scaled.dat"), 4, 2), 0);
    EXPECT_EQ(scaled.m_glyphSize, 0.25f);
    EXPECT_EQ(scaled.m_netNodeScale, 0.25f);
    EXPECT_EQ(scaled.m_fastScale, 0.75f);
}

// The part of kEmptyBlocks before sub-area 1 keeps sub-area 0's two empty blocks. Sub-area 1's
// first block then makes three holes. An invalid code leaves the code of the line before it, which
// is 0 at the start. The second block only adds part 3 to the same three holes, and its codes and
// the name "Other" are ignored.
TEST_F(FasteningMapTest, HoleLineCodesAndNames)
{
    ASSERT_EQ(load(kHead + kEmptyBlocks.left(kEmptyBlocks.indexOf("  PivotSubAreaId = 1")) +
                   "  PivotSubAreaId = 1\n  PivotPartId = 2\n"
                   "7 1 2 3 0.5\n"        // invalid code: 0 kept
                           "3\t1 2 3 0.5 Named\n" // tab separated
                           "9 1 2 3 0.5\n"        // invalid code: 3 kept
                           "  PivotSubAreaId = 1\n  PivotPartId = 3\n"
                           "1 4 5 6 0.5\n1 4 5 6 0.5\n1 4 5 6 0.5 Other\n"),
              0);
    ASSERT_EQ(m_read.m_holes.size(), 3);
    EXPECT_EQ(m_read.m_holes[0]->geometryType, 0);
    EXPECT_EQ(m_read.m_holes[1]->geometryType, 3);
    EXPECT_EQ(m_read.m_holes[2]->geometryType, 3);
    // A later block's name does not rename a hole the first block made.
    EXPECT_EQ(holeNames(), (QStringList{"Hole00", "Named", "Hole02"}));
    EXPECT_EQ(m_read.m_holes[2]->partIndices, (QVector<int>{2, 3}));
    EXPECT_EQ(m_read.m_fastScale, 2.0f);
}

// After ONEPART, a PivotPartId may name any part and need not follow a PivotSubAreaId. The load
// succeeds even though sub-area 1 has no blocks. The one hole takes its parts in block order, 3
// then 2.
TEST_F(FasteningMapTest, OnePartAcceptsPivotPartsAnywhere)
{
    ASSERT_EQ(load(kHead + "ONEPART\n  PivotSubAreaId = 0\n  PivotPartId = 3\n"
                           "0 1 2 3 0.5\n  PivotPartId = 2\n0 1 2 3 0.5\n"),
              0);
    ASSERT_EQ(m_read.m_holes.size(), 1);
    EXPECT_EQ(m_read.m_holes[0]->partIndices, (QVector<int>{3, 2}));
}

// block0 makes one hole. Each tail then breaks the map, and the load must return 3 while keeping
// the holes made before the fault.
TEST_F(FasteningMapTest, BrokenMapsAreFormatErrorsAndKeepTheHolesBefore)
{
    const QByteArray block0 = "  PivotSubAreaId = 0\n  PivotPartId = 1\n0 1 2 3 0.5\n";
    struct Case
    {
        const char* what;
        QByteArray tail;
        int holes; // holes left in the scene
    };
    // In the first case, the second block of sub-area 0 has a second line, so a second hole is
    // made. The mismatch is only caught when the next PivotSubAreaId starts a new block, which is
    // why two holes stay.
    const Case cases[] = {
        {"blocks of one sub-area with different hole counts",
         "  PivotSubAreaId = 0\n  PivotPartId = 0\n0 1 2 3 0.5\n0 1 2 3 0.5\n"
         "  PivotSubAreaId = 1\n",
         2},
        {"PivotPartId not right after PivotSubAreaId", "  PivotPartId = 0\n", 1},
        {"PivotPartId naming a part outside the sub-area",
         "  PivotSubAreaId = 0\n"
         "  PivotPartId = 2\n",
         1},
        {"PivotPartId naming no part (one-part mode)", "ONEPART\n  PivotPartId = 4\n", 1},
        {"PivotSubAreaId naming no sub-area", "  PivotSubAreaId = 2\n", 1},
        {"a hole line of seven tokens", "0 1 2 3 0.5 name extra\n", 1},
        {"a hole line of four tokens", "0 1 2 3\n", 1},
        {"a hole line before the block's PivotPartId", "  PivotSubAreaId = 1\n0 1 2 3 0.5\n", 1},
        {"an unreadable float", "0 1 2 three 0.5\n", 1},
        {"an infinite coordinate", "0 1 2 inf 0.5\n", 1},
        // An infinite or nan size (written by earlier saves) is no format error: it reads as
        // nan, for the opening to name it and read it as 0.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loads append to m_read's holes, so each case starts from an empty list.
        qDeleteAll(m_read.m_holes);
        m_read.m_holes.clear();
        EXPECT_EQ(load(kHead + block0 + c.tail), 3);
        EXPECT_EQ(m_read.m_holes.size(), c.holes);
    }
    qDeleteAll(m_read.m_holes);
    m_read.m_holes.clear();
    EXPECT_EQ(load(kHead + "0 1 2 3 0.5\n"), 3); // before any PivotPartId of the file
    EXPECT_TRUE(m_read.m_holes.isEmpty());
    // A map without the blocks of every member of every sub-area, or whose last block has
    // fewer holes than the one before, is cut short; an empty map is no map.
    const QByteArray lower = "  PivotSubAreaId = 1\n  PivotPartId = 2\n"
                             "  PivotSubAreaId = 1\n  PivotPartId = 3\n";
    // Sub-area 1's blocks are complete and both are empty, which is a valid count of zero holes.
    EXPECT_EQ(load(kHead + block0 + "  PivotSubAreaId = 0\n  PivotPartId = 0\n0 1 2 3 0.5\n" +
                   lower),
              0);
    // The last block of sub-area 1 has 0 holes after a block with 1.
    EXPECT_EQ(load(kHead + block0 + "  PivotSubAreaId = 0\n  PivotPartId = 0\n0 1 2 3 0.5\n" +
                   "  PivotSubAreaId = 1\n  PivotPartId = 2\n0 1 2 3 0.5\n"
                   "  PivotSubAreaId = 1\n  PivotPartId = 3\n"),
              3);
    EXPECT_EQ(load(kHead + block0 + "  PivotSubAreaId = 0\n  PivotPartId = 0\n0 1 2 3 0.5\n"),
              3);
    // Dropping 20 bytes cuts "1\n  PivotPartId = 3\n", which leaves a final "  PivotSubAreaId = "
    // line with no number.
    EXPECT_EQ(load(kHead + block0 + "  PivotSubAreaId = 0\n  PivotPartId = 0\n0 1 2 3 0.5\n" +
                   lower.left(lower.size() - 20)),
              3);
    EXPECT_EQ(load(""), 3);
    // Without blocks, only a map that starts with its scales is a map without holes.
    EXPECT_EQ(load(kHead), 0);
    EXPECT_EQ(load("Not a map\nat all\n"), 3);
    // A file that does not exist is an open failure (1), not a format error.
    EXPECT_EQ(m_read.loadFasteningMap(m_dir.file("missing.dat"), 4, 2), 1);
}

TEST_F(FasteningMapTest, ZeroBytesAndNonFiniteScalesAreFormatErrors)
{
    // Committed reproducers: a zero byte that once dropped the holes after it while the map
    // read as whole, and glyph scales of nan and inf.
    for (const char* name : {"fastening_map_zero_byte.dat", "fastening_map_nan_hole_scale.dat",
                             "fastening_map_inf_fast_scale.dat"}) {
        SCOPED_TRACE(name);
        qDeleteAll(m_read.m_holes);
        m_read.m_holes.clear();
        // A marker value that a failed load must leave unchanged.
        m_read.m_fastScale = 0.75f;
        EXPECT_EQ(m_read.loadFasteningMap(nyTestData::path(name), 4, 2), 3);
        EXPECT_TRUE(m_read.m_holes.isEmpty());
        EXPECT_EQ(m_read.m_fastScale, 0.75f);
    }
}

TEST_F(FasteningMapTest, AFailedWriteKeepsTheOldMap)
{
    ASSERT_TRUE(m_dir.write("map.dat", "old"));
    EXPECT_EQ(m_scene.saveFasteningMap(m_dir.file("none/map.dat")), 1);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken.dat"));
    EXPECT_EQ(m_scene.saveFasteningMap(m_dir.file("taken.dat")), 1);
    EXPECT_EQ(m_dir.read("map.dat"), QByteArray("old"));
}

namespace {

// Builds a heap stage. When fastenerHole is 0 or more, it also adds one fastener on part 0,
// running from (1, 2, 3) to (1, 2, 4), that names that hole index.
nyOperationStage* makeStage(const QString& name, bool current, int fastenerHole = -1)
{
    nyOperationStage* stage = new nyOperationStage;
    stage->setName(name);
    stage->setCurrent(current);
    if (fastenerHole >= 0) {
        nyFastenerTerm* fastener = new nyFastenerTerm;
        fastener->holeIndex = fastenerHole;
        fastener->partIndices = {0};
        fastener->posStart = {nyV3d{1, 2, 3}};
        fastener->posEnd = {nyV3d{1, 2, 4}};
        stage->addFixture(fastener);
    }
    return stage;
}

} // namespace

// The reading scene is given two holes so that the saved fastener's hole index 1 names a real hole
// when the stages are read.
TEST(StagesFile, WrittenAndReadBack)
{
    nyTestDir dir;
    nyNetScene scene(nullptr);
    scene.m_stages << makeStage("First", false) << makeStage("Second", true, 1);
    // The current stage's gravity load is read again from its file.
    ASSERT_TRUE(dir.write("load.txt", "Value = 2\r\nDirection = 0 0 -1\r\n"));
    scene.m_stages[1]->setGravityLoadFile(dir.file("load.txt"));
    scene.m_stages[0]->setGravityLoadFile(dir.file("load.txt"));
    ASSERT_TRUE(scene.saveStages(dir.file("st.bin")));

    nyNetScene read(nullptr);
    read.m_holes << new nyHoleTerm << new nyHoleTerm;
    ASSERT_EQ(read.loadStages(dir.file("st.bin")), 0);
    ASSERT_EQ(read.m_stages.size(), 2);
    EXPECT_EQ(read.m_stages[0]->name(), "First");
    EXPECT_EQ(read.m_stages[1]->name(), "Second");
    EXPECT_EQ(read.m_currentStage, 1);
    ASSERT_EQ(read.m_stages[1]->fixtureCount(), 1);
    // The current stage's fastener sits in its hole.
    EXPECT_EQ(read.m_holes[1]->installedFixture, read.m_stages[1]->fixture(0));
    EXPECT_EQ(read.m_holes[0]->installedFixture, nullptr);
    // load.txt gives Value 2 and Direction (0, 0, -1), which make the current stage's gravity (0,
    // 0, -2). The other stage names the same file but keeps zero gravity.
    EXPECT_EQ(read.m_stages[1]->gravity(), (nyV3d{0.0f, 0.0f, -2.0f}));
    EXPECT_EQ(read.m_stages[0]->gravity(), (nyV3d{0.0f, 0.0f, 0.0f})); // not current

    const QByteArray bytes = dir.read("st.bin");
    ASSERT_GE(bytes.size(), 4);
    // The file starts with the stage count as a 4-byte little-endian integer, here 2.
    EXPECT_EQ(bytes.left(4), QByteArray("\x02\x00\x00\x00", 4));
}

// Each damaged file returns 1 but keeps the stages read before the damage. The current stage is 0
// when at least one stage was read, and -1 otherwise.
TEST(StagesFile, DamagedAndEmptyFiles)
{
    nyTestDir dir;
    nyNetScene scene(nullptr);
    scene.m_stages << makeStage("First", true) << makeStage("Second", false);
    ASSERT_TRUE(scene.saveStages(dir.file("st.bin")));
    const QByteArray whole = dir.read("st.bin");

    struct Case
    {
        const char* what;
        QByteArray bytes;
        int result;
        int stages;
    };
    const Case cases[] = {
        {"zero length", QByteArray(), 1, 0},
        {"shorter than the count", QByteArray("\x01\x00", 2), 1, 0},
        {"bytes after the last record", whole + "x", 1, 2},
        {"the second record cut short", whole.left(whole.size() - 1), 1, 1},
        {"a count beyond the records", QByteArray("\x03\x00\x00\x00", 4) + whole.mid(4), 1, 2},
        {"a negative count", QByteArray("\xff\xff\xff\xff", 4) + whole.mid(4), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dir.write("bad.bin", c.bytes));
        nyNetScene read(nullptr);
        EXPECT_EQ(read.loadStages(dir.file("bad.bin")), c.result);
        EXPECT_EQ(read.m_stages.size(), c.stages);
        EXPECT_EQ(read.m_currentStage, c.stages > 0 ? 0 : -1);
    }
    nyNetScene read(nullptr);
    // An empty path, with no services set up, returns 1 here.
    EXPECT_EQ(read.loadStages(QString()), 1);
    EXPECT_EQ(read.loadStages(dir.file("missing.bin")), 1);
}

TEST(StagesFile, AnEmptyPathIsNamedAfterTheProject)
{
    nyTestDir dir;
    // Supplies the data path and project file name used to form the default stages path.
    nyRecordingServices services;
    services.m_dataPath = dir.path();
    services.m_projectFileName = "wing.nyr";
    nyNetScene scene(nullptr);
    scene.m_stages << makeStage("Only", true);
    ASSERT_TRUE(scene.saveStages(QString()));
    // The default path is recorded in the project as well as written.
    EXPECT_EQ(scene.m_project.operationStages, dir.file("wing_stages.bin"));
    EXPECT_TRUE(QFile::exists(dir.file("wing_stages.bin")));

    // A file that cannot be written is not reported and leaves the old one as it was.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.bin"));
    EXPECT_FALSE(scene.saveStages(dir.file("taken.bin")));
    EXPECT_FALSE(scene.saveStages(dir.file("none/st.bin")));
}
