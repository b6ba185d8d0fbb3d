/*
 * Tests how a fastening command is parsed from text and then run on a scene. Parsing turns the
 * text into a part index, a fixture name, a remove flag and a list of hole names, or returns an
 * error text. Running uses the current stage and returns how many holes it installed into or
 * reamed. Running command files goes through the files in order, shows a summary and an error box,
 * and refreshes the trees. The tests check the scene's state afterwards, along with the log, the
 * recorded dialogs and the service calls.
 */
#include "scene/nyFasteningCommand.h"
#include "nyHoleSceneBuilder.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace nyHoleSceneBuilder;

namespace {

// Parts "Skin", "Frame", "Skin" (indices 0 .. 2) and a library with the fastener "HL10".
class CommandParsing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Part 2 repeats the name of part 0, so the test can see which index the parser picks when
        // a part name appears twice.
        m_scene.m_project.partCount = 3;
        m_scene.m_project.partNames[0] = "Skin";
        m_scene.m_project.partNames[1] = "Frame";
        m_scene.m_project.partNames[2] = "Skin";
        // The library holds only "HL10", so the error cases "hl10" and "HL12" show that the
        // fixture lookup is exact and case sensitive.
        m_scene.m_fixtureLibrary.addEntry(FIXTURE_FASTENER)->name = "HL10";
    }

    QString parse(const QByteArray& text)
    {
        // Returns an empty string on success, or the error text; m_command holds what was parsed.
        return parseFasteningCommand(text, m_scene, m_command);
    }

    nyNetScene m_scene{nullptr};
    nyFasteningCommand m_command;
};

} // namespace

TEST_F(CommandParsing, TypicalInstallFile)
{
    // The blanks around and inside names are dropped ("H 1" becomes "H1"), and the empty line adds
    // no hole.
    ASSERT_EQ(parse("partName = Skin\r\nfixtName= HL10 \r\nH 1\r\n\r\nH2\r\n"), QString());
    EXPECT_EQ(m_command.part, 2); // the highest index of a repeated part name
    EXPECT_EQ(m_command.fixtureName, QStringLiteral("HL10"));
    EXPECT_FALSE(m_command.remove);
    EXPECT_EQ(m_command.holeNames, QStringList({"H1", "H2"}));
}

TEST_F(CommandParsing, ReamingAndKeywordCase)
{
    // The keywords match in any letter case; "Reaming all" sets remove and leaves the fixture name
    // empty; the tab in "B\tC" is dropped, giving "BC".
    ASSERT_EQ(parse("PARTNAME=Frame\nFixName=Reaming all\nA\nB\tC\n"), QString());
    EXPECT_EQ(m_command.part, 1);
    EXPECT_TRUE(m_command.remove);
    EXPECT_TRUE(m_command.fixtureName.isEmpty());
    EXPECT_EQ(m_command.holeNames, QStringList({"A", "BC"}));
}

TEST_F(CommandParsing, WithoutFixtureKeywordHoleNamesStartAtFourthField)
{
    // The third line "H1" takes the fixture item's place and has no key, so it gives an empty
    // fixture name and is not a hole.
    ASSERT_EQ(parse("partName=Frame\nH1\nH2\nH3\n"), QString());
    EXPECT_TRUE(m_command.fixtureName.isEmpty());
    EXPECT_FALSE(m_command.remove);
    EXPECT_EQ(m_command.holeNames, QStringList({"H2", "H3"}));
}

TEST_F(CommandParsing, ErrorTexts)
{
    // A text with no hole lines is a format error, as is an empty text; "part=" is not the part
    // key, and "skin" does not match "Skin".
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"partName=Skin\nfixtName=HL10\n", "Wrong file format"},
        {"", "Wrong file format"},
        {"part=Skin\nfixtName=HL10\nH1\n", "Wrong part name"},
        {"partName=skin\nfixtName=HL10\nH1\n", "Wrong part name"},
        {"partName=Rib\nfixtName=HL10\nH1\n", "Wrong part name"},
        {"partName=Skin\nfixtName=hl10\nH1\n", "Wrong fixture element name"},
        {"partName=Skin\nfixtName=HL12\nH1\n", "Wrong fixture element name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), QString::fromLatin1(c.error));
    }
}

namespace {

// Parts "Skin" (0) and "Frame" (1); holes A1, A2, A2 through both parts and A3 through the
// frame only, all of diameter 2, and B1 of diameter 1.5 through both; a current stage; the
// library fasteners HL10 (diameter 2) and HL12 (2.5) and the rivet R8 (1).
class FasteningCommand : public nyStageSceneTest
{
protected:
    // The holes are added before the base SetUp runs, in this index order: A1 0, A2 1, A2 2, A3 3,
    // B1 4.
    void SetUp() override
    {
        m_scene.m_project.partCount = 2;
        m_scene.m_project.partNames[0] = "Skin";
        m_scene.m_project.partNames[1] = "Frame";
        // Two holes share the name A2, so one name in a command can reach several holes.
        m_scene.m_holes << makeHole("A1", {0, 1}, 2.0f) << makeHole("A2", {0, 1}, 2.0f)
                        << makeHole("A2", {0, 1}, 2.0f) << makeHole("A3", {1}, 2.0f)
                        << makeHole("B1", {0, 1}, 1.5f);
        addEntry(FIXTURE_FASTENER, "HL10", 2.0f);
        addEntry(FIXTURE_FASTENER, "HL12", 2.5f);
        addEntry(FIXTURE_RIVET, "R8", 1.0f);
        nyStageSceneTest::SetUp();
    }

    // A fixture whose diameter is greater than the hole's is refused; HL10 (2) fits A1, but not B1
    // (1.5).
    void addEntry(int type, const QString& name, float diameter)
    {
        nyFixtureTerm* entry = m_scene.m_fixtureLibrary.addEntry(type);
        entry->name = name;
        entry->diameter = diameter;
    }
    // By default the command installs on part 0 (Skin); m_warnings is set by the call.
    int run(const QStringList& holes, const QString& fixture, bool remove = false, int part = 0)
    {
        return executeFasteningCommand(&m_scene, part, holes, fixture, remove, m_warnings);
    }
    QString installedName(int hole) const
    {
        const nyFixtureTerm* f = m_scene.m_holes[hole]->installedFixture;
        return f ? f->name : QString();
    }

    // It starts true so a test can see a clean call set it to false.
    bool m_warnings = true;
};

} // namespace

TEST_F(FasteningCommand, InstallsIntoEveryHoleOfThePartWithTheName)
{
    // A2 matches holes 1 and 2 and A1 matches hole 0, so the stage gets three fixtures in the
    // order of the names given: holes 1, 2, 0.
    EXPECT_EQ(run({"A2", "A1"}, "HL10"), 3); // as wide as the holes: fits
    EXPECT_FALSE(m_warnings);
    EXPECT_TRUE(log().isEmpty());
    ASSERT_EQ(m_stage->fixtureCount(), 3);
    const int holeOrder[] = {1, 2, 0};
    for (int i = 0; i < 3; ++i) {
        const auto* f = static_cast<const nyFixtureTerm*>(m_stage->fixture(i));
        EXPECT_EQ(f->name, QStringLiteral("HL10"));
        EXPECT_EQ(f->holeIndex, holeOrder[i]);
        EXPECT_EQ(m_scene.m_holes[holeOrder[i]]->installedFixture, f);
    }
}

TEST_F(FasteningCommand, HolesNotFoundOnThePart)
{
    // A3 does not pierce the skin; names differ in letter case.
    EXPECT_EQ(run({"A3", "a1"}, "HL10"), 0);
    EXPECT_TRUE(m_warnings);
    EXPECT_EQ(log(), QStringList({"Cannot find a hole with name A3 for the part Skin",
                                  "Cannot find a hole with name a1 for the part Skin"}));
    // On part 1 (Frame) the same name A3 is found, so one fastener is installed and no warning is
    // raised.
    EXPECT_EQ(run({"A3"}, "HL10", false, 1), 1);
    EXPECT_FALSE(m_warnings);
}

TEST_F(FasteningCommand, ReplacingAnInstalledFixture)
{
    // Rivets are placed in hole 0 (A1) and hole 4 (B1, diameter 1.5); HL10 replaces the first but
    // is too wide for the second.
    placeInHole(m_scene, makeFixture<nyRivetTerm>("Old", 0));
    placeInHole(m_scene, makeFixture<nyRivetTerm>("Narrow", 4));
    EXPECT_EQ(run({"A1", "B1"}, "HL10"), 1);
    EXPECT_TRUE(m_warnings);
    EXPECT_EQ(log(), QStringList({
                         "Some fixture is already installed in the hole A1. This fixture is "
                         "replaced by new one.",
                         "Some fixture is already installed in the hole B1. This fixture is "
                         "replaced by new one.",
                         "Cannot install fixture because its diameter is larger than the "
                         "diameter of the hole B1",
                     }));
    EXPECT_EQ(installedName(0), QStringLiteral("HL10"));
    // The fastener is wider than B1: its rivet is gone and nothing took its place.
    EXPECT_EQ(m_scene.m_holes[4]->installedFixture, nullptr);
    // Only the HL10 in A1 is left on the stage, because B1 lost its rivet and got nothing.
    ASSERT_EQ(m_stage->fixtureCount(), 1);
}

TEST_F(FasteningCommand, Reaming)
{
    // The fastener sits in hole 2, the second A2; hole 1 stays empty.
    placeInHole(m_scene, makeFixture<nyFastenerTerm>("F", 2));
    EXPECT_EQ(run({"A1"}, QString(), true), 0);
    EXPECT_TRUE(m_warnings);
    EXPECT_EQ(log(), QStringList({"The hole A1 is already empty."}));

    // Hole 1 logs a warning and hole 2 is reamed, so the count is 1 and the log grows to two
    // lines.
    EXPECT_EQ(run({"A2"}, QString(), true), 1); // hole 1 is empty, hole 2 is reamed
    EXPECT_TRUE(m_warnings);
    EXPECT_EQ(log().size(), 2);
    EXPECT_EQ(log().last(), QStringLiteral("The hole A2 is already empty."));
    EXPECT_EQ(m_stage->fixtureCount(), 0);
    EXPECT_EQ(m_scene.m_holes[2]->installedFixture, nullptr);
}

TEST_F(FasteningCommand, NothingWithoutFixtureOrStage)
{
    // Neither an unknown fixture nor an empty name installs anything, and neither raises a
    // warning; then there is no current stage, and last there is no scene at all.
    EXPECT_EQ(run({"A1"}, "Unknown"), 0);
    EXPECT_EQ(run({"A1"}, QString()), 0);
    EXPECT_FALSE(m_warnings);
    m_scene.m_currentStage = -1;
    EXPECT_EQ(run({"A1"}, "HL10"), 0);
    EXPECT_EQ(executeFasteningCommand(nullptr, 0, {"A1"}, "HL10", false, m_warnings), 0);
    EXPECT_TRUE(log().isEmpty());
    EXPECT_EQ(m_stage->fixtureCount(), 0);
}

TEST_F(FasteningCommand, CommandFilesRunUntilTheFirstError)
{
    // A1 installs and A9 matches no hole, which leaves a warning; bad.dat names a part that does
    // not exist; later.dat would fill A2.
    m_dir.write("install.dat", "partName=Skin\r\nfixtName=HL10\r\nA1\r\nA9\r\n");
    m_dir.write("bad.dat", "partName=Wing\r\nfixtName=HL10\r\nA2\r\n");
    m_dir.write("later.dat", "partName=Skin\r\nfixtName=HL10\r\nA2\r\n");
    // A file that cannot be opened ends the run silently, before the files after it.
    EXPECT_EQ(runFasteningCommandFiles(&m_scene, {m_dir.file("missing.dat"),
                                                  m_dir.file("install.dat")}),
              0);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
    EXPECT_EQ(m_stage->fixtureCount(), 0);

    const QStringList files = {m_dir.file("install.dat"), m_dir.file("bad.dat"),
                               m_dir.file("later.dat")};
    // The count is the one from install.dat; the run stops at bad.dat's error, so later.dat is
    // never read.
    EXPECT_EQ(runFasteningCommandFiles(&m_scene, files), 1);

    // The summary comes before the error box, and it points to the log because of A9's warning.
    ASSERT_EQ(m_dialogs.m_shown.size(), 2);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, QStringLiteral("information"));
    EXPECT_EQ(m_dialogs.m_shown[0].title, QStringLiteral("Run fastening command"));
    EXPECT_EQ(
        m_dialogs.m_shown[0].text,
        QStringLiteral("1 fixture elements are installed\r\nCheck some warnings in log file"));
    EXPECT_EQ(m_dialogs.m_shown[1].kind, QStringLiteral("warning"));
    EXPECT_EQ(m_dialogs.m_shown[1].title, QStringLiteral("Error"));
    EXPECT_EQ(m_dialogs.m_shown[1].text, QStringLiteral("Wrong part name"));
    EXPECT_EQ(installedName(0), QStringLiteral("HL10"));
    EXPECT_EQ(m_scene.m_holes[1]->installedFixture, nullptr); // the file after the error
    // The trees are refilled once for the whole run, and the calculation state is set to 1.
    EXPECT_EQ(m_services.callsStartingWith("tree"),
              QStringList({"tree fillStageTree", "tree fillFastenerTree"}));
    EXPECT_EQ(m_services.m_lastCalcState, 1);
}

TEST_F(FasteningCommand, CommandFileReamingAndRemovalWithoutInstall)
{
    // Both A2 holes (1 and 2) pierce the frame, so reaming A2 on Frame removes two fasteners.
    placeInHole(m_scene, makeFixture<nyFastenerTerm>("F", 1));
    placeInHole(m_scene, makeFixture<nyFastenerTerm>("G", 2));
    m_dir.write("ream.dat", "partName = Frame\nfixtName = reaming\nA2\n");
    EXPECT_EQ(runFasteningCommandFiles(&m_scene, {m_dir.file("ream.dat")}), 2);
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].text, QStringLiteral("2 fixture elements are reamed"));

    // A fixture too wide for its hole removes the old one and installs nothing: no box, but
    // the stage changed and the trees follow.
    placeInHole(m_scene, makeFixture<nyRivetTerm>("R", 0));
    m_services.m_calls.clear();
    // HL12 (2.5) is wider than A1 (2), so the rivet R is removed and nothing replaces it.
    m_dir.write("wide.dat", "partName=Skin\nfixtName=HL12\nA1\n");
    EXPECT_EQ(runFasteningCommandFiles(&m_scene, {m_dir.file("wide.dat")}), 0);
    // The count stays at the earlier one box: a run that installs nothing shows no summary.
    EXPECT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_stage->fixtureCount(), 0);
    EXPECT_EQ(m_services.callsStartingWith("tree").size(), 2);
}

TEST_F(FasteningCommand, CommandWithoutFixtureKeyChangesNothing)
{
    // The third item holds no key: an empty fixture name, which the library does not hold.
    m_dir.write("nokey.dat", "partName=Skin\nA1\nA2\nA3\n");
    // Cleared first, so the check below shows that a run which changed nothing does not ask for a
    // new computation.
    m_scene.m_needsComputation = false;
    EXPECT_EQ(runFasteningCommandFiles(&m_scene, {m_dir.file("nokey.dat")}), 0);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
    EXPECT_EQ(m_stage->fixtureCount(), 0);
    EXPECT_TRUE(m_services.callsStartingWith("tree").isEmpty());
    EXPECT_FALSE(m_scene.m_needsComputation);
}

TEST_F(FasteningCommand, LoadFasteningsChoosesTheReaderByTheWholePath)
{
    // ".slv" in a folder name makes a fixture list a fastening sequence: the sequence reader
    // asks for the default fasteners first.
    QDir().mkpath(m_dir.file("run.slv"));
    // A list whose content is just "0" is enough to reach the sequence reader and its
    // default-fastener dialog.
    m_dir.write("run.slv/list.dat", "0\r\n");
    loadFasteningsFile(&m_scene, m_dir.file("run.slv/list.dat"));
    ASSERT_FALSE(m_dialogs.m_shown.isEmpty());
    EXPECT_EQ(m_dialogs.m_shown[0].kind, QStringLiteral("defaultFasteners"));
    EXPECT_EQ(m_services.callsStartingWith("tree"),
              QStringList({"tree fillStageTree", "tree fillFastenerTree"}));
    EXPECT_EQ(m_services.m_lastCalcState, 1);

    // Any other name is an installed-fixture list (".SLV" does not count).
    m_dialogs.m_shown.clear();
    // Only a lowercase ".slv" counts, so this file is read as an installed-fixture list.
    m_dir.write("list.SLV", "");
    loadFasteningsFile(&m_scene, m_dir.file("list.SLV"));
    for (const auto& shown : m_dialogs.m_shown)
        EXPECT_NE(shown.kind, QStringLiteral("defaultFasteners"));
}
