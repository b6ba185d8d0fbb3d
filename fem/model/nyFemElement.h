#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

class QIODevice;
class nyBdfElementAbstract;

// The element kinds by their type code (the code leads the binary record).
enum nyFemElementType : int32_t {
    ELEMENT_TRI3 = 0,
    ELEMENT_QUAD4 = 1,
    ELEMENT_TRI6 = 2,
    ELEMENT_QUAD8 = 3,
    ELEMENT_TETRA = 4,
    ELEMENT_PENTA = 5,
    ELEMENT_HEXA = 6,
    ELEMENT_ROD = 7,
    ELEMENT_BAR = 8,
    ELEMENT_BEAM = 9,
    ELEMENT_FAST = 10,
    ELEMENT_BUSH = 11,
};

// An element of the finite-element model, built from its card record. Fields of the record are
// numbered from 0, the element id; grid ids are already renumbered to 1..n.
class nyFemElement
{
public:
    // Card name, element id, property id and the grids in 8-column fields (mid-side grids up to
    // the last non-zero one), continuing after eight fields.
    virtual void writeSmallFields(QByteArray& out, const char* cardName) const;
    // The same in 16-column fields, continuing after four.
    virtual void writeLargeFields(QByteArray& out, const char* cardName) const;
    virtual ~nyFemElement();
    // Checks the ids and grid references and takes them; false at the first broken rule.
    virtual bool build(const nyBdfElementAbstract& record);
    // The little-endian record: type, ids, corner and mid-side grids, two further fields and the
    // kind's additions.
    virtual bool writeBinary(QIODevice* out) const;
    // Reads the record after its type code; false for ids not above 0, counts other than the
    // element's own or a short read.
    virtual bool readBinary(QIODevice* in);
    // Appends the element's card with its CR LF.
    virtual void writeCard(QByteArray& out) const = 0;

    int32_t type() const { return m_type; }
    int32_t id() const { return m_id; }
    int32_t propertyId() const { return m_propertyId; }
    const QVector<int32_t>& cornerGrids() const { return m_corners; }
    const QVector<int32_t>& midSideGrids() const { return m_midSides; }

    // A new element of a type code, or null for an unknown code.
    static nyFemElement* create(int32_t type);

protected:
    nyFemElement(int32_t type, int cornerCount, int midSideCount);
    // The number of mid-side grids up to the last non-zero one.
    int writtenMidSideCount() const;

    int32_t m_type;
    int32_t m_id = -1;
    int32_t m_propertyId = -1;
    int32_t m_further[2] = {-1, -1};
    QVector<int32_t> m_corners;
    QVector<int32_t> m_midSides;
};

// Triangles and quadrilaterals: thickness per corner, MCID, THETA, ZOFFS and TFLAG.
class nyFemElement2D : public nyFemElement
{
public:
    bool build(const nyBdfElementAbstract& record) override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;

    const QVector<float>& thickness() const { return m_thickness; }
    int32_t mcid() const { return m_mcid; }
    float theta() const { return m_theta; }
    float zoffs() const { return m_zoffs; }
    int32_t tflag() const { return m_tflag; }

protected:
    // The record positions of THETA/MCID, ZOFFS, TFLAG and T1.
    nyFemElement2D(int32_t type, int cornerCount, int midSideCount, int thetaField, int zoffsField,
                   int tflagField);
    // MCID when given, else THETA or a blank field.
    void appendOrientation(QByteArray& out) const;

    QVector<float> m_thickness;
    int32_t m_mcid = -1;
    float m_theta = 0.0f;
    float m_zoffs = 0.0f;
    int32_t m_tflag = -1;

private:
    int m_thetaField, m_zoffsField, m_tflagField;
};

class nyFemElementTri3 : public nyFemElement2D
{
public:
    nyFemElementTri3();
    void writeCard(QByteArray& out) const override;
};

class nyFemElementQuad4 : public nyFemElement2D
{
public:
    nyFemElementQuad4();
    void writeCard(QByteArray& out) const override;
};

class nyFemElementTri6 : public nyFemElement2D
{
public:
    nyFemElementTri6();
    void writeCard(QByteArray& out) const override;
};

class nyFemElementQuad8 : public nyFemElement2D
{
public:
    nyFemElementQuad8();
    void writeCard(QByteArray& out) const override;
};

// Bar, Beam and Bush: orientation, codes and offsets.
class nyFemElement1D : public nyFemElement
{
public:
    bool build(const nyBdfElementAbstract& record) override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;

    int32_t g0() const { return m_g0; }
    const float* x() const { return m_x; }
    const QVector<int32_t>& codes() const { return m_codes; }
    int32_t offsetCount() const { return m_offsetCount; }
    const float* offsets() const { return m_offsets; }

protected:
    nyFemElement1D(int32_t type, int codeCount);

    int32_t m_g0 = -1;
    float m_x[3] = {0.0f, 0.0f, 0.0f};
    QVector<int32_t> m_codes;
    int32_t m_offsetCount = 0;
    float m_offsets[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

class nyFemElementBar : public nyFemElement1D
{
public:
    nyFemElementBar();
    void writeCard(QByteArray& out) const override;
};

class nyFemElementBeam : public nyFemElement1D
{
public:
    nyFemElementBeam();
    void writeCard(QByteArray& out) const override;
};

class nyFemElementBush : public nyFemElement1D
{
public:
    nyFemElementBush();
    void writeCard(QByteArray& out) const override;
};

class nyFemElementTetra : public nyFemElement
{
public:
    nyFemElementTetra();
    void writeCard(QByteArray& out) const override;
};

class nyFemElementPenta : public nyFemElement
{
public:
    nyFemElementPenta();
    void writeCard(QByteArray& out) const override;
};

class nyFemElementHexa : public nyFemElement
{
public:
    nyFemElementHexa();
    void writeCard(QByteArray& out) const override;
};

class nyFemElementRod : public nyFemElement
{
public:
    nyFemElementRod();
    void writeCard(QByteArray& out) const override;
};

// The fastener element: GA and GB are its corners.
class nyFemElementFast : public nyFemElement
{
public:
    nyFemElementFast();
    bool build(const nyBdfElementAbstract& record) override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;
    void writeCard(QByteArray& out) const override;

    int32_t gs() const { return m_gs; }
    const float* xs() const { return m_xs; }
    const QString& fastType() const { return m_fastType; }
    int32_t ida() const { return m_ida; }
    int32_t idb() const { return m_idb; }

private:
    int32_t m_gs = -1;
    float m_xs[3] = {0.0f, 0.0f, 0.0f};
    QString m_fastType = QStringLiteral("ELEM");
    int32_t m_ida = -1;
    int32_t m_idb = -1;
};
