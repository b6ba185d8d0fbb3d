#include "scene/nyDrillTerm.h"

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
    using namespace nyTermTextRecord;
    if (!readBaseText(cursor))
        return false;
    // One force line per pierced part; the vector and forceN end as those of the last part.
    partForces.clear();
    for (int i = 0; i < partIndices.size(); ++i) {
        nyV3d force;
        if (!readKeyV3d(cursor, "force", force))
            return false;
        forceX = force.x;
        forceY = force.y;
        forceZ = force.z;
        updateNormalForce();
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
    // The binary record is not written yet.
    return false;
}

bool nyDrillTerm::readBinary(QIODevice* file)
{
    // The binary record is not read yet.
    return false;
}

QString nyDrillTerm::typeName() const
{
    return fixtureDisplayName(FIXTURE_DRILL);
}

quint32 nyDrillTerm::displayColor(int state) const
{
    switch (state) {
    case 0:
        return nyArgb(100, 100, 100);
    case 1:
        return nyArgb(180, 180, 180);
    case 2:
        return nyArgb(255, 255, 255);
    default:
        return nyArgb(255, 0, 0);
    }
}
