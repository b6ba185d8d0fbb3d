#include "core/nyFileTransaction.h"
#include "core/nyAtomicFile.h"
#include "nyChildProcess.h"
#include "nyTestDir.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

// File name to bytes (std types, which the test's messages print readably).
using FolderFiles = std::map<std::string, std::string>;

// Every file of a folder, hidden ones (temporaries, journals) included, with its bytes.
FolderFiles folderFiles(const nyTestDir& dir)
{
    FolderFiles files;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        files[name.toStdString()] = dir.read(name).toStdString();
    return files;
}

// Adds the files to the folder.
void makeFolderHoldAlso(const nyTestDir& dir, const FolderFiles& files)
{
    for (const auto& file : files)
        ASSERT_TRUE(
            dir.write(QString::fromStdString(file.first), QByteArray::fromStdString(file.second)));
}

// Makes the folder hold exactly the files.
void makeFolderHold(const nyTestDir& dir, const FolderFiles& files)
{
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.file(name));
    makeFolderHoldAlso(dir, files);
}

const FolderFiles kOldSet = {{"p.nyr", "old project"},
                             {"a.dat", "old a"},
                             {"b.dat", "old b"},
                             {"src.bin", "the source of a copy"}};
const FolderFiles kNewSet = {
    {"p.nyr", "new project"},          {"a.dat", "new a"},
    {"b.dat", "new b, written twice"}, {"n.dat", "a file the old set did not have"},
    {"c.bin", "the source of a copy"}, {"src.bin", "the source of a copy"}};

// Writes the new set through one transaction anchored at p.nyr, the anchor last as a project
// save does; 0 when it committed.
int writeNewSet(const nyTestDir& dir)
{
    nyFileTransaction transaction(dir.file("p.nyr"));
    if (!transaction.begin())
        return 1;
    const bool written =
        writeFileAtomically(dir.file("a.dat"), "new a") &&
        writeFileAtomically(dir.file("b.dat"), "a first b") &&
        writeFileAtomically(dir.file("n.dat"), QByteArray::fromStdString(kNewSet.at("n.dat"))) &&
        copyFileAtomically(dir.file("src.bin"), dir.file("c.bin")) &&
        writeFileAtomically(dir.file("b.dat"), QByteArray::fromStdString(kNewSet.at("b.dat"))) &&
        writeFileAtomically(dir.file("p.nyr"), "new project");
    return written && transaction.commit() ? 0 : 2;
}

QByteArray journalText(const QByteArray& body)
{
    return "nyro file transaction 1\r\ntoken 0123456789abcdef\r\n" + body + "end\r\n";
}

} // namespace

TEST(FileTransaction, FilesAreReplacedTogetherOnlyAtCommit)
{
    nyTestDir dir;
    makeFolderHold(dir, kOldSet);
    const QString journalFile = nyFileTransaction::journalPath(dir.file("p.nyr"));
    EXPECT_EQ(journalFile, dir.file(".p.nyr.journal"));
    {
        nyFileTransaction transaction(dir.file("p.nyr"));
        ASSERT_TRUE(transaction.begin());
        EXPECT_EQ(nyFileTransaction::current(), &transaction);
        EXPECT_TRUE(QFile::exists(journalFile));
        ASSERT_TRUE(writeFileAtomically(dir.file("a.dat"), "new a"));
        ASSERT_TRUE(writeFileAtomically(dir.file("p.nyr"), "new project"));
        // Written, not yet in place.
        EXPECT_EQ(dir.read("a.dat").toStdString(), kOldSet.at("a.dat"));
        EXPECT_EQ(dir.read("p.nyr").toStdString(), kOldSet.at("p.nyr"));
        ASSERT_TRUE(transaction.commit());
        EXPECT_EQ(nyFileTransaction::current(), nullptr);
    }
    FolderFiles expected = kOldSet;
    expected["a.dat"] = "new a";
    expected["p.nyr"] = "new project";
    // No temporary and no journal is left.
    EXPECT_EQ(folderFiles(dir), expected);

    // A file written after the transaction ended is replaced at once, as always.
    EXPECT_TRUE(writeFileAtomically(dir.file("a.dat"), "later"));
    EXPECT_EQ(dir.read("a.dat"), QByteArray("later"));
}

TEST(FileTransaction, ATransactionThatIsNotCommittedKeepsEveryOldFile)
{
    struct Case
    {
        const char* what;
        bool blockB; // b.dat is a folder, so that its writer fails
        bool commit;
    };
    for (const Case& c : {Case{"ended without commit", false, false},
                          Case{"a file that could not be written", true, true}}) {
        SCOPED_TRACE(c.what);
        nyTestDir dir;
        makeFolderHold(dir, kOldSet);
        if (c.blockB) {
            ASSERT_TRUE(QFile::remove(dir.file("b.dat")));
            ASSERT_TRUE(QDir(dir.path()).mkdir("b.dat"));
        }
        const FolderFiles before = folderFiles(dir);
        {
            nyFileTransaction transaction(dir.file("p.nyr"));
            ASSERT_TRUE(transaction.begin());
            EXPECT_TRUE(writeFileAtomically(dir.file("a.dat"), "new a"));
            EXPECT_EQ(writeFileAtomically(dir.file("b.dat"), "new b"), !c.blockB);
            EXPECT_TRUE(writeFileAtomically(dir.file("n.dat"), "new n"));
            // A save commits only when every file was written.
            if (c.commit && !c.blockB)
                EXPECT_TRUE(transaction.commit());
        }
        EXPECT_EQ(folderFiles(dir), before);
        EXPECT_EQ(nyFileTransaction::current(), nullptr);
    }
}

TEST(FileTransaction, AProcessKilledAtAnyStepLeavesTheOldOrTheNewFiles)
{
    nyTestDir dir;
    bool sawOld = false;
    bool sawNew = false;
    bool completed = false;
    // Step k of the transaction is the last one the killed process makes.
    for (int k = 1; k < 100 && !completed; ++k) {
        SCOPED_TRACE(k);
        makeFolderHold(dir, kOldSet);
        const int result = runInChild([&] {
            int steps = 0;
            nyFileTransaction::setStepHook([&steps, k] {
                if (++steps == k)
                    raise(SIGKILL);
            });
            return writeNewSet(dir);
        });
        completed = result == 0;
        ASSERT_TRUE(completed || result == -1) << result;

        // The next opening finishes what is left; a second one finds nothing to do.
        ASSERT_TRUE(nyFileTransaction::recover(dir.file("p.nyr")));
        ASSERT_TRUE(nyFileTransaction::recover(dir.file("p.nyr")));
        const FolderFiles after = folderFiles(dir);
        EXPECT_TRUE(after == kOldSet || after == kNewSet) << ::testing::PrintToString(after);
        sawOld = sawOld || after == kOldSet;
        sawNew = sawNew || after == kNewSet;
    }
    EXPECT_TRUE(completed);
    // Kills before the journal was committed and kills after it.
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

TEST(FileTransaction, AJournalThatCannotBeTrustedIsRefusedAndNothingIsRenamed)
{
    struct Case
    {
        const char* what;
        QByteArray journal;
    };
    const QByteArray temporary = ".a.dat.0123456789abcdef-0.nysave";
    const Case cases[] = {
        {"cut short",
         journalText("state committed\r\nfile\t" + temporary + "\ta.dat\r\n").left(60)},
        {"no end line", journalText("state committed\r\n").replace("end\r\n", "")},
        {"unknown state", journalText("state written\r\n")},
        {"short token", journalText("state begun\r\n").replace("0123456789abcdef", "0123")},
        {"a zero byte", journalText(QByteArray("state begun\r\n\0\r\n", 16))},
        {"a user's file as the temporary",
         journalText("state committed\r\nfile\tuser.dat\ta.dat\r\n")},
        {"another transaction's temporary",
         journalText("state committed\r\nfile\t.a.dat.fedcba9876543210-0.nysave\ta.dat\r\n")},
        {"a temporary of another file",
         journalText("state committed\r\nfile\t.b.dat.0123456789abcdef-0.nysave\ta.dat\r\n")},
        {"a temporary in another folder",
         journalText("state committed\r\nfile\t/tmp/" + temporary + "\ta.dat\r\n")},
        {"files in a begun journal",
         journalText("state begun\r\nfile\t" + temporary + "\ta.dat\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nyTestDir dir;
        makeFolderHold(dir, kOldSet);
        ASSERT_TRUE(dir.write(".p.nyr.journal", c.journal));
        ASSERT_TRUE(dir.write("user.dat", "the user's own file"));
        ASSERT_TRUE(dir.write(temporary, "a complete temporary"));
        const FolderFiles before = folderFiles(dir);
        EXPECT_FALSE(nyFileTransaction::recover(dir.file("p.nyr")));
        EXPECT_EQ(folderFiles(dir), before);
        // A save cannot begin over it either.
        nyFileTransaction transaction(dir.file("p.nyr"));
        EXPECT_FALSE(transaction.begin());
        EXPECT_EQ(folderFiles(dir), before);
    }
}

TEST(FileTransaction, RecoveryRemovesOnlyTheTemporariesOfItsOwnTransaction)
{
    nyTestDir dir;
    makeFolderHold(dir, kOldSet);
    // A save killed before it committed: its journal and two of its temporaries.
    ASSERT_TRUE(dir.write(".p.nyr.journal", journalText("state begun\r\n")));
    ASSERT_TRUE(dir.write(".a.dat.0123456789abcdef-0.nysave", "half"));
    ASSERT_TRUE(dir.write(".n.dat.0123456789abcdef-12.nysave", "half"));
    // A temporary of its committed journal, and one of a journal of an earlier kill.
    ASSERT_TRUE(dir.write("..p.nyr.journal.0123456789abcdef-3.nysave", "half"));
    ASSERT_TRUE(dir.write("..p.nyr.journal.00000000000000ff-0.nysave", "half"));
    // FolderFiles that only look like them.
    const FolderFiles kept = {
        {".a.dat.fedcba9876543210-0.nysave", "another transaction's"},
        {".a.dat.0123456789abcdef-x.nysave", "user"},
        {"a.dat.0123456789abcdef-0.nysave", "user"},
        {".a.dat.0123456789abcdef-0.nysave~", "user"},
        {".nysave", "user"},
        {"..q.nyr.journal.00000000000000ff-0.nysave", "another project's journal"},
        {".a.dat.tmp123_0_0", "a temporary of another writer"},
    };
    makeFolderHoldAlso(dir, kept);

    ASSERT_TRUE(nyFileTransaction::recover(dir.file("p.nyr")));
    FolderFiles expected = kOldSet;
    expected.insert(kept.begin(), kept.end());
    EXPECT_EQ(folderFiles(dir), expected);
}
