#include "core/nyAtomicFile.h"
#include "core/nyTextFile.h"
#include "nyChildProcess.h"
#include "nyTestDir.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const QByteArray kOld = "old bytes that must survive\r\n";

// The names in a folder, hidden ones (temporary files) included.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Permission bits of a file.
mode_t modeOf(const QString& path)
{
    struct stat s;
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? s.st_mode & 07777 : 0;
}

} // namespace

TEST(AtomicFile, CreatesAndReplacesKeepingThePermissions)
{
    nyTestDir dir;
    const QString target = dir.file("a.dat");
    EXPECT_TRUE(writeFileAtomically(target, "first"));
    EXPECT_EQ(dir.read("a.dat"), QByteArray("first"));
    // A new file gets the usual permissions of the process, not those of a temporary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(target), 0666 & ~mask);

    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    // Many small writes and one larger than the internal buffer arrive in order.
    QByteArray expected;
    nyAtomicFile file(target);
    ASSERT_TRUE(file.open());
    for (int i = 0; i < 20000; ++i) {
        const QByteArray piece = QByteArray::number(i) + ',';
        EXPECT_EQ(file.write(piece), piece.size());
        expected += piece;
    }
    const QByteArray large(200000, 'x');
    EXPECT_EQ(file.write(large), large.size());
    expected += large;
    EXPECT_TRUE(file.commit());
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(dir.read("a.dat"), expected);
    EXPECT_EQ(modeOf(target), mode_t(0640));
    EXPECT_EQ(entries(dir.path()), QStringList{"a.dat"});
}

// Links are followed as the system follows them: the file at the end is replaced, every link on
// the way stays the link it was.
TEST(AtomicFile, ALinkIsFollowedAndStaysALink)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<QString, QString>> links; // link, its text, made in order
        QString path;                                   // what is written
        QString real;                                   // where the bytes are
    };
    const std::vector<Case> cases = {
        {"one absolute link", {{"link.txt", "@/real.txt"}}, "link.txt", "real.txt"},
        {"a chain of two relative links",
         {{"a/link.txt", "../b/link.txt"}, {"b/link.txt", "../real.txt"}},
         "a/link.txt",
         "real.txt"},
        {"a chain ending in a link to a file not there yet",
         {{"a/link.txt", "../b/link.txt"}, {"b/link.txt", "new.txt"}},
         "a/link.txt",
         "b/new.txt"},
        {"a relative link in a folder reached through a linked folder",
         {{"store/in/link.txt", "../real.txt"}, {"via", "store/in"}},
         "via/link.txt",
         "store/real.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nyTestDir dir;
        for (const char* folder : {"a", "b", "store/in"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
        ASSERT_TRUE(dir.write("real.txt", kOld));
        ASSERT_TRUE(dir.write("store/real.txt", kOld));
        for (const auto& link : c.links) {
            const QString text =
                link.second.startsWith('@') ? dir.path() + link.second.mid(1) : link.second;
            ASSERT_EQ(::symlink(QFile::encodeName(text).constData(),
                                QFile::encodeName(dir.file(link.first)).constData()),
                      0);
        }
        EXPECT_EQ(nyAtomicFile::targetOf(dir.file(c.path)),
                  QFile::encodeName(QFileInfo(dir.file(c.real)).absoluteFilePath()));
        EXPECT_TRUE(writeFileAtomically(dir.file(c.path), "new"));
        for (const auto& link : c.links)
            EXPECT_TRUE(QFileInfo(dir.file(link.first)).isSymLink()) << link.first.toStdString();
        EXPECT_EQ(dir.read(c.real), QByteArray("new"));
        EXPECT_EQ(dir.read(c.path), QByteArray("new"));
    }
}

// A file of the longest name a file may have is replaced, though the name of its temporary
// would be longer than that; its temporary is gone afterwards.
TEST(AtomicFile, AFileOfTheLongestNameIsReplaced)
{
    nyTestDir dir;
    for (const int length : {200, 230, kFileNameLimit}) {
        SCOPED_TRACE(length);
        const QString name = QString(length - 4, 'n') + ".dat";
        ASSERT_EQ(QFile::encodeName(name).size(), length);
        ASSERT_TRUE(dir.write(name, kOld));
        EXPECT_TRUE(writeFileAtomically(dir.file(name), "new"));
        EXPECT_EQ(dir.read(name), QByteArray("new"));
        EXPECT_EQ(entries(dir.path()), QStringList{name});
        ASSERT_TRUE(QFile::remove(dir.file(name)));
    }
}

// Every way a replacement can fail after the file was opened: the result is false, the old
// bytes are still there and no temporary file is left behind.
TEST(AtomicFile, AFailedWriteKeepsTheOldFile)
{
    struct Case
    {
        const char* name;
        // Writes into target in the test process or in a limited child; 1 when it reported
        // success.
        std::function<int(const QString& target)> run;
    };
    const auto smallWrite = [](const QString& target) {
        nyAtomicFile file(target);
        return file.open() && file.write("0123456789abcdef0123456789") == 26 && file.commit();
    };
    const auto largeWrite = [](const QString& target) {
        nyAtomicFile file(target);
        if (!file.open())
            return 0;
        // The write that passes the limit fails at once; later ones are refused too.
        const bool first = file.write(QByteArray(100000, 'x')) == 100000;
        const bool second = file.write("y") == 1;
        return int(first || second || file.commit());
    };
    const Case cases[] = {
        // Buffered bytes that do not fit fail only at the flush in commit().
        {"full disk, buffered write",
         [&](const QString& t) { return runWithFileSizeLimit(10, [&] { return smallWrite(t); }); }},
        {"full disk, large write",
         [&](const QString& t) { return runWithFileSizeLimit(1000, [&] { return largeWrite(t); }); }},
        {"full disk, text writer",
         [](const QString& t) {
             return runWithFileSizeLimit(4, [&] { return int(writeTextFile("abcdefgh", t, true)); });
         }},
        {"cancelled",
         [](const QString& t) {
             nyAtomicFile file(t);
             file.open();
             file.write("new bytes");
             file.cancelWriting();
             return int(file.commit());
         }},
        {"closed before commit",
         [](const QString& t) {
             nyAtomicFile file(t);
             file.open();
             file.write("new bytes");
             file.close();
             return int(file.commit());
         }},
        {"destroyed before commit",
         [](const QString& t) {
             {
                 nyAtomicFile file(t);
                 file.open();
                 file.write("new bytes");
             }
             return 0;
         }},
        {"commit without open", [](const QString& t) { return int(nyAtomicFile(t).commit()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nyTestDir dir;
        ASSERT_TRUE(dir.write("old.dat", kOld));
        EXPECT_EQ(c.run(dir.file("old.dat")), 0);
        EXPECT_EQ(dir.read("old.dat"), kOld);
        EXPECT_EQ(entries(dir.path()), QStringList{"old.dat"});
    }
    // Without the limit the same writes succeed, so the limit is what made them fail.
    nyTestDir dir;
    EXPECT_TRUE(smallWrite(dir.file("s.dat")));
    EXPECT_EQ(dir.read("s.dat").size(), 26);
    EXPECT_EQ(runInChild([&] { return int(writeTextFile("abcdefgh", dir.file("t.dat"), true)); }),
              1);
    EXPECT_EQ(dir.read("t.dat"), QByteArray("abcdefgh"));
}

TEST(AtomicFile, ATargetThatCannotBeReplacedIsNotOpened)
{
    nyTestDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    ASSERT_TRUE(dir.write("readonly.dat", kOld));
    ASSERT_TRUE(dir.write("locked/inside.dat", kOld));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("readonly.dat")).constData(), 0444), 0);
    // Writable itself, in a folder that is not: only a new file there could replace it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("locked/inside.dat")).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("locked")).constData(), 0555), 0);
    // The folder is open to everyone so that an unprivileged child may try.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);

    for (const char* name : {"missing/a.dat", "folder", "readonly.dat", "locked/inside.dat"}) {
        SCOPED_TRACE(name);
        const QString target = dir.file(name);
        EXPECT_EQ(runUnprivileged([&] {
                      nyAtomicFile file(target);
                      return int(file.open()) + 2 * int(writeFileAtomically(target, "new"));
                  }),
                  0);
    }
    EXPECT_EQ(dir.read("readonly.dat"), kOld);
    EXPECT_EQ(dir.read("locked/inside.dat"), kOld);
    EXPECT_EQ(entries(dir.path()), QStringList({"folder", "locked", "readonly.dat"}));
    EXPECT_EQ(entries(dir.file("locked")), QStringList{"inside.dat"});
    ::chmod(QFile::encodeName(dir.file("locked")).constData(), 0755);
}

TEST(AtomicFile, ATargetThatIsNoFileIsNotReplaced)
{
    // A FIFO, and a link to one (as a link to a device would lead to /dev/zero): a file put in
    // its place would take it from every program that uses it.
    nyTestDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe")).constData(), 0666), 0);
    ASSERT_TRUE(QFile::link(dir.file("pipe"), dir.file("link")));
    for (const char* name : {"pipe", "link"}) {
        SCOPED_TRACE(name);
        nyAtomicFile file(dir.file(name));
        EXPECT_FALSE(file.open());
        EXPECT_FALSE(writeFileAtomically(dir.file(name), "new"));
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(dir.file("pipe")).constData(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
    // No temporary file is left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                         QDir::NoDotAndDotDot),
              QStringList({"link", "pipe"}));
}
