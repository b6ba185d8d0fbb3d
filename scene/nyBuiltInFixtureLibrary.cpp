/*
 * Builds a fixed list of fixture-library entries from a table of rows and writes them out as
 * library text. Each row fills one new term of its type: unit normal along Z, zero pivot, force
 * only along Z, and one point per pierced part, and drills also get their per-part forces.
 * builtInFixtureLibraryText owns the entries it builds: it writes them through writeFixtureList
 * into an in-memory buffer, then deletes them.
 */
#include "scene/nyBuiltInFixtureLibrary.h"

#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureList.h"
#include "scene/nyFixtureTerm.h"

#include <QBuffer>

namespace {

// One row of the built-in table. Every entry has normal (0, 0, 1), pivot (0, 0, 0) and the
// force (0, 0, force); an entry with one part pierces part 0 with the same entry and exit point.
struct BuiltInRow
{
    int type;
    const char* name;
    int parts;
    nyV3d point;
    float force;
    float pressure;
    float thickness;
    float length;
    float diameter;
    int holeIndex;
    quint32 color; // not written for drills
};

const quint32 kOlive = nyArgb(170, 170, 31);

const BuiltInRow kRows[] = {
    {FIXTURE_FASTENER, "41-32-00-17-", 1, {1.1f, 1.6f, 0.41f}, 140, 0.9f, 300, 20, 3.2f, 0, kOlive},
    {FIXTURE_FASTENER, "41-48-00-17-", 1, {1.1f, 1.6f, 0.41f}, 120, 0.2f, 700, 20, 4.8f, 0, kOlive},
    {FIXTURE_DRILL, "SmallDrill", 1, {1.6f, 1.5f, 0.5f}, -25, 0.2f, 400, 10, 1, 0, kOlive},
    {FIXTURE_DRILL, "LargeDrill", 1, {1.6f, 1.5f, 0.5f}, -90, 0.2f, 400, 10, 1, 0, kOlive},
    {FIXTURE_RIVET, "SmallRivet", 1, {1.6f, 1.5f, 0.5f}, 50, 0.2f, 200, 10, 1, 0, kOlive},
    {FIXTURE_FASTENER, "41-48-05-25-", 1, {1.6f, 1.5f, 0.5f}, 140, 0, 0, 30, 4.8f, 0, kOlive},
    {FIXTURE_FASTENER, "50-57-08-28-", 1, {1.6f, 1.5f, 0.5f}, 500, 0, 0, 43, 5.7f, 0, kOlive},
    {FIXTURE_FASTENER, "54-57-23-42-", 1, {0, 0, 0}, 400, 0, 0, 47, 5.7f, 0, kOlive},
    {FIXTURE_FASTENER, "54-74-07-26-", 1, {0, 0, 0}, 400, 0, 0, 31, 7.4f, 0, kOlive},
    {FIXTURE_FASTENER, "54-74-07-34-", 1, {0, 0, 0}, 400, 0, 0, 31, 7.4f, 0, kOlive},
    {FIXTURE_FASTENER, "DATUM", 0, {0, 0, 0}, 650, 0, 0, 10, 10, -1, nyArgb(255, 0, 0)},
    {FIXTURE_FASTENER, "SLAVE", 0, {0, 0, 0}, 650, 0, 0, 10, 12, -1, nyArgb(0, 0, 255)},
};

} // namespace

QList<nyFixtureTerm*> builtInFixtureEntries()
{
    QList<nyFixtureTerm*> entries;
    for (const BuiltInRow& row : kRows) {
        // The cast relies on createTerm returning a fixture term for each type in the table;
        // drills are nyDrillTerm, which derives from nyFixtureTerm.
        auto* entry = static_cast<nyFixtureTerm*>(createTerm(row.type));
        entry->name = QString::fromLatin1(row.name);
        entry->normal = {0.0f, 0.0f, 1.0f};
        entry->pivotPosition = {0.0f, 0.0f, 0.0f};
        // Rows with 0 parts get no part, entry or exit point; the others all pierce part 0 at the
        // row's point.
        for (int i = 0; i < row.parts; ++i) {
            entry->partIndices.append(0);
            entry->posStart.append(row.point);
            entry->posEnd.append(row.point);
        }
        entry->forceX = 0.0f;
        entry->forceY = 0.0f;
        entry->forceZ = row.force;
        entry->forceN = row.force;
        entry->pressure = row.pressure;
        entry->thickness = row.thickness;
        entry->length = row.length;
        entry->diameter = row.diameter;
        entry->holeIndex = row.holeIndex;
        entry->color = row.color;
        if (row.type == FIXTURE_DRILL) {
            // A drill's record carries its force per pierced part.
            auto* drill = static_cast<nyDrillTerm*>(entry);
            // One force per pierced part, each the row's force; e.g. SmallDrill gets the single
            // force -25.
            drill->partForces = QVector<float>(row.parts, row.force);
        }
        entries.append(entry);
    }
    return entries;
}

QByteArray builtInFixtureLibraryText()
{
    const QList<nyFixtureTerm*> entries = builtInFixtureEntries();
    // The same pointers viewed as the base type that writeFixtureList takes; they are not copies.
    const QList<nyThroughConnectionTerm*> terms(entries.begin(), entries.end());
    QByteArray text;
    QBuffer buffer(&text);
    // The buffer writes straight into text, so text holds the whole record list once
    // writeFixtureList returns.
    buffer.open(QIODevice::WriteOnly);
    writeFixtureList(&buffer, terms);
    // Deleted only after writing, because terms points at the same objects.
    qDeleteAll(entries);
    return text;
}
