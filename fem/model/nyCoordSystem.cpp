/*
 * Turns coordinate-system records of the bulk data into objects, checks that their defining points
 * span a plane, and writes and reads them as binary. The base class holds the type, name, grid
 * count, id and second id. nyCoordSystem1 keeps one or two triples of grid ids and checks them
 * only later, against the nodes. nyCoordSystem2 keeps three points given in the basic system. Each
 * subclass's writeBinary writes the base fields and then its own array, and its readBinary reads
 * them back in that order. The base writeBinary writes the type first but readBinary does not read
 * it, so a caller must take the type off the stream before calling readBinary.
 */
#include "fem/model/nyCoordSystem.h"

#include "core/nyBinaryIo.h"
#include "fem/bdf/nyBdfElementAbstract.h"
#include "fem/model/nyFemNode.h"

#include <algorithm>
#include <cmath>

namespace {

// A triple of grid ids: each positive and all different.
bool validTriple(int32_t a, int32_t b, int32_t c)
{
    return a > 0 && b > 0 && c > 0 && a != b && a != c && b != c;
}

bool samePoint(const float* p, const float* q)
{
    return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
}

// Three points on one line define no plane, so no x and y axes: |(b - a) x (c - a)| is
// negligible against |b - a| |c - a| (float rounding of points on a line stays below it).
bool collinear(const float* a, const float* b, const float* c)
{
    // The edge vectors are formed in double so that subtracting nearly equal float coordinates
    // adds no further rounding to the cross product.
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double w[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    const double cross = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const double lengths = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) *
                           std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The test is negated so that a NaN result, or a zero-length edge (cross 0, lengths 0), counts
    // as collinear. For example, a=(0,0,0), b=(1,0,0) and c=(2,0,0) give cross 0 and are
    // collinear, while c=(0,1,0) gives cross 1 against lengths 1 and is not.
    return !(cross > 1e-6 * lengths);
}

} // namespace

bool nyCoordSystem::gridsDefineAxes(const QVector<nyFemNode*>&) const
{
    return true;
}

nyCoordSystem::nyCoordSystem(int32_t type, int32_t gridCount) : m_type(type), m_gridCount(gridCount)
{
}

nyCoordSystem::~nyCoordSystem() = default;

// A null return means the system has no grid triple at that index.
const int32_t* nyCoordSystem::gridTriple(int) const
{
    return nullptr;
}

const int32_t* nyCoordSystem::gridIds() const
{
    return nullptr;
}

const float* nyCoordSystem::points() const
{
    return nullptr;
}

// Writes type, name, grid count, id and second id, in that order.
bool nyCoordSystem::writeBinary(QIODevice* out) const
{
    nyBinaryIo::writeInt32(out, m_type);
    nyBinaryIo::writeLatin1(out, m_name);
    nyBinaryIo::writeInt32(out, m_gridCount);
    nyBinaryIo::writeInt32(out, m_id);
    nyBinaryIo::writeInt32(out, m_secondId);
    return true;
}

bool nyCoordSystem::readBinary(QIODevice* in)
{
    QString name;
    qint32 gridCount = 0, id = 0, secondId = 0;
    // An empty name is rejected because build always gives a system a non-empty name.
    if (!nyBinaryIo::readLatin1(in, name) || name.isEmpty())
        return false;
    if (!nyBinaryIo::readInt32(in, gridCount) || !nyBinaryIo::readInt32(in, id) ||
        !nyBinaryIo::readInt32(in, secondId))
        return false;
    // Members are assigned only after every read has succeeded, so a failed read leaves the object
    // unchanged.
    m_name = name;
    m_gridCount = gridCount;
    m_id = id;
    m_secondId = secondId;
    return true;
}

nyCoordSystem1::nyCoordSystem1(int32_t type) : nyCoordSystem(type, 6) {}

const int32_t* nyCoordSystem1::gridTriple(int index) const
{
    // Index 0 yields m_grids[0..2] and index 1 yields m_grids[3..5]. Any other index yields null,
    // and m_secondId is not consulted.
    return index == 0 || index == 1 ? m_grids + 3 * index : nullptr;
}

bool nyCoordSystem1::build(const nyBdfElementAbstract& record)
{
    const int32_t id = record.intField(0);
    if (id <= 0)
        return false;
    m_id = id;
    // Id 12 gives the card name followed by "12".
    m_name = record.cardName() + QString::number(id);

    const int32_t g1 = record.intField(1), g2 = record.intField(2), g3 = record.intField(3);
    if (!validTriple(g1, g2, g3))
        return false;
    m_grids[0] = g1;
    m_grids[1] = g2;
    m_grids[2] = g3;

    const int32_t second = record.intField(4);
    const int32_t h1 = record.intField(5), h2 = record.intField(6), h3 = record.intField(7);
    // A blank second id is valid only when the whole second triple is blank too. m_secondId then
    // keeps its existing value.
    if (second == BDF_BLANK_INT)
        return h1 == BDF_BLANK_INT && h2 == BDF_BLANK_INT && h3 == BDF_BLANK_INT;
    if (second <= 0 || !validTriple(h1, h2, h3))
        return false;
    m_secondId = second;
    m_grids[3] = h1;
    m_grids[4] = h2;
    m_grids[5] = h3;
    return true;
}

bool nyCoordSystem1::gridsDefineAxes(const QVector<nyFemNode*>& nodes) const
{
    for (int triple = 0; triple < (m_secondId > 0 ? 2 : 1); ++triple) {
        float points[3][3];
        for (int k = 0; k < 3; ++k) {
            const int32_t grid = m_grids[3 * triple + k];
            // Each grid id is used as a 1-based position in nodes, so an id outside
            // 1..nodes.size() fails the check.
            if (grid < 1 || grid > nodes.size())
                return false;
            const nyFemNode& node = *nodes[grid - 1];
            points[k][0] = node.x;
            points[k][1] = node.y;
            points[k][2] = node.z;
        }
        if (collinear(points[0], points[1], points[2]))
            return false;
    }
    return true;
}

bool nyCoordSystem1::writeBinary(QIODevice* out) const
{
    nyCoordSystem::writeBinary(out);
    for (int32_t grid : m_grids)
        nyBinaryIo::writeInt32(out, grid);
    return true;
}

bool nyCoordSystem1::readBinary(QIODevice* in)
{
    if (!nyCoordSystem::readBinary(in))
        return false;
    qint32 grids[6];
    for (qint32& grid : grids) {
        if (!nyBinaryIo::readInt32(in, grid))
            return false;
    }
    std::copy(grids, grids + 6, m_grids);
    return true;
}

// The grid count is 0 because this system is defined by coordinates, not by grids.
nyCoordSystem2::nyCoordSystem2(int32_t type) : nyCoordSystem(type, 0) {}

bool nyCoordSystem2::build(const nyBdfElementAbstract& record)
{
    const int32_t id = record.intField(0);
    if (id <= 0)
        return false;
    m_id = id;
    m_name = record.cardName() + QString::number(id);

    // Systems are accepted only when defined in the basic system.
    const int32_t rid = record.intField(1);
    if (rid != BDF_BLANK_INT && rid != 0)
        return false;
    m_secondId = 0;

    for (int i = 0; i < 9; ++i) {
        // Fields 2 to 10 hold the three points, and a blank field reads as 0.
        m_points[i] = record.realOr(2 + i, 0.0f);
    }
    const float* a = m_points;
    const float* b = m_points + 3;
    const float* c = m_points + 6;
    return !samePoint(a, b) && !samePoint(a, c) && !samePoint(b, c) && !collinear(a, b, c);
}

bool nyCoordSystem2::writeBinary(QIODevice* out) const
{
    nyCoordSystem::writeBinary(out);
    for (float value : m_points)
        nyBinaryIo::writeFloat(out, value);
    return true;
}

// The nine values are copied only after all of them are read, but by then the base fields have
// already been overwritten.
bool nyCoordSystem2::readBinary(QIODevice* in)
{
    if (!nyCoordSystem::readBinary(in))
        return false;
    float values[9];
    for (float& value : values) {
        if (!nyBinaryIo::readFloat(in, value))
            return false;
    }
    std::copy(values, values + 9, m_points);
    return true;
}
