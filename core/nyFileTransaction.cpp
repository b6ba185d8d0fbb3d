#include "core/nyFileTransaction.h"

#include "core/nyAtomicFile.h"
#include "core/nyTextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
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

const QByteArray kHeader = "nyro file transaction 1";
const QByteArray kSuffix = ".nysave";
constexpr int kTokenDigits = 16;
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
// token (any transaction's when token is empty): "." target "." token "-" digits ".nysave".
bool isTemporaryName(const QByteArray& name, const QByteArray& target, const QByteArray& token)
{
    const QByteArray head = '.' + target + '.';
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

bool exists(const QByteArray& path)
{
    struct stat s;
    return ::lstat(path.constData(), &s) == 0;
}

// A path as the journal in folder records it: its name when it lies in folder, else whole.
QByteArray recorded(const QByteArray& path, const QByteArray& folder)
{
    return folderOf(path) == folder ? nameOf(path) : path;
}

// The path a journal in folder means by a recorded name.
QByteArray resolved(const QByteArray& name, const QByteArray& folder)
{
    return name.startsWith('/') ? name : folder + name;
}

QByteArray absoluteName(const QString& path)
{
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

// What a journal holds.
struct Journal
{
    QByteArray token;
    bool committed = false;
    std::vector<std::pair<QByteArray, QByteArray>> files; // temporary, target
};

// Reads a journal; false when it is not one that a transaction wrote whole, or names files
// that are not a temporary and its target (so that finishing it never renames a file of the
// user's).
bool readJournal(const QByteArray& path, Journal& journal)
{
    const QString name = QFile::decodeName(path);
    if (QFileInfo(name).size() > kMaxJournalBytes)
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
    if (body.first() != kHeader || body.last() != "end" || !body[1].startsWith("token "))
        return false;
    journal.token = body[1].mid(6);
    if (!isToken(journal.token))
        return false;
    if (body[2] == "state committed")
        journal.committed = true;
    else if (body[2] != "state begun")
        return false;
    for (int i = 3; i + 1 < body.size(); ++i) {
        const QList<QByteArray> pair = body[i].split('\t');
        if (!journal.committed || pair.size() != 3 || pair[0] != "file")
            return false;
        const QByteArray temporary = resolved(pair[1], folder);
        const QByteArray target = resolved(pair[2], folder);
        if (folderOf(temporary) != folderOf(target) ||
            !isTemporaryName(nameOf(temporary), nameOf(target), journal.token))
            return false;
        journal.files.emplace_back(temporary, target);
    }
    return true;
}

} // namespace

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
    return anchor.left(slash + 1) + QLatin1Char('.') + anchor.mid(slash + 1) +
           QStringLiteral(".journal");
}

bool nyFileTransaction::begin()
{
    if (m_begun || !recover(QFile::decodeName(m_anchor)))
        return false;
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
    return folderOf(target) + '.' + nameOf(target) + '.' + m_token + '-' +
           QByteArray::number(m_sequence++) + kSuffix;
}

bool nyFileTransaction::defers(const QByteArray& target) const
{
    return target != m_journal;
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
        for (const Entry& entry : m_entries)
            text += "file\t" + recorded(entry.temporary, folder) + '\t' +
                    recorded(entry.target, folder) + "\r\n";
    text += "end\r\n";
    return writeFileAtomically(QFile::decodeName(m_journal), text);
}

bool nyFileTransaction::commit()
{
    if (!m_begun || m_ended)
        return false;
    if (m_failed || !writeJournal(true)) {
        rollBack();
        return false;
    }
    step();
    end();
    std::set<QByteArray> folders;
    for (const Entry& entry : m_entries) {
        if (::rename(entry.temporary.constData(), entry.target.constData()) != 0)
            return false; // the committed journal stays for recover()
        folders.insert(folderOf(entry.target));
        step();
    }
    for (const QByteArray& folder : folders)
        syncFolder(folder);
    // Every file is in place: a journal that could not be removed finds nothing left to do.
    ::unlink(m_journal.constData());
    syncFolder(folderOf(m_journal));
    step();
    return true;
}

void nyFileTransaction::rollBack()
{
    end();
    for (const Entry& entry : m_entries)
        ::unlink(entry.temporary.constData());
    m_entries.clear();
    ::unlink(m_journal.constData());
}

void nyFileTransaction::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (nyAtomicFileSet::current() == this)
        setCurrent(m_previous);
}

bool nyFileTransaction::recover(const QString& anchor)
{
    const QByteArray journalFile = absoluteName(journalPath(anchor));
    const QByteArray folder = folderOf(journalFile);
    const QByteArray journalName = nameOf(journalFile);
    // A journal is only ever valid once renamed into place: its leftover temporaries go.
    removeMatching(folder, [&journalName](const QByteArray& name) {
        return isTemporaryName(name, journalName, QByteArray());
    });
    if (!exists(journalFile))
        return true;

    Journal journal;
    if (!readJournal(journalFile, journal))
        return false;
    if (journal.committed) {
        // Every temporary was complete when the journal was written; one that is gone was
        // renamed already.
        std::set<QByteArray> folders;
        for (const auto& file : journal.files) {
            if (exists(file.first) &&
                ::rename(file.first.constData(), file.second.constData()) != 0)
                return false;
            folders.insert(folderOf(file.second));
        }
        for (const QByteArray& f : folders)
            syncFolder(f);
    }
    // What is left of the transaction's temporaries: all of them when it was only begun.
    const QByteArray token = journal.token;
    removeMatching(folder,
                   [&token](const QByteArray& name) { return isTemporaryOfToken(name, token); });
    // The files are now all old or all new: a journal that cannot be removed is harmless.
    ::unlink(journalFile.constData());
    syncFolder(folder);
    return true;
}
