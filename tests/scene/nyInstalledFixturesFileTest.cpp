/*
 * Checks saving and loading a stage's installed fixtures, and loading a project's fixture library.
 * The InstalledFixtures fixture provides three holes and an empty current stage; fixture text
 * comes from writeFixtureList, a numFixtures header followed by one record per term, and tests
 * edit that text to make damaged files. A load adds to the current stage, puts each fixture in the
 * hole its record names and reports replacements in the log and in one warning box that
 * nyScriptedDialogs collects. The library tests cover the fallback to the built-in library, the
 * unread files kept aside and values that are not finite.
 */
#include "core/nyErrorTexts.h"
#include "core/nyNumberText.h"
#include "core/nyResources.h"
#include "nyHoleSceneBuilder.h"
#include "nyLogCapture.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "scene/nyBuiltInFixtureLibrary.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureList.h"
#include "scene/nyProbeTerm.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using namespace nyHoleSceneBuilder;

namespace {

// A fixture list file holding the given terms (which it deletes).
QByteArray listText(const QList<nyThroughConnectionTerm*>& terms)
{
    // Written into memory, so the tests get the file text without a file on disk.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeFixtureList(&buffer, terms);
    // The terms are deleted here, so callers pass freshly made terms and never touch them again.
    qDeleteAll(terms);
    return buffer.data();
}

// Three holes H0 .. H2 in sub-areas 10 .. 12, an empty current stage, the log in the test
// folder.
class InstalledFixtures : public nyStageSceneTest
{
protected:
    void SetUp() override
    {
        // Sub-areas 10, 11 and 12 let a test see which hole a loaded fixture took its sub-area
        // from.
        for (int i = 0; i < 3; ++i)
            m_scene.m_holes.append(makeHole(QString("H%1").arg(i), {0, 1}, 2.0f, 10 + i));
        nyStageSceneTest::SetUp();
    }

    bool load(const QByteArray& text)
    {
        // Each call overwrites fix.dat, so consecutive loads in one test read only the newest
        // text.
        m_dir.write("fix.dat", text);
        return m_scene.loadInstalledFixtures(m_dir.file("fix.dat"));
    }
};

} // namespace

TEST_F(InstalledFixtures, SavedStageLoadsBackIntoHoles)
{
    auto* clamp = new nyClampTerm;
    clamp->partIndices = {0};
    clamp->posStart = {nyV3d{1, 2, 3}};
    clamp->posEnd = {nyV3d{1, 2, 4}};
    clamp->forces = {nyV3d{0, 0, 5}};
    auto* probe = new nyProbeTerm;
    probe->partIndices = {1};
    probe->posStart = {nyV3d{4, 5, 6}};
    probe->posEnd = {nyV3d{4, 5, 7}};
    // Fastener in hole 2 and drill in hole 0, with the clamp, black fix and probe added directly
    // to the stage in between, giving the stage order fastener, clamp, black fix, probe, drill.
    placeInHole(m_scene, makeFixture<nyFastenerTerm>("F1", 2));
    m_stage->addFixture(clamp);
    m_stage->addFixture(makeFixture<nyBlackFixTerm>("B", -1));
    m_stage->addFixture(probe);
    placeInHole(m_scene, makeFixture<nyDrillTerm>("D", 0));

    ASSERT_TRUE(m_scene.saveInstalledFixtures(m_dir.file("saved.dat")));
    const QByteArray saved = m_dir.read("saved.dat");
    // The expected file is the header followed by each stage term's own writeText output, in stage
    // order.
    QByteArray expected = "numFixtures=5\r\n";
    QBuffer records(&expected);
    records.open(QIODevice::Append);
    for (const nyThroughConnectionTerm* term : m_stage->terms())
        term->writeText(&records);
    EXPECT_EQ(saved, expected);

    // A second scene with sub-areas 20 to 22, so a loaded fixture's sub-area shows that it came
    // from this scene's hole.
    nyNetScene other{nullptr};
    for (int i = 0; i < 3; ++i)
        other.m_holes.append(makeHole(QString("H%1").arg(i), {0, 1}, 2.0f, 20 + i));
    nyOperationStage* stage = addCurrentStage(other);
    ASSERT_TRUE(other.loadInstalledFixtures(m_dir.file("saved.dat")));
    ASSERT_EQ(stage->fixtureCount(), 5);
    const int types[] = {FIXTURE_FASTENER, FIXTURE_CLAMP, FIXTURE_BLACKFIX, FIXTURE_PROBE,
                         FIXTURE_DRILL};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(stage->fixture(i)->type, types[i]);
        EXPECT_EQ(stage->fixture(i)->index, i);
    }
    // The fastener goes back into hole 2 and the drill into hole 0; hole 1 stays empty.
    EXPECT_EQ(other.m_holes[2]->installedFixture, stage->fixture(0));
    EXPECT_EQ(other.m_holes[0]->installedFixture, stage->fixture(4));
    EXPECT_EQ(other.m_holes[1]->installedFixture, nullptr);
    EXPECT_EQ(stage->fixture(0)->subAreaIndex, 22); // only the sub-area comes from the hole
    EXPECT_EQ(stage->fixture(0)->partIndices, QVector<int>({0}));
    EXPECT_TRUE(log().isEmpty());
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

TEST_F(InstalledFixtures, TwoRecordsForOneHoleReplaceOnceWithOneBox)
{
    // Both fasteners name hole 1: the second replaces the first and takes it off the stage, while
    // the rivet in hole 0 stays, leaving two fixtures.
    ASSERT_TRUE(load(
        listText({makeFixture<nyFastenerTerm>("First", 1), makeFixture<nyRivetTerm>("Other", 0),
                  makeFixture<nyFastenerTerm>("Second", 1)})));
    ASSERT_EQ(m_stage->fixtureCount(), 2);
    EXPECT_EQ(m_stage->fixture(0)->name, QStringLiteral("Other"));
    EXPECT_EQ(m_stage->fixture(1)->name, QStringLiteral("Second"));
    EXPECT_EQ(m_scene.m_holes[1]->installedFixture, m_stage->fixture(1));
    // One log line for each replacement, but only one warning box for the whole load.
    EXPECT_EQ(log(), QStringList({"Hole #1 already had FFE. It is replaced by file data."}));
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(m_dialogs.m_shown[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(m_dialogs.m_shown[0].text,
              QStringLiteral("Some FFE were replaced. See log file for details."));
    EXPECT_EQ(m_dialogs.m_shown[0].buttons, QMessageBox::Ok);
}

TEST_F(InstalledFixtures, FixtureForAMissingHoleIsDroppedSilently)
{
    // Hole 3 lies past the three holes and -1 names none; both records are skipped with no log
    // line and no box.
    ASSERT_TRUE(load(listText({makeFixture<nyFastenerTerm>("Beyond", 3),
                               makeFixture<nyFastenerTerm>("Negative", -1),
                               makeFixture<nyFastenerTerm>("Kept", 2)})));
    ASSERT_EQ(m_stage->fixtureCount(), 1);
    EXPECT_EQ(m_stage->fixture(0)->name, QStringLiteral("Kept"));
    EXPECT_EQ(m_stage->fixture(0)->index, 2);
    // The dropped fixtures take their hole records with them.
    EXPECT_EQ(m_stage->holeClearances().size(), 1);
    EXPECT_TRUE(log().isEmpty());
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

TEST_F(InstalledFixtures, AddsToTheStageAndKeepsWhatWasReadBeforeAFailure)
{
    // A fixture already installed stays, because a load adds to the stage rather than replacing
    // it.
    placeInHole(m_scene, makeFixture<nyRivetTerm>("Old", 0));
    QByteArray text = listText({makeFixture<nyFastenerTerm>("A", 1)});
    // The header promises two records but the second, a WASHER with only a name, does not read, so
    // the load fails after fastener A has been added.
    text.replace("numFixtures=1", "numFixtures=2");
    text += "type=WASHER\r\nname=W\r\n";
    EXPECT_FALSE(load(text));
    ASSERT_EQ(m_stage->fixtureCount(), 2);
    EXPECT_EQ(m_stage->fixture(0)->name, QStringLiteral("Old"));
    EXPECT_EQ(m_stage->fixture(1)->name, QStringLiteral("A"));
    EXPECT_EQ(m_scene.m_holes[1]->installedFixture, m_stage->fixture(1));
}

TEST_F(InstalledFixtures, RejectedFiles)
{
    const QByteArray fastener = listText({makeFixture<nyFastenerTerm>("A", 1)});
    // Each case is one kind of file the reader rejects: a header in the wrong case, no header, an
    // empty file, a HOLE record, a record cut before its diameter, and a count larger than the
    // records.
    QByteArray hole = fastener;
    hole.replace("type=FASTENER", "type=HOLE");
    QByteArray truncated = fastener.left(fastener.indexOf("diameter"));
    const struct
    {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"lower-case header", QByteArray(fastener).replace("numFixtures", "numfixtures")},
        {"no header", fastener.mid(fastener.indexOf("type"))},
        {"empty file", QByteArray()},
        {"hole record", hole},
        {"truncated record", truncated},
        {"count beyond the records",
         QByteArray(fastener).replace("numFixtures=1", "numFixtures=2")},
    };
    // All cases load into the same stage one after another, so whatever a failed load leaves
    // behind adds up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(load(c.text));
    }
    // Only the record of the last case was complete enough to stay.
    EXPECT_EQ(m_stage->fixtureCount(), 1);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

TEST_F(InstalledFixtures, HeaderCountAgainstAProjectWithoutHoles)
{
    qDeleteAll(m_scene.m_holes);
    m_scene.m_holes.clear();
    // With no holes a zero count loads, while two fastener records fail and add nothing.
    EXPECT_TRUE(load("numFixtures=0\r\n"));
    EXPECT_FALSE(
        load(listText({makeFixture<nyFastenerTerm>("A", 0), makeFixture<nyFastenerTerm>("B", 0)})));
    EXPECT_EQ(m_stage->fixtureCount(), 0);
}

TEST_F(InstalledFixtures, FilesThatCannotBeOpenedOrNoCurrentStage)
{
    const QString missing = m_dir.file("missing.dat");
    // currentFileName holds the path last tried, both after a failed open and after a failed
    // write.
    EXPECT_FALSE(m_scene.loadInstalledFixtures(missing));
    EXPECT_EQ(currentFileName, missing);
    const QString unwritable = m_dir.file("no/such/folder/fix.dat");
    EXPECT_FALSE(m_scene.saveInstalledFixtures(unwritable));
    EXPECT_EQ(currentFileName, unwritable);

    // Without a current stage nothing is installed: the list is written empty (a project whose
    // last stage was deleted is saved so), and nothing can be loaded into no stage.
    m_scene.m_currentStage = -1;
    ASSERT_TRUE(m_scene.saveInstalledFixtures(m_dir.file("fix.dat")));
    QFile written(m_dir.file("fix.dat"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("numFixtures=0\r\n"));
    EXPECT_FALSE(load("numFixtures=0\r\n"));
}

TEST(FixtureLibraryLoading, ProjectLibraryElseBuiltIn)
{
    // The resources are set up first so the built-in library path can be read.
    nyInitResources();
    nyTestDir dir;
    nyNetScene scene{nullptr};
    scene.m_sceneBox = nyBoundingBox{0, 0, 0, 100, 0, 0};
    scene.m_holes.append(makeHole("H0", {0, 1, 2}, 2.0f));
    const QString project = dir.file("plate.nyr");

    nyFixtureLibrary builtIn;
    ASSERT_TRUE(builtIn.load(nyFixtureLibrary::builtInPath));
    ASSERT_GT(builtIn.count(), 0);

    // No "fixlib.dat" in the project folder: the built-in library, which the user is told.
    const QString builtInUsed =
        "Cannot read " + dir.file("fixlib.dat") + ": the built-in fixture library is used";
    nyLogCapture log;
    EXPECT_FALSE(scene.m_pickingReady);
    // Loading the library also readies picking and builds glyphs: three cones for the hole's three
    // parts, and the scene's shared glyphs.
    ASSERT_TRUE(scene.loadFixtureLibrary(project));
    EXPECT_EQ(log.lines(), QStringList{builtInUsed});
    // The project library that could not be read is recorded with keepAside set.
    ASSERT_EQ(scene.m_unreadFiles.size(), 1);
    EXPECT_EQ(scene.m_unreadFiles[0].path, dir.file("fixlib.dat"));
    EXPECT_TRUE(scene.m_unreadFiles[0].keepAside);
    EXPECT_TRUE(scene.m_pickingReady);
    EXPECT_EQ(scene.m_fixtureLibrary.count(), builtIn.count());
    EXPECT_EQ(scene.m_holes[0]->glyphs.size(), 3);
    EXPECT_NE(scene.m_glyphs.m_glyphs[0], nullptr);

    // The project's own library.
    auto* own = new nyFastenerTerm;
    own->name = "OwnFastener";
    ASSERT_TRUE(dir.write("fixlib.dat", listText({own})));
    // A readable fixlib.dat takes the place of the built-in list; nothing new is logged or
    // recorded as unread.
    ASSERT_TRUE(scene.loadFixtureLibrary(project));
    ASSERT_EQ(scene.m_fixtureLibrary.count(), 1);
    EXPECT_EQ(scene.m_fixtureLibrary.entry(0)->name, QStringLiteral("OwnFastener"));

    EXPECT_EQ(log.lines(), QStringList{builtInUsed});
    EXPECT_EQ(scene.m_unreadFiles.size(), 1);

    // A damaged project library gives way to the built-in one; the user is told, and the next
    // save keeps the damaged file before it writes the library.
    ASSERT_TRUE(dir.write("fixlib.dat", "numFixtures=1\r\ntype=CLAMP\r\n"));
    ASSERT_TRUE(scene.loadFixtureLibrary(project));
    EXPECT_EQ(scene.m_fixtureLibrary.count(), builtIn.count());
    EXPECT_EQ(log.lines(), (QStringList{builtInUsed, builtInUsed}));
    // Each failed read adds its own unread-file entry, so the list grows to two.
    EXPECT_EQ(scene.m_unreadFiles.size(), 2);
}

// A project library saved with values that are not finite numbers loads whole: each such value
// reads as 0, and the opening names it with the library's file in a "Values not finite" box.
TEST(FixtureLibraryLoading, NonFiniteValuesReadAsZeroAndAreNamed)
{
    nyInitResources();
    nyTestDir dir;
    nyScriptedDialogs dialogs;
    nyNetScene scene{nullptr};
    scene.m_sceneBox = nyBoundingBox{0, 0, 0, 100, 0, 0};
    const QString project = dir.file("plate.nyr");

    auto* first = new nyFastenerTerm;
    first->name = "First";
    first->diameter = 4.0f;
    first->forceZ = 100.0f;
    auto* second = new nyFastenerTerm;
    second->name = "Second";
    second->diameter = 5.0f;
    QByteArray text = listText({first, second});
    // The first entry's diameter and force, as an earlier save could write them.
    text.replace("diameter=4\r\n", "diameter=nan\r\n");
    // 1e39 lies beyond the float range, so it counts as not finite.
    text.replace("force=0, 0, 100\r\n", "force=0, 0, 1e39\r\n");
    ASSERT_TRUE(text.contains("diameter=nan") && text.contains("1e39"));
    ASSERT_TRUE(dir.write("fixlib.dat", text));

    // A note left over from an earlier read is not this library's.
    noteNonFiniteRead("inf");
    // The box lists only the notes made during this load; the earlier "inf" note does not appear.
    ASSERT_TRUE(scene.loadFixtureLibrary(project));
    ASSERT_EQ(scene.m_fixtureLibrary.count(), 2);
    EXPECT_TRUE(scene.m_unreadFiles.isEmpty());
    const nyFixtureTerm* read = scene.m_fixtureLibrary.entry(0);
    EXPECT_EQ(read->name, QStringLiteral("First"));
    // Each value that is not finite reads as 0, while the rest of the entry and the next entry
    // read as saved.
    EXPECT_EQ(read->diameter, 0.0f);
    EXPECT_EQ(read->forceZ, 0.0f);
    EXPECT_EQ(scene.m_fixtureLibrary.entry(1)->name, QStringLiteral("Second"));
    EXPECT_EQ(scene.m_fixtureLibrary.entry(1)->diameter, 5.0f);

    const QString file = dir.file("fixlib.dat");
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(dialogs.m_shown[0].title, QStringLiteral("Values not finite"));
    // The box names the library's file for each value that is not finite, one line per value.
    EXPECT_EQ(dialogs.m_shown[0].text,
              "The project holds values that are not finite numbers:\n\n" + file +
                  ": a value \"1e39\" is not a finite number; it reads as 0\n" + file +
                  ": a value \"nan\" is not a finite number; it reads as 0");

    // A library with finite values only opens without a word.
    dialogs.m_shown.clear();
    auto* plain = new nyFastenerTerm;
    plain->name = "Plain";
    ASSERT_TRUE(dir.write("fixlib.dat", listText({plain})));
    ASSERT_TRUE(scene.loadFixtureLibrary(project));
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
}
