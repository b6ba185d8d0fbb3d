#include "scene/nyClampTerm.h"

#include "scene/nyTermTextRecord.h"

nyClampTerm::nyClampTerm()
{
    type = FIXTURE_CLAMP;
}

nyClampTerm::~nyClampTerm() = default;

nyClampTerm& nyClampTerm::operator=(const nyClampTerm& other)
{
    nyThroughConnectionTerm::operator=(other);
    forces = other.forces;
    result = other.result;
    thickness = other.thickness;
    return *this;
}

bool nyClampTerm::readText(const char* cursor, const char*& next)
{
    using namespace nyTermTextRecord;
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
    if (!other || other == this)
        return;
    nyThroughConnectionTerm::copyFrom(other);
    const auto* clamp = dynamic_cast<const nyClampTerm*>(other);
    const QVector<nyV3d> otherForces = clamp ? clamp->forces : QVector<nyV3d>();
    forces.clear();
    for (int i = 0; i < partIndices.size(); ++i)
        forces.append(otherForces.value(i, nyV3d{0.0f, 0.0f, 0.0f}));
    if (clamp) {
        result = clamp->result;
        thickness = clamp->thickness;
    }
}

bool nyClampTerm::writeBinary(QIODevice* device) const
{
    // The binary record is not written yet.
    return false;
}

bool nyClampTerm::readBinary(QIODevice* file)
{
    // The binary record is not read yet.
    return false;
}

QString nyClampTerm::typeName() const
{
    return fixtureDisplayName(FIXTURE_CLAMP);
}

quint32 nyClampTerm::displayColor(int state) const
{
    switch (state) {
    case 0:
        return nyArgb(0, 100, 0);
    case 1:
        return nyArgb(0, 180, 0);
    case 2:
        return nyArgb(100, 255, 100);
    default:
        return nyArgb(255, 0, 0);
    }
}
