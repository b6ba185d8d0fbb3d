/*
 * Builds rigid elements (RBE1, RBE2, RBE3) and multipoint constraints from parsed card records,
 * with field 0 as the element or set id. Each kind keeps grid and component data in its own lists.
 * Its binary record starts with the kind, which the caller reads first and hands to create(). Its
 * card is written back as 8-character fields. The helpers in the anonymous namespace share one
 * layout for lists: a 32-bit count, then the items. readCount checks that count against the bytes
 * left before any vector is resized. Component texts are kept as the decimal number of their
 * digits, so "123" is stored, written and read back as 123.
 */
#include "fem/model/nyFemConnector.h"

#include "core/nyBinaryIo.h"
#include "fem/export/nyBdfFieldWriters.h"
#include "fem/model/nyFemNode.h"
#include "fem/model/nyFemRecordFields.h"

#include <QIODevice>

#include <cstdio>

using namespace nyFemRecord;

namespace {

// Small-field integer: left-justified and padded with spaces to eight characters.
void appendInt8(QByteArray& out, int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%-8d", value);
    out += buffer;
}

// A component text's digits as a decimal number; false when it holds anything but 1 to 6.
bool componentsOf(const QString& text, int32_t& value)
{
    // Trimming first lets padded fields such as "123     " pass. More than six characters is
    // rejected even when every one is a valid digit. A text that passes the check while empty
    // gives 0.
    const QString trimmed = text.trimmed();
    if (!isComponentText(trimmed) || trimmed.size() > 6)
        return false;
    value = trimmed.isEmpty() ? 0 : trimmed.toInt();
    return true;
}

bool readInt(QIODevice* in, int32_t& value)
{
    // The target is assigned only after a successful read, so on failure it keeps what it held.
    qint32 read = 0;
    if (!nyBinaryIo::readInt32(in, read))
        return false;
    value = read;
    return true;
}

// A count that the remaining bytes can hold, items of bytesEach bytes.
bool readCount(QIODevice* in, int32_t& count, qint64 bytesEach)
{
    // The && means fits() is asked only once the count was read. bytesEach is the least size of
    // one item: 8 for a grid and component pair, 4 for a grid id, and 12 for an MPC term or an
    // RBE3 group header.
    return readInt(in, count) && nyBinaryIo::fits(in, count, bytesEach);
}

bool writePairs(QIODevice* out, const QVector<nyGridComponent>& pairs)
{
    // The pair count comes first, then grid and components for each pair, 8 bytes a pair, as
    // readPairs expects. Once a write fails, the && chain makes no further writes.
    bool ok = nyBinaryIo::writeInt32(out, pairs.size());
    for (const nyGridComponent& p : pairs)
        ok = ok && nyBinaryIo::writeInt32(out, p.grid) &&
             nyBinaryIo::writeInt32(out, p.components);
    return ok;
}

bool readPairs(QIODevice* in, QVector<nyGridComponent>& pairs)
{
    int32_t count = 0;
    if (!readCount(in, count, 8))
        return false;
    // The vector is resized before the items are read, so a short read leaves it at the new size
    // with the unread tail at 0.
    pairs.resize(count);
    for (nyGridComponent& p : pairs)
        if (!readInt(in, p.grid) || !readInt(in, p.components))
            return false;
    return true;
}

bool writeGrids(QIODevice* out, const QVector<int32_t>& grids)
{
    bool ok = nyBinaryIo::writeInt32(out, grids.size());
    for (int32_t g : grids)
        ok = ok && nyBinaryIo::writeInt32(out, g);
    return ok;
}

bool readGrids(QIODevice* in, QVector<int32_t>& grids)
{
    int32_t count = 0;
    // A grid list is a count, then 4-byte ids, as writeGrids lays it out.
    if (!readCount(in, count, 4))
        return false;
    grids.resize(count);
    for (int32_t& g : grids)
        if (!readInt(in, g))
            return false;
    return true;
}

// A dependent pair list after "UM": integer fields give pairs, other fields are stepped over
// with their partner.
bool readDependentPairs(const nyBdfElementAbstract& record, int from,
                        QVector<nyGridComponent>& pairs)
{
    // Fields are taken two at a time from the first one after "UM". For example, 200, "456", 300,
    // "1" give pairs (200, 456) and (300, 1). A non-integer field is stepped over together with
    // its partner.
    for (int i = from; i < record.fieldCount(); i += 2) {
        const nyBdfField* f = record.field(i);
        if (f->kind() != BDF_FIELD_INT)
            continue;
        nyGridComponent pair;
        pair.grid = record.intField(i);
        // A grid of zero or below, or a component text that componentsOf refuses, rejects the
        // whole record.
        if (pair.grid <= 0 || !componentsOf(record.textField(i + 1), pair.components))
            return false;
        pairs.append(pair);
    }
    return true;
}

} // namespace

nyFemConnector::~nyFemConnector() = default;

nyFemConnector* nyFemConnector::create(int32_t kind)
{
    // The caller owns the returned object. The kind values are the ones each writeBinary puts
    // first in its record.
    switch (kind) {
    case CONNECTOR_RBE1: return new nyFemConnectorRBE1;
    case CONNECTOR_RBE2: return new nyFemConnectorRBE2;
    case CONNECTOR_RBE3: return new nyFemConnectorRBE3;
    case CONNECTOR_MPC: return new nyFemConnectorMPC;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// MPC

bool nyFemConnectorMPC::build(const nyBdfElementAbstract& record)
{
    const int count = record.fieldCount();
    const int32_t sid = record.intField(0);
    // Field 0 is the set id, and fields 1 onward come in triples of grid, components and
    // coefficient, so at least fields 0 to 3 are required. For example, 10, 5, "3", 1.0, 6, "1",
    // -1.0 give terms (5, 3, 1.0) and (6, 1, -1.0).
    if (count < 4 || sid <= 0)
        return false;
    m_id = sid;
    for (int i = 1; i < count; i += 3) {
        nyGridComponent term;
        term.grid = record.intField(i);
        if (term.grid <= 0 || !componentsOf(record.textField(i + 1), term.components))
            return false;
        const float coefficient = record.realOr(i + 2, 0.0f);
        // Terms and coefficients are appended side by side, so index i of each belongs to the same
        // term.
        m_terms.append(term);
        m_coefficients.append(coefficient);
    }
    return true;
}

bool nyFemConnectorMPC::writeBinary(QIODevice* out) const
{
    // The record holds kind, set id and term count, then 12 bytes a term (grid, components,
    // coefficient), which matches readCount(in, count, 12) in readBinary. QVector::value(i) gives
    // 0.0 if the coefficient list is shorter.
    bool ok = nyBinaryIo::writeInt32(out, m_kind) && nyBinaryIo::writeInt32(out, m_id) &&
              nyBinaryIo::writeInt32(out, m_terms.size());
    for (int i = 0; i < m_terms.size(); ++i)
        ok = ok && nyBinaryIo::writeInt32(out, m_terms[i].grid) &&
             nyBinaryIo::writeInt32(out, m_terms[i].components) &&
             nyBinaryIo::writeFloat(out, m_coefficients.value(i));
    return ok;
}

bool nyFemConnectorMPC::readBinary(QIODevice* in)
{
    int32_t id = 0, count = 0;
    // The record starts at the id because the caller already read the kind. An id below 1 fails
    // before anything is stored.
    if (!readInt(in, id) || id < 1 || !readCount(in, count, 12))
        return false;
    m_id = id;
    // Both lists are sized together so that term i stays paired with coefficient i.
    m_terms.resize(count);
    m_coefficients.resize(count);
    for (int i = 0; i < count; ++i)
        if (!readInt(in, m_terms[i].grid) || !readInt(in, m_terms[i].components) ||
            !nyBinaryIo::readFloat(in, m_coefficients[i]))
            return false;
    return true;
}

bool nyFemConnectorMPC::writeCard(QByteArray& out) const
{
    char buffer[32];
    // The card name and set id fill the first two fields. counter then carries the position on the
    // line through each bdfAppendIntField and bdfAppendRealField call.
    std::snprintf(buffer, sizeof buffer, "%-8s%-8d", "MPC", m_id);
    out += buffer;
    int counter = 2;
    for (int i = 0; i < m_terms.size(); ++i) {
        bdfAppendIntField(out, m_terms[i].grid, 2, counter);
        bdfAppendIntField(out, m_terms[i].components, 2, counter);
        // A coefficient that bdfAppendRealField refuses makes the card fail, with the fields
        // written so far left in out.
        if (!bdfAppendRealField(out, m_coefficients.value(i), 2, counter))
            return false;
    }
    out += "\r\n";
    return true;
}

// ---------------------------------------------------------------------------------------------
// RBE1

bool nyFemConnectorRBE1::build(const nyBdfElementAbstract& record)
{
    const int count = record.fieldCount();
    const int32_t eid = record.intField(0);
    // Field 0 is the element id, and at least one independent grid with its components (fields 1
    // and 2) must follow.
    if (count < 3 || eid <= 0)
        return false;
    m_id = eid;
    int i = 1;
    bool endedOnText = false;
    // Pairs are read while fields are integers. Blank text fields are stepped over one at a time,
    // and the first other text stops the loop. For example, 7, 100, "123", "", "UM", 200, "456"
    // give independent (100, 123), skip the blank, stop at "UM" in field 4 and read dependent
    // (200, 456).
    while (i < count) {
        const nyBdfField* f = record.field(i);
        if (f->kind() == BDF_FIELD_INT) {
            nyGridComponent pair;
            pair.grid = record.intField(i);
            if (pair.grid <= 0 || !componentsOf(record.textField(i + 1), pair.components))
                return false;
            m_independent.append(pair);
            i += 2;
            continue;
        }
        if (f->text().trimmed().isEmpty()) {
            ++i;
            continue;
        }
        endedOnText = true;
        break;
    }
    // Running out of fields before any text means the card has no dependent pairs.
    if (!endedOnText)
        return true;
    // Any text other than "UM" rejects the record.
    if (record.textField(i).trimmed() != QLatin1String("UM"))
        return false;
    return readDependentPairs(record, i + 1, m_dependent);
}

bool nyFemConnectorRBE1::writeBinary(QIODevice* out) const
{
    // The record is kind and id, then the independent and the dependent lists, each as a count and
    // its pairs.
    return nyBinaryIo::writeInt32(out, m_kind) && nyBinaryIo::writeInt32(out, m_id) &&
           writePairs(out, m_independent) && writePairs(out, m_dependent);
}

bool nyFemConnectorRBE1::readBinary(QIODevice* in)
{
    int32_t id = 0;
    if (!readInt(in, id) || id < 1)
        return false;
    m_id = id;
    return readPairs(in, m_independent) && readPairs(in, m_dependent);
}

bool nyFemConnectorRBE1::writeCard(QByteArray& out) const
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%-8s%-8d", "RBE1", m_id);
    out += buffer;
    int counter = 2;
    for (const nyGridComponent& p : m_independent) {
        bdfAppendIntField(out, p.grid, 2, counter);
        bdfAppendIntField(out, p.components, 2, counter);
    }
    // With no independent pairs counter is still 2 from the header, but the output is still on the
    // first line. So that case also starts a continuation line for "UM" instead of chopping.
    if (!m_dependent.isEmpty()) {
        // A line already begun by a full line holds only its empty fields: "UM" goes in its
        // second field, where a fresh continuation line puts it too.
        if (counter != 2 || m_independent.isEmpty())
            out += "\r\n        ";
        else
            out.chop(8);
        out += "UM      ";
        // The dependent line now holds its blank lead field and "UM", hence 2.
        counter = 2;
        for (const nyGridComponent& p : m_dependent) {
            bdfAppendIntField(out, p.grid, 2, counter);
            bdfAppendIntField(out, p.components, 2, counter);
        }
    }
    out += "\r\n";
    return true;
}

// ---------------------------------------------------------------------------------------------
// RBE2

bool nyFemConnectorRBE2::build(const nyBdfElementAbstract& record)
{
    int count = record.fieldCount();
    // A trailing real field is dropped from the count and not stored. For example, 5, 10,
    // "123456", 11, 12, 0.5 leave count 5, so grids 11 and 12 are the dependent grids.
    if (count > 0 && record.field(count - 1)->kind() == BDF_FIELD_REAL)
        --count;
    const int32_t eid = record.intField(0);
    const int32_t gn = record.intField(1);
    int32_t cm = 0;
    // count must exceed 3, so at least one dependent grid is required. Field 1 is the independent
    // grid and field 2 its components.
    if (count <= 3 || eid <= 0 || gn <= 0 || !componentsOf(record.textField(2), cm))
        return false;
    m_id = eid;
    m_gn = gn;
    m_cm = cm;
    // Every remaining field must be a grid above 0.
    for (int i = 3; i < count; ++i) {
        const int32_t grid = record.intField(i);
        if (grid <= 0)
            return false;
        m_dependentGrids.append(grid);
    }
    return true;
}

bool nyFemConnectorRBE2::writeBinary(QIODevice* out) const
{
    // The record is kind, id, independent grid and components, then the dependent grids as a count
    // and ids.
    return nyBinaryIo::writeInt32(out, m_kind) && nyBinaryIo::writeInt32(out, m_id) &&
           nyBinaryIo::writeInt32(out, m_gn) && nyBinaryIo::writeInt32(out, m_cm) &&
           writeGrids(out, m_dependentGrids);
}

bool nyFemConnectorRBE2::readBinary(QIODevice* in)
{
    int32_t id = 0;
    if (!readInt(in, id) || id < 1 || !readInt(in, m_gn) || m_gn <= 0 || !readInt(in, m_cm))
        return false;
    m_id = id;
    return readGrids(in, m_dependentGrids);
}

bool nyFemConnectorRBE2::writeCard(QByteArray& out) const
{
    char buffer[48];
    // After the name, the id, independent grid and components take three fields, which leaves room
    // for five dependent grids on the first line.
    std::snprintf(buffer, sizeof buffer, "%-8s%-8d%-8d%-8d", "RBE2", m_id, m_gn, m_cm);
    out += buffer;
    const int n = m_dependentGrids.size();
    for (int i = 0; i < n; ++i) {
        appendInt8(out, m_dependentGrids[i]);
        const int written = i + 1;
        // Lines break after the 5th, 13th, 21st grid and so on, which gives eight grids per
        // continuation line after its blank lead field. For example, 7 grids give 5 on the first
        // line and 2 on the second, while exactly five grids give no break.
        if (n > 5 && written >= 5 && (written - 5) % 8 == 0)
            out += "\r\n        ";
    }
    out += "\r\n";
    return true;
}

// ---------------------------------------------------------------------------------------------
// RBE3

bool nyFemConnectorRBE3::build(const nyBdfElementAbstract& record)
{
    const int count = record.fieldCount();
    const int32_t eid = record.intField(0);
    // Field 1 is not read. Field 2 is the reference grid and field 3 its components.
    const int32_t refGrid = record.intField(2);
    int32_t refc = 0;
    // Seven fields are the least for the header plus one group of weight, components and one grid
    // in fields 4 to 6.
    if (count < 7 || eid <= 0 || refGrid <= 0 || !componentsOf(record.textField(3), refc))
        return false;
    m_id = eid;
    m_refGrid = refGrid;
    m_refComponents = refc;
    int i = 4;
    int textAt = -1;
    // Each pass reads one group: a weight, a component text, then grids until a real (the next
    // weight), string or union field, skipping blanks. For example, 1.0, "123", 11, 12, 0.5, "1",
    // 13 from field 4 give groups (1.0, 123, {11, 12}) and (0.5, 1, {13}).
    while (i < count) {
        nyRbe3WeightGroup group;
        group.weight = record.realField(i);
        if (!componentsOf(record.textField(i + 1), group.components))
            return false;
        i += 2;
        for (; i < count; ++i) {
            const int kind = record.field(i)->kind();
            if (kind == BDF_FIELD_REAL || kind == BDF_FIELD_STRING || kind == BDF_FIELD_UNION)
                break;
            if (isBlank(record, i))
                continue;
            const int32_t grid = record.intField(i);
            if (grid <= 0)
                return false;
            group.grids.append(grid);
        }
        m_groups.append(group);
        // A real field where the grids stopped starts another pass. Any other kind there must be
        // "UM", which ends the groups.
        if (i < count && record.field(i)->kind() != BDF_FIELD_REAL) {
            textAt = i;
            break;
        }
    }
    if (textAt < 0)
        return true;
    if (record.textField(textAt).trimmed() != QLatin1String("UM"))
        return false;
    return readDependentPairs(record, textAt + 1, m_dependent);
}

bool nyFemConnectorRBE3::writeBinary(QIODevice* out) const
{
    // The record is kind, id, reference grid, components and group count. Then come the weight,
    // components and grid list of each group, then the dependent pairs as a count and pairs.
    bool ok = nyBinaryIo::writeInt32(out, m_kind) && nyBinaryIo::writeInt32(out, m_id) &&
              nyBinaryIo::writeInt32(out, m_refGrid) &&
              nyBinaryIo::writeInt32(out, m_refComponents) &&
              nyBinaryIo::writeInt32(out, m_groups.size());
    for (const nyRbe3WeightGroup& g : m_groups)
        ok = ok && nyBinaryIo::writeFloat(out, g.weight) &&
             nyBinaryIo::writeInt32(out, g.components) && writeGrids(out, g.grids);
    return ok && writePairs(out, m_dependent);
}

bool nyFemConnectorRBE3::readBinary(QIODevice* in)
{
    int32_t id = 0, groups = 0;
    if (!readInt(in, id) || id < 1 || !readInt(in, m_refGrid) || m_refGrid <= 0 ||
        !readInt(in, m_refComponents) || !readCount(in, groups, 12))
        return false;
    m_id = id;
    m_groups.resize(groups);
    for (nyRbe3WeightGroup& g : m_groups)
        if (!nyBinaryIo::readFloat(in, g.weight) || !readInt(in, g.components) ||
            !readGrids(in, g.grids))
            return false;
    int32_t pairs = 0;
    if (!readInt(in, pairs))
        return false;
    // A dependent count of zero or below ends the record and leaves m_dependent as it was.
    // writePairs writes 0 for an empty list.
    if (pairs <= 0)
        return true;
    if (!nyBinaryIo::fits(in, pairs, 8))
        return false;
    m_dependent.resize(pairs);
    for (nyGridComponent& p : m_dependent)
        if (!readInt(in, p.grid) || !readInt(in, p.components))
            return false;
    return true;
}

bool nyFemConnectorRBE3::writeCard(QByteArray& out) const
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%-8s%-8d%-8s%-8d%-8d", "RBE3", m_id, " ", m_refGrid,
                  m_refComponents);
    out += buffer;
    // counter starts at 4 for the id, the blank field, the reference grid and its components
    // already written after the name.
    int counter = 4;
    for (const nyRbe3WeightGroup& g : m_groups) {
        if (!bdfAppendRealField(out, g.weight, 0, counter))
            return false;
        bdfAppendIntField(out, g.components, 0, counter);
        for (int32_t grid : g.grids)
            bdfAppendIntField(out, grid, 0, counter);
    }
    if (!m_dependent.isEmpty()) {
        // Dependent pairs always start a new continuation line, with "UM" in its first data field,
        // so counter restarts at 1.
        out += "\r\n        UM      ";
        counter = 1;
        for (const nyGridComponent& p : m_dependent) {
            bdfAppendIntField(out, p.grid, 0, counter);
            bdfAppendIntField(out, p.components, 0, counter);
        }
    }
    out += "\r\n";
    return true;
}
