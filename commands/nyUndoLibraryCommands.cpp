/*
 * Records the fixture library, the fastener-hole link names and each hole's default fastener name
 * as a by-value image. It can put such an image back into a scene and write the script lines that
 * lead from one image to another. nyLibraryImage clones each library entry and keeps a byte record
 * of it. apply compares those records with the live library so that only differing entries are
 * rewritten, and linesFrom compares two images' records to choose which lines to log.
 * nyCommandFixtureLibrary holds a before image and an after image: its first redo only logs, and
 * later redos and undos apply an image, log, refresh the trees and repaint.
 */
#include "commands/nyUndoLibraryCommands.h"

#include "commands/nyScriptText.h"
#include "commands/nyTermText.h"
#include "commands/nyUndoWindow.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <QBuffer>

namespace {

// The workspace trees that put refreshes after every applied library step.
const QStringList kLibraryStepTrees = {"fillHoleTree", "fillFastenerTree"};

// An entry's binary record and the values it leaves out (the normal force the editor sets,
// the shown flag, a drill's forces per part), to the bit.
QByteArray entryBytes(const nyFixtureTerm* entry)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    entry->writeBinary(&buffer);
    // Appends the value's raw object bytes, so two records match only when each value matches bit
    // for bit; a float 0.0 and -0.0 give different records.
    const auto add = [&bytes](const auto& value) {
        bytes.append(reinterpret_cast<const char*>(&value), int(sizeof value));
    };
    add(entry->forceN);
    add(entry->forceT);
    add(entry->forceAbs);
    add(entry->pressure);
    add(entry->thickness);
    add(entry->rigidity);
    add(entry->sliping);
    add(entry->partIndex);
    add(entry->holeIndex);
    add(entry->color);
    add(entry->visible);
    // Only a drill appends per-part forces, so its record grows by one float for each element of
    // partForces.
    if (const auto* drill = dynamic_cast<const nyDrillTerm*>(entry))
        for (float force : drill->partForces)
            add(force);
    return bytes;
}

} // namespace

// Each clone gets color, visible, forceAbs and partIndex set from its entry, so the clone holds
// them as the entry has them whatever clone() carries. The byte record is taken from the original
// entry, not from the clone.
nyLibraryImage::nyLibraryImage(const nyNetScene& scene)
{
    for (const nyFixtureTerm* entry : scene.m_fixtureLibrary.entries()) {
        auto* copy = static_cast<nyFixtureTerm*>(entry->clone());
        copy->color = entry->color;
        copy->visible = entry->visible;
        copy->forceAbs = entry->forceAbs;
        copy->partIndex = entry->partIndex;
        m_entries.emplace_back(copy);
        // m_bytes joins every entry record followed by '#'. The link names and then the hole names
        // each come after a '|', with every name ended by a null byte; operator== compares only
        // this.
        m_entryBytes << entryBytes(entry);
        m_bytes += m_entryBytes.last();
        m_bytes += '#';
    }
    for (const nyFastenerHoleLink& link : scene.m_fastenerHoleLinks) {
        m_linkNames << link.fastenerName;
        QStringList names;
        for (qint32 h : link.holes) {
            // A hole index with no hole in the scene gives an empty name instead of being skipped,
            // so each names list keeps one slot per index in link.holes.
            const nyHoleTerm* hole = scene.m_holes.value(h, nullptr);
            names << (hole ? hole->defaultFastenerName : QString());
        }
        m_linkHoleNames << names;
    }
    for (const nyHoleTerm* hole : scene.m_holes)
        m_holeNames << (hole ? hole->defaultFastenerName : QString());
    for (const QStringList* names : {&m_linkNames, &m_holeNames}) {
        m_bytes += '|';
        for (const QString& name : *names)
            m_bytes += name.toUtf8() + '\0';
    }
}

nyLibraryImage::~nyLibraryImage() = default;

void nyLibraryImage::apply(nyNetScene& scene) const
{
    nyFixtureLibrary& library = scene.m_fixtureLibrary;
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (i >= library.count() || entryBytes(library.entry(i)) != m_entryBytes[i])
            library.setEntry(i, m_entries[size_t(i)].get());
    // Trailing entries beyond the image's count are removed from the end, one at a time.
    while (library.count() > int(m_entries.size()))
        library.removeEntry(library.count() - 1);
    library.setChangedInEditor(false);
    // The editor's derived state as a fresh opening of the saved library gives it: the first
    // entry of each kind current (none left pointing at an entry the step took away), no
    // snapshot of an edit the step undid.
    library.resetCurrentEntries();
    library.dropBackups();
    // Links and holes are matched by index; those past the shorter of the two lists keep their
    // names.
    for (int i = 0; i < m_linkNames.size() && i < scene.m_fastenerHoleLinks.size(); ++i)
        scene.m_fastenerHoleLinks[i].fastenerName = m_linkNames[i];
    for (int h = 0; h < m_holeNames.size() && h < scene.m_holes.size(); ++h)
        if (nyHoleTerm* hole = scene.m_holes[h])
            hole->defaultFastenerName = m_holeNames[h];
}

// Entries whose record equals the one at the same index in from are skipped. Every other entry,
// including indices that from lacks, gives one SetLibraryEntry line.
QStringList nyLibraryImage::linesFrom(const nyLibraryImage& from) const
{
    QStringList lines;
    const int count = int(m_entries.size());
    for (int i = 0; i < count; ++i) {
        if (i < from.m_entryBytes.size() && from.m_entryBytes[i] == m_entryBytes[i])
            continue;
        const nyFixtureTerm* entry = m_entries[size_t(i)].get();
        // Joined, not substituted: a name's text can take no place meant for another part.
        lines << nyUndoSteps::line("SetLibraryEntry",
                                   {QString::number(i),
                                    nyUndoSteps::nameArgument(fixtureTypeToScriptName(entry->type)),
                                    writeFixtureTermText(entry, QStringLiteral("Fixture"), true),
                                    QString::number(entry->color)});
    }
    // A from with more entries gets one trimming line, e.g. 5 entries in from and 3 here give
    // SetLibrarySize(3).
    if (from.m_entryBytes.size() > count)
        lines << nyUndoSteps::line("SetLibrarySize", {QString::number(count)});
    // Only links present in both images are compared. A link whose own name is unchanged still
    // gets a line when one of its holes' names differs.
    for (int i = 0; i < m_linkNames.size() && i < from.m_linkNames.size(); ++i)
        if (m_linkNames[i] != from.m_linkNames[i] || m_linkHoleNames[i] != from.m_linkHoleNames[i])
            lines << nyUndoSteps::line(
                "SetDefaultFastener",
                {QString::number(i), nyUndoSteps::nameArgument(m_linkNames[i])});
    return lines;
}

nyCommandFixtureLibrary::nyCommandFixtureLibrary(const QString& text,
                                                 std::shared_ptr<nyLibraryImage> before,
                                                 std::shared_ptr<nyLibraryImage> after)
    : m_before(std::move(before)), m_after(std::move(after))
{
    setText(text);
}

void nyCommandFixtureLibrary::put(const nyLibraryImage& from, const nyLibraryImage& to) const
{
    // The scene is looked up each time the command runs; without one, nothing is applied, logged
    // or refreshed.
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    // The scene is changed before the lines are written, and the trees are refreshed only after
    // both.
    to.apply(*scene);
    for (const QString& line : to.linesFrom(from))
        nyUndoSteps::appendLog(line);
    nyUndoSteps::refresh(kLibraryStepTrees);
    nyUndoSteps::repaintWithView();
}

void nyCommandFixtureLibrary::redo()
{
    if (m_done) {
        // The dialog left the scene so: only the lines.
        m_done = false;
        for (const QString& line : m_after->linesFrom(*m_before))
            nyUndoSteps::appendLog(line);
        return;
    }
    put(*m_before, *m_after);
}

void nyCommandFixtureLibrary::undo()
{
    // Applies the before image and logs the lines that lead from the after image to it.
    put(*m_after, *m_before);
}
