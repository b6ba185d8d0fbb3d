#include "core/nyAtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes gathered before they go to the file: the binary writers write a few bytes at a time.
constexpr int bufferCapacity = 64 * 1024;

// A name for the temporary file beside target that no other writer of this process uses.
QByteArray temporaryName(const QByteArray& target, int attempt)
{
    static std::atomic<unsigned> counter{0};
    const int slash = target.lastIndexOf('/');
    return target.left(slash + 1) + '.' + target.mid(slash + 1) + ".tmp" +
           QByteArray::number(qlonglong(getpid())) + '_' + QByteArray::number(counter++) + '_' +
           QByteArray::number(attempt);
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

QByteArray nyAtomicFile::targetOf(const QString& path)
{
    QFileInfo info(path);
    if (info.isSymLink())
        info = QFileInfo(info.symLinkTarget());
    return QFile::encodeName(info.absoluteFilePath());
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
