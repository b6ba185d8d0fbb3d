#include "core/nyAppLog.h"
#include "nyTestDir.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

class AppLogTest : public ::testing::Test
{
protected:
    void TearDown() override { nyAppLog::setFileName(QString()); }
    nyTestDir dir;
};

TEST_F(AppLogTest, AppendBeforeNameFailsAndCreatesNothing)
{
    nyAppLog::setFileName(QString());
    EXPECT_FALSE(nyAppLog::appendLine("lost"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(AppLogTest, FileNameCarriesTimeThenDate)
{
    nyAppLog::createFileName("D:/tmp");
    const QRegularExpression re(
        "^D:/tmp/nyro_simulator_\\d\\d-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\d\\d\\.log$");
    EXPECT_TRUE(re.match(nyAppLog::fileName()).hasMatch()) << nyAppLog::fileName().toStdString();
    // createFileName makes no file.
    EXPECT_FALSE(QFileInfo::exists(nyAppLog::fileName()));
}

TEST_F(AppLogTest, LinesAreAppendedWithCrLfAndNothingElse)
{
    nyAppLog::createFileName(dir.path());
    ASSERT_TRUE(nyAppLog::appendLine("A"));
    ASSERT_TRUE(nyAppLog::appendLine(""));
    ASSERT_TRUE(nyAppLog::appendLine("B\nC"));
    EXPECT_EQ(dir.read(nyAppLog::fileName()), QByteArray("A\r\n\r\nB\nC\r\n"));
}

TEST_F(AppLogTest, MissingFolderFailsAndCreatesNothing)
{
    nyAppLog::createFileName(dir.file("no_such_folder"));
    EXPECT_FALSE(nyAppLog::appendLine("x"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("no_such_folder")));
}
