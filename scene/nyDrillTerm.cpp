#include "scene/nyDrillTerm.h"

#include "core/nyBinaryIo.h"
#include "scene/nyTermTextRecord.h"

nyDrillTerm::nyDrillTerm()
{
    type = FIXTURE_DRILL;
}

nyDrillTerm::~nyDrillTerm() = default;

nyDrillTerm& nyDrillTerm::operator=(const nyDrillTerm& other)
{
    nyFixtureTerm::operator=(other);
    partForces = other.partForces;
    return *this;
}

bool nyDrillTerm::readText(const char* cursor, const char*& next)
{
    if (!readBaseText(cursor))
        return false;
    // One force line per pierced part; the vector and forceN end as those of the last part.
    partForces.clear();
    for (int i = 0; i < partIndices.size(); ++i) {
        if (!readForceText(cursor))
            return false;
        partForces.append(forceN);
    }
    if (!readTailText(cursor))
        return false;
    next = cursor;
    return true;
}

bool nyDrillTerm::writeText(QIODevice* device) const
{
    using namespace nyTermTextRecord;
    writeBaseText(device);
    // One line per pierced part even if the list is short, so that the record reads back.
    for (int i = 0; i < partIndices.size(); ++i) {
        const float f = partForces.value(i, 0.0f);
        writeLine(device, "force", formatVector(nyV3d{f * normal.x, f * normal.y, f * normal.z}));
    }
    writeTailText(device);
    return true;
}

void nyDrillTerm::copyFrom(const nyThroughConnectionTerm* other)
{
    if (!other || other == this)
        return;
    nyFixtureTerm::copyFrom(other);
    const auto* drill = dynamic_cast<const nyDrillTerm*>(other);
    if (!drill || drill->partIndices.isEmpty() || drill->partForces.isEmpty())
        return;
    for (int i = 0; i < drill->partIndices.size() && i < drill->partForces.size(); ++i) {
        if (i < partForces.size())
            partForces[i] = drill->partForces[i];
        else
            partForces.append(drill->partForces[i]);
    }
}

bool nyDrillTerm::writeBinary(QIODevice* device) const
{
    using namespace nyBinaryIo;
    const int count = partIndices.size();
    if (!writeBaseBinary(device) || !writeInt32(device, count))
        return false;
    // One force per pierced part even if the list is short, so that the record reads back.
    for (int i = 0; i < count; ++i) {
        if (!writeFloat(device, partForces.value(i, 0.0f)))
            return false;
    }
    return writeTailBinary(device);
}

bool nyDrillTerm::readBinary(QIODevice* file)
{
    using namespace nyBinaryIo;
    BinaryBase base;
    qint32 count = 0;
    QVector<float> forces;
    BinaryTail tail;
    if (!readBaseBinary(file, base) || !readInt32(file, count) ||
        !readFloats(file, count, forces) || !readTailBinary(file, tail))
        return false;
    // The drill keeps no force vector in its record: forceN and the vector stay as they were.
    applyBaseBinary(base);
    partForces += forces;
    applyTailBinary(tail);
    return true;
}

QString nyDrillTerm::typeName() const
{
    return fixtureDisplayName(FIXTURE_DRILL);
}

quint32 nyDrillTerm::displayColor(int state) const
{
    return nyStateColor(state, nyArgb(100, 100, 100), nyArgb(180, 180, 180), nyArgb(255, 255, 255));
}
