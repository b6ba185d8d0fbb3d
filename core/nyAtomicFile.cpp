#include "core/nyAtomicFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes gathered before they go to the file: the binary writers write a few bytes at a time.
constexpr int bufferCapacity = 64 * 1024;

// What a temporary's name adds to its stem: ".tmp", the process id, the counter and the attempt.
constexpr int kTemporaryReserve = 4 + 10 + 1 + 10 + 1 + 3;

// A name for the temporary file beside target that no other writer of this process uses.
QByteArray temporaryName(const QByteArray& target, int attempt)
{
    static std::atomic<unsigned> counter{0};
    const int slash = target.lastIndexOf('/');
    return target.left(slash + 1) + '.' + helperStem(target.mid(slash + 1), kTemporaryReserve) +
           ".tmp" + QByteArray::number(qlonglong(getpid())) + '_' + QByteArray::number(counter++) +
           '_' + QByteArray::number(attempt);
}

// The folder part of path (up to its last "/") with its links resolved, when it exists.
QByteArray realFolderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray("/") : path.left(slash);
    char real[PATH_MAX];
    if (::realpath(folder.constData(), real) == nullptr)
        return folder;
    return QByteArray(real);
}

std::atomic<bool> s_syncToDisk{true};

thread_local nyAtomicFileSet* t_currentSet = nullptr;

} // namespace

void nyAtomicFile::setSyncToDisk(bool sync)
{
    s_syncToDisk = sync;
}

bool nyAtomicFile::syncsToDisk()
{
    return s_syncToDisk;
}

nyAtomicFileSet* nyAtomicFileSet::current()
{
    return t_currentSet;
}

void nyAtomicFileSet::setCurrent(nyAtomicFileSet* set)
{
    t_currentSet = set;
}

nyAtomicFile::nyAtomicFile(const QString& path, QObject* parent) : QIODevice(parent), m_path(path)
{
}

nyAtomicFile::~nyAtomicFile()
{
    discard();
}

QByteArray helperStem(const QByteArray& name, int reserve)
{
    if (1 + name.size() + reserve <= kFileNameLimit)
        return name;
    const QByteArray digest =
        QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(16);
    int keep = std::max(0, kFileNameLimit - 1 - reserve - 1 - int(digest.size()));
    // Not in the middle of a multi-byte letter.
    while (keep > 0 && (uchar(name[keep]) & 0xc0) == 0x80)
        --keep;
    return name.left(keep) + '~' + digest;
}

QByteArray nyAtomicFile::targetOf(const QString& path)
{
    QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // As the system does: each link is read and its text taken from the folder the link really
    // lies in, up to its limit of links in one lookup. The path stays as given while it leads
    // to no link, so that the files of a project reached through a linked folder keep their
    // names there.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(target.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        char text[PATH_MAX];
        const ssize_t n = ::readlink(target.constData(), text, sizeof text - 1);
        if (n <= 0)
            break;
        const QByteArray link(text, int(n));
        const QByteArray next = link.startsWith('/') ? link : realFolderOf(target) + '/' + link;
        // The folders on the way are resolved too (a ".." after a linked folder leaves the
        // folder the link leads to); the last name may be another link or not exist yet.
        const QByteArray folder = realFolderOf(next);
        target = (folder == "/" ? QByteArray() : folder) + next.mid(next.lastIndexOf('/'));
    }
    return target;
}

bool nyAtomicFile::open(OpenMode)
{
    if (isOpen() || m_path.isEmpty())
        return false;
    m_target = targetOf(m_path);

    // An existing target keeps its permissions; a target the user made read-only is not
    // replaced behind his back, nor is one that is no file (a folder, a FIFO, a device that a
    // link leads to: /dev/zero would be replaced by a file for every program).
    mode_t mode = 0666; // the umask applies to a new file
    struct stat old;
    const bool exists = ::stat(m_target.constData(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode) || ::access(m_target.constData(), W_OK) != 0)
            return false;
        mode = old.st_mode & 07777;
    }

    m_set = nyAtomicFileSet::current();
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const QByteArray temp =
            m_set ? m_set->temporaryFor(m_target) : temporaryName(m_target, attempt);
        m_fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            m_temp = temp;
        else if (errno != EEXIST)
            break;
    }
    if (m_fd < 0)
        return false;
    if (exists && ::fchmod(m_fd, mode) != 0) {
        discard();
        return false;
    }
    m_failed = false;
    m_buffer.clear();
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool nyAtomicFile::commit()
{
    if (!isOpen() || m_fd < 0) {
        discard();
        return false;
    }
    const bool sync = m_sync && s_syncToDisk;
    bool ok = !m_failed && flushBuffer() && (!sync || ::fsync(m_fd) == 0);
    // close() reports the errors of file systems that write back only then.
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (m_set) {
        // A set that ended meanwhile cannot take the file any more.
        ok = ok && nyAtomicFileSet::current() == m_set;
        if (ok && m_set->defers(m_target)) {
            m_set->stage(m_temp, m_target);
            m_temp.clear();
            discard();
            return true;
        }
    }
    ok = ok && ::rename(m_temp.constData(), m_target.constData()) == 0;
    if (ok)
        m_temp.clear();
    if (ok && sync) {
        // The rename itself reaches the disk with the folder; a failure here loses nothing
        // that the old file held, so it is not reported.
        const QByteArray folder = m_target.left(m_target.lastIndexOf('/') + 1);
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    discard();
    return ok;
}

void nyAtomicFile::cancelWriting()
{
    m_failed = true;
}

void nyAtomicFile::close()
{
    discard();
}

qint64 nyAtomicFile::readData(char*, qint64)
{
    return -1;
}

qint64 nyAtomicFile::writeData(const char* data, qint64 size)
{
    if (m_failed || m_fd < 0)
        return -1;
    if (m_buffer.size() + size > bufferCapacity) {
        if (!flushBuffer())
            return -1;
        if (size >= bufferCapacity)
            return writeAll(data, size) ? size : -1;
    }
    m_buffer.append(data, int(size));
    return size;
}

bool nyAtomicFile::flushBuffer()
{
    if (m_failed)
        return false;
    const bool ok = writeAll(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

bool nyAtomicFile::writeAll(const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

void nyAtomicFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, nyFileSync sync)
{
    nyAtomicFile file(path);
    if (!file.open())
        return false;
    if (sync == nyFileSync::Deferred)
        file.skipSyncToDisk();
    file.write(bytes);
    return file.commit();
}

bool copyFileAtomically(const QString& source, const QString& target)
{
    const QFileInfo from(source);
    if (!from.isFile())
        return false;
    const QFileInfo to(target);
    if (to.exists() && to.canonicalFilePath() == from.canonicalFilePath())
        return true;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    nyAtomicFile out(target);
    if (!out.open())
        return false;
    // In pieces: matrix files run to hundreds of megabytes.
    constexpr qint64 kPiece = 1 << 20;
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(piece.data(), kPiece);
        if (n < 0) {
            out.cancelWriting();
            break;
        }
        if (n == 0)
            break;
        if (out.write(piece.constData(), n) != n) {
            out.cancelWriting();
            break;
        }
    }
    return out.commit();
}
