#include "core/nyTextFile.h"
#include "nyTestDir.h"

#include <gtest/gtest.h>

TEST(TextFile, ReplaceAndAppend)
{
    nyTestDir dir;
    const QString name = dir.file("dump.txt");
    // Appending to a missing file creates it.
    EXPECT_TRUE(writeTextFile("a\r\n", name, false));
    EXPECT_TRUE(writeTextFile(QString::fromUtf8("b\u00e9\u20ac\r\n"), name, false));
    EXPECT_EQ(dir.read("dump.txt"), QByteArray("a\r\nb\xe9?\r\n"));
    // Replacing empties the file first; the text's line ends are written as they are.
    EXPECT_TRUE(writeTextFile("c\nd", name, true));
    EXPECT_EQ(dir.read("dump.txt"), QByteArray("c\nd"));
    EXPECT_TRUE(writeTextFile("", name, true));
    EXPECT_EQ(dir.read("dump.txt"), QByteArray());
}

TEST(TextFile, UnopenableFileWritesNothing)
{
    nyTestDir dir;
    EXPECT_FALSE(writeTextFile("x", dir.file("missing/f.txt"), true));
    EXPECT_FALSE(writeTextFile("x", dir.file("missing/f.txt"), false));
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing")));
}

TEST(TextFile, HistogramBlock)
{
    nyTestDir dir;
    appendHistogramText({1, 2, 1}, "abc", dir.file("h.txt"), "0");
    const QByteArray expected = " abc" + QByteArray(13, ' ') + " N = 4" + QByteArray(6, ' ') +
                                "\r\n" + QByteArray(10, ' ') + "    25.00    75.00    100.00\r\n";
    EXPECT_EQ(dir.read("h.txt"), expected);

    // A second block is appended after the first; a gMax text longer than 3 characters is
    // written and a label of 16 or more characters gets no padding.
    appendHistogramText({3, 1}, "twenty_characters_xx", dir.file("h.txt"), "0.125");
    const QByteArray second = " twenty_characters_xx N = 4" + QByteArray(6, ' ') +
                              " \t gMax=0.125\r\n" + QByteArray(10, ' ') +
                              "    75.00    100.00\r\n";
    EXPECT_EQ(dir.read("h.txt"), expected + second);
}

TEST(TextFile, HistogramTextCases)
{
    // All counts 0: every percentage is 0/0.
    EXPECT_EQ(histogramText({0, 0}, "z", "0.5"), " z" + QString(15, ' ') + " N = 0" +
                                                     QString(6, ' ') + "\r\n" + QString(10, ' ') +
                                                     "    nan    nan\r\n");
    // gMax text of exactly 3 characters is left out; no counts gives an empty value line.
    EXPECT_EQ(histogramText({}, "sixteen_chars_xx", "1.5"),
              " sixteen_chars_xx N = 0" + QString(6, ' ') + "\r\n" + QString(10, ' ') + "\r\n");
    // Running percentages, rounded to two decimals.
    EXPECT_EQ(histogramText({1, 1, 1}, "", "").section("\r\n", 1, 1),
              QString(10, ' ') + "    33.33    66.67    100.00");

    // " N = " and the total share the column of 12: a 7-digit total fills it exactly.
    EXPECT_TRUE(histogramText({1000000, 234567}, "c", "")
                    .startsWith(" c" + QString(15, ' ') + " N = 1234567\r\n"));
    EXPECT_TRUE(
        histogramText({123456}, "c", "").startsWith(" c" + QString(15, ' ') + " N = 123456 \r\n"));
    // A total wider than its column of 12 is written whole (and does not overflow).
    const QString wide = histogramText(QVector<int>(600, 2000000000), "w", "");
    EXPECT_TRUE(wide.startsWith(" w" + QString(15, ' ') + " N = 1200000000000\r\n"))
        << qPrintable(wide.left(60));
}
