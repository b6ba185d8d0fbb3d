/*
 * Tests the process-wide log file kept by nyAppLog. createFileName builds a name from a folder, a
 * fixed prefix, the time and then the date, but writes nothing to disk. appendLine adds one
 * Latin-1 line ending in CRLF to the current file and returns false when there is no name or the
 * folder is missing. Each test gets its own nyTestDir, and TearDown clears the name again.
 */
#include "core/nyAppLog.h"
#include "nyTestDir.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

class AppLogTest : public ::testing::Test
{
protected:
    // The name is shared state that outlives a test; without clearing it, a later test could
    // append into an earlier test's folder.
    void TearDown() override { nyAppLog::setFileName(QString()); }
    nyTestDir dir;
};

TEST_F(AppLogTest, AppendBeforeNameFailsAndCreatesNothing)
{
    // An empty name is the state with no log, so appendLine must fail without creating any file.
    nyAppLog::setFileName(QString());
    EXPECT_FALSE(nyAppLog::appendLine("lost"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(AppLogTest, FileNameCarriesTimeThenDate)
{
    nyAppLog::createFileName("D:/tmp");
    // The pattern is the folder, the prefix, then HH-mm-ss and dd-MM-yyyy, each field zero-padded.
    const QRegularExpression re(
        "^D:/tmp/nyro_simulator_\\d\\d-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\d\\d\\.log$");
    EXPECT_TRUE(re.match(nyAppLog::fileName()).hasMatch()) << nyAppLog::fileName().toStdString();
    // createFileName makes no file.
    EXPECT_FALSE(QFileInfo::exists(nyAppLog::fileName()));
}

TEST_F(AppLogTest, FileNameForAGivenClock)
{
    // 14:05:09 on 3 July 2020 gives "14-05-09_03-07-2020", with the day before the month.
    nyAppLog::createFileName("D:/tmp", QDateTime(QDate(2020, 7, 3), QTime(14, 5, 9)));
    EXPECT_EQ(nyAppLog::fileName(), "D:/tmp/nyro_simulator_14-05-09_03-07-2020.log");
    // Hours run 00 to 23.
    nyAppLog::createFileName("f", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)));
    // The 999 milliseconds leave no trace in the name.
    EXPECT_EQ(nyAppLog::fileName(), "f/nyro_simulator_23-59-59_31-12-1999.log");
}

TEST_F(AppLogTest, LinesAreAppendedWithCrLfAndNothingElse)
{
    nyAppLog::createFileName(dir.path());
    ASSERT_TRUE(nyAppLog::appendLine("A"));
    ASSERT_TRUE(nyAppLog::appendLine(""));
    ASSERT_TRUE(nyAppLog::appendLine("B\nC"));
    // An empty line becomes a bare CRLF, and an embedded "\n" is written unchanged with no CR
    // added.
    EXPECT_EQ(dir.read(nyAppLog::fileName()), QByteArray("A\r\n\r\nB\nC\r\n"));
}

TEST_F(AppLogTest, MissingFolderFailsAndCreatesNothing)
{
    // The folder is never created, so appendLine fails instead of making missing folders.
    nyAppLog::createFileName(dir.file("no_such_folder"));
    EXPECT_FALSE(nyAppLog::appendLine("x"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("no_such_folder")));
}

TEST_F(AppLogTest, ExistingLogIsKeptAndTextIsLatin1)
{
    ASSERT_TRUE(dir.write("old.log", "earlier\r\n"));
    // setFileName takes the path as it is, without adding a time or date.
    nyAppLog::setFileName(dir.file("old.log"));
    // U+00E9 fits Latin-1 as one byte; U+20AC does not and becomes '?'.
    ASSERT_TRUE(nyAppLog::appendLine(QString::fromUtf8("caf\u00e9 \u20ac")));
    EXPECT_EQ(dir.read("old.log"), QByteArray("earlier\r\ncaf\xe9 ?\r\n"));
}

TEST_F(AppLogTest, NewNameStartsNewFileAndOldLinesStay)
{
    nyAppLog::createFileName(dir.path(), QDateTime(QDate(2020, 7, 3), QTime(14, 5, 9)));
    const QString first = nyAppLog::fileName();
    ASSERT_TRUE(nyAppLog::appendLine("one"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("other"));
    // After a new name, later lines go to the new file and the first file keeps what it had.
    nyAppLog::createFileName(dir.file("other"), QDateTime(QDate(2020, 7, 3), QTime(15, 0, 0)));
    ASSERT_TRUE(nyAppLog::appendLine("two"));
    EXPECT_EQ(dir.read(first), QByteArray("one\r\n"));
    EXPECT_EQ(dir.read(dir.file("other/nyro_simulator_15-00-00_03-07-2020.log")),
              QByteArray("two\r\n"));
}
