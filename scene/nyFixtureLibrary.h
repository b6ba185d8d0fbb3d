#pragma once

#include "scene/nyFixtureType.h"

#include <QList>
#include <QString>

class nyFixtureTerm;

// The kinds of rivet, fastener and drill that can be installed, keyed by name (exact,
// case-sensitive; the first entry of a repeated name wins). Owns its entries and the library
// editor's snapshots of them.
class nyFixtureLibrary
{
public:
    // Path of the built-in library resource.
    static const char* const builtInPath; // ":/fixlib.dat"

    nyFixtureLibrary();
    // clear()
    ~nyFixtureLibrary();
    nyFixtureLibrary(const nyFixtureLibrary&) = delete;
    nyFixtureLibrary& operator=(const nyFixtureLibrary&) = delete;

    // The entries in file order.
    const QList<nyFixtureTerm*>& entries() const { return m_entries; }
    int count() const { return m_entries.size(); }
    nyFixtureTerm* entry(int i) const { return m_entries.at(i); }
    // Position i of the backup list: entry i itself or the editor's snapshot of it.
    nyFixtureTerm* backupEntry(int i) const { return m_backupEntries.at(i); }
    // The current entry of a kind code (only rivet, fastener and drill are ever set); null for
    // none or a code outside 0 .. 6.
    nyFixtureTerm* currentEntry(int type) const;
    // Makes an entry the current one of a kind code; ignored for a code outside 0 .. 6.
    void setCurrentEntry(int type, nyFixtureTerm* entry);
    // Makes the first entry of each kind its current entry (null for a kind without entries),
    // as loading does.
    void resetCurrentEntries();
    // Set by the library editor while it holds unapplied changes.
    bool changedInEditor() const { return m_changedInEditor; }
    void setChangedInEditor(bool changed) { m_changedInEditor = changed; }
    // Set by adding or removing an entry and by the library editor's edits.
    bool modified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // Position of the first entry with exactly this name; -1 when none.
    int indexOf(const QString& name) const;
    // The first entry with exactly this name, or null. Callers install copies of it.
    nyFixtureTerm* find(const QString& name) const;

    // Deletes every entry and snapshot and resets the current entries.
    void clear();
    // Appends a default rivet (0), fastener (1) or drill (4) and returns it; null for any other
    // code.
    nyFixtureTerm* addEntry(int code);
    // Removes and deletes entry i and its snapshot (0 <= i < count); a current entry that
    // pointed to it is reset to null.
    void removeEntry(int i);
    // Puts an editor's snapshot of entry i at position i of the backup list and takes
    // ownership; a snapshot previously there is deleted.
    void setBackupEntry(int i, nyFixtureTerm* term);
    // Before the library editor's first change of entry i since its backups were last dropped:
    // a copy of the entry with every value it keeps becomes its backup. A snapshot already
    // there stays, so that Close returns to the values before the first change, not the last.
    void keepBackup(int i);
    // The library editor's Close: every entry with a snapshot takes back from it its colour,
    // diameter, forces (a drill's per-part forces too) and length (names, additions, deletions
    // and moves stay), then the backups are dropped.
    void restoreBackups();
    // Makes every entry its own backup again (the snapshots deleted): what the entries hold now
    // is what a later Close returns to. The editor's Apply and the end of each editing session.
    void dropBackups();
    // Exchanges entries i and j together with their backup slots (both valid positions).
    void swapEntries(int i, int j);
    // Puts a copy of term, with every value a library entry keeps (its colour and shown flag
    // too), in place of entry i (its snapshot dropped), or appends it for i == count(). False,
    // changing nothing, for another position or a term that is no rivet, fastener or drill.
    bool setEntry(int i, const nyFixtureTerm* term);

    // Replaces the library by the fixture list file at path (a resource path such as
    // ":/fixlib.dat" opens the built-in copy). False when the file cannot be opened or read
    // whole, or a record fails or is not a rivet, fastener or drill; the entries read before the
    // failure stay.
    bool load(const QString& path);
    // Writes the library as a fixture list file (replacing the file only once it is complete).
    // An empty path writes nothing and succeeds; false when the file cannot be written.
    bool save(const QString& path) const;

private:
    QList<nyFixtureTerm*> m_entries;
    QList<nyFixtureTerm*> m_backupEntries;
    nyFixtureTerm* m_currentEntry[FIXTURE_TYPE_COUNT] = {};
    bool m_changedInEditor = false;
    bool m_modified = false;
};
