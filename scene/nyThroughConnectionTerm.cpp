/*
 * Holds the behaviour shared by every hole and fixture term: copying, comparing, numbered names,
 * part sorting, and the text and binary records. The text record is written by writeBaseText as
 * key=value lines (type, name, normal, pivotPosition, numParts, then partIndex, posStart and
 * posEnd per part). readBaseText expects those keys in that order and fails at the first one that
 * differs. A binary read runs in two steps: readBaseBinary fills a BinaryBase, and applyBaseBinary
 * changes the term only once the whole record has been read. createTerm maps a type code to a new
 * term of that kind, and clone builds on it with copyFrom.
 */
#include "scene/nyThroughConnectionTerm.h"

#include "core/nyBinaryIo.h"
#include "core/nyStoredName.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyProbeTerm.h"
#include "scene/nyTermTextRecord.h"

#include <QIODevice>

#include <algorithm>

namespace {

// Plain float ==, so 0.0 equals -0.0 and a NaN component never compares equal, not even to itself.
bool sameV3d(const nyV3d& a, const nyV3d& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool sameV3dList(const QVector<nyV3d>& a, const QVector<nyV3d>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!sameV3d(a[i], b[i]))
            return false;
    }
    return true;
}

// Compares code points, so only '0' to '9' count and other Unicode digits do not.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

nyThroughConnectionTerm::nyThroughConnectionTerm() = default;

nyThroughConnectionTerm::~nyThroughConnectionTerm() = default;

// Copies every base field, boxed, displayPartIndex and netComplexNodes included; copyFrom restores
// boxed afterwards.
nyThroughConnectionTerm& nyThroughConnectionTerm::operator=(const nyThroughConnectionTerm& other)
{
    if (this == &other)
        return *this;
    type = other.type;
    name = other.name;
    index = other.index;
    subAreaIndex = other.subAreaIndex;
    pivotPartIndex = other.pivotPartIndex;
    pivotCellIndex = other.pivotCellIndex;
    pivotPosition = other.pivotPosition;
    uTexCoord = other.uTexCoord;
    vTexCoord = other.vTexCoord;
    normal = other.normal;
    geometryType = other.geometryType;
    partIndices = other.partIndices;
    posStart = other.posStart;
    posEnd = other.posEnd;
    highlighted = other.highlighted;
    selected = other.selected;
    boxed = other.boxed;
    displayPartIndex = other.displayPartIndex;
    fieldMask = other.fieldMask;
    netComplexNodes = other.netComplexNodes;
    return *this;
}

// readBaseText advances cursor through its reference parameter, so next receives the position just
// after the base record; on failure next is left as it was.
bool nyThroughConnectionTerm::readText(const char* cursor, const char*& next)
{
    if (!readBaseText(cursor))
        return false;
    next = cursor;
    return true;
}

bool nyThroughConnectionTerm::writeText(QIODevice* device) const
{
    writeBaseText(device);
    return true;
}

void nyThroughConnectionTerm::copyFrom(const nyThroughConnectionTerm* other)
{
    if (!other || other == this)
        return;
    // Everything but boxed: that flag belongs to the workspace item of this very term.
    const bool keepBoxed = boxed;
    // The qualified call assigns only the base fields, whatever the dynamic kind of either term.
    nyThroughConnectionTerm::operator=(*other);
    boxed = keepBoxed;
}

bool nyThroughConnectionTerm::writeBinary(QIODevice* device) const
{
    return writeBaseBinary(device);
}

bool nyThroughConnectionTerm::readBinary(QIODevice* file)
{
    BinaryBase base;
    if (!readBaseBinary(file, base))
        return false;
    applyBaseBinary(base);
    return true;
}

bool nyThroughConnectionTerm::writeBaseBinary(QIODevice* device) const
{
    using namespace nyBinaryIo;
    // The field order must match readBaseBinary, which reads everything after the type code in
    // this same sequence.
    if (!writeInt32(device, type) || !nyBinaryIo::writeText(device, nyStoredName::toBytes(name)) ||
        !writeV3d(device, normal) || !writeV3d(device, pivotPosition) ||
        !writeInt32(device, subAreaIndex) || !writeInt32(device, partIndices.size()))
        return false;
    const nyV3d zero = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < partIndices.size(); ++i) {
        // When posStart or posEnd is shorter than partIndices, zero points are written, so the
        // record still holds exactly the count of parts it announces.
        if (!writeInt32(device, partIndices[i]) || !writeV3d(device, posStart.value(i, zero)) ||
            !writeV3d(device, posEnd.value(i, zero)))
            return false;
    }
    return true;
}

bool nyThroughConnectionTerm::readBaseBinary(QIODevice* file, BinaryBase& base)
{
    using namespace nyBinaryIo;
    qint32 count = 0;
    QByteArray storedName;
    if (!nyBinaryIo::readText(file, storedName) || !readV3d(file, base.normal) ||
        !readV3d(file, base.pivotPosition) || !readInt32(file, base.subAreaIndex) ||
        !readInt32(file, count))
        return false;
    base.name = nyStoredName::fromStored(storedName);
    // A damaged count must not size the lists: every part needs its bytes in the file.
    if (!fits(file, count, kBinaryPartBytes))
        return false;
    base.partIndices.reserve(count);
    base.posStart.reserve(count);
    base.posEnd.reserve(count);
    for (int i = 0; i < count; ++i) {
        qint32 part = 0;
        nyV3d start;
        nyV3d end;
        if (!readInt32(file, part) || !readV3d(file, start) || !readV3d(file, end))
            return false;
        base.partIndices.append(part);
        base.posStart.append(start);
        base.posEnd.append(end);
    }
    return true;
}

void nyThroughConnectionTerm::applyBaseBinary(const BinaryBase& base)
{
    name = base.name;
    normal = base.normal;
    pivotPosition = base.pivotPosition;
    subAreaIndex = base.subAreaIndex;
    // Appends rather than replaces. On a fresh term this equals assignment, but on a term that
    // already has parts the parts read are added after them.
    partIndices += base.partIndices;
    posStart += base.posStart;
    posEnd += base.posEnd;
}

nyThroughConnectionTerm* nyThroughConnectionTerm::clone() const
{
    // Null when createTerm does not know the type code; otherwise the caller owns the copy.
    nyThroughConnectionTerm* copy = createTerm(type);
    if (copy)
        copy->copyFrom(this);
    return copy;
}

bool nyThroughConnectionTerm::isEqual(const nyThroughConnectionTerm* other) const
{
    if (!other)
        return false;
    // partIndices uses QVector equality; the point lists go through sameV3dList, so lists of
    // different lengths are never equal.
    return type == other->type && name == other->name && index == other->index &&
           subAreaIndex == other->subAreaIndex && pivotPartIndex == other->pivotPartIndex &&
           pivotCellIndex == other->pivotCellIndex &&
           sameV3d(pivotPosition, other->pivotPosition) && uTexCoord == other->uTexCoord &&
           vTexCoord == other->vTexCoord && sameV3d(normal, other->normal) &&
           geometryType == other->geometryType && partIndices == other->partIndices &&
           sameV3dList(posStart, other->posStart) && sameV3dList(posEnd, other->posEnd) &&
           highlighted == other->highlighted && selected == other->selected &&
           fieldMask == other->fieldMask;
}

// Examples: "RIVET07" gives "07", which is 7; "HOLE5" gives 5; "A123" gives 23 (only two digits
// are read); "X" and "" give 0.
int nyThroughConnectionTerm::nameNumber() const
{
    const int length = name.size();
    if (length == 0 || !isAsciiDigit(name[length - 1]))
        return 0;
    if (length >= 2 && isAsciiDigit(name[length - 2]))
        return name.right(2).toInt();
    return name.right(1).toInt();
}

// Examples: n = 7 gives the kind's word followed by "07", and n = 12 gives the word followed by
// "12". For n from 0 to 99, nameNumber returns n again.
void nyThroughConnectionTerm::setNumberedName(int n)
{
    name = fixtureNameWord(type);
    if (n <= 9)
        name += QLatin1Char('0');
    name += QString::number(n);
}

void nyThroughConnectionTerm::sortPartsByIndex()
{
    QVector<int> sorted = partIndices;
    std::sort(sorted.begin(), sorted.end());
    QVector<nyV3d> sortedStart;
    QVector<nyV3d> sortedEnd;
    sortedStart.reserve(sorted.size());
    sortedEnd.reserve(sorted.size());
    // A duplicate part index takes the points of its first occurrence, as every other reader of
    // the sorted stack expects.
    for (int value : sorted) {
        // indexOf returns the first position, e.g. partIndices [5, 2, 5] with posStart [a, b, c]
        // becomes [2, 5, 5] with [b, a, a]: point c is dropped.
        const int from = partIndices.indexOf(value);
        // Missing points (lists shorter than partIndices) become zero points.
        sortedStart.append(posStart.value(from, nyV3d{0.0f, 0.0f, 0.0f}));
        sortedEnd.append(posEnd.value(from, nyV3d{0.0f, 0.0f, 0.0f}));
    }
    partIndices = sorted;
    posStart = sortedStart;
    posEnd = sortedEnd;
}

bool nyThroughConnectionTerm::isFastenerKind() const
{
    return type == FIXTURE_RIVET || type == FIXTURE_FASTENER || type == FIXTURE_DRILL;
}

// The cursor is advanced by reference across all the keys, so readText can hand the final position
// on as next.
bool nyThroughConnectionTerm::readBaseText(const char*& cursor)
{
    using namespace nyTermTextRecord;
    // The "type" key and value: the list reader has examined them already.
    readToken(cursor);
    readToken(cursor);
    if (!expectKey(cursor, "name"))
        return false;
    // readNameToken keeps names whole, unlike readToken, which cuts tokens at kMaxTokenLength
    // characters.
    name = nyStoredName::fromStored(readNameToken(cursor));
    if (!readKeyV3d(cursor, "normal", normal) ||
        !readKeyV3d(cursor, "pivotPosition", pivotPosition))
        return false;
    int count = 0;
    if (!readKeyInt(cursor, "numParts", count))
        return false;
    // Unlike the binary path, the lists are cleared first; a failure inside the loop leaves the
    // parts read up to that point in the term.
    partIndices.clear();
    posStart.clear();
    posEnd.clear();
    // The count is not trusted: every part needs its own three keys, so a count beyond the
    // text fails at the first missing key.
    for (int i = 0; i < count; ++i) {
        int part = 0;
        nyV3d start;
        nyV3d end;
        if (!readKeyInt(cursor, "partIndex", part) || !readKeyV3d(cursor, "posStart", start) ||
            !readKeyV3d(cursor, "posEnd", end))
            return false;
        partIndices.append(part);
        posStart.append(start);
        posEnd.append(end);
    }
    return true;
}

void nyThroughConnectionTerm::writeBaseText(QIODevice* device) const
{
    using namespace nyTermTextRecord;
    // subAreaIndex is not part of the text record, although the binary record stores it.
    writeLine(device, "type", fixtureTypeName(type).toLatin1());
    writeLine(device, "name", nyStoredName::toToken(name));
    writeLine(device, "normal", formatVector(normal));
    writeLine(device, "pivotPosition", formatVector(pivotPosition));
    writeLine(device, "numParts", QByteArray::number(partIndices.size()));
    for (int i = 0; i < partIndices.size(); ++i) {
        writeLine(device, "partIndex", QByteArray::number(partIndices[i]));
        writeLine(device, "posStart", formatVector(posStart.value(i, nyV3d{0.0f, 0.0f, 0.0f})));
        writeLine(device, "posEnd", formatVector(posEnd.value(i, nyV3d{0.0f, 0.0f, 0.0f})));
    }
}

// Each known code gives a new default-constructed term that the caller owns; any other code gives
// null, which clone passes on.
nyThroughConnectionTerm* createTerm(int type)
{
    switch (type) {
    case FIXTURE_RIVET:
        return new nyRivetTerm;
    case FIXTURE_FASTENER:
        return new nyFastenerTerm;
    case FIXTURE_CLAMP:
        return new nyClampTerm;
    case FIXTURE_PROBE:
        return new nyProbeTerm;
    case FIXTURE_DRILL:
        return new nyDrillTerm;
    case FIXTURE_HOLE:
        return new nyHoleTerm;
    case FIXTURE_BLACKFIX:
        return new nyBlackFixTerm;
    default:
        return nullptr;
    }
}
