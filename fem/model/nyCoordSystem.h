#pragma once

#include <QString>
#include <QVector>

#include <cstdint>

class QIODevice;
class nyBdfElementAbstract;
struct nyFemNode;

// The coordinate-system types, by card.
enum nyCoordSystemType : int32_t {
    COORD_CORD1C = 1,
    COORD_CORD1R = 2,
    COORD_CORD1S = 3,
    COORD_CORD2C = 4,
    COORD_CORD2R = 5,
    COORD_CORD2S = 6,
};

// A coordinate system of the finite-element model, built from a CORD1* or CORD2* record.
class nyCoordSystem
{
public:
    virtual ~nyCoordSystem();

    // The address of grid triple 0 (G1A, G2A, G3A) or 1 (G1B, G2B, G3B); null where a kind has
    // none.
    virtual const int32_t* gridTriple(int index) const;
    // The six grid ids; null where a kind has none.
    virtual const int32_t* gridIds() const;
    // The points A, B, C as nine coordinates; null where a kind has none.
    virtual const float* points() const;
    // Builds the system from its card record; false when the record breaks a rule.
    virtual bool build(const nyBdfElementAbstract& record) = 0;
    // False when the grids that define the system (nodes[k - 1] for grid k, renumbered) are
    // missing or lie on one line, so that they give no axes; kinds defined by points check
    // those in build().
    virtual bool gridsDefineAxes(const QVector<nyFemNode*>& nodes) const;
    // The little-endian record: type, name, grid count, id, second id, then the kind's data.
    virtual bool writeBinary(QIODevice* out) const;
    // Reads the record after its type (which the caller read to choose the class); false on a
    // short read or a name of no characters.
    virtual bool readBinary(QIODevice* in);

    int32_t type() const { return m_type; }
    const QString& name() const { return m_name; }
    int32_t id() const { return m_id; }
    // CORD1*: the second system of the card (-1 for none); CORD2*: the reference system, 0.
    int32_t secondId() const { return m_secondId; }
    int32_t gridCount() const { return m_gridCount; }

protected:
    nyCoordSystem(int32_t type, int32_t gridCount);

    int32_t m_type;
    QString m_name;
    int32_t m_id = -1;
    int32_t m_secondId = -1;
    int32_t m_gridCount;
};

// CORD1C, CORD1R, CORD1S: up to two systems, each defined by three grid points.
class nyCoordSystem1 : public nyCoordSystem
{
public:
    explicit nyCoordSystem1(int32_t type);
    const int32_t* gridTriple(int index) const override;
    const int32_t* gridIds() const override { return m_grids; }
    bool build(const nyBdfElementAbstract& record) override;
    bool gridsDefineAxes(const QVector<nyFemNode*>& nodes) const override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;

private:
    int32_t m_grids[6] = {-1, -1, -1, -1, -1, -1};
};

// CORD2C, CORD2R, CORD2S: a system defined by three points in the basic system.
class nyCoordSystem2 : public nyCoordSystem
{
public:
    explicit nyCoordSystem2(int32_t type);
    const float* points() const override { return m_points; }
    bool build(const nyBdfElementAbstract& record) override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;

private:
    float m_points[9] = {};
};
