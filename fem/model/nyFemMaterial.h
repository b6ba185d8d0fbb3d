#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

class QIODevice;
class nyBdfElementAbstract;

// A material of the finite-element model: a name, an id and a fixed number of real values read
// from card fields 1 onward (the other card fields are not kept).
class nyFemMaterial
{
public:
    virtual ~nyFemMaterial();

    // Writes the card in large fields: the name and id, the values four to a line after the
    // first three, each as the exponent text without e in 16 columns (blank when its magnitude
    // is 1e-25 or less), then CR LF.
    virtual void writeLargeFields(QByteArray& out, const QString& cardName) const;
    // The labels of the values (one per value); empty in the base.
    virtual const QStringList& labels() const;
    virtual const QVector<float>& values() const { return m_values; }
    // Ignored outside 0 to count - 1.
    virtual void setValue(int index, float value);
    // A positive id names the material; each given field sets its value, a blank one leaves 0.
    virtual bool build(const nyBdfElementAbstract& record);
    virtual void writeCard(QByteArray& out) const = 0;
    // The little-endian record: kind, name, id, value count, values.
    virtual bool writeBinary(QIODevice* out) const;
    // Reads the record after its kind; false for an empty name, an id not above 0, more values
    // than the kind holds, or a short read.
    virtual bool readBinary(QIODevice* in);

    int32_t kind() const { return m_kind; }
    const QString& name() const { return m_name; }
    int32_t id() const { return m_id; }
    int valueCount() const { return m_values.size(); }

protected:
    nyFemMaterial(int32_t kind, int valueCount);

    int32_t m_kind;
    QString m_name;
    int32_t m_id = 0;
    QVector<float> m_values;
};

// MAT1: E, G, NU, RHO.
class nyFemMaterial1 : public nyFemMaterial
{
public:
    nyFemMaterial1();
    const QStringList& labels() const override;
    void writeCard(QByteArray& out) const override;
    // Computes the one missing value of E, G and NU (missing: not above 0) from the other two;
    // false when two or more are missing.
    bool complete();
};

// MAT2: G11, G12, G13, G22, G23, G33, RHO.
class nyFemMaterial2 : public nyFemMaterial
{
public:
    nyFemMaterial2();
    const QStringList& labels() const override;
    void writeCard(QByteArray& out) const override;
};

// MAT8: E1, E2, NU12, G12, G1Z, G2Z, RHO.
class nyFemMaterial8 : public nyFemMaterial
{
public:
    nyFemMaterial8();
    const QStringList& labels() const override;
    void writeCard(QByteArray& out) const override;
};

// MAT9: the 21 terms G11 to G66 row by row, RHO.
class nyFemMaterial9 : public nyFemMaterial
{
public:
    nyFemMaterial9();
    const QStringList& labels() const override;
    void writeCard(QByteArray& out) const override;
};
