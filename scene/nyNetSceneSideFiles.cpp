// The fastening map (holes by sub-area and pivot part, text) and the stages file (binary).

#include "core/nyAppServices.h"
#include "core/nyAtomicFile.h"
#include "core/nyBinaryIo.h"
#include "core/nyNumberText.h"
#include "core/nyStoredName.h"
#include "core/nyTextFile.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyProjectNames.h"
#include "scene/nyOperationStage.h"
#include "scene/nyTermTextRecord.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

constexpr int MAP_OK = 0;
constexpr int MAP_CANNOT_OPEN = 1;
constexpr int MAP_FORMAT_ERROR = 3;

// Most tokens of a hole line: code, x, y, z, size and a name.
constexpr int MAX_HOLE_LINE_TOKENS = 6;
// Tokens of a hole line without its name.
constexpr int HOLE_LINE_VALUES = 5;

// The path up to and including its last "/"; empty without one.
QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The name a hole at that position of the hole list gets when the map names none.
QString defaultHoleName(int position)
{
    return QStringLiteral("Hole") + QString::asprintf("%02d", position);
}

// True when the hole pierces exactly the member parts of a sub-area.
bool piercesExactly(const nyHoleTerm* hole, const QVector<qint32>& members)
{
    if (hole->partIndices.size() != members.size())
        return false;
    for (const qint32 part : members)
        if (!hole->partIndices.contains(part))
            return false;
    return true;
}

QByteArray real(float value)
{
    return nyTermTextRecord::formatReal(value);
}

// The text after the last "=" of a line as a float; 0 when it is no number, nan when it is
// not finite.
float valueAfterEquals(const QString& line)
{
    float value = 0.0f;
    if (readNumber(line.mid(line.lastIndexOf(QLatin1Char('=')) + 1), value) ==
        nyNumberRead::NotFinite)
        return std::numeric_limits<float>::quiet_NaN();
    return value;
}

// A token as a finite float; false when it is no number.
bool readFloat(const QString& token, float& value)
{
    return readNumber(token, value) == nyNumberRead::Read;
}

// A hole diameter: false when it is no number. Earlier saves could write nan or inf there:
// such a diameter reads as nan, for the opening to name it and read it as 0.
bool readHoleSize(const QString& token, float& value)
{
    const nyNumberRead read = readNumber(token, value);
    if (read == nyNumberRead::NotFinite)
        value = std::numeric_limits<float>::quiet_NaN();
    return read != nyNumberRead::NoNumber;
}

// A token as an integer; 0 when it is no integer.
int readInt(const QString& token)
{
    bool ok = false;
    const int value = token.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

int nyNetScene::saveFasteningMap(const QString& path)
{
    QByteArray out;
    out += "HoleScale=" + real(m_glyphSize) + "\r\n";
    out += "FastScale=" + real(m_fastScale) + "\r\n";
    out += "   X    Y    Z    HoleSize\r\n";
    const int subAreas = subAreaCount();
    for (int s = 0; s < subAreas; ++s) {
        const QVector<qint32> members = subAreaParts(s);
        for (const qint32 pivotPart : members) {
            out += "  PivotSubAreaId = " + QByteArray::number(s) + "\r\n";
            out += "  PivotPartId = " + QByteArray::number(pivotPart) + "\r\n";
            for (int h = 0; h < m_holes.size(); ++h) {
                nyHoleTerm* hole = m_holes[h];
                if (!piercesExactly(hole, members))
                    continue;
                hole->subAreaIndex = s;
                const nyV3d entry = hole->posStart.value(hole->partIndices.indexOf(pivotPart));
                out += QByteArray::number(hole->geometryType) + "  " + real(entry.x) + "  " +
                       real(entry.y) + "  " + real(entry.z) + "  " + real(hole->size);
                if (hole->name != defaultHoleName(h))
                    out += ' ' + nyStoredName::toToken(hole->name);
                out += "\r\n";
            }
            out += "\r\n";
        }
    }

    nyAtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return MAP_CANNOT_OPEN;
    if (file.write(out) != out.size() || !file.commit())
        return MAP_CANNOT_OPEN;
    return MAP_OK;
}

int nyNetScene::loadFasteningMap(const QString& path, int partCount, int subAreaCount)
{
    // Any line ends; a zero byte makes the map damaged (logged with its name).
    QStringList lines;
    const nyTextRead read = readTextFileLines(path, lines);
    if (read != nyTextRead::Done)
        return read == nyTextRead::ZeroByte ? MAP_FORMAT_ERROR : MAP_CANNOT_OPEN;

    static const QRegularExpression blanks(QStringLiteral("[ \t]"));
    int subArea = -1;       // S: sub-area of the current block
    int pivotPart = -1;     // K: pivot part of the current block
    int position = 0;       // c: block position of the next hole line; -1 right after a
                            // "PivotSubAreaId" line
    int previousCount = -1; // p: hole count of the previous block of the same sub-area
    int lastSubArea = -1;   // L
    int geometryType = 0;   // G: kept from line to line when a line gives no valid code
    bool onePart = false;   // "ONEPART": pivot parts need not belong to the sub-area
    bool fastScaleSeen = false;
    bool holeScaleSeen = false;
    QHash<int, int> blocksOf; // blocks read per sub-area

    for (const QString& line : lines) {
        const QStringList tokens = line.split(blanks, Qt::SkipEmptyParts);
        if (line.contains(QLatin1String("HoleScale"))) {
            const float scale = valueAfterEquals(line);
            // A glyph scale of nan or inf would draw nothing sensible anywhere.
            if (!std::isfinite(scale))
                return MAP_FORMAT_ERROR;
            m_netNodeScale = scale;
            buildHoleGlyphs(scale);
            holeScaleSeen = true;
        } else if (line.contains(QLatin1String("FastScale"))) {
            const float scale = valueAfterEquals(line);
            if (!std::isfinite(scale))
                return MAP_FORMAT_ERROR;
            m_fastScale = scale;
            fastScaleSeen = true;
        } else if (line.contains(QLatin1String("ONEPART"))) {
            onePart = true;
        } else if (line.contains(QLatin1String("PivotSubAreaId"))) {
            const int value = readInt(tokens.value(tokens.size() - 1));
            if (value < 0 || value >= subAreaCount)
                return MAP_FORMAT_ERROR;
            // Every block of a sub-area lists the same holes.
            if (position > 0 && previousCount > 0 && position != previousCount)
                return MAP_FORMAT_ERROR;
            previousCount = position;
            if (value != lastSubArea) {
                lastSubArea = value;
                previousCount = -1;
            }
            subArea = value;
            ++blocksOf[value];
            position = -1;
        } else if (line.contains(QLatin1String("PivotPartId"))) {
            const int value = readInt(tokens.value(tokens.size() - 1));
            if (value < 0 || value >= partCount)
                return MAP_FORMAT_ERROR;
            if (!onePart && (position >= 0 || !subAreaParts(subArea).contains(value)))
                return MAP_FORMAT_ERROR;
            pivotPart = value;
            position = 0;
        } else if (line.contains(QLatin1String("HoleSize")) || tokens.size() < 3) {
            continue;
        } else {
            if (tokens.size() > MAX_HOLE_LINE_TOKENS || tokens.size() < HOLE_LINE_VALUES ||
                position < 0 || pivotPart < 0)
                return MAP_FORMAT_ERROR;
            const int code = readInt(tokens[0]);
            if (code >= 0 && code <= 3)
                geometryType = code;
            nyV3d point;
            float size = 0.0f;
            if (!readFloat(tokens[1], point.x) || !readFloat(tokens[2], point.y) ||
                !readFloat(tokens[3], point.z) || !readHoleSize(tokens[4], size))
                return MAP_FORMAT_ERROR;
            // A name token that decodes to an empty name is still a name.
            const bool named = tokens.size() > 5;
            const QString name = named ? nyStoredName::fromStored(tokens[5]) : QString();
            if (nyHoleTerm* hole = findHole(subArea, position)) {
                hole->partIndices.append(pivotPart);
                hole->posStart.append(point);
                hole->posEnd.append(point);
            } else {
                hole = new nyHoleTerm;
                hole->index = position;
                hole->geometryType = geometryType;
                hole->subAreaIndex = subArea;
                hole->pivotPartIndex = pivotPart;
                hole->pivotPosition = point;
                hole->size = size;
                hole->name = named ? name : defaultHoleName(m_holes.size());
                hole->partIndices = {pivotPart};
                hole->posStart = {point};
                hole->posEnd = {point};
                m_holes.append(hole);
            }
            ++position;
        }
    }
    // A map starts with its scales; with blocks, it lists one for every member of every
    // sub-area, all of a sub-area's blocks with the same holes (a map of no holes may list
    // none). A map without its scales, with fewer blocks, or that ends in a block with fewer
    // holes than the one before, is cut short or no map at all.
    if (blocksOf.isEmpty() && !holeScaleSeen)
        return MAP_FORMAT_ERROR;
    if (!onePart && !blocksOf.isEmpty()) {
        if (position < 0 || (previousCount >= 0 && position != previousCount))
            return MAP_FORMAT_ERROR;
        for (int s = 0; s < subAreaCount; ++s)
            if (blocksOf.value(s) < subAreaParts(s).size())
                return MAP_FORMAT_ERROR;
    }
    if (!fastScaleSeen)
        m_fastScale = 3.0f * m_glyphSize;
    return MAP_OK;
}

QString nyNetScene::travellingFilesFolder() const
{
    return folderOf(m_project.fixtureInstalled);
}

QString nyNetScene::pathInProjectFolder(const QString& name) const
{
    const QString folder = travellingFilesFolder();
    if (name.isEmpty() || folder.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    return QDir::cleanPath(folder + name);
}

bool nyNetScene::saveStages(const QString& path)
{
    QString target = path;
    if (target.isEmpty()) {
        const nyAppServices& services = nyAppServices::instance();
        const QString baseName = projectBaseName(services.projectFileName());
        target = services.dataPath() + QLatin1Char('/') + baseName + QStringLiteral("_stages.bin");
        m_project.operationStages = target;
    }
    nyAtomicFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Gravity load files inside the open project's folder are kept relative to it: a copy
    // made by Save As holds copies of them at the same places.
    const QString folder = travellingFilesFolder();
    bool written = nyBinaryIo::writeInt32(&file, m_stages.size());
    for (const nyOperationStage* stage : m_stages)
        written =
            written && stage->writeBinary(&file, folder.isEmpty() ? folderOf(target) : folder);
    // A failed write leaves the previous file as it was.
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString nyNetScene::readCurrentStageGravity()
{
    nyV3d gravity;
    const bool read = followStageGravity(true, &gravity);
    nyOperationStage* stage = m_stages.value(m_currentStage, nullptr);
    if (!stage || stage->gravityLoadFile().isEmpty())
        return QString();
    stage->setGravity(gravity);
    if (read && lengthSquared(gravity) > 0.0f)
        return QString();
    return QStringLiteral("the stage \"") + stage->name() +
           QStringLiteral("\" has no gravity load; its forces are those of the project's "
                          "gravity matrices");
}

int nyNetScene::loadStages(const QString& path)
{
    if (path.isEmpty())
        return 1;
    QFile file(path);
    if (!openRegularFile(file))
        return 1;
    qint32 count = 0;
    // A file too short for its count is damaged, not empty: the writer always writes the count.
    if (!nyBinaryIo::readInt32(&file, count))
        return 1;
    // A negative count is a damaged file; the caller falls back to an initial stage.
    if (count < 0)
        return 1;
    for (int i = 0; i < count; ++i) {
        nyOperationStage* stage = new nyOperationStage;
        if (!stage->readBinary(&file, folderOf(path))) {
            delete stage;
            return 1;
        }
        rebindLoadedStageFixtures(stage);
        appendStage(stage);
        if (stage->isCurrent()) {
            m_currentStage = m_stages.size() - 1;
            attachStageFixturesToHoles();
            // A load file that gives no load is named; the stage keeps naming it.
            const QString instead = readCurrentStageGravity();
            if (!instead.isEmpty())
                noteUnreadFile(stage->gravityLoadFile(), instead, false);
        }
    }
    // Bytes after the last counted stage: the count or a record is wrong.
    return file.atEnd() ? 0 : 1;
}
