/*
 * Builds the spreadsheet text of the fastening table from the scene's holes and their installed
 * fixtures, and writes it to a file through an atomic file. fasteningTableText walks the parts by
 * index and, for each part, scans every hole three times. The first scan collects the distinct
 * fastening names whose fixture pierces the part, in the order their holes come. The second lists
 * the holes under each name, and the third lists the empty holes through the part. Every line goes
 * through appendLine and every name through field, so the quoting rule applies to each name cell.
 */
#include "scene/nyFasteningTable.h"

#include "core/nyAtomicFile.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyFixtureType.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <QStringList>

namespace {

// Every line, the last one included, ends in CR LF.
void appendLine(QByteArray& text, const QString& line)
{
    text += line.toUtf8();
    text += "\r\n";
}

// A name as one field: in double quotes, its own quotes doubled, when it holds the separator,
// a quote, a line end or blanks at its ends that a spreadsheet would drop; else as it is.
QString field(const QString& name)
{
    // An empty name is never quoted, because the blank test runs only on a first and last
    // character; a name with ";", a quote, a line end or a blank at either end is quoted.
    const bool quoted = name.contains(QLatin1Char(';')) || name.contains(QLatin1Char('"')) ||
                        name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')) ||
                        (!name.isEmpty() && (name.front().isSpace() || name.back().isSpace()));
    if (!quoted)
        return name;
    QString text = name;
    // Quotes are doubled before the outer pair is added; for example, a"b is written as "a""b".
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Only these kinds name a fastening; clamps and probes in holes are left out of the table.
bool isFastening(const nyFixtureTerm* fixture)
{
    return fixture && (fixture->type == FIXTURE_RIVET || fixture->type == FIXTURE_FASTENER ||
                       fixture->type == FIXTURE_DRILL);
}

} // namespace

QByteArray fasteningTableText(const nyNetScene& scene)
{
    QByteArray text;
    appendLine(text, QStringLiteral("Full number of installed fixtures;") +
                         QString::number(scene.stageFixtureCount()));
    appendLine(text, QStringLiteral("Full number of holes;") + QString::number(scene.m_holes.size()));
    appendLine(text, QString());

    for (int part = 0; part < scene.netPartCount(); ++part) {
        appendLine(text, QStringLiteral("Part:;") + field(scene.partName(part)));

        // names holds each name once, in the order of its first hole, so a name shared by many
        // holes gets one heading.
        QStringList names;
        for (const nyHoleTerm* hole : scene.m_holes) {
            const nyFixtureTerm* fixture = hole->installedFixture;
            if (isFastening(fixture) && fixture->partIndices.contains(part) &&
                !names.contains(fixture->name))
                names.append(fixture->name);
        }
        // Counts the hole rows listed under this part's names, not distinct fixtures.
        int fixtures = 0;
        for (const QString& name : names) {
            appendLine(text, QStringLiteral("Fixture name:;") + field(name));
            for (const nyHoleTerm* hole : scene.m_holes) {
                const nyFixtureTerm* fixture = hole->installedFixture;
                if (fixture && fixture->name == name && fixture->partIndices.contains(part)) {
                    appendLine(text, QStringLiteral(";") + field(hole->typeName()));
                    ++fixtures;
                }
            }
        }
        appendLine(text, QStringLiteral("Num of fixtures:;") + QString::number(fixtures));

        appendLine(text, QStringLiteral("Empty holes:"));
        int empty = 0;
        for (const nyHoleTerm* hole : scene.m_holes) {
            // An empty hole has no fixture to ask, so it is matched by its own part list.
            if (!hole->installedFixture && hole->partIndices.contains(part)) {
                appendLine(text, QStringLiteral(";") + field(hole->typeName()));
                ++empty;
            }
        }
        appendLine(text, QStringLiteral("Num of empty holes:; ") + QString::number(empty));
        appendLine(text, QString());
    }
    return text;
}

bool writeFasteningTable(const nyNetScene& scene, const QString& path)
{
    return writeFileAtomically(path, fasteningTableText(scene));
}
