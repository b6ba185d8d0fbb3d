#pragma once

#include "core/nyAtomicFile.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The advisory lock of the transactions of one anchor: a hidden file ".<anchor name>.lock"
// beside the anchor, locked (flock) while the object lives and removed when it is released. A
// save holds it from its beginning to its end, an opening while it recovers and reads, so that
// neither sees, nor finishes, the files of a save that another process is still writing. The
// kernel drops the lock of a process that is killed; the file it leaves is taken over.
class nyFileTransactionLock
{
public:
    enum State {
        Held,        // this object holds the lock
        Busy,        // another process (or object) held it for the whole wait
        Unavailable, // the lock file cannot be made or locked, e.g. in a read-only folder
    };

    // Takes the lock of anchor, waiting up to wait() milliseconds while another holds it.
    explicit nyFileTransactionLock(const QString& anchor);
    ~nyFileTransactionLock();
    nyFileTransactionLock(const nyFileTransactionLock&) = delete;
    nyFileTransactionLock& operator=(const nyFileTransactionLock&) = delete;

    State state() const { return m_state; }
    // The lock file of anchor: ".<anchor name>.lock" in the anchor's folder.
    static QString lockPath(const QString& anchor);
    // How long a lock held by another is waited for, in milliseconds (5000 at start).
    static void setWait(int milliseconds);
    static int wait();

private:
    QByteArray m_path; // absolute, local encoding
    int m_fd = -1;
    State m_state = Unavailable;
};

// Replaces a set of files together, so that a process killed at any moment leaves either all
// the old files or, once recover() has run, all the new ones; never a mix.
//
// While a transaction is begun, every nyAtomicFile of this thread writes its new file
// completely to a temporary beside its target (named ".<target>.<token>-<n>.nysave") and hands
// it to the transaction instead of renaming it. commit() then records every temporary and its
// target in a small journal beside the anchor (the file the set belongs to, such as a project
// file), written atomically, puts the files in place and removes the journal. A journal found
// later (recover()) is finished: a committed one by the renames still due, a begun one, whose
// files were not all written, by removing its temporaries.
//
// The transaction holds the anchor's lock (nyFileTransactionLock) from begin() to its end, and
// recovery takes it too: a second writer, or an opening, waits or is refused instead of
// breaking a save in progress. The journal records, per file, the temporary as written and the
// target as it was when the save first wrote it, so that recovery renames only its own files,
// only over targets that nobody changed since, and only into the anchor's folder or through a
// symbolic link found there.
//
// Destroying a transaction that was not committed discards its temporaries; the old files stay.
class nyFileTransaction : public nyAtomicFileSet
{
public:
    // What recover() found and did.
    enum class Recovery {
        Nothing,   // no journal
        Completed, // a committed journal was finished (files changed since it began are kept)
        Undone,    // the temporaries of a begun journal were removed
        Busy,      // another process holds the lock: nothing was looked at
        Failed,    // the journal cannot be trusted or finished; nothing was renamed by this call
                   // when it was refused, and it stays for a later attempt
    };

    explicit nyFileTransaction(const QString& anchor);
    ~nyFileTransaction() override;
    nyFileTransaction(const nyFileTransaction&) = delete;
    nyFileTransaction& operator=(const nyFileTransaction&) = delete;

    // Takes the anchor's lock, finishes what an earlier transaction of the anchor left
    // (recover()), writes the journal that marks this one as begun and makes it the current
    // transaction of the thread. False, and not begun, when the lock is held by another
    // (isBusy()) or cannot be taken, the journal cannot be written or the earlier one cannot be
    // finished.
    bool begin();
    // Whether begin() failed because another process holds the anchor's lock.
    bool isBusy() const { return m_busy; }
    // Puts every file handed over in place. False when the transaction was not begun, a file
    // failed to be handed over, a target was changed by someone else since this transaction
    // first wrote it, or the journal cannot be written (all old files stay), or when a rename
    // failed (the journal stays, so that the next recover() completes the files).
    bool commit();
    // The files handed over so far, not yet put in place: each temporary with the target it is
    // to replace (absolute, local encoding), for a caller that looks at them before commit().
    QVector<QPair<QByteArray, QByteArray>> stagedFiles() const;

    // The begun, not yet ended transaction of this thread; null when there is none.
    static nyFileTransaction* current();
    // Finishes an interrupted transaction of anchor under the anchor's lock (see Recovery).
    // Completions, undos and the files kept because they changed since are logged.
    static Recovery recover(const QString& anchor);
    // As recover(), for a caller that already holds the anchor's lock, or could not take it
    // because the folder does not allow it.
    static Recovery recoverLocked(const QString& anchor);
    // The journal of the anchor: ".<anchor name>.journal" in the anchor's folder.
    static QString journalPath(const QString& anchor);
    // Called after each step that changes the disk (journal written, file handed over, file
    // renamed, journal removed); lets tests stop the process between any two steps. Empty for
    // none.
    static void setStepHook(std::function<void()> hook);

    // For nyAtomicFile: a new name for the temporary of target, carrying the transaction's token.
    // The first call for a target notes the target as it is, for commit() and recovery.
    QByteArray temporaryFor(const QByteArray& target) override;
    // For nyAtomicFile: every rename waits for commit() but that of the transaction's own
    // journal.
    bool defers(const QByteArray& target) const override;
    // For nyAtomicFile: the complete, closed temporary that is to replace target. A second file
    // for the same target replaces the first.
    void stage(const QByteArray& temporary, const QByteArray& target) override;

private:
    struct Entry
    {
        QByteArray temporary;
        QByteArray target;
    };

    // Writes the journal, begun or committed with the entries; false when it cannot.
    bool writeJournal(bool committed);
    // Whether the journal on disk is still the one this transaction wrote.
    bool ownsJournal() const;
    // Removes the temporaries and the begun journal, and ends the transaction.
    void rollBack();
    // Stops being the thread's current transaction.
    void end();

    QByteArray m_anchor;  // absolute, local encoding
    QByteArray m_journal; // absolute, local encoding
    QByteArray m_token;   // hex digits that name this transaction's temporaries
    std::vector<Entry> m_entries;
    std::map<QByteArray, QByteArray> m_before; // target -> its state when first written
    std::unique_ptr<nyFileTransactionLock> m_lock;
    int m_sequence = 0;
    bool m_begun = false;
    bool m_ended = false;
    bool m_busy = false;
    bool m_failed = false; // a file that cannot be recorded was handed over
    nyAtomicFileSet* m_previous = nullptr;
};
