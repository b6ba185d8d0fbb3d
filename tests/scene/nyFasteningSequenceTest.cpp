/*
 * Tests how a fastening-sequence text becomes a list of hole indices, and how loading such a file
 * installs fasteners on the current stage. parseFasteningSequence is checked on its own: it splits
 * the text on separators, keeps each hole number once in first-seen order, and drops pieces that
 * do not read as a 32-bit integer. The fixture writes the text to seq.slv in a temporary directory
 * and calls loadFasteningSequence. The tests then inspect the current stage's terms, the holes'
 * installed fixtures, the log and the dialogs recorded by the scripted dialog service. Covered
 * cases are replacing fixtures already in holes, stopping at a hole whose default fastener is not
 * in the library, asking for default fasteners when the link has none, and failing without a file
 * or stage.
 */
#include "nyHoleSceneBuilder.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"

#include <gtest/gtest.h>

using namespace nyHoleSceneBuilder;

using Holes = QVector<qint32>;

TEST(FasteningSequence, EverySeparatorKeepsFirstOccurrences)
{
    // The last entry mixes several separators in one run, so consecutive separators must not
    // produce extra entries.
    const QByteArray separators[] = {";", ",", " ", "\t", "\n", "\r\n", " ;\t, "};
    for (const QByteArray& sep : separators) {
        // Percent-encoding makes whitespace separators readable in a failure message.
        SCOPED_TRACE(sep.toPercentEncoding().constData());
        // With any separator the text holds 3, 3, 5; the repeated 3 is dropped, giving {3, 5}.
        const QByteArray text = "3" + sep + "3" + sep + "5";
        EXPECT_EQ(nyNetScene::parseFasteningSequence(text), Holes({3, 5}));
    }
}

TEST(FasteningSequence, IgnoresOtherPiecesAndStopsAtZeroByte)
{
    // "hole" and "2x" are not integers and are skipped, -1 and 0 are kept, and the second 7 is a
    // duplicate.
    EXPECT_EQ(nyNetScene::parseFasteningSequence("hole 7; 2x, -1; 12;7;0"), Holes({7, -1, 12, 0}));
    // The explicit length keeps the embedded zero byte in the array; parsing ends there, so 6 is
    // never read.
    EXPECT_EQ(nyNetScene::parseFasteningSequence(QByteArray("4;5\0;6", 6)), Holes({4, 5}));
    // 99999999999 does not fit qint32, 1.5 is not an integer, and the empty pieces between the
    // trailing semicolons add nothing, so the result is empty.
    EXPECT_EQ(nyNetScene::parseFasteningSequence("99999999999;1.5;;"), Holes());
    EXPECT_EQ(nyNetScene::parseFasteningSequence(""), Holes());
}

namespace {

// Holes H0 .. H5 of diameter 2, all in one link whose default fastener is HL10 (a library
// fastener), a rivet R8 in the library, a current stage.
class FasteningSequenceLoad : public nyStageSceneTest
{
protected:
    // Each hole is 2 in diameter with default fastener HL10 and is added to the single link. The
    // library gets a rivet R8 and a fastener HL10 with forceN 7. The base SetUp runs after the
    // scene is filled.
    void SetUp() override
    {
        nyFastenerHoleLink link;
        link.size = 2.0f;
        link.fastenerName = "HL10";
        for (int i = 0; i < 6; ++i) {
            nyHoleTerm* hole = makeHole(QString("H%1").arg(i), {0, 1}, 2.0f);
            hole->defaultFastenerName = "HL10";
            m_scene.m_holes.append(hole);
            link.holes.append(i);
        }
        m_scene.m_fastenerHoleLinks.append(link);
        m_scene.m_linkVisible.append(true);
        m_scene.m_fixtureLibrary.addEntry(FIXTURE_RIVET)->name = "R8";
        nyFixtureTerm* fastener = m_scene.m_fixtureLibrary.addEntry(FIXTURE_FASTENER);
        fastener->name = "HL10";
        fastener->forceN = 7.0f;
        nyStageSceneTest::SetUp();
    }

    // Writes the text as seq.slv and returns loadFasteningSequence's result for that file.
    bool load(const QByteArray& text)
    {
        m_dir.write("seq.slv", text);
        return m_scene.loadFasteningSequence(m_dir.file("seq.slv"));
    }
    // Returns the hole indices of the current stage's terms in stage order; each term is read as a
    // fixture term for its holeIndex.
    QVector<int> installedHoles() const
    {
        QVector<int> holes;
        for (const nyThroughConnectionTerm* t : m_stage->terms())
            holes.append(static_cast<const nyFixtureTerm*>(t)->holeIndex);
        return holes;
    }
};

} // namespace

TEST_F(FasteningSequenceLoad, InstallsDefaultFastenersInListOrder)
{
    // After duplicates go, the text parses as 5, 3, 6. Valid holes are 0 to 5, so 6 is skipped and
    // only 5 and then 3 are installed.
    ASSERT_TRUE(load("5;3,5\t6\r\n3")); // 6 is the hole count: skipped
    EXPECT_EQ(installedHoles(), QVector<int>({5, 3}));
    for (const nyThroughConnectionTerm* t : m_stage->terms()) {
        EXPECT_EQ(t->type, FIXTURE_FASTENER);
        EXPECT_EQ(t->name, QStringLiteral("HL10"));
        EXPECT_EQ(static_cast<const nyFixtureTerm*>(t)->forceN, 7.0f);
    }
    // Hole 3 was installed second, so it points at stage fixture 1.
    EXPECT_EQ(m_scene.m_holes[3]->installedFixture, m_stage->fixture(1));
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(FasteningSequenceLoad, ReplacesARivetAndWarnsOnce)
{
    placeInHole(m_scene, makeFixture<nyRivetTerm>("R", 3));
    placeInHole(m_scene, makeFixture<nyRivetTerm>("S", 4));
    // Both holes already carry a rivet. Each replacement writes its own log line, but the warning
    // dialog appears only once for the whole load.
    ASSERT_TRUE(load("3 4"));
    EXPECT_EQ(installedHoles(), QVector<int>({3, 4}));
    EXPECT_EQ(m_stage->fixture(0)->type, FIXTURE_FASTENER);
    EXPECT_EQ(log(), QStringList({"Hole #3 already had FFE. It is replaced by slv file data.",
                                  "Hole #4 already had FFE. It is replaced by slv file data."}));
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(m_dialogs.m_shown[0].text,
              QStringLiteral("Some FFE were replaced. See log file for details."));
}

TEST_F(FasteningSequenceLoad, StopsAtAHoleWithoutLibraryFastener)
{
    // HL99 is not in the library, so hole 4 cannot get its default fastener.
    m_scene.m_holes[4]->defaultFastenerName = "HL99";
    placeInHole(m_scene, makeFixture<nyRivetTerm>("R", 4));
    // For the sequence 1, 4, 2, hole 1 is installed and the rivet in hole 4 is removed, leaving
    // that hole empty. Loading then stops with false, one log line and no dialog.
    EXPECT_FALSE(load("1 4 2"));
    EXPECT_EQ(installedHoles(), QVector<int>({1})); // hole 4 emptied, hole 2 never reached
    EXPECT_EQ(m_scene.m_holes[4]->installedFixture, nullptr);
    EXPECT_EQ(log().size(), 1);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

TEST_F(FasteningSequenceLoad, AsksForDefaultFastenersFirst)
{
    // With the link's fastener name empty, loading first opens the default-fasteners dialog.
    m_scene.m_fastenerHoleLinks[0].fastenerName.clear();
    // Closed without assigning, then OK without assigning.
    for (int answer : {1, 0}) {
        m_dialogs.m_shown.clear();
        // As the comment above pairs them, answer 1 closes the dialog and answer 0 confirms it
        // with OK.
        m_dialogs.answer(answer);
        EXPECT_FALSE(load("0"));
        // Either way nothing was assigned, so a warning follows the dialog and nothing loads.
        ASSERT_EQ(m_dialogs.m_shown.size(), 2);
        EXPECT_EQ(m_dialogs.m_shown[0].kind, QStringLiteral("defaultFasteners"));
        EXPECT_EQ(m_dialogs.m_shown[1].kind, QStringLiteral("warning"));
        EXPECT_EQ(m_dialogs.m_shown[1].text, QStringLiteral("Please, assign default fastners"));
    }
    // Assigned, but the dialog was not closed with OK.
    m_dialogs.m_onDefaultFasteners = [this] {
        m_scene.m_fastenerHoleLinks[0].fastenerName = "R8";
        for (nyHoleTerm* hole : m_scene.m_holes)
            hole->defaultFastenerName = "R8";
    };
    // The callback assigns R8 to the link and to every hole, yet answer 1 closes the dialog
    // without OK. The load is refused and the stage stays empty.
    m_dialogs.answer(1);
    EXPECT_FALSE(load("0"));
    EXPECT_EQ(m_stage->fixtureCount(), 0);

    // The previous run's callback left R8 on the link; clearing it makes the next load show the
    // dialog again.
    m_scene.m_fastenerHoleLinks[0].fastenerName.clear();
    m_dialogs.m_shown.clear();
    m_dialogs.answer(0);
    // This time the dialog is confirmed with OK after the callback assigned R8. Only the dialog is
    // shown, no warning follows, and hole 0 gets the library rivet R8.
    ASSERT_TRUE(load("0"));
    EXPECT_EQ(m_dialogs.m_shown.size(), 1);
    ASSERT_EQ(m_stage->fixtureCount(), 1);
    EXPECT_EQ(m_stage->fixture(0)->type, FIXTURE_RIVET);
}

TEST_F(FasteningSequenceLoad, FailsSilentlyWithoutFileOrStage)
{
    // A file that does not exist fails before any dialog is shown.
    EXPECT_FALSE(m_scene.loadFasteningSequence(m_dir.file("missing.slv")));
    // With no current stage, even a valid file is refused.
    m_scene.m_currentStage = -1;
    EXPECT_FALSE(load("1"));
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
    EXPECT_EQ(m_stage->fixtureCount(), 0);
}
