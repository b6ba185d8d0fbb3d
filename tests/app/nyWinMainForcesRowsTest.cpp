// The row rules and the reading of the force files shared by the window's force actions.

#include "app/nyWinMainForcesRows.h"

#include "nyScriptedDialogs.h"
#include "nyTestDir.h"

#include <gtest/gtest.h>

namespace {

QStringList fields(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

TEST(ForceRows, BothForcesRowRules)
{
    struct Case
    {
        const char* row;
        int line;
        nyForceRow expected;
        int hole;
        float mean;
        float maximum;
    };
    const Case cases[] = {
        // Hole, ignored middle fields, mean, maximum.
        {"12 0.5 1.5 3.0 41.5 65.0", 3, nyForceRow::Used, 12, 41.5f, 65.0f},
        {"4 -2.5 7", 1, nyForceRow::Used, 4, -2.5f, 7.0f},
        // The header of a result table.
        {"HoleId,  X,  Y,  Z,  MeanForce,  MaxForce:", 0, nyForceRow::Skipped, 0, 0, 0},
        // A hole index with a force that is not a number.
        {"5 1 2 3 x 4", 2, nyForceRow::Skipped, 0, 0, 0},
        {"5 1 2 3 4 y", 2, nyForceRow::Skipped, 0, 0, 0},
        // A hole index that is not an integer, with a mean that is a number.
        {"5.5 1 2 3 4 5", 2, nyForceRow::Skipped, 0, 0, 0},
        // Neither hole nor mean, but a number last: passed over after line 0 too.
        {"a b c 9", 4, nyForceRow::Skipped, 0, 0, 0},
        // Neither hole, mean nor maximum after line 0: the read fails.
        {"a b c d", 4, nyForceRow::Wrong, 0, 0, 0},
        {"a b c d", 0, nyForceRow::Skipped, 0, 0, 0},
        // A row without fields and a one-field row have no mean.
        {"", 2, nyForceRow::Wrong, 0, 0, 0},
        {"7", 2, nyForceRow::Skipped, 0, 0, 0},
        // Non-finite numbers are no numbers.
        {"3 inf nan", 2, nyForceRow::Skipped, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int hole = 0;
        float mean = 0.0f, maximum = 0.0f;
        EXPECT_EQ(readBothForcesRow(fields(c.row), c.line, hole, mean, maximum), c.expected)
            << c.row;
        if (c.expected == nyForceRow::Used) {
            EXPECT_EQ(hole, c.hole) << c.row;
            EXPECT_EQ(mean, c.mean) << c.row;
            EXPECT_EQ(maximum, c.maximum) << c.row;
        }
    }
}

TEST(ForceRows, OneForceRowRules)
{
    struct Case
    {
        const char* row;
        int line;
        bool maxWanted;
        nyForceRow expected;
        float force;
    };
    const Case cases[] = {
        {"12 0.5 41.5 65.0", 1, false, nyForceRow::Used, 41.5f},
        {"12 0.5 41.5 65.0", 1, true, nyForceRow::Used, 65.0f},
        // Only the wanted force has to be a number.
        {"12 0.5 41.5 x", 1, false, nyForceRow::Used, 41.5f},
        {"12 0.5 41.5 x", 1, true, nyForceRow::Skipped, 0},
        // Exactly one of hole and force a number: skipped.
        {"a 0.5 41.5 65", 1, true, nyForceRow::Skipped, 0},
        // Neither: a header on line 0, a fault after it (even with a number elsewhere).
        {"a b 3 c", 0, true, nyForceRow::Skipped, 0},
        {"a b 3 c", 1, true, nyForceRow::Wrong, 0},
        {"a b c 3", 1, false, nyForceRow::Wrong, 0},
    };
    for (const Case& c : cases) {
        int hole = -1;
        float force = 0.0f;
        EXPECT_EQ(readOneForceRow(fields(c.row), c.line, c.maxWanted, hole, force), c.expected)
            << c.row << " max " << c.maxWanted;
        if (c.expected == nyForceRow::Used) {
            EXPECT_EQ(hole, 12);
            EXPECT_EQ(force, c.force) << c.row;
        }
    }
}

TEST(ForceRows, ForceRowsStopAtTheFirstWrongLineWithItsNumber)
{
    const QVector<QStringList> lines = {fields("Hole Mean Max"), fields("7 10 20"),
                                        fields("7 30 40"),       fields("x 1 5"),
                                        fields("bad row here"),  fields("8 1 2")};
    {
        nyScriptedDialogs dialogs;
        QVector<int> holes;
        QVector<float> forces;
        EXPECT_TRUE(readForceRows(nullptr, lines.mid(0, 4), true, holes, forces));
        EXPECT_EQ(holes, (QVector<int>{7, 7}));
        EXPECT_EQ(forces, (QVector<float>{20.0f, 40.0f}));
        EXPECT_TRUE(dialogs.m_shown.isEmpty());
    }
    {
        nyScriptedDialogs dialogs;
        QVector<int> holes;
        QVector<float> forces;
        EXPECT_FALSE(readForceRows(nullptr, lines, false, holes, forces));
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].kind, "warning");
        EXPECT_EQ(dialogs.m_shown[0].title, "Error");
        EXPECT_EQ(dialogs.m_shown[0].text, "Wrong format in line 4");
    }
}

TEST(ForceRows, WholeForcesRoundHalvesAwayFromZero)
{
    const std::pair<double, float> cases[] = {{41.5, 42.0f},   {-2.5, -3.0f}, {99.5, 100.0f},
                                              {-0.5, -1.0f},   {12.4, 12.0f}, {12.5, 13.0f},
                                              {-12.4, -12.0f}, {0.49, 0.0f},  {7.0, 7.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(wholeForce(c.first), c.second) << c.first;
}

TEST(ForceRows, OneLineGivesHoleOrderedEntriesOrNothing)
{
    QVector<int> holes;
    QVector<float> forces;
    EXPECT_TRUE(readForceLine(fields("100 200"), holes, forces));
    EXPECT_EQ(holes, (QVector<int>{0, 1}));
    EXPECT_EQ(forces, (QVector<float>{100.0f, 200.0f}));

    holes.clear();
    forces.clear();
    EXPECT_FALSE(readForceLine(fields("100 200 many"), holes, forces));
    EXPECT_TRUE(holes.isEmpty());
    EXPECT_TRUE(forces.isEmpty());
}

TEST(ForceRows, FileLinesSplitAtAnyLineEndAndAtTabsAndBlanksUpToAZeroByte)
{
    nyTestDir dir;
    const QString path = dir.file("forces.txt");
    QByteArray bytes("1\t 2  3\r\n\r\n   \n4\r5 6\n7 8");
    bytes.append('\0');
    bytes.append(" 9 9\n");
    ASSERT_TRUE(dir.write("forces.txt", bytes));
    QVector<QStringList> lines;
    ASSERT_TRUE(readForceFileFields(path, lines));
    // The line of blanks is a line without fields; the text ends at the zero byte.
    EXPECT_EQ(lines, (QVector<QStringList>{{"1", "2", "3"}, {}, {"4"}, {"5", "6"}, {"7", "8"}}));

    EXPECT_FALSE(readForceFileFields(dir.file("missing.txt"), lines));
}
