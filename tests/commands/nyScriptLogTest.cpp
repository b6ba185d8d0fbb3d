#include "commands/nyScriptLog.h"
#include "commands/nyUndoWindow.h"

#include "nyChildProcess.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyUndoTestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QRegularExpression
    kHeader("^// Log was created at \\d{4}_\\d{2}_\\d{2} \\d{2}_\\d{2}_\\d{2}\r\n$");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(nyScriptLog, FileNamesFromProjectPaths)
{
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:/data/a.b.nyr", "a.b.js"}, {"D:/proj/wing.nyr", "wing.js"},
        {"wing.nyr", "wing.js"},    // no "/": the whole path
        {"/data/wing", "wing.js"},  // no ".": the whole name
        {"/da.ta/wing", "wing.js"}, // a "." in the folder does not count
        {"plain", "plain.js"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nyScriptLog::fileNameFor(c.path), QString(c.name)) << c.path;
}

TEST(nyScriptLog, StartWritesTheHeaderAndAppendAddsLines)
{
    nyTestDir dir;
    const QString temp = dir.file("sim"); // missing: created by start
    nyScriptLog log;
    ASSERT_EQ(log.start("C:/data/a.b.nyr", temp), 0);
    const QString path = temp + "/Simulator_scripts/a.b.js";
    EXPECT_EQ(log.path(), path);
    const QByteArray header = readAll(path);
    EXPECT_TRUE(kHeader.match(QString::fromLatin1(header)).hasMatch()) << header.constData();

    EXPECT_EQ(log.append("OpenNyr(\"C:/data/a.b.nyr\");"), 0);
    EXPECT_EQ(log.append(QString::fromUtf8("DeleteFFE(3); // \xc3\xa9")), 0);
    // UTF-8, so that every letter comes back.
    EXPECT_EQ(readAll(path),
              header + "OpenNyr(\"C:/data/a.b.nyr\");\r\nDeleteFFE(3); // \xc3\xa9\r\n");

    // Opening the project again starts the file anew.
    ASSERT_EQ(log.start("C:/data/a.b.nyr", temp), 0);
    EXPECT_TRUE(kHeader.match(QString::fromLatin1(readAll(path))).hasMatch());
}

TEST(nyScriptLog, AppendBeforeStartCreatesNothing)
{
    nyTestDir dir;
    nyScriptLog log;
    EXPECT_EQ(log.append("DeleteFFE(1);"), 2);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(nyScriptLog, ScriptFolderThatIsAFileFailsTheStart)
{
    nyTestDir dir;
    ASSERT_TRUE(dir.write("Simulator_scripts", "not a folder"));
    nyScriptLog log;
    EXPECT_EQ(log.start("/p/wing.nyr", dir.path()), 1);
    EXPECT_EQ(log.append("DeleteFFE(1);"), 3);
    EXPECT_EQ(readAll(dir.file("Simulator_scripts")), "not a folder");
}

TEST(nyScriptLog, AnotherProjectLeavesTheFirstLog)
{
    nyTestDir dir;
    nyScriptLog log;
    ASSERT_EQ(log.start("/p/one.nyr", dir.path()), 0);
    ASSERT_EQ(log.append("DeleteFFE(1);"), 0);
    const QByteArray first = readAll(dir.path() + "/Simulator_scripts/one.js");
    ASSERT_EQ(log.start("/p/two.nyr", dir.path()), 0);
    ASSERT_EQ(log.append("DeleteFFE(2);"), 0);
    EXPECT_EQ(readAll(dir.path() + "/Simulator_scripts/one.js"), first);
    EXPECT_TRUE(readAll(dir.path() + "/Simulator_scripts/two.js").endsWith("DeleteFFE(2);\r\n"));
}

TEST(nyScriptLog, WithoutTempFolderTheLogStaysInTheCurrentFolder)
{
    nyTestDir dir;
    nyScriptLog log;
    ASSERT_EQ(log.start("/p/wing.nyr", QString()), 0);
    EXPECT_EQ(QFileInfo(log.path()).canonicalFilePath(),
              QFileInfo(dir.file("Simulator_scripts/wing.js")).canonicalFilePath());
    EXPECT_FALSE(log.path().startsWith("/Simulator_scripts"));
}

TEST(nyScriptLog, LogFileThatCannotBeWritten)
{
    nyTestDir dir;
    // A folder where the log file should be: the start fails and so does every append.
    ASSERT_TRUE(QDir(dir.path()).mkpath("Simulator_scripts/wing.js"));
    nyScriptLog log;
    EXPECT_EQ(log.start("/p/wing.nyr", dir.path()), 1);
    EXPECT_EQ(log.append("DeleteFFE(1);"), 3);
}

// The runner reads the UTF-8 logs written now and the 8-bit ones written before.
TEST(nyScriptLog, ScriptTextIsUtf8WhenValidElseLatin1)
{
    const struct
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"DeleteFFE(1);\r\n", "DeleteFFE(1);\r\n"},
        {"// \xc3\xa9 \xd0\xa1", QString::fromUtf8("// \xc3\xa9 \xd0\xa1")},
        {"// Caf\xe9", QString::fromLatin1("// Caf\xe9")},
        {"// \xc3", QString::fromLatin1("// \xc3")}, // cut short: no UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(nyScriptLog::decodeText(c.bytes), c.text) << c.bytes.toHex().constData();
}

// On a full disk a change's line cannot be appended: the log keeps only whole lines, so that a
// replay never stops on a torn one, and the window says so once, not at every change.
TEST(nyScriptLog, AFullDiskLeavesWholeLinesAndIsReportedOnce)
{
    nyTestDir dir;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    nyTestUndoWindow window(services);
    ASSERT_EQ(window.m_log.start("/p/wing.nyr", dir.path()), 0);
    const QString path = window.m_log.path();
    const QString line = "DeleteFFE(\"FIXTURE_FASTENER_WITH_A_LONG_NAME\");";
    const qint64 limit = QFileInfo(path).size() + 2 * (line.size() + 2) + 10;

    // 1: lines torn or missing, 2: not reported exactly once, 3: reported with other words.
    const int result = runWithFileSizeLimit(limit, [&] {
        for (int i = 0; i < 5; ++i)
            nyUndoSteps::appendLog(line);
        const QList<QByteArray> lines = readAll(path).split('\n');
        if (lines.size() != 4 || !lines.last().isEmpty())
            return 1;
        for (int i = 1; i < 3; ++i)
            if (lines[i] != line.toUtf8() + "\r")
                return 1;
        if (dialogs.m_shown.size() != 1)
            return 2;
        const nyScriptedDialogs::Shown& shown = dialogs.m_shown.first();
        if (shown.kind != "critical" || shown.title != "Error writing script log" ||
            shown.text != "Cannot write string in log")
            return 3;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

} // namespace
