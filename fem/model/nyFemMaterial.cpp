/*
 * Material cards of the model: a kind number and a fixed-length vector of reals, filled from card
 * fields 1 onward by build, saved and restored as a binary record, and written back as a
 * large-field card. Each card subclass only fixes the kind and value count in its constructor,
 * supplies its label table and names its card for writeLargeFields; MAT1 can also derive one of E,
 * G and NU from the other two. readBinary expects the caller to have consumed the kind, since
 * writeBinary puts it first.
 */
#include "fem/model/nyFemMaterial.h"

#include "core/nyBinaryIo.h"
#include "fem/bdf/nyBdfElementAbstract.h"
#include "fem/export/nyBdfFieldWriters.h"

#include <cmath>

// Every value starts at 0, so a value whose field build never finds stays 0.
nyFemMaterial::nyFemMaterial(int32_t kind, int valueCount)
    : m_kind(kind), m_values(valueCount, 0.0f)
{
}

nyFemMaterial::~nyFemMaterial() = default;

const QStringList& nyFemMaterial::labels() const
{
    // A function-local static gives a reference that stays valid after the call returns.
    static const QStringList none;
    return none;
}

void nyFemMaterial::setValue(int index, float value)
{
    // An index outside the vector is dropped rather than growing it, so the count stays the kind's
    // own.
    if (index >= 0 && index < m_values.size())
        m_values[index] = value;
}

bool nyFemMaterial::build(const nyBdfElementAbstract& record)
{
    const int32_t id = record.intField(0);
    if (id <= 0)
        return false;
    m_id = id;
    m_name = QStringLiteral("Material") + QString::number(id);
    for (int i = 0; i < m_values.size(); ++i) {
        // Value i comes from card field i + 1, because field 0 is the id; for example, MAT1 value
        // 2 (NU) is field 3. A blank field keeps the value already held.
        if (record.realGiven(i + 1))
            m_values[i] = record.realField(i + 1);
    }
    return true;
}

void nyFemMaterial::writeLargeFields(QByteArray& out, const QString& cardName) const
{
    out.append(QString::asprintf("%-8s%-16d", qPrintable(cardName), m_id).toLatin1());
    for (int i = 0; i < m_values.size(); ++i) {
        // The first line holds the card name and id in 24 columns plus values 0 to 2, 72 columns
        // in all. From value 3 on, every fourth value opens a continuation line marked "*", so
        // MAT9's 22 values take 6 lines.
        if (i % 4 == 3)
            out.append(QString::asprintf("\r\n%-8s", "*").toLatin1());
        const float value = m_values[i];
        if (std::fabs(value) > 1e-25f)
            out.append(bdfRealTextNoE(value).leftJustified(16).toLatin1());
        else
            out.append(QByteArray(16, ' '));
    }
    out.append("\r\n");
}

bool nyFemMaterial::writeBinary(QIODevice* out) const
{
    nyBinaryIo::writeInt32(out, m_kind);
    nyBinaryIo::writeLatin1(out, m_name);
    nyBinaryIo::writeInt32(out, m_id);
    // The count goes into the record so that a reader can accept fewer values than its kind holds.
    nyBinaryIo::writeInt32(out, m_values.size());
    for (float value : m_values)
        nyBinaryIo::writeFloat(out, value);
    return true;
}

bool nyFemMaterial::readBinary(QIODevice* in)
{
    QString name;
    qint32 id = 0, count = 0;
    if (!nyBinaryIo::readLatin1(in, name) || name.isEmpty())
        return false;
    if (!nyBinaryIo::readInt32(in, id) || id <= 0)
        return false;
    // A record with fewer values than the kind holds is accepted, and the remaining values keep
    // what they held.
    if (!nyBinaryIo::readInt32(in, count) || count < 0 || count > m_values.size())
        return false;
    // The values are read into a temporary, and the name and id are assigned only afterwards, so a
    // short read leaves the object unchanged.
    QVector<float> values;
    if (!nyBinaryIo::readFloats(in, count, values))
        return false;
    m_name = name;
    m_id = id;
    for (int i = 0; i < count; ++i)
        m_values[i] = values[i];
    return true;
}

// ---- MAT1 ----

nyFemMaterial1::nyFemMaterial1() : nyFemMaterial(1, 4) {}

const QStringList& nyFemMaterial1::labels() const
{
    static const QStringList table = {QStringLiteral("E  (Pa)"), QStringLiteral("G  (Pa)"),
                                      QStringLiteral("Nu     ")};
    return table;
}

void nyFemMaterial1::writeCard(QByteArray& out) const
{
    writeLargeFields(out, QStringLiteral("MAT1*"));
}

bool nyFemMaterial1::complete()
{
    // These are references, so a derived value is written straight back into m_values.
    float& e = m_values[0];
    float& g = m_values[1];
    float& nu = m_values[2];
    // A value counts as given only when it is above 0, so a NU of 0 is treated as missing.
    const bool hasE = e > 0.0f;
    const bool hasG = g > 0.0f;
    const bool hasNu = nu > 0.0f;
    if (!hasE && hasG && hasNu) {
        // E = 2G(1 + NU); for example, G = 80e9 and NU = 0.25 give E = 200e9.
        e = 2.0f * g * (1.0f + nu);
        return true;
    }
    if (!hasG && hasE && hasNu) {
        // The same relation solved for G: E = 200e9 and NU = 0.25 give G = 80e9.
        g = e / ((nu + 1.0f) * 2.0f);
        return true;
    }
    if (!hasNu && hasE && hasG) {
        // NU = E / (2G) - 1: E = 200e9 and G = 80e9 give 1.25 - 1 = 0.25.
        nu = e / g * 0.5f - 1.0f;
        return true;
    }
    // With none missing the card is already complete. With two or more missing, nothing is
    // changed.
    return hasE && hasG && hasNu;
}

// ---- MAT2 ----

nyFemMaterial2::nyFemMaterial2() : nyFemMaterial(2, 7) {}

const QStringList& nyFemMaterial2::labels() const
{
    static const QStringList table = {
        QStringLiteral("S11 (Pa)"),         QStringLiteral("S12 (Pa)"), QStringLiteral("S13 (Pa)"),
        QStringLiteral("S22 (Pa)"),         QStringLiteral("S23 (Pa)"), QStringLiteral("S33 (Pa)"),
        QStringLiteral("Mass Density (Pa)")};
    return table;
}

void nyFemMaterial2::writeCard(QByteArray& out) const
{
    writeLargeFields(out, QStringLiteral("MAT2*"));
}

// ---- MAT8 ----

nyFemMaterial8::nyFemMaterial8() : nyFemMaterial(8, 7) {}

const QStringList& nyFemMaterial8::labels() const
{
    static const QStringList table = {QStringLiteral("E1  (Pa)"),
                                      QStringLiteral("E2  (Pa)"),
                                      QStringLiteral("Nu12    "),
                                      QStringLiteral("G12 (Pa)"),
                                      QStringLiteral("G1Z (Pa)"),
                                      QStringLiteral("G2Z (Pa)"),
                                      QString()};
    return table;
}

void nyFemMaterial8::writeCard(QByteArray& out) const
{
    writeLargeFields(out, QStringLiteral("MAT8*"));
}

// ---- MAT9 ----

nyFemMaterial9::nyFemMaterial9() : nyFemMaterial(9, 22) {}

const QStringList& nyFemMaterial9::labels() const
{
    // The 21 upper-triangle terms row by row (S11 to S16, S22 to S26, and so on to S66), plus an
    // empty label, make 22 entries, one per value.
    static const QStringList table = [] {
        QStringList labels;
        for (int row = 1; row <= 6; ++row) {
            for (int column = row; column <= 6; ++column)
                labels << QStringLiteral("S%1%2 (Pa)").arg(row).arg(column);
        }
        labels << QString();
        return labels;
    }();
    return table;
}

void nyFemMaterial9::writeCard(QByteArray& out) const
{
    writeLargeFields(out, QStringLiteral("MAT9*"));
}
