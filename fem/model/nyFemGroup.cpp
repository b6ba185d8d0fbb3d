/*
 * Turns property card records into groups that keep material ids in an integer vector (unset
 * entries are -1) and values in a real vector (unset entries are 0). Each kind validates its own
 * fields in build, and build must succeed in buildId before anything else is taken. The binary
 * record is the base layout: type, name, id, counted integers, counted reals and two further
 * fields. Some kinds follow it with their own trailing fields, written and read in the same order.
 * Cards are appended with CR LF line ends; wider kinds continue on lines that start with eight
 * blank columns.
 */
#include "fem/model/nyFemGroup.h"

#include "core/nyBinaryIo.h"
#include "fem/bdf/nyBdfElementAbstract.h"
#include "fem/export/nyBdfFieldWriters.h"

#include <QFile>

#include <cmath>

namespace {

bool intGiven(const nyBdfElementAbstract& record, int index)
{
    // A blank integer field is recognised only by the reader's BDF_BLANK_INT sentinel, so a given
    // 0 still counts as given.
    return record.intField(index) != BDF_BLANK_INT;
}

bool realGiven(const nyBdfElementAbstract& record, int index)
{
    return record.realGiven(index);
}

// A given real must be at least 0.
bool nonNegativeOrBlank(const nyBdfElementAbstract& record, int index)
{
    return !realGiven(record, index) || record.realField(index) >= 0.0f;
}

QByteArray latin1(const QString& text)
{
    return text.toLatin1();
}

// On a failed read the target keeps its previous value.
bool readCount(QIODevice* in, int32_t& value)
{
    qint32 read = 0;
    if (!nyBinaryIo::readInt32(in, read))
        return false;
    value = read;
    return true;
}

} // namespace

// The two counts fix the vector sizes for the group's lifetime; readBinary rejects records whose
// counts differ from them.
nyFemGroup::nyFemGroup(int32_t type, int integerCount, int realCount)
    : m_type(type), m_integers(integerCount, -1), m_reals(realCount, 0.0f)
{
}

nyFemGroup::~nyFemGroup() = default;

int32_t nyFemGroup::materialId() const
{
    // Groups built with no integers, such as PFAST, report -1.
    return m_integers.isEmpty() ? -1 : m_integers[0];
}

void nyFemGroup::setMaterialId(int32_t id)
{
    if (!m_integers.isEmpty())
        m_integers[0] = id;
}

// The name pads the id to at least two digits: id 7 gives Group07, id 123 gives Group123.
bool nyFemGroup::buildId(const nyBdfElementAbstract& record)
{
    const int32_t id = record.intField(0);
    if (id <= 0)
        return false;
    m_id = id;
    m_name = QStringLiteral("Group%1").arg(id, 2, 10, QLatin1Char('0'));
    return true;
}

// The type code leads the record, but readBinary does not read it back, so the stream must already
// be past the type code when readBinary is called.
bool nyFemGroup::writeBinary(QIODevice* out) const
{
    nyBinaryIo::writeInt32(out, m_type);
    nyBinaryIo::writeLatin1(out, m_name);
    nyBinaryIo::writeInt32(out, m_id);
    nyBinaryIo::writeInt32(out, m_integers.size());
    for (int32_t value : m_integers)
        nyBinaryIo::writeInt32(out, value);
    nyBinaryIo::writeInt32(out, m_reals.size());
    for (float value : m_reals)
        nyBinaryIo::writeFloat(out, value);
    nyBinaryIo::writeInt32(out, m_further[0]);
    nyBinaryIo::writeInt32(out, m_further[1]);
    return true;
}

bool nyFemGroup::readBinary(QIODevice* in)
{
    QString name;
    qint32 id = 0, integerCount = 0, realCount = 0;
    QVector<int> integers;
    QVector<float> reals;
    qint32 further[2];
    // Every value is read into locals first, so a record that fails a check or ends early leaves
    // this group unchanged.
    if (!nyBinaryIo::readLatin1(in, name) || name.isEmpty())
        return false;
    if (!nyBinaryIo::readInt32(in, id) || id <= 0)
        return false;
    if (!nyBinaryIo::readInt32(in, integerCount) || integerCount != m_integers.size())
        return false;
    if (!nyBinaryIo::readInt32s(in, integerCount, integers))
        return false;
    if (!nyBinaryIo::readInt32(in, realCount) || realCount != m_reals.size())
        return false;
    if (!nyBinaryIo::readFloats(in, realCount, reals))
        return false;
    if (!nyBinaryIo::readInt32(in, further[0]) || !nyBinaryIo::readInt32(in, further[1]))
        return false;
    m_name = name;
    m_id = id;
    // Element-wise copying keeps the vector at the size fixed by the constructor; the size check
    // above already guarantees the counts match.
    for (int i = 0; i < integerCount; ++i)
        m_integers[i] = integers[i];
    m_reals = reals;
    m_further[0] = further[0];
    m_further[1] = further[1];
    return true;
}

// ---- PFAST ----

nyFemGroupFast::nyFemGroupFast() : nyFemGroup(GROUP_FAST, 0, 7) {}

// m_reals[0] holds D and m_reals[1] to m_reals[6] the six stiffnesses.
bool nyFemGroupFast::build(const nyBdfElementAbstract& record)
{
    // Fields: 1 D, 2 MCID, 3 MFLAG, 4 to 9 KT1, KT2, KT3, KR1, KR2, KR3.
    if (!buildId(record))
        return false;
    const int32_t mcid = record.intField(2);
    // A blank MCID becomes -1; a given -1 is accepted as well, and anything below -1 is rejected.
    if (mcid == BDF_BLANK_INT)
        m_mcid = -1;
    else if (mcid < -1)
        return false;
    else
        m_mcid = mcid;
    if (intGiven(record, 3)) {
        const int32_t mflag = record.intField(3);
        if (mflag != 0 && mflag != 1)
            return false;
        m_mflag = mflag;
    }
    // D, when given, must be strictly positive; a blank D leaves the default 0.
    if (realGiven(record, 1)) {
        if (record.realField(1) <= 0.0f)
            return false;
        m_reals[0] = record.realField(1);
    }
    // The stiffnesses are taken with any sign.
    for (int i = 0; i < 6; ++i) {
        if (realGiven(record, 4 + i))
            m_reals[1 + i] = record.realField(4 + i);
    }
    return true;
}

bool nyFemGroupFast::writeBinary(QIODevice* out) const
{
    nyFemGroup::writeBinary(out);
    nyBinaryIo::writeInt32(out, m_mcid);
    nyBinaryIo::writeInt32(out, m_mflag);
    return true;
}

bool nyFemGroupFast::readBinary(QIODevice* in)
{
    // The two extra fields come after the base record, in the order writeBinary puts them.
    return nyFemGroup::readBinary(in) && readCount(in, m_mcid) && readCount(in, m_mflag);
}

// ---- PSHELL ----

nyFemGroupShell::nyFemGroupShell() : nyFemGroup(GROUP_SHELL, 4, 6) {}

bool nyFemGroupShell::build(const nyBdfElementAbstract& record)
{
    // A warnings file of an earlier load is not kept.
    QFile::remove(QStringLiteral("__BDFreadWarnings.log"));
    if (!buildId(record))
        return false;
    // Fields: 1 MID1, 2 T, 3 MID2, 4 12I/T**3, 5 MID3, 6 TS/T, 7 NSM, 8 Z1, 9 Z2, 10 MID4.
    const int midFields[4] = {1, 3, 5, 10};
    // Each given MID must be above 0; a blank one stays -1, which writeCard treats as absent.
    for (int i = 0; i < 4; ++i) {
        if (!intGiven(record, midFields[i]))
            continue;
        if (record.intField(midFields[i]) <= 0)
            return false;
        m_integers[i] = record.intField(midFields[i]);
    }
    const int realFields[6] = {2, 4, 6, 7, 8, 9};
    for (int i = 0; i < 6; ++i) {
        const int field = realFields[i];
        if (!realGiven(record, field))
            continue;
        if (i < 4 && record.realField(field) < 0.0f)
            return false; // T, 12I/T**3, TS/T and NSM; the offsets may be negative
        m_reals[i] = record.realField(field);
    }
    return true;
}

void nyFemGroupShell::writeCard(QByteArray& out) const
{
    const int32_t mid1 = m_integers[0], mid2 = m_integers[1], mid3 = m_integers[2],
                  mid4 = m_integers[3];
    const float t = m_reals[0], bending = m_reals[1], shear = m_reals[2], nsm = m_reals[3],
                z1 = m_reals[4], z2 = m_reals[5];
    // MID4 is written only when it differs from at least one of the other three material ids.
    const bool mid4Differs = !(mid4 == mid1 && mid4 == mid2 && mid4 == mid3);

    // The number of values after MID1, up to the last one that says something.
    int w = 0;
    // The checks run from the last field back, so the first true one decides the count. Example: T
    // 0.1 and MID2 5, with nothing later, give w 2, and the card ends after MID2. The offsets are
    // tested by magnitude because they may be negative.
    if (mid4 != -1 && mid4Differs)
        w = 9;
    else if (std::fabs(z2) > 1e-5f)
        w = 8;
    else if (std::fabs(z1) > 1e-5f)
        w = 7;
    else if (nsm > 0.0f)
        w = 6;
    else if (shear > 0.0f)
        w = 5;
    else if (mid3 != -1)
        w = 4;
    else if (bending > 0.0f)
        w = 3;
    else if (mid2 != -1)
        w = 2;
    else if (t > 0.0f)
        w = 1;

    // The name plus eight data fields fill the first line, so Z1 is the first value that needs a
    // continuation.
    out.append(latin1(QString::asprintf("%-8s%-8i%-8i", "PSHELL", m_id, mid1)));
    for (int k = 1; k <= w; ++k) {
        switch (k) {
        case 1:
            bdfAppendRealOrBlank(out, t);
            break;
        case 2:
            bdfAppendIntOrBlank(out, mid2);
            break;
        case 3:
            bdfAppendRealOrBlank(out, bending);
            break;
        case 4:
            bdfAppendIntOrBlank(out, mid3);
            break;
        case 5:
            bdfAppendRealOrBlank(out, shear);
            break;
        case 6:
            bdfAppendRealOrBlank(out, nsm);
            break;
        case 7:
            // The continuation opens with eight blank columns before Z1.
            out.append(latin1(QString::asprintf("\r\n%-8s", " ")));
            bdfAppendRealOrBlank(out, z1);
            break;
        case 8:
            bdfAppendRealOrBlank(out, z2);
            break;
        case 9:
            bdfAppendIntOrBlank(out, mid4 > 0 && mid4Differs ? mid4 : 0);
            break;
        }
    }
    out.append("\r\n");
}

// ---- PSOLID ----

nyFemGroupSolid::nyFemGroupSolid() : nyFemGroup(GROUP_SOLID, 1, 0) {}

bool nyFemGroupSolid::build(const nyBdfElementAbstract& record)
{
    // Fields: 1 MID, 2 CORDM.
    if (!buildId(record))
        return false;
    // MID is required and must be above 0.
    if (record.intField(1) <= 0)
        return false;
    setMaterialId(record.intField(1));
    if (intGiven(record, 2)) {
        if (record.intField(2) < 0)
            return false;
        m_cordm = record.intField(2);
    }
    return true;
}

bool nyFemGroupSolid::writeBinary(QIODevice* out) const
{
    nyFemGroup::writeBinary(out);
    nyBinaryIo::writeInt32(out, m_cordm);
    return true;
}

bool nyFemGroupSolid::readBinary(QIODevice* in)
{
    return nyFemGroup::readBinary(in) && readCount(in, m_cordm);
}

void nyFemGroupSolid::writeCard(QByteArray& out) const
{
    out.append(latin1(QString::asprintf("%-8s%-8i%-8i", "PSOLID", m_id, materialId())));
    // CORDM is written only when above 0, so a CORDM of 0 and a blank one give the same card.
    if (m_cordm > 0)
        out.append(latin1(QString::asprintf("%-8i", m_cordm)));
    out.append("\r\n");
}

// ---- PROD ----

nyFemGroupRod::nyFemGroupRod() : nyFemGroup(GROUP_ROD, 1, 3) {}

bool nyFemGroupRod::build(const nyBdfElementAbstract& record)
{
    // Fields: 1 MID, 2 A, 3 J, 4 C, 5 NSM (checked, not kept).
    if (!buildId(record))
        return false;
    if (record.intField(1) <= 0)
        return false;
    setMaterialId(record.intField(1));
    // A, J and C must not be negative when given; each is stored in m_reals[0] to m_reals[2].
    for (int i = 0; i < 3; ++i) {
        if (!nonNegativeOrBlank(record, 2 + i))
            return false;
        if (realGiven(record, 2 + i))
            m_reals[i] = record.realField(2 + i);
    }
    // NSM is checked but not stored, so the PROD card is written without it.
    return nonNegativeOrBlank(record, 5);
}

void nyFemGroupRod::writeCard(QByteArray& out) const
{
    out.append(latin1(QString::asprintf("%-8s%8d%8d", "PROD", m_id, materialId())));
    for (float value : m_reals)
        bdfAppendRealOrBlank(out, value);
    out.append("\r\n");
}

// ---- PBAR ----

nyFemGroupBar::nyFemGroupBar() : nyFemGroup(GROUP_BAR, 1, 14) {}

bool nyFemGroupBar::build(const nyBdfElementAbstract& record)
{
    // Fields: 1 MID, 2 A, 3 I1, 4 I2, 5 J, 8 to 15 C1 ... F2, 16 K1, 17 K2.
    if (!buildId(record))
        return false;
    if (record.intField(1) <= 0)
        return false;
    setMaterialId(record.intField(1));
    // Fields 6 and 7 are skipped; m_reals[0..3] hold A, I1, I2 and J, [4..11] the stress points
    // and [12..13] K1 and K2.
    const int fields[14] = {2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    m_valueCount = 0;
    for (int i = 0; i < 14; ++i) {
        const int field = fields[i];
        if (!realGiven(record, field))
            continue;
        if (i < 4 && record.realField(field) < 0.0f)
            return false;
        m_reals[i] = record.realField(field);
        // m_valueCount ends one past the last given value, so writeCard stops there. Earlier
        // blanks are written from their stored defaults.
        m_valueCount = i + 1;
    }
    return true;
}

bool nyFemGroupBar::writeBinary(QIODevice* out) const
{
    nyFemGroup::writeBinary(out);
    nyBinaryIo::writeInt32(out, m_valueCount);
    return true;
}

bool nyFemGroupBar::readBinary(QIODevice* in)
{
    return nyFemGroup::readBinary(in) && readCount(in, m_valueCount);
}

void nyFemGroupBar::writeCard(QByteArray& out) const
{
    out.append(latin1(QString::asprintf("%-8s%8d%8d", "PBAR", m_id, materialId())));
    // The count can come from a binary record, so it is clamped to the vector size before
    // indexing.
    const int count = qBound(0, int(m_valueCount), int(m_reals.size()));
    for (int i = 0; i < count && i < 4; ++i)
        bdfAppendRealOrBlank(out, m_reals[i]);
    // The first line holds up to four values, the second the eight stress points and the third K1
    // and K2. Example: a given K1 makes the count 13, so all three lines are written.
    if (count > 4) {
        out.append(latin1(QString::asprintf("\r\n%-8s", " ")));
        for (int i = 4; i < count && i < 12; ++i)
            bdfAppendRealOrBlank(out, m_reals[i]);
    }
    if (count > 12) {
        out.append(latin1(QString::asprintf("\r\n%-8s", " ")));
        for (int i = 12; i < count; ++i)
            bdfAppendRealOrBlank(out, m_reals[i]);
    }
    out.append("\r\n");
}

// ---- PBEAM ----

nyFemGroupBeam::nyFemGroupBeam() : nyFemGroup(GROUP_BEAM, 1, 31) {}

bool nyFemGroupBeam::build(const nyBdfElementAbstract& record)
{
    // Fields: 1 MID, 2 to 15 end A (A, I1, I2, I12, J, NSM, C1 ... F2), 16 SO, 17 X/XB,
    // 18 to 31 end B, 32 K1, 33 K2.
    if (!buildId(record))
        return false;
    if (record.intField(1) <= 0)
        return false;
    setMaterialId(record.intField(1));
    m_valueCount = 0;
    for (int i = 0; i < 14; ++i) {
        if (realGiven(record, 2 + i)) {
            m_reals[i] = record.realField(2 + i);
            m_valueCount = i + 1;
        }
    }

    // A missing SO field, or one that is not a union, counts as an empty keyword.
    const nyBdfField* so = record.field(16);
    const nyBdfFieldUnion* soUnion =
        so && so->kind() == BDF_FIELD_UNION ? static_cast<const nyBdfFieldUnion*>(so) : nullptr;
    const int soKind = soUnion ? soUnion->valueKind() : BDF_UNION_KEYWORD;
    const int soIndex = soUnion ? soUnion->intValue() : BDF_KEYWORD_EMPTY;
    if (soKind == BDF_UNION_KEYWORD && soIndex != BDF_KEYWORD_EMPTY) {
        m_so = soIndex;
        // With SO given, fields 17 to 33 map to m_reals[14] to m_reals[30]: X/XB, then end B, then
        // K1 and K2.
        for (int i = 14; i < 31; ++i) {
            if (realGiven(record, 3 + i)) {
                m_reals[i] = record.realField(3 + i);
                m_valueCount = i + 1;
            }
        }
    } else if (soKind == BDF_UNION_KEYWORD) {
        // Without SO the card ends after end A: nothing may follow.
        for (int field = 17; field <= 33; ++field) {
            if (realGiven(record, field))
                return false;
        }
    } else if (soKind == BDF_UNION_REAL) {
        // The short form: K1 and K2 directly after end A.
        m_reals[29] = soUnion->realValue();
        // In this form m_valueCount still counts only end A.
        if (realGiven(record, 17))
            m_reals[30] = record.realField(17);
    } else {
        // Any other value kind in SO rejects the card.
        return false;
    }

    const float* r = m_reals.constData();
    // A, I1 and I2 of end A must be positive.
    if (r[0] <= 0.0f || r[1] <= 0.0f || r[2] <= 0.0f)
        return false;
    // I12 squared may not exceed I1 times I2. Example: I1 4 and I2 9 allow an I12 of 6 (36) but
    // reject 7 (49).
    if (r[3] * r[3] > r[1] * r[2])
        return false;
    if (r[4] < 0.0f || r[5] < 0.0f)
        return false;
    // X/XB and end B's A, I1, I2, I12, J and NSM may not be negative; entries that were never set
    // are 0 and pass.
    for (int i = 14; i <= 20; ++i) {
        if (r[i] < 0.0f)
            return false;
    }
    return true;
}

bool nyFemGroupBeam::writeBinary(QIODevice* out) const
{
    nyFemGroup::writeBinary(out);
    nyBinaryIo::writeInt32(out, m_valueCount);
    nyBinaryIo::writeInt32(out, m_so);
    return true;
}

bool nyFemGroupBeam::readBinary(QIODevice* in)
{
    return nyFemGroup::readBinary(in) && readCount(in, m_valueCount) && readCount(in, m_so);
}

// ---- PBUSH ----

nyFemGroupBush::nyFemGroupBush() : nyFemGroup(GROUP_BUSH, 1, 10) {}

bool nyFemGroupBush::build(const nyBdfElementAbstract& record)
{
    // Fields: 2 to 7 K1 to K6, 10 to 13 SA, ST, EA, ET; all required.
    if (!buildId(record))
        return false;
    // Every stiffness and every RCV value is required and may have any sign; fields 8 and 9 are
    // not read.
    const int fields[10] = {2, 3, 4, 5, 6, 7, 10, 11, 12, 13};
    for (int i = 0; i < 10; ++i) {
        if (!realGiven(record, fields[i]))
            return false;
        m_reals[i] = record.realField(fields[i]);
    }
    m_valueCount = 10;
    return true;
}

bool nyFemGroupBush::writeBinary(QIODevice* out) const
{
    nyFemGroup::writeBinary(out);
    nyBinaryIo::writeInt32(out, m_valueCount);
    return true;
}

bool nyFemGroupBush::readBinary(QIODevice* in)
{
    return nyFemGroup::readBinary(in) && readCount(in, m_valueCount);
}

void nyFemGroupBush::writeCard(QByteArray& out) const
{
    // The K keyword fills the first data field, so K1 to K6 fill the rest of the first line.
    out.append(latin1(QString::asprintf("%-8s%-8d%-8s", "PBUSH", m_id, "K")));
    for (int i = 0; i < 6; ++i)
        bdfAppendSmallReal(out, m_reals[i]);
    // Sixteen blank columns put RCV in the third field, so SA, ST, EA and ET follow at the record
    // positions build read them from.
    out.append(latin1(QString::asprintf("\r\n%-16s%-8s", " ", "RCV")));
    for (int i = 6; i < 10; ++i)
        bdfAppendSmallReal(out, m_reals[i]);
    out.append("\r\n");
}
