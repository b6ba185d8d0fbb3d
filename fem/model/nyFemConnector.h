#pragma once

#include <QByteArray>
#include <QVector>

#include <cstdint>

class QIODevice;
class nyBdfElementAbstract;

// The connector kinds (the kind leads the binary record).
enum nyFemConnectorKind : int32_t {
    CONNECTOR_RBE1 = 0,
    CONNECTOR_RBE2 = 1,
    CONNECTOR_RBE3 = 2,
    CONNECTOR_MPC = 3,
};

// A grid and its component digits read as a decimal number (123 for "123").
struct nyGridComponent
{
    int32_t grid = 0;
    int32_t components = 0;
};

// A rigid element or a multipoint constraint of the finite-element model, built from its card
// record (fields numbered from 0, the element or set id).
class nyFemConnector
{
public:
    virtual ~nyFemConnector();
    virtual bool build(const nyBdfElementAbstract& record) = 0;
    virtual bool writeBinary(QIODevice* out) const = 0;
    // Reads the record after its kind; false for an id below 1 or a short read.
    virtual bool readBinary(QIODevice* in) = 0;
    // Appends the card with its CR LF.
    virtual bool writeCard(QByteArray& out) const = 0;

    int32_t kind() const { return m_kind; }
    int32_t id() const { return m_id; }

    // A new connector of a kind, or null for an unknown kind.
    static nyFemConnector* create(int32_t kind);

protected:
    explicit nyFemConnector(int32_t kind) : m_kind(kind) {}

    int32_t m_kind;
    int32_t m_id = -1;
};

class nyFemConnectorRBE1 : public nyFemConnector
{
public:
    nyFemConnectorRBE1() : nyFemConnector(CONNECTOR_RBE1) {}
    bool build(const nyBdfElementAbstract& record) override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;
    bool writeCard(QByteArray& out) const override;

    QVector<nyGridComponent> m_independent;
    QVector<nyGridComponent> m_dependent;
};

class nyFemConnectorRBE2 : public nyFemConnector
{
public:
    nyFemConnectorRBE2() : nyFemConnector(CONNECTOR_RBE2) {}
    bool build(const nyBdfElementAbstract& record) override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;
    bool writeCard(QByteArray& out) const override;

    int32_t m_gn = 0;
    int32_t m_cm = 0;
    QVector<int32_t> m_dependentGrids;
};

struct nyRbe3WeightGroup
{
    float weight = 1.0f;
    int32_t components = -1;
    QVector<int32_t> grids;
};

class nyFemConnectorRBE3 : public nyFemConnector
{
public:
    nyFemConnectorRBE3() : nyFemConnector(CONNECTOR_RBE3) {}
    bool build(const nyBdfElementAbstract& record) override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;
    bool writeCard(QByteArray& out) const override;

    int32_t m_refGrid = 0;
    int32_t m_refComponents = 0;
    QVector<nyRbe3WeightGroup> m_groups;
    QVector<nyGridComponent> m_dependent;
};

class nyFemConnectorMPC : public nyFemConnector
{
public:
    nyFemConnectorMPC() : nyFemConnector(CONNECTOR_MPC) {}
    // A last term that lacks its components or coefficient takes 0 and 0.0.
    bool build(const nyBdfElementAbstract& record) override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;
    bool writeCard(QByteArray& out) const override;

    QVector<nyGridComponent> m_terms;
    QVector<float> m_coefficients;
};
