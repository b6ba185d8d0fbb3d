#include "core/nyTextFile.h"
#include "core/nyAppLog.h"
#include "core/nyErrorTexts.h"
#include "nyChildProcess.h"
#include "nyLogCapture.h"
#include "nyTestDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <functional>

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

// An append that does not fit on the disk fails, also when its bytes had only reached the
// buffer before the close; with room enough the same append succeeds.
TEST(TextFile, AppendOnAFullDiskFails)
{
    nyTestDir dir;
    const QString name = dir.file("log.txt");
    const QString logBefore = nyAppLog::fileName();
    struct Case
    {
        const char* name;
        std::function<bool()> append;
    };
    const Case cases[] = {
        {"text file", [&] { return writeTextFile("0123456789\r\n", name, false); }},
        {"bytes", [&] { return appendFileBytes(name, "0123456789\r\n"); }},
        {"application log",
         [&] {
             nyAppLog::setFileName(name);
             return nyAppLog::appendLine("0123456789");
         }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeTextFile("head\r\n", name, true));
        // Room for 4 of the 12 bytes.
        EXPECT_EQ(runWithFileSizeLimit(10, [&] { return int(c.append()); }), 0) << c.name;
        EXPECT_EQ(runWithFileSizeLimit(1 << 20, [&] { return int(c.append()); }), 1) << c.name;
        EXPECT_TRUE(dir.read("log.txt").endsWith("0123456789\r\n")) << c.name;
    }
    nyAppLog::setFileName(logBefore);
}

// Only regular files are read: a folder or a pipe cannot be opened as a text file.
TEST(TextFile, ReadsOnlyRegularFiles)
{
    nyTestDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QByteArray fifo = QFile::encodeName(dir.file("pipe"));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    for (const char* name : {"folder", "pipe"}) {
        QByteArray bytes;
        EXPECT_EQ(readTextFileBytes(dir.file(name), bytes), nyTextRead::CannotOpen) << name;
    }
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

TEST(TextFile, LinesEndAtCrLfAndCrLfAlike)
{
    const QStringList expected{"a b", " c", "d"};
    for (const char* text :
         {"a b\r\n c\r\nd", "a b\n c\nd\n", "a b\r c\rd\r", "\r\na b\r\r\n c\n\nd"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(splitTextLines(QString::fromLatin1(text)), expected);
        const QByteArray bytes(text);
        QStringList fromRanges;
        for (const auto& r : textLineRanges(bytes))
            fromRanges << QString::fromLatin1(bytes.mid(r.first, r.second - r.first));
        EXPECT_EQ(fromRanges, expected);
    }
    EXPECT_TRUE(splitTextLines(QString()).isEmpty());
    EXPECT_TRUE(textLineRanges(QByteArray("\r\n\r")).isEmpty());
}

TEST(TextFile, AZeroByteMakesTheFileDamagedAndNamesIt)
{
    nyTestDir dir;
    nyLogCapture log;
    currentFileName.clear();
    QStringList lines{"kept"};
    ASSERT_TRUE(dir.write("ok.txt", QByteArray("one\rtwo\r\n")));
    EXPECT_EQ(readTextFileLines(dir.file("ok.txt"), lines), nyTextRead::Done);
    EXPECT_EQ(lines, (QStringList{"one", "two"}));
    EXPECT_EQ(readTextFileLines(dir.file("missing.txt"), lines), nyTextRead::CannotOpen);

    ASSERT_TRUE(dir.write("cut.txt", QByteArray("one\r\n\0two\r\n", 11)));
    EXPECT_EQ(readTextFileLines(dir.file("cut.txt"), lines), nyTextRead::ZeroByte);
    EXPECT_EQ(lines, (QStringList{"one", "two"})); // unchanged
    QByteArray bytes;
    EXPECT_EQ(readTextFileBytes(dir.file("cut.txt"), bytes), nyTextRead::ZeroByte);
    EXPECT_EQ(bytes.size(), 11);
    EXPECT_EQ(currentFileName, dir.file("cut.txt"));
    EXPECT_EQ(log.lines().value(0), "Format error: zero byte in text file " + dir.file("cut.txt"));
}

// Only regular files are opened: a FIFO without a writer would block the open and a device
// would be read without end. Symbolic links to regular files still open.
TEST(TextFile, OnlyRegularFilesAreRead)
{
    nyTestDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.txt")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
    ASSERT_TRUE(dir.write("plain.txt", "a\r\n"));
    ASSERT_TRUE(QFile::link(dir.file("plain.txt"), dir.file("link.txt")));
    const struct
    {
        QString name;
        nyTextRead result;
    } cases[] = {
        {dir.file("pipe.txt"), nyTextRead::CannotOpen},
        {dir.file("folder.txt"), nyTextRead::CannotOpen},
        {"/dev/zero", nyTextRead::CannotOpen},
        {dir.file("plain.txt"), nyTextRead::Done},
        {dir.file("link.txt"), nyTextRead::Done},
    };
    for (const auto& c : cases) {
        QByteArray bytes;
        EXPECT_EQ(readTextFileBytes(c.name, bytes), c.result) << qPrintable(c.name);
        QFile file(c.name);
        EXPECT_EQ(openRegularFile(file), c.result == nyTextRead::Done) << qPrintable(c.name);
    }
    QFile resource(":/no/such/resource");
    EXPECT_FALSE(openRegularFile(resource));
}

// The streaming reader splits like splitTextLines but keeps empty lines, and a CR LF split
// across two chunks of the device is still one line end.
TEST(TextFile, LineReaderSplitsAtEveryLineEndAsItReads)
{
    struct Case
    {
        const char* what;
        QByteArray text;
        QList<QByteArray> lines;
        bool zero;
    };
    QByteArray longLine(65535, 'a'); // its CR ends the first chunk, the LF starts the second
    const QVector<Case> cases = {
        {"empty", "", {}, false},
        {"LF, CR and CR LF", "a\nb\rc\r\nd", {"a", "b", "c", "d"}, false},
        {"empty lines kept", "\n\r\n\r\rx\n", {"", "", "", "", "x"}, false},
        {"CR LF across chunks", longLine + "\r\nz", {longLine, "z"}, false},
        {"zero byte", QByteArray("a\nb\0c\n", 6), {"a", QByteArray("b\0c", 3)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer buffer;
        buffer.setData(c.text);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        nyTextLineReader reader(buffer);
        QList<QByteArray> lines;
        QByteArray line;
        while (reader.next(line))
            lines.append(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(reader.sawZeroByte(), c.zero);
        EXPECT_EQ(reader.pos(), c.text.size());
        EXPECT_EQ(reader.lineEnded(), c.text.endsWith('\n') || c.text.endsWith('\r'));
    }
}

// A run's outputs: the first write that fails is kept and every later write of the run is
// skipped, so that the run ends naming that file; a failed member solve ends it likewise.
TEST(nyRunOutput, TheFirstFailureEndsTheRunsWrites)
{
    nyTestDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("folder.txt")));
    nyRunOutput out;
    EXPECT_TRUE(out.append("a\r\n", dir.file("log.txt")));
    EXPECT_TRUE(out.replace("table\r\n", dir.file("table.txt")));
    EXPECT_TRUE(out.ok());
    EXPECT_FALSE(out.append("b\r\n", dir.file("folder.txt")));
    EXPECT_FALSE(out.ok());
    EXPECT_FALSE(out.append("c\r\n", dir.file("log.txt")));
    EXPECT_FALSE(out.check(true, dir.file("other.txt")));
    EXPECT_EQ(out.failedFile(), dir.file("folder.txt"));
    EXPECT_EQ(dir.read("log.txt"), QByteArray("a\r\n"));
    EXPECT_EQ(dir.read("table.txt"), QByteArray("table\r\n"));

    nyRunOutput solved;
    solved.notSolved("/cloud/b.bin");
    solved.notSolved("/cloud/c.bin");
    EXPECT_FALSE(solved.ok());
    EXPECT_EQ(solved.notSolvedMember(), "/cloud/b.bin");
    EXPECT_FALSE(solved.append("x", dir.file("never.txt")));
    EXPECT_FALSE(QFile::exists(dir.file("never.txt")));
}
