/*
 * Holds a gap stencil, a record of two parts joined by points, master and slave point lists and
 * quadrangles, and moves it to and from a device as little-endian bytes. write builds the whole
 * record in a RecordWriter buffer and hands it to the device in one call. read parses through
 * RecordReader into local copies, checking every count against the bytes left and every point
 * number against the point count. It changes the stencil only when the whole record was read.
 * Point lists and quadrangle corners hold 1-based point numbers, which the accessors turn into
 * indices of m_points.
 */
#include "gaps/nyGapStencil.h"

#include "core/nyBinaryIo.h"
#include "core/nyStoredName.h"

#include <QIODevice>
#include <QtEndian>

namespace {

// Smallest sizes of the record's entries, for checking counts against what remains.
constexpr qint64 minPointEntrySize = 4 + 12 + 4 + 1 + 4;
// 24 bytes: the tag, 16 bytes of corners and the count of known numbers, for a quadrangle whose
// known list is empty.
constexpr qint64 minQuadrangleEntrySize = 4 + 16 + 4;

// Little-endian writer into a byte buffer.
class RecordWriter
{
public:
    void int32(qint32 value)
    {
        char bytes[4];
        qToLittleEndian<qint32>(value, bytes);
        m_bytes.append(bytes, 4);
    }
    void float32(float value)
    {
        char bytes[4];
        qToLittleEndian<float>(value, bytes);
        m_bytes.append(bytes, 4);
    }
    void raw(const QByteArray& bytes) { m_bytes.append(bytes); }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Little-endian reader from a device that refuses to read beyond its end; once a read fails,
// every later read fails too.
class RecordReader
{
public:
    explicit RecordReader(QIODevice& device) : m_device(device) {}

    bool ok() const { return m_ok; }
    // Once a read has failed this is 0, so every later count or raw read fails as well.
    qint64 remaining() const { return m_ok ? m_device.bytesAvailable() : 0; }

    qint32 int32()
    {
        qint32 value = 0;
        m_ok = m_ok && nyBinaryIo::readInt32(&m_device, value);
        return m_ok ? value : 0;
    }
    float float32()
    {
        float value = 0.0f;
        m_ok = m_ok && nyBinaryIo::readFloat(&m_device, value);
        return m_ok ? value : 0.0f;
    }
    QByteArray raw(qint64 size)
    {
        // A size beyond the bytes left fails before anything is read, so a corrupt length never
        // starts a large read.
        if (!m_ok || size < 0 || size > remaining()) {
            m_ok = false;
            return QByteArray();
        }
        const QByteArray bytes = m_device.read(size);
        if (bytes.size() != size)
            m_ok = false;
        return bytes;
    }
    // A count that must be non-negative and leave room for that many entries of entrySize.
    qint32 count(qint64 entrySize)
    {
        const qint32 n = int32();
        // Example: 3 points of at least 25 bytes need 75 bytes; with 70 left the count fails and 0
        // is returned, so the caller's loop does not run. The product is taken in 64 bits.
        if (!m_ok || n < 0 || qint64(n) * entrySize > remaining())
            m_ok = false;
        return m_ok ? n : 0;
    }
    // A 1-based point number that must name one of pointCount points.
    qint32 pointNumber(qint32 pointCount)
    {
        const qint32 k = int32();
        // A failed read returns 0, which also fails this check.
        if (k < 1 || k > pointCount)
            m_ok = false;
        return k;
    }

private:
    QIODevice& m_device;
    bool m_ok = true;
};

} // namespace

nyGapStencil::~nyGapStencil()
{
    clear();
}

nyStgPoint nyGapStencil::point(int i) const
{
    // QVector::value gives a default-constructed point for any index outside the vector.
    return m_points.value(i);
}

nyStgPoint nyGapStencil::masterPoint(int i) const
{
    // A missing list entry gives number 0 and so index -1, which point() answers with a default
    // nyStgPoint.
    return point(m_masterPoints.value(i, 0) - 1);
}

nyStgPoint nyGapStencil::slavePoint(int i) const
{
    return point(m_slavePoints.value(i, 0) - 1);
}

nyStgQuadrangle nyGapStencil::quadrangle(int i) const
{
    return m_quadrangles.value(i);
}

void nyGapStencil::setMasterPoint(int i, const nyStgPoint& point)
{
    if (i >= 0 && i < m_masterPoints.size())
        setPoint(m_masterPoints[i] - 1, point);
}

void nyGapStencil::setSlavePoint(int i, const nyStgPoint& point)
{
    if (i >= 0 && i < m_slavePoints.size())
        setPoint(m_slavePoints[i] - 1, point);
}

void nyGapStencil::setPointCount(int n)
{
    m_pointCount = qMax(0, n);
    // Every point is reset to a default value; read fills them afterwards through setPoint.
    m_points = QVector<nyStgPoint>(m_pointCount);
}

bool nyGapStencil::setPoint(int i, const nyStgPoint& point)
{
    // Out-of-range indices, including the -1 made from a point number 0, are refused with false.
    if (i < 0 || i >= m_pointCount || i >= m_points.size())
        return false;
    m_points[i] = point;
    return true;
}

void nyGapStencil::clear()
{
    m_points.clear();
    m_pointCount = 0;
    m_masterPoints.clear();
    m_slavePoints.clear();
    m_quadrangles.clear();
    m_trigSideA.reset();
    m_trigSideB.reset();
    m_sideCurves.reset();
}

bool nyGapStencil::joinsParts(int partA, int partB) const
{
    // The order of the two parts does not matter.
    return (m_part1 == partA && m_part2 == partB) || (m_part1 == partB && m_part2 == partA);
}

bool nyGapStencil::write(QIODevice& device) const
{
    RecordWriter out;
    out.int32(m_part1);
    out.int32(m_part2);
    out.int32(m_points.size());
    for (const nyStgPoint& p : m_points) {
        out.int32(p.node);
        out.float32(p.x);
        out.float32(p.y);
        out.float32(p.z);
        // The stored length counts only the name's bytes; a zero byte follows them, and read drops
        // it again.
        const QByteArray name = nyStoredName::toBytes(p.name);
        out.int32(name.size());
        out.raw(name);
        out.raw(QByteArray(1, '\0'));
        out.float32(p.gap);
    }
    out.int32(m_masterPoints.size());
    for (const int k : m_masterPoints)
        out.int32(k);
    out.int32(m_slavePoints.size());
    for (const int k : m_slavePoints)
        out.int32(k);
    out.int32(m_quadrangles.size());
    for (const nyStgQuadrangle& q : m_quadrangles) {
        out.int32(q.tag);
        for (const qint32 c : q.corners)
            out.int32(c);
        out.int32(q.known.size());
        for (const int k : q.known)
            out.int32(k);
    }
    // True only when the device accepted the whole buffer in this one write.
    return device.write(out.bytes()) == out.bytes().size();
}

bool nyGapStencil::read(QIODevice& device)
{
    RecordReader in(device);
    const qint32 part1 = in.int32();
    const qint32 part2 = in.int32();

    // Nothing is stored into the stencil until every section has been read; a failure part way
    // leaves it as it was.
    const qint32 n = in.count(minPointEntrySize);
    QVector<nyStgPoint> points;
    points.reserve(n);
    // The loops also stop at the first failed read, so a broken record ends the parsing early.
    for (qint32 i = 0; i < n && in.ok(); ++i) {
        nyStgPoint p;
        p.node = in.int32();
        p.x = in.float32();
        p.y = in.float32();
        p.z = in.float32();
        // The name's L bytes and its terminator, which is not part of the name.
        const qint32 length = in.count(1);
        const QByteArray name = in.raw(qint64(length) + 1);
        p.name = nyStoredName::fromStored(QByteArray(name.constData(), qMax(0, name.size() - 1)));
        p.gap = in.float32();
        points.append(p);
    }

    auto readNumbers = [&](QVector<int>& list) {
        // Each number is a 4-byte int32 and must be the 1-based number of one of the n points read
        // above.
        const qint32 m = in.count(4);
        for (qint32 i = 0; i < m && in.ok(); ++i)
            list.append(in.pointNumber(n));
    };
    QVector<int> masters, slaves;
    readNumbers(masters);
    readNumbers(slaves);

    const qint32 q = in.count(minQuadrangleEntrySize);
    QVector<nyStgQuadrangle> quadrangles;
    for (qint32 i = 0; i < q && in.ok(); ++i) {
        nyStgQuadrangle quad;
        quad.tag = in.int32();
        for (qint32& c : quad.corners)
            c = in.pointNumber(n);
        readNumbers(quad.known);
        quadrangles.append(quad);
    }
    if (!in.ok())
        return false;

    // Only the parts, points, master and slave lists and quadrangles are replaced; the members
    // that clear() resets are left as they were.
    m_part1 = part1;
    m_part2 = part2;
    setPointCount(n);
    for (int i = 0; i < n; ++i)
        setPoint(i, points[i]);
    m_masterPoints = masters;
    m_slavePoints = slaves;
    m_quadrangles = quadrangles;
    return true;
}

int findStencil(const QVector<nyGapStencil*>& stencils, int partA, int partB)
{
    // Returns the index of the first non-null stencil that joins the two parts in either order, or
    // -1 when none does.
    for (int i = 0; i < stencils.size(); ++i)
        if (stencils[i] && stencils[i]->joinsParts(partA, partB))
            return i;
    return -1;
}
