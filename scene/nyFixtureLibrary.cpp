/*
 * Keeps the fixture library: an owned list of rivet, fastener and drill entries, a parallel backup
 * list and one current entry per type. A backup slot points either to its own entry, which means
 * no backup, or to a separate copy made by keepBackup. Every delete path checks that difference,
 * so a term is freed only once. An edit starts with keepBackup; restoreBackups then puts the saved
 * values back, or dropBackups accepts the edit, and both leave each slot pointing to its entry
 * again.
 */
#include "scene/nyFixtureLibrary.h"

#include "core/nyAtomicFile.h"
#include "core/nyResources.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureList.h"
#include "scene/nyFixtureTerm.h"

namespace {

// The kinds a library holds.
bool isLibraryKind(int type)
{
    return type == FIXTURE_RIVET || type == FIXTURE_FASTENER || type == FIXTURE_DRILL;
}

// A copy of a library entry with every value it keeps: what clone() leaves to the kind (a
// rivet's colour, the shown flag) and a drill's per-part forces, also those of no pierced part.
nyFixtureTerm* entryCopy(const nyFixtureTerm* term)
{
    auto* copy = static_cast<nyFixtureTerm*>(term->clone());
    copy->color = term->color;
    copy->visible = term->visible;
    copy->forceAbs = term->forceAbs;
    copy->partIndex = term->partIndex;
    if (term->type == FIXTURE_DRILL)
        static_cast<nyDrillTerm*>(copy)->partForces =
            static_cast<const nyDrillTerm*>(term)->partForces;
    return copy;
}

} // namespace

const char* const nyFixtureLibrary::builtInPath = ":/fixlib.dat";

nyFixtureLibrary::nyFixtureLibrary() = default;

nyFixtureLibrary::~nyFixtureLibrary()
{
    clear();
}

nyFixtureTerm* nyFixtureLibrary::currentEntry(int type) const
{
    if (type < 0 || type >= FIXTURE_TYPE_COUNT)
        return nullptr;
    return m_currentEntry[type];
}

void nyFixtureLibrary::resetCurrentEntries()
{
    for (nyFixtureTerm*& current : m_currentEntry)
        current = nullptr;
    for (nyFixtureTerm* entry : qAsConst(m_entries)) {
        // The first entry of each type in list order becomes current; a type with no entry stays
        // null.
        if (!m_currentEntry[entry->type])
            m_currentEntry[entry->type] = entry;
    }
}

void nyFixtureLibrary::setCurrentEntry(int type, nyFixtureTerm* entry)
{
    if (type >= 0 && type < FIXTURE_TYPE_COUNT)
        m_currentEntry[type] = entry;
}

int nyFixtureLibrary::indexOf(const QString& name) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        // Names are compared exactly; with repeated names the first index wins, so a later
        // duplicate is never found by name.
        if (m_entries[i]->name == name)
            return i;
    }
    return -1;
}

nyFixtureTerm* nyFixtureLibrary::find(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : m_entries[i];
}

void nyFixtureLibrary::clear()
{
    for (int i = 0; i < m_entries.size(); ++i) {
        // A backup that differs from its entry is a separate copy and is freed here; one equal to
        // its entry is freed by qDeleteAll below.
        if (m_backupEntries.value(i) != m_entries[i])
            delete m_backupEntries.value(i);
    }
    qDeleteAll(m_entries);
    m_entries.clear();
    m_backupEntries.clear();
    for (nyFixtureTerm*& current : m_currentEntry)
        current = nullptr;
}

nyFixtureTerm* nyFixtureLibrary::addEntry(int code)
{
    if (!isLibraryKind(code))
        return nullptr;
    auto* entry = static_cast<nyFixtureTerm*>(createTerm(code));
    m_entries.append(entry);
    // A new entry's backup slot points to the entry itself, so both lists keep the same length and
    // order.
    m_backupEntries.append(entry);
    m_modified = true;
    return entry;
}

void nyFixtureLibrary::removeEntry(int i)
{
    // i must be a valid index, because takeAt is called on both lists unchecked.
    nyFixtureTerm* entry = m_entries.takeAt(i);
    nyFixtureTerm* backup = m_backupEntries.takeAt(i);
    // A current entry must not be left pointing to a deleted term.
    for (nyFixtureTerm*& current : m_currentEntry) {
        if (current == entry)
            current = nullptr;
    }
    if (backup != entry)
        delete backup;
    delete entry;
    m_modified = true;
}

void nyFixtureLibrary::swapEntries(int i, int j)
{
    m_entries.swapItemsAt(i, j);
    // Both lists are swapped together, so each backup stays beside its entry.
    m_backupEntries.swapItemsAt(i, j);
}

bool nyFixtureLibrary::setEntry(int i, const nyFixtureTerm* term)
{
    // i may equal the size, which appends; a larger i or a kind outside the library returns false
    // and changes nothing.
    if (!term || !isLibraryKind(term->type) || i < 0 || i > m_entries.size())
        return false;
    nyFixtureTerm* copy = entryCopy(term);
    if (i == m_entries.size()) {
        m_entries.append(copy);
        m_backupEntries.append(copy);
    } else {
        nyFixtureTerm* old = m_entries.at(i);
        // A current entry that pointed to the replaced term moves to the copy, so the type keeps a
        // current entry.
        for (nyFixtureTerm*& current : m_currentEntry) {
            if (current == old)
                current = copy;
        }
        if (m_backupEntries.at(i) != old)
            delete m_backupEntries.at(i);
        delete old;
        m_entries[i] = copy;
        m_backupEntries[i] = copy;
    }
    m_modified = true;
    return true;
}

void nyFixtureLibrary::setBackupEntry(int i, nyFixtureTerm* term)
{
    nyFixtureTerm* previous = m_backupEntries.at(i);
    if (previous == term)
        return;
    // The new term is owned from here on unless it is the entry itself; a previous separate backup
    // is freed first.
    if (previous != m_entries.at(i))
        delete previous;
    m_backupEntries[i] = term;
}

void nyFixtureLibrary::keepBackup(int i)
{
    // Only one backup is kept per entry, so a second call during the same edit keeps the values
    // saved first.
    if (m_backupEntries.at(i) == m_entries.at(i))
        m_backupEntries[i] = entryCopy(m_entries.at(i));
}

void nyFixtureLibrary::restoreBackups()
{
    for (int i = 0; i < m_entries.size(); ++i) {
        nyFixtureTerm* entry = m_entries.at(i);
        const nyFixtureTerm* backup = m_backupEntries.at(i);
        if (backup == entry)
            continue;
        // Only these fields are put back; any other field edited since keepBackup keeps its new
        // value.
        entry->color = backup->color;
        entry->diameter = backup->diameter;
        entry->forceN = backup->forceN;
        entry->forceX = backup->forceX;
        entry->forceY = backup->forceY;
        entry->forceZ = backup->forceZ;
        entry->length = backup->length;
        // A drill's record writes its per-part forces, not forceN.
        if (entry->type == FIXTURE_DRILL && backup->type == FIXTURE_DRILL)
            static_cast<nyDrillTerm*>(entry)->partForces =
                static_cast<const nyDrillTerm*>(backup)->partForces;
    }
    dropBackups();
}

void nyFixtureLibrary::dropBackups()
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_backupEntries.at(i) != m_entries.at(i)) {
            delete m_backupEntries.at(i);
            m_backupEntries[i] = m_entries.at(i);
        }
    }
}

bool nyFixtureLibrary::load(const QString& path)
{
    // The library is emptied before reading, so a failed read never keeps the old entries.
    clear();
    // The built-in copy lives in the program's resources.
    nyInitResources();
    QList<nyThroughConnectionTerm*> terms;
    const bool ok = readFixtureListFile(path, terms, isLibraryKind);
    // Entries read before a failure stay in the library.
    for (nyThroughConnectionTerm* term : terms) {
        auto* entry = static_cast<nyFixtureTerm*>(term);
        m_entries.append(entry);
        m_backupEntries.append(entry);
        if (!m_currentEntry[entry->type])
            m_currentEntry[entry->type] = entry;
    }
    return ok;
}

bool nyFixtureLibrary::save(const QString& path) const
{
    // An empty path counts as saved and writes nothing.
    if (path.isEmpty())
        return true;
    nyAtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QList<nyThroughConnectionTerm*> terms(m_entries.begin(), m_entries.end());
    writeFixtureList(&file, terms);
    // commit() fails when any write failed; the old file then stays as it was.
    return file.commit();
}
