/*
 * Exercises how a scene groups its holes into fastener-hole links by size, keeps those links and
 * their visibility flags in step as holes are linked, unlinked, inserted and deleted, and carries
 * link fastener names onto holes. The fixture feeds holes straight into the scene's hole list, and
 * each test calls buildFastenerHoleLinks before reading or editing links. Saving and loading use a
 * text file whose bytes, line endings and result codes are pinned down here: 0 for success, 1 for
 * no file to read, 4 for a malformed file and 12 for a failed write.
 */
#include "core/nyErrorTexts.h"
#include "nyRecordingServices.h"
#include "nyTestData.h"
#include "nyTestDir.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <gtest/gtest.h>

// Fastener-hole links of a scene built by hand: holes of chosen sizes, links built from them,
// and the links file written and read in a temporary folder.

namespace {

class FastenerHoleLinks : public ::testing::Test
{
protected:
    FastenerHoleLinks() : scene(nullptr) {}

    // Appends straight to m_holes, so the hole is in no link until buildFastenerHoleLinks or
    // linkHole runs; the returned pointer lets a test pass that same hole to linkHole or
    // unlinkHole.
    nyHoleTerm* addHole(float size, const QString& defaultName = QString())
    {
        auto* hole = new nyHoleTerm;
        hole->size = size;
        hole->defaultFastenerName = defaultName;
        scene.m_holes.append(hole);
        return hole;
    }

    // The default fastener names of all holes, in hole order.
    QStringList holeNames() const
    {
        QStringList names;
        for (const nyHoleTerm* hole : scene.m_holes)
            names.append(hole->defaultFastenerName);
        return names;
    }

    // hasDefaultFasteners checks link names against these library entries, so a link name counts
    // only once an entry with that name exists.
    void addLibraryFastener(const QString& name)
    {
        scene.m_fixtureLibrary.addEntry(FIXTURE_FASTENER)->name = name;
    }

    // Declared before scene, so it is constructed before the scene and destroyed after it.
    nyRecordingServices services;
    nyNetScene scene;
};

} // namespace

TEST_F(FastenerHoleLinks, BuildGroupsSizesFromTheSmallestOfEachLink)
{
    // The holes near d span 1.6e-5. The one at d+0.8e-5 is within tolerance of d and joins its
    // link, while d+1.6e-5 starts its own even though it is only 0.8e-5 from that joined hole, so
    // each link is measured from its smallest size rather than chained from hole to hole.
    const float d = 1.0f;
    addHole(d + 1.6e-5f, QStringLiteral("old"));
    addHole(d, QStringLiteral("old"));
    addHole(d + 0.8e-5f);
    addHole(2.5f);
    scene.buildFastenerHoleLinks();

    // Links come out sorted by size: d, then d+1.6e-5, then 2.5. Each link lists its hole indices
    // in ascending order.
    ASSERT_EQ(scene.m_fastenerHoleLinks.size(), 3);
    EXPECT_EQ(scene.m_fastenerHoleLinks[0].size, d);
    EXPECT_EQ(scene.m_fastenerHoleLinks[0].holes, (QVector<qint32>{1, 2}));
    EXPECT_EQ(scene.m_fastenerHoleLinks[1].size, d + 1.6e-5f);
    EXPECT_EQ(scene.m_fastenerHoleLinks[1].holes, (QVector<qint32>{0}));
    EXPECT_EQ(scene.m_fastenerHoleLinks[2].holes, (QVector<qint32>{3}));
    // A fresh build gives every link an empty name and no points, and one shown flag per link.
    for (const nyFastenerHoleLink& link : scene.m_fastenerHoleLinks) {
        EXPECT_TRUE(link.fastenerName.isEmpty());
        EXPECT_TRUE(link.points.isEmpty());
    }
    EXPECT_EQ(scene.m_linkVisible, (QVector<bool>{true, true, true}));
    // Every hole takes its link's (still empty) name.
    EXPECT_EQ(holeNames(), (QStringList{"", "", "", ""}));
}

TEST_F(FastenerHoleLinks, SizesJustInsideAndJustOutsideTheTolerance)
{
    // second is the size of a hole placed beside one of size 1.0; linkCount is how many links that
    // should give.
    struct Case
    {
        float second;
        int linkCount;
    };
    const Case cases[] = {
        {1.0000099f, 1}, // 9.9e-6 above: joins
        {1.0000101f, 2}, // 1.01e-5 above: a link of its own
        {1.0f, 1},
    };
    // Each case builds its own scene, so no holes or links carry over from an earlier case; these
    // locals shadow the fixture's members.
    for (const Case& c : cases) {
        nyRecordingServices services;
        nyNetScene scene(nullptr);
        for (float size : {1.0f, c.second}) {
            auto* hole = new nyHoleTerm;
            hole->size = size;
            scene.m_holes.append(hole);
        }
        scene.buildFastenerHoleLinks();
        EXPECT_EQ(scene.m_fastenerHoleLinks.size(), c.linkCount) << c.second;
        // With one link, the second size finds index 0. With two links it finds index 1, its own
        // link, which sorts after 1.0.
        EXPECT_EQ(scene.fastenerHoleLinkIndex(c.second), c.linkCount - 1) << c.second;
    }
}

TEST_F(FastenerHoleLinks, LinkIndexAndCompareOfDiameters)
{
    addHole(1.0f);
    addHole(3.0f);
    scene.buildFastenerHoleLinks();
    // Lookup accepts a size within tolerance on either side, 9.9e-6 above or below 1.0, and gives
    // -1 for a size that matches no link.
    EXPECT_EQ(scene.fastenerHoleLinkIndex(1.0000099f), 0);
    EXPECT_EQ(scene.fastenerHoleLinkIndex(0.9999901f), 0);
    EXPECT_EQ(scene.fastenerHoleLinkIndex(1.0000101f), -1);
    EXPECT_EQ(scene.fastenerHoleLinkIndex(3.0f), 1);
    EXPECT_EQ(scene.fastenerHoleLinkIndex(2.0f), -1);

    scene.m_fastenerHoleLinks[1].fastenerName = QStringLiteral("F8");
    // linkFastenerName gives an empty name for an index past the links, here 2 when there are only
    // two links.
    EXPECT_EQ(scene.linkFastenerName(1), QStringLiteral("F8"));
    EXPECT_TRUE(scene.linkFastenerName(0).isEmpty());
    EXPECT_TRUE(scene.linkFastenerName(2).isEmpty());

    // Works as a three-way comparison of sizes: -1 when the first hole is smaller, 1 when it is
    // larger and 0 when they are equal.
    EXPECT_EQ(compareHoleDiameters(scene.m_holes[0], scene.m_holes[1]), -1);
    EXPECT_EQ(compareHoleDiameters(scene.m_holes[1], scene.m_holes[0]), 1);
    EXPECT_EQ(compareHoleDiameters(scene.m_holes[0], scene.m_holes[0]), 0);
}

TEST_F(FastenerHoleLinks, LinkingAndUnlinkingHoles)
{
    addHole(1.0f);
    addHole(2.0f);
    addHole(3.0f);
    scene.buildFastenerHoleLinks();
    scene.m_fastenerHoleLinks[2].fastenerName = QStringLiteral("F3");
    // The flags are set by hand so the test can see which flag is dropped along with its link.
    scene.m_linkVisible = {true, false, true};

    // Unlinking the only hole of a link removes the link and its own flag.
    nyHoleTerm* middle = scene.m_holes[1];
    // Set first so the test can see unlinkHole clear the hole's name.
    middle->defaultFastenerName = QStringLiteral("F2");
    scene.unlinkHole(middle);
    EXPECT_TRUE(middle->defaultFastenerName.isEmpty());
    ASSERT_EQ(scene.m_fastenerHoleLinks.size(), 2);
    // The 3.0 link moves to index 1 and keeps its true flag, while the false flag of the removed
    // link is gone.
    EXPECT_EQ(scene.m_fastenerHoleLinks[1].size, 3.0f);
    EXPECT_EQ(scene.m_linkVisible, (QVector<bool>{true, true}));

    // A hole of a size that has a link joins it and takes its name.
    nyHoleTerm* another = addHole(3.0000049f);
    scene.linkHole(another);
    EXPECT_EQ(scene.m_fastenerHoleLinks[1].holes, (QVector<qint32>{2, 3}));
    EXPECT_EQ(another->defaultFastenerName, QStringLiteral("F3"));

    // A hole of a new size gets a new link with no name and a shown flag.
    nyHoleTerm* fresh = addHole(7.0f, QStringLiteral("stale"));
    scene.linkHole(fresh);
    ASSERT_EQ(scene.m_fastenerHoleLinks.size(), 3);
    EXPECT_EQ(scene.m_fastenerHoleLinks[2].size, 7.0f);
    EXPECT_EQ(scene.m_fastenerHoleLinks[2].holes, (QVector<qint32>{4}));
    EXPECT_TRUE(scene.m_fastenerHoleLinks[2].fastenerName.isEmpty());
    EXPECT_TRUE(fresh->defaultFastenerName.isEmpty());
    EXPECT_EQ(scene.m_linkVisible, (QVector<bool>{true, true, true}));

    // Unlinking one of two holes keeps the link.
    scene.unlinkHole(another);
    EXPECT_EQ(scene.m_fastenerHoleLinks[1].holes, (QVector<qint32>{2}));
    EXPECT_TRUE(another->defaultFastenerName.isEmpty());

    // A hole that is in no link, or not in the scene, changes nothing.
    nyHoleTerm outsider;
    outsider.size = 3.0f;
    outsider.defaultFastenerName = QStringLiteral("kept");
    scene.linkHole(&outsider);
    scene.unlinkHole(&outsider);
    scene.linkHole(nullptr);
    scene.unlinkHole(nullptr);
    EXPECT_EQ(outsider.defaultFastenerName, QStringLiteral("kept"));
    EXPECT_EQ(scene.m_fastenerHoleLinks[1].holes, (QVector<qint32>{2}));
    EXPECT_EQ(scene.m_fastenerHoleLinks.size(), 3);
}

// A hole given a size no link has (a diameter edit) makes its link where an opening of the saved
// project puts it, among the sizes in order: the links and their indices are those of the reopened
// project.
TEST_F(FastenerHoleLinks, ANewSizeTakesThePlaceAnOpeningGivesIt)
{
    for (const float size : {3.2f, 4.8f, 2.0f})
        addHole(size);
    scene.buildFastenerHoleLinks();
    // The sizes sort to 2.0, 3.2 and 4.8, so these flags belong to those links in that order.
    scene.m_linkVisible = {true, false, true};
    nyHoleTerm* edited = scene.m_holes[1];
    // The 4.8 hole is alone in its link, so unlinking it removes that link and its true flag,
    // leaving the flags true, false.
    scene.unlinkHole(edited);
    edited->size = 2.5f;
    // 2.5 matches no link and sorts between 2.0 and 3.2, so its link goes in at index 1 with a
    // shown flag. This pushes the 3.2 link and its false flag to index 2.
    scene.linkHole(edited);
    QVector<float> live;
    for (const nyFastenerHoleLink& link : scene.m_fastenerHoleLinks)
        live << link.size;
    EXPECT_EQ(live, (QVector<float>{2.0f, 2.5f, 3.2f}));
    EXPECT_EQ(scene.m_linkVisible, (QVector<bool>{true, true, false}));

    // A second scene built from the hole sizes alone stands for the reopened project; its build
    // must give the same link sizes in the same order.
    nyNetScene opened(nullptr);
    for (const nyHoleTerm* hole : scene.m_holes) {
        auto* copy = new nyHoleTerm;
        copy->size = hole->size;
        opened.m_holes.append(copy);
    }
    opened.buildFastenerHoleLinks();
    ASSERT_EQ(opened.m_fastenerHoleLinks.size(), scene.m_fastenerHoleLinks.size());
    for (int i = 0; i < opened.m_fastenerHoleLinks.size(); ++i)
        EXPECT_EQ(opened.m_fastenerHoleLinks[i].size, scene.m_fastenerHoleLinks[i].size) << i;
}

TEST_F(FastenerHoleLinks, ApplyingNamesSkipsIndicesThatNameNoHole)
{
    addHole(1.0f);
    addHole(2.0f);
    scene.buildFastenerHoleLinks();
    scene.m_fastenerHoleLinks[0].fastenerName = QStringLiteral("A");
    scene.m_fastenerHoleLinks[1].fastenerName = QStringLiteral("B");
    // Index 2 is one past the two holes and -1 is below the range, yet holes 0 and 1 must still
    // get their names.
    scene.m_fastenerHoleLinks[1].holes.append(2); // left behind by a deleted hole
    scene.m_fastenerHoleLinks[1].holes.append(-1);
    scene.applyDefaultFastenerNames();
    EXPECT_EQ(holeNames(), (QStringList{"A", "B"}));
}

TEST_F(FastenerHoleLinks, DefaultFastenersNeedNamedLinksCoveringEveryHole)
{
    // No links: true only without holes.
    EXPECT_TRUE(scene.hasDefaultFasteners());
    addHole(1.0f);
    addHole(2.0f);
    // Holes that no link covers make the check fail, even before any link exists.
    EXPECT_FALSE(scene.hasDefaultFasteners());

    scene.buildFastenerHoleLinks();
    addLibraryFastener(QStringLiteral("F1"));
    addLibraryFastener(QStringLiteral("F2"));
    scene.m_fastenerHoleLinks[0].fastenerName = QStringLiteral("F1");
    EXPECT_FALSE(scene.hasDefaultFasteners()); // link 1 has no name

    scene.m_fastenerHoleLinks[1].fastenerName = QStringLiteral("F9");
    EXPECT_FALSE(scene.hasDefaultFasteners()); // F9 is not in the library

    scene.m_fastenerHoleLinks[1].fastenerName = QStringLiteral("F2");
    EXPECT_TRUE(scene.hasDefaultFasteners());

    addHole(1.0f); // in no link
    EXPECT_FALSE(scene.hasDefaultFasteners());
}

TEST_F(FastenerHoleLinks, SavedFileHoldsTheNamedLinksExactly)
{
    nyTestDir dir;
    addHole(1.0f);
    addHole(2.5f);
    addHole(0.0001234567f);
    addHole(4.8f);
    scene.buildFastenerHoleLinks(); // links by size: 0.000123..., 1, 2.5, 4.8
    scene.m_fastenerHoleLinks[0].fastenerName = QStringLiteral("Hi");
    scene.m_fastenerHoleLinks[1].fastenerName = QStringLiteral("FAST-6");
    // fromLatin1 gives a name with a non-ASCII letter; the expected file holds it as that one
    // Latin-1 byte.
    scene.m_fastenerHoleLinks[3].fastenerName = QString::fromLatin1("F\xe4st");

    const QString links = dir.file(QStringLiteral("links.dat"));
    EXPECT_EQ(scene.saveFastenerHoleLinks(dir.file(QStringLiteral("p.nyr")), links), 0);
    // Only named links are written, so the unnamed 2.5 link is left out and the count is 3. Each
    // line is the size, three spaces and the name, ending in CRLF. Sizes keep all their digits:
    // 0.0001234567 is not rounded and 1 has no decimal point.
    EXPECT_EQ(dir.read(QStringLiteral("links.dat")), QByteArray("numLinks=3\r\n"
                                                                "Hole diameter  / Fastener name\r\n"
                                                                "0.0001234567   Hi\r\n"
                                                                "1   FAST-6\r\n"
                                                                "4.8   F\xe4st\r\n"));
    // When the links path is given explicitly, saving does not record it on the project.
    EXPECT_TRUE(scene.m_project.fastenerHoleLinks.isEmpty());

    // No links file named yet: the project's name with "_fastHole.dat", recorded.
    for (nyFastenerHoleLink& link : scene.m_fastenerHoleLinks)
        link.fastenerName.clear();
    // With every name cleared, no link line is written, but the file still gets its count line.
    EXPECT_EQ(scene.saveFastenerHoleLinks(dir.file(QStringLiteral("wing.nyr")), QString()), 0);
    EXPECT_EQ(scene.m_project.fastenerHoleLinks, dir.file(QStringLiteral("wing_fastHole.dat")));
    EXPECT_EQ(dir.read(QStringLiteral("wing_fastHole.dat")), QByteArray("numLinks=0\r\n"));
}

TEST_F(FastenerHoleLinks, SaveThatCannotWriteGives12AndNamesTheFile)
{
    nyTestDir dir;
    // The folder named missing is never created, so the file cannot be opened for writing.
    const QString path = dir.file(QStringLiteral("missing/links.dat"));
    EXPECT_EQ(scene.saveFastenerHoleLinks(dir.file(QStringLiteral("p.nyr")), path), 12);
    // The save leaves the path that failed in the global currentFileName.
    EXPECT_EQ(currentFileName, path);
}

TEST_F(FastenerHoleLinks, SavedLinksLoadBackOntoTheHoles)
{
    nyTestDir dir;
    addHole(1.0f);
    addHole(2.5f);
    addHole(1.0f);
    scene.buildFastenerHoleLinks();
    scene.m_fastenerHoleLinks[0].fastenerName = QStringLiteral("F1");
    scene.m_fastenerHoleLinks[1].fastenerName = QStringLiteral("F2");
    const QString path = dir.file(QStringLiteral("l.dat"));
    // An empty project path is accepted when a links path is given.
    ASSERT_EQ(scene.saveFastenerHoleLinks(QString(), path), 0);

    // Clearing the link names and then applying them empties every hole's name, so only the load
    // can bring F1 and F2 back.
    for (nyFastenerHoleLink& link : scene.m_fastenerHoleLinks)
        link.fastenerName.clear();
    scene.applyDefaultFastenerNames();
    EXPECT_EQ(scene.loadFastenerHoleLinks(path), 0);
    EXPECT_EQ(scene.linkFastenerName(0), QStringLiteral("F1"));
    EXPECT_EQ(scene.linkFastenerName(1), QStringLiteral("F2"));
    // Both 1.0 holes share link 0, so both take F1.
    EXPECT_EQ(holeNames(), (QStringList{"F1", "F2", "F1"}));
}

TEST_F(FastenerHoleLinks, LoadingResultsAndSkippedLines)
{
    nyTestDir dir;
    addHole(1.0f);
    addHole(2.5f);
    addHole(4.0f);
    // Links for sizes 1, 2.5 and 4 sit at indices 0 to 2, matching the three entries of each
    // expected names list.
    scene.buildFastenerHoleLinks();

    struct Case
    {
        const char* what;
        QByteArray text;
        int result;
        QStringList names; // hole names afterwards
    };
    // The second line is a header and is skipped whatever it holds. A size and a name may be split
    // by spaces or a tab. Every line after the header counts toward the announced number, even one
    // that is skipped. A count line that is missing, unreadable or negative gives 4 and applies no
    // name, while a count larger than the lines read gives 4 after applying the lines that were
    // there.
    const Case cases[] = {
        {"a name per link", "numLinks=2\r\nheader\r\n1   A\r\n2.5\tB\r\n", 0, {"A", "B", ""}},
        {"fewer lines than announced: the first is applied",
         "numLinks=2\r\nh\r\n4 C\r\n",
         4,
         {"", "", "C"}},
        {"a size of no link and a line of three pieces count but are skipped",
         "numLinks=3\r\nh\r\n3.0 X\r\n1 Y Z\r\n2.5 B\r\n",
         0,
         {"", "B", ""}},
        {"blank lines and lone carriage returns are no lines",
         "\r\n\r\nnumLinks=1\r\r\nh\r\r1 A",
         0,
         {"A", "", ""}},
        {"no count line: no links file", "1   A\r\n2.5   B\r\n", 4, {"", "", ""}},
        {"count zero", "numLinks=0\r\n", 0, {"", "", ""}},
        {"unreadable count", "numLinks=many\r\nh\r\n1 A\r\n", 4, {"", "", ""}},
        {"negative count", "numLinks=-3\r\nh\r\n1 A\r\n", 4, {"", "", ""}},
        {"a count far beyond the lines", "numLinks=99999999999\r\nh\r\n1 A\r\n", 4, {"A", "", ""}},
        {"the last '=' holds the count", "x=numLinks=1\r\nh\r\n2.5 B\r\n", 0, {"", "B", ""}},
        {"no text line", "\r\n\n\r", 4, {"", "", ""}},
        {"empty file", "", 4, {"", "", ""}},
        {"an unreadable size is 0, which names no link",
         "numLinks=1\r\nh\r\nwide A\r\n",
         0,
         {"", "", ""}},
    };
    for (const Case& c : cases) {
        // Names are cleared from the links and the holes before each case, so one case's names
        // cannot show up in the next.
        for (nyFastenerHoleLink& link : scene.m_fastenerHoleLinks)
            link.fastenerName.clear();
        scene.applyDefaultFastenerNames();
        ASSERT_TRUE(dir.write(QStringLiteral("in.dat"), c.text));
        EXPECT_EQ(scene.loadFastenerHoleLinks(dir.file(QStringLiteral("in.dat"))), c.result)
            << c.what;
        EXPECT_EQ(holeNames(), c.names) << c.what;
    }

    // An empty path and a file that does not exist both give 1.
    EXPECT_EQ(scene.loadFastenerHoleLinks(QString()), 1);
    EXPECT_EQ(scene.loadFastenerHoleLinks(dir.file(QStringLiteral("absent.dat"))), 1);

    // A zero byte inside the count line once hid the count and the file read as done with no
    // link: it is a damaged file now, and no name is applied.
    for (nyFastenerHoleLink& link : scene.m_fastenerHoleLinks)
        link.fastenerName.clear();
    scene.applyDefaultFastenerNames();
    EXPECT_EQ(scene.loadFastenerHoleLinks(nyTestData::path("links_zero_byte.dat")), 4);
    EXPECT_EQ(holeNames(), (QStringList{"", "", ""}));
}

TEST_F(FastenerHoleLinks, InsertedHolesJoinTheirLinkAndDeletedHolesLeaveIt)
{
    addHole(1.0f);
    scene.buildFastenerHoleLinks();
    scene.m_fastenerHoleLinks[0].fastenerName = QStringLiteral("F1");

    nyHoleTerm prototype;
    prototype.size = 1.0f;
    // The inserted hole takes the prototype's size and goes in at index 1; it then joins the
    // matching 1.0 link and takes F1.
    ASSERT_TRUE(scene.insertTerm(&prototype, 1));
    EXPECT_EQ(scene.m_fastenerHoleLinks[0].holes, (QVector<qint32>{0, 1}));
    EXPECT_EQ(scene.m_holes[1]->defaultFastenerName, QStringLiteral("F1"));

    prototype.size = 6.0f;
    // Size 6.0 matches no link, so the insert adds a second link and a flag for it.
    ASSERT_TRUE(scene.insertTerm(&prototype, 2));
    ASSERT_EQ(scene.m_fastenerHoleLinks.size(), 2);
    EXPECT_EQ(scene.m_linkVisible.size(), 2);

    // The only hole of the second link takes the link with it.
    ASSERT_TRUE(scene.deleteHole(scene.m_holes[2]));
    EXPECT_EQ(scene.m_fastenerHoleLinks.size(), 1);
    EXPECT_EQ(scene.m_linkVisible.size(), 1);
    // Hole 1 is now the last hole, so deleting it leaves link 0 with only hole 0.
    ASSERT_TRUE(scene.deleteHole(scene.m_holes[1]));
    EXPECT_EQ(scene.m_fastenerHoleLinks[0].holes, (QVector<qint32>{0}));
    addLibraryFastener(QStringLiteral("F1"));
    // Every remaining hole is in a link named F1, and F1 is now in the library, so the check
    // passes.
    EXPECT_TRUE(scene.hasDefaultFasteners());
}
