#include "core/nyFileTransaction.h"

#include "core/nyAppLog.h"
#include "core/nyAtomicFile.h"
#include "core/nyTextFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::function<void()>& stepHook()
{
    static std::function<void()> hook;
    return hook;
}

void step()
{
    if (stepHook())
        stepHook()();
}

int& lockWaitMilliseconds()
{
    static int milliseconds = 5000;
    return milliseconds;
}

// Journals of today's format record what each file was; those of the first format (which this
// version still finishes) only the names.
const QByteArray kHeader = "nyro file transaction 2";
const QByteArray kFirstHeader = "nyro file transaction 1";
const QByteArray kSuffix = ".nysave";
const QByteArray kAbsent = "absent";
constexpr int kTokenDigits = 16;
// What a temporary's name adds to the stem of its target's name: ".", the token, "-", the
// sequence number and the suffix.
constexpr int kStagedTemporaryReserve = 1 + kTokenDigits + 1 + 10 + 7;
// A journal lists one line per file; far more than any project holds.
constexpr qint64 kMaxJournalBytes = 16 << 20;

QByteArray folderOf(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/') + 1);
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

bool isToken(const QByteArray& text)
{
    if (text.size() != kTokenDigits)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Whether name is the name of a temporary of a file named target made by the transaction
// token (any transaction's when token is empty): "." target "." token "-" digits ".nysave"
// (with the stem of a target whose name is too long for that, helperStem).
bool isTemporaryName(const QByteArray& name, const QByteArray& target, const QByteArray& token)
{
    const QByteArray head = '.' + helperStem(target, kStagedTemporaryReserve) + '.';
    if (!name.startsWith(head) || !name.endsWith(kSuffix))
        return false;
    const QByteArray rest = name.mid(head.size(), name.size() - head.size() - kSuffix.size());
    const int dash = rest.lastIndexOf('-');
    if (dash < 0 || dash + 1 == rest.size())
        return false;
    for (const char c : rest.mid(dash + 1))
        if (c < '0' || c > '9')
            return false;
    const QByteArray owner = rest.left(dash);
    return token.isEmpty() ? isToken(owner) : owner == token;
}

// Whether name is a temporary of any file made by the transaction token.
bool isTemporaryOfToken(const QByteArray& name, const QByteArray& token)
{
    const QByteArray tail = '.' + token + '-';
    const int at = name.lastIndexOf(tail);
    return name.startsWith('.') && at > 1 && isTemporaryName(name, name.mid(1, at - 1), token);
}

// The names in a folder.
std::vector<QByteArray> namesIn(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// Removes the entries of folder that match; false when one of them cannot be removed.
bool removeMatching(const QByteArray& folder, const std::function<bool(const QByteArray&)>& match)
{
    bool ok = true;
    for (const QByteArray& name : namesIn(folder))
        if (match(name))
            ok = ::unlink((folder + name).constData()) == 0 && ok;
    return ok;
}

// Forces the entries of a folder (renames, removals) to the disk, where files are synced.
void syncFolder(const QByteArray& folder)
{
    if (!nyAtomicFile::syncsToDisk())
        return;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A file as the journal records it: its size and modification time, which a rename keeps and
// any later write or replacement changes. Inode numbers are left out: some file systems give
// new ones after every mount.
QByteArray identityOf(const struct stat& s)
{
    return QByteArray::number(qlonglong(s.st_size)) + ':' +
           QByteArray::number(qlonglong(s.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(s.st_mtim.tv_nsec));
}

// What stands at path: "absent" when nothing does, else the identity of the entry itself (a
// link is not followed); empty when it cannot be told.
QByteArray stateOf(const QByteArray& path)
{
    struct stat s;
    if (::lstat(path.constData(), &s) == 0)
        return identityOf(s);
    return errno == ENOENT ? kAbsent : QByteArray();
}

// A path as the journal in folder records it: its name when it lies in folder, else whole.
QByteArray recorded(const QByteArray& path, const QByteArray& folder)
{
    return folderOf(path) == folder ? nameOf(path) : path;
}

// The path a journal in folder means by a recorded name; empty for a name that is neither a
// plain file name nor an absolute path without "." or ".." parts (so a name never climbs out
// of the folder or through a linked folder unseen).
QByteArray resolved(const QByteArray& name, const QByteArray& folder)
{
    const bool absolute = name.startsWith('/');
    const QList<QByteArray> parts = (absolute ? name.mid(1) : name).split('/');
    if (!absolute && parts.size() != 1)
        return QByteArray();
    for (const QByteArray& part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            return QByteArray();
    return absolute ? name : folder + name;
}

// The name of the helper of the file named name with suffix, without its leading ".": a
// project of the longest name the system allows has its lock and journal too.
QString helperName(const QString& name, const char* suffix)
{
    const QByteArray tail(suffix);
    return QFile::decodeName(helperStem(QFile::encodeName(name), tail.size()) + tail);
}

QByteArray absoluteName(const QString& path)
{
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

// The files outside folder that a save of the folder's files replaces: those that the
// symbolic links in the folder point to.
std::set<QByteArray> linkedTargets(const QByteArray& folder)
{
    std::set<QByteArray> targets;
    for (const QByteArray& name : namesIn(folder)) {
        struct stat s;
        const QByteArray path = folder + name;
        if (::lstat(path.constData(), &s) == 0 && S_ISLNK(s.st_mode))
            targets.insert(nyAtomicFile::targetOf(QFile::decodeName(path)));
    }
    return targets;
}

// One file of a journal.
struct JournalFile
{
    QByteArray temporary;
    QByteArray target;
    QByteArray written; // the temporary's identity (empty in a first-format journal)
    QByteArray before;  // the target's state when the save first wrote it (idem)
};

// What a journal holds.
struct Journal
{
    bool firstFormat = false;
    QByteArray token;
    bool committed = false;
    std::vector<JournalFile> files;
};

// Reads a journal; false when it is not one that a transaction wrote whole, or names files
// that are not a temporary and its target, or a target that is not a file of the folder's
// (in it, or reached through a symbolic link in it), so that finishing it never renames a file
// of the user's.
bool readJournal(const QByteArray& path, Journal& journal)
{
    const QString name = QFile::decodeName(path);
    struct stat s;
    if (::lstat(path.constData(), &s) != 0 || !S_ISREG(s.st_mode) || s.st_size > kMaxJournalBytes)
        return false;
    QByteArray bytes;
    if (readTextFileBytes(name, bytes) != nyTextRead::Done)
        return false;
    const QByteArray folder = folderOf(path);
    const QList<QByteArray> lines = bytes.split('\n');
    // Header, token, state, the files, "end" and the empty piece after the last line end.
    if (lines.size() < 5 || !lines.last().isEmpty())
        return false;
    QList<QByteArray> body;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].endsWith('\r'))
            return false;
        body.append(lines[i].left(lines[i].size() - 1));
    }
    journal.firstFormat = body.first() == kFirstHeader;
    if ((body.first() != kHeader && !journal.firstFormat) || body.last() != "end" ||
        !body[1].startsWith("token "))
        return false;
    journal.token = body[1].mid(6);
    if (!isToken(journal.token))
        return false;
    if (body[2] == "state committed")
        journal.committed = true;
    else if (body[2] != "state begun")
        return false;
    std::set<QByteArray> linked;
    bool linksRead = false;
    for (int i = 3; i + 1 < body.size(); ++i) {
        const QList<QByteArray> fields = body[i].split('\t');
        if (!journal.committed || fields.size() != (journal.firstFormat ? 3 : 5) ||
            fields[0] != "file")
            return false;
        JournalFile file;
        file.temporary = resolved(fields[1], folder);
        file.target = resolved(fields[2], folder);
        if (file.temporary.isEmpty() || file.target.isEmpty() ||
            folderOf(file.temporary) != folderOf(file.target) ||
            !isTemporaryName(nameOf(file.temporary), nameOf(file.target), journal.token))
            return false;
        if (folderOf(file.target) != folder) {
            if (!linksRead)
                linked = linkedTargets(folder);
            linksRead = true;
            if (linked.count(file.target) == 0)
                return false;
        }
        if (!journal.firstFormat) {
            file.written = fields[3];
            file.before = fields[4];
            if (file.written.isEmpty() || file.before.isEmpty())
                return false;
        }
        journal.files.push_back(file);
    }
    return true;
}

// What recovery does with one file of a committed journal.
enum class Finish {
    Rename, // the temporary replaces the target
    Done,   // renamed already
    Keep,   // the target changed since the save began: it stays, the temporary goes
    Refuse, // the file cannot be finished: the set would be a mix
};

// Decides for one file. A first-format journal records no identities: there the journal's own
// time stands in, as every temporary was complete, and every old target older, when it was
// written.
Finish decide(const JournalFile& file, const Journal& journal, const struct stat& journalStat)
{
    struct stat temporary;
    const bool present = ::lstat(file.temporary.constData(), &temporary) == 0;
    if (present && !S_ISREG(temporary.st_mode))
        return Finish::Refuse;
    const QByteArray target = stateOf(file.target);
    if (target.isEmpty())
        return Finish::Refuse;
    if (journal.firstFormat) {
        struct stat t;
        const bool older = ::lstat(file.target.constData(), &t) == 0 &&
                           (t.st_mtim.tv_sec < journalStat.st_mtim.tv_sec ||
                            (t.st_mtim.tv_sec == journalStat.st_mtim.tv_sec &&
                             t.st_mtim.tv_nsec <= journalStat.st_mtim.tv_nsec));
        if (present)
            return target == kAbsent || older ? Finish::Rename : Finish::Keep;
        return older ? Finish::Done : Finish::Refuse;
    }
    if (present) {
        // Not the file this save wrote: someone else's, under its name.
        if (identityOf(temporary) != file.written)
            return Finish::Refuse;
        return target == file.before ? Finish::Rename : Finish::Keep;
    }
    // Gone: renamed by this save only when the target is the file the save wrote.
    return target == file.written ? Finish::Done : Finish::Refuse;
}

// Removes the temporaries of the transaction token in folder, and those it made beside the
// files that the folder's symbolic links point to.
void removeTemporaries(const QByteArray& folder, const QByteArray& token)
{
    removeMatching(folder,
                   [&token](const QByteArray& name) { return isTemporaryOfToken(name, token); });
    for (const QByteArray& target : linkedTargets(folder)) {
        const QByteArray name = nameOf(target);
        removeMatching(folderOf(target), [&name, &token](const QByteArray& entry) {
            return isTemporaryName(entry, name, token);
        });
    }
}

void logLine(const QByteArray& text, const QByteArray& path)
{
    nyAppLog::appendLine(QString::fromLatin1(text) + QFile::decodeName(path));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lock

nyFileTransactionLock::nyFileTransactionLock(const QString& anchor)
    : m_path(absoluteName(lockPath(anchor)))
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // A link in its place is not followed: the lock file is made here or not at all.
        int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EACCES || errno == EROFS))
            fd = ::open(m_path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            m_state = Unavailable;
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before removes the file as it lets go: a lock on a file that is no
            // longer the one of that name locks nothing, and is taken again.
            struct stat held, named;
            if (::fstat(fd, &held) == 0 && ::lstat(m_path.constData(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                m_fd = fd;
                m_state = Held;
                return;
            }
            ::close(fd);
            continue;
        }
        const int error = errno;
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) {
            // A file system without locks: saving there goes on as it did before locks.
            m_fd = fd;
            m_state = Held;
            return;
        }
        ::close(fd);
        if (error != EWOULDBLOCK && error != EINTR) {
            m_state = Unavailable;
            return;
        }
        if (waited.elapsed() >= lockWaitMilliseconds()) {
            m_state = Busy;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

nyFileTransactionLock::~nyFileTransactionLock()
{
    if (m_fd < 0)
        return;
    ::unlink(m_path.constData());
    ::close(m_fd);
}

QString nyFileTransactionLock::lockPath(const QString& anchor)
{
    const int slash = anchor.lastIndexOf(QLatin1Char('/'));
    return anchor.left(slash + 1) + QLatin1Char('.') + helperName(anchor.mid(slash + 1), ".lock");
}

void nyFileTransactionLock::setWait(int milliseconds)
{
    lockWaitMilliseconds() = milliseconds;
}

int nyFileTransactionLock::wait()
{
    return lockWaitMilliseconds();
}

// ---------------------------------------------------------------------------------------------
// Transaction

nyFileTransaction::nyFileTransaction(const QString& anchor)
    : m_anchor(absoluteName(anchor)), m_journal(absoluteName(journalPath(anchor)))
{
    const quint64 random = QRandomGenerator::system()->generate64();
    m_token = QByteArray::number(random, 16).rightJustified(kTokenDigits, '0');
}

nyFileTransaction::~nyFileTransaction()
{
    if (m_begun && !m_ended)
        rollBack();
}

nyFileTransaction* nyFileTransaction::current()
{
    return dynamic_cast<nyFileTransaction*>(nyAtomicFileSet::current());
}

void nyFileTransaction::setStepHook(std::function<void()> hook)
{
    stepHook() = std::move(hook);
}

QString nyFileTransaction::journalPath(const QString& anchor)
{
    const int slash = anchor.lastIndexOf(QLatin1Char('/'));
    return anchor.left(slash + 1) + QLatin1Char('.') +
           helperName(anchor.mid(slash + 1), ".journal");
}

bool nyFileTransaction::begin()
{
    if (m_begun)
        return false;
    m_lock = std::make_unique<nyFileTransactionLock>(QFile::decodeName(m_anchor));
    if (m_lock->state() != nyFileTransactionLock::Held) {
        m_busy = m_lock->state() == nyFileTransactionLock::Busy;
        m_lock.reset();
        return false;
    }
    const Recovery recovery = recoverLocked(QFile::decodeName(m_anchor));
    if (recovery == Recovery::Failed || recovery == Recovery::Busy) {
        m_lock.reset();
        return false;
    }
    m_previous = nyAtomicFileSet::current();
    setCurrent(this);
    m_begun = true;
    if (!writeJournal(false)) {
        rollBack();
        return false;
    }
    step();
    return true;
}

QByteArray nyFileTransaction::temporaryFor(const QByteArray& target)
{
    if (m_before.count(target) == 0)
        m_before[target] = stateOf(target);
    return folderOf(target) + '.' + helperStem(nameOf(target), kStagedTemporaryReserve) + '.' +
           m_token + '-' + QByteArray::number(m_sequence++) + kSuffix;
}

bool nyFileTransaction::defers(const QByteArray& target) const
{
    return target != m_journal;
}

QVector<QPair<QByteArray, QByteArray>> nyFileTransaction::stagedFiles() const
{
    QVector<QPair<QByteArray, QByteArray>> files;
    for (const Entry& entry : m_entries)
        files.append(qMakePair(entry.temporary, entry.target));
    return files;
}

void nyFileTransaction::stage(const QByteArray& temporary, const QByteArray& target)
{
    // The journal is a line-based text: names with line ends or tabs cannot be recorded.
    if (target.contains('\n') || target.contains('\r') || target.contains('\t'))
        m_failed = true;
    for (Entry& entry : m_entries)
        if (entry.target == target) {
            ::unlink(entry.temporary.constData());
            entry.temporary = temporary;
            step();
            return;
        }
    // The anchor is put in place first: a folder that shows it can always be completed.
    if (target == m_anchor)
        m_entries.insert(m_entries.begin(), Entry{temporary, target});
    else
        m_entries.push_back(Entry{temporary, target});
    step();
}

bool nyFileTransaction::writeJournal(bool committed)
{
    const QByteArray folder = folderOf(m_journal);
    QByteArray text = kHeader + "\r\ntoken " + m_token + "\r\nstate " +
                      (committed ? "committed" : "begun") + "\r\n";
    if (committed)
        for (const Entry& entry : m_entries) {
            const QByteArray written = stateOf(entry.temporary);
            const auto before = m_before.find(entry.target);
            if (written.isEmpty() || written == kAbsent || before == m_before.end() ||
                before->second.isEmpty())
                return false;
            text += "file\t" + recorded(entry.temporary, folder) + '\t' +
                    recorded(entry.target, folder) + '\t' + written + '\t' + before->second +
                    "\r\n";
        }
    text += "end\r\n";
    return writeFileAtomically(QFile::decodeName(m_journal), text);
}

bool nyFileTransaction::ownsJournal() const
{
    QByteArray bytes;
    struct stat s;
    return ::lstat(m_journal.constData(), &s) == 0 && S_ISREG(s.st_mode) &&
           s.st_size <= kMaxJournalBytes &&
           readTextFileBytes(QFile::decodeName(m_journal), bytes) == nyTextRead::Done &&
           bytes.contains("\r\ntoken " + m_token + "\r\n");
}

bool nyFileTransaction::commit()
{
    if (!m_begun || m_ended)
        return false;
    // A target that another program replaced meanwhile (a file shared with another project of
    // the folder) is not overwritten with what this save read before.
    for (const Entry& entry : m_entries)
        if (stateOf(entry.target) != m_before[entry.target]) {
            logLine("A file was changed by another program while it was being saved: ",
                    entry.target);
            m_failed = true;
        }
    if (m_failed || !ownsJournal() || !writeJournal(true)) {
        rollBack();
        return false;
    }
    step();
    end();
    std::set<QByteArray> folders;
    for (const Entry& entry : m_entries) {
        if (::rename(entry.temporary.constData(), entry.target.constData()) != 0) {
            m_lock.reset();
            return false; // the committed journal stays for recover()
        }
        folders.insert(folderOf(entry.target));
        step();
    }
    for (const QByteArray& folder : folders)
        syncFolder(folder);
    // Every file is in place: a journal that could not be removed finds nothing left to do.
    ::unlink(m_journal.constData());
    syncFolder(folderOf(m_journal));
    step();
    m_lock.reset();
    return true;
}

void nyFileTransaction::rollBack()
{
    end();
    for (const Entry& entry : m_entries)
        ::unlink(entry.temporary.constData());
    m_entries.clear();
    if (ownsJournal())
        ::unlink(m_journal.constData());
    m_lock.reset();
}

void nyFileTransaction::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (nyAtomicFileSet::current() == this)
        setCurrent(m_previous);
}

nyFileTransaction::Recovery nyFileTransaction::recover(const QString& anchor)
{
    const nyFileTransactionLock lock(anchor);
    if (lock.state() == nyFileTransactionLock::Busy)
        return Recovery::Busy;
    return recoverLocked(anchor);
}

nyFileTransaction::Recovery nyFileTransaction::recoverLocked(const QString& anchor)
{
    const QByteArray journalFile = absoluteName(journalPath(anchor));
    const QByteArray folder = folderOf(journalFile);
    const QByteArray journalName = nameOf(journalFile);
    // A journal is only ever valid once renamed into place: its leftover temporaries go.
    removeMatching(folder, [&journalName](const QByteArray& name) {
        return isTemporaryName(name, journalName, QByteArray());
    });
    struct stat journalStat;
    if (::lstat(journalFile.constData(), &journalStat) != 0)
        return errno == ENOENT ? Recovery::Nothing : Recovery::Failed;

    Journal journal;
    if (!readJournal(journalFile, journal))
        return Recovery::Failed;
    const QByteArray token = journal.token;
    if (!journal.committed) {
        // Its files were not all written: the old ones stand.
        removeTemporaries(folder, token);
        ::unlink(journalFile.constData());
        syncFolder(folder);
        logLine("An interrupted save was undone: ", journalFile);
        return Recovery::Undone;
    }

    // Everything is decided before anything is renamed: a set that cannot be finished whole
    // is left as it is, for the user to look at.
    std::vector<Finish> plan;
    for (const JournalFile& file : journal.files) {
        plan.push_back(decide(file, journal, journalStat));
        if (plan.back() == Finish::Refuse)
            return Recovery::Failed;
    }
    // A save whose anchor was replaced since, before any of its files was put in place, is
    // older than what the folder shows: none of it is finished.
    const bool stale = !journal.files.empty() &&
                       journal.files.front().target == absoluteName(anchor) &&
                       plan.front() == Finish::Keep &&
                       std::find(plan.begin(), plan.end(), Finish::Done) == plan.end();
    std::set<QByteArray> folders;
    for (size_t i = 0; i < journal.files.size(); ++i) {
        const JournalFile& file = journal.files[i];
        if (plan[i] == Finish::Rename && !stale) {
            if (::rename(file.temporary.constData(), file.target.constData()) != 0)
                return Recovery::Failed;
        } else if (plan[i] != Finish::Done) {
            ::unlink(file.temporary.constData());
            if (plan[i] == Finish::Keep)
                logLine("A file changed since the interrupted save began is kept: ", file.target);
        }
        folders.insert(folderOf(file.target));
    }
    for (const QByteArray& f : folders)
        syncFolder(f);
    // What is left of the transaction's temporaries.
    removeTemporaries(folder, token);
    // The files are now all old or all new: a journal that cannot be removed is harmless.
    ::unlink(journalFile.constData());
    syncFolder(folder);
    logLine(stale ? "An interrupted save older than the project was discarded: "
                  : "An interrupted save was completed: ",
            journalFile);
    return stale ? Recovery::Undone : Recovery::Completed;
}
