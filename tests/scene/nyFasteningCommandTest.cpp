#include "scene/nyFasteningCommand.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyNetScene.h"

#include <gtest/gtest.h>

namespace {

using Holes = QVector<qint32>;

// Parts "Skin", "Frame", "Skin" (indices 0 .. 2) and a library with the fastener "HL10".
class CommandParsing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_scene.m_project.partCount = 3;
        m_scene.m_project.partNames[0] = "Skin";
        m_scene.m_project.partNames[1] = "Frame";
        m_scene.m_project.partNames[2] = "Skin";
        m_scene.m_fixtureLibrary.addEntry(FIXTURE_FASTENER)->name = "HL10";
    }

    QString parse(const QByteArray& text)
    {
        return parseFasteningCommand(text, m_scene, m_command);
    }

    nyNetScene m_scene{nullptr};
    nyFasteningCommand m_command;
};

} // namespace

TEST(FasteningSequence, EverySeparatorKeepsFirstOccurrences)
{
    const QByteArray separators[] = {";", ",", " ", "\t", "\n", "\r\n", " ;\t, "};
    for (const QByteArray& sep : separators) {
        SCOPED_TRACE(sep.toPercentEncoding().constData());
        const QByteArray text = "3" + sep + "3" + sep + "5";
        EXPECT_EQ(nyNetScene::parseFasteningSequence(text), Holes({3, 5}));
    }
}

TEST(FasteningSequence, IgnoresOtherPiecesAndStopsAtZeroByte)
{
    EXPECT_EQ(nyNetScene::parseFasteningSequence("hole 7; 2x, -1; 12;7;0"), Holes({7, -1, 12, 0}));
    EXPECT_EQ(nyNetScene::parseFasteningSequence(QByteArray("4;5\0;6", 6)), Holes({4, 5}));
    EXPECT_EQ(nyNetScene::parseFasteningSequence("99999999999;1.5;;"), Holes());
    EXPECT_EQ(nyNetScene::parseFasteningSequence(""), Holes());
}

TEST_F(CommandParsing, TypicalInstallFile)
{
    ASSERT_EQ(parse("partName = Skin\r\nfixtName= HL10 \r\nH 1\r\n\r\nH2\r\n"), QString());
    EXPECT_EQ(m_command.part, 2); // the highest index of a repeated part name
    EXPECT_EQ(m_command.fixtureName, QStringLiteral("HL10"));
    EXPECT_FALSE(m_command.remove);
    EXPECT_EQ(m_command.holeNames, QStringList({"H1", "H2"}));
}

TEST_F(CommandParsing, ReamingAndKeywordCase)
{
    ASSERT_EQ(parse("PARTNAME=Frame\nFixName=Reaming all\nA\nB\tC\n"), QString());
    EXPECT_EQ(m_command.part, 1);
    EXPECT_TRUE(m_command.remove);
    EXPECT_TRUE(m_command.fixtureName.isEmpty());
    EXPECT_EQ(m_command.holeNames, QStringList({"A", "BC"}));
}

TEST_F(CommandParsing, WithoutFixtureKeywordHoleNamesStartAtFourthField)
{
    ASSERT_EQ(parse("partName=Frame\nH1\nH2\nH3\n"), QString());
    EXPECT_TRUE(m_command.fixtureName.isEmpty());
    EXPECT_FALSE(m_command.remove);
    EXPECT_EQ(m_command.holeNames, QStringList({"H2", "H3"}));
}

TEST_F(CommandParsing, ErrorTexts)
{
    const struct {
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
