/*
 * Tests that files written with writeFileAtomically or copyFileAtomically while an
 * nyFileTransaction is begun stay old until commit, and are then put in place together. If the
 * transaction ends without commit, or its process is killed at any step, recover() leaves either
 * the whole old set or the whole new set. The helpers build and compare exact folder states,
 * hidden journals, locks and .nysave temporaries included. A step hook lets a test kill or pause a
 * child process at each step in turn, so every point of a save is tried. Lock tests lower
 * nyFileTransactionLock::wait() to zero and restore it afterwards.
 */
#include "core/nyFileTransaction.h"
#include "core/nyAppLog.h"
#include "core/nyAtomicFile.h"
#include "nyChildProcess.h"
#include "nyTestDir.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Recovery = nyFileTransaction::Recovery;

// File name to bytes (std types, which the test's messages print readably).
using FolderFiles = std::map<std::string, std::string>;

// Every file of a folder, hidden ones (temporaries, journals) included, with its bytes.
FolderFiles folderFiles(const QString& folder)
{
    FolderFiles files;
    // QDir::Hidden brings in dot-names such as the journal, lock and temporaries. QDir::Files
    // leaves out folders, so a folder standing at a file's name is not listed.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder + "/" + name);
        // A file that cannot be opened still gets an entry, so its presence still counts when two
        // states are compared.
        files[name.toStdString()] =
            file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(unreadable)";
    }
    return files;
}

FolderFiles folderFiles(const nyTestDir& dir)
{
    return folderFiles(dir.path());
}

// Adds the files to the folder.
void makeFolderHoldAlso(const nyTestDir& dir, const FolderFiles& files)
{
    // A failing ASSERT_TRUE returns from this helper only. The calling test goes on, with the
    // failure recorded.
    for (const auto& file : files)
        ASSERT_TRUE(
            dir.write(QString::fromStdString(file.first), QByteArray::fromStdString(file.second)));
}

// Makes the folder hold exactly the files.
void makeFolderHold(const nyTestDir& dir, const FolderFiles& files)
{
    // Hidden files are removed as well, so a journal, lock or temporary left by one loop round
    // cannot leak into the next. Folders are kept.
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.file(name));
    makeFolderHoldAlso(dir, files);
}

// src.bin is the source of the copy made in writeNewSet and is never changed by it.
const FolderFiles kOldSet = {{"p.nyr", "old project"},
                             {"a.dat", "old a"},
                             {"b.dat", "old b"},
                             {"src.bin", "the source of a copy"}};
// Against the old set: b.dat holds only its second write, n.dat is new, and c.bin is a copy of the
// unchanged src.bin.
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
    // The && chain stops at the first write that fails. b.dat is written twice so that the later
    // bytes must be the ones put in place.
    const bool written =
        writeFileAtomically(dir.file("a.dat"), "new a") &&
        writeFileAtomically(dir.file("b.dat"), "a first b") &&
        writeFileAtomically(dir.file("n.dat"), QByteArray::fromStdString(kNewSet.at("n.dat"))) &&
        copyFileAtomically(dir.file("src.bin"), dir.file("c.bin")) &&
        writeFileAtomically(dir.file("b.dat"), QByteArray::fromStdString(kNewSet.at("b.dat"))) &&
        writeFileAtomically(dir.file("p.nyr"), "new project");
    // Returns 2 when begin succeeded but a write or the commit failed. A child killed by the step
    // hook never gets here.
    return written && transaction.commit() ? 0 : 2;
}

QByteArray journalText(const QByteArray& body)
{
    // Builds a journal by hand: a format header, a 16-digit token that also appears in this
    // transaction's temporary names (".a.dat.<token>-0.nysave"), the body, and an end line.
    return "nyro file transaction 1\r\ntoken 0123456789abcdef\r\n" + body + "end\r\n";
}

} // namespace

TEST(FileTransaction, FilesAreReplacedTogetherOnlyAtCommit)
{
    nyTestDir dir;
    makeFolderHold(dir, kOldSet);
    // The journal is a hidden file beside the anchor, named "." + anchor name + ".journal".
    const QString journalFile = nyFileTransaction::journalPath(dir.file("p.nyr"));
    EXPECT_EQ(journalFile, dir.file(".p.nyr.journal"));
    {
        nyFileTransaction transaction(dir.file("p.nyr"));
        ASSERT_TRUE(transaction.begin());
        // begin() makes this transaction the current one until commit() clears it (checked below).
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
    // Only the two written files differ from the old set. Since folderFiles lists hidden files,
    // equality also proves the journal is gone.
    FolderFiles expected = kOldSet;
    expected["a.dat"] = "new a";
    expected["p.nyr"] = "new project";
    // No temporary and no journal is left.
    EXPECT_EQ(folderFiles(dir), expected);

    // A file written after the transaction ended is replaced at once, as always.
    EXPECT_TRUE(writeFileAtomically(dir.file("a.dat"), "later"));
    // With no transaction current, the write replaces a.dat at once.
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
    // Both cases end the transaction by scope without a commit. In the second case a write fails,
    // so the test never calls commit even though it is asked for.
    for (const Case& c : {Case{"ended without commit", false, false},
                          Case{"a file that could not be written", true, true}}) {
        SCOPED_TRACE(c.what);
        nyTestDir dir;
        makeFolderHold(dir, kOldSet);
        if (c.blockB) {
            ASSERT_TRUE(QFile::remove(dir.file("b.dat")));
            // A folder where b.dat was makes that file's atomic write fail while the other writes
            // succeed.
            ASSERT_TRUE(QDir(dir.path()).mkdir("b.dat"));
        }
        // Taken after setup. With blockB the folder b.dat is absent from both this state and the
        // later one.
        const FolderFiles before = folderFiles(dir);
        {
            nyFileTransaction transaction(dir.file("p.nyr"));
            ASSERT_TRUE(transaction.begin());
            EXPECT_TRUE(writeFileAtomically(dir.file("a.dat"), "new a"));
            // The write reports failure exactly when b.dat is blocked.
            EXPECT_EQ(writeFileAtomically(dir.file("b.dat"), "new b"), !c.blockB);
            EXPECT_TRUE(writeFileAtomically(dir.file("n.dat"), "new n"));
            // A save commits only when every file was written.
            if (c.commit && !c.blockB)
                EXPECT_TRUE(transaction.commit());
        }
        // Ending without a commit put nothing in place and left no temporary and no journal
        // behind.
        EXPECT_EQ(folderFiles(dir), before);
        // current() is cleared even though commit was never called.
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
        // The child gets a copy of dir and of the folder state. Only the files it changes are seen
        // here afterwards.
        const int result = runInChild([&] {
            int steps = 0;
            // Each call of the hook is one step. SIGKILL at step k ends the child at once, so no
            // destructor or cleanup of the transaction runs.
            nyFileTransaction::setStepHook([&steps, k] {
                if (++steps == k)
                    raise(SIGKILL);
            });
            return writeNewSet(dir);
        });
        completed = result == 0;
        // A killed child counts as -1. A return of 1 or 2 would mean a write or begin failed
        // without a kill.
        ASSERT_TRUE(completed || result == -1) << result;

        // The next opening finishes what is left; a second one finds nothing to do.
        ASSERT_NE(nyFileTransaction::recover(dir.file("p.nyr")), Recovery::Failed);
        ASSERT_EQ(nyFileTransaction::recover(dir.file("p.nyr")), Recovery::Nothing);
        const FolderFiles after = folderFiles(dir);
        // After each kill the folder must equal one whole set, hidden files included, so no
        // temporary, journal or lock may remain.
        EXPECT_TRUE(after == kOldSet || after == kNewSet) << ::testing::PrintToString(after);
        sawOld = sawOld || after == kOldSet;
        sawNew = sawNew || after == kNewSet;
    }
    // The two flags below show that some k fell before the commit point and some after it.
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
    // The temporary's name carries the journal's token and index 0, so a trustworthy journal could
    // name it.
    const QByteArray temporary = ".a.dat.0123456789abcdef-0.nysave";
    // Each case breaks one rule of the journal, as its name says, while the rest stays like a
    // well-formed journal.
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
        // The journal is written first, then a user file and a complete temporary, so a refusal
        // cannot come from a missing temporary.
        ASSERT_TRUE(dir.write(".p.nyr.journal", c.journal));
        ASSERT_TRUE(dir.write("user.dat", "the user's own file"));
        ASSERT_TRUE(dir.write(temporary, "a complete temporary"));
        const FolderFiles before = folderFiles(dir);
        // Failed renames nothing and removes nothing. The journal and the temporary also stay in
        // place.
        EXPECT_EQ(nyFileTransaction::recover(dir.file("p.nyr")), Recovery::Failed);
        EXPECT_EQ(folderFiles(dir), before);
        // A save cannot begin over it either.
        nyFileTransaction transaction(dir.file("p.nyr"));
        // begin() refuses while such a journal stands, and it also leaves the folder unchanged.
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
    // Temporaries of the same token are removed whatever their index (0 and 12 here).
    ASSERT_TRUE(dir.write(".n.dat.0123456789abcdef-12.nysave", "half"));
    // A temporary of its committed journal, and one of a journal of an earlier kill.
    ASSERT_TRUE(dir.write("..p.nyr.journal.0123456789abcdef-3.nysave", "half"));
    // Expected below to be removed as well, even though its token is not this journal's.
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

    // Undone: the journal and both kinds of this transaction's temporaries are gone. The old set
    // and every look-alike are untouched.
    ASSERT_EQ(nyFileTransaction::recover(dir.file("p.nyr")), Recovery::Undone);
    FolderFiles expected = kOldSet;
    expected.insert(kept.begin(), kept.end());
    EXPECT_EQ(folderFiles(dir), expected);
}

namespace {

// The files after a second transaction, which writes a.dat and p.nyr only, followed the new set.
FolderFiles newSetThenSecond()
{
    FolderFiles files = kNewSet;
    files["a.dat"] = "second a";
    files["p.nyr"] = "second project";
    return files;
}

int writeSecondSet(const nyTestDir& dir)
{
    nyFileTransaction transaction(dir.file("p.nyr"));
    // begin() is part of the chain, so a second process that cannot take the lock returns 2.
    const bool written = transaction.begin() &&
                         writeFileAtomically(dir.file("a.dat"), "second a") &&
                         writeFileAtomically(dir.file("p.nyr"), "second project");
    return written && transaction.commit() ? 0 : 2;
}

// A journal records a file by its size and modification time.
QByteArray identity(const QString& path)
{
    struct stat s;
    // lstat describes a link itself, not the file it leads to. A missing path gives "absent".
    if (::lstat(QFile::encodeName(path).constData(), &s) != 0)
        return "absent";
    // Produces "size:seconds.nanoseconds". For example, 5 bytes last changed at 1700000000 s
    // exactly gives "5:1700000000.0".
    return QByteArray::number(qlonglong(s.st_size)) + ':' +
           QByteArray::number(qlonglong(s.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(s.st_mtim.tv_nsec));
}

// Sets the modification time of path to seconds after the epoch.
void setTime(const QString& path, qint64 seconds)
{
    // Sets both the access time and the modification time to the whole second, with no
    // nanoseconds.
    const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    // Flags 0 make utimensat follow a link to the file it names.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A transaction that writes the new set in a child, killed as soon as its journal says
// committed: its temporaries are all complete and none is in place yet.
void killAfterCommitting(const nyTestDir& dir)
{
    const QString journal = nyFileTransaction::journalPath(dir.file("p.nyr"));
    ASSERT_EQ(runInChild([&] {
                  // The hook reads the journal at every step and kills the child at the first step
                  // after "state committed" reached it.
                  nyFileTransaction::setStepHook([&] {
                      if (dir.read(QFileInfo(journal).fileName()).contains("state committed"))
                          raise(SIGKILL);
                  });
                  return writeNewSet(dir);
              }),
              -1);
    ASSERT_TRUE(dir.read(QFileInfo(journal).fileName()).contains("state committed"));
}

QStringList temporariesIn(const QString& folder)
{
    // Matches any name ending in .nysave: data temporaries and journal temporaries alike.
    return QDir(folder).entryList({"*.nysave"}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

TEST(FileTransaction, ASecondProcessIsHeldOffAtEveryStepAndTheTransactionStaysWhole)
{
    nyTestDir dir;
    // Kept so that the wait can be restored after it is set to 0 below.
    const int wait = nyFileTransactionLock::wait();
    // What follows the pause: the first save resumes, is killed, or resumes while a second save
    // waits for the lock.
    enum Then { GoesOn, IsKilled, GoesOnWhileASecondWaits };
    bool completed = false;
    // The first transaction pauses after its step k; a second process comes in between.
    for (int k = 1; k < 100 && !completed; ++k) {
        for (const Then then : {GoesOn, IsKilled, GoesOnWhileASecondWaits}) {
            SCOPED_TRACE(::testing::Message() << "step " << k << ", then " << then);
            makeFolderHold(dir, kOldSet);
            // The child runs writeNewSet and blocks inside pause() at step k until the parent
            // resumes or kills it.
            nyPausingChild first([&](const std::function<void()>& pause) {
                int steps = 0;
                nyFileTransaction::setStepHook([&] {
                    if (++steps == k)
                        pause();
                });
                return writeNewSet(dir);
            });
            // The child finished without reaching step k, so every step has been tried and the
            // save is whole.
            if (!first.waitUntilPaused()) {
                EXPECT_EQ(first.finish(), 0);
                EXPECT_EQ(folderFiles(dir), kNewSet);
                completed = true;
                break;
            }
            // Neither the recovery of an opening nor a second transaction touches it.
            const FolderFiles paused = folderFiles(dir);
            // With a wait of 0, recover() and begin() return at once on a held lock instead of
            // waiting.
            nyFileTransactionLock::setWait(0);
            // Busy: recovery does not touch a save that is still running, even one that has
            // already written a journal.
            EXPECT_EQ(nyFileTransaction::recover(dir.file("p.nyr")), Recovery::Busy);
            {
                nyFileTransaction second(dir.file("p.nyr"));
                EXPECT_FALSE(second.begin());
                // isBusy() tells a held lock apart from other reasons begin() fails.
                EXPECT_TRUE(second.isBusy());
                // A commit after a failed begin() fails and changes nothing.
                EXPECT_FALSE(second.commit());
            }
            nyFileTransactionLock::setWait(wait);
            // Neither recovery nor the refused second save changed a single file, hidden ones
            // included.
            EXPECT_EQ(folderFiles(dir), paused);

            if (then == GoesOn) {
                // resume() gives the child's result, which is 0 when its commit succeeded.
                EXPECT_EQ(first.resume(), 0);
                EXPECT_EQ(folderFiles(dir), kNewSet);
            } else if (then == IsKilled) {
                // The kill comes from outside, at the paused step, so the lock and journal are
                // left as they stood.
                first.kill();
                EXPECT_NE(nyFileTransaction::recover(dir.file("p.nyr")), Recovery::Failed);
                const FolderFiles after = folderFiles(dir);
                EXPECT_TRUE(after == kOldSet || after == kNewSet)
                    << ::testing::PrintToString(after);
            } else {
                // A second transaction that waits for the lock follows the first one whole: the
                // first goes on once the second found the lock held, and the second waits as
                // long as the first takes (the bound only ends a hung test).
                nyLockTryWatch tries(nyFileTransactionLock::lockPath(dir.file("p.nyr")));
                nyPausingChild second([&](const std::function<void()>&) {
                    // 10 * 60 * 1000 ms is ten minutes, set in the second child only.
                    nyFileTransactionLock::setWait(10 * 60 * 1000);
                    return writeSecondSet(dir);
                });
                // Resuming the first save only after the second found the lock held proves the
                // second waited, not raced.
                ASSERT_TRUE(tries.waitForTry());
                EXPECT_EQ(first.resume(), 0);
                EXPECT_EQ(second.finish(), 0);
                // The second save's two files sit on top of the complete new set, so the two saves
                // did not interleave.
                EXPECT_EQ(folderFiles(dir), newSetThenSecond());
            }
        }
    }
    EXPECT_TRUE(completed);
}

TEST(FileTransaction, AJournalNamingFilesOutsideItsFolderIsRefused)
{
    struct Case
    {
        const char* what;
        QString temporary; // as the journal records it
        QString target;
        bool journalIsALink;
    };
    nyTestDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("proj"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("outside"));
    // proj/link leads to the outside folder, so names through it reach files outside proj.
    ASSERT_TRUE(QFile::link("../outside", dir.file("proj/link")));
    const QString token = "0123456789abcdef";
    // The temporary carries the journal's token and index 0, so only its folder makes it wrong.
    const QString temporary = ".victim.txt." + token + "-0.nysave";
    const QString outside = dir.file("outside");
    // The first four cases name files outside proj. The last uses proper names, but the journal
    // itself is a link leading outside.
    const Case cases[] = {
        {"a relative path", "../outside/" + temporary, "../outside/victim.txt", false},
        {"an absolute path", outside + "/" + temporary, outside + "/victim.txt", false},
        {"a linked folder", "link/" + temporary, "link/victim.txt", false},
        {"an absolute path through a linked folder", dir.file("proj/link/" + temporary),
         dir.file("proj/link/victim.txt"), false},
        // The linked journal names files of the folder itself: only the link is wrong.
        {"a journal that is a link", temporary, "victim.txt", true},
    };
    for (const Case& c : cases) {
        // The first format holds only the temporary and the target. The second adds the identity
        // of each and says "transaction 2" in its header.
        for (const bool firstFormat : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.what << (firstFormat ? ", first format" : ""));
            // For the linked journal, the files it names sit in proj itself.
            const QString victimFolder = c.journalIsALink ? "proj/" : "outside/";
            ASSERT_TRUE(dir.write(victimFolder + "victim.txt", "the user's own file"));
            ASSERT_TRUE(dir.write(victimFolder + temporary, "what the journal would put there"));
            ASSERT_TRUE(dir.write("proj/p.nyr", "project"));
            QByteArray pair =
                "file\t" + QFile::encodeName(c.temporary) + '\t' + QFile::encodeName(c.target);
            if (!firstFormat)
                pair += '\t' + identity(dir.file(victimFolder + temporary)) + '\t' +
                        identity(dir.file(victimFolder + "victim.txt"));
            QByteArray journal = journalText("state committed\r\n" + pair + "\r\n");
            if (!firstFormat)
                journal.replace("transaction 1", "transaction 2");
            // dir is shared by every case, so the previous case's journal or link is removed
            // first.
            QFile::remove(dir.file("proj/.p.nyr.journal"));
            if (c.journalIsALink) {
                ASSERT_TRUE(dir.write("outside/journal", journal));
                ASSERT_TRUE(QFile::link("../outside/journal", dir.file("proj/.p.nyr.journal")));
            } else {
                ASSERT_TRUE(dir.write("proj/.p.nyr.journal", journal));
            }
            const FolderFiles outsideBefore = folderFiles(outside);
            const FolderFiles before = folderFiles(dir.file("proj"));
            // Failed, with nothing changed in outside or in proj: no rename, no removal of the
            // temporary, journal or link.
            EXPECT_EQ(nyFileTransaction::recover(dir.file("proj/p.nyr")), Recovery::Failed);
            EXPECT_EQ(folderFiles(outside), outsideBefore);
            EXPECT_EQ(folderFiles(dir.file("proj")), before);
        }
    }
}

// A side file reached through links, or of the longest name a file may have, is replaced whole
// where the links lead, as the system follows them: every link stays a link, the file at the end
// of them gets the new bytes, and a process killed at any step leaves the old or the new set.
TEST(FileTransaction, ASideFileReachedThroughLinksOrOfTheLongestNameIsStillReplacedWhole)
{
    // Names of the longest length: the helpers (lock, journal, temporaries) of such a file
    // would be longer still.
    const QString longAnchor = QString(251, 'p') + ".nyr";
    // 251 + 4 gives a 255-character name.
    const QString longSide = QString(251, 's') + ".dat";
    struct Case
    {
        const char* name;
        // Links made in the test folder (link, text), in order.
        std::vector<std::pair<QString, QString>> links;
        QString anchor;   // the project file, as the save names it
        QString side;     // the side file, as the save names it
        QString realSide; // where its bytes are
        // Where the project file's bytes are once every link is followed.
        QString realAnchor;
    };
    // In the third case, via leads to store/proj, and the link there leads to ../shared/s.dat
    // relative to store/proj, which is store/shared/s.dat.
    const std::vector<Case> cases = {
        {"a relative link into another folder",
         {{"proj/s.dat", "../shared/s.dat"}},
         "proj/p.nyr",
         "proj/s.dat",
         "shared/s.dat",
         "proj/p.nyr"},
        {"a chain of two links",
         {{"proj/s.dat", "../mid/s.dat"}, {"mid/s.dat", "../shared/s.dat"}},
         "proj/p.nyr",
         "proj/s.dat",
         "shared/s.dat",
         "proj/p.nyr"},
        {"a relative link in a folder reached through a linked folder",
         {{"store/proj/s.dat", "../shared/s.dat"}, {"via", "store/proj"}},
         "via/p.nyr",
         "via/s.dat",
         "store/shared/s.dat",
         "store/proj/p.nyr"},
        {"names of the longest length",
         {},
         "proj/" + longAnchor,
         "proj/" + longSide,
         "proj/" + longSide,
         "proj/" + longAnchor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nyTestDir dir;
        // Every folder is made for each case, so the temporary check below can look in all of
        // them.
        for (const char* folder : {"proj", "shared", "mid", "store/proj", "store/shared"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
        for (const auto& link : c.links) {
            // Clears a file or folder standing at the link's name before the link is made there.
            QFile::remove(dir.file(link.first));
            QDir(dir.file(link.first)).removeRecursively();
            // The link text is kept as written, so a relative text is read from the link's own
            // folder.
            ASSERT_EQ(::symlink(QFile::encodeName(link.second).constData(),
                                QFile::encodeName(dir.file(link.first)).constData()),
                      0);
        }
        bool completed = false;
        bool sawOld = false;
        bool sawNew = false;
        for (int k = 1; k < 50 && !completed; ++k) {
            SCOPED_TRACE(k);
            // Old bytes are written through the real paths, so the links themselves are never
            // replaced.
            ASSERT_TRUE(dir.write(c.realAnchor, "old project"));
            ASSERT_TRUE(dir.write(c.realSide, "old s"));
            const int result = runInChild([&] {
                int steps = 0;
                nyFileTransaction::setStepHook([&] {
                    if (++steps == k)
                        raise(SIGKILL);
                });
                // The anchor is named as the save names it, which may lead through a linked
                // folder.
                nyFileTransaction transaction(dir.file(c.anchor));
                const bool written = transaction.begin() &&
                                     writeFileAtomically(dir.file(c.side), "new s") &&
                                     writeFileAtomically(dir.file(c.anchor), "new project");
                return written && transaction.commit() ? 0 : 2;
            });
            completed = result == 0;
            ASSERT_TRUE(completed || result == -1) << result;
            ASSERT_NE(nyFileTransaction::recover(dir.file(c.anchor)), Recovery::Failed);
            const QByteArray project = dir.read(c.realAnchor);
            const QByteArray side = dir.read(c.realSide);
            // The project and the side file must both be old or both be new.
            EXPECT_TRUE((project == "old project" && side == "old s") ||
                        (project == "new project" && side == "new s"))
                << project.toStdString() << " / " << side.toStdString();
            // Keyed on the project alone, since the check above ties the side file to it.
            sawOld = sawOld || project == "old project";
            sawNew = sawNew || project == "new project";
            // Putting the new bytes in place must not turn any link into a plain file.
            for (const auto& link : c.links)
                EXPECT_TRUE(QFileInfo(dir.file(link.first)).isSymLink())
                    << link.first.toStdString();
            // No temporary is left in any folder, neither beside a link nor where the links lead.
            for (const char* folder : {"proj", "shared", "mid", "store/proj", "store/shared"})
                EXPECT_EQ(temporariesIn(dir.file(folder)), QStringList()) << folder;
        }
        EXPECT_TRUE(completed);
        EXPECT_TRUE(sawOld);
        EXPECT_TRUE(sawNew);
    }
}

TEST(FileTransaction, RecoveryNeverReplacesAFileChangedSinceTheSaveBeganNorFinishesAMix)
{
    struct Case
    {
        const char* what;
        std::function<void(const nyTestDir&)> meanwhile;
        Recovery recovery;
        FolderFiles after; // empty: as the folder was just before recovery
    };
    // Another project's committed a.dat is kept, while recovery still completes the other files of
    // the new set.
    FolderFiles sharedKept = kNewSet;
    sharedKept["a.dat"] = "another project's a";
    // A project file written after the killed save makes recovery undo it: the old side files stay
    // and the newer p.nyr is kept.
    FolderFiles projectKept = kOldSet;
    projectKept["p.nyr"] = "a project written since";
    const Case cases[] = {
        {"nothing", [](const nyTestDir&) {}, Recovery::Completed, kNewSet},
        {"a file replaced by another project's save",
         [](const nyTestDir& dir) {
             // Anchored at q.nyr, so it uses its own journal, apart from p.nyr's.
             nyFileTransaction other(dir.file("q.nyr"));
             ASSERT_TRUE(other.begin());
             ASSERT_TRUE(writeFileAtomically(dir.file("a.dat"), "another project's a"));
             ASSERT_TRUE(other.commit());
         },
         Recovery::Completed, sharedKept},
        {"the project file written since",
         [](const nyTestDir& dir) {
             // Written in the parent, where no transaction is current, so p.nyr is replaced at
             // once.
             ASSERT_TRUE(writeFileAtomically(dir.file("p.nyr"), "a project written since"));
         },
         Recovery::Undone, projectKept},
        {"a temporary removed",
         [](const nyTestDir& dir) {
             // Removes b.dat's temporary, so the committed journal can no longer be finished
             // whole.
             for (const QString& name : temporariesIn(dir.path()))
                 if (name.startsWith(".b.dat.")) {
                     ASSERT_TRUE(QFile::remove(dir.file(name)));
                 }
         },
         Recovery::Failed,
         {}},
        {"a temporary replaced by another file",
         [](const nyTestDir& dir) {
             // Same name, other bytes: a file the journal did not record, so recovery refuses it.
             for (const QString& name : temporariesIn(dir.path()))
                 if (name.startsWith(".b.dat.")) {
                     ASSERT_TRUE(dir.write(name, "not the file that was written"));
                 }
         },
         Recovery::Failed,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nyTestDir dir;
        makeFolderHold(dir, kOldSet);
        killAfterCommitting(dir);
        c.meanwhile(dir);
        // The killed process's lock file, which the recovery takes over and removes.
        FolderFiles before = folderFiles(dir);
        // The killed child's lock file is dropped from the expected state, since recovery removes
        // it even when it refuses.
        EXPECT_EQ(before.erase(".p.nyr.lock"), 1u);
        EXPECT_EQ(nyFileTransaction::recover(dir.file("p.nyr")), c.recovery);
        FolderFiles after = folderFiles(dir);
        // An empty expected set marks a refused recovery.
        if (c.after.empty()) {
            // Refused: nothing renamed, the journal kept for the user to look at.
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(after, c.after);
    }
}

TEST(FileTransaction, JournalsOfTheFirstFormatAreStillFinishedWhereThatIsSafe)
{
    struct Case
    {
        const char* what;
        bool projectRenamed; // the project file's temporary is in place already
        qint64 aTime;        // a.dat's time against the journal's (0: older)
        Recovery recovery;
        const char* project; // p.nyr afterwards
        const char* a;       // a.dat afterwards
    };
    const qint64 journalTime = 1700000000;
    const Case cases[] = {
        {"no file in place yet", false, 0, Recovery::Completed, "new project", "new a"},
        {"the project file in place", true, 0, Recovery::Completed, "new project", "new a"},
        {"a file changed since", false, 10, Recovery::Completed, "new project", "old a"},
        {"the project file not what the save wrote", true, 0, Recovery::Failed, "old project",
         "old a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nyTestDir dir;
        makeFolderHold(dir, kOldSet);
        const QString p = ".p.nyr.0123456789abcdef-1.nysave";
        const QString a = ".a.dat.0123456789abcdef-0.nysave";
        ASSERT_TRUE(dir.write(p, "new project"));
        ASSERT_TRUE(dir.write(a, "new a"));
        // A first-format journal: file pairs only, with no identities.
        ASSERT_TRUE(dir.write(".p.nyr.journal",
                              journalText("state committed\r\nfile\t" + p.toLatin1() +
                                          "\tp.nyr\r\nfile\t" + a.toLatin1() + "\ta.dat\r\n")));
        for (const QString& name : {QString("p.nyr"), QString("a.dat"), p, a})
            setTime(dir.file(name), journalTime - 5);
        // With aTime 0, a.dat gets journalTime - 5, older than the journal. With aTime 10, it gets
        // journalTime + 10, newer than the journal, so recovery keeps "old a".
        setTime(dir.file("a.dat"), journalTime + c.aTime - (c.aTime ? 0 : 5));
        // The project file's temporary has already been renamed into p.nyr, as if the save was
        // killed while putting files in place.
        if (c.projectRenamed) {
            ASSERT_TRUE(QFile::remove(dir.file("p.nyr")));
            ASSERT_TRUE(QFile::rename(dir.file(p), dir.file("p.nyr")));
        }
        // A p.nyr newer than the journal, where the temporary should already be, is not what the
        // save wrote, so recovery must refuse.
        if (c.recovery == Recovery::Failed)
            setTime(dir.file("p.nyr"), journalTime + 10);
        // Set after every other change to the folder, since writing the journal stamped it with
        // the present time.
        setTime(dir.file(".p.nyr.journal"), journalTime);
        EXPECT_EQ(nyFileTransaction::recover(dir.file("p.nyr")), c.recovery);
        if (c.recovery != Recovery::Failed) {
            EXPECT_EQ(dir.read("p.nyr"), QByteArray(c.project));
            EXPECT_EQ(dir.read("a.dat"), QByteArray(c.a));
            // Recovery removed every temporary and then the journal.
            EXPECT_EQ(temporariesIn(dir.path()), QStringList());
            EXPECT_FALSE(QFile::exists(dir.file(".p.nyr.journal")));
        } else {
            // A refused recovery keeps the journal, and a.dat keeps its old bytes.
            EXPECT_TRUE(QFile::exists(dir.file(".p.nyr.journal")));
            EXPECT_EQ(dir.read("a.dat"), QByteArray(c.a));
        }
    }
}

TEST(FileTransaction, ACommitOverAFileChangedMeanwhileKeepsEveryFile)
{
    nyTestDir dir;
    makeFolderHold(dir, kOldSet);
    nyTestDir logDir;
    // Sends the app log to a fresh file, so its text can be searched below.
    nyAppLog::setFileName(logDir.file("app.log"));
    {
        nyFileTransaction transaction(dir.file("p.nyr"));
        ASSERT_TRUE(transaction.begin());
        ASSERT_TRUE(writeFileAtomically(dir.file("a.dat"), "new a"));
        ASSERT_TRUE(writeFileAtomically(dir.file("p.nyr"), "new project"));
        // Another program replaces a.dat before the save commits.
        ASSERT_TRUE(dir.write("a.dat", "another program's a"));
        EXPECT_FALSE(transaction.commit());
    }
    FolderFiles expected = kOldSet;
    expected["a.dat"] = "another program's a";
    // The failed commit put nothing in place, not even p.nyr, and the other program's a.dat is
    // kept.
    EXPECT_EQ(folderFiles(dir), expected);
    // The log line names the full path of the file that was changed.
    EXPECT_TRUE(QString::fromLatin1(logDir.read("app.log"))
                    .contains("A file was changed by another program while it was being saved: " +
                              dir.file("a.dat")));
    nyAppLog::setFileName(QString());
}
