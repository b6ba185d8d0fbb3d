/*
 * Reads, writes and copies the fields that rivets, fasteners, black fixes and drills share, in a
 * keyed text record and in a binary record, and works out the colours a fastener shows. Both
 * readers take the base record first, then the force vector, then the tail from pressure to
 * holeIndex. The binary reader holds every value in locals and applies them only after the last
 * read succeeds. forceN is never read from a record: updateNormalForce recomputes it from the
 * force vector and the normal, so the normal must be read before it runs.
 */
#include "scene/nyFixtureTerm.h"

#include "core/nyBinaryIo.h"
#include "core/nyTokenizer.h"
#include "scene/nyTermTextRecord.h"

#include <cmath>

namespace {

// The channel helpers take bytes of an ARGB word: for the default 0xffaaaa1f they give red 170,
// green 170, blue 31.
int red(quint32 argb)
{
    return int((argb >> 16) & 0xff);
}

int green(quint32 argb)
{
    return int((argb >> 8) & 0xff);
}

int blue(quint32 argb)
{
    return int(argb & 0xff);
}

// c + step when that stays within 255, else c - step.
int shiftChannel(int c, int step)
{
    // With step 50, a channel of 200 becomes 250, but 220 becomes 170 because 270 would pass 255.
    return c + step <= 255 ? c + step : c - step;
}

} // namespace

nyFixtureTerm::nyFixtureTerm() = default;

// Unlike copyFrom, this also copies forceAbs, partIndex and visible, and it takes the colour from
// any fixture kind.
nyFixtureTerm& nyFixtureTerm::operator=(const nyFixtureTerm& other)
{
    nyThroughConnectionTerm::operator=(other);
    diameter = other.diameter;
    length = other.length;
    color = other.color;
    forceX = other.forceX;
    forceY = other.forceY;
    forceZ = other.forceZ;
    forceN = other.forceN;
    forceT = other.forceT;
    forceAbs = other.forceAbs;
    pressure = other.pressure;
    thickness = other.thickness;
    holeIndex = other.holeIndex;
    rigidity = other.rigidity;
    sliping = other.sliping;
    partIndex = other.partIndex;
    visible = other.visible;
    return *this;
}

// cursor is a local copy. The caller's position moves only through next, which is set only on
// success, so a failed record leaves the caller where it was.
bool nyFixtureTerm::readText(const char* cursor, const char*& next)
{
    using namespace nyTermTextRecord;
    if (!readBaseText(cursor))
        return false;
    // A tail failure comes after the force vector and forceN have already been set, so a record
    // that fails can still have changed them.
    if (!readForceText(cursor) || !readTailText(cursor))
        return false;
    // The colour line is optional: without it the next record's "type" stays unread.
    if (peekToken(cursor) == "color") {
        readToken(cursor);
        int r = 0;
        int g = 0;
        int b = 0;
        // Each call returns the position after its number, which feeds the next call. The line
        // "color 170 170 31" yields 0xffaaaa1f, the default colour.
        cursor = readTokenInt(cursor, r);
        cursor = readTokenInt(cursor, g);
        cursor = readTokenInt(cursor, b);
        // Combined without clipping, as a hand-edited file gives them.
        color = 0xff000000u | (quint32(r) << 16) | (quint32(g) << 8) | quint32(b);
    }
    next = cursor;
    return true;
}

// The order matches readText: base, force, tail, then colour. The colour line is always written,
// so a record written here is read back with its colour.
bool nyFixtureTerm::writeText(QIODevice* device) const
{
    using namespace nyTermTextRecord;
    writeBaseText(device);
    writeLine(device, "force", formatVector(nyV3d{forceX, forceY, forceZ}));
    writeTailText(device);
    writeLine(device, "color", formatColor(color));
    return true;
}

// The text order is pressure, thickness, length, diameter, holeIndex. The binary tail puts length
// before thickness, so each reader must keep its own order.
bool nyFixtureTerm::readTailText(const char*& cursor)
{
    using namespace nyTermTextRecord;
    return readKeyFloat(cursor, "pressure", pressure) &&
           readKeyFloat(cursor, "thickness", thickness) && readKeyFloat(cursor, "length", length) &&
           readKeyFloat(cursor, "diameter", diameter) && readKeyInt(cursor, "holeIndex", holeIndex);
}

void nyFixtureTerm::writeTailText(QIODevice* device) const
{
    using namespace nyTermTextRecord;
    writeLine(device, "pressure", formatReal(pressure));
    writeLine(device, "thickness", formatReal(thickness));
    writeLine(device, "length", formatReal(length));
    writeLine(device, "diameter", formatReal(diameter));
    writeLine(device, "holeIndex", QByteArray::number(holeIndex));
}

// The vector is read into a local first, so a missing or bad force line leaves the stored force
// unchanged.
bool nyFixtureTerm::readForceText(const char*& cursor)
{
    nyV3d force;
    if (!nyTermTextRecord::readKeyV3d(cursor, "force", force))
        return false;
    forceX = force.x;
    forceY = force.y;
    forceZ = force.z;
    updateNormalForce();
    return true;
}

// Fills only the struct, never the term. A failure partway through therefore changes nothing that
// applyTailBinary would set.
bool nyFixtureTerm::readTailBinary(QIODevice* file, BinaryTail& tail)
{
    using namespace nyBinaryIo;
    return readFloat(file, tail.pressure) && readFloat(file, tail.length) &&
           readFloat(file, tail.thickness) && readFloat(file, tail.diameter) &&
           readInt32(file, tail.holeIndex);
}

void nyFixtureTerm::applyTailBinary(const BinaryTail& tail)
{
    pressure = tail.pressure;
    length = tail.length;
    thickness = tail.thickness;
    diameter = tail.diameter;
    holeIndex = tail.holeIndex;
}

// Must write in the same order readTailBinary reads: pressure, length, thickness, diameter,
// holeIndex.
bool nyFixtureTerm::writeTailBinary(QIODevice* device) const
{
    using namespace nyBinaryIo;
    return writeFloat(device, pressure) && writeFloat(device, length) &&
           writeFloat(device, thickness) && writeFloat(device, diameter) &&
           writeInt32(device, holeIndex);
}

// A black fix is refused before the base copy, so nothing at all is taken from it. A term that is
// no fixture still gives its base fields, since the cast result is checked only after the base
// copy.
void nyFixtureTerm::copyFrom(const nyThroughConnectionTerm* other)
{
    if (!other || other == this || other->type == FIXTURE_BLACKFIX)
        return;
    const auto* fixture = dynamic_cast<const nyFixtureTerm*>(other);
    nyThroughConnectionTerm::copyFrom(other);
    if (!fixture)
        return;
    diameter = fixture->diameter;
    length = fixture->length;
    forceX = fixture->forceX;
    forceY = fixture->forceY;
    forceZ = fixture->forceZ;
    forceN = fixture->forceN;
    forceT = fixture->forceT;
    pressure = fixture->pressure;
    thickness = fixture->thickness;
    holeIndex = fixture->holeIndex;
    rigidity = fixture->rigidity;
    sliping = fixture->sliping;
    // The colour is taken only from a fastener. Copying from a rivet or a drill keeps this term's
    // own colour.
    if (fixture->type == FIXTURE_FASTENER)
        color = fixture->color;
}

// Binary layout: the base, the force x, y, z as floats, the tail, then the colour as a 32-bit
// word. readBinary reads them in this order.
bool nyFixtureTerm::writeBinary(QIODevice* device) const
{
    using namespace nyBinaryIo;
    return writeBaseBinary(device) && writeFloat(device, forceX) && writeFloat(device, forceY) &&
           writeFloat(device, forceZ) && writeTailBinary(device) && writeUInt32(device, color);
}

bool nyFixtureTerm::readBinary(QIODevice* file)
{
    using namespace nyBinaryIo;
    BinaryBase base;
    float force[3];
    BinaryTail tail;
    quint32 readColor = 0;
    if (!readBaseBinary(file, base) || !readFloat(file, force[0]) || !readFloat(file, force[1]) ||
        !readFloat(file, force[2]) || !readTailBinary(file, tail) || !readUInt32(file, readColor))
        return false;
    applyBaseBinary(base);
    forceX = force[0];
    forceY = force[1];
    forceZ = force[2];
    // forceN is not stored: it follows from the force vector and the normal just read.
    updateNormalForce();
    applyTailBinary(tail);
    color = readColor;
    return true;
}

// Passes this term's stored colour and the two colours derived from it. Rivets and black fixes
// override this method with colours of their own.
quint32 nyFixtureTerm::displayColor(int state) const
{
    return nyStateColor(state, color, lightenedColor(color), selectedColor(color));
}

void nyFixtureTerm::updateNormalForce()
{
    // n = normal . force in single precision, summed in x, y, z order.
    float n = normal.x * forceX;
    n += normal.y * forceY;
    n += normal.z * forceZ;
    // For n = 9.996 the rounded value 10 is 0.004 away, so forceN becomes 10. For n = 14.142 the
    // gap of 0.142 exceeds 0.01, so n is kept.
    const float r = std::round(n);
    const float difference = std::fabs(r - n);
    forceN = double(difference) <= 0.01 ? r : n;
}

// For the default colour (170, 170, 31) no channel overflows, and each rises by 50 to give (220,
// 220, 81).
quint32 nyFixtureTerm::lightenedColor(quint32 argb)
{
    const int r = red(argb);
    const int g = green(argb);
    const int b = blue(argb);
    int dr = 50;
    int dg = 50;
    int db = 50;
    // Each test sees the steps as the previous one left them.
    if (r + 50 > 255)
        dg = db = 80;
    if (g + dg > 255)
        dr = db = 80;
    if (b + db > 255)
        dg = dr = 80;
    return nyArgb(shiftChannel(r, dr), shiftChannel(g, dg), shiftChannel(b, db));
}

// (250, 100, 100) becomes (240, 110, 110), because 250 + 10 would pass 255 and red is lowered
// instead.
quint32 nyFixtureTerm::selectedColor(quint32 argb)
{
    return nyArgb(shiftChannel(red(argb), 10), shiftChannel(green(argb), 10),
                  shiftChannel(blue(argb), 10), 150);
}

// The kind code set in each constructor is what copyFrom tests and what type names are looked up
// by.
nyRivetTerm::nyRivetTerm()
{
    type = FIXTURE_RIVET;
}

QString nyRivetTerm::typeName() const
{
    return fixtureDisplayName(FIXTURE_RIVET);
}

// The three state colours are fixed blues, so a rivet's stored colour never shows.
quint32 nyRivetTerm::displayColor(int state) const
{
    return nyStateColor(state, nyArgb(0, 0, 80), nyArgb(0, 0, 200), nyArgb(120, 120, 255));
}

nyFastenerTerm::nyFastenerTerm()
{
    type = FIXTURE_FASTENER;
}

QString nyFastenerTerm::typeName() const
{
    return fixtureDisplayName(FIXTURE_FASTENER);
}

nyBlackFixTerm::nyBlackFixTerm()
{
    type = FIXTURE_BLACKFIX;
}

QString nyBlackFixTerm::typeName() const
{
    return fixtureDisplayName(FIXTURE_BLACKFIX);
}

// Black for every state, whatever the stored colour.
quint32 nyBlackFixTerm::displayColor(int state) const
{
    return nyArgb(0, 0, 0);
}
