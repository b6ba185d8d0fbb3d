#pragma once

#include "core/nyAtomicFile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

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
// Destroying a transaction that was not committed discards its temporaries; the old files stay.
class nyFileTransaction : public nyAtomicFileSet
{
public:
    explicit nyFileTransaction(const QString& anchor);
    ~nyFileTransaction() override;
    nyFileTransaction(const nyFileTransaction&) = delete;
    nyFileTransaction& operator=(const nyFileTransaction&) = delete;

    // Finishes what an earlier transaction of the anchor left (recover()), writes the journal
    // that marks this one as begun and makes it the current transaction of the thread. False,
    // and not begun, when the journal cannot be written or the earlier one cannot be finished.
    bool begin();
    // Puts every file handed over in place. False when the transaction was not begun, a file
    // failed to be handed over, or the journal cannot be written (all old files stay), or when a
    // rename failed (the journal stays, so that the next recover() completes the files).
    bool commit();

    // The begun, not yet ended transaction of this thread; null when there is none.
    static nyFileTransaction* current();
    // Finishes an interrupted transaction of anchor: the renames of a committed journal are done,
    // the temporaries of one that was only begun are removed, and the journal goes. True when
    // there was nothing to do or all went well; false when the journal cannot be read or its
    // renames cannot be done, and then the files may be a mix until it succeeds.
    static bool recover(const QString& anchor);
    // The journal of the anchor: ".<anchor name>.journal" in the anchor's folder.
    static QString journalPath(const QString& anchor);
    // Called after each step that changes the disk (journal written, file handed over, file
    // renamed, journal removed); lets tests stop the process between any two steps. Empty for
    // none.
    static void setStepHook(std::function<void()> hook);

    // For nyAtomicFile: a new name for the temporary of target, carrying the transaction's token.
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
    // Removes the temporaries and the begun journal, and ends the transaction.
    void rollBack();
    // Stops being the thread's current transaction.
    void end();

    QByteArray m_anchor;  // absolute, local encoding
    QByteArray m_journal; // absolute, local encoding
    QByteArray m_token;   // hex digits that name this transaction's temporaries
    std::vector<Entry> m_entries;
    int m_sequence = 0;
    bool m_begun = false;
    bool m_ended = false;
    bool m_failed = false; // a file that cannot be recorded was handed over
    nyAtomicFileSet* m_previous = nullptr;
};
