/*
 * Implements the clamp fixture term: copying, text and binary records, and display. Every record
 * holds one force vector per pierced part, so the writers pad a short list with zero vectors and
 * the readers expect exactly as many as the base record's part count. readBinary reads the whole
 * record into locals and changes the clamp only after the last field reads, while readText fills
 * the clamp as it reads. forceIndex is copied but never written.
 */
#include "scene/nyClampTerm.h"

#include "core/nyBinaryIo.h"
#include "scene/nyTermTextRecord.h"

nyClampTerm::nyClampTerm()
{
    type = FIXTURE_CLAMP;
}

nyClampTerm::~nyClampTerm() = default;

nyClampTerm& nyClampTerm::operator=(const nyClampTerm& other)
{
    // The base part is assigned first, so partIndices already matches when the clamp fields
    // follow.
    nyThroughConnectionTerm::operator=(other);
    forces = other.forces;
    result = other.result;
    thickness = other.thickness;
    forceIndex = other.forceIndex;
    return *this;
}

bool nyClampTerm::readText(const char* cursor, const char*& next)
{
    using namespace nyTermTextRecord;
    // readBaseText moves the cursor past the base fields and sets partIndices, which fixes how
    // many force lines are read next.
    if (!readBaseText(cursor))
        return false;
    // One force per pierced part; a record read into a used clamp starts its list afresh.
    forces.clear();
    for (int i = 0; i < partIndices.size(); ++i) {
        nyV3d force;
        if (!readKeyV3d(cursor, "force", force))
            return false;
        forces.append(force);
    }
    if (!readKeyFloat(cursor, "thickness", thickness))
        return false;
    // next moves only on success; a failed read leaves it where the caller set it.
    next = cursor;
    return true;
}

bool nyClampTerm::writeText(QIODevice* device) const
{
    using namespace nyTermTextRecord;
    writeBaseText(device);
    // One line per pierced part even if the list is short, so that the record reads back.
    for (int i = 0; i < partIndices.size(); ++i)
        writeLine(device, "force", formatVector(forces.value(i, nyV3d{0.0f, 0.0f, 0.0f})));
    writeLine(device, "thickness", formatReal(thickness));
    return true;
}

void nyClampTerm::copyFrom(const nyThroughConnectionTerm* other)
{
    // Null and self-copies do nothing; copying from itself would clear the forces before they were
    // read back.
    if (!other || other == this)
        return;
    nyThroughConnectionTerm::copyFrom(other);
    // A source that is not a clamp leaves one zero force per part and keeps result, thickness and
    // forceIndex unchanged.
    const auto* clamp = dynamic_cast<const nyClampTerm*>(other);
    const QVector<nyV3d> otherForces = clamp ? clamp->forces : QVector<nyV3d>();
    forces.clear();
    for (int i = 0; i < partIndices.size(); ++i)
        forces.append(otherForces.value(i, nyV3d{0.0f, 0.0f, 0.0f}));
    if (clamp) {
        result = clamp->result;
        thickness = clamp->thickness;
        forceIndex = clamp->forceIndex;
    }
}

bool nyClampTerm::writeBinary(QIODevice* device) const
{
    using namespace nyBinaryIo;
    const int count = partIndices.size();
    if (!writeBaseBinary(device) || !writeInt32(device, count))
        return false;
    // One force per pierced part even if the list is short, so that the record reads back.
    const nyV3d zero = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < count; ++i) {
        if (!writeV3d(device, forces.value(i, zero)))
            return false;
    }
    // forceIndex is not written.
    return writeFloat(device, result) && writeFloat(device, thickness);
}

bool nyClampTerm::readBinary(QIODevice* file)
{
    using namespace nyBinaryIo;
    BinaryBase base;
    qint32 count = 0;
    if (!readBaseBinary(file, base) || !readInt32(file, count))
        return false;
    // A clamp presses at least one part and has no more forces than parts.
    if (count < 1 || count > base.partIndices.size() || !fits(file, count, 12))
        return false;
    QVector<nyV3d> readForces;
    readForces.reserve(count);
    for (int i = 0; i < count; ++i) {
        nyV3d force;
        if (!readV3d(file, force))
            return false;
        readForces.append(force);
    }
    float readResult = 0.0f;
    float readThickness = 0.0f;
    if (!readFloat(file, readResult) || !readFloat(file, readThickness))
        return false;
    // Reached only when every field has been read, so a failed read leaves the clamp untouched.
    applyBaseBinary(base);
    forces += readForces;
    result = readResult;
    thickness = readThickness;
    return true;
}

void nyClampTerm::fillForces()
{
    // Only pads; a list already as long as partIndices or longer is left as it is.
    while (forces.size() < partIndices.size())
        forces.append(nyV3d{0.0f, 0.0f, 0.0f});
}

QString nyClampTerm::typeName() const
{
    return fixtureDisplayName(FIXTURE_CLAMP);
}

quint32 nyClampTerm::displayColor(int state) const
{
    // One colour per state, from dark to light green.
    return nyStateColor(state, nyArgb(0, 100, 0), nyArgb(0, 180, 0), nyArgb(100, 255, 100));
}
