/*
 * Monitor points of six kinds, each a value array sized by its kind's component count, together
 * with their component names and their binary record. createMonitorPoint makes a point of a given
 * type, and appendMonitorPoint adds it to a list whose points are then deleted by
 * deleteMonitorPoints or destroyMonitorPointList. write puts out type, id, a fixed 32-byte name,
 * the parameter count and parameters, the highlight byte, the part and the values. read takes the
 * same layout back, but the number of values comes from the object itself, so it must be of the
 * kind that wrote the record.
 */
#include "nets/nyMonitorPointBase.h"

#include "core/nyBinaryIo.h"
#include "core/nySharedNames.h"

#include <QIODevice>

#include <cstring>

namespace {

// Bytes of the name field of the binary record: at most 31 characters and a zero byte.
constexpr int recordNameBytes = 32;

// Component counts by type, each matching its name table: 12 node names, 40 solid names, 28 shell
// names (14 per face), 4 rod names, 10 bar names and 8 beam names taken from the bar table.
const int componentCounts[monitorPointTypeCount] = {12, 40, 28, 4, 10, 8};

const char* const nodeNames[12] = {
    "Translation in global x direction",    "Translation in global y direction",
    "Translation in global z direction",    "Rotation over global Ox axis",
    "Rotation over global Oy axis",         "Rotation over global Oz axis",
    "Reaction force in global x direction", "Reaction force in global y direction",
    "Reaction force in global z direction", "Moment about global Ox axis",
    "Moment about global Oy axis",          "Moment about global Oz axis"};

// The six stress-component names end in one space, the strain-component names do not.
const char* const solidNames[40] = {"xx stress component ",
                                    "yy stress component ",
                                    "zz stress component ",
                                    "xy stress component ",
                                    "xz stress component ",
                                    "yz stress component ",
                                    "1st principal stress value",
                                    "2nd principal stress value",
                                    "3rd principal stress value",
                                    "1st principal stress axis x",
                                    "1st principal stress axis y",
                                    "1st principal stress axis z",
                                    "2nd principal stress axis x",
                                    "2nd principal stress axis y",
                                    "2nd principal stress axis z",
                                    "3rd principal stress axis x",
                                    "3rd principal stress axis y",
                                    "3rd principal stress axis z",
                                    "Mean pressure",
                                    "Von Mises stress",
                                    "xx strain component",
                                    "yy strain component",
                                    "zz strain component",
                                    "xy strain component",
                                    "xz strain component",
                                    "yz strain component",
                                    "1st principal strain value",
                                    "2nd principal strain value",
                                    "3rd principal strain value",
                                    "1st principal strain axis x",
                                    "1st principal strain axis y",
                                    "1st principal strain axis z",
                                    "2nd principal strain axis x",
                                    "2nd principal strain axis y",
                                    "2nd principal strain axis z",
                                    "3rd principal strain axis x",
                                    "3rd principal strain axis y",
                                    "3rd principal strain axis z",
                                    "Volumetric strain",
                                    "Von Mises strain"};

// The names of face A; face B repeats them with "B" for the final "A".
const char* const shellNamesA[14] = {
    "xx stress component on A", "yy stress component on A", "xy stress component on A",
    "Principal stress A angle", "Principal stress A max",   "Principal stress A min",
    "Von Misses stress A",      "xx strain component on A", "yy strain component on A",
    "xy strain component on A", "Principal strain A angle", "Principal strain A max",
    "Principal strain A min",   "Von Misses strain A"};

const char* const rodNames[4] = {"Axial stress component", "Torsional stress component",
                                 "Axial strain component", "Torsional strain component"};

const char* const barNames[10] = {"Axial force",
                                  "Axial strain",
                                  "Maximum of normal stress component in A",
                                  "Minimum of normal stress component in A",
                                  "Maximum of normal strain component in A",
                                  "Minimum of normal strain component in A",
                                  "Maximum of normal stress component in B",
                                  "Minimum of normal stress component in B",
                                  "Maximum of normal strain component in B",
                                  "Minimum of normal strain component in B"};

} // namespace

// Every value starts at zero; the count is fixed by the kind and never changes afterwards.
nyMonitorPointBase::nyMonitorPointBase(int type, int valueCount)
    : nyMonitorPointAbstract(type), m_valueCount(valueCount), m_values(size_t(valueCount), 0.0f)
{
}

// Sets each value to its own index, so that value k holds k (0, 1, 2, …).
void nyMonitorPointBase::fillIndices()
{
    for (int i = 0; i < m_valueCount; ++i)
        m_values[size_t(i)] = float(i);
}

bool nyMonitorPointBase::write(QIODevice* device) const
{
    // Zero-filled, so a shorter name is padded with zero bytes; a name of 31 or more characters is
    // cut to 31, keeping at least one terminating zero.
    char name[recordNameBytes] = {};
    const QByteArray latin = m_name.toLatin1().left(recordNameBytes - 1);
    std::memcpy(name, latin.constData(), size_t(latin.size()));

    using namespace nyBinaryIo;
    // Each write runs only if all earlier ones succeeded, so the result is false from the first
    // failed write on.
    bool ok = writeInt32(device, m_type) && writeInt32(device, m_id) &&
              device->write(name, recordNameBytes) == recordNameBytes &&
              writeInt32(device, m_params.size());
    for (int i = 0; ok && i < m_params.size(); ++i)
        ok = writeFloat(device, m_params[i]);
    ok = ok && writeByte(device, m_highlighted ? 1 : 0) && writeInt32(device, m_part);
    // The values carry no count of their own; a reader learns it from its own kind.
    for (int i = 0; ok && i < m_valueCount; ++i)
        ok = writeFloat(device, m_values[size_t(i)]);
    return ok;
}

// Nothing of the point changes unless the whole record is read.
bool nyMonitorPointBase::read(QIODevice* device)
{
    using namespace nyBinaryIo;
    qint32 type = 0, id = 0, count = 0, part = 0;
    // One byte larger than the field and zeroed, so the name ends at the first zero byte even when
    // all 32 bytes are non-zero.
    char name[recordNameBytes + 1] = {};
    if (!readInt32(device, type) || !readInt32(device, id) ||
        device->read(name, recordNameBytes) != recordNameBytes || !readInt32(device, count))
        return false;
    // The weights, the flag, the part and the values must all still be in the device.
    if (count < 0 || qint64(count) * 4 + 1 + 4 + qint64(m_valueCount) * 4 > remaining(device))
        return false;
    // Bytes still needed are checked before this allocation, so a damaged count cannot ask for
    // more than the device holds; e.g. count 3 and 12 values need 12 + 1 + 4 + 48 = 65 bytes.
    QVector<float> params;
    quint8 highlighted = 0;
    if (!readFloats(device, count, params) || !readByte(device, highlighted) ||
        !readInt32(device, part))
        return false;
    std::vector<float> values(size_t(m_valueCount), 0.0f);
    for (float& v : values)
        if (!readFloat(device, v))
            return false;

    // Assigned only here, after every read succeeded, so a failed read leaves the point as it was.
    m_type = type;
    m_id = id;
    m_name = QString::fromLatin1(name); // up to the first zero byte
    m_params = params;
    m_highlighted = highlighted != 0;
    m_part = part;
    m_values = values;
    return true;
}

// Each kind takes its value count from componentCounts, so it agrees with
// monitorPointComponentCount.
nyMonitorPointNode::nyMonitorPointNode() : nyMonitorPointBase(MP_NODE, componentCounts[MP_NODE]) {}
nyMonitorPoint3D::nyMonitorPoint3D() : nyMonitorPointBase(MP_3D, componentCounts[MP_3D]) {}
nyMonitorPoint2D::nyMonitorPoint2D() : nyMonitorPointBase(MP_2D, componentCounts[MP_2D]) {}
nyMonitorPointRod::nyMonitorPointRod() : nyMonitorPointBase(MP_ROD, componentCounts[MP_ROD]) {}
nyMonitorPointBar::nyMonitorPointBar() : nyMonitorPointBase(MP_BAR, componentCounts[MP_BAR]) {}
nyMonitorPointBeam::nyMonitorPointBeam() : nyMonitorPointBase(MP_BEAM, componentCounts[MP_BEAM]) {}

// Empty text for a type outside the known kinds.
QString monitorPointTypeName(int type)
{
    if (type < 0 || type >= monitorPointTypeCount)
        return QString();
    return monitorPointTypeNames[type];
}

int monitorPointComponentCount(int type)
{
    if (type < 0 || type >= monitorPointTypeCount)
        return 0;
    return componentCounts[type];
}

// A type outside the known kinds has count 0, so this range test rejects it too, whatever i is.
QString monitorPointComponentName(int type, int i)
{
    if (i < 0 || i >= monitorPointComponentCount(type))
        return QString();
    switch (type) {
    case MP_NODE:
        return QString::fromLatin1(nodeNames[i]);
    case MP_3D:
        return QString::fromLatin1(solidNames[i]);
    case MP_2D: {
        // Face B (indices 14 to 27) reuses face A's name: i = 17 gives "Principal stress A angle",
        // then every capital A becomes B, giving "Principal stress B angle"; in this table the
        // face letter is the only capital A.
        QString name = QString::fromLatin1(shellNamesA[i % 14]);
        if (i >= 14)
            name.replace(QLatin1Char('A'), QLatin1Char('B'));
        return name;
    }
    case MP_ROD:
        return QString::fromLatin1(rodNames[i]);
    case MP_BAR:
        return QString::fromLatin1(barNames[i]);
    // A beam has no axial force or axial strain: its component i is bar component i + 2, so beam 0
    // is "Maximum of normal stress component in A".
    case MP_BEAM:
        return QString::fromLatin1(barNames[i + 2]);
    default:
        return QString();
    }
}

// Null for an unknown type; the caller owns the new point.
nyMonitorPointBase* createMonitorPoint(int type)
{
    switch (type) {
    case MP_NODE:
        return new nyMonitorPointNode;
    case MP_3D:
        return new nyMonitorPoint3D;
    case MP_2D:
        return new nyMonitorPoint2D;
    case MP_ROD:
        return new nyMonitorPointRod;
    case MP_BAR:
        return new nyMonitorPointBar;
    case MP_BEAM:
        return new nyMonitorPointBeam;
    default:
        return nullptr;
    }
}

// monitorPointUnknownType for a type outside the known kinds, the list then unchanged; otherwise
// 0, the list holding the new point until deleteMonitorPoints deletes it.
int appendMonitorPoint(nyMonitorPointList& points, int type)
{
    nyMonitorPointBase* point = createMonitorPoint(type);
    if (!point)
        return monitorPointUnknownType;
    points.append(point);
    return 0;
}

// The first point in list order whose name matches exactly (case counts); null when none does.
nyMonitorPointBase* findMonitorPoint(const nyMonitorPointList& points, const QString& name)
{
    for (nyMonitorPointBase* p : points)
        if (p->m_name == name)
            return p;
    return nullptr;
}

// Deletes every point and empties the list, keeping its storage for reuse.
void deleteMonitorPoints(nyMonitorPointList& points)
{
    qDeleteAll(points);
    points.clear();
}

// As deleteMonitorPoints, then gives back the list's storage too.
void destroyMonitorPointList(nyMonitorPointList& points)
{
    deleteMonitorPoints(points);
    points.squeeze();
}
