/*
 * Builds solid, rod, shell, bar, beam, bush and fastener elements from parsed card records, and
 * reads and writes them as binary records and as fixed-width card text. The base class holds id,
 * property id and the corner and mid-side grid lists, whose sizes each constructor fixes. The
 * shell, line and fastener classes run the base binary step first and then add their own fields,
 * so each binary record is the base record followed by the class's fields. readBinary() starts
 * after the type, which the caller reads to pick a class through create(). Card writers start from
 * the grid fields and add optional fields only up to the last one set, padding with blanks so
 * later fields land in their positions.
 */
#include "fem/model/nyFemElement.h"

#include "core/nyBinaryIo.h"
#include "fem/export/nyBdfFieldWriters.h"
#include "fem/model/nyFemRecordFields.h"

#include <QIODevice>

#include <cmath>
#include <cstdio>

using namespace nyFemRecord;

namespace {

void appendInt8(QByteArray& out, int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%-8d", value);
    out += buffer;
}

// Large-field integer, padded to 16 characters for the starred card form.
void appendInt16(QByteArray& out, int value)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%-16d", value);
    out += buffer;
}

// Pads the text with spaces to 8 characters; longer text is appended whole.
void appendText8(QByteArray& out, const QByteArray& text)
{
    out += text;
    for (int i = text.size(); i < 8; ++i)
        out += ' ';
}

void appendBlanks(QByteArray& out, int fields)
{
    out.append(fields * 8, ' ');
}

// Ends a line and opens a small-field continuation line with its blank 8-character lead field.
const QByteArray kNewLine("\r\n        ");

bool readInt(QIODevice* in, int32_t& value)
{
    qint32 read = 0;
    if (!nyBinaryIo::readInt32(in, read))
        return false;
    value = read;
    return true;
}

// A CBAR or CBEAM pin flag: every decimal digit 1 to 6.
bool isPinFlag(int32_t value)
{
    // Zero or below means no flag and is accepted. Otherwise each digit is checked from the
    // lowest: 1256 passes, 170 fails on its 0 and 17 on its 7.
    if (value <= 0)
        return true;
    for (; value > 0; value /= 10) {
        const int digit = value % 10;
        if (digit < 1 || digit > 6)
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Base

nyFemElement::nyFemElement(int32_t type, int cornerCount, int midSideCount)
    : m_type(type), m_corners(cornerCount, 0), m_midSides(midSideCount, 0)
{
}

nyFemElement::~nyFemElement() = default;

nyFemElement* nyFemElement::create(int32_t type)
{
    // The caller owns the new element; an unknown type gives null.
    switch (type) {
    case ELEMENT_TRI3: return new nyFemElementTri3;
    case ELEMENT_QUAD4: return new nyFemElementQuad4;
    case ELEMENT_TRI6: return new nyFemElementTri6;
    case ELEMENT_QUAD8: return new nyFemElementQuad8;
    case ELEMENT_TETRA: return new nyFemElementTetra;
    case ELEMENT_PENTA: return new nyFemElementPenta;
    case ELEMENT_HEXA: return new nyFemElementHexa;
    case ELEMENT_ROD: return new nyFemElementRod;
    case ELEMENT_BAR: return new nyFemElementBar;
    case ELEMENT_BEAM: return new nyFemElementBeam;
    case ELEMENT_FAST: return new nyFemElementFast;
    case ELEMENT_BUSH: return new nyFemElementBush;
    default: return nullptr;
    }
}

int nyFemElement::writtenMidSideCount() const
{
    // Trailing zero mid-sides are left off the card, while zeros between set grids stay so later
    // grids keep their positions. For example, {11, 0, 13, 0, 0, 0} gives 3.
    int count = m_midSides.size();
    while (count > 0 && m_midSides[count - 1] == 0)
        --count;
    return count;
}

bool nyFemElement::build(const nyBdfElementAbstract& record)
{
    const int32_t id = record.intField(0);
    if (id <= 0 || id == BDF_BLANK_INT)
        return false;
    m_id = id;
    const int32_t pid = record.intField(1);
    if (pid <= 0)
        return false;
    m_propertyId = pid;

    // Corners are read from field 2 on, one per corner; each must be 1 or more and differ from the
    // corners before it. For example, a CTETRA takes corners from fields 2 to 5 and mid-sides from
    // 6 to 11.
    const int corners = m_corners.size();
    for (int i = 0; i < corners; ++i) {
        const int32_t grid = record.intField(2 + i);
        if (grid < 1)
            return false;
        for (int j = 0; j < i; ++j)
            if (m_corners[j] == grid)
                return false;
        m_corners[i] = grid;
    }
    // A blank mid-side stores 0, which writtenMidSideCount treats as unset. A set mid-side must be
    // positive, unique among the mid-sides and not a corner.
    for (int i = 0; i < m_midSides.size(); ++i) {
        const int index = 2 + corners + i;
        if (isBlank(record, index)) {
            m_midSides[i] = 0;
            continue;
        }
        const int32_t grid = record.intField(index);
        if (grid < 1)
            return false;
        for (int j = 0; j < i; ++j)
            if (m_midSides[j] == grid)
                return false;
        if (m_corners.contains(grid))
            return false;
        m_midSides[i] = grid;
    }
    return true;
}

void nyFemElement::writeSmallFields(QByteArray& out, const char* cardName) const
{
    appendText8(out, cardName);
    appendInt8(out, m_id);
    appendInt8(out, m_propertyId);
    // counter counts the data fields on the current line, with id and property id making two;
    // after eight, a continuation line starts. For example, a CHEXA puts corners 1 to 6 on the
    // first line and 7 and 8 on the second. No line end is written, because each writeCard
    // finishes the card.
    int counter = 2;
    auto field = [&](int value) {
        if (counter == 8) {
            out += kNewLine;
            counter = 0;
        }
        appendInt8(out, value);
        ++counter;
    };
    for (int32_t grid : m_corners)
        field(grid);
    const int midSides = writtenMidSideCount();
    for (int i = 0; i < midSides; ++i)
        field(m_midSides[i]);
}

void nyFemElement::writeLargeFields(QByteArray& out, const char* cardName) const
{
    // Uses 16-character fields, four to a line, with continuation lines led by '*' padded to 8.
    // For example, a CTETRA puts id, property id and corners 1 and 2 on the first line, and
    // corners 3 and 4 on the second.
    appendText8(out, QByteArray(cardName) + '*');
    appendInt16(out, m_id);
    appendInt16(out, m_propertyId);
    int counter = 2;
    auto field = [&](int value) {
        if (counter == 4) {
            out += "\r\n*       ";
            counter = 0;
        }
        appendInt16(out, value);
        ++counter;
    };
    for (int32_t grid : m_corners)
        field(grid);
    const int midSides = writtenMidSideCount();
    for (int i = 0; i < midSides; ++i)
        field(m_midSides[i]);
}

bool nyFemElement::writeBinary(QIODevice* out) const
{
    // The record is type, id, property id, the corner count and corners, the mid-side count and
    // every mid-side (trailing zeros included), then the two m_further values.
    bool ok = nyBinaryIo::writeInt32(out, m_type) && nyBinaryIo::writeInt32(out, m_id) &&
              nyBinaryIo::writeInt32(out, m_propertyId) &&
              nyBinaryIo::writeUInt32(out, quint32(m_corners.size()));
    for (int32_t grid : m_corners)
        ok = ok && nyBinaryIo::writeInt32(out, grid);
    ok = ok && nyBinaryIo::writeUInt32(out, quint32(m_midSides.size()));
    for (int32_t grid : m_midSides)
        ok = ok && nyBinaryIo::writeInt32(out, grid);
    return ok && nyBinaryIo::writeInt32(out, m_further[0]) &&
           nyBinaryIo::writeInt32(out, m_further[1]);
}

bool nyFemElement::readBinary(QIODevice* in)
{
    int32_t id = 0, pid = 0;
    if (!readInt(in, id) || !readInt(in, pid) || id <= 0 || pid <= 0)
        return false;
    quint32 count = 0;
    // The counts must equal this class's fixed sizes, so a record of another element type fails
    // here.
    if (!nyBinaryIo::readUInt32(in, count) || count != quint32(m_corners.size()))
        return false;
    // Everything is read into locals and stored only once the whole record has been read, so a
    // failed read leaves the base fields unchanged.
    QVector<int32_t> corners(m_corners.size());
    for (int32_t& grid : corners)
        if (!readInt(in, grid))
            return false;
    if (!nyBinaryIo::readUInt32(in, count) || count != quint32(m_midSides.size()))
        return false;
    QVector<int32_t> midSides(m_midSides.size());
    for (int32_t& grid : midSides)
        if (!readInt(in, grid))
            return false;
    int32_t further[2];
    if (!readInt(in, further[0]) || !readInt(in, further[1]))
        return false;
    m_id = id;
    m_propertyId = pid;
    m_corners = corners;
    m_midSides = midSides;
    m_further[0] = further[0];
    m_further[1] = further[1];
    return true;
}

// ---------------------------------------------------------------------------------------------
// Solids and rods

nyFemElementTetra::nyFemElementTetra() : nyFemElement(ELEMENT_TETRA, 4, 6) {}
// The two numbers are the corner and mid-side counts, which fix the fields build() reads and the
// counts readBinary() requires. A CPENTA takes corners from fields 2 to 7 and mid-sides from 8 to
// 16.
nyFemElementPenta::nyFemElementPenta() : nyFemElement(ELEMENT_PENTA, 6, 9) {}
nyFemElementHexa::nyFemElementHexa() : nyFemElement(ELEMENT_HEXA, 8, 12) {}
nyFemElementRod::nyFemElementRod() : nyFemElement(ELEMENT_ROD, 2, 0) {}

void nyFemElementTetra::writeCard(QByteArray& out) const
{
    writeSmallFields(out, "CTETRA");
    // Solid and rod cards have no fields after the grids, so the line end follows them at once.
    out += "\r\n";
}

void nyFemElementPenta::writeCard(QByteArray& out) const
{
    writeSmallFields(out, "CPENTA");
    out += "\r\n";
}

void nyFemElementHexa::writeCard(QByteArray& out) const
{
    writeSmallFields(out, "CHEXA");
    out += "\r\n";
}

void nyFemElementRod::writeCard(QByteArray& out) const
{
    writeSmallFields(out, "CROD");
    out += "\r\n";
}

// ---------------------------------------------------------------------------------------------
// Shells

nyFemElement2D::nyFemElement2D(int32_t type, int cornerCount, int midSideCount, int thetaField,
                               int zoffsField, int tflagField)
    : nyFemElement(type, cornerCount, midSideCount), m_thickness(cornerCount, 0.0f),
      m_thetaField(thetaField), m_zoffsField(zoffsField), m_tflagField(tflagField)
{
}

bool nyFemElement2D::build(const nyBdfElementAbstract& record)
{
    if (!nyFemElement::build(record))
        return false;
    int32_t mcid = 0;
    // The orientation field holds either an integer, stored in m_mcid, or a real angle, stored in
    // m_theta. A blank field leaves both as they were.
    if (holdsInt(record, m_thetaField, &mcid))
        m_mcid = mcid;
    else if (holdsReal(record, m_thetaField))
        m_theta = record.realField(m_thetaField);
    if (holdsReal(record, m_zoffsField))
        m_zoffs = record.realField(m_zoffsField);
    // A tflag that is present must be 0 or 1.
    if (!isBlank(record, m_tflagField)) {
        const int32_t tflag = record.intField(m_tflagField);
        if (tflag != 0 && tflag != 1)
            return false;
        m_tflag = tflag;
    }
    // Every shell has its thicknesses at field 10 onward, one per corner. A blank thickness keeps
    // its value, which the constructor sets to 0. !(t >= 0) also rejects NaN.
    for (int i = 0; i < m_thickness.size(); ++i) {
        const int index = 10 + i;
        if (isBlank(record, index))
            continue;
        const float t = record.realField(index);
        if (!(t >= 0.0f))
            return false;
        m_thickness[i] = t;
    }
    return true;
}

void nyFemElement2D::appendOrientation(QByteArray& out) const
{
    if (m_mcid > 0)
        appendInt8(out, m_mcid);
    else
        bdfAppendRealOrBlank(out, m_theta);
}

bool nyFemElement2D::writeBinary(QIODevice* out) const
{
    // After the base record come one thickness per corner, then m_mcid, m_theta, m_zoffs and
    // m_tflag, which readBinary reads in the same order.
    bool ok = nyFemElement::writeBinary(out);
    for (float t : m_thickness)
        ok = ok && nyBinaryIo::writeFloat(out, t);
    return ok && nyBinaryIo::writeInt32(out, m_mcid) && nyBinaryIo::writeFloat(out, m_theta) &&
           nyBinaryIo::writeFloat(out, m_zoffs) && nyBinaryIo::writeInt32(out, m_tflag);
}

bool nyFemElement2D::readBinary(QIODevice* in)
{
    if (!nyFemElement::readBinary(in))
        return false;
    for (float& t : m_thickness)
        if (!nyBinaryIo::readFloat(in, t))
            return false;
    return readInt(in, m_mcid) && nyBinaryIo::readFloat(in, m_theta) &&
           nyBinaryIo::readFloat(in, m_zoffs) && readInt(in, m_tflag);
}

// The last three numbers are the field indices of the orientation, offset and tflag around the
// thickness fields at 10 onward. They are 5, 6 and 9 for a CTRIA3; 6, 7 and 9 for a CQUAD4; 8, 9
// and 13 for a CTRIA6; and 14, 15 and 16 for a CQUAD8.
nyFemElementTri3::nyFemElementTri3() : nyFemElement2D(ELEMENT_TRI3, 3, 0, 5, 6, 9) {}
nyFemElementQuad4::nyFemElementQuad4() : nyFemElement2D(ELEMENT_QUAD4, 4, 0, 6, 7, 9) {}
nyFemElementTri6::nyFemElementTri6() : nyFemElement2D(ELEMENT_TRI6, 3, 3, 8, 9, 13) {}
nyFemElementQuad8::nyFemElementQuad8() : nyFemElement2D(ELEMENT_QUAD8, 4, 4, 14, 15, 16) {}

namespace {

// The CTRIA3 and CQUAD4 optional fields.
void writeThreeOrFourNodeShell(const nyFemElement2D& e, QByteArray& out)
{
    // level is the last optional group to write (1 orientation, 2 offset, 3 tflag, 4 thicknesses),
    // and every group below it is written too. Only the first thickness is tested. For example, an
    // offset of 0.5 alone gives level 2: the orientation field, the offset, then the line end.
    int level = 0;
    if (e.thickness()[0] > 0.0f)
        level = 4;
    else if (e.tflag() > 0)
        level = 3;
    else if (std::fabs(e.zoffs()) > 1e-6f)
        level = 2;
    else if (e.mcid() > 0 || e.theta() > 0.0f)
        level = 1;
    if (level >= 1) {
        if (e.mcid() > 0)
            appendInt8(out, e.mcid());
        else
            bdfAppendRealOrBlank(out, e.theta());
    }
    if (level >= 2)
        bdfAppendRealOrBlank(out, e.zoffs());
    if (level >= 3) {
        // After eight data fields on line one, the lead field and one blank field put tflag in the
        // second continuation data field, which is field 9.
        out += "\r\n                ";
        bdfAppendIntOrBlank(out, e.tflag());
    }
    if (level >= 4)
        for (float t : e.thickness())
            bdfAppendRealOrBlank(out, t);
    out += "\r\n";
}

} // namespace

void nyFemElementTri3::writeCard(QByteArray& out) const
{
    writeSmallFields(out, "CTRIA3");
    writeThreeOrFourNodeShell(*this, out);
}

void nyFemElementQuad4::writeCard(QByteArray& out) const
{
    writeSmallFields(out, "CQUAD4");
    writeThreeOrFourNodeShell(*this, out);
}

void nyFemElementTri6::writeCard(QByteArray& out) const
{
    writeSmallFields(out, "CTRIA6");
    // CTRIA6 levels: 1 orientation, 2 offset, 3 thicknesses with tflag; only the first thickness
    // is tested.
    int level = 0;
    if (m_thickness[0] > 0.0f)
        level = 3;
    else if (std::fabs(m_zoffs) > 1e-6f)
        level = 2;
    else if (m_mcid > 0 || m_theta > 0.0f)
        level = 1;
    if (level >= 1) {
        // Blanks for the omitted trailing mid-sides fill the first line, so the orientation lands
        // at field 8, the first field of the continuation line.
        appendBlanks(out, m_midSides.size() - writtenMidSideCount());
        out += kNewLine;
        appendOrientation(out);
    }
    if (level >= 2)
        bdfAppendRealOrBlank(out, m_zoffs);
    if (level >= 3) {
        for (float t : m_thickness)
            bdfAppendRealOrBlank(out, t);
        if (m_tflag > 0)
            appendInt8(out, m_tflag);
    }
    out += "\r\n";
}

void nyFemElementQuad8::writeCard(QByteArray& out) const
{
    writeSmallFields(out, "CQUAD8");
    // Levels follow field order: 1 thicknesses (fields 10 to 13), 2 orientation (14), 3 offset
    // (15), with tflag (16) on a further line.
    int level = 0;
    if (std::fabs(m_zoffs) > 1e-6f)
        level = 3;
    else if (m_mcid > 0 || m_theta > 0.0f)
        level = 2;
    else if (m_thickness[0] > 0.0f)
        level = 1;
    if (level >= 1) {
        int written = writtenMidSideCount();
        // writeSmallFields starts a continuation line only for a third mid-side, so with fewer the
        // first line is padded to mid-side 2 and ended here. For example, with one mid-side
        // written, one blank and a new line are added, then two blanks stand for mid-sides 3 and
        // 4.
        if (written < 3) {
            appendBlanks(out, 2 - written);
            out += kNewLine;
            written = 2;
        }
        appendBlanks(out, m_midSides.size() - written);
        for (float t : m_thickness)
            bdfAppendRealOrBlank(out, t);
    }
    if (level >= 2)
        appendOrientation(out);
    if (level >= 3) {
        bdfAppendRealOrBlank(out, m_zoffs);
        if (m_tflag > 0) {
            // The continuation line is already full after the offset (mid-sides 3 and 4, four
            // thicknesses, orientation, offset), so tflag starts another line.
            out += kNewLine;
            appendInt8(out, m_tflag);
        }
    }
    out += "\r\n";
}

// ---------------------------------------------------------------------------------------------
// Line elements

nyFemElement1D::nyFemElement1D(int32_t type, int codeCount)
    : nyFemElement(type, 2, 0), m_codes(codeCount, -1)
{
}

bool nyFemElement1D::build(const nyBdfElementAbstract& record)
{
    if (!nyFemElement::build(record))
        return false;
    const bool bush = m_type == ELEMENT_BUSH;
    int32_t g0 = 0;
    // Field 4 holds either an integer grid, which must be positive and differ from both ends, or
    // the first of three reals in fields 4 to 6. A missing real becomes 0 and, for a bush, sets
    // m_g0 to -10, which the bush writeCard writes as blank.
    if (holdsInt(record, 4, &g0)) {
        if (g0 <= 0 || g0 == m_corners[0] || g0 == m_corners[1])
            return false;
        m_g0 = g0;
    } else {
        for (int i = 0; i < 3; ++i) {
            if (holdsReal(record, 4 + i)) {
                m_x[i] = record.realField(4 + i);
            } else {
                m_x[i] = 0.0f;
                if (bush)
                    m_g0 = -10;
            }
        }
    }

    // Field 7 is a system id of 0 or more (blank stores -1) and field 8 an offset. Field 9 is -1
    // or 0, with blank giving -1; with 0, fields 10 to 12 give three more offsets and
    // m_offsetCount is 4, otherwise 1.
    if (bush) {
        int32_t cid = 0;
        if (holdsInt(record, 7, &cid) && cid >= 0)
            m_codes[0] = cid;
        else if (isBlank(record, 7))
            m_codes[0] = -1;
        else
            return false;
        if (holdsReal(record, 8))
            m_offsets[0] = record.realField(8);
        int32_t ocid = 0;
        if (isBlank(record, 9))
            ocid = -1;
        else if (!holdsInt(record, 9, &ocid) || (ocid != -1 && ocid != 0))
            return false;
        m_codes[1] = ocid;
        if (ocid == -1) {
            m_offsetCount = 1;
        } else {
            for (int i = 0; i < 3; ++i)
                if (holdsReal(record, 10 + i))
                    m_offsets[1 + i] = record.realField(10 + i);
            m_offsetCount = 4;
        }
        return true;
    }

    // Fields 8 and 9 are the two pin flags. A field that is not an integer leaves its code at -1.
    for (int i = 0; i < 2; ++i) {
        int32_t pin = 0;
        if (!holdsInt(record, 8 + i, &pin))
            continue;
        if (!isPinFlag(pin))
            return false;
        m_codes[i] = pin;
    }
    m_offsetCount = 0;
    // m_offsetCount is one past the last real found in fields 10 to 15, so blanks before it are
    // counted. For example, reals in fields 10 and 13 give 4.
    for (int i = 0; i < 6; ++i) {
        if (!holdsReal(record, 10 + i))
            continue;
        m_offsets[i] = record.realField(10 + i);
        m_offsetCount = i + 1;
    }
    // A CBEAM also takes integers of 1 or more from fields 16 and 17 into codes 2 and 3.
    if (m_type == ELEMENT_BEAM) {
        for (int i = 0; i < 2; ++i) {
            int32_t s = 0;
            if (!holdsInt(record, 16 + i, &s))
                continue;
            if (s < 1)
                return false;
            m_codes[2 + i] = s;
        }
    }
    return true;
}

bool nyFemElement1D::writeBinary(QIODevice* out) const
{
    // After the base record come m_g0, the three reals, the code count and codes, m_offsetCount,
    // then every element of m_offsets.
    bool ok = nyFemElement::writeBinary(out) && nyBinaryIo::writeInt32(out, m_g0);
    for (float x : m_x)
        ok = ok && nyBinaryIo::writeFloat(out, x);
    ok = ok && nyBinaryIo::writeInt32(out, m_codes.size());
    for (int32_t code : m_codes)
        ok = ok && nyBinaryIo::writeInt32(out, code);
    ok = ok && nyBinaryIo::writeInt32(out, m_offsetCount);
    for (float offset : m_offsets)
        ok = ok && nyBinaryIo::writeFloat(out, offset);
    return ok;
}

bool nyFemElement1D::readBinary(QIODevice* in)
{
    if (!nyFemElement::readBinary(in) || !readInt(in, m_g0))
        return false;
    for (float& x : m_x)
        if (!nyBinaryIo::readFloat(in, x))
            return false;
    int32_t count = 0;
    // The code count must match this class: 2 for a bar or bush, 4 for a beam.
    if (!readInt(in, count) || count != m_codes.size())
        return false;
    for (int32_t& code : m_codes)
        if (!readInt(in, code))
            return false;
    if (!readInt(in, m_offsetCount))
        return false;
    for (float& offset : m_offsets)
        if (!nyBinaryIo::readFloat(in, offset))
            return false;
    return true;
}

nyFemElementBar::nyFemElementBar() : nyFemElement1D(ELEMENT_BAR, 2) {}
nyFemElementBeam::nyFemElementBeam() : nyFemElement1D(ELEMENT_BEAM, 4) {}
nyFemElementBush::nyFemElementBush() : nyFemElement1D(ELEMENT_BUSH, 2) {}

void nyFemElementBar::writeCard(QByteArray& out) const
{
    writeSmallFields(out, "CBAR");
    const bool ends = m_offsetCount > 0 || m_codes[0] > 0 || m_codes[1] > 0;
    // A negative m_g0 writes the three reals in place of the grid.
    if (m_g0 < 0) {
        for (float x : m_x)
            bdfAppendSmallReal(out, x);
    } else {
        appendInt8(out, m_g0);
        if (ends)
            appendBlanks(out, 1);
    }
    out += kNewLine;
    if (ends) {
        // The pin flags lead the continuation line, then the offsets up to m_offsetCount, capped
        // at six.
        bdfAppendIntOrBlank(out, m_codes[0]);
        bdfAppendIntOrBlank(out, m_codes[1]);
        for (int i = 0; i < m_offsetCount && i < 6; ++i)
            bdfAppendRealOrBlank(out, m_offsets[i]);
    }
    out += "\r\n";
}

void nyFemElementBeam::writeCard(QByteArray& out) const
{
    // level is 3 when code 2 or 3 is set, 2 when there are offsets, and 1 when a pin flag is set;
    // each level also writes the groups below it.
    int level = 0;
    if (m_codes[2] > 0 || m_codes[3] > 0)
        level = 3;
    else if (m_offsetCount > 0)
        level = 2;
    else if (m_codes[0] > 0 || m_codes[1] > 0)
        level = 1;
    writeSmallFields(out, "CBEAM");
    if (m_g0 < 0) {
        for (float x : m_x)
            bdfAppendSmallReal(out, x);
    } else {
        // With a grid, two blanks take fields 5 and 6, where the reals would be.
        appendInt8(out, m_g0);
        if (level >= 1)
            appendBlanks(out, 2);
    }
    if (level >= 1) {
        // Field 7 is left blank, which fills the first line before the pin flags.
        appendBlanks(out, 1);
        out += kNewLine;
        bdfAppendIntOrBlank(out, m_codes[0]);
        bdfAppendIntOrBlank(out, m_codes[1]);
    }
    if (level >= 2)
        for (int i = 0; i < m_offsetCount && i < 6; ++i)
            bdfAppendRealOrBlank(out, m_offsets[i]);
    if (level >= 3) {
        // Pads the unwritten offsets to six so the line is full and codes 2 and 3 start the next
        // one. For example, two offsets get four blanks.
        appendBlanks(out, 6 - std::min<int>(std::max<int>(m_offsetCount, 0), 6));
        out += kNewLine;
        bdfAppendIntOrBlank(out, m_codes[2]);
        bdfAppendIntOrBlank(out, m_codes[3]);
    }
    out += "\r\n";
}

void nyFemElementBush::writeCard(QByteArray& out) const
{
    writeSmallFields(out, "CBUSH");
    const int32_t cid = m_codes[0];
    // m_g0 above 0 writes the grid in field 4, plus blanks for fields 5 and 6 when a system id
    // follows. -1 writes the reals. Any other value writes three blanks, and only when a system id
    // follows.
    if (m_g0 > 0) {
        appendInt8(out, m_g0);
        if (cid >= 0)
            appendBlanks(out, 2);
    } else if (m_g0 == -1) {
        for (float x : m_x)
            bdfAppendSmallReal(out, x);
    } else if (cid >= 0) {
        appendBlanks(out, 3);
    }
    // A system id of -1 leaves field 7 off; one of 0 or more is written there.
    if (cid >= 0)
        appendInt8(out, cid);
    out += kNewLine;
    // The first offset (field 8) is always written. The flag and three more offsets follow only
    // with four offsets and a flag of 0 or more.
    bdfAppendSmallReal(out, m_offsets[0]);
    if (m_offsetCount == 4 && m_codes[1] >= 0) {
        appendInt8(out, m_codes[1]);
        for (int i = 1; i < 4; ++i)
            bdfAppendSmallReal(out, m_offsets[i]);
    }
    out += "\r\n";
}

// ---------------------------------------------------------------------------------------------
// Fastener

nyFemElementFast::nyFemElementFast() : nyFemElement(ELEMENT_FAST, 2, 0) {}

bool nyFemElementFast::build(const nyBdfElementAbstract& record)
{
    // The fields here do not match the base layout, so nyFemElement::build is not called. Field 0
    // is the id, 1 the property id, 2 the type text, 3 and 4 two ids that must differ, 5 an
    // optional positive m_gs, and 6 and 7 optional grids stored as the corners.
    const int32_t id = intOrBlank(record, 0);
    const int32_t pid = intOrBlank(record, 1);
    const int32_t ida = intOrBlank(record, 3);
    const int32_t idb = intOrBlank(record, 4);
    if (id <= 0 || pid <= 0 || ida <= 0 || idb <= 0 || ida == idb)
        return false;
    m_id = id;
    m_propertyId = pid;
    m_ida = ida;
    m_idb = idb;
    if (!isBlank(record, 5)) {
        const int32_t gs = intOrBlank(record, 5);
        if (gs <= 0)
            return false;
        m_gs = gs;
    }
    for (int i = 0; i < 2; ++i) {
        if (isBlank(record, 6 + i))
            continue;
        const int32_t grid = intOrBlank(record, 6 + i);
        if (grid <= 0)
            return false;
        m_corners[i] = grid;
    }
    // After trimming, the type text must be exactly PROP or ELEM.
    const QString type = record.textField(2).trimmed();
    if (type != QLatin1String("PROP") && type != QLatin1String("ELEM"))
        return false;
    m_fastType = type;
    // Any of fields 8 to 10 set means coordinates are given. m_gs then becomes 0, even when field
    // 5 held a grid.
    if (!isBlank(record, 8) || !isBlank(record, 9) || !isBlank(record, 10)) {
        m_gs = 0;
        for (int i = 0; i < 3; ++i)
            m_xs[i] = record.realField(8 + i);
    }
    return true;
}

bool nyFemElementFast::writeBinary(QIODevice* out) const
{
    // The type text is stored as a code, ELEM 0 and PROP 1, which readBinary maps back; any other
    // code is rejected there.
    const int32_t typeCode = m_fastType == QLatin1String("ELEM")   ? 0
                             : m_fastType == QLatin1String("PROP") ? 1
                                                                   : -1;
    return nyFemElement::writeBinary(out) && nyBinaryIo::writeInt32(out, m_gs) &&
           nyBinaryIo::writeFloat(out, m_xs[0]) && nyBinaryIo::writeFloat(out, m_xs[1]) &&
           nyBinaryIo::writeFloat(out, m_xs[2]) && nyBinaryIo::writeInt32(out, m_ida) &&
           nyBinaryIo::writeInt32(out, m_idb) && nyBinaryIo::writeInt32(out, typeCode);
}

bool nyFemElementFast::readBinary(QIODevice* in)
{
    if (!nyFemElement::readBinary(in))
        return false;
    int32_t typeCode = 0;
    if (!readInt(in, m_gs) || !nyBinaryIo::readFloat(in, m_xs[0]) ||
        !nyBinaryIo::readFloat(in, m_xs[1]) || !nyBinaryIo::readFloat(in, m_xs[2]) ||
        !readInt(in, m_ida) || !readInt(in, m_idb) || !readInt(in, typeCode))
        return false;
    if (typeCode == 0)
        m_fastType = QStringLiteral("ELEM");
    else if (typeCode == 1)
        m_fastType = QStringLiteral("PROP");
    else
        return false;
    return true;
}

void nyFemElementFast::writeCard(QByteArray& out) const
{
    char buffer[64];
    // The first line holds nine fields: name, id, property id, type, the two ids, then m_gs and
    // the two corner grids.
    std::snprintf(buffer, sizeof buffer, "%-8s%-8d%-8d%-8s%-8d%-8d", "CFAST", m_id, m_propertyId,
                  m_fastType.toLatin1().constData(), m_ida, m_idb);
    out += buffer;
    bdfAppendIntOrBlank(out, m_gs);
    bdfAppendIntOrBlank(out, m_corners[0]);
    bdfAppendIntOrBlank(out, m_corners[1]);
    // The coordinates go on a continuation line only when m_gs is 0 or below and the first corner
    // is 0.
    if (m_gs <= 0 && m_corners[0] == 0) {
        out += kNewLine;
        for (float x : m_xs)
            bdfAppendSmallReal(out, x);
    }
    out += "\r\n";
}
