#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Replaces one file atomically: everything written goes to a temporary file in the target's
// folder, and commit() renames it over the target only when every write, the final flush, the
// sync to disk and the close succeeded. Any failure removes the temporary file and leaves the
// old file byte-identical (or absent when there was none). Every writer that replaces a file
// goes through this class; QSaveFile alone is not enough, as its commit() renames a file whose
// buffered last write failed.
//
// Use it as a write-only QIODevice: open(), write through any QIODevice writer, commit().
// Destroying or closing it without commit() discards what was written.
//
// Opened while a set of files is current on the thread (nyAtomicFileSet, such as a begun
// nyFileTransaction), it belongs to that set: commit() hands the complete temporary file over,
// and the set renames it into place together with its other files.
class nyAtomicFileSet;

class nyAtomicFile : public QIODevice
{
public:
    // The file to replace; symbolic links are followed to the end, so the file the last one
    // points to is replaced.
    explicit nyAtomicFile(const QString& path, QObject* parent = nullptr);
    ~nyAtomicFile() override;

    // Creates the temporary file. False, nothing created, when the target's folder is missing
    // or not writable, the target is a folder, or the existing target is not writable. The
    // mode argument is ignored: the device is always write-only.
    bool open(OpenMode mode = QIODevice::WriteOnly) override;
    // Puts the new file in place (or hands it to its transaction). True only when open()
    // succeeded, every write succeeded, cancelWriting() was not called and the flush, sync,
    // close and rename succeeded; the device is closed afterwards either way.
    bool commit();
    // Makes the coming commit() fail, so that a writer that found its own data bad keeps the
    // old file.
    void cancelWriting();
    // Leaves out the sync to disk of the file and its folder at commit(): for caches that are
    // rewritten often and whose readers refuse a damaged file, so that a crash costs only a
    // rebuild. The rename still happens only after every write and the close succeeded.
    void skipSyncToDisk() { m_sync = false; }
    // Discards the temporary file.
    void close() override;

    // Whether commit() forces the new file and its folder to the disk before it reports
    // success (the default). Turning it off for the whole process keeps every other guarantee
    // (writes checked, old file kept on failure, atomic rename) but not the one against a power
    // cut: for test runs, which write thousands of throwaway files.
    static void setSyncToDisk(bool sync);
    // The setting above.
    static bool syncsToDisk();

    // The path given to the constructor.
    QString fileName() const { return m_path; }
    // The file that a nyAtomicFile of path replaces: path made absolute and its symbolic links
    // followed as the system follows them (a chain to its end, a relative link from the real
    // folder of the link, also when that folder is reached through a linked folder); in local
    // encoding.
    static QByteArray targetOf(const QString& path);
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    // Writes the buffered bytes to the temporary file; false (and failed) when that fails.
    bool flushBuffer();
    // Writes size bytes to the descriptor, resuming after partial writes and interruptions.
    bool writeAll(const char* data, qint64 size);
    // Closes the descriptor and removes the temporary file.
    void discard();

    QString m_path;      // as given
    QByteArray m_target; // the file to replace, symbolic links followed, in local encoding
    QByteArray m_temp;   // the temporary file, empty while there is none
    QByteArray m_buffer; // bytes not yet written to the descriptor
    int m_fd = -1;
    nyAtomicFileSet* m_set = nullptr; // the set it belongs to, if any
    bool m_failed = false;
    bool m_sync = true;
};

// Files that replace their targets together (nyFileTransaction). While a set is current on a
// thread, every nyAtomicFile opened there names its temporary through the set and, at commit(),
// hands the complete and closed temporary to the set instead of renaming it.
class nyAtomicFileSet
{
public:
    virtual ~nyAtomicFileSet() = default;
    // The name of a new temporary for target (absolute, local encoding), beside it.
    virtual QByteArray temporaryFor(const QByteArray& target) = 0;
    // Whether the rename of target waits for the set (false: the file renames itself).
    virtual bool defers(const QByteArray& target) const = 0;
    // Takes the complete, closed temporary that is to replace target.
    virtual void stage(const QByteArray& temporary, const QByteArray& target) = 0;

    // The set current on this thread; null when there is none.
    static nyAtomicFileSet* current();

protected:
    // Makes set (null: none) the current set of this thread.
    static void setCurrent(nyAtomicFileSet* set);
};

// How a replaced file reaches the disk: synced before it is renamed into place, or left to the
// system's write-back (caches; see nyAtomicFile::skipSyncToDisk).
enum class nyFileSync { ToDisk, Deferred };

// The longest file name the file systems take, in bytes.
constexpr int kFileNameLimit = 255;

// The part of a helper file's name (a temporary, a lock, a journal: "." + stem + suffix) that
// stands for the file named name, when the helper's suffix takes at most reserve bytes: name
// itself when the helper's name fits the limit, else a prefix of name followed by "~" and 16 hex
// digits of a digest of the whole name, so that a file of a long name still has its helpers and
// finds them again.
QByteArray helperStem(const QByteArray& name, int reserve);

// Replaces path by bytes through nyAtomicFile; false, the old file unchanged, on any failure.
bool writeFileAtomically(const QString& path, const QByteArray& bytes,
                         nyFileSync sync = nyFileSync::ToDisk);

// Replaces target by a copy of source through nyAtomicFile, so that an older target is
// replaced whole or not at all. True when the copy is in place, also when source and target are
// one file; false, target unchanged, when source cannot be read as a regular file or the copy
// cannot be written.
bool copyFileAtomically(const QString& source, const QString& target);
