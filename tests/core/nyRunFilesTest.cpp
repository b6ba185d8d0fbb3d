#include "core/nyAtomicFile.h"
#include "core/nyRunFiles.h"
#include "core/nyTextFile.h"
#include "nyChildProcess.h"
#include "nyTestDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The names in a folder, hidden ones (temporary files) included.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

// What a run writes (appends and replacements, the writers' own atomic files, folders) stays
// out of place until keep(): a run that ends without it leaves every file and folder as it was,
// one that keeps them has them all, and neither leaves a temporary behind.
TEST(RunFiles, FilesReachTheirPlacesOnlyWhenTheRunKeepsThem)
{
    nyTestDir dir;
    ASSERT_TRUE(dir.write("report.txt", "old\r\n"));
    ASSERT_TRUE(dir.write("table.txt", "old table"));
    const QStringList before = entries(dir.path());
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "failed");
        {
            nyRunFiles run;
            EXPECT_EQ(nyRunFiles::current(), &run);
            ASSERT_TRUE(run.makeFolder(dir.file("out/deeper")));
            EXPECT_TRUE(writeTextFile("one\r\n", dir.file("report.txt"), false));
            EXPECT_TRUE(writeTextFile("two\r\n", dir.file("report.txt"), false));
            EXPECT_TRUE(writeTextFile("new table", dir.file("table.txt"), true));
            EXPECT_TRUE(writeFileAtomically(dir.file("out/deeper/gap.bin"), "gaps"));
            EXPECT_TRUE(writeTextFile("log\r\n", dir.file("new.txt"), false));
            // What the run wrote is readable where the run left it, and new files are named.
            EXPECT_EQ(QFile(nyRunFiles::fileAsWritten(dir.file("report.txt"))).size(), 15);
            EXPECT_EQ(nyRunFiles::newFilesIn(dir.path()), QStringList{"new.txt"});
            {
                // A run inside the run adds to it.
                nyRunFiles inner;
                EXPECT_EQ(nyRunFiles::current(), &run);
                EXPECT_TRUE(writeTextFile("three\r\n", dir.file("report.txt"), false));
                EXPECT_TRUE(inner.keep());
            }
            EXPECT_EQ(dir.read("report.txt"), QByteArray("old\r\n"));
            EXPECT_EQ(dir.read("table.txt"), QByteArray("old table"));
            EXPECT_FALSE(QFileInfo::exists(dir.file("new.txt")));
            if (keep)
                EXPECT_TRUE(run.keep());
        }
        EXPECT_EQ(nyRunFiles::current(), nullptr);
        if (keep) {
            EXPECT_EQ(dir.read("report.txt"), QByteArray("old\r\none\r\ntwo\r\nthree\r\n"));
            EXPECT_EQ(dir.read("table.txt"), QByteArray("new table"));
            EXPECT_EQ(dir.read("out/deeper/gap.bin"), QByteArray("gaps"));
            EXPECT_EQ(dir.read("new.txt"), QByteArray("log\r\n"));
            EXPECT_EQ(entries(dir.file("out/deeper")), QStringList{"gap.bin"});
        } else {
            EXPECT_EQ(entries(dir.path()), before);
            EXPECT_EQ(dir.read("report.txt"), QByteArray("old\r\n"));
            EXPECT_EQ(dir.read("table.txt"), QByteArray("old table"));
        }
    }
    // Outside a run the writers write at once.
    EXPECT_TRUE(writeTextFile("four\r\n", dir.file("new.txt"), false));
    EXPECT_EQ(dir.read("new.txt"), QByteArray("log\r\nfour\r\n"));
}

// A log that the failure's message names is written though the run fails; the rest is not.
TEST(RunFiles, ALogKeptOnFailureIsWritten)
{
    nyTestDir dir;
    {
        nyRunFiles run;
        EXPECT_TRUE(writeTextFile("why\r\n", dir.file("log.txt"), false));
        EXPECT_TRUE(writeTextFile("result", dir.file("result.txt"), true));
        run.keepOnFailure(dir.file("log.txt"));
    }
    EXPECT_EQ(entries(dir.path()), QStringList{"log.txt"});
    EXPECT_EQ(dir.read("log.txt"), QByteArray("why\r\n"));
}

// On a full disk an append fails at once, as it would on the file itself, and the file keeps
// its old bytes: the run can name it and stop.
TEST(RunFiles, AFullDiskFailsTheWriteAndKeepsTheOldFile)
{
    nyTestDir dir;
    ASSERT_TRUE(dir.write("report.txt", "old\r\n"));
    const int result = runWithFileSizeLimit(16, [&]() {
        nyRunFiles run;
        const bool first = writeTextFile("0123456789\r\n", dir.file("report.txt"), false);
        const bool second = writeTextFile("0123456789\r\n", dir.file("report.txt"), false);
        return (first ? 1 : 0) | (second ? 2 : 0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dir.read("report.txt"), QByteArray("old\r\n"));
    EXPECT_EQ(entries(dir.path()), QStringList{"report.txt"});
}
