/*
 * Stages every write of a run in a temporary file beside its target, then either renames the
 * temporaries into place when keep() is called or deletes them when the run is destroyed without
 * keep. The first constructed run becomes the current file set. A run constructed while another is
 * current stays inactive and forwards append, makeFolder and keepOnFailure to that outer run.
 * fileAsWritten and newFilesIn let readers inside a run see staged content. m_files holds one
 * record per target, and m_madeFolders lists the folders created so that a failed run can remove
 * them.
 */
#include "core/nyRunFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Short writes are resumed and EINTR is retried; a zero-byte write counts as failure so the loop
// cannot spin.
bool writeAllTo(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Copies the regular file at source to the descriptor; false when it cannot be read whole or
// written.
bool copyInto(const QByteArray& source, int fd)
{
    // O_NONBLOCK keeps the open of a FIFO from blocking, and the S_ISREG test below then refuses
    // it.
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    char piece[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(in, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Only a read of 0 bytes, meaning end of file, ends the loop as a success.
            ok = n == 0;
            break;
        }
        ok = writeAllTo(fd, piece, n);
    }
    ::close(in);
    return ok;
}

} // namespace

nyRunFiles::nyRunFiles() : m_previous(nyAtomicFileSet::current())
{
    // A run inside a run writes into the outer run's files.
    if (current())
        return;
    m_active = true;
    setCurrent(this);
}

nyRunFiles::~nyRunFiles()
{
    if (!m_active)
        return;
    discardAll(true);
    if (nyAtomicFileSet::current() == this)
        setCurrent(m_previous);
}

nyRunFiles* nyRunFiles::current()
{
    // A save begun inside a run is a set of its own: the run's files are not current there.
    return dynamic_cast<nyRunFiles*>(nyAtomicFileSet::current());
}

QString nyRunFiles::fileAsWritten(const QString& fileName)
{
    nyRunFiles* run = current();
    if (!run || fileName.isEmpty())
        return fileName;
    const QByteArray target = nyAtomicFile::targetOf(fileName);
    // Readers inside a run get the staged bytes instead of the target's old content; an empty
    // temporary means nothing has been staged for that target.
    for (const File& file : run->m_files)
        if (file.target == target && !file.temporary.isEmpty())
            return QFile::decodeName(file.temporary);
    return fileName;
}

nyRunFiles::File& nyRunFiles::fileFor(const QByteArray& target)
{
    for (File& file : m_files)
        if (file.target == target)
            return file;
    // Targets are compared byte for byte, so each target has at most one record.
    m_files.push_back(File{target, QByteArray(), false});
    return m_files.back();
}

QByteArray nyRunFiles::temporaryFor(const QByteArray& target)
{
    static std::atomic<unsigned> counter{0};
    const int slash = target.lastIndexOf('/');
    // "/a/b.txt" becomes, for example, "/a/.b.txt.run1234_0"; it lies in the same folder as the
    // target, and the pid plus the atomic counter keep the names distinct between processes and
    // between calls.
    return target.left(slash + 1) + '.' + target.mid(slash + 1) + ".run" +
           QByteArray::number(qlonglong(getpid())) + '_' + QByteArray::number(counter++);
}

void nyRunFiles::stage(const QByteArray& temporary, const QByteArray& target)
{
    File& file = fileFor(target);
    // A replaced temporary is deleted; restaging the same name keeps it.
    if (!file.temporary.isEmpty() && file.temporary != temporary)
        ::unlink(file.temporary.constData());
    file.temporary = temporary;
}

bool nyRunFiles::append(const QString& fileName, const QByteArray& bytes)
{
    // An inactive run forwards to the outer run, and the outer != this test stops it forwarding to
    // itself.
    if (!m_active) {
        nyRunFiles* outer = current();
        return outer && outer != this && outer->append(fileName, bytes);
    }
    if (fileName.isEmpty())
        return false;
    const QByteArray target = nyAtomicFile::targetOf(fileName);
    File& file = fileFor(target);
    if (!file.temporary.isEmpty()) {
        const int fd = ::open(file.temporary.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool ok = writeAllTo(fd, bytes.constData(), bytes.size());
        return ::close(fd) == 0 && ok;
    }
    // The first append starts from the target's bytes, as an append to it would.
    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    // A non-regular or unwritable target is refused, just as a real append to it would fail.
    if (exists && (!S_ISREG(old.st_mode) || ::access(target.constData(), W_OK) != 0))
        return false;
    const QByteArray temporary = temporaryFor(target);
    // O_EXCL ensures an existing file with the temporary name is never reused.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // The target's permission bits are copied first, so the file put in place keeps the target's
    // mode.
    bool ok = !exists || (::fchmod(fd, old.st_mode & 07777) == 0 && copyInto(target, fd));
    ok = ok && writeAllTo(fd, bytes.constData(), bytes.size());
    ok = ::close(fd) == 0 && ok;
    // On failure the target is untouched and the record keeps no temporary.
    if (!ok) {
        ::unlink(temporary.constData());
        return false;
    }
    file.temporary = temporary;
    return true;
}

QStringList nyRunFiles::newFilesIn(const QString& folder)
{
    QStringList names;
    nyRunFiles* run = current();
    if (!run)
        return names;
    const QByteArray prefix = QFile::encodeName(QDir(folder).absolutePath()) + '/';
    for (const File& file : run->m_files) {
        if (file.temporary.isEmpty() || !file.target.startsWith(prefix))
            continue;
        const QByteArray name = file.target.mid(prefix.size());
        // Only staged files directly in the folder whose targets do not exist yet are listed,
        // meaning files the run will create.
        if (!name.contains('/') && !QFileInfo::exists(QFile::decodeName(file.target)))
            names << QFile::decodeName(name);
    }
    return names;
}

bool nyRunFiles::makePath(const QString& path)
{
    nyRunFiles* run = current();
    return run ? run->makeFolder(path) : QDir().mkpath(path);
}

bool nyRunFiles::makeFolder(const QString& path)
{
    if (!m_active) {
        nyRunFiles* outer = current();
        return outer && outer != this ? outer->makeFolder(path) : QDir().mkpath(path);
    }
    QStringList missing;
    // Collects each missing ancestor, outermost first: for /a/b/c with /a existing, missing
    // becomes [/a/b, /a/b/c]; the walk stops at the root, whose parent is itself.
    for (QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
         !folder.isEmpty() && !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    const bool made = QDir().mkpath(path);
    // Only folders that exist after mkpath are recorded, so a partly failed mkpath records just
    // what it created.
    for (const QString& folder : qAsConst(missing))
        if (QFileInfo(folder).isDir())
            m_madeFolders.append(folder);
    return made;
}

void nyRunFiles::keepOnFailure(const QString& fileName)
{
    if (!m_active) {
        if (nyRunFiles* outer = current())
            if (outer != this)
                outer->keepOnFailure(fileName);
        return;
    }
    fileFor(nyAtomicFile::targetOf(fileName)).keepAlways = true;
}

bool nyRunFiles::putInPlace(File& file)
{
    if (file.temporary.isEmpty())
        return true;
    // The temporary is fsynced before the rename, so the renamed file's data is on disk first.
    if (nyAtomicFile::syncsToDisk()) {
        const int fd = ::open(file.temporary.constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            return false;
    }
    if (::rename(file.temporary.constData(), file.target.constData()) != 0)
        return false;
    // With the temporary cleared, later keep or discard calls treat the file as placed.
    file.temporary.clear();
    return true;
}

bool nyRunFiles::keep()
{
    m_failedFile.clear();
    if (!m_active)
        return true;
    for (File& file : m_files) {
        // Every file is tried even after a failure, and only the first failing target is named.
        if (!putInPlace(file) && m_failedFile.isEmpty())
            m_failedFile = QFile::decodeName(file.target);
    }
    discardAll(false);
    // Kept folders are forgotten, so the destructor will not remove them.
    m_madeFolders.clear();
    return m_failedFile.isEmpty();
}

void nyRunFiles::discardAll(bool failed)
{
    for (File& file : m_files) {
        // Files marked by keepOnFailure are put in place; if that rename fails, their temporary is
        // deleted as well.
        if (failed && file.keepAlways && putInPlace(file))
            continue;
        if (!file.temporary.isEmpty())
            ::unlink(file.temporary.constData());
    }
    m_files.clear();
    if (failed) {
        // Folders are removed newest first, innermost before outer; QDir::rmdir removes only empty
        // folders, so a folder holding other files stays.
        for (int i = m_madeFolders.size() - 1; i >= 0; --i)
            QDir().rmdir(m_madeFolders.at(i));
        m_madeFolders.clear();
    }
}
